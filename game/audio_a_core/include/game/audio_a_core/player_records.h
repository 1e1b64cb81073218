#pragma once
// Layouts of the stream player and its player output in guest memory (big-endian, 32-bit guest
// pointers, fields on their natural boundaries).

#include <cstdint>

namespace game::audio_a_core {

// SndAPlayer
namespace player {
constexpr uint32_t kCount = 32;
constexpr uint32_t kInUse = 0, kState = 1, kSourceKind = 2, kChannelCount = 3;  // u8, s8, u8, s8
constexpr uint32_t kReader = 4, kSource = 8, kOutput = 12, kMainRing = 16, kInput = 20;
constexpr uint32_t kChannelRings = 24;  // 2 pointers
constexpr uint32_t kBufferStart = 32, kBufferBytes = 36, kBufferOverhangBytes = 40, kWorkArea = 44;
constexpr uint32_t kChannelRingSamples = 48, kChannelAreaSamples = 52, kTicksPerSecond = 56;
constexpr uint32_t kBufferSectors = 60, kRefillSectors = 62, kVolume = 64;  // s16 each
constexpr uint32_t kChannelPosition = 66;  // s16[2]; -128 = automatic
constexpr uint32_t kSamplesPerTick = 72, kLoopRewinds = 76;
constexpr uint32_t kStepWords = 80;        // s32[4]
constexpr uint32_t kPendingDrop = kStepWords + 8;  // bytes after a loop end still to be dropped
constexpr uint32_t kErrorCode = 96;        // s16
constexpr uint32_t kStepValue = 100;
constexpr uint32_t kStepCounts = 104;      // s16[2]
constexpr uint32_t kStopCheckOff = 108, kBuiltFlag = 109, kHoldStart = 110, kStarted = 111, kOutputHeld = 112;  // u8
constexpr uint32_t kExtra = 116, kChannelObjectsA = 120, kChannelObjectsB = 128;
constexpr uint32_t kPositionBase = 136, kEndSector = 140, kLoopSamples = 144, kRequestQueue = 148;
constexpr uint32_t kLoop = 152;            // u8
constexpr uint32_t kStartPosition = 156, kStartTime = 160, kFollowOnSamples = 164;
constexpr uint32_t kReadRequested = 168, kUseSoundLevels = 169;  // u8
constexpr uint32_t kNameBuffer = 172, kReadName = 176, kReadFlags = 180, kReadStartSector = 184;
constexpr uint32_t kReadSectors = 188, kStopPosition = 192;
constexpr uint32_t kBytes = 196;
constexpr int16_t kAutomaticPosition = -128;
// state
constexpr int8_t kIdle = 0, kOpening = 1, kBuffering = 2, kPlaying = 3, kDraining = 4, kEnded = 5, kFailed = 6;
// sourceKind
constexpr uint8_t kNamedFile = 0, kMemory = 2;
// The work area: per channel a ring of 16,384 bytes and its 192-byte overhang, then the main buffer
// with its 36-byte overhang and the 256-byte name area.
constexpr int32_t kChannelRingBytes = 16384, kChannelOverhangBytes = 192;
constexpr int32_t kChannelAreaBytes = kChannelRingBytes + kChannelOverhangBytes;
constexpr int32_t kMainOverhangBytes = 36, kNameBytes = 256;
constexpr int32_t kFixedBytes = kMainOverhangBytes + kNameBytes;
constexpr uint32_t kAlignment = 64;
constexpr int32_t kMaxChannels = 2;
// A memory reader over sound data reads at most this many bytes.
constexpr int32_t kMemoryInputBytes = 0x40000000;
}  // namespace player

// The players' reports, one text each at addr::kPlayerReports + 0x40 x the value.
enum class PlayerReport : uint32_t {
  kCreateBadArguments,
  kCreateTooManyChannels,
  kCreatePoolFull,
  kCreateAreaTooSmall,
  kDestroyNull,
  kPrepareNull,
  kStartStreamNull,
  kStartStreamNoReader,
  kStopNull,
  kStateNull,
  kLoopNull,
  kPositionNull,
  kLengthNull,
  kRateNull,
  kChannelsNull,
  kPrefetchNull,
  kStepNull,
  kTooManySoundChannels,
  kLoopEndShort,
  kPoolStopWithoutStart,
  kCount,
};
constexpr uint32_t kPlayerReportStride = 0x40;

// SndAPlayerOutput
namespace player_output {
constexpr uint32_t kCount = 32;
constexpr uint32_t kInUse = 0, kChannelCount = 4, kLevel = 8, kPitch = 12;
constexpr uint32_t kChannelPosition = 16;  // s32[2]
constexpr uint32_t kChannelRings = 24;     // 2 pointers
constexpr uint32_t kVoice = 32, kPositionsLocked = 36;
constexpr uint32_t kBytes = 40;
constexpr int32_t kFarthest = 15;          // positions and distances run to 15
constexpr uint32_t kGainTableEntries = 16;
constexpr uint32_t kSpeakers = 6;
}  // namespace player_output

}  // namespace game::audio_a_core
