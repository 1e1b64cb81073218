// The mode select menu run in the registry with its two embedded menus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menus_test.h"

namespace game::screens::testing {
namespace {

using ::testing::ElementsAre;

// Each test opens the menu, feeds one set of pad inputs per Frame, and then compares the menu's
// guest memory, the set of shown transitions and the log of faked calls. The frame after Open
// carries no input, so the menu is up on row 0 before the first press. Rows 0 and 1 run an
// embedded menu as a child, while rows 2 and 3 start a mode directly, one frame after A.
class ModeSelectTest : public MenusTest {
 protected:
  static constexpr uint32_t kList = kModeSelect + mode_select_menu::kListTransition;
  void SetUp() override {
    MenusTest::SetUp();
    Table(addr::kModeFourValueMax, {3, 2, 1});
  }
  // Steps down one row per frame and relies on the list to get there, so a row that the cursor
  // can't reach would loop forever.
  void GoTo(int32_t row) {
    while (S32(kModeSelect + shell::ui_menu::kCursorA) != row) Frame({.vertical = 1});
  }
};

TEST_F(ModeSelectTest, RowsTwoAndThreeStartTheirModesOnceGone) {
  for (auto [row, mode, last_byte] : {std::tuple{2, 1, 0}, std::tuple{3, 3, 1}}) {
    SCOPED_TRACE(row);
    // Rebuilds the fixture by hand so that the second row starts from a fresh menu. The fake below
    // has to be set after this, on the new fixture.
    TearDown();
    SetUp();
    uint8_t params[5] = {};
    // Neither expected mode is 99, so an unchanged value proves that the fake has not been called.
    uint32_t mode_set = 99;
    // Takes the mode from r3 and copies the five parameter bytes at r4 during the call, so the
    // checks don't depend on that guest buffer later.
    FakeAt(emu_hooks::addr::kModeSet).Does([&](PPCContext& c, uint8_t* b) {
      mode_set = uint32_t(c.r3);
      for (uint32_t k = 0; k < 5; ++k) params[k] = rex::Load8(b, uint32_t(c.r4) + k);
    });
    Open(kModeSelect);
    Frame();
    GoTo(row);
    Frame({.a = true});
    EXPECT_EQ(mode_set, 99u) << "nothing starts while the menu is still up";
    calls_.clear();
    Frame();
    EXPECT_EQ(mode_set, uint32_t(mode));
    EXPECT_THAT(params, ElementsAre(0, 3, 0, 0, last_byte));
    EXPECT_THAT(Only({"OverlayPost", "ScreenManagerRequestScene", "UiMenuClose"}),
                ElementsAre("OverlayPostKind4(overlay)", "ScreenManagerRequestScene(2)", "UiMenuClose(modeselect)"));
  }
}

TEST_F(ModeSelectTest, ASubMenuHidesTheListUntilItLeaves) {
  Open(kModeSelect);
  Frame();
  Frame({.vertical = 1});
  pad_a_once_ = true;
  calls_.clear();
  Frame({.a = true});  // row 1: the mode-four menu
  // The field holds the address of the child while it runs and 0 once it has gone.
  EXPECT_EQ(rex::Load32(base(), kModeSelect + mode_select_menu::kRunningChild), kModeFour);
  EXPECT_FALSE(Closing(kModeSelect));
  EXPECT_EQ(shown_.count(kList), 0u);
  Frame({.vertical = 1});  // the sub-menu has the pad; this menu reads nothing
  EXPECT_EQ(S32(kModeSelect + shell::ui_menu::kCursorA), 1);
  EXPECT_THAT(Only({"UiTransitionShow(modeselect"}), ElementsAre());
  Frame({.b = true});  // B in the mode-four menu
  for (int i = 0; i < 5; ++i) Frame();  // it fades, ends and leaves the registry
  // The log was last cleared before A was pressed, so this one show is the only one since the list
  // was hidden.
  EXPECT_THAT(Only({"UiTransitionShow(modeselect"}), ElementsAre("UiTransitionShow(modeselect.list,14)"));
  EXPECT_EQ(rex::Load32(base(), kModeSelect + mode_select_menu::kRunningChild), 0u);
}

TEST_F(ModeSelectTest, ARefusedSubMenuLeavesTheListAndClosingClear) {
  Open(kModeSelect);
  Frame();
  // Opening the start-selection menu by itself first makes the A on row 0 ask for a menu that the
  // registry already holds.
  Open(kStartSelect);  // still registered
  Frame({.a = true});
  EXPECT_EQ(rex::Load32(base(), kModeSelect + mode_select_menu::kRunningChild), 0u);
  EXPECT_FALSE(Closing(kModeSelect));
  EXPECT_EQ(shown_.count(kList), 1u);
}

TEST_F(ModeSelectTest, AReturnFromARunReopensTheStartSelectionMenu) {
  // With this flag set before the open, the first frame starts the child without any pad input.
  SetU8(kStartSelect + shell::ui_menu::kChoiceTaken, 1);
  Open(kModeSelect);
  Frame();
  EXPECT_EQ(rex::Load32(base(), kModeSelect + mode_select_menu::kRunningChild), kStartSelect);
  EXPECT_EQ(shown_.count(kList), 0u);
}

TEST_F(ModeSelectTest, BResetsBothSubMenus) {
  // Non-zero values are planted in both children, so the zeros checked below can only come from
  // the reset.
  SetS32(kStartSelect + start_select_menu::kRowNumbers + 4, 5);
  SetU8(kStartSelect + start_select_menu::kLoadRequested, 1);
  SetS32(kModeFour + shell::ui_menu::kCursorA, 2);
  Open(kModeSelect);
  Frame();
  Frame({.b = true});
  EXPECT_EQ(S32(kStartSelect + start_select_menu::kRowNumbers + 4), 0);
  EXPECT_EQ(U8(kStartSelect + start_select_menu::kLoadRequested), 0);
  EXPECT_EQ(S32(kModeFour + shell::ui_menu::kCursorA), 0);
  calls_.clear();
  Frame();
  EXPECT_THAT(Only({"ModeSet", "ScreenManagerRequestScene"}), ElementsAre());
}

}  // namespace
}  // namespace game::screens::testing
