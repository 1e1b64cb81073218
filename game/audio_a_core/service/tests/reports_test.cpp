// The report chain to the platform error sink, the bounded string helpers and the formatter.
#include <bit>
#include <cstdio>
#include <cstring>
#include <set>

#include "service_test.h"

namespace game::audio_a_core::testing {
namespace {

using rex::Load8;

// Follows report texts through the guest's buffers to the captured sink, and checks how the string
// and formatting helpers behave at their size limits. Most tests are tables: the arguments go into
// guest registers, the function runs, and the sink or the destination buffer is compared.
// Destination buffers are filled with 'Z' first, so that a missing terminator does not pass
// unnoticed. The last test reports from several host threads at once and looks for lost or mixed
// texts.
class ReportsTest : public ServiceTest {};

TEST_F(ReportsTest, EachReportReachesTheSinkAsItsTextCutTo255Characters) {
  // 300 characters exceed the limit alone. The 200 and 100 fit singly but not joined, so 55 of the
  // second remain: 200 + 55 = 255.
  const std::string long_text(300, 'e'), first(200, 'a'), second(100, 'b');
  const std::string fallback = TextAt(addr::kTextDefaultError);
  struct Case {
    const char* name;
    uint32_t function;
    std::vector<uint64_t> args;
    // Expected texts in order. An empty list means that nothing is sent, as for a null notice,
    // whereas a null error sends the default text.
    std::vector<std::string> sink;
  } cases[] = {
      {"null error", addr::kSndAReportError, {0}, {fallback}},
      {"long error", addr::kSndAReportError, {Text(long_text)}, {long_text.substr(0, 255)}},
      {"percent signs stay text", addr::kSndAReportError, {Text("50%s done %d%%")}, {"50%s done %d%%"}},
      {"second text missing", addr::kSndAReportError2, {Text("x"), 0}, {fallback}},
      {"first text missing", addr::kSndAReportError2, {0, Text("y")}, {fallback}},
      {"two texts", addr::kSndAReportError2, {Text("open "), Text("failed")}, {"open failed"}},
      {"two long texts", addr::kSndAReportError2, {Text(first), Text(second)}, {first + second.substr(0, 55)}},
      {"null notice", addr::kSndAReportNotice, {0}, {}},
      {"long notice", addr::kSndAReportNotice, {Text(long_text)}, {long_text.substr(0, 255)}},
      {"formatted notice", addr::kSndAReportNoticeF, {Text("%d-%s"), uint64_t(int64_t(-7)), Text("x")}, {"-7-x"}},
      {"file layer's errors", addr::kSndAFileLayerErrorSink, {0, Text("disk")}, {"disk"}},
      {"platform error", addr::kSndAPlatformError, {Text("as is %s")}, {"as is %s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so registers changed by one call do not carry over into the
    // next.
    PPCContext call = ctx;
    for (size_t i = 0; i < c.args.size(); ++i) call.gpr(3 + unsigned(i)) = c.args[i];
    rex::CallGuest(call, base(), c.function);
    EXPECT_EQ(TakeSink(), c.sink);
  }
  // Five cases ran after the two long texts, and none of them wrote to this buffer: notices, the
  // file layer's errors and platform errors leave it alone.
  EXPECT_EQ(TextAt(addr::kErrorText), first + second.substr(0, 55)) << "the last error stays in its buffer";
  Call(addr::kSndAErrorReset);
  // Checks every byte, since a cleared first byte alone would already read as an empty string.
  for (uint32_t i = 0; i < kTextBufferSize; ++i) ASSERT_EQ(Load8(base(), addr::kErrorText + i), 0u) << i;
}

TEST_F(ReportsTest, FormattedErrorsReachTheCoresErrorPathOnlyWhileAForwardIsInstalled) {
  auto report = [&](int value) { Call(addr::kSndAReportErrorF, {Text("queue %d failed"), uint64_t(value)}); };
  report(1);
  EXPECT_TRUE(TakeSink().empty()) << "no callback: the text goes nowhere";
  // The text is formatted into the layer's buffer even when there is no callback to receive it.
  EXPECT_EQ(TextAt(addr::kLayerErrorText), "queue 1 failed");

  Call(addr::kSndASetLayerErrorCallback, {addr::kSndALayerErrorForward, 0});
  report(2);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"queue 2 failed"});
  EXPECT_EQ(TextAt(addr::kErrorText), "queue 2 failed");

  // The second word is passed as non-zero, so a 0 there afterwards shows that it was dropped and
  // not stored.
  Call(addr::kSndASetLayerErrorCallback, {0, 0x55});
  EXPECT_EQ(rex::Load32(base(), addr::kLayerErrorCallback + 4), 0u) << "a null function clears both words";
  report(3);
  EXPECT_TRUE(TakeSink().empty());
}

// The formatter against glibc's vsnprintf, in buffers large and small.
TEST_F(ReportsTest, FormatVFormatsLikeVsnprintf) {
  const uint32_t buf = Alloc(64);
  const uint32_t name = Text("voice");
  struct Case {
    const char* format;
    std::vector<uint64_t> args;
    // Repeats the case's arguments as literals, because a C variadic call cannot be built from a
    // vector at run time. The lambdas capture nothing and so convert to this pointer type.
    int (*host)(char*, size_t, const char*);
  };
  // Arguments are whole 64-bit register values: negative integers are sign-extended and a double
  // travels as its bit pattern. 2.25 lies exactly between two one-digit results, and glibc gives "
  // 2.2" for %5.1f.
  const Case cases[] = {
      {"%s %d %u %x", {name, uint64_t(int64_t(-3)), 4000000000u, 0xABCu},
       [](char* o, size_t n, const char* f) { return std::snprintf(o, n, f, "voice", -3, 4000000000u, 0xABCu); }},
      {"[%5.1f|%-6s|%03d]", {std::bit_cast<uint64_t>(2.25), name, 7},
       [](char* o, size_t n, const char* f) { return std::snprintf(o, n, f, 2.25, "voice", 7); }},
      {"%c%c %lld %%", {'o', 'k', uint64_t(-1234567890123ll)},
       [](char* o, size_t n, const char* f) { return std::snprintf(o, n, f, 'o', 'k', -1234567890123ll); }},
  };
  for (const Case& c : cases) {
    // 64 holds every text whole, 9 leaves eight characters and the terminator, and 1 leaves the
    // terminator alone.
    for (uint32_t size : {64u, 9u, 1u}) {
      SCOPED_TRACE(std::string(c.format) + " in " + std::to_string(size));
      rex::FillGuest(base(), buf, 'Z', 64);
      PPCContext call = ctx;
      call.r3 = buf;
      call.r4 = size;
      call.r5 = Text(c.format);
      // Buffer, size and format take r3 to r5, so the format's own arguments start at r6.
      for (size_t i = 0; i < c.args.size(); ++i) call.gpr(6 + unsigned(i)) = c.args[i];
      rex::CallGuest(call, base(), addr::kSndAFormatV);
      EXPECT_EQ(uint32_t(call.r3), buf);
      char expected[64];
      // The same fill as the guest buffer, so comparing all 64 bytes also catches a write beyond
      // the terminator or the given size.
      std::memset(expected, 'Z', sizeof expected);
      c.host(expected, size, c.format);
      std::vector<uint8_t> got(64);
      rex::CopyFromGuest(base(), buf, got.data(), 64);
      EXPECT_EQ(got, std::vector<uint8_t>(expected, expected + 64));
    }
  }
}

TEST_F(ReportsTest, BoundedCopiesFitWholeOrLeaveTheDestinationEmptyWhileCountedOnesCut) {
  const uint32_t buf = Alloc(16);
  struct Case {
    const char* name;
    uint32_t function;
    const char* start;
    // Counts the terminator: "hello" needs 6. With 5 bytes, appending "cde" to "ab" empties the
    // buffer, while the counted append keeps "abcd".
    uint32_t size;
    const char* source;
    // The plain forms are given 0 here and still take the whole source.
    uint32_t count;
    const char* text;
  } cases[] = {
      {"copy fits", addr::kSndAStrCopy, "", 6, "hello", 0, "hello"},
      {"copy does not fit", addr::kSndAStrCopy, "old", 5, "hello", 0, ""},
      {"counted copy takes count", addr::kSndAStrCopyN, "", 16, "hello", 3, "hel"},
      {"counted copy cut to the space", addr::kSndAStrCopyN, "", 4, "hello", 9, "hel"},
      {"append fits", addr::kSndAStrAppend, "ab", 6, "cde", 0, "abcde"},
      {"append does not fit", addr::kSndAStrAppend, "ab", 5, "cde", 0, ""},
      {"counted append takes count", addr::kSndAStrAppendN, "ab", 16, "cdefg", 2, "abcd"},
      {"counted append cut to the space", addr::kSndAStrAppendN, "ab", 5, "cdefg", 9, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rex::FillGuest(base(), buf, 'Z', 16);
    // Laid over the fill as the text to append to. For the copy that does not fit, "old" shows
    // that the destination is emptied, not left as it was.
    LayString(buf, c.start);
    EXPECT_EQ(Run(c.function, {buf, c.size, Text(c.source), c.count}), buf);
    EXPECT_EQ(rex::LoadString(base(), buf, 16), c.text);
  }
}

TEST_F(ReportsTest, IntegersAndPairsAsDecimalText) {
  const uint32_t buf = Alloc(16);
  // Sizes include the terminator. In 16 bytes the long pair keeps 9 + 1 + 5 = 15 characters, and
  // in 11 bytes the ten digits leave no room for the separator.
  struct Case {
    uint32_t function;
    std::vector<uint64_t> args;  // the buffer goes in at `at`
    size_t at;
    const char* text;
  } cases[] = {
      {addr::kSndAIntToText, {12345, 0, 16}, 1, "12345"},
      {addr::kSndAIntToText, {12345, 0, 3}, 1, "12"},
      {addr::kSndAIntToText, {0, 0, 16}, 1, "0"},
      {addr::kSndAIntToText, {uint32_t(-7), 0, 16}, 1, "-7"},
      {addr::kSndAFormatPair, {3, 2, 0, 16}, 2, "3/2"},
      {addr::kSndAFormatPair, {123456789, 987654321, 0, 16}, 2, "123456789/98765"},
      {addr::kSndAFormatPair, {1234567890, 5, 0, 11}, 2, "1234567890"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rex::FillGuest(base(), buf, 'Z', 16);
    std::vector<uint64_t> args = c.args;
    args[c.at] = buf;
    PPCContext call = ctx;
    for (size_t i = 0; i < args.size(); ++i) call.gpr(3 + unsigned(i)) = args[i];
    rex::CallGuest(call, base(), c.function);
    EXPECT_EQ(uint32_t(call.r3), buf);
    EXPECT_EQ(rex::LoadString(base(), buf, 16), c.text);
  }
  EXPECT_EQ(TextAt(addr::kTextPairSeparator), "/");
}

// The three report buffers are shared by every thread: reports made at the same moment must each
// reach the sink whole.
TEST_F(ReportsTest, ReportsFromSeveralThreadsNeverMix) {
  constexpr int kThreads = 4, kReports = 300;
  std::vector<uint32_t> texts;
  std::set<std::string> sent;
  for (int t = 0; t < kThreads; ++t) {
    // 214 characters, below the 255 limit, so nothing is cut. The repeated letter and the closing
    // number both name the thread, so a blend of two texts matches none in `sent`.
    const std::string text = std::string(200, char('a' + t)) + " from thread " + std::to_string(t);
    texts.push_back(Text(text));
    sent.insert(text);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(OnHostThread([&, t](PPCContext& c) {
      for (int i = 0; i < kReports; ++i) {
        // Alternates notices and errors, so the two paths also compete with each other.
        rex::CallGuest(c, base(), i % 2 ? addr::kSndAReportError : addr::kSndAReportNotice, {texts[t]});
      }
    }));
  }
  for (auto& th : threads) th.join();
  const std::vector<std::string> got = TakeSink();
  // The count finds lost or doubled reports, and the loop after it finds mixed ones.
  EXPECT_EQ(got.size(), size_t(kThreads * kReports));
  for (const std::string& text : got) ASSERT_TRUE(sent.count(text)) << text;
}

}  // namespace
}  // namespace game::audio_a_core::testing
