// The two digit generators of the formatter: the digits of a non-negative double in fixed form and in
// exponent form, over the C run time's floor, modf and log10 and the module's own power of ten.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "float_digits_internal.h"
#include "game/core/addresses.h"
#include "guest/crt.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "support_internal.h"

namespace game::core::internal {
namespace {

// The digit area: one spare position in front of its start (for a carry), then room for 311 digits.
constexpr int kDigitArea = 311;
// Rounding looks at one further digit and rounds up when it is above this value (half up).
constexpr int kRoundingThreshold = 4;

struct DigitBuffer {
  char buf[1 + kDigitArea];
  int start = 1;  // index of the first digit
  int end = 1;    // one past the last digit
};

// Adds one to the last digit and carries; a carry past the first digit puts a '1' in the spare
// position. Returns true when that happened.
bool RoundUp(DigitBuffer& d) {
  for (int i = d.end - 1; i >= d.start; --i) {
    if (++d.buf[i] <= '9') return false;
    d.buf[i] = '0';
  }
  d.buf[--d.start] = '1';
  return true;
}

// The run time's floor and modf, reached by address; modf stores the integer part in a slot of the
// caller's guest frame.
struct RunTimeMath {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t integer_slot;
  double Floor(double x) { return guest::CallFloor(ctx, base, x); }
  double Modf(double x, double* integer_part) {
    const double fraction = guest::CallModf(ctx, base, x, integer_slot);
    *integer_part = rex::LoadF64(base, integer_slot);
    return fraction;
  }
};

// Decimal digits of a non-negative integral double, exact for every magnitude.
void IntegerDigits(RunTimeMath& math, double ip, DigitBuffer& d) {
  const int first = d.end;
  if (ip < 9007199254740992.0) {
    // q' = floor(q / 10) by a multiplication by 0.1 and the digit by one fused step: exact below 2^53.
    double q = ip, next;
    do {
      next = math.Floor(q * 0.1);
      d.buf[d.end++] = char('0' + guest::TruncateToInt32(std::fma(-10.0, next, q)));
      q = next;
    } while (next != 0.0);
  } else {
    // Above 2^53 the steps above lose the low digits; the value is a 53-bit integer times a power
    // of two, expanded exactly in base 10^9.
    int exponent;
    const double fraction = std::frexp(ip, &exponent);
    uint64_t mantissa = uint64_t(std::ldexp(fraction, 53));
    int shift = exponent - 53;
    uint32_t limbs[40];
    int count = 0;
    while (mantissa) {
      limbs[count++] = uint32_t(mantissa % 1000000000u);
      mantissa /= 1000000000u;
    }
    while (shift > 0) {
      const int s = std::min(shift, 29);
      uint64_t carry = 0;
      for (int i = 0; i < count; ++i) {
        const uint64_t v = (uint64_t(limbs[i]) << s) + carry;
        limbs[i] = uint32_t(v % 1000000000u);
        carry = v / 1000000000u;
      }
      while (carry) {
        limbs[count++] = uint32_t(carry % 1000000000u);
        carry /= 1000000000u;
      }
      shift -= s;
    }
    for (int i = 0; i < count; ++i) {
      uint32_t v = limbs[i];
      for (int k = 0; k < 9; ++k) {
        if (i == count - 1 && v == 0) break;
        d.buf[d.end++] = char('0' + v % 10);
        v /= 10;
      }
    }
  }
  std::reverse(d.buf + first, d.buf + d.end);
}

// Fraction digits: P digits by repeated multiplication by ten, stopping early when the fraction
// becomes exactly 0 or the digit area is full, then rounding on the next digit. Returns the
// fraction digits stored and whether a carry passed the first digit.
int FractionDigits(RunTimeMath& math, double frac, int precision, DigitBuffer& d, bool* carried) {
  *carried = false;
  int stored = 0;
  if (frac == 0.0 || precision == 0) return 0;
  while (stored < precision && d.end < 1 + kDigitArea) {
    double digit;
    frac = math.Modf(frac * 10.0, &digit);
    d.buf[d.end++] = char('0' + int(digit));
    ++stored;
    if (frac == 0.0) return stored;
  }
  double next;
  math.Modf(frac * 10.0, &next);
  if (int(next) > kRoundingThreshold) *carried = RoundUp(d);
  return stored;
}

void StoreDigitResult(uint8_t* base, const DigitBuffer& d, uint32_t area, uint32_t start_ref, uint32_t end_ref) {
  rex::CopyToGuest(base, area + uint32_t(d.start - 1), d.buf + d.start, size_t(d.end - d.start));
  Store32(base, start_ref, area + uint32_t(d.start - 1));
  Store32(base, end_ref, area + uint32_t(d.end - 1));
}

}  // namespace

uint32_t FixedFormDigits(PPCContext& ctx, uint8_t* base, double x, uint32_t start_ref, uint32_t end_ref,
                         uint32_t int_ref, uint32_t prec_ref) {
  const uint32_t area = Load32(base, start_ref);
  const int precision = int32_t(Load32(base, prec_ref));
  rex::GuestStackFrame frame(ctx, base, 8);
  RunTimeMath math{ctx, base, frame.Local()};
  DigitBuffer d;
  double ip;
  const double frac = math.Modf(x, &ip);
  IntegerDigits(math, ip, d);
  int int_digits = d.end - d.start;
  bool carried;
  const int fraction = FractionDigits(math, frac, precision, d, &carried);
  if (carried) ++int_digits;
  StoreDigitResult(base, d, area, start_ref, end_ref);
  Store32(base, int_ref, uint32_t(int_digits));
  Store32(base, prec_ref, uint32_t(fraction));
  return uint32_t(d.end - d.start);
}

int32_t ExponentFormDigits(PPCContext& ctx, uint8_t* base, double x, char letter, uint32_t start_ref,
                           uint32_t end_ref, uint32_t exp_ref, uint32_t prec_ref) {
  const uint32_t area = Load32(base, start_ref);
  const int precision = int32_t(Load32(base, prec_ref));
  const bool general = letter == 'g' || letter == 'G';
  rex::GuestStackFrame frame(ctx, base, 8);
  RunTimeMath math{ctx, base, frame.Local()};
  DigitBuffer d;
  if (x == 0.0) {
    if (general) return -1;
    d.buf[d.end++] = '0';
    StoreDigitResult(base, d, area, start_ref, end_ref);
    Store32(base, exp_ref, 0);
    Store32(base, prec_ref, 0);
    return 1;
  }
  int e = guest::TruncateToInt32(math.Floor(guest::CallLog10(ctx, base, x)));
  if (general && e >= -4 && e < precision) return -1;
  auto scaled = [&](int exponent) {
    // Below about 1e-300 the power of ten itself would underflow to 0, so the value is first
    // brought up by 10^300 and then divided by the rest of the power.
    const bool tiny = exponent < -300;
    ctx.f1 = 10.0;
    rex::CallGuest(ctx, base, addr::kPowInt, {0, uint32_t(tiny ? exponent + 300 : exponent)});
    return (tiny ? x * 1e300 : x) / ctx.f1;
  };
  double m = scaled(e);
  // log10 can round up to the next integer for a value just below a power of ten; then m lies just
  // below 1 and the rounding of the digits carries it to "1.000...". When log10 rounds down
  // instead, m reaches 10 and would give two digits before the point: take the next exponent.
  if (m >= 10.0) m = scaled(++e);
  double ip;
  const double frac = math.Modf(m, &ip);
  IntegerDigits(math, ip, d);
  bool carried;
  const int fraction = FractionDigits(math, frac, precision, d, &carried);
  if (carried) {
    --d.end;
    ++e;
  }
  StoreDigitResult(base, d, area, start_ref, end_ref);
  Store32(base, exp_ref, uint32_t(e));
  Store32(base, prec_ref, uint32_t(fraction));
  return int32_t(d.end - d.start);
}

namespace {

// f1 = value (not negative), r4 = &start, r5 = &end, r6 = &intDigits, r7 = &precision -> r3 = digits.
void FloatDigitsFixed(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = FixedFormDigits(ctx, base, ctx.f1, uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7));
}

// f1 = value (not negative), r4 = letter, r5 = &start, r6 = &end, r7 = &exponent, r8 = &precision
// -> r3 = digits, or -1 when the fixed form is to be used.
void FloatDigitsExponent(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(ExponentFormDigits(ctx, base, ctx.f1, char(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6),
                                               uint32_t(ctx.r7), uint32_t(ctx.r8))));
}

}  // namespace

// The formatter calls both generators directly (float_digits_internal.h).
REX_GUEST_FUNCTION(addr::kFloatDigitsFixed, FloatDigitsFixed)
REX_GUEST_FUNCTION(addr::kFloatDigitsExponent, FloatDigitsExponent)

}  // namespace game::core::internal
