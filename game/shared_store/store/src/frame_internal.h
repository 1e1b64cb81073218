#pragma once
// Helpers the display-list code shares: the depth key, the polygon lighting level and the image
// constants they read.

#include <cstdint>

namespace game::shared_store {

// The image constants of the polygon lighting.
struct LightingConstants {
  float k1, kr, k7, kmax, k2;
  static LightingConstants Load(const uint8_t* base);
};

// The 16-bit sort key of a depth: its exponent against the bias, its top mantissa bits, then the
// signed offset (a sum outside 0..0xFFFF becomes 0xFFFF).
uint16_t DepthSortKey(float depth, uint32_t bias, int32_t offset);

// The lighting level byte of one polygon from the 20-byte LightingRecord at `record`.
uint8_t PolygonLightLevelOf(const uint8_t* base, uint32_t record, const float normal[3], const float light[3],
                            uint32_t mesh_id, uint32_t index, bool specular_on, float view_dot,
                            const LightingConstants& k);

}  // namespace game::shared_store
