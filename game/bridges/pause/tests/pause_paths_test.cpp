// The pause controller on the real registry under a race task: its start and stop, and the state
// machine's paths over registry updates (pause and resume, restart, rewind, quit, a finished race with
// its save and upload, the upload's failure and cancel, no sign-in, the exit mode), with the menu,
// the dialog and the caption strip registered as its children.
#include <gtest/gtest.h>

#include <algorithm>

#include "guest/startup.h"
#include "pause_test.h"

namespace game::bridges::testing {
namespace {

// Hosts the controller under a scripted race task, because these tests follow whole paths through
// the real registry and not single steps. The start call is made from inside the race's own
// update, and the controller then has race_ as its parent.
class PausePathsTest : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    // The dialog's and the caption strip's classes: the registry fixture's scripted steps.
    const uint32_t proto = Make("proto");
    // The first word of a made object is its class's table, so this is the address of the scripted
    // steps that the loop copies.
    const uint32_t steps = rex::Load32(base(), proto);
    for (uint32_t table : {shell::addr::kResultTaskVtable, shell::addr::kUiLayerVtableB}) {
      // Seven slots are filled from six: slots 0 to 5 copy their own entry, and slot 6 takes slot
      // 5's again through the min.
      for (uint32_t slot = 0; slot < 7; ++slot) rex::Store32(base(), table + 4 * slot, rex::Load32(base(), steps + 4 * std::min(slot, 5u)));
    }
    scripts_[kDialog].update = false;
    scripts_[kLayer].update = false;
    race_ = Made("race");
    // This runs at the race's scripted steps, so the log's last line is tested to pick out the
    // update step. The request is cleared before the call, so one request makes one start, and the
    // result is kept because later calls replace what Result() returns.
    scripts_[race_].on_step = [this] {
      if (start_pending_ && !log_.empty() && log_.back() == "update race") {
        start_pending_ = false;
        Call(addr::kPauseControllerStart);
        start_result_ = uint32_t(Result());
      }
    };
    // The quit path posts this word, so 77 comes back in the log as OverlayPostKind8(77).
    LayWords(addr::kPauseQuitOverlayWord, {77});
  }

  // Registers the controller under the race task and runs it until it watches.
  void StartController() {
    // The start waits for an update of the race, so up to three updates are allowed for the
    // controller to be listed. A result of 1 means accepted, and the extra update checks that it
    // stays listed. A failed ASSERT leaves only this helper, not the test that called it.
    start_pending_ = true;
    for (int i = 0; i < 3 && !Listed(kC); ++i) Frame();
    ASSERT_EQ(start_result_, 1u);
    Frame();
    ASSERT_TRUE(Listed(kC));
  }
  bool Listed(uint32_t object) {
    Call(top_level::addr::kRegistryContains, {object});
    return (Result() & 0xFF) != 0;
  }
  // Runs updates until the state is `state`, at most `limit`; the states passed on the way.
  std::vector<int32_t> RunUntil(int32_t state, int limit = 20) {
    // Each entry is the state at the end of an update that changed it, so states passed through
    // within one update do not show. When the state is already right no update runs and the list
    // is empty, which callers using front() or back() must rule out.
    std::vector<int32_t> seen;
    for (int i = 0; i < limit && State() != state; ++i) {
      const int32_t before = State();
      Frame();
      if (State() != before) seen.push_back(State());
    }
    EXPECT_EQ(State(), state);
    return seen;
  }
  // Pauses with Start in a running race and closes the menu on a position (closing byte set).
  void PauseAndChoose(int32_t position, bool taken = true) {
    // Player 0 presses Start: an answer of 0 names that player, while -1 means nobody. The key
    // with its arguments wins over the fixture's plain InputPlayerPressing answer of -1, and
    // erasing it brings that -1 back, so the press lasts a single update.
    answers_["BridgeTestPhase21Or22"] = 1;
    answers_["InputPlayerPressing(512,0)"] = 0;
    Frame();
    answers_.erase("InputPlayerPressing(512,0)");
    answers_["BridgeTestPhase21Or22"] = 0;
    // The update above has already moved state 0 to 1, so at least one more change follows and
    // back() has an entry.
    ASSERT_EQ(RunUntil(pause_controller::kMenuRunning).back(), pause_controller::kMenuRunning);
    Frame();
    ASSERT_TRUE(Listed(kMenu));
    // The choice is written straight into the menu's memory, since the menu's input step is a fake
    // here. Position 5 leads to the restart question, 7 to the quit question and 8 to the rewind;
    // position 0 with nothing taken resumes.
    rex::Store32(base(), kMenu + shell::ui_menu::kCursorA, uint32_t(position));
    rex::Store8(base(), kMenu + shell::ui_menu::kChoiceTaken, taken ? 1 : 0);
    rex::Store8(base(), kMenu + pause_menu::kConfirmed, taken ? 1 : 0);
    answers_["UiTransitionIsIdle(title)"] = 1;  // the menu has closed
  }
  // Compares whole log lines, arguments included, so MachineTaskSetPaused(1) and
  // MachineTaskSetPaused(0) are counted apart. The count runs from the last time calls_ was
  // cleared.
  size_t Count(const std::string& call) const { return size_t(std::count(calls_.begin(), calls_.end(), call)); }

  uint32_t race_ = 0;
  bool start_pending_ = false;
  // 1 after an accepted start, 0 after a refused one.
  uint32_t start_result_ = 0;
};

TEST_F(PausePathsTest, ConstructionAndExitFreeTheMaps) {
  // The fixture has already built the controller, so this count includes its five maps.
  const size_t blocks = live_blocks().size();
  Call(addr::kPauseControllerDestruct, {kC});
  EXPECT_EQ(live_blocks().size(), blocks - 5) << "five transition maps";
  EXPECT_EQ(rex::Load32(base(), kMenu), addr::kPauseMenuVtable);
  // Taking over the exit registration lets the test read the address that was registered and call
  // it itself below.
  auto& at_exit = FakeAt(guest::kRegisterAtExit);
  // Building again at the same address brings the five blocks back, so the total must equal the
  // first count.
  Call(addr::kPauseControllerInitialiser);
  EXPECT_EQ(live_blocks().size(), blocks);
  ASSERT_EQ(at_exit.count(), 1u);
  EXPECT_EQ(uint32_t(at_exit.calls()[0].r3), addr::kPauseControllerExitThunk);
  EXPECT_EQ(rex::Load32(base(), kC), addr::kPauseControllerVtable);
  EXPECT_EQ(rex::Load32(base(), kDialog), shell::addr::kResultTaskVtable);
  EXPECT_EQ(rex::Load32(base(), kLayer), shell::addr::kUiLayerVtableB);
  Call(addr::kPauseControllerExitThunk);
  EXPECT_EQ(live_blocks().size(), blocks - 5);
}

TEST_F(PausePathsTest, StartTwiceIsRefusedAndTheRunningControllerKeepsItsState) {
  StartController();
  EXPECT_EQ(rex::Load32(base(), kC + top_level::registry_object::kParent), race_);
  // State 5 stays put while GlobalTaskFD80Alive answers 1, so finding 5 after the second start
  // shows that this start did not reset the state.
  SetField(pause_controller::kState, 5);
  answers_["GlobalTaskFD80Alive"] = 1;
  start_pending_ = true;
  Frame();
  EXPECT_EQ(start_result_, 0u);
  EXPECT_EQ(State(), 5);
}

TEST_F(PausePathsTest, PauseAndResumeReleasesTheMachineOnUpdateNPlusNine) {
  StartController();
  PauseAndChoose(0, false);
  EXPECT_EQ(Count("MachineTaskSetPaused(1)"), 1u);
  EXPECT_EQ(rex::Load32(base(), kMenu + pause_menu::kPlayerMode), 0u);
  EXPECT_EQ(RunUntil(pause_controller::kResume), (std::vector<int32_t>{pause_controller::kResume}));
  // Update n runs state 12; the countdown reaches 0 in update n + 9.
  for (int update = 0; update < 9; ++update) {
    Frame();
    EXPECT_EQ(Count("MachineTaskSetPaused(0)"), 0u) << "update n + " << update;
  }
  // The loop covered updates n to n + 8, so this one is update n + 9; the release and the return
  // to watching are both expected in it.
  Frame();
  EXPECT_EQ(Count("MachineTaskSetPaused(0)"), 1u);
  EXPECT_EQ(State(), pause_controller::kWatching);
  EXPECT_FALSE(Listed(kMenu));
}

TEST_F(PausePathsTest, RestartAfterTheQuestion) {
  StartController();
  PauseAndChoose(5);
  // -1 stands for no answer yet, which holds state 15 so that the open question can be looked at.
  answers_["ResultTaskGetResult"] = -1;
  EXPECT_EQ(RunUntil(15), (std::vector<int32_t>{14, 15}));
  EXPECT_TRUE(Listed(kDialog));
  EXPECT_EQ(rex::Load32(base(), kDialog + shell::result_task::kMessageText), Text(664));
  EXPECT_EQ(Count("ResultTaskFinish(dialog,0)"), 1u) << "the pre-set answer";
  EXPECT_TRUE(Listed(kLayer));
  // 0 confirms, and the path goes on through 16 and the countdown of 17. The machine is released
  // once, at that countdown's end.
  answers_["ResultTaskGetResult"] = 0;
  scripts_[kDialog].update = true;
  EXPECT_EQ(RunUntil(pause_controller::kWatching), (std::vector<int32_t>{16, 17, 18, 0}));
  EXPECT_EQ(Count("ModeSetFlagB"), 1u);
  EXPECT_EQ(Count("MachineTaskSetPaused(0)"), 1u);
}

TEST_F(PausePathsTest, RewindUntilALeaves) {
  StartController();
  PauseAndChoose(8);
  answers_["BridgeTestPhase22Ready"] = 1;
  EXPECT_EQ(RunUntil(20), (std::vector<int32_t>{19, 20}));
  Frame();
  EXPECT_EQ(State(), 20) << "the intro runs";
  // State 20 waits for this answer; with 1 the picture's intro counts as over and the next update
  // enters 21.
  answers_["IdObjectVcall13"] = 1;
  Frame();
  EXPECT_EQ(State(), 21);
  EXPECT_EQ(Field(pause_controller::kPictureKind), 2);
  // Player 0 presses A, which ends the browsing, switches the picture from kind 2 to kind 6 and
  // resumes.
  answers_["InputPlayerPressedA"] = 0;
  Frame();
  EXPECT_EQ(State(), pause_controller::kResume);
  EXPECT_EQ(Field(pause_controller::kPictureKind), 6);
  EXPECT_EQ(Count("RewindBrowseEnd"), 1u);
  answers_["InputPlayerPressedA"] = -1;
  RunUntil(pause_controller::kWatching);
}

TEST_F(PausePathsTest, QuitEndsTheControllerAndItsChildren) {
  StartController();
  PauseAndChoose(7);
  answers_["ResultTaskGetResult"] = -1;
  RunUntil(31);
  EXPECT_EQ(Count("ResultTaskFinish(dialog,1)"), 1u) << "the pre-set answer";
  // 0 confirms the quit; the loop then allows up to six updates for the controller to leave the
  // registry.
  answers_["ResultTaskGetResult"] = 0;
  for (int i = 0; i < 6 && Listed(kC); ++i) Frame();
  EXPECT_FALSE(Listed(kC));
  Frame();
  EXPECT_FALSE(Listed(kDialog));
  EXPECT_FALSE(Listed(kLayer));
  // The prefix ScreenManager matches both a scene and a screen request, so the single
  // RequestScene(3) in the list also shows that this way out asks for no screen.
  EXPECT_EQ(Only({"OverlayPostKind8", "MachineTaskSetSuspended", "ModeConditionalUpdate", "MachineRestart",
                  "ScreenManager"}),
            (std::vector<std::string>{"OverlayPostKind8(77)", "MachineTaskSetSuspended(1)", "ModeConditionalUpdate(1)",
                                      "MachineRestart", "ScreenManagerRequestScene(3)"}));
  EXPECT_EQ(State(), pause_controller::kWatching) << "the end step";
}

TEST_F(PausePathsTest, StopWhileADialogIsUpClearsEverything) {
  StartController();
  PauseAndChoose(7);
  answers_["ResultTaskGetResult"] = -1;
  RunUntil(31);
  // A picture id and a 32-byte guest block are planted so that the stop has something to clean up
  // in both fields. The block comes from the guest allocator, so its release shows in
  // live_blocks().
  SetField(pause_controller::kPictureId, 44);
  Call(top_level::addr::kOperatorNew, {32});
  const uint32_t stream = uint32_t(Result());
  SetField(pause_controller::kStateStream, int32_t(stream));
  // Drops the calls of the opening, leaving just those of the stop for the order check below.
  calls_.clear();
  Call(addr::kPauseControllerStop);
  for (int i = 0; i < 4 && Listed(kC); ++i) Frame();
  EXPECT_FALSE(Listed(kC));
  Frame();
  EXPECT_FALSE(Listed(kDialog));
  EXPECT_EQ(State(), pause_controller::kWatching);
  EXPECT_EQ(Field(pause_controller::kPictureId), 0);
  EXPECT_EQ(Field(pause_controller::kStateStream), 0);
  EXPECT_EQ(live_blocks().count(stream), 0u);
  EXPECT_EQ(Only({"IdObjectQueueDestroy", "UiLayerEnd", "StateStreamReset"}),
            (std::vector<std::string>{"IdObjectQueueDestroy(44)", "UiLayerEnd(layer)",
                                      "StateStreamReset(" + std::to_string(int32_t(stream)) + ")"}));
}

TEST_F(PausePathsTest, StopWhileTheMenuIsUpEndsItWithTheController) {
  StartController();
  answers_["BridgeTestPhase21Or22"] = 1;
  answers_["InputPlayerPressing(512,0)"] = 1;
  RunUntil(pause_controller::kMenuRunning);
  Frame();
  ASSERT_TRUE(Listed(kMenu));
  // The menu is the controller's child, so stopping the controller has to take the menu with it
  // while the race above them goes on.
  EXPECT_EQ(rex::Load32(base(), kMenu + top_level::registry_object::kParent), kC);
  Call(addr::kPauseControllerStop);
  for (int i = 0; i < 4 && (Listed(kC) || Listed(kMenu)); ++i) Frame();
  EXPECT_FALSE(Listed(kC));
  EXPECT_FALSE(Listed(kMenu));
  EXPECT_EQ(State(), pause_controller::kWatching);
  EXPECT_TRUE(Listed(race_)) << "the race task goes on";
}

// A mode 1 race on course 1 that has finished with a result, with auto-save on and the answers set
// for both the save and the upload. The tests change single answers from there.
class RaceEndTest : public PausePathsTest {
 protected:
  void SetUp() override {
    PausePathsTest::SetUp();
    answers_["GetMode"] = 1;
    answers_["OptionsContentTaskIdle"] = 1;
    answers_["StateBlobSaveWanted"] = 1;
    answers_["StateBlobSave"] = 1;
    answers_["UserSlotState"] = 1;
    // Player 0's pad is 2, and that number is expected as the first argument of the save.
    answers_["InputPlayerPad(0)"] = 2;
    answers_["ModeRecordWordsDiffer"] = 1;
    answers_["EmuReadMode501460"] = 1;
    answers_["StateStreamSize"] = 300;
    answers_["UserSigninFlagsIsOne"] = 1;
    answers_["UserContentPrivilegeCheck"] = 1;
    LayWords(options_, {1});                               // the auto-save word
    LayWords(options_ + 0x100 + 964 + 80, {5000});         // course 1's two result words
    LayWords(options_ + 0x100 + 1004 + 80, {6000});
    // Takes the place of the logging fake, since the first argument points to two words in guest
    // memory that have to be read during the call. upload_ becomes those two words, then the
    // count, the flags, the data address and the size.
    FakeAt(services::addr::kStartLeaderboardWrite).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("OnlineServiceTaskStartWrite");
      upload_ = {rex::Load32(b, uint32_t(c.r3)), rex::Load32(b, uint32_t(c.r3) + 4), uint32_t(c.r4), uint32_t(c.r5),
                 uint32_t(c.r6), uint32_t(c.r7)};
      c.r3 = 1;
    });
    FakeAt(services::addr::kContentTaskSaveSlot).Does([this](PPCContext& c, uint8_t*) {
      save_ = {uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6)};
      calls_.push_back("ContentSaveStart");
    });
    // The data address is put 0x1000 past the stream's own, so a test can tell which of the two
    // was passed on.
    FakeAt(emu_hooks::addr::kStateStreamData).Does([](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) + 0x1000; });
    // The privilege check clears the out byte as well when the user lacks both privileges.
    FakeAt(services::addr::kUsersContentPrivilegeCheck).Does([this](PPCContext& c, uint8_t* b) {
      // The answer is read at each call, so UploadRequests can switch the privilege between cases.
      const uint32_t privilege = uint32_t(answers_["UserContentPrivilegeCheck"]);
      if (uint32_t(c.r3) != 0) rex::Store8(b, uint32_t(c.r3), uint8_t(privilege));
      c.r3 = privilege;
    });
    // The race ends only once the controller is watching: phase 26 with result word 130 is what
    // sends state 0 to 1 in this mode.
    StartController();
    SetPhase(26);
    SetResultWord(130);
  }
  // From the finished race to the upload running.
  void ToUpload() {
    // A banner that is not idle holds state 22. Once it is idle and the save task answers idle
    // too, 23 and 24 pass and the upload starts.
    answers_["UiTransitionIsIdle(banner)"] = 0;
    EXPECT_EQ(RunUntil(pause_controller::kBanner22), (std::vector<int32_t>{1, 22}));
    answers_["UiTransitionIsIdle(banner)"] = 1;
    answers_["ContentTaskIdle"] = 1;
    RunUntil(25);
  }
  // Both are empty until the fakes above are called, so an empty upload_ means that no write was
  // started.
  std::vector<uint32_t> upload_, save_;
};

TEST_F(RaceEndTest, SaveAndUploadThenTheResultsScreen) {
  ToUpload();
  const uint32_t stream = uint32_t(Field(pause_controller::kStateStream));
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(live_blocks().count(stream), 1u) << "the stream";
  EXPECT_EQ(save_, (std::vector<uint32_t>{2, stream + 0x1000, 300, 1}));
  EXPECT_EQ(Only({"UiTransitionShow", "SpriteSlotReset"}),
            (std::vector<std::string>{"UiTransitionShow(banner,38)", "SpriteSlotReset(187)", "SpriteSlotReset(188)",
                                      "UiTransitionShow(upload,47)"}));
  // 5000 is the lower of course 1's two words, so it is sent with 0 as its place, and 6000 is not
  // sent.
  EXPECT_EQ(upload_, (std::vector<uint32_t>{5000, 0, 2, 0x2221, stream + 0x1000, 300}));
  EXPECT_EQ(Field(pause_controller::kUploadTimer), 600);
  // The poll then answers 1, for ended, and also writes 1 to the success byte; without that byte
  // the same poll leads to the failure dialog.
  upload_success_ = 1;
  answers_["OnlineServiceTaskPoll"] = 1;
  EXPECT_EQ(RunUntil(pause_controller::kOpenMenu).front(), pause_controller::kOpenMenu);
  EXPECT_EQ(Only({"UiTransitionHide", "ModeForwardToScreen", "StateStreamReset", "GlobalTask1598Start"}),
            (std::vector<std::string>{"UiTransitionHide(upload)", "ModeForwardToScreen(7)",
                                      "StateStreamReset(" + std::to_string(int32_t(stream)) + ")",
                                      "GlobalTask1598Start(0,2,1)"}));
  EXPECT_EQ(Field(pause_controller::kStateStream), 0);
  EXPECT_EQ(live_blocks().count(stream), 0u);
  Frame();
  EXPECT_EQ(rex::Load32(base(), kMenu + pause_menu::kKind), 1u) << "the finished race's menu";
}

TEST_F(RaceEndTest, BCancelsTheUploadOnlyAfterSixHundredFrames) {
  ToUpload();
  // B is reported as pressed on every update, so the timer of 600 decides when it counts: 600
  // updates pass without a cancel and number 601 cancels.
  answers_["InputPlayerPressedB"] = 0;
  for (int frame = 0; frame < 600; ++frame) Frame();
  EXPECT_EQ(Count("OnlineServiceTaskCancel"), 0u);
  EXPECT_EQ(rex::Load32(base(), kLayer + shell::ui_layer::kText), Text(5)) << "the message of mode 1";
  Frame();
  EXPECT_EQ(Count("OnlineServiceTaskCancel"), 1u);
  EXPECT_EQ(State(), 26);
  // Cancelled: its end is no failure, so no dialog follows.
  answers_["OnlineServiceTaskPoll"] = 1;
  // The success byte is still 0 here, as in the poll that opens the failure dialog when nothing
  // was cancelled.
  Frame();
  EXPECT_EQ(State(), pause_controller::kOpenMenu);
  EXPECT_FALSE(Listed(kDialog));
}

TEST_F(RaceEndTest, AFailedUploadAsksAndGoesBackToTheMenu) {
  ToUpload();
  answers_["OnlineServiceTaskPoll"] = 1;
  answers_["ResultTaskGetResult"] = -1;
  Frame();
  EXPECT_EQ(State(), pause_controller::kUploadFailed);
  EXPECT_EQ(rex::Load32(base(), kDialog + shell::result_task::kMessageText), Text(718));
  // The stream is let go as the dialog opens, not when the question is answered.
  EXPECT_EQ(Field(pause_controller::kStateStream), 0);
  EXPECT_TRUE(Listed(kDialog));
  answers_["ResultTaskGetResult"] = 1;
  Frame();
  EXPECT_EQ(State(), pause_controller::kOpenMenu);
}

TEST_F(RaceEndTest, NoUploadWithoutSignIn) {
  answers_["UserSigninFlagsIsOne"] = 0;
  answers_["UiTransitionIsIdle(banner)"] = 1;
  answers_["ContentTaskIdle"] = 1;
  const auto seen = RunUntil(pause_controller::kMenuRunning);
  // State 25 is absent: without a sign-in the path goes from 24 to the menu states, though it
  // still passes the save's wait in 23.
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 22, 23, 24, 2, 3}));
  EXPECT_EQ(Count("OnlineServiceTaskStartWrite"), 0u);
}

TEST_F(RaceEndTest, StopWhileTheSaveRunsWaitsForTheSaveToEnd) {
  // ContentTaskIdle is left unanswered and so reads 0, which keeps the save running and the
  // controller in 23.
  answers_["UiTransitionIsIdle(banner)"] = 1;
  RunUntil(23);
  const uint32_t stream = uint32_t(Field(pause_controller::kStateStream));
  ASSERT_NE(stream, 0u);
  Call(addr::kPauseControllerStop);
  // The controller must stay listed over these updates and keep the stream, because freeing it
  // would take the data away from the running save.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(Listed(kC)) << "still ending";
  EXPECT_EQ(Field(pause_controller::kStateStream), int32_t(stream)) << "the save still reads the stream";
  answers_["ContentTaskIdle"] = 1;
  for (int i = 0; i < 3 && Listed(kC); ++i) Frame();
  EXPECT_FALSE(Listed(kC));
  EXPECT_EQ(Field(pause_controller::kStateStream), 0);
  EXPECT_EQ(live_blocks().count(stream), 0u);
}

TEST_F(RaceEndTest, UploadRequests) {
  // One call of the upload's start. The record words a and b serve mode 1, best serves mode 3,
  // stream tells whether a state stream is set, and next is the state that the call returns.
  struct Case {
    const char* name;
    int64_t mode, course, privilege;
    uint32_t a, b, best;
    bool stream;
    int32_t next;
    std::vector<uint32_t> upload;  // value, which, count, flags, data, size
  };
  // Mode 1 sends the lower of the two words: of 7000 and 6000 it takes 6000 with place 1. In its
  // expected flags the course appears as 0x10 shifted left by its number, so 0x10, 0x20 or 0x40
  // for courses 0 to 2, and 0x2000 is there just when stream data goes along. Next state 25 means
  // a write was started, 27 that nothing was sent.
  const Case cases[] = {
      {"mode 1, first word lower", 1, 0, 1, 5000, 6000, 0, true, 25, {5000, 0, 2, 0x2211, 1, 300}},
      {"mode 1, second word lower, course 2", 1, 2, 1, 7000, 6000, 0, true, 25, {6000, 1, 2, 0x2241, 1, 300}},
      {"mode 1 without a privilege", 1, 1, 0, 5000, 6000, 0, true, 25, {5000, 0, 2, 0x221, 0, 0}},
      {"mode 1 without a stream", 1, 1, 1, 5000, 6000, 0, false, 25, {5000, 0, 2, 0x221, 0, 0}},
      {"mode 1 without a result", 1, 1, 1, 0, 6000, 0, true, 27, {}},
      {"mode 1 unset record", 1, 1, 1, 0x7FFFFFFF, 0xFFFFFFFF, 0, true, 27, {}},
      {"mode 3", 3, 1, 1, 0, 0, 4321, true, 25, {4321, 0, 1, 0x122, 0, 0}},
      {"mode 0", 0, 1, 1, 5000, 6000, 0, true, 27, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers_["GetMode"] = c.mode;
    answers_["EmuReadMode501460"] = c.course;
    answers_["UserContentPrivilegeCheck"] = c.privilege;
    // The courses lie 80 bytes apart: for course 2 the two words are at 1124 and 1164 from the
    // records table.
    LayWords(options_ + 0x100 + 964 + 80 * uint32_t(c.course), {c.a});
    LayWords(options_ + 0x100 + 1004 + 80 * uint32_t(c.course), {c.b});
    LayWords(options_ + 0x10 + 4 * uint32_t(c.course), {c.best});
    // 0x1000 is a plain number and not an allocated block. The data fake turns it into 0x2000,
    // which replaces the 1 that marks stream data in the table.
    SetField(pause_controller::kStateStream, c.stream ? 0x1000 : 0);
    upload_.clear();
    Call(addr::kPauseScoreUploadStart, {kC});
    EXPECT_EQ(int32_t(Result()), c.next);
    std::vector<uint32_t> want = c.upload;
    if (!want.empty() && want[4] == 1) want[4] = 0x2000;  // the stream's data
    EXPECT_EQ(upload_, want);
  }
  // Takes the made-up stream address out again, so that nothing after the loop can treat it as a
  // block.
  SetField(pause_controller::kStateStream, 0);
}

TEST_F(PausePathsTest, ExitModeShowsItsCaptionAndQuitsOnB) {
  // Set before the start, because the caption is checked as soon as the controller runs, before a
  // phase is laid.
  answers_["ModeFlagC"] = 1;
  StartController();
  EXPECT_EQ(rex::Load32(base(), kLayer + shell::ui_layer::kText), Text(9));
  const uint8_t flags = rex::Load8(base(), kLayer + shell::ui_layer::kFlags);
  EXPECT_EQ(flags & 0x40, 0);
  EXPECT_EQ(flags & 0x10, 0x10);
  EXPECT_TRUE(Listed(kLayer));
  // Phase 19 is one in which the exit mode reads B, so player 0's press leads to the quit.
  SetPhase(19);
  answers_["InputPlayerPressedB"] = 0;
  for (int i = 0; i < 4 && Listed(kC); ++i) Frame();
  EXPECT_FALSE(Listed(kC));
  EXPECT_EQ(Count("MachineRestart"), 1u);
}

}  // namespace
}  // namespace game::bridges::testing
