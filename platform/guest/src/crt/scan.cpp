// The run time's sscanf over guest texts and guest argument lists. The format is cut into pieces of
// one conversion each (with the literal text and white space before it); each piece runs through
// the host's own sscanf from where the last one stopped, with a %n of ours at its end that tells
// how far it read and whether it matched to its end. The results go to the guest's places in the
// sizes the guest's length modifiers give (32-bit long, double for long double).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "guest/crt.h"
#include "guest/variadic.h"
#include "rex/guest_access.h"

namespace guest {
namespace {

constexpr size_t kMaxFormatLength = 64 * 1024;

struct Piece {
  std::string prefix;  // literal text and white space before the conversion
  std::string flags;   // '*' and the width, as written
  std::string length;  // length modifier
  std::string set;     // a scan set's text, brackets included
  char conversion = 0;  // 0: trailing literal text only
  bool suppressed = false;
};

// Cuts off the next piece; false when the format is malformed at its end.
bool NextPiece(const std::string& fmt, size_t& i, Piece* p) {
  *p = Piece{};
  while (i < fmt.size()) {
    if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == '%') {
      p->prefix += "%%";
      i += 2;
      continue;
    }
    if (fmt[i] == '%') break;
    p->prefix += fmt[i++];
  }
  if (i >= fmt.size()) return true;
  ++i;  // '%'
  if (i < fmt.size() && fmt[i] == '*') {
    p->suppressed = true;
    p->flags += fmt[i++];
  }
  while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') p->flags += fmt[i++];
  while (i < fmt.size() && std::string_view("hljztLq").find(fmt[i]) != std::string_view::npos) p->length += fmt[i++];
  if (i >= fmt.size()) return false;
  p->conversion = fmt[i++];
  if (p->conversion == '[') {
    p->set.push_back('[');
    if (i < fmt.size() && fmt[i] == '^') p->set += fmt[i++];
    if (i < fmt.size() && fmt[i] == ']') p->set += fmt[i++];
    while (i < fmt.size() && fmt[i] != ']') p->set += fmt[i++];
    if (i >= fmt.size()) return false;
    p->set += fmt[i++];
  }
  return true;
}

// Size in guest memory of an integer conversion's object.
uint32_t IntegerSize(const std::string& length) {
  if (length == "hh") return 1;
  if (length == "h") return 2;
  if (length == "ll" || length == "j" || length == "L" || length == "q") return 8;
  return 4;  // none, l (32-bit long), z, t
}

void StoreInteger(uint8_t* base, uint32_t where, uint32_t size, uint64_t v) {
  switch (size) {
    case 1: rex::Store8(base, where, uint8_t(v)); break;
    case 2: rex::Store16(base, where, uint16_t(v)); break;
    case 8: rex::Store64(base, where, v); break;
    default: rex::Store32(base, where, uint32_t(v)); break;
  }
}

}  // namespace

int ScanGuest(uint8_t* base, uint32_t text, uint32_t format, VariadicArgs& args) {
  const std::string in = rex::LoadString(base, text, kMaxGuestText);
  const std::string fmt = rex::LoadString(base, format, kMaxFormatLength);
  size_t pos = 0, i = 0;
  int count = 0;
  std::vector<char> buffer;
  while (i < fmt.size()) {
    Piece p;
    if (!NextPiece(fmt, i, &p)) break;
    const char* at = in.c_str() + pos;
    int consumed = -1, r = 0;
    const std::string head = p.prefix + "%" + p.flags;
    switch (p.conversion) {
      case 0:
        r = std::sscanf(at, (p.prefix + "%n").c_str(), &consumed);
        break;
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'p': {
        const char host = p.conversion == 'p' ? 'x' : p.conversion;
        unsigned long long v = 0;
        if (p.suppressed) {
          r = std::sscanf(at, (head + "ll" + host + "%n").c_str(), &consumed);
        } else {
          r = std::sscanf(at, (head + "ll" + host + "%n").c_str(), &v, &consumed);
          if (r == 1) StoreInteger(base, args.NextU32(), p.conversion == 'p' ? 4 : IntegerSize(p.length), v);
        }
        break;
      }
      case 'f': case 'e': case 'g': case 'a': case 'F': case 'E': case 'G': case 'A': {
        const bool wide = p.length == "l" || p.length == "L" || p.length == "ll";
        double d = 0;
        float f = 0;
        if (p.suppressed) {
          r = std::sscanf(at, (head + p.conversion + "%n").c_str(), &consumed);
        } else if (wide) {
          r = std::sscanf(at, (head + "l" + p.conversion + "%n").c_str(), &d, &consumed);
          if (r == 1) rex::StoreF64(base, args.NextU32(), d);
        } else {
          r = std::sscanf(at, (head + p.conversion + "%n").c_str(), &f, &consumed);
          if (r == 1) rex::StoreF32(base, args.NextU32(), f);
        }
        break;
      }
      case 's': case 'c': case '[': {
        if (!p.length.empty()) return count;  // wide characters are not taken
        const std::string conv = p.conversion == '[' ? p.set : std::string(1, p.conversion);
        if (p.suppressed) {
          r = std::sscanf(at, (head + conv + "%n").c_str(), &consumed);
          break;
        }
        // The host may store as many bytes as the width allows (and a terminator), whatever the
        // text holds, so the buffer takes that many. A width past the rest of the text reads what a
        // width of one more than the rest does, and is cut to that.
        const size_t rest = in.size() - pos;
        size_t width = 0;
        for (const char digit : p.flags) width = std::min(width * 10 + size_t(digit - '0'), rest + 1);
        const std::string flags = width ? std::to_string(width) : p.flags;
        buffer.assign(std::max(rest, width) + 2, '\0');
        // The field starts after the white space that %s skips (%c and scan sets skip none); its
        // bytes are then copied.
        int start = 0;
        const char* skip = p.conversion == 's' ? " " : "";
        r = std::sscanf(at, (p.prefix + skip + "%n%" + flags + conv + "%n").c_str(), &start, buffer.data(), &consumed);
        if (r == 1) {
          const uint32_t where = args.NextU32();
          const uint32_t n = uint32_t(consumed - start);
          rex::CopyToGuest(base, where, buffer.data(), n);
          if (p.conversion != 'c') rex::Store8(base, where + n, 0);
        }
        break;
      }
      case 'n': {
        int here = 0;
        r = std::sscanf(at, (p.prefix + "%n%n").c_str(), &here, &consumed);
        if (consumed >= 0 && !p.suppressed) {
          const uint32_t where = args.NextU32();
          if (where) StoreInteger(base, where, IntegerSize(p.length), uint64_t(int64_t(pos + size_t(here))));
        }
        break;
      }
      default:
        return count;
    }
    if (p.conversion != 'n' && p.conversion != 0 && !p.suppressed && r == 1) ++count;
    if (consumed < 0) return count == 0 && r == EOF ? -1 : count;
    pos += size_t(consumed);
  }
  return count;
}

}  // namespace guest
