// Band-pass design: an analog second-order band-pass as zeros, poles and gain, its bilinear transform
// with pre-warped edges, and the expansion of the digital roots into the two polynomials. Everything
// is in doubles on complex records in guest memory; constants come from the image's read-only cells.
#include <cmath>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/crt.h"
#include "guest/d3d9.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

constexpr uint32_t kC = zpk::kComplexSize;
// The design record holds this many coefficients per side: a longer root set does not fit.
constexpr uint32_t kMaxRootsInRecord = filter_design::kCoefficients - 1;

double Cell(const uint8_t* base, uint32_t cell) { return rex::LoadF64(base, cell); }
double Re(const uint8_t* base, uint32_t c) { return rex::LoadF64(base, c); }
double Im(const uint8_t* base, uint32_t c) { return rex::LoadF64(base, c + 8); }
void SetComplex(uint8_t* base, uint32_t c, double re, double im) {
  rex::StoreF64(base, c, re);
  rex::StoreF64(base, c + 8, im);
}

// SndBCplxAdd (r3 out, r4 a, r5 b): out may be a or b.
void SndBCplxAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r4), b = uint32_t(ctx.r5);
  const double re = Re(base, a) + Re(base, b);
  const double im = Im(base, a) + Im(base, b);
  SetComplex(base, uint32_t(ctx.r3), re, im);
}

// SndBCplxMul (r3 out, r4 a, r5 b): each component one fused step over a rounded inner product.
void SndBCplxMul(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r4), b = uint32_t(ctx.r5);
  const double ar = Re(base, a), ai = Im(base, a), br = Re(base, b), bi = Im(base, b);
  const double re = guest::MultiplySubtract(ar, br, ai * bi);
  const double im = guest::MultiplyAdd(ai, br, ar * bi);
  SetComplex(base, uint32_t(ctx.r3), re, im);
}

// SndBCplxDiv (r3 out, r4 a, r5 b).
void SndBCplxDiv(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r4), b = uint32_t(ctx.r5);
  const double ar = Re(base, a), ai = Im(base, a), br = Re(base, b), bi = Im(base, b);
  const double m = guest::MultiplyAdd(br, br, bi * bi);
  const double q = Cell(base, addr::kDesignOne) / m;
  const double re = guest::MultiplyAdd(ar, br, ai * bi) * q;
  const double im = guest::MultiplySubtract(ai, br, ar * bi) * q;
  SetComplex(base, uint32_t(ctx.r3), re, im);
}

// SndBCplxScale (r3 out, r4 a, f1 s): component by component.
void SndBCplxScale(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), a = uint32_t(ctx.r4);
  rex::StoreF64(base, out, Re(base, a) * ctx.f1);
  rex::StoreF64(base, out + 8, Im(base, a) * ctx.f1);
}

// The recurrence c[j] += c[j-1] * (-z[k-1]) over the roots, in the fixed order scale, multiply, add;
// c[0..n] must hold (ONE, ZERO) followed by zeros.
void ExpandRoots(PPCContext& ctx, uint8_t* base, uint32_t roots, uint32_t n, uint32_t c) {
  rex::GuestStackFrame frame(ctx, base, 2 * kC);
  const uint32_t t = frame.Local(), u = frame.Local(kC);
  for (uint32_t k = 1; k <= n; ++k) {
    for (uint32_t j = k; j >= 1; --j) {
      ctx.f1 = Cell(base, addr::kDesignMinusOne);
      rex::CallGuest(ctx, base, addr::kSndBCplxScale, {t, roots + (k - 1) * kC});
      rex::CallGuest(ctx, base, addr::kSndBCplxMul, {uint32_t(u), uint32_t(c + (j - 1) * kC), uint32_t(t)});
      rex::CallGuest(ctx, base, addr::kSndBCplxAdd, {uint32_t(c + j * kC), uint32_t(c + j * kC), uint32_t(u)});
    }
  }
}

void StartPolynomial(uint8_t* base, uint32_t c, uint32_t n) {
  rex::FillGuest(base, c, 0, (n + 1) * kC);
  SetComplex(base, c, Cell(base, addr::kDesignOne), Cell(base, addr::kDesignZero));
}

// SndBPolyFromRoots (r3 roots, r4 count n, r5 output of n + 1 complex coefficients).
void SndBPolyFromRoots(PPCContext& ctx, uint8_t* base) {
  const uint32_t roots = uint32_t(ctx.r3), n = uint32_t(ctx.r4), c = uint32_t(ctx.r5);
  StartPolynomial(base, c, n);
  if (n == 0) return;
  ExpandRoots(ctx, base, roots, n, c);
}

// SndBZpkToPolys (r3 roots A, r4 count A, r5 roots B, r6 count B, r7 doubles A, r8 doubles B) ->
// r3 1, or 0 when a set has more roots than the design record's coefficient arrays can take.
void SndBZpkToPolys(PPCContext& ctx, uint8_t* base) {
  const uint32_t roots_a = uint32_t(ctx.r3), na = uint32_t(ctx.r4);
  const uint32_t roots_b = uint32_t(ctx.r5), nb = uint32_t(ctx.r6);
  const uint32_t out_a = uint32_t(ctx.r7), out_b = uint32_t(ctx.r8);
  if (na > kMaxRootsInRecord) {
    ctx.r3 = 0;
    return;
  }
  rex::FillGuest(base, out_a, 0, (na + 1) * 8);
  if (nb <= kMaxRootsInRecord) rex::FillGuest(base, out_b, 0, (nb + 1) * 8);
  rex::StoreF64(base, out_a, Cell(base, addr::kDesignOne));
  rex::GuestStackFrame frame(ctx, base, (zpk::kMaxRoots + 1) * kC);
  const uint32_t c = frame.Local();
  rex::CallGuest(ctx, base, addr::kSndBPolyFromRoots, {roots_a, na, c});
  for (uint32_t j = 0; j <= na; ++j) rex::StoreF64(base, out_a + 8 * j, Re(base, c + j * kC));
  if (nb > kMaxRootsInRecord) {
    ctx.r3 = 0;
    return;
  }
  StartPolynomial(base, c, nb);
  ExpandRoots(ctx, base, roots_b, nb, c);
  for (uint32_t j = 0; j <= nb; ++j) rex::StoreF64(base, out_b + 8 * j, Re(base, c + j * kC));
  ctx.r3 = 1;
}

// SndBBandPassPrototype (f1 lower edge, f2 upper edge, r5 gain, r6 poles, r7 pole count, r8 zeros,
// r9 zero count): BW s / (s^2 + BW s + W0^2).
void SndBBandPassPrototype(PPCContext& ctx, uint8_t* base) {
  const double fa = ctx.f1, fb = ctx.f2;
  const uint32_t gain = uint32_t(ctx.r5), poles = uint32_t(ctx.r6), pole_count = uint32_t(ctx.r7);
  const uint32_t zeros = uint32_t(ctx.r8), zero_count = uint32_t(ctx.r9);
  const double to_angular = Cell(base, addr::kDesignToAngular);
  const double zero = Cell(base, addr::kDesignZero);
  const double half = Cell(base, addr::kDesignHalf);
  const double w1 = to_angular * fa;
  const double w2 = to_angular * fb;
  const double bw = w2 - w1;
  rex::StoreF64(base, gain, bw);
  rex::Store32(base, pole_count, 2);
  const double w0 = guest::CallSqrt(ctx, base, w1 * w2);
  const double d = guest::NegativeMultiplySubtract(w0 * w0, Cell(base, addr::kDesignDiscFactor), bw * bw);
  if (d > zero) {
    const double r = guest::CallSqrt(ctx, base, d);
    SetComplex(base, poles, (r - bw) * half, zero);
    SetComplex(base, poles + kC, (-bw - r) * half, zero);
  } else {
    const double s = double(guest::RoundToSingle(guest::CallSqrt(ctx, base, -d)));
    const double re = bw * Cell(base, addr::kDesignNegHalf);
    SetComplex(base, poles, re, s * half);
    SetComplex(base, poles + kC, re, -(s * half));
  }
  rex::Store32(base, zero_count, 1);
  SetComplex(base, zeros, zero, zero);
}

// SndBBilinearZpk (f1 gain, r4 poles, r5 pole count, r6 zeros, r7 zero count, f2 rate, r9 digital
// gain, r10 digital poles, stack: digital pole count, digital zeros, digital zero count) -> r3 1, or 0
// when the two counts together exceed 16.
void SndBBilinearZpk(PPCContext& ctx, uint8_t* base) {
  const double k = ctx.f1, fs = ctx.f2;
  const uint32_t poles = uint32_t(ctx.r4), np = uint32_t(ctx.r5);
  const uint32_t zeros = uint32_t(ctx.r6), nz = uint32_t(ctx.r7);
  const uint32_t gain_out = uint32_t(ctx.r9), poles_out = uint32_t(ctx.r10);
  const uint32_t pole_count_out = rex::GuestArgument(ctx, base, 8);
  const uint32_t zeros_out = rex::GuestArgument(ctx, base, 9);
  const uint32_t zero_count_out = rex::GuestArgument(ctx, base, 10);
  const double t = Cell(base, addr::kDesignOne) / fs;
  if (np + nz > 2 * zpk::kMaxRoots) {
    ctx.r3 = 0;
    return;
  }
  const double zero = Cell(base, addr::kDesignZero);
  const double bilinear = Cell(base, addr::kDesignBilinear);
  rex::GuestStackFrame frame(ctx, base, 5 * kC);
  const uint32_t g = frame.Local(), tc = frame.Local(kC), d = frame.Local(2 * kC), n = frame.Local(3 * kC),
                 q = frame.Local(4 * kC);
  SetComplex(base, g, k, zero);
  SetComplex(base, tc, t, zero);
  // One root: d = (c - re T, -(im T)), n = (re T + c, im T); the gain takes the factor `towards`
  // (T / d for a pole, d / T for a zero) and the digital root is n / d.
  auto map_root = [&](uint32_t root, uint32_t out, bool pole) {
    const double re = Re(base, root), im = Im(base, root);
    SetComplex(base, d, guest::NegativeMultiplySubtract(re, t, bilinear), -(im * t));
    SetComplex(base, n, re * t + bilinear, im * t);
    if (pole) {
      rex::CallGuest(ctx, base, addr::kSndBCplxDiv, {uint32_t(q), uint32_t(tc), uint32_t(d)});
    } else {
      rex::CallGuest(ctx, base, addr::kSndBCplxDiv, {uint32_t(q), uint32_t(d), uint32_t(tc)});
    }
    rex::CallGuest(ctx, base, addr::kSndBCplxMul, {g, g, uint32_t(q)});
    rex::CallGuest(ctx, base, addr::kSndBCplxDiv, {out, n, uint32_t(d)});
  };
  for (uint32_t i = 0; i < np; ++i) map_root(poles + i * kC, poles_out + i * kC, true);
  for (uint32_t i = 0; i < nz; ++i) map_root(zeros + i * kC, zeros_out + i * kC, false);
  rex::StoreF64(base, gain_out, Re(base, g));
  rex::Store32(base, pole_count_out, np);
  rex::Store32(base, zero_count_out, nz);
  const double minus_one = Cell(base, addr::kDesignMinusOne);
  for (uint32_t i = nz; i < np; ++i) SetComplex(base, zeros_out + i * kC, minus_one, zero);
  if (np > nz) rex::Store32(base, zero_count_out, np);
  for (uint32_t i = np; i < nz; ++i) SetComplex(base, poles_out + i * kC, minus_one, zero);
  if (nz > np) rex::Store32(base, pole_count_out, nz);
  ctx.r3 = 1;
}

// SndBDesignBandPass (r3 design record, f1 rate, f2 lower edge, f3 upper edge) -> r3 1, or 0 when
// the expansion refused.
void SndBDesignBandPass(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  const double fs = ctx.f1, fl = ctx.f2, fh = ctx.f3;
  const double one = Cell(base, addr::kDesignOne);
  const double zero = Cell(base, addr::kDesignZero);
  // The bilinear step's three stack arguments lie in this frame's parameter area, the local set above.
  constexpr uint32_t kLocalSet = 32;
  rex::GuestStackFrame frame(ctx, base, kLocalSet + zpk::kSize);
  const uint32_t set = frame.Local(kLocalSet);
  rex::Store32(base, set + zpk::kClass, addr::kSndBFilterClass);
  rex::StoreF64(base, set + zpk::kGain, one);
  rex::Store32(base, set + zpk::kZeroCount, 0);
  rex::Store32(base, set + zpk::kPoleCount, 0);
  rex::FillGuest(base, set + zpk::kZeros, 0, zpk::kMaxRoots * kC);
  rex::FillGuest(base, set + zpk::kPoles, 0, zpk::kMaxRoots * kC);

  const double t = one / fs;
  const double prewarp = Cell(base, addr::kDesignPrewarp);
  const double wl = guest::CallTan(ctx, base, prewarp * (t * fl)) / (t * prewarp);
  const double wh = guest::CallTan(ctx, base, prewarp * (t * fh)) / (t * prewarp);
  if (fl == fh) {
    // No band: the pass-through b = a = [1, 0, 0], so no coefficients of an earlier design remain.
    rex::StoreF64(base, record + filter_design::kGain, one);
    rex::Store32(base, record + filter_design::kDenCount, 3);
    rex::Store32(base, record + filter_design::kNumCount, 3);
    for (uint32_t j = 0; j < 3; ++j) {
      rex::StoreF64(base, record + filter_design::kDen + 8 * j, j == 0 ? one : zero);
      rex::StoreF64(base, record + filter_design::kNum + 8 * j, j == 0 ? one : zero);
    }
    ctx.r3 = 1;
    return;
  }
  ctx.f1 = wl;
  ctx.f2 = wh;
  rex::CallGuest(ctx, base, addr::kSndBBandPassPrototype,
                 {ctx.r3, ctx.r4, set + zpk::kGain, set + zpk::kPoles, set + zpk::kPoleCount, set + zpk::kZeros,
                  set + zpk::kZeroCount});
  const uint32_t z = record + filter_design::kZpk;
  const uint32_t sp = uint32_t(ctx.r1);
  rex::Store32(base, sp + rex::GuestArgumentOffset(8), z + zpk::kPoleCount);
  rex::Store32(base, sp + rex::GuestArgumentOffset(9), z + zpk::kZeros);
  rex::Store32(base, sp + rex::GuestArgumentOffset(10), z + zpk::kZeroCount);
  ctx.f1 = rex::LoadF64(base, set + zpk::kGain);
  ctx.f2 = fs;
  rex::CallGuest(ctx, base, addr::kSndBBilinearZpk,
                 {ctx.r3, set + zpk::kPoles, rex::Load32(base, set + zpk::kPoleCount), set + zpk::kZeros,
                  rex::Load32(base, set + zpk::kZeroCount), ctx.r8, z + zpk::kGain, z + zpk::kPoles});
  const uint32_t np = rex::Load32(base, z + zpk::kPoleCount);
  const uint32_t nz = rex::Load32(base, z + zpk::kZeroCount);
  rex::StoreF64(base, record + filter_design::kGain, rex::LoadF64(base, z + zpk::kGain));
  rex::Store32(base, record + filter_design::kDenCount, np + 1);
  rex::Store32(base, record + filter_design::kNumCount, nz + 1);
  const uint64_t ok = rex::CallGuest(ctx, base, addr::kSndBZpkToPolys,
                                     {z + zpk::kPoles, np, z + zpk::kZeros, nz, record + filter_design::kDen, record + filter_design::kNum});
  ctx.r3 = ok != 0 ? 1 : 0;
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBCplxAdd, SndBCplxAdd)
REX_GUEST_FUNCTION(addr::kSndBCplxMul, SndBCplxMul)
REX_GUEST_FUNCTION(addr::kSndBCplxDiv, SndBCplxDiv)
REX_GUEST_FUNCTION(addr::kSndBCplxScale, SndBCplxScale)
REX_GUEST_FUNCTION(addr::kSndBPolyFromRoots, SndBPolyFromRoots)
REX_GUEST_FUNCTION(addr::kSndBZpkToPolys, SndBZpkToPolys)
REX_GUEST_FUNCTION(addr::kSndBBandPassPrototype, SndBBandPassPrototype)
REX_GUEST_FUNCTION(addr::kSndBBilinearZpk, SndBBilinearZpk)
REX_GUEST_FUNCTION(addr::kSndBDesignBandPass, SndBDesignBandPass)
}  // namespace game::sound_b_processing
