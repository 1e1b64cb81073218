#pragma once
// Numeric behaviour of the console's processor that host C++ does not give by itself: saturating
// float-to-integer conversions (a plain static_cast is undefined out of range), rounding to single
// precision, shifts by 32 or more, fused multiply-adds with one rounding, and the four-wide vector
// unit's flush of subnormal values.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace guest {

// Truncation toward zero with saturation, as the convert-to-word instruction gives it: values past
// either limit give that limit, NaN gives the most negative value.
inline int32_t TruncateToInt32(double v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// The doubleword form: NaN and values below -2^63 give INT64_MIN, values at or past 2^63 INT64_MAX.
inline int64_t TruncateToInt64(double v) {
  if (std::isnan(v)) return std::numeric_limits<int64_t>::min();
  if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (v < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return int64_t(v);
}

// The unsigned word form: NaN and negative values give 0, values at or past 2^32 give 0xFFFFFFFF.
inline uint32_t TruncateToUint32(double v) {
  if (std::isnan(v) || v <= -1.0) return 0;
  if (v >= 4294967296.0) return 0xFFFFFFFFu;
  return v < 0.0 ? 0u : uint32_t(v);
}

// Conversion in the default rounding mode (to nearest, ties to even), saturating like the above.
inline int32_t RoundToInt32(double v) { return TruncateToInt32(std::nearbyint(v)); }
inline int64_t RoundToInt64(double v) { return TruncateToInt64(std::nearbyint(v)); }

// Narrowing a double result to single precision (to nearest, ties to even).
inline float RoundToSingle(double v) { return static_cast<float>(v); }

// Word shifts take the amount modulo 64: 32 to 63 shift everything out.
inline uint32_t ShiftLeft32(uint32_t v, uint32_t amount) {
  amount &= 63;
  return amount >= 32 ? 0u : v << amount;
}
inline uint32_t ShiftRightLogical32(uint32_t v, uint32_t amount) {
  amount &= 63;
  return amount >= 32 ? 0u : v >> amount;
}
// Arithmetic: 32 or more fills with the sign.
inline int32_t ShiftRightArithmetic32(int32_t v, uint32_t amount) {
  amount &= 63;
  return amount >= 32 ? (v < 0 ? -1 : 0) : (v >> amount);
}
// Doubleword shifts take the amount modulo 128: 64 to 127 shift everything out.
inline uint64_t ShiftLeft64(uint64_t v, uint32_t amount) {
  amount &= 127;
  return amount >= 64 ? 0u : v << amount;
}
inline uint64_t ShiftRightLogical64(uint64_t v, uint32_t amount) {
  amount &= 127;
  return amount >= 64 ? 0u : v >> amount;
}
inline int64_t ShiftRightArithmetic64(int64_t v, uint32_t amount) {
  amount &= 127;
  return amount >= 64 ? (v < 0 ? -1 : 0) : (v >> amount);
}

// Fused multiply-add family, one rounding: a*c + b and its negated and subtracting forms.
inline double MultiplyAdd(double a, double c, double b) { return std::fma(a, c, b); }
inline double MultiplySubtract(double a, double c, double b) { return std::fma(a, c, -b); }
inline double NegativeMultiplyAdd(double a, double c, double b) { return -std::fma(a, c, b); }
inline double NegativeMultiplySubtract(double a, double c, double b) { return -std::fma(a, c, -b); }
inline float MultiplyAdd(float a, float c, float b) { return std::fmaf(a, c, b); }
inline float MultiplySubtract(float a, float c, float b) { return std::fmaf(a, c, -b); }
inline float NegativeMultiplyAdd(float a, float c, float b) { return -std::fmaf(a, c, b); }
inline float NegativeMultiplySubtract(float a, float c, float b) { return -std::fmaf(a, c, -b); }

// The vector unit works in its non-IEEE mode: a subnormal input or result becomes a zero of the
// same sign. Every other bit pattern, NaN payloads included, passes unchanged. The test of the
// exponent is done with integer arithmetic instead of a comparison: this runs on every operand of
// every vector step, and in a fuzzing build each comparison there would be a traced call.
inline float FlushSubnormal(float v) {
  constexpr uint32_t kExponentBits = 0x7F800000u;
  constexpr uint32_t kSignBit = 1u << 31;
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  // All ones when the exponent field is zero (the subtraction then wraps), else zero.
  const uint32_t flush = 0u - (((bits & kExponentBits) - 1u) >> 31);
  return std::bit_cast<float>(bits & (~flush | kSignBit));
}
// Vector-unit steps: inputs and result flushed.
inline float VectorMultiply(float a, float b) { return FlushSubnormal(FlushSubnormal(a) * FlushSubnormal(b)); }
inline float VectorAdd(float a, float b) { return FlushSubnormal(FlushSubnormal(a) + FlushSubnormal(b)); }

}  // namespace guest
