#pragma once
// A sound model table block for the six-group model: each group's vertex table is a closed band (a
// ring of quads around the y axis, pairs of vertices on a lower and an upper circle) with outward
// unit normals, a different radius and height per group; each index table walks the band as one
// triangle strip (every vertex once, then the first pair again to close it) and pads the rest of its
// count with the last index (degenerate triangles, which draw nothing). Groups 0-2 share one index
// table and one vertex count, so the shared table fits each of them. Deterministic; big-endian as
// the image holds it.

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/models/model_layout.h"
#include "rex/guest_access.h"

namespace game::models::testing {

// The band's vertex k of a group with `count` vertices: position then normal.
struct TableVertex {
  float position[3], normal[3];
};
inline TableVertex ModelTableVertex(uint32_t group, uint32_t count, uint32_t k) {
  const uint32_t slices = count / 2;
  const double angle = 2.0 * M_PI * double(k / 2) / double(slices);
  const float c = float(std::cos(angle)), s = float(std::sin(angle));
  const float radius = 1.0f + 0.25f * float(group), y = float(group) + float(k % 2);
  return {{radius * c, y, radius * s}, {c, 0.0f, s}};
}

// Index k of a strip over a band of `vertices` vertices (an even number).
inline uint16_t ModelTableIndex(uint32_t vertices, uint32_t k) {
  return uint16_t(k < vertices + 2 ? k % vertices : 1);
}

inline std::vector<uint8_t> ModelTableBlock() {
  std::vector<uint8_t> block(model_tables::kBlockSize, 0);
  auto put_float = [&](uint32_t at, float value) { rex::StoreBE32(block.data() + at, std::bit_cast<uint32_t>(value)); };
  for (uint32_t g = 0; g < model_tables::kGroupCount; ++g) {
    const model_tables::Group& t = model_tables::kGroups[g];
    for (uint32_t k = 0; k < t.vertex_count; ++k) {
      const TableVertex v = ModelTableVertex(g, t.vertex_count, k);
      for (uint32_t f = 0; f < 3; ++f) {
        put_float(t.vertex_offset + kNormalVertexSize * k + 4 * f, v.position[f]);
        put_float(t.vertex_offset + kNormalVertexSize * k + 12 + 4 * f, v.normal[f]);
      }
    }
    for (uint32_t k = 0; k < t.index_count; ++k) {
      rex::StoreBE16(block.data() + t.index_offset + 2 * k, ModelTableIndex(t.vertex_count, k));
    }
  }
  return block;
}

}  // namespace game::models::testing
