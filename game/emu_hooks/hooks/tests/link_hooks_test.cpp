/*
 * Checks the hooks that act in mode 5: bridge calls, fixed jumps, float and integer scaling, and
 * updates of objects in emulated memory. SetUp() records the bridge functions under short names,
 * so calls_ gives their order relative to the displaced instruction, while answers_ and
 * float_answers_ supply their results. The scaling hooks are compared with reference lambdas in
 * ScalingHooks() that repeat the single-precision steps. SetMode() has to come before a hook is
 * run, and outside mode 5 the hooks tested there behave as if only the displaced instruction
 * existed.
 */
#include <cmath>
#include <limits>
#include <random>

#include "game/bridges/addresses.h"
#include "guest/numeric.h"
#include "hook_handler_fixture.h"

namespace game::emu_hooks {
namespace {

using ::testing::ElementsAre;
using testing::Names;
using ::testing::ElementsAreArray;

// As signed counts these two markers are -1 and -2, which no row uses as a jump, so one shape
// column can hold both markers and real byte counts.
constexpr uint32_t kRun = 0xFFFFFFFF;   // the displaced instruction runs
constexpr uint32_t kSkip = 0xFFFFFFFE;  // the displaced instruction is skipped

class LinkHooksTest : public testing::HookHandlerTest {
 protected:
  void SetUp() override {
    HookHandlerTest::SetUp();
    for (const auto& [name, address] : std::vector<std::pair<std::string, uint32_t>>{
             {"Timing", br::kBridgeLinkTimingStep},     {"Publish", br::kBridgeLinkPublishBlock},
             {"Dispatch", br::kBridgeLinkDispatch},     {"Exchange", br::kBridgeLinkSlotExchange},
             {"SlotUpdate", br::kBridgeLinkSlotUpdate}, {"Mask", br::kBridgeLinkMaskFromRecord},
             {"MaxSlot", br::kBridgeLinkMaxSlotValue},  {"FloatStep", br::kBridgeLinkFloatStep},
             {"MarkC1A", br::kBridgeLinkMarkC1A},       {"SlotPair", br::kBridgeLinkSlotPair},
             {"FactorA", br::kBridgeFloatA},            {"FactorB", br::kBridgeFloatB},
             {"MaskTest", br::kBridgeSlotMaskTest},     {"Sync", br::kBridgeSyncWord5010D0},
             {"Scan", br::kBridgeScanSlotTable}}) {
      Record(name, address);
    }
  }
  // Turns the two markers into the fixture's counts and passes a jump such as 36 through
  // unchanged.
  uint32_t Expected(uint32_t shape) { return shape == kRun ? kRanCount : shape == kSkip ? kSkipCount : shape; }
};

TEST_F(LinkHooksTest, BridgeStepsJumpsAndSkipsOnlyInModeFive) {
  const struct {
    uint32_t hook;
    const char* bridge;  // "" for none
    uint32_t shape;
  } cases[] = {
      {addr::kHookLinkTiming, "Timing", kRun},         {addr::kHookLinkPublishBlock, "Publish", kRun},
      {addr::kHookLinkDispatch, "Dispatch", kRun},     {addr::kHookLinkSlotExchange, "Exchange", kSkip},
      {addr::kHookLinkSkip, "", kSkip},                {addr::kHookLinkSlotUpdate, "SlotUpdate", kRun},
      {addr::kHookLinkMaskFromRecord, "Mask", kRun},   {addr::kHookLinkJump36, "", 36},
      {addr::kHookLinkMaxSlotValue, "MaxSlot", kSkip}, {addr::kHookLinkFloatStep, "FloatStep", kRun},
      {addr::kHookLinkMarkC1A, "MarkC1A", kRun},       {addr::kHookLinkJump112, "", 112},
      {addr::kHookLinkRegister4Bits, "", kRun},        {addr::kHookLinkJump80, "", 80},
      {addr::kHookLinkSlotPair, "SlotPair", kRun},     {addr::kHookLinkSlotPairReversed, "SlotPair", kRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    // Modes 4 and 6 are the neighbours of 5, so a range test in place of an equality test would
    // fail here.
    for (uint32_t mode : {0u, 4u, 6u}) {
      Forget();
      SetMode(mode);
      // The hook that sets bits in register 4 calls no bridge, so the register itself must show
      // that nothing happened.
      SetRegister(4, 0x1234);
      EXPECT_EQ(Hook(c.hook), kRanCount);
      EXPECT_THAT(calls_, ElementsAre("Displaced"));
      EXPECT_EQ(Register(4), 0x1234u);
    }
    Forget();
    SetMode(5);
    EXPECT_EQ(Hook(c.hook), Expected(c.shape));
    // The bridge comes before the displaced instruction. A skip or a jump leaves the instruction
    // out of the list, and an empty name leaves the bridge out.
    Names expected;
    if (*c.bridge) expected.push_back(c.bridge);
    if (c.shape == kRun) expected.push_back("Displaced");
    EXPECT_EQ(calls_, expected);
    // A far slot still does the mode-5 work and answers 4 wherever the instruction would run or be
    // skipped.
    Forget();
    EXPECT_EQ(HookAtSlot(c.hook, kFarSlot), c.shape == kRun || c.shape == kSkip ? 4u : c.shape);
    // At a far slot the displaced instruction is not run, so the bridge call is the one entry that
    // can remain.
    EXPECT_EQ(calls_.size(), *c.bridge ? 1u : 0u);
  }
}

TEST_F(LinkHooksTest, RegisterPatchesOfModeFive) {
  SetMode(5);
  // The maximum slot value replaces only the low half of register 16.
  SetRegister(16, 0xABCD1234);
  // The answer is wider than 16 bits to show the cut: 0x10077 contributes 0x0077, and the upper
  // half 0xABCD stays.
  answers_["MaxSlot"] = 0x10077;
  Hook(addr::kHookLinkMaxSlotValue);
  EXPECT_EQ(Register(16), 0xABCD0077u);
  answers_["MaxSlot"] = 0;
  Hook(addr::kHookLinkMaxSlotValue);
  EXPECT_EQ(Register(16), 0xABCD0000u);

  // The displaced instruction sees bits 23 and 25 set in register 4, the others kept.
  for (uint32_t r4 : {0u, 0x00000101u, 0x02800000u, 0xFD7FFFFFu}) {
    // 0x02800000 has just bits 23 and 25 set and 0xFD7FFFFF is its complement, so the rows cover
    // both bits already set and both clear among ones.
    SetRegister(4, r4);
    uint32_t seen = 0;
    displaced_ = [&] { seen = Register(4); };
    Hook(addr::kHookLinkRegister4Bits);
    EXPECT_EQ(seen, r4 | 0x02800000u);
  }
  displaced_ = nullptr;

  // Registers 24 and 25 hold the two addresses; the reversed hook passes the same pair with the
  // arguments swapped.
  SetRegister(24, 0x520100);
  SetRegister(25, 0x520400);
  Hook(addr::kHookLinkSlotPair);
  Hook(addr::kHookLinkSlotPairReversed);
  EXPECT_THAT(args_["SlotPair"], ElementsAre(std::pair{0x520100u, 0x520400u}, std::pair{0x520400u, 0x520100u}));
}

// The scaling formulas, written from their single-precision steps.
struct Scaling {
  uint32_t hook;
  uint32_t reg;
  // True when the register holds a signed integer, which is converted to float and truncated back;
  // false when it holds the bits of a float.
  bool integer;
  // The recorded bridge name whose float answer the hook multiplies with.
  const char* factor;
  // Takes the register's old bits, the factor and the two constants, and returns the exact bits
  // expected afterwards.
  std::function<uint32_t(uint32_t r, float f, float k1, float k2)> reference;
};

// Reinterprets the bits without converting the value: 0x3F800000 becomes 1.0f.
float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
// Uses the same guest conversion rule for overflow and NaN that the hooks are expected to follow.
uint32_t Truncated(float v) { return uint32_t(guest::TruncateToInt32(v)); }

const std::vector<Scaling>& ScalingHooks() {
  static const std::vector<Scaling> hooks = {
      {addr::kHookLinkDecayB, 16, false, "FactorB",
       [](uint32_t r, float b, float k1, float) {
         // fmaf rounds once for 1 - b * k1. A separate product and subtraction would round twice
         // and could differ in the last bit, which the comparison would catch.
         const float t = std::fmaf(-b, k1, 1.0f);
         return Bits(t * AsFloat(r));
       }},
      {addr::kHookLinkApproachOneBK, 4, false, "FactorB",
       [](uint32_t r, float b, float k1, float) {
         // Moves r towards 1 by the share b * k1. With r 0.5, b 0.5 and k1 1, u is 0.5, v is 0.25
         // and the result 0.75.
         const float u = 1.0f - AsFloat(r);
         const float v = u * b;
         return Bits(std::fmaf(k1, v, AsFloat(r)));
       }},
      {addr::kHookLinkDecayIntB, 16, true, "FactorB",
       [](uint32_t r, float b, float, float) {
         const float term = 1.0f - b;
         // The integer becomes a float before the product, so values beyond 2^24 may already be
         // rounded here.
         const float product = term * float(int32_t(r));
         return Truncated(product);
       }},
      {addr::kHookLinkApproachOneB, 3, false, "FactorB",
       [](uint32_t r, float b, float, float) {
         // Algebraically 1 - (1 - r) * (1 - b) equals r + (1 - r) * b, the form used with factor A
         // below, but the steps round differently, so the two must not be merged.
         const float u = 1.0f - AsFloat(r);
         const float w = 1.0f - b;
         return Bits(std::fmaf(-u, w, 1.0f));
       }},
      {addr::kHookLinkDecayIntBK, 16, true, "FactorB",
       [](uint32_t r, float b, float, float k2) {
         // The same shape as the integer decay above, with the factor first scaled by the second
         // constant.
         const float term = std::fmaf(-b, k2, 1.0f);
         const float product = term * float(int32_t(r));
         return Truncated(product);
       }},
      {addr::kHookLinkApproachOneA, 4, false, "FactorA",
       [](uint32_t r, float a, float, float) {
         const float u = 1.0f - AsFloat(r);
         return Bits(std::fmaf(u, a, AsFloat(r)));
       }},
      {addr::kHookLinkDecayIntA, 4, true, "FactorA",
       [](uint32_t r, float a, float, float) {
         const float term = 1.0f - a;
         const float product = term * float(int32_t(r));
         return Truncated(product);
       }},
  };
  return hooks;
}

TEST_F(LinkHooksTest, ScalingMatchesTheSinglePrecisionStepsBitForBit) {
  SetMode(5);
  std::mt19937 rng(1207);
  // Factors reach outside 0 to 1, so some terms are negative or above 1. Together with integers
  // from the whole 32-bit range, this also drives products past the integer limits.
  std::uniform_real_distribution<float> factor(-0.5f, 1.5f), value(-1e4f, 1e4f), k(0.0f, 3.0f);
  std::uniform_int_distribution<int32_t> integer(std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max());
  for (int round = 0; round < 400; ++round) {
    // The two constants are drawn separately, so a hook that read the wrong one would give a
    // different result.
    const float k1 = k(rng), k2 = k(rng), f = factor(rng);
    SetK(1, k1);
    SetK(2, k2);
    for (const Scaling& s : ScalingHooks()) {
      SCOPED_TRACE(s.hook);
      const uint32_t r = s.integer ? uint32_t(integer(rng)) : Bits(value(rng));
      SetRegister(s.reg, r);
      float_answers_[s.factor] = f;
      EXPECT_EQ(Hook(s.hook), kRanCount);
      // The compare is on bits and not within a tolerance, and the first mismatch ends the test.
      ASSERT_EQ(Register(s.reg), s.reference(r, f, k1, k2)) << "r " << r << " factor " << f;
    }
  }
}

TEST_F(LinkHooksTest, ScalingEdges) {
  SetMode(5);
  SetK(1, 0.75f);
  SetK(2, 2.0f);
  // Factor 0 leaves every register as it was (integers exact below 2^24).
  float_answers_["FactorA"] = float_answers_["FactorB"] = 0.0f;
  for (const Scaling& s : ScalingHooks()) {
    // -16777215 is -(2^24 - 1), which a float holds exactly, so multiplying by 1 and converting
    // back returns the same integer.
    const uint32_t r = s.integer ? uint32_t(-16777215) : Bits(-3.25f);
    SetRegister(s.reg, r);
    Hook(s.hook);
    EXPECT_EQ(Register(s.reg), r) << s.hook;
  }
  // At factor 1 the decay term 1 - b is 0, so the integer drops to 0 and the approach hook lands
  // on 1.0 exactly.
  float_answers_["FactorB"] = 1.0f;
  SetRegister(16, 12345);
  Hook(addr::kHookLinkDecayIntB);
  EXPECT_EQ(Register(16), 0u);
  SetRegisterFloat(3, 0.25f);
  Hook(addr::kHookLinkApproachOneB);
  EXPECT_EQ(RegisterFloat(3), 1.0f);
  float_answers_["FactorA"] = 0.5f;
  // -7 * 0.5 is -3.5; rounding down would give -4.
  SetRegister(4, uint32_t(-7));
  Hook(addr::kHookLinkDecayIntA);
  EXPECT_EQ(int32_t(Register(4)), -3) << "truncation toward zero";
  // Saturation both ways, and a NaN factor.
  float_answers_["FactorA"] = -1.0f;
  // Factor -1 makes the term 2. The largest integer rounds to 2^31 as a float, and doubled it is
  // far out of range, so the conversion clamps to 0x7FFFFFFF.
  SetRegister(4, 0x7FFFFFFF);
  Hook(addr::kHookLinkDecayIntA);
  EXPECT_EQ(Register(4), 0x7FFFFFFFu);
  SetRegister(4, 0x80000000);
  Hook(addr::kHookLinkDecayIntA);
  EXPECT_EQ(Register(4), 0x80000000u);
  // With a NaN factor the product is NaN, which converts to 0x80000000, the same word as negative
  // overflow.
  float_answers_["FactorA"] = std::numeric_limits<float>::quiet_NaN();
  SetRegister(4, 5);
  Hook(addr::kHookLinkDecayIntA);
  EXPECT_EQ(Register(4), 0x80000000u);
  SetRegister(16, 0);
  Hook(addr::kHookLinkSetOne);
  // 0x3F800000 is the bit pattern of 1.0f.
  EXPECT_EQ(Register(16), 0x3F800000u);

  // Outside mode 5 no factor is read and nothing changes.
  SetMode(2);
  Forget();
  for (const Scaling& s : ScalingHooks()) {
    SetRegister(s.reg, 77);
    Hook(s.hook);
    EXPECT_EQ(Register(s.reg), 77u);
  }
  Hook(addr::kHookLinkSetOne);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "FactorA") + std::count(calls_.begin(), calls_.end(), "FactorB"), 0);
}

// ---- Slots, countdowns and smoothing ----

constexpr uint32_t kOwnObject = 0x520000;    // register 13's object
constexpr uint32_t kOtherObject = 0x521000;  // register 14's object

TEST_F(LinkHooksTest, OwnSlotFlagMarksTheStatusWordOnce) {
  SetMode(5);
  // This byte is the slot number handed to the mask test. The word at 0x5012A4 is a pointer, and
  // the status word lies at the address it holds.
  PutByte(0x501088, 3);
  PutEmulatedWord(0x5012A4, 0x522000);
  PutEmulatedWord(0x522000, 0x00000005);
  answers_["MaskTest"] = 0;
  // With the slot not in the mask, the hook jumps 508 bytes without scanning or touching the
  // status word.
  EXPECT_EQ(Hook(addr::kHookLinkOwnSlotFlag), 508u);
  EXPECT_THAT(calls_, ElementsAre("MaskTest"));
  EXPECT_THAT(Firsts("MaskTest"), ElementsAre(3u));
  EXPECT_EQ(EmulatedWord(0x522000), 5u);

  answers_["MaskTest"] = 1;
  Forget();
  EXPECT_EQ(Hook(addr::kHookLinkOwnSlotFlag), 112u);
  EXPECT_THAT(calls_, ElementsAre("MaskTest", "Scan"));
  EXPECT_THAT(Firsts("Scan"), ElementsAre(1u));
  // Bit 31 is the mark, added to the bits already there: 5 becomes 0x80000005. The word 12 bytes
  // further on is written along with it.
  EXPECT_EQ(EmulatedWord(0x522000), 0x80000005u);
  EXPECT_EQ(EmulatedWord(0x52200C), 0x002242F8u);
  // Already marked: nothing written, still scanned.
  PutEmulatedWord(0x52200C, 0);
  Forget();
  EXPECT_EQ(Hook(addr::kHookLinkOwnSlotFlag), 112u);
  EXPECT_EQ(EmulatedWord(0x52200C), 0u);
  EXPECT_THAT(calls_, ElementsAre("MaskTest", "Scan"));
}

TEST_F(LinkHooksTest, CountdownsReadSetAndGate) {
  SetMode(5);
  PutEmulatedWord(0x5010D0, 361);
  // The sync call comes first because the countdown is read from the word it concerns; the value
  // then goes into register 3 and the hook jumps 20 bytes.
  EXPECT_EQ(Hook(addr::kHookLinkCountdownRead), 20u);
  EXPECT_EQ(Register(3), 361u);
  EXPECT_THAT(calls_, ElementsAre("Sync"));
  Forget();
  EXPECT_EQ(Hook(addr::kHookLinkCountdownSet), kRanCount);
  EXPECT_EQ(EmulatedWord(0x5010A8), 180u);
  EXPECT_THAT(calls_, ElementsAre("Sync", "Displaced"));

  // The instruction runs when the countdown is negative, the mask test passes, and either the scan
  // succeeds or the countdown is below -900. So -900 with a failed scan still skips, while -901
  // runs.
  const struct {
    int32_t t;
    uint32_t mask, scan;
    bool runs;
  } gates[] = {
      {0, 1, 1, false},   {5, 1, 0, false},     {-1, 0, 1, false},   {-1, 1, 1, true},
      {-900, 1, 0, false}, {-901, 1, 0, true},  {-5000, 0, 0, false},
  };
  for (const auto& g : gates) {
    SCOPED_TRACE(g.t);
    PutEmulatedWord(0x5010A8, uint32_t(g.t));
    answers_["MaskTest"] = g.mask;
    answers_["Scan"] = g.scan;
    Forget();
    EXPECT_EQ(Hook(addr::kHookLinkCountdownGate), g.runs ? kRanCount : kSkipCount);
    // The emptiness check has to stop the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(calls_.empty());
    EXPECT_EQ(calls_.front(), "Sync");
  }
}

TEST_F(LinkHooksTest, FloatReplaceTakesTheTableValueWithinTheLimit) {
  SetMode(5);
  SetRegister(13, kOwnObject);
  SetRegister(14, kOtherObject);
  SetK(3, 2.0f);
  // The table at 0x00DD28 holds addresses and not floats, so each entry takes one more load to
  // reach its value.
  PutEmulatedWord(0x00DD28, 0x530000);
  PutEmulatedWord(0x00DD2C, 0x530004);
  PutFloat(0x530000, 10.5f);
  PutFloat(0x530004, -20.25f);
  const struct {
    uint32_t other52, flags;
    uint8_t b;
    float f;
    uint32_t result;
    float after;
  } cases[] = {
      {1, 1, 0, 1.0f, kRanCount, 1.0f},     // the other's state present: as unhooked
      {0, 0, 0, 1.0f, 272, 1.0f},           // replacement disabled
      {0, 1, 0, 2.5f, 272, 2.5f},           // past the limit
      {0, 1, 0, -2.0f, 272, 10.5f},         // at the limit: replaced from entry 0
      {0, 1, 3, 0.5f, 272, -20.25f},        // bit 0 of the byte selects entry 1
      {0, 1, 0, std::nanf(""), 272, 10.5f}, // a NaN is not past the limit
  };
  // The checks apply in order: a nonzero word at the other object's offset 52 leaves the
  // instruction to run. Otherwise the hook jumps 272 bytes whether or not it replaces the float.
  // NaN is replaced because an ordered comparison such as "greater than the limit" is false for
  // it.
  for (const auto& c : cases) {
    PutEmulatedWord(kOtherObject + 52, c.other52);
    PutEmulatedWord(0x501854, c.flags);
    PutByte(kOwnObject + 4, c.b);
    PutFloat(kOwnObject + 52, c.f);
    EXPECT_EQ(Hook(addr::kHookLinkFloatReplace), c.result);
    EXPECT_EQ(FloatAt(kOwnObject + 52), c.after);
  }
}

TEST_F(LinkHooksTest, SmoothTargetClampsTheStep) {
  SetMode(5);
  SetRegister(13, kOwnObject);
  SetRegister(14, kOtherObject);
  SetK(4, -1.0f);
  SetK(5, 2.0f);
  const struct {
    float a, b, after;
  } cases[] = {{10.0f, 11.5f, 11.5f}, {10.0f, 20.0f, 12.0f}, {10.0f, 5.0f, 9.0f}, {0.0f, -1.0f, -1.0f}};
  // The step b - a is clamped to the range -1 to 2. From 10 towards 20 the step of 10 becomes 2,
  // giving 12; towards 5 the step of -5 becomes -1, giving 9. A step exactly at a bound, 0 to -1,
  // is taken whole.
  for (const auto& c : cases) {
    PutFloat(kOwnObject + 508, c.a);
    PutFloat(kOtherObject + 56, c.b);
    PutByte(kOtherObject + 111, 0x5A);
    // The own byte starts at 0, so reading 0x5A afterwards shows that it was copied from the other
    // object.
    PutByte(kOwnObject + 111, 0);
    Forget();
    EXPECT_EQ(Hook(addr::kHookLinkSmoothTarget), 16u);
    EXPECT_EQ(FloatAt(kOwnObject + 508), c.after) << c.a << " -> " << c.b;
    EXPECT_EQ(Byte(kOwnObject + 111), 0x5A);
    EXPECT_FALSE(Ran());
  }
}

TEST_F(LinkHooksTest, BusyJumpAndSlotByte) {
  SetMode(5);
  SetRegister(13, kOwnObject);
  // A nonzero byte at offset 760 causes the jump; at zero the displaced instruction runs.
  PutByte(kOwnObject + 760, 1);
  EXPECT_EQ(Hook(addr::kHookLinkJumpIfBusy), 336u);
  PutByte(kOwnObject + 760, 0);
  EXPECT_EQ(Hook(addr::kHookLinkJumpIfBusy), kRanCount);

  // This hook takes its object from register 29, not from 13 as the one above does.
  SetRegister(29, kOwnObject);
  PutEmulated(0x540040, {11, 12, 13, 14});
  const struct {
    uint8_t s, n;
    uint32_t r3;
  } cases[] = {{2, 3, 13}, {3, 3, 0xEE}, {0, 1, 0xEE}, {0, 2, 11}};
  // The byte at index s is loaded when s is below n and n is at least 2. So 2 of 3 gives 13, 3 of
  // 3 is out of range, and 0 of 1 is refused although the index would fit; register 3 then keeps
  // 0xEE.
  for (const auto& c : cases) {
    PutByte(kOwnObject + 4, c.s);
    PutByte(0x540027, c.n);
    SetRegister(3, 0xEE);
    EXPECT_EQ(Hook(addr::kHookLinkSlotByte), kRanCount);
    EXPECT_EQ(Register(3), c.r3) << int(c.s) << "/" << int(c.n);
  }
}

}  // namespace
}  // namespace game::emu_hooks
