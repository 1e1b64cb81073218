// The screen functions with their neighbours' own routines, as the program links them: the display
// sequences, the credits roll, the pause controller, the sound-parameter start, the started flag, the
// hook screen flag and the recording's presence. The registry and the sound layer below them are fakes.
#include "game/bridges/recording_layout.h"
#include "game/resources/hook_records.h"
#include "game/shell/run_display_layout.h"
#include "machine_fixture.h"

namespace game::screens::testing {
namespace {

// The fakes record arguments as decimal text, so a guest address has to be written the same way to
// match an entry such as "isAlive(...)".
std::string Arg(uint32_t v) { return std::to_string(v); }

// Starts from the full set of fakes, takes away those whose real routines are under test and puts
// fakes one layer lower. A test then sees a screen function's effect as a registry or sound call,
// or as a change in guest memory.
class OwnerRoutinesTest : public MachineScreensTest {
 protected:
  void SetUp() override {
    MachineScreensTest::SetUp();
    UsePhaseNeighbours();
    for (uint32_t at : {tl::kGlobalTask30E0Alive, tl::kGlobalTask30E0Stop, tl::kGlobalTask3088Alive,
                        tl::kGlobalTask3088Stop, shell::addr::kCreditsRollStart, bridges::addr::kRecordingPresent,
                        resources::addr::kHookScreenFlag, bridges::addr::kEmuSetFlag82502534,
                        bridges::addr::kPauseControllerStart, bridges::addr::kPauseControllerStop,
                        sound::addr::kSoundParamStartAll}) {
      // Has to follow both set-ups above, since they install these fakes; in the other order the
      // routines would be covered again.
      Unfake(at);
    }
    Neighbour(tl::kRegistryIsAlive, "isAlive", 1, 0);
    Neighbour(tl::kRegistryRequestEnd, "requestEnd", 1, 1);
    // Registered again with one argument: the wider fixture records a bare "addChild", while these
    // tests need to know which object was added.
    Neighbour(tl::kRegistryAddChild, "addChild", 1, 1);
    Neighbour(tl::kRegistryAddChildPriority, "addChildPriority", 3, 1);
    Neighbour(sound::addr::kSoundIsPlaying, "soundPlaying", 1, 0);
    Neighbour(sound::addr::kSoundRequestByName, "soundRequest", 1, 0);
    TakeCalls();
  }
  // Looks for one exact entry, arguments included, at any position, and ignores the other calls.
  // The list grows until TakeCalls empties it, so a loop must do that before its next pass or an
  // old entry would still match.
  bool Saw(const std::string& call) { return std::find(calls_.begin(), calls_.end(), call) != calls_.end(); }
};

// The update functions answer the inverse of the registry: alive 1 gives result 0 and the screen
// stays, alive 0 gives 1 and it ends. In the two exit rows alive is only a filler, as their
// expected call is requestEnd.
TEST_F(OwnerRoutinesTest, TheHoldAndWaitScreensWaitOnTheirDisplaySequences) {
  const struct {
    const char* name;
    uint32_t function;
    uint32_t alive;
    std::string call;
    uint32_t result;
  } cases[] = {
      {"hold: the first sequence still runs", addr::kHoldScreenUpdate, 1, "isAlive(" + Arg(tl::kGlobalTask30E0) + ")", 0},
      {"hold: the first sequence is gone", addr::kHoldScreenUpdate, 0, "isAlive(" + Arg(tl::kGlobalTask30E0) + ")", 1},
      {"hold's exit ends the first sequence", addr::kHoldScreenExit, 0, "requestEnd(" + Arg(tl::kGlobalTask30E0) + ")", 1},
      {"wait: the second sequence still runs", addr::kWaitScreenUpdate, 1, "isAlive(" + Arg(tl::kGlobalTask3088) + ")", 0},
      {"wait: the second sequence is gone", addr::kWaitScreenUpdate, 0, "isAlive(" + Arg(tl::kGlobalTask3088) + ")", 1},
      {"wait's exit ends the second sequence", addr::kWaitScreenExit, 0, "requestEnd(" + Arg(tl::kGlobalTask3088) + ")", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer("isAlive", c.alive);
    // Clears the flag in the record that the statusRecord fake hands out, so no row inherits a
    // value from the one before.
    rex::Store8(base(), status_record_ + sound::addr::kStatusRecordFlag, 0);
    EXPECT_EQ(Run(c.function), c.result);
    EXPECT_TRUE(Saw(c.call));
    TakeCalls();
  }
}

TEST_F(OwnerRoutinesTest, TheHandOverStartsTheCreditsRollForPlayerZero) {
  // Starts at 7 so that the 0 checked at the end can only come from a write during the run, not
  // from memory that was zero already.
  rex::Store32(base(), shell::addr::kCreditsRoll + shell::credits_roll::kPlayerMode, 7);
  // Step 1 is the waiting step, past the command write; with state 16 the hand-over completes in
  // this one call.
  SetField(manager::kScreenStep, 1);
  SetState(16, 0);
  EXPECT_EQ(Run(addr::kScreenRunMachineUntilReady), 1u);
  EXPECT_TRUE(Saw("addChild(" + Arg(shell::addr::kCreditsRoll) + ")"));
  EXPECT_EQ(rex::Load32(base(), shell::addr::kCreditsRoll + shell::credits_roll::kPlayerMode), 0u);
}

TEST_F(OwnerRoutinesTest, TheModeAssetScreenStartsThePauseControllerAndTheSoundsAndItsExitEndsIt) {
  // Comes before the map is constructed, so that allocations made through the guest operator new
  // from then on are served by the fake heap.
  UseFakeHeap(tl::kOperatorNew, tl::kOperatorDelete);
  Call(sound::addr::kSoundParamMapConstruct, {sound::addr::kSoundParamMap});
  // Five slots of 16 bytes, enough for "sound0" to "sound4" with their terminators. The table
  // holds a 4-byte pointer per id: id 3 has its text at names + 48 and its pointer at table offset
  // 12.
  const uint32_t names = Alloc(5 * 16);
  for (uint32_t id = 0; id < 5; ++id) {
    LayString(names + 16 * id, "sound" + std::to_string(id));
    rex::Store32(base(), sound::addr::kSoundParamNameTable + 4 * id, names + 16 * id);
  }
  // Enters at step 4, from which the enter function finishes in a single call and returns 1.
  SetField(manager::kScreenStep, 4);
  EXPECT_EQ(Run(addr::kModeAssetScreenEnter), 1u);
  EXPECT_TRUE(Saw("addChildPriority(" + Arg(bridges::addr::kPauseController) + "," +
                  Arg(bridges::addr::kPauseControllerName) + ",0)"));
  // One request per name in the table. Only the prefix is matched, so the count does not depend on
  // the arguments.
  EXPECT_EQ(std::count_if(calls_.begin(), calls_.end(), [](const std::string& s) { return s.starts_with("soundRequest("); }), 5);
  TakeCalls();
  // Runs on the state the enter function left behind; the calls were emptied just before, so the
  // end request must come from the exit.
  EXPECT_EQ(Run(addr::kModeAssetScreenExit), 1u);
  EXPECT_TRUE(Saw("requestEnd(" + Arg(bridges::addr::kPauseController) + ")"));
}

TEST_F(OwnerRoutinesTest, ThePlayScreensExitRaisesTheStartedFlagTheHandlersRead) {
  // Cleared first, so the 1 read at the end shows that the exit raised the flag.
  rex::Store8(base(), bridges::addr::kEmuFlag82502534, 0);
  SetField(manager::kNextScene, 2);
  EXPECT_EQ(Run(addr::kPlayScreenExit), 1u);
  EXPECT_EQ(rex::Load8(base(), bridges::addr::kEmuFlag82502534), 1);
}

TEST_F(OwnerRoutinesTest, TheGameSceneTakesTheJoinBranchOnlyWhileTheHookScreenFlagIsSet) {
  SetField(manager::kNextScene, 2);
  Answer("pressedA", 0);  // player 0 pressed A
  // The button press is the same in both passes and only the flag differs. With 0 the press is
  // ignored: no "confirm" and no pending change. With 1 both appear, yet the update still returns
  // 0, as the scene goes on running while its change is pending.
  for (const uint8_t flag : {0, 1}) {
    SCOPED_TRACE(int(flag));
    rex::Store8(base(), resources::addr::kHookFlagBlock + resources::hook_flags::kScreenFlag, flag);
    rex::Store8(base(), addr::kScreenManager + manager::kSceneChangePending, 0);
    EXPECT_EQ(Run(addr::kGameSceneUpdate), 0u);
    EXPECT_EQ(Saw("confirm"), flag != 0);
    EXPECT_EQ(Byte(manager::kSceneChangePending), flag);
    TakeCalls();
  }
  // Scene 2 was set at the start, so 3 proves that the branch wrote its own target during the
  // second pass.
  EXPECT_EQ(Field(manager::kNextScene), 3);
}

// Both passes return 1, but they ask for different changes: without a recording the launch
// requests a screen, with one it resumes the mode and leaves the screen flag at 0.
TEST_F(OwnerRoutinesTest, TheSavedModeLaunchResumesOnlyWithARecordingToPlay) {
  const uint32_t recording = bridges::addr::kRecording;
  SetState(0, 2);
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present);
    // Wipes the whole manager record, so the screen request made in the first pass cannot show up
    // in the second.
    rex::FillGuest(base(), addr::kScreenManager, 0, manager::kSize);
    // The sample count, 0 or 3, is the only difference between the passes; both pointers are
    // non-zero each time, so the count alone decides whether a recording is present.
    rex::Store32(base(), recording + bridges::recording::kSampleCount, present ? 3 : 0);
    rex::Store32(base(), recording + bridges::recording::kSamples, 0x40001000);
    rex::Store32(base(), recording + bridges::recording::kEntities, 0x40002000);
    EXPECT_EQ(Run(addr::kSavedModeLaunchUpdate), 1u);
    EXPECT_EQ(Saw("modeResume"), present);
    EXPECT_EQ(Byte(manager::kScreenChangePending), present ? 0 : 1);
    TakeCalls();
  }
}

}  // namespace
}  // namespace game::screens::testing
