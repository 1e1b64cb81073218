// The set's caption and the top menu's rows as recorded prints: texts "T<id>", colour, alpha, pen,
// layer and flags, over a fake transition whose layout elements the test places.
#include <cmath>
#include <limits>

#include "options_draw_test.h"

namespace game::hud {
namespace {

using namespace testing;

constexpr uint32_t kSet = addr::kOptionsMenuSet, kTop = kSet + options_set::kTopMenu;

TEST_F(OptionsDrawTest, CaptionPrintsTextTwoHundredFifteenAsAnArgumentWhileTheSetHolds) {
  elements_[1165] = {100.0f, 50.0f, 0.5f};
  Call(addr::kOptionsMenuSetDraw, {kSet});
  EXPECT_TRUE(prints_.empty());
  shown_[kSet + options_set::kTransition] = 1;
  Call(addr::kOptionsMenuSetDraw, {kSet});
  EXPECT_EQ(prints_, (std::vector<Print>{{"T215", 0xFFFFB97F, 100.0f, 50.0f, 15, 8, kFormat}}));
}

TEST_F(OptionsDrawTest, RowsFollowLastRowCursorAndDimming) {
  shown_[kTop + options_set::kTopMenuTransition] = 1;
  elements_[1107] = {10.0f, 100.0f, 1.0f};
  struct Case {
    int32_t last, cursor;
    std::vector<int> dimmed;
    std::vector<Print> prints;
    size_t holds;
  };
  const Case cases[] = {
      {-1, 0, {}, {}, 0},
      {3, 1, {2, 5}, {{"T415", 0xFFFFFFFF, 10, 100, 16, 1, kFormat}, {"T416", 0xFFC600FF, 10, 124, 16, 1, kFormat},
                       {"T417", 0xFFFFFF7F, 10, 148, 16, 1, kFormat}, {"T418", 0xFFFFFFFF, 10, 172, 16, 1, kFormat}},
       1},
      // The cursor outside the rows highlights none; a dimmed cursor row is still highlighted.
      {1, 9, {}, {{"T415", 0xFFFFFFFF, 10, 100, 16, 1, kFormat}, {"T416", 0xFFFFFFFF, 10, 124, 16, 1, kFormat}}, 0},
      {0, 0, {0}, {{"T415", 0xFFC6007F, 10, 100, 16, 1, kFormat}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    prints_.clear();
    holds_.clear();
    rex::Store32(base(), kTop + shell::ui_menu::kLastA, uint32_t(c.last));
    rex::Store32(base(), kTop + shell::ui_menu::kCursorA, uint32_t(c.cursor));
    for (uint32_t r = 0; r < 8; ++r) rex::Store8(base(), kTop + options_set::kTopMenuDisabled + r, 0);
    for (int r : c.dimmed) rex::Store8(base(), kTop + options_set::kTopMenuDisabled + uint32_t(r), 1);
    Call(addr::kOptionsTopMenuDraw, {kTop});
    EXPECT_EQ(prints_, c.prints);
    EXPECT_EQ(holds_.size(), c.holds);
  }
}

TEST_F(OptionsDrawTest, LastRowBeyondTheTableStopsAtItsEndAndMissingElementDrawsAtOriginWithAlphaZero) {
  shown_[kTop + options_set::kTopMenuTransition] = 1;
  rex::Store32(base(), kTop + shell::ui_menu::kLastA, 40);
  rex::Store32(base(), kTop + shell::ui_menu::kCursorA, 0);
  // A stale opacity on the stack must not leak into the placement.
  Call(addr::kOptionsTopMenuDraw, {kTop});
  ASSERT_EQ(prints_.size(), 8u);
  EXPECT_EQ(prints_[7].text, "T421");
  EXPECT_EQ(prints_[0], (Print{"T415", 0xFFC60000, 0, 0, 16, 1, kFormat}));
  EXPECT_EQ(prints_[1].y, 24.0f);
}

TEST_F(OptionsDrawTest, AlphaIsTheLowByteOfTheSaturatedSinglePrecisionProduct) {
  shown_[kSet + options_set::kTransition] = 1;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // opacity -> alpha byte (scale 255): 0.5 -> 127.5 truncates; NaN gives the most negative value;
  // beyond the range saturates to the largest; -1 gives -255, whose low byte is 1; 2 gives 510.
  for (auto [opacity, alpha] : {std::pair{0.5f, 0x7Fu}, {nan, 0x00u}, {1e30f, 0xFFu}, {-1.0f, 0x01u}, {2.0f, 0xFEu}}) {
    prints_.clear();
    elements_[1165] = {0.0f, 0.0f, opacity};
    Call(addr::kOptionsMenuSetDraw, {kSet});
    ASSERT_EQ(prints_.size(), 1u);
    EXPECT_EQ(prints_[0].colour & 0xFF, alpha) << opacity;
  }
}

}  // namespace
}  // namespace game::hud
