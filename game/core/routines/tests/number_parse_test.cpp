// The range parsers against glibc's strtoll/strtoull/strtod/strtof where their rules agree, and the
// places where they deliberately differ.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "core_test.h"

namespace game::core::testing {
namespace {

class ParseTest : public CoreTest {
 protected:
  struct Parsed {
    uint64_t value;
    double real;
    int64_t stop;  // characters consumed
  };
  // Parses `text` laid as 8-bit or 16-bit units; length -1 means the end lies one element before
  // the start (the parser stops at the text's own end).
  Parsed Parse(uint32_t fn, const std::string& text, bool wide = false, int64_t length = -2, int radix = 10,
               bool real = false) {
    const uint32_t first = wide ? WText(std::u16string(text.begin(), text.end())) : Text(text);
    const uint32_t step = wide ? 2 : 1;
    const uint32_t ref = Scratch(4);
    if (length == -2) length = int64_t(text.size());
    rex::Store32(base(), ref, uint32_t(first + length * step));
    if (real) Call(fn, {first, ref});
    else Call(fn, {first, ref, uint64_t(int64_t(radix))});
    return {Result(), ctx.f1, int64_t(rex::Load32(base(), ref) - first) / step};
  }
};

TEST_F(ParseTest, IntegerCasesAndRangeErrors) {
  struct Case {
    uint32_t fn;
    const char* text;
    int radix;
    uint64_t value;
    int64_t stop;
    bool erange;
  };
  const Case cases[] = {
      {addr::kStrToInt32, "  -12abc", 10, uint64_t(-12), 5, false},
      {addr::kStrToInt32, "0x1A", 0, 26, 4, false},
      {addr::kStrToInt32, "0x1A", 16, 26, 4, false},
      {addr::kStrToInt32, "0x1A", 10, 0, 1, false},
      {addr::kStrToInt32, "017", 0, 15, 3, false},
      {addr::kStrToInt32, "0x", 16, 0, 0, false},        // the range ends right after "0x"
      {addr::kStrToInt32, "0xg", 16, 0, 1, false},       // stop at the 'x'
      {addr::kStrToInt32, "2147483647", 10, 2147483647, 10, false},
      {addr::kStrToInt32, "2147483648", 10, 2147483647, 10, true},
      {addr::kStrToInt32, "-2147483648", 10, uint64_t(INT32_MIN), 11, false},
      {addr::kStrToInt32, "-2147483649", 10, uint64_t(INT32_MIN), 11, true},
      {addr::kStrToUInt32, "-1", 10, 0xFFFFFFFF, 2, false},
      {addr::kStrToUInt32, "4294967296", 10, 0xFFFFFFFF, 10, true},
      {addr::kStrToUInt32, "-4294967296", 10, 0, 11, true},
      {addr::kStrToUInt64, "-18446744073709551616", 10, 0, 21, true},
      {addr::kStrToInt64, "-9223372036854775809", 10, uint64_t(INT64_MIN), 20, true},
      {addr::kStrToInt32, "", 10, 0, 0, false},
      {addr::kStrToInt32, "   ", 10, 0, 0, false},
      {addr::kStrToInt32, "+", 10, 0, 0, false},
      {addr::kStrToInt32, "-", 10, 0, 0, false},
      {addr::kStrToInt32, "zz", 36, 1295, 2, false},
      {addr::kStrToInt32, "12", 1, 0, 0, false},         // bases outside 2-36 convert nothing
      {addr::kStrToInt32, "12", 37, 0, 0, false},
      {addr::kStrToInt32, "12", -5, 0, 0, false},
  };
  for (bool wide : {false, true}) {
    for (const Case& c : cases) {
      SetErrno(0);
      uint32_t wfn = c.fn;
      if (wide) {
        wfn = c.fn == addr::kStrToInt32    ? addr::kWStrToInt32
              : c.fn == addr::kStrToUInt32 ? addr::kWStrToUInt32
              : c.fn == addr::kStrToInt64  ? addr::kWStrToInt64
                                           : addr::kWStrToUInt64;
      }
      const Parsed p = Parse(wfn, c.text, wide, -2, c.radix);
      const uint64_t want = (c.fn == addr::kStrToInt32 || c.fn == addr::kStrToUInt32)
                                ? (c.fn == addr::kStrToInt32 ? uint64_t(int64_t(int32_t(c.value))) : c.value)
                                : c.value;
      EXPECT_EQ(c.fn == addr::kStrToUInt32 ? uint32_t(p.value) : p.value, want) << c.text << " wide=" << wide;
      EXPECT_EQ(p.stop, c.stop) << c.text << " wide=" << wide;
      EXPECT_EQ(Errno(), c.erange ? 34u : 0u) << c.text << " wide=" << wide;
    }
  }
  // Without a length the parse stops at the text's own end.
  EXPECT_EQ(Parse(addr::kStrToInt32, "123", false, -1).value, 123u);
  EXPECT_EQ(Parse(addr::kWStrToInt32, "-77", true, -1).value, uint64_t(-77));
  // A 16-bit unit of 0x100 or above is never a digit or white space.
  const uint32_t w = WText(u"12\u0131");
  const uint32_t ref = Scratch(4);
  rex::Store32(base(), ref, w + 6);
  Call(addr::kWStrToInt32, {w, ref, 10});
  EXPECT_EQ(Result(), 12u);
  EXPECT_EQ(rex::Load32(base(), ref), w + 4);
}

TEST_F(ParseTest, IntegersMatchGlibc) {
  std::mt19937_64 rng(2024);
  const char* alphabet = "0123456789abcdefABCDEFxX+- \tz";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int k = int(rng() % 24); k > 0; --k) text.push_back(alphabet[rng() % 29]);
    if (rng() % 3 == 0) text = std::to_string(int64_t(rng())) + "q";
    const int radix = std::array{0, 8, 10, 16, 36}[rng() % 5];
    // Where the rules differ: a range ending right after "0x", a minus sign with overflow in the
    // unsigned parsers.
    errno = 0;
    char* end = nullptr;
    const long long ll = std::strtoll(text.c_str(), &end, radix);
    const bool ll_erange = errno == ERANGE;
    const int64_t glibc_stop = end - text.c_str();
    SetErrno(0);
    const Parsed p = Parse(addr::kStrToInt64, text, false, -1, radix);
    if (glibc_stop >= 2 && (text[glibc_stop - 1] == '0') && (text[glibc_stop] == 'x' || text[glibc_stop] == 'X')) {
      continue;  // "0x" with no hex digit after it: here the stop is at the 'x' only when it is not the end
    }
    EXPECT_EQ(int64_t(p.value), ll) << text << " base " << radix;
    EXPECT_EQ(p.stop, glibc_stop) << text << " base " << radix;
    EXPECT_EQ(Errno() == 34, ll_erange) << text;
    // StrToInt32 is strtoll clamped to 32 bits.
    SetErrno(0);
    const Parsed p32 = Parse(addr::kStrToInt32, text, false, -1, radix);
    const long long clamped = ll_erange ? (ll < 0 ? INT32_MIN : INT32_MAX) : std::clamp<long long>(ll, INT32_MIN, INT32_MAX);
    EXPECT_EQ(int32_t(p32.value), clamped) << text << " base " << radix;
    EXPECT_EQ(Errno() == 34, ll_erange || ll != clamped) << text;
    // The 16-bit twin gives the same.
    const Parsed pw = Parse(addr::kWStrToInt64, text, true, -1, radix);
    EXPECT_EQ(pw.value, p.value);
    EXPECT_EQ(pw.stop, p.stop);
  }
}

TEST_F(ParseTest, RealCases) {
  struct Case {
    const char* text;
    double value;
    int64_t stop;
    bool erange;
  };
  const Case cases[] = {
      {"1.5", 1.5, 3, false},     {".5", 0.5, 2, false},       {"5.", 5.0, 2, false},
      {".", 0.0, 0, false},       {"1.2.3", 1.2, 3, false},    {"-0", -0.0, 2, false},
      {"1e5", 1e5, 3, false},     {"1e", 1.0, 1, false},       {"1e+", 1.0, 1, false},
      {"1E-2", 0.01, 4, false},   {"inf", INFINITY, 3, false}, {"-INF", -INFINITY, 4, false},
      {"Infinity", INFINITY, 8, false}, {"infin", INFINITY, 3, false}, {".inf", INFINITY, 4, false},
      {"1e400", INFINITY, 5, true}, {"-1e400", -INFINITY, 6, true}, {"1e-400", 0.0, 6, true},
      {"-1e-400", 0.0, 7, true},  // underflow gives +0.0
      {"4e-320", 0.0, 6, true},   // no subnormal results
      {"0e500", 0.0, 5, false},   {"-0e-500", -0.0, 7, false},
      {"0x1p3", 0.0, 1, false},   // no hexadecimal floats
      {"1e99999999999", INFINITY, 13, true},
      {"", 0.0, 0, false},        {"  -", 0.0, 0, false},      {"+x", 0.0, 0, false},
  };
  for (bool wide : {false, true}) {
    for (const Case& c : cases) {
      SetErrno(0);
      const Parsed p = Parse(wide ? addr::kWStrToDouble : addr::kStrToDouble, c.text, wide, -2, 0, true);
      EXPECT_EQ(std::bit_cast<uint64_t>(p.real), std::bit_cast<uint64_t>(c.value)) << c.text << " wide=" << wide;
      EXPECT_EQ(p.stop, c.stop) << c.text;
      EXPECT_EQ(Errno(), c.erange ? 34u : 0u) << c.text;
    }
  }
  for (const char* text : {"nan", "-NaN", "nan(abc_12)", "nan(abc", "nan(a b)"}) {
    const Parsed p = Parse(addr::kStrToDouble, text, false, -2, 0, true);
    EXPECT_EQ(std::bit_cast<uint64_t>(p.real), 0x7FF8000000000000ull) << text;  // the sign is not applied
    const std::string t = text;
    const int64_t want = t == "nan(abc_12)" ? 11 : t.find('(') != std::string::npos ? 3 : int64_t(t.size());
    EXPECT_EQ(p.stop, want) << text;
  }
  // Digits past the accumulation cap keep the magnitude before the point and are dropped after it.
  EXPECT_EQ(Parse(addr::kStrToDouble, "1" + std::string(40, '0'), false, -2, 0, true).real, 1e40);
  EXPECT_EQ(Parse(addr::kStrToDouble, "0.1234567890123456789999", false, -2, 0, true).real, 0.1234567890123456);
  // Single precision.
  SetErrno(0);
  EXPECT_EQ(float(Parse(addr::kStrToFloat, "1e39", false, -2, 0, true).real), INFINITY);
  EXPECT_EQ(Errno(), 34u);
  EXPECT_EQ(float(Parse(addr::kStrToFloat, "1.5", false, -2, 0, true).real), 1.5f);
}

TEST_F(ParseTest, RealsMatchGlibcBitForBit) {
  // Up to 15 significant digits with an effective decimal exponent in [-22, 22] (doubles), up to 7
  // digits in [-10, 10] (singles): one correctly rounded scaling, as glibc gives.
  std::mt19937_64 rng(8);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    const bool single = i % 2;
    const int digits = 1 + int(rng() % (single ? 7 : 15));
    std::string mantissa;
    for (int k = 0; k < digits; ++k) mantissa.push_back(char('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10)));
    const int limit = single ? 10 : 22;
    const int point = int(rng() % uint64_t(digits + 1));
    const int effective = -(digits - point) + int(rng() % uint64_t(2 * limit + 1)) - limit;
    // effective exponent of the integer formed by the digits
    const int exp10 = effective + (digits - point);
    if (effective < -limit || effective > limit) continue;
    ++checked;
    std::string text = (rng() % 2 ? "-" : "") + mantissa.substr(0, size_t(point)) + "." + mantissa.substr(size_t(point));
    if (exp10 != 0) text += "e" + std::to_string(exp10);
    if (single) {
      const float want = std::strtof(text.c_str(), nullptr);
      EXPECT_EQ(std::bit_cast<uint32_t>(float(Parse(addr::kStrToFloat, text, false, -1, 0, true).real)),
                std::bit_cast<uint32_t>(want)) << text;
      EXPECT_EQ(std::bit_cast<uint32_t>(float(Parse(addr::kWStrToFloat, text, true, -1, 0, true).real)),
                std::bit_cast<uint32_t>(want)) << text;
    } else {
      const double want = std::strtod(text.c_str(), nullptr);
      EXPECT_EQ(std::bit_cast<uint64_t>(Parse(addr::kStrToDouble, text, false, -1, 0, true).real),
                std::bit_cast<uint64_t>(want)) << text;
    }
  }
  EXPECT_GT(checked, 8000);
}

TEST_F(ParseTest, FrontEndsAndFoldedComparisons) {
  Call(addr::kCStrToUInt32, {Text("0x7FFFFFFF"), 0});
  EXPECT_EQ(Result(), 0x7FFFFFFFu);
  const uint32_t s = Scratch(24);
  rex::Store32(base(), s + 20, 15);
  rex::Store32(base(), s + 16, 3);
  rex::StoreString(base(), s, "-42");
  Call(addr::kStringToInt32, {s, 10});
  EXPECT_EQ(int32_t(Result()), -42);

  struct Case {
    const char* a;
    const char* b;
    int32_t want;
  };
  for (const Case& c : {Case{"ABC", "abcd", -1}, {"", "", 0}, {"abd", "ABC", 1}, {"Inf", "inF", 0}, {"a", "b", -1}}) {
    const std::string a = c.a, b = c.b;
    Call(addr::kStringCompareRangesMapped, {Text(a), a.size(), Text(b), b.size()});
    EXPECT_EQ(int32_t(Result()), c.want) << a << " " << b;
    Call(addr::kWideCompareRangesMapped, {WText(std::u16string(a.begin(), a.end())), a.size(),
                                          WText(std::u16string(b.begin(), b.end())), b.size()});
    EXPECT_EQ(int32_t(Result()), c.want) << a << " " << b;
  }
  Call(addr::kWideCompareRangesMapped, {WText(u"\u0141"), 1, WText(u"A"), 1});
  EXPECT_EQ(Result(), 0u);  // compared by their low bytes only
}

}  // namespace
}  // namespace game::core::testing
