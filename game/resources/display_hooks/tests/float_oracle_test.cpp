// The float gauge and the scaled three-digit counter against numpy's float32 arithmetic: one
// rounding to single precision after every step, the upper bound, NaN and both saturation edges.
#include <bit>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "game/support/testing/oracle.h"
#include "hud_fixture.h"

namespace game::resources {
namespace {

// Compares the handlers' float results with values worked out by numpy, so that a step done in
// double precision or a missing rounding shows up. The gauge test captures the bits passed to the
// slot and compares them directly. The counter test gets truncated integers from a Python script,
// turns them into the digits the display should show and checks the call log. Both tests skip when
// numpy is missing.
class FloatOracleTest : public testing::HudTest {
 protected:
  // Replaces the logging fake for this operation, which must already be installed by the base
  // set-up. Keeping the bit pattern avoids a comparison through decimal text, where two
  // neighbouring floats could look the same.
  void SetUp() override {
    HudTest::SetUp();
    FakeAt(addr::kSpriteSlotSetFloat).Does([this](PPCContext& c, uint8_t*) {
      shown_.push_back(std::bit_cast<uint32_t>(float(c.f1)));
    });
  }
  // Floats travel to Python as the integer value of their bits, so no decimal parsing can alter
  // them and NaN gets through as well.
  static std::string Bits(float f) { return std::to_string(std::bit_cast<uint32_t>(f)); }
  std::vector<uint32_t> shown_;
};

// The expected value is v * k1 * k2, limited to k3, with a rounding to single precision after the
// conversion and after each product.
TEST_F(FloatOracleTest, GaugeMatchesNumpyFloat32) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "numpy is missing";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint32_t v;
    float k1, k2, k3;
  };
  // 16777217 does not fit a float and becomes 16777216. 0xFFFFFFFF must convert as about 4.29e9,
  // not -1. 25600 / 256 is 100, and 100 * 0.01f rounds to exactly 1, which is not above the bound;
  // 25601 goes slightly over and is cut to 1. A NaN factor gives NaN, while a NaN bound leaves the
  // 5 alone, because comparing with NaN is false.
  const Case cases[] = {
      {0, 1.0f / 256, 0.01f, 1.0f},          {1, 1.0f / 256, 0.01f, 1.0f},
      {12345, 1.0f / 256, 0.01f, 1.0f},      {16777217, 1.0f, 1.0f, 1e30f},   // rounds when converted
      {0xFFFFFFFF, 1.0f, 1.0f, 1e30f},       {0x9ABCDEF1, 0.3f, 0.7f, 1e30f},  // unsigned, rounded twice
      {25600, 1.0f / 256, 0.01f, 1.0f},      {25601, 1.0f / 256, 0.01f, 1.0f},  // exactly the bound, then above
      {3, 0.1f, 3.0f, 0.9f},                 {7777777, 1.1f, 1.3f, 1e30f},
      {5, nan, 1.0f, 1.0f},                  {5, 1.0f, 1.0f, nan}};
  std::vector<std::string> expressions;
  for (const auto& c : cases) {
    // The lambda names the product so that it can be compared and returned. The form "k3 if g > k3
    // else g" matters: a min function may treat NaN differently.
    expressions.push_back("(lambda g: f(" + Bits(c.k3) + ") if g > f(" + Bits(c.k3) + ") else g)(np.float32(np.float32(" +
                          std::to_string(c.v) + ") * f(" + Bits(c.k1) + ")) * f(" + Bits(c.k2) + "))");
  }
  const auto expected = NumpyFloatBits(expressions);
  // Guards the indexing of expected[i] in the loop.
  ASSERT_EQ(expected.size(), std::size(cases));
  SetReg(0, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Drops the emulated memory of the case before, so that each case reads only what is laid
    // below.
    memory_.clear();
    // The handler finds its input through a pointer: the word at 501220 leads to a record, and the
    // value lies 344 bytes into it.
    PutEmulated(0x501220, 0x600000, 4);
    PutEmulated(0x600000 + 344, c.v, 4);
    LayDataFloat(hud_data::kGaugeK1, c.k1);
    LayDataFloat(hud_data::kGaugeK2, c.k2);
    LayDataFloat(hud_data::kGaugeK3, c.k3);
    shown_.clear();
    EXPECT_EQ(Hook(addr::kHookGaugeFloat), 0);
    ASSERT_EQ(shown_.size(), 1u);
    const float got = std::bit_cast<float>(shown_[0]), want = std::bit_cast<float>(expected[i]);
    // For NaN only the fact of being NaN is required, as its payload bits may differ between numpy
    // and the handler.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << "case " << i;
    } else {
      EXPECT_EQ(shown_[0], expected[i]) << "case " << i << ": " << got << " vs " << want;
    }
  }
}

// The count is multiplied by the scale, the bias is added if the flag's low byte is not zero, and
// the sum is truncated toward zero with saturation. NaN counts as the smallest int and so displays
// 0.
TEST_F(FloatOracleTest, ScaledCounterMatchesNumpyAndSaturates) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "numpy is missing";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int32_t n;
    float scale, bias;
    uint32_t store_flag;  // the low byte of the mode block's answer adds the bias
  };
  // 998 + 0.9999999f rounds to 999 in single precision, whereas double arithmetic would truncate
  // to 998. 123 * 1e30 saturates at the largest int and shows 999; INT32_MIN * 2 saturates at the
  // other end and shows 0. -3 + 2.5 is -0.5, which truncates to 0 and is then not negative.
  const Case cases[] = {
      {100, 2.5f, 0.5f, 1},          {100, 2.5f, 0.5f, 0x100},      // only the low byte counts
      {7, 0.1f, 0.0f, 0},            {333, 3.0f, -0.5f, 1},         {-1, -500.0f, 0.0f, 0},
      {16777217, 1.0f, 0.0f, 0},     {123, 1e30f, 0.0f, 0},         // past the largest int
      {INT32_MIN, 2.0f, 0.0f, 0},    {5, nan, 0.0f, 0},             {5, 1.0f, nan, 1},
      {998, 1.0f, 0.9999999f, 1},    {-3, 1.0f, 2.5f, 1}};
  std::ostringstream input;
  for (const auto& c : cases) {
    // The flag is masked here, so the script sees 0x100 as no bias.
    input << c.n << " " << Bits(c.scale) << " " << Bits(c.bias) << " " << (c.store_flag & 0xFF) << "\n";
  }
  // numpy's float32 steps, then the saturating truncation toward zero.
  const auto r = support::testing::RunPython(
      "import sys, struct, math\nimport numpy as np\n"
      "def f(h): return np.frombuffer(struct.pack('<I', h), dtype='<f4')[0]\n"
      "for line in sys.stdin:\n"
      "    n, s, b, flag = map(int, line.split())\n"
      "    v = np.float32(np.float32(n) * f(s))\n"
      "    if flag: v = np.float32(v + f(b))\n"
      "    v = float(v)\n"
      "    if math.isnan(v) or v <= -2147483649.0: print(-2147483648)\n"
      "    elif v >= 2147483648.0: print(2147483647)\n"
      "    else: print(int(v))\n",
      input.str());
  ASSERT_TRUE(r.ok);
  std::istringstream lines(r.out);
  for (const auto& c : cases) {
    int64_t truncated = 0;
    ASSERT_TRUE(lines >> truncated);
    // What the display shows of it: negatives as 0, past 999 (unsigned) as 999.
    int64_t n = truncated < 0 ? 0 : truncated;
    if (n > 999) n = 999;
    memory_.clear();
    LayDataFloat(hud_data::kCounterScale, c.scale);
    LayDataFloat(hud_data::kCounterBias, c.bias);
    const uint32_t k = testing::kImagesC;
    testing::Calls digits;
    // A negative result resets both upper slots before the single-digit branch resets them again.
    // The test is on the truncated value: -0.5 has become 0 and gives one pair of resets.
    if (truncated < 0) digits = {R(112), R(111)};
    if (n < 10) {
      digits.insert(digits.end(), {R(112), R(111)});
    } else if (n < 100) {
      digits.insert(digits.end(), {R(112), S(111), I(111, k + uint32_t(n / 10))});
    } else {
      digits.insert(digits.end(), {S(112), I(112, k + uint32_t(n / 100)), S(111), I(111, k + uint32_t(n % 100 / 10))});
    }
    // Scaling needs both ModeIsTwo and SettingIsTwo to answer 1. StoreValue is given the raw
    // count, before scaling, and its answer is the flag that decides about the bias.
    Run({"scaled", addr::kHookThreeDigitCounter, {{16, uint32_t(c.n)}}, {},
         {{"ModeIsTwo", 1}, {"SettingIsTwo", 1}, {"StoreValue", c.store_flag}}, {}, 0, {},
         Join({{"ParamByte2()", "ModeIsTwo()", "StoreValue(" + std::to_string(c.n) + ")", "SettingIsTwo()"}, digits,
               {S(110), I(110, k + uint32_t(n % 10)), "EmuReturn()"}}), {}});
  }
}

}  // namespace
}  // namespace game::resources
