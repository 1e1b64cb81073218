// The library clock and the tick wait on a scripted tick count, and the per-frame service's modes.
#include "guest/imports.h"
#include "service_test.h"

namespace game::audio_a_core::testing {
namespace {

// Checks the guest clock, the tick wait and the per-frame service without depending on real time.
// In the clock tests fakes stand for the platform's tick count and sleep: one answers tick_, the
// other records the milliseconds asked for. The service tests put one recording step into each of
// the eight groups, so ran_ shows which groups a call served and in what order.
constexpr uint32_t kStep = 0x8FFF0000u;  // one step per group, 4 apart

class ClockTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    Call(addr::kSndAGlobalLockAcquire);  // the clock reads under the global lock
    FakeAt(guest::kReadTickCount).Does([this](PPCContext& c, uint8_t*) { c.r3 = tick_; });
    sleep_ = &FakeAt(guest::kSleepMs);
  }
  // The sleep of one tick wait at the platform tick count `tick`.
  uint32_t SleepAt(uint32_t tick) {
    tick_ = tick;
    Call(addr::kSndAWaitNextTick);
    // The milliseconds are the sleep's first argument, read from the latest recorded call.
    return uint32_t(sleep_->calls().back().r3);
  }
  uint32_t tick_ = 0;
  rex::testing::Fake* sleep_ = nullptr;
};

TEST_F(ClockTest, TheTickWaitSleepsToJustPastTheNextSixtiethOfASecond) {
  // Ticks begin at multiples of 16.67 ms. From 0 the next is reached at 17 and from 16 after 1 ms
  // more; 17 is already in tick 1, whose end at 33.33 needs a sleep to 34.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 17}, {16, 1}, {17, 17}, {33, 1}, {34, 17}, {1000, 17}, {1016, 1}, {1017, 17}};
  for (auto [now, ms] : cases) EXPECT_EQ(SleepAt(now), ms) << now;
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(ClockTest, TheClockCountsTickWrapsAndTheWaitStaysInOneToSeventeenAcrossThem) {
  // Starts 16 ms before the 32-bit count wraps. The later reading of 5 is smaller, so it counts as
  // one wrap and adds 2^32.
  tick_ = 0xFFFFFFF0u;
  Call(addr::kSndAGetTimeMs64);
  EXPECT_EQ(ctx.r3, 0xFFFFFFF0ull);
  tick_ = 5;
  Call(addr::kSndAGetTimeMs64);
  EXPECT_EQ(ctx.r3, (1ull << 32) + 5);

  // Every millisecond around the next wrap: the sleep ends in the tick after the current one of the
  // 64-bit clock.
  uint64_t wraps = 1;
  for (uint64_t step = 0; step < 0x200; ++step) {
    const uint32_t tick = uint32_t(0xFFFFFF00u + step);
    // Reached at step 0x100. The count began at 1 for the wrap already made above.
    if (tick == 0) ++wraps;
    const int64_t now = int64_t((wraps << 32) + tick);
    const uint32_t ms = SleepAt(tick);
    ASSERT_GE(ms, 1u) << now;
    ASSERT_LE(ms, 17u) << now;
    // Tick numbers are now * 60 / 1000 rounded down: 16 gives 0, and 16 + 1 gives 1.
    ASSERT_EQ((now + ms) * 60 / 1000, now * 60 / 1000 + 1) << now;
  }
}

class ServeTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    Call(addr::kSndARegistryInit);
    for (uint32_t g = 0; g < 8; ++g) {
      // `g` is captured by value, since the step runs long after this loop has ended.
      FakeAt(kStep + 4 * g).Does([this, g](PPCContext& c, uint8_t*) {
        ran_.push_back(g);
        c.r3 = 0;
      });
      Call(addr::kSndARegisterStep, {g, kStep + 4 * g, 0, 0});
    }
  }
  std::vector<uint32_t> Serve() {
    ran_.clear();
    EXPECT_EQ(Run(addr::kSndAServe), 0u);
    return ran_;
  }
  std::vector<uint32_t> ran_;
};

TEST_F(ServeTest, EachServiceModeRunsItsGroups) {
  // Group 5 comes before group 4.
  const std::vector<uint32_t> all = {0, 1, 2, 3, 5, 4, 6, 7};
  EXPECT_EQ(int32_t(rex::Load32(base(), addr::kServiceMode)), service_mode::kAutomatic) << "before any start";
  // Mode -1 goes by the thread references: with none it serves every group, with one only group 5.
  // Mode 1 serves all regardless, and modes 4 and 0 serve nothing.
  struct Case {
    int32_t mode;
    uint32_t thread_refs;
    std::vector<uint32_t> groups;
  } cases[] = {
      {1, 0, all}, {2, 0, {5}}, {3, 0, {6, 7}}, {-1, 0, all}, {-1, 1, {5}}, {4, 0, {}}, {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Call(addr::kSndASetServiceMode, {uint32_t(c.mode)});
    // Written directly, so the modes can be tried without starting a thread.
    rex::Store32(base(), addr::kThreadRefs, c.thread_refs);
    EXPECT_EQ(Serve(), c.groups);
  }
}

TEST_F(ServeTest, WithoutThreadsEveryFrameServesAllGroupsAndAfterTheStopToo) {
  // This mode counts as started although it makes no thread, which is why the second start is
  // refused.
  EXPECT_EQ(Run(addr::kSndAStartThreads, {1, 0}), 1u);
  EXPECT_EQ(rex::Load32(base(), addr::kThreadRefs), 0u) << "no thread";
  EXPECT_EQ(rex::Load32(base(), addr::kLibraryThreads), 0u);
  EXPECT_EQ(Serve(), (std::vector<uint32_t>{0, 1, 2, 3, 5, 4, 6, 7}));
  EXPECT_EQ(Run(addr::kSndAStartThreads, {1, 0}), 0u);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextThreadsAlreadyStarted)});

  EXPECT_EQ(Run(addr::kSndAStopThreads), 1u);
  EXPECT_EQ(int32_t(rex::Load32(base(), addr::kServiceMode)), service_mode::kAutomatic);
  EXPECT_EQ(Serve().size(), 8u);
  EXPECT_EQ(Run(addr::kSndAStopThreads), 0u);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextThreadsNotStarted)});
  EXPECT_EQ(rex::Load32(base(), addr::kGlobalLockRefs), 0u);
}

TEST_F(ServeTest, AnUnknownThreadModeIsRefusedAndHoldsItsReferencesUntilTheStop) {
  EXPECT_EQ(Run(addr::kSndAStartThreads, {3, 0}), 0u);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextUnknownThreadMode)});
  // The refused start still leaves the started mark and one global lock reference behind.
  EXPECT_EQ(rex::Load32(base(), addr::kThreadsStarted), 1u);
  EXPECT_EQ(rex::Load32(base(), addr::kGlobalLockRefs), 1u);
  EXPECT_EQ(Serve(), std::vector<uint32_t>{5});
  // The stop answers 0 and reports the mode again, yet it gives back both references.
  EXPECT_EQ(Run(addr::kSndAStopThreads), 0u);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextUnknownThreadMode)});
  EXPECT_EQ(rex::Load32(base(), addr::kGlobalLockRefs), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kThreadsStarted), 0u);
}

}  // namespace
}  // namespace game::audio_a_core::testing
