// The character-level routines: lines, key=value lines, in-place unescaping, the scanner, and the
// UTF-8 encoder against iconv over every code point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/addresses.h"
#include "game/support/testing/oracle.h"
#include "tables_fixture.h"

namespace {

using namespace game::support::tables;

// Lays host text in guest memory, runs one guest routine on it through Call, and reads the views,
// scanner fields or return value back as host values to compare. The helpers split by routine:
// Lines, Property and Unescape each drive a routine that works on a begin/end view, while Scanner
// and Cur set up and read the cursor record used by the escape, skip and peek routines. Expected
// values are literals, except that the UTF-8 encoder is held against the output of iconv.
class TextScanTest : public fixtures::TablesTest {
 protected:
  // All lines of a text, and what is left of the view after each.
  std::vector<std::string> Lines(std::string_view text) {
    const uint32_t c = Chars(text), v = View(c, c + uint32_t(text.size())), line = Mem(kViewSize);
    std::vector<std::string> lines;
    // The routine moves the view's begin past each line it takes, and that is what ends this loop.
    // A text ending in a line feed therefore gives no extra empty line.
    while (rex::Load32(base(), v + kViewBegin) != rex::Load32(base(), v + kViewEnd)) {
      Call(game::sup::kReadTextLine, {line, v});
      lines.push_back(ViewText(line));
    }
    return lines;
  }
  std::pair<std::string, std::string> Property(std::string_view text) {
    const uint32_t c = Chars(text), v = View(c, c + uint32_t(text.size()));
    const uint32_t key = View(0, 0), value = View(0, 0);
    Call(game::sup::kParsePropertyLine, {v, key, value});
    return {ViewText(key), ViewText(value)};
  }
  std::string Unescape(std::string_view text) {
    const uint32_t c = Chars(text), out = Mem(kViewSize);
    Call(game::sup::kUnescapeInPlace, {out, View(c, c + uint32_t(text.size()))});
    EXPECT_EQ(rex::Load32(base(), out + kViewBegin), c) << "the result starts where the view starts";
    return ViewText(out);
  }
  uint32_t Scanner(std::string_view text) {
    const uint32_t c = Chars(text), s = Mem(kScannerSize);
    LayWords(s, {c, c + uint32_t(text.size()), c, 0, 0});
    return s;
  }
  // Measured from the scanner's begin, so expected positions don't depend on where the text was
  // laid.
  uint32_t Cur(uint32_t scanner) {
    return rex::Load32(base(), scanner + kScanCur) - rex::Load32(base(), scanner + kScanBegin);
  }
};

TEST_F(TextScanTest, Lines) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("a=b\r\nc=d"), (V{"a=b", "c=d"}));
  EXPECT_EQ(Lines("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("last\r"), (V{"last\r"})) << "a final carriage return without a line feed stays";
  EXPECT_EQ(Lines("\n"), (V{""}));
  EXPECT_EQ(Lines("\r\n\n"), (V{"", ""}));
  EXPECT_EQ(Lines("mid\rdle\n"), (V{"mid\rdle"}));
}

TEST_F(TextScanTest, PropertyLines) {
  using P = std::pair<std::string, std::string>;
  // The split is at the first '=', even behind a backslash, and unescaping follows: a\=b=c splits
  // into "a\" and "b=c", then the key's trailing backslash is dropped. A '#' or '!' marks a
  // comment only as the first character, and spaces are kept.
  const std::pair<const char*, P> cases[] = {
      {"a=b", {"a", "b"}},        {"=x", {"", "x"}},           {"a=b=c", {"a", "b=c"}},
      {"key", {"key", ""}},       {" #x=1", {" #x", "1"}},     {"#x=1", {"", ""}},
      {"!x=1", {"", ""}},         {"a = b", {"a ", " b"}},     {"", {"", ""}},
      {"a\\=b=c", {"a", "b=c"}}, {"k\\tx=v\\u0041", {"k\tx", "vA"}}, {"x=y\r\nnext", {"x", "y"}},
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(Property(line), want) << line;
}

TEST_F(TextScanTest, UnescapingInPlace) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"end\\", "end"},
      {"two\\\\", "two\\"},
      {"\\t", "\t"},
      {"\\f\\n\\r", "\f\n\r"},
      {"\\b\\q\\=\\#", "bq=#"},
      {"x\\u0041y", "xAy"},
      {"\\u00e9", "\xC3\xA9"},
      {"\\u20AC!", "\xE2\x82\xAC!"},
      {"a\\uD800b", "a"},
      {"a\\u12", "a"},
      {"a\\u12zz", "a\x12"},
      {"\\u0000z", std::string("\0z", 2)},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Unescape(in), want) << in;
}

TEST_F(TextScanTest, UnescapingConvertsCodesThroughTheGamesScanner) {
  // Stands in for the scan call and stores 0x41 through its output pointer. Since "zzzz" has no
  // hex digits, the "A" below can come only from here.
  auto& scan = FakeAt(game::core::addr::kScanStringN).Does([](PPCContext& c, uint8_t* b) {
    rex::Store16(b, uint32_t(c.r6), 0x41);
  });
  EXPECT_EQ(Unescape("\\uzzzz"), "A");
  ASSERT_EQ(scan.count(), 1u);
  EXPECT_EQ(rex::Load32(base(), uint32_t(scan.calls()[0].r4)), 4u) << "at most the four characters";
  EXPECT_EQ(rex::LoadString(base(), uint32_t(scan.calls()[0].r5)), "%hx");
}

// Every code point encoded, against iconv's UTF-32 to UTF-8; surrogates and values past 0x10FFFF
// write nothing.
TEST_F(TextScanTest, Utf8OfEveryCodePointMatchesIconv) {
  std::string utf32;
  for (uint32_t cp = 0; cp < 0x110000; ++cp) {
    // Surrogates have no UTF-8 form, so iconv would reject the input if they were in it.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    for (int shift : {24, 16, 8, 0}) utf32.push_back(char(cp >> shift));
  }
  const auto iconv = game::support::testing::RunTool("iconv -f UTF-32BE -t UTF-8", utf32);
  ASSERT_TRUE(iconv.ok);
  const uint32_t buffer = Mem(16);
  size_t at = 0;
  for (uint32_t cp = 0; cp < 0x110000; ++cp) {
    Call(game::sup::kUtf8EncodeToBuffer, {buffer, cp});
    // The routine returns the address just past the last byte written, so a refused code point
    // gives back the buffer itself.
    const uint32_t n = uint32_t(Result()) - buffer;
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      ASSERT_EQ(n, 0u) << std::hex << cp;
      continue;
    }
    ASSERT_LE(at + n, iconv.out.size());
    std::string got(n, '\0');
    rex::CopyFromGuest(base(), buffer, got.data(), n);
    ASSERT_EQ(got, iconv.out.substr(at, n)) << std::hex << cp;
    // Comparing n bytes alone would pass a sequence cut short: E2 82 matches the start of E2 82
    // AC. The next expected byte must therefore not be a continuation byte.
    ASSERT_TRUE(at + n == iconv.out.size() || (uint8_t(iconv.out[at + n]) & 0xC0) != 0x80) << std::hex << cp;
    at += n;
  }
  EXPECT_EQ(at, iconv.out.size());
  for (uint32_t cp : {0x110000u, 0xFFFFFFFFu}) {
    Call(game::sup::kUtf8EncodeToBuffer, {buffer, cp});
    EXPECT_EQ(Result(), buffer);
  }
  // Appending to a string: the same bytes.
  const uint32_t s = String("x");
  // The edges of each encoded length, from the last one-byte code to the last code point; the
  // final two values must add nothing.
  for (uint32_t cp : {0x7Fu, 0x80u, 0x800u, 0x10000u, 0x10FFFFu, 0xD800u, 0x110000u}) Call(game::sup::kUtf8AppendToString, {s, cp});
  EXPECT_EQ(Get(s), "x\x7F\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
}

TEST_F(TextScanTest, ScannerRoutines) {
  struct Case {
    const char* text;
    int result;
    uint32_t cur;
  };
  const Case escapes[] = {{"u00e9x", 0xE9, 5}, {"u0g00", -2, 3}, {"b", 'b', 1},      {"", -1, 0},
                          {"n", 10, 1},        {"t", 9, 1},      {"uD800", -2, 5},   {"u12", -2, 3},
                          {"uFFFF", 0xFFFF, 5}, {"\xFF", 255, 1}, {"u+123", -2, 2}};
  for (const Case& c : escapes) {
    const uint32_t s = Scanner(c.text);
    Call(game::sup::kParseEscapeChar, {s});
    EXPECT_EQ(int32_t(Result()), c.result) << c.text;
    EXPECT_EQ(Cur(s), c.cur) << c.text;
  }
  const uint32_t s = Scanner(" \t\f\xFFz");
  Call(game::sup::kCursorSkipChars, {s});
  EXPECT_EQ(Cur(s), 3u);
  Call(game::sup::kCursorPeek, {s});
  // Characters are read unsigned, so 0xFF stays distinct from the -1 that means the end.
  EXPECT_EQ(int32_t(Result()), 255);
  rex::Store32(base(), s + kScanCur, rex::Load32(base(), s + kScanEnd));
  Call(game::sup::kCursorPeek, {s});
  EXPECT_EQ(int32_t(Result()), -1);
  // A scanner over characters outside guest memory has nothing to read.
  const uint32_t away = Mem(kScannerSize);
  LayWords(away, {0x3FFF0000, 0x3FFF0010, 0x3FFF0000, 0, 0});
  Call(game::sup::kCursorPeek, {away});
  EXPECT_EQ(int32_t(Result()), -1);
}

}  // namespace
