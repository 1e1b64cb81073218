// The settings menu's draw as recorded prints: names and right-aligned values, hidden rows closing
// up, rows past the eighth taking space without texts, and the arrows framing the cursor's value or
// released when there is none.
#include "options_draw_test.h"

namespace game::hud {
namespace {

using namespace testing;

constexpr uint32_t kM4 = addr::kOptionsMenuSet + options_set::kSettingsMenu;
constexpr uint32_t kWhiteFull = 0xFFFFFFFF, kAmberFull = 0xFFC600FF, kRedFull = 0xEE0000FF;

class SettingsDrawTest : public OptionsDrawTest {
 protected:
  void SetUp() override {
    OptionsDrawTest::SetUp();
    shown_[kM4 + options_set::kSettingsTransition] = 1;
    for (auto [e, x, y] : {std::tuple{1104u, 50.0f, 20.0f}, {1107u, 10.0f, 100.0f}, {1169u, 300.0f, 100.0f}}) {
      elements_[e] = {x, y, 1.0f};
    }
    const int32_t values[8] = {3, 0, 1, 2, 0, 1, 0, 1};
    for (uint32_t i = 0; i < 8; ++i) rex::Store32(base(), kM4 + options_set::kSettingsValues + 4 * i, uint32_t(values[i]));
  }
  void Menu(int32_t last, int32_t cursor, std::vector<int> hidden = {}) {
    rex::Store32(base(), kM4 + shell::ui_menu::kLastA, uint32_t(last));
    rex::Store32(base(), kM4 + shell::ui_menu::kCursorA, uint32_t(cursor));
    for (uint32_t r = 0; r < 8; ++r) rex::Store8(base(), kM4 + options_set::kSettingsHidden + r, 0);
    for (int r : hidden) rex::Store8(base(), kM4 + options_set::kSettingsHidden + uint32_t(r), 1);
    Clear();
    Call(addr::kOptionsSettingsMenuDraw, {kM4});
  }
};

TEST_F(SettingsDrawTest, RowsCloseUpOverHiddenRowsAndTheCursorValueIsFramed) {
  Menu(2, 2, {1});
  EXPECT_EQ(prints_, (std::vector<Print>{{"T424", kRedFull, 50, 20, 16, 1, kFormat},
                                         {"T471", kWhiteFull, 10, 100, 16, 1, kFormat},
                                         {"T475", kWhiteFull, 300, 100, 16, 2, kFormat},
                                         {"T429", kAmberFull, 10, 124, 16, 1, kFormat},
                                         {"T431", kAmberFull, 300, 124, 16, 2, kFormat}}));
  EXPECT_EQ(holds_, (std::vector<Hold>{{10, 124, 20}}));
  EXPECT_EQ(arrows_, (std::vector<Hold>{{300, 134, 40}}));  // "T431" measures 40
  EXPECT_EQ(releases_, 0);
  // The cursor on a hidden row: no highlight, no arrows.
  Menu(2, 1, {1});
  EXPECT_TRUE(holds_.empty());
  EXPECT_TRUE(arrows_.empty());
  EXPECT_EQ(releases_, 1);
}

TEST_F(SettingsDrawTest, RowsPastTheEighthTakeSpaceAndNothingElseAndNoRowsReleaseTheArrows) {
  Menu(9, 9);
  EXPECT_EQ(prints_.size(), 1u + 16u);
  EXPECT_EQ(holds_, (std::vector<Hold>{{10, 100 + 9 * 24, 20}}));
  EXPECT_EQ(releases_, 1);
  Menu(-1, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"T424"});
  EXPECT_EQ(releases_, 1);
  // Not shown: nothing drawn, the arrows left as they are.
  shown_[kM4 + options_set::kSettingsTransition] = 0;
  Menu(7, 0);
  EXPECT_TRUE(prints_.empty());
  EXPECT_EQ(releases_, 0);
}

TEST_F(SettingsDrawTest, ANullValueTextDrawsNothingAndReleasesTheArrows) {
  FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t* b) {
    const uint32_t id = uint32_t(c.r3), at = texts_ + 8 * (id & 0x7FF);
    rex::StoreString(b, at, "T" + std::to_string(id));
    c.r3 = id == 475 ? 0 : at;
  });
  Menu(1, 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T424", "T471", "T449", "T450"}));
  EXPECT_TRUE(arrows_.empty());
  EXPECT_EQ(releases_, 1);
}

}  // namespace
}  // namespace game::hud
