#pragma once
// What the store, the geometry routines and the builders share: the colour constants as the game
// reads them and small views of the store's vectors.

#include <cstdint>

#include "game/models/addresses.h"
#include "game/models/model_layout.h"
#include "guest/containers.h"
#include "rex/guest_access.h"

namespace game::models::internal {

// A packed colour goes into a vertex with its four bytes reversed: the constant's bytes c0..c3 in
// storage order become the big-endian word (c3 << 24) | (c2 << 16) | (c1 << 8) | c0.
inline uint32_t VertexColor(const uint8_t* base, uint32_t n) {
  const uint32_t c = rex::Load32(base, rex::Load32(base, addr::PackedColorPointer(n)));
  return __builtin_bswap32(c);
}
// The guest address of FloatColor n's four floats.
inline uint32_t FloatColor(const uint8_t* base, uint32_t n) { return rex::Load32(base, addr::FloatColorPointer(n)); }

inline guest::GuestVector Groups(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  return {ctx, base, entry + model_entry::kGroups, kMeshGroupSize};
}
inline guest::GuestVector Materials(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  return {ctx, base, entry + model_entry::kMaterials, material::kSize};
}
inline guest::GuestVector Buffers(PPCContext& ctx, uint8_t* base, uint32_t group) {
  return {ctx, base, group, mesh_buffer::kSize};
}

}  // namespace game::models::internal
