// 4x4 single-precision matrices (row-major, points as column vectors), sine and cosine, the vector
// tolerance test and the small floating-point utilities. Every step rounds to binary32 unless it is
// a fused multiply-add; the four-wide steps flush subnormal values as the vector unit does. Of two
// NaN operands of a product or a sum the left one's comes out, written into the instructions so that
// no compiler can choose it.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "game/core/addresses.h"
#include "game/core/matrix_host.h"
#include "guest/numeric.h"
#include "guest/variadic.h"
#include "rex/function_table.h"
#include "rex/guest_simd.h"
#include "support_internal.h"

namespace game::core {
namespace {
using namespace internal;
using guest::FlushSubnormal;
using Mat = Mat4;

// A matrix is one record in guest memory: its host place is found once and its rows swapped four
// words at a time.
[[gnu::always_inline]] inline Mat LoadRows(const uint8_t* base, uint32_t m, uint32_t words) {
  const uint8_t* p = rex::HostPtr(base, m);
  Mat out{};
  for (uint32_t k = 0; k < words; k += 4) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + k), rex::SwapBE32x4Sse2(row));
  }
  return out;
}
Mat LoadMat(const uint8_t* base, uint32_t m) { return LoadRows(base, m, 16); }
void StoreMat(uint8_t* base, uint32_t m, const Mat& v) {
  uint8_t* p = rex::HostPtr(base, m);
  for (uint32_t k = 0; k < 16; k += 4) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v.data() + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * k), rex::SwapBE32x4Sse2(row));
  }
}

// x·y and x + y rounded to binary32, whose NaN is x's where both operands are NaNs (quieted, as a
// NaN operand always comes out): each is the one instruction written with its operands in that
// order, since a plain x * y or x + y leaves the order to the compiler, which may swap them (a
// product and a sum commute but for the NaN they give) or move a negation of the result into an
// operand. For any other operands they are the plain step. An invalid step without a NaN operand (an
// infinity times zero, infinities of both signs added) gives the processor's default NaN,
// 0xFFC00000. With `kVex` (only in code built for the fused instructions) the three-operand forms.
template <bool kVex = false>
[[gnu::always_inline]] inline float Mul(float x, float y) {
  if constexpr (kVex) {
    float r;
    asm("vmulss %[y], %[x], %[r]" : [r] "=x"(r) : [x] "x"(x), [y] "x"(y));
    return r;
  } else {
    asm("mulss %[y], %[x]" : [x] "+x"(x) : [y] "x"(y));
    return x;
  }
}
template <bool kVex = false>
[[gnu::always_inline]] inline float Add(float x, float y) {
  if constexpr (kVex) {
    float r;
    asm("vaddss %[y], %[x], %[r]" : [r] "=x"(r) : [x] "x"(x), [y] "x"(y));
    return r;
  } else {
    asm("addss %[y], %[x]" : [x] "+x"(x) : [y] "x"(y));
    return x;
  }
}

// Whether the processor fuses multiply-adds (the library's fmaf then runs the instruction below).
const bool kFusedMultiplyAdd = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") != 0;
}();

// x·y + z rounded once, as the library's fmaf makes it. With `kInstruction` (only where the processor
// fuses, in code built for it) by the one instruction the library runs there, in its operand order
// (of several NaN operands, y's comes out before x's and x's before z's), instead of a call. Without,
// the library's fmaf is called through a pointer the compiler cannot see through: a call it knows
// as fmaf it may make with x and y swapped, which changes the NaN of two.
template <bool kInstruction = false>
[[gnu::always_inline]] inline float LibraryFma(float x, float y, float z) {
  if constexpr (kInstruction) {
    asm("vfmadd213ss %[z], %[y], %[x]" : [x] "+x"(x) : [y] "x"(y), [z] "x"(z));
    return x;
  } else {
    float (*fma)(float, float, float) = std::fmaf;
    asm("" : "+r"(fma));
    return fma(x, y, z);
  }
}

// r0·x + r1·y + r2·z: one rounded product, then two fused multiply-adds. The product takes y's NaN
// before r1's, the order the routine has always had.
template <bool kInstruction = false>
[[gnu::always_inline]] inline float RowDot(const float* row, float x, float y, float z) {
  return LibraryFma<kInstruction>(row[2], z, LibraryFma<kInstruction>(row[0], x, Mul<kInstruction>(y, row[1])));
}

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kInvTwoPi = 0.15915494309189533577f;

// Taylor coefficients, as binary32: sine y^1, y^3, ..., y^23; cosine y^0, y^2, ..., y^22.
constexpr std::array<float, 12> MakeCoefficients(bool odd) {
  std::array<float, 12> c{};
  double f = 1.0;  // running factorial
  int n = 0;
  for (int k = 0; k < 12; ++k) {
    const int power = 2 * k + (odd ? 1 : 0);
    while (n < power) f *= ++n;
    c[k] = float((k % 2 ? -1.0 : 1.0) / f);
  }
  return c;
}
constexpr std::array<float, 12> kSineCoefficients = MakeCoefficients(true);
constexpr std::array<float, 12> kCosineCoefficients = MakeCoefficients(false);

// Four lanes of the vector unit: each lane's product and sum is rounded and flushed on its own, as
// the scalar steps do, so a step made four wide is bit for bit the step made lane by lane.
using F4 = float __attribute__((vector_size(16)));
using U4 = uint32_t __attribute__((vector_size(16)));
[[gnu::always_inline]] inline F4 Flush4(F4 v) {
  const U4 bits = std::bit_cast<U4>(v);
  constexpr uint32_t kExponentBits = 0x7F800000u, kSignBit = 1u << 31;
  const U4 zero = (U4)((bits & kExponentBits) == 0);  // all ones where the exponent is zero
  return std::bit_cast<F4>(bits & ~(zero & ~kSignBit));
}

// The four-wide product and sum: in each lane the NaN that Mul and Add give.
[[gnu::always_inline]] inline F4 Mul4(F4 x, F4 y) {
  asm("mulps %[y], %[x]" : [x] "+x"(x) : [y] "x"(y));
  return x;
}
[[gnu::always_inline]] inline F4 Add4(F4 x, F4 y) {
  asm("addps %[y], %[x]" : [x] "+x"(x) : [y] "x"(y));
  return x;
}
[[gnu::always_inline]] inline F4 Splat(float v) { return F4{v, v, v, v}; }

// The host forms read and write a matrix a whole row at a time (one 16-byte access each), so that a
// step reading a row that the step before it wrote finds it in one store instead of waiting for
// several narrower ones.
[[gnu::always_inline]] inline F4 Row(const Mat& m, int i) {
  F4 r;
  std::memcpy(&r, m.data() + 4 * i, 16);
  return r;
}
[[gnu::always_inline]] inline void SetRow(Mat& m, int i, F4 r) { std::memcpy(m.data() + 4 * i, &r, 16); }

}  // namespace

void SineCosineOf(float angle, float& sine, float& cosine) {
  // Reduction to [-pi, pi] in scalar steps. Only the angle can be a NaN here, so no order of their
  // operands shows.
  const float t = angle + kPi;
  const float a = std::fabs(t);
  const float q = a * kInvTwoPi;
  const float n = float(double(guest::TruncateToInt64(q)));
  const float r = std::fmaf(-n, kTwoPi, a);
  float y = r - kPi;
  if (!(t >= 0.0f)) y = -y;
  // Polynomials as four-wide dot products. Every vector step flushes its operands and its result; a
  // value that came out of one is flushed already (flushing it again changes nothing), so only the
  // scalar powers are flushed on the way in.
  const float y2 = Mul(y, y);
  const float y3 = Mul(y2, y);
  const F4 v = Flush4(F4{1.0f, y, y2, y3});
  const F4 p = Flush4(Mul4(v, v));                                    // 1, y^2, y^4, y^6
  const F4 w = Flush4(Mul4(p, Splat(v[1])));                          // y, y^3, y^5, y^7
  const float e = FlushSubnormal(Mul(p[3], v[2]));                    // y^8
  const F4 we = Flush4(Mul4(w, Splat(e))), wee = Flush4(Mul4(we, Splat(e)));  // times y^8, y^16
  const F4 pe = Flush4(Mul4(p, Splat(e))), pee = Flush4(Mul4(pe, Splat(e)));
  auto terms = [](F4 g, const std::array<float, 12>& c, int k) {
    return Flush4(Mul4(g, F4{c[k], c[k + 1], c[k + 2], c[k + 3]}));
  };
  const F4 s2 = terms(wee, kSineCoefficients, 8), s1 = terms(we, kSineCoefficients, 4), s0 = terms(w, kSineCoefficients, 0);
  const F4 c2 = terms(pee, kCosineCoefficients, 8), c1 = terms(pe, kCosineCoefficients, 4), c0 = terms(p, kCosineCoefficients, 0);
  // Each dot product sums its terms as (t3 + t2) + (t1 + t0), every sum flushed: the first sums of
  // two products side by side, then the second sums of four (or two) of them.
  auto pair_sums = [](F4 g, F4 h) {
    return Flush4(Add4(__builtin_shufflevector(g, h, 3, 1, 7, 5), __builtin_shufflevector(g, h, 2, 0, 6, 4)));
  };
  const F4 a0 = pair_sums(s2, s1), a1 = pair_sums(s0, c2), a2 = pair_sums(c1, c0);
  const F4 d = Flush4(Add4(__builtin_shufflevector(a0, a1, 0, 2, 4, 6), __builtin_shufflevector(a0, a1, 1, 3, 5, 7)));
  const F4 d2 = Flush4(Add4(__builtin_shufflevector(a2, a2, 0, 2, 0, 2), __builtin_shufflevector(a2, a2, 1, 3, 1, 3)));
  sine = Add(Add(d[0], d[1]), d[2]);
  cosine = Add(Add(d[3], d2[0]), d2[1]);
}

// f1 = angle, r4 = sine out, r5 = cosine out.
void SinCos(PPCContext& ctx, uint8_t* base) {
  const uint32_t sin_out = uint32_t(ctx.r4);
  const uint32_t cos_out = uint32_t(ctx.r5);
  float sine, cosine;
  SineCosineOf(float(ctx.f1), sine, cosine);
  rex::StoreF32(base, cos_out, cosine);
  rex::StoreF32(base, sin_out, sine);
}

namespace {

// r3 = a, r4 = b, f1 = tolerance -> r3 = 1 when every component is within the tolerance.
void Vec3NearlyEqual(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), b = uint32_t(ctx.r4);
  const float tolerance = float(ctx.f1);
  for (uint32_t k = 0; k < 3; ++k) {
    const float d = std::fabs(rex::LoadF32(base, b + 4 * k) - rex::LoadF32(base, a + 4 * k));
    if (d > tolerance) {
      ctx.r3 = 0;
      return;
    }
  }
  ctx.r3 = 1;
}

void Mat4Zero(PPCContext& ctx, uint8_t* base) { StoreMat(base, uint32_t(ctx.r3), Mat{}); }

void Mat4Identity(PPCContext& ctx, uint8_t* base) {
  Mat m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  StoreMat(base, uint32_t(ctx.r3), m);
}

void Mat4Copy(PPCContext& ctx, uint8_t* base) { StoreMat(base, uint32_t(ctx.r3), LoadMat(base, uint32_t(ctx.r4))); }

// r3 = m, then sixteen floats in row-major order: f1-f13, the last three in argument slots 14-16.
void Mat4Set(PPCContext& ctx, uint8_t* base) {
  Mat m;
  for (unsigned k = 0; k < 13; ++k) m[k] = float(ctx.fpr(1 + k));
  guest::VariadicArgs rest(ctx, base, 14);
  for (unsigned k = 13; k < 16; ++k) m[k] = float(rest.NextDouble());
  StoreMat(base, uint32_t(ctx.r3), m);
}

// Where the processor shuffles bytes, a row's words are turned by one shuffle instead of five steps
// (the same move of bits). Only the host forms take this path: a drawn item loads and stores its
// matrix once each.
[[gnu::target("ssse3"), gnu::noinline]] Mat LoadMatShuffled(const uint8_t* base, uint32_t m) {
  const uint8_t* p = rex::HostPtr(base, m);
  Mat out;
  for (uint32_t k = 0; k < 16; k += 4) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + k), rex::SwapBE32x4(row));
  }
  return out;
}
[[gnu::target("ssse3"), gnu::noinline]] void StoreMatShuffled(uint8_t* base, uint32_t m, const Mat& v) {
  uint8_t* p = rex::HostPtr(base, m);
  for (uint32_t k = 0; k < 16; k += 4) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v.data() + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * k), rex::SwapBE32x4(row));
  }
}

}  // namespace

Mat4 LoadMat4(const uint8_t* base, uint32_t m) {
  if (rex::kByteShuffle) [[likely]] return LoadMatShuffled(base, m);
  return LoadMat(base, m);
}
void StoreMat4(uint8_t* base, uint32_t m, const Mat4& v) {
  if (rex::kByteShuffle) [[likely]] return StoreMatShuffled(base, m, v);
  StoreMat(base, m, v);
}

[[gnu::noinline]] Mat4 TranslationOf(float x, float y, float z) {
  Mat m;
  SetRow(m, 0, F4{1.0f, 0.0f, 0.0f, x});
  SetRow(m, 1, F4{0.0f, 1.0f, 0.0f, y});
  SetRow(m, 2, F4{0.0f, 0.0f, 1.0f, z});
  SetRow(m, 3, F4{0.0f, 0.0f, 0.0f, 1.0f});
  return m;
}

// r3 = dst, r4 = vector.
void Mat4Translation(PPCContext& ctx, uint8_t* base) {
  const uint32_t v = uint32_t(ctx.r4);
  StoreMat(base, uint32_t(ctx.r3),
           TranslationOf(rex::LoadF32(base, v), rex::LoadF32(base, v + 4), rex::LoadF32(base, v + 8)));
}

namespace {

void Mat4Transpose(PPCContext& ctx, uint8_t* base) {
  const Mat s = LoadMat(base, uint32_t(ctx.r4));
  Mat d;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d[4 * i + j] = s[4 * j + i];
  StoreMat(base, uint32_t(ctx.r3), d);
}

// r3 = m, f1 = factor.
void Mat4Scale(PPCContext& ctx, uint8_t* base) {
  const float f = float(ctx.f1);
  Mat m = LoadMat(base, uint32_t(ctx.r3));
  for (int i = 0; i < 4; ++i) SetRow(m, i, Mul4(Row(m, i), Splat(f)));
  StoreMat(base, uint32_t(ctx.r3), m);
}

// The columns each rotation mixes (about x, y, z), as its body passes them, and whether the first of
// them gains s·w.
struct RotationColumns {
  int cu, cw;
  bool u_gains;
};
constexpr RotationColumns kRotationColumns[3] = {{1, 2, true}, {0, 2, false}, {0, 1, true}};

// M := M·R for the rotation that mixes columns u and w: the product with s is rounded first (of two
// NaNs, s's), the product with c and the sum are one fused step. Column u gains s·w when `u_gains`;
// a difference negates the rounded product, NaN and all. The rotations' bodies and their host form
// run this one code (where the processor fuses, its fused steps as the instruction itself).
template <bool kInstruction, uint32_t kAxis>
[[gnu::always_inline]] inline void RotateColumnsWith(Mat& m, float s, float c) {
  constexpr RotationColumns k = kRotationColumns[kAxis];
  for (int i = 0; i < 4; ++i) {
    const float u = m[4 * i + k.cu], w = m[4 * i + k.cw];
    const float sw = Mul<kInstruction>(s, w), su = Mul<kInstruction>(s, u);
    F4 r = Row(m, i);
    r[k.cu] = LibraryFma<kInstruction>(c, u, k.u_gains ? sw : -sw);
    r[k.cw] = LibraryFma<kInstruction>(c, w, k.u_gains ? -su : su);
    SetRow(m, i, r);
  }
}
template <bool kInstruction>
[[gnu::always_inline]] inline void RotateAxisWith(Mat& m, float s, float c, uint32_t axis) {
  switch (axis) {
    case 0: return RotateColumnsWith<kInstruction, 0>(m, s, c);
    case 1: return RotateColumnsWith<kInstruction, 1>(m, s, c);
    default: return RotateColumnsWith<kInstruction, 2>(m, s, c);
  }
}
[[gnu::noinline, gnu::target("fma")]] void RotateColumnsFused(Mat& m, float s, float c, uint32_t axis) {
  RotateAxisWith<true>(m, s, c, axis);
}
[[gnu::noinline]] void RotateColumns(Mat& m, float s, float c, uint32_t axis) {
  if (kFusedMultiplyAdd) [[likely]] return RotateColumnsFused(m, s, c, axis);
  RotateAxisWith<false>(m, s, c, axis);
}

// The rotation's sine and cosine come from whatever stands at SinCos's address.
void Rotate(PPCContext& ctx, uint8_t* base, uint32_t axis) {
  const uint32_t m_addr = uint32_t(ctx.r3);
  const double angle = ctx.f1;
  float s, c;
  {
    rex::GuestStackFrame frame(ctx, base, 8);
    const uint32_t out = frame.Local();
    ctx.f1 = angle;
    rex::CallGuest(ctx, base, addr::kSinCos, {0, out, out + 4});
    s = rex::LoadF32(base, out);
    c = rex::LoadF32(base, out + 4);
  }
  Mat m = LoadMat(base, m_addr);
  RotateColumns(m, s, c, axis);
  StoreMat(base, m_addr, m);
}

}  // namespace

void RotateBy(Mat4& m, uint32_t axis, float angle) {
  // The last angle's sine and cosine are kept by its bits (the host form is a function of them
  // alone): items drawn in a row often turn by the same angle.
  static constinit thread_local struct {
    uint32_t bits;
    bool valid;
    float s, c;
  } last{};
  const uint32_t bits = std::bit_cast<uint32_t>(angle);
  if (!last.valid || last.bits != bits) [[unlikely]] {
    SineCosineOf(angle, last.s, last.c);
    last.bits = bits;
    last.valid = true;
  }
  RotateColumns(m, last.s, last.c, axis);
}

[[gnu::noinline]] void ScaleAxesOf(Mat4& m, float sx, float sy, float sz) {
  // Rows 0-2, columns 0-2: each element times its column's factor (the last column kept as it is).
  const F4 factors = {sx, sy, sz, 1.0f};
  constexpr U4 kLast = {0, 0, 0, ~0u};
  for (int i = 0; i < 3; ++i) {
    const F4 r = Row(m, i), scaled = Mul4(r, factors);
    SetRow(m, i, std::bit_cast<F4>((std::bit_cast<U4>(scaled) & ~kLast) | (std::bit_cast<U4>(r) & kLast)));
  }
}

namespace {
template <bool kInstruction>
[[gnu::always_inline]] inline void TranslateWith(Mat4& m, float x, float y, float z) {
  for (int i = 0; i < 4; ++i) {
    const float last = Add<kInstruction>(RowDot<kInstruction>(&m[4 * i], x, y, z), m[4 * i + 3]);
    F4 r = Row(m, i);
    r[3] = last;
    SetRow(m, i, r);
  }
}
[[gnu::noinline, gnu::target("fma")]] void TranslateFused(Mat4& m, float x, float y, float z) {
  TranslateWith<true>(m, x, y, z);
}
}  // namespace

[[gnu::noinline]] void TranslateBy(Mat4& m, float x, float y, float z) {
  if (kFusedMultiplyAdd) [[likely]] return TranslateFused(m, x, y, z);
  TranslateWith<false>(m, x, y, z);
}

namespace {
// Whether no step of a product of a and b can meet a subnormal value, so that every flush in it
// leaves its value as it is: each element of both is a zero, an infinity, a NaN or of a magnitude of
// at least 2^-30. A finite product of two such non-zero elements then is at least 2^-60, a multiple
// of 2^-83, and so is every rounded sum of such products that is not zero; infinities and NaNs only
// make infinities and NaNs.
[[gnu::always_inline]] inline bool ProductStaysNormal(const Mat4& a, const Mat4& b) {
  // Each element's biased exponent, a zero's taken as 127, in a 16-bit lane: the least of the 32 tells.
  const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), one = _mm_set1_epi32(127);
  auto exponents = [&](const float* four) {
    const __m128i bits = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(four)), magnitude);
    return _mm_or_si128(_mm_srli_epi32(bits, 23), _mm_and_si128(_mm_cmpeq_epi32(bits, _mm_setzero_si128()), one));
  };
  auto eight = [&](const float* p) { return _mm_packs_epi32(exponents(p), exponents(p + 4)); };
  const __m128i least = _mm_min_epi16(_mm_min_epi16(eight(a.data()), eight(a.data() + 8)),
                                      _mm_min_epi16(eight(b.data()), eight(b.data() + 8)));
  return _mm_movemask_epi8(_mm_cmplt_epi16(least, _mm_set1_epi16(127 - 30))) == 0;
}

// d := a·b row by row in four-wide steps, each row's sums taken in k order, with no fused step;
// each input and each step's result flushed with `kFlush` (without, the same steps unflushed). Of
// two NaNs a product gives a's and a sum the running sum's.
template <bool kFlush>
[[gnu::always_inline]] inline Mat4 ProductSteps(const Mat4& a, const Mat4& b) {
  auto flush = [](F4 v) { return kFlush ? Flush4(v) : v; };
  // The inputs are flushed once: flushing a flushed value changes nothing.
  F4 brow[4];
  for (int k = 0; k < 4; ++k) brow[k] = flush(F4{b[4 * k], b[4 * k + 1], b[4 * k + 2], b[4 * k + 3]});
  Mat d;
  for (int i = 0; i < 4; ++i) {
    const F4 arow = flush(F4{a[4 * i], a[4 * i + 1], a[4 * i + 2], a[4 * i + 3]});
    auto element = [&](int k) { return F4{arow[k], arow[k], arow[k], arow[k]}; };
    F4 row = flush(Mul4(element(0), brow[0]));
    for (int k = 1; k < 4; ++k) row = flush(Add4(row, flush(Mul4(element(k), brow[k]))));
    for (int j = 0; j < 4; ++j) d[4 * i + j] = row[j];
  }
  return d;
}

// Whether b is the identity, bit for bit, and every element of a is +0 or a finite, normal value:
// then no step of a·b meets a subnormal value, and each sum is a's element plus zeros (its one
// product by 1 is exact, the others are zeros), which is that element as it is; a +0 among them
// keeps the sum +0. (A negative zero could come out +0, a subnormal is flushed, and an infinity or a
// NaN times 0 makes a NaN.)
[[gnu::always_inline]] inline bool ProductIsLeft(const Mat4& a, const Mat4& b) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(0x3F800000), all = _mm_set1_epi32(0x7F800000);
  __m128i differs = zero, special = zero;
  for (int k = 0; k < 4; ++k) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + 4 * k));
    const __m128i want = _mm_and_si128(one, _mm_setr_epi32(-(k == 0), -(k == 1), -(k == 2), -(k == 3)));
    differs = _mm_or_si128(differs, _mm_xor_si128(row, want));
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + 4 * k));
    const __m128i exponent = _mm_and_si128(bits, all);
    special = _mm_or_si128(special, _mm_cmpeq_epi32(exponent, all));  // an infinity or a NaN
    // A subnormal value or a negative zero: no exponent, yet not +0.
    special = _mm_or_si128(special, _mm_andnot_si128(_mm_cmpeq_epi32(bits, zero), _mm_cmpeq_epi32(exponent, zero)));
  }
  return _mm_movemask_epi8(_mm_or_si128(special, _mm_xor_si128(_mm_cmpeq_epi32(differs, zero), _mm_set1_epi32(-1)))) == 0;
}
}  // namespace

// A product by the identity that leaves a as it is (a drawn item's usual base) is a; where no step
// can meet a subnormal value (the common case by far), the flushes are left out.
[[gnu::noinline]] Mat4 Product(const Mat4& a, const Mat4& b) {
  if (ProductIsLeft(a, b)) return a;
  if (ProductStaysNormal(a, b)) [[likely]] return ProductSteps<false>(a, b);
  return ProductSteps<true>(a, b);
}

// r3 = m, f1-f3 = sx, sy, sz: rows 0-2 only.
void Mat4ScaleAxes(PPCContext& ctx, uint8_t* base) {
  Mat m = LoadMat(base, uint32_t(ctx.r3));
  ScaleAxesOf(m, float(ctx.f1), float(ctx.f2), float(ctx.f3));
  StoreMat(base, uint32_t(ctx.r3), m);
}

// r3 = m, f1-f3 = x, y, z: M := M·T.
void Mat4Translate(PPCContext& ctx, uint8_t* base) {
  Mat m = LoadMat(base, uint32_t(ctx.r3));
  TranslateBy(m, float(ctx.f1), float(ctx.f2), float(ctx.f3));
  StoreMat(base, uint32_t(ctx.r3), m);
}

void Mat4RotateX(PPCContext& ctx, uint8_t* base) { Rotate(ctx, base, 0); }
void Mat4RotateY(PPCContext& ctx, uint8_t* base) { Rotate(ctx, base, 1); }
void Mat4RotateZ(PPCContext& ctx, uint8_t* base) { Rotate(ctx, base, 2); }

// r3 = dst, r4 = a, r5 = b: dst := a·b.
void Mat4Multiply(PPCContext& ctx, uint8_t* base) {
  const Mat a = LoadMat(base, uint32_t(ctx.r4));
  const Mat b = LoadMat(base, uint32_t(ctx.r5));
  StoreMat(base, uint32_t(ctx.r3), Product(a, b));
}

namespace {

// x·y − z·w with the second product rounded first and the rest one fused step.
float FusedMinor(float x, float y, float z, float w) { return LibraryFma(x, y, -Mul(z, w)); }

float Determinant(const Mat& m) {
  auto s = [&](int j, int k) { return FusedMinor(m[j], m[4 + k], m[k], m[4 + j]); };
  auto c = [&](int j, int k) { return FusedMinor(m[8 + j], m[12 + k], m[8 + k], m[12 + j]); };
  float det = LibraryFma(s(0, 1), c(2, 3), -Mul(s(0, 2), c(1, 3)));
  det = LibraryFma(s(0, 3), c(1, 2), det);
  det = LibraryFma(s(1, 2), c(0, 3), det);
  det = LibraryFma(-s(1, 3), c(0, 2), det);
  det = LibraryFma(s(2, 3), c(0, 1), det);
  return det;
}

// The cofactor of element [row][col]: the signed determinant of the 3x3 matrix left without them.
float Cofactor(const Mat& m, int row, int col) {
  int r[3], c[3];
  for (int k = 0, n = 0; k < 4; ++k)
    if (k != row) r[n++] = k;
  for (int k = 0, n = 0; k < 4; ++k)
    if (k != col) c[n++] = k;
  auto e = [&](int i, int j) { return m[4 * r[i] + c[j]]; };
  auto minor = [&](int i0, int j0, int i1, int j1) { return Mul(e(i0, j0), e(i1, j1)) - Mul(e(i0, j1), e(i1, j0)); };
  float t = Mul(e(0, 0), minor(1, 1, 2, 2));
  t = LibraryFma(-e(0, 1), minor(1, 0, 2, 2), t);
  t = LibraryFma(e(0, 2), minor(1, 0, 2, 1), t);
  return ((row + col) & 1) ? -t : t;
}

// r3 = m -> f1 = determinant.
void Mat4Determinant(PPCContext& ctx, uint8_t* base) { ctx.f1 = Determinant(LoadMat(base, uint32_t(ctx.r3))); }

// r3 = m: replaced by its inverse; unchanged when the determinant is exactly zero.
void Mat4Inverse(PPCContext& ctx, uint8_t* base) {
  const uint32_t m_addr = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kMat4Determinant);
  const float det = float(ctx.f1);
  if (det == 0.0f) return;
  const Mat m = LoadMat(base, m_addr);
  Mat adj;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) adj[4 * i + j] = Cofactor(m, j, i);
  StoreMat(base, m_addr, adj);
  ctx.f1 = 1.0f / det;
  rex::CallGuest(ctx, base, addr::kMat4Scale, {m_addr});
}

// One item without fused multiply-adds in the processor (the library's fmaf is exact). Where the
// processor fuses them, the single and the array transforms make each item by ApplyFused below.
[[gnu::always_inline]] inline void TransformOne(uint8_t* base, const Mat& m, uint32_t in, uint32_t out, bool point) {
  const float x = rex::LoadF32(base, in), y = rex::LoadF32(base, in + 4), z = rex::LoadF32(base, in + 8);
  float r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = RowDot(&m[4 * i], x, y, z);
    if (point) r[i] = Add(r[i], m[4 * i + 3]);
  }
  for (int i = 0; i < 3; ++i) rex::StoreF32(base, out + 4 * i, r[i]);
}

// The rows a single transform reads (the bottom row never enters a result): a transform of one
// item is made per vertex by the drawing, so it reads no more of the matrix than it uses.
Mat LoadTopRows(const uint8_t* base, uint32_t m) { return LoadRows(base, m, 12); }

// Where the processor fuses multiply-adds, the three rows are loaded four wide, their bytes turned by
// one shuffle, and turned into columns, so that lane i makes row i's sum in the steps of RowDot (one
// rounded product, two fused steps, then the translation).
struct FusedColumns {
  __m128 c0, c1, c2, c3;
};
[[gnu::target("fma"), gnu::always_inline]] inline __m128i ByteSwapWords() {
  return _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
}
[[gnu::target("fma"), gnu::always_inline]] inline FusedColumns LoadFusedColumns(const uint8_t* base, uint32_t m) {
  const __m128i swap = ByteSwapWords();
  const __m128i* rows = reinterpret_cast<const __m128i*>(rex::HostPtr(base, m));
  FusedColumns c;
  c.c0 = _mm_castsi128_ps(_mm_shuffle_epi8(_mm_loadu_si128(rows), swap));
  c.c1 = _mm_castsi128_ps(_mm_shuffle_epi8(_mm_loadu_si128(rows + 1), swap));
  c.c2 = _mm_castsi128_ps(_mm_shuffle_epi8(_mm_loadu_si128(rows + 2), swap));
  c.c3 = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(c.c0, c.c1, c.c2, c.c3);
  return c;
}
// The result's words, byte-swapped into guest order in the low three lanes. Where several operands of
// a step are NaNs, the result carries the first of them in the instruction's operand order, which a
// compiler may choose freely: the steps are written out so that every copy of them keeps the order
// the routine has always had (y before the column in the product; x, the column, then the sum in the
// first fused step; the column, z, then the sum in the second; the sum before the translation).
[[gnu::target("fma"), gnu::always_inline]] inline __m128i ApplyFused(const FusedColumns& c, float x, float y, float z,
                                                                     bool point) {
  __m128 t = _mm_set1_ps(y), s = _mm_set1_ps(x), r = c.c2;
  const __m128 zs = _mm_set1_ps(z);
  asm("vmulps %[c1], %[t], %[t]\n\t"
      "vfmadd132ps %[c0], %[t], %[s]\n\t"
      "vfmadd132ps %[zs], %[s], %[r]"
      : [t] "+&x"(t), [s] "+&x"(s), [r] "+&x"(r)
      : [c0] "x"(c.c0), [c1] "x"(c.c1), [zs] "x"(zs));
  if (point) asm("vaddps %[c3], %[r], %[r]" : [r] "+x"(r) : [c3] "x"(c.c3));
  return _mm_shuffle_epi8(_mm_castps_si128(r), ByteSwapWords());
}
[[gnu::target("fma"), gnu::always_inline]] inline void StoreFused(uint8_t* o, __m128i bytes, uint32_t words) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
  if (words == 3) {
    const int32_t last = _mm_extract_epi32(bytes, 2);
    std::memcpy(o + 8, &last, 4);
  }
}

[[gnu::target("fma")]] void TransformOneFused(uint8_t* base, uint32_t m, uint32_t in, uint32_t out, bool point) {
  const FusedColumns c = LoadFusedColumns(base, m);
  const float x = rex::LoadF32(base, in), y = rex::LoadF32(base, in + 4), z = rex::LoadF32(base, in + 8);
  StoreFused(rex::HostPtr(base, out), ApplyFused(c, x, y, z, point), 3);
}

// Items go in ascending order, four per step and then the rest one by one; each item is read
// completely before its results are stored, so in and out may be the same array. Where the processor
// fuses multiply-adds, each item is made by the fused single transform's steps, so that it comes out
// as Mat4TransformPoint or Mat4TransformVector makes it, NaNs and all.
[[gnu::target("fma")]] void TransformArrayFused(uint8_t* base, uint32_t m, uint32_t in, uint32_t out, int32_t count,
                                                bool point) {
  const FusedColumns c = LoadFusedColumns(base, m);  // the private copy
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t item = in + 12 * uint32_t(k);
    const float x = rex::LoadF32(base, item), y = rex::LoadF32(base, item + 4), z = rex::LoadF32(base, item + 8);
    StoreFused(rex::HostPtr(base, out + 12 * uint32_t(k)), ApplyFused(c, x, y, z, point), 3);
  }
}
void TransformArray(PPCContext& ctx, uint8_t* base, bool point) {
  const uint32_t m = uint32_t(ctx.r3), in = uint32_t(ctx.r4), out = uint32_t(ctx.r5);
  const int32_t count = int32_t(ctx.r6);
  if (kFusedMultiplyAdd) return TransformArrayFused(base, m, in, out, count, point);
  const Mat copy = LoadMat(base, m);  // the private copy
  for (int32_t k = 0; k < count; ++k) TransformOne(base, copy, in + 12 * uint32_t(k), out + 12 * uint32_t(k), point);
}

// Four points of a strided array with z = 0.0 and their results' x and y, four points to a vector:
// lane n of each step is point n's step of ApplyFused for one row, made by the same instruction with
// the same operand order (the matrix's entries broadcast where ApplyFused holds a column), so each
// word comes out as ApplyFused makes it. The four points are read before any of them is written.
struct FusedRows {
  __m128 m[2][4];  // rows 0 and 1, each entry in all four lanes
};
[[gnu::target("fma"), gnu::always_inline]] inline FusedRows BroadcastRows(const FusedColumns& c) {
  const __m128 columns[4] = {c.c0, c.c1, c.c2, c.c3};
  FusedRows r;
  for (int j = 0; j < 4; ++j) {
    r.m[0][j] = _mm_shuffle_ps(columns[j], columns[j], 0x00);
    r.m[1][j] = _mm_shuffle_ps(columns[j], columns[j], 0x55);
  }
  return r;
}
[[gnu::target("fma"), gnu::always_inline]] inline void FourPointsXY(const FusedRows& rows, uint8_t* p, uint32_t stride) {
  const __m128i swap = ByteSwapWords();
  auto pair = [&](uint32_t n) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride * n)); };
  const __m128 p01 = _mm_castsi128_ps(_mm_shuffle_epi8(_mm_unpacklo_epi64(pair(0), pair(1)), swap));
  const __m128 p23 = _mm_castsi128_ps(_mm_shuffle_epi8(_mm_unpacklo_epi64(pair(2), pair(3)), swap));
  const __m128 x = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)), y = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 zs = _mm_setzero_ps();
  __m128 out[2];
  for (int i = 0; i < 2; ++i) {
    __m128 t = y, s = x, r = rows.m[i][2];
    asm("vmulps %[c1], %[t], %[t]\n\t"
        "vfmadd132ps %[c0], %[t], %[s]\n\t"
        "vfmadd132ps %[zs], %[s], %[r]\n\t"
        "vaddps %[c3], %[r], %[r]"
        : [t] "+&x"(t), [s] "+&x"(s), [r] "+&x"(r)
        : [c0] "x"(rows.m[i][0]), [c1] "x"(rows.m[i][1]), [zs] "x"(zs), [c3] "x"(rows.m[i][3]));
    out[i] = r;
  }
  const __m128i xy01 = _mm_shuffle_epi8(_mm_castps_si128(_mm_unpacklo_ps(out[0], out[1])), swap);
  const __m128i xy23 = _mm_shuffle_epi8(_mm_castps_si128(_mm_unpackhi_ps(out[0], out[1])), swap);
  // The high halves go by the store that takes any alignment (a point's words are only 4-aligned).
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), xy01);
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + stride), _mm_castsi128_ps(xy01));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 2 * stride), xy23);
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + 3 * stride), _mm_castsi128_ps(xy23));
}

[[gnu::target("fma")]] void TransformPointsFused(uint8_t* base, uint32_t m, uint8_t* p, uint32_t stride,
                                                 uint32_t count, bool z_zero, uint32_t words) {
  const FusedColumns c = LoadFusedColumns(base, m);
  uint32_t k = 0;
  // Flat points whose x and y alone are kept go four at a time (points apart from each other).
  if (z_zero && words == 2 && stride >= 8 && count >= 4) {
    const FusedRows rows = BroadcastRows(c);
    for (; k + 4 <= count; k += 4, p += 4 * stride) FourPointsXY(rows, p, stride);
  }
  for (; k < count; ++k, p += stride) {
    const float x = std::bit_cast<float>(rex::LoadBE32(p)), y = std::bit_cast<float>(rex::LoadBE32(p + 4));
    const float z = z_zero ? 0.0f : std::bit_cast<float>(rex::LoadBE32(p + 8));
    StoreFused(p, ApplyFused(c, x, y, z, true), words);
  }
}

[[gnu::target("fma")]] void TransformHostPointsFused(uint8_t* base, uint32_t m, const float (*points)[3],
                                                     uint32_t count, uint8_t* o, uint32_t stride) {
  const FusedColumns c = LoadFusedColumns(base, m);
  for (uint32_t k = 0; k < count; ++k, o += stride) {
    StoreFused(o, ApplyFused(c, points[k][0], points[k][1], points[k][2], true), 3);
  }
}

// The same without fused multiply-adds in the processor (the library's fmaf is exact).
[[gnu::noinline]] void ApplyPoint(const Mat& m, float x, float y, float z, float r[3]) {
  for (int i = 0; i < 3; ++i) r[i] = Add(RowDot(&m[4 * i], x, y, z), m[4 * i + 3]);
}

void TransformSingle(PPCContext& ctx, uint8_t* base, bool point) {
  const uint32_t m = uint32_t(ctx.r3), in = uint32_t(ctx.r4), out = uint32_t(ctx.r5);
  if (kFusedMultiplyAdd) {
    TransformOneFused(base, m, in, out, point);
  } else if (point) {
    float r[3];
    ApplyPoint(LoadTopRows(base, m), rex::LoadF32(base, in), rex::LoadF32(base, in + 4), rex::LoadF32(base, in + 8), r);
    for (int i = 0; i < 3; ++i) rex::StoreF32(base, out + 4 * i, r[i]);
  } else {
    TransformOne(base, LoadTopRows(base, m), in, out, point);
  }
}

}  // namespace

// r3 = m, r4 = v, r5 = out.
void Mat4TransformPoint(PPCContext& ctx, uint8_t* base) { TransformSingle(ctx, base, true); }

void TransformPointsInPlace(uint8_t* base, uint32_t matrix, uint32_t first, uint32_t stride, uint32_t count,
                            bool z_zero, uint32_t words) {
  if (count == 0) return;
  uint8_t* p = rex::HostPtr(base, first);
  if (kFusedMultiplyAdd) {
    TransformPointsFused(base, matrix, p, stride, count, z_zero, words);
    return;
  }
  const Mat m = LoadTopRows(base, matrix);
  for (uint32_t k = 0; k < count; ++k, p += stride) {
    const float x = std::bit_cast<float>(rex::LoadBE32(p)), y = std::bit_cast<float>(rex::LoadBE32(p + 4));
    const float z = z_zero ? 0.0f : std::bit_cast<float>(rex::LoadBE32(p + 8));
    float r[3];
    ApplyPoint(m, x, y, z, r);
    for (uint32_t i = 0; i < words; ++i) rex::StoreBE32(p + 4 * i, std::bit_cast<uint32_t>(r[i]));
  }
}

void TransformPointsTo(uint8_t* base, uint32_t matrix, const float (*points)[3], uint32_t count, uint32_t out,
                       uint32_t stride) {
  if (count == 0) return;
  uint8_t* o = rex::HostPtr(base, out);
  if (kFusedMultiplyAdd) {
    TransformHostPointsFused(base, matrix, points, count, o, stride);
    return;
  }
  const Mat m = LoadTopRows(base, matrix);
  for (uint32_t k = 0; k < count; ++k, o += stride) {
    float r[3];
    ApplyPoint(m, points[k][0], points[k][1], points[k][2], r);
    for (uint32_t i = 0; i < 3; ++i) rex::StoreBE32(o + 4 * i, std::bit_cast<uint32_t>(r[i]));
  }
}

namespace {
void Mat4TransformVector(PPCContext& ctx, uint8_t* base) { TransformSingle(ctx, base, false); }
// r3 = m, r4 = in, r5 = out, r6 = count (a negative count transforms nothing).
void Mat4TransformPoints(PPCContext& ctx, uint8_t* base) { TransformArray(ctx, base, true); }
void Mat4TransformVectors(PPCContext& ctx, uint8_t* base) { TransformArray(ctx, base, false); }

// --- Floating-point utilities --------------------------------------------------------------------

// f1 = x -> r3 = 1 for +-infinity.
void IsInfinite(PPCContext& ctx, uint8_t*) { ctx.r3 = !std::isnan(ctx.f1) && !std::isfinite(ctx.f1); }

// f1 = x, r4 = n -> f1 = x^n by binary powering.
void PowInt(PPCContext& ctx, uint8_t*) {
  const double x = ctx.f1;
  const int32_t n = int32_t(ctx.r4);
  uint32_t m = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  double result = 1.0, b = x;
  while (m != 0) {
    if (m & 1) result *= b;
    m >>= 1;
    if (m != 0) b *= b;
  }
  ctx.f1 = n < 0 ? 1.0 / result : result;
}

// f1 = x, f2 = y -> f1 = the next binary32 value after x towards y.
void NextAfterFloat(PPCContext& ctx, uint8_t*) {
  const float x = float(ctx.f1), y = float(ctx.f2);
  auto result = [&](float v) { ctx.f1 = v; };
  if (std::isnan(x)) return result(x);
  if (std::isnan(y)) return result(y);
  if (x == y) return result(x);
  constexpr uint32_t kSignBit = 1u << 31;
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const bool away = (x < y) != (x < 0.0f);
  // From a zero: the smallest subnormal with the sign of y.
  if (x == 0.0f) return result(std::bit_cast<float>((y < 0.0f ? kSignBit : 0u) | 1u));
  if (!away) return result(std::bit_cast<float>(bits - 1));
  const uint32_t mag = bits & ~kSignBit;
  if (mag + 1 >= 0x7F800000u) return result(x < 0.0f ? -INFINITY : INFINITY);
  result(std::bit_cast<float>((bits & kSignBit) | (mag + 1)));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSinCos, SinCos)
REX_GUEST_FUNCTION(addr::kVec3NearlyEqual, Vec3NearlyEqual)
REX_GUEST_FUNCTION(addr::kMat4Zero, Mat4Zero)
REX_GUEST_FUNCTION(addr::kMat4Identity, Mat4Identity)
REX_GUEST_FUNCTION(addr::kMat4Copy, Mat4Copy)
REX_GUEST_FUNCTION(addr::kMat4Set, Mat4Set)
REX_GUEST_FUNCTION(addr::kMat4Translation, Mat4Translation)
REX_GUEST_FUNCTION(addr::kMat4Transpose, Mat4Transpose)
REX_GUEST_FUNCTION(addr::kMat4Scale, Mat4Scale)
REX_GUEST_FUNCTION(addr::kMat4ScaleAxes, Mat4ScaleAxes)
REX_GUEST_FUNCTION(addr::kMat4Translate, Mat4Translate)
REX_GUEST_FUNCTION(addr::kMat4RotateX, Mat4RotateX)
REX_GUEST_FUNCTION(addr::kMat4RotateY, Mat4RotateY)
REX_GUEST_FUNCTION(addr::kMat4RotateZ, Mat4RotateZ)
REX_GUEST_FUNCTION(addr::kMat4Multiply, Mat4Multiply)
REX_GUEST_FUNCTION(addr::kMat4Determinant, Mat4Determinant)
REX_GUEST_FUNCTION(addr::kMat4Inverse, Mat4Inverse)
REX_GUEST_FUNCTION(addr::kMat4TransformPoint, Mat4TransformPoint)
REX_GUEST_FUNCTION(addr::kMat4TransformVector, Mat4TransformVector)
REX_GUEST_FUNCTION(addr::kMat4TransformPoints, Mat4TransformPoints)
REX_GUEST_FUNCTION(addr::kMat4TransformVectors, Mat4TransformVectors)
REX_GUEST_FUNCTION(addr::kIsInfinite, IsInfinite)
REX_GUEST_FUNCTION(addr::kPowInt, PowInt)
REX_GUEST_FUNCTION(addr::kNextAfterFloat, NextAfterFloat)

}  // namespace game::core
