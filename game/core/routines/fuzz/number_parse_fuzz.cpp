// The game's number parsers over character ranges the input chooses, through the dispatcher as the
// game calls them: the stop position stays within the range, the 16-bit twins read exactly what the
// 8-bit ones read, and beside glibc (strtoll, strtoull, strtod, strtof) the values and stop
// positions agree wherever the parsers' rules do.

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/core/addresses.h"
#include "guest/imports.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

using rex::fuzzing::Harness;

constexpr uint32_t kERange = 34;

struct Parsed {
  uint64_t value;
  double real;
  uint32_t stop;  // characters consumed
  bool erange;
};

class Parser {
 public:
  Parser(Harness& h, const std::string& text) : h_(h), text_(text) {
    narrow_ = h.guarded().Place(text);
    std::string wide;
    for (char c : text) wide += {'\0', c};  // big-endian 16-bit units of the same values
    wide_ = h.guarded().Place(wide);
    end_ref_ = h.guarded().Allocate(4);
    ctx_ = h.Context();
    errno_ = uint32_t(h.Call(ctx_, guest::kErrnoAddress, {}));
  }
  Parsed Run(uint32_t fn, bool wide, bool real, int32_t radix = 10) {
    const uint32_t first = wide ? wide_ : narrow_;
    const uint32_t step = wide ? 2 : 1;
    rex::Store32(h_.base(), end_ref_, first + uint32_t(text_.size()) * step);
    rex::Store32(h_.base(), errno_, 0);
    Parsed p{};
    p.value = h_.Call(ctx_, fn, {first, end_ref_, uint64_t(int64_t(radix))});
    p.real = ctx_.f1;
    const uint32_t stop = rex::Load32(h_.base(), end_ref_);
    FUZZ_CHECK(stop >= first && stop <= first + uint32_t(text_.size()) * step);
    FUZZ_CHECK((stop - first) % step == 0);
    p.stop = (stop - first) / step;
    p.erange = rex::Load32(h_.base(), errno_) == kERange;
    (void)real;
    return p;
  }

 private:
  Harness& h_;
  const std::string& text_;
  uint32_t narrow_ = 0, wide_ = 0, end_ref_ = 0, errno_ = 0;
  PPCContext ctx_;
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The decimal number glibc read: its digits, those after the point, and the written exponent. The
// parsers agree with glibc bit for bit where the digits form an exact integer (at most 15 of them
// for doubles, 7 for singles) and the power of ten that scales it is exact (10^22, 10^10): one
// correctly rounded multiplication or division, as glibc's result is correctly rounded.
struct Decimal {
  int digits = 0, fraction = 0;
  long exponent = 0;
};
bool ReadDecimal(const std::string& text, size_t begin, size_t end, Decimal* out) {
  size_t i = begin;
  while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
  bool point = false;
  for (; i < end && (std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] == '.' && !point)); ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    ++out->digits;
    out->fraction += point;
  }
  if (out->digits == 0) return false;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    const std::string written = text.substr(i + 1, end - i - 1);
    if (written.size() > 6) return false;
    out->exponent = std::strtol(written.c_str(), nullptr, 10);
    i = end;
  }
  return i == end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = Harness::Get();
  FuzzedDataProvider input(data, size);
  const int32_t radix = input.ConsumeIntegralInRange<int32_t>(-1, 37);
  const std::string text = input.ConsumeRemainingBytesAsString();
  Parser parser(h, text);
  const bool terminated = text.find('\0') == std::string::npos;
  // The one place where the range rules differ from glibc's: a range ending right after "0x".
  auto ends_in_prefix = [&](size_t stop) {
    return stop >= 1 && stop < text.size() && text[stop - 1] == '0' && (text[stop] == 'x' || text[stop] == 'X');
  };

  struct Twin {
    uint32_t narrow, wide;
    bool real;
  };
  for (const Twin t : {Twin{game::cr::kStrToInt32, game::cr::kWStrToInt32, false},
                       Twin{game::cr::kStrToUInt32, game::cr::kWStrToUInt32, false},
                       Twin{game::cr::kStrToInt64, game::cr::kWStrToInt64, false},
                       Twin{game::cr::kStrToUInt64, game::cr::kWStrToUInt64, false},
                       Twin{game::cr::kStrToDouble, game::cr::kWStrToDouble, true},
                       Twin{game::cr::kStrToFloat, game::cr::kWStrToFloat, true}}) {
    const Parsed n = parser.Run(t.narrow, false, t.real, radix);
    const Parsed w = parser.Run(t.wide, true, t.real, radix);
    FUZZ_CHECK(n.stop == w.stop && n.erange == w.erange);
    FUZZ_CHECK(t.real ? SameBits(n.real, w.real) : n.value == w.value);
  }

  if (!terminated) {
    h.EndInput();
    return 0;
  }
  const bool valid_radix = radix == 0 || (radix >= 2 && radix <= 36);
  if (valid_radix) {
    errno = 0;
    char* end = nullptr;
    const long long ll = std::strtoll(text.c_str(), &end, radix);
    const bool ll_erange = errno == ERANGE;
    const size_t ll_stop = size_t(end - text.c_str());
    if (!ends_in_prefix(ll_stop)) {
      const Parsed p = parser.Run(game::cr::kStrToInt64, false, false, radix);
      FUZZ_CHECK(int64_t(p.value) == ll && p.stop == ll_stop && p.erange == ll_erange);
      // StrToInt32 is strtoll clamped to 32 bits.
      const Parsed p32 = parser.Run(game::cr::kStrToInt32, false, false, radix);
      const long long clamped = ll < INT32_MIN ? INT32_MIN : ll > INT32_MAX ? INT32_MAX : ll;
      FUZZ_CHECK(int32_t(p32.value) == clamped && p32.stop == ll_stop);
      FUZZ_CHECK(p32.erange == (ll_erange || ll != clamped));
    }
    errno = 0;
    const unsigned long long ull = std::strtoull(text.c_str(), &end, radix);
    // A minus sign with overflow differs (0 here, the largest value in glibc): compared without one.
    if (errno == 0 && !ends_in_prefix(size_t(end - text.c_str())) && text.find('-') == std::string::npos) {
      const Parsed p = parser.Run(game::cr::kStrToUInt64, false, false, radix);
      FUZZ_CHECK(p.value == ull && p.stop == size_t(end - text.c_str()) && !p.erange);
    }
  }

  // Reals: no hexadecimal forms here, and a point before "inf" or "nan" counts only here.
  size_t lead = 0;
  while (lead < text.size() && std::isspace(static_cast<unsigned char>(text[lead]))) ++lead;
  if (lead < text.size() && (text[lead] == '+' || text[lead] == '-')) ++lead;
  const bool point_word = lead + 1 < text.size() && text[lead] == '.' &&
                          std::isalpha(static_cast<unsigned char>(text[lead + 1]));
  if (text.find_first_of("xX") == std::string::npos && !point_word) {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    const size_t d_stop = size_t(end - text.c_str());
    const Parsed p = parser.Run(game::cr::kStrToDouble, false, true);
    FUZZ_CHECK(p.stop == d_stop);
    const float f = std::strtof(text.c_str(), &end);
    const Parsed q = parser.Run(game::cr::kStrToFloat, false, true);
    FUZZ_CHECK(q.stop == size_t(end - text.c_str()));
    Decimal number;
    if (ReadDecimal(text, 0, d_stop, &number)) {
      const long scale = number.exponent - number.fraction;
      if (number.digits <= 15 && scale >= -22 && scale <= 22) FUZZ_CHECK(SameBits(p.real, d));
      if (number.digits <= 7 && scale >= -10 && scale <= 10) FUZZ_CHECK(SameBits(double(float(q.real)), double(f)));
    }
  }
  h.EndInput();
  return 0;
}
