/*
 * Calls the guest's C runtime routines at their guest addresses and compares them, where an
 * equivalent exists, with the host's C library on the same input. Tests lay strings and buffers in
 * guest memory, pass integers and addresses from r3 on and doubles in f1 and f2, then read
 * Result(), f1 or the memory. Where the caller's side matters, a fake placed at a routine's
 * address records the registers it gets and supplies the answer. The stream sink and the calendar
 * clock are shared hooks, so the fixture clears them after each test.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "guest/crt.h"
#include "guest/imports.h"
#include "guest/standin.h"
#include "guest/variadic.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace guest;
using rex::testing::GuestTest;

class CrtTest : public GuestTest {
 protected:
  // A sink may hold references to a test's local variables, which are gone once its body ends, so
  // it must not outlive the test.
  void TearDown() override {
    SetStreamSink(nullptr);
    SetCalendarClock(nullptr);
    GuestTest::TearDown();
  }
  uint32_t Text(std::string_view s) {
    const uint32_t a = Alloc(uint32_t(s.size() + 1));
    LayString(a, s);
    return a;
  }
};

TEST_F(CrtTest, StrtolMatchesGlibcWithA32BitLong) {
  const char* inputs[] = {"12", "-7", "  +42xyz", "0x1F", "017", "abc", "", " 5", "-0", "2147483647",
                          "2147483648", "-2147483648", "-2147483649", "99999999999999999999999", "z", "-"};
  const uint32_t end_out = Alloc(4);
  for (int radix : {10, 0, 16}) {
    for (const char* in : inputs) {
      const uint32_t text = Text(in);
      // The error number is cleared before each call because a successful conversion is expected
      // to leave it alone; an old range error would otherwise be seen again.
      SetErrno(0);
      Call(kStrtol, {text, end_out, uint64_t(radix)});
      errno = 0;
      char* end = nullptr;
      const long long expected = std::strtoll(in, &end, radix);
      // The host parses with 64 bits, so the 32-bit limits are applied here. "2147483648" in base
      // 10 parses without an error on the host but exceeds INT32_MAX, so 2147483647 and a range
      // error are expected; "-2147483648" still fits and gives neither.
      const bool range = errno == ERANGE || expected > INT32_MAX || expected < INT32_MIN;
      const int32_t clamped = range ? (expected < 0 ? INT32_MIN : INT32_MAX) : int32_t(expected);
      EXPECT_EQ(int32_t(Result()), clamped) << in << " base " << radix;
      // Guest and host pointers can't be compared, so the distances from the start are. For "
      // +42xyz" in base 10 both are 5; for "abc" in base 10 nothing is converted and both are 0.
      EXPECT_EQ(rex::Load32(base(), end_out) - text, uint32_t(end - in)) << in << " base " << radix;
      EXPECT_EQ(GetErrno(), range ? kERANGE : 0) << in << " base " << radix;
    }
  }
}

TEST_F(CrtTest, MathMatchesGlibc) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> dist(-1e4, 1e4);
  // Chosen for their edges: both zeroes, halves, the smallest subnormal, a number so large that a
  // half is the last fraction it can hold, the infinities and a NaN.
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 2.5, -2.5, -3.0, 4.0, 5e-324, -4503599627370495.5,
                                1e300, -1e-300, INFINITY, -INFINITY, NAN};
  for (int i = 0; i < 200; ++i) values.push_back(dist(rng));
  const uint32_t ip = Alloc(8);
  // Comparing bits tells -0.0 from 0.0, which == would not. NaNs match whatever their payload,
  // since == would reject them even against themselves.
  auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
  for (double v : values) {
    ctx.f1 = v;
    // The double travels in f1 but still takes up the first argument slot, so the address for the
    // integer part belongs in r4 and a 0 fills r3.
    Call(kModf, {0, ip});
    double integer = 0;
    const double frac = std::modf(v, &integer);
    EXPECT_TRUE(same(ctx.f1, frac)) << v;
    EXPECT_TRUE(same(rex::LoadF64(base(), ip), integer)) << v;
    struct {
      uint32_t address;
      double (*oracle)(double);
    } unary[] = {{kFloor, std::floor}, {kCeil, std::ceil}, {kSin, std::sin},   {kCos, std::cos},
                 {kLog10, std::log10}, {kSqrt, std::sqrt}, {kTan, std::tan}};
    for (auto& u : unary) {
      // The argument is loaded again before each routine because the one before left its result in
      // f1.
      ctx.f1 = v;
      Call(u.address);
      EXPECT_TRUE(same(ctx.f1, u.oracle(v))) << v << " at " << std::hex << u.address;
    }
    ctx.f1 = v;
    ctx.f2 = 1.5;
    Call(kPow);
    EXPECT_TRUE(same(ctx.f1, std::pow(v, 1.5))) << v;
    ctx.f1 = v;
    ctx.f2 = 0.0;
    Call(kNextafter);
    EXPECT_TRUE(same(ctx.f1, std::nextafter(v, 0.0))) << v;
    // The two-argument routines with every value on either side, zeros and infinities among them.
    for (double w : {0.0, -0.0, 1.5, -7.25, double(INFINITY), -double(INFINITY), double(NAN), dist(rng)}) {
      ctx.f1 = v;
      ctx.f2 = w;
      Call(kAtan2);
      EXPECT_TRUE(same(ctx.f1, std::atan2(v, w))) << v << ", " << w;
      ctx.f1 = v;
      ctx.f2 = w;
      Call(kFmod);
      EXPECT_TRUE(same(ctx.f1, std::fmod(v, w))) << v << ", " << w;
    }
  }
}

// Host code reaches the math routines by address: a fake in the table answers for every helper, and
// modf's integer part goes to the guest slot while r3 keeps the caller's value.
TEST_F(CrtTest, MathCallsOfGameCodeGoThroughTheTable) {
  const uint32_t slot = Alloc(8);
  // Each fake returns its number in f1 and also 1 in r3, so the same helper serves the routines
  // that answer with a double and the two that answer with a truth value.
  auto answer = [](double v) { return [v](PPCContext& c, uint8_t*) { c.f1 = v; c.r3 = 1; }; };
  auto& floor = FakeAt(kFloor).Does(answer(-1.0));
  auto& log10 = FakeAt(kLog10).Does(answer(-2.0));
  auto& nextafter = FakeAt(kNextafter).Does(answer(-3.0));
  auto& is_nan = FakeAt(kIsNan).Does(answer(0.0));
  auto& is_finite = FakeAt(kIsFinite).Does(answer(0.0));
  auto& atan2 = FakeAt(kAtan2).Does(answer(-4.0));
  auto& sqrt = FakeAt(kSqrt).Does(answer(-5.0));
  auto& tan = FakeAt(kTan).Does(answer(-6.0));
  auto& fmod = FakeAt(kFmod).Does(answer(-7.0));
  auto& modf = FakeAt(kModf).Does([](PPCContext& c, uint8_t* b) {
    rex::StoreF64(b, uint32_t(c.r4), 40.0);
    c.f1 = 0.25;
  });
  // The expected answers are deliberately wrong as mathematics: the floor of 2.5 is not -1, and
  // 1.0 is not a NaN. They can only come from the fakes, so a wrapper that computed on the host
  // would fail here.
  EXPECT_EQ(CallFloor(ctx, base(), 2.5), -1.0);
  EXPECT_EQ(CallLog10(ctx, base(), 100.0), -2.0);
  EXPECT_EQ(CallNextafter(ctx, base(), 1.0, 2.0), -3.0);
  EXPECT_TRUE(CallIsNan(ctx, base(), 1.0));
  EXPECT_TRUE(CallIsFinite(ctx, base(), NAN));
  EXPECT_EQ(CallAtan2(ctx, base(), 3.0, 4.0), -4.0);
  EXPECT_EQ(CallSqrt(ctx, base(), 9.0), -5.0);
  EXPECT_EQ(CallTan(ctx, base(), 0.5), -6.0);
  EXPECT_EQ(CallFmod(ctx, base(), 7.0, 2.0), -7.0);
  // The recorded registers show the argument order: atan2 and fmod would give other results with
  // f1 and f2 swapped, which the fixed answers alone would hide.
  EXPECT_EQ(std::pair(atan2.calls().at(0).f1, atan2.calls().at(0).f2), std::pair(3.0, 4.0));
  EXPECT_EQ(std::pair(fmod.calls().at(0).f1, fmod.calls().at(0).f2), std::pair(7.0, 2.0));
  EXPECT_EQ(sqrt.calls().at(0).f1, 9.0);
  EXPECT_EQ(tan.calls().at(0).f1, 0.5);
  ctx.r3 = 0x1234;
  EXPECT_EQ(CallModf(ctx, base(), 40.25, slot), 0.25);
  EXPECT_EQ(rex::LoadF64(base(), slot), 40.0);
  ASSERT_EQ(modf.count(), 1u);
  EXPECT_EQ(modf.calls()[0].r3, 0x1234u);
  EXPECT_EQ(modf.calls()[0].f1, 40.25);
  EXPECT_EQ(floor.calls().at(0).f1, 2.5);
  EXPECT_EQ(log10.calls().at(0).f1, 100.0);
  EXPECT_EQ(std::pair(nextafter.calls().at(0).f1, nextafter.calls().at(0).f2), std::pair(1.0, 2.0));
  EXPECT_EQ(is_nan.count() + is_finite.count(), 2u);
}

// A routine whose subsystem is not built yet logs its first call only and changes no register.
constexpr uint32_t kTestStandIn = 0x8F00FFF0u;
// Defines a routine at that address; its second argument is the name that appears in the log line
// checked below.
GUEST_NEIGHBOUR_STANDIN(kTestStandIn, NotBuiltRoutine)

TEST_F(CrtTest, StandInLogsItsFirstCallAndLeavesTheRegisters) {
  for (int i = 0; i < 3; ++i) {
    // Both registers are set again in each round, so a change made by any of the three calls would
    // be seen, not just one made by the first.
    ctx.r3 = 0x40001000u;
    ctx.r4 = 'x';
    Call(kTestStandIn);
    EXPECT_EQ(Result(), 0x40001000u);
    EXPECT_EQ(ctx.r4, uint64_t('x'));
  }
  // The whole log is compared, so the second and third calls must have added nothing.
  EXPECT_EQ(LogTexts(),
            std::vector<std::string>{"NotBuiltRoutine (8F00FFF0) is not built yet; a stand-in returns without effect"});
}

TEST_F(CrtTest, TimeAndUtcConversionMatchGlibc) {
  // A fixed clock makes the answer exact; it must come back in r3 and also be stored as 64 bits at
  // the given address.
  SetCalendarClock([] { return int64_t(1153207693); });
  const uint32_t t = Alloc(8);
  Call(kTime, {t});
  EXPECT_EQ(Result(), 1153207693u);
  EXPECT_EQ(rex::Load64(base(), t), 1153207693u);
  // Nine fields of 32 bits each, in the order of the host's tm from seconds to the daylight flag,
  // which is 0 for UTC.
  const uint32_t record = Alloc(36);
  // Beside the epoch and a leap day, 2147483648 is the first second that a signed 32-bit time
  // can't hold, and 32535215999 is the last one accepted: the next loop expects one second more to
  // be refused.
  for (int64_t when : {int64_t(0), int64_t(1153207693), int64_t(951782400) /* 2000-02-29 */, int64_t(2147483648),
                       int64_t(32535215999)}) {
    rex::Store64(base(), t, uint64_t(when));
    Call(kGmtimeS, {record, t});
    ASSERT_EQ(Result(), 0u) << when;
    std::tm tm{};
    const time_t tt = time_t(when);
    gmtime_r(&tt, &tm);
    const int expected[9] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_wday, tm.tm_yday, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(int32_t(rex::Load32(base(), record + 4 * i)), expected[i]) << when << " field " << i;
  }
  for (int64_t bad : {int64_t(-1), int64_t(32535216000)}) {
    rex::Store64(base(), t, uint64_t(bad));
    Call(kGmtimeS, {record, t});
    EXPECT_EQ(Result(), uint64_t(kEINVAL));
    // A refused time must also overwrite the record, here seen in its first field, so the fields
    // of the last good conversion don't remain.
    EXPECT_EQ(rex::Load32(base(), record), 0xFFFFFFFFu);
  }
  Call(kGmtimeS, {record, 0});
  EXPECT_EQ(Result(), uint64_t(kEINVAL));
}

TEST_F(CrtTest, ErrnoBelongsToTheThread) {
  SetErrno(kERANGE);
  Call(kErrnoAddress);
  const uint32_t mine = uint32_t(Result());
  EXPECT_EQ(rex::Load32(base(), mine), uint32_t(kERANGE));
  // Starts at -1 so that the 0 expected below must have been read by the new thread.
  int32_t other = -1;
  uint32_t other_cell = 0;
  std::thread th([&] {
    other = GetErrno();
    other_cell = ErrnoAddress();
  });
  // The join comes before the checks, as the thread writes both variables through references.
  th.join();
  EXPECT_EQ(other, 0);
  EXPECT_NE(other_cell, mine);
}

TEST_F(CrtTest, FprintfFormatsGuestVariadicsLikeGlibc) {
  std::string captured;
  uint32_t stream_seen = 0;
  SetStreamSink([&](uint32_t stream, std::string_view text) {
    stream_seen = stream;
    // Text is appended because one call may hand its output to the sink in several pieces.
    captured.append(text);
  });
  const uint32_t fmt = Text("%s: %d %5.2f|%-4x|%c %lld %u %e %%\n");
  const uint32_t name = Text("corvane");
  // Ten variadic slots: six in r5-r10, then the caller's parameter area from doubleword 8.
  ctx.r5 = name;
  ctx.r6 = uint64_t(int64_t(-42));
  // A character is passed as a whole 8-byte slot like the other arguments, and the double before
  // it as its bits in a general register.
  ctx.r7 = std::bit_cast<uint64_t>(3.14159);
  ctx.r8 = 0xAB;
  ctx.r9 = 'Z';
  ctx.r10 = uint64_t(-1234567890123ll);
  // The parameter area starts at r1 + 16 with one doubleword per argument, the first eight
  // standing for r3 to r10. Doubleword 8, at r1 + 80, is therefore the first argument without a
  // register, and the next lies at r1 + 88.
  rex::Store64(base(), uint32_t(ctx.r1) + 16 + 8 * 8, 4000000000u);
  rex::Store64(base(), uint32_t(ctx.r1) + 16 + 8 * 9, std::bit_cast<uint64_t>(-0.00125));
  Call(kStreamStderr);
  const uint32_t err = uint32_t(Result());
  // r3 and r4 are filled last, since fetching the stream leaves its answer in r3.
  ctx.r3 = err;
  ctx.r4 = fmt;
  dispatcher().Call(ctx, kFprintf);
  char expected[256];
  const int n = std::snprintf(expected, sizeof expected, "%s: %d %5.2f|%-4x|%c %lld %u %e %%\n", "corvane", -42, 3.14159,
                              0xAB, 'Z', -1234567890123ll, 4000000000u, -0.00125);
  EXPECT_EQ(captured, expected);
  EXPECT_EQ(int32_t(Result()), n);
  EXPECT_EQ(stream_seen, kStderrStream);
}

TEST_F(CrtTest, FormattingEdgeCases) {
  const uint32_t wide = Alloc(16);
  rex::StoreWString(base(), wide, u"\u20ACx");
  const uint32_t count = Alloc(4);
  // The count is in bytes: the euro sign becomes three in UTF-8, so "[€x]" gives 6. A negative
  // width, -3, means left-justified in 3, and a negative precision means the default of six
  // digits. Short modifiers truncate: 300 - 256 = 44, and 0x12345 keeps 0x2345, which is 9029. An
  // excessive width or an unknown directive ends the text there and gives -1.
  struct Case {
    const char* format;
    std::vector<uint64_t> args;
    const char* text;
    int written;
  } cases[] = {
      {"[%ls]", {wide}, "[\xE2\x82\xACx]", 6},
      {"[%s]", {0}, "[(null)]", 8},
      {"%*d|%-*d|", {uint64_t(-3), 7, 3, 8}, "7  |8  |", 8},
      {"%.*f", {uint64_t(-1), std::bit_cast<uint64_t>(0.5)}, "0.500000", 8},
      {"ab%n", {count}, "ab", 2},
      {"%hhd %hu", {300, 0x12345}, "44 9029", 7},
      {"cut %*d", {100000, 1}, "cut ", -1},
      {"bad %q", {}, "bad ", -1},
      {"[%p|%10p|%-10p]", {0xABC, 0xABC, 0xABC}, "[00000ABC|  00000ABC|00000ABC  ]", 32},
  };
  for (const Case& c : cases) {
    const uint32_t fmt = Text(c.format);
    // A copy of the context takes the arguments from r3 on, so one case's registers don't leak
    // into the next.
    PPCContext call = ctx;
    for (size_t i = 0; i < c.args.size(); ++i) call.gpr(3 + unsigned(i)) = c.args[i];
    VariadicArgs args(call, base(), 0);
    int written = 0;
    EXPECT_EQ(FormatGuest(base(), fmt, args, &written), c.text) << c.format;
    EXPECT_EQ(written, c.written) << c.format;
  }
  // The "ab%n" case stored its count during the loop: two bytes had been written at that point.
  EXPECT_EQ(rex::Load32(base(), count), 2u);

  // %n stores into an object of its length modifier's size and leaves the bytes after it alone.
  const uint32_t cells = Alloc(16);
  for (auto [format, size] : {std::pair{"abc%hhn", 1u}, {"abc%hn", 2u}, {"abc%n", 4u}, {"abc%lln", 8u}}) {
    rex::FillGuest(base(), cells, 0xEE, 16);
    PPCContext call = ctx;
    call.r3 = cells;
    VariadicArgs args(call, base(), 0);
    int written = 0;
    FormatGuest(base(), Text(format), args, &written);
    std::vector<uint8_t> expected(16, 0xEE);
    // Guest memory is big-endian, so the count 3 sits in the last byte of the object and the bytes
    // before it become zero. With "%hn" the cells begin 00 03 and then go on with EE.
    std::fill_n(expected.begin(), size, 0);
    expected[size - 1] = 3;
    std::vector<uint8_t> got(16);
    rex::CopyFromGuest(base(), cells, got.data(), 16);
    EXPECT_EQ(got, expected) << format;
  }
}

// The case-folding compare against glibc's strncasecmp in the C locale (ASCII folding only).
TEST_F(CrtTest, CompareNoCaseMatchesTheCLibrary) {
  // Two pairs fix the direction of the folding. "Z" folded down to z (0x7A) lies above "_" (0x5F),
  // while an unfolded Z (0x5A) would lie below it; "[" (0x5B) lies below a (0x61) but above A
  // (0x41). The pair with bytes C4 and E4 must stay different, and a count of 0 compares equal.
  const struct {
    const char *a, *b;
    uint32_t n;
  } cases[] = {{"GAME:\\x", "game:\\y", 6}, {"Game", "gamf", 4}, {"abc", "ABD", 2}, {"ab", "abc", 3},
               {"\xC4x", "\xE4x", 2}, {"[", "a", 1}, {"Z", "_", 1}, {"", "", 5}, {"abc", "xyz", 0}};
  for (const auto& c : cases) {
    Call(kStringCompareNoCaseN, {Text(c.a), Text(c.b), c.n});
    const int expected = strncasecmp(c.a, c.b, c.n);
    // The C library promises only the sign of its result, so it is reduced to -1, 0 or 1, the
    // exact values expected of the guest routine.
    EXPECT_EQ(int32_t(Result()), expected < 0 ? -1 : expected > 0 ? 1 : 0) << c.a << " / " << c.b;
  }
}

TEST_F(CrtTest, StringRoutines) {
  const uint32_t a = Text("hello world"), b = Text("hello"), buf = Alloc(32);
  Call(kStrlen, {a});
  EXPECT_EQ(Result(), 11u);
  Call(kStrnlen, {a, 4});
  EXPECT_EQ(Result(), 4u);
  Call(kStrcmp, {a, b});
  EXPECT_GT(int32_t(Result()), 0);
  Call(kStrncmp, {a, b, 5});
  EXPECT_EQ(Result(), 0u);
  // Bytes compare as unsigned characters, as in the C library.
  Call(kStrncmp, {Text("\x80x"), Text("ax"), 2});
  EXPECT_GT(int32_t(Result()), 0);
  Call(kStrcmp, {Text("a"), Text("a\xFF")});
  EXPECT_LT(int32_t(Result()), 0);
  Call(kStrstr, {a, Text("wor")});
  EXPECT_EQ(Result(), a + 6);
  // The fill value makes visible how far the copy reaches: with a count of 8, "hello" is padded
  // through byte 7, and byte 8 must still be EE.
  rex::FillGuest(base(), buf, 0xEE, 32);
  Call(kStrncpy, {buf, b, 8});
  EXPECT_EQ(rex::LoadString(base(), buf), "hello");
  EXPECT_EQ(rex::Load8(base(), buf + 7), 0u) << "padded with zeroes";
  EXPECT_EQ(rex::Load8(base(), buf + 8), 0xEEu);
  // "hello" needs six bytes with its terminator. A size of 6 is just enough; a size of 5 gives a
  // range error and empties the buffer instead of cutting the text.
  Call(kStrcpyBounded, {buf, 6, b});
  EXPECT_EQ(Result(), 0u);
  Call(kStrcpyBounded, {buf, 5, b});
  EXPECT_EQ(Result(), uint64_t(kERANGE));
  EXPECT_EQ(rex::Load8(base(), buf), 0u);
  Call(kMemset, {buf, 0x41, 3});
  Call(kMemcpy, {buf + 3, b, 2});
  // The limit of 5 is needed because nothing here has placed a terminator after the five bytes.
  EXPECT_EQ(rex::LoadString(base(), buf, 5), "AAAhe");
  Call(kMemchr, {a, 'w', 11});
  EXPECT_EQ(Result(), a + 6);
  Call(kMemchr, {a, 'q', 11});
  EXPECT_EQ(Result(), 0u);
  // strchr: the first occurrence, 0 when absent, the terminator for 0; the character is a byte.
  const std::pair<uint32_t, uint32_t> strchr_cases[] = {{'o', a + 4}, {'d', a + 10}, {'q', 0}, {0, a + 11}, {0x16F, a + 4}};
  for (auto [c, want] : strchr_cases) {
    Call(kStrchr, {a, c});
    EXPECT_EQ(Result(), want) << c;
  }
  const uint32_t high = Text("a\xE9" "b");
  Call(kStrchr, {high, 0xE9});
  EXPECT_EQ(Result(), high + 1);
}


TEST_F(CrtTest, CheckedCopiesAndAppendsFitWholeOrLeaveTheDestinationEmpty) {
  const uint32_t buf = Alloc(16);
  // The size counts the terminator. "ab" with three characters of "cdefgh" makes five, so 6 is
  // enough and 5 gives a range error. The count limits the source before the fit is judged:
  // "hello" with a count of 4 fits in 5, but with a count of 9 it does not.
  struct Case {
    uint32_t routine;
    const char* start;  // the destination's text before the call (null: 16 bytes without a terminator)
    uint32_t size;
    const char* source;  // null: a null source
    uint32_t count;      // the counted forms only
    int32_t result;
    const char* text;
  } cases[] = {
      {kStrncpyBounded, "x", 8, "hello", 3, 0, "hel"},
      {kStrncpyBounded, "x", 6, "hello", 9, 0, "hello"},
      {kStrncpyBounded, "x", 5, "hello", 9, kERANGE, ""},
      {kStrncpyBounded, "x", 5, "hello", 4, 0, "hell"},
      {kStrncpyBounded, "x", 8, nullptr, 3, kEINVAL, ""},
      {kStrcatBounded, "ab", 8, "cde", 0, 0, "abcde"},
      {kStrcatBounded, "ab", 6, "cdef", 0, kERANGE, ""},
      {kStrcatBounded, "ab", 8, nullptr, 0, kEINVAL, ""},
      {kStrcatBounded, nullptr, 8, "c", 0, kEINVAL, ""},
      {kStrncatBounded, "ab", 8, "cdefgh", 3, 0, "abcde"},
      {kStrncatBounded, "ab", 6, "cdefgh", 3, 0, "abcde"},
      {kStrncatBounded, "ab", 5, "cdefgh", 3, kERANGE, ""},
      {kStrncatBounded, nullptr, 8, "c", 1, kEINVAL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start ? c.start : "(unterminated)") + " + " + (c.source ? c.source : "(null)"));
    // All 16 bytes become Z first, so a case without a start text has no terminator within its
    // size, which the append routines must refuse.
    rex::FillGuest(base(), buf, 'Z', 16);
    if (c.start) LayString(buf, c.start);
    const uint32_t source = c.source ? Text(c.source) : 0;
    // One argument list serves all the routines; those that take no count are simply given a 0 in
    // the last place.
    Call(c.routine, {buf, c.size, source, c.count});
    EXPECT_EQ(int32_t(Result()), c.result);
    EXPECT_EQ(rex::LoadString(base(), buf, 16), c.text);
  }
  // A null destination or a size of 0 touches nothing.
  rex::FillGuest(base(), buf, 'Z', 16);
  Call(kStrncpyBounded, {buf, 0, Text("a"), 1});
  EXPECT_EQ(int32_t(Result()), kEINVAL);
  Call(kStrcatBounded, {0, 8, Text("a")});
  EXPECT_EQ(int32_t(Result()), kEINVAL);
  // Checks the call with a size of 0: even the empty text must not be written, as there is no room
  // for its terminator.
  EXPECT_EQ(rex::Load8(base(), buf), 'Z');
}

TEST_F(CrtTest, VsnprintfTakesAnArgumentListAndCutsLikeGlibc) {
  const uint32_t buf = Alloc(64), list = Alloc(64), name = Text("corvane");
  // An argument list in guest memory is a row of 8-byte slots: an address, a sign-extended
  // integer, the bits of a double, and an unsigned value.
  const uint64_t slots[] = {name, uint64_t(int64_t(-42)), std::bit_cast<uint64_t>(2.5), 0xBEEF};
  for (size_t i = 0; i < std::size(slots); ++i) rex::Store64(base(), list + 8 * uint32_t(i), slots[i]);
  const char* format = "%s:%d:%.3f:%X";
  // The full text "corvane:-42:2.500:BEEF" has 22 characters, and 22 is the answer for each size.
  // Size 64 holds it whole, 12 keeps "corvane:-42" and a terminator, 1 keeps the terminator alone,
  // and 0 writes nothing.
  for (uint32_t size : {64u, 12u, 1u, 0u}) {
    SCOPED_TRACE(size);
    rex::FillGuest(base(), buf, 'Z', 64);
    Call(kVsnprintf, {buf, size, Text(format), list});
    char expected[64];
    // The host buffer gets the same fill, so comparing all 64 bytes also shows that nothing was
    // written past the end of the text.
    std::memset(expected, 'Z', sizeof expected);
    const int n = std::snprintf(expected, size, format, "corvane", -42, 2.5, 0xBEEF);
    EXPECT_EQ(int32_t(Result()), n);
    std::vector<uint8_t> got(64);
    rex::CopyFromGuest(base(), buf, got.data(), 64);
    EXPECT_EQ(got, std::vector<uint8_t>(expected, expected + 64));
  }
  Call(kVsnprintf, {buf, 64, Text("bad %q"), list});
  EXPECT_EQ(int32_t(Result()), -1);
  EXPECT_EQ(rex::LoadString(base(), buf), "bad ") << "the text up to the bad directive, terminated";
}

}  // namespace

namespace {

// The comparison the quick sort calls: a guest function of two element addresses.
constexpr uint32_t kCompare = guest::kImportWindow + 0xFFF0u;

TEST_F(CrtTest, QsortOrdersLikeStdSortAndKeepsToTheArrayWithAnyComparison) {
  std::mt19937 rng(5);
  for (uint32_t count : {0u, 1u, 2u, 7u, 100u}) {
    SCOPED_TRACE(count);
    std::vector<int32_t> values(count);
    // Only the 50 values from -25 to 24 can occur, so an array of 100 is certain to hold equal
    // elements.
    for (int32_t& v : values) v = int32_t(rng() % 50) - 25;
    const uint32_t array = Alloc(4 * count + 8);
    for (uint32_t i = 0; i < count; ++i) rex::Store32(base(), array + 4 * i, uint32_t(values[i]));
    // A marker word right behind the last element; it is checked after both sorts to show that
    // neither wrote past the array.
    rex::Store32(base(), array + 4 * count, 0xCAFEF00D);
    FakeAt(kCompare).Does([](PPCContext& c, uint8_t* b) {
      const int32_t x = int32_t(rex::Load32(b, uint32_t(c.r3))), y = int32_t(rex::Load32(b, uint32_t(c.r4)));
      // The answer is sign-extended to the full register, as a guest function returns a negative
      // int.
      c.r3 = uint64_t(int64_t(x < y ? -1 : (x > y ? 1 : 0)));
    });
    Call(kQsort, {array, count, 4, kCompare});
    std::sort(values.begin(), values.end());
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(int32_t(rex::Load32(base(), array + 4 * i)), values[i]);
    // A comparison that answers at random still leaves a permutation of the elements in place.
    FakeAt(kCompare).Does([&rng](PPCContext& c, uint8_t*) { c.r3 = uint64_t(int64_t(int(rng() % 3) - 1)); });
    Call(kQsort, {array, count, 4, kCompare});
    std::vector<int32_t> after(count);
    for (uint32_t i = 0; i < count; ++i) after[i] = int32_t(rex::Load32(base(), array + 4 * i));
    // Sorting the outcome on the host makes it comparable with the sorted input: equal lists mean
    // the same elements, whatever order the guest left them in.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, values);
    EXPECT_EQ(rex::Load32(base(), array + 4 * count), 0xCAFEF00Du);
  }
}

TEST_F(CrtTest, StrcatAppendsAndAnswersTheDestination) {
  // Sixteen bytes leave ample room: "abc" and "de" need six with the terminator, and this form of
  // the append is given no size to check.
  const uint32_t dst = Alloc(16);
  LayString(dst, "abc");
  EXPECT_EQ(uint32_t(rex::CallGuest(ctx, base(), kStrcat, {dst, Text("de")})), dst);
  EXPECT_EQ(rex::LoadString(base(), dst), "abcde");
}

}  // namespace
