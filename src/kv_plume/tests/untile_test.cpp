// The row kernels of the texture decoders against a decode written from the layout's definition, one
// element at a time: every kernel the processor runs, over sizes that end inside tiles and runs, pitches
// wider than the texture, extents that cut tiles short, every byte order and swizzles with constants.

#include <random>

#include "kv_plume/testing/texture_fixture.h"
#include "kv_plume/textures.h"

namespace kv_plume::testing {
namespace {

struct Case {
  uint32_t format, width, height, pitch;
  bool tiled;
  uint32_t endianness, swizzle;
  int64_t extentChange;  // added to the texture's extent: a negative change cuts its last elements off
};

// The reference: each element's offset from the layout, read only when all its bytes are inside.
std::vector<uint8_t> ReferenceDecode(const Case& c, const std::vector<uint8_t>& src, uint32_t rowBytes, uint32_t rows) {
  const bool blocks = c.format != 6 && c.format != 10;
  const uint64_t b = c.format == 6 ? 2 : c.format == 10 ? 1 : c.format == 18 ? 3 : 4;
  const uint64_t bytes = 1ull << b;
  const uint32_t texels = std::max(c.pitch * 32, c.width);
  const uint64_t P = blocks ? (texels + 3) / 4 : texels;
  const uint32_t W = blocks ? (c.width + 3) / 4 : c.width;
  std::vector<uint8_t> out(size_t(rowBytes) * rows, 0);
  for (uint32_t y = 0; y < rows; ++y) {
    if (blocks && !c.tiled) {
      const uint64_t o = y * P * bytes;
      if (o + rowBytes <= src.size()) std::copy_n(src.begin() + o, rowBytes, out.begin() + size_t(y) * rowBytes);
      continue;
    }
    for (uint32_t x = 0; x < W; ++x) {
      const uint64_t o = c.tiled ? ReferenceTiledOffset(x, y, P, b) : (y * P + x) * bytes;
      if (o + bytes > src.size()) continue;
      const uint8_t* s = &src[o];
      if (blocks) {
        std::copy_n(s, bytes, out.begin() + size_t(y) * rowBytes + x * bytes);
        continue;
      }
      uint8_t channel[4] = {s[0], s[1], s[1], s[1]};
      if (b == 2) std::copy_n(s, 4, channel);
      if (b == 1 && c.endianness == 1) channel[0] = s[1], channel[1] = channel[2] = channel[3] = s[0];
      for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t sel = (c.swizzle >> (3 * k)) & 7;
        out[size_t(y) * rowBytes + x * 4 + k] = sel <= 3 ? channel[sel] : sel == 4 ? 0 : sel == 5 ? 255 : channel[k];
      }
    }
  }
  // Blocks keep the fetch constant's byte order of 16- or 32-bit units.
  if (blocks) {
    const uint32_t flip = c.endianness == 1 ? 1 : c.endianness == 2 ? 3 : c.endianness == 3 ? 2 : 0;
    for (size_t i = 0; i + 4 <= out.size(); i += 4) {
      const uint8_t u[4] = {out[i], out[i + 1], out[i + 2], out[i + 3]};
      for (uint32_t k = 0; k < 4; ++k) out[i + k] = u[k ^ flip];
    }
  }
  return out;
}

TEST(UntileTest, EveryKernelGivesTheBytesOfTheElementByElementDecode) {
  constexpr uint32_t kReversed = 3 | 2 << 3 | 1 << 6 | 0 << 9;
  constexpr uint32_t kConstants = 4 | 5 << 3 | 6 << 6 | 7 << 9;
  constexpr uint32_t kSplat = 1 | 1 << 3 | 0 << 6 | 5 << 9;
  const Case cases[] = {
      {6, 64, 64, 2, true, 0, 0x688, 0},           // whole tiles
      {6, 100, 45, 4, true, 2, kReversed, 0},      // right and bottom edges inside tiles and runs
      {6, 96, 70, 3, true, 0, kConstants, -700},   // the extent ends inside the last tile
      {6, 33, 9, 5, false, 1, kSplat, 0},          // linear, pitch wider than the texture
      {6, 70, 12, 3, false, 0, kReversed, -1001},  // linear, the extent ends inside a row and a texel
      {10, 32, 32, 1, true, 1, 0x688, -1024},      // the extent of the texture-extent switch turned off
      {10, 77, 50, 3, true, 0, kConstants, 0},
      {10, 61, 7, 2, false, 1, kReversed, -9},
      {18, 128, 128, 4, true, 2, 0, 0},            // DXT1: 32 x 32 blocks
      {18, 52, 36, 2, true, 1, 0, -300},           // an odd number of blocks a row, cut short
      {18, 20, 9, 1, false, 3, 0, -10},            // linear rows are read whole or not at all
      {19, 136, 40, 5, true, 3, 0, 0},
      {20, 1, 1, 0, true, 0, 0, 0},                // one block
      {20, 200, 100, 7, true, 1, 0, -5000},
      {20, 36, 12, 2, false, 2, 0, 0},
  };
  std::vector<UntileIsa> kernels = {UntileIsa::kPortable};
  if (BestUntileIsa() >= UntileIsa::kSsse3) kernels.push_back(UntileIsa::kSsse3);
  if (BestUntileIsa() >= UntileIsa::kAvx2) kernels.push_back(UntileIsa::kAvx2);
  std::mt19937 random(17);
  for (const Case& c : cases) {
    TextureFetch f;
    f.format = c.format, f.width = c.width, f.height = c.height, f.pitch = c.pitch, f.tiled = c.tiled;
    f.endianness = c.endianness, f.swizzle = c.swizzle;
    DecodedTexture plan;
    DecodePlan p;
    uint64_t extent = 0;
    ASSERT_TRUE(PlanDecode(f, plan, p, extent));
    extent = SourceExtent(p.P, p.H, p.b, c.tiled, true) + c.extentChange;
    std::vector<uint8_t> src(extent);
    for (uint8_t& v : src) v = uint8_t(random());
    const std::vector<uint8_t> expected = ReferenceDecode(c, src, plan.rowBytes, plan.rows);
    for (const UntileIsa isa : kernels) {
      DecodedTexture d = plan;
      d.pixels.assign(size_t(d.rowBytes) * d.rows, 0);
      // In two bands, as the conversion workers split rows.
      const uint32_t split = d.rows / 3;
      DecodeRowsWith(isa, f, p, src.data(), uint32_t(extent), d, 0, split);
      DecodeRowsWith(isa, f, p, src.data(), uint32_t(extent), d, split, d.rows);
      ASSERT_EQ(d.pixels.size(), expected.size());
      size_t first = 0;
      while (first < expected.size() && d.pixels[first] == expected[first]) ++first;
      EXPECT_EQ(first, expected.size()) << "format " << c.format << " " << c.width << "x" << c.height << " pitch "
                                        << c.pitch << (c.tiled ? " tiled" : " linear") << " kernel " << int(isa)
                                        << ": first difference at row " << first / d.rowBytes << " byte "
                                        << first % d.rowBytes;
    }
  }
}

}  // namespace
}  // namespace kv_plume::testing
