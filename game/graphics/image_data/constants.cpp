// Constants of the GL-style layer that the game's data holds and the layer leaves open: the scale of
// a pending clear's colour bytes (255 becomes 1.0, the range of a resolve's clear colour), the
// factor 2 of the projection builders, the heap labels of pixel-buffer and texture storage and the render state's
// scales and defaults. The shader texts, their entry-point name, the two constant names and the boot
// declaration are the game's own data: they stay zero here (no text), and the programs built from
// them stay without code.

#include "game/graphics/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayGraphicsConstants(uint8_t* base) {
  rex::StoreF32(base, game::gfx::kGlClearColorScale, 1.0f / 255.0f);
  rex::StoreF32(base, game::gfx::kGlProjectionFactor, 2.0f);
  rex::StoreString(base, game::gfx::kGlPixelBufferTag, "GlPixelBuffer");
  rex::StoreString(base, game::gfx::kGlTextureMemoryTag, "GlTexture");
  // The render state's constants: a channel of 1.0 packs to 255; polygon-offset units count steps of
  // a 24-bit depth buffer; spot cutoffs are given in degrees; the defaults are GL's (point size
  // maximum 64, ambient 0.2, diffuse 0.8, spot cutoff 180 degrees).
  rex::StoreF32(base, game::gfx::kGlChannelScale, 255.0f);
  rex::StoreF32(base, game::gfx::kGlDepthBiasScale, 1.0f / 16777216.0f);
  rex::StoreF32(base, game::gfx::kGlFogEpsilon, 1.0e-6f);
  rex::StoreF32(base, game::gfx::kGlSpotCutoffFactor, 3.14159265358979323846f / 180.0f);
  rex::StoreF32(base, game::gfx::kGlDefaultPointSizeMax, 64.0f);
  rex::StoreF32(base, game::gfx::kGlDefaultAmbient, 0.2f);
  rex::StoreF32(base, game::gfx::kGlDefaultDiffuse, 0.8f);
  rex::StoreF32(base, game::gfx::kGlDefaultSpotCutoff, 180.0f);
}

}  // namespace

REX_IMAGE_DATA("graphics_constants", LayGraphicsConstants)
