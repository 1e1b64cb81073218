/*
 * Checks how mode-dependent hooks act around the instruction each one displaces: which functions
 * they call and in what order, what they leave in registers, and which count they return. SetUp
 * puts named recorders on the called addresses; a test sets conditions through answers_ or
 * SetMode, runs Hook and compares the log in calls_ and args_. The entry "Displaced" marks the
 * instruction, so its position separates work done before it from work done after. Forget must
 * come between runs that are judged separately, or their logs add up.
 */
#include "game/bridges/addresses.h"
#include "game/online/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "hook_handler_fixture.h"

namespace game::emu_hooks {
namespace {

using ::testing::ElementsAre;
using testing::Names;

class ModeHooksTest : public testing::HookHandlerTest {
 protected:
  void SetUp() override {
    HookHandlerTest::SetUp();
    for (const auto& [name, address] : std::vector<std::pair<std::string, uint32_t>>{
             {"Ready22", br::kBridgeTestPhase22Ready},     {"RecordRun", addr::kModeRunActiveInPhase},
             {"SnapshotA", br::kRewindSyncMisc},      {"SnapshotB", br::kRewindSyncEntities},
             {"SnapshotC", br::kRewindSyncObjects},      {"SnapshotClear", br::kRewindRingClear},
             {"Track", br::kRecordingStepBridge},              {"TrackB", br::kSampleExtraBridgeA},
             {"TrackC", br::kSampleExtraBridgeB},            {"DistanceStep", addr::kModeDistanceStep},
             {"LineAward", addr::kModeLineAward},          {"ThreeFrame", sh::kModeThreeFrameUpdate},
             {"SpriteShow", sh::kEmuSpriteShow},           {"ThreeReset", sh::kModeThreeObjectsReset},
             {"ThreeSprites", sh::kModeThreeSpriteSetUp},  {"FirstOnly", br::kStateFlagsFirstOnly},
             {"C141", br::kRewindIsBrowsing},                 {"AuxToMachine", addr::kModeAuxRecordToMachine},
             {"EmuReturn", cpu::addr::kEmuReturn},         {"Suspend", top_level::addr::kMachineTaskSetSuspended},
             {"Broadcast", sh::kBroadcastSend},            {"ScaleValue", addr::kModeScaleValue},
             {"ThreeValue", sh::kModeThreeValue},          {"ThreeValueClear", sh::kModeThreeValueClear},
             {"ParamSpan", addr::kModeParamSpan},          {"Read501460", br::kEmuReadMode501460},
             {"MusicPlaying", online::addr::kMusicStreamIsActive}, {"Award", addr::kAwardForActiveUser},
             {"GoalsEvaluate", addr::kParamGoalsEvaluate}, {"CounterReset", addr::kModeFrameCounterReset},
             {"CounterStep", addr::kModeFrameCounterStep}, {"ThreeLevel", sh::kModeThreeLevelValue},
             {"VibrationReset", addr::kVibrationReset},    {"VibrationStep", addr::kVibrationFrameStep}}) {
      Record(name, address);
    }
  }
};

// ---- Snapshot and track ----

TEST_F(ModeHooksTest, SnapshotAndTrackStepsByCondition) {
  // Each row gives the full call order for three states: Ready22 answering 1, RecordRun answering
  // 1, and both 0. The queries are logged too, so snapshot steps A and C must ask only Ready22,
  // and track steps B and C only RecordRun.
  const struct {
    uint32_t hook;
    Names ready, record_run, neither;
  } cases[] = {
      {addr::kHookSnapshotStepA, {"Ready22", "SnapshotA", "Displaced"}, {"Ready22", "Displaced"}, {"Ready22", "Displaced"}},
      {addr::kHookSnapshotStepC, {"Ready22", "SnapshotC", "Displaced"}, {"Ready22", "Displaced"}, {"Ready22", "Displaced"}},
      {addr::kHookTrackStepB, {"RecordRun", "Displaced"}, {"RecordRun", "TrackB", "Displaced"}, {"RecordRun", "Displaced"}},
      {addr::kHookTrackStepC, {"RecordRun", "Displaced"}, {"RecordRun", "TrackC", "Displaced"}, {"RecordRun", "Displaced"}},
      {addr::kHookFrameBridgeSteps,
       {"Ready22", "SnapshotB", "RecordRun", "DistanceStep", "LineAward", "ThreeFrame", "Displaced"},
       {"Ready22", "RecordRun", "Track", "DistanceStep", "LineAward", "ThreeFrame", "Displaced"},
       {"Ready22", "RecordRun", "DistanceStep", "LineAward", "ThreeFrame", "Displaced"}},
      {addr::kHookSnapshotRestart,
       {"Ready22", "SnapshotClear", "SpriteShow", "ThreeReset", "ThreeSprites", "Displaced"},
       {"Ready22", "SpriteShow", "ThreeReset", "ThreeSprites", "Displaced"},
       {"Ready22", "SpriteShow", "ThreeReset", "ThreeSprites", "Displaced"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    // The pairs are {Ready22, RecordRun} and must keep the order of the expected lists, because
    // one index selects both.
    const std::pair<uint32_t, uint32_t> conditions[] = {{1, 0}, {0, 1}, {0, 0}};
    const Names* expected[] = {&c.ready, &c.record_run, &c.neither};
    for (int i = 0; i < 3; ++i) {
      answers_["Ready22"] = conditions[i].first;
      answers_["RecordRun"] = conditions[i].second;
      Forget();
      EXPECT_EQ(Hook(c.hook), kRanCount);
      EXPECT_EQ(calls_, *expected[i]);
    }
    // A far slot: the work, and 4.
    Forget();
    // Both answers are still 0 here, so the log holds just the queries and the unconditional
    // steps.
    EXPECT_EQ(HookAtSlot(c.hook, kFarSlot), 4u);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "Displaced"), 0);
    EXPECT_FALSE(calls_.empty());
  }
  // The log still holds only the far-slot run of the last row, so this check depends on
  // kHookSnapshotRestart staying last.
  EXPECT_THAT(Firsts("SpriteShow"), ElementsAre(0u));
}

TEST_F(ModeHooksTest, StateFlagsAdjustRegister20AfterTheInstruction) {
  // A first_only of exactly 1 turns 0x13 into 0x03, whatever c141 says. Otherwise a set c141 gives
  // 0 and a clear one leaves 0x13; the row with 2 shows that another nonzero value takes this
  // second path, where C141 is asked.
  const struct {
    uint32_t first_only, c141, r20;
  } cases[] = {{1, 0, 0x03}, {1, 1, 0x03}, {0, 1, 0}, {0, 0, 0x13}, {2, 0, 0x13}};
  for (const auto& c : cases) {
    answers_["FirstOnly"] = c.first_only;
    answers_["C141"] = c.c141;
    // The instruction replaces the 0xFF seeded below with 0x13, so results built on 0x13 show that
    // the hook adjusts the register afterwards.
    displaced_ = [&] { SetRegister(20, 0x13); };
    SetRegister(20, 0xFF);
    Forget();
    EXPECT_EQ(Hook(addr::kHookStateFlagsAdjust), kRanCount);
    EXPECT_EQ(Register(20), c.r20) << c.first_only << c.c141;
    ASSERT_FALSE(calls_.empty());
    EXPECT_EQ(calls_.front(), "Displaced");
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "C141"), c.first_only == 1 ? 0 : 1);
  }
}

// ---- Mode and phase ----

TEST_F(ModeHooksTest, ReturnBeforePhase19EndsTheProcedureAndSuspends) {
  Record("BeforePhase19", addr::kModeBeforePhase19);
  answers_["BeforePhase19"] = 0;
  EXPECT_EQ(Hook(addr::kHookReturnBeforePhase19), kRanCount);
  EXPECT_THAT(calls_, ElementsAre("Displaced", "BeforePhase19"));
  answers_["BeforePhase19"] = 1;
  PutByte(0x5010A4, 3);
  Forget();
  // The instruction has run, but the count is 0 because the emulated return ends the procedure
  // here.
  EXPECT_EQ(Hook(addr::kHookReturnBeforePhase19), 0u);
  EXPECT_THAT(calls_, ElementsAre("Displaced", "BeforePhase19", "AuxToMachine", "EmuReturn", "Suspend"));
  EXPECT_THAT(Firsts("Suspend"), ElementsAre(1u));
  EXPECT_EQ(Byte(0x5010A4), 19);
}

TEST_F(ModeHooksTest, ReturnBeforePhase19WithTheRealModeQuery) {
  // No recorder covers kModeBeforePhase19 here, so its own code decides from the mode, flag C and
  // the phase byte at 0x5010A0. Mode 2, mode 5 or flag C qualifies, and the phase must be below
  // 19: in mode 2, phase 18 returns and 19 does not.
  const struct {
    uint32_t mode;
    uint8_t flag_c, phase;
    bool returns;
  } cases[] = {{2, 0, 18, true}, {5, 0, 0, true}, {0, 1, 10, true}, {0, 0, 10, false}, {2, 0, 19, false}};
  for (const auto& c : cases) {
    SetMode(c.mode);
    SetModeByte(mode_block::kFlagC, c.flag_c);
    PutByte(0x5010A0, c.phase);
    Forget();
    EXPECT_EQ(Hook(addr::kHookReturnBeforePhase19), c.returns ? 0u : kRanCount) << c.mode << int(c.phase);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "EmuReturn"), c.returns ? 1 : 0);
  }
}

TEST_F(ModeHooksTest, RegisterConstantsByMode) {
  // Broadcast: register 4 always, the broadcast only in mode 5 with register 3 = 320.
  for (const auto& [mode, r3, sends] : std::vector<std::tuple<uint32_t, uint32_t, bool>>{
           {5, 320, true}, {5, 321, false}, {4, 320, false}}) {
    SetMode(mode);
    SetRegister(3, r3);
    SetRegister(4, 0);
    Forget();
    EXPECT_EQ(Hook(addr::kHookModeFiveBroadcast), kSkipCount);
    EXPECT_EQ(Register(4), 88u);
    EXPECT_EQ(args_["Broadcast"].size(), sends ? 1u : 0u);
    if (sends) { EXPECT_THAT(args_["Broadcast"], ElementsAre(std::pair{9u, 0u})); }
  }
  // The mode-4 tables.
  const struct {
    // Register 5 gets 0xD0F8 only with mode 4, p2 and a nonzero course together, while register 3
    // gets 0xD1B0 from mode 4 and p2 alone. The second row separates the two: course 0 changes
    // only register 5.
    uint32_t mode;
    uint8_t p2;
    uint32_t course, r5, r3;
  } tables[] = {{4, 1, 1, 0xD0F8, 0xD1B0}, {4, 1, 0, 0xCF8C, 0xD1B0}, {4, 0, 1, 0xCF8C, 0xE150},
                {0, 1, 1, 0xCF8C, 0xE150}};
  for (const auto& t : tables) {
    SetMode(t.mode, {0, 0, t.p2, 0, 0});
    answers_["Read501460"] = t.course;
    EXPECT_EQ(Hook(addr::kHookModeFourTable5), kSkipCount);
    EXPECT_EQ(Hook(addr::kHookModeFourTable3), kSkipCount);
    EXPECT_EQ(Register(5), t.r5);
    EXPECT_EQ(Register(3), t.r3);
  }
  // Mode 5's register 6.
  SetMode(5);
  // With 0xFFFFFFFF in register 6 the hook copies register 20, giving 7; the other values tried
  // give register 20 plus one, 8.
  for (const auto& [r6, after] : std::vector<std::pair<uint32_t, uint32_t>>{{0xFFFFFFFF, 7}, {0, 8}, {3, 8}}) {
    SetRegister(6, r6);
    SetRegister(20, 7);
    EXPECT_EQ(Hook(addr::kHookModeFiveCopy6), kSkipCount);
    EXPECT_EQ(Register(6), after);
  }
  SetMode(4);
  SetRegister(6, 3);
  EXPECT_EQ(Hook(addr::kHookModeFiveCopy6), kRanCount);
  EXPECT_EQ(Register(6), 3u);
}

TEST_F(ModeHooksTest, ScaleAndSpanIntoRegister3) {
  float_answers_["ScaleValue"] = -6.5f;
  displaced_ = [&] { SetRegisterFloat(3, 1.75f); };
  EXPECT_EQ(Hook(addr::kHookScaleRegister3), kRanCount);
  EXPECT_THAT(float_args_["ScaleValue"], ElementsAre(1.75f)) << "scaled after the instruction";
  EXPECT_EQ(RegisterFloat(3), -6.5f);
  // Left in place, this would overwrite register 3 with 1.75 in the span runs below.
  displaced_ = nullptr;

  SetMode(3);
  // In mode 3 the value must be read before it is cleared, and both calls come before the
  // instruction.
  answers_["ThreeValue"] = 0x4321;
  SetRegister(3, 5);
  Forget();
  Hook(addr::kHookSpanToRegister3);
  EXPECT_EQ(Register(3), 0x4321u);
  EXPECT_THAT(calls_, ElementsAre("ThreeValue", "ThreeValueClear", "Displaced"));
  SetMode(0);
  // In mode 0 the register gets the span less one, so 640 gives 639.
  answers_["ParamSpan"] = 640;
  SetRegister(3, 0xFFFFFFFF);
  Hook(addr::kHookSpanToRegister3);
  EXPECT_EQ(Register(3), 639u);
}

TEST_F(ModeHooksTest, MusicOrGoals) {
  Record("FourInPhase", addr::kModeFourInPhase);
  // While FourInPhase answers 1 the instruction is skipped; if no music plays, award 10 is given
  // and register 3 becomes 0xFFFFFFFF, otherwise it keeps its 5. When the answer is 0 the
  // instruction runs, with the goals evaluated first in mode 2 but not in mode 3.
  const struct {
    uint32_t in_phase, playing, mode;
    uint32_t result;
    Names calls;
    uint32_t r3;
  } cases[] = {
      {1, 0, 4, kSkipCount, {"FourInPhase", "MusicPlaying", "Award"}, 0xFFFFFFFF},
      {1, 1, 4, kSkipCount, {"FourInPhase", "MusicPlaying"}, 5},
      {0, 0, 2, kRanCount, {"FourInPhase", "GoalsEvaluate", "Displaced"}, 5},
      {0, 0, 3, kRanCount, {"FourInPhase", "Displaced"}, 5},
  };
  for (const auto& c : cases) {
    SetMode(c.mode);
    answers_["FourInPhase"] = c.in_phase;
    answers_["MusicPlaying"] = c.playing;
    SetRegister(3, 5);
    Forget();
    EXPECT_EQ(Hook(addr::kHookModeFourMusicOrGoals), c.result);
    EXPECT_EQ(calls_, c.calls);
    EXPECT_EQ(Register(3), c.r3);
    if (c.r3 == 0xFFFFFFFF) { EXPECT_THAT(Firsts("Award"), ElementsAre(10u)); }
  }
}

TEST_F(ModeHooksTest, ModeGatedRegisterHooks) {
  // {hook, mode that acts, register, value set, shape when acting}
  const struct {
    // With replaces false the instruction still runs and the register also takes the value; with
    // true the hook stands in for it. The last row's 0xAB equals the seed, meaning that the
    // instruction is skipped and the register left alone.
    uint32_t hook;
    std::vector<uint32_t> modes;
    uint32_t reg, value;
    bool replaces;
  } cases[] = {
      {addr::kHookModeFourClear3, {4}, 3, 0, false},        {addr::kHookModeThreeClear4, {3}, 4, 0, false},
      {addr::kHookModesOneTwoClear3, {1, 2}, 3, 0, true},   {addr::kHookModesOneTwoClear3B, {1, 2}, 3, 0, true},
      {addr::kHookModeThreeLevel16, {3}, 16, 0xAE2137, true}, {addr::kHookModeThreeOne3, {3}, 3, 1, true},
      {addr::kHookModeThreeSkip, {3}, 3, 0xAB, true},
  };
  answers_["ThreeLevel"] = 0xAE2137;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    // The sweep includes modes that must not act, where the seed 0xAB has to survive and the
    // instruction has to run.
    for (uint32_t mode = 0; mode <= 6; ++mode) {
      const bool acts = std::find(c.modes.begin(), c.modes.end(), mode) != c.modes.end();
      SetMode(mode);
      SetRegister(c.reg, 0xAB);
      Forget();
      EXPECT_EQ(Hook(c.hook), acts && c.replaces ? kSkipCount : kRanCount) << mode;
      EXPECT_EQ(Register(c.reg), acts ? c.value : 0xABu) << mode;
      if (acts && c.replaces) { EXPECT_EQ(HookAtSlot(c.hook, kFarSlot), 4u); }
    }
  }
}

TEST_F(ModeHooksTest, AwardsSpritesCountersAndVibrationAfterTheInstruction) {
  SetMode(0);
  Hook(addr::kHookModeZeroAward3);
  // Bits from 16 upwards are ignored: 0x0001000F counts as 15 just as 0x0F does, while 0x1F does
  // not. Three runs therefore give two awards of 5.
  for (uint32_t r3 : {0x0001000Fu, 0x0000001Fu, 0x0000000Fu}) {
    displaced_ = [&, r3] { SetRegister(3, r3); };
    Hook(addr::kHookModeZeroAward5);
  }
  displaced_ = nullptr;
  EXPECT_THAT(Firsts("Award"), ElementsAre(3u, 5u, 5u));
  SetMode(1);
  Forget();
  Hook(addr::kHookModeZeroAward3);
  // This value earns award 5 in mode 0, so its absence from the log here is due to the mode alone.
  SetRegister(3, 15);
  Hook(addr::kHookModeZeroAward5);
  EXPECT_THAT(calls_, ElementsAre("Displaced", "Displaced"));

  SetMode(3);
  for (const auto& [r4, sprite] : std::vector<std::pair<uint32_t, uint32_t>>{{448, 12}, {449, 13}}) {
    // The init-capture copies the structured binding, which a plain capture cannot do before
    // C++20. Register 4 is written by the instruction itself, so choosing the sprite and clearing
    // the register must both come later.
    displaced_ = [&, r4 = r4] { SetRegister(4, r4); };
    Forget();
    EXPECT_EQ(Hook(addr::kHookModeThreeSprite), kRanCount);
    EXPECT_THAT(calls_, ElementsAre("Displaced", "SpriteShow"));
    EXPECT_THAT(Firsts("SpriteShow"), ElementsAre(sprite));
    EXPECT_EQ(Register(4), 0u);
  }
  displaced_ = nullptr;

  // These four share one shape: the instruction first, then a single added call, with the normal
  // count returned.
  const std::pair<uint32_t, const char*> after[] = {{addr::kHookFrameCounterReset, "CounterReset"},
                                                   {addr::kHookFrameCounterStep, "CounterStep"},
                                                   {addr::kHookVibrationReset, "VibrationReset"},
                                                   {addr::kHookVibrationStep, "VibrationStep"}};
  for (const auto& [hook, name] : after) {
    Forget();
    EXPECT_EQ(Hook(hook), kRanCount);
    EXPECT_THAT(calls_, ElementsAre("Displaced", name));
  }
}

}  // namespace
}  // namespace game::emu_hooks
