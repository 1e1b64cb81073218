// The scanner against glibc's sscanf on generated inputs where the rules agree, and each of the
// places where it deliberately differs.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core_test.h"

namespace game::core::testing {
namespace {

class ScanTest : public CoreTest {
 protected:
  struct Scan {
    int32_t result;
    uint32_t consumed;
  };
  // ScanStringV over `input` with `dests` as the destinations.
  Scan Run(const std::string& input, const std::string& format, const std::vector<uint64_t>& dests) {
    const uint32_t in = Text(input), len = Scratch(4);
    rex::Store32(base(), len, uint32_t(input.size()));
    Call(addr::kScanStringV, {in, len, Text(format), ArgList(dests)});
    return {int32_t(Result()), rex::Load32(base(), len)};
  }
  uint32_t Cell(uint32_t size = 64) {
    const uint32_t a = Scratch(size);
    rex::FillGuest(base(), a, 0xEE, size);
    return a;
  }
};

TEST_F(ScanTest, DefinedCases) {
  const uint32_t a = Cell(), b = Cell();
  Scan r = Run("12 abc", "%d %s", {a, b});
  EXPECT_EQ(r.result, 2);
  EXPECT_EQ(r.consumed, 6u);
  EXPECT_EQ(rex::Load32(base(), a), 12u);
  EXPECT_EQ(ReadString(b), "abc");

  r = Run("abc", "%d%s", {b});  // the failed %d is skipped and takes no destination
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(ReadString(b), "abc");

  EXPECT_EQ(Run("", "%d", {a}).result, -1);
  r = Run("   ", "%d", {a});
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.consumed, 3u);
  EXPECT_EQ(Run("x", "%d", {a}).result, 0);

  const uint32_t c = Cell();
  Run("300", "%hhd", {c});
  EXPECT_EQ(rex::Load8(base(), c), 44u);
  EXPECT_EQ(rex::Load8(base(), c + 1), 0xEEu);
  Run("-1", "%lld", {c});
  EXPECT_EQ(rex::Load64(base(), c), ~0ull);
  rex::FillGuest(base(), c, 0xEE, 16);
  Run("-1", "%ld", {c});
  EXPECT_EQ(rex::Load32(base(), c), 0xFFFFFFFFu);
  EXPECT_EQ(rex::Load32(base(), c + 4), 0xEEEEEEEEu);
  Run("99999999999999999999", "%d", {c});  // saturated at 64 bits, then the low 32 bits
  EXPECT_EQ(rex::Load32(base(), c), 0xFFFFFFFFu);

  Run("2.5", "%lf", {c});
  EXPECT_EQ(rex::LoadF64(base(), c), 2.5);
  Run("2.5", "%Lf", {c});
  EXPECT_EQ(rex::LoadF64(base(), c), 2.5);
  rex::FillGuest(base(), c, 0xEE, 16);
  Run("2.5", "%llf", {c});
  EXPECT_EQ(rex::LoadF32(base(), c), 2.5f);
  EXPECT_EQ(rex::Load32(base(), c + 4), 0xEEEEEEEEu);
  Run("0.1", "%f", {c});
  EXPECT_EQ(rex::LoadF32(base(), c), 0.1f);

  r = Run("ab,cd", "%[^,]", {b});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.consumed, 2u);
  EXPECT_EQ(ReadString(b), "ab");
  Run("]a]b", "%[]a]", {b});
  EXPECT_EQ(ReadString(b), "]a]");
  r = Run("-b", "%[a-c]", {b});  // no ranges: '-' is a member, 'b' is not
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(ReadString(b), "-");

  rex::FillGuest(base(), b, 0xEE, 8);
  r = Run("ab", "%3c", {b});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(ReadBytes(b, 3), "ab\xEE");
  EXPECT_EQ(Run("", "%c", {b}).result, -1);

  r = Run("42x", "%d%n", {a, c});
  EXPECT_EQ(rex::Load32(base(), a), 42u);
  EXPECT_EQ(rex::Load32(base(), c), 2u);
  EXPECT_EQ(r.result, 1);
  Run("42", "%d%*n", {a, c});  // %n stores even under '*'
  EXPECT_EQ(rex::Load32(base(), c), 2u);

  r = Run("1 2", "%*d %d", {a});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(rex::Load32(base(), a), 2u);

  // An empty %s field still counts; '%' matches only '%'.
  r = Run("", "%s", {b});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(ReadString(b), "");
  EXPECT_EQ(Run("5%", "%d%%", {a}).result, 1);
  EXPECT_EQ(Run("5x", "%d%%x", {a}).result, 1);
  // Null destinations end the scan.
  EXPECT_EQ(Run("ab cd", "%s %s", {b, 0}).result, 1);
  // %i and %x follow the parsers' prefix rules.
  Run("0x1F", "%i", {a});
  EXPECT_EQ(rex::Load32(base(), a), 31u);
  Run("017", "%i", {a});
  EXPECT_EQ(rex::Load32(base(), a), 15u);
  Run("ff", "%x", {a});
  EXPECT_EQ(rex::Load32(base(), a), 255u);
  // A width bounds numeric fields too.
  r = Run("12345", "%2d%d", {a, c});
  EXPECT_EQ(rex::Load32(base(), a), 12u);
  EXPECT_EQ(rex::Load32(base(), c), 345u);
}

TEST_F(ScanTest, AgreesWithGlibcOnWellFormedInput) {
  std::mt19937_64 rng(77);
  for (int i = 0; i < 3000; ++i) {
    // A random record of fields that all convert, separated by spaces or literal commas.
    std::string input, format;
    std::vector<char> kinds;
    const int fields = 1 + int(rng() % 5);
    for (int k = 0; k < fields; ++k) {
      const char sep = rng() % 2 ? ' ' : ',';
      if (k) {
        input += sep;
        format += sep;
        if (sep == ' ' && rng() % 2) input += "  ";  // %c after a literal comma reads no blanks
      }
      const char kind = "duxfsc["[rng() % 7];
      kinds.push_back(kind);
      // Widths only where a cut field still converts (a lone sign would be skipped here, fail there).
      const bool width = rng() % 3 == 0 && (kind == 's' || kind == 'u' || kind == 'x');
      const int w = 1 + int(rng() % 6);
      std::string spec = "%" + (width ? std::to_string(w) : std::string());
      switch (kind) {
        case 'd': input += std::to_string(int32_t(rng())); spec += "d"; break;
        case 'u': input += std::to_string(uint32_t(rng())); spec += "u"; break;
        case 'x': input += std::to_string(rng() % 100000); spec += "x"; break;
        case 'f': input += std::to_string(double(int64_t(rng() % 2000000) - 1000000) / 64.0); spec += "lf"; break;
        case 's': input += "w" + std::to_string(rng() % 1000); spec += "s"; break;
        case 'c': input += char('a' + rng() % 26); spec += "c"; break;
        case '[': input += std::string(1 + rng() % 5, char('a' + rng() % 3)); spec += "[abc]"; break;
      }
      format += spec;
    }
    std::vector<uint64_t> dests;
    char host[5][64] = {};
    for (int k = 0; k < fields; ++k) dests.push_back(Cell(64));
    for (int k = 0; k < fields; ++k) rex::FillGuest(base(), uint32_t(dests[size_t(k)]), 0, 64);
    const Scan r = Run(input, format, dests);
    const int want = std::sscanf(input.c_str(), format.c_str(), host[0], host[1], host[2], host[3], host[4]);
    ASSERT_EQ(r.result, want) << input << " | " << format;
    for (int k = 0; k < want; ++k) {
      const uint32_t d = uint32_t(dests[size_t(k)]);
      switch (kinds[size_t(k)]) {
        case 'd': case 'u': case 'x': {
          uint32_t v;
          std::memcpy(&v, host[k], 4);
          EXPECT_EQ(rex::Load32(base(), d), v) << input << " | " << format << " field " << k;
          break;
        }
        case 'f': {
          double v;
          std::memcpy(&v, host[k], 8);
          EXPECT_EQ(rex::LoadF64(base(), d), v) << input << " | " << format;
          break;
        }
        case 'c': EXPECT_EQ(rex::Load8(base(), d), uint8_t(host[k][0])); break;
        default: EXPECT_EQ(ReadString(d), std::string(host[k])) << input << " | " << format; break;
      }
    }
  }
}

TEST_F(ScanTest, VariadicEntries) {
  const uint32_t a = Cell(), b = Cell();
  CallSlots(addr::kScanString, {Text("7 8"), Text("%d %d"), a, b});
  EXPECT_EQ(Result(), 2u);
  EXPECT_EQ(rex::Load32(base(), a), 7u);
  EXPECT_EQ(rex::Load32(base(), b), 8u);
  // Only the first `length` bytes are read, and the consumed count comes back through it.
  const uint32_t len = Scratch(4);
  rex::Store32(base(), len, 4);
  rex::Store16(base(), a, 0);
  CallSlots(addr::kScanStringN, {Text("00FF1234"), len, Text("%hx"), a});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::Load16(base(), a), 0x00FFu);
  EXPECT_EQ(rex::Load32(base(), len), 4u);
}

}  // namespace
}  // namespace game::core::testing
