// The start operations of the start-selection menu and of the online entry menu: the level step,
// the completion award and its notice, the checks before going online with their messages, the
// one warning per run, and the match menu re-entered.
#include <gtest/gtest.h>

#include "game/assets/id_object_layout.h"
#include "guest/containers.h"
#include "scenes_test.h"

namespace game::scenes {
namespace {

using testing::ScenesTest;

// The start-selection menu is not an object of its own: it lies inside the mode-select menu, which
// lies inside the main menu, so its address is the main menu's plus two member offsets.
constexpr uint32_t kLevels = scr::kMainMenu + screens::main_menu::kModeSelectMenu + screens::mode_select_menu::kStartSelectMenu;
constexpr uint32_t kEntry = scr::kOnlineEntryMenu;

// Fixture that runs the two menus' real start operations on their real storage while their
// neighbours are replaced by fakes. A logged fake leaves one line such as
// "UiTransitionShow(T1,36)", and tests compare those lines along with the menu fields left in
// guest memory.
class MenuStartsTest : public ScenesTest {
 protected:
  // The two initialisers run first, as they set up the static menu objects that the tests then
  // poke and start. The fakes follow, so they are in place for the start calls but not for the
  // initialisers.
  void SetUp() override {
    ScenesTest::SetUp();
    Call(scenes::addr::kMainMenuInitialiser);
    Call(scenes::addr::kOnlineEntryMenuInitialiser);
    progress_ = Alloc(4);
    // 800 text slots of 8 bytes each; the text fake below picks the slot by id modulo 800.
    texts_ = Alloc(800 * 8);
    // Each entry is a log name, the address it stands at and how many arguments are printed. The
    // name is also the key into answers_, so a test sets a neighbour's return value under exactly
    // this spelling, even where the address constant is named differently, as with
    // OnlinePlayMenuRegister.
    for (const auto& [name, at, arity] : std::vector<std::tuple<const char*, uint32_t, int>>{
             {"UiMenuOpen", sh::kUiMenuOpen, 1}, {"UiMenuSetLayerAEnabled", sh::kUiMenuSetLayerAAnimated, 2},
             {"UiMenuSetLayerBEnabled", sh::kUiMenuSetLayerBAnimated, 2}, {"UiTransitionInit", sh::kUiTransitionInit, 1},
             {"UiTransitionSetParam48", sh::kUiTransitionSetParameter, 2}, {"UiTransitionShow", sh::kUiTransitionShow, 2},
             {"IdObjectVcall16", assets::addr::kIdObjectVcall16, 2}, {"AwardAchievement", sh::kAwardAchievement, 2},
             {"SpriteBlockFlag", emu_hooks::addr::kSpriteBlockFlag, 0}, {"ResultTaskInit", sh::kResultTaskInit, 1},
             {"RegistryAddChild", top_level::addr::kRegistryAddChild, 2}, {"ActiveUserIndex", sv::kActiveUserIndex, 0},
             {"IsUserReady", sv::kIsUserReady, 1}, {"UserSigninFlagsIsOne", sv::kUserSigninFlagsIsOne, 1},
             {"ActiveUserOnlineReady", sv::kActiveUserOnlineReady, 0},
             {"OnlineLobbyIsRegistered", scr::kOnlineLobbyIsRegistered, 0},
             {"UserCanUsePrivilege254", sv::kUserCanUsePrivilege254, 0},
             {"OnlineStateNotThree", sv::kOnlineStateNotThree, 0},
             {"OnlinePlayMenuRegister", scr::kOnlineMatchMenuOpen, 2}}) {
      Log(name, at, arity);
    }
    // The start operation reads its three progress counters through this pointer, so Progress()
    // can change them between calls.
    FakeAt(sh::kOptionsBytes1332).Returns(progress_);
    // Ids in missing_ yield a null pointer; others yield their slot, so id 691 gives texts_ +
    // 5528. Ids 800 apart would share a slot.
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = missing_.count(uint32_t(c.r3)) ? 0 : texts_ + 8 * uint32_t(c.r3 % 800);
    });
    for (uint32_t id : {83u, 84u, 85u}) LayString(texts_ + 8 * id, "T" + std::to_string(id));
    // Seven characters leave one byte of the 8-byte slot for the terminator; a longer text would
    // run into the slot of id 692.
    LayString(texts_ + 8 * 691, "Warn691");
    // Every word is set to all ones before the key map is constructed inside the descriptor;
    // filling afterwards would overwrite the map's own fields. The map is a real one, so the code
    // under test has to release it, which the live block count checks.
    FakeAt(assets::addr::kIdObjectDescInit).Does([this](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < assets::id_desc::kSize; i += 4) rex::Store32(b, uint32_t(c.r3) + i, 0xFFFFFFFF);
      guest::GuestMap(ctx, b, uint32_t(c.r3) + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Construct();
    });
    // The descriptor is copied at the moment of the call, because its owner tears it down before
    // the start operation returns. The result 0x77 is a recognisable id that tests look for in the
    // menu and, as 119, in the log.
    FakeAt(assets::addr::kIdObjectCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      desc_ = {rex::Load32(b, desc + assets::id_desc::kKey), rex::Load32(b, desc + assets::id_desc::kElementKey), rex::Load32(b, desc + assets::id_desc::kFlags),
               rex::Load32(b, desc + assets::id_desc::kQueueSlot), rex::Load32(b, desc + assets::id_desc::kSpace)};
      c.r3 = 0x77;
    });
    // Last column for rows 0, 1 and 2. The three values differ, so a test can tell which row the
    // menu looked up.
    rex::Store32(base(), scr::kStartSelectRowLast, 4);
    rex::Store32(base(), scr::kStartSelectRowLast + 4, 5);
    rex::Store32(base(), scr::kStartSelectRowLast + 8, 6);
  }
  // Turns addresses inside the two menus into short labels, so expected log lines do not depend on
  // the layout. Only exact matches are named; other values fall through to the base fixture's
  // form.
  std::string Arg(uint32_t v) const override {
    if (v == kLevels) return "levels";
    if (v == kLevels + screens::start_select_menu::kListTransition) return "T1";
    if (v == kLevels + screens::start_select_menu::kPromptTransition) return "T2";
    if (v == kLevels + screens::start_select_menu::kNoticeTransition) return "T3";
    if (v == kEntry) return "entry";
    if (v == kEntry + screens::online_entry_menu::kTitleTransition) return "entry.T1";
    if (v == kEntry + screens::online_entry_menu::kListTransition) return "entry.T2";
    if (v == kEntry + screens::online_entry_menu::kResultTask) return "entry.task";
    if (v == kEntry + screens::online_entry_menu::kMatchMenu) return "entry.sub";
    if (v == scenes::addr::kOnlineMessageFailureName) return "failureName";
    if (v == scenes::addr::kOnlineMessageWarningName) return "warningName";
    return ScenesTest::Arg(v);
  }
  // Stores the three progress counters as single bytes, so a value above 255 cannot be expressed
  // here.
  void Progress(uint8_t a, uint8_t b, uint8_t c) {
    rex::Store8(base(), progress_, a);
    rex::Store8(base(), progress_ + 1, b);
    rex::Store8(base(), progress_ + 2, c);
  }
  // Keeps the log lines that start with the prefix, in call order. rfind with position 0 matches
  // only at the start of the line, so an argument containing the text is not picked up.
  std::vector<std::string> Only(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
  // The word 96 bytes into the result task is a pointer to its text, so this reads through it what
  // the message would show at that moment.
  std::string TaskText() { return rex::LoadString(base(), rex::Load32(base(), kEntry + screens::online_entry_menu::kResultTask + 96)); }

  uint32_t progress_ = 0, texts_ = 0;
  // Text ids the text fake answers with null.
  std::set<uint32_t> missing_;
  // Key, element key, flags, queue slot and space of the last descriptor passed to creation, in
  // that order.
  std::vector<uint32_t> desc_;
};

TEST_F(MenuStartsTest, StartSelectLevelStepAwardAndNotice) {
  // One row of start state and its outcome: returned, load and at_run go into the menu's fields,
  // flag is the sprite fake's answer, column is the number of row 1, and a, b, c are the progress
  // counters.
  struct Case {
    const char* label;
    uint8_t returned, load, flag;
    int32_t column;
    uint8_t a, b, c, at_run;
    int32_t column_after;
    std::vector<std::string> shows;
    bool award;
  };
  // The step needs a return from a run and the sprite flag, and stops at 9. The award needs a
  // return and a progress sum of 30; the notice also needs a sum at the run's start other than 30.
  // The sum is taken in 8 bits: 200 + 200 + 142 = 542, and 542 - 512 = 30. A load request shows T2
  // instead of T1 and suppresses both step and award, even with the flag set and a sum of 30.
  const Case cases[] = {
      {"column 8 steps to 9", 1, 0, 1, 8, 1, 2, 3, 6, 9, {"UiTransitionShow(T1,36)"}, false},
      {"column 9 stays", 1, 0, 1, 9, 1, 2, 3, 6, 9, {"UiTransitionShow(T1,36)"}, false},
      {"no step without the sprite flag", 1, 0, 0, 4, 1, 2, 3, 6, 4, {"UiTransitionShow(T1,36)"}, false},
      {"no step without a run", 0, 0, 1, 4, 10, 10, 10, 6, 4, {"UiTransitionShow(T1,36)"}, false},
      {"10, 10, 10 after a run below 30: award and notice", 1, 0, 0, 4, 10, 10, 10, 29, 4,
       {"UiTransitionShow(T1,36)", "UiTransitionShow(T3,39)"}, true},
      {"10, 10, 10 again: award, no notice", 1, 0, 0, 4, 10, 10, 10, 30, 4, {"UiTransitionShow(T1,36)"}, true},
      {"a total of 30 only in 8 bits", 1, 0, 0, 4, 200, 200, 142, 0, 4, {"UiTransitionShow(T1,36)", "UiTransitionShow(T3,39)"}, true},
      {"the alternative entry", 1, 1, 1, 8, 10, 10, 10, 0, 8, {"UiTransitionShow(T2,37)"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every input is written again for each case, since the menu object is shared and the start
    // operation clears both request flags. Cursor A is 1, so row 1's number, 4 bytes into the
    // array, is the one in play.
    rex::Store32(base(), kLevels + shell::ui_menu::kCursorA, 1);
    rex::Store32(base(), kLevels + screens::start_select_menu::kRowNumbers + 4, uint32_t(c.column));
    rex::Store8(base(), kLevels + screens::start_select_menu::kRunStarted, c.returned);
    rex::Store8(base(), kLevels + screens::start_select_menu::kLoadRequested, c.load);
    rex::Store8(base(), kLevels + screens::start_select_menu::kProgressSumAtRun, c.at_run);
    answers_["SpriteBlockFlag"] = c.flag;
    Progress(c.a, c.b, c.c);
    // Counted just before the call, so that only blocks this start leaves behind would show.
    const size_t blocks = live_blocks().size();
    Call(scenes::addr::kStartSelectMenuStart, {kLevels});
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(live_blocks().size(), blocks);  // the descriptor's tree is freed
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(Only(calls, "UiTransitionShow"), c.shows);
    EXPECT_EQ(Only(calls, "AwardAchievement"), c.award ? std::vector<std::string>{"AwardAchievement(80,-1)"} : std::vector<std::string>{});
    EXPECT_EQ(int32_t(rex::Load32(base(), kLevels + screens::start_select_menu::kRowNumbers + 4)), c.column_after);
    // Cursor B takes the row's number after the step, so a step from 8 to 9 must already be
    // visible here.
    EXPECT_EQ(int32_t(rex::Load32(base(), kLevels + shell::ui_menu::kCursorB)), c.column_after);
    // 5 is row 1's entry in the last-column table laid in SetUp.
    EXPECT_EQ(rex::Load32(base(), kLevels + shell::ui_menu::kLastB), 5u);
    EXPECT_EQ(rex::Load32(base(), kLevels + shell::ui_menu::kLastA), 2u);
    EXPECT_EQ(rex::Load32(base(), kLevels + shell::ui_menu::kCursorA), 1u);
    // Both requests are consumed by the start, so opening the menu again would neither step nor
    // award a second time for the same run.
    EXPECT_EQ(rex::Load8(base(), kLevels + screens::start_select_menu::kRunStarted), 0u);
    EXPECT_EQ(rex::Load8(base(), kLevels + screens::start_select_menu::kLoadRequested), 0u);
    EXPECT_EQ(rex::Load32(base(), kLevels + screens::start_select_menu::kMarkerId), 0x77u);
    EXPECT_EQ(desc_, (std::vector<uint32_t>{0x110040, 1323, 0x10000, 16, 13}));
    EXPECT_EQ(Only(calls, "IdObjectVcall16"), std::vector<std::string>{"IdObjectVcall16(119,1)"});
    // All three transitions get their parameter on each start, including those that are not shown.
    EXPECT_EQ(Only(calls, "UiTransitionSetParam48"),
              (std::vector<std::string>{"UiTransitionSetParam48(T1,14)", "UiTransitionSetParam48(T2,14)", "UiTransitionSetParam48(T3,19)"}));
  }
}

TEST_F(MenuStartsTest, OnlineEntryChecksMessagesAndWarning) {
  // Answers with which every check passes. OnlineLobbyIsRegistered is absent because it has the
  // opposite sense: a nonzero answer is the one that refuses.
  const std::map<std::string, int64_t> all = {{"ActiveUserIndex", 0},        {"IsUserReady", 1},
                                              {"UserSigninFlagsIsOne", 1},   {"ActiveUserOnlineReady", 1},
                                              {"UserCanUsePrivilege254", 1}, {"OnlineStateNotThree", 1}};
  struct Case {
    const char* label;
    std::map<std::string, int64_t> change;
    std::string message;  // "" none
  };
  // Each case breaks a single check, so the table ties each check to its message but does not show
  // which message wins when two fail at once.
  const Case cases[] = {
      {"no active user", {{"ActiveUserIndex", -1}}, "T85"},
      {"user not ready", {{"IsUserReady", 0}}, "T85"},
      {"sign-in kind", {{"UserSigninFlagsIsOne", 0}}, "T83"},
      {"online service not ready", {{"ActiveUserOnlineReady", 0}}, "T84"},
      {"a lobby registered, privilege granted", {{"OnlineLobbyIsRegistered", 1}}, "T84"},
      {"no multiplayer privilege", {{"UserCanUsePrivilege254", 0}}, "T83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starting from the full set again undoes the previous case's change.
    answers_ = all;
    for (const auto& [k, v] : c.change) answers_[k] = v;
    Call(scenes::addr::kOnlineEntryMenuStart, {kEntry});
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(Only(calls, "RegistryAddChild"), std::vector<std::string>{"RegistryAddChild(entry.task,failureName)"});
    EXPECT_EQ(TaskText(), c.message);
    EXPECT_EQ(rex::Load32(base(), kEntry + screens::online_entry_menu::kResultTask + 116), 0u);
    // A refusal marks the menu to close once its message is done, in contrast to the warning
    // further down, which sets the stay flag.
    EXPECT_EQ(rex::Load8(base(), kEntry + screens::online_entry_menu::kCloseAfterMessage), 1u);
    EXPECT_EQ(Only(calls, "UiTransitionShow"), std::vector<std::string>{"UiTransitionShow(entry.T1,19)"});  // T2 hidden
    EXPECT_EQ(Only(calls, "OnlinePlayMenuRegister"), std::vector<std::string>{});
  }
  // First open with online state 3: the warning with text 691, and the list is still shown.
  answers_ = all;
  answers_["OnlineStateNotThree"] = 0;
  // The six refused opens above did not use up the one-time warning: the online state is still
  // unchecked when the first open passes the other checks.
  Call(scenes::addr::kOnlineEntryMenuStart, {kEntry});
  std::vector<std::string> calls = TakeCalls();
  EXPECT_EQ(Only(calls, "RegistryAddChild"), std::vector<std::string>{"RegistryAddChild(entry.task,warningName)"});
  EXPECT_EQ(TaskText(), "Warn691");
  EXPECT_EQ(rex::Load8(base(), kEntry + screens::online_entry_menu::kStayAfterMessage), 1u);
  EXPECT_EQ(Only(calls, "UiTransitionShow"), (std::vector<std::string>{"UiTransitionShow(entry.T1,19)", "UiTransitionShow(entry.T2,13)"}));
  // Never again in this run: no check, no warning.
  Call(scenes::addr::kOnlineEntryMenuStart, {kEntry});
  calls = TakeCalls();
  // The state answer is still 0, so it is the menu's own checked flag that keeps the query from
  // being made, not a changed answer.
  EXPECT_EQ(Only(calls, "OnlineStateNotThree"), std::vector<std::string>{});
  EXPECT_EQ(Only(calls, "RegistryAddChild"), std::vector<std::string>{});
  // The stay flag from the warned open is cleared by the next one, while the checked flag remains
  // set.
  EXPECT_EQ(rex::Load8(base(), kEntry + screens::online_entry_menu::kStayAfterMessage), 0u);
  EXPECT_EQ(rex::Load8(base(), kEntry + screens::online_entry_menu::kOnlineStateChecked), 1u);
}

TEST_F(MenuStartsTest, OnlineEntryWarningWithoutTextTableIsEmpty) {
  missing_ = {691};
  // OnlineStateNotThree is left without an answer, which reads as 0 and so leads to the warning.
  answers_ = {{"ActiveUserIndex", 0}, {"IsUserReady", 1}, {"UserSigninFlagsIsOne", 1}, {"ActiveUserOnlineReady", 1},
              {"UserCanUsePrivilege254", 1}};
  Call(scenes::addr::kOnlineEntryMenuStart, {kEntry});
  // A missing text does not suppress the warning: the task is still registered, only with an empty
  // string.
  EXPECT_EQ(Only(TakeCalls(), "RegistryAddChild"), std::vector<std::string>{"RegistryAddChild(entry.task,warningName)"});
  EXPECT_EQ(TaskText(), "");
  EXPECT_EQ(rex::Load32(base(), kEntry + screens::online_entry_menu::kMessageText + 16), 0u);
}

TEST_F(MenuStartsTest, OnlineEntryReentersTheMatchMenu) {
  const std::map<std::string, int64_t> all = {{"ActiveUserIndex", 0}, {"IsUserReady", 1}, {"UserSigninFlagsIsOne", 1},
                                              {"ActiveUserOnlineReady", 1}, {"UserCanUsePrivilege254", 1},
                                              {"OnlinePlayMenuRegister", 1}};
  // Rows 0 and 1 both open the match menu with mode 0; row 2 opens it with mode 1.
  for (auto [row, mode] : {std::pair{0u, 0}, std::pair{1u, 0}, std::pair{2u, 1}}) {
    answers_ = all;
    // The match menu's choice flag is what makes the entry menu go straight back into it, so it is
    // set before each start.
    rex::Store8(base(), kEntry + screens::online_entry_menu::kMatchMenu + shell::ui_menu::kChoiceTaken, 1);
    rex::Store32(base(), kEntry + shell::ui_menu::kCursorA, row);
    Call(scenes::addr::kOnlineEntryMenuStart, {kEntry});
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(Only(calls, "OnlinePlayMenuRegister"),
              std::vector<std::string>{"OnlinePlayMenuRegister(entry.sub," + std::to_string(mode) + ")"});
    EXPECT_EQ(rex::Load32(base(), kEntry + screens::online_entry_menu::kRunningChild), kEntry + screens::online_entry_menu::kMatchMenu);
    // With the match menu running as child, only the title is shown and the list stays hidden.
    EXPECT_EQ(Only(calls, "UiTransitionShow"), std::vector<std::string>{"UiTransitionShow(entry.T1,19)"});
    EXPECT_EQ(rex::Load32(base(), kEntry + shell::ui_menu::kCursorA), row);  // not reset on open
  }
  // A refused registration shows the list.
  answers_ = all;
  answers_["OnlinePlayMenuRegister"] = 0;
  Call(scenes::addr::kOnlineEntryMenuStart, {kEntry});
  // The loop left the match menu's address in this field, so zero means the refused start cleared
  // it.
  EXPECT_EQ(rex::Load32(base(), kEntry + screens::online_entry_menu::kRunningChild), 0u);
  EXPECT_EQ(Only(TakeCalls(), "UiTransitionShow").back(), "UiTransitionShow(entry.T2,13)");
}

}  // namespace
}  // namespace game::scenes
