#pragma once
// The flush of subnormal values that the console's four-wide vector unit applies to its inputs and
// results (the scalar conversions and roundings are in guest/numeric.h).

#include <bit>
#include <cstdint>

namespace game::num {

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
