// ferrogpu end to end: the vertical blank, interrupt delivery and the health report.

#include <cstdlib>

#include "gpu_test_support.h"

namespace ferrogpu::testing {
namespace {

using rex::Store32;

using VblankTest = GpuTest;

// One guest tick lasts 20 ns, so a tick count times this gives the nanoseconds AdvanceClock takes.
constexpr uint64_t kGuestTicksPerNs = 20;  // 50 MHz guest clock
// Rounded down to whole ticks: 833,333, or 16,666,660 ns.
constexpr uint64_t kPeriod60 = 50'000'000 / 60;

TEST_F(VblankTest, VerticalBlanksFollowTheGuestClockOnCpu2WithCatchUp) {
  StartGpu();
  // Time is moved only once the vertical-blank thread sleeps on the fake clock, so that it wakes
  // to a known amount of elapsed time.
  rex::thread::WaitForFakeSleepers(1);
  // Without a callback the vertical blanks fall due but nothing is delivered.
  AdvanceClock(kPeriod60 * kGuestTicksPerNs * 3);
  rex::thread::WaitForFakeSleepers(1);
  RegisterCallback(0x4242);
  AdvanceClock(kPeriod60 * kGuestTicksPerNs + 20);
  ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == 1; }));
  EXPECT_EQ(Interrupts()[0], (InterruptCall{0, 0x4242, 2}));
  // Held up for 100 ms: the due vertical blanks come back to back.
  rex::thread::WaitForFakeSleepers(1);
  // Six periods take 99,999,960 ns, so six blanks are due and the count goes from 1 to 7. Waiting
  // for the thread to sleep again before the last check would expose an eighth.
  AdvanceClock(100'000'000);
  ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == 7; }));
  rex::thread::WaitForFakeSleepers(1);
  EXPECT_EQ(InterruptCount(), 7u);
}

TEST_F(VblankTest, TheRateComesFromTheEnvironment) {
  struct Case {
    const char* value;  // null: unset
    uint32_t rate;
    bool warns;
  };
  // Values out of range or not a number fall back to 60 without a message, while 30 and 1000 are
  // taken and reported.
  for (const Case c : {Case{nullptr, 60, false}, Case{"0.5", 60, false}, Case{"2000", 60, false},
                       Case{"abc", 60, false}, Case{"30", 30, true}, Case{"1000", 1000, true}}) {
    if (c.value) {
      setenv("KV_PLUME_VBLANKHZ", c.value, 1);
    } else {
      unsetenv("KV_PLUME_VBLANKHZ");
    }
    ClearLog();
    interrupts_.clear();
    gpu_ = rex::system::LoadGpuPlugin("plume");
    ASSERT_NE(gpu_, nullptr);
    ASSERT_EQ(gpu_->SetupGuestGpu(&dispatcher(), &kernel()), 0u);
    RegisterCallback(0);
    rex::thread::WaitForFakeSleepers(1);
    // One second is caught up in full even at 1000 Hz, so what counts as a long stall is not
    // simply 600 periods.
    AdvanceClock(1'000'000'000);  // one second
    ASSERT_TRUE(WaitUntil([&] { return InterruptCount() >= c.rate; })) << (c.value ? c.value : "unset");
    rex::thread::WaitForFakeSleepers(1);
    EXPECT_EQ(InterruptCount(), c.rate) << (c.value ? c.value : "unset");
    EXPECT_EQ(Logged(fmt::format("ferrogpu: KV_PLUME_VBLANKHZ={} -- the guest paces off this 1:1, so the GAME SPEED "
                                 "changes with it. Diagnostic only.",
                                 c.rate)),
              c.warns)
        << (c.value ? c.value : "unset");
    EXPECT_EQ(CountLoggedPrefix("ferrogpu: KV_PLUME_VBLANKHZ"), c.warns ? 1 : 0);
    // Deleting the plugin frees the register window; while it is held, the next case's
    // SetupGuestGpu would be refused.
    gpu_.reset();
  }
  unsetenv("KV_PLUME_VBLANKHZ");
}

TEST_F(VblankTest, ALongStallDeliversOneAndResumesFromNow) {
  StartGpu();
  RegisterCallback(0);
  rex::thread::WaitForFakeSleepers(1);
  AdvanceClock(10'000'000'000);  // ten seconds: 600 periods
  ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == 1; }));
  rex::thread::WaitForFakeSleepers(1);
  EXPECT_EQ(InterruptCount(), 1u);
  EXPECT_TRUE(Logged("ferrogpu: vertical blank fell 600 periods behind -- delivering one and resuming from now"));
  // The schedule starts afresh after the stall, so one more period is enough for the second
  // interrupt.
  AdvanceClock(kPeriod60 * kGuestTicksPerNs);
  ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == 2; }));
}

TEST_F(VblankTest, HealthReportEverySixHundredVerticalBlanks) {
  StartGpu();
  // The callback test follows the guest's device block: user data -> +0x2B14 -> +16.
  const uint32_t device = Alloc(0x4000);
  const uint32_t handlers = Alloc(0x100);
  Store32(base(), device + 0x2B14, handlers);
  Store32(base(), handlers + 16, 0x82000000);
  RegisterCallback(device);
  // Registers with equal counts are reported by index: 01C4 comes before 01C5 although it is read
  // second.
  for (int i = 0; i < 5; ++i) ReadReg(0x01C5);
  for (int i = 0; i < 5; ++i) ReadReg(0x01C4);
  for (int i = 0; i < 9; ++i) ReadReg(0x0F00);
  int sleepers = 1;  // the vertical-blank thread, and later the parked drain
  auto run_seconds = [&](int seconds) {
    for (int s = 0; s < seconds; ++s) {
      rex::thread::WaitForFakeSleepers(sleepers);
      const size_t before = InterruptCount();
      // Time passes in steps of one second, 60 blanks each, because a single jump of ten would
      // count as a stall and deliver one interrupt.
      AdvanceClock(1'000'000'000);
      ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == before + 60; }));
    }
  };
  run_seconds(9);
  EXPECT_FALSE(LoggedPrefix("ferrogpu: 540 vblanks"));
  EXPECT_FALSE(LoggedPrefix("ferrogpu:   most-read registers"));
  run_seconds(1);
  ASSERT_TRUE(WaitForLog("ferrogpu:   most-read registers: 0F00x9 01C4x5 01C5x5 "));
  EXPECT_TRUE(Logged(
      "ferrogpu: 600 vblanks; 0 INTERRUPT packets seen; rptr 00000000 wptr BAADF00D; cs-callback ready; 0 cs "
      "pending; WAIT parks 0ms total, 0 over 1ms"));

  // Behind a wait that never ends, and a device block that names no handler.
  Store32(base(), handlers + 16, 0);
  // The interrupt packet takes two words and the wait six, hence wptr 8. Mask 0 names no CPU, so
  // the packet is counted as seen without a delivery, and comparison 0 never holds, so the drain
  // stays parked.
  Lay(Cat({Interrupt(0), WaitRegMem(0, 0x0900, 0, 0)}));
  Kick();
  ASSERT_TRUE(WaitUntil([&] { return LoggedPrefix("ferrogpu: WAIT_REG_MEM parked 1000 spins"); }));
  // This takes the drain past its polling phase into sleep, which makes two sleepers; run_seconds
  // sees the new number because it captures by reference. 5 ms is too short to bring another
  // vertical blank.
  AdvanceClock(5'000'000);
  sleepers = 2;
  run_seconds(10);
  ASSERT_TRUE(WaitUntil([&] { return CountLoggedPrefix("ferrogpu:   most-read registers") == 2; }));
  EXPECT_TRUE(Logged(
      "ferrogpu: 1200 vblanks; 1 INTERRUPT packets seen; rptr 00000000 wptr 00000008  <-- WE ARE BEHIND; "
      "cs-callback NOT REGISTERED; 0 cs pending; WAIT parks 0ms total, 0 over 1ms"));
}

}  // namespace
}  // namespace ferrogpu::testing
