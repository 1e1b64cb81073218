// The seconds clock and play timer, the performance timer, the calendar conversions (against
// glibc's timegm/gmtime_r), and the start-up self-checks running over the real routines.
#include <ctime>
#include <limits>
#include <random>

#include "core_test.h"
#include "game/assets/addresses.h"
#include "game/machine/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/startup.h"

namespace game::core::testing {
namespace {

class ClockTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    stats_ = Alloc(108);
    for (int b = 0; b < 3; ++b) {
      rex::Store32(base(), stats_ + 12 + 32 * b + 16, 0xFFFFFFFF);  // accumulator minimum
      rex::Store32(base(), stats_ + 12 + 32 * b + 24, 0xFFFFFFFF);  // flagged minimum
    }
    FakeAt(guest::kTime).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint64_t(now_); });
    FakeAt(machine::addr::kStatsRecordGet).Returns(stats_);
    // The accumulator: count, sum, maximum, minimum.
    FakeAt(machine::addr::kStatsBlockAdd).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t acc = uint32_t(c.r3), v = uint32_t(c.r4);
      rex::Store32(b, acc, rex::Load32(b, acc) + 1);
      rex::Store32(b, acc + 4, rex::Load32(b, acc + 4) + v);
      if (v > rex::Load32(b, acc + 8)) rex::Store32(b, acc + 8, v);
      if (v < rex::Load32(b, acc + 12)) rex::Store32(b, acc + 12, v);
    });
    empty_ = &FakeAt(assets::addr::kEmptyDebugMessage);
  }
  uint32_t Stat(uint32_t offset) { return rex::Load32(base(), stats_ + offset); }
  uint32_t Block(int category, uint32_t offset) { return Stat(12 + 32 * uint32_t(category) + offset); }

  int64_t now_ = 1000;
  uint32_t stats_ = 0;
  rex::testing::Fake* empty_ = nullptr;
};

TEST_F(ClockTest, SecondsClockCountsForwardOnly) {
  Call(addr::kSecondsClockUpdate);  // never started: starts itself and adds nothing
  EXPECT_EQ(Stat(4), 0u);
  now_ += 5;
  Call(addr::kSecondsClockUpdate);
  EXPECT_EQ(Stat(4), 5u);
  now_ -= 100;  // the calendar clock went back
  Call(addr::kSecondsClockUpdate);
  EXPECT_EQ(Stat(4), 5u);
  now_ += 7;  // counts from the new time
  Call(addr::kSecondsClockUpdate);
  EXPECT_EQ(Stat(4), 12u);
  Call(addr::kSecondsClockStart);
  now_ += 2;
  Call(addr::kSecondsClockUpdate);
  EXPECT_EQ(Stat(4), 14u);
}

TEST_F(ClockTest, PlayTimerFilesOneStretchPerEnd) {
  Call(addr::kSecondsClockStart);
  Call(addr::kSecondsClockMark, {0});
  Call(addr::kPlayTimerSetCategory, {0, 1});
  Call(addr::kPlayTimerSetFlag, {0, 1});
  now_ += 60;
  Call(addr::kPlayTimerEnd, {0});
  EXPECT_EQ(Stat(0), 1u);    // stretches
  EXPECT_EQ(Stat(8), 60u);   // timed seconds
  EXPECT_EQ(Stat(4), 60u);   // play seconds, through the counting step
  EXPECT_EQ(Block(1, 4), 1u);
  EXPECT_EQ(Block(1, 8), 60u);
  EXPECT_EQ(Block(1, 20), 1u);
  EXPECT_EQ(Block(1, 24), 60u);
  EXPECT_EQ(empty_->count(), 1u);  // the shared empty function runs last

  Call(addr::kSecondsClockMark, {0});
  Call(addr::kPlayTimerSetCategory, {0, 1});
  Call(addr::kPlayTimerSetFlag, {0, 1});
  now_ += 90;
  Call(addr::kPlayTimerEnd, {0});
  EXPECT_EQ(Block(1, 20), 2u);
  EXPECT_EQ(Block(1, 24), 60u);  // the smaller stays
  EXPECT_EQ(Block(1, 12), 90u);  // maximum

  // Ending again, or ending slot 1, files nothing.
  Call(addr::kPlayTimerEnd, {0});
  Call(addr::kSecondsClockMark, {1});
  Call(addr::kPlayTimerEnd, {1});
  EXPECT_EQ(Stat(0), 2u);

  // Category -1 counts the stretch and the timed seconds but touches no block; other slots do not
  // set the category.
  Call(addr::kSecondsClockMark, {0});
  Call(addr::kPlayTimerSetCategory, {1, 2});
  now_ += 10;
  Call(addr::kPlayTimerEnd, {0});
  EXPECT_EQ(Stat(0), 3u);
  EXPECT_EQ(Stat(8), 160u);
  for (int b : {0, 2}) EXPECT_EQ(Block(b, 4), 0u);
}

TEST_F(ClockTest, PerfTimer) {
  uint64_t counter = 5000;
  bool counter_ok = true, frequency_ok = true;
  FakeAt(guest::kReadPerformanceCounter).Does([&](PPCContext& c, uint8_t* b) {
    if (counter_ok) rex::Store64(b, uint32_t(c.r3), counter);
    c.r3 = counter_ok;
  });
  FakeAt(guest::kReadPerformanceFrequency).Does([&](PPCContext& c, uint8_t* b) {
    if (frequency_ok) rex::Store64(b, uint32_t(c.r3), 50000000);
    c.r3 = frequency_ok;
  });
  const uint32_t timer = Alloc(16), out = Alloc(8);
  auto elapsed = [&] {
    Call(addr::kPerfTimerElapsedUs, {out, timer});
    EXPECT_EQ(Result(), out);
    return int64_t(rex::Load64(base(), out));
  };
  Call(addr::kPerfTimerStart, {timer});
  EXPECT_EQ(Result(), timer);
  EXPECT_EQ(rex::LoadF64(base(), timer + 8), 0.02);
  EXPECT_EQ(elapsed(), 0);
  counter += 50000000;  // one second
  EXPECT_EQ(elapsed(), 1000000);
  counter_ok = false;  // a failed query counts as 0
  EXPECT_EQ(elapsed(), int64_t(-(5000 * 0.02)));
  counter_ok = true;

  // A reset timer that was never started has no factor and measures 0.
  const uint32_t fresh = Alloc(16);
  Call(addr::kPerfTimerReset, {fresh});
  counter += 123456;
  Call(addr::kPerfTimerElapsedUs, {out, fresh});
  EXPECT_EQ(rex::Load64(base(), out), 0u);

  // The frequency query failing gives the fallback factor; an elapsed time beyond the 64-bit range
  // saturates.
  frequency_ok = false;
  Call(addr::kPerfTimerStart, {timer});
  EXPECT_EQ(rex::LoadF64(base(), timer + 8), 0.02);
  rex::StoreF64(base(), timer + 8, 1e300);
  counter += 1;
  EXPECT_EQ(elapsed(), std::numeric_limits<int64_t>::max());
  rex::StoreF64(base(), timer + 8, NAN);
  EXPECT_EQ(elapsed(), std::numeric_limits<int64_t>::min());
}

TEST_F(ClockTest, CalendarAgainstGlibc) {
  FakeAt(guest::kGmtimeS).Does([](PPCContext& c, uint8_t* b) {
    const time_t t = time_t(rex::Load64(b, uint32_t(c.r4)));
    struct tm tm;
    if (!gmtime_r(&t, &tm)) {
      c.r3 = 22;
      return;
    }
    const int fields[9] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_wday, tm.tm_yday, tm.tm_isdst};
    for (int k = 0; k < 9; ++k) rex::Store32(b, uint32_t(c.r3) + 4 * k, uint32_t(fields[k]));
    c.r3 = 0;
  });
  const uint32_t tm = Alloc(36), time = Alloc(8);
  rex::Store64(base(), time, 1153207693);
  Call(addr::kCalendarFromTime, {time, tm});
  EXPECT_EQ(Result(), tm);
  const uint32_t want[9] = {13, 28, 7, 18, 6, 106, 2, 198, 0};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(rex::Load32(base(), tm + 4 * k), want[k]) << k;
  Call(addr::kCalendarToSeconds, {tm});
  EXPECT_EQ(Result(), 1153207693u);
  Call(addr::kCalendarFromTime, {time, 0});
  EXPECT_EQ(Result(), 0u);

  std::mt19937_64 rng(70);
  for (int i = 0; i < 5000; ++i) {
    // Dates from 1901 to 2037 round-trip; fields outside their ranges normalise as timegm does.
    struct tm t {};
    t.tm_year = 1 + int(rng() % 137);
    t.tm_mon = int(rng() % 30) - 8;
    t.tm_mday = 1 + int(rng() % 40);
    t.tm_hour = int(rng() % 30);
    t.tm_min = int(rng() % 70);
    t.tm_sec = int(rng() % 70);
    const int fields[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, 0, 0, 0};
    for (int k = 0; k < 9; ++k) rex::Store32(base(), tm + 4 * k, uint32_t(fields[k]));
    const int64_t expected = timegm(&t);
    Call(addr::kCalendarToSeconds, {tm});
    EXPECT_EQ(int32_t(Result()), int32_t(expected)) << t.tm_year << "-" << t.tm_mon << "-" << t.tm_mday;
    const int64_t when = int64_t(rng() % 0x100000000ull) - 0x80000000ll;
    rex::Store64(base(), time, uint64_t(when));
    Call(addr::kCalendarFromTime, {time, tm});
    Call(addr::kCalendarToSeconds, {tm});
    EXPECT_EQ(int32_t(Result()), int32_t(when));
  }
  // The whole record comes across, the week and year days too (the round trip does not read them).
  {
    const time_t last = time_t(int64_t(rex::Load64(base(), time)));
    struct tm t {};
    ASSERT_TRUE(gmtime_r(&last, &t));
    const int fields[9] = {t.tm_sec,  t.tm_min,  t.tm_hour, t.tm_mday, t.tm_mon,
                           t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(int32_t(rex::Load32(base(), tm + 4 * k)), fields[k]) << k;
  }
  rex::FillGuest(base(), tm, 0, 36);
  rex::Store32(base(), tm + 12, 1);
  rex::Store32(base(), tm + 20, 70);
  Call(addr::kCalendarToSeconds, {tm});
  EXPECT_EQ(Result(), 0u);
  // The self-check hands its argument back.
  Call(addr::kCalendarSelfCheck, {0x82E1C13A});
  EXPECT_EQ(Result(), 0x82E1C13Au);
}

TEST_F(ClockTest, StartUpSelfChecksRunOverTheRealRoutines) {
  FakeAt(guest::kReadPerformanceCounter).Returns(1);
  FakeAt(guest::kReadPerformanceFrequency).Returns(1);
  FakeAt(text_draw::addr::kConvertShiftJisText).Returns(0);
  auto& puts = FakeAt(guest::kOStreamPut);
  // The errno each check leaves behind: the parser checks end on a range error that no later
  // clearing removes; the others do not touch errno.
  constexpr uint32_t kUntouched = 77, kRange = 34;
  const std::pair<uint32_t, uint32_t> checks[] = {
      {addr::kFormatSelfCheck, kUntouched},      {addr::kSelfCheckScanTiming, kUntouched},
      {addr::kSelfCheckStrings, kUntouched},     {addr::kSelfCheckTextConversion, kUntouched},
      {addr::kStrToIntSelfCheck, kRange},        {addr::kWStrToIntSelfCheck, kRange},
      {addr::kStrToRealSelfCheck, kRange},       {addr::kWStrToRealSelfCheck, kRange},
      {addr::kStringStreamSelfCheck, kUntouched}, {addr::kStaticSetupC131, kUntouched},
  };
  auto& at_exit = FakeAt(guest::kRegisterAtExit);
  for (auto [check, expected_errno] : checks) {
    const uint64_t r1 = ctx.r1;
    const uint32_t allocations = heap_->allocations(), frees = heap_->frees();
    SetErrno(kUntouched);
    Call(check, {0x82E1C13D});
    EXPECT_EQ(ctx.r1, r1);
    // Every heap block a check takes it gives back.
    EXPECT_EQ(heap_->allocations() - allocations, heap_->frees() - frees) << std::hex << check;
    EXPECT_EQ(Errno(), expected_errno) << std::hex << check;
  }
  EXPECT_EQ(puts.count(), 0u);
  EXPECT_EQ(at_exit.count(), 0u) << "no check registers an exit action";
  // The tables' start-up hands its object back, as a constructor does.
  Call(addr::kStaticSetupC131, {0x82E1C131});
  EXPECT_EQ(Result(), 0x82E1C131u);
}

}  // namespace
}  // namespace game::core::testing
