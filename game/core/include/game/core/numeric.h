#pragma once
// Floating-point steps as the console's CPU performs them: saturating conversions to integers,
// rounding to single precision, and the flush of subnormal values that the four-wide vector unit
// applies to its inputs and results.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace game::num {

// Truncation toward zero to a signed 64-bit integer, saturating at the limits; NaN gives the most
// negative value.
inline int64_t SatTruncI64(double v) {
  if (std::isnan(v)) return std::numeric_limits<int64_t>::min();
  if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// Truncation toward zero to a signed 32-bit integer, saturating; NaN gives the most negative value.
inline int32_t SatTruncI32(double v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline float Single(double v) { return static_cast<float>(v); }

// A subnormal value becomes a zero of the same sign (the vector unit's non-IEEE mode).
inline float Ftz(float v) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  if ((bits & 0x7F800000u) == 0) return std::bit_cast<float>(bits & 0x80000000u);
  return v;
}

// Vector-unit steps: inputs and results flushed.
inline float VMul(float a, float b) { return Ftz(Ftz(a) * Ftz(b)); }
inline float VAdd(float a, float b) { return Ftz(Ftz(a) + Ftz(b)); }

}  // namespace game::num
