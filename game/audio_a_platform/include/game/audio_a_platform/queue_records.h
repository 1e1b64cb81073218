#pragma once
// Layout of a request queue (SndARequestQueue) and its request slots in guest memory (big-endian,
// 32-bit guest pointers).

#include <cstdint>

namespace game::audio_a_platform {

// SndARequest
namespace request {
constexpr uint32_t kSequence = 0, kName = 4, kNameSum = 8, kFlags = 12, kStartSector = 16;
constexpr uint32_t kSectorCount = 20, kStatus = 24, kEndPosition = 28, kBytes = 32;
// status
constexpr int32_t kWaiting = 0, kReading = 1, kDone = 2;
}  // namespace request

// SndARequestQueue
namespace request_queue {
constexpr uint32_t kCount = 64;
constexpr uint32_t kInUse = 0, kState = 1, kSourceBusy = 2, kRepeat = 3, kHold = 4;  // u8 each
constexpr uint32_t kRing = 8, kRefillBytes = 12, kRingBytes = 16, kWriteIndex = 20, kReadIndex = 24;
constexpr uint32_t kQueued = 28, kSource = 32, kHeadSectors = 36;
constexpr uint32_t kRequests = 40;  // 16 SndARequest
constexpr uint32_t kSlots = 16;
constexpr uint32_t kBytes = kRequests + kSlots * request::kBytes;
// state
constexpr uint8_t kStopped = 0, kDrained = 1, kRunning = 2, kFailed = 3;
}  // namespace request_queue

// The queues' reports, one text each at addr::kQueueReports + 0x40 x the value.
enum class QueueReport : uint32_t {
  kAllocNullRing,
  kPoolFull,
  kPushNullQueue,
  kPushNullName,
  kResetNullQueue,
  kStateNullQueue,
  kStopNullQueue,
  kNameChanged,
  kNoSource,
  kCount,
};
constexpr uint32_t kQueueReportStride = 0x40;

}  // namespace game::audio_a_platform
