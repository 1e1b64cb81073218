#pragma once
// Guest texture data for tests: the words of a fetch constant, a reference of the console GPU's tiled
// address written independently of the renderer's, and Pillow as a decoder of DXT blocks.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rex/testing/oracle.h"

namespace kv_plume::testing {

// The fields of a texture fetch constant a test asks for, encoded into its first four words.
struct FetchFields {
  uint32_t base = 0, width = 1, height = 1, format = 6, pitch = 0;
  bool tiled = false;
  uint32_t endianness = 0, swizzle = 0x688, mag = 1, min = 1, clampX = 0, clampY = 0;
  uint32_t type = 2;
  uint32_t signs = 0;  // 8 bits, x in bits 0-1
  uint32_t numberFormat = 0;
};

inline std::array<uint32_t, 6> EncodeFetch(const FetchFields& f) {
  return {f.type | f.signs << 2 | f.clampX << 10 | f.clampY << 13 | f.pitch << 22 | uint32_t(f.tiled) << 31,
          f.base | f.endianness << 6 | f.format,
          (f.width - 1) | (f.height - 1) << 13,
          f.numberFormat | f.swizzle << 1 | f.mag << 19 | f.min << 21,
          0,
          0};
}

// The tiled layout, element (x, y) of a surface of pitch P elements of 2^b bytes: 32 x 32 macro tiles
// row by row; inside them 8-element micro rows of row pairs, with bank and channel bits interleaved.
inline uint64_t ReferenceTiledOffset(uint64_t x, uint64_t y, uint64_t P, uint64_t b) {
  const uint64_t bytes = uint64_t(1) << b;
  const uint64_t macroIndex = (y / 32) * ((P + 31) / 32) + x / 32;
  const uint64_t macro = macroIndex * 128 * bytes;
  const uint64_t micro = ((x % 8) + 8 * ((y / 2) % 4)) * bytes;
  const uint64_t o = macro + (micro / 16) * 32 + micro % 16 + ((y / 8) % 2) * 64 * bytes + (y % 2) * 16;
  const uint64_t bank = (y / 16) % 2;
  const uint64_t channel = (2 * ((y / 8) % 2) + x / 8) % 4;
  return (o / 512) * 4096 + ((o / 64) % 8) * 256 + o % 64 + bank * 2048 + channel * 64;
}

// A DDS file of one level of blocks in the given FourCC.
inline std::vector<uint8_t> DdsFile(const char* fourcc, uint32_t width, uint32_t height,
                                    const std::vector<uint8_t>& blocks) {
  auto le = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  std::vector<uint8_t> file = {'D', 'D', 'S', ' '};
  le(file, 124);
  le(file, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
  le(file, height);
  le(file, width);
  le(file, uint32_t(blocks.size()));
  le(file, 0);
  le(file, 1);
  for (int i = 0; i < 11; ++i) le(file, 0);
  le(file, 32);   // pixel format size
  le(file, 0x4);  // FourCC
  file.insert(file.end(), fourcc, fourcc + 4);
  for (int i = 0; i < 5; ++i) le(file, 0);
  le(file, 0x1000);  // texture
  for (int i = 0; i < 4; ++i) le(file, 0);
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

// Writes blocks as a DDS file of the given FourCC and returns Pillow's RGBA decoding of it, rows top
// first; empty when Pillow is not there.
inline std::vector<uint8_t> PillowDecodeDds(const std::string& path, const char* fourcc, uint32_t width,
                                            uint32_t height, const std::vector<uint8_t>& blocks) {
  const std::vector<uint8_t> file = DdsFile(fourcc, width, height, blocks);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  const std::string rgba = path + ".rgba";
  if (!rex::testing::RunCommand(rex::testing::OracleCommand("image_oracle.py") + " '" + path + "' '" + rgba + "' 2>/dev/null")) {
    std::remove(path.c_str());
    return {};
  }
  std::ifstream in(rgba, std::ios::binary);
  std::vector<uint8_t> pixels{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::remove(rgba.c_str());
  std::remove(path.c_str());
  return pixels;
}

}  // namespace kv_plume::testing
