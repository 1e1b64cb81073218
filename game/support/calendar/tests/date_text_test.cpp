// The text forms of dates and times: the writers against python3's datetime on seeded values and
// on the documented cases, the readers on round trips, on the documented cases and against glibc's
// sscanf for how much of a duration text they take.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "game/support/addresses.h"
#include "game/support/calendar_layout.h"
#include "game/support/testing/oracle.h"
#include "guest/containers.h"
#include "guest/streams.h"
#include "game/support/testing/support_test.h"

namespace {

using game::support::calendar::kNanosPerSecond;
using guest::GuestString;

// Drives guest text routines through a fixture that lays records into guest memory, calls a
// routine by address and turns what comes back into host values to compare. Writers take the
// address of an out string and of a record, text readers an out record and a guest string, stream
// readers the stream and then an out record. A call's Result() is checked before the next call is
// made. Unreadable input shows up as a fixed value, 1900-01-01 for dates and 0 for durations, so
// tests compare values instead of looking for an error.
constexpr int64_t kHour = 3600 * kNanosPerSecond;

// Host copy of a date-time record, with tod in nanoseconds since midnight. Equality covers all
// four fields, so a reader of plain dates has to fill tod in.
struct DateTime {
  int y, m, d;
  int64_t tod;
  bool operator==(const DateTime&) const = default;
};
// Lets gtest print a mismatch. The time shows as raw nanoseconds, so 10:00:01 appears as
// T36001000000000.
std::ostream& operator<<(std::ostream& o, const DateTime& t) {
  return o << t.y << '-' << t.m << '-' << t.d << 'T' << t.tod;
}

class DateTextTest : public game::support::testing::SupportTest {
 protected:
  uint32_t PutDateTime(DateTime t) {
    // A period starts with a date-time, so a block of its size also has room for a single one.
    const uint32_t a = Mem(game::support::calendar::kPeriodSize);
    LayWords(a, {uint32_t(t.y), uint32_t(t.m), uint32_t(t.d), 0});
    rex::Store64(base(), a + game::support::calendar::kTimeOfDay, uint64_t(t.tod));
    return a;
  }
  // The inverse of PutDateTime: fields at offsets 0, 4 and 8, then the 64-bit time of day, each
  // cast back to signed.
  DateTime GetDateTime(uint32_t a) {
    return {int(rex::Load32(base(), a)), int(rex::Load32(base(), a + 4)), int(rex::Load32(base(), a + 8)),
            int64_t(rex::Load64(base(), a + game::support::calendar::kTimeOfDay))};
  }
  // A writer's text: (out string, record) -> out.
  std::string Write(uint32_t fn, uint32_t record) {
    const uint32_t out = Mem(28);
    // The out string is raw storage for the writer to construct. The fill keeps a writer that
    // leaves part of it untouched from passing by luck on zeroed memory.
    rex::FillGuest(base(), out, 0xEE, 28);
    Call(fn, {out, record});
    EXPECT_EQ(Result(), out);
    // The text is copied to the host before Release, so the returned value doesn't depend on the
    // guest string.
    std::string text = GuestString(ctx, base(), out).Get();
    GuestString(ctx, base(), out).Release();
    return text;
  }
  // A duration goes by address too, as one 64-bit count of nanoseconds, which lets Write serve for
  // it unchanged.
  std::string WriteDuration(uint32_t fn, int64_t d) {
    const uint32_t a = Mem(8);
    rex::Store64(base(), a, uint64_t(d));
    return Write(fn, a);
  }
  int64_t ReadDuration(std::string_view text) {
    const uint32_t out = Mem(8);
    Call(game::sup::kDurationFromText, {out, String(text)});
    EXPECT_EQ(Result(), out);
    return int64_t(rex::Load64(base(), out));
  }
  DateTime ReadDateTime(std::string_view text) {
    const uint32_t out = Mem(game::support::calendar::kDateTimeSize);
    Call(game::sup::kDateTimeFromText, {out, String(text)});
    return GetDateTime(out);
  }
  DateTime ReadDate(std::string_view text) {
    const uint32_t out = Mem(game::support::calendar::kDateSize);
    Call(game::sup::kDateFromText, {out, String(text)});
    // A date record is read as three words only; the zero stands in for the time of day so that
    // results compare as DateTime.
    return {int(rex::Load32(base(), out)), int(rex::Load32(base(), out + 4)), int(rex::Load32(base(), out + 8)), 0};
  }
  // Returns the address of a stream that keeps its read position, so successive reads on it take
  // successive values.
  uint32_t Stream(std::string_view text) {
    const uint32_t s = Mem(guest::stream_layout::kSize);
    guest::GuestStringStream(ctx, base(), s).Construct(guest::kModeIn, text);
    return s;
  }
  DateTime ReadDateTimeFromStream(uint32_t stream) {
    const uint32_t out = Mem(game::support::calendar::kDateTimeSize);
    // The stream comes first and the out record second, the reverse of the text readers, and the
    // stream is what the call returns.
    Call(game::sup::kReadDateTime, {stream, out});
    EXPECT_EQ(Result(), stream);
    return GetDateTime(out);
  }
};

TEST_F(DateTextTest, WritersMatchPythonOnSeededDateTimes) {
  // Ordinal 3652059 is 9999-12-31, so the dates span years 1 to 9999. Every third row has a
  // whole-second time, which covers the form without a fraction. Python's datetime stops at
  // microseconds, so the nine-digit fraction is formatted from ns directly. No field contains a
  // blank, which the >> loop below relies on.
  const auto py = game::support::testing::RunPython(R"(import datetime, random
r = random.Random(105)
for i in range(1500):
    d = datetime.date.fromordinal(r.randint(1, 3652059))
    ns = r.randint(0, 86400 * 10**9 - 1) if i % 3 else r.randint(0, 86399) * 10**9
    t = datetime.datetime.combine(d, datetime.time()) + datetime.timedelta(microseconds=ns // 1000)
    ext = t.replace(microsecond=0).isoformat() + ('.%09d' % (ns % 10**9) if ns % 10**9 else '')
    comp = ext.replace('-', '').replace(':', '')
    dur = r.randint(-10**17, 10**17)
    td = abs(dur) // 1000
    h, rem = divmod(abs(dur) // 10**9, 3600)
    text = '%s%02d:%02d:%02d' % ('-' if dur < 0 else '', h, rem // 60, rem % 60) + ('.%09d' % (abs(dur) % 10**9) if abs(dur) % 10**9 else '')
    print(d.year, d.month, d.day, ns, ext, comp, dur, text)
)",
                                                       "");
  ASSERT_TRUE(py.ok);
  std::istringstream in(py.out);
  int y, m, d, count = 0;
  int64_t ns, dur;
  std::string ext, comp, dur_text;
  while (in >> y >> m >> d >> ns >> ext >> comp >> dur >> dur_text) {
    const uint32_t t = PutDateTime({y, m, d, ns});
    ASSERT_EQ(Write(game::sup::kDateTimeToExtendedText, t), ext);
    ASSERT_EQ(Write(game::sup::kDateTimeToCompactText, t), comp);
    // The date writers get the same date-time record and must ignore its time, so their texts are
    // the first 10 characters (2002-01-31) or 8 (20020131) of the full ones.
    ASSERT_EQ(Write(game::sup::kDateToExtendedText, t), ext.substr(0, 10));
    ASSERT_EQ(Write(game::sup::kDateToCompactText, t), comp.substr(0, 8));
    ASSERT_EQ(WriteDuration(game::sup::kDurationToExtendedText, dur), dur_text);
    // What the writers make, the readers take back.
    ASSERT_EQ(ReadDateTime(ext), (DateTime{y, m, d, ns}));
    ASSERT_EQ(ReadDuration(dur_text), dur) << dur_text;
    ++count;
  }
  // The loop ends quietly at the first row it can't parse; the count catches short or garbled
  // output.
  EXPECT_EQ(count, 1500);
}

TEST_F(DateTextTest, DocumentedWriterCases) {
  const uint32_t date = PutDateTime({2002, 1, 31, 10 * kHour + kNanosPerSecond + 123456789});
  EXPECT_EQ(Write(game::sup::kDateToExtendedText, date), "2002-01-31");
  EXPECT_EQ(Write(game::sup::kDateToCompactText, date), "20020131");
  EXPECT_EQ(Write(game::sup::kDateTimeToCompactText, date), "20020131T100001.123456789");
  EXPECT_EQ(Write(game::sup::kDateTimeToExtendedText, date), "2002-01-31T10:00:01.123456789");
  // Nanoseconds, compact text, extended text. A fraction has nine digits or is absent, and hours
  // grow past two digits. INT64_MIN has no positive int64 counterpart, so its magnitude needs
  // unsigned arithmetic: 9223372036 whole seconds are 2562047 h 47 min 16 s.
  const std::tuple<int64_t, const char*, const char*> durations[] = {
      {36001123456789, "100001.123456789", "10:00:01.123456789"},
      {36001120000000, "100001.120000000", "10:00:01.120000000"},
      {36001000000000, "100001", "10:00:01"},
      {-kHour, "-010000", "-01:00:00"},
      {kHour, "010000", "01:00:00"},
      {100 * kHour, "1000000", "100:00:00"},
      {-30 * 60 * kNanosPerSecond, "-003000", "-00:30:00"},
      {0, "000000", "00:00:00"},
      {INT64_MIN, "-25620474716.854775808", "-2562047:47:16.854775808"},
  };
  for (auto [d, compact, extended] : durations) {
    EXPECT_EQ(WriteDuration(game::sup::kDurationToCompactText, d), compact) << d;
    EXPECT_EQ(WriteDuration(game::sup::kDurationToExtendedText, d), extended) << d;
  }
  // A year above 9999 is cut to the buffer.
  const uint32_t big = PutDateTime({12345, 6, 7, 0});
  // The compact form keeps 8 characters of 123450607 and the extended one 10 of 12345-06-07, so
  // both lose the last digit of the day.
  EXPECT_EQ(Write(game::sup::kDateToCompactText, big), "12345060");
  EXPECT_EQ(Write(game::sup::kDateToExtendedText, big), "12345-06-0");
  // The period: the opening mark, both ends in extended form, '/', ')'.
  const uint32_t period = Mem(game::support::calendar::kPeriodSize);
  LayWords(period, {2002, 1, 1, 0});
  rex::Store64(base(), period + game::support::calendar::kTimeOfDay, uint64_t(10 * kNanosPerSecond));
  LayWords(period + game::support::calendar::kEnd, {2002, 1, 1, 0});
  // The end is a complete date-time at kEnd, so its time of day lies at the sum of both offsets.
  rex::Store64(base(), period + game::support::calendar::kEnd + game::support::calendar::kTimeOfDay, uint64_t(10 * kHour));
  EXPECT_EQ(Write(game::sup::kTimePeriodToText, period), "[2002-01-01T00:00:10/2002-01-01T10:00:00)");
}

TEST_F(DateTextTest, ReadersOnDocumentedAndUnreadableTexts) {
  EXPECT_EQ(ReadDate("2002-01-31"), (DateTime{2002, 1, 31, 0}));
  EXPECT_EQ(ReadDate("not a date"), (DateTime{1900, 1, 1, 0}));
  // Two fields out of three are not kept in part: the whole date falls back to 1900-01-01.
  EXPECT_EQ(ReadDate("2002-01"), (DateTime{1900, 1, 1, 0}));
  // 70000 - 65536 leaves year 4464, while month 13 and day 40 pass through without a range check.
  EXPECT_EQ(ReadDate("70000-13-40"), (DateTime{70000 & 0xFFFF, 13, 40, 0})) << "each field cut to 16 bits";
  // Fraction digits count from the left, so .12 is 120000000 ns, not 12.
  EXPECT_EQ(ReadDuration("10:00:01.12"), 36001120000000);
  EXPECT_EQ(ReadDuration("10:00:01.123456789"), 36001123456789);
  EXPECT_EQ(ReadDuration("10:00:01"), 36001 * kNanosPerSecond);
  EXPECT_EQ(ReadDuration("10:00"), 0);
  EXPECT_EQ(ReadDuration("garbage"), 0);
  EXPECT_EQ(ReadDuration("-01:00:00"), -kHour);
  EXPECT_EQ(ReadDuration("100:00:00"), 100 * kHour);
  EXPECT_EQ(ReadDateTime("2002-01-31T10:00:01.123456789"), (DateTime{2002, 1, 31, 36001123456789}));
  EXPECT_EQ(ReadDateTime("2002-01-31 10:00:01"), (DateTime{2002, 1, 31, 36001 * kNanosPerSecond}))
      << "the second separator";
  EXPECT_EQ(ReadDateTime("20020131"), (DateTime{1900, 1, 1, 0}));
  EXPECT_EQ(ReadDateTime("xTy"), (DateTime{1900, 1, 1, 0}));
  // Unlike the plain date reader, this one carries: 25 hours become one day and one hour, which
  // also moves January 31 to February 1.
  EXPECT_EQ(ReadDateTime("2002-01-31T25:00:00"), (DateTime{2002, 2, 1, kHour})) << "normalised";
}

// Under an hour, the sign still comes from the text: minus thirty minutes reads back as written.
TEST_F(DateTextTest, NegativeDurationsUnderAnHourKeepTheirSign) {
  // The hour field reads as 0, which can't hold a minus, so the sign has to be taken from the text
  // itself.
  EXPECT_EQ(ReadDuration("-00:30:00"), -30 * 60 * kNanosPerSecond);
  EXPECT_EQ(ReadDuration("  -00:00:01.5"), -1500000000);
  // Magnitudes are added first and the sign is applied once: 60 + 30 minutes gives -90, where
  // negating 60 - 30 would give -30.
  EXPECT_EQ(ReadDuration("-01:-30:00"), -90 * 60 * kNanosPerSecond) << "one minus sign is enough";
  // All four have an hour field of zero, from one nanosecond up to one short of an hour.
  for (int64_t d : {int64_t(-1), -kNanosPerSecond, -59 * 60 * kNanosPerSecond - 1, -kHour + 1}) {
    EXPECT_EQ(ReadDuration(WriteDuration(game::sup::kDurationToExtendedText, d)), d);
  }
}

// A fraction of ten or more digits counts its first nine: nanoseconds, not a number of seconds.
TEST_F(DateTextTest, LongFractionsCountTheirFirstNineDigits) {
  EXPECT_EQ(ReadDuration("00:00:00.1234567890"), 123456789);
  // Digits past the ninth are dropped without rounding, so this stays one nanosecond below two
  // seconds.
  EXPECT_EQ(ReadDuration("00:00:01.99999999999999"), 1999999999);
  EXPECT_EQ(ReadDuration("00:00:00.000000001"), 1);
  EXPECT_EQ(ReadDuration("00:00:00.0000000019"), 1);
}

// How much of a duration text each scan takes, and what it makes of it, is what glibc's sscanf
// makes of the same text with the same formats.
TEST_F(DateTextTest, DurationTextLengthsMatchGlibcSscanf) {
  const char* texts[] = {"10:00:01.12", "1:2:3", " 1: 2: 3 .5", "1:2:3x.5", "-5:-6:-7.08", "0:0:0.", "0:0:0.-5",
                         "12:34:56.7890123456", "+1:+2:+3.+4", "9:9:9 . 9", "99999:0:0", "1:2:3.1e5",
                         "2147483647:0:0", "1:2", "a", ""};
  for (const char* text : texts) {
    int h = 0, m = 0, s = 0, head = 0, frac = 0, tail = 0;
    int64_t want = 0;
    // %n doesn't count towards sscanf's result, so 3 means that all three numbers were read. head
    // is then where the fraction may start, 8 for "10:00:01.12".
    if (std::sscanf(text, "%d:%d:%d%n", &h, &m, &s, &head) >= 3) {
      int64_t f = 0;
      // The literal dot doesn't skip blanks, so "1: 2: 3 .5" has no fraction. The width of nine
      // includes a sign.
      if (std::sscanf(text + head, ".%9d%n", &frac, &tail) == 1) {
        f = frac;
        // tail counts the dot as well, so nine digits give 10 and no scaling. ".12" gives 3, and
        // seven steps turn 12 into 120000000. A sign uses up a place: ".-5" becomes -50000000.
        for (int k = tail; k < 10; ++k) f *= 10;
      }
      // %d skips leading white space, so the sign is looked for after the same characters.
      const char* first = text;
      while (*first == ' ' || (*first >= '\t' && *first <= '\r')) ++first;
      auto abs = [](int64_t v) { return uint64_t(v < 0 ? -v : v); };
      const bool negative = *first == '-' || h < 0 || m < 0 || s < 0 || f < 0;
      // Unsigned arithmetic makes the 2147483647-hour case wrap modulo 2^64 instead of being
      // undefined signed overflow.
      const uint64_t whole = (abs(h) * 3600 + abs(m) * 60 + abs(s)) * uint64_t(kNanosPerSecond) + abs(f);
      want = negative ? int64_t(0 - whole) : int64_t(whole);
    }
    EXPECT_EQ(ReadDuration(text), want) << '"' << text << '"';
  }
}

TEST_F(DateTextTest, StreamsGiveTheSameAsStrings) {
  const DateTime want{2002, 1, 31, 36001123456789};
  // One token with 'T', or a date and a time as two tokens.
  EXPECT_EQ(ReadDateTimeFromStream(Stream("  2002-01-31T10:00:01.123456789 rest")), want);
  // Any run of white space parts the tokens, and the newline ends the first time, so the second
  // read starts at the next date.
  const uint32_t two = Stream("2002-01-31 \t 10:00:01.123456789\n2002-02-01 00:00:00");
  EXPECT_EQ(ReadDateTimeFromStream(two), want);
  EXPECT_EQ(ReadDateTimeFromStream(two), (DateTime{2002, 2, 1, 0}));
  // Nothing left: the extraction fails and the value is the unreadable one.
  EXPECT_EQ(ReadDateTimeFromStream(two), (DateTime{1900, 1, 1, 0}));
  EXPECT_EQ(rex::Load32(base(), two + guest::stream_layout::kState), guest::kEofBit | guest::kFailBit);
  const uint32_t dates = Stream("2002-01-31 x");
  const uint32_t date = Mem(game::support::calendar::kDateSize);
  Call(game::sup::kReadDate, {dates, date});
  EXPECT_EQ(Result(), dates);
  EXPECT_EQ(rex::Load32(base(), date + 8), 31u);
  // The token x is present but is no date; the read after it finds the stream used up. Both give
  // 1900.
  Call(game::sup::kReadDate, {dates, date});
  EXPECT_EQ(rex::Load32(base(), date), 1900u);
  Call(game::sup::kReadDate, {dates, date});
  EXPECT_EQ(rex::Load32(base(), date), 1900u);
}

}  // namespace
