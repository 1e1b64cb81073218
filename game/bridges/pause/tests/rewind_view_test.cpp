// The rewind view's input step on scripted pads and ring answers: stepping back with X and its
// repeats, the oldest-slot dialog once, B playing to the present without reading a button, A leaving,
// and the race's actions kept from the race.
#include <gtest/gtest.h>

#include "pause_test.h"

namespace game::bridges::testing {
namespace {

using Calls = std::vector<std::string>;
// The left list is taken by value and extended, so a chain such as Calls + kConsumed + Calls
// leaves the shared kConsumed unchanged.
Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Player 0's actions 11, 12, 13, 3, 4, 5 and 6, in that order.
const Calls kConsumed = [] {
  Calls out;
  for (int action : {11, 12, 13, 3, 4, 5, 6}) {
    // The address is printed as a signed 32-bit decimal, so one with its top bit set carries a
    // minus sign; these strings are compared whole with the logged calls.
    out.push_back("InputActionConsume(" + std::to_string(int32_t(input::addr::kInputSystem)) + "," +
                  std::to_string(action) + ")");
  }
  return out;
}();

class RewindViewTest : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    FakeRegistry();
    SetField(pause_controller::kPlayer, 1);
    SetField(pause_controller::kState, pause_controller::kRewindBrowse);
  }
  // Clears the log before the call, so calls_ and Only cover the latest step alone. The scripted
  // answers stay, so a test that steps again changes only the answers that differ.
  uint32_t InputStep() {
    calls_.clear();
    Call(addr::kPauseRewindInputStep, {kC});
    return uint32_t(Result());
  }
  int32_t Picture() { return Field(pause_controller::kPictureKind); }
};

// Calls the picture routine directly: the result is 1 when the kind changes and 0 when the kind
// asked for is already shown.
TEST_F(RewindViewTest, PictureSwitch) {
  Call(addr::kPauseShowRewindPicture, {kC, 1});
  EXPECT_EQ(Result(), 1u);
  // The first picture's id is kept because the next switch must destroy exactly that object.
  const uint32_t first = uint32_t(Field(pause_controller::kPictureId));
  Call(addr::kPauseShowRewindPicture, {kC, 1});
  EXPECT_EQ(Result(), 0u) << "the kind already shown";
  calls_.clear();
  struct Want {
    int32_t kind;
    const char* create;
  };
  const Want kinds[] = {{2, "IdObjectCreate(00110044,1389,1402,1401,10000,14,13)"},
                        {3, "IdObjectCreate(00110044,1389,1404,1403,10000,14,13)"},
                        {4, "IdObjectCreate(00110044,1389,1595,1594,10000,14,13)"},
                        {5, "IdObjectCreate(00110044,1389,1590,1589,10000,14,13)"},
                        {6, "IdObjectCreate(00110044,1389,1071,1070,20000,14,13)"}};
  uint32_t previous = first;
  // Each switch must queue the old object's destruction before creating the new one. The id is
  // read again after every round, since the next round's expected destroy call names it.
  for (const Want& w : kinds) {
    calls_.clear();
    Call(addr::kPauseShowRewindPicture, {kC, uint32_t(w.kind)});
    EXPECT_EQ(calls_, (Calls{"IdObjectQueueDestroy(" + std::to_string(previous) + ")", w.create}));
    previous = uint32_t(Field(pause_controller::kPictureId));
  }
  calls_.clear();
  // A kind without a picture still removes the old object and is still recorded: the id drops to 0
  // while the kind field reads 9.
  Call(addr::kPauseShowRewindPicture, {kC, 9});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(calls_, (Calls{"IdObjectQueueDestroy(" + std::to_string(previous) + ")"})) << "no picture of kind 9";
  EXPECT_EQ(Field(pause_controller::kPictureId), 0);
  EXPECT_EQ(Picture(), 9);
}

TEST_F(RewindViewTest, StepsBackWithXAndItsRepeats) {
  answers_["BridgeTestPhase22Ready"] = 1;
  answers_["InputPlayerHolding(8)"] = 1;
  answers_["RewindRequestStepBack"] = 1;
  // Held but neither pressed now nor repeating: nothing.
  EXPECT_EQ(InputStep(), 0u);
  // The whole log is compared, so the order counts: the actions are consumed before any button is
  // read, then A, the ready phase, B and X are asked in turn. Holding X alone leads only to the
  // question whether it is pressed or repeating.
  EXPECT_EQ(calls_, (Calls{"InputEnablePlayers(1)", "RegistryContains(dialog)"} + kConsumed +
                     Calls{"InputPlayerPressedA", "BridgeTestPhase22Ready", "InputPlayerPressedB",
                           "InputPlayerHolding(8)", "InputPlayerPressing(8,1)", "InputEnablePlayers(2)"}));
  // Pressed or repeating: one step back, the machine runs a frame.
  answers_["InputPlayerPressing(8,1)"] = 1;
  answers_["InputPlayerHolding(1)"] = 1;
  answers_["InputPlayerPressing(1,1)"] = 1;  // X takes precedence over Y
  EXPECT_EQ(InputStep(), 0u);
  // InputPlayerHolding(1) is in the filter but not in the expected list, which shows that Y is not
  // even asked once X has stepped. The RewindRequest filter would also let a forward request show
  // up.
  EXPECT_EQ(Only({"RewindRequest", "MachineTaskResumeMarked", "IdObjectCreate", "InputPlayerHolding(1)"}),
            (Calls{"RewindRequestStepBack", "MachineTaskResumeMarked", "IdObjectCreate(00110044,1389,1404,1403,10000,14,13)"}));
  EXPECT_EQ(Picture(), 3);
}

// RewindRequestStepBack has no scripted answer here, unlike in the test above, so the step back is
// not granted and the view shows picture 4 instead of 3.
TEST_F(RewindViewTest, TheOldestSlotDialogComesOnce) {
  answers_["BridgeTestPhase22Ready"] = 1;
  answers_["InputPlayerHolding(8)"] = 1;
  answers_["InputPlayerPressing(8,1)"] = 1;
  // Accepting the dialog is what lets the layer be added after it;
  // ARefusedDialogLeavesOnlyThePicture runs the same step without this answer.
  answers_["RegistryAddChild(dialog)"] = 1;
  EXPECT_EQ(InputStep(), 0u);
  EXPECT_EQ(Picture(), 4);
  // MachineTaskResumeMarked is filtered for and absent: a step back that is not granted runs no
  // machine frame.
  EXPECT_EQ(Only({"ResultTask", "RegistryAddChild", "MachineTaskResumeMarked"}),
            (Calls{"ResultTaskInit(dialog)", "RegistryAddChild(dialog)", "RegistryAddChild(layer)"}));
  EXPECT_EQ(rex::Load32(base(), kDialog + shell::result_task::kMessageText), Text(665));
  EXPECT_EQ(rex::Load32(base(), kDialog + shell::result_task::kPlayerMode), 1u);
  EXPECT_EQ(rex::Load32(base(), kLayer + shell::ui_layer::kText), Text(0));
  // X again at the oldest slot: the picture stays, no second dialog.
  EXPECT_EQ(InputStep(), 0u);
  EXPECT_TRUE(Only({"ResultTask", "RegistryAddChild", "IdObjectCreate"}).empty());
}

TEST_F(RewindViewTest, ARefusedDialogLeavesOnlyThePicture) {
  answers_["BridgeTestPhase22Ready"] = 1;
  answers_["InputPlayerHolding(8)"] = 1;
  answers_["InputPlayerPressing(8,1)"] = 1;
  InputStep();
  EXPECT_EQ(Picture(), 4);
  // The dialog is offered once, and after the refusal no layer is added to the registry.
  EXPECT_EQ(Only({"RegistryAddChild"}), Calls{"RegistryAddChild(dialog)"});
}

// The exact log holds no InputActionConsume and no button query, so a live dialog stops the step
// before both. Input is still enabled with 1 at the start and with 2 at the end, as in an ordinary
// step.
TEST_F(RewindViewTest, WhileADialogIsUpNothingIsReadOrCleared) {
  answers_["RegistryContains(dialog)"] = 1;
  answers_["RegistryIsAlive(dialog)"] = 1;
  answers_["InputPlayerPressedA"] = 0;
  EXPECT_EQ(InputStep(), 0u);
  EXPECT_EQ(calls_, (Calls{"InputEnablePlayers(1)", "RegistryContains(dialog)", "RegistryIsAlive(dialog)",
                           "RegistryIsRunning(layer)", "InputEnablePlayers(2)"}));
}

TEST_F(RewindViewTest, BPlaysToThePresentWithoutReadingButtons) {
  answers_["BridgeTestPhase22Ready"] = 1;
  answers_["InputPlayerPressedB"] = 1;
  EXPECT_EQ(InputStep(), 0u);
  // B itself only has to set the play flag; the steps that follow do the playing.
  EXPECT_EQ(rex::Load8(base(), kC + pause_controller::kRewindPlay), 1);
  // Playing: one forward step a frame, A not read.
  answers_["InputPlayerPressedA"] = 1;
  answers_["RewindRequestStepForward"] = 1;
  // A is scripted as pressed throughout, and the InputPlayer filter would show any query for it.
  // Three rounds show that the flag survives a granted step and that each update asks for one
  // forward step.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(InputStep(), 0u);
    EXPECT_EQ(Only({"Rewind", "MachineTask", "InputPlayer", "InputAction"}),
              (kConsumed + Calls{"RewindRequestStepForward", "MachineTaskResumeMarked"}))
        << "frame " << frame;
  }
  EXPECT_EQ(Picture(), 5);
  // The present: the play ends and the buttons count again in the same update.
  answers_["RewindRequestStepForward"] = 0;
  EXPECT_EQ(InputStep(), 1u);
  EXPECT_EQ(rex::Load8(base(), kC + pause_controller::kRewindPlay), 0);
  EXPECT_EQ(Only({"RewindBrowseEnd", "InputPlayerPressedA"}), (Calls{"InputPlayerPressedA", "RewindBrowseEnd"}));
  EXPECT_EQ(Picture(), 6);
}

TEST_F(RewindViewTest, BOutsideTheReadyPhaseAndY) {
  answers_["InputPlayerPressedB"] = 1;
  EXPECT_EQ(InputStep(), 0u);
  EXPECT_EQ(rex::Load8(base(), kC + pause_controller::kRewindPlay), 0) << "not ready: B does nothing";

  answers_["BridgeTestPhase22Ready"] = 1;
  // The answer -1 turns B off. Left at 1 in the ready phase, it would start the play and Y would
  // not be reached.
  answers_["InputPlayerPressedB"] = -1;
  answers_["InputPlayerHolding(1)"] = 1;
  answers_["InputPlayerPressing(1,1)"] = 1;
  struct Case {
    int64_t forward, latest;
    int32_t picture;
    bool resumed;
  };
  // Y's outcomes: a granted step short of the latest slot shows picture 3, a granted step that
  // arrives there shows 2 and still resumes the machine, and a refused step shows 2 without
  // resuming it.
  const Case cases[] = {{1, 0, 3, true}, {1, 1, 2, true}, {0, 0, 2, false}};
  for (const Case& c : cases) {
    // The kind is reset so that each row's picture comes from its own step; the last two rows both
    // expect 2, and a leftover value would hide a missing switch.
    SetField(pause_controller::kPictureKind, 0);
    answers_["RewindRequestStepForward"] = c.forward;
    answers_["RewindAtLatest"] = c.latest;
    InputStep();
    EXPECT_EQ(Picture(), c.picture);
    // Comparing the count also catches a machine resumed twice in one step.
    EXPECT_EQ(Only({"MachineTaskResumeMarked"}).size(), c.resumed ? 1u : 0u);
  }
}

}  // namespace
}  // namespace game::bridges::testing
