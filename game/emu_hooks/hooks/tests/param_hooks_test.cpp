#include "game/online/addresses.h"
#include "game/shell/addresses.h"
#include "hook_handler_fixture.h"

namespace game::emu_hooks {
namespace {

using ::testing::ElementsAre;
using testing::Names;

constexpr uint32_t kSame = 0xA5A5A5A5;  // the register's value before the hook

class ParamHooksTest : public testing::HookHandlerTest {
 protected:
  void SetUp() override {
    HookHandlerTest::SetUp();
    // Ties an answers_ key to the helper at that address. Once recorded, the helper returns what
    // the test stored under the name, and its calls are logged under the same name.
    for (const auto& [name, address] : std::vector<std::pair<std::string, uint32_t>>{
             {"NonZero", addr::kParamExtraNonZero},     {"Zero", addr::kParamExtraZero},
             {"Fourth", addr::kSpriteSequenceFourth},   {"Time", addr::kParamRecordTime},
             {"Rate", shell::addr::kPhaseRateValue},    {"Selector", addr::kParamRecordSelector},
             {"CountPlusOne", addr::kParamRecordCountPlusOne}, {"SpriteStep", addr::kSpriteSequenceStep},
             {"HalfOr", addr::kParamExtraHalfOr},       {"ScaledTo", addr::kParamExtraScaledToRegister},
             {"MarkEntry", addr::kMarkEntrySetUp},      {"BlockFlag", addr::kSpriteBlockFlag},
             {"Countdown", addr::kCountdownToRegisters}, {"StartGate", addr::kParamStartGate},
             {"Music", online::addr::kMusicPlayTrack}}) {
      Record(name, address);
    }
    // The defaults differ from one another, so a value found in a register points to its source:
    // 0x1234 to Time, 3840 to Rate.
    answers_["Time"] = 0x1234;
    answers_["Rate"] = 3840;
    answers_["Selector"] = 8;
    answers_["CountPlusOne"] = 3;
  }
  // The extra rule: "off" (not enabled), "nonzero" or "zero".
  void Extra(const std::string& kind) {
    // Both answers are rewritten on each call, so nothing of the previous kind lingers. "off"
    // makes both 0, which keeps a rule that is not enabled distinct from one enabled with the
    // value zero.
    answers_["NonZero"] = kind == "nonzero";
    answers_["Zero"] = kind == "zero";
  }
};

struct Case {
  uint32_t hook;
  uint32_t mode;
  const char* extra;
  // What the Fourth helper answers for this row; it matters to the hooks that combine it with the
  // extra rule.
  uint32_t fourth;
  uint32_t reg;
  uint32_t value;  // kSame: unchanged
  bool replaces;   // the displaced instruction is skipped
};

TEST_F(ParamHooksTest, RegistersAndSkipsByModeAndExtraRule) {
  // Rows pair a mode or rule that acts with one that must leave the register alone. Selector in
  // mode 4 expects the fixed 100 although the helper answers 8. With "nonzero",
  // kHookExtraBeforeFourth3 gives the opposite of Fourth: 0 becomes 1 and 1 becomes 0. BlockFlag
  // has no answer set here, so its row covers the unchanged case; the clear is checked in the last
  // test.
  const Case cases[] = {
      {addr::kHookTimeBefore3, 2, "off", 0, 3, 0x1234, false},
      {addr::kHookTimeBefore3, 3, "off", 0, 3, 3840, false},
      {addr::kHookTimeBefore3, 0, "off", 0, 3, kSame, false},
      {addr::kHookSelectorTo17, 2, "off", 0, 17, 8, false},
      {addr::kHookSelectorTo17, 4, "off", 0, 17, 100, false},
      {addr::kHookSelectorTo17, 3, "off", 0, 17, kSame, false},
      {addr::kHookCountTo18, 2, "off", 0, 18, 3, false},
      {addr::kHookCountTo18, 1, "off", 0, 18, kSame, false},
      {addr::kHookExtraNonZeroSkip, 2, "nonzero", 0, 3, kSame, true},
      {addr::kHookExtraNonZeroSkip, 2, "zero", 0, 3, kSame, false},
      {addr::kHookExtraNonZeroSkip, 0, "nonzero", 0, 3, kSame, false},
      {addr::kHookExtraState3, 2, "nonzero", 0, 3, 0, true},
      {addr::kHookExtraState3, 2, "zero", 0, 3, 0xFFFFFFFF, true},
      {addr::kHookExtraState3, 2, "off", 0, 3, kSame, false},
      {addr::kHookExtraState3, 3, "zero", 0, 3, kSame, false},
      {addr::kHookExtraNonZeroClear3, 2, "nonzero", 0, 3, 0, true},
      {addr::kHookExtraNonZeroClear3, 2, "zero", 0, 3, kSame, false},
      {addr::kHookExtraBeforeFourth3, 2, "nonzero", 0, 3, 1, true},
      {addr::kHookExtraBeforeFourth3, 2, "nonzero", 1, 3, 0, true},
      {addr::kHookExtraBeforeFourth3, 2, "zero", 0, 3, kSame, false},
      {addr::kHookExtraZeroOne3, 2, "zero", 0, 3, 1, true},
      {addr::kHookExtraZeroOne3, 2, "nonzero", 0, 3, kSame, false},
      {addr::kHookExtraFourthMask3, 2, "zero", 1, 3, 0xFFFFFFFF, true},
      {addr::kHookExtraFourthMask3, 2, "nonzero", 0, 3, 0, true},
      {addr::kHookExtraFourthMask3, 2, "off", 1, 3, kSame, false},
      {addr::kHookModeTwoOne4, 2, "off", 0, 4, 1, true},
      {addr::kHookModeTwoOne4, 4, "off", 0, 4, kSame, false},
      {addr::kHookBlockFlagClear3, 2, "off", 0, 3, kSame, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hook) + " mode " + std::to_string(c.mode) + " " + c.extra);
    SetMode(c.mode);
    Extra(c.extra);
    answers_["Fourth"] = c.fourth;
    SetRegister(c.reg, kSame);
    uint32_t seen = 0;
    // Samples the register at the moment the displaced instruction executes, which tells a write
    // made before it from one made after it. When the instruction is skipped, seen stays 0 and is
    // not compared.
    displaced_ = [&] { seen = Register(c.reg); };
    Forget();
    EXPECT_EQ(Hook(c.hook), c.replaces ? kSkipCount : kRanCount);
    EXPECT_EQ(Register(c.reg), c.value);
    if (!c.replaces) { EXPECT_EQ(seen, c.value) << "set before the instruction"; }
    // Runs a replacing hook a second time from a distant slot and checks the returned count alone,
    // since the register already holds the first run's result.
    if (c.replaces) { EXPECT_EQ(HookAtSlot(c.hook, kFarSlot), 4u); }
  }
}

TEST_F(ParamHooksTest, AfterHooksOverwriteWhatTheInstructionLeft) {
  // Worked values: kHookExtraScale3 multiplies by -4 modulo 2^32, so 5 becomes -20, or 0xFFFFFFEC,
  // and 0x40000001 wraps to 0xFFFFFFFC. It does so under either rule when Fourth is 0, and leaves
  // 5 alone when Fourth is 1 or the rule is off.
  const struct {
    uint32_t hook;
    uint32_t mode;
    const char* extra;
    uint32_t fourth, reg, left, value;
  } cases[] = {
      {addr::kHookTimeAfter16, 2, "off", 0, 16, 7, 0x1234},
      {addr::kHookTimeAfter16, 3, "off", 0, 16, 7, 3840},
      {addr::kHookTimeAfter16, 5, "off", 0, 16, 7, 7},
      {addr::kHookExtraScale3, 2, "zero", 0, 3, 5, 0xFFFFFFEC},
      {addr::kHookExtraScale3, 2, "nonzero", 0, 3, 0x40000001, 0xFFFFFFFC},
      {addr::kHookExtraScale3, 2, "zero", 1, 3, 5, 5},
      {addr::kHookExtraScale3, 2, "off", 0, 3, 5, 5},
      {addr::kHookModeTwoClearBit21, 2, "off", 0, 4, 0xFFFFFFFF, 0xFFDFFFFF},
      {addr::kHookModeTwoClearBit21, 1, "off", 0, 4, 0xFFFFFFFF, 0xFFFFFFFF},
      {addr::kHookExtraZeroClear4, 2, "zero", 0, 4, 9, 0},
      {addr::kHookExtraZeroClear4, 2, "nonzero", 0, 4, 9, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    SetMode(c.mode);
    Extra(c.extra);
    answers_["Fourth"] = c.fourth;
    // The displaced instruction itself writes left, so a hook that set the register too early
    // would have its value overwritten and fail the comparison below.
    displaced_ = [&] { SetRegister(c.reg, c.left); };
    EXPECT_EQ(Hook(c.hook), kRanCount);
    EXPECT_EQ(Register(c.reg), c.value);
  }
}

// Pins the query order: Zero is asked only after NonZero has answered 0, and a rule that is off
// costs both queries but does not reach the Countdown helper.
TEST_F(ParamHooksTest, ExtraRuleQueriesAskNonZeroFirst) {
  SetMode(2);
  Extra("nonzero");
  Hook(addr::kHookExtraSpriteStep);
  EXPECT_THAT(calls_, ElementsAre("Displaced", "NonZero", "SpriteStep"));
  Extra("zero");
  Forget();
  // A leftover 9 makes the 0 expected afterwards visible as a real write.
  SetRegister(3, 9);
  Hook(addr::kHookExtraSpriteStep);
  EXPECT_THAT(calls_, ElementsAre("Displaced", "NonZero", "Zero", "SpriteStep"));
  EXPECT_EQ(Register(3), 0u);
  Extra("off");
  Forget();
  Hook(addr::kHookCountdownToRegisters);
  EXPECT_THAT(calls_, ElementsAre("Displaced", "NonZero", "Zero"));
  Extra("zero");
  Forget();
  Hook(addr::kHookCountdownToRegisters);
  EXPECT_THAT(calls_, ElementsAre("Displaced", "NonZero", "Zero", "Countdown"));
}

TEST_F(ParamHooksTest, RecordHelpersGetTheRegister) {
  SetMode(2);
  answers_["HalfOr"] = 44;
  SetRegister(17, 21);
  Hook(addr::kHookExtraHalfTo17);
  // HalfOr must receive the register's old content, 21, and its answer, 44, replaces that content.
  EXPECT_THAT(Firsts("HalfOr"), ElementsAre(21u));
  EXPECT_EQ(Register(17), 44u);
  Hook(addr::kHookExtraScaledTo3);
  EXPECT_THAT(Firsts("ScaledTo"), ElementsAre(3u));
  SetMode(0);
  Forget();
  Hook(addr::kHookExtraHalfTo17);
  Hook(addr::kHookExtraScaledTo3);
  // In mode 0 both hooks run just the displaced instruction, so register 17 still holds the 44
  // from mode 2.
  EXPECT_THAT(calls_, ElementsAre("Displaced", "Displaced"));
  EXPECT_EQ(Register(17), 44u);
}

TEST_F(ParamHooksTest, MarkEntryJumpStartGateSelectorAndMusic) {
  SetMode(2);
  SetRegister(11, 2);
  // The helper is asked when register 12 is 256, with register 11 as its argument, and a 1 from it
  // yields the count 28. At 257 the answer is also 1 but must not be requested.
  for (const auto& [r12, answer, result, asks] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{
           {256, 1, 28, true}, {256, 0, kRanCount, true}, {257, 1, kRanCount, false}}) {
    answers_["MarkEntry"] = answer;
    SetRegister(12, r12);
    Forget();
    EXPECT_EQ(Hook(addr::kHookMarkEntryJump28), result);
    EXPECT_EQ(args_["MarkEntry"].size(), asks ? 1u : 0u);
    if (asks) { EXPECT_THAT(Firsts("MarkEntry"), ElementsAre(2u)); }
  }
  SetMode(1);
  SetRegister(12, 256);
  Forget();
  EXPECT_EQ(Hook(addr::kHookMarkEntryJump28), kRanCount);
  EXPECT_TRUE(args_["MarkEntry"].empty());

  SetMode(2);
  for (const auto& [gate, result] : std::vector<std::pair<uint32_t, uint32_t>>{{1, kSkipCount}, {0, kRanCount}}) {
    answers_["StartGate"] = gate;
    EXPECT_EQ(Hook(addr::kHookStartGateSkip), result);
  }
  for (const auto& [selector, result] :
       std::vector<std::pair<uint32_t, uint32_t>>{{0, kSkipCount}, {1, kSkipCount}, {2, kRanCount}}) {
    answers_["Selector"] = selector;
    EXPECT_EQ(Hook(addr::kHookSelectorSkip), result);
  }
  answers_["BlockFlag"] = 1;
  SetRegister(3, 6);
  Hook(addr::kHookBlockFlagClear3);
  EXPECT_EQ(Register(3), 0u);

  Forget();
  EXPECT_EQ(Hook(addr::kHookModeTwoMusic), kSkipCount);
  EXPECT_THAT(args_["Music"], ElementsAre(std::pair{1u, 0u}));
  SetMode(3);
  EXPECT_EQ(Hook(addr::kHookModeTwoMusic), kRanCount);
  // No Forget since the mode 2 call, so a size of 1 means that mode 3 added no music call.
  EXPECT_EQ(args_["Music"].size(), 1u);
}

}  // namespace
}  // namespace game::emu_hooks
