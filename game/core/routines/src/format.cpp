// The game's printf-style formatter: C99 grammar, bounded output that always reports the full
// length, UTF-8-checked narrow text, 16-bit text written as UTF-8, and its own rules for precision,
// rounding and the '#' flag.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "float_digits_internal.h"
#include "game/core/addresses.h"
#include "guest/crt.h"
#include "guest/numeric.h"
#include "guest/variadic.h"
#include "rex/function_table.h"
#include "support_internal.h"

namespace game::core {
namespace {
using namespace internal;

// The digit area of the generators: one spare position in front (for a carry), then 311 digits.
constexpr uint32_t kDigitArea = 311;

bool Finite(double x) { return !std::isnan(x) && std::isfinite(x); }

// f1 = value -> r3 = 1 when neither NaN nor infinite.
void IsFinite(PPCContext& ctx, uint8_t*) { ctx.r3 = Finite(ctx.f1); }

// kNone, kL and kBigL all take the 32-bit default in FormatInteger. kL also selects 16-bit text
// for 's' and 'c'; Float does not look at the length.
enum class Length { kNone, kHH, kH, kL, kLL, kJ, kZ, kT, kBigL };

// The output cursor: every piece advances the logical position by its full length; bytes are
// stored only before the end of the writable area.
struct Output {
  uint8_t* base;
  // Guest address of the next byte, kept in 64 bits so that it can run past `end`, and past 2^32,
  // without wrapping. Stores happen only while it is below `end`, which FormatCore caps at 2^32,
  // so the casts to 32 bits lose nothing.
  uint64_t pos;
  uint64_t end;
  void Fill(uint8_t c, uint64_t k) {
    // A piece that crosses the end is cut but counted in full: with pos 100, end 103 and k 5,
    // three bytes are stored and pos becomes 105.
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
      // memmove, because a text argument may overlap the output buffer.
      std::memmove(rex::HostPtr(base, uint32_t(pos)), rex::HostPtr(base, src), n);
    }
    pos += k;
  }
  void Byte(char c) {
    if (pos < end) Store8(base, uint32_t(pos), uint8_t(c));
    ++pos;
  }
};

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  // -1 means not given, which differs from an explicit 0: precision 0 drops the digit of an
  // integer zero, while -1 leaves it.
  int32_t width = -1, precision = -1;
  Length length = Length::kNone;
  char pad = ' ';
  char sign = 0;
};

// Frame layout of FormatStringCore's guest locals.
constexpr uint32_t kStartRef = 0, kEndRef = 4, kIntRef = 8, kPrecRef = 12, kExpRef = 16;
constexpr uint32_t kScratch = 24;    // 8 bytes for one-character texts and encoded units
constexpr uint32_t kArea = 32;       // spare position, then the digit area
// 32 + 1 + 311 + 8 = 352 bytes. The first digit normally stands at offset 33, and a carry past it
// lands at offset 32.
constexpr uint32_t kFrameSize = kArea + 1 + kDigitArea + 8;

// For one Spec at most one of the three padding helpers writes: this one for right-aligned blanks,
// ZeroPad for right-aligned zeros, PadAfter for left alignment. Callers run this one, then the
// sign, ZeroPad, the body and PadAfter, so -42 in width 6 with '0' gives "-00042". The comparison
// with `total` comes before the subtraction, which is unsigned and would wrap.
void PadBefore(Output& o, const Spec& s, uint64_t total) {
  if (!s.left && s.pad == ' ' && s.width >= 0 && total < uint64_t(s.width)) o.Fill(' ', uint64_t(s.width) - total);
}
void ZeroPad(Output& o, const Spec& s, uint64_t total) {
  if (!s.left && s.pad == '0' && s.width >= 0 && total < uint64_t(s.width)) o.Fill('0', uint64_t(s.width) - total);
}
void PadAfter(Output& o, const Spec& s, uint64_t total) {
  if (s.left && s.width >= 0 && total < uint64_t(s.width)) o.Fill(' ', uint64_t(s.width) - total);
}

// Takes one 64-bit argument whatever the length, and narrower lengths use its low bits. The '#'
// flag is not read here, so octal and hexadecimal get no prefix. The Spec is a copy because the
// sign is changed in it.
void FormatInteger(Output& o, Spec s, char letter, guest::VariadicArgs& args) {
  const bool is_signed = letter == 'd' || letter == 'i';
  const uint64_t raw = args.NextU64();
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
        // Negated as unsigned, so the most negative 64-bit value gives 2^63 without signed
        // overflow.
        magnitude = 0 - uint64_t(value);
        s.sign = '-';
      }
    } else {
      magnitude = uint64_t(value);
      // '+' and ' ' have no effect on unsigned conversions.
      s.sign = 0;
    }
  }
  const char* alphabet = letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // The longest case is a 64-bit value in octal, 22 digits.
  char digits[24];
  int n = 0;
  // Zero with an explicit precision of 0 makes no digits at all; otherwise the do-while below
  // yields one '0' for zero. Digits come out lowest first, hence the reversal afterwards.
  if (!(magnitude == 0 && s.precision == 0)) {
    // One loop per radix, so that each division is by a constant (a multiplication or a shift).
    auto generate = [&]<unsigned kRadix>() {
      do {
        digits[n++] = alphabet[magnitude % kRadix];
        magnitude /= kRadix;
      } while (magnitude != 0);
    };
    if (letter == 'o') {
      generate.template operator()<8>();
    } else if (letter == 'x' || letter == 'X' || letter == 'p') {
      generate.template operator()<16>();
    } else {
      generate.template operator()<10>();
    }
  }
  std::reverse(digits, digits + n);
  // The sign counts towards the precision: -5 with precision 3 has len 2 and total 3, so one zero
  // is added and the result is "-05".
  const uint64_t len = uint64_t(n) + (s.sign ? 1 : 0);
  const uint64_t total = std::max<uint64_t>(s.precision >= 0 ? uint64_t(s.precision) : 0, len);
  PadBefore(o, s, total);
  if (s.sign) o.Byte(s.sign);
  ZeroPad(o, s, total);
  // These zeros come on top of ZeroPad's, as a precision does not switch the '0' flag off: -5 with
  // "%06.3d" gets three zeros there and one here, "-00005".
  if (s.precision >= 0 && len < uint64_t(s.precision)) o.Fill('0', uint64_t(s.precision) - len);
  o.Host(digits, uint64_t(n));
  PadAfter(o, s, total);
}

// State of one formatting run. The cursor and the argument list only move forward, so each
// conversion must take exactly its own arguments or all later ones shift. `frame` is the guest
// address of the locals laid out above.
struct Core {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t frame;
  Output o;
  guest::VariadicArgs args;

  // Narrow text at guest address `text`; false when it is not valid UTF-8.
  bool NarrowText(const Spec& s, uint32_t text) {
    // The length is needed first because left padding precedes the text. A missing precision is
    // passed as 0xFFFFFFFF.
    const int32_t len = int32_t(rex::CallGuest(ctx, base, addr::kUtf8WholeCharPrefix, {text, uint32_t(s.precision)}));
    if (len < 0) return false;
    Spec t = s;
    // Text is padded with blanks even under the '0' flag; with pad left at '0', PadBefore would
    // write nothing.
    t.pad = ' ';
    PadBefore(o, t, uint64_t(len));
    o.Guest(text, uint64_t(len));
    PadAfter(o, t, uint64_t(len));
    return true;
  }

  void WideText(const Spec& s, uint32_t text) {
    const uint32_t len = uint32_t(rex::CallGuest(ctx, base, addr::kUtf8LengthWithin, {text, uint32_t(s.precision)}));
    Spec t = s;
    t.pad = ' ';
    PadBefore(o, t, len);
    const uint32_t scratch = frame + kScratch;
    // The loop ends on the byte count, not on a terminator, so the length routine and the encoder
    // must agree on the size of every unit. For "%lc" `text` is this same scratch: its unit is
    // loaded before the encoder overwrites it, and that one unit fills the whole length, so it is
    // not read again.
    for (uint32_t done = 0, p = text; done < len; p += 2) {
      const uint32_t n = uint32_t(rex::CallGuest(ctx, base, addr::kUtf8EncodeUnit, {scratch, Load16(base, p)}));
      o.Guest(scratch, n);
      done += n;
    }
    PadAfter(o, t, len);
  }

  void Float(Spec s, char letter) {
    if (s.precision < 0) s.precision = 6;
    double value = std::bit_cast<double>(args.NextU64());
    if (!Finite(value)) {
      ctx.f1 = value;
      const bool inf = rex::CallGuest(ctx, base, addr::kIsInfinite) != 0;
      const bool upper = letter == 'A' || letter == 'E' || letter == 'F' || letter == 'G';
      const char* text = inf ? (upper ? "-INF" : "-inf") : (upper ? "-NAN" : "-nan");
      // Skips the '-' unless the value is negative infinity; a NaN compares false and so never
      // shows one. The '+' and ' ' flags are not applied to these texts.
      if (!(value < 0.0)) ++text;
      const uint64_t len = std::strlen(text);
      Spec t = s;
      t.pad = ' ';
      PadBefore(o, t, len);
      o.Host(text, len);
      PadAfter(o, t, len);
      return;
    }
    // The digit generators need a non-negative value, so the sign is split off here.
    if (value < 0.0) {
      value = -value;
      s.sign = '-';
    }
    const bool general = letter == 'g' || letter == 'G';
    const bool point_flag = general || s.precision != 0 || s.alt;
    if (general && s.precision == 0) s.precision = 1;
    // Starts one byte into the area so that a carry has room: 9.99 with "%.1f" makes "99", rounds
    // to "100" and starts at area - 1.
    const uint32_t area = frame + kArea + 1;
    Store32(base, frame + kStartRef, area);
    Store32(base, frame + kPrecRef, uint32_t(s.precision));
    bool exponent_form = false;
    // For 'g' the generator returns -1 for zero and for exponents from -4 to precision - 1: with
    // precision 6, 123456 goes to the fixed form and 1234567 stays here. In the fixed form the
    // precision counts digits after the point for 'g' too, so 3.14159265 gives "3.141593".
    if (letter == 'e' || letter == 'E' || general) {
      exponent_form = ExponentFormDigits(ctx, base, value, letter, frame + kStartRef, frame + kEndRef,
                                         frame + kExpRef, frame + kPrecRef) >= 0;
    }
    if (!exponent_form) {
      Store32(base, frame + kStartRef, area);
      Store32(base, frame + kPrecRef, uint32_t(s.precision));
      FixedFormDigits(ctx, base, value, frame + kStartRef, frame + kEndRef, frame + kIntRef, frame + kPrecRef);
    }
    const uint32_t start = Load32(base, frame + kStartRef);
    uint32_t end = Load32(base, frame + kEndRef);
    // Digits actually stored; fewer than the precision when the remainder reached zero early or
    // the digit area filled up.
    int64_t fraction = int32_t(Load32(base, frame + kPrecRef));
    const uint32_t int_digits = exponent_form ? 1 : Load32(base, frame + kIntRef);
    bool point;
    int64_t zeros;
    if (general && !s.alt) {
      // Bounded by the fraction count, so zeros before the point survive. With precision 6,
      // 1.9999999 rounds to "2000000", loses six zeros and prints as "2" without a point.
      while (fraction > 0 && Load8(base, end - 1) == '0') {
        --end;
        --fraction;
      }
      point = fraction > 0;
      zeros = 0;
    } else {
      point = general ? true : point_flag;
      // Makes up the digits the generator did not store: 0.5 with "%.3f" stores one fraction digit
      // and gets two zeros, "0.500".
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
      // The exponent has at least two digits: 6 is written as "e+06".
      if (t == 1) tmp[t++] = '0';
      while (t) exp_text[exp_len++] = tmp[--t];
    }
    const uint64_t count = end - start;
    const uint64_t total = count + (s.sign ? 1 : 0) + (point ? 1 : 0) + uint64_t(zeros) + uint64_t(exp_len);
    PadBefore(o, s, total);
    if (s.sign) o.Byte(s.sign);
    ZeroPad(o, s, total);
    // The digits lie in memory without a point, which is put in here: 12.5 with "%.2f" has digits
    // "125" and two integer digits, giving "12", ".", "5" and one filled zero.
    const uint64_t lead = std::min<uint64_t>(int_digits, count);
    o.Guest(start, lead);
    if (point) o.Byte('.');
    o.Guest(start + uint32_t(lead), count - lead);
    o.Fill('0', uint64_t(zeros));
    o.Host(exp_text, uint64_t(exp_len));
    PadAfter(o, s, total);
  }
};

// Formats into out, *limit_ref (signed 32-bit, in: bytes that may be stored, out: full length) from
// the format and the argument list; r3 = full length, or -1 for text that is not valid UTF-8.
void FormatCore(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t limit_ref, uint32_t f, uint32_t arg_list) {
  rex::GuestStackFrame frame(ctx, base, kFrameSize);
  // Added in 64 bits and capped at the top of the guest address space, so a very large limit
  // cannot wrap round to low addresses.
  const uint64_t end = std::min<uint64_t>(uint64_t(out) + Load32(base, limit_ref), 0x100000000ull);
  Core core{ctx, base, frame.Local(), Output{base, out, end}, guest::VariadicArgs::FromList(base, arg_list)};
  Output& o = core.o;
  // Every exit goes through here. The length is capped to fit a signed 32-bit result, and it is
  // stored in *limit_ref even when the result is -1. No terminator is written; the callers add it.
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
      // From here until the conversion letter is passed, `c` is the byte at `f`.
      c = char(Load8(base, f));
      if (c == '-') s.left = true;
      else if (c == '+') s.plus = true;
      else if (c == ' ') s.space = true;
      else if (c == '#') s.alt = true;
      else if (c == '0') s.zero = true;
      else break;
    }
    // A format that ends inside a specification is not an error: the unfinished part is dropped
    // and the length so far returned.
    if (c == 0) return finish(0);
    // Width.
    if (c == '*') {
      s.width = int32_t(core.args.NextU32());
      c = char(Load8(base, ++f));
    } else if (c >= '1' && c <= '9') {
      int64_t w = 0;
      while (c >= '0' && c <= '9') {
        // Saturates at 2^31 - 1 on each digit, so the 64-bit product cannot overflow however long
        // the number is.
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
        const int32_t p = int32_t(core.args.NextU32());
        s.precision = p < 0 ? -1 : p;
        c = char(Load8(base, ++f));
      } else {
        // A '.' with no digits after it means precision 0.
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
    // For "hh" and "ll" the first letter was already skipped above, so this one step passes the
    // last letter of either kind.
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
        const uint32_t where = core.args.NextU32();
        // The logical length so far, including bytes that did not fit. The argument is consumed
        // even when it is null.
        const uint64_t count = o.pos - out;
        if (where == 0) break;  // nowhere to store
        if (s.length == Length::kHH) Store8(base, where, uint8_t(count));
        else if (s.length == Length::kH) Store16(base, where, uint16_t(count));
        else if (s.length == Length::kLL || s.length == Length::kJ) Store64(base, where, uint64_t(int64_t(int32_t(uint32_t(count)))));
        else Store32(base, where, uint32_t(count));
        break;
      }
      case 's': {
        uint32_t text = core.args.NextU32();
        if (wide) {
          core.WideText(s, text ? text : addr::kWTextNull);
        } else if (!core.NarrowText(s, text ? text : addr::kTextNull)) {
          return finish(-1);
        }
        break;
      }
      case 'c': {
        const uint32_t v = core.args.NextU32();
        if (wide) {
          // The character becomes a terminated one-unit string, so width, precision and, for
          // narrow text, the UTF-8 check work as for 's'.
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
        // Goes through the text path so that a width applies: "%5%" gives four blanks and a '%'.
        Store8(base, scratch, '%');
        Store8(base, scratch + 1, 0);
        core.NarrowText(s, scratch);
        break;
      case 'f': case 'F': case 'a': case 'A': case 'e': case 'E': case 'g': case 'G':
        core.Float(s, c);
        break;
      default:
        // An unknown letter is printed without its '%' and takes no argument.
        o.Byte(c);
        break;
    }
  }
}

// r3 = out, r4 = &limit, r5 = format, r6 = argument list -> r3 = full length (or -1).
void FormatStringCore(PPCContext& ctx, uint8_t* base) {
  FormatCore(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}

// r3 = buffer, r4 = size, r5 = format, r6 = argument list -> r3 = full length (or -1).
void FormatStringV(PPCContext& ctx, uint8_t* base) {
  // Copied first, because FormatCore leaves its result in r3.
  const uint32_t buf = uint32_t(ctx.r3);
  const uint32_t size = uint32_t(ctx.r4);
  const uint32_t format = uint32_t(ctx.r5), args = uint32_t(ctx.r6);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t limit = frame.Local();
  // Keeps one byte back for the terminator; with size 0 nothing is stored at all.
  Store32(base, limit, size == 0 ? 0 : size - 1);
  FormatCore(ctx, base, buf, limit, format, args);
  const uint64_t n = ctx.r3;
  // `limit` now holds the full length: with size 8, a length of 20 puts the terminator at buf + 7
  // and a length of 3 at buf + 3. This also holds after a -1, when the text reached so far is
  // terminated.
  if (size != 0) Store8(base, buf + std::min(Load32(base, limit), size - 1), 0);
  ctx.r3 = n;
}

// r3 = buffer, r4 = size, r5 = format, further arguments.
void FormatString(PPCContext& ctx, uint8_t* base) {
  const uint32_t args = guest::HomeVariadicArgs(ctx, base, 3);
  rex::CallGuest(ctx, base, addr::kFormatStringV, {ctx.r3, ctx.r4, ctx.r5, args});
}

// r3 = output string (constructed here), r4 = format, further arguments -> r3 = output.
void StringFormatShort(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  const uint64_t format = ctx.r4;
  const uint32_t args = guest::HomeVariadicArgs(ctx, base, 2);
  rex::GuestStackFrame frame(ctx, base, 256 + 4);
  const uint32_t buf = frame.Local();
  const uint32_t limit = buf + 256;
  // Longer results are cut to 255 bytes, leaving the last byte of the buffer for the terminator.
  Store32(base, limit, 255);
  FormatCore(ctx, base, buf, limit, uint32_t(format), args);
  const uint32_t m = std::min<uint32_t>(Load32(base, limit), 255);
  Store8(base, buf + m, 0);
  // The output is raw storage until this call, so it must come before Assign. A -1 from the core
  // is not passed on: the string then holds the text produced before the invalid piece.
  gstr::InitEmpty(ctx, base, out);
  gstr::Assign(ctx, base, out, rex::LoadString(base, buf, 256));
  ctx.r3 = out;
}

}  // namespace

// The formatting entry points run the core directly, and the core its own finiteness test and the
// digit generators: the module's own steps, which no hook or test replaces. Every address still leads
// to the same code for other callers.
REX_GUEST_FUNCTION(addr::kIsFinite, IsFinite)
REX_GUEST_FUNCTION(addr::kFormatStringCore, FormatStringCore)
REX_GUEST_FUNCTION(addr::kFormatStringV, FormatStringV)
REX_GUEST_FUNCTION(addr::kFormatString, FormatString)
REX_GUEST_FUNCTION(addr::kStringFormatShort, StringFormatShort)

}  // namespace game::core
