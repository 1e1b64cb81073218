// The online entry and online match menus run in the registry, and the match-settings fill.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menus_test.h"

namespace game::screens::testing {
namespace {

using ::testing::ElementsAre;

// Most tests lay the entry menu on a row, press A to run the match menu as its child, and then
// check row values, ranges and captions in guest memory. The online conditions are scripted
// through answers_, which gives the faked functions their results and can change between frames. A
// match menu opened in a mode other than its stored mode byte gets new row values, so tests set
// that byte first to choose between a refill and kept values. The last test calls the settings
// fill directly, without running either menu.
class OnlineMenusTest : public MenusTest {
 protected:
  static constexpr uint32_t kEntryList = kEntry + online_entry_menu::kListTransition;
  static constexpr uint32_t kDialog = kEntry + online_entry_menu::kResultTask;
  void SetUp() override {
    MenusTest::SetUp();
    // One maximum for each of the seven value rows. Row 0 uses 5 in mode 1 and 6 in mode 0; row 1
    // ignores its 8, because its limit follows row 0.
    Table(addr::kOnlineMatchValueMax, {5, 8, 6, 3, 1, 2, 1});
    settings_ = Alloc(64);
    answers_["RegistryAddChild"] = 1;
  }
  // The entry menu as its start operation leaves it: list shown on a row.
  void LayEntry(int32_t row) {
    // All of this is written before Open. The frame at the end has no input, so the caller's next
    // Frame is the first one in which the menu sees a button.
    SetS32(kEntry + shell::ui_menu::kCursorA, row);
    SetS32(kEntry + shell::ui_menu::kLastA, 2);
    SetU8(kEntry + shell::ui_menu::kWrapA, 1);
    layers_alive_.insert(kEntry);
    shown_.insert(kEntry + online_entry_menu::kTitleTransition);
    shown_.insert(kEntryList);
    Open(kEntry);
    Frame();
  }
  int32_t Value(uint32_t row) { return S32(kMatch + online_match_menu::kRowValues + 4 * row); }
  void SetValues(std::initializer_list<int32_t> v) { Table(kMatch + online_match_menu::kRowValues, v); }
  // Returns ints so that the bytes compare directly with the expected lists and print as numbers
  // when they differ.
  std::vector<int> Bytes(uint32_t at, uint32_t n) {
    std::vector<int> out;
    for (uint32_t k = 0; k < n; ++k) out.push_back(U8(settings_ + at + k));
    return out;
  }
  uint32_t settings_ = 0;
};

TEST_F(OnlineMenusTest, MatchMenuOpensOnTheStartRowAndAStartsTheMatch) {
  // The stored mode must differ from the one row 1 opens, or the menu would keep its old values
  // instead of filling in 7 and 8.
  SetU8(kMatch + online_match_menu::kModeByte, 1);
  LayEntry(1);
  Frame({.a = true});  // row 1: the match menu in mode 0
  EXPECT_EQ(rex::Load32(base(), kEntry + online_entry_menu::kRunningChild), kMatch);
  EXPECT_EQ(U8(kMatch + online_match_menu::kModeByte), 0);
  EXPECT_EQ(Value(0), 7);
  EXPECT_EQ(Value(1), 8);
  Frame();
  // Rows 0 to 6 hold values, so 7 is the start row, and its horizontal range is 0 because it has
  // nothing to change.
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kCursorA), 7);
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kLastB), 0);
  // In mode 0 row 1 can't be selected; its value is still kept at row 0 plus one, here 7 + 1 = 8.
  EXPECT_EQ(U8(kMatch + online_match_menu::kRowDisabled + 1), 1);
  EXPECT_EQ(CaptionA(kMatch), 127);
  calls_.clear();
  Frame({.a = true});
  Frame();
  EXPECT_THAT(Only({"UiSoundConfirm", "ScreenManagerRequestScene"}),
              ElementsAre("UiSoundConfirm()", "ScreenManagerRequestScene(4)"));
  EXPECT_TRUE(Closing(kMatch));
}

TEST_F(OnlineMenusTest, AOnAValueRowMovesToTheStartRow) {
  SetU8(kMatch + online_match_menu::kModeByte, 1);
  LayEntry(2);
  Frame({.a = true});  // mode 1: values 2, 0, 6, ...
  Frame();
  // The cursor opens on row 7, the last one, so a single step down lands on row 0.
  Frame({.vertical = 1});  // wraps to row 0
  ASSERT_EQ(S32(kMatch + shell::ui_menu::kCursorA), 0);
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kLastB), 5) << "mode 1 takes the table's range";
  calls_.clear();
  Frame({.a = true});
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kCursorA), 7);
  EXPECT_EQ(U8(kMatch + online_match_menu::kFinished), 0);
  // The missing UiMenuEndLayers shows that A here only moved the cursor and did not begin to close
  // the menu.
  EXPECT_THAT(Only({"UiSoundConfirm", "UiMenuEndLayers"}), ElementsAre("UiSoundConfirm()"));
}

TEST_F(OnlineMenusTest, RowOneIsBoundByRowZero) {
  SetU8(kMatch + online_match_menu::kModeByte, 0);
  SetValues({3, 3, 0, 0, 0, 0, 0});
  LayEntry(2);  // mode 1: the values change
  SetValues({3, 3, 0, 0, 0, 0, 0});
  Frame({.a = true});
  // Opening in mode 1 replaced the values during the A frame, so these have to be written again
  // afterwards; this is the set the steps below work on.
  SetValues({3, 3, 0, 0, 0, 0, 0});
  Frame();
  Frame({.vertical = 1});  // row 0
  // The first step takes row 0 from 3 to 2, where row 1 may still be 3. The second takes it to 1,
  // so the limit becomes 2 and row 1 drops from 3 to 2 without being visited.
  Frame({.horizontal = -1});
  Frame({.horizontal = -1});
  EXPECT_EQ(Value(0), 1);
  EXPECT_EQ(Value(1), 2) << "row 1 is cut to row 0 + 1 at once";
  Frame({.vertical = 1});
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kCursorA), 1);
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kLastB), 2) << "row 1's range comes from row 0, not the table";
}

TEST_F(OnlineMenusTest, ModeZeroWidensTheRangeAndOnlineStateThreeLocksRowZero) {
  SetU8(kMatch + online_match_menu::kModeByte, 1);
  LayEntry(1);
  Frame({.a = true});  // mode 0
  Frame();
  Frame({.vertical = 1});
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kLastB), 6) << "table 5, plus one in mode 0";
  // The answer changes while the cursor is on row 0. The cursor then leaves and comes back,
  // because the checks concern the state on entering the row: value, cursor and range are all 0.
  answers_["OnlineStateNotThree"] = 0;
  Frame({.vertical = -1});
  Frame({.vertical = 1});  // onto row 0 again
  EXPECT_EQ(Value(0), 0);
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kCursorB), 0);
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kLastB), 0);
  EXPECT_EQ(CaptionA(kMatch), 691);
}

TEST_F(OnlineMenusTest, OpeningAgainInTheSameModeKeepsTheValuesButLocksRowZero) {
  SetU8(kMatch + online_match_menu::kModeByte, 0);
  SetValues({4, 1, 2, 3, 1, 1, 1});
  answers_["OnlineStateNotThree"] = 0;
  // The requested mode equals the stored byte, so nothing is refilled and row 3 keeps its 3. Row 0
  // is still forced from 4 to 0 by the online state.
  Call(addr::kOnlineMatchMenuOpen, {kMatch, 0});
  EXPECT_EQ(Value(0), 0);
  EXPECT_EQ(Value(3), 3);
}

TEST_F(OnlineMenusTest, LosingReadinessEndsTheMatchMenuAndClosesAfterTheMessage) {
  LayEntry(1);
  Frame({.a = true});
  Frame();
  ASSERT_EQ(rex::Load32(base(), kEntry + online_entry_menu::kRunningChild), kMatch);
  // Readiness is lost while the child is running, so one frame has to end the child, set the close
  // flag and bring up the message.
  answers_["ActiveUserOnlineReady"] = 0;
  calls_.clear();
  Frame();
  EXPECT_EQ(rex::Load32(base(), kEntry + online_entry_menu::kRunningChild), 0u);
  EXPECT_EQ(U8(kEntry + online_entry_menu::kCloseAfterMessage), 1);
  // Texts lie eight bytes apart in the test's table, so this is the address of text 668.
  EXPECT_EQ(rex::Load32(base(), kDialog + shell::result_task::kMessageText), texts_ + 8 * 668);
  EXPECT_TRUE(Listed(kDialog));
  Frame();
  EXPECT_EQ(U8(kEntry + online_entry_menu::kFinished), 0) << "the menu stays while the message is up";
  EXPECT_EQ(CaptionB(kEntry), 0);
  // Ends the message task directly, in place of a player dismissing it. The frames after it let
  // the task leave the registry and the menu notice that.
  Call(top_level::addr::kRegistryRequestEnd, {kDialog});
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(U8(kEntry + online_entry_menu::kFinished), 1);
  EXPECT_FALSE(Closing(kEntry));
}

TEST_F(OnlineMenusTest, ABusyLobbyShowsNoMessageAndTheMenuClosesNextFrame) {
  LayEntry(0);
  answers_["ActiveUserOnlineReady"] = 0;
  // The busy lobby is what suppresses the message; without it the same loss of readiness lists the
  // dialog, as in the test before.
  answers_["OnlineLobbyBusy"] = 1;
  Frame();
  EXPECT_FALSE(Listed(kDialog));
  Frame();
  EXPECT_EQ(U8(kEntry + online_entry_menu::kFinished), 1);
}

TEST_F(OnlineMenusTest, TheSystemViewButtonTakesTheFrame) {
  LayEntry(1);
  calls_.clear();
  Frame({.a = true, .pressing = 0x80});
  // InputPlayerPressedA is in the filter but not in the expected list, so the A pressed in the
  // same frame is not even read.
  EXPECT_THAT(Only({"UiSoundConfirm", "RequestSystemUiType6", "InputPlayerPressedA"}),
              ElementsAre("UiSoundConfirm()", "RequestSystemUiType6()"));
  EXPECT_EQ(rex::Load32(base(), kEntry + online_entry_menu::kRunningChild), 0u);
}

TEST_F(OnlineMenusTest, RowZeroLeavesForTheOnlineScene) {
  LayEntry(0);
  Frame({.a = true});
  // Cleared after the press, so the scene request is shown to come from the following frame.
  calls_.clear();
  Frame();
  EXPECT_THAT(Only({"ScreenManagerRequestScene"}), ElementsAre("ScreenManagerRequestScene(4)"));
}

TEST_F(OnlineMenusTest, TheEndEmptiesALongMessageInPlace) {
  guest::GuestString text(ctx, base(), kEntry + online_entry_menu::kMessageText);
  text.Construct();
  // The text is too long for the string's in-place buffer, so the first word of the string holds a
  // heap address, which is read next.
  text.Assign("a message longer than fifteen");
  const uint32_t heap = rex::Load32(base(), kEntry + online_entry_menu::kMessageText);
  Call(addr::kOnlineEntryMenuEnd, {kEntry});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(text.size(), 0u);
  // The end keeps the allocation: the address is unchanged and only the first character there
  // becomes zero, which leaves an empty string.
  EXPECT_EQ(rex::Load32(base(), kEntry + online_entry_menu::kMessageText), heap);
  EXPECT_EQ(U8(heap), 0);
}

// The fill: the entry row chosen, a pending join request and the match menu's values.
TEST_F(OnlineMenusTest, MatchSettingsFill) {
  // The row, the two conditions and the menu values go in; the other members are the bytes
  // expected out. entry_two and entry_zero are the flags for having chosen row 2 or row 0.
  struct Case {
    const char* name;
    int32_t row;
    bool join, state_three;
    std::vector<int32_t> values;
    std::vector<int> head, group1, group2, group3;
    int entry_two, entry_zero;
  };
  // The output when the menu values are not used. The join request and row 0 cases share it,
  // although their menu values differ.
  const std::vector<int> head{0, 4, 0, 0}, g1{2, 6, 0, 0, 0, 0, 0, 0}, g2(8, 0), g3{6, 6, 2, 1, 2, 1, 0, 0};
  // Row 1 puts its values in group 2: row 0 at 7 becomes 0 and rows 2 to 6 follow as 3, 1, 0, 2,
  // 1. Row 2 uses group 1 and cuts rows 2 to 6 to the table's maxima, so 9, 2, 5, 0, 1 becomes 6,
  // 2, 1, 0, 1; its head holds 8 and 7 for rows 1 and 0 at 7 and 6. In online state 3 the sevens
  // appear nowhere.
  const Case cases[] = {
      {"join request", 2, true, false, {6, 7, 1, 1, 1, 1, 1}, head, g1, g2, g3, 0, 0},
      {"row 0", 0, false, false, {1, 1, 1, 1, 1, 1, 1}, head, g1, g2, g3, 0, 1},
      {"row 1, row 0 at 7", 1, false, false, {7, 8, 3, 1, 0, 2, 1}, head, g1, {0, 3, 1, 0, 2, 1, 0, 0}, {6, 3, 1, 0, 2, 1, 0, 0}, 0, 0},
      {"row 2 at 6 and 7", 2, false, false, {6, 7, 9, 2, 5, 0, 1}, {0, 8, 0, 7}, {6, 6, 2, 1, 0, 1, 0, 0}, g2, g3, 1, 0},
      {"online state 3", 1, false, true, {7, 7, 7, 7, 7, 7, 7}, {0, 2, 0, 0}, {0, 6, 0, 0, 0, 0, 0, 0}, g2, {0, 6, 2, 1, 2, 1, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fills the whole record with a value that no case expects, so a byte the fill leaves
    // unwritten shows up in the comparison.
    for (uint32_t k = 0; k < match_settings::kSize; ++k) SetU8(settings_ + k, 0xEE);
    answers_["JoinRequestPendingFor"] = c.join;
    // The faked function answers whether the state is not three, hence the inversion. Both answers
    // are set in every case because they would otherwise carry over from the last one.
    answers_["OnlineStateNotThree"] = !c.state_three;
    SetS32(kEntry + shell::ui_menu::kCursorA, c.row);
    uint32_t r = 0;
    for (int32_t v : c.values) SetS32(kMatch + online_match_menu::kRowValues + 4 * r++, v);
    Call(addr::kMatchSettingsFill, {settings_});
    EXPECT_EQ(Bytes(match_settings::kHead, 4), c.head);
    EXPECT_EQ(Bytes(match_settings::kGroup1, 8), c.group1);
    EXPECT_EQ(Bytes(match_settings::kGroup2, 8), c.group2);
    EXPECT_EQ(Bytes(match_settings::kGroup3, 8), c.group3);
    // Six bytes in a row: the row 2 flag first, the join flag at offset 3 and the row 0 flag at
    // offset 4, with zeros between them.
    EXPECT_EQ(Bytes(match_settings::kEntryRowTwo, 6), (std::vector<int>{c.entry_two, 0, 0, c.join ? 1 : 0, c.entry_zero, 0}));
  }
}

}  // namespace
}  // namespace game::screens::testing
