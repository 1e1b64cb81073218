// The main menu and an option list drawn end to end on the software Vulkan driver: their texts laid
// out by the real text layer (font set, font references, text output, measure), the highlight bar and
// the glyph batches filed into the draw queue, the frame flushed by the frame stage list through the
// GL-style layer and read back. Every glyph samples a one-colour white texture times its text's
// colour, so a glyph shows as a solid cell of that colour; the bar's rectangle is checked with Pillow
// as well.
#include <sstream>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/graphics/testing/pillow_frame.h"
#include "game/graphics/text_layout.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/menus_layout.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/support/testing/oracle.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "game/top_level/addresses.h"
#include "guest/startup.h"

namespace game::screens::testing {
namespace {

using game::support::testing::RunPython;
using graphics::testing::HasPillow;

constexpr uint32_t kW = kv_plume::kFrameWidth, kH = kv_plume::kFrameHeight;
constexpr uint32_t kLayoutSpace = 13;

struct Box {
  int x0, y0, x1, y1;  // half-open
};

class MenuFrameTest : public graphics::testing::LayerFrameTest {
 protected:
  static constexpr uint32_t kMain = addr::kMainMenu;
  static constexpr uint8_t kBar[3] = {40, 90, 200};
  // The texts' colours: the cursor's row amber, the main menu's other rows black, the lists' white,
  // the list titles cream.
  static constexpr uint8_t kAmber[3] = {255, 198, 0}, kBlack[3] = {0, 0, 0}, kWhite[3] = {255, 255, 255},
                           kCream[3] = {255, 255, 185};

  void SetUp() override {
    LayerFrameTest::SetUp();
    for (uint32_t a : {bridges::addr::kPostEffectSetup, bridges::addr::kPostEffectBegin, bridges::addr::kPostEffectEnd,
                       bridges::addr::kPostEffectDraw, bridges::addr::kPostEffectRelease, models::addr::kMeshDrawFrame,
                       models::addr::kModelSetDrawFrame, top_level::addr::kHeapDeferFrees, top_level::addr::kHeapFlushFrees,
                       resources::addr::kResourceHandleInit, resources::addr::kResourceRelease,
                       resources::addr::kResourceReleaseEx, guest::kRegisterAtExit, sh::kUiTransitionHoldStep}) {
      FakeAt(a);
    }
    FakeAt(bridges::addr::kPostEffectGet).Returns(0);
    FakeAt(services::addr::kLanguageFlag).Returns(0);
    FakeAt(models::addr::kCameraGetMatrix).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(b, uint32_t(c.r3) + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    });
    LayWords(td::kDrawBlendTable, {1, 0, 1, 0});  // row 0: the source replaces
    rex::StoreF32(base(), td::kDrawThreshold, 0.001f);
    rex::StoreF32(base(), td::kClearColourScale, 1.0f / 255.0f);
    Call(gfx::kSharedWordSet, {0x305070FFu});  // the clear stage's background, unlike every text colour

    // The text layer's game data: printable ASCII, the centring factor, the layout space the size of
    // the frame, and it selected as the current one.
    rex::StoreF32(base(), gfx::kCentringFactor, 0.5f);
    for (uint32_t c = 0; c < 128; ++c) rex::Store16(base(), gfx::kCharClassTable + 2 * c, c >= 0x20 && c <= 0x7E ? 0x0008 : 0);
    for (uint32_t i = 0; i < 16; ++i) {
      LayWords(gfx::kCoordSpaceTable + i * graphics::coord_space_entry::kSize, {kW, kH});
    }
    Call(gfx::kCoordSpaceSelect, {kLayoutSpace, kLayoutSpace});

    // The menus' data: the texts, the one-string format, fades and the highlight colour.
    texts_ = Alloc(16 * 100);
    for (uint32_t id = 200; id < 300; ++id) {
      const std::string s = "Row " + std::to_string(id);
      LayString(texts_ + 16 * (id - 200), s.c_str());
    }
    FakeAt(td::kTextGet).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t id = uint32_t(c.r3);
      c.r3 = id >= 200 && id < 300 ? texts_ + 16 * (id - 200) : 0;
    });
    LayString(top_level::addr::kOneTextFormat, "%s");
    LayString(addr::kMenuPlainFormat, "%s");
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    rex::StoreF32(base(), sh::kCursorFactor, 0.5f);
    const uint32_t colour = Alloc(4);
    LayWords(colour, {uint32_t(kBar[0]) << 24 | uint32_t(kBar[1]) << 16 | uint32_t(kBar[2]) << 8 | 0xFF});
    LayWords(sh::kHighlightColourPointer, {colour});
    const std::pair<uint32_t, float> constants[] = {
        {addr::kMenuListFontSize, 16.0f},   {addr::kMenuListCharSpacing, 2.0f},   {addr::kMenuListLineSpacing, 4.0f},
        {addr::kMenuTitleFontWidth, 24.0f}, {addr::kMenuTitleFontHeight, 26.0f}, {addr::kMenuHighlightLeftPad, 6.0f},
        {addr::kMenuHighlightWidthPad, 12.0f}};
    for (auto [at, v] : constants) rex::StoreF32(base(), at, v);

    FakeAt(sh::kUiTransitionIsShown).Returns(1);
    FakeAt(sh::kSpriteTrioRelease);
    FakeAt(sh::kSpriteTrioPlace).Does([this](PPCContext& c, uint8_t*) {
      arrows_ = {float(c.f1), float(c.f2), float(c.f3), float(uint32_t(c.r4))};
    });
    FakeAt(sh::kUiTransitionRefresh).Does([this](PPCContext& c, uint8_t* b) {
      const auto it = elements_.find(uint32_t(c.r5));
      c.r3 = 0;
      if (it == elements_.end()) return;
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(b, uint32_t(c.r4) + 4 * i, it->second[i]);
      c.r3 = 1;
    });
  }

  // A white texture for every glyph image.
  void WhiteGlyphs() {
    Call(gfx::kTextureCacheInit);
    constexpr uint32_t kSide = 8;
    const uint32_t pixels = Alloc(kSide * kSide * 4 * 2);
    for (uint32_t i = 0; i < kSide * kSide * 2; ++i) LayWords(pixels + 4 * i, {0xFFFFFFFF});
    rex::CallGuestWithStack(ctx, base(), gfx::kTexCacheAcquire, {0x700001, 0x8058, kSide, kSide, pixels, 0});
    const uint32_t texture = uint32_t(Result());
    ASSERT_NE(texture, 0u);
    FakeAt(td::kAssetSetGetTexture).Returns(texture);
    FakeAt(td::kAssetSetGetSprite).Returns(0);
    LayWords(td::kDrawWrapTable, {0x812F, 0x812F});
    LayWords(td::kDrawFilterTable, {0x2600, 0x2600});
  }

  Image DrawMenu(uint32_t routine, uint32_t menu) {
    StartLayer();
    // The queue passes load the camera's 2D matrix as the projection: here the rows mapping the
    // layout space's pixels (y down) onto clip space, +1 at the top, as the game's screen projections do.
    FakeAt(models::addr::kCameraGetMatrix).Does([](PPCContext& c, uint8_t* b) {
      const float rows[16] = {2.0f / kW, 0, 0, -1, 0, -2.0f / kH, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
      for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(b, uint32_t(c.r3) + 4 * i, rows[i]);
    });
    WhiteGlyphs();
    Call(td::kFrameStageListInit);
    return TwoFrames([&] {
      Call(td::kDrawQueueClearAll);
      Call(routine, {menu});
      Call(td::kFrameStageListRun);
    });
  }

  // The bounding box of the pixels of one colour inside `within`; empty (x0 >= x1) when none.
  static Box Bounds(const Image& frame, const uint8_t rgb[3], const Box& within) {
    Box b{within.x1, within.y1, within.x0, within.y0};
    for (int y = std::max(within.y0, 0); y < std::min(within.y1, int(kH)); ++y) {
      for (int x = std::max(within.x0, 0); x < std::min(within.x1, int(kW)); ++x) {
        const auto p = frame.at(uint32_t(x), uint32_t(y));
        if (p.r != rgb[0] || p.g != rgb[1] || p.b != rgb[2]) continue;
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
      }
    }
    return b;
  }

  // The displayed height of font 6 as the text layer gives it.
  float FontSixHeight() {
    const uint32_t ref = Alloc(graphics::font_ref::kSize);
    Call(gfx::kFontRefInit, {ref});
    Call(gfx::kFontRefBind, {ref, 6});
    return rex::LoadF32(base(), ref + graphics::font_ref::kDisplayHeight);
  }

  // The run of one colour's pixels along row y within [x0, x1): first and one past the last.
  static std::pair<int, int> Run(const Image& frame, const uint8_t rgb[3], int y, int x0, int x1) {
    const Box b = Bounds(frame, rgb, {x0, y, x1, y + 1});
    return {b.x0, b.x1};
  }

  uint32_t texts_ = 0;
  std::array<float, 4> arrows_{};  // x, y, width, anchor of the value arrows
  std::map<uint32_t, std::array<float, 3>> elements_;
};

TEST_F(MenuFrameTest, MainMenuRowsAndHighlightBarReachTheFrame) {
  // The panel runs from (200, 100) to (200, 590): seven enabled rows (row 6 is off), pitch 70.
  elements_[1102] = {200, 100, 1.0f};
  elements_[1103] = {200, 590, 1.0f};
  for (uint32_t r = 0; r < main_menu::kRows; ++r) rex::Store8(base(), kMain + main_menu::kRowDisabled + r, r == 6);
  LayWords(kMain + shell::ui_menu::kLastA, {7});
  LayWords(kMain + shell::ui_menu::kCursorA, {2});
  LayWords(kMain + main_menu::kRunningChild, {0});

  const Image frame = DrawMenu(addr::kMainMenuDraw, kMain);
  ASSERT_EQ(frame.width, kW);
  ASSERT_EQ(frame.height, kH);
  const float height = FontSixHeight();
  ASSERT_GT(height, 4.0f);

  const Box all{0, 0, int(kW), int(kH)};
  const int h = int(std::lround(height));
  // Each row's seven glyphs ("Row 2nn") lie in their own band from the panel's x, one pitch apart;
  // row 6 is off, so the last row takes its place. The cursor's row (2) is amber over the bar, the
  // others black.
  const int ys[7] = {100, 170, 240, 310, 380, 450, 520};
  int right = 0;
  for (int i = 0; i < 7; ++i) {
    const uint8_t* colour = i == 2 ? kAmber : kBlack;
    const Box got = Bounds(frame, colour, {0, ys[i] - 8, int(kW), ys[i] + h + 8});
    ASSERT_LT(got.x0, got.x1) << "no text pixels in row " << i;
    EXPECT_NEAR(got.x0, 200, 1) << i;
    EXPECT_NEAR(got.y0, ys[i], 1) << i;
    EXPECT_NEAR(got.y1, ys[i] + h, 1) << i;
    if (i == 0) right = got.x1;
    EXPECT_EQ(got.x1, right) << "rows of equal length end together: " << i;
    int cells = 0;
    bool in = false;
    for (int x = got.x0; x < got.x1; ++x) {
      const auto p = frame.at(uint32_t(x), uint32_t(ys[i] + h / 2));
      const bool on = p.r == colour[0] && p.g == colour[1] && p.b == colour[2];
      cells += on && !in;
      in = on;
    }
    EXPECT_EQ(cells, 7) << "glyph cells in row " << i;
  }
  const Box text = Bounds(frame, kBlack, all);
  EXPECT_NEAR(text.y0, 100, 1);
  EXPECT_NEAR(text.y1, 520 + h, 1);
  const Box cursor = Bounds(frame, kAmber, all);
  EXPECT_NEAR(cursor.y0, 240, 1);
  EXPECT_NEAR(cursor.y1, 240 + h, 1);

  // The bar under the cursor row: 6 left of it, 4 above it, the display height plus the spacing 2
  // tall, and the measured width plus 12 wide, so it ends 6 past the drawn text when the measure
  // agrees with the drawing.
  const Box bar = Bounds(frame, kBar, all);
  ASSERT_LT(bar.x0, bar.x1) << "no highlight bar";
  EXPECT_NEAR(bar.x0, 194, 1);
  EXPECT_NEAR(bar.y0, 236, 1);
  EXPECT_NEAR(bar.y1, 236 + h + 2, 1);
  EXPECT_NEAR(bar.x1, right + 6, 1);

  if (!HasPillow()) GTEST_SKIP() << "Pillow is not installed";
  // Pillow's view of the same frame: the bar's pixels bound exactly the expected rectangle, and
  // inside it every pixel is the bar's or an amber glyph's (the bar whole, drawn under the texts).
  const Box want{194, 236, right + 6, 236 + h + 2};
  std::ostringstream in;
  in << kW << " " << kH << " " << want.x0 << " " << want.y0 << " " << want.x1 << " " << want.y1 << " " << int(kBar[0])
     << " " << int(kBar[1]) << " " << int(kBar[2]) << "\n";
  std::string rgb(size_t(kW) * kH * 3, '\0');
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      const auto p = frame.at(x, y);
      const size_t i = (size_t(y) * kW + x) * 3;
      rgb[i] = char(p.r), rgb[i + 1] = char(p.g), rgb[i + 2] = char(p.b);
    }
  }
  constexpr const char* kScript = R"(
import sys
from PIL import Image, ImageChops
w, h, x0, y0, x1, y1, r, g, b = [int(v) for v in sys.stdin.buffer.readline().split()]
img = Image.frombytes('RGB', (w, h), sys.stdin.buffer.read())
def mask(colour):
    diff = ImageChops.difference(img, Image.new('RGB', (w, h), colour)).convert('L')
    return diff.point(lambda v: 255 if v == 0 else 0)
bar, glyph = mask((r, g, b)), mask((255, 198, 0))
either = ImageChops.lighter(bar, glyph).crop((x0, y0, x1, y1))
stray = (x1 - x0) * (y1 - y0) - either.histogram()[255]
print(*bar.getbbox(), stray)
)";
  const auto out = RunPython(kScript, in.str() + rgb);
  ASSERT_TRUE(out.ok);
  std::istringstream got(out.out);
  Box seen{};
  int stray = -1;
  got >> seen.x0 >> seen.y0 >> seen.x1 >> seen.y1 >> stray;
  EXPECT_EQ(seen.x0, want.x0);
  EXPECT_EQ(seen.y0, want.y0);
  EXPECT_EQ(seen.x1, want.x1);
  EXPECT_EQ(seen.y1, want.y1);
  EXPECT_EQ(stray, 0) << "pixels inside the bar neither bar nor glyph";
}

TEST_F(MenuFrameTest, OptionListLabelsValuesTitleAndArrowsReachTheFrame) {
  const uint32_t menu = kMain + main_menu::kSettingsStartMenu;
  elements_[1165] = {320, 30, 1.0f};   // the title, centred on this point
  elements_[1107] = {200, 150, 1.0f};  // the labels' column
  elements_[1169] = {1000, 0, 0.0f};   // the values end here
  for (uint32_t r = 0; r < settings_start_menu::kRows; ++r) {
    LayWords(menu + settings_start_menu::kRowValues + 4 * r, {r % 3});
    rex::Store8(base(), menu + settings_start_menu::kRowDisabled + r, 0);
  }
  LayWords(menu + shell::ui_menu::kLastA, {settings_start_menu::kRows - 1});
  LayWords(menu + shell::ui_menu::kCursorA, {3});

  const Image frame = DrawMenu(addr::kSettingsStartMenuDraw, menu);
  ASSERT_EQ(frame.width, kW);

  // The title's glyphs, cream, centred on its element's x, from its y.
  const Box title = Bounds(frame, kCream, {0, 0, int(kW), 120});
  ASSERT_LT(title.x0, title.x1) << "no title";
  EXPECT_NEAR(title.x0 + title.x1, 2 * 320, 2);
  EXPECT_NEAR(title.y0, 30, 1);

  // Five rows one pitch apart (the list font's 16 plus the line spacing 4): each label starts at
  // the label column and each value ends at the value column. The cursor's row (3) is amber, the
  // others white.
  const auto lit = [&](int y) {
    return Bounds(frame, kWhite, {0, y, int(kW), y + 1}).x0 < int(kW) ||
           Bounds(frame, kAmber, {0, y, int(kW), y + 1}).x0 < int(kW);
  };
  std::vector<int> tops;
  for (int y = 120; y < int(kH); ++y) {
    if (lit(y) && !(y > 120 && lit(y - 1))) tops.push_back(y);
  }
  ASSERT_EQ(tops.size(), size_t(settings_start_menu::kRows));
  for (size_t i = 0; i < tops.size(); ++i) {
    EXPECT_NEAR(tops[i], 150 + 20 * int(i), 1) << i;
    const int mid = tops[i] + 8;
    const uint8_t* colour = i == 3 ? kAmber : kWhite;
    const auto label = Run(frame, colour, mid, 0, int(kW) / 2), value = Run(frame, colour, mid, int(kW) / 2, int(kW));
    ASSERT_LT(label.first, label.second) << "no label in row " << i;
    ASSERT_LT(value.first, value.second) << "no value in row " << i;
    EXPECT_NEAR(label.first, 200, 1) << i;
    EXPECT_NEAR(value.second, 1000, 1) << i;
    const Box band = Bounds(frame, colour, {0, tops[i], int(kW), tops[i] + 20});
    EXPECT_LE(band.y1 - band.y0, 17) << i;
  }

  // The arrows bracket the cursor row's value as measured: anchored at the value column's end, as
  // wide as the value drawn there, at the row's middle.
  const auto value = Run(frame, kAmber, tops[3] + 8, int(kW) / 2, int(kW));
  EXPECT_EQ(arrows_[3], 4.0f);
  EXPECT_NEAR(arrows_[0], 1000.0f, 0.5f);
  EXPECT_NEAR(arrows_[2], float(value.second - value.first), 1.5f);
  EXPECT_NEAR(arrows_[1], float(tops[3] + 8), 0.5f);
}

}  // namespace
}  // namespace game::screens::testing
