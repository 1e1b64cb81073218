#pragma once
// What the contact routines share: the registers of the pair and the work record, the own-entry
// test and the flag-word updates.
#include "game/emu_hooks/addresses.h"
#include "native_internal.h"

namespace game::emu_native {

constexpr uint32_t kRegP = 24;
constexpr uint32_t kRegQ = 25;
constexpr uint32_t kRegWork = 29;

inline bool ModeIsFive(Emu& emu) { return uint32_t(emu.Call(emu_hooks::addr::kGetMode)) == 5; }

inline void OrFlags(Emu& emu, uint32_t entry, uint32_t bits) {
  emu.Write32(entry + slot_entry::kFlags, emu.Read32(entry + slot_entry::kFlags) | bits);
}
inline void AndFlags(Emu& emu, uint32_t entry, uint32_t mask) {
  emu.Write32(entry + slot_entry::kFlags, emu.Read32(entry + slot_entry::kFlags) & mask);
}

}  // namespace game::emu_native
