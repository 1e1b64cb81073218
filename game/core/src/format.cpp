// The game's printf-style formatter: C99 grammar, bounded output that always reports the full
// length, UTF-8-checked narrow text, 16-bit text written as UTF-8, and its own rules for precision,
// rounding and the '#' flag.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "game/core/addresses.h"
#include "guest/crt.h"
#include "guest/numeric.h"
#include "guest_support.h"
#include "rex/function_table.h"

namespace game {
namespace {
using namespace support;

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

// Decimal digits of a non-negative integral double, exact for every magnitude.
void IntegerDigits(double ip, DigitBuffer& d) {
  const int first = d.end;
  if (ip < 9007199254740992.0) {
    // q' = floor(q / 10) by a multiplication by 0.1 and the digit by one fused step: exact below 2^53.
    double q = ip, next;
    do {
      next = guest::Floor(q * 0.1);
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
int FractionDigits(double frac, int precision, DigitBuffer& d, bool* carried) {
  *carried = false;
  int stored = 0;
  if (frac == 0.0 || precision == 0) return 0;
  while (stored < precision && d.end < 1 + kDigitArea) {
    double digit;
    frac = guest::Modf(frac * 10.0, &digit);
    d.buf[d.end++] = char('0' + int(digit));
    ++stored;
    if (frac == 0.0) return stored;
  }
  double next;
  guest::Modf(frac * 10.0, &next);
  if (int(next) > kRoundingThreshold) *carried = RoundUp(d);
  return stored;
}

void StoreDigitResult(uint8_t* base, const DigitBuffer& d, uint32_t area, uint32_t start_ref, uint32_t end_ref) {
  rex::CopyToGuest(base, area + uint32_t(d.start - 1), d.buf + d.start, size_t(d.end - d.start));
  Store32(base, start_ref, area + uint32_t(d.start - 1));
  Store32(base, end_ref, area + uint32_t(d.end - 1));
}

}  // namespace

// f1 = value (not negative), r4 = &start, r5 = &end, r6 = &intDigits, r7 = &precision -> r3 = digits.
void FloatDigitsFixed(PPCContext& ctx, uint8_t* base) {
  const double x = ctx.f1;
  const uint32_t start_ref = uint32_t(ctx.r4), end_ref = uint32_t(ctx.r5);
  const uint32_t int_ref = uint32_t(ctx.r6), prec_ref = uint32_t(ctx.r7);
  const uint32_t area = Load32(base, start_ref);
  const int precision = int32_t(Load32(base, prec_ref));
  DigitBuffer d;
  double ip;
  const double frac = guest::Modf(x, &ip);
  IntegerDigits(ip, d);
  int int_digits = d.end - d.start;
  bool carried;
  const int fraction = FractionDigits(frac, precision, d, &carried);
  if (carried) ++int_digits;
  StoreDigitResult(base, d, area, start_ref, end_ref);
  Store32(base, int_ref, uint32_t(int_digits));
  Store32(base, prec_ref, uint32_t(fraction));
  ctx.r3 = uint32_t(d.end - d.start);
}

// f1 = value (not negative), r4 = letter, r5 = &start, r6 = &end, r7 = &exponent, r8 = &precision
// -> r3 = digits, or -1 when the fixed form is to be used.
void FloatDigitsExponent(PPCContext& ctx, uint8_t* base) {
  const double x = ctx.f1;
  const char letter = char(ctx.r4);
  const uint32_t start_ref = uint32_t(ctx.r5), end_ref = uint32_t(ctx.r6);
  const uint32_t exp_ref = uint32_t(ctx.r7), prec_ref = uint32_t(ctx.r8);
  const uint32_t area = Load32(base, start_ref);
  const int precision = int32_t(Load32(base, prec_ref));
  const bool general = letter == 'g' || letter == 'G';
  DigitBuffer d;
  if (x == 0.0) {
    if (general) {
      ctx.r3 = uint64_t(-1);
      return;
    }
    d.buf[d.end++] = '0';
    StoreDigitResult(base, d, area, start_ref, end_ref);
    Store32(base, exp_ref, 0);
    Store32(base, prec_ref, 0);
    ctx.r3 = 1;
    return;
  }
  int e = guest::TruncateToInt32(guest::Floor(guest::Log10(x)));
  if (general && e >= -4 && e < precision) {
    ctx.r3 = uint64_t(-1);
    return;
  }
  auto scaled = [&](int exponent) {
    // Below about 1e-300 the power of ten itself would underflow to 0, so the value is first
    // brought up by 10^300 and then divided by the rest of the power.
    const bool tiny = exponent < -300;
    ctx.f1 = 10.0;
    Invoke(ctx, base, addr::kPowInt, {0, uint32_t(tiny ? exponent + 300 : exponent)});
    return (tiny ? x * 1e300 : x) / ctx.f1;
  };
  double m = scaled(e);
  // log10 can round up to the next integer for a value just below a power of ten; then m lies just
  // below 1 and the rounding of the digits carries it to "1.000...". When log10 rounds down
  // instead, m reaches 10 and would give two digits before the point: take the next exponent.
  if (m >= 10.0) m = scaled(++e);
  double ip;
  const double frac = guest::Modf(m, &ip);
  IntegerDigits(ip, d);
  bool carried;
  const int fraction = FractionDigits(frac, precision, d, &carried);
  if (carried) {
    --d.end;
    ++e;
  }
  StoreDigitResult(base, d, area, start_ref, end_ref);
  Store32(base, exp_ref, uint32_t(e));
  Store32(base, prec_ref, uint32_t(fraction));
  ctx.r3 = uint32_t(d.end - d.start);
}

// f1 = value -> r3 = 1 when neither NaN nor infinite.
void IsFinite(PPCContext& ctx, uint8_t*) { ctx.r3 = !std::isnan(ctx.f1) && std::isfinite(ctx.f1); }

namespace {

enum class Length { kNone, kHH, kH, kL, kLL, kJ, kZ, kT, kBigL };

// The output cursor: every piece advances the logical position by its full length; bytes are
// stored only before the end of the writable area.
struct Output {
  uint8_t* base;
  uint64_t pos;
  uint64_t end;
  void Fill(uint8_t c, uint64_t k) {
    if (pos < end) rex::FillGuest(base, uint32_t(pos), c, size_t(std::min<uint64_t>(k, end - pos)));
    pos += k;
  }
  void Host(const char* p, uint64_t k) {
    if (pos < end) rex::CopyToGuest(base, uint32_t(pos), p, size_t(std::min<uint64_t>(k, end - pos)));
    pos += k;
  }
  void Guest(uint32_t src, uint64_t k) {
    if (pos < end) {
      const size_t n = size_t(std::min<uint64_t>(k, end - pos));
      std::memmove(rex::HostPtr(base, uint32_t(pos)), rex::HostPtr(base, src), n);
    }
    pos += k;
  }
  void Byte(char c) { Host(&c, 1); }
};

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int32_t width = -1, precision = -1;
  Length length = Length::kNone;
  char pad = ' ';
  char sign = 0;
};

// Frame layout of FormatStringCore's guest locals.
constexpr uint32_t kStartRef = 0, kEndRef = 4, kIntRef = 8, kPrecRef = 12, kExpRef = 16;
constexpr uint32_t kScratch = 24;    // 8 bytes for one-character texts and encoded units
constexpr uint32_t kArea = 32;       // spare position, then the digit area
constexpr uint32_t kFrameSize = kArea + 1 + kDigitArea + 8;

void PadBefore(Output& o, const Spec& s, uint64_t total) {
  if (!s.left && s.pad == ' ' && s.width >= 0 && total < uint64_t(s.width)) o.Fill(' ', uint64_t(s.width) - total);
}
void ZeroPad(Output& o, const Spec& s, uint64_t total) {
  if (!s.left && s.pad == '0' && s.width >= 0 && total < uint64_t(s.width)) o.Fill('0', uint64_t(s.width) - total);
}
void PadAfter(Output& o, const Spec& s, uint64_t total) {
  if (s.left && s.width >= 0 && total < uint64_t(s.width)) o.Fill(' ', uint64_t(s.width) - total);
}

void FormatInteger(Output& o, Spec s, char letter, ArgReader& args) {
  const bool is_signed = letter == 'd' || letter == 'i';
  const uint64_t raw = args.Take64();
  const uint32_t low = uint32_t(raw);
  uint64_t magnitude;
  if (letter == 'p') {
    magnitude = low;
    s.sign = 0;
  } else {
    int64_t value;
    switch (s.length) {
      case Length::kHH: value = is_signed ? int64_t(int8_t(low)) : int64_t(uint8_t(low)); break;
      case Length::kH: value = is_signed ? int64_t(int16_t(low)) : int64_t(uint16_t(low)); break;
      case Length::kLL:
      case Length::kJ: value = int64_t(raw); break;
      case Length::kZ: value = int64_t(uint64_t(low)); break;
      case Length::kT: value = int64_t(int32_t(low)); break;
      default: value = is_signed ? int64_t(int32_t(low)) : int64_t(uint64_t(low)); break;
    }
    if (is_signed) {
      magnitude = uint64_t(value);
      if (value < 0) {
        magnitude = 0 - uint64_t(value);
        s.sign = '-';
      }
    } else {
      magnitude = uint64_t(value);
      s.sign = 0;
    }
  }
  const unsigned radix = letter == 'o' ? 8 : (letter == 'x' || letter == 'X' || letter == 'p') ? 16 : 10;
  const char* alphabet = letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];
  int n = 0;
  if (!(magnitude == 0 && s.precision == 0)) {
    do {
      digits[n++] = alphabet[magnitude % radix];
      magnitude /= radix;
    } while (magnitude != 0);
  }
  std::reverse(digits, digits + n);
  const uint64_t len = uint64_t(n) + (s.sign ? 1 : 0);
  const uint64_t total = std::max<uint64_t>(s.precision >= 0 ? uint64_t(s.precision) : 0, len);
  PadBefore(o, s, total);
  if (s.sign) o.Byte(s.sign);
  ZeroPad(o, s, total);
  if (s.precision >= 0 && len < uint64_t(s.precision)) o.Fill('0', uint64_t(s.precision) - len);
  o.Host(digits, uint64_t(n));
  PadAfter(o, s, total);
}

struct Core {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t frame;
  Output o;
  ArgReader args;

  // Narrow text at guest address `text`; false when it is not valid UTF-8.
  bool NarrowText(const Spec& s, uint32_t text) {
    const int32_t len = int32_t(Invoke(ctx, base, addr::kUtf8WholeCharPrefix, {text, uint32_t(s.precision)}));
    if (len < 0) return false;
    Spec t = s;
    t.pad = ' ';
    PadBefore(o, t, uint64_t(len));
    o.Guest(text, uint64_t(len));
    PadAfter(o, t, uint64_t(len));
    return true;
  }

  void WideText(const Spec& s, uint32_t text) {
    const uint32_t len = uint32_t(Invoke(ctx, base, addr::kUtf8LengthWithin, {text, uint32_t(s.precision)}));
    Spec t = s;
    t.pad = ' ';
    PadBefore(o, t, len);
    const uint32_t scratch = frame + kScratch;
    for (uint32_t done = 0, p = text; done < len; p += 2) {
      const uint32_t n = uint32_t(Invoke(ctx, base, addr::kUtf8EncodeUnit, {scratch, Load16(base, p)}));
      o.Guest(scratch, n);
      done += n;
    }
    PadAfter(o, t, len);
  }

  void Float(Spec s, char letter) {
    if (s.precision < 0) s.precision = 6;
    double value = std::bit_cast<double>(args.Take64());
    ctx.f1 = value;
    if (!Invoke(ctx, base, addr::kIsFinite, {})) {
      ctx.f1 = value;
      const bool inf = Invoke(ctx, base, addr::kIsInfinite, {}) != 0;
      const bool upper = letter == 'A' || letter == 'E' || letter == 'F' || letter == 'G';
      const char* text = inf ? (upper ? "-INF" : "-inf") : (upper ? "-NAN" : "-nan");
      if (!(value < 0.0)) ++text;
      const uint64_t len = std::strlen(text);
      Spec t = s;
      t.pad = ' ';
      PadBefore(o, t, len);
      o.Host(text, len);
      PadAfter(o, t, len);
      return;
    }
    if (value < 0.0) {
      value = -value;
      s.sign = '-';
    }
    const bool general = letter == 'g' || letter == 'G';
    const bool point_flag = general || s.precision != 0 || s.alt;
    if (general && s.precision == 0) s.precision = 1;
    const uint32_t area = frame + kArea + 1;
    Store32(base, frame + kStartRef, area);
    Store32(base, frame + kPrecRef, uint32_t(s.precision));
    bool exponent_form = false;
    if (letter == 'e' || letter == 'E' || general) {
      ctx.f1 = value;
      const int32_t r = int32_t(Invoke(ctx, base, addr::kFloatDigitsExponent,
                                       {0, uint32_t(uint8_t(letter)), frame + kStartRef, frame + kEndRef,
                                        frame + kExpRef, frame + kPrecRef}));
      exponent_form = r >= 0;
    }
    if (!exponent_form) {
      Store32(base, frame + kStartRef, area);
      Store32(base, frame + kPrecRef, uint32_t(s.precision));
      ctx.f1 = value;
      Invoke(ctx, base, addr::kFloatDigitsFixed,
             {0, frame + kStartRef, frame + kEndRef, frame + kIntRef, frame + kPrecRef});
    }
    const uint32_t start = Load32(base, frame + kStartRef);
    uint32_t end = Load32(base, frame + kEndRef);
    int64_t fraction = int32_t(Load32(base, frame + kPrecRef));
    const uint32_t int_digits = exponent_form ? 1 : Load32(base, frame + kIntRef);
    bool point;
    int64_t zeros;
    if (general && !s.alt) {
      while (fraction > 0 && Load8(base, end - 1) == '0') {
        --end;
        --fraction;
      }
      point = fraction > 0;
      zeros = 0;
    } else {
      point = general ? true : point_flag;
      zeros = std::max<int64_t>(0, int64_t(s.precision) - fraction);
    }
    char exp_text[8];
    int exp_len = 0;
    if (exponent_form) {
      const int32_t e = int32_t(Load32(base, frame + kExpRef));
      exp_text[exp_len++] = (letter == 'E' || letter == 'G') ? 'E' : 'e';
      exp_text[exp_len++] = e < 0 ? '-' : '+';
      const uint32_t mag = e < 0 ? 0u - uint32_t(e) : uint32_t(e);
      char tmp[12];
      int t = 0;
      for (uint32_t v = mag; v != 0 || t == 0; v /= 10) tmp[t++] = char('0' + v % 10);
      if (t == 1) tmp[t++] = '0';
      while (t) exp_text[exp_len++] = tmp[--t];
    }
    const uint64_t count = end - start;
    const uint64_t total = count + (s.sign ? 1 : 0) + (point ? 1 : 0) + uint64_t(zeros) + uint64_t(exp_len);
    PadBefore(o, s, total);
    if (s.sign) o.Byte(s.sign);
    ZeroPad(o, s, total);
    const uint64_t lead = std::min<uint64_t>(int_digits, count);
    o.Guest(start, lead);
    if (point) o.Byte('.');
    o.Guest(start + uint32_t(lead), count - lead);
    o.Fill('0', uint64_t(zeros));
    o.Host(exp_text, uint64_t(exp_len));
    PadAfter(o, s, total);
  }
};

}  // namespace

// r3 = out, r4 = &limit (signed 32-bit, in: bytes that may be stored, out: full length),
// r5 = format, r6 = argument list -> r3 = full length, or -1 for text that is not valid UTF-8.
void FormatStringCore(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  const uint32_t limit_ref = uint32_t(ctx.r4);
  uint32_t f = uint32_t(ctx.r5);
  const uint32_t arg_list = uint32_t(ctx.r6);
  rex::GuestStackFrame frame(ctx, base, kFrameSize);
  const uint64_t end = std::min<uint64_t>(uint64_t(out) + Load32(base, limit_ref), 0x100000000ull);
  Core core{ctx, base, frame.Local(), Output{base, out, end}, ArgReader{base, arg_list}};
  Output& o = core.o;
  auto finish = [&](int32_t result) {
    const uint32_t full = uint32_t(std::min<uint64_t>(o.pos - out, 0x7FFFFFFFu));
    Store32(base, limit_ref, full);
    ctx.r3 = uint64_t(int64_t(result == -1 ? -1 : int32_t(full)));
  };
  for (;;) {
    char c = char(Load8(base, f++));
    if (c == 0) return finish(0);
    if (c != '%') {
      o.Byte(c);
      continue;
    }
    Spec s;
    // Flags.
    for (;; ++f) {
      c = char(Load8(base, f));
      if (c == '-') s.left = true;
      else if (c == '+') s.plus = true;
      else if (c == ' ') s.space = true;
      else if (c == '#') s.alt = true;
      else if (c == '0') s.zero = true;
      else break;
    }
    if (c == 0) return finish(0);
    // Width.
    if (c == '*') {
      s.width = int32_t(core.args.Take32());
      c = char(Load8(base, ++f));
    } else if (c >= '1' && c <= '9') {
      int64_t w = 0;
      while (c >= '0' && c <= '9') {
        w = std::min<int64_t>(w * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
        c = char(Load8(base, ++f));
      }
      s.width = int32_t(w);
    }
    if (c == 0) return finish(0);
    // Precision.
    if (c == '.') {
      c = char(Load8(base, ++f));
      if (c == '*') {
        const int32_t p = int32_t(core.args.Take32());
        s.precision = p < 0 ? -1 : p;
        c = char(Load8(base, ++f));
      } else {
        int64_t p = 0;
        while (c >= '0' && c <= '9') {
          p = std::min<int64_t>(p * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
          c = char(Load8(base, ++f));
        }
        s.precision = int32_t(p);
      }
      if (c == 0) return finish(0);
    }
    // Length modifier.
    auto peek = [&]() { return char(Load8(base, f + 1)); };
    if (c == 'h') {
      if (peek() == 'h') {
        s.length = Length::kHH;
        ++f;
      } else {
        s.length = Length::kH;
      }
    } else if (c == 'l') {
      if (peek() == 'l') {
        s.length = Length::kLL;
        ++f;
      } else {
        s.length = Length::kL;
      }
    } else if (c == 'j') {
      s.length = Length::kJ;
    } else if (c == 'z') {
      s.length = Length::kZ;
    } else if (c == 't') {
      s.length = Length::kT;
    } else if (c == 'L') {
      s.length = Length::kBigL;
    }
    if (s.length != Length::kNone) {
      c = char(Load8(base, ++f));
      if (c == 0) return finish(0);
    }
    ++f;  // past the conversion letter
    if (s.plus) s.space = false;
    s.pad = s.zero ? '0' : ' ';
    s.sign = s.plus ? '+' : s.space ? ' ' : 0;
    const bool wide = s.length == Length::kL;
    const uint32_t scratch = core.frame + kScratch;
    switch (c) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'p':
        FormatInteger(o, s, c, core.args);
        break;
      case 'n': {
        const uint32_t where = core.args.Take32();
        const uint64_t count = o.pos - out;
        if (where == 0) break;  // nowhere to store
        if (s.length == Length::kHH) Store8(base, where, uint8_t(count));
        else if (s.length == Length::kH) Store16(base, where, uint16_t(count));
        else if (s.length == Length::kLL || s.length == Length::kJ) Store64(base, where, uint64_t(int64_t(int32_t(uint32_t(count)))));
        else Store32(base, where, uint32_t(count));
        break;
      }
      case 's': {
        uint32_t text = core.args.Take32();
        if (wide) {
          core.WideText(s, text ? text : addr::kWTextNull);
        } else if (!core.NarrowText(s, text ? text : addr::kTextNull)) {
          return finish(-1);
        }
        break;
      }
      case 'c': {
        const uint32_t v = core.args.Take32();
        if (wide) {
          Store16(base, scratch, uint16_t(v));
          Store16(base, scratch + 2, 0);
          core.WideText(s, scratch);
        } else {
          Store8(base, scratch, uint8_t(v));
          Store8(base, scratch + 1, 0);
          if (!core.NarrowText(s, scratch)) return finish(-1);
        }
        break;
      }
      case '%':
        Store8(base, scratch, '%');
        Store8(base, scratch + 1, 0);
        core.NarrowText(s, scratch);
        break;
      case 'f': case 'F': case 'a': case 'A': case 'e': case 'E': case 'g': case 'G':
        core.Float(s, c);
        break;
      default:
        o.Byte(c);
        break;
    }
  }
}

// r3 = buffer, r4 = size, r5 = format, r6 = argument list -> r3 = full length (or -1).
void FormatStringV(PPCContext& ctx, uint8_t* base) {
  const uint32_t buf = uint32_t(ctx.r3);
  const uint32_t size = uint32_t(ctx.r4);
  const uint64_t format = ctx.r5, args = ctx.r6;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t limit = frame.Local();
  Store32(base, limit, size == 0 ? 0 : size - 1);
  const uint64_t n = Invoke(ctx, base, addr::kFormatStringCore, {buf, limit, format, args});
  if (size != 0) Store8(base, buf + std::min(Load32(base, limit), size - 1), 0);
  ctx.r3 = n;
}

// r3 = buffer, r4 = size, r5 = format, further arguments.
void FormatString(PPCContext& ctx, uint8_t* base) {
  const uint32_t args = SpillVarArgs(ctx, base, 3);
  Invoke(ctx, base, addr::kFormatStringV, {ctx.r3, ctx.r4, ctx.r5, args});
}

// r3 = output string (constructed here), r4 = format, further arguments -> r3 = output.
void StringFormatShort(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  const uint64_t format = ctx.r4;
  const uint32_t args = SpillVarArgs(ctx, base, 2);
  rex::GuestStackFrame frame(ctx, base, 256 + 4);
  const uint32_t buf = frame.Local();
  const uint32_t limit = buf + 256;
  Store32(base, limit, 255);
  Invoke(ctx, base, addr::kFormatStringCore, {buf, limit, format, args});
  const uint32_t m = std::min<uint32_t>(Load32(base, limit), 255);
  Store8(base, buf + m, 0);
  gstr::InitEmpty(ctx, base, out);
  gstr::Assign(ctx, base, out, rex::LoadString(base, buf, 256));
  ctx.r3 = out;
}

REX_GUEST_FUNCTION(addr::kFloatDigitsFixed, FloatDigitsFixed)
REX_GUEST_FUNCTION(addr::kFloatDigitsExponent, FloatDigitsExponent)
REX_GUEST_FUNCTION(addr::kIsFinite, IsFinite)
REX_GUEST_FUNCTION(addr::kFormatStringCore, FormatStringCore)
REX_GUEST_FUNCTION(addr::kFormatStringV, FormatStringV)
REX_GUEST_FUNCTION(addr::kFormatString, FormatString)
REX_GUEST_FUNCTION(addr::kStringFormatShort, StringFormatShort)

}  // namespace game
