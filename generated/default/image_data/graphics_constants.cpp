// Constants of the GL-style layer that the game's data holds and the layer leaves open: the scale of
// a pending clear's colour bytes (255 becomes 1.0, the range of a resolve's clear colour), the
// factor 2 of the projection builders and the heap label of pixel-buffer storage. The shader texts,
// their entry-point name, the two constant names and the boot declaration are the game's own data:
// they stay zero here (no text), and the programs built from them stay without code.

#include "game/graphics/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayGraphicsConstants(uint8_t* base) {
  namespace addr = game::graphics::addr;
  rex::StoreF32(base, addr::kGlClearColorScale, 1.0f / 255.0f);
  rex::StoreF32(base, addr::kGlProjectionFactor, 2.0f);
  rex::StoreString(base, addr::kGlPixelBufferTag, "GlPixelBuffer");
}

}  // namespace

REX_IMAGE_DATA("graphics_constants", LayGraphicsConstants)
