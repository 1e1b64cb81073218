/*
 * Formats printf-style text from guest memory with guest arguments. FormatGuest copies literal
 * text and rebuilds each conversion as a directive for the host's snprintf, which Append runs.
 * Arguments are drawn strictly in order, a * width or precision before the value, so each case
 * must take exactly the arguments its conversion owns or the later ones shift. A malformed or
 * refused directive ends the work: the text so far is returned and written is -1.
 */
#include <cstdio>
#include <string>

#include "guest/variadic.h"
#include "utf16_internal.h"

namespace guest {
namespace {

constexpr size_t kMaxFormatLength = 64 * 1024;
constexpr size_t kMaxStringArgument = 64 * 1024;
// Widths and precisions past this are refused: they come from guest data.
constexpr long kMaxFieldWidth = 4096;

}  // namespace

// UTF-16 units to UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf8FromUtf16(const std::u16string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t c = in[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
      // Each half of a pair carries ten bits: D83D DE00 gives 10000 + F400 + 200 = 1F600 (hex),
      // written below as F0 9F 98 80. The ++i consumes the second half, so the loop doesn't meet
      // it again as a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

// The directive must fit T exactly, since snprintf takes the value as a variadic argument and
// can't check it. That is why the callers choose the length modifier themselves instead of passing
// the guest's on.
template <typename T>
void Append(std::string& out, const std::string& directive, T value) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, directive.c_str(), value);
  if (n < 0) return;
  // The returned length leaves out the terminator, so 511 characters fit the buffer and 512 take
  // the second pass, which formats again into a string of n + 1 bytes.
  if (size_t(n) < sizeof buf) {
    // Appending by length keeps a zero byte that %c produced; appending as a C string would lose
    // it.
    out.append(buf, size_t(n));
    return;
  }
  std::string big(size_t(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), directive.c_str(), value);
  out.append(big.data(), size_t(n));
}

}  // namespace

std::string FormatGuest(uint8_t* base, uint32_t format, VariadicArgs& args, int* written) {
  const std::string fmt = rex::LoadString(base, format, kMaxFormatLength);
  std::string out;
  *written = 0;
  for (size_t i = 0; i < fmt.size();) {
    if (fmt[i] != '%') {
      out.push_back(fmt[i++]);
      continue;
    }
    // One conversion: rebuild its directiveification for the host, taking * from the arguments.
    std::string directive = "%";
    size_t j = i + 1;
    while (j < fmt.size() && std::string_view("-+ #0").find(fmt[j]) != std::string_view::npos) directive += fmt[j++];
    // A width or precision, written or taken from the arguments; false when it is out of bounds.
    auto number = [&](bool precision) {
      long v = 0;
      bool given = false;
      if (j < fmt.size() && fmt[j] == '*') {
        v = args.NextI32();
        given = true;
        ++j;
        if (precision && v < 0) {  // a negative precision counts as none
          // Removes the '.' added just before the call, so the host sees no precision at all; a
          // '.' left alone would mean precision 0.
          directive.pop_back();
          return true;
        }
      } else {
        // Stopping as soon as v passes the limit keeps it from overflowing on long digit runs:
        // "99999" stops at 9999, which the check below refuses.
        while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9' && v <= kMaxFieldWidth) {
          v = v * 10 + (fmt[j++] - '0');
          given = true;
        }
      }
      if (v > kMaxFieldWidth || v < -kMaxFieldWidth) return false;
      // A negative * width goes in with its sign, so -5 yields "%-5", which the host reads as
      // left-justify in a width of 5. A '.' with no digits adds nothing and stays precision 0.
      if (given) directive += std::to_string(v);
      return true;
    };
    bool bounded = number(false);
    if (bounded && j < fmt.size() && fmt[j] == '.') {
      directive += fmt[j++];
      bounded = number(true);
    }
    if (!bounded) {
      *written = -1;
      return out;
    }
    std::string length;
    while (j < fmt.size() && std::string_view("hljztL").find(fmt[j]) != std::string_view::npos) length += fmt[j++];
    // The format ended before a conversion letter, as in "%5".
    if (j >= fmt.size()) {
      *written = -1;
      return out;
    }
    const char conv = fmt[j++];
    // Moved on before the switch, so every case that breaks out resumes after the whole directive.
    i = j;
    const bool wide = length == "ll" || length == "j" || length == "L";
    switch (conv) {
      case '%':
        out.push_back('%');
        break;
      case 'd':
      case 'i': {
        const uint64_t slot = args.NextU64();
        // Without a 64-bit modifier only the low half of the slot counts, with its sign: FFFFFFFF
        // in the low half prints as -1. The value is then widened, so one "ll" directive serves
        // every size; h and hh narrow it first, and 70000 with h prints 4464.
        long long v = wide ? (long long)int64_t(slot) : (long long)int32_t(uint32_t(slot));
        if (length == "h") v = int16_t(v);
        if (length == "hh") v = int8_t(v);
        Append(out, directive + "ll" + conv, v);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const uint64_t slot = args.NextU64();
        // Dropping the upper half matters for negative 32-bit values: a sign-extended -1 prints as
        // ffffffff with %x, not as sixteen digits.
        unsigned long long v = wide ? slot : uint32_t(slot);
        if (length == "h") v = uint16_t(v);
        if (length == "hh") v = uint8_t(v);
        Append(out, directive + "ll" + conv, v);
        break;
      }
      case 'c':
        if (length == "l") {
          // One UTF-16 unit can need up to three UTF-8 bytes, more than the host's %c can write,
          // so it goes out as a string.
          Append(out, directive + 's', Utf8FromUtf16(std::u16string(1, char16_t(args.NextU32()))).c_str());
        } else {
          Append(out, directive + 'c', int(uint8_t(args.NextU32())));
        }
        break;
      case 'p':
        // Eight upper-case hex digits as a minimum precision, so a width or the '-' flag still
        // applies to the whole field.
        Append(out, directive + (directive.find('.') == std::string::npos ? ".8X" : "X"), args.NextU32());
        break;
      case 's': {
        const uint32_t p = args.NextU32();
        // A null pointer still goes through the directive, so "%.3s" prints "(nu". Wide text is
        // converted first, which makes width and precision count UTF-8 bytes, not UTF-16 units.
        const std::string s = !p ? std::string("(null)")
                              : length == "l" ? Utf8FromUtf16(rex::LoadWString(base, p, kMaxStringArgument))
                                              : rex::LoadString(base, p, kMaxStringArgument);
        Append(out, directive + 's', s.c_str());
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        // The length modifier is left out of the directive, so %Lf and %lf are handled just like
        // %f.
        Append(out, directive + conv, args.NextDouble());
        break;
      case 'n': {
        const uint32_t p = args.NextU32();
        // The count goes into an object of the length modifier's size, nothing around it.
        if (p) {
          // Counts the bytes produced so far, after UTF-8 conversion. A null pointer uses up its
          // argument but stores nothing, and l, z and t take the 32-bit store.
          const uint64_t n = out.size();
          if (length == "hh") {
            rex::Store8(base, p, uint8_t(n));
          } else if (length == "h") {
            rex::Store16(base, p, uint16_t(n));
          } else if (wide) {
            rex::Store64(base, p, n);
          } else {
            rex::Store32(base, p, uint32_t(n));
          }
        }
        break;
      }
      default:
        *written = -1;
        return out;
    }
  }
  *written = int(out.size());
  return out;
}

}  // namespace guest
