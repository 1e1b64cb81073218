// The seconds clock and play timer, the performance timer, and the calendar conversions.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/core/addresses.h"
#include "game/machine/addresses.h"
#include "guest/imports.h"
#include "guest/numeric.h"
#include "support_internal.h"
#include "rex/function_table.h"

namespace game::core {
namespace {
using namespace internal;

// SecondsClock fields.
constexpr uint32_t kClockBase = 0, kClockMark = 8, kClockStarted = 16;
// PlayTimer fields (the word at +24, the byte at +28 and the time at +32 are cleared, never read).
constexpr uint32_t kTimerActive = 0, kTimerStart = 8, kTimerCategory = 16, kTimerFlag = 20;
constexpr uint32_t kTimerSpareWord = 24, kTimerSpareByte = 28, kTimerSpareTime = 32;
// Statistics record fields.
constexpr uint32_t kStatsTimedCount = 0, kStatsPlaySeconds = 4, kStatsTimedSeconds = 8, kStatsBlocks = 12;
// The category blocks lie back to back from offset 12 of the record, so category 2 starts at 12 +
// 2 * 32 = 76.
constexpr uint32_t kBlockSize = 32, kBlockAccumulator = 4, kBlockFlaggedCount = 20, kBlockFlaggedMin = 24;

// Wall-clock seconds by return value alone, as the pointer argument is 0. The result is signed, so
// differences can go negative when the calendar clock is set back.
int64_t Now(PPCContext& ctx, uint8_t* base) {
  return int64_t(rex::CallGuest(ctx, base, guest::kTime, {0}));
}

void ClearPlayTimer(uint8_t* base) {
  const uint32_t t = addr::kPlayTimer;
  Store8(base, t + kTimerActive, 0);
  Store64(base, t + kTimerStart, 0);
  // As a signed number this is -1, which PlayTimerFinish files under no category.
  Store32(base, t + kTimerCategory, 0xFFFFFFFFu);
  Store8(base, t + kTimerFlag, 0);
  Store32(base, t + kTimerSpareWord, 0);
  Store8(base, t + kTimerSpareByte, 0);
  Store64(base, t + kTimerSpareTime, 0);
}

// Also clears the mark that PlayTimerFinish measures from, not just the base of the play seconds.
void StartClock(PPCContext& ctx, uint8_t* base, uint32_t clock) {
  Store64(base, clock + kClockBase, uint64_t(Now(ctx, base)));
  Store64(base, clock + kClockMark, 0);
  Store8(base, clock + kClockStarted, 1);
}

void SecondsClockStart(PPCContext& ctx, uint8_t* base) { StartClock(ctx, base, addr::kSecondsClock); }

// r3 = clock: adds the whole seconds since the last count to the play seconds.
void SecondsClockElapsed(PPCContext& ctx, uint8_t* base) {
  const uint32_t clock = uint32_t(ctx.r3);
  // A clock that was never started gets its base here, so the first call does not count the
  // seconds since 1970 as play time.
  if (!Load8(base, clock + kClockStarted)) StartClock(ctx, base, clock);
  const int64_t now = Now(ctx, base);
  const int64_t d = now - int64_t(Load64(base, clock + kClockBase));
  if (d > 0) {
    const uint32_t stats = uint32_t(rex::CallGuest(ctx, base, machine::addr::kStatsRecordGet));
    // The base moves to now after each count, so these additions cover adjoining stretches and no
    // second is added twice.
    Store32(base, stats + kStatsPlaySeconds, Load32(base, stats + kStatsPlaySeconds) + uint32_t(d));
  }
  // Also when the calendar clock went back: it is not counted and does not hold the count back.
  Store64(base, clock + kClockBase, uint64_t(now));
}

void SecondsClockUpdate(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSecondsClockElapsed, {addr::kSecondsClock});
}

// r3 = slot: starts the play timer.
void SecondsClockMark(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  // While a timer is active the mark stays put, so a restart keeps the earlier one. With marks at
  // 100 and 130 and a finish at 160, the category gets 30 seconds and the timed seconds grow by
  // 60.
  if (!Load8(base, addr::kPlayTimer + kTimerActive)) {
    Store64(base, addr::kSecondsClock + kClockMark, uint64_t(Now(ctx, base)));
  }
  // Other slots may move the mark above but never start the timer.
  if (slot != 0) return;
  // Drops the category and flag of the previous run, so both must be set after the mark to reach
  // the statistics. The active byte is cleared too and has to be written afterwards.
  ClearPlayTimer(base);
  Store8(base, addr::kPlayTimer + kTimerActive, 1);
  Store64(base, addr::kPlayTimer + kTimerStart, uint64_t(Now(ctx, base)));
}

void PlayTimerSetCategory(PPCContext& ctx, uint8_t* base) {
  if (uint32_t(ctx.r3) == 0) Store32(base, addr::kPlayTimer + kTimerCategory, uint32_t(ctx.r4));
}

void PlayTimerSetFlag(PPCContext& ctx, uint8_t* base) {
  if (uint32_t(ctx.r3) == 0) Store8(base, addr::kPlayTimer + kTimerFlag, uint8_t(ctx.r4));
}

// r3 = category block, r4 = seconds, r5 = flag.
void StatsCategoryAddResult(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  const uint32_t seconds = uint32_t(ctx.r4);
  const bool flag = uint8_t(ctx.r5) != 0;
  // Runs for flagged and unflagged results alike; the count and minimum below cover flagged ones
  // only.
  rex::CallGuest(ctx, base, machine::addr::kStatsBlockAdd, {block + kBlockAccumulator, seconds});
  if (flag) {
    Store32(base, block + kBlockFlaggedCount, Load32(base, block + kBlockFlaggedCount) + 1);
    // The comparison is unsigned and strict, so an equal time leaves the minimum as it is.
    if (seconds < Load32(base, block + kBlockFlaggedMin)) Store32(base, block + kBlockFlaggedMin, seconds);
  }
}

// r3 = slot: files the timed stretch of an active play timer.
void PlayTimerFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = addr::kPlayTimer;
  // Without an active timer nothing is counted, and the mark and the play seconds stay untouched.
  if (uint32_t(ctx.r3) != 0 || !Load8(base, t + kTimerActive)) return;
  const int64_t now = Now(ctx, base);
  const int64_t d = now - int64_t(Load64(base, t + kTimerStart));
  const uint32_t stats = uint32_t(rex::CallGuest(ctx, base, machine::addr::kStatsRecordGet));
  // Counted before the category is looked at, so a run with no category still adds one here.
  Store32(base, stats + kStatsTimedCount, Load32(base, stats + kStatsTimedCount) + 1);
  const int32_t category = int32_t(Load32(base, t + kTimerCategory));
  // Only blocks 0 to 2 are filed to; the range check also keeps the cleared value -1 from forming
  // an address before the record.
  if (category >= 0 && category <= 2) {
    rex::CallGuest(ctx, base, addr::kStatsCategoryAddResult,
           {stats + kStatsBlocks + kBlockSize * uint32_t(category), uint32_t(d), Load8(base, t + kTimerFlag)});
  }
  const int64_t e = now - int64_t(Load64(base, addr::kSecondsClock + kClockMark));
  if (e >= 0) Store32(base, stats + kStatsTimedSeconds, Load32(base, stats + kStatsTimedSeconds) + uint32_t(e));
  // The next finish counts from here unless a new mark is set, so the stretch just added is not
  // added again.
  Store64(base, addr::kSecondsClock + kClockMark, uint64_t(now));
  // Brings the play seconds up to the same moment as the timed seconds.
  rex::CallGuest(ctx, base, addr::kSecondsClockElapsed, {addr::kSecondsClock});
}

void PlayTimerEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kPlayTimerFinish, {slot});
  // Has to follow the finish, which reads the start, category and flag. The finish leaves the
  // timer active; it is this clear that stops it.
  if (slot == 0) ClearPlayTimer(base);
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage);
}

// --- Performance timer ---------------------------------------------------------------------------
// Microseconds per tick when the frequency cannot be read: the console's 50 MHz time base.
constexpr double kFallbackMicrosPerTick = 0.02;
constexpr uint32_t kTimerCount = 0, kTimerFactor = 8;

uint64_t QueryCounter(PPCContext& ctx, uint8_t* base) {
  // The import writes through a guest address, so the result cell must lie in guest memory and not
  // in a host variable.
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t cell = frame.Local();
  Store64(base, cell, 0);
  const bool ok = uint8_t(rex::CallGuest(ctx, base, guest::kReadPerformanceCounter, {cell})) != 0;
  // A failed query reads as tick 0.
  return ok ? Load64(base, cell) : 0;
}

// -> f1 microseconds per counter tick.
void PerfTimerMicrosPerTick(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t cell = frame.Local();
  Store64(base, cell, 0);
  const bool ok = uint8_t(rex::CallGuest(ctx, base, guest::kReadPerformanceFrequency, {cell})) != 0;
  // A frequency of 50,000,000 gives 1000000 / 50000000 = 0.02, the same as the fallback.
  const uint64_t frequency = Load64(base, cell);
  // A zero frequency would give an infinite factor; it is treated like a failed query.
  ctx.f1 = ok && frequency != 0 ? 1000000.0 / double(frequency) : kFallbackMicrosPerTick;
}

// r3 = timer -> r3 = timer.
void PerfTimerStart(PPCContext& ctx, uint8_t* base) {
  // Kept aside because the calls below overwrite r3, which must hold the timer again on return.
  const uint32_t timer = uint32_t(ctx.r3);
  Store64(base, timer + kTimerCount, QueryCounter(ctx, base));
  rex::CallGuest(ctx, base, addr::kPerfTimerMicrosPerTick);
  // The factor comes back in f1 and is stored with the timer, so later readings need no frequency
  // query.
  rex::StoreF64(base, timer + kTimerFactor, ctx.f1);
  ctx.r3 = timer;
}

void PerfTimerReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t timer = uint32_t(ctx.r3);
  // Only the count is renewed; the factor from PerfTimerStart stays in use, so a timer must have
  // been started before it is reset.
  Store64(base, timer + kTimerCount, QueryCounter(ctx, base));
}

// r3 = 8-byte result, r4 = timer -> r3 = result address.
void PerfTimerElapsedUs(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  const uint32_t timer = uint32_t(ctx.r4);
  // The subtraction is done unsigned and then read as signed, so it stays right if the counter
  // wraps between the two readings.
  const int64_t ticks = int64_t(QueryCounter(ctx, base) - Load64(base, timer + kTimerCount));
  const double us = double(ticks) * rex::LoadF64(base, timer + kTimerFactor);
  // The fraction is dropped: 149 ticks at 0.02 are 2.98 microseconds and are stored as 2.
  Store64(base, out, uint64_t(guest::TruncateToInt64(us)));
  ctx.r3 = out;
}

// --- Calendar ------------------------------------------------------------------------------------
constexpr uint32_t kTmSize = 36;
constexpr uint32_t kTmSec = 0, kTmMin = 4, kTmHour = 8, kTmMday = 12, kTmMon = 16, kTmYear = 20;

// Days from 1970-01-01 to the proleptic Gregorian date (month 1-12 after normalisation).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before.
  y -= m <= 2;
  // Division rounds toward zero, so negative years are shifted first: year -1 falls in era -1 with
  // yoe 399, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // From March on, the month lengths repeat in groups of five months and 153 days. 1 March gives 0
  // and 1 April gives (153 + 2) / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so 584388
  // + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// r3 = address of a 64-bit time, r4 = out -> r3 = out or 0.
void CalendarFromTime(PPCContext& ctx, uint8_t* base) {
  const uint32_t time = uint32_t(ctx.r3);
  const uint32_t out = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, kTmSize);
  const uint32_t tm = frame.Local();
  // The conversion goes to the local frame first, so a failure leaves the caller's block
  // unchanged.
  const uint32_t error = uint32_t(rex::CallGuest(ctx, base, guest::kGmtimeS, {tm, time}));
  if (error != 0 || out == 0) {
    ctx.r3 = 0;
    return;
  }
  for (uint32_t i = 0; i < kTmSize; i += 4) Store32(base, out + i, Load32(base, tm + i));
  ctx.r3 = out;
}

// r3 = broken-down time -> r3 = signed 32-bit seconds since 1970-01-01 00:00:00.
void CalendarToSeconds(PPCContext& ctx, uint8_t* base) {
  const uint32_t tm = uint32_t(ctx.r3);
  // Fields are sign-extended and widened to 64 bits, so negative values work and the products
  // below do not overflow.
  auto field = [&](uint32_t off) { return int64_t(int32_t(Load32(base, tm + off))); };
  // Months outside 0-11 carry into the year, as a date-time built from the fields does.
  int64_t year = field(kTmYear) + 1900;
  int64_t month = field(kTmMon);
  // Rounds down for negative months too: month -1 takes one year off and becomes 11, month 14 adds
  // one year and becomes 2.
  year += month >= 0 ? month / 12 : -((11 - month) / 12);
  month -= 12 * (month >= 0 ? month / 12 : -((11 - month) / 12));
  // The day is added to the first of the month, so days out of range roll over: day 0 is the last
  // day of the month before.
  const int64_t days = DaysFromCivil(year, month + 1, 1) + field(kTmMday) - 1;
  const int64_t seconds = days * 86400 + field(kTmHour) * 3600 + field(kTmMin) * 60 + field(kTmSec);
  // Keeps the low 32 bits and sign-extends them into the register, so 2147483648 seconds come back
  // as -2147483648.
  ctx.r3 = uint64_t(int64_t(int32_t(uint32_t(uint64_t(seconds)))));
}

// r3 = the check object -> r3 unchanged.
void CalendarSelfCheck(PPCContext& ctx, uint8_t* base) {
  // Saved because both calls below replace r3.
  const uint64_t object = ctx.r3;
  rex::GuestStackFrame frame(ctx, base, 2 * kTmSize + 8);
  const uint32_t tm = frame.Local();
  const uint32_t out = tm + kTmSize;
  const uint32_t time = out + kTmSize;
  rex::FillGuest(base, tm, 0, kTmSize);
  Store32(base, tm + kTmSec, 13);
  Store32(base, tm + kTmMin, 28);
  Store32(base, tm + kTmHour, 7);
  Store32(base, tm + kTmMday, 18);
  // Months count from 0 and years from 1900, so these fields say 18 July 2006, 07:28:13.
  Store32(base, tm + kTmMon, 6);
  Store32(base, tm + kTmYear, 106);
  rex::CallGuest(ctx, base, addr::kCalendarToSeconds, {tm});
  // The same moment in seconds: 13347 days * 86400 + 26893 = 1153207693.
  Store64(base, time, 1153207693);
  rex::CallGuest(ctx, base, addr::kCalendarFromTime, {time, out});
  ctx.r3 = object;
}

}  // namespace

// Calls made by address, such as the one from PlayTimerEnd to kPlayTimerFinish, rely on these
// entries to reach the functions above.
REX_GUEST_FUNCTION(addr::kSecondsClockStart, SecondsClockStart)
REX_GUEST_FUNCTION(addr::kSecondsClockElapsed, SecondsClockElapsed)
REX_GUEST_FUNCTION(addr::kSecondsClockUpdate, SecondsClockUpdate)
REX_GUEST_FUNCTION(addr::kSecondsClockMark, SecondsClockMark)
REX_GUEST_FUNCTION(addr::kPlayTimerSetCategory, PlayTimerSetCategory)
REX_GUEST_FUNCTION(addr::kPlayTimerSetFlag, PlayTimerSetFlag)
REX_GUEST_FUNCTION(addr::kStatsCategoryAddResult, StatsCategoryAddResult)
REX_GUEST_FUNCTION(addr::kPlayTimerFinish, PlayTimerFinish)
REX_GUEST_FUNCTION(addr::kPlayTimerEnd, PlayTimerEnd)
REX_GUEST_FUNCTION(addr::kPerfTimerMicrosPerTick, PerfTimerMicrosPerTick)
REX_GUEST_FUNCTION(addr::kPerfTimerStart, PerfTimerStart)
REX_GUEST_FUNCTION(addr::kPerfTimerReset, PerfTimerReset)
REX_GUEST_FUNCTION(addr::kPerfTimerElapsedUs, PerfTimerElapsedUs)
REX_GUEST_FUNCTION(addr::kCalendarFromTime, CalendarFromTime)
REX_GUEST_FUNCTION(addr::kCalendarToSeconds, CalendarToSeconds)
REX_GUEST_FUNCTION(addr::kCalendarSelfCheck, CalendarSelfCheck)

}  // namespace game::core
