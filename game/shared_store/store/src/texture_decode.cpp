// Texture decoding: 4-bit texels of the copied texture memory go through one intensity row and two
// scale constants to 16-bit luminance-alpha texels, every mip level from its fixed origin, and the
// result becomes a texture of the texture cache.
#include <algorithm>

#include "game/graphics/addresses.h"
#include "game/graphics/texture_cache_layout.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

constexpr uint32_t kFormatLuminanceAlpha8 = 0x8045;
constexpr uint32_t kWrapS = 0x2802, kWrapT = 0x2803, kRepeat = 0x2901;
constexpr uint32_t kLineBytes = 1024, kPageLines = 1024;

// Stages every mip level back to back in the shared buffer, then hands the whole run to the
// texture cache. On success the record goes to `out` and r3 is 0; if the cache gives no record,
// `out` stays 0 and r3 is -1.
void EmuTextureBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), word = uint32_t(ctx.r4), key = uint32_t(ctx.r5);
  const uint32_t row = uint32_t(ctx.r6) & 0xFF;
  const bool transparent = (ctx.r7 & 0xFF) != 0;
  rex::Store32(base, out, 0);
  const uint32_t buffer = SharedBuffer(base);
  const uint16_t h0 = rex::Load16(base, word), h2 = rex::Load16(base, word + 4);
  uint32_t line = (h2 & 0x3F) * 32, column = ((h2 >> 6) & 0x1F) * 32;
  if (line >= kPageLines) {
    line -= kPageLines;
    column += 1024;
  }
  const uint32_t page = buffer + buffer::kTextureMemory + ((h2 & 0x1000) ? buffer::kTexturePageSize : 0);
  const uint32_t table = buffer + buffer::kIntensityTables + row * 128;
  const uint32_t width = SizeOfCode(base, h0 >> 3), height = SizeOfCode(base, h0);
  const float a = rex::LoadF32(base, addr::kTexelScaleA), b = rex::LoadF32(base, addr::kTexelScaleB);

  // The staged texel of each 4-bit value, worked out once.
  uint16_t staged[16];
  for (uint32_t t = 0; t < 16; ++t) {
    const uint8_t p = rex::Load8(base, table + TexelTableIndex(a, t));
    const uint8_t c = uint8_t(guest::TruncateToInt64(float(float(p) * b)));
    // Luminance goes in the high byte and full alpha in the low one, so 0x80 is staged as 0x80FF.
    // In transparent mode value 15 loses both bytes.
    staged[t] = transparent && t == 15 ? 0 : uint16_t(c << 8 | 0xFF);
  }

  const uint32_t staging = buffer + buffer::kStaging;
  // Counted in 16-bit texels, hence half the byte size.
  const uint32_t staging_limit = buffer::kStagingSize / 2;
  uint32_t count = 0, level = 0, line_offset = 0, column_offset = 0, w = width, h = height;
  // Stops as soon as either side halves to 0: a 64 x 32 texture stages six levels, the last being
  // 2 x 1.
  while (w >= 1 && h >= 1) {
    for (uint32_t j = 0; j < h; ++j) {
      // Lines wrap within the page, so a texture near a page's end never reads past it.
      const uint32_t line_start = ((line + line_offset + j) % kPageLines) * kLineBytes;
      for (uint32_t i = 0; i < w; i += 2) {
        // Leaves only the inner loop, but count no longer grows, so every later line stops here at
        // once too.
        if (count + 2 > staging_limit) break;
        const uint32_t offset = (line_start + (column + column_offset) / 2 + i / 2) % buffer::kTexturePageSize;
        const uint8_t byte = rex::Load8(base, page + offset);
        // The low nibble is the left texel: byte 0xA3 yields texel 3, then texel 10.
        rex::Store16(base, staging + 2 * count, staged[byte & 15]);
        rex::Store16(base, staging + 2 * count + 2, staged[byte >> 4]);
        count += 2;
      }
    }
    ++level;
    if (level == 1) {
      if (column >= 1024) {
        column -= 1024;
        line += 1024;
      }
      column_offset = 0x600;
      line_offset = 0;
    } else {
      // Level 1 sits at column offset 0x600, line offset 0; level 2 at 0x700 and 0x200; level 3 at
      // 0x780 and 0x300. The cap at 31 keeps the shift within the width of a 32-bit value.
      const uint32_t s = std::min(level, 31u);
      column_offset += 0x400u >> s;
      line_offset += 0x800u >> s;
    }
    column /= 2;
    line /= 2;
    w /= 2;
    h /= 2;
  }

  const uint32_t record = uint32_t(rex::CallGuest(ctx, base, graphics::addr::kTexCacheAcquire,
                                                  {key, kFormatLuminanceAlpha8, width, height, staging, count}));
  if (record == 0) {
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  const uint32_t name = rex::Load32(base, record + graphics::texture_cache_entry::kName);
  const uint32_t target = rex::Load32(base, record + graphics::texture_cache_entry::kTarget);
  // glTexParameteri acts on the bound texture, so the bind has to come first; binding 0 afterwards
  // leaves that target with no texture.
  rex::CallGuest(ctx, base, graphics::addr::kGlBindTexture, {target, name});
  rex::CallGuest(ctx, base, graphics::addr::kGlTexParameteri, {target, kWrapS, kRepeat});
  rex::CallGuest(ctx, base, graphics::addr::kGlTexParameteri, {target, kWrapT, kRepeat});
  rex::CallGuest(ctx, base, graphics::addr::kGlBindTexture, {target, 0});
  rex::Store32(base, buffer + buffer::kTexelCount, count);
  rex::Store32(base, out, record);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuTextureBuild, EmuTextureBuild)

}  // namespace game::shared_store
