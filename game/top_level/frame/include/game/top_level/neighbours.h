#pragma once
// Guest addresses of the game's own routines outside the top level that the frame clock and the
// registry call, always through the dispatcher so that hooks and test fakes stand in for them. (The
// console's libraries have theirs in guest/imports.h and guest/allocation.h.)

#include <cstdint>

namespace game::neighbours {

// Performance timer (tables, clocks and vector math).
constexpr uint32_t kPerfTimerStart = 0x821CF1C8;  // r3 16-byte timer

// The image places the following routines too, but nothing fixes their addresses for us yet; they
// are gathered here so that their owners' addresses replace them in one edit.
constexpr uint32_t kPerfTimerReset = 0x8FFF0100;      // r3 timer
constexpr uint32_t kPerfTimerElapsedUs = 0x8FFF0110;  // r3 8-byte result, r4 timer -> r3 result
constexpr uint32_t kGlSwapBuffers = 0x8FFF0200;       // presents the frame

}  // namespace game::neighbours
