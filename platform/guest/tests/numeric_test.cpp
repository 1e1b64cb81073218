#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "guest/numeric.h"

namespace {

using namespace guest;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Numeric, SaturatingTruncation) {
  struct Case {
    double v;
    int32_t i32;
    int64_t i64;
    uint32_t u32;
  } cases[] = {
      {0.0, 0, 0, 0},
      {-0.0, 0, 0, 0},
      {2.9, 2, 2, 2},
      {-2.9, -2, -2, 0},
      {-0.5, 0, 0, 0},
      {kNaN, INT32_MIN, INT64_MIN, 0},
      {-kNaN, INT32_MIN, INT64_MIN, 0},
      {kInf, INT32_MAX, INT64_MAX, 0xFFFFFFFFu},
      {-kInf, INT32_MIN, INT64_MIN, 0},
      {2147483647.0, INT32_MAX, 2147483647, 2147483647u},
      {2147483647.9, INT32_MAX, 2147483647, 2147483647u},
      {2147483648.0, INT32_MAX, 2147483648, 2147483648u},
      {-2147483648.9, INT32_MIN, -2147483648, 0},
      {-2147483649.0, INT32_MIN, -2147483649, 0},
      {4294967295.5, INT32_MAX, 4294967295, 0xFFFFFFFFu},
      {4294967296.0, INT32_MAX, 4294967296, 0xFFFFFFFFu},
      {9223372036854774784.0, INT32_MAX, 9223372036854774784, 0xFFFFFFFFu},  // largest double below 2^63
      {9223372036854775808.0, INT32_MAX, INT64_MAX, 0xFFFFFFFFu},
      {-9223372036854775808.0, INT32_MIN, INT64_MIN, 0},
      {-9223372036854777856.0, INT32_MIN, INT64_MIN, 0},  // next double below -2^63
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncateToInt32(c.v), c.i32) << c.v;
    EXPECT_EQ(TruncateToInt64(c.v), c.i64) << c.v;
    EXPECT_EQ(TruncateToUint32(c.v), c.u32) << c.v;
  }
  // Colour bytes take the low 8 bits of the 64-bit truncation: NaN gives 0.
  EXPECT_EQ(uint8_t(TruncateToInt64(kNaN)), 0u);
  EXPECT_EQ(uint8_t(TruncateToInt64(300.7)), 44u);
}

TEST(Numeric, RoundingConversionsTieToEven) {
  const double in[] = {0.5, 1.5, 2.5, -0.5, -1.5, 3e9, -3e9, kNaN};
  const int32_t out[] = {0, 2, 2, 0, -2, INT32_MAX, INT32_MIN, INT32_MIN};
  for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(RoundToInt32(in[i]), out[i]) << in[i];
  EXPECT_EQ(RoundToInt64(2.5), 2);
  EXPECT_EQ(RoundToSingle(0.1), 0.1f);
  EXPECT_EQ(RoundToSingle(1.0 + 0x1p-24), 1.0f) << "a tie rounds to even";
  EXPECT_EQ(RoundToSingle(1.0 + 0x1p-24 + 0x1p-50), 1.0f + 0x1p-23f);
  EXPECT_TRUE(std::isinf(RoundToSingle(1e39)));
}

TEST(Numeric, ShiftsOf32OrMore) {
  struct Case {
    uint32_t amount;
    uint32_t left, right;
    int32_t arith;
  } cases[] = {
      {0, 0x80000001u, 0x80000001u, int32_t(0x80000001u)},
      {1, 0x00000002u, 0x40000000u, int32_t(0xC0000000u)},
      {31, 0x80000000u, 1u, -1},
      {32, 0, 0, -1},
      {63, 0, 0, -1},
      {64, 0x80000001u, 0x80000001u, int32_t(0x80000001u)},  // only six bits of the amount count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftLeft32(0x80000001u, c.amount), c.left) << c.amount;
    EXPECT_EQ(ShiftRightLogical32(0x80000001u, c.amount), c.right) << c.amount;
    EXPECT_EQ(ShiftRightArithmetic32(int32_t(0x80000001u), c.amount), c.arith) << c.amount;
  }
  EXPECT_EQ(ShiftRightArithmetic32(0x40000000, 40), 0);
  EXPECT_EQ(ShiftLeft64(1, 63), 0x8000000000000000ull);
  EXPECT_EQ(ShiftLeft64(1, 64), 0u);
  EXPECT_EQ(ShiftRightLogical64(~0ull, 100), 0u);
  EXPECT_EQ(ShiftRightArithmetic64(INT64_MIN, 64), -1);
  EXPECT_EQ(ShiftRightArithmetic64(INT64_MIN, 128), INT64_MIN);
}

TEST(Numeric, FusedMultiplyAddRoundsOnce) {
  // (1 + 2^-27)^2 - 1 keeps the 2^-54 term only when fused.
  const double a = 1.0 + 0x1p-27;
  EXPECT_EQ(MultiplyAdd(a, a, -1.0), 0x1p-26 + 0x1p-54);
  EXPECT_EQ(MultiplySubtract(a, a, 1.0), 0x1p-26 + 0x1p-54);
  EXPECT_EQ(NegativeMultiplyAdd(a, a, -1.0), -(0x1p-26 + 0x1p-54));
  EXPECT_EQ(NegativeMultiplySubtract(a, a, 1.0), -(0x1p-26 + 0x1p-54));
  const float f = 1.0f + 0x1p-12f;
  EXPECT_EQ(MultiplyAdd(f, f, -1.0f), 0x1p-11f + 0x1p-24f);
  EXPECT_EQ(NegativeMultiplySubtract(f, f, 1.0f), -(0x1p-11f + 0x1p-24f));
}

// The vector unit's flush against the C library's classification: every exponent of both signs,
// with the mantissas at the edges of each class (zero, the smallest and largest, the quiet bit of a
// NaN) and spread between them. Zeros and subnormals become a zero of their sign, every other
// pattern (infinities and NaN payloads, quiet or signalling) comes back unchanged.
TEST(Numeric, VectorFlushZeroesSubnormalsAndKeepsEveryOtherPattern) {
  std::vector<uint32_t> mantissas = {0, 1, 2, 0x155555, 0x2AAAAA, 0x3FFFFF, 0x400000, 0x400001, 0x7FFFFE, 0x7FFFFF};
  for (uint32_t m = 3, i = 0; i < 54; ++i) mantissas.push_back(m = (m * 1103515245u + 12345u) & 0x7FFFFFu);
  for (uint32_t sign : {0u, 0x80000000u}) {
    for (uint32_t exponent = 0; exponent < 256; ++exponent) {
      for (uint32_t mantissa : mantissas) {
        const uint32_t bits = sign | exponent << 23 | mantissa;
        const float v = std::bit_cast<float>(bits);
        const int kind = std::fpclassify(v);
        const uint32_t expected = kind == FP_SUBNORMAL || kind == FP_ZERO ? sign : bits;
        ASSERT_EQ(std::bit_cast<uint32_t>(FlushSubnormal(v)), expected) << std::hex << bits;
      }
    }
  }
  // The vector steps flush their operands before the operation and the result after it.
  constexpr float kMin = std::numeric_limits<float>::min();
  const float largest_subnormal = std::bit_cast<float>(0x007FFFFFu);
  EXPECT_EQ(std::bit_cast<uint32_t>(VectorMultiply(kMin, 0.5f)), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(VectorMultiply(-kMin, 0.5f)), 0x80000000u);
  EXPECT_EQ(VectorMultiply(largest_subnormal, 0x1p30f), 0.0f);
  EXPECT_EQ(VectorAdd(largest_subnormal, largest_subnormal), 0.0f) << "a normal sum of two subnormal operands";
  EXPECT_EQ(VectorAdd(kMin, -0.5f * kMin), kMin);
  EXPECT_EQ(VectorAdd(1.5f * kMin, -kMin), 0.0f) << "a subnormal sum";
  EXPECT_EQ(VectorAdd(1.5f, kMin), 1.5f);
}

}  // namespace
