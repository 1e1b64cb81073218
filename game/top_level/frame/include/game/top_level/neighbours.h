#pragma once
// Guest addresses of the game's own routines outside the top level that the frame clock and the
// registry call, always through the dispatcher so that hooks and test fakes stand in for them. (The
// console's libraries have theirs in guest/imports.h and guest/allocation.h.)

#include <cstdint>

#include "game/core/addresses.h"

namespace game::neighbours {

// Performance timer (tables, clocks and vector math).
constexpr uint32_t kPerfTimerStart = addr::kPerfTimerStart;          // r3 16-byte timer
constexpr uint32_t kPerfTimerReset = addr::kPerfTimerReset;          // r3 timer
constexpr uint32_t kPerfTimerElapsedUs = addr::kPerfTimerElapsedUs;  // r3 8-byte result, r4 timer -> r3 result

// The image places this routine too, but nothing fixes its address for us yet; it stands here so
// that its owner's address replaces it in one edit.
constexpr uint32_t kGlSwapBuffers = 0x8FFF0200;  // presents the frame

}  // namespace game::neighbours
