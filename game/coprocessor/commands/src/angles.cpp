// The 16-bit angle (65,536 units to a turn): its sine and cosine from the image's angle table, and
// back from a vector to an angle through a rational arc tangent, all in single precision.
//
// WrapFullTurn returns for a NaN or an infinity, and for a value a step no longer changes, leaving
// the value as it stands; VectorAngle16 then answers what the truncation of such a value gives.
#include <cmath>

#include "coprocessor_internal.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"

namespace game::coprocessor {
namespace {

float Constant(const uint8_t* base, uint32_t address) { return rex::LoadF32(base, address); }
uint32_t TableWord(const uint8_t* base, uint32_t angle) { return rex::Load32(base, addr::kAngleTable + 4 * (angle & 0xFFFF)); }

void AngleTableValue(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = std::bit_cast<float>(TableWord(base, uint32_t(ctx.r3)));
}

void AngleTableQuarterValue(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = std::bit_cast<float>(TableWord(base, uint32_t(ctx.r3) + angle::kQuarter));
}

// (out sine, out cosine, angle): the two entries as stored.
void AngleTablePair(PPCContext& ctx, uint8_t* base) {
  const uint32_t angle = uint32_t(ctx.r5);
  rex::Store32(base, uint32_t(ctx.r3), TableWord(base, angle));
  rex::Store32(base, uint32_t(ctx.r4), TableWord(base, angle + angle::kQuarter));
}

// (address of a float): brings it into [0, full turn), storing each step.
void WrapFullTurn(PPCContext& ctx, uint8_t* base) {
  const uint32_t at = uint32_t(ctx.r3);
  const float zero = Constant(base, addr::kZero), turn = Constant(base, addr::kFullTurn);
  float x = rex::LoadF32(base, at);
  const auto step = [&](float next) {
    if (!std::isfinite(x) || next == x) return false;
    x = next;
    rex::StoreF32(base, at, x);
    return true;
  };
  while (zero > x) {
    if (!step(x + turn)) return;
  }
  if (turn > x) return;
  do {
    if (!step(x - turn)) return;
  } while (!(x < turn));
}

// The ratio's nine lowest mantissa bits cleared.
float TruncatedRatio(float numerator, float denominator) {
  return std::bit_cast<float>(std::bit_cast<uint32_t>(numerator / denominator) & 0xFFFFFE00u);
}

// The arc tangent of t divided by t, for |t| <= 1.
float Rational(const uint8_t* base, float t) {
  const float k = Constant(base, addr::kAtanK);
  const float u = t * t;
  const float n = std::fmaf(u, std::fmaf(u, std::fmaf(u, Constant(base, addr::kAtanA), Constant(base, addr::kAtanB)),
                                         Constant(base, addr::kAtanC)),
                            k);
  const float d = std::fmaf(std::fmaf(u, u + Constant(base, addr::kAtanD), Constant(base, addr::kAtanE)), u, k);
  return n / d;
}

// (f1 x, f2 y) -> f1: the angle of (x, y) in radians, from minus to plus a half turn.
void VectorAngleRadians(PPCContext& ctx, uint8_t* base) {
  const float x = float(ctx.f1), y = float(ctx.f2);
  const float zero = Constant(base, addr::kZero);
  // The wedge the vector falls in: right, top, bottom or left of the lines y = x and y = -x.
  const bool above_diagonal = x < y, below_antidiagonal = x < -y;
  float result;
  if (!above_diagonal && !below_antidiagonal) {
    if (x == zero) {
      result = zero;
    } else {
      const float t = TruncatedRatio(y, x);
      result = Rational(base, t) * t;
    }
  } else if (above_diagonal != below_antidiagonal) {
    // The top wedge counts from a quarter turn, the bottom one from minus a quarter turn.
    const float quarter = Constant(base, above_diagonal ? addr::kQuarterTurn : addr::kMinusQuarterTurn);
    if (y == zero) {
      result = quarter;
    } else {
      const float t = TruncatedRatio(x, y);
      result = guest::NegativeMultiplySubtract(Rational(base, t), t, quarter);
    }
  } else {
    const float half = Constant(base, addr::kHalfTurn);
    if (x == zero) {
      result = half;
    } else {
      const float t = TruncatedRatio(y, x);
      result = std::fmaf(Rational(base, t), t, y <= zero ? -half : half);
    }
  }
  ctx.f1 = result;
}

// (f1 x, f2 y) -> r3: the angle in 16-bit units, sign-extended.
void VectorAngle16(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kVectorAngleRadians);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t held = frame.Local();
  rex::StoreF32(base, held, float(ctx.f1));
  rex::CallGuest(ctx, base, addr::kWrapFullTurn, {held});
  const float v = rex::LoadF32(base, held) * Constant(base, addr::kUnitsPerRadian);
  ctx.r3 = uint64_t(int64_t(int16_t(uint16_t(guest::TruncateToInt64(v)))));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kAngleTableValue, AngleTableValue)
REX_GUEST_FUNCTION(addr::kAngleTableQuarterValue, AngleTableQuarterValue)
REX_GUEST_FUNCTION(addr::kAngleTablePair, AngleTablePair)
REX_GUEST_FUNCTION(addr::kWrapFullTurn, WrapFullTurn)
REX_GUEST_FUNCTION(addr::kVectorAngleRadians, VectorAngleRadians)
REX_GUEST_FUNCTION(addr::kVectorAngle16, VectorAngle16)

}  // namespace game::coprocessor
