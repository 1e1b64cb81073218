// Conversion of text into numbers over character ranges (first, reference to the end), for 8-bit
// text and, as exact twins, for big-endian 16-bit text. The stop position is written back through
// the end reference; range errors store ERANGE in the calling thread's errno.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/core/addresses.h"
#include "support_internal.h"
#include "rex/function_table.h"
#include "text_tables_internal.h"

namespace game::core {
namespace {
using namespace internal;

// 8-bit and 16-bit character access; past the end of a range the current 16-bit unit is 0xFFFF.
struct Narrow {
  // Number of bytes per character. Positions are guest addresses, so cursor moves and lengths
  // given in characters are scaled by it.
  static constexpr uint32_t kStep = 1;
  static constexpr uint32_t kCompare = addr::kStringCompareRangesMapped;
  static constexpr uint32_t kInf = addr::kTextInfWord, kInfinity = addr::kTextInfContinuation, kNan = addr::kTextNanWord;
  static uint32_t At(const uint8_t* base, uint32_t p) { return Load8(base, p); }
  // The class table is indexed without a range check, and Cursor reports 0xFFFF past the end, so
  // the parsers test AtEnd before they classify a character.
  static bool Space(uint32_t c) { return tables::kCharClass[c] & tables::kSpace; }
  static bool Alnum(uint32_t c) { return tables::kCharClass[c] & tables::kAlnum; }
  static uint8_t Digit(uint32_t c) { return tables::kDigitValue[c]; }
};
struct Wide {
  static constexpr uint32_t kStep = 2;
  static constexpr uint32_t kCompare = addr::kWideCompareRangesMapped;
  static constexpr uint32_t kInf = addr::kWTextInfWord, kInfinity = addr::kWTextInfContinuation, kNan = addr::kWTextNanWord;
  static uint32_t At(const uint8_t* base, uint32_t p) { return Load16(base, p); }
  // The class table is consulted for ASCII alone. Larger units, the 0xFFFF end marker included,
  // count as neither space nor alphanumeric.
  static bool Space(uint32_t c) { return c <= 0x7F && (tables::kCharClass[c] & tables::kSpace); }
  static bool Alnum(uint32_t c) { return c <= 0x7F && (tables::kCharClass[c] & tables::kAlnum); }
  // The digit table is indexed up to 0xFF. Anything larger is reported as kNotDigit instead of
  // reading past the table.
  static uint8_t Digit(uint32_t c) { return c < 0x100 ? tables::kDigitValue[c] : tables::kNotDigit; }
};

template <typename C>
struct Cursor {
  const uint8_t* base;
  uint32_t pos;
  uint32_t end;
  // The test is equality, not order. An end that lies before the position is never met, so parsing
  // then stops at the first character that does not fit, such as a terminating 0. For 16-bit text
  // the end must lie a whole number of units from the position.
  bool AtEnd() const { return pos == end; }
  uint32_t Cur() const { return AtEnd() ? 0xFFFFu : C::At(base, pos); }
  void Next() { pos += C::kStep; }
  // Characters left before the end (an end before the position counts as unlimited).
  uint32_t Left() const { return (end - pos) / C::kStep; }
};

enum class IntKind { kInt32, kUInt32, kInt64, kUInt64 };

// Skips spaces, takes a sign and a base prefix, then accumulates the magnitude as an unsigned
// 64-bit number. The sign and the limits of the kind are applied after the last digit, so one
// digit loop serves the four kinds.
template <typename C>
void ParseInteger(PPCContext& ctx, uint8_t* base, IntKind kind) {
  const uint32_t first = uint32_t(ctx.r3);
  const uint32_t last_ref = uint32_t(ctx.r4);
  int32_t radix = int32_t(ctx.r5);
  Cursor<C> c{base, first, Load32(base, last_ref)};
  // Puts the start back as the stop position, so a caller recognises failure by stop == first. A
  // result of 0 alone is ambiguous, since the text "0" gives it too. errno stays as it was.
  auto no_conversion = [&] {
    Store32(base, last_ref, first);
    ctx.r3 = 0;
  };
  // A base outside 2-36 would take non-digits (the terminator included) as digits.
  if (radix != 0 && (radix < 2 || radix > 36)) return no_conversion();
  if (c.AtEnd()) return no_conversion();
  while (C::Space(c.Cur())) {
    c.Next();
    if (c.AtEnd()) return no_conversion();
  }
  bool minus = false;
  if (c.Cur() == '+' || c.Cur() == '-') {
    minus = c.Cur() == '-';
    c.Next();
    if (c.AtEnd()) return no_conversion();
  }
  bool prefix = false;
  uint32_t x_position = 0;
  // The mask test holds for just two bases, 0 and 16, the ones that allow a 0x prefix.
  if ((radix & ~0x10) == 0 && c.Cur() == '0') {
    // Looks ahead on a copy, so that when no x follows, the 0 is still there to be read as an
    // ordinary digit.
    Cursor<C> ahead = c;
    ahead.Next();
    if (!ahead.AtEnd() && (ahead.Cur() == 'x' || ahead.Cur() == 'X')) {
      ahead.Next();
      if (ahead.AtEnd()) return no_conversion();
      // Remembers where the x stands. It becomes the stop position if no hex digit follows.
      x_position = ahead.pos - C::kStep;
      c = ahead;
      radix = 16;
      prefix = true;
    }
  }
  // Base 0 picks octal for a leading 0 and decimal otherwise. The 0 is not skipped here: it passes
  // through the digit loop, so a lone "0" counts as a converted number.
  if (radix == 0) radix = c.Cur() == '0' ? 8 : 10;
  const bool wide64 = kind == IntKind::kInt64 || kind == IntKind::kUInt64;
  const uint64_t max = wide64 ? ~uint64_t(0) : 0xFFFFFFFFull;
  // Overflow is detected before the multiplication. For 32 bits in base 10, cutoff is 429496729
  // and cutlim is 5: after 429496729 a further 5 gives 4294967295, while a 6 sets overflow.
  const uint64_t cutoff = max / uint64_t(radix), cutlim = max % uint64_t(radix);
  uint64_t acc = 0;
  bool overflow = false, any = false;
  while (!c.AtEnd()) {
    const uint32_t digit = C::Digit(c.Cur());
    if (digit >= uint32_t(radix)) break;
    any = true;
    // After an overflow the remaining digits are still consumed, so that the stop position lies
    // behind the whole number.
    if (!overflow) {
      if (acc < cutoff || (acc == cutoff && digit <= cutlim)) acc = acc * uint64_t(radix) + digit;
      else overflow = true;
    }
    c.Next();
  }
  // With a prefix but no digit, as in "0xg", the 0 before the x counts as the number: the value is
  // 0 and the stop is at the x.
  if (!any) {
    if (!prefix) return no_conversion();
    Store32(base, last_ref, x_position);
    ctx.r3 = 0;
    return;
  }
  Store32(base, last_ref, c.pos);
  bool range_error = overflow;
  uint64_t value;
  switch (kind) {
    case IntKind::kInt32:
      // The negative side reaches one further. "-2147483648" has the magnitude 0x80000000 and
      // fits, while the same magnitude without a sign is clamped to INT32_MAX. The result goes
      // into r3 sign-extended to 64 bits.
      range_error = range_error || (minus ? acc > 0x80000000ull : acc > 0x7FFFFFFFull);
      value = range_error ? (minus ? uint64_t(int64_t(INT32_MIN)) : uint64_t(INT32_MAX))
                          : uint64_t(minus ? -int64_t(acc) : int64_t(acc));
      break;
    case IntKind::kUInt32:
      // A minus sign on an unsigned kind negates modulo 2^32 and is no range error: "-1" gives
      // 0xFFFFFFFF. Only an overflowed magnitude is clamped, to 0 with a minus sign and to the
      // maximum without.
      value = range_error ? (minus ? 0 : 0xFFFFFFFFull) : uint64_t(uint32_t(minus ? 0 - uint32_t(acc) : uint32_t(acc)));
      break;
    case IntKind::kInt64:
      range_error = range_error || (minus ? acc > 0x8000000000000000ull : acc > 0x7FFFFFFFFFFFFFFFull);
      // The negation is done on the unsigned value, because the magnitude 2^63 has no positive
      // signed counterpart.
      value = range_error ? (minus ? uint64_t(INT64_MIN) : uint64_t(INT64_MAX)) : (minus ? 0 - acc : acc);
      break;
    default:
      value = range_error ? (minus ? 0 : ~uint64_t(0)) : (minus ? 0 - acc : acc);
      break;
  }
  // errno is written for range errors alone and never reset, so a caller that wants to test it
  // must clear it first.
  if (range_error) SetErrno(ctx, base, guest::kERANGE);
  ctx.r3 = value;
}

// The constants of one precision.
template <typename F>
struct RealConstants;
template <>
struct RealConstants<double> {
  // Digits stop accumulating above this value, so the accumulator stays an exact integer.
  static constexpr double kCap = 900719925474099.0;
  static constexpr double kOverflow = DBL_MAX;
  static constexpr double kUnderflow = DBL_MIN;
  static double Nan() { return std::bit_cast<double>(0x7FF8000000000000ull); }
  // The fused form rounds once, after the digit has been added, instead of after the product and
  // again after the sum.
  static double Accumulate(double acc, double digit) { return std::fma(acc, 10.0, digit); }
};
template <>
struct RealConstants<float> {
  // For "16777217" the accumulator reaches 1677721, which is above this cap. The last 7 then only
  // raises the exponent, and the result is 16777210.
  static constexpr float kCap = 1677720.0f;
  static constexpr float kOverflow = FLT_MAX;
  static constexpr float kUnderflow = FLT_MIN;
  static float Nan() { return std::bit_cast<float>(0x7FC00000u); }
  // Fused in double precision, then rounded to single.
  static float Accumulate(float acc, float digit) { return float(std::fma(double(acc), 10.0, double(digit))); }
};

// Collects the digits as one integer, acc, with a separate power of ten, and scales once at the
// end. "2.5e-3" becomes acc 25 with the exponent -1 - 3 = -4, so the result is 25 / 10^4. Each way
// out stores the stop position first.
template <typename C, typename F>
F ParseReal(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t last_ref) {
  using K = RealConstants<F>;
  Cursor<C> c{base, first, Load32(base, last_ref)};
  auto no_conversion = [&] {
    Store32(base, last_ref, first);
    return F(0.0);
  };
  while (!c.AtEnd() && C::Space(c.Cur())) c.Next();
  F sign = F(1.0);
  if (!c.AtEnd() && (c.Cur() == '+' || c.Cur() == '-')) {
    if (c.Cur() == '-') sign = F(-1.0);
    c.Next();
  }
  F acc = F(0.0);
  int64_t exponent = 0;
  bool digits = false, point = false;
  while (!c.AtEnd()) {
    const int8_t d = int8_t(C::Digit(c.Cur()));
    if (d < 10) {
      digits = true;
      // Once acc is above the cap, further digits are dropped, but their place still counts: a
      // dropped digit before the point raises the exponent, and one after the point changes
      // nothing.
      if (!(acc > K::kCap)) {
        acc = K::Accumulate(acc, F(d));
        // An accepted digit after the point made acc ten times larger, which the exponent takes
        // back: "123.456" gives 123456 and -3.
        if (point) --exponent;
      } else if (!point) {
        ++exponent;
      }
    } else if (c.Cur() == '.' && !point) {
      // The first point is consumed even when no digit follows, so "5." stops behind it. A second
      // point ends the number.
      point = true;
    } else {
      break;
    }
    c.Next();
  }
  if (!digits) {
    // Without digits only the words for infinity and NaN remain, and both need three characters.
    // An empty range ends here too.
    if (c.Left() < 3) return no_conversion();
    if (rex::CallGuestS32(ctx, base, C::kCompare, {c.pos, 3, C::kInf, 3}) == 0) {
      c.pos += 3 * C::kStep;
      // The five-character continuation is taken as a whole or not at all. If it does not match,
      // the stop stays behind the first three characters.
      if (c.Left() >= 5 && rex::CallGuestS32(ctx, base, C::kCompare, {c.pos, 5, C::kInfinity, 5}) == 0) c.pos += 5 * C::kStep;
      Store32(base, last_ref, c.pos);
      return std::numeric_limits<F>::infinity() * sign;
    }
    if (rex::CallGuestS32(ctx, base, C::kCompare, {c.pos, 3, C::kNan, 3}) == 0) {
      c.pos += 3 * C::kStep;
      if (!c.AtEnd() && c.Cur() == '(') {
        // The bracketed part after a NaN is scanned on a copy and accepted only with its closing
        // bracket; otherwise the stop stays before the '('. Its text has no influence on the
        // value.
        Cursor<C> p = c;
        p.Next();
        while (!p.AtEnd() && (C::Alnum(p.Cur()) || p.Cur() == '_')) p.Next();
        if (!p.AtEnd() && p.Cur() == ')') {
          p.Next();
          c = p;
        }
      }
      Store32(base, last_ref, c.pos);
      return K::Nan();
    }
    return no_conversion();
  }
  if (!c.AtEnd() && (c.Cur() == 'e' || c.Cur() == 'E')) {
    // The exponent is read on a copy too. For "5e" or "5e+" no digit is found, c stays on the e,
    // and the result is 5.
    Cursor<C> e = c;
    e.Next();
    bool negative = false;
    if (!e.AtEnd() && (e.Cur() == '+' || e.Cur() == '-')) {
      negative = e.Cur() == '-';
      e.Next();
    }
    // The exponent saturates: any magnitude beyond this already overflows or underflows.
    constexpr int64_t kExponentLimit = 100000;
    int64_t value = 0;
    bool any = false;
    while (!e.AtEnd() && int8_t(C::Digit(e.Cur())) < 10) {
      value = std::min<int64_t>(value * 10 + int8_t(C::Digit(e.Cur())), kExponentLimit);
      any = true;
      e.Next();
    }
    if (any) {
      exponent += negative ? -value : value;
      c = e;
    }
  }
  Store32(base, last_ref, c.pos);
  // A zero must leave before the scaling: for "0e500" the power overflows to infinity, and
  // infinity times 0 would be NaN. The sign is kept, so "-0" gives negative zero.
  if (acc == F(0.0)) return F(0.0) * sign;
  uint64_t magnitude = uint64_t(exponent < 0 ? -exponent : exponent);
  F p = F(1.0), b = F(10.0);
  // Raises 10 to the magnitude by repeated squaring. For 5, binary 101, p takes 10 and later 10^4,
  // which makes 10^5. The squaring after the last bit is left out, as nothing would use it.
  while (magnitude != 0) {
    if (magnitude & 1) p = p * b;
    magnitude >>= 1;
    if (magnitude != 0) b = b * b;
  }
  if (exponent >= 0) {
    const F v = p * acc;
    // An infinite power lands here as well: "1e400" makes p infinite, hence v, and returns a
    // signed infinity with ERANGE.
    if (v > K::kOverflow) {
      SetErrno(ctx, base, guest::kERANGE);
      return std::numeric_limits<F>::infinity() * sign;
    }
    return v * sign;
  }
  // Negative exponents divide by a positive power, because small powers of ten are exact in binary
  // and their reciprocals are not.
  const F v = acc / p;
  // Results below the smallest normal number, subnormals included, become 0 with ERANGE. For
  // "1e-400" p is infinite and the quotient is already 0.
  if (v < K::kUnderflow) {
    SetErrno(ctx, base, guest::kERANGE);
    return F(0.0);
  }
  return v * sign;
}

// Integer parsers: r3 = first, r4 = reference to the end, r5 = base -> r3 = value.
void StrToInt32(PPCContext& ctx, uint8_t* base) { ParseInteger<Narrow>(ctx, base, IntKind::kInt32); }
void StrToUInt32(PPCContext& ctx, uint8_t* base) { ParseInteger<Narrow>(ctx, base, IntKind::kUInt32); }
void StrToInt64(PPCContext& ctx, uint8_t* base) { ParseInteger<Narrow>(ctx, base, IntKind::kInt64); }
void StrToUInt64(PPCContext& ctx, uint8_t* base) { ParseInteger<Narrow>(ctx, base, IntKind::kUInt64); }
void StrToIntMax(PPCContext& ctx, uint8_t* base) { ParseInteger<Narrow>(ctx, base, IntKind::kInt64); }
void StrToUIntMax(PPCContext& ctx, uint8_t* base) { ParseInteger<Narrow>(ctx, base, IntKind::kUInt64); }
void WStrToInt32(PPCContext& ctx, uint8_t* base) { ParseInteger<Wide>(ctx, base, IntKind::kInt32); }
void WStrToUInt32(PPCContext& ctx, uint8_t* base) { ParseInteger<Wide>(ctx, base, IntKind::kUInt32); }
void WStrToInt64(PPCContext& ctx, uint8_t* base) { ParseInteger<Wide>(ctx, base, IntKind::kInt64); }
void WStrToUInt64(PPCContext& ctx, uint8_t* base) { ParseInteger<Wide>(ctx, base, IntKind::kUInt64); }

// Floating parsers: r3 = first, r4 = reference to the end -> f1.
void StrToDouble(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = ParseReal<Narrow, double>(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void StrToFloat(PPCContext& ctx, uint8_t* base) {
  // The value is rounded to single precision inside ParseReal. Widening it for f1 changes nothing
  // more.
  ctx.f1 = ParseReal<Narrow, float>(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void WStrToDouble(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = ParseReal<Wide, double>(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void WStrToFloat(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = ParseReal<Wide, float>(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}

}  // namespace

// Binds the guest addresses to the functions above. The scanner and the self-checks call the
// parsers through these addresses.
REX_GUEST_FUNCTION(addr::kStrToInt32, StrToInt32)
REX_GUEST_FUNCTION(addr::kStrToUInt32, StrToUInt32)
REX_GUEST_FUNCTION(addr::kStrToInt64, StrToInt64)
REX_GUEST_FUNCTION(addr::kStrToUInt64, StrToUInt64)
REX_GUEST_FUNCTION(addr::kStrToIntMax, StrToIntMax)
REX_GUEST_FUNCTION(addr::kStrToUIntMax, StrToUIntMax)
REX_GUEST_FUNCTION(addr::kWStrToInt32, WStrToInt32)
REX_GUEST_FUNCTION(addr::kWStrToUInt32, WStrToUInt32)
REX_GUEST_FUNCTION(addr::kWStrToInt64, WStrToInt64)
REX_GUEST_FUNCTION(addr::kWStrToUInt64, WStrToUInt64)
REX_GUEST_FUNCTION(addr::kStrToDouble, StrToDouble)
REX_GUEST_FUNCTION(addr::kStrToFloat, StrToFloat)
REX_GUEST_FUNCTION(addr::kWStrToDouble, WStrToDouble)
REX_GUEST_FUNCTION(addr::kWStrToFloat, WStrToFloat)

}  // namespace game::core
