// The key path matchers: the documented cases, random patterns against a matcher of this test that
// works on segment lists, the token readers, and a pattern whose wildcards would take exponential
// time if each retry were not tried only once.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/support/testing/segment_matcher.h"
#include "guest/exceptions.h"
#include "tables_fixture.h"

namespace {

using namespace game::support::tables;

using game::support::testing::SegmentListMatch;

// Calls the guest's key path matchers and token readers on strings laid in guest memory and
// compares what they answer with expected tables. Dotted and Slash turn one pattern and key into a
// yes or no; the tests feed them fixed cases, then random ones judged by SegmentListMatch, and
// last a pattern built to provoke heavy retrying. The token test goes below those helpers: it
// calls the tokenizers repeatedly on one view that they advance, and enters the recursive matchers
// directly.
class KeyPatternsTest : public fixtures::TablesTest {
 protected:
  bool Dotted(const std::string& pattern, const std::string& key) {
    Call(game::sup::kMatchDottedPattern, {String(pattern), String(key)});
    return Result() != 0;
  }
  bool Slash(const std::string& pattern, const std::string& key) {
    Call(game::sup::kMatchSlashPattern, {String(pattern), String(key)});
    return Result() != 0;
  }
};

TEST_F(KeyPatternsTest, DocumentedCases) {
  struct Case {
    const char* pattern;
    const char* key;
    // Also holds the expected answer in the slash table, which reuses this struct.
    bool dotted_match;
  };
  // The star takes the place of the separators around it: "a*b" matches "a.b" and "a.x.y.b" but
  // not "ab", and a leading star may cover nothing, so "*b" matches "b". A question mark stands
  // for one segment. A pattern that ends in a star or a dot fails, while a dot at the end of the
  // key adds no segment, so "a" matches "a.".
  const Case dotted[] = {
      {"a.b", "a.b", true},   {"a.b", "a", false},     {"a.b", "a.b.c", false}, {"a.b", "x.a.b", false},
      {"a.?", "a.x", true},   {"a.?", "a", false},     {"a.?", "a.x.y", false}, {"a*b", "a.b", true},
      {"a*b", "a.x.y.b", true}, {"a*b", "ab", false},  {"*b", "b", true},       {"*b", "x.y.b", true},
      {"*", "a", false},      {"a*", "a", false},      {"a.*", "a.b", false},   {"a.", "a", false},
      {"", "", false},        {"", "a", false},        {"a", "a.", true},       {"?.a", ".a", true},
      {"a", ".a", false},     {"A.b", "a.b", false},   {"a..b", "a..b", false}, {"a.*b", "a.b", false},
      {"a*.b", "a.b", false}, {"a.?", "a.", false},    {"?", "", false},
  };
  for (const Case& c : dotted) EXPECT_EQ(Dotted(c.pattern, c.key), c.dotted_match) << c.pattern << " / " << c.key;
  const Case slash[] = {
      {"/a/b", "a.b", true},  {"//b", "b", true},      {"//b", "x.y.b", true},  {"/a//b", "a.b", true},
      {"/a//b", "a.x.b", true}, {"/a/*", "a.x", true}, {"/a/*", "a", false},    {"/a/*", "a.x.y", false},
      {"a/b", "a.b", false},  {"/", "", false},        {"/", "a", false},       {"/a/", "a", false},
      {"/a/", "a.b", false},  {"", "", false},         {"/A/b", "a.b", false},  {"///b", "b", false},
  };
  for (const Case& c : slash) EXPECT_EQ(Slash(c.pattern, c.key), c.dotted_match) << c.pattern << " / " << c.key;
}

TEST_F(KeyPatternsTest, RandomPatternsMatchTheSegmentListMatcher) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(110);
  const char* dotted_parts[] = {"a", "b", "ab", ".", "*", "?", "x"};
  const char* slash_parts[] = {"a", "b", "/", "//", "*", "x", "a.b"};
  const char* elements[] = {"a", "b", "x", "?"};
  const char* key_parts[] = {"a", "b", "ab", ".", "x", ""};
  const char* segments[] = {"a", "b", "x", ""};
  int matches = 0;
  for (int round = 0; round < 6000; ++round) {
    const bool dotted = round % 2 == 0;
    std::string pattern, key;
    // Together with the parity above this gives four kinds of round in turn: 0 is dotted and
    // loose, 1 slash and loose, 2 dotted and shaped, 3 slash and shaped, 1500 of each.
    if (round % 4 < 2) {
      // Anything at all from the pieces.
      for (int k = int(rng() % 7); k > 0; --k) pattern += (dotted ? dotted_parts : slash_parts)[rng() % 7];
      for (int k = int(rng() % 7); k > 0; --k) key += key_parts[rng() % 6];
    } else {
      // Elements between separators, and keys of segments: the shapes that can match.
      const int n = 1 + int(rng() % 4);
      for (int k = 0; k < n; ++k) {
        const bool gap = rng() % 3 == 0;
        if (dotted) {
          // The first dotted element gets a prefix only for a gap, since a dotted pattern does not
          // open with a separator; the slash branch writes one in front of every element.
          if (k > 0 || gap) pattern += gap ? "*" : ".";
        } else {
          pattern += gap ? "//" : "/";
        }
        const std::string e = elements[rng() % 4];
        // The one-segment wildcard is spelled "?" in dotted patterns and "*" in slash patterns.
        pattern += e == "?" && !dotted ? "*" : e;
      }
      // Counting down to zero yields one to six segments, with a dot after all but the last. Empty
      // segments are drawn too, so keys such as "a..b" and "a." occur.
      for (int k = int(rng() % 6); k >= 0; --k) key += std::string(segments[rng() % 4]) + (k ? "." : "");
    }
    const bool want = SegmentListMatch(pattern, key, dotted);
    const bool got = dotted ? Dotted(pattern, key) : Slash(pattern, key);
    ASSERT_EQ(got, want) << (dotted ? "dotted " : "slash ") << '"' << pattern << "\" / \"" << key << '"';
    matches += want;
  }
  // Two matchers that refuse everything would agree in every round, so a minimum of real matches
  // is required.
  EXPECT_GT(matches, 200) << "the random cases reach matches too";
}

// Each wildcard retries the rest of the pattern at every segment left; without trying each pair of
// positions once, this pattern would take about 10^17 retries.
TEST_F(KeyPatternsTest, ManyWildcardsCostPolynomialTime) {
  // This builds 31 wildcards, each followed by "a", and then ".b"; the key has 81 segments "a".
  // With no "b" in the key, each way of placing the wildcards has to fail before the answer is no.
  std::string pattern = "*a";
  for (int i = 0; i < 30; ++i) pattern += "*a";
  pattern += ".b";
  std::string key = "a";
  for (int i = 0; i < 80; ++i) key += ".a";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Dotted(pattern, key));
  // Now a match exists, but only if the last wildcard reaches the 81st "a", the one directly
  // before "b".
  EXPECT_TRUE(Dotted(pattern, key + ".b"));
  std::string slash = "//a";
  for (int i = 0; i < 30; ++i) slash += "//a";
  slash += "/b";
  EXPECT_FALSE(Slash(slash, key));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(KeyPatternsTest, TokenReadersAndViews) {
  const std::string text = "ab.*?c";
  const uint32_t c = Chars(text), pattern = View(c, c + 6), token = View(0, 0);
  std::vector<std::pair<int, std::string>> tokens;
  // The body runs before the test so that the final -1 and its empty token are recorded as well.
  // The text is copied out at once because the next call overwrites the same token view.
  do {
    Call(game::sup::kNextDottedToken, {pattern, token});
    tokens.emplace_back(int32_t(Result()), ViewText(token));
  } while (tokens.back().first != -1);
  EXPECT_EQ(tokens, (std::vector<std::pair<int, std::string>>{{0, "ab"}, {'.', "."}, {'*', "*"}, {'?', "?"}, {0, "c"}, {-1, ""}}));

  const std::string slash = "//x/*/";
  const uint32_t s = Chars(slash), sp = View(s, s + 6);
  tokens.clear();
  do {
    Call(game::sup::kNextSlashToken, {sp, token});
    tokens.emplace_back(int32_t(Result()), ViewText(token));
  } while (tokens.back().first != -1);
  // Slash tokens have small numbers instead of character codes: 1 for "/", 2 for "//", 3 for "*",
  // and 0 for text as in the dotted reader.
  EXPECT_EQ(tokens, (std::vector<std::pair<int, std::string>>{{2, "//"}, {0, "x"}, {1, "/"}, {3, "*"}, {1, "/"}, {-1, ""}}));

  const std::string key = "a..b.";
  const uint32_t k = Chars(key), kv = View(k, k + 5), seg = View(0, 0);
  std::vector<std::string> segments;
  // The segment reader returns no end marker, so the loop stops when the view's begin reaches its
  // end. The doubled dot gives an empty segment, but the final dot is consumed along with "b" and
  // leaves none behind it.
  while (rex::Load32(base(), kv) != rex::Load32(base(), kv + 4)) {
    Call(game::sup::kTakeKeySegment, {seg, kv});
    segments.push_back(ViewText(seg));
  }
  EXPECT_EQ(segments, (std::vector<std::string>{"a", "", "b"}));

  const uint32_t out = View(0, 0);
  // A count past the end is cut to what is left. Position 6, equal to the length, is still valid
  // and gives an empty view; position 7 throws.
  Call(game::sup::kTextViewSubstr, {out, View(c, c + 6), 2, 100});
  EXPECT_EQ(ViewText(out), ".*?c");
  Call(game::sup::kTextViewSubstr, {out, View(c, c + 6), 6, 1});
  EXPECT_EQ(ViewText(out), "");
  try {
    Call(game::sup::kTextViewSubstr, {out, View(c, c + 6), 7, 1});
    FAIL() << "returned";
  } catch (const guest::GuestThrow& e) {
    EXPECT_EQ(e.message(), "invalid string position");
  }
  // The recursive matchers over views, entered at the separator step.
  const std::string p = "*b", kk = "x.b";
  const uint32_t pc = Chars(p), kc = Chars(kk);
  Call(game::sup::kMatchDottedSegments, {View(pc, pc + 2), View(kc, kc + 3), 1});
  EXPECT_EQ(Result(), 1u);
  // The same views fail with 0 as the last argument: the star is accepted as a separator, not
  // where an element is due.
  Call(game::sup::kMatchDottedSegments, {View(pc, pc + 2), View(kc, kc + 3), 0});
  EXPECT_EQ(Result(), 0u);
  const std::string sp2 = "//b";
  const uint32_t s2 = Chars(sp2);
  Call(game::sup::kMatchSlashSegments, {View(s2, s2 + 3), View(kc, kc + 3), 1});
  EXPECT_EQ(Result(), 1u);
}

}  // namespace
