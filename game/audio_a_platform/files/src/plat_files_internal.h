#pragma once
// Field access of the platform file slots, shared by the slot operations and the passes.
#include "files_internal.h"

namespace game::audio_a_platform::files {

inline uint32_t SlotAt(uint32_t index) { return addr::kPlatFileTable + index * plat_file::kBytes; }

inline uint32_t Word(const uint8_t* base, uint32_t slot, uint32_t field) { return rex::Load32(base, slot + field); }
inline void SetWord(uint8_t* base, uint32_t slot, uint32_t field, uint32_t value) { rex::Store32(base, slot + field, value); }

// Whether another slot in use holds the same platform handle.
inline bool HandleShared(const uint8_t* base, uint32_t slot, uint32_t handle) {
  for (uint32_t i = 0; i < plat_file::kCount; ++i) {
    const uint32_t other = SlotAt(i);
    if (other != slot && Word(base, other, plat_file::kInUse) != 0 && Word(base, other, plat_file::kHandle) == handle) return true;
  }
  return false;
}

}  // namespace game::audio_a_platform::files
