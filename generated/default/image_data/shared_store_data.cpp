// Data of the shared store (subsystem 18) that no image address fixes, in the subsystem's data
// window. The values are this port's own: texture sides of 8 to 1024 texels, coordinate scales that
// map a texture's span (side x 8 units) onto 0..1, a texel scale A of -8 (so -t x A stays inside
// an intensity row for every 4-bit texel) and an intensity scale B of 2, an identity default
// matrix, and three fixed texture-word tables of distinct textured words.
#include "game/shared_store/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::shared_store::addr;

void LaySharedStoreData(uint8_t* base) {
  rex::StoreString(base, addr::kHeapTag, "SharedBuffer");
  for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base, addr::kDefaultMatrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  rex::Store32(base, addr::kDefaultMatrixPointer, addr::kDefaultMatrix);
  for (uint32_t code = 0; code < 8; ++code) {
    const uint32_t side = 8u << code;
    rex::Store16(base, addr::kSizeTable + 2 * code, uint16_t(side));
    rex::StoreF32(base, addr::kScaleTable + 4 * code, 1.0f / float(side));
  }
  rex::StoreF32(base, addr::kScaleK, 0.125f);
  rex::StoreF32(base, addr::kTexelScaleA, -8.0f);
  rex::StoreF32(base, addr::kTexelScaleB, 2.0f);
  // Word i of table s: a textured 16 x 16 texture on line i % 64, column block i / 64 of page s & 1,
  // table row i % 256; h3 tells the tables and words apart.
  for (uint32_t s = 0; s < 3; ++s) {
    for (uint32_t i = 0; i < addr::kFixedTextureWordCounts[s]; ++i) {
      const uint32_t w = addr::kFixedTextureWords[s] + 8 * i;
      rex::Store16(base, w, uint16_t(0x4000 | 1 << 3 | 1));
      rex::Store16(base, w + 2, uint16_t(i & 0xFF));
      rex::Store16(base, w + 4, uint16_t((i % 64) | ((i / 64) % 32) << 6 | (s & 1) << 12));
      rex::Store16(base, w + 6, uint16_t(s << 12 | i));
    }
  }
}

}  // namespace

REX_IMAGE_DATA("game_shared_store_data", LaySharedStoreData)
