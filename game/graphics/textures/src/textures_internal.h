#pragma once
// Helpers the texture group's files share: the manager, its records and the active device.

#include <cstdint>
#include <optional>

#include "../../device/src/layer_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/texture_layout.h"
#include "guest/d3d9.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::graphics::textures {

using rex::Arg;

inline uint32_t ActiveDevice(const uint8_t* base) {
  return rex::Load32(base, addr::kGlDeviceBlock + device_block::kActiveDevice);
}

inline uint32_t ActiveUnit(const uint8_t* base, uint32_t manager) {
  return rex::Load32(base, manager + texture_manager::kActiveUnit);
}
inline uint32_t UnitCurrentCell(uint32_t manager, uint32_t unit) { return manager + texture_manager::kCurrentPerUnit + 4 * unit; }
inline uint32_t SlotCell(uint32_t manager, uint32_t slot) { return manager + texture_manager::kBindingSlots + 4 * slot; }

using graphics::Bracketed;

// An internal format's texture format word and sizes.
struct TextureFormat {
  uint32_t word;
  uint32_t texel_size;   // bytes per texel, or per 4 x 4 block
  uint32_t source_size;  // bytes per pixel of the caller's data (0 for blocks)
  bool depth = false;
  bool compressed = false;
};
// The component-selection code of a pixel format, or none for a format the layer does not take.
std::optional<uint32_t> ComponentCode(uint32_t format);
// The format of an internal format with the selection code and the tiled flag, or none.
std::optional<TextureFormat> FormatOf(uint32_t internal_format, uint32_t code, bool tiled);
// A float's bits as a 16-bit float: the mantissa truncated, the sign kept; values beyond the range
// become the largest finite value, infinities and NaNs stay what they are.
uint16_t FloatToHalf(uint32_t bits);
// The render-surface format for a texture's format word: its GPU format mapped to one the render
// memory takes, the other bits kept; `alternate` picks the second choice of the 16-bit formats.
uint32_t RenderTargetFormat(uint32_t format, bool alternate);

}  // namespace game::graphics::textures
