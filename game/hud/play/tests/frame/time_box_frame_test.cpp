// A record box drawn end to end on the software Vulkan driver: the panel (black, opacity 191) and the
// strip (black, opaque) filed into the draw queue by the real text layer, the frame flushed by the
// frame stage list and read back, the panel's pixels against python3's blend of black at 191 over
// the renderer's known clear colour.
#include <sstream>

#include "game/emu_hooks/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/support/testing/oracle.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "game/hud/testing/hud_frame_test.h"

namespace game::hud {
namespace {

class TimeBoxFrameTest : public testing::HudFrameTest {
 protected:
  void SetUp() override {
    LayerFrameTest::SetUp();
    SetUpFrame();
    // Blend row 0, the quads' row: source alpha over the frame (GL's SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
    LayWords(td::kDrawBlendTable, {0x302, 0x303, 0x302, 0x303});
    FakeAt(td::kTextGet).Returns(0);  // no label text: the quads alone
    FakeAt(emu_hooks::addr::kFormatTimeMinSecHundredths);
    for (auto [at, v] : std::initializer_list<std::pair<uint32_t, float>>{
             {0x82047130, 16}, {0x820475E0, 200}, {0x820475DC, 120}, {0x82046A70, 30}, {0x82046A6C, 0},
             {0x82047118, 16}, {0x820470DC, 16}, {0x82046A68, 0}, {0x820475D8, 4}, {0x820475D0, 40}}) {
      rex::StoreF32(base(), at, v);
    }
  }
};

TEST_F(TimeBoxFrameTest, PanelBlendsOverTheClearColour) {
  StartLayer();
  PixelCamera();
  Call(td::kFrameStageListInit);
  const uint32_t record = Alloc(graphics::text_record::kSize), font = Alloc(graphics::font_ref::kSize);
  const Image frame = TwoFrames([&] {
    Call(td::kDrawQueueClearAll);
    Call(gfx::kTextDrawRecordInit, {record});
    Call(gfx::kFontRefInit, {font});
    ctx.f1 = 100.0;
    ctx.f2 = 80.0;
    Call(addr::kPlayHudDrawTimeBox, {0, record, font, 6400});
    Call(td::kFrameStageListRun);
  });
  ASSERT_EQ(frame.width, kW);
  // Outside the box: the clear stage's background. The strip (y 80-110): black. The panel below it: the blend.
  const auto clear = frame.at(50, 50), strip = frame.at(200, 95), panel = frame.at(200, 170);
  ASSERT_EQ((std::array<int, 3>{clear.r, clear.g, clear.b}),
            (std::array<int, 3>{Background().r, Background().g, Background().b}));
  const auto want = support::testing::RunPython(
      "import sys\nc = [int(v) for v in sys.stdin.read().split()]\n"
      "a = 191 / 255\nprint(*[round(v * (1 - a)) for v in c])\n",
      std::to_string(clear.r) + " " + std::to_string(clear.g) + " " + std::to_string(clear.b));
  ASSERT_TRUE(want.ok);
  std::istringstream in(want.out);
  int blended[3];
  in >> blended[0] >> blended[1] >> blended[2];
  EXPECT_EQ((std::array<int, 3>{strip.r, strip.g, strip.b}), (std::array<int, 3>{0, 0, 0}));
  EXPECT_NEAR(panel.r, blended[0], 1);
  EXPECT_NEAR(panel.g, blended[1], 1);
  EXPECT_NEAR(panel.b, blended[2], 1);
  const auto right_of = frame.at(310, 170), below = frame.at(200, 210);  // the box ends at x 300, y 200
  for (const auto& p : {right_of, below}) {
    EXPECT_EQ((std::array<int, 3>{p.r, p.g, p.b}), (std::array<int, 3>{clear.r, clear.g, clear.b}));
  }
}

}  // namespace
}  // namespace game::hud
