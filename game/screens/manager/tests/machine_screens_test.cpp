// The screen functions that start and stop the emulated machine: the hand-over and the mode-launch
// screens, over the machine's real little-endian work RAM and its real accessors.
#include "machine_fixture.h"

namespace game::screens::testing {
namespace {

// The hand-over, call by call: the command goes into the emulated word once per visit, in the
// machine's little-endian order; later calls only poll the state byte, without a time-out.
TEST_F(MachineScreensTest, HandOverWritesTheCommandOnceAndWaitsForTheReadyState) {
  struct Step {
    int32_t step;   // the screen's step word before the call
    uint8_t state;  // the emulated state byte
    Calls calls;
    int32_t step_after;
    uint32_t result;
    std::array<uint8_t, 4> command;  // the emulated word's bytes after the call
  };
  rex::Store32(base(), Ram(0x5010A4), 0xAABBCCDD);
  const std::array<uint8_t, 4> written{15, 0, 0, 0};
  const std::vector<Step> steps = {
      {0, 16, {"suspend(0)"}, 1, 0, written},  // the first call never completes, even when ready
      {1, 3, {}, 1, 0, written},
      {1, 15, {}, 1, 0, written},
      {1, 16, {"overlay0", "creditsRoll(0)"}, 1, 1, written},
      {1, 16, {"overlay0", "creditsRoll(0)"}, 1, 1, written},
      {7, 0, {"suspend(0)"}, 1, 0, written},  // any step other than 1 writes again
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1));
    const Step& s = steps[i];
    if (i == 2) rex::Store8(base(), Ram(0x5010A4), 99);  // the program moves on: no second write
    SetField(manager::kScreenStep, s.step);
    rex::Store8(base(), Ram(0x5010A0), s.state);
    EXPECT_EQ(Run(addr::kScreenRunMachineUntilReady), s.result);
    EXPECT_EQ(TakeCalls(), s.calls);
    EXPECT_EQ(Field(manager::kScreenStep), s.step_after);
    if (i != 2 && i != 3 && i != 4) {
      EXPECT_EQ(CommandBytes(), s.command);
    } else {
      EXPECT_EQ(CommandBytes()[0], 99);
    }
  }
  EXPECT_EQ(overlay0_->calls().at(0).r3, kOverlay);
}

// Run as a screen's enter by the manager: two frames when the program is ready at once.
TEST_F(MachineScreensTest, HandOverAsAScreenEnterTakesTwoFrames) {
  LayScene(0, 0, "sE", "sU", "sX", {3}, 1);
  Answer("sU", 0);
  LayWords(addr::kScreenTable, {3, 0, addr::kScreenRunMachineUntilReady, Fn("hU"), Fn("hX")});
  Answer("hU", 0);
  SetState(16, 0);
  Call(addr::kScreenManagerInit);
  Call(addr::kScreenManagerUpdate);
  EXPECT_EQ(TakeCalls(), (Calls{"sE", "sU", "suspend(0)"}));
  Call(addr::kScreenManagerUpdate);
  EXPECT_EQ(TakeCalls(), (Calls{"sU", "overlay0", "creditsRoll(0)", "hU"}));
  EXPECT_EQ(Field(manager::kScreenPhase), 1);
}

TEST_F(MachineScreensTest, MachineMenuReadyByStateAndSubState) {
  struct Case {
    uint8_t state, sub;
    uint32_t ready;
  };
  for (const Case& c : {Case{0, 2, 1}, Case{1, 2, 1}, Case{1, 1, 0}, Case{0, 0, 0}, Case{0, 3, 0}, Case{2, 0, 1},
                        Case{11, 7, 1}, Case{255, 0, 1}}) {
    SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.sub));
    SetState(c.state, c.sub);
    EXPECT_EQ(Run(addr::kMachineMenuReady), c.ready);
    EXPECT_EQ(TakeCalls(), c.ready ? Calls{} : Calls{"suspend(0)"});
  }
}

TEST_F(MachineScreensTest, MachineRestartUnlessMenuByStateAndSubState) {
  struct Case {
    uint8_t state, sub;
    bool restarts;
  };
  for (const Case& c : {Case{5, 0, false}, Case{2, 0, false}, Case{11, 0, false}, Case{12, 0, true},
                        Case{1, 0, true}, Case{0, 1, true}, Case{12, 2, false}, Case{0, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.sub));
    SetState(c.state, c.sub);
    EXPECT_EQ(Run(addr::kMachineRestartUnlessMenu), 1u);
    EXPECT_EQ(TakeCalls(), c.restarts ? (Calls{"restart", "suspend(0)"}) : Calls{});
  }
}

// The launches when the program is ready (state 0, sub-state 2) and when it is not (1 and 1).
TEST_F(MachineScreensTest, LaunchesStartARunOnlyWhenTheProgramIsReady) {
  struct Case {
    const char* name;
    uint32_t function;
    uint32_t has_state;
    Calls ready_calls;
    int32_t next_scene, next_screen;  // -1: that change not requested
  };
  const std::vector<Case> cases = {
      {"mode one", addr::kModeOneLaunchUpdate, 1,
       {"modeSet(1:0,3,0,0,0)", "clockMark(0)", "latch(1)", "overlay4", "pending(77,2)"}, 2, -1},
      {"mode three", addr::kModeThreeLaunchUpdate, 1,
       {"modeSet(3:0,3,0,0,1)", "clockMark(0)", "latch(1)", "overlay4", "pending(77,2)"}, 2, -1},
      {"saved mode", addr::kSavedModeLaunchUpdate, 1,
       {"hasState", "modeResume", "clockMark(0)", "latch(1)", "overlay1", "pending(77,2)"}, 2, -1},
      {"saved mode without a saved state", addr::kSavedModeLaunchUpdate, 0, {"hasState", "overlay0"}, -1, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rex::FillGuest(base(), addr::kScreenManager, 0, manager::kSize);
    Answer("hasState", c.has_state);
    SetState(1, 1);
    EXPECT_EQ(Run(c.function), 0u);
    EXPECT_EQ(TakeCalls(), Calls{"suspend(0)"});
    EXPECT_EQ(Byte(manager::kSceneChangePending) | Byte(manager::kScreenChangePending), 0);

    SetState(0, 2);
    EXPECT_EQ(Run(c.function), 1u);
    EXPECT_EQ(TakeCalls(), c.ready_calls);
    EXPECT_EQ(Byte(manager::kSceneChangePending), c.next_scene >= 0);
    if (c.next_scene >= 0) {
      EXPECT_EQ(Field(manager::kNextScene), c.next_scene);
    }
    EXPECT_EQ(Byte(manager::kScreenChangePending), c.next_screen >= 0);
    if (c.next_screen >= 0) {
      EXPECT_EQ(Field(manager::kNextScreen), c.next_screen);
    }
  }
}

TEST_F(MachineScreensTest, LaunchScreenExitStopsTheMachine) {
  EXPECT_EQ(Run(addr::kLaunchScreenExit), 1u);
  EXPECT_EQ(TakeCalls(), Calls{"suspend(1)"});
}

}  // namespace
}  // namespace game::screens::testing
