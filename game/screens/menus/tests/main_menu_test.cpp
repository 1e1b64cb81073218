// The main menu and the main-menu scene run in the registry: rows, quitting, B, the resume at each
// start, the notice, the tasks, the pending save, and the join requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/sound/addresses.h"
#include "game/top_level/registry_layout.h"
#include "menus_test.h"

namespace game::screens::testing {
namespace {

using ::testing::ElementsAre;

// Runs the main menu, its dialogs and child menus, and the scene and join-request routines by
// calling them on emulated memory. A test seeds fields or the answers_ map, opens the menu or
// calls a routine by address, steps frames, and then reads the fields back. Calls into the rest of
// the game are appended as text to calls_, and Only picks out the named ones in the order they
// were made. Because that record keeps growing, tests clear it before the step whose calls they
// want to check. Tests that loop over several cases call TearDown and SetUp themselves, so no flag
// or registered object carries over between cases.
class MainMenuTest : public MenusTest {
 protected:
  // Both dialogs lie inside the main menu's own memory, so their addresses are offsets from kMain,
  // yet each is registered and ended as an object of its own.
  static constexpr uint32_t kQuit = kMain + main_menu::kQuitDialog;
  static constexpr uint32_t kNotice = kMain + main_menu::kNoticeDialog;
  void SetUp() override {
    MenusTest::SetUp();
    Table(addr::kSettingsStartValueMax, {3, 3, 1, 2, 1});
    task_ = Make("task");
    // The fake registers task_ as a real start would, so the menu gets a live child to hold. It
    // returns 0 when the registration is refused. The recorded number is r5, the third integer
    // argument, which tells a fresh start from a resumed one.
    FakeAt(hud::addr::kGlobalTask1598Start).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("MenuTaskBStart(" + std::to_string(c.r5) + ")");
      c.r3 = Add(task_) ? task_ : 0;
    });
  }
  void Start() {
    Open(kMain);
    Frame();
  }
  // Presses down until the cursor reaches the row, so a cursor already there gets no press. The
  // limit of eight ends the loop for a row that is never reached, such as 6. From row 0, row 7
  // takes six presses because 6 is skipped. A failed ASSERT leaves only this helper, and the
  // calling test carries on.
  void GoTo(int32_t row) {
    for (int i = 0; i < 8 && S32(kMain + shell::ui_menu::kCursorA) != row; ++i) Frame({.vertical = 1});
    ASSERT_EQ(S32(kMain + shell::ui_menu::kCursorA), row);
  }
  // Address of the child menu or task the main menu is running, 0 when there is none.
  uint32_t Child() { return rex::Load32(base(), kMain + main_menu::kRunningChild); }
  uint32_t task_ = 0;
};

TEST_F(MainMenuTest, IndexSixIsSkippedBothWays) {
  Start();
  GoTo(5);
  Frame({.vertical = 1});
  EXPECT_EQ(S32(kMain + shell::ui_menu::kCursorA), 7);
  Frame();
  EXPECT_EQ(CaptionA(kMain), 82);
  Frame({.vertical = -1});
  EXPECT_EQ(S32(kMain + shell::ui_menu::kCursorA), 5);
  EXPECT_EQ(CaptionB(kMain), 3);
}

// Answer 0 exits the game and answer 1 returns to the list. Each answer needs a fresh set-up,
// since the first pass leaves the dialog and the menu changed.
TEST_F(MainMenuTest, QuitAnswers) {
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    TearDown();
    SetUp();
    Start();
    GoTo(7);
    Frame({.a = true});
    EXPECT_EQ(U8(kMain + main_menu::kQuitDialogOpen), 1);
    // Text table entries are eight bytes apart, so this is the address of entry 661.
    EXPECT_EQ(rex::Load32(base(), kQuit + shell::result_task::kMessageText), texts_ + 8 * 661);
    EXPECT_THAT(Only({"ResultTaskFinish"}), ElementsAre("ResultTaskFinish(main.quit,0)"));
    Frame();
    EXPECT_EQ(CaptionB(kMain), 0);
    // The answer comes from the fake, so it has to be in place before the dialog is asked to end.
    // The frames that follow let the dialog leave and the menu act on the result.
    answers_["ResultTaskGetResult"] = answer;
    Call(top_level::addr::kRegistryRequestEnd, {kQuit});
    calls_.clear();
    for (int i = 0; i < 4; ++i) Frame();
    if (answer == 0) {
      // The two names that must be absent matter as much as the exit: quitting must not also take
      // the restart and scene change that B uses.
      EXPECT_THAT(Only({"RequestExit", "MachineRestart", "ScreenManagerRequestScene"}), ElementsAre("RequestExit()"));
      EXPECT_EQ(U8(kMain + main_menu::kFinished), 1);
    } else {
      EXPECT_THAT(Only({"RequestExit", "MachineRestart"}), ElementsAre());
      EXPECT_EQ(S32(kMain + shell::ui_menu::kCursorA), 7);
      EXPECT_EQ(CaptionB(kMain), 3) << "back on the list";
    }
  }
}

// The press and its effect fall in different frames. Calls from the press frame are cleared, so
// the check shows that the following frame makes these three, with the restart before the scene
// request.
TEST_F(MainMenuTest, BRestartsTheMachineForSceneOneOnceEverythingHasGone) {
  Start();
  Frame({.b = true});
  calls_.clear();
  Frame();
  EXPECT_THAT(Only({"MachineRestart", "OverlayPost", "ScreenManagerRequestScene"}),
              ElementsAre("MachineRestart()", "OverlayPostKind8(overlay)", "ScreenManagerRequestScene(1)"));
}

TEST_F(MainMenuTest, ARunningChildBlocksInput) {
  Start();
  Frame({.a = true});  // row 0: the settings menu
  EXPECT_EQ(Child(), kSettings);
  EXPECT_EQ(U8(kSettings + settings_start_menu::kUnlockSnapshot), 0) << "the settings menu's own start took the snapshot";
  calls_.clear();
  Frame({.vertical = 1});
  // The down press would have moved the cursor to row 1 if the menu still read input.
  EXPECT_EQ(S32(kMain + shell::ui_menu::kCursorA), 0);
}

// Progress 4 against a snapshot of 3 is a rise of one, which raises the notice. The start also
// puts the snapshot back to 255, so the second start, with progress still 4, stays silent.
TEST_F(MainMenuTest, TheNoticeShowsOnceAfterARunThatRaisedTheUnlockCounter) {
  rex::Store8(base(), options_ + shell::options_record::kProgress, 4);
  SetU8(kSettings + shell::ui_menu::kChoiceTaken, 1);
  SetU8(kSettings + settings_start_menu::kUnlockSnapshot, 3);
  Start();
  EXPECT_TRUE(Listed(kNotice));
  EXPECT_EQ(rex::Load32(base(), kNotice + shell::result_task::kMessageText), texts_ + 8 * 662);
  EXPECT_EQ(U8(kSettings + settings_start_menu::kUnlockSnapshot), 255);
  EXPECT_FALSE(Closing(kSettings));
  Frame();
  EXPECT_EQ(CaptionB(kMain), 0);
  // The next start after another run from elsewhere shows nothing.
  Call(top_level::addr::kRegistryRequestEnd, {kMain});
  // The notice is ended as well as the menu and both get frames to leave. Otherwise the final
  // check could still find the first notice registered.
  Call(top_level::addr::kRegistryRequestEnd, {kNotice});
  for (int i = 0; i < 4; ++i) Frame();
  SetU8(kSettings + shell::ui_menu::kChoiceTaken, 1);
  calls_.clear();
  Start();
  // The notice is initialised at this start too, so the init call does not prove it was shown.
  // Only its presence in the registry does.
  EXPECT_THAT(Only({"ResultTaskInit(main.notice)"}), ElementsAre("ResultTaskInit(main.notice)"));
  EXPECT_FALSE(Listed(kNotice));
}

// The flag belongs to the start-selection menu nested inside the mode-select menu, but the child
// that comes back is the outer menu.
TEST_F(MainMenuTest, TheModeSelectMenuIsReopenedAfterARunFromItsSubMenu) {
  SetU8(kModeSelect + mode_select_menu::kStartSelectMenu + shell::ui_menu::kChoiceTaken, 1);
  Start();
  EXPECT_EQ(Child(), kModeSelect);
}

// When the user is online ready, the entry menu returns and the match menu's value 5 is kept.
// Otherwise no child runs and the value goes back to 2.
TEST_F(MainMenuTest, TheOnlineEntryMenuIsReopenedOrReset) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready);
    TearDown();
    SetUp();
    answers_["ActiveUserOnlineReady"] = ready;
    SetU8(kMatch + shell::ui_menu::kChoiceTaken, 1);
    SetS32(kMatch + online_match_menu::kRowValues, 5);
    Start();
    EXPECT_EQ(Child(), ready ? kEntry : 0u);
    EXPECT_EQ(Closing(kMatch), ready);
    EXPECT_EQ(S32(kMatch + online_match_menu::kRowValues), ready ? 5 : 2);
  }
}

TEST_F(MainMenuTest, TheRowFiveTaskIsResumedAtTheNextStart) {
  Start();
  GoTo(5);
  Frame({.a = true});
  // The argument is 1 when the row is chosen and 0 when the next start resumes the task.
  EXPECT_THAT(Only({"MenuTaskBStart"}), ElementsAre("MenuTaskBStart(1)"));
  ASSERT_EQ(Child(), task_);
  Call(top_level::addr::kRegistryRequestEnd, {kMain});
  for (int i = 0; i < 3; ++i) Frame();
  // Ending the menu while the task is still its child leaves this flag behind. The next start uses
  // it up, so the task is resumed once.
  EXPECT_EQ(U8(kMain + main_menu::kResumeRow5), 1);
  calls_.clear();
  Start();
  EXPECT_THAT(Only({"MenuTaskBStart"}), ElementsAre("MenuTaskBStart(0)"));
  EXPECT_EQ(U8(kMain + main_menu::kResumeRow5), 0);
}

TEST_F(MainMenuTest, APendingSaveIsDoneByTheNextStart) {
  answers_["InputPlayerPad"] = 3;
  Call(addr::kSetProfileSavePending, {1});
  EXPECT_EQ(U8(addr::kProfileSavePending), 1);
  Start();
  // The second argument is the pad number that InputPlayerPad answered.
  EXPECT_THAT(Only({"OptionsSave"}), ElementsAre("OptionsSave(1,3)"));
  EXPECT_EQ(U8(addr::kProfileSavePending), 0);
}

// ---- The main-menu scene and the join requests ----

TEST_F(MainMenuTest, SceneEnterOverQueuedJoinRequests) {
  // Four answers describe the waiting request; expected lists the calls in order, and menu tells
  // whether the main menu gets registered.
  struct Case {
    const char* name;
    bool queued, for_active, privilege, lobby;
    std::vector<std::string> expected;
    bool menu;
  };
  // A request for the active user leads to scene 4 only with the privilege and no lobby running.
  // If either condition fails the request is popped and the menu opens as usual. A request for
  // someone else restarts the machine instead.
  const Case cases[] = {
      {"none", false, false, false, false, {}, true},
      {"for the active user", true, true, true, false, {"ScreenManagerRequestScene(4)"}, false},
      {"lobby running", true, true, true, true, {"JoinRequestPop()"}, true},
      {"no privilege", true, true, false, false, {"JoinRequestPop()"}, true},
      {"another user", true, false, true, false,
       {"MachineTaskSetSuspended(1)", "MachineRestart()", "StateRecordReset()", "ScreenManagerRequestScene(0)",
        "ScreenManagerRequestScreen(2)"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    answers_["ActiveUserIndex"] = 1;
    // Answers are keyed by argument here: -1 covers a request for anyone, and 1 is the active user
    // set above.
    answers_["JoinRequestPendingFor(-1)"] = c.queued;
    answers_["JoinRequestPendingFor(1)"] = c.for_active;
    answers_["UserCanUsePrivilege254"] = c.privilege;
    answers_["OnlineLobbyIsRegistered"] = c.lobby;
    Call(addr::kSetProfileSavePending, {1});
    Call(addr::kMainMenuSceneEnter);
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(Only({"JoinRequestPop", "ScreenManagerRequest", "MachineRestart", "MachineTaskSetSuspended", "StateRecordReset"}),
              c.expected);
    EXPECT_EQ(Listed(kMain), c.menu);
    // With no menu there is no menu start to carry out the pending save, so entering the scene has
    // to do it.
    if (!c.menu) {
      EXPECT_THAT(Only({"OptionsSave", "OverlayPostKind1"}), ElementsAre("OptionsSave(1,0)", "OverlayPostKind1(overlay)"));
      EXPECT_EQ(U8(addr::kProfileSavePending), 0);
    }
  }
}

TEST_F(MainMenuTest, JoinHandlerActsOnlyOnScreenThirteenForTheActiveUser) {
  answers_["ActiveUserIndex"] = 0;
  // Without an argument in the key, this answer serves every user index the handler asks about.
  answers_["JoinRequestPendingFor"] = 1;
  answers_["UserCanUsePrivilege254"] = 1;
  SetS32(addr::kScreenManager + manager::kScreen, 12);
  Call(addr::kJoinRequestHandler, {0, 0});
  EXPECT_THAT(Only({"ScreenManagerRequest", "JoinRequestPop"}), ElementsAre());
  SetS32(addr::kScreenManager + manager::kScreen, 13);
  Call(addr::kJoinRequestHandler, {0, 0});
  EXPECT_THAT(Only({"ScreenManagerRequest", "JoinRequestPop"}), ElementsAre("ScreenManagerRequestScene(4)"));
  answers_["OnlineLobbyIsRegistered"] = 1;
  // Needed because the scene request from the previous call is still in the record.
  calls_.clear();
  Call(addr::kJoinRequestHandler, {0, 0});
  EXPECT_THAT(Only({"ScreenManagerRequest", "JoinRequestPop"}), ElementsAre("JoinRequestPop()"));
  answers_["JoinRequestPendingFor"] = 0;
  calls_.clear();
  Call(addr::kJoinRequestHandler, {0, 0});
  EXPECT_THAT(Only({"ScreenManagerRequest"}), ElementsAre("ScreenManagerRequestScene(0)", "ScreenManagerRequestScreen(2)"));
}

// Exit returns 0 to be called again while the save job is busy, and keeps its subscriptions until
// then. Once the job is idle it drops both and returns 1.
TEST_F(MainMenuTest, JoinSubscribeExitWaitsForTheSaveJob) {
  answers_["OptionsContentTaskIdle"] = 0;
  Call(addr::kJoinSubscribeExit);
  EXPECT_EQ(Result(), 0u);
  EXPECT_THAT(Only({"BroadcastUnsubscribe"}), ElementsAre());
  answers_["OptionsContentTaskIdle"] = 1;
  Call(addr::kJoinSubscribeExit);
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Only({"BroadcastUnsubscribe"}).size(), 2u);
}

// The shell's task is the credits roll: the screen waits while it is registered, goes on to screen 12
// once it has left or a join request waits, and its exit ends the roll and stops the music.
TEST_F(MainMenuTest, TheShellTaskScreenWaitsForTheCreditsRoll) {
  const uint32_t roll = shell::addr::kCreditsRoll;
  // This fake keeps its own list of calls, which clearing calls_ does not touch. The count of one
  // at the end therefore covers the whole test: neither the updates nor the roll's start stopped
  // the music.
  auto& music = FakeAt(sound::addr::kSoundStreamStop);
  auto update = [this] {
    calls_.clear();
    Call(addr::kShellTaskScreenUpdate);
    EXPECT_EQ(Result(), 0u);
    return Only({"ScreenManagerRequest"});
  };
  answers_["JoinRequestPendingFor(-1)"] = 0;
  EXPECT_THAT(update(), ElementsAre("ScreenManagerRequestScreen(12)")) << "no roll registered";
  Call(shell::addr::kCreditsRollStart, {0});
  ASSERT_EQ(Result(), roll);
  EXPECT_THAT(update(), ElementsAre()) << "the roll runs";
  answers_["JoinRequestPendingFor(-1)"] = 1;
  EXPECT_THAT(update(), ElementsAre("ScreenManagerRequestScreen(12)")) << "a join request waits";

  calls_.clear();
  Call(addr::kShellTaskScreenExit);
  EXPECT_EQ(Result(), 1u);
  // No frame runs after the exit, so the end is still only a request noted in the roll's object.
  EXPECT_EQ(S32(roll + top_level::registry_object::kPendingRequest), top_level::kReqEnd) << "the roll is asked to end";
  EXPECT_THAT(Only({"MachineTaskSetSuspended", "OverlayPostKind"}),
              ElementsAre("MachineTaskSetSuspended(1)", "OverlayPostKind8(overlay)"));
  ASSERT_EQ(music.count(), 1u);
  EXPECT_EQ(music.calls()[0].r3, 0u);
}

// Every field is first set away from its reset value, so a reset that skipped one would show. Not
// all of them go to zero: the match menu's cursor returns to row 7 and its mode byte to 1.
TEST_F(MainMenuTest, MainMenuResetRestoresTheRememberedState) {
  SetU8(kMain + main_menu::kResumeRow3, 1);
  SetU8(addr::kProfileSavePending, 1);
  SetS32(kMain + shell::ui_menu::kCursorA, 5);
  SetS32(kEntry + shell::ui_menu::kCursorA, 2);
  SetS32(kMatch + shell::ui_menu::kCursorA, 3);
  SetU8(kMatch + online_match_menu::kModeByte, 0);
  rex::Store32(base(), kEntry + online_entry_menu::kRunningChild, kMatch);
  Call(addr::kMainMenuReset);
  EXPECT_EQ(U8(kMain + main_menu::kResumeRow3), 0);
  EXPECT_EQ(U8(addr::kProfileSavePending), 0);
  EXPECT_EQ(U8(kSettings + settings_start_menu::kUnlockSnapshot), 255);
  EXPECT_EQ(S32(kMain + shell::ui_menu::kCursorA), 0);
  EXPECT_EQ(S32(kEntry + shell::ui_menu::kCursorA), 0);
  EXPECT_EQ(S32(kMatch + shell::ui_menu::kCursorA), 7);
  EXPECT_EQ(U8(kMatch + online_match_menu::kModeByte), 1);
  // Row values are four bytes each, so offset 8 is row 2.
  EXPECT_EQ(S32(kMatch + online_match_menu::kRowValues + 8), 6);
  EXPECT_EQ(rex::Load32(base(), kEntry + online_entry_menu::kRunningChild), 0u);
}

}  // namespace
}  // namespace game::screens::testing
