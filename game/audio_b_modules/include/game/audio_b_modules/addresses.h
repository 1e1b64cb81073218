#pragma once
// Guest addresses of audio library B's modules that the game calls (subsystem 28). No image address
// fixes them: they take the subsystem's window (0x8F1C0000). Its routines are not built yet;
// stand-ins hold their places in the table.

#include <cstdint>

namespace game::audio_b_modules::addr {

constexpr uint32_t kWindow = 0x8F1C0000;

// (allocator, status word address, f1 float parameter, count) -> the mixer, or 0 with the status
// word set.
constexpr uint32_t kSndBCreateSystem = kWindow + 0x00;

}  // namespace game::audio_b_modules::addr
