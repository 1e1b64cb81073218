// The formatter against glibc's snprintf on large random sets of values and conversion specs, and
// each place where it deliberately prints differently, on its own.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "core_test.h"

namespace game::core::testing {
namespace {

class FormatTest : public CoreTest {
 protected:
  struct Out {
    int32_t n;
    std::string text;
  };
  // FormatStringV into a buffer of `size` bytes (guarded behind its end).
  Out Format(const std::string& format, const std::vector<uint64_t>& slots, uint32_t size = 4096) {
    const uint32_t buf = Scratch(size + 64);
    rex::FillGuest(base(), buf, 0xAA, size + 64);
    Call(addr::kFormatStringV, {buf, size, Text(format), ArgList(slots)});
    Out r{int32_t(Result()), size ? ReadString(buf, size) : ""};
    for (uint32_t k = size; k < size + 64; ++k) EXPECT_EQ(rex::Load8(base(), buf + k), 0xAA) << "written past the end";
    return r;
  }
  std::string F(const std::string& format, const std::vector<uint64_t>& slots = {}) { return Format(format, slots).text; }
};

template <typename... A>
std::string Glibc(const char* format, A... args) {
  char buf[2048];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

TEST_F(FormatTest, TableOfDefinedOutputs) {
  struct Case {
    const char* format;
    std::vector<uint64_t> args;
    const char* want;
  };
  const Case cases[] = {
      {"%.3d", {uint64_t(-5)}, "-05"},          // the sign counts towards the precision
      {"%5.3d", {uint64_t(-5)}, "  -05"},
      {"%05.3d", {5}, "00005"},                 // the zero flag works together with a precision
      {"%.0d", {0}, ""},
      {"%+.0d", {0}, "+"},
      {"%+u", {5}, "5"},
      {"% u", {5}, "5"},
      {"%#x", {255}, "ff"},                     // no base prefix
      {"%X", {255}, "FF"},
      {"%p", {0x1234}, "1234"},
      {"%hhd", {255}, "-1"},
      {"%hhu", {511}, "255"},
      {"%zd", {uint64_t(-1)}, "4294967295"},
      {"%td", {uint64_t(-1)}, "-1"},
      {"%tu", {uint64_t(-1)}, "18446744073709551615"},
      {"%5%", {}, "    %"},
      {"%-3%", {}, "%  "},
      {"%.0%", {}, ""},
      {"%c", {0}, ""},
      {"%5y", {}, "y"},
      {"%I64d", {}, "I64d"},
      {"%.0f", {D(2.7)}, "2"},                  // precision 0 truncates
      {"%.0f", {D(-2.7)}, "-2"},
      {"%f", {D(1.5)}, "1.500000"},
      {"%#.0f", {D(5.0)}, "5."},
      {"%5.1f", {D(-0.0)}, "  0.0"},
      {"%+f", {D(0.5)}, "+0.500000"},
      {"%e", {D(0.0)}, "0.000000e+00"},
      {"%.0e", {D(5.0)}, "5e+00"},
      {"%E", {D(2500.0)}, "2.500000E+03"},
      {"%g", {D(1234567.0)}, "1.234567e+06"},   // precision counts digits after the point
      {"%g", {D(100000.0)}, "100000"},
      {"%g", {D(2000000.0)}, "2e+06"},
      {"%g", {D(0.5)}, "0.5"},
      {"%g", {D(0.0)}, "0"},
      {"%#g", {D(5.0)}, "5.000000"},
      {"%a", {D(1.0)}, "1.000000"},             // no hexadecimal floats
      {"%.2f", {D(0.125)}, "0.13"},             // half up on the next digit
      {"%e", {D(1e100)}, "1.000000e+100"},      // all exponent digits
      {"%f", {D(INFINITY)}, "inf"},
      {"%+F", {D(INFINITY)}, "INF"},            // no '+' for non-finite values
      {"%f", {D(-INFINITY)}, "-inf"},
      {"%f", {D(-NAN)}, "nan"},                 // NaN never shows a sign
      {"%-6f|", {D(INFINITY)}, "inf   |"},
      {"%06f", {D(INFINITY)}, "   inf"},        // the zero flag does not apply
      {"%*d", {uint64_t(-5), 1}, "1"},          // a negative '*' width neither pads nor justifies
      {"%.*d", {uint64_t(-1), 7}, "7"},         // a negative '*' precision counts as absent
      {"%lld,%d", {uint64_t(-2), 9}, "-2,9"},   // 64-bit arguments take one whole slot
      {"%llx %llu", {0xFFFFFFFFFFull, 18446744073709551615ull}, "ffffffffff 18446744073709551615"},
      {"%s", {0}, "(null)"},
      {"%ls", {0}, "(null)"},
      {"%lc", {0x20AC}, "\xE2\x82\xAC"},
      {"abc%", {}, "abc"},                      // a format ending inside a conversion ends the output
      {"ab%-", {}, "ab"},
      {"ab%5", {}, "ab"},
      {"ab%ll", {}, "ab"},
      {"ab%.", {}, "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(F(c.format, c.args), c.want) << c.format;
}

TEST_F(FormatTest, BoundedOutputReportsTheFullLength) {
  Out r = Format("abcdef", {}, 4);
  EXPECT_EQ(r.n, 6);
  EXPECT_EQ(r.text, "abc");
  r = Format("abcdef", {}, 0);
  EXPECT_EQ(r.n, 6);
  r = Format("abcdef", {}, 1);
  EXPECT_EQ(r.n, 6);
  EXPECT_EQ(r.text, "");
  r = Format("%10d|%s", {42, Text("tail")}, 8);
  EXPECT_EQ(r.n, 15);
  EXPECT_EQ(r.text, "       ");

  // %n stores the count so far, also beyond the buffer, in the size its modifier gives.
  const uint32_t cell = Alloc(16);
  rex::Store64(base(), cell, ~0ull);
  r = Format("abc%n", {cell}, 2);
  EXPECT_EQ(rex::Load32(base(), cell), 3u);
  rex::Store64(base(), cell, ~0ull);
  Format("abcde%hhn", {cell});
  EXPECT_EQ(rex::Load8(base(), cell), 5u);
  EXPECT_EQ(rex::Load8(base(), cell + 1), 0xFFu);
  Format("ab%lln", {cell});
  EXPECT_EQ(rex::Load64(base(), cell), 2u);
  EXPECT_EQ(F("x%ny", {0}), "xy");  // a null address stores nothing

  // FormatString and StringFormatShort gather their arguments from registers and the stack.
  const uint32_t buf = Alloc(64);
  CallSlots(addr::kFormatString, {buf, 64, Text("%d %d %d %d %d %d %d"), 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(ReadString(buf), "1 2 3 4 5 6 7");
  EXPECT_EQ(Result(), 13u);
  const uint32_t str = Alloc(24);
  CallSlots(addr::kStringFormatShort, {str, Text("%s=%.2f"), Text("pi"), D(3.14159)});
  EXPECT_EQ(GuestStringText(str), "pi=3.14");
  CallSlots(addr::kStringFormatShort, {str, Text("%300d"), 7});
  EXPECT_EQ(GuestStringText(str).size(), 255u);
}

TEST_F(FormatTest, TextIsCutAtWholeUtf8CharactersAndInvalidTextFailsTheCall) {
  EXPECT_EQ(F("%.2s", {Text("\xE2\x82\xAC")}), "");
  EXPECT_EQ(F("%.4s|", {Text("a\xC3\xA9\xE2\x82\xAC")}), "a\xC3\xA9|");
  EXPECT_EQ(F("%.2ls", {WText(u"\u20AC")}), "");
  EXPECT_EQ(F("%ls", {WText(u"h\u00E9\u20AC")}), "h\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(F("%6ls|", {WText(u"\u00E9")}), "    \xC3\xA9|");
  // A surrogate unit is written as its own three-byte sequence.
  EXPECT_EQ(F("%ls", {WText(u"\xD83D")}), "\xED\xA0\xBD");

  const uint32_t buf = Alloc(32);
  const uint32_t limit = Alloc(4);
  rex::Store32(base(), limit, 31);
  Call(addr::kFormatStringCore, {buf, limit, Text("ab%scd"), ArgList({Text("x\xFFy")})});
  EXPECT_EQ(int32_t(Result()), -1);
  EXPECT_EQ(rex::Load32(base(), limit), 2u);
  EXPECT_EQ(ReadBytes(buf, 2), "ab");
  Out r = Format("ab%cd", {0xE9});
  EXPECT_EQ(r.n, -1);
  EXPECT_EQ(r.text, "ab");  // FormatStringV terminates after what was written
}

TEST_F(FormatTest, IntegersMatchGlibc) {
  std::mt19937_64 rng(12345);
  const char* letters = "diuoxX";
  const char* mods[] = {"", "hh", "h", "l", "ll", "j", "z", "t"};
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    const char letter = letters[rng() % 6];
    const std::string mod = mods[rng() % 8];
    const bool is_signed = letter == 'd' || letter == 'i';
    std::string flags;
    for (char f : {'-', '+', ' ', '0'})
      if (rng() % 4 == 0) flags += f;
    const int width = rng() % 3 ? -1 : int(rng() % 25);
    const int precision = rng() % 3 ? -1 : int(rng() % 22);
    uint64_t raw = rng();
    if (rng() % 4 == 0) raw = rng() % 200 - 100;
    // Where C differs: a precision with a sign character, and the zero flag with a precision.
    if (precision >= 0 && flags.find('0') != std::string::npos) continue;
    if (mod == "z" && is_signed) continue;  // z is zero-extended even for d
    std::string spec = "%" + flags + (width >= 0 ? std::to_string(width) : "") +
                       (precision >= 0 ? "." + std::to_string(precision) : "") + mod + letter;
    std::string want;
    const uint32_t low = uint32_t(raw);
    bool negative = false;
    if (mod == "ll" || mod == "j") {
      want = Glibc(spec.c_str(), (long long)raw);
      negative = is_signed && int64_t(raw) < 0;
    } else if (mod == "l" || mod == "t" || mod == "z") {
      const long v = mod == "z" ? long(low) : is_signed || mod == "t" ? long(int32_t(low)) : long(low);
      want = Glibc(spec.c_str(), v);
      negative = is_signed && v < 0;
    } else {
      want = Glibc(spec.c_str(), int(low));
      negative = is_signed && (mod == "hh" ? int8_t(low) < 0 : mod == "h" ? int16_t(low) < 0 : int32_t(low) < 0);
    }
    const bool sign = is_signed && (negative || flags.find_first_of("+ ") != std::string::npos);
    if (sign && precision >= 0) continue;
    EXPECT_EQ(F("<" + spec + ">", {raw}), "<" + want + ">") << spec << " " << raw;
    ++checked;
  }
  EXPECT_GT(checked, 8000);
}

// A random double with a random number of significant bits and decimal magnitude.
double RandomDouble(std::mt19937_64& rng, int min_exp10, int max_exp10) {
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  const int e = min_exp10 + int(rng() % uint64_t(max_exp10 - min_exp10 + 1));
  double v = mant(rng) * std::pow(10.0, e);
  return rng() % 2 ? -v : v;
}

TEST_F(FormatTest, FixedAndExponentFormsMatchGlibc) {
  // The domain where the digit generators agree with glibc's exact conversion: enough fraction bits
  // that no value is an exact tie at the printed precision (glibc rounds ties to even, this
  // formatter up), and no more significant digits than the scaling by a power of ten keeps exact.
  std::mt19937_64 rng(777);
  for (int i = 0; i < 20000; ++i) {
    const char letter = "fFeE"[rng() % 4];
    const bool fixed = letter == 'f' || letter == 'F';
    const double v = fixed ? RandomDouble(rng, -6, 5) : RandomDouble(rng, -300, 300);
    std::string flags;
    for (char f : {'-', '+', ' ', '0', '#'})
      if (rng() % 5 == 0) flags += f;
    const int width = rng() % 2 ? -1 : int(rng() % 30);
    const int precision = rng() % 4 == 0 ? -1 : 1 + int(rng() % (fixed ? 12 : 10));  // precision 0 truncates
    const std::string spec = "%" + flags + (width >= 0 ? std::to_string(width) : "") +
                             (precision >= 0 ? "." + std::to_string(precision) : "") + letter;
    EXPECT_EQ(F(spec, {D(v)}), Glibc(spec.c_str(), v)) << spec << " " << v;
  }
}

TEST_F(FormatTest, GeneralFormMatchesGlibcFixedOrExponentWithZerosStripped) {
  // %.Pg chooses the exponent form when the decimal exponent is below -4 or at least P, and then
  // prints P digits after the point, both forms without trailing zeros.
  std::mt19937_64 rng(99);
  auto strip = [](std::string s) {
    const size_t e = s.find_first_of("eE");
    std::string mantissa = s.substr(0, e), exponent = e == std::string::npos ? "" : s.substr(e);
    if (mantissa.find('.') != std::string::npos) {
      while (mantissa.back() == '0') mantissa.pop_back();
      if (mantissa.back() == '.') mantissa.pop_back();
    }
    return mantissa + exponent;
  };
  for (int i = 0; i < 10000; ++i) {
    const double v = RandomDouble(rng, -8, 12);
    const int precision = 1 + int(rng() % 10);
    const int e = int(std::floor(std::log10(std::fabs(v))));
    const bool exponent = e < -4 || e >= precision;
    const std::string glibc_spec = "%." + std::to_string(precision) + (exponent ? "e" : "f");
    const std::string spec = "%." + std::to_string(precision) + "g";
    EXPECT_EQ(F(spec, {D(v)}), strip(Glibc(glibc_spec.c_str(), v))) << spec << " " << v;
  }
}

TEST_F(FormatTest, TextAndCharactersMatchGlibc) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int k = int(rng() % 20); k > 0; --k) text.push_back(char(32 + rng() % 95));
    std::string flags = rng() % 2 ? "-" : "";
    const int width = rng() % 2 ? -1 : int(rng() % 30);
    const int precision = rng() % 2 ? -1 : int(rng() % 25);
    const std::string spec = "%" + flags + (width >= 0 ? std::to_string(width) : "") +
                             (precision >= 0 ? "." + std::to_string(precision) : "");
    EXPECT_EQ(F("[" + spec + "s]", {Text(text)}), "[" + Glibc((spec + "s").c_str(), text.c_str()) + "]") << spec;
    const char c = char(33 + rng() % 94);
    const std::string cspec = "%" + flags + (width >= 0 ? std::to_string(width) : "") + "c";
    EXPECT_EQ(F(cspec, {uint64_t(uint8_t(c))}), Glibc(cspec.c_str(), c)) << cspec;
  }
}

TEST_F(FormatTest, HugeAndTinyValuesPrintTheirDigits) {
  // Integer parts beyond 2^53 print their exact decimal digits, as glibc does.
  std::mt19937_64 rng(31);
  for (int i = 0; i < 500; ++i) {
    const double v = RandomDouble(rng, 16, 308);
    EXPECT_EQ(F("%.3f", {D(v)}), Glibc("%.3f", v)) << v;
  }
  EXPECT_EQ(F("%f", {D(DBL_MAX)}), Glibc("%f", DBL_MAX));
  EXPECT_EQ(F("%.0f", {D(9007199254740993.0 * 4)}), Glibc("%.0f", 9007199254740993.0 * 4));
  // Values below 1e-300 and subnormals in the exponent form end, and match glibc.
  for (double v : {1e-305, 2.5e-308, 1e-310, 4.9406564584124654e-324, DBL_MIN, 1.2345e-320}) {
    EXPECT_EQ(F("%e", {D(v)}), Glibc("%e", v)) << v;
    EXPECT_EQ(F("%.3E", {D(v)}), Glibc("%.3E", v)) << v;
  }
  EXPECT_EQ(F("%g", {D(4.9406564584124654e-324)}), "4.940656e-324");
  // Precisions beyond the digit area stop generating digits there and pad with zeros.
  Out r = Format("%.400f", {D(1.0 / 3.0)});
  EXPECT_EQ(r.n, 402);
  EXPECT_EQ(r.text.substr(0, 12), "0.3333333333");
  r = Format("%.600e", {D(2.0 / 3.0)});
  EXPECT_EQ(r.n, 1 + 1 + 600 + 4);
  EXPECT_EQ(r.text.substr(0, 5), "6.666");
  r = Format("%.*f", {1000, D(1e308)});
  EXPECT_EQ(r.n, 309 + 1 + 1000);
  // Values next to a power of ten keep one digit before the point.
  EXPECT_EQ(F("%e", {D(9.999999999999999e22)}), Glibc("%e", 9.999999999999999e22));
  EXPECT_EQ(F("%e", {D(1e23)}), Glibc("%e", 1e23));
}

}  // namespace
}  // namespace game::core::testing
