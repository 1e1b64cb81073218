#pragma once
// Helpers the machine's handler families share, here and in its group modules: accesses confined to
// one store (bytes past its end read 0, writes past it are dropped) and the emulated machine's byte
// order.

#include <cstdint>
#include <cstring>

#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::machine {

// Copies n bytes from offset on of a store of `size` bytes; bytes past the end read 0. An offset
// at or past the end reads only zeros (no wrap back into the store).
inline void GatherConfined(const uint8_t* store, uint32_t size, uint32_t offset, uint8_t* out, uint32_t n) {
  if (offset < size && size - offset >= n) [[likely]] {
    std::memcpy(out, store + offset, n);
    return;
  }
  const uint32_t inside = offset < size ? size - offset : 0;
  for (uint32_t i = 0; i < n; ++i) out[i] = i < inside ? store[offset + i] : 0;
}

// Stores n bytes from offset on into a store of `size` bytes; bytes past the end are dropped.
inline void ScatterConfined(uint8_t* store, uint32_t size, uint32_t offset, const uint8_t* in, uint32_t n) {
  if (offset < size && size - offset >= n) [[likely]] {
    std::memcpy(store + offset, in, n);
    return;
  }
  const uint32_t inside = offset < size ? size - offset : 0;
  for (uint32_t i = 0; i < n && i < inside; ++i) store[offset + i] = in[i];
}

// Turns W bytes between the emulated machine's order and the game's: a halfword's two bytes swap,
// wider accesses are words each reversed on their own. Its own inverse.
template <uint32_t W>
inline void ReorderEmulated(uint8_t* bytes) {
  if constexpr (W == 2) {
    std::swap(bytes[0], bytes[1]);
  } else if constexpr (W >= 4) {
    for (uint32_t k = 0; k < W; k += 4) {
      uint32_t v;
      std::memcpy(&v, bytes + k, 4);
      v = __builtin_bswap32(v);
      std::memcpy(bytes + k, &v, 4);
    }
  }
}

// A bus read of W bytes from a little-endian store into a game-order buffer at `destination`.
template <uint32_t W>
inline void ReadEmulated(uint8_t* base, uint32_t destination, const uint8_t* store, uint32_t size, uint32_t offset) {
  uint8_t bytes[W];
  GatherConfined(store, size, offset, bytes, W);
  ReorderEmulated<W>(bytes);
  rex::CopyToGuest(base, destination, bytes, W);
}

// A bus write of W bytes from a game-order buffer at `source` into a little-endian store.
template <uint32_t W>
inline void WriteEmulated(uint8_t* base, uint32_t source, uint8_t* store, uint32_t size, uint32_t offset) {
  uint8_t bytes[W];
  rex::CopyFromGuest(base, source, bytes, W);
  ReorderEmulated<W>(bytes);
  ScatterConfined(store, size, offset, bytes, W);
}

}  // namespace game::machine

namespace game::machine {

// Bytes of guest memory from p on that belong to the same memory of the machine (program memory,
// work RAM or one of the memory blocks), 0 when p lies in none of them.
inline uint32_t BytesInMachineMemory(const uint8_t* base, uint32_t p) {
  const auto inside = [p](uint32_t start, uint32_t size) -> uint32_t {
    return start != 0 && p - start < size ? size - (p - start) : 0;
  };
  if (const uint32_t n = inside(addr::kProgramMemory, kProgramMemorySize)) return n;
  if (const uint32_t n = inside(addr::kWorkRam, kWorkRamSize)) return n;
  for (uint32_t b = 0; b < blocks::kCount; ++b) {
    if (const uint32_t n = inside(rex::Load32(base, addr::kEmuBlockTable + 4 * b), blocks::kSizes[b])) return n;
  }
  return 0;
}

}  // namespace game::machine

// Defines the six members of a handler family, Name8 to Name128, from a template over the width.
#define MACHINE_WIDTH_FAMILY(Name, Template)                                 \
  void Name##8(PPCContext& ctx, uint8_t* base) { Template<1>(ctx, base); }   \
  void Name##16(PPCContext& ctx, uint8_t* base) { Template<2>(ctx, base); }  \
  void Name##32(PPCContext& ctx, uint8_t* base) { Template<4>(ctx, base); }  \
  void Name##64(PPCContext& ctx, uint8_t* base) { Template<8>(ctx, base); }  \
  void Name##96(PPCContext& ctx, uint8_t* base) { Template<12>(ctx, base); } \
  void Name##128(PPCContext& ctx, uint8_t* base) { Template<16>(ctx, base); }
