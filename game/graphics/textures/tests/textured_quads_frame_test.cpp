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
#include "game/graphics/texture_layout.h"
#include "rex/gpu_tiling.h"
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
    UseTexturedClientArrays(vertices, coords);
  }

  // The vertices as client arrays, with two texture coordinates per vertex from `coords`.
  void UseTexturedClientArrays(const std::vector<kv_plume::testing::Vertex>& vertices, const std::vector<float>& coords) {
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

// Render to texture: a framebuffer over a texture is cleared and drawn into, unbinding it resolves the
// drawing into the texture, and the texture is then drawn over the whole screen. The drawing covers the
// top-left quarter only, so a lost draw, a lost clear, a flip or a mirrored copy all show on screen.
class RenderToTextureFrameTest : public TexturedQuadsFrameTest {
 protected:
  static constexpr uint32_t kGlFramebuffer = 0x8D40, kColor0 = 0x8CE0, kTarget = 64;
  static constexpr uint32_t kGlColorBufferBit = 0x4000;

  void TearDown() override {
    unsetenv("KV_PLUME_SCATTER");
    TexturedQuadsFrameTest::TearDown();
  }

  void ClearColor(float r, float g, float b) {
    ctx.fpr(1) = r, ctx.fpr(2) = g, ctx.fpr(3) = b, ctx.fpr(4) = 1.0f;
    Call(addr::kGlClearColor, {});
  }

  // `options` as the layer's framebuffer options take them: one tile, or two rows under predicated tiling.
  Image RenderToTexture(uint32_t options) {
    // The resolve writes the frame back into the texture's memory, where the next upload finds it.
    setenv("KV_PLUME_SCATTER", "1", 1);
    StartLayer();
    // Quad 0: the top-left quarter in green; quad 1: the whole screen in white, textured 0..1.
    std::vector<kv_plume::testing::Vertex> vertices;
    std::vector<float> coords;
    const float quads[2][4] = {{-1, -1, 0, 0}, {-1, -1, 1, 1}};
    const uint8_t green[4] = {0, 255, 0, 255}, white[4] = {255, 255, 255, 255};
    for (uint32_t q = 0; q < 2; ++q) {
      const float x0 = quads[q][0], y0 = quads[q][1], x1 = quads[q][2], y1 = quads[q][3];
      const uint8_t* c = q == 0 ? green : white;
      const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
      for (const auto& k : corners) {
        vertices.push_back({k[0], k[1], 0.5f, c[0], c[1], c[2], c[3]});
        coords.insert(coords.end(), {k[2], k[3]});
      }
    }
    UseTexturedClientArrays(vertices, coords);

    const uint32_t names = Alloc(8);
    Call(addr::kGlGenTextures, {1, names});
    const uint32_t texture = rex::Load32(base(), names);
    Call(addr::kGlBindTexture, {kTex2D, texture});
    rex::CallGuestWithStack(ctx, base(), addr::kGlTexImage2D,
                            {kTex2D, 0, 0x8058, kTarget, kTarget, 0, 0x1908, kGlUnsignedByte, 0});
    for (const uint32_t filter : {kMinFilter, kMagFilter}) Call(addr::kGlTexParameteri, {kTex2D, filter, kNearest});
    for (const uint32_t wrap : {kWrapS, kWrapT}) Call(addr::kGlTexParameteri, {kTex2D, wrap, kClampToEdge});
    Call(addr::kGlGenFramebuffers, {1, names + 4});
    const uint32_t framebuffer = rex::Load32(base(), names + 4);
    Call(addr::kGlBindFramebuffer, {kGlFramebuffer, framebuffer});
    Call(addr::kGlFramebufferTexture2D, {kGlFramebuffer, kColor0, kTex2D, texture, 0});
    Call(addr::kGlBindFramebuffer, {kGlFramebuffer, 0});
    Call(addr::kGlFramebufferOptions, {framebuffer, 0, 0, options});

    // Four frames: the first ones make the renderer build the pipelines of the untextured and then of
    // the textured draw; the last one is looked at.
    const auto frame = [&] {
      Call(addr::kGlBindFramebuffer, {kGlFramebuffer, framebuffer});
      ClearColor(1.0f, 0.0f, 0.0f);
      Call(addr::kGlClear, {kGlColorBufferBit});
      Call(addr::kGlDisable, {kTex2D});
      Call(addr::kGlApplyShaderState);
      Call(addr::kGlDrawArrays, {kGlQuads, 0, 4});
      Call(addr::kGlBindFramebuffer, {kGlFramebuffer, 0});
      ClearColor(0.0f, 0.0f, 1.0f);
      Call(addr::kGlClear, {kGlColorBufferBit});
      Call(addr::kGlEnable, {kTex2D});
      Call(addr::kGlBindTexture, {kTex2D, texture});
      Call(addr::kGlApplyShaderState);
      Call(addr::kGlDrawArrays, {kGlQuads, 4, 4});
    };
    TwoFrames(frame);
    Image screen = TwoFrames(frame);
    texture_ = addr::kGlTextureManager + texture_manager::Record(texture - 1);
    return screen;
  }

  // Texel (x, y) of the texture's level 0 as the resolve wrote it back into guest memory, in the
  // texture's own tiled layout: red, green, blue, alpha.
  std::array<uint8_t, 4> WrittenTexel(uint32_t x, uint32_t y) {
    const uint32_t header = rex::Load32(base(), texture_ + texture_record::kMainTexture);
    const uint32_t data = rex::Load32(base(), header + guest::kD3DResourceDataOffset);
    const uint32_t at = data + rex::TiledOffset2D(x, y, kTarget, 2);
    return {rex::Load8(base(), at), rex::Load8(base(), at + 1), rex::Load8(base(), at + 2), rex::Load8(base(), at + 3)};
  }

  // Green in the top-left quarter, red elsewhere, checked on a grid that keeps clear of the edges the
  // scaling to and from the texture may blur.
  static void ExpectQuarter(const Image& frame) {
    ASSERT_EQ(frame.width, kFrameW);
    ASSERT_EQ(frame.height, kFrameH);
    for (uint32_t gy = 0; gy < 8; ++gy) {
      for (uint32_t gx = 0; gx < 8; ++gx) {
        const uint32_t x = (2 * gx + 1) * kFrameW / 16, y = (2 * gy + 1) * kFrameH / 16;
        const bool inside = gx < 4 && gy < 4;
        const kv_plume::testing::Pixel got = frame.at(x, y);
        const uint8_t want_r = inside ? 0 : 255, want_g = inside ? 255 : 0;
        if (std::abs(int(got.r) - want_r) > 2 || std::abs(int(got.g) - want_g) > 2 || got.b > 2) {
          ADD_FAILURE() << "at (" << x << ", " << y << "): got " << got << ", want " << (inside ? "green" : "red");
          return;
        }
      }
    }
  }

  uint32_t texture_ = 0;  // the texture's record
};

TEST_F(RenderToTextureFrameTest, DrawnIntoAnUntiledFramebufferThenOnScreen) {
  ExpectQuarter(RenderToTexture(0x10000));
  // The texture's own memory holds the drawing too, so a later upload of it shows the same.
  EXPECT_EQ(WrittenTexel(16, 16), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(WrittenTexel(48, 16), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(WrittenTexel(16, 48), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(RenderToTextureFrameTest, DrawnIntoATiledFramebufferThenOnScreen) {
  ExpectQuarter(RenderToTexture(0x20000));
  EXPECT_EQ(WrittenTexel(16, 16), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(WrittenTexel(48, 48), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

}  // namespace
}  // namespace game::graphics::testing
