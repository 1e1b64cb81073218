// Float handlers: operand decode, the NaN and zero rules, conversions and rounding modes, and random
// operands against the host's single-precision arithmetic and glibc's double routines rounded once.
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>

#include "game/cpu/testing/cpu_test_support.h"
#include "rex/testing/oracle.h"

namespace game::cpu::testing {
namespace {

// Drives the float handlers with chosen bit patterns and compares result bits, so that signed
// zeros, subnormals and NaN payloads count. Operands follow the handlers' order: the first source
// a is the right-hand side, so subtract is b - a and divide is b / a. Expected values come from
// hand-written tables, from host arithmetic, or from a script run once over a whole batch whose
// answers are read back in query order. The fixture lays the constants the handlers read from
// guest memory before a test starts, and a test that changes one relies on the next SetUp to lay
// it again.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Comparing bits instead of floats tells -0.0 from 0.0, which == would call equal, and lets a NaN
// match its own pattern.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
// One rounding from double to single; expected values use it where a handler computes in double
// and narrows at the end.
float Single(double d) { return float(d); }

class FloatTest : public BootedCpuTest {
 protected:
  void SetUp() override {
    BootedCpuTest::SetUp();
    // Role values for the image's constants.
    LayWords(addr::kFloatZero, {Bits(0.0f)});
    LayWords(addr::kFloatOne, {Bits(1.0f)});
    LayWords(addr::kRoundingBias, {Bits(0.5f)});
    LayWords(addr::kScaleBase, {Bits(2.0f)});
    const uint64_t e = std::bit_cast<uint64_t>(std::numbers::e);
    // The base of the power is a double, laid as two words with the high one first.
    LayWords(addr::kExpBase, {uint32_t(e >> 32), uint32_t(e)});
  }
  void Run(Float x, Operand src1, Operand src2, Operand dst) {
    // The enumerator packs opcode and extension: a value of 18 would run opcode kFloat + 1 with
    // extension 2.
    RunRegister(uint8_t(op::kFloat + x / 16), x % 16, src1, src2, dst);
  }
  // A in R[4], B in R[5]; the result bits of R[6].
  uint32_t Apply(Float x, float a, float b = 0) {
    SetRegister(4, Bits(a));
    SetRegister(5, Bits(b));
    // The marker shows whether an operation wrote its destination; the compare test relies on
    // finding it intact.
    SetRegister(6, 0xDEADBEEF);
    Run(x, R(4), R(5), R(6));
    return Register(6);
  }
};

TEST_F(FloatTest, OperandDecodeAndDestinations) {
  SetRegister(reg::kFloat + 2, Bits(3.5f));
  Run(kFloatMove, Lit(2), R(0), R(7));
  EXPECT_EQ(Register(7), Bits(3.5f)) << "literal field 2 is float register 2";
  Run(kFloatMove, Lit(16), R(0), R(7));
  EXPECT_EQ(Register(7), Bits(0.0f));
  // A sample of the fields other than 0 to 3 and 16; these all read as 1.0, whatever their number.
  for (uint32_t field : {4u, 15u, 17u, 22u, 31u}) {
    Run(kFloatMove, Lit(field), R(0), R(7));
    EXPECT_EQ(Register(7), Bits(1.0f)) << field;
  }
  SetRegister(4, Bits(1.25f));
  Run(kFloatAdd, R(4), Lit(22), Lit(3));
  EXPECT_EQ(Register(reg::kFloat + 3), Bits(2.25f)) << "lit3 writes a float register";
  // A float register past 3 does not exist: nothing is written, not even the literal slot.
  for (uint32_t n = 32; n < 69; ++n) SetRegister(n, 0x1000 + n);
  // Literal slot 9 is register 32 + 9 = 41, so a stray write there would replace its value 0x1029.
  Run(kFloatAdd, R(4), Lit(22), Lit(9));
  for (uint32_t n = 32; n < 69; ++n) EXPECT_EQ(Register(n), 0x1000 + n) << n;
}

TEST_F(FloatTest, EdgeValues) {
  struct Case {
    Float x;
    float a, b;
    float result;
  };
  // A NaN source gives +0 in these rows, and so does a zero divisor, where the host would give an
  // infinity. Only a square root of a negative number yields a NaN. The remainder keeps the
  // dividend's sign: -7 / 2 truncates to -3, and -7 + 6 = -1.
  const Case cases[] = {
      {kFloatAdd, kNaN, 1.0f, 0.0f},
      {kFloatAdd, 1.0f, kNaN, 0.0f},
      {kFloatAdd, kInf, 1.0f, kInf},
      {kFloatSubtract, 1.0f, 3.0f, 2.0f},
      {kFloatMultiply, 1e-30f, 1e-10f, Single(1e-40)},  // subnormal kept
      {kFloatDivide, -0.0f, 3.0f, 0.0f},
      {kFloatDivide, 0.5f, 3.0f, 6.0f},
      {kFloatDivide, 0.0f, kNaN, 0.0f},
      {kFloatRemainder, 2.0f, 7.0f, 1.0f},
      {kFloatRemainder, 2.0f, -7.0f, -1.0f},
      {kFloatSqrt, -4.0f, 0, std::numeric_limits<float>::quiet_NaN()},
      {kFloatSqrt, kNaN, 0, 0.0f},
      {kFloatCos, kNaN, 0, 0.0f},
      {kFloatMove, kInf, 0, kInf},
      {kFloatMove, -0.0f, 0, -0.0f},
      {kFloatScale, 0, kNaN, 0.0f},
  };
  for (const Case& c : cases) {
    const uint32_t got = Apply(c.x, c.a, c.b);
    // No particular NaN pattern is required, so the check is only that the result is one.
    if (std::isnan(c.result)) {
      EXPECT_TRUE(std::isnan(std::bit_cast<float>(got))) << c.x;
    } else {
      EXPECT_EQ(got, Bits(c.result)) << c.x << " " << c.a << " " << c.b;
    }
  }
  // The scale: B x P^n with n the integer first operand (P = 2.0 here).
  SetRegister(4, uint32_t(-1));
  // With n = -1 the result is 8 x 2^-1 = 4; with n = 10 below it is 8 x 1024 = 8192. The exponent
  // register holds an integer, not float bits.
  SetRegister(5, Bits(8.0f));
  Run(kFloatScale, R(4), R(5), R(6));
  EXPECT_EQ(Register(6), Bits(4.0f));
  SetRegister(4, 10);
  Run(kFloatScale, R(4), R(5), R(6));
  EXPECT_EQ(Register(6), Bits(8192.0f));
  // Power minus one with E = e.
  EXPECT_EQ(Apply(kFloatPowerMinusOne, 1.0f), Bits(Single(double(Single(std::pow(std::numbers::e, 1.0))) - 1.0)));
}

TEST_F(FloatTest, RandomOperandsMatchSingleArithmeticAndTheRunTimeRoutines) {
  using Op = std::function<float(float a, float b)>;
  // The lambdas take a and b in the handlers' operand order. The arc tangent is the one that does
  // not swap them: a is the first argument of atan2, b the second.
  const std::pair<Float, Op> ops[] = {
      {kFloatAdd, [](float a, float b) { return b + a; }},
      {kFloatSubtract, [](float a, float b) { return b - a; }},
      {kFloatMultiply, [](float a, float b) { return b * a; }},
      {kFloatDivide, [](float a, float b) { return b / a; }},
      {kFloatSqrt, [](float a, float) { return std::sqrt(a); }},
      {kFloatArcTan, [](float a, float b) { return Single(std::atan2(double(a), double(b))); }},
      {kFloatSin, [](float a, float) { return Single(std::sin(double(a))); }},
      {kFloatCos, [](float a, float) { return Single(std::cos(double(a))); }},
      {kFloatTan, [](float a, float) { return Single(std::tan(double(a))); }},
      {kFloatRemainder,
       [](float a, float b) {
         // The quotient is rounded to single before truncation, so this is not fmod. With a = 0.1f
         // and b = 1, the exact quotient is just under 10 but q becomes 10, and the result is
         // about -1.5e-8 instead of nearly 0.1.
         const float q = b / a;
         const float t = q < 0 ? std::ceil(q) : std::floor(q);
         return Single(std::fma(-double(t), double(a), double(b)));
       }},
  };
  std::mt19937 random(1034);
  std::uniform_real_distribution<float> wide(-1000.0f, 1000.0f);
  for (const auto& [x, f] : ops) {
    for (int i = 0; i < 300; ++i) {
      // Mostly ordinary values, some random bit patterns (subnormals, huge values, infinities).
      const float a = i % 4 ? wide(random) : std::bit_cast<float>(uint32_t(random()));
      // The period of 5 against 4 for a makes raw patterns meet in both operands only on every
      // twentieth round.
      const float b = i % 5 ? wide(random) : std::bit_cast<float>(uint32_t(random()));
      const uint32_t got = Apply(x, a, b);
      // Sources that must give 0 are settled here, before the host's answer is asked for. A NaN in
      // b matters only to operations that read b; the test on x counts the enumerators up to
      // kFloatDivide as such.
      if (std::isnan(a) || ((x <= kFloatDivide || x == kFloatArcTan || x == kFloatRemainder) && std::isnan(b)) ||
          (x == kFloatDivide && a == 0)) {
        EXPECT_EQ(got, 0u) << x;
        continue;
      }
      const float want = f(a, b);
      // Reached without any NaN source, for example by the square root of a negative number or the
      // sine of an infinity.
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(std::bit_cast<float>(got))) << x << " " << a << " " << b;
      } else {
        EXPECT_EQ(got, Bits(want)) << x << " " << a << " " << b;
      }
    }
  }
}

// The basic operations against numpy's float32, the remainder's fused step and the truncating 64-bit
// conversion against exact rational arithmetic.
TEST_F(FloatTest, RandomOperandsMatchNumpyFloat32AndExactArithmetic) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  struct Query {
    Float x;
    uint32_t a, b;  // bit patterns; the 64-bit source's low and high words for the conversion
  };
  const std::pair<Float, const char*> ops[] = {{kFloatAdd, "fadd"},       {kFloatSubtract, "fsub"},
                                               {kFloatMultiply, "fmul"},  {kFloatDivide, "fdiv"},
                                               {kFloatSqrt, "fsqrt"},     {kFloatRemainder, "frem"},
                                               {kLongToFloat, "u64f"}};
  std::mt19937 random(2134);
  std::uniform_real_distribution<float> wide(-1000.0f, 1000.0f);
  std::uniform_real_distribution<float> tiny(-1e-37f, 1e-37f);  // products and quotients near subnormal
  std::vector<Query> queries;
  std::ostringstream in;
  for (const auto& [x, name] : ops) {
    for (int i = 0; i < 300; ++i) {
      uint32_t a, b;
      if (x == kLongToFloat) {
        a = random();
        // Every third high word is shifted right by up to 31 bits, so the sources also include
        // values far below 2^63.
        b = i % 3 == 0 ? random() >> (i % 32) : random();
      } else {
        // Of five successive k, one gives a raw bit pattern, one a tiny value and three ordinary
        // ones. A tiny value divided by an ordinary one easily falls below 1.2e-38, where singles
        // become subnormal.
        const auto pick = [&](int k) {
          return k % 5 == 0 ? uint32_t(random()) : std::bit_cast<uint32_t>(k % 5 == 1 ? tiny(random) : wide(random));
        };
        a = pick(i);
        // Halving the index shifts b's kind against a's, so that the kinds meet in different
        // pairs.
        b = pick(i / 2 + 1);
        // The handlers' own rules for NaN sources and a zero divisor are tested elsewhere.
        if (std::isnan(std::bit_cast<float>(a)) || std::isnan(std::bit_cast<float>(b))) continue;
        // The comparison also catches -0.0, which equals 0.0f.
        if (x == kFloatDivide && std::bit_cast<float>(a) == 0.0f) continue;
      }
      // Query and input line are added together, after the filters; a line without its query would
      // shift every later answer.
      queries.push_back({x, a, b});
      in << name << " " << std::hex << a << " " << b << "\n";
    }
  }
  rex::testing::OracleFiles files;
  std::ofstream(files.Path("in")) << in.str();
  ASSERT_TRUE(rex::testing::RunCommand(rex::testing::OracleCommand("cpu_oracle.py") + " " + files.Path("in") + " " +
                                       files.Path("out")));
  std::istringstream out(files.ReadText("out"));
  int compared = 0;
  for (const Query& q : queries) {
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    // A skipped query still uses up its answer line, so the pairing holds.
    if (line == "skip") continue;
    const uint32_t want = uint32_t(std::stoul(line, nullptr, 16));
    uint32_t got;
    // The 64-bit source is a register pair, low word in R[8] and high word in R[9], which Apply
    // cannot set up.
    if (q.x == kLongToFloat) {
      SetRegister(8, q.a);
      SetRegister(9, q.b);
      Run(kLongToFloat, R(8), R(0), R(6));
      got = Register(6);
    } else {
      got = Apply(q.x, std::bit_cast<float>(q.a), std::bit_cast<float>(q.b));
    }
    ++compared;
    if (std::isnan(std::bit_cast<float>(want))) {
      EXPECT_TRUE(std::isnan(std::bit_cast<float>(got))) << q.x << " " << std::hex << q.a << " " << q.b;
    } else {
      EXPECT_EQ(got, want) << q.x << " " << std::hex << q.a << " " << q.b;
    }
  }
  // Seven operations of 300 rounds make at most 2100 comparisons; the bound keeps filtered and
  // skipped cases from emptying the test unnoticed.
  EXPECT_GT(compared, 1800);
}

TEST_F(FloatTest, ASignallingNaNLeavesAHandlerQuietOrNotAtAll) {
  // Signalling NaNs of both signs and payloads; the move widens and narrows, which keeps the payload
  // and sets the quiet bit. Quiet NaNs pass unchanged.
  const uint32_t kSnan = 0x7F800001, kSnanNegative = 0xFFA00005, kQnan = 0x7FC12345;
  struct Case {
    Float x;
    uint32_t a, b, result;
  };
  // Setting the quiet bit adds 0x00400000: 0x7F800001 becomes 0x7FC00001 and 0xFFA00005 becomes
  // 0xFFE00005. The arithmetic rows give 0 by the NaN source rule. In the scale row, a is the
  // integer 3 carried as a bit pattern.
  const Case cases[] = {
      {kFloatMove, kSnan, 0, 0x7FC00001},
      {kFloatMove, kSnanNegative, 0, 0xFFE00005},
      {kFloatMove, kQnan, 0, kQnan},
      {kFloatAdd, kSnan, Bits(1.0f), 0},
      {kFloatSubtract, Bits(1.0f), kSnanNegative, 0},
      {kFloatMultiply, kSnan, Bits(2.0f), 0},
      {kFloatDivide, Bits(2.0f), kSnan, 0},
      {kFloatRemainder, kSnan, Bits(7.0f), 0},
      {kFloatArcTan, Bits(1.0f), kSnan, 0},
      {kFloatSin, kSnan, 0, 0},
      {kFloatSqrt, kSnanNegative, 0, 0},
      {kFloatPowerMinusOne, kSnan, 0, 0},
      {kFloatScale, 3, kSnan, 0},
  };
  for (const Case& c : cases) {
    // bit_cast carries the pattern over unchanged; a numeric conversion would turn it into an
    // ordinary large number.
    EXPECT_EQ(Apply(c.x, std::bit_cast<float>(c.a), std::bit_cast<float>(c.b)), c.result) << c.x << std::hex << " " << c.a;
  }
  // Through a float register as destination and as source.
  SetRegister(4, kSnan);
  Run(kFloatMove, R(4), R(0), Lit(1));
  EXPECT_EQ(Register(reg::kFloat + 1), 0x7FC00001u);
  SetRegister(reg::kFloat + 2, kSnanNegative);
  Run(kFloatMove, Lit(2), R(0), R(6));
  EXPECT_EQ(Register(6), 0xFFE00005u);
  // A signalling scale base reaches the product, which comes out quiet.
  LayWords(addr::kScaleBase, {kSnan});
  SetRegister(4, 1);
  SetRegister(5, Bits(8.0f));
  Run(kFloatScale, R(4), R(5), R(6));
  // The mask covers the exponent and the quiet bit, so sign and payload are left open.
  EXPECT_EQ(Register(6) & 0x7FC00000u, 0x7FC00000u);
  // No float result: the compare answers unordered and the conversions saturate.
  SetRegister(reg::kArithControl, 0);
  Apply(kFloatCompare, std::bit_cast<float>(kSnan), 1.0f);
  EXPECT_EQ(Register(reg::kArithControl), 0u);
  SetRegister(4, kSnan);
  Run(kFloatToIntTrunc, R(4), R(0), R(6));
  // A NaN converts to the same pattern as INT32_MIN, whichever of the two conversions is used.
  EXPECT_EQ(Register(6), 0x80000000u);
  Run(kFloatToIntRounded, R(4), R(0), R(6));
  EXPECT_EQ(Register(6), 0x80000000u);
}

TEST_F(FloatTest, CompareSetsTheConditionCode) {
  struct Case {
    float a, b;
    uint32_t code;
  };
  // The code describes a against b: 4 for less, 2 for equal, 1 for greater and 0 when either is a
  // NaN. Zeros of opposite sign are equal.
  const Case cases[] = {{1.0f, kNaN, 0}, {kNaN, 1.0f, 0}, {-0.0f, 0.0f, 2}, {1.0f, 2.0f, 4},
                        {2.0f, 1.0f, 1}, {-kInf, kInf, 4}};
  for (const Case& c : cases) {
    // All three condition bits start set, so a stale one would show, and the bits above them must
    // survive: 1.0 against 2.0 leaves 0x80000F04.
    SetRegister(reg::kArithControl, 0x80000F07);
    Apply(kFloatCompare, c.a, c.b);
    EXPECT_EQ(Register(reg::kArithControl), 0x80000F00 | c.code) << c.a << " " << c.b;
    EXPECT_EQ(Register(6), 0xDEADBEEFu);
  }
}

TEST_F(FloatTest, ConversionsAndRoundingModes) {
  struct Case {
    float a;
    uint32_t mode;  // bits 30-31 of R[68]
    int32_t trunc, rounded;
  };
  // Under mode 0 halves go away from zero, 2.5 to 3 and -2.5 to -3, where the host's default would
  // pick the even 2. Values out of range stop at the nearer integer limit, and a NaN gives
  // INT32_MIN.
  const Case cases[] = {
      {-2.7f, 0, -2, -3},  {2.5f, 0, 2, 3},   {-2.5f, 0, -2, -3}, {2.5f, 1, 2, 2},
      {-2.5f, 2, -2, -2},  {2.5f, 3, 2, 2},   {2.4f, 0, 2, 2},    {3.0e9f, 0, INT32_MAX, INT32_MAX},
      {-3.0e9f, 0, INT32_MIN, INT32_MIN}, {kNaN, 0, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    SetRegister(reg::kArithControl, c.mode << 30);
    SetRegister(4, Bits(c.a));
    // The truncating form runs with the mode already set and must ignore it.
    Run(kFloatToIntTrunc, R(4), R(0), R(6));
    EXPECT_EQ(int32_t(Register(6)), c.trunc) << c.a;
    // The result is an integer, so literal destination 6 means slot register 32 + 6 and not a
    // float register.
    Run(kFloatToIntRounded, R(4), R(0), Lit(6));
    EXPECT_EQ(int32_t(Register(32 + 6)), c.rounded) << c.a << " mode " << c.mode << " (integer destination)";
    // The rounding routine is also called directly, with its argument in f1 and the mode still in
    // the control register.
    ctx.f1 = double(c.a);
    Call(addr::kEmuRoundByControl);
    EXPECT_EQ(int32_t(uint32_t(Result())), c.rounded) << c.a << " mode " << c.mode;
  }

  // 2^24 + 1 has no single of its own; it lies midway between two and goes to the even one,
  // 16777216.
  SetRegister(4, 16777217);
  Run(kIntToFloat, R(4), R(0), R(6));
  EXPECT_EQ(Register(6), Bits(16777216.0f));
  // For an integer source the literal field is the number itself, not one of the float constants.
  Run(kIntToFloat, Lit(5), R(0), R(6));
  EXPECT_EQ(Register(6), Bits(5.0f));
  SetRegister(4, uint32_t(-7));
  Run(kIntToFloat, R(4), R(0), Lit(1));
  EXPECT_EQ(Register(reg::kFloat + 1), Bits(-7.0f));

  // The 64-bit source is unsigned and its conversion to double truncates.
  struct Long {
    uint64_t v;
    float result;
  };
  const Long longs[] = {
      {0, 0.0f},
      {~0ull, Single(18446744073709549568.0)},
      {0x8000000000000000ull, 9223372036854775808.0f},
      // Just below a single's midpoint: a rounding conversion would land the double on the midpoint,
      // which then ties to the even single above; truncation stays below it.
      {(1ull << 60) + (1ull << 37) + (1ull << 36) - 1, float((1ull << 60) + (1ull << 37))},
      {(1ull << 25) - 1, 33554432.0f},
  };
  for (const Long& l : longs) {
    SetRegister(8, uint32_t(l.v));
    SetRegister(9, uint32_t(l.v >> 32));
    Run(kLongToFloat, R(8), R(0), R(6));
    EXPECT_EQ(Register(6), Bits(l.result)) << l.v;
  }
  // Field 18 selects record 18 & 15 = 2, low word first, so the source is 2^32 + 5. Singles lie
  // 512 apart there, and the result is 2^32.
  LayWords(addr::kEmuLiteralTable + 2 * 16, {5, 1});
  Run(kLongToFloat, Lit(18), R(0), R(6));
  EXPECT_EQ(Register(6), Bits(Single(4294967301.0)));
}

}  // namespace
}  // namespace game::cpu::testing
