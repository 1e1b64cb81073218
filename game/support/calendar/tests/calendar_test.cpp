// The calendar library against python3's datetime (ordinals, day arithmetic, normalisation of long
// times of day) and glibc's gmtime_r and timegm, then the documented cases as a table.
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "game/support/addresses.h"
#include "game/support/calendar_layout.h"
#include "game/support/testing/oracle.h"
#include "game/support/testing/support_test.h"

namespace {

using game::support::calendar::kNanosPerDay;
using game::support::calendar::kNanosPerSecond;

// Drives the guest calendar routines through a fixture that lays records in guest memory, calls a
// routine by its address and reads the answer back into plain host structs. Two tests parse lines
// printed by a python3 script, two compare with the C library in-process, and the last two hold
// fixed cases. Random inputs come from fixed seeds, and the python-driven tests also count their
// lines so that cut-off output cannot pass.
struct Date {
  int y, m, d;
  bool operator==(const Date&) const = default;
};
struct DateTime {
  Date date;
  int64_t tod;
  bool operator==(const DateTime&) const = default;
};
// Streams let gtest print readable values on failure; the time of day appears as raw nanoseconds.
std::ostream& operator<<(std::ostream& o, const Date& d) { return o << d.y << '-' << d.m << '-' << d.d; }
std::ostream& operator<<(std::ostream& o, const DateTime& t) { return o << t.date << 'T' << t.tod; }

constexpr int64_t kHour = 3600 * kNanosPerSecond;

class CalendarTest : public game::support::testing::SupportTest {
 protected:
  // Stores through the guest's own setter, which keeps the low 16 bits of each field and checks no
  // range, so month 13 or 0 reaches the routine under test unchanged.
  uint32_t PutDate(Date d) {
    const uint32_t a = Mem(game::support::calendar::kDateSize);
    Call(game::sup::kDateSet, {a, uint32_t(d.y), uint32_t(d.m), uint32_t(d.d)});
    return a;
  }
  Date GetDate(uint32_t a) {
    return {int(rex::Load32(base(), a)), int(rex::Load32(base(), a + 4)), int(rex::Load32(base(), a + 8))};
  }
  uint32_t PutDuration(int64_t d) {
    const uint32_t a = Mem(8);
    rex::Store64(base(), a, uint64_t(d));
    return a;
  }
  int64_t GetDuration(uint32_t a) { return int64_t(rex::Load64(base(), a)); }
  // The time of day is written as given, without normalising, so a test can hand over a record
  // holding more than one day. The date sits at the start of the record, which is why the date
  // setter can take its address.
  uint32_t PutDateTime(DateTime t) {
    const uint32_t a = Mem(game::support::calendar::kDateTimeSize);
    Call(game::sup::kDateSet, {a, uint32_t(t.date.y), uint32_t(t.date.m), uint32_t(t.date.d)});
    rex::Store64(base(), a + game::support::calendar::kTimeOfDay, uint64_t(t.tod));
    return a;
  }
  DateTime GetDateTime(uint32_t a) { return {GetDate(a), GetDuration(a + game::support::calendar::kTimeOfDay)}; }

  // The ordinal comes back in the result register; its low 32 bits are read as signed.
  int64_t DayNumber(Date d) {
    Call(game::sup::kDayNumber, {PutDate(d)});
    return int32_t(Result());
  }
  // Also checks that the routine answers the address of its out record.
  Date FromDayNumber(int64_t n) {
    const uint32_t out = Mem(game::support::calendar::kDateSize);
    Call(game::sup::kDateFromDayNumber, {out, uint64_t(n)});
    EXPECT_EQ(Result(), out);
    return GetDate(out);
  }
  // The sign of k picks the routine, so both adding and subtracting are covered: -1 becomes a
  // subtraction of 1. The record is changed in place, hence the read from the same address.
  Date AddDays(Date d, int k) {
    const uint32_t a = PutDate(d);
    Call(k >= 0 ? game::sup::kDateAddDays : game::sup::kDateSubtractDays, {a, uint64_t(k >= 0 ? k : -k)});
    return GetDate(a);
  }
  // Widening to int64_t first sign-extends negative parts. The routine takes 32 bits of hours,
  // minutes and seconds but all 64 of the nanoseconds.
  int64_t Hms(int h, int m, int s, int64_t ns) {
    const uint32_t out = Mem(8);
    Call(game::sup::kDurationFromHms, {out, uint64_t(int64_t(h)), uint64_t(int64_t(m)), uint64_t(int64_t(s)), uint64_t(ns)});
    return GetDuration(out);
  }
  DateTime Make(Date d, int64_t tod) {
    const uint32_t out = Mem(game::support::calendar::kDateTimeSize);
    Call(game::sup::kDateTimeMake, {out, PutDate(d), PutDuration(tod)});
    return GetDateTime(out);
  }
  // What arg means depends on fn: a day count for the day routines, the guest address of a
  // duration for the duration routines.
  DateTime Binary(uint32_t fn, DateTime t, uint64_t arg) {
    const uint32_t out = Mem(game::support::calendar::kDateTimeSize);
    Call(fn, {out, PutDateTime(t), arg});
    return GetDateTime(out);
  }
  int64_t Difference(DateTime a, DateTime b) {
    const uint32_t out = Mem(8);
    Call(game::sup::kDateTimeDifference, {out, PutDateTime(a), PutDateTime(b)});
    return GetDuration(out);
  }
  DateTime FromUnix(int32_t s) {
    const uint32_t out = Mem(game::support::calendar::kDateTimeSize);
    Call(game::sup::kDateTimeFromUnixSeconds, {out, uint64_t(int64_t(s))});
    return GetDateTime(out);
  }
  // Nine 32-bit words in the order of struct tm, with the month counted from 0 and the year from
  // 1900. The conversion reads the first six; 7, 8 and 9 merely fill the rest.
  DateTime FromTm(int sec, int min, int hour, int mday, int mon, int year) {
    const uint32_t tm = Mem(36), out = Mem(game::support::calendar::kDateTimeSize);
    LayWords(tm, {uint32_t(sec), uint32_t(min), uint32_t(hour), uint32_t(mday), uint32_t(mon), uint32_t(year), 7, 8, 9});
    Call(game::sup::kDateTimeFromTm, {out, tm});
    return GetDateTime(out);
  }
};

TEST_F(CalendarTest, OrdinalsAndDayArithmeticMatchPython) {
  // python3 picks the ordinals and day counts; it prints what datetime makes of them.
  const auto py = game::support::testing::RunPython(R"(import datetime, random
r = random.Random(19)
ns = [1, 2, 59, 60, 365, 366, 1460, 1461, 1462, 36524, 36525, 146096, 146097, 146098, 730120, 3652059]
ns += [r.randint(1, 3652059) for _ in range(3000)]
for n in ns:
    d = datetime.date.fromordinal(n)
    k = r.randint(-400000, 400000)
    e = datetime.date.fromordinal(min(max(n + k, 1), 3652059))
    print(n, d.year, d.month, d.day, e.year, e.month, e.day, e.toordinal() - n)
)",
                                                       "");
  ASSERT_TRUE(py.ok);
  std::istringstream in(py.out);
  int n, y, m, d, ey, em, ed, k, count = 0;
  // The script clamps the moved date to the ordinals datetime supports and prints the distance
  // really moved, so k always leads exactly from date to moved.
  while (in >> n >> y >> m >> d >> ey >> em >> ed >> k) {
    const Date date{y, m, d}, moved{ey, em, ed};
    ASSERT_EQ(FromDayNumber(n), date) << n;
    ASSERT_EQ(DayNumber(date), n) << date;
    ASSERT_EQ(AddDays(date, k), moved) << date << " + " << k;
    const uint32_t out = Mem(4);
    Call(game::sup::kDateDifference, {out, PutDate(moved), PutDate(date)});
    ASSERT_EQ(int32_t(rex::Load32(base(), out)), k) << moved << " - " << date;
    ++count;
  }
  // 16 chosen ordinals, mostly at the edges of years and of the 4, 100 and 400 year cycles, plus
  // 3000 random ones.
  EXPECT_EQ(count, 3016);
}

TEST_F(CalendarTest, UnixSecondsMatchGmtime) {
  std::mt19937 rng(1970);
  // Both sides of midnight and the 32-bit limits. For -86401 one whole day is taken off first,
  // leaving -1 s, which borrows a second day: 1969-12-30T23:59:59.
  std::vector<int32_t> seconds = {0, -1, 1, 1153207693, INT32_MAX, INT32_MIN, 86399, 86400, -86400, -86401};
  for (int i = 0; i < 2000; ++i) seconds.push_back(int32_t(rng()));
  for (int32_t s : seconds) {
    const time_t t = s;
    std::tm tm{};
    ASSERT_TRUE(gmtime_r(&t, &tm));
    const DateTime want{{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday},
                        (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * kNanosPerSecond};
    ASSERT_EQ(FromUnix(s), want) << s;
  }
}

TEST_F(CalendarTest, BrokenDownTimesMatchTimegm) {
  // Fields past their ranges carry into the date, as timegm carries them.
  std::mt19937 rng(2006);
  const DateTime epoch{{1970, 1, 1}, 0};
  for (int i = 0; i < 2000; ++i) {
    std::tm tm{};
    // The parts stay non-negative because a single negative one would negate the whole time of
    // day, which timegm does not do. The largest, 99:199:199, carries four days.
    tm.tm_sec = int(rng() % 200);
    tm.tm_min = int(rng() % 200);
    tm.tm_hour = int(rng() % 100);
    tm.tm_mday = 1 + int(rng() % 40);
    tm.tm_mon = int(rng() % 12);
    tm.tm_year = int(rng() % 130) + 1;
    // Must run before timegm, which rewrites tm with its fields brought into range.
    const DateTime got = FromTm(tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year);
    const int64_t want = int64_t(timegm(&tm));
    // Compared through day numbers, not fields: when the time of day is under one day the date is
    // left alone, so January 40 stays in the record yet counts as February 9.
    ASSERT_EQ(Difference(got, epoch) / kNanosPerSecond, want);
  }
}

TEST_F(CalendarTest, LongTimesOfDayAndDifferencesMatchPython) {
  // Times of day of up to about 290 years, beyond a 32-bit count of seconds, normalise exactly;
  // differences of date-times two centuries apart come back as python's timedelta.
  const auto py = game::support::testing::RunPython(R"(import datetime, random
r = random.Random(68)
base = datetime.datetime(2100, 6, 15)
for _ in range(1000):
    ns = r.randint(-(2**63 - 1), 2**63 - 1)
    t = base + datetime.timedelta(microseconds=ns // 1000)
    tod = (t - datetime.datetime(t.year, t.month, t.day)) // datetime.timedelta(microseconds=1) * 1000 + ns % 1000
    a = datetime.datetime(r.randint(300, 9700), r.randint(1, 12), r.randint(1, 28), r.randint(0, 23), r.randint(0, 59))
    b = a + datetime.timedelta(days=r.randint(-100000, 100000), seconds=r.randint(0, 86399))
    d = (a - b) // datetime.timedelta(microseconds=1) * 1000
    print(ns, t.year, t.month, t.day, tod, a.year, a.month, a.day, a.hour * 3600 + a.minute * 60, b.year, b.month, b.day, b.hour * 3600 + b.minute * 60 + b.second, d)
)",
                                                       "");
  ASSERT_TRUE(py.ok);
  std::istringstream in(py.out);
  int64_t ns, tod, as, bs, d;
  int y, m, dd, ay, am, ad, by, bm, bd, count = 0;
  while (in >> ns >> y >> m >> dd >> tod >> ay >> am >> ad >> as >> by >> bm >> bd >> bs >> d) {
    // Python's timedelta stops at microseconds, so the script floors ns to them and adds the
    // remaining 0-999 ns back to tod.
    EXPECT_EQ(Make({2100, 6, 15}, ns), (DateTime{{y, m, dd}, tod})) << ns;
    // The script keeps the two dates within about 100000 days, some 8.64e18 ns, so the difference
    // fits in a signed 64-bit count.
    EXPECT_EQ(Difference({{ay, am, ad}, as * kNanosPerSecond}, {{by, bm, bd}, bs * kNanosPerSecond}), d);
    // Stops at the first mismatch instead of reporting up to a thousand; the count below then
    // fails too.
    if (HasFailure()) break;
    ++count;
  }
  EXPECT_EQ(count, 1000);
}

TEST_F(CalendarTest, MonthsOutsideTheYearCarryIntoIt) {
  EXPECT_EQ(DayNumber({2001, 13, 1}), DayNumber({2002, 1, 1}));
  // Month 0 floors to a carry of -1 year and becomes month 12.
  EXPECT_EQ(DayNumber({2002, 0, 31}), DayNumber({2001, 12, 31}));
  // 25 months past January is two years and one month, so February 2002.
  EXPECT_EQ(DayNumber({2000, 26, 1}), DayNumber({2002, 2, 1}));
  EXPECT_EQ(AddDays({2001, 14, 28}, 1), (Date{2002, 3, 1}));
  // Unlike the day number, the day of the year does not carry a month; it answers -1.
  Call(game::sup::kDayOfYear, {2002, 13, 1});
  EXPECT_EQ(int32_t(Result()), -1);
}

TEST_F(CalendarTest, DocumentedCases) {
  for (auto [year, leap] : {std::pair(2000, 1), std::pair(1900, 0), std::pair(2004, 1), std::pair(2002, 0)}) {
    Call(game::sup::kIsLeapYear, {uint64_t(year)});
    EXPECT_EQ(Result(), uint64_t(leap)) << year;
  }
  EXPECT_EQ(FromDayNumber(1), (Date{1, 1, 1}));
  // The last day of a four-year cycle (3 * 365 + 366), which plain division by 365 would place in
  // a fifth year.
  EXPECT_EQ(FromDayNumber(1461), (Date{4, 12, 31}));
  EXPECT_EQ(FromDayNumber(146097), (Date{400, 12, 31}));
  EXPECT_EQ(FromDayNumber(146098), (Date{401, 1, 1}));
  EXPECT_EQ(AddDays({2009, 1, 1}, -1), (Date{2008, 12, 31}));
  EXPECT_EQ(AddDays({2002, 1, 1}, 2), (Date{2002, 1, 3}));
  EXPECT_EQ(DayNumber({2002, 3, 1}) - DayNumber({2002, 2, 28}), 1);
  EXPECT_EQ(DayNumber({2004, 3, 1}) - DayNumber({2004, 2, 28}), 2);
  // One negative part negates the sum of the magnitudes: -(3600 + 120 + 3), not 3600 - 120 + 3.
  EXPECT_EQ(Hms(1, -2, 3, 0), -3723 * kNanosPerSecond);
  EXPECT_EQ(Hms(10, 0, 1, 123456789), 36001123456789);
  EXPECT_EQ(Make({2002, 1, 31}, 25 * kHour), (DateTime{{2002, 2, 1}, kHour}));
  EXPECT_EQ(Make({2002, 1, 31}, -1), (DateTime{{2002, 1, 30}, kNanosPerDay - 1}));
  // Exactly one day back ends at midnight with no further borrow; one nanosecond more, in the next
  // case, takes a second day.
  EXPECT_EQ(Make({2002, 1, 31}, -kNanosPerDay), (DateTime{{2002, 1, 30}, 0}));
  EXPECT_EQ(Make({2002, 1, 31}, -kNanosPerDay - 1), (DateTime{{2002, 1, 29}, kNanosPerDay - 1}));
  const DateTime five{{2002, 1, 1}, 5 * 60 * kNanosPerSecond};
  EXPECT_EQ(Binary(game::sup::kDateTimeAddDays, five, 1), (DateTime{{2002, 1, 2}, five.tod}));
  EXPECT_EQ(Binary(game::sup::kDateTimeSubtractDays, five, 1), (DateTime{{2001, 12, 31}, five.tod}));
  // 00:05 less six minutes is 23:59 on the day before.
  EXPECT_EQ(Binary(game::sup::kDateTimeAddDuration, five, PutDuration(-6 * 60 * kNanosPerSecond)),
            (DateTime{{2001, 12, 31}, kNanosPerDay - 60 * kNanosPerSecond}));
  EXPECT_EQ(Binary(game::sup::kDateTimeSubtractDuration, five, PutDuration(-kNanosPerDay)),
            (DateTime{{2002, 1, 2}, five.tod}));
  EXPECT_EQ(FromUnix(1153207693), (DateTime{{2006, 7, 18}, (7 * 3600 + 28 * 60 + 13) * kNanosPerSecond}));
  EXPECT_EQ(FromUnix(-1), (DateTime{{1969, 12, 31}, kNanosPerDay - kNanosPerSecond}));
  EXPECT_EQ(FromUnix(0), (DateTime{{1970, 1, 1}, 0}));
  const DateTime tm = FromTm(13, 28, 7, 18, 6, 106);
  EXPECT_EQ(tm, (DateTime{{2006, 7, 18}, (7 * 3600 + 28 * 60 + 13) * kNanosPerSecond}));
  EXPECT_EQ(Difference(tm, {{1970, 1, 1}, 0}) / kNanosPerSecond, 1153207693);
  // One whole day plus (0 - 23 h) leaves one hour, though the times of day alone would give a
  // negative result.
  EXPECT_EQ(Difference({{2002, 1, 2}, 0}, {{2002, 1, 1}, 23 * kHour}), kHour);
  const uint32_t period = Mem(game::support::calendar::kPeriodSize), out = Mem(game::support::calendar::kDateTimeSize);
  Call(game::sup::kDateSet, {period, 2002, 1, 1});
  rex::Store64(base(), period + game::support::calendar::kTimeOfDay, uint64_t(10 * kNanosPerSecond));
  Call(game::sup::kDateSet, {period + game::support::calendar::kEnd, 2002, 1, 1});
  rex::Store64(base(), period + game::support::calendar::kEnd + game::support::calendar::kTimeOfDay, uint64_t(10 * kHour));
  // The end is exclusive, so the last instant is 09:59:59.999999999; the begin plays no part.
  Call(game::sup::kTimePeriodLast, {out, period});
  EXPECT_EQ(GetDateTime(out), (DateTime{{2002, 1, 1}, 10 * kHour - 1}));
  // Normalising in place.
  const uint32_t t = PutDateTime({{2002, 12, 31}, 2 * kNanosPerDay + 5});
  // Two whole days move into the date across the year's end, and the 5 ns stay.
  Call(game::sup::kDateTimeNormalize, {t});
  EXPECT_EQ(GetDateTime(t), (DateTime{{2003, 1, 2}, 5}));
}

}  // namespace
