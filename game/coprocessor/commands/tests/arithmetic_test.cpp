// The scalar routines (safe division, square root, the two reciprocals) and the arithmetic and
// accumulator commands built on them.
#include <cmath>
#include <limits>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

// Checks the scalar routines in two ways: called directly at their guest addresses with arguments
// in the floating-point registers, and reached through commands whose parameter words are written
// and result words read back. Expectations are bit patterns, so +0 and -0 differ and a last-bit
// error shows, while directly called routines have every NaN folded into one pattern. The
// accumulator cases depend on state kept between commands, so each sets its own start value first.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kMax = 0x7F7FFFFF, kMinusMax = 0xFF7FFFFF, kNaNBits = 0xFFFFFFFF;

class ArithmeticTest : public CoproTest {
 protected:
  // Bits of a routine's f1 for the float arguments; kNaNBits for any NaN.
  uint32_t Routine(uint32_t address, std::initializer_list<float> args) {
    // Arguments fill f1, f2, f3 in list order, which relies on those registers being consecutive
    // doubles in the context.
    double* f = &ctx.f1;
    for (float a : args) *f++ = a;
    Call(address);
    const float r = float(ctx.f1);
    return std::isnan(r) ? kNaNBits : Bits(r);
  }
  uint32_t Accumulator() { return DataWord(data::kAccumulator); }
};

TEST_F(ArithmeticTest, SafeDivideAnswersTheLargestFloatForAZeroDivisor) {
  const struct {
    float n, d;
    uint32_t out;
  } cases[] = {
      {5, 0, kMax},     {-5, 0, kMinusMax},  {0, 0, 0},      {kNaN, 0, 0},         {1, -0.0f, kMax},
      {1, kNaN, kNaNBits}, {6, 3, Bits(2.0f)}, {1, 3, Bits(1.0f / 3.0f)}, {kInf, 0, kMax}, {-1, kInf, 0x80000000},
  };
  for (const auto& c : cases) EXPECT_EQ(Routine(addr::kSafeDivide, {c.n, c.d}), c.out) << c.n << " / " << c.d;
}

// For (3, 4, 0) the squares sum to 25, the root is 5 and the answer 1/5. With 1e20 the square
// becomes infinity, whose reciprocal is 0; with 1e-23 the squares near 1e-46 round to 0, which
// selects the largest float.
TEST_F(ArithmeticTest, RootsAndReciprocalLengths) {
  const struct {
    uint32_t routine;
    std::initializer_list<float> args;
    uint32_t out;
  } cases[] = {
      {addr::kSquareRoot, {2.0f}, 0x3FB504F3},  // correctly rounded
      {addr::kSquareRoot, {-1.0f}, kNaNBits},
      {addr::kReciprocalSqrt, {0.0f}, kMax},
      {addr::kReciprocalSqrt, {-0.0f}, kMax},
      {addr::kReciprocalSqrt, {4.0f}, Bits(0.5f)},
      {addr::kReciprocalSqrt, {kInf}, 0},
      {addr::kReciprocalSqrt, {-1.0f}, kNaNBits},
      {addr::kInverseLength3, {0, 0, 0}, kMax},
      {addr::kInverseLength3, {3, 4, 0}, Bits(1.0f / 5.0f)},
      {addr::kInverseLength3, {1e20f, 0, 0}, 0},             // the square overflows
      {addr::kInverseLength3, {1e-23f, 1e-23f, 1e-23f}, kMax},  // the square underflows to zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Routine(c.routine, c.args), c.out) << std::hex << c.routine << " " << *c.args.begin();
  }
}

// 2^-70 squared is 2^-140, a denormal equal to 512 steps of 2^-149, hence 0x200: the product must
// keep it. 1e-60 lies below the smallest denormal and rounds to 0 by itself.
TEST_F(ArithmeticTest, ProductAndQuotientCommands) {
  EXPECT_EQ(RunFloats(kMultiply, {1.5f, -4.0f}), std::vector<uint32_t>{Bits(-6.0f)});
  EXPECT_EQ(RunFloats(kMultiply, {1e-30f, 1e-30f}), std::vector<uint32_t>{0u});
  EXPECT_EQ(RunFloats(kMultiply, {0x1p-70f, 0x1p-70f}), std::vector<uint32_t>{0x00000200u}) << "no flush";
  EXPECT_EQ(RunFloats(kDivide, {1, 0}), std::vector<uint32_t>{kMax});
  EXPECT_EQ(RunFloats(kDivide, {0, 0}), std::vector<uint32_t>{0u});
  EXPECT_EQ(RunFloats(kDivide, {6, 3}), std::vector<uint32_t>{Bits(2.0f)});
  EXPECT_EQ(RunFloats(kDivide, {-6, -0.0f}), std::vector<uint32_t>{kMinusMax});
}

TEST_F(ArithmeticTest, AccumulatorCommandsUpdateWord104AndPushNothing) {
  const struct {
    float start;
    uint32_t command;
    float v;
    uint32_t out;
  } cases[] = {
      {1.5f, kAccumulatorAdd, 2.25f, Bits(3.75f)},
      {1.0f, kAccumulatorAdd, 0x1p-25f, Bits(1.0f)},  // rounded to single
      {2.5f, kAccumulatorSubtract, 2.5f, 0},
      {-0.0f, kAccumulatorSubtract, -0.0f, 0},
      {3.0f, kAccumulatorMultiply, -0.5f, Bits(-1.5f)},
      {7.0f, kAccumulatorDivide, 2.0f, Bits(3.5f)},
      {-7.0f, kAccumulatorDivide, 0.0f, kMinusMax},
      {0.0f, kAccumulatorDivide, 0.0f, 0},
  };
  for (const auto& c : cases) {
    Run(kAccumulatorSet, {Bits(c.start)});
    // The command word alone gives -1 while its parameter is outstanding; the parameter then
    // completes it.
    EXPECT_EQ(Write(c.command), -1);
    EXPECT_EQ(Write(Bits(c.v)), 0) << "no result words";
    EXPECT_EQ(Accumulator(), c.out) << c.start << " op " << c.command << " " << c.v;
    // Reading through the command as well as from data word 104 shows that both see the same
    // stored value.
    EXPECT_EQ(Run(kAccumulatorGet), std::vector<uint32_t>{c.out});
  }
}

}  // namespace
}  // namespace game::coprocessor::testing
