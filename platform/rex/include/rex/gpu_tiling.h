#pragma once
// The console GPU's tiled surface layout: where element (x, y) of a tiled 2D surface lies. The
// platform's tiling routine lays textures out with it and the renderer reads them back with it, so
// both sides share this one definition.

#include <cstdint>

namespace rex {

// Byte offset of element (x, y) of a tiled surface `pitch` elements wide; b = log2(bytes per element).
constexpr uint32_t TiledOffset2D(uint32_t x, uint32_t y, uint32_t pitch, uint32_t b) {
  const uint32_t macro = ((x >> 5) + (y >> 5) * ((pitch + 31) >> 5)) << (b + 7);
  const uint32_t micro = ((x & 7) + ((y & 6) << 2)) << b;
  const uint32_t o = macro + ((micro & ~15u) << 1) + (micro & 15) + ((y & 8) << (3 + b)) + ((y & 1) << 4);
  return ((o & ~511u) << 3) + ((o & 448) << 2) + (o & 63) + ((y & 16) << 7) + (((((y & 8) >> 2) + (x >> 3)) & 3) << 6);
}

}  // namespace rex
