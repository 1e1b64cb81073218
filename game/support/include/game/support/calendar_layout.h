#pragma once
// Records of the calendar library in guest memory: dates, durations, date-times, periods, and the
// C library's broken-down time as the library reads it.

#include <cstdint>

namespace game::support::calendar {

// CalendarDate: three 32-bit fields, each holding a 16-bit value.
constexpr uint32_t kYear = 0;
constexpr uint32_t kMonth = 4;
constexpr uint32_t kDayOfMonth = 8;
constexpr uint32_t kDateSize = 12;

// TimeDuration: a signed 64-bit count of nanoseconds.
constexpr uint32_t kDurationSize = 8;

// DateTime: the date, then the time of day (a duration, 8-byte aligned).
constexpr uint32_t kDate = 0;
constexpr uint32_t kTimeOfDay = 16;
constexpr uint32_t kDateTimeSize = 24;

// TimePeriod: begin, then end (not part of the period).
constexpr uint32_t kBegin = 0;
constexpr uint32_t kEnd = 24;
constexpr uint32_t kPeriodSize = 48;

// The broken-down time record: 32-bit fields in this order (the rest is not read).
constexpr uint32_t kTmSec = 0;
constexpr uint32_t kTmMin = 4;
constexpr uint32_t kTmHour = 8;
constexpr uint32_t kTmMday = 12;
constexpr uint32_t kTmMon = 16;
constexpr uint32_t kTmYear = 20;

constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kNanosPerDay = 86400 * kNanosPerSecond;

}  // namespace game::support::calendar
