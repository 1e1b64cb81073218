/*
 * Runs the command-line parser, the string-vector append and the context initialisation against a
 * guest image with fake library calls. The fixture lays out option texts and argument vectors in
 * guest memory, calls a routine by its guest address and reads the context record back. Besides
 * the settings, the tests check the usage output, the bounds of the argument vector and which heap
 * blocks stay alive.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace game::top_level {
namespace {

using namespace game_context;

// Option texts of this test's image, by row (the compared lengths are fixed by the table).
constexpr const char* kOptionWords[21] = {
    "-usage", "-debug", "-a",    "-b",        "-sb",    "-sc",     "-sd",       "-s01", "-s02w", "-s03", "-s43w",
    "-s06p",  "-s07p",  "-s08pp", "-s09p",    "-s99fulls", "-s10pp", "-s14ppp", "-s15ppppp", "-tx", "-text",
};

// The host's view of the context record. Its defaults equal those of GameContextInit, so a case
// needs to name only what its arguments change.
struct Settings {
  uint8_t switch_a = 0;
  int32_t value_a = -1, value_b = -1;
  uint8_t switch_b = 1, switch_c = 0;
  int32_t switch_d = 0;
  int32_t size_a = 1, size_b = 16;
  uint8_t text_given = 0, text_extra = 0;
  std::string text;
  bool operator==(const Settings&) const = default;
};

// Gives a failed comparison readable settings for both sides.
std::ostream& operator<<(std::ostream& os, const Settings& s) {
  return os << "{A=" << int(s.switch_a) << " va=" << s.value_a << " vb=" << s.value_b << " B=" << int(s.switch_b)
            << " C=" << int(s.switch_c) << " D=" << s.switch_d << " size=" << s.size_a << "/" << s.size_b
            << " text=" << int(s.text_given) << "/" << int(s.text_extra) << " '" << s.text << "'}";
}

// Prepares the fakes and the guest strings, and offers helpers to lay out arguments, parse them
// and read the result.
class CommandLineTest : public rex::testing::GuestTest {
 protected:
  // A recognisable stream value; the usage test checks that it is handed on to fprintf.
  static constexpr uint32_t kStderr = 0x5EDE0002;

  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(addr::kOperatorNew, addr::kOperatorDelete);
    // The parser reads just the first character of this text.
    LayString(addr::kOptionPrefix, "-x");
    // Each word must be exactly as long as the compared length in the option table, or its option
    // can never match.
    for (size_t row = 0; row < std::size(kOptionWords); ++row) LayString(addr::kOptionTexts[row], kOptionWords[row]);
    for (size_t i = 0; i < std::size(addr::kUsageFormats); ++i)
      LayString(addr::kUsageFormats[i], "usage line " + std::to_string(i));
    // strtol of a guest C library with a 32-bit long, checked against glibc's.
    FakeAt(guest::kStrtol).Does([](PPCContext& c, uint8_t* b) {
      // Holds the parser to a null end pointer and base 10.
      EXPECT_EQ(c.r4, 0u);
      EXPECT_EQ(c.r5, 10u);
      const std::string text = rex::LoadString(b, uint32_t(c.r3));
      errno = 0;
      long v = std::strtol(text.c_str(), nullptr, 10);
      // A host long may have 64 bits, so the result is clamped to the 32-bit range: 99999999999
      // becomes INT32_MAX.
      if (v > INT32_MAX) v = INT32_MAX;
      if (v < INT32_MIN) v = INT32_MIN;
      c.r3 = uint32_t(int32_t(v));
    });
    FakeAt(guest::kStreamStderr).Returns(kStderr);
    fprintf_ = &FakeAt(guest::kFprintf);
    // The fake exit returns to its caller, so the test goes on after a usage request and can count
    // the calls.
    exit_ = &FakeAt(guest::kExit);
    // Argument vectors and their strings are taken one after another from this block; nothing is
    // handed back within a test.
    next_string_ = Alloc(0x10000);
    // Every test starts from the default settings.
    Call(addr::kGameContextInit, {addr::kGameContext});
  }

  // Lays the argument vector (with its terminating null entry) and returns its address.
  uint32_t Argv(const std::vector<std::string>& args) {
    const uint32_t vec = next_string_;
    // Reserves the pointer array with its null entry first, so the strings follow it without
    // overlapping.
    next_string_ += 4 * uint32_t(args.size() + 1);
    for (size_t i = 0; i < args.size(); ++i) {
      LayString(next_string_, args[i]);
      rex::Store32(base(), vec + 4 * uint32_t(i), next_string_);
      // Advances by a multiple of 8 that leaves room for the terminator: 5 characters take 16
      // bytes and 8 characters take 24.
      next_string_ += uint32_t(args[i].size() + 16) & ~7u;
    }
    rex::Store32(base(), vec + 4 * uint32_t(args.size()), 0);
    return vec;
  }

  void Parse(const std::vector<std::string>& args) {
    Call(addr::kGameParseCommandLine, {args.size(), Argv(args)});
  }

  // Reads the raw record by offset, which also checks the width and place of each field.
  Settings Read() {
    const uint8_t* b = base();
    Settings s;
    s.switch_a = rex::Load8(b, addr::kGameContext + kSwitchA);
    s.value_a = int32_t(rex::Load32(b, addr::kGameContext + kValueA));
    s.value_b = int32_t(rex::Load32(b, addr::kGameContext + kValueB));
    s.switch_b = rex::Load8(b, addr::kGameContext + kSwitchB);
    s.switch_c = rex::Load8(b, addr::kGameContext + kSwitchC);
    s.switch_d = int32_t(rex::Load32(b, addr::kGameContext + kSwitchD));
    s.size_a = int32_t(rex::Load32(b, addr::kGameContext + kSizeIndexA));
    s.size_b = int32_t(rex::Load32(b, addr::kGameContext + kSizeIndexB));
    s.text_given = rex::Load8(b, addr::kGameContext + kTextOptionGiven);
    s.text_extra = rex::Load8(b, addr::kGameContext + kTextOptionExtra);
    const uint32_t str = addr::kGameContext + kTextOption;
    s.text = guest::GuestString(ctx, base(), str).Get();
    return s;
  }

  rex::testing::FakeHeap* heap_ = nullptr;
  rex::testing::Fake* fprintf_ = nullptr;
  rex::testing::Fake* exit_ = nullptr;
  uint32_t next_string_ = 0;
};

// One argument list and the complete settings expected from it.
struct ParseCase {
  std::vector<std::string> args;
  Settings expected;
};

// Starts from the defaults and applies one change, so a field a case leaves out must keep its
// default.
Settings With(std::function<void(Settings&)> change) {
  Settings s;
  change(s);
  return s;
}

// Covers near misses, number conversion, missing values and options that override one another. A
// whole Settings is compared, so a side effect on another field fails too.
TEST_F(CommandLineTest, ArgumentVectors) {
  const std::string long_text = "a text option longer than fifteen characters";
  const ParseCase cases[] = {
      {{"prog"}, Settings{}},
      {{"prog", "-"}, Settings{}},
      {{"prog", "debug"}, Settings{}},
      {{"prog", "-debugx"}, Settings{}},
      {{"prog", "-debu"}, Settings{}},
      {{"prog", "-debug"}, With([](Settings& s) { s.switch_a = 1; })},
      {{"prog", "-a", "12"}, With([](Settings& s) { s.value_a = 12; })},
      {{"prog", "-a", "-7", "-b", "0x10"}, With([](Settings& s) { s.value_a = -7; s.value_b = 0; })},
      {{"prog", "-a", "abc"}, With([](Settings& s) { s.value_a = 0; })},
      {{"prog", "-a", " 5x"}, With([](Settings& s) { s.value_a = 5; })},
      {{"prog", "-a", "99999999999"}, With([](Settings& s) { s.value_a = INT32_MAX; })},
      // A value option takes the next argument whatever it is, and at the end it has no effect.
      {{"prog", "-a", "-debug"}, With([](Settings& s) { s.value_a = 0; })},
      {{"prog", "-debug", "-a"}, With([](Settings& s) { s.switch_a = 1; })},
      {{"prog", "-tx"}, Settings{}},
      {{"prog", "-sb", "-sc", "-sd"}, With([](Settings& s) { s.switch_c = 1; s.switch_d = 1; })},
      {{"prog", "-s43w", "-s02w"}, With([](Settings& s) { s.size_a = 2; s.size_b = 3; })},
      {{"prog", "-s02w"}, With([](Settings& s) { s.size_a = 2; })},
      {{"prog", "-s99fulls"}, With([](Settings& s) { s.size_a = 9; s.size_b = 9; })},
      {{"prog", "-s01"}, With([](Settings& s) { s.size_a = 1; })},
      {{"prog", "-s03"}, With([](Settings& s) { s.size_a = 3; })},
      {{"prog", "-s06p"}, With([](Settings& s) { s.size_a = 6; })},
      {{"prog", "-s07p"}, With([](Settings& s) { s.size_a = 7; })},
      {{"prog", "-s08pp"}, With([](Settings& s) { s.size_a = 8; })},
      {{"prog", "-s09p"}, With([](Settings& s) { s.size_a = 9; })},
      {{"prog", "-s10pp"}, With([](Settings& s) { s.size_a = 10; })},
      {{"prog", "-s14ppp"}, With([](Settings& s) { s.size_a = 14; })},
      {{"prog", "-s15ppppp"}, With([](Settings& s) { s.size_a = 15; })},
      {{"prog", "-tx", "hello"}, With([](Settings& s) { s.text_given = 1; s.text = "hello"; })},
      {{"prog", "-text", long_text},
       With([&](Settings& s) { s.text_given = 1; s.text_extra = 1; s.switch_d = 1; s.text = long_text; })},
      {{"prog", "-tx", long_text, "-tx", "short"}, With([](Settings& s) { s.text_given = 1; s.text = "short"; })},
      {{"prog", "-tx", "short", "-tx", long_text}, With([&](Settings& s) { s.text_given = 1; s.text = long_text; })},
      {{"prog", "-tx", ""}, With([](Settings& s) { s.text_given = 1; })},
  };
  for (const ParseCase& c : cases) {
    std::string line;
    for (auto& a : c.args) line += "[" + a + "]";
    // Resets the settings so that one case cannot influence the next.
    Call(addr::kGameContextInit, {addr::kGameContext});
    Parse(c.args);
    // The bracketed argument list names the failing case and keeps empty arguments visible.
    EXPECT_EQ(Read(), c.expected) << line;
    EXPECT_EQ(exit_->count(), 0u) << line;
  }
  // None of the cases asks for usage, so nothing may be printed.
  EXPECT_EQ(fprintf_->count(), 0u);
}

// Long arguments need heap buffers, so a string the parser forgot to release would show up as an
// extra live block.
TEST_F(CommandLineTest, ReleasesEverythingButTheTextOption) {
  Parse({"prog", "-tx", "a text option longer than fifteen characters", "-debug", "another long argument here",
         "x", "y", "z", "-sb", "-sc"});
  // Only the text option's own buffer stays.
  ASSERT_EQ(heap_->live_blocks().size(), 1u);
  // For a text longer than 15 characters the string's first word is its buffer address, which
  // identifies the surviving block.
  EXPECT_EQ(heap_->live_blocks().begin()->first, rex::Load32(base(), addr::kGameContext + kTextOption));
}

TEST_F(CommandLineTest, UsageIsPrintedAfterTheScanAndEndsTheProgram) {
  // The address is kept because the program name is checked against its first entry below.
  const uint32_t argv = Argv({"prog", "-usage", "-debug", "-a", "3"});
  Call(addr::kGameParseCommandLine, {5, argv});
  EXPECT_EQ(Read().switch_a, 1) << "the whole vector is scanned first";
  EXPECT_EQ(Read().value_a, 3);
  ASSERT_EQ(fprintf_->count(), 20u);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(fprintf_->calls()[i].r3, kStderr);
    EXPECT_EQ(fprintf_->calls()[i].r4, addr::kUsageFormats[i]) << i;
  }
  // The name is passed as the original argument pointer, not as a copy.
  EXPECT_EQ(fprintf_->calls()[0].r5, rex::Load32(base(), argv)) << "the first line names the program";
  ASSERT_EQ(exit_->count(), 1u);
  EXPECT_EQ(exit_->calls()[0].r3, 0u);
}

// Checks the three ways a vector can end: no vector at all, the count, and the null entry.
TEST_F(CommandLineTest, VectorBoundsAreRespected) {
  // No vector: nothing is read or allocated.
  Call(addr::kGameParseCommandLine, {3, 0});
  EXPECT_EQ(Read(), Settings{});
  EXPECT_TRUE(heap_->live_blocks().empty());
  // A count of 0 or below holds no options, whatever the vector holds.
  for (int64_t count : {0, -1, -100}) {
    // The parser reads the count as a signed 32-bit value, so the converted negative numbers
    // arrive negative again.
    Call(addr::kGameParseCommandLine, {uint64_t(count), Argv({"prog", "-debug"})});
    EXPECT_EQ(Read(), Settings{}) << count;
  }
  // The vector ends at its first null entry even when the count claims more.
  Call(addr::kGameParseCommandLine, {50, Argv({"prog", "-sc", "-a"})});
  // The trailing option that wants a value changes nothing, which leaves the one switch as the
  // difference from the defaults.
  EXPECT_EQ(Read(), With([](Settings& s) { s.switch_c = 1; }));
  // The count ends it before the null entry too.
  Call(addr::kGameParseCommandLine, {2, Argv({"prog", "-sc", "-debug"})});
  // A count of 2 covers the program name and one option, so the third argument must not be seen.
  EXPECT_EQ(Read().switch_a, 0);
  // The temporary vectors of all the parses above must be released by now.
  EXPECT_TRUE(heap_->live_blocks().empty());
}

// Calls the append routine directly and checks the guest layout of the vector and its strings.
TEST_F(CommandLineTest, AppendCopiesStringsIntoTheVector) {
  const uint32_t vec = Alloc(16);
  std::vector<std::string> texts;
  // Even positions get short strings of 0 to 10 characters, odd ones 21 to 29, so both ways of
  // storing a string occur; five of the eleven are long.
  for (int i = 0; i < 11; ++i) texts.push_back(i % 2 ? std::string(20 + i, char('a' + i)) : std::string(i, 'q'));
  const uint32_t argv = Argv(texts);
  Call(addr::kStringVectorAppendCStrings, {vec, argv, argv + 4 * uint32_t(texts.size())});
  const uint32_t first = rex::Load32(base(), vec);
  // Eleven elements of 28 bytes make 308 bytes between the begin and end words.
  ASSERT_EQ(rex::Load32(base(), vec + 4) - first, 28u * texts.size());
  // The third word marks the end of the storage, which cannot lie before the end of the elements.
  EXPECT_GE(rex::Load32(base(), vec + 8), rex::Load32(base(), vec + 4));
  for (size_t i = 0; i < texts.size(); ++i) {
    const uint32_t s = first + 28 * uint32_t(i);
    // The capacity is at offset 20 and the size at 16. Up to a capacity of 15 the characters lie
    // in the field itself; above it, the first word points to them.
    const uint32_t cap = rex::Load32(base(), s + 20);
    EXPECT_EQ(cap > 15, texts[i].size() > 15) << i;
    const uint32_t data = cap > 15 ? rex::Load32(base(), s) : s;
    EXPECT_EQ(rex::LoadString(base(), data), texts[i]) << i;
    EXPECT_EQ(rex::Load32(base(), s + 16), texts[i].size()) << i;
  }
  // The temporaries are gone: the storage plus one buffer per long string remain.
  EXPECT_EQ(heap_->live_blocks().size(), 1u + 5u);
  // An empty or reversed range appends nothing.
  Call(addr::kStringVectorAppendCStrings, {vec, argv + 8, argv});
  Call(addr::kStringVectorAppendCStrings, {vec, argv, argv});
  // The length is unchanged after the reversed and the empty range.
  EXPECT_EQ(rex::Load32(base(), vec + 4) - first, 28u * texts.size());
}

TEST_F(CommandLineTest, ContextStartsWithItsDefaults) {
  // Filling with a nonzero pattern first shows that the initialisation writes every byte, not just
  // the defaults that differ from zero.
  rex::FillGuest(base(), addr::kGameContext, 0xEE, kSize);
  Call(addr::kGameContextInit, {addr::kGameContext});
  std::vector<uint8_t> expected(kSize, 0);
  // Guest words are big-endian, so the expected bytes are stored in that order.
  auto put32 = [&](uint32_t off, uint32_t v) { rex::StoreBE32(&expected[off], v); };
  put32(kValueA, 0xFFFFFFFF);
  put32(kValueB, 0xFFFFFFFF);
  expected[kSwitchB] = 1;
  put32(kSizeIndexA, 1);
  put32(kSizeIndexB, 16);
  // An empty string has capacity 15 and is otherwise zero.
  put32(kTextOption + 20, 15);
  std::vector<uint8_t> actual(kSize);
  rex::CopyFromGuest(base(), addr::kGameContext, actual.data(), kSize);
  // Comparing all 192 bytes also catches a changed byte between the named fields.
  EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace game::top_level
