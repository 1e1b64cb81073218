// Data of the shared store (subsystem 18) that no image address fixes, in the subsystem's data
// window. The values are this port's own: texture sides of 8 to 1024 texels, coordinate scales that
// map a texture's span (side x 8 units) onto 0..1, a texel scale A of -8 (so -t x A stays inside
// an intensity row for every 4-bit texel) and an intensity scale B of 2, an identity default
// matrix, three fixed texture-word tables of distinct textured words, and the initial device
// tables the loader job primes the buffer with: a colour table of 1024 greys (colour k has all
// three channels k % 32), a level table that scales channel v at level L to v x 8 x L / 63, and
// intensity rows that ramp column c to 2c.
#include "game/shared_store/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LaySharedStoreData(uint8_t* base) {
  rex::StoreString(base, game::ss::kHeapTag, "SharedBuffer");
  for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base, game::ss::kDefaultMatrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  rex::Store32(base, game::ss::kDefaultMatrixPointer, game::ss::kDefaultMatrix);
  for (uint32_t code = 0; code < 8; ++code) {
    const uint32_t side = 8u << code;
    rex::Store16(base, game::ss::kSizeTable + 2 * code, uint16_t(side));
    rex::StoreF32(base, game::ss::kScaleTable + 4 * code, 1.0f / float(side));
  }
  rex::StoreF32(base, game::ss::kScaleK, 0.125f);
  rex::StoreF32(base, game::ss::kTexelScaleA, -8.0f);
  rex::StoreF32(base, game::ss::kTexelScaleB, 2.0f);
  // Word i of table s: a textured 16 x 16 texture on line i % 64, column block i / 64 of page s & 1,
  // table row i % 256; h3 tells the tables and words apart.
  for (uint32_t s = 0; s < 3; ++s) {
    for (uint32_t i = 0; i < game::ss::kFixedTextureWordCounts[s]; ++i) {
      const uint32_t w = game::ss::kFixedTextureWords[s] + 8 * i;
      rex::Store16(base, w, uint16_t(0x4000 | 1 << 3 | 1));
      rex::Store16(base, w + 2, uint16_t(i & 0xFF));
      rex::Store16(base, w + 4, uint16_t((i % 64) | ((i / 64) % 32) << 6 | (s & 1) << 12));
      rex::Store16(base, w + 6, uint16_t(s << 12 | i));
    }
  }
  for (uint32_t k = 0; k < 1024; ++k) {
    const uint32_t v = k % 32;
    rex::Store16(base, game::ss::kInitialColourBlock + 2 * k, uint16_t(v | v << 5 | v << 10));
  }
  for (uint32_t section = 0; section < 3; ++section) {
    for (uint32_t v = 0; v < 32; ++v) {
      for (uint32_t level = 0; level < 64; ++level) {
        rex::Store8(base, game::ss::kInitialColourBlock + 0x800 + section * 0x800 + v * 64 + level,
                    uint8_t(v * 8 * level / 63));
      }
    }
  }
  for (uint32_t row = 0; row < 256; ++row) {
    for (uint32_t c = 0; c < 128; ++c) rex::Store8(base, game::ss::kInitialIntensityTables + row * 128 + c, uint8_t(2 * c));
  }
}

}  // namespace

REX_IMAGE_DATA("game_shared_store_data", LaySharedStoreData)
