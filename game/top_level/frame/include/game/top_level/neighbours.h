#pragma once
// Guest addresses of the routines outside the top level that the frame clock, the command line and
// the registry call. Every call goes through the dispatcher, so hooks and test fakes stand in for them.

#include <cstdint>

namespace game::neighbours {

// Allocation entry points (game memory).
constexpr uint32_t kOperatorNew = 0x821AA4A8;     // r3 size -> r3 block
constexpr uint32_t kOperatorDelete = 0x821AA548;  // r3 block

// Performance timer (tables, clocks and vector math).
constexpr uint32_t kPerfTimerStart = 0x821CF1C8;  // r3 16-byte timer

// The image places the following routines too, but no table of ours fixes their addresses yet. They
// are gathered here so that the owners' addresses replace them in one edit.
constexpr uint32_t kPerfTimerReset = 0x8FFF0100;      // r3 timer
constexpr uint32_t kPerfTimerElapsedUs = 0x8FFF0110;  // r3 8-byte result, r4 timer -> r3 result
constexpr uint32_t kGlSwapBuffers = 0x8FFF0200;       // presents the frame
constexpr uint32_t kCrtStrtol = 0x8FFF0300;           // r3 text, r4 end pointer or 0, r5 base -> r3
constexpr uint32_t kCrtFprintf = 0x8FFF0310;          // r3 stream, r4 format, r5.. arguments
constexpr uint32_t kCrtExit = 0x8FFF0320;             // r3 status; does not return
constexpr uint32_t kCrtStderr = 0x8FFF0400;           // the C run time's standard error stream

}  // namespace game::neighbours
