// The options top menu drawn end to end on the software Vulkan driver: its rows laid out by the real
// text layer over a list font whose glyph table comes from a font data file packed by python3's
// struct, the glyph batches filed into the draw queue, the frame flushed by the frame stage list and
// read back. Every glyph samples a white texture times its text's colour, so the cursor's row shows
// amber (255, 198, 0) and the others white.
#include <string>

#include "game/assets/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/resources/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/hud/testing/hud_frame_test.h"
#include "rex/testing/oracle.h"

namespace game::hud {
namespace {

constexpr uint32_t kTop = addr::kOptionsMenuSet + options_set::kTopMenu;

struct Box {
  int x0, y0, x1, y1;  // half-open
};

// A font data file (FMH3) with one proportional record for font 1: glyph cells for 'T' and the
// digits, each advancing 12 units.
std::vector<uint8_t> ListFontFile() {
  const std::string codes = "T0123456789";
  std::string format = "<4sIIIIIIBBBBIIII", values = "b'FMH3', 0, 1, 16, 20, 1, 0, 2, 1, 1, 0, 0, 16, " +
                                                        std::to_string(codes.size()) + ", 48";
  for (size_t i = 0; i < codes.size(); ++i) {
    format += "HBBBBBB";
    values += ", " + std::to_string(int(codes[i])) + ", 0, 0, " + std::to_string(i % 16) + ", " +
              std::to_string(i / 16) + ", 0, 12";
  }
  return rex::testing::PythonStructPack(format, values);
}

class OptionsTopMenuFrameTest : public testing::HudFrameTest {
 protected:
  static constexpr uint8_t kAmber[3] = {255, 198, 0}, kWhite[3] = {255, 255, 255};

  void SetUp() override {
    LayerFrameTest::SetUp();
    SetUpFrame({sh::kUiTransitionHoldStep});
    LayWords(td::kDrawBlendTable, {1, 0, 1, 0});  // row 0: the source replaces
    for (uint32_t c = 0; c < 128; ++c) rex::Store16(base(), gfx::kCharClassTable + 2 * c, c >= 0x20 && c <= 0x7E ? 0x0008 : 0);

    texts_ = Alloc(16 * 8);
    FakeAt(td::kTextGet).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t id = uint32_t(c.r3);
      if (id < 415 || id > 421) {
        c.r3 = 0;
        return;
      }
      rex::StoreString(b, texts_ + 16 * (id - 415), "T" + std::to_string(id));
      c.r3 = texts_ + 16 * (id - 415);
    });
    LayString(top_level::addr::kOneTextFormat, "%s");
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    for (auto [at, v] : {std::pair{addr::kOptionsListFontSize, 24.0f}, {addr::kOptionsListCharSpacing, 2.0f},
                         {addr::kOptionsListLineGap, 6.0f}, {addr::kOptionsDimFactor, 0.5f}}) {
      rex::StoreF32(base(), at, v);
    }
    FakeAt(sh::kUiTransitionIsShown).Returns(1);
    FakeAt(sh::kUiTransitionRefresh).Does([](PPCContext& c, uint8_t* b) {
      c.r3 = uint32_t(c.r5) == 1107;
      if (!c.r3) return;
      const float at[3] = {200.0f, 150.0f, 1.0f};
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(b, uint32_t(c.r4) + 4 * i, at[i]);
    });
  }

  // The font set with font 1 refined by the packed file.
  void LoadListFont() {
    const auto file = ListFontFile();
    ASSERT_FALSE(file.empty()) << "python3 could not pack the font file";
    Call(gfx::kFontSetInstance);
    const uint32_t data = Alloc(uint32_t(file.size()));
    rex::CopyToGuest(base(), data, file.data(), file.size());
    FakeAt(resources::addr::kResourceIsBusy).Returns(0);
    FakeAt(resources::addr::kResourceGetData).Returns(data);
    FakeAt(resources::addr::kResourceGetSize).Returns(uint32_t(file.size()));
    Call(gfx::kFontSetPoll);
  }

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

  Image DrawTopMenu() {
    StartLayer();
    LoadListFont();
    PixelCamera();
    WhiteGlyphs();
    Call(td::kFrameStageListInit);
    return TwoFrames([&] {
      Call(td::kDrawQueueClearAll);
      Call(addr::kOptionsTopMenuDraw, {kTop});
      Call(td::kFrameStageListRun);
    });
  }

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

  uint32_t texts_ = 0;
};

TEST_F(OptionsTopMenuFrameTest, CursorRowIsAmberAndTheOthersWhite) {
  LayWords(kTop + shell::ui_menu::kLastA, {3});
  LayWords(kTop + shell::ui_menu::kCursorA, {1});
  for (uint32_t r = 0; r < options_set::kTopMenuRows; ++r) rex::Store8(base(), kTop + options_set::kTopMenuDisabled + r, 0);
  const Image frame = DrawTopMenu();
  ASSERT_EQ(frame.width, kW);
  ASSERT_EQ(frame.height, kH);

  // Four rows from the list element's point, one pitch apart; each row's band holds text pixels of
  // exactly one of the two colours.
  const uint32_t ref = Alloc(graphics::font_ref::kSize);
  Call(gfx::kFontRefInit, {ref});
  Call(gfx::kFontRefBind, {ref, 1});
  Call(gfx::kFontRefSelectVariant, {ref, 2});
  ctx.f1 = 24.0;
  Call(gfx::kFontRefSetSizeLocalized, {ref});
  const float height = rex::LoadF32(base(), ref + graphics::font_ref::kDisplayHeight);
  ASSERT_GT(height, 4.0f);
  // The rows' glyphs are the packed file's: 'T' advances 12.
  const uint32_t info = Alloc(graphics::glyph_info::kSize);
  Call(gfx::kGlyphInfoGet, {info, ref, 'T'});
  EXPECT_EQ(rex::LoadF32(base(), info + graphics::glyph_info::kAdvance), 12.0f);
  const int pitch = int(std::lround(height + 6.0f)), h = int(std::lround(height));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int y = 150 + pitch * i;
    const Box band{0, y - 2, int(kW), y + h + 2};
    const Box amber = Bounds(frame, kAmber, band), white = Bounds(frame, kWhite, band);
    const Box& lit = i == 1 ? amber : white;
    const Box& dark = i == 1 ? white : amber;
    ASSERT_LT(lit.x0, lit.x1) << "no text pixels";
    EXPECT_GE(dark.x0, dark.x1) << "pixels of the other colour";
    EXPECT_NEAR(lit.x0, 200, 1);
    EXPECT_NEAR(lit.y0, y, 1);
  }
  // Nothing below the last row.
  const Box below{0, 150 + 4 * pitch, int(kW), int(kH)};
  EXPECT_GE(Bounds(frame, kWhite, below).x0, Bounds(frame, kWhite, below).x1);
}

}  // namespace
}  // namespace game::hud
