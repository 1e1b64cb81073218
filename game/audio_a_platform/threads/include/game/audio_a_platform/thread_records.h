#pragma once
// Layouts of the platform layer's lock object and worker-thread record in guest memory (big-endian
// words, 32-bit guest pointers). Both live in work areas their callers provide, at the area's start
// rounded up to a multiple of 4.

#include <cstdint>

namespace game::audio_a_platform {

// A recursive platform critical section.
namespace lock_object {
constexpr uint32_t kSize = 28;
constexpr uint32_t kAreaSize = 32;  // the smallest work area: 28 bytes and up to 3 of alignment
}  // namespace lock_object

// A platform worker thread with a one-request mailbox.
namespace plat_thread {
constexpr uint32_t kValid = 0;             // 1 once the thread is ready
constexpr uint32_t kPending = 4;           // 1 while a posted request waits or runs
constexpr uint32_t kThread = 8;            // thread handle
constexpr uint32_t kWakeEvent = 12;        // manual-reset event handle
constexpr uint32_t kLock = 16;             // the record's own lock, in kLockArea
constexpr uint32_t kLockArea = 20;         // 32 bytes
constexpr uint32_t kRequestFn = 52;        // function taking the user word
constexpr uint32_t kRequestUser = 56;
constexpr uint32_t kRequestId = 60;        // signed: the last posted request's id
constexpr uint32_t kStarted = 64;          // set by the thread when it begins
constexpr uint32_t kStop = 68;
constexpr uint32_t kPriority = 72;         // signed: as last read back from the platform
constexpr uint32_t kProcessor = 76;        // signed: -1 while never moved
constexpr uint32_t kWantedProcessor = 80;  // signed: -1 while none was asked for
constexpr uint32_t kSize = 84;
constexpr uint32_t kAreaSize = 88;
// Request ids run from 1 to kLastRequestId and then start again at 1.
constexpr int32_t kLastRequestId = 0x7FFFFFFE;
}  // namespace plat_thread

}  // namespace game::audio_a_platform
