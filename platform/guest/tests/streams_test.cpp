// The guest string streams through their entry points, as game code uses them, against the host's
// own std::istringstream and std::ostringstream where the standard library fixes the behaviour.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "test_operators.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/streams.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace guest;
namespace sl = stream_layout;
using rex::testing::GuestTest;

// Keeps streams and strings as guest objects known by their addresses. The tests call the entry
// points on them and compare text and state bits with a host stream given the same input.
class StreamsTest : public GuestTest {
 protected:
  // The length is passed along with the address, so the text needs no terminator. The extra byte
  // keeps the allocation from being empty when the text is.
  uint32_t Stream(uint32_t mode, std::string_view text = {}) {
    const uint32_t s = Alloc(sl::kSize);
    const uint32_t t = Alloc(uint32_t(text.size()) + 1);
    rex::CopyToGuest(base(), t, text.data(), text.size());
    Call(kStringStreamConstruct, {s, mode, t, text.size()});
    EXPECT_EQ(Result(), s);
    return s;
  }
  uint32_t NewString() {
    const uint32_t a = Alloc(28);
    GuestString(ctx, base(), a).Construct();
    return a;
  }
  std::string Str(uint32_t s) { return GuestStringStream(ctx, base(), s).Str(); }
  std::string Get(uint32_t str) { return GuestString(ctx, base(), str).Get(); }
  uint32_t State(uint32_t s) { return rex::Load32(base(), s + sl::kState); }
  // The host stream's state in the guest's bits.
  static uint32_t Bits(const std::ios& s) {
    // The host's fail() is also true when only the bad bit is set, so the fail bit is reported
    // only without bad. A host stream with both bits set would therefore show as bad alone.
    return (s.eof() ? kEofBit : 0) | (s.fail() && !s.bad() ? kFailBit : 0) | (s.bad() ? kBadBit : 0);
  }
};

TEST_F(StreamsTest, GetlineMatchesTheHostLibrary) {
  const char* texts[] = {"", "\n", "a", "a\n", "a\nb", "a\r\nb\n\n", "\n\nx", "one\ntwo\nthree"};
  for (const char* text : texts) {
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    std::istringstream host(text);
    const uint32_t s = Stream(kModeIn, text);
    const uint32_t line = NewString();
    // Six rounds are more than the lines in any of the texts, so each text is also read past its
    // end, where the state bits have to stay equal too.
    for (int i = 0; i < 6; ++i) {
      // For "a" the first read gives "a" and sets the end bit. The second finds a stream that is
      // not good, sets the fail bit and leaves "a" in place, so the host string has to start from
      // the guest's current text.
      std::string want = Get(line);  // a stream that is not good leaves the string as it was
      std::getline(host, want);
      Call(kIStreamGetline, {s, line, '\n'});
      EXPECT_EQ(Get(line), want) << "line " << i;
      EXPECT_EQ(State(s), Bits(host)) << "line " << i;
    }
  }
  // Another delimiter.
  const uint32_t s = Stream(kModeIn, "k=v=w");
  const uint32_t part = NewString();
  Call(kIStreamGetline, {s, part, '='});
  EXPECT_EQ(Get(part), "k");
}

TEST_F(StreamsTest, TokensMatchTheHostLibrary) {
  const char* texts[] = {"", "  ", "2002-01-31", " a  bc\tdef\n", "x\v\fy\r z ", "tail"};
  for (const char* text : texts) {
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    std::istringstream host(text);
    const uint32_t s = Stream(kModeIn, text);
    const uint32_t token = NewString();
    // For the empty text no token is ever read, so "stale" has to survive all rounds.
    GuestString(ctx, base(), token).Assign("stale");
    for (int i = 0; i < 5; ++i) {
      std::string want = Get(token);
      host >> want;
      Call(kIStreamReadToken, {s, token});
      EXPECT_EQ(Get(token), want) << "token " << i;
      EXPECT_EQ(State(s), Bits(host)) << "token " << i;
    }
  }
  // A width limits one token and is then reset.
  const uint32_t s = Stream(kModeIn, "abcdef gh");
  const uint32_t token = NewString();
  // The width of 4 cuts "abcdef" after "abcd", and the next read takes the remaining "ef" up to
  // the space.
  rex::Store32(base(), s + sl::kWidth, 4);
  Call(kIStreamReadToken, {s, token});
  EXPECT_EQ(Get(token), "abcd");
  Call(kIStreamReadToken, {s, token});
  EXPECT_EQ(Get(token), "ef");
}

TEST_F(StreamsTest, OutputWritesAndFormattedInsertions) {
  const uint32_t s = Stream(kModeOut);
  const uint32_t bytes = Alloc(16);
  // The length is given as 5 because the text has a zero byte in its middle.
  rex::CopyToGuest(base(), bytes, "ab\0cd", 5);
  Call(kOStreamWrite, {s, bytes, 5});  // unformatted: the zero byte too
  Call(kOStreamPut, {s, 'x'});
  EXPECT_EQ(Result(), s);
  // Two characters in a width of 6 are padded on the left to "****ab".
  rex::Store32(base(), s + sl::kWidth, 6);
  rex::Store32(base(), s + sl::kFill, '*');
  Call(kOStreamInsertChars, {s, bytes, 2});
  EXPECT_EQ(rex::Load32(base(), s + sl::kWidth), 0u) << "the width holds for one insertion";
  // With the left flag the padding goes behind the text, giving "yz**". The second insertion finds
  // the width back at 0 and adds a plain "yz".
  rex::Store32(base(), s + sl::kWidth, 4);
  rex::Store32(base(), s + sl::kFlags, kFlagLeft);
  const uint32_t text = Alloc(8);
  LayString(text, "yz");
  Call(kOStreamInsertText, {s, text});
  Call(kOStreamInsertText, {s, text});
  std::ostringstream host;
  host.write("ab\0cd", 5);
  host.put('x');
  host << std::setw(6) << std::setfill('*') << "ab" << std::left << std::setw(4) << "yz" << "yz";
  EXPECT_EQ(Str(s), host.str());
  EXPECT_EQ(State(s), 0u);
  const uint32_t out = Alloc(28);
  // The first argument is the room for the returned string. It is not constructed beforehand,
  // since the call does that itself.
  Call(kStringStreamStr, {out, s});
  EXPECT_EQ(Get(out), host.str());
}

TEST_F(StreamsTest, AStreamThatIsNotGoodReadsAndWritesNothing) {
  const uint32_t s = Stream(kModeIn | kModeOut, "line\nmore");
  const uint32_t line = NewString();
  // The state is set directly, so the calls below meet a failed stream whose text is still
  // complete.
  rex::Store32(base(), s + sl::kState, kFailBit);
  Call(kOStreamPut, {s, 'q'});
  // The refused write adds the bad bit to the fail bit already there.
  EXPECT_EQ(State(s), kFailBit | kBadBit);
  EXPECT_EQ(Str(s), "line\nmore");
  Call(kIStreamGetline, {s, line, '\n'});
  EXPECT_EQ(Get(line), "");
  // An input-only stream refuses writes; an output-only one has nothing to read.
  const uint32_t in = Stream(kModeIn, "abc");
  Call(kOStreamInsertText, {in, line});
  EXPECT_EQ(State(in), kBadBit);
  const uint32_t out = Stream(kModeOut, "abc");
  Call(kIStreamReadToken, {out, line});
  // The text "abc" is in the stream, but without the input mode a read meets the end at once.
  EXPECT_EQ(State(out), kEofBit | kFailBit);
}

TEST_F(StreamsTest, InsertingAStreamCopiesWhatItHasLeft) {
  const uint32_t source = Stream(kModeIn, "first\nrest of it\n");
  const uint32_t line = NewString();
  // This moves the read position past "first\n", so the insertion below must start there and not
  // at the beginning of the text.
  Call(kIStreamGetline, {source, line, '\n'});
  const uint32_t sink = Stream(kModeOut);
  Call(kOStreamInsertStream, {sink, source});
  EXPECT_EQ(Str(sink), "rest of it\n");
  EXPECT_EQ(State(sink), 0u);
  // Nothing left: the output's fail bit, as the library sets it.
  Call(kOStreamInsertStream, {sink, source});
  // The fail bit goes to the output because not a single character was inserted.
  EXPECT_EQ(State(sink), kFailBit);
  const uint32_t other = Stream(kModeOut);
  // A source address of 0 sets the output's bad bit.
  Call(kOStreamInsertStream, {other, 0});
  EXPECT_EQ(State(other), kBadBit);
}

TEST_F(StreamsTest, DestructFreesTheText) {
  // The fake heap has to be in place before the stream is made, so that the text's block is
  // counted.
  auto& heap = UseFakeHeap(guest_tests::kTestOperatorNew, guest_tests::kTestOperatorDelete);
  const uint32_t s = Stream(kModeIn | kModeOut, "longer than the inline room");
  Call(kOStreamPut, {s, '!'});
  // Without this check the test would also pass if the text had never reached the heap.
  EXPECT_FALSE(heap.live_blocks().empty());
  Call(kStringStreamDestruct, {s});
  EXPECT_TRUE(heap.live_blocks().empty());
  EXPECT_EQ(Str(s), "");
}

}  // namespace
