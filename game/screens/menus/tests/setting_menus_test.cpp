// The setting menus run in the registry with player 0's pad scripted per frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menus_test.h"

namespace game::screens::testing {
namespace {

using ::testing::ElementsAre;

// The settings menu copies its rows from the settings words when it starts and writes them back
// only when it ends through A, while the mode-four menu takes its rows from a table of defaults on
// every start. Each test opens one of them, gives it a frame to start, and then drives it one
// press per frame. An accepted A marks the menu as finished, and a later frame with no transition
// still moving starts the mode and closes the menu. Checks read the rows from guest memory and the
// order of effects from the call log.
class SettingMenusTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    Table(addr::kSettingsStartValueMax, {3, 3, 1, 2, 1});
    Table(addr::kModeFourValueMax, {3, 2, 1});
    Table(addr::kModeFourValueDefaults, {1, 2, 1});
    // Settings words 1, 0, 4, 2, 3 feed rows 0-4.
    for (auto [word, v] : {std::pair{0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}) SetS32(words_ + 4 * word, v);
    // A recognisable progress byte that the settings menu is expected to copy into its unlock
    // snapshot at start.
    rex::Store8(base(), options_ + shell::options_record::kProgress, 7);
  }
  // The offset belongs to the settings menu's rows; the mode-four test reads its own rows through
  // mode_four_menu::kRowValues.
  int32_t Value(uint32_t menu, uint32_t row) { return S32(menu + settings_start_menu::kRowValues + 4 * row); }
};

TEST_F(SettingMenusTest, StartTakesTheSettingsWordsAndTheUnlockSnapshot) {
  Open(kSettings);
  Frame();
  // Rows 0 and 1 take words 1 and 0, so the one word that holds 2, word 0, turns up in row 1.
  EXPECT_EQ(Value(kSettings, 0), 1);
  EXPECT_EQ(Value(kSettings, 1), 2);
  EXPECT_EQ(Value(kSettings, 2), 1);
  EXPECT_EQ(Value(kSettings, 3), 1);
  EXPECT_EQ(Value(kSettings, 4), 1);
  EXPECT_EQ(U8(kSettings + settings_start_menu::kUnlockSnapshot), 7);
  EXPECT_EQ(S32(kSettings + shell::ui_menu::kCursorB), 1);
  // Calls are listed in the order they were made, not in the order of the filter. Both side flags
  // are 1 because row 0 stands at 1 and can still move either way.
  EXPECT_THAT(Only({"UiTransitionShow", "SpriteTrioSetSideFlag"}),
              ElementsAre("SpriteTrioSetSideFlag(settings.arrows,-1,1)", "SpriteTrioSetSideFlag(settings.arrows,1,1)",
                          "UiTransitionShow(settings.title,19)", "UiTransitionShow(settings.list,15)"));
  // Only player 0 counts during the update, and both players again when it returns.
  EXPECT_THAT(Only({"InputEnablePlayers"}), ElementsAre("InputEnablePlayers(0)", "InputEnablePlayers(2)"));
  EXPECT_EQ(CaptionA(kSettings), 88);
  EXPECT_EQ(CaptionB(kSettings), 3);
}

TEST_F(SettingMenusTest, RowThreeAtZeroDisablesRowFourAndTheCursorSkipsIt) {
  Open(kSettings);
  Frame();
  for (int i = 0; i < 3; ++i) Frame({.vertical = 1});
  ASSERT_EQ(S32(kSettings + shell::ui_menu::kCursorA), 3);
  EXPECT_EQ(CaptionA(kSettings), 92);  // row 3 at value 1
  Frame({.horizontal = -1});
  EXPECT_EQ(Value(kSettings, 3), 0);
  // Row 4 depends on row 3: when row 3 reaches 0, row 4 is cleared from 1 to 0 and disabled in the
  // same frame.
  EXPECT_EQ(Value(kSettings, 4), 0);
  EXPECT_EQ(U8(kSettings + settings_start_menu::kRowDisabled + 4), 1);
  EXPECT_EQ(CaptionA(kSettings), 91);
  Frame({.vertical = 1});
  EXPECT_EQ(S32(kSettings + shell::ui_menu::kCursorA), 0) << "down from row 3 wraps past the disabled row";
  Frame({.vertical = -1});
  EXPECT_EQ(S32(kSettings + shell::ui_menu::kCursorA), 3) << "up from row 0 wraps to row 3";
  // Row 3 goes back to 1, which makes row 4 selectable again.
  Frame({.horizontal = 1});
  EXPECT_EQ(U8(kSettings + settings_start_menu::kRowDisabled + 4), 0);
}

TEST_F(SettingMenusTest, ValuesStopAtTheirEndsWithoutWrapOrSound) {
  Open(kSettings);
  Frame();
  Frame({.vertical = 1});  // row 1: value 2 of 3
  calls_.clear();
  Frame({.horizontal = 1});
  EXPECT_EQ(Value(kSettings, 1), 3);
  // The step reaches the maximum of 3, so the flag for side 1 goes off while the one for side -1
  // stays on.
  EXPECT_THAT(Only({"SpriteTrio", "UiSoundMove"}),
              ElementsAre("SpriteTrioSetSideFlag(settings.arrows,-1,1)", "SpriteTrioSetSideFlag(settings.arrows,1,0)",
                          "SpriteTrioSetValue(settings.arrows,1)", "UiSoundMove()"));
  calls_.clear();
  Frame({.horizontal = 1});
  EXPECT_EQ(Value(kSettings, 1), 3);
  // At the end of the range the press changes nothing, so neither the arrows nor the sound are
  // touched.
  EXPECT_TRUE(Only({"UiSoundMove", "SpriteTrio"}).empty());
}

TEST_F(SettingMenusTest, ARunsOnlyOnceIdleAndTheEndWritesTheWords) {
  Open(kSettings);
  Frame();
  // Marks the list transition as still moving. A is accepted and sets the finished flag, but the
  // mode start has to wait until this set is empty.
  busy_ = {kSettings + settings_start_menu::kListTransition};
  Frame({.a = true});
  EXPECT_EQ(U8(kSettings + settings_start_menu::kFinished), 1);
  EXPECT_TRUE(Only({"ModeSet", "ScreenManagerRequestScene"}).empty());
  calls_.clear();
  Frame();
  EXPECT_TRUE(Only({"ModeSet"}).empty()) << "the list is still moving";
  busy_.clear();
  calls_.clear();
  Frame();
  // The mode is set before the scene request, and the words are written back just before the menu
  // closes.
  EXPECT_THAT(Only({"ModeSet", "SecondsClockMark", "MachineSetRequestLatch", "OverlayPost", "PendingValuePost",
                    "ScreenManagerRequestScene", "OptionsSetSettingsWords", "UiMenuClose"}),
              ElementsAre("ModeSet(0)", "SecondsClockMark(0)", "MachineSetRequestLatch(1)", "OverlayPostKind4(overlay)",
                          "PendingValuePost(30583,2)", "ScreenManagerRequestScene(2)", "OptionsSetSettingsWords()",
                          "UiMenuClose(settings)"));
}

TEST_F(SettingMenusTest, BNeverWritesTheWords) {
  Open(kSettings);
  Frame();
  Frame({.b = true});
  Frame();
  // The log is not cleared in this test, so the missing mode start and word write hold for the
  // whole run from opening to closing.
  EXPECT_THAT(Only({"UiSoundCancel", "ModeSet", "OptionsSetSettingsWords", "UiMenuClose"}),
              ElementsAre("UiSoundCancel()", "UiMenuClose(settings)"));
}

TEST_F(SettingMenusTest, TheModeParametersAndTheWordsWrittenBack) {
  uint8_t params[5] = {};
  uint32_t written[10] = {};
  // Both fakes copy guest memory during the call, because the checks come only after the menu has
  // closed.
  FakeAt(emu_hooks::addr::kModeSet).Does([&](PPCContext& c, uint8_t* b) {
    for (uint32_t k = 0; k < 5; ++k) params[k] = rex::Load8(b, uint32_t(c.r4) + k);
  });
  FakeAt(shell::addr::kOptionsSetSettingsWords).Does([&](PPCContext& c, uint8_t* b) {
    for (uint32_t k = 0; k < 10; ++k) written[k] = rex::Load32(b, uint32_t(c.r3) + 4 * k);
  });
  Open(kSettings);
  Frame();
  Frame({.horizontal = 1});  // row 0: 1 -> 2
  Frame({.a = true});
  Frame();
  // Row values 2, 2, 1, 1, 1: byte 1 = row 0, byte 0 = row 1, byte 2 = row 3, bytes 3 and 4 flags.
  EXPECT_THAT(params, ElementsAre(2, 2, 1, 1, 1));
  // The first five words carry the rows back. No row feeds words 5 to 9, and they come out as 105
  // to 109.
  EXPECT_THAT(written, ElementsAre(2, 2, 1, 1, 1, 105, 106, 107, 108, 109));
}

TEST_F(SettingMenusTest, ModeFourStartsFromItsDefaultsEveryTime) {
  uint8_t params[3] = {};
  // This call takes its parameter pointer in r3, unlike ModeSet, which has the mode there and the
  // pointer in r4.
  FakeAt(emu_hooks::addr::kModeSetFour).Does([&](PPCContext& c, uint8_t* b) {
    for (uint32_t k = 0; k < 3; ++k) params[k] = rex::Load8(b, uint32_t(c.r3) + k);
  });
  Open(kModeFour);
  Frame();
  Frame({.horizontal = 1});
  EXPECT_EQ(S32(kModeFour + mode_four_menu::kRowValues), 2);
  Frame({.a = true});
  Frame();
  // Row 0 was raised from its default 1 to 2; the other two bytes are the defaults 2 and 1.
  EXPECT_THAT(params, ElementsAre(2, 2, 1));
  EXPECT_THAT(Only({"OptionsSetSettingsWords"}), ElementsAre());
  // Opened again in the same fixture, so the 2 left in row 0 would still be there if the start did
  // not load the defaults.
  Open(kModeFour);
  Frame();
  EXPECT_EQ(S32(kModeFour + mode_four_menu::kRowValues), 1);
  EXPECT_EQ(S32(kModeFour + mode_four_menu::kRowValues + 4), 2);
  EXPECT_EQ(CaptionA(kModeFour), 106);
}

}  // namespace
}  // namespace game::screens::testing
