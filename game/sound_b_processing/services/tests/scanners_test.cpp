/*
 * Checks the routines that count lines, copy one line and split a line at colons, first against
 * fixed tables and then against a Python script's answers for the same texts. The fixture's
 * helpers place each text in guest memory, call the routine by address and read the output back as
 * host strings. Inputs end right before a no-access page, so reading past the terminator faults.
 * Output buffers are refilled before each call, so nothing from an earlier case can pass as a
 * result.
 */
#include <fstream>
#include <sstream>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/testing/oracle.h"

namespace game::sound_b_processing {
namespace {

class ScannerTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    buffer_ = Alloc(256);
    second_ = Alloc(256);
  }
  // The text with its terminator, ending right before a no-access page.
  uint32_t Text(std::string_view text) {
    // A string_view need not end in a zero byte, so the copy adds one. The view built from the
    // copy takes its full size, which keeps the terminator inside the guarded input.
    std::string z(text);
    z.push_back('\0');
    return GuardedInput(std::string_view(z));
  }
  uint32_t Count(std::string_view text) {
    Call(addr::kSndBStrCountLines, {Text(text)});
    return uint32_t(Result());
  }
  std::string Line(std::string_view text, uint32_t k) {
    // The fill makes a missing terminator visible: the string read back would run on into the Z
    // bytes.
    rex::FillGuest(base(), buffer_, 'Z', 256);
    Call(addr::kSndBStrScan27, {Text(text), k, buffer_});
    return rex::LoadString(base(), buffer_);
  }
  std::pair<std::string, std::string> Split(std::string_view line) {
    rex::FillGuest(base(), buffer_, 'Z', 256);
    rex::FillGuest(base(), second_, 'Z', 256);
    Call(addr::kSndBStrScan25, {Text(line), buffer_, second_});
    return {rex::LoadString(base(), buffer_), rex::LoadString(base(), second_)};
  }
  uint32_t buffer_ = 0, second_ = 0;
};

TEST_F(ScannerTest, CountsLines) {
  // A line feed ends a line and does not open a new one, so "a\nb" and "a\nb\n" both count 2 and
  // "\n" counts 1. Text after the last feed counts as a line, and empty text has none.
  const std::pair<std::string_view, uint32_t> cases[] = {{"a\nb", 2}, {"a\nb\n", 2}, {"\n", 1}, {"", 0},
                                                         {"one", 1}, {"\n\n\n", 3}, {"x\r\ny", 2}};
  for (auto [text, want] : cases) EXPECT_EQ(Count(text), want) << text;
  // A null address counts as no lines.
  Call(addr::kSndBStrCountLines, {0});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(ScannerTest, CopiesOneLine) {
  struct Case {
    std::string_view text;
    uint32_t k;
    std::string_view want;
  };
  const Case cases[] = {{"a\nbb\nccc", 0, "a"}, {"a\nbb\nccc", 1, "bb"}, {"a\nbb\nccc", 2, "ccc"},
                        {"a\nbb\nccc", 3, ""},  {"x\r\ny", 0, "x\r"},    {"a\n", 1, ""},
                        {"", 0, ""},            {"\n\nz", 2, "z"}};
  for (const Case& c : cases) EXPECT_EQ(Line(c.text, c.k), c.want) << c.text << " " << c.k;
}

TEST_F(ScannerTest, SplitsAtTheFirstRunOfColons) {
  struct Case {
    std::string_view line, first, second;
  };
  // A run of colons is one separator, and the second part stops at the next colon:
  // "name:value:more" gives "name" and "value" and drops the rest. Without a colon the second part
  // is empty. Spaces are kept.
  const Case cases[] = {{"name:value", "name", "value"}, {"name::value", "name", "value"},
                        {"name:value:more", "name", "value"}, {"whole line", "whole line", ""},
                        {":value", "", "value"},             {"", "", ""},
                        {"a:::", "a", ""},                   {" spaced : kept ", " spaced ", " kept "}};
  for (const Case& c : cases) EXPECT_EQ(Split(c.line), std::pair(std::string(c.first), std::string(c.second))) << c.line;
}

TEST_F(ScannerTest, AgreesWithPythonsSplit) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  const std::string texts[] = {"key:value\nother:thing\n", "a\n\nb:c:d\n\n", "::x\ny::\n", "no colon\r\nsecond line",
                               "\n", "last:line:without:feed", "one"};
  rex::testing::OracleFiles files;
  {
    std::ofstream out(files.Path("texts.txt"));
    for (const std::string& t : texts) {
      std::string hex;
      // The texts travel as hex because their own feeds and colons would break a file with one
      // text per line. The byte is taken as unsigned so that a value above 0x7F would still print
      // as two digits.
      for (unsigned char ch : t) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", ch);
        hex += two;
      }
      // An empty text is written as "-", since the stream reads further down skip blanks and would
      // lose an empty field.
      out << (hex.empty() ? "-" : hex) << "\n";
    }
  }
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + SOUND_B_ORACLE + " text " + files.folder().string()));
  auto unhex = [](const std::string& h) {
    std::string s;
    if (h == "-") return s;
    for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
  };
  std::istringstream lines(files.ReadText("lines.txt")), fields(files.ReadText("fields.txt"));
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    std::string row;
    std::getline(lines, row);
    std::istringstream parts(row);
    uint32_t count = 0;
    parts >> count;
    EXPECT_EQ(Count(t), count);
    std::string part;
    // Each row holds the line count and then the lines in hex, so k follows the words as they are
    // read.
    for (uint32_t k = 0; parts >> part; ++k) EXPECT_EQ(Line(t, k), unhex(part)) << k;
    std::string first, second;
    fields >> first >> second;
    EXPECT_EQ(Split(Line(t, 0)), std::pair(unhex(first), unhex(second)));
  }
}

TEST_F(ScannerTest, WordAtTwelve) {
  const uint32_t r = Alloc(16);
  // The fourth word lies at byte 12, and the other three differ from it, so a wrong offset shows.
  LayWords(r, {1, 2, 3, 0xCAFE});
  Call(addr::kSndBField12, {r});
  EXPECT_EQ(Result(), 0xCAFEu);
}

}  // namespace
}  // namespace game::sound_b_processing
