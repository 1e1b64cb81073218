// The colour level table: a 15-bit colour at one of 64 levels becomes four bytes, one lookup per
// channel; the palette image is every colour at every level, uploaded as the palette texture.
#include "game/graphics/addresses.h"
#include "rex/dispatcher.h"
#include "level_colour_internal.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

constexpr uint32_t kColours = 1024;

void LevelColour(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), table = uint32_t(ctx.r4), colour = uint32_t(ctx.r5) & 0xFFFF;
  const uint32_t level = uint32_t(ctx.r6);
  if (level >= kLevels) {
    rex::Store32(base, out, 0);
    return;
  }
  const Channels c = LevelLookup(base, table, colour, level);
  rex::Store32(base, out, uint32_t(c.first) << 24 | uint32_t(c.second) << 16 | uint32_t(c.third) << 8 | 0xFF);
}

// r3/r4: the handle {object, block} by value; the reference it holds is dropped here.
void PaletteImageBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r4);
  const uint32_t buffer = SharedBuffer(base);
  const uint32_t table = buffer + buffer::kLevelTable;
  for (uint32_t k = 1; k < kColours; ++k) {
    const uint32_t colour = rex::Load16(base, buffer + buffer::kColourTable + 2 * k);
    for (uint32_t level = 0; level < kLevels; ++level) {
      const Channels c = LevelLookup(base, table, colour, level);
      rex::Store32(base, buffer + buffer::kPaletteImage + (kLevels * k + level) * 4,
                   uint32_t(c.third) << 24 | uint32_t(c.second) << 16 | uint32_t(c.first) << 8 | 0xFF);
    }
  }
  const uint32_t record = rex::Load32(base, buffer + buffer::kPaletteRecord);
  if (record != 0) rex::CallGuest(ctx, base, graphics::addr::kTexUploadImage, {record, buffer + buffer::kPaletteImage});
  if (block != 0) rex::CallGuest(ctx, base, addr::kRefHandleRelease, {block});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLevelColour, LevelColour)
REX_GUEST_FUNCTION(addr::kPaletteImageBuild, PaletteImageBuild)

}  // namespace game::shared_store
