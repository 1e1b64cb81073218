// The shared string routines: file names, the range error, equality and stream insertion.
#include <gtest/gtest.h>

#include <string>

#include "game/support/addresses.h"
#include "guest/containers.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "guest/streams.h"
#include "game/support/testing/support_test.h"

namespace {

using guest::GuestString;

class RoutinesTest : public game::support::testing::SupportTest {};

TEST_F(RoutinesTest, PathFileNameTakesWhatFollowsTheLastSeparator) {
  // ':', '\\' and '/' all count as separators, and the rightmost one wins whatever its kind. A
  // path that ends in one has an empty name, and a path without one is returned whole.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"options.bin", "options.bin"},
      {"game:\\data\\options.bin", "options.bin"},
      {"game:\\data\\", ""},
      {"game:", ""},
      {"d:name", "name"},
      {"a/b\\c", "c"},
      {"a\\b/c", "c"},
      {"a/b:c\\", ""},
      {"folder/sub.dir/file.tar.gz", "file.tar.gz"},
  };
  for (auto [path, name] : cases) {
    const uint32_t in = String(path), out = Alloc(28);
    // Garbage in the result record shows that the routine constructs the string there itself and
    // does not rely on the record being a valid string beforehand.
    rex::FillGuest(base(), out, 0xEE, 28);
    Call(game::sup::kPathFileName, {out, in});
    EXPECT_EQ(Result(), out);
    EXPECT_EQ(Get(out), name) << path;
    EXPECT_EQ(Get(in), path) << "the path is not changed";
  }
}

TEST_F(RoutinesTest, ThrowOutOfRangeTextRaisesTheErrorWithTheCallersText) {
  const uint32_t text = Alloc(32);
  LayString(text, "past the end of the data");
  // The guest error crosses into the host as GuestThrow, so reaching FAIL means that the routine
  // came back to its caller, which it must not do.
  try {
    Call(game::sup::kThrowOutOfRangeText, {text});
    FAIL() << "returned";
  } catch (const guest::GuestThrow& e) {
    EXPECT_EQ(e.vtable(), guest::kGuestOutOfRangeVtable);
    EXPECT_EQ(e.message(), "past the end of the data");
    // Stricter than the text comparison: the error has to carry the caller's own pointer, and an
    // equal text copied elsewhere would fail.
    EXPECT_EQ(e.message_address(), text);
  }
}

TEST_F(RoutinesTest, StringEqualsComparesSizeAndBytes) {
  // Strings with a NUL inside are built with an explicit length, since a plain literal would stop
  // at the NUL. They show that the comparison goes by the stored size: "a\0" has two bytes and
  // differs from "a". The last pair differs only in its fortieth byte, so a comparison that ends
  // early is caught.
  const std::tuple<std::string, std::string, uint64_t> cases[] = {
      {"", "", 1}, {"abc", "abc", 1}, {"abc", "abd", 0}, {"abc", "ab", 0},
      {std::string("a\0b", 3), std::string("a\0c", 3), 0}, {std::string("a\0", 2), "a", 0},
      {std::string(40, 'x'), std::string(40, 'x'), 1}, {std::string(40, 'x'), std::string(39, 'x') + "y", 0},
  };
  for (const auto& [a, b, want] : cases) {
    // The two strings are laid separately, so equal ones lie at different addresses and cannot
    // match by address alone.
    Call(game::sup::kStringEquals, {String(a), String(b)});
    EXPECT_EQ(Result(), want) << a << " / " << b;
  }
}

TEST_F(RoutinesTest, OStreamWriteStringIsTheStandardInsertion) {
  const uint32_t s = Alloc(guest::stream_layout::kSize);
  guest::GuestStringStream stream(ctx, base(), s);
  stream.Construct(guest::kModeOut);
  // With no width set, the three bytes go in as they are, the NUL included, and the stream's
  // address comes back as the result.
  Call(game::sup::kOStreamWriteString, {s, String(std::string("a\0b", 3))});
  EXPECT_EQ(Result(), s);
  // Width 5 pads the two characters of "xy" on the left with three fill characters, giving
  // "...xy". Together with the three bytes already written, that makes the eight expected below.
  rex::Store32(base(), s + guest::stream_layout::kWidth, 5);
  rex::Store32(base(), s + guest::stream_layout::kFill, '.');
  Call(game::sup::kOStreamWriteString, {s, String("xy")});
  EXPECT_EQ(stream.Str(), std::string("a\0b...xy", 8));
  // A stream that is not good takes nothing and records the failure.
  stream.Clear(guest::kFailBit);
  Call(game::sup::kOStreamWriteString, {s, String("z")});
  EXPECT_EQ(stream.Str(), std::string("a\0b...xy", 8));
  // The refused insertion adds kBadBit to the kFailBit that was already set; it does not replace
  // it.
  EXPECT_EQ(stream.state(), guest::kFailBit | guest::kBadBit);
}

// The fixed texts lie apart: each reads back whole, none cut by the next one laid.
TEST_F(RoutinesTest, FixedTextsReadBackWhole) {
  const std::pair<uint32_t, const char*> texts[] = {
      {game::sup::kPathSeparators, ":\\/"},        {game::sup::kTextOpener, "${"},
      {game::sup::kTextCloser, "}"},                {game::sup::kTextPairSeparator, "="},
      {game::sup::kTextLineEnd, "\n"},              {game::sup::kReaderWhitespace, " \t\f"},
      {game::sup::kReaderComment, "#!"},            {game::sup::kReaderKeyTerminators, "=: \t\f"},
      {game::sup::kReaderAssignment, "=:"},         {game::sup::kPeriodOpeningMark, "["},
      {game::sup::kDateTimeSeparators, "T "},       {game::sup::kSlashWildcard, "*"},
      {game::sup::kDottedSeparators, ".*?"},        {game::sup::kTextSubstrPosition, "invalid string position"},
      {game::sup::kFormatDateCompact, "%04d%02d%02d"}, {game::sup::kFormatDateExtended, "%04d-%02d-%02d"},
      {game::sup::kFormatTimeCompact, "%02lld%02d%02d"}, {game::sup::kFormatTimeExtended, "%02lld:%02d:%02d"},
      {game::sup::kFormatFraction, "%09d"},         {game::sup::kScanDate, "%d-%d-%d"},
      {game::sup::kScanTime, "%d:%d:%d%n"},         {game::sup::kScanFraction, ".%9d%n"},
      {game::sup::kScanHexCode, "%hx"},
  };
  for (auto [at, text] : texts) EXPECT_EQ(rex::LoadString(base(), at), text) << std::hex << at;
  // The table is two rows of twelve words, 48 bytes each. The first row is for common years, where
  // 334 days precede December (365 - 31). The second is for leap years, where 31 + 29 = 60 days
  // precede March.
  EXPECT_EQ(rex::Load32(base(), game::sup::kDaysBeforeMonth + 4 * 11), 334u);
  EXPECT_EQ(rex::Load32(base(), game::sup::kDaysBeforeMonth + 48 + 4 * 2), 60u);
}

}  // namespace
