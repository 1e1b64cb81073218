// Textures the layer uploads, sampled by the renderer on the software Vulkan driver through the
// sampler's fetch slot of the platform's device: the texels, the filters and the wrap modes the layer
// set, and block-compressed images against Pillow's decoder.

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/top_level/addresses.h"
#include "guest/d3d9.h"
#include "kv_plume/texture_heap.h"
#include "kv_plume/testing/heap_fixture.h"
#include "kv_plume/testing/texture_fixture.h"

namespace game::graphics::testing {
namespace {

using kv_plume::testing::Rgba;

constexpr uint32_t kTex2D = 0x9000, kMinFilter = 0x2801, kMagFilter = 0x2800, kWrapS = 0x2802;
constexpr uint32_t kNearest = 0x2600, kLinear = 0x2601, kRepeat = 0x2901, kClampToEdge = 0x812F;

class TextureGpuTest : public kv_plume::testing::HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    BringUp();
    constexpr uint32_t kAlloc = addr::kWindow + 0xFF00, kFree = addr::kWindow + 0xFF04;
    UseFakeHeap(kAlloc, kFree);
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    Call(addr::kGlSetAllocHooks, {kAlloc, kFree});
    FakeAt(addr::kGlBootShadersInit);
    Call(addr::kGraphicsDeviceSetup);
    ASSERT_EQ(Result(), 1u);
    device_ = rex::Load32(base(), addr::kGlDeviceBlock + device_block::kActiveDevice);
    std::lock_guard lock(kv_plume::RendererMutex());
    kv_plume::state().draw.device = device_;
    names_ = Alloc(16);
  }
  // A fresh name bound on unit 0 with the image, filters and wrap mode; then bound again, which puts
  // it and its sampler states on the unit.
  void Upload(uint32_t internal, uint32_t width, uint32_t height, const std::vector<uint8_t>& data, bool compressed,
              uint32_t filter, uint32_t wrap) {
    Call(addr::kGlGenTextures, {1, names_});
    const uint32_t name = rex::Load32(base(), names_);
    Call(addr::kGlBindTexture, {kTex2D, name});
    const uint32_t pixels = Alloc(uint32_t(data.size()));
    rex::CopyToGuest(base(), pixels, data.data(), data.size());
    if (compressed) {
      Call(addr::kGlCompressedTexImage2D, {kTex2D, 0, internal, width, height, 0, uint32_t(data.size()), pixels});
    } else {
      rex::CallGuestWithStack(ctx, base(), addr::kGlTexImage2D, {kTex2D, 0, internal, width, height, 0, 0x1908, 0x1401, pixels});
    }
    Call(addr::kGlTexParameteri, {kTex2D, kMinFilter, filter});
    Call(addr::kGlTexParameteri, {kTex2D, kMagFilter, filter});
    Call(addr::kGlTexParameteri, {kTex2D, kWrapS, wrap});
    Call(addr::kGlBindTexture, {kTex2D, name});
  }
  // The renderer's view of unit 0, sampled over w x h pixels from u0 across du.
  std::vector<Rgba> Shown(uint32_t w, uint32_t h, float u0 = 0, float du = 1) {
    kv_plume::TextureFetch f;
    const int32_t slot = Ensure(0, &f);
    EXPECT_GT(slot, 0);
    uint32_t sampler = 0;
    {
      std::lock_guard lock(kv_plume::RendererMutex());
      sampler = kv_plume::EnsureSampler(f);
    }
    return Sample(slot, sampler, w, h, u0, 0, du, 1);
  }

  uint32_t names_ = 0;
};

std::vector<uint8_t> Gradient(uint32_t w, uint32_t h) {
  std::vector<uint8_t> texels(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* t = &texels[(size_t(y) * w + x) * 4];
      t[0] = uint8_t(x * 4), t[1] = uint8_t(y * 4), t[2] = uint8_t((x ^ y) * 3), t[3] = 255;
    }
  }
  return texels;
}

TEST_F(TextureGpuTest, ATiled8888ImageSamplesToItsTexelsWithTheFilterAndWrapTheLayerSet) {
  constexpr uint32_t W = 64, H = 32;
  const std::vector<uint8_t> texels = Gradient(W, H);
  Upload(0x8058, W, H, texels, false, kNearest, kRepeat);
  std::vector<Rgba> shown = Shown(W, H);
  ASSERT_EQ(shown.size(), size_t(W) * H);
  for (uint32_t i = 0; i < W * H; ++i) {
    ASSERT_EQ(shown[i], (Rgba{texels[4 * i], texels[4 * i + 1], texels[4 * i + 2], texels[4 * i + 3]})) << i;
  }
  // Half a texture further on: repeat wraps to the left edge, clamp stays on the right one.
  shown = Shown(W, 1, 0.5f, 1.0f);
  EXPECT_EQ(shown[W - 1].r, texels[4 * (W / 2 - 1)]);
  Upload(0x8058, W, H, texels, false, kNearest, kClampToEdge);
  shown = Shown(W, 1, 0.5f, 1.0f);
  EXPECT_EQ(shown[W - 1].r, texels[4 * (W - 1)]);
  // Linear filtering half a texel off the centres blends neighbours.
  Upload(0x8058, W, H, texels, false, kLinear, kClampToEdge);
  shown = Shown(W, 1, 0.5f / W, 1.0f);
  EXPECT_NEAR(int(shown[10].r), 10 * 4 + 2, 1);
}

TEST_F(TextureGpuTest, ABlockCompressedImageDecodesLikePillowDecodesTheBlocks) {
  Sample(0, 0, 1, 1);
  if (std::system("/usr/bin/python3 -c 'import PIL.DdsImagePlugin' 2>/dev/null") != 0) GTEST_SKIP() << "no Pillow";
  constexpr uint32_t W = 64, H = 32;
  std::vector<uint8_t> blocks(size_t(W / 4) * (H / 4) * 8);
  uint32_t seed = 1234;
  for (auto& b : blocks) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  const std::vector<uint8_t> expected = kv_plume::testing::PillowDecodeDds(
      ::testing::TempDir() + "layer_blocks_" + std::to_string(getpid()) + ".dds", "DXT1", W, H, blocks);
  ASSERT_EQ(expected.size(), size_t(W) * H * 4);
  Upload(0x83F1, W, H, blocks, true, kNearest, kRepeat);
  const std::vector<Rgba> shown = Shown(W, H);
  ASSERT_EQ(shown.size(), size_t(W) * H);
  int worst = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const uint8_t got[4] = {shown[i].r, shown[i].g, shown[i].b, shown[i].a};
    for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int(got[k]) - int(expected[i * 4 + k])));
  }
  // Interpolated block colours may round differently by a step; anything more is a wrong block.
  EXPECT_LE(worst, 2);
}

}  // namespace
}  // namespace game::graphics::testing
