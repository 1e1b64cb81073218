// Register-format floating point. Operands are single-precision bit patterns: a general register, or
// with the literal flag a float register (fields 0-3), +0.0 (field 16) or +1.0 (any other field).
// Every operation widens to double, computes once and rounds once to single, keeping subnormals; a
// NaN that leaves a handler is quiet.
// A NaN source of an arithmetic or transcendental handler gives +0.0. Every handler returns 4.
#include <cmath>

#include "cpu_internal.h"
#include "guest/numeric.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

constexpr uint32_t kFloatFieldZero = 16;
constexpr uint32_t kExponentBits = 0x7F800000u, kFractionBits = 0x007FFFFFu, kQuietBit = 0x00400000u;

struct FloatOperands {
  uint32_t word;
  Registers r;
  uint8_t* base;

  double Source(uint32_t field, bool literal) const {
    uint32_t bits;
    if (!literal) {
      bits = r[field];
    } else if (field < 4) {
      bits = r[reg::kFloat + field];
    } else {
      bits = rex::Load32(base, field == kFloatFieldZero ? addr::kFloatZero : addr::kFloatOne);
    }
    return double(std::bit_cast<float>(bits));
  }
  double A() const { return Source(word & 31, (word >> 11) & 1); }
  double B() const { return Source((word >> 14) & 31, (word >> 12) & 1); }
  // A float register destination past 3 is no register: nothing is written. The narrowing to single
  // turns a signalling NaN quiet, as the console's does; the host's compiler may fold a widening and
  // narrowing pair away, so the quiet bit is set here.
  void Set(double value) const {
    const uint32_t dst = (word >> 19) & 31;
    uint32_t bits = std::bit_cast<uint32_t>(guest::RoundToSingle(value));
    if ((bits & kExponentBits) == kExponentBits && (bits & kFractionBits) != 0) bits |= kQuietBit;
    if (!((word >> 13) & 1)) {
      r.Set(dst, bits);
    } else if (dst < 4) {
      r.Set(reg::kFloat + dst, bits);
    }
  }
};
inline FloatOperands FloatAt(PPCContext& ctx, uint8_t* base) {
  return {LoadEmulated32(base, uint32_t(ctx.r3)), RegisterFile(base), base};
}

// R[d] float = op(B, A), or +0.0 when A or B is a NaN.
template <typename Op>
[[gnu::always_inline]] inline void Binary(PPCContext& ctx, uint8_t* base, Op op) {
  const FloatOperands f = FloatAt(ctx, base);
  const double a = f.A(), b = f.B();
  f.Set(std::isnan(a) || std::isnan(b) ? 0.0 : op(b, a));
  ctx.r3 = 4;
}
template <typename Op>
[[gnu::always_inline]] inline void Unary(PPCContext& ctx, uint8_t* base, Op op) {
  const FloatOperands f = FloatAt(ctx, base);
  const double a = f.A();
  f.Set(std::isnan(a) ? 0.0 : op(a));
  ctx.r3 = 4;
}

void EmuFloatAdd(PPCContext& ctx, uint8_t* base) { Binary(ctx, base, [](double b, double a) { return b + a; }); }
void EmuFloatSubtract(PPCContext& ctx, uint8_t* base) { Binary(ctx, base, [](double b, double a) { return b - a; }); }
void EmuFloatMultiply(PPCContext& ctx, uint8_t* base) { Binary(ctx, base, [](double b, double a) { return b * a; }); }
// A zero divisor gives +0.0, tested before B's NaN.
void EmuFloatDivide(PPCContext& ctx, uint8_t* base) {
  const FloatOperands f = FloatAt(ctx, base);
  const double a = f.A();
  if (std::isnan(a) || a == 0.0) {
    f.Set(0.0);
  } else {
    const double b = f.B();
    f.Set(std::isnan(b) ? 0.0 : b / a);
  }
  ctx.r3 = 4;
}
// B - t*A with t = the single quotient taken toward zero, in one fused step.
void EmuFloatRemainder(PPCContext& ctx, uint8_t* base) {
  Binary(ctx, base, [](double b, double a) {
    const double q = double(guest::RoundToSingle(b / a));
    const double t = double(guest::RoundToSingle(q < 0.0 ? std::ceil(q) : std::floor(q)));
    return std::fma(-t, a, b);
  });
}
void EmuFloatArcTan(PPCContext& ctx, uint8_t* base) {
  Binary(ctx, base, [](double b, double a) { return std::atan2(a, b); });
}
void EmuFloatCos(PPCContext& ctx, uint8_t* base) { Unary(ctx, base, [](double a) { return std::cos(a); }); }
void EmuFloatSin(PPCContext& ctx, uint8_t* base) { Unary(ctx, base, [](double a) { return std::sin(a); }); }
void EmuFloatTan(PPCContext& ctx, uint8_t* base) { Unary(ctx, base, [](double a) { return std::tan(a); }); }
void EmuFloatSqrt(PPCContext& ctx, uint8_t* base) { Unary(ctx, base, [](double a) { return std::sqrt(a); }); }
void EmuFloatPowerMinusOne(PPCContext& ctx, uint8_t* base) {
  const double e = rex::LoadF64(base, addr::kExpBase);
  Unary(ctx, base, [e](double a) { return double(guest::RoundToSingle(std::pow(e, a))) - 1.0; });
}

// base^n by squaring, each step rounded to single; a negative n takes the reciprocal at the end.
float FloatPowInt(const uint8_t* base, float b, int32_t n) {
  float r = rex::LoadF32(base, addr::kFloatOne);
  uint32_t e = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  for (;;) {
    if (e & 1) r = guest::RoundToSingle(double(r) * double(b));
    e >>= 1;
    if (e == 0) break;
    b = guest::RoundToSingle(double(b) * double(b));
  }
  if (n < 0) r = guest::RoundToSingle(1.0 / double(r));
  return r;
}
void EmuFloatPowInt(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = double(FloatPowInt(base, float(ctx.f1), int32_t(uint32_t(ctx.r3))));
}
// B x P^n, n the integer first operand; only B is tested for NaN.
void EmuFloatScale(PPCContext& ctx, uint8_t* base) {
  const FloatOperands f = FloatAt(ctx, base);
  const uint32_t n = f.r[Decode(f.word).a];
  const double b = f.B();
  const float p = rex::LoadF32(base, addr::kScaleBase);
  f.Set(std::isnan(b) ? 0.0 : b * double(FloatPowInt(base, p, int32_t(n))));
  ctx.r3 = 4;
}
void EmuFloatMove(PPCContext& ctx, uint8_t* base) {
  const FloatOperands f = FloatAt(ctx, base);
  f.Set(f.A());
  ctx.r3 = 4;
}
void EmuIntToFloat(PPCContext& ctx, uint8_t* base) {
  const FloatOperands f = FloatAt(ctx, base);
  f.Set(double(int32_t(f.r[Decode(f.word).a])));
  ctx.r3 = 4;
}
// An unsigned 64-bit value to double keeping the 53 leading bits and dropping the rest (the host's
// conversion would round).
double TruncatingToDouble(uint64_t v) {
  const int width = 64 - std::countl_zero(v);
  if (width > 53) v &= ~((uint64_t(1) << (width - 53)) - 1);
  return double(v);  // exact now
}
void EmuLongToFloat(PPCContext& ctx, uint8_t* base) {
  const FloatOperands f = FloatAt(ctx, base);
  const uint32_t source = WideSource(f.r, f.word & 31, (f.word >> 11) & 1);
  const uint64_t v = uint64_t(rex::Load32(base, source + 4)) << 32 | rex::Load32(base, source);
  f.Set(TruncatingToDouble(v));
  ctx.r3 = 4;
}
// Condition code 4, 2 or 1 for A <, =, > B; 0 when either is a NaN.
void EmuFloatCompare(PPCContext& ctx, uint8_t* base) {
  const FloatOperands f = FloatAt(ctx, base);
  const double a = f.A(), b = f.B();
  const uint32_t code = (std::isnan(a) || std::isnan(b)) ? 0 : a < b ? 4 : a == b ? 2 : 1;
  f.r.Set(reg::kArithControl, f.r[reg::kArithControl] & ~7u);
  f.r.Set(reg::kArithControl, f.r[reg::kArithControl] | code);
  ctx.r3 = 4;
}

// Mode 0 (bits 30-31 of R[68] clear) moves x away from zero by K before truncating; the other modes
// truncate.
int32_t RoundByControl(const uint8_t* base, uint32_t control, double x) {
  if ((control >> 30) == 0) {
    const double k = double(rex::LoadF32(base, addr::kRoundingBias));
    x = double(guest::RoundToSingle(x < 0.0 ? x - k : x + k));
  }
  return guest::TruncateToInt32(x);
}
void EmuRoundByControl(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(uint32_t(RoundByControl(base, RegisterFile(base)[reg::kArithControl], ctx.f1)));
}
template <bool Rounded>
void FloatToInt(PPCContext& ctx, uint8_t* base) {
  const FloatOperands f = FloatAt(ctx, base);
  const double a = f.A();
  const int32_t v = Rounded ? RoundByControl(base, f.r[reg::kArithControl], a) : guest::TruncateToInt32(a);
  f.r.Set(Decode(f.word).d, uint32_t(v));
  ctx.r3 = 4;
}
void EmuFloatToIntTrunc(PPCContext& ctx, uint8_t* base) { FloatToInt<false>(ctx, base); }
void EmuFloatToIntRounded(PPCContext& ctx, uint8_t* base) { FloatToInt<true>(ctx, base); }

// Their fast forms: none of these handlers calls out.
CPU_PROTOCOL_FAST_FORM(EmuFloatAdd)
CPU_PROTOCOL_FAST_FORM(EmuFloatSubtract)
CPU_PROTOCOL_FAST_FORM(EmuFloatMultiply)
CPU_PROTOCOL_FAST_FORM(EmuFloatDivide)
CPU_PROTOCOL_FAST_FORM(EmuFloatRemainder)
CPU_PROTOCOL_FAST_FORM(EmuFloatArcTan)
CPU_PROTOCOL_FAST_FORM(EmuFloatCos)
CPU_PROTOCOL_FAST_FORM(EmuFloatSin)
CPU_PROTOCOL_FAST_FORM(EmuFloatTan)
CPU_PROTOCOL_FAST_FORM(EmuFloatSqrt)
CPU_PROTOCOL_FAST_FORM(EmuFloatPowerMinusOne)
CPU_PROTOCOL_FAST_FORM(EmuFloatScale)
CPU_PROTOCOL_FAST_FORM(EmuFloatMove)
CPU_PROTOCOL_FAST_FORM(EmuIntToFloat)
CPU_PROTOCOL_FAST_FORM(EmuLongToFloat)
CPU_PROTOCOL_FAST_FORM(EmuFloatCompare)
CPU_PROTOCOL_FAST_FORM(EmuFloatToIntTrunc)
CPU_PROTOCOL_FAST_FORM(EmuFloatToIntRounded)

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuFloatAdd, EmuFloatAdd)
REX_GUEST_FUNCTION(addr::kEmuFloatSubtract, EmuFloatSubtract)
REX_GUEST_FUNCTION(addr::kEmuFloatMultiply, EmuFloatMultiply)
REX_GUEST_FUNCTION(addr::kEmuFloatDivide, EmuFloatDivide)
REX_GUEST_FUNCTION(addr::kEmuFloatRemainder, EmuFloatRemainder)
REX_GUEST_FUNCTION(addr::kEmuFloatArcTan, EmuFloatArcTan)
REX_GUEST_FUNCTION(addr::kEmuFloatCos, EmuFloatCos)
REX_GUEST_FUNCTION(addr::kEmuFloatSin, EmuFloatSin)
REX_GUEST_FUNCTION(addr::kEmuFloatTan, EmuFloatTan)
REX_GUEST_FUNCTION(addr::kEmuFloatSqrt, EmuFloatSqrt)
REX_GUEST_FUNCTION(addr::kEmuFloatPowerMinusOne, EmuFloatPowerMinusOne)
REX_GUEST_FUNCTION(addr::kEmuFloatScale, EmuFloatScale)
REX_GUEST_FUNCTION(addr::kEmuFloatMove, EmuFloatMove)
REX_GUEST_FUNCTION(addr::kEmuIntToFloat, EmuIntToFloat)
REX_GUEST_FUNCTION(addr::kEmuLongToFloat, EmuLongToFloat)
REX_GUEST_FUNCTION(addr::kEmuFloatCompare, EmuFloatCompare)
REX_GUEST_FUNCTION(addr::kEmuFloatToIntTrunc, EmuFloatToIntTrunc)
REX_GUEST_FUNCTION(addr::kEmuFloatToIntRounded, EmuFloatToIntRounded)
REX_GUEST_FUNCTION(addr::kEmuRoundByControl, EmuRoundByControl)
REX_GUEST_FUNCTION(addr::kEmuFloatPowInt, EmuFloatPowInt)

}  // namespace game::cpu
