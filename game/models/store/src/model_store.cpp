// The model store: an ordered map from model key to ModelEntry, and the vector resizes the builders
// use. Entries own their groups, buffer records and materials, never the GL buffers those name.
#include "game/models/addresses.h"
#include "game/models/model_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "store_internal.h"

namespace game::models {
namespace {

using internal::Buffers;

guest::GuestMap Store(PPCContext& ctx, uint8_t* base, uint32_t store) {
  return {ctx, base, store, kModelStoreNodeSize};
}

// (store, key) -> the entry of the key, its use count raised; a new entry (use count 1) when absent.
void ModelStoreAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  guest::GuestMap map = Store(ctx, base, store);
  const uint32_t found = map.Find(key);
  if (found != map.End()) {
    const uint32_t entry = map.Payload(found);
    rex::Store32(base, entry + model_entry::kUseCount, rex::Load32(base, entry + model_entry::kUseCount) + 1);
    ctx.r3 = entry;
    return;
  }
  const auto [node, inserted] = map.InsertUnique(key);
  if (!inserted) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t entry = map.Payload(node);
  rex::Store32(base, entry + model_entry::kUseCount, 1);
  rex::Store32(base, entry + model_entry::kKey, key);
  internal::Groups(ctx, base, entry).Construct();
  internal::Materials(ctx, base, entry).Construct();
  ctx.r3 = entry;
}

// A group's buffer records own nothing but their storage.
void DestroyGroup(PPCContext& ctx, uint8_t* base, uint32_t group) { Buffers(ctx, base, group).Release(); }

// (store): every entry destroyed (materials, then each group's records, then the groups), every node
// freed; the GL buffers the records name stay allocated.
void ModelStoreClear(PPCContext& ctx, uint8_t* base) {
  Store(ctx, base, uint32_t(ctx.r3)).Clear([&](uint32_t node) {
    const uint32_t entry = node + guest::GuestMap::kPayload;
    internal::Materials(ctx, base, entry).Release();
    internal::Groups(ctx, base, entry).Release([&](uint32_t group) { DestroyGroup(ctx, base, group); });
  });
}

void MeshGroupVecResize(PPCContext& ctx, uint8_t* base) {
  guest::GuestVector(ctx, base, uint32_t(ctx.r3), kMeshGroupSize)
      .Resize(uint32_t(ctx.r4), [&](uint32_t group) { DestroyGroup(ctx, base, group); });
}

void MeshBufferVecResize(PPCContext& ctx, uint8_t* base) {
  guest::GuestVector(ctx, base, uint32_t(ctx.r3), mesh_buffer::kSize).Resize(uint32_t(ctx.r4));
}

// New materials start as MaterialInit leaves them, never as zeroes.
void MaterialVecResize(PPCContext& ctx, uint8_t* base) {
  const uint32_t vector = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  guest::GuestVector v(ctx, base, vector, material::kSize);
  const uint32_t old = v.size();
  v.Resize(n);
  for (uint32_t k = old; k < n; ++k) rex::CallGuest(ctx, base, addr::kMaterialInit, {v.At(k)});
}

void IndexVecResize(PPCContext& ctx, uint8_t* base) {
  guest::GuestVector(ctx, base, uint32_t(ctx.r3), 2).Resize(uint32_t(ctx.r4));
}

void ColorVertexVecResize(PPCContext& ctx, uint8_t* base) {
  guest::GuestVector(ctx, base, uint32_t(ctx.r3), kColorVertexSize).Resize(uint32_t(ctx.r4));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kModelStoreAcquire, ModelStoreAcquire)
REX_GUEST_FUNCTION(addr::kModelStoreClear, ModelStoreClear)
REX_GUEST_FUNCTION(addr::kMeshGroupVecResize, MeshGroupVecResize)
REX_GUEST_FUNCTION(addr::kMeshBufferVecResize, MeshBufferVecResize)
REX_GUEST_FUNCTION(addr::kMaterialVecResize, MaterialVecResize)
REX_GUEST_FUNCTION(addr::kIndexVecResize, IndexVecResize)
REX_GUEST_FUNCTION(addr::kColorVertexVecResize, ColorVertexVecResize)

}  // namespace game::models
