#pragma once
// Helpers the 2D text files share: the centring factor, font-reference fields, glyph metrics and the
// bounded font-file parser.

#include <cstdint>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::graphics::text {

inline float CentringFactor(const uint8_t* base) { return rex::LoadF32(base, addr::kCentringFactor); }
inline float RefF(const uint8_t* base, uint32_t ref, uint32_t field) { return rex::LoadF32(base, ref + field); }

struct GlyphMetrics {
  float texture_x, texture_y, width, height, x_offset, advance;
};

// GlyphInfoGet's metrics for a code under a font reference.
GlyphMetrics GlyphMetricsOf(const uint8_t* base, uint32_t ref, uint32_t code);

// Refines the set's fonts from the font data file's bytes [data, data + size). Every offset and count
// is checked against the size first; a record that does not fit is logged and skipped, wrong magic
// or a table past the end is logged and leaves every font as it was. Returns the records applied.
uint32_t ParseFontFile(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t data, uint32_t size);

}  // namespace game::graphics::text
