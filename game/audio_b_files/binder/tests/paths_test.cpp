// Path rules, the name hash and exact name match of the file layer's binder.
#include <cstdlib>

#include "game/audio_b_files/testing/binder_builder.h"
#include "gtest/gtest.h"

namespace game::audio_b_files {
namespace {

// Feeds the path, hash and match routines texts laid out in guest memory, with null arguments,
// tight limits and two-byte characters. Join covers the destination checks that the separator
// table needs; other tests place their input with GuardedInput where reading too far must show.
class BindPathsTest : public testing::BinderTest {
 protected:
  std::string Join(uint32_t size, const char* dir, const char* name) {
    const uint32_t dst = Alloc(size + 16);
    // The 16 spare bytes are filled as well, so a terminator or character written at dst + size
    // replaces the marker checked below.
    rex::FillGuest(base(), dst, 0x7E, size + 16);
    Call(addr::kSndBPathJoin, {dst, size, dir ? Text(dir) : 0, name ? Text(name) : 0});
    EXPECT_EQ(rex::Load8(base(), dst + size), 0x7E) << "wrote past the destination";
    return rex::LoadString(base(), dst, size);
  }
};

// Separators at the seam collapse to one, and slashes become backslashes. A null or empty
// directory adds no separator, so the name keeps its own leading one, while a null name still
// leaves the directory's trailing one.
TEST_F(BindPathsTest, JoinFollowsTheSeparatorRules) {
  struct Case {
    // The destination size counts the terminator: with 5, "abc" and the separator fit but "d" does
    // not.
    uint32_t size;
    const char* dir;
    const char* name;
    std::string want;
  } cases[] = {
      {260, "a/b", "/c/d", "a\\b\\c\\d"},
      {260, "a\\", "\\\\c", "a\\c"},
      {260, nullptr, "/x", "\\x"},
      {260, "", "/x", "\\x"},
      {4, "abc", "d", "abc"},
      {5, "abc", "d", "abc\\"},
      {6, "abc", "de", "abc\\d"},
      {260, "dir", nullptr, "dir\\"},
      {260, nullptr, nullptr, ""},
      {1, "abc", "d", ""},
      {260, "a", "\xE3/b/c", "a\\\xE3/b\\c"},  // '/' as a two-byte character's second byte stays
      {3, "\xE3/", "x", "\xE3/"},
      {2, "\xE3/", nullptr, "\xE3"},            // a lead byte at the limit loses its second byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Join(c.size, c.dir, c.name), c.want) << c.size << " " << (c.dir ? c.dir : "(null)") << " + "
                                                    << (c.name ? c.name : "(null)");
  }
}

TEST_F(BindPathsTest, CopyStopsAtTheSourceTerminatorAndTheLimit) {
  // The view's length of 4 takes in the terminator, so nothing readable has to follow it.
  const uint32_t src = GuardedInput(std::string_view("a/b\0", 4));
  const uint32_t dst = Alloc(32);
  Call(addr::kSndBPathCopy, {dst, 32, src, 100});  // a length past the text: the terminator ends it
  EXPECT_EQ(rex::LoadString(base(), dst), "a\\b");
  // A lead byte normally brings a second byte with it; with a length of 1 the copy must not fetch
  // that byte.
  const uint32_t lead = GuardedInput(std::string_view("\x81", 1));  // lead byte, then the guard page
  Call(addr::kSndBPathCopy, {dst, 32, lead, 1});
  EXPECT_EQ(rex::LoadString(base(), dst), "\x81");
}

TEST_F(BindPathsTest, HashMatchesThePythonModelOnSeededNames) {
  // 293 is 97 + 2 * 98, where a plain sum would give 195.
  EXPECT_EQ(int32_t(CallR(addr::kSndBNameHash, {Text("ab")})), 293);
  // The byte 0xFF counts as signed -1, so names with high bytes can have negative hashes.
  EXPECT_EQ(int32_t(CallR(addr::kSndBNameHash, {Text("\xFF")})), -1);
  EXPECT_EQ(CallR(addr::kSndBNameHash, {Text("a/b")}), CallR(addr::kSndBNameHash, {Text("a\\b")}));
  const auto lines = RunLines(std::string("/usr/bin/python3 ") + TOC_ORACLE + " hash 7 300");
  ASSERT_EQ(lines.size(), 300u);
  for (const auto& line : lines) {
    std::istringstream in(line);
    std::string tag, hex;
    int32_t want = 0;
    in >> tag >> hex >> want;
    // Names travel as hex so that high bytes and separators survive the line format.
    const auto bytes = Hex(hex);
    const uint32_t name = GuardedInput(std::string_view(std::string(bytes.begin(), bytes.end()) + '\0'));
    EXPECT_EQ(int32_t(CallR(addr::kSndBNameHash, {name})), want) << hex;
  }
}

TEST_F(BindPathsTest, NameMatchIsExactWithSlashAsBackslash) {
  const uint32_t image = Alloc(32), out = Alloc(32);
  // Words 0 and 1 differ from zero so that the checks can tell the copied word from the one that
  // must be cleared.
  LayWords(image, {0x11, 0x22, 0, 0x33, 0x44, 0x55, 0x66, 0x77});
  struct Case {
    const char* stored;
    const char* query;
    bool match;
  } cases[] = {
      {"dir\\a.bin", "dir/a.bin", true},   {"dir\\a.bin", "dir\\a.bin", true}, {"dir\\a.bin", "DIR/a.bin", false},
      {"dir\\a.bin", "dir/a.bi", false},   {"dir\\a.bi", "dir/a.bin", false},  {"\xE3/x", "\xE3/x", true},
      {"\xE3/x", "\xE3\\x", false},        {"\xE3\\x", "\xE3/x", false},       {"", "", true},
      // Stored names are kept in backslash form: one with a '/' outside a two-byte character matches
      // no query, not even itself.
      {"dir/a.bin", "dir/a.bin", false},   {"dir/a.bin", "dir\\a.bin", false}, {"\xE3/x/y", "\xE3/x/y", false},
  };
  for (const Case& c : cases) {
    // Refilled for each case, so a result left by an earlier match cannot satisfy the checks.
    rex::FillGuest(base(), out, 0xEE, 32);
    const uint32_t r = CallR(addr::kSndBNameMatch, {image, Text(c.stored), Text(c.query), out});
    EXPECT_EQ(r, c.match ? 1u : 0u) << c.stored << " vs " << c.query;
    if (c.match) {
      EXPECT_EQ(Word(out), 0x11u);
      EXPECT_EQ(Word(out + 4), 0u);  // bytes 4-7 stay 0
      // Words 2 and 3 of the image, 0 and 0x33, read as one big-endian 64-bit value.
      EXPECT_EQ(rex::Load64(base(), out + 8), 0x33u);
      EXPECT_EQ(Word(out + 28), 0x77u);
    } else {
      // A failed match still writes: the first word goes from the 0xEE fill to 0.
      EXPECT_EQ(Word(out), 0u);
    }
  }
}

TEST_F(BindPathsTest, CharacterOrderFoldsCaseAndSeparators) {
  struct Case {
    uint8_t a, b;
    int32_t want;
  } cases[] = {{'a', 'A', 0}, {'\\', '/', 0}, {'b', 'A', 1}, {'A', 'b', -1}, {0x80, 'A', -1}, {'A', 0xFF, 1}, {0, 'a', -1}};
  for (const Case& c : cases) EXPECT_EQ(int32_t(CallR(addr::kSndBNameCharCompare, {c.a, c.b})), c.want) << c.a << " " << c.b;
}

}  // namespace
}  // namespace game::audio_b_files
