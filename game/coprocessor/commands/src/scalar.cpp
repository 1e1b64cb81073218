// Single-precision scalar routines the handlers share: a division that never divides by zero, a
// square root and two reciprocals that answer the largest finite float instead of an infinity.
#include <cmath>
#include <limits>

#include "coprocessor_internal.h"
#include "rex/dispatcher.h"

namespace game::coprocessor {
namespace {

constexpr float kFltMax = std::numeric_limits<float>::max();

float Zero(const uint8_t* base) { return rex::LoadF32(base, addr::kZero); }
float One(const uint8_t* base) { return rex::LoadF32(base, addr::kOne); }

// (f1 n, f2 d) -> f1.
void SafeDivide(PPCContext& ctx, uint8_t* base) {
  const float n = float(ctx.f1), d = float(ctx.f2), zero = Zero(base);
  if (d == zero) {
    ctx.f1 = n > zero ? kFltMax : n < zero ? -kFltMax : zero;
  } else {
    ctx.f1 = n / d;
  }
}

// A length's reciprocal: the largest float for a length equal to the image's zero.
float ReciprocalOf(const uint8_t* base, float length) { return length == Zero(base) ? kFltMax : One(base) / length; }

void ReciprocalSqrt(PPCContext& ctx, uint8_t* base) { ctx.f1 = ReciprocalOf(base, std::sqrt(float(ctx.f1))); }

void SquareRoot(PPCContext& ctx, uint8_t*) { ctx.f1 = std::sqrt(float(ctx.f1)); }

// (f1 x, f2 y, f3 z) -> f1.
void InverseLength3(PPCContext& ctx, uint8_t* base) {
  const float x = float(ctx.f1), y = float(ctx.f2), z = float(ctx.f3);
  const float s = std::fmaf(z, z, std::fmaf(x, x, y * y));
  ctx.f1 = ReciprocalOf(base, std::sqrt(s));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSafeDivide, SafeDivide)
REX_GUEST_FUNCTION(addr::kReciprocalSqrt, ReciprocalSqrt)
REX_GUEST_FUNCTION(addr::kSquareRoot, SquareRoot)
REX_GUEST_FUNCTION(addr::kInverseLength3, InverseLength3)

}  // namespace game::coprocessor
