// Textured quads drawn through the layer's own calls on the software Vulkan driver: a texture name per
// band, each with its filter and wrap mode, the one-unit built-in program, texture coordinates from a
// client array, and the presented frame checked against a sampler written here over the image's texels
// (for a block-compressed image, Pillow's decoding of the same blocks).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/graphics/testing/layer_frame_fixture.h"
#include "kv_plume/testing/texture_fixture.h"

namespace game::graphics::testing {
namespace {

constexpr uint32_t kGlQuads = 7, kTex2D = 0x9000, kGlTexCoordArray = 0x8078;
constexpr uint32_t kMinFilter = 0x2801, kMagFilter = 0x2800, kWrapS = 0x2802, kWrapT = 0x2803;
constexpr uint32_t kNearest = 0x2600, kLinear = 0x2601;
constexpr uint32_t kRepeat = 0x2901, kMirroredRepeat = 0x8370, kClampToEdge = 0x812F;
constexpr uint32_t kSize = 8;  // texels a side
constexpr uint32_t kFrameW = 1280, kFrameH = 720;

struct Mode {
  uint32_t filter, wrap;
};
// Every filter with every wrap mode, one band each.
constexpr Mode kModes[] = {{kNearest, kRepeat}, {kNearest, kMirroredRepeat}, {kNearest, kClampToEdge},
                           {kLinear, kRepeat},  {kLinear, kMirroredRepeat},  {kLinear, kClampToEdge}};
constexpr uint32_t kBands = std::size(kModes);

// A texel index under a wrap mode.
int32_t Wrap(int32_t i, int32_t n, uint32_t wrap) {
  if (wrap == kClampToEdge) return std::clamp(i, 0, n - 1);
  if (wrap == kRepeat) return ((i % n) + n) % n;
  const int32_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
  return m < n ? m : 2 * n - 1 - m;
}

// The reference sample of RGBA texels (rows top first) at (u, v) in texture coordinates.
std::array<double, 4> Sample(const std::vector<uint8_t>& texels, double u, double v, Mode mode) {
  const int32_t n = kSize;
  auto texel = [&](int32_t x, int32_t y, int k) {
    return double(texels[(size_t(Wrap(y, n, mode.wrap)) * n + size_t(Wrap(x, n, mode.wrap))) * 4 + k]);
  };
  std::array<double, 4> out{};
  if (mode.filter == kNearest) {
    for (int k = 0; k < 4; ++k) out[k] = texel(int32_t(std::floor(u * n)), int32_t(std::floor(v * n)), k);
    return out;
  }
  const double tu = u * n - 0.5, tv = v * n - 0.5;
  const int32_t x0 = int32_t(std::floor(tu)), y0 = int32_t(std::floor(tv));
  const double fu = tu - x0, fv = tv - y0;
  for (int k = 0; k < 4; ++k) {
    out[k] = (1 - fv) * ((1 - fu) * texel(x0, y0, k) + fu * texel(x0 + 1, y0, k)) +
             fv * ((1 - fu) * texel(x0, y0 + 1, k) + fu * texel(x0 + 1, y0 + 1, k));
  }
  return out;
}

class TexturedQuadsFrameTest : public LayerFrameTest {
 protected:
  // Band i spans the frame's width / kBands; u runs 0..2 across it, v 0..1 from the top row down.
  static double BandLeft(uint32_t i) { return double(kFrameW) * i / kBands; }
  void LayBands() {
    std::vector<kv_plume::testing::Vertex> vertices;
    std::vector<float> coords;
    for (uint32_t i = 0; i < kBands; ++i) {
      const float x0 = -1.0f + 2.0f * i / kBands, x1 = -1.0f + 2.0f * (i + 1) / kBands;
      const float corners[4][4] = {{x0, -1, 0, 0}, {x1, -1, 2, 0}, {x1, 1, 2, 1}, {x0, 1, 0, 1}};
      for (const auto& c : corners) {
        vertices.push_back({c[0], c[1], 0.5f, 255, 255, 255, 255});
        coords.insert(coords.end(), {c[2], c[3]});
      }
    }
    UseClientArrays(vertices);
    const uint32_t at = Alloc(uint32_t(coords.size()) * 4);
    for (uint32_t k = 0; k < coords.size(); ++k) rex::StoreF32(base(), at + 4 * k, coords[k]);
    Call(addr::kGlEnableClientState, {kGlTexCoordArray});
    Call(addr::kGlTexCoordPointer, {2, kGlFloat, 0, at});
  }

  // One texture name per band holding the image, with the band's filters and wrap modes.
  void UploadPerBand(const std::vector<uint8_t>& data, bool compressed) {
    const uint32_t names = Alloc(4 * kBands), pixels = Alloc(uint32_t(data.size()));
    rex::CopyToGuest(base(), pixels, data.data(), data.size());
    Call(addr::kGlGenTextures, {kBands, names});
    for (uint32_t i = 0; i < kBands; ++i) {
      names_[i] = rex::Load32(base(), names + 4 * i);
      Call(addr::kGlBindTexture, {kTex2D, names_[i]});
      if (compressed) {
        Call(addr::kGlCompressedTexImage2D, {kTex2D, 0, 0x83F1, kSize, kSize, 0, uint32_t(data.size()), pixels});
      } else {
        rex::CallGuestWithStack(ctx, base(), addr::kGlTexImage2D,
                                {kTex2D, 0, 0x8058, kSize, kSize, 0, 0x1908, kGlUnsignedByte, pixels});
      }
      for (const uint32_t filter : {kMinFilter, kMagFilter}) Call(addr::kGlTexParameteri, {kTex2D, filter, kModes[i].filter});
      for (const uint32_t wrap : {kWrapS, kWrapT}) Call(addr::kGlTexParameteri, {kTex2D, wrap, kModes[i].wrap});
    }
  }

  Image DrawBands() {
    Call(addr::kGlEnable, {kTex2D});
    return TwoFrames([&] {
      for (uint32_t i = 0; i < kBands; ++i) {
        Call(addr::kGlBindTexture, {kTex2D, names_[i]});
        Call(addr::kGlDrawArrays, {kGlQuads, 4 * i, 4});
      }
    });
  }

  // Every band against the reference over a grid of pixels: the centre of each texel the band shows
  // (nearest filtering is exact there) and, for linear filtering, the pixels between them too.
  void ExpectBands(const Image& frame, const std::vector<uint8_t>& texels, int nearestTolerance, int linearTolerance) {
    ASSERT_EQ(frame.width, kFrameW);
    ASSERT_EQ(frame.height, kFrameH);
    const double bandWidth = double(kFrameW) / kBands;
    for (uint32_t i = 0; i < kBands; ++i) {
      const bool linear = kModes[i].filter == kLinear;
      const uint32_t steps = linear ? 4 * kSize : 2 * kSize;  // u spans two textures across the band
      int worst = 0;
      for (uint32_t sx = 0; sx < steps; ++sx) {
        for (uint32_t sy = 0; sy < kSize; ++sy) {
          const uint32_t x = uint32_t(BandLeft(i) + (sx + 0.5) * bandWidth / steps);
          const uint32_t y = uint32_t((sy + 0.5) * kFrameH / kSize);
          const double u = 2.0 * (x + 0.5 - BandLeft(i)) / bandWidth, v = (y + 0.5) / kFrameH;
          const std::array<double, 4> want = Sample(texels, u, v, kModes[i]);
          const kv_plume::testing::Pixel got = frame.at(x, y);
          const int diff[3] = {int(got.r) - int(std::lround(want[0])), int(got.g) - int(std::lround(want[1])),
                               int(got.b) - int(std::lround(want[2]))};
          for (const int d : diff) worst = std::max(worst, std::abs(d));
          if (worst > (linear ? linearTolerance : nearestTolerance)) {
            ADD_FAILURE() << "band " << i << " at (" << x << ", " << y << ") u " << u << " v " << v << ": got " << got
                          << ", want r" << want[0] << " g" << want[1] << " b" << want[2];
            return;
          }
        }
      }
    }
    EXPECT_EQ(kv_plume::state().frame.drawsRecorded, kBands);
  }

  uint32_t names_[kBands] = {};
};

// Texels of distinct, irregular colours, so a wrong texel, a wrong wrap or a flipped axis shows.
std::vector<uint8_t> Texels() {
  std::vector<uint8_t> texels(kSize * kSize * 4);
  uint32_t seed = 99;
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = i % 4 == 3 ? 255 : uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  return texels;
}

TEST_F(TexturedQuadsFrameTest, An8888ImageUnderEachFilterAndWrapMode) {
  StartLayer();
  LayBands();
  const std::vector<uint8_t> texels = Texels();
  UploadPerBand(texels, false);
  ExpectBands(DrawBands(), texels, 0, 3);
}

TEST_F(TexturedQuadsFrameTest, ABlockCompressedImageUnderEachFilterAndWrapModeDecodesLikePillow) {
  StartLayer();
  LayBands();
  std::vector<uint8_t> blocks((kSize / 4) * (kSize / 4) * 8);
  uint32_t seed = 4321;
  for (auto& b : blocks) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  // Both colour orders: four-colour blocks and three-colour ones with their transparent black.
  blocks[1] = 0xF8, blocks[3] = 0x00, blocks[9] = 0x00, blocks[11] = 0xF8;
  const std::vector<uint8_t> texels = kv_plume::testing::PillowDecodeDds(
      ::testing::TempDir() + "layer_quads_" + std::to_string(getpid()) + ".dds", "DXT1", kSize, kSize, blocks);
  ASSERT_EQ(texels.size(), size_t(kSize) * kSize * 4) << "Pillow did not decode the blocks";
  UploadPerBand(blocks, true);
  // Interpolated block colours may round differently from Pillow's by a step or two.
  ExpectBands(DrawBands(), texels, 2, 4);
}

}  // namespace
}  // namespace game::graphics::testing
