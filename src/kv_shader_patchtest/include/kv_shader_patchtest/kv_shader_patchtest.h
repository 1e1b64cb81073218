#pragma once
// The shader patch test: with KV_PATCHTEST set, keeps a copy of each distinct shader's microcode as
// the game handed it over, remembers the object Direct3D created for it, and at a check finds where
// the object keeps its microcode and reports which words changed since. It only reads and logs.

#include <cstdint>

namespace kv_shader_patchtest {

// Host pointer of the 4 bytes at a guest address, or null when they are not readable guest memory.
using GuestWordAccessor = uint8_t* (*)(uint32_t address, uint8_t* base);

void SnapshotCode(uint64_t hash, uint8_t kind, uint32_t container, uint32_t virtual_size, uint32_t physical_size,
                  const uint8_t* host);
void RememberObject(uint64_t hash, uint32_t object);
void Check(const char* tag, GuestWordAccessor accessor, uint8_t* base);

}  // namespace kv_shader_patchtest

namespace kv_shader_patchtest::testing {
// Back to the program-start state: no records, check counter 0, the switch read again.
void ResetPatchTest();
}  // namespace kv_shader_patchtest::testing
