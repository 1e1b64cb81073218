#pragma once
// Reading and writing the mode block's fields, and the emulated program's phase byte.
#include <cstdint>
#include <cstring>

#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/mode_layout.h"
#include "rex/dispatcher.h"

namespace game::emu_hooks {

inline uint32_t ModeField(uint32_t offset) { return addr::kModeBlock + offset; }
inline uint32_t CurrentMode(const uint8_t* base) { return rex::Load32(base, addr::kModeWord); }
inline uint8_t Param(const uint8_t* base, uint32_t n) { return rex::Load8(base, addr::kModeParams + n); }
inline bool FlagC(const uint8_t* base) { return rex::Load8(base, ModeField(mode_block::kFlagC)) != 0; }
// The modes whose five parameter bytes are {p0, p1, p2, p3, p4}: 0, 1, 3 and 5.
inline bool FiveParamMode(uint32_t mode) { return mode < 6 && mode != 2 && mode != 4; }
// Mode 1, or mode 2 with a run from a loaded state.
inline bool RecordRun(const uint8_t* base) {
  const uint32_t mode = CurrentMode(base);
  return mode == 1 || (mode == 2 && FlagC(base));
}
inline void CopyGuestBytes(uint8_t* base, uint32_t to, uint32_t from, uint32_t n) {
  std::memmove(rex::HostPtr(base, to), rex::HostPtr(base, from), n);
}
inline bool PhaseIn(uint32_t phase, uint32_t low, uint32_t high) { return phase - low <= high - low; }

}  // namespace game::emu_hooks
