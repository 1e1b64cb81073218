#pragma once
// The calendar arithmetic the date and date-time routines share, on host values. Dates hold 16-bit
// fields; day numbers and nanosecond counts are 64-bit, so no step overflows a narrower type.

#include <cstdint>

#include "game/support/addresses.h"
#include "game/support/calendar_layout.h"
#include "rex/guest_access.h"

namespace game::support::calendar::internal {

struct Date {
  uint16_t year = 0, month = 0, day = 0;
};
struct DateTime {
  Date date;
  int64_t tod = 0;
};

inline Date LoadDate(const uint8_t* base, uint32_t a) {
  return {uint16_t(rex::Load32(base, a + kYear)), uint16_t(rex::Load32(base, a + kMonth)),
          uint16_t(rex::Load32(base, a + kDayOfMonth))};
}
inline void StoreDate(uint8_t* base, uint32_t a, Date d) {
  rex::Store32(base, a + kYear, d.year);
  rex::Store32(base, a + kMonth, d.month);
  rex::Store32(base, a + kDayOfMonth, d.day);
}
inline int64_t LoadDuration(const uint8_t* base, uint32_t a) { return int64_t(rex::Load64(base, a)); }
inline void StoreDuration(uint8_t* base, uint32_t a, int64_t d) { rex::Store64(base, a, uint64_t(d)); }
inline DateTime LoadDateTime(const uint8_t* base, uint32_t a) {
  return {LoadDate(base, a + kDate), LoadDuration(base, a + kTimeOfDay)};
}
inline void StoreDateTime(uint8_t* base, uint32_t a, const DateTime& t) {
  StoreDate(base, a + kDate, t.date);
  StoreDuration(base, a + kTimeOfDay, t.tod);
}

// Sums and differences of nanosecond counts wrap as the guest's 64-bit registers do.
inline int64_t Add(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t Sub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t Neg(int64_t a) { return int64_t(0 - uint64_t(a)); }

bool IsLeapYear(int64_t year);
// 1-366, or -1 for a month outside 1-12 (no test of the day).
int64_t DayOfYear(const uint8_t* base, int64_t year, int64_t month, int64_t day);
// The proleptic Gregorian ordinal, 0001-01-01 = 1. A month outside 1-12 carries into the year.
int64_t DayNumber(const uint8_t* base, Date d);
// The date of an ordinal (years at or below 0 for ordinals below 1), its year cut to 16 bits.
Date DateFromDayNumber(const uint8_t* base, int64_t n);
inline Date AddDays(const uint8_t* base, Date d, int64_t k) { return DateFromDayNumber(base, DayNumber(base, d) + k); }
// Any negative part makes the whole duration negative.
int64_t DurationFromHms(int64_t h, int64_t m, int64_t s, int64_t ns);
// Moves whole days of the time of day into the date: afterwards 0 <= tod < one day.
void Normalize(const uint8_t* base, DateTime& t);

}  // namespace game::support::calendar::internal
