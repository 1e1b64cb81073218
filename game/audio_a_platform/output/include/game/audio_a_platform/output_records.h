#pragma once
// Layout of the output voice record (big-endian, 32-bit guest pointers, 64-bit words on 8-byte
// boundaries), the values of its states, and the numbering of the output group's report texts.

#include <cstdint>

#include "game/audio_a_platform/addresses.h"

namespace game::audio_a_platform {

// SndAVoice: the packet ring of 64 slots of 2048 bytes, then the voice's state.
namespace voice {
constexpr uint32_t kInUse = 0, kState = 4;
constexpr uint32_t kPacketRing = 8;
constexpr uint32_t kPacketSlots = 64, kPacketSlotBytes = 2048;
constexpr uint32_t kTail = kPacketRing + kPacketSlots * kPacketSlotBytes;
constexpr uint32_t kPlatformVoice = kTail + 0;
constexpr uint32_t kOutputVoices = kTail + 4;        // 8 pointers
constexpr uint32_t kMaxOutputVoices = 8;
constexpr uint32_t kOutputVoiceCount = kTail + 36;
constexpr uint32_t kRunning = kTail + 40;
constexpr uint32_t kEndQueued = kTail + 44;
constexpr uint32_t kAppliedRate = kTail + 48;
constexpr uint32_t kAppliedPitch = kTail + 52;       // float
constexpr uint32_t kSampleBits = kTail + 56;
constexpr uint32_t kPacketsTaken = kTail + 64;       // s64
constexpr uint32_t kPacketLimit = kTail + 72;        // s64
constexpr uint32_t kSourceRings = kTail + 80;        // 2 pointers
constexpr uint32_t kChannelCount = kTail + 88;
constexpr uint32_t kRingSize = kTail + 92;
constexpr uint32_t kPacketFrames = kTail + 96;
constexpr uint32_t kLevel = kTail + 100;             // float
constexpr uint32_t kRate = kTail + 104;
constexpr uint32_t kPitch = kTail + 108;             // float
constexpr uint32_t kPlayedBase = kTail + 112;        // u64
constexpr uint32_t kSendGains = kTail + 120;         // 2 x 6 floats, source channel major
constexpr uint32_t kStereoGains = kTail + 168;       // 2 x 2 floats
constexpr uint32_t kMonoGains = kTail + 184;         // 2 floats
constexpr uint32_t kOutputMatrix = kTail + 192;      // 12 floats, entry 2d + s
constexpr uint32_t kPaused = kTail + 240;
constexpr uint32_t kEndOfData = kTail + 244;
constexpr uint32_t kCounterFrequency = kTail + 248;  // s64
constexpr uint32_t kLastCounter = kTail + 256;       // s64
constexpr uint32_t kSimPosition = kTail + 264;       // s64
constexpr uint32_t kOpReset = kTail + 272;
constexpr uint32_t kOpStarting = kTail + 276;
constexpr uint32_t kOpPlaying = kTail + 280;
constexpr uint32_t kOpFinished = kTail + 284;
constexpr uint32_t kBytes = kTail + 288;

constexpr uint32_t SendGain(uint32_t source, uint32_t output) { return kSendGains + 4 * (6 * source + output); }
constexpr uint32_t StereoGain(uint32_t source, uint32_t side) { return kStereoGains + 4 * (2 * source + side); }
constexpr uint32_t PacketSlot(uint32_t slot) { return kPacketRing + slot * kPacketSlotBytes; }

constexpr int32_t kIdle = 0, kStarting = 1, kPlaying = 2, kFinished = 3;
constexpr int32_t kCreationRate = 48000;
constexpr int32_t kFramesPerPacket = 512;
constexpr uint32_t kSourceChannels = 2;  // of the format every source voice is made with
constexpr uint32_t kOutputChannels = 6;  // front left, front right, centre, low frequency, surround left, right
}  // namespace voice

// The engine's stop flags, end-of-stream flag and state-read flag, as the output group uses them.
namespace engine_flags {
constexpr uint32_t kStopPause = 32;
constexpr uint32_t kEndOfStream = 64;
constexpr uint32_t kQueuedCountOnly = 256;
}  // namespace engine_flags

constexpr uint32_t kOutputErrorTextBytes = 256;
// A voice's ring size as its player output gives it: 16 bytes more than half a channel ring's data.
constexpr int32_t kPlayerVoiceRingSize = 8224;

// The output group's report texts, at kOutputReports + 0x40 x number. Texts marked "format" take the
// argument named beside them.
enum class OutputReport : uint32_t {
  kLockCreateFailed,
  kDeviceTooManyChannels,
  kSubmitFailed,          // format: the status
  kEndMarkerFailed,       // format: the status
  kCreateOutNull,
  kCreateNoHeap,
  kCreateNoBlock,
  kCreateVoiceFailed,     // format: the status
  kDestroyNull, kDestroyNotInUse,
  kStartNull, kStartNotInUse,
  kResetNull, kResetNotInUse,
  kPauseNull, kPauseNotInUse,
  kResumeNull, kResumeNotInUse,
  kIsPausedNull,
  kServiceNull, kServiceNotInUse,
  kEndOfDataNull, kEndOfDataNotInUse,
  kGetStateNull, kGetStateNotInUse,
  kGetRateNull, kGetRateNotInUse,
  kGetPositionNull, kGetPositionNotInUse,
  kSetRateNull, kSetRateNotInUse,
  kSetPitchNull, kSetPitchNotInUse,
  kChannelCountNull, kChannelCountNotInUse, kChannelCountBad,
  kSetSourceNull, kSetSourceNotInUse, kSetSourceCountBad,
  kSendLevelNull, kSendLevelNotInUse, kSendLevelChannelBad,
  kCount,
};
constexpr uint32_t kOutputReportStride = 0x40;
constexpr uint32_t OutputReportText(OutputReport r) {
  return addr::kOutputReports + uint32_t(r) * kOutputReportStride;
}

}  // namespace game::audio_a_platform
