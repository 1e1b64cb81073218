// The pause state machine one step at a time: from a state and the neighbours' answers to the next
// state, the calls made in order and the result.
#include <gtest/gtest.h>

#include "game/audio_b_modules/object_slots.h"
#include "game/sound/layer_records.h"
#include "pause_test.h"

namespace game::bridges::testing {
namespace {

using Calls = std::vector<std::string>;
// The calls expected when a pause takes hold, in this order. When the closing ModeFourInPhase
// answers 1, one more call follows, SoundStreamSetPaused(0,1), which the case adds itself.
const Calls kFreeze = {"MachineTaskSetPaused(1)", "SpriteSlotsVcall15Range(1)", "SoundCategorySetPaused(2,1)",
                       "SoundCategorySetPaused(3,1)", "ModeFourInPhase"};
// The same five calls with 0 in place of 1, made when a countdown ends. Here too a mode-four phase
// adds a call, SoundStreamSetPaused(0,0).
const Calls kRelease = {"MachineTaskSetPaused(0)", "SpriteSlotsVcall15Range(0)", "SoundCategorySetPaused(2,0)",
                        "SoundCategorySetPaused(3,0)", "ModeFourInPhase"};
// The left list is taken by value and extended, so shared lists such as running and kFreeze stay
// unchanged when a case appends to them.
Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Steps the controller directly, with the registry's routines scripted as well, so that a case can
// have a child refused, alive or listed without a task running.
class PauseStatesTest : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    // Installed after the base set-up, which builds the controller on the real registry.
    FakeRegistry();
  }
};

// Each case prepares one state, makes one step and compares the whole log. A query that is added,
// dropped or moved fails the case even when the next state is right.
TEST_F(PauseStatesTest, StepTable) {
  struct Case {
    const char* name;
    int32_t state;
    // Keys may carry arguments or be a plain name, and the one with arguments wins.
    // InputPlayerEnabled set to 1 speaks for both players, InputPlayerEnabled(1) for player 1
    // alone.
    std::map<std::string, int64_t> answers;
    uint8_t phase;
    // Read together with the phase: in mode 1, phase 26 with 130 ends the race, while in mode 3
    // phase 26 with 129 does not.
    uint32_t result_word;
    int32_t want_state;
    Calls calls;
    // 1 in the quit cases only, where the state itself stays at 32 or 33; the step's result, not
    // the state, reports the end.
    uint32_t result = 0;
    // The value before the step: 2 leaves state 13 running, while 1 is counted down to 0 and
    // releases the machine in that same step.
    int32_t countdown = 0;
  };
  // The opening queries of a watching step outside the exit mode. A 1 from the second leads to the
  // players' pads and Start, a 0 to GetMode and the end-of-race tests.
  const Calls running = {"ModeFlagC", "BridgeTestPhase21Or22"};
  // Queries stop at the first answer that decides. In the overlay cases player 0's pad is 2: with
  // active user 2 the step pauses at once, with active user 3 it goes on to player 1 and then to
  // Start. In mode 2 a SpriteBlockFlag of 1 goes with slot 197 and 0 with slot 198, and an id of 0
  // ends the test before the finished query is made.
  const Case cases[] = {
      {"nobody pauses", 0, {{"BridgeTestPhase21Or22", 1}}, 21, 0, 0,
       running + Calls{"InputPlayerEnabled(0)", "InputPlayerEnabled(1)", "InputPlayerPressing(512,0)"}},
      {"start pressed", 0, {{"BridgeTestPhase21Or22", 1}, {"InputPlayerPressing", 1}}, 21, 0, 1,
       running + Calls{"InputPlayerEnabled(0)", "InputPlayerEnabled(1)", "InputPlayerPressing(512,0)"} + kFreeze},
      {"player 1's pad pulled out", 0,
       {{"BridgeTestPhase21Or22", 1}, {"InputPlayerEnabled(1)", 1}, {"InputPlayerPad(1)", 2}, {"PlayerPadConnected(1)", 0}},
       21, 0, 1,
       running + Calls{"InputPlayerEnabled(0)", "InputPlayerEnabled(1)", "InputPlayerPad(1)", "PlayerPadConnected(1)"} +
           kFreeze},
      {"both pads pulled out: player 0 first", 0,
       {{"BridgeTestPhase21Or22", 1}, {"InputPlayerEnabled", 1}, {"InputPlayerPad", 1}, {"PlayerPadConnected", 0}},
       21, 0, 1, running + Calls{"InputPlayerEnabled(0)", "InputPlayerPad(0)", "PlayerPadConnected(0)"} + kFreeze},
      {"overlay over the active user's pad", 0,
       {{"BridgeTestPhase21Or22", 1}, {"InputPlayerEnabled(0)", 1}, {"InputPlayerPad(0)", 2}, {"PlayerPadConnected", 1},
        {"SystemUiBusy", 1}, {"ActiveUserIndex", 2}},
       21, 0, 1,
       running + Calls{"InputPlayerEnabled(0)", "InputPlayerPad(0)", "PlayerPadConnected(0)", "SystemUiBusy",
                       "ActiveUserIndex"} + kFreeze},
      {"overlay over another user's pad", 0,
       {{"BridgeTestPhase21Or22", 1}, {"InputPlayerEnabled(0)", 1}, {"InputPlayerPad(0)", 2}, {"PlayerPadConnected", 1},
        {"SystemUiBusy", 1}, {"ActiveUserIndex", 3}},
       21, 0, 0,
       running + Calls{"InputPlayerEnabled(0)", "InputPlayerPad(0)", "PlayerPadConnected(0)", "SystemUiBusy",
                       "ActiveUserIndex", "InputPlayerEnabled(1)", "InputPlayerPressing(512,0)"}},
      {"enabled player without a pad", 0,
       {{"BridgeTestPhase21Or22", 1}, {"InputPlayerEnabled(0)", 1}, {"InputPlayerPad(0)", -1}}, 21, 0, 0,
       running + Calls{"InputPlayerEnabled(0)", "InputPlayerPad(0)", "InputPlayerEnabled(1)", "InputPlayerPressing(512,0)"}},
      {"mode 2: the sprite's object finished", 0,
       {{"GetMode", 2}, {"SpriteBlockFlag", 1}, {"SpriteSlotGetId(197)", 9}, {"SpriteSlotQuery13(197)", 1}}, 0, 0, 1,
       running + Calls{"GetMode", "SpriteBlockFlag", "SpriteSlotGetId(197)", "SpriteSlotQuery13(197)",
                       "SpriteSlotReset(197)", "SpriteBlockFlag"} + kFreeze},
      {"mode 2: an empty slot", 0, {{"GetMode", 2}, {"SpriteSlotQuery13", 1}}, 0, 0, 0,
       running + Calls{"GetMode", "SpriteBlockFlag", "SpriteSlotGetId(198)"}},
      {"mode 1: race finished with a result", 0, {{"GetMode", 1}}, 26, 130, 1, running + Calls{"GetMode"} + kFreeze},
      {"mode 3: no result yet", 0, {{"GetMode", 3}}, 26, 129, 0, running + Calls{"GetMode"}},
      {"mode 0 never ends a race", 0, {{"GetMode", 0}}, 26, 130, 0, running + Calls{"GetMode"}},
      {"exit mode: B in phase 19", 0, {{"ModeFlagC", 1}, {"InputPlayerPressedB", 0}}, 19, 0, 32,
       {"ModeFlagC", "UiLayerSetHighlight(layer,1)", "InputPlayerPressedB"}},
      {"exit mode: phase 26 without B", 0, {{"ModeFlagC", 1}}, 26, 0, 0,
       {"ModeFlagC", "UiLayerSetHighlight(layer,1)", "InputPlayerPressedB"}},
      {"exit mode: outside the phases B is not read", 0, {{"ModeFlagC", 1}, {"InputPlayerPressedB", 0}}, 27, 0, 0,
       {"ModeFlagC", "UiLayerSetHighlight(layer,0)"}},
      {"entered: the menu opens at once", 1, {{"RegistryAddChild(menu)", 1}}, 0, 0, 3,
       {"PlayerVibrationStop(0,-1)", "PlayerPadSetFloat(0,0)", "RegistryAddChild(menu)"}},
      {"refused menu is retried", 2, {}, 0, 0, 2, {"RegistryAddChild(menu)"}},
      {"menu still running", 3, {{"RegistryIsAlive(menu)", 1}}, 0, 0, 3, {"RegistryIsAlive(menu)"}},
      {"first screen task", 4, {}, 0, 0, 5, {"GlobalTaskFD80Start(1,1,1)"}},
      {"first screen task alive", 5, {{"GlobalTaskFD80Alive", 1}}, 0, 0, 5, {"GlobalTaskFD80Alive"}},
      {"first screen task over", 5, {}, 0, 0, 2, {"GlobalTaskFD80Alive"}},
      {"second screen task", 6, {}, 0, 0, 7, {"GlobalTask1598Start(1,1,1)"}},
      {"second screen task over", 7, {}, 0, 0, 2, {"GlobalTask1598Alive"}},
      {"achievements", 8, {}, 0, 0, 9, {"RequestAchievementsUi"}},
      {"achievements showing", 9, {}, 0, 0, 9, {"SystemUiRequestIdle"}},
      {"achievements closed", 9, {{"SystemUiRequestIdle", 1}}, 0, 0, 2, {"SystemUiRequestIdle"}},
      {"resume starts the countdown", 12, {}, 0, 0, 13, {}},
      {"restart asked: an earlier dialog still alive", 14, {{"RegistryIsAlive(dialog)", 1}}, 0, 0, 14,
       {"RegistryIsAlive(dialog)", "RegistryRequestEnd(dialog)"}},
      {"restart asked: an earlier dialog still listed", 14, {{"RegistryContains(dialog)", 1}}, 0, 0, 14,
       {"RegistryIsAlive(dialog)", "RegistryContains(dialog)"}},
      {"restart asked", 14, {{"RegistryAddChild(dialog)", 1}}, 0, 0, 15,
       {"RegistryIsAlive(dialog)", "RegistryContains(dialog)", "ResultTaskInit(dialog)", "ResultTaskFinish(dialog,0)",
        "RegistryAddChild(dialog)", "RegistryAddChild(layer)"}},
      {"restart asked, dialog refused", 14, {}, 0, 0, 15,
       {"RegistryIsAlive(dialog)", "RegistryContains(dialog)", "ResultTaskInit(dialog)", "ResultTaskFinish(dialog,0)",
        "RegistryAddChild(dialog)"}},
      {"restart answer pending", 15, {{"ResultTaskGetResult", -1}}, 0, 0, 15,
       {"ResultTaskGetResult(dialog)", "RegistryIsRunning(layer)"}},
      {"restart answer pending, layer up, dialog gone from view", 15,
       {{"ResultTaskGetResult", -1}, {"RegistryIsRunning(layer)", 1}}, 0, 0, 15,
       {"ResultTaskGetResult(dialog)", "RegistryIsRunning(layer)", "UiTransitionIsShown(dialog.transition)", "RegistryRequestEnd(layer)"}},
      {"restart confirmed", 15, {{"ResultTaskGetResult", 0}}, 0, 0, 16, {"ResultTaskGetResult(dialog)", "UiLayerEnd(layer)"}},
      {"restart declined", 15, {{"ResultTaskGetResult", 1}}, 0, 0, 2, {"ResultTaskGetResult(dialog)", "UiLayerEnd(layer)"}},
      {"restart", 16, {}, 0, 0, 17, {"ModeSetFlagB"}},
      {"restart done", 18, {}, 0, 0, 0, {}},
      {"rewind opens", 19, {}, 0, 0, 20, {"IdObjectCreate(00110044,1389,1120,1119,20000,14,13)"}},
      {"rewind intro running", 20, {}, 0, 0, 20, {"IdObjectVcall13(0)"}},
      {"result banner shown: A hides it", 22, {{"InputPlayerPressedA", 1}}, 0, 0, 22,
       {"UiTransitionIsIdle(banner)", "InputPlayerPressedA", "UiSoundConfirm", "UiTransitionHide(banner)"}},
      {"result banner gone", 22, {{"UiTransitionIsIdle(banner)", 1}}, 0, 0, 23, {"UiTransitionIsIdle(banner)"}},
      {"save still running", 23, {}, 0, 0, 23, {"ContentTaskIdle"}},
      {"save over", 23, {{"ContentTaskIdle", 1}}, 0, 0, 24, {"ContentTaskIdle"}},
      {"after the upload", 27, {}, 0, 0, 2,
       {"RegistryRequestEnd(layer)", "GlobalTask1598Start(1,2,1)", "GlobalTask1598Alive"}},
      {"upload failure answered", 29, {{"ResultTaskGetResult", 1}}, 0, 0, 2,
       {"ResultTaskGetResult(dialog)", "UiLayerEnd(layer)"}},
      {"upload failure open", 29, {{"ResultTaskGetResult", -1}}, 0, 0, 29, {"ResultTaskGetResult(dialog)"}},
      {"quit asked", 30, {{"RegistryAddChild(dialog)", 1}}, 0, 0, 31,
       {"RegistryIsAlive(dialog)", "RegistryContains(dialog)", "ResultTaskInit(dialog)", "ResultTaskFinish(dialog,1)",
        "RegistryAddChild(dialog)", "RegistryAddChild(layer)"}},
      {"quit confirmed", 31, {{"ResultTaskGetResult", 0}}, 0, 0, 32, {"ResultTaskGetResult(dialog)", "UiLayerEnd(layer)"}},
      {"quit", 32, {{"GetMode", 1}}, 0, 0, 32,
       {"OverlayPostKind8(77)", "MachineTaskSetSuspended(1)", "ModeConditionalUpdate(1)", "MachineRestart",
        "ScreenManagerRequestScene(3)"},
       1},
      {"quit to the results, mode 1", 33, {{"GetMode", 1}}, 0, 0, 33,
       {"OverlayPostKind8(77)", "MachineTaskSetSuspended(1)", "ModeConditionalUpdate(1)", "MachineRestart",
        "ScreenManagerRequestScene(3)", "GetMode", "ScreenManagerRequestScreen(16)"},
       1},
      {"quit to the results, mode 3", 33, {{"GetMode", 3}}, 0, 0, 33,
       {"OverlayPostKind8(77)", "MachineTaskSetSuspended(1)", "ModeConditionalUpdate(1)", "MachineRestart",
        "ScreenManagerRequestScene(3)", "GetMode", "ScreenManagerRequestScreen(17)"},
       1},
      {"countdown running", 13, {}, 0, 0, 13, {}, 0, 2},
      {"countdown ends: released", 13, {}, 0, 0, 0, kRelease, 0, 1},
      {"restart countdown ends", 17, {{"ModeFourInPhase", 1}}, 0, 0, 18, kRelease + Calls{"SoundStreamSetPaused(0,0)"}, 0, 1},
      {"a pause in the mode-four phases pauses the music too", 0,
       {{"BridgeTestPhase21Or22", 1}, {"InputPlayerPressing", 0}, {"ModeFourInPhase", 1}}, 21, 0, 1,
       running + Calls{"InputPlayerEnabled(0)", "InputPlayerEnabled(1)", "InputPlayerPressing(512,0)"} + kFreeze +
           Calls{"SoundStreamSetPaused(0,1)"}},
      {"a state outside the table", 11, {}, 0, 0, 11, {}},
      {"another", 34, {}, 0, 0, 34, {}},
  };
  // Both quit states post this word, hence the 77 in their expected calls.
  LayWords(addr::kPauseQuitOverlayWord, {77});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole table of answers, so nothing carries over from the case before; the
    // fixture's -1 defaults go with it.
    answers_ = c.answers;
    // A missing answer reads 0, which for these queries names player 0, so nobody has to be put in
    // as -1.
    for (const char* who : {"InputPlayerPressedA", "InputPlayerPressedB", "InputPlayerPressing", "InputPlayerHolding"}) {
      // emplace leaves a key that the case has set itself, such as the InputPlayerPressing of 1 in
      // the second case.
      answers_.emplace(who, -1);
    }
    // The cases share one controller, so what an earlier one left in the work RAM and in these
    // fields is overwritten before the step.
    SetPhase(c.phase);
    SetResultWord(c.result_word);
    SetField(pause_controller::kState, c.state);
    // Player 1 shows up as the first argument of the screen tasks, as in
    // GlobalTask1598Start(1,2,1); a 0 would look the same as a field that was never set.
    SetField(pause_controller::kPlayer, 1);
    SetField(pause_controller::kPauseKind, 0);
    // No picture, which is why the running intro is queried as IdObjectVcall13(0).
    SetField(pause_controller::kPictureId, 0);
    SetField(pause_controller::kPictureKind, 0);
    // Matters to the countdown states 13 and 17; the other cases leave it at 0.
    SetField(pause_controller::kCountdown, c.countdown);
    // Cleared right before the step, so the comparison covers that step alone.
    calls_.clear();
    // The step runs inside this first check, and the two checks after it read what it left behind.
    EXPECT_EQ(Step(), c.result);
    EXPECT_EQ(State(), c.want_state);
    EXPECT_EQ(calls_, c.calls);
  }
}

// The resume through the sound layer's own category pause: the active entries of categories 2 and 3
// have their units resumed; an entry of another category is left alone.
TEST_F(PauseStatesTest, ResumingResumesTheSoundsOfCategoriesTwoAndThree) {
  // Brings the real category pause back in place of the logging fake, so the test reaches down to
  // the units themselves.
  Unfake(sound::addr::kSoundCategorySetPaused);
  std::vector<std::pair<uint32_t, uint32_t>> paused;  // (unit, flag)
  // Two addresses in the sound window that serve as entry points for the units' operations; both
  // are taken over by fakes below.
  constexpr uint32_t kSetPaused = sound::addr::kWindow + 0xFF00, kCommit = sound::addr::kWindow + 0xFF04;
  FakeAt(kSetPaused).Does([&](PPCContext& c, uint8_t*) { paused.push_back({uint32_t(c.r3), uint32_t(c.r4)}); });
  // The commit has nothing to record but needs an entry, since the units' table points to it.
  FakeAt(kCommit);
  // One table of 16 words for all three units; just the two slots filled below hold a function.
  const uint32_t table = Alloc(4 * 16);
  rex::Store32(base(), table + 4 * audio_b_modules::unit_op::kSetPaused, kSetPaused);
  rex::Store32(base(), table + 4 * audio_b_modules::unit_op::kCommit, kCommit);
  // The third entry gets the same status as the others but category 1, so its category is the one
  // thing that can keep it from being resumed.
  const uint32_t categories[3] = {2, 3, 1};
  uint32_t units[3];
  for (uint32_t i = 0; i < 3; ++i) {
    units[i] = Alloc(16);
    // The unit's first word is its table, through which its operations are found.
    rex::Store32(base(), units[i], table);
    // Entries lie kSize bytes apart, so the three units fill entries 0 to 2.
    const uint32_t e = sound::addr::kSoundBlock + sound::block::kEntries + i * sound::entry::kSize;
    rex::Store32(base(), e + sound::entry::kUnit, units[i]);
    rex::Store32(base(), e + sound::entry::kStatus, 1);
    rex::Store32(base(), e + sound::entry::kCategory, categories[i]);
  }
  // Runs the effects of the release alone, without stepping the state machine.
  Call(addr::kPauseResumeEffects, {addr::kPauseController});
  // Flag 0 means resumed. Exactly two pairs may appear, units 0 and 1 in that order; a call for
  // unit 2 would add a third.
  EXPECT_EQ(paused, (std::vector<std::pair<uint32_t, uint32_t>>{{units[0], 0}, {units[1], 0}}));
}

}  // namespace
}  // namespace game::bridges::testing
