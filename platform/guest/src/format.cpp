/*
 * Expands a guest printf-style format string into host text, taking argument values from a
 * VariadicArgs cursor. Plain characters are copied; each conversion is rebuilt as a host
 * specification and printed by Append through snprintf. Arguments are consumed strictly in format
 * order, a * width or precision before the value it applies to, so a skipped or extra read would
 * shift all later ones.
 */
#include <cstdio>
#include <string>

#include "guest/variadic.h"

namespace guest {
namespace {

constexpr size_t kMaxFormatLength = 64 * 1024;
constexpr size_t kMaxStringArgument = 64 * 1024;

template <typename T>
void Append(std::string& out, const std::string& spec, T value) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, spec.c_str(), value);
  if (n < 0) return;
  if (size_t(n) < sizeof buf) {
    out.append(buf, size_t(n));
    return;
  }
  // The first call returned the full length without the terminator: n = 600 needs 601 bytes here,
  // and 600 are appended.
  std::string big(size_t(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  out.append(big.data(), size_t(n));
}

}  // namespace

// On success *written is the length of the text; on a cut-off or unknown conversion it is -1 and
// the text built so far is still returned.
std::string FormatGuest(uint8_t* base, uint32_t format, VariadicArgs& args, int* written) {
  const std::string fmt = rex::LoadString(base, format, kMaxFormatLength);
  std::string out;
  *written = 0;
  for (size_t i = 0; i < fmt.size();) {
    if (fmt[i] != '%') {
      out.push_back(fmt[i++]);
      continue;
    }
    // One conversion: rebuild its specification for the host, taking * from the arguments.
    std::string spec = "%";
    size_t j = i + 1;
    while (j < fmt.size() && std::string_view("-+ #0").find(fmt[j]) != std::string_view::npos) spec += fmt[j++];
    auto number = [&] {
      if (j < fmt.size() && fmt[j] == '*') {
        // A negative width comes out right as text: -5 gives "%-5", the left-align flag with width
        // 5.
        spec += std::to_string(args.NextI32());
        ++j;
        return;
      }
      while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') spec += fmt[j++];
    };
    number();
    if (j < fmt.size() && fmt[j] == '.') {
      spec += fmt[j++];
      number();
    }
    // Kept out of spec, since the integer cases narrow the value themselves and always print it
    // with "ll".
    std::string length;
    while (j < fmt.size() && std::string_view("hljztL").find(fmt[j]) != std::string_view::npos) length += fmt[j++];
    if (j >= fmt.size()) {
      *written = -1;
      return out;
    }
    const char conv = fmt[j++];
    i = j;
    const bool wide = length == "ll" || length == "j" || length == "L";
    switch (conv) {
      case '%':
        out.push_back('%');
        break;
      case 'd':
      case 'i': {
        const uint64_t slot = args.NextU64();
        // A single l stays 32-bit: slot 0xFFFFFFFF prints as -1 under %ld, but 4294967295 under
        // %lld.
        long long v = wide ? (long long)int64_t(slot) : (long long)int32_t(uint32_t(slot));
        if (length == "h") v = int16_t(v);
        if (length == "hh") v = int8_t(v);
        Append(out, spec + "ll" + conv, v);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const uint64_t slot = args.NextU64();
        unsigned long long v = wide ? slot : uint32_t(slot);
        if (length == "h") v = uint16_t(v);
        if (length == "hh") v = uint8_t(v);
        Append(out, spec + "ll" + conv, v);
        break;
      }
      case 'c':
        Append(out, spec + 'c', int(uint8_t(args.NextU32())));
        break;
      case 'p':
        Append(out, spec + "08X", args.NextU32());
        break;
      case 's': {
        const uint32_t p = args.NextU32();
        const std::string s = p ? rex::LoadString(base, p, kMaxStringArgument) : std::string("(null)");
        Append(out, spec + 's', s.c_str());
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
        Append(out, spec + conv, args.NextDouble());
        break;
      case 'n': {
        const uint32_t p = args.NextU32();
        if (p) rex::Store32(base, p, uint32_t(out.size()));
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
