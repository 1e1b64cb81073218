// The game's scanf-style scanner over a byte buffer. Numbers go through the range parsers; a
// numeric field that does not parse is skipped rather than ending the scan.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "game/core/addresses.h"
#include "guest/variadic.h"
#include "rex/function_table.h"
#include "support_internal.h"
#include "text_tables_internal.h"

namespace game::core {
namespace {
using namespace internal;

// Only kHH, kH, kLL and kJ change the width of a stored integer. The others store 32 bits, like no
// modifier at all. For floating fields kL and kBigL select a double.
enum class Length { kNone, kHH, kH, kL, kLL, kJ, kZ, kT, kBigL };

bool Space(uint8_t c) { return tables::kCharClass[c] & tables::kSpace; }

// Keeps the low bits and does not clamp: 0x1FF stored with kHH leaves 0xFF.
void StoreInteger(uint8_t* base, uint32_t where, Length length, uint64_t v) {
  switch (length) {
    case Length::kHH: Store8(base, where, uint8_t(v)); break;
    case Length::kH: Store16(base, where, uint16_t(v)); break;
    case Length::kLL:
    case Length::kJ: Store64(base, where, v); break;
    default: Store32(base, where, uint32_t(v)); break;
  }
}

// r3 = input, r4 = reference to the input length (in: bytes, out: bytes consumed), r5 = format,
// r6 = argument list -> r3 = assignment count, or -1 when nothing was assigned and the whole input
// was consumed.
void ScanStringV(PPCContext& ctx, uint8_t* base) {
  const uint32_t start = uint32_t(ctx.r3);
  const uint32_t len_ref = uint32_t(ctx.r4);
  uint32_t f = uint32_t(ctx.r5);
  guest::VariadicArgs args = guest::VariadicArgs::FromList(base, uint32_t(ctx.r6));
  // The input is bounded by its length alone and needs no terminator.
  const uint32_t end = start + Load32(base, len_ref);
  uint32_t cur = start;
  int32_t count = 0;
  // The parsers take the end of their range by reference and write the stop position back into it,
  // so this slot must lie in guest memory.
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t field_end = frame.Local();
  auto skip_space = [&] {
    while (cur != end && Space(Load8(base, cur))) ++cur;
  };

  for (;;) {
    uint8_t c = Load8(base, f++);
    if (c == 0) break;
    if (Space(c)) {
      // A space in the format matches any run of spaces, including none.
      skip_space();
      continue;
    }
    if (c != '%') {
      // A literal that does not match ends the scan. The input character stays unread, and earlier
      // assignments still count.
      if (cur == end || Load8(base, cur) != c) break;
      ++cur;
      continue;
    }
    // A conversion: '*', width, length modifier, letter; the format may end after any part.
    bool suppress = false;
    c = Load8(base, f++);
    if (c == '*') {
      suppress = true;
      c = Load8(base, f++);
    }
    bool has_width = false;
    uint32_t width = 0;
    while (c >= '0' && c <= '9') {
      has_width = true;
      // The width saturates at the 32-bit maximum, so a long digit string cannot wrap round to a
      // small width.
      width = std::min<uint64_t>(uint64_t(width) * 10 + (c - '0'), 0xFFFFFFFFu);
      c = Load8(base, f++);
    }
    Length length = Length::kNone;
    if (c == 'h') {
      // The second letter is only peeked at and is consumed just when it doubles the first.
      length = Load8(base, f) == 'h' ? (++f, Length::kHH) : Length::kH;
    } else if (c == 'l') {
      length = Load8(base, f) == 'l' ? (++f, Length::kLL) : Length::kL;
    } else if (c == 'j') {
      length = Length::kJ;
    } else if (c == 'z') {
      length = Length::kZ;
    } else if (c == 't') {
      length = Length::kT;
    } else if (c == 'L') {
      length = Length::kBigL;
    }
    if (length != Length::kNone) c = Load8(base, f++);
    if (c == 0) break;
    // The sum is formed in 64 bits, since cur plus a large width could wrap. This limit starts at
    // the current character and serves '[', which skips no spaces; the numeric and 's' cases
    // compute their own.
    const uint32_t limit = has_width ? std::min<uint64_t>(uint64_t(cur) + width, end) : end;

    switch (c) {
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'p':
      case 'e': case 'f': case 'g': case 'E': case 'F': case 'G': case 'a': case 'A': {
        skip_space();
        // Computed after the spaces are skipped, so leading spaces do not use up the width.
        const uint32_t field_limit = has_width ? std::min<uint64_t>(uint64_t(cur) + width, end) : end;
        Store32(base, field_end, field_limit);
        const bool floating = c != 'd' && c != 'i' && c != 'o' && c != 'u' && c != 'x' && c != 'X' && c != 'p';
        uint64_t value = 0;
        double real = 0.0;
        if (floating) {
          rex::CallGuest(ctx, base, addr::kStrToDouble, {cur, field_end});
          real = ctx.f1;
        } else {
          // Base 0 lets 'i' choose by prefix, so "0x1F" is read as 31, while 'd' reads only its 0
          // and stops at the x.
          const uint32_t radix = c == 'd' ? 10 : c == 'i' ? 0 : c == 'o' ? 8 : c == 'u' ? 10 : 16;
          const bool is_signed = c == 'd' || c == 'i';
          value =
              rex::CallGuest(ctx, base, is_signed ? addr::kStrToIntMax : addr::kStrToUIntMax, {cur, field_end, radix});
        }
        const uint32_t stop = Load32(base, field_end);
        // This leaves the switch only. No argument has been taken, so the next storing conversion
        // receives the pointer that this field would have used.
        if (stop == cur) break;  // nothing parsed: skipped, the scan goes on
        cur = stop;
        if (suppress) break;
        const uint32_t where = args.NextU32();
        if (floating) {
          // Without 'l' or 'L' the destination is a float, and the parsed double is narrowed to
          // it.
          if (length == Length::kL || length == Length::kBigL) rex::StoreF64(base, where, real);
          else rex::StoreF32(base, where, float(real));
        } else {
          StoreInteger(base, where, length, value);
        }
        ++count;
        break;
      }
      case 's': {
        skip_space();
        const uint32_t where = suppress ? 0 : args.NextU32();
        if (!suppress && where == 0) goto done;
        if (suppress && has_width && width == 0) goto done;
        const uint32_t field_limit = has_width ? std::min<uint64_t>(uint64_t(cur) + width, end) : end;
        uint32_t n = 0;
        // The width limits the characters, not the terminator, so the destination needs room for
        // width + 1 bytes. With no input left, an unsuppressed field stores an empty text and
        // still counts.
        while (cur != field_limit && !Space(Load8(base, cur))) {
          if (!suppress) Store8(base, where + n, Load8(base, cur));
          ++n;
          ++cur;
        }
        if (!suppress) {
          Store8(base, where + n, 0);
          ++count;
        }
        break;
      }
      case 'c': {
        // 'c' skips no spaces and adds no terminator. If fewer characters remain than the width
        // asks for, it takes what is there and counts as assigned.
        const uint32_t want = has_width ? width : 1;
        if (want == 0) goto done;
        const uint32_t where = suppress ? 0 : args.NextU32();
        if (!suppress && where == 0) goto done;
        const uint32_t n = std::min(want, end - cur);
        if (n == 0) goto done;
        if (!suppress) std::memmove(rex::HostPtr(base, where), rex::HostPtr(base, cur), n);
        cur += n;
        if (!suppress) ++count;
        break;
      }
      case '[': {
        std::array<bool, 256> set{};
        bool invert = false;
        c = Load8(base, f);
        if (c == '^') {
          invert = true;
          c = Load8(base, ++f);
        }
        // A ']' directly after the '[' or '^' is a member of the set and does not close it.
        if (c == ']') {
          set[']'] = true;
          c = Load8(base, ++f);
        }
        while (c != ']') {
          if (c == 0) goto done;
          // Each character is entered on its own, the hyphen too: "a-z" makes a set of 'a', '-'
          // and 'z'.
          set[c] = true;
          c = Load8(base, ++f);
        }
        ++f;  // past the closing ']'
        if (has_width && width == 0) goto done;
        const uint32_t where = suppress ? 0 : args.NextU32();
        if (!suppress && where == 0) goto done;
        uint32_t n = 0;
        while (cur != limit && set[Load8(base, cur)] != invert) {
          if (!suppress) Store8(base, where + n, Load8(base, cur));
          ++n;
          ++cur;
        }
        // Unlike 's', an empty match ends the scan, and the destination is left untouched.
        if (n == 0) goto done;
        if (!suppress) {
          Store8(base, where + n, 0);
          ++count;
        }
        break;
      }
      case 'n': {
        // Stores the number of bytes consumed so far. It takes an argument but does not raise the
        // assignment count.
        const uint32_t where = args.NextU32();
        if (where != 0) StoreInteger(base, where, length, cur - start);
        break;
      }
      case '%':
        if (cur == end || Load8(base, cur) != '%') goto done;
        ++cur;
        break;
      default:
        break;
    }
  }
done:
  Store32(base, len_ref, cur - start);
  // An empty input gives -1, and so does input used up by suppressed fields alone.
  ctx.r3 = uint64_t(int64_t(count == 0 && cur == end ? -1 : count));
}

// r3 = input, r4 = reference to the input length, r5 = format, further arguments.
void ScanStringN(PPCContext& ctx, uint8_t* base) {
  // The 3 is the number of fixed arguments, r3 to r5. The variable ones are laid out as a list for
  // ScanStringV.
  const uint32_t args = guest::HomeVariadicArgs(ctx, base, 3);
  rex::CallGuest(ctx, base, addr::kScanStringV, {ctx.r3, ctx.r4, ctx.r5, args});
}

// r3 = 0-terminated input, r4 = format, further arguments.
void ScanString(PPCContext& ctx, uint8_t* base) {
  // Done before this function opens its own frame, because the registers are spilled into the
  // caller's argument area.
  const uint32_t args = guest::HomeVariadicArgs(ctx, base, 2);
  const uint32_t input = uint32_t(ctx.r3);
  const uint64_t format = ctx.r4;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t len = frame.Local();
  uint32_t n = 0;
  while (Load8(base, input + n) != 0) ++n;
  // ScanStringV replaces this length with the number of bytes consumed, which is not passed on to
  // the caller.
  Store32(base, len, n);
  rex::CallGuest(ctx, base, addr::kScanStringV, {input, len, format, args});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kScanStringV, ScanStringV)
REX_GUEST_FUNCTION(addr::kScanStringN, ScanStringN)
REX_GUEST_FUNCTION(addr::kScanString, ScanString)

}  // namespace game::core
