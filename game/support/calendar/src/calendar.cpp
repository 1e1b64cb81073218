// The calendar library: proleptic Gregorian dates through ordinal day numbers, signed nanosecond
// durations, date-times whose time of day stays within one day, periods, and the conversions from
// Unix seconds and from the C library's broken-down time. Records go by address (layout in
// game/support/calendar_layout.h); every routine with an out record answers its address.
#include <cstdint>

#include "calendar_internal.h"
#include "game/support/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::support::calendar {
namespace internal {

namespace {
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t DaysBefore(const uint8_t* base, bool leap, int64_t month_index) {
  return int32_t(rex::Load32(base, addr::kDaysBeforeMonth + 48 * (leap ? 1 : 0) + 4 * uint32_t(month_index)));
}
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - uint64_t(v) : uint64_t(v); }
}  // namespace

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int64_t DayOfYear(const uint8_t* base, int64_t year, int64_t month, int64_t day) {
  if (month < 1 || month > 12) return -1;
  return DaysBefore(base, IsLeapYear(year), month - 1) + day;
}

int64_t DayNumber(const uint8_t* base, Date d) {
  int64_t year = d.year, month = d.month;
  if (month < 1 || month > 12) {  // month 0 is December of the year before, 13 January of the next
    year += FloorDiv(month - 1, 12);
    month -= 12 * FloorDiv(month - 1, 12);
  }
  const int64_t y = year - 1;
  return 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400) + DayOfYear(base, year, month, d.day);
}

Date DateFromDayNumber(const uint8_t* base, int64_t n) {
  const int64_t q400 = FloorDiv(n - 1, 146097), r400 = n - 1 - q400 * 146097;
  if (r400 == 146096) return {uint16_t((q400 + 1) * 400), 12, 31};
  const int64_t q100 = r400 / 36524, r100 = r400 % 36524;
  const int64_t q4 = r100 / 1461, r4 = r100 % 1461;
  if (r4 == 1460) return {uint16_t(400 * q400 + 100 * q100 + 4 * q4 + 4), 12, 31};
  const int64_t q1 = r4 / 365, r1 = r4 % 365;
  const int64_t year = 400 * q400 + 100 * q100 + 4 * q4 + q1 + 1, d = r1 + 1;
  const bool leap = IsLeapYear(year);
  int64_t m = 11;
  while (m >= 1 && DaysBefore(base, leap, m) >= d) --m;
  if (m < 1) m = 0;
  return {uint16_t(year), uint16_t(m + 1), uint16_t(d - DaysBefore(base, leap, m))};
}

int64_t DurationFromHms(int64_t h, int64_t m, int64_t s, int64_t ns) {
  const bool negative = h < 0 || m < 0 || s < 0 || ns < 0;
  const uint64_t seconds = Magnitude(h) * 3600 + Magnitude(m) * 60 + Magnitude(s);
  const uint64_t total = seconds * uint64_t(kNanosPerSecond) + Magnitude(ns);
  return negative ? int64_t(0 - total) : int64_t(total);
}

void Normalize(const uint8_t* base, DateTime& t) {
  constexpr uint64_t kSecondsPerDay = 86400;
  if (t.tod >= 0) {
    const uint64_t days = uint64_t(t.tod) / uint64_t(kNanosPerSecond) / kSecondsPerDay;
    if (days > 0) {
      t.date = AddDays(base, t.date, int64_t(days));
      t.tod -= int64_t(days) * kNanosPerDay;
    }
  } else {
    const uint64_t days = Magnitude(t.tod) / uint64_t(kNanosPerSecond) / kSecondsPerDay;
    if (days > 0) {
      t.date = AddDays(base, t.date, -int64_t(days));
      t.tod += int64_t(days) * kNanosPerDay;
    }
  }
  if (t.tod < 0) {
    t.date = AddDays(base, t.date, -1);
    t.tod += kNanosPerDay;
  }
}

}  // namespace internal

// The guest entry points. A routine that fills an out record leaves r3 as it came: the record.
namespace {
int64_t I32(uint64_t r) { return int32_t(uint32_t(r)); }

// r3 = year -> 1 or 0.
void IsLeapYear(PPCContext& ctx, uint8_t*) { ctx.r3 = internal::IsLeapYear(I32(ctx.r3)); }
// r3 = year, r4 = month, r5 = day -> day of the year or -1.
void DayOfYear(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(internal::DayOfYear(base, I32(ctx.r3), I32(ctx.r4), I32(ctx.r5)));
}
// r3 = date -> the ordinal.
void DayNumber(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint64_t(internal::DayNumber(base, internal::LoadDate(base, rex::Low32(ctx.r3)))); }
// r3 = out date, r4 = day number.
void DateFromDayNumber(PPCContext& ctx, uint8_t* base) {
  internal::StoreDate(base, rex::Low32(ctx.r3), internal::DateFromDayNumber(base, I32(ctx.r4)));
}
// r3 = out date, r4 = year, r5 = month, r6 = day: stored as given, 16 bits each.
void DateSet(PPCContext& ctx, uint8_t* base) {
  internal::StoreDate(base, rex::Low32(ctx.r3), {uint16_t(ctx.r4), uint16_t(ctx.r5), uint16_t(ctx.r6)});
}
// r3 = date (changed in place), r4 = days.
void DateAddDays(PPCContext& ctx, uint8_t* base) {
  internal::StoreDate(base, rex::Low32(ctx.r3), internal::AddDays(base, internal::LoadDate(base, rex::Low32(ctx.r3)), I32(ctx.r4)));
}
void DateSubtractDays(PPCContext& ctx, uint8_t* base) {
  internal::StoreDate(base, rex::Low32(ctx.r3), internal::AddDays(base, internal::LoadDate(base, rex::Low32(ctx.r3)), -I32(ctx.r4)));
}
// r3 = out i32, r4 = a, r5 = b: DayNumber(a) - DayNumber(b).
void DateDifference(PPCContext& ctx, uint8_t* base) {
  const int64_t d = internal::DayNumber(base, internal::LoadDate(base, rex::Low32(ctx.r4))) - internal::DayNumber(base, internal::LoadDate(base, rex::Low32(ctx.r5)));
  rex::Store32(base, rex::Low32(ctx.r3), uint32_t(d));
}
// r3 = out duration, r4 = hours, r5 = minutes, r6 = seconds (32-bit each), r7 = nanoseconds (64-bit).
void DurationFromHms(PPCContext& ctx, uint8_t* base) {
  internal::StoreDuration(base, rex::Low32(ctx.r3), internal::DurationFromHms(I32(ctx.r4), I32(ctx.r5), I32(ctx.r6), int64_t(ctx.r7)));
}
// r3 = out date-time, r4 = date, r5 = time of day (a duration).
void DateTimeMake(PPCContext& ctx, uint8_t* base) {
  internal::DateTime t{internal::LoadDate(base, rex::Low32(ctx.r4)), internal::LoadDuration(base, rex::Low32(ctx.r5))};
  internal::Normalize(base, t);
  internal::StoreDateTime(base, rex::Low32(ctx.r3), t);
}
// r3 = date-time (changed in place).
void DateTimeNormalize(PPCContext& ctx, uint8_t* base) {
  internal::DateTime t = internal::LoadDateTime(base, rex::Low32(ctx.r3));
  internal::Normalize(base, t);
  internal::StoreDateTime(base, rex::Low32(ctx.r3), t);
}
// r3 = out, r4 = date-time, r5 = days: the date moved, the time of day kept.
void MoveDays(PPCContext& ctx, uint8_t* base, int64_t sign) {
  internal::DateTime t = internal::LoadDateTime(base, rex::Low32(ctx.r4));
  t.date = internal::AddDays(base, t.date, sign * I32(ctx.r5));
  internal::StoreDateTime(base, rex::Low32(ctx.r3), t);
}
void DateTimeAddDays(PPCContext& ctx, uint8_t* base) { MoveDays(ctx, base, 1); }
void DateTimeSubtractDays(PPCContext& ctx, uint8_t* base) { MoveDays(ctx, base, -1); }
// r3 = out, r4 = date-time, r5 = duration.
void DateTimeAddDuration(PPCContext& ctx, uint8_t* base) {
  internal::DateTime t = internal::LoadDateTime(base, rex::Low32(ctx.r4));
  t.tod = internal::Add(t.tod, internal::LoadDuration(base, rex::Low32(ctx.r5)));
  internal::Normalize(base, t);
  internal::StoreDateTime(base, rex::Low32(ctx.r3), t);
}
void DateTimeSubtractDuration(PPCContext& ctx, uint8_t* base) {
  internal::DateTime t = internal::LoadDateTime(base, rex::Low32(ctx.r4));
  t.tod = internal::Sub(t.tod, internal::LoadDuration(base, rex::Low32(ctx.r5)));
  internal::Normalize(base, t);
  internal::StoreDateTime(base, rex::Low32(ctx.r3), t);
}
// r3 = out duration, r4 = a, r5 = b: a - b, the whole days counted in 64 bits.
void DateTimeDifference(PPCContext& ctx, uint8_t* base) {
  const internal::DateTime a = internal::LoadDateTime(base, rex::Low32(ctx.r4)), b = internal::LoadDateTime(base, rex::Low32(ctx.r5));
  const int64_t days = internal::DayNumber(base, a.date) - internal::DayNumber(base, b.date);
  internal::StoreDuration(base, rex::Low32(ctx.r3), internal::Add(int64_t(uint64_t(days) * uint64_t(kNanosPerDay)), internal::Sub(a.tod, b.tod)));
}
// r3 = out, r4 = seconds since 1970-01-01T00:00:00 (32-bit, signed).
void DateTimeFromUnixSeconds(PPCContext& ctx, uint8_t* base) {
  internal::DateTime t{{1970, 1, 1}, internal::DurationFromHms(0, 0, I32(ctx.r4), 0)};
  internal::Normalize(base, t);
  internal::StoreDateTime(base, rex::Low32(ctx.r3), t);
}
// r3 = out, r4 = broken-down time record.
void DateTimeFromTm(PPCContext& ctx, uint8_t* base) {
  const uint32_t tm = rex::Low32(ctx.r4);
  auto field = [&](uint32_t off) { return int64_t(int32_t(rex::Load32(base, tm + off))); };
  internal::DateTime t{{uint16_t(field(kTmYear) + 1900), uint16_t(field(kTmMon) + 1), uint16_t(field(kTmMday))},
                 internal::DurationFromHms(field(kTmHour), field(kTmMin), field(kTmSec), 0)};
  internal::Normalize(base, t);
  internal::StoreDateTime(base, rex::Low32(ctx.r3), t);
}
// r3 = out, r4 = period: its end less one nanosecond.
void TimePeriodLast(PPCContext& ctx, uint8_t* base) {
  internal::DateTime t = internal::LoadDateTime(base, rex::Low32(ctx.r4) + kEnd);
  t.tod = internal::Sub(t.tod, 1);
  internal::Normalize(base, t);
  internal::StoreDateTime(base, rex::Low32(ctx.r3), t);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kIsLeapYear, IsLeapYear)
REX_GUEST_FUNCTION(addr::kDayOfYear, DayOfYear)
REX_GUEST_FUNCTION(addr::kDayNumber, DayNumber)
REX_GUEST_FUNCTION(addr::kDateFromDayNumber, DateFromDayNumber)
REX_GUEST_FUNCTION(addr::kDateSet, DateSet)
REX_GUEST_FUNCTION(addr::kDateAddDays, DateAddDays)
REX_GUEST_FUNCTION(addr::kDateSubtractDays, DateSubtractDays)
REX_GUEST_FUNCTION(addr::kDateDifference, DateDifference)
REX_GUEST_FUNCTION(addr::kDurationFromHms, DurationFromHms)
REX_GUEST_FUNCTION(addr::kDateTimeMake, DateTimeMake)
REX_GUEST_FUNCTION(addr::kDateTimeNormalize, DateTimeNormalize)
REX_GUEST_FUNCTION(addr::kDateTimeAddDays, DateTimeAddDays)
REX_GUEST_FUNCTION(addr::kDateTimeSubtractDays, DateTimeSubtractDays)
REX_GUEST_FUNCTION(addr::kDateTimeAddDuration, DateTimeAddDuration)
REX_GUEST_FUNCTION(addr::kDateTimeSubtractDuration, DateTimeSubtractDuration)
REX_GUEST_FUNCTION(addr::kDateTimeDifference, DateTimeDifference)
REX_GUEST_FUNCTION(addr::kDateTimeFromUnixSeconds, DateTimeFromUnixSeconds)
REX_GUEST_FUNCTION(addr::kDateTimeFromTm, DateTimeFromTm)
REX_GUEST_FUNCTION(addr::kTimePeriodLast, TimePeriodLast)

}  // namespace game::support::calendar
