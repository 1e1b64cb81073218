// The draw target presented through the GL-style layer on the software Vulkan driver: a target whose
// texture holds two colours, its first rows one and its last rows the other, fills the present
// viewport with its first row at the bottom (the GL way up; the game's matrices put clip y = +1 at
// the top of the frame).
#include <gtest/gtest.h>

#include <vector>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/bridges/pause_layout.h"
#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/graphics/texture_layout.h"

namespace game::bridges {
namespace {

using graphics::testing::LayerFrameTest;

constexpr uint32_t kSize = 8;  // texels a side
constexpr uint32_t kFrameW = 1280, kFrameH = 720;

class DrawTargetFrameTest : public LayerFrameTest {
 protected:
  // A texture whose first four rows are red and last four blue.
  uint32_t TwoColourTexture() {
    std::vector<uint8_t> texels;
    for (uint32_t y = 0; y < kSize; ++y) {
      for (uint32_t x = 0; x < kSize; ++x) {
        const bool top = y < kSize / 2;
        texels.insert(texels.end(), {uint8_t(top ? 255 : 0), 0, uint8_t(top ? 0 : 255), 255});
      }
    }
    const uint32_t pixels = Alloc(uint32_t(texels.size())), names = Alloc(4);
    rex::CopyToGuest(base(), pixels, texels.data(), texels.size());
    Call(gfx::kGlGenTextures, {1, names});
    const uint32_t name = rex::Load32(base(), names);
    Call(gfx::kGlBindTexture, {graphics::texture_target::k2D, name});
    rex::CallGuestWithStack(ctx, base(), gfx::kGlTexImage2D,
                            {graphics::texture_target::k2D, 0, 0x8058, kSize, kSize, 0, 0x1908, kGlUnsignedByte, pixels});
    Call(gfx::kGlBindTexture, {graphics::texture_target::k2D, 0});
    return name;
  }
};

TEST_F(DrawTargetFrameTest, PresentedTargetHasItsFirstRowAtTheBottomAndFillsTheViewport) {
  StartLayer();
  FakeAt(assets::addr::kEmptyDebugMessage);
  const uint32_t t = addr::kDrawTarget;
  rex::Store32(base(), t + draw_target::kTexture, TwoColourTexture());
  for (uint32_t field : {draw_target::kDrawWidth, draw_target::kTextureWidth}) rex::Store32(base(), t + field, kSize);
  for (uint32_t field : {draw_target::kDrawHeight, draw_target::kTextureHeight}) rex::Store32(base(), t + field, kSize);
  rex::Store32(base(), t + draw_target::kViewportX, 0);
  rex::Store32(base(), t + draw_target::kViewportY, 0);
  rex::Store32(base(), t + draw_target::kViewportWidth, kFrameW);
  rex::Store32(base(), t + draw_target::kViewportHeight, kFrameH);
  const Image frame = TwoFrames([&] { Call(addr::kDrawTargetPresent, {t}); });
  ASSERT_EQ(frame.width, kFrameW);
  ASSERT_EQ(frame.height, kFrameH);
  const Pixel red{0, 0, 255, 255}, blue{255, 0, 0, 255};  // b, g, r, a
  for (uint32_t x : {2u, kFrameW / 2, kFrameW - 3}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(frame.at(x, 2), blue) << "the texture's last rows at the frame's top";
    EXPECT_EQ(frame.at(x, kFrameH / 4), blue);
    EXPECT_EQ(frame.at(x, 3 * kFrameH / 4), red);
    EXPECT_EQ(frame.at(x, kFrameH - 3), red) << "its first rows down to the frame's bottom";
  }
}

}  // namespace
}  // namespace game::bridges
