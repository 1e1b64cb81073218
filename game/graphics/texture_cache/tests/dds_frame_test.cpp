// A DDS file acquired through the texture cache and drawn by the layer on the software Vulkan driver:
// the frame shows the texels Pillow decodes from the same file's blocks.

#include <string>
#include <vector>

#include <unistd.h>

#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/graphics/texture_cache_layout.h"
#include "kv_plume/testing/texture_fixture.h"

namespace game::graphics::testing {
namespace {

constexpr uint32_t kGlQuads = 7, kTex2D = 0x9000, kGlTexCoordArray = 0x8078, kNearest = 0x2600;
constexpr uint32_t kSize = 8;

// The DDS file of one DXT1 level: the header's fields the cache reads, the blocks behind it.
std::vector<uint8_t> DxtFile(const std::vector<uint8_t>& blocks) {
  std::vector<uint8_t> file(128, 0);
  auto put = [&](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
  };
  put(0, 0x20534444);  // "DDS "
  put(4, 124);
  put(12, kSize);
  put(16, kSize);
  put(28, 1);
  put(76, 32);
  put(80, 0x4);
  put(84, 0x31545844);  // "DXT1"
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

class DdsFrameTest : public LayerFrameTest {};

TEST_F(DdsFrameTest, ACachedDxt1FileDrawsAsPillowDecodesIt) {
  StartLayer();
  std::vector<Vertex> vertices;
  std::vector<float> coords;
  const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
  for (const auto& c : corners) {
    vertices.push_back({c[0], c[1], 0.5f, 255, 255, 255, 255});
    coords.insert(coords.end(), {c[2], c[3]});
  }
  UseClientArrays(vertices);
  const uint32_t at = Alloc(uint32_t(coords.size()) * 4);
  for (uint32_t k = 0; k < coords.size(); ++k) rex::StoreF32(base(), at + 4 * k, coords[k]);
  Call(addr::kGlEnableClientState, {kGlTexCoordArray});
  Call(addr::kGlTexCoordPointer, {2, kGlFloat, 0, at});

  std::vector<uint8_t> blocks((kSize / 4) * (kSize / 4) * 8);
  uint32_t seed = 2424;
  for (auto& b : blocks) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  blocks[1] = 0xF8, blocks[3] = 0x00;  // one four-colour block at least
  const std::vector<uint8_t> texels = kv_plume::testing::PillowDecodeDds(
      ::testing::TempDir() + "cache_dds_" + std::to_string(getpid()) + ".dds", "DXT1", kSize, kSize, blocks);
  ASSERT_EQ(texels.size(), size_t(kSize) * kSize * 4) << "Pillow did not decode the blocks";

  Call(addr::kTextureCacheInit);
  const std::vector<uint8_t> file = DxtFile(blocks);
  const uint32_t data = Alloc(uint32_t(file.size()));
  rex::CopyToGuest(base(), data, file.data(), file.size());
  Call(addr::kTexCacheAcquireDds, {rex::Load32(base(), addr::kTextureCachePointer), 0x26000001, data,
                                   uint32_t(file.size())});
  const uint32_t entry = uint32_t(Result());
  ASSERT_NE(entry, 0u);
  ASSERT_EQ(rex::Load32(base(), entry + texture_cache_entry::kTarget), kTex2D);
  const uint32_t name = rex::Load32(base(), entry + texture_cache_entry::kName);
  Call(addr::kGlBindTexture, {kTex2D, name});
  Call(addr::kGlTexParameteri, {kTex2D, 0x2801, kNearest});
  Call(addr::kGlTexParameteri, {kTex2D, 0x2800, kNearest});
  Call(addr::kGlEnable, {kTex2D});
  const Image frame = TwoFrames([&] {
    Call(addr::kGlBindTexture, {kTex2D, name});
    Call(addr::kGlDrawArrays, {kGlQuads, 0, 4});
  });
  // The centre of every texel; block colours may round a step or two differently from Pillow's.
  for (uint32_t ty = 0; ty < kSize; ++ty) {
    for (uint32_t tx = 0; tx < kSize; ++tx) {
      const uint32_t x = uint32_t((tx + 0.5) * frame.width / kSize), y = uint32_t((ty + 0.5) * frame.height / kSize);
      const Pixel got = frame.at(x, y);
      const uint8_t* want = &texels[(ty * kSize + tx) * 4];
      EXPECT_NEAR(got.r, want[0], 2) << tx << "," << ty;
      EXPECT_NEAR(got.g, want[1], 2) << tx << "," << ty;
      EXPECT_NEAR(got.b, want[2], 2) << tx << "," << ty;
    }
  }
}

}  // namespace
}  // namespace game::graphics::testing
