#pragma once
// Record layouts of the top level's frame clock, random-number generator and game context.

#include <cstdint>

namespace game::top_level {

// FrameClock, 248 bytes: exit request, frame counter, logic steps per frame and the frame's timings.
namespace frame_clock {
constexpr uint32_t kSize = 248;
constexpr uint32_t kExitRequested = 0x00;
constexpr uint32_t kFlagB = 0x02;
constexpr uint32_t kFlagC = 0x03;
constexpr uint32_t kFrameCounter = 0x04;
constexpr uint32_t kStepIncrement = 0x0C;
constexpr uint32_t kStepAccumulator = 0x10;
constexpr uint32_t kLogicSteps = 0x14;
constexpr uint32_t kRatioMode = 0x18;
constexpr uint32_t kRatioNumerator = 0x1C;
constexpr uint32_t kRatioDenominator = 0x20;
constexpr uint32_t kFrameUs = 0x28;
constexpr uint32_t kFramePeakUs = 0x30;
constexpr uint32_t kStartGapUs = 0x38;
constexpr uint32_t kStartGapPeakUs = 0x40;
constexpr uint32_t kUpdateUs = 0x48;
constexpr uint32_t kUpdatePeakUs = 0x50;
constexpr uint32_t kDrawUs = 0x58;
constexpr uint32_t kDrawPeakUs = 0x60;
constexpr uint32_t kFrameTimer = 0x88;
constexpr uint32_t kStartTimer = 0x98;
constexpr uint32_t kUpdateTimer = 0xA8;
constexpr uint32_t kDrawTimer = 0xB8;
constexpr uint32_t kSpareTimer = 0xC8;
constexpr uint32_t kStepIncrementSetting = 0xE4;
constexpr uint32_t kRatioModeSetting = 0xE8;
}  // namespace frame_clock

// The Mersenne Twister's state, 2504 bytes.
namespace mt_state {
constexpr uint32_t kWords = 4;     // mt[0..623]
constexpr uint32_t kIndex = 2500;  // next word to regenerate
constexpr uint32_t kSize = 2504;
constexpr uint32_t kN = 624;
}  // namespace mt_state

// GameContext, 192 bytes: argument vector, command-line settings and phase times.
namespace game_context {
constexpr uint32_t kSize = 192;
constexpr uint32_t kArgc = 0x00;
constexpr uint32_t kArgv = 0x04;
constexpr uint32_t kSwitchA = 0x08;
constexpr uint32_t kValueA = 0x10;
constexpr uint32_t kValueB = 0x14;
constexpr uint32_t kSwitchB = 0x18;
constexpr uint32_t kSwitchC = 0x19;
constexpr uint32_t kSizeIndexA = 0x1C;
constexpr uint32_t kSizeIndexB = 0x20;
constexpr uint32_t kSwitchD = 0x24;
constexpr uint32_t kTextOptionGiven = 0x28;
constexpr uint32_t kTextOptionExtra = 0x29;
constexpr uint32_t kSwitchE = 0x2A;
constexpr uint32_t kTextOption = 0x2C;  // GuestString (28-byte field)
constexpr uint32_t kTextOptionWord = 0x48;
constexpr uint32_t kPhaseTimes = 0x50;  // 7 x {lastUs, peakUs}
constexpr uint32_t kPhaseTimeCount = 7;
}  // namespace game_context

// PhaseTime, 16 bytes: the microseconds of one phase in the latest frame and their peak.
namespace phase_time {
constexpr uint32_t kLastUs = 0;  // s64
constexpr uint32_t kPeakUs = 8;  // s64
constexpr uint32_t kSize = 16;
}  // namespace phase_time

}  // namespace game::top_level
