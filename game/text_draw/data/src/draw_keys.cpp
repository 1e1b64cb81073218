// Draw keys: a picture named by set key and item id, resolved through the asset-set table to a set
// index and a position, and from there to a sprite record or a texture of a ready set.
#include <cstdint>

#include "data_internal.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::text_draw {
namespace {

using rex::Load32;

// The resolved key of a draw key in list A (sprites) or list B (textures), or kUnresolved.
uint32_t Resolve(const uint8_t* base, uint32_t key, uint32_t list) {
  const uint32_t desc = DescriptorByKey(base, (key >> draw_key::kSetShift) & draw_key::kSetMask);
  if (desc == 0) return draw_key::kUnresolved;
  const uint32_t item = FindByKey(base, desc + list, asset_item::kSize, key & draw_key::kItemMask);
  if (item == 0) return draw_key::kUnresolved;
  return (Load32(base, desc + asset_desc::kKeyWord) << draw_key::kSetShift) | Load32(base, item + asset_item::kValue);
}

uint32_t ResolveSprite(const uint8_t* base, uint32_t key) {
  return (key & draw_key::kTextureBit) != 0 ? draw_key::kUnresolved : Resolve(base, key, asset_desc::kListA);
}
uint32_t ResolveTexture(const uint8_t* base, uint32_t key) {
  return (key & draw_key::kTextureBit) == 0 ? draw_key::kUnresolved : Resolve(base, key, asset_desc::kListB);
}

// The ready entry of a resolved key, or 0.
uint32_t ReadyEntry(const uint8_t* base, uint32_t resolved) {
  const uint32_t entry = EntryOfIndex(base, (resolved >> draw_key::kSetShift) & draw_key::kSetMask);
  if (entry == 0 || rex::Load8(base, entry + asset_entry::kSpriteDone) != 1 || rex::Load8(base, entry + asset_entry::kTextureDone) != 1) {
    return 0;
  }
  return entry;
}

// Element `position` of an entry's vector, or 0 past its end (a list left short by a damaged member).
uint32_t Element(const uint8_t* base, uint32_t vector, uint32_t element_size, uint32_t position) {
  if (position >= VectorSize(base, vector, element_size)) return 0;
  return Load32(base, vector) + position * element_size;
}

uint32_t GetSprite(const uint8_t* base, uint32_t key) {
  const uint32_t r = ResolveSprite(base, key);
  if (r == draw_key::kUnresolved || (r & draw_key::kTextureBit) != 0) return 0;
  const uint32_t entry = ReadyEntry(base, r);
  return entry == 0 ? 0 : Element(base, entry + asset_entry::kSprites, asset_sprite::kSize, r & draw_key::kItemMask);
}

uint32_t GetTexture(const uint8_t* base, uint32_t key) {
  uint32_t r;
  if ((key & draw_key::kTextureBit) != 0) {
    r = ResolveTexture(base, key);
  } else {
    const uint32_t sprite = GetSprite(base, key);
    if (sprite == 0) return 0;
    // The sprite names its texture by position; a position past the key's field names none.
    const uint32_t position = Load32(base, sprite + asset_sprite::kTexturePosition);
    if (position > draw_key::kItemMask) return 0;
    const uint32_t desc = DescriptorByKey(base, (key >> draw_key::kSetShift) & draw_key::kSetMask);
    r = (Load32(base, desc + asset_desc::kKeyWord) << draw_key::kSetShift) | position;
  }
  if (r == draw_key::kUnresolved) return 0;
  const uint32_t entry = ReadyEntry(base, r);
  if (entry == 0) return 0;
  const uint32_t slot = Element(base, entry + asset_entry::kTextures, 4, r & draw_key::kItemMask);
  return slot == 0 ? 0 : Load32(base, slot);
}

void AssetSetResolveSprite(PPCContext& ctx, uint8_t* base) { ctx.r3 = ResolveSprite(base, uint32_t(ctx.r3)); }
void AssetSetResolveTexture(PPCContext& ctx, uint8_t* base) { ctx.r3 = ResolveTexture(base, uint32_t(ctx.r3)); }
void AssetSetGetSprite(PPCContext& ctx, uint8_t* base) { ctx.r3 = GetSprite(base, uint32_t(ctx.r3)); }
void AssetSetGetTexture(PPCContext& ctx, uint8_t* base) { ctx.r3 = GetTexture(base, uint32_t(ctx.r3)); }

}  // namespace

REX_GUEST_FUNCTION(addr::kAssetSetResolveSprite, AssetSetResolveSprite)
REX_GUEST_FUNCTION(addr::kAssetSetResolveTexture, AssetSetResolveTexture)
REX_GUEST_FUNCTION(addr::kAssetSetGetSprite, AssetSetGetSprite)
REX_GUEST_FUNCTION(addr::kAssetSetGetTexture, AssetSetGetTexture)

}  // namespace game::text_draw
