// The range settings menu's spans drawn end to end on the software Vulkan driver: the menu's draw
// files its quads into the real draw queue, the frame stage list flushes them through the GL-style
// layer and the frame is read back. The span columns come from numpy's float32 arithmetic on the
// bar's ends and the pairs' values, the expected picture from Pillow's fill of those rectangles in the
// bar element's colour over the renderer's clear colour.
#include <sstream>

#include "game/assets/addresses.h"
#include "game/graphics/testing/pillow_frame.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/support/testing/oracle.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/hud/testing/hud_frame_test.h"
#include "rex/testing/oracle.h"

namespace game::hud {
namespace {

constexpr uint32_t kM5 = addr::kOptionsMenuSet + options_set::kRangeSettingsMenu;
constexpr uint8_t kBar[3] = {40, 200, 90};
constexpr float kLeft = 96.3f, kRight = 608.9f, kBarY = 210.0f, kStep = 60.0f, kRise = 3.0f, kHeight = 12.0f;
constexpr float kScale = 0.05f;
constexpr int32_t kValues[8] = {3, 1, 2, 10, 0, 16, 7, 20};

class RangeFrameTest : public testing::HudFrameTest {
 protected:
  void SetUp() override {
    LayerFrameTest::SetUp();
    SetUpFrame({sh::kUiTransitionHoldStep, sh::kSpriteTrioPlace, sh::kSpriteTrioRelease, assets::addr::kIdObjectVcall16,
                assets::addr::kIdObjectVcall27, assets::addr::kIdObjectVcall29, td::kDrawQueueAddDesc});
    // Blend row 0, the quads' row: source alpha over the frame.
    LayWords(td::kDrawBlendTable, {0x302, 0x303, 0x302, 0x303});
    FakeAt(td::kTextGet).Returns(0);  // no texts: the quads alone
    LayString(top_level::addr::kOneTextFormat, "%s");
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    for (auto [at, v] : {std::pair{addr::kRangeFontSize, 16.0f}, {addr::kOptionsListLineGap, 4.0f},
                         {addr::kRangeRowGap, 4.0f}, {addr::kRangePairStep, kStep}, {addr::kRangeSpanScale, kScale},
                         {addr::kRangeSpanRise, kRise}, {addr::kRangeSpanHeight, kHeight}}) {
      rex::StoreF32(base(), at, v);
    }
    for (uint32_t i = 0; i < 8; ++i) LayWords(kM5 + options_set::kRangeValues + 4 * i, {uint32_t(kValues[i])});
    LayWords(kM5 + shell::ui_menu::kLastA, {7});
    LayWords(kM5 + shell::ui_menu::kCursorA, {0});  // a value row: no pair highlight
    FakeAt(sh::kUiTransitionIsShown).Returns(1);
    FakeAt(sh::kUiTransitionRefresh).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t e = uint32_t(c.r5);
      c.r3 = e == 1381 || e == 1382;
      if (!c.r3) return;
      const float at[3] = {60.0f, e == 1381 ? 200.0f : 230.0f, 1.0f};
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(b, uint32_t(c.r4) + 4 * i, at[i]);
    });
    FakeAt(sh::kUiTransitionRefreshCopy).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t e = uint32_t(c.r5), out = uint32_t(c.r4);
      c.r3 = e == 1386 || e == 1387;
      if (!c.r3) return;
      for (uint32_t i = 0; i < 96; i += 4) rex::Store32(b, out + i, 0);
      rex::StoreF32(b, out + 64, e == 1386 ? kLeft : kRight);
      rex::StoreF32(b, out + 68, kBarY);
      for (uint32_t i = 0; i < 3; ++i) rex::Store8(b, out + 76 + i, kBar[i]);
      rex::StoreF32(b, out + 88, 1.0f);
    });
  }

  Image DrawRange() {
    StartLayer();
    PixelCamera();
    Call(td::kFrameStageListInit);
    return TwoFrames([&] {
      Call(td::kDrawQueueClearAll);
      Call(addr::kRangeSettingsMenuDraw, {kM5});
      Call(td::kFrameStageListRun);
    });
  }
};

TEST_F(RangeFrameTest, EachSpanCoversItsColumnsInTheBarsColour) {
  if (!graphics::testing::HasPillow() || !rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with Pillow and numpy";
  const Image frame = DrawRange();
  ASSERT_EQ(frame.width, kW);
  ASSERT_EQ(frame.height, kH);
  // The pixels whose centres lie inside each span, from the float32 span.
  std::ostringstream in;
  in.precision(9);
  in << kLeft << " " << kRight << " " << kScale << " " << kBarY << " " << kStep << " " << kRise << " " << kHeight;
  for (int32_t v : kValues) in << " " << v;
  const auto spans = support::testing::RunPython(R"PY(
import math, sys
import numpy as np
v = sys.stdin.read().split()
left, right, f, bar, step, rise, height = (np.float32(float(x)) for x in v[:7])
values = [np.float32(int(x)) for x in v[7:]]
L = np.float32(right - left)
for n in range(3):
    a, b = values[2 + 2 * n], values[3 + 2 * n]
    x = np.float32(left + np.float32(np.float32(L * a) * f))
    w = np.float32(np.float32(L * np.float32(b - a)) * f)
    y = np.float32(np.float32(bar + np.float32(n) * step) - rise)
    first = lambda e: math.ceil(float(e) - 0.5)
    print(first(x), first(y), first(np.float32(x + w)), first(np.float32(y + height)))
)PY",
                                                 in.str());
  ASSERT_TRUE(spans.ok);
  std::istringstream out(spans.out);
  std::vector<graphics::testing::PixelRect> rects;
  for (int n = 0; n < 3; ++n) {
    graphics::testing::PixelRect r{0, 0, 0, 0, kBar[0], kBar[1], kBar[2]};
    out >> r.x0 >> r.y0 >> r.x1 >> r.y1;
    ASSERT_LT(r.x0, r.x1);
    rects.push_back(r);
  }
  // The spans differ in both ends: (2, 10), (0, 16), (7, 20).
  EXPECT_NE(rects[0].x0, rects[1].x0);
  EXPECT_NE(rects[1].x1, rects[2].x1);
  graphics::testing::ExpectFrameMatchesPillow(frame, Background(), rects);
  // Inside each span, away from its edges, the bar's colour exactly.
  for (const auto& r : rects) {
    SCOPED_TRACE(r.x0);
    for (int x : {r.x0 + 1, (r.x0 + r.x1) / 2, r.x1 - 2}) {
      const auto p = frame.at(uint32_t(x), uint32_t((r.y0 + r.y1) / 2));
      EXPECT_EQ((std::array<int, 3>{p.r, p.g, p.b}), (std::array<int, 3>{kBar[0], kBar[1], kBar[2]})) << x;
    }
    const auto before = frame.at(uint32_t(r.x0 - 2), uint32_t((r.y0 + r.y1) / 2));
    EXPECT_NE((std::array<int, 3>{before.r, before.g, before.b}), (std::array<int, 3>{kBar[0], kBar[1], kBar[2]}));
  }
}

}  // namespace
}  // namespace game::hud
