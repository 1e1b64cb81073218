// The entrant list drawn end to end on the software Vulkan driver: the names laid out by the real
// text layer, filed into the draw queue, flushed by the frame stage list through the GL-style layer
// and read back. Every glyph samples a one-colour white texture times the text colour, so a glyph
// shows as a solid cell of its row's colour.
#include <cmath>
#include <set>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/graphics/text_layout.h"
#include "game/models/addresses.h"
#include "game/online/addresses.h"
#include "game/resources/addresses.h"
#include "game/scenes/scenes_layout.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "game/top_level/addresses.h"
#include "guest/startup.h"

namespace game::scenes {
namespace {

constexpr uint32_t kW = kv_plume::kFrameWidth, kH = kv_plume::kFrameHeight;
constexpr uint32_t kLayoutSpace = 13;
constexpr uint32_t kMenu = scenes::addr::kEntrantListMenu;

struct Box {
  int x0, y0, x1, y1;  // half-open
};

class EntrantListFrameTest : public graphics::testing::LayerFrameTest {
 protected:
  void SetUp() override {
    LayerFrameTest::SetUp();
    for (uint32_t a : {bridges::addr::kPostEffectSetup, bridges::addr::kPostEffectBegin, bridges::addr::kPostEffectEnd,
                       bridges::addr::kPostEffectDraw, bridges::addr::kPostEffectRelease, models::addr::kMeshDrawFrame,
                       models::addr::kModelSetDrawFrame, top_level::addr::kHeapDeferFrees, top_level::addr::kHeapFlushFrees,
                       guest::kRegisterAtExit, sh::kUiTransitionHoldStep, td::kDrawQueueAddDesc}) {
      FakeAt(a);
    }
    FakeAt(bridges::addr::kPostEffectGet).Returns(0);
    FakeAt(services::addr::kLanguageFlag).Returns(0);
    FakeAt(online::addr::kOnlineLobbyIsActive).Returns(0);
    FakeAt(services::addr::kJoinRequestPendingFor).Returns(0);
    // The camera maps layout pixels to clip space, +1 at the top of the frame.
    FakeAt(models::addr::kCameraGetMatrix).Does([](PPCContext& c, uint8_t* b) {
      const float rows[16] = {2.0f / kW, 0, 0, -1, 0, -2.0f / kH, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
      for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(b, uint32_t(c.r3) + 4 * i, rows[i]);
    });
    LayWords(td::kDrawBlendTable, {1, 0, 1, 0});
    rex::StoreF32(base(), td::kDrawThreshold, 0.001f);
    rex::StoreF32(base(), td::kClearColourScale, 1.0f / 255.0f);
    rex::StoreF32(base(), gfx::kCentringFactor, 0.5f);
    for (uint32_t c = 0; c < 128; ++c) rex::Store16(base(), gfx::kCharClassTable + 2 * c, c >= 0x20 && c <= 0x7E ? 0x0008 : 0);
    for (uint32_t i = 0; i < 16; ++i) LayWords(gfx::kCoordSpaceTable + i * graphics::coord_space_entry::kSize, {kW, kH});
    Call(gfx::kCoordSpaceSelect, {kLayoutSpace, kLayoutSpace});
    FakeAt(td::kTextGet).Returns(0);  // no title text
    LayString(top_level::addr::kOneTextFormat, "%s");
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    rex::StoreF32(base(), scenes::addr::kEntrantFontWidth, 16.0f);
    rex::StoreF32(base(), scenes::addr::kEntrantFontHeight, 16.0f);
    rex::StoreF32(base(), scenes::addr::kEntrantTextX, 100.0f);
    FakeAt(sh::kUiTransitionIsShown).Returns(1);
    FakeAt(sh::kUiTransitionRefresh).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t key = uint32_t(c.r5);
      const float y = key == 1629 ? 100.0f : key == 1630 ? 160.0f : 40.0f;
      rex::StoreF32(b, uint32_t(c.r4), 200.0f);
      rex::StoreF32(b, uint32_t(c.r4) + 4, y);
      rex::StoreF32(b, uint32_t(c.r4) + 8, 1.0f);
      c.r3 = 1;
    });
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

  Image Draw() {
    StartLayer();
    WhiteGlyphs();
    Call(td::kFrameStageListInit);
    return TwoFrames([&] {
      Call(td::kDrawQueueClearAll);
      Call(scenes::addr::kEntrantListMenuDraw, {kMenu});
      Call(td::kFrameStageListRun);
    });
  }

  struct Rgb {
    uint8_t r, g, b;
  };
  static constexpr Rgb kWhite{255, 255, 255}, kCursorColour{255, 198, 0};

  // The smallest box holding every pixel of `colour` within `within`.
  static Box Bounds(const Image& frame, const Box& within, Rgb colour = kWhite) {
    Box b{within.x1, within.y1, within.x0, within.y0};
    for (int y = std::max(within.y0, 0); y < std::min(within.y1, int(kH)); ++y) {
      for (int x = std::max(within.x0, 0); x < std::min(within.x1, int(kW)); ++x) {
        const auto p = frame.at(uint32_t(x), uint32_t(y));
        if (p.r != colour.r || p.g != colour.g || p.b != colour.b) continue;
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
      }
    }
    return b;
  }
};

TEST_F(EntrantListFrameTest, NamesLieOnTheirRowsInRankingOrder) {
  // Three entrants with names of 2, 4 and 6 characters, listed by ranking: the longest first.
  const char* names[3] = {"AB", "ABCD", "ABCDEF"};
  const int32_t rankings[3] = {2, 1, 0};
  rex::Store32(base(), scenes::addr::kEntrantTable, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t r = scenes::addr::kEntrantTable + 4 + entrant_record::kSize * i;
    rex::Store32(base(), r + entrant_record::kRanking, uint32_t(rankings[i]));
    rex::Store32(base(), r + entrant_record::kSlot, i);
    rex::StoreString(base(), r + entrant_record::kName, names[i]);
  }
  // The rows as the start lists them, in storage of the test's own.
  const uint32_t rows = Alloc(12);
  for (uint32_t n = 0; n < 3; ++n) LayWords(rows + 4 * n, {scenes::addr::kEntrantTable + 4 + entrant_record::kSize * (2 - n)});
  LayWords(kMenu + entrant_list_menu::kEntrants, {rows, rows + 12, rows + 12});
  rex::Store32(base(), kMenu + shell::ui_menu::kCursorA, 1);
  const Image frame = Draw();
  ASSERT_EQ(frame.width, kW);
  // Rows from y 100, 60 apart; each name starts at the row's x plus the text offset (300). The
  // cursor's row (1) is drawn in the cursor colour and holds no white; the others are white.
  int widths[3];
  for (int i = 0; i < 3; ++i) {
    const Box row{0, 100 + 60 * i - 10, int(kW), 100 + 60 * i + 40};
    const Box b = Bounds(frame, row, i == 1 ? kCursorColour : kWhite);
    ASSERT_LT(b.x0, b.x1) << "no name in row " << i;
    if (i == 1) {
      const Box white = Bounds(frame, row, kWhite);
      EXPECT_GE(white.x0, white.x1) << "white in the cursor's row";
    }
    EXPECT_NEAR(b.x0, 300, 1) << i;
    EXPECT_NEAR(b.y0, 100 + 60 * i, 1) << i;
    widths[i] = b.x1 - b.x0;
  }
  EXPECT_GT(widths[0], widths[1]);
  EXPECT_GT(widths[1], widths[2]);
  EXPECT_NEAR(double(widths[0]) / widths[2], 3.0, 0.5);
  // Nothing above the first row: no title without a text table.
  const Box above = Bounds(frame, {0, 0, int(kW), 90});
  EXPECT_GE(above.x0, above.x1);
}

}  // namespace
}  // namespace game::scenes
