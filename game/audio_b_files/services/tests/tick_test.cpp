#include <atomic>
#include <thread>
#include <vector>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "guest/imports.h"
#include "rex/testing/gate.h"

namespace game::audio_b_files {
namespace {

constexpr uint32_t kService = addr::kSndBTickService;
constexpr uint32_t kCallbackA = addr::kTestHooks + 0x40;
constexpr uint32_t kCallbackB = addr::kTestHooks + 0x44;

// The millisecond clock is the test's: reading it answers `now_`, and a sleep moves it by the time
// asked for plus `oversleep_`.
class TickTest : public audio_b_base::AudioBTest {
 protected:
  void SetUp() override {
    AudioBTest::SetUp();
    FakeAt(guest::kReadTickCount).Does([this](PPCContext& c, uint8_t*) { c.r3 = now_.load(); });
    sleep_ = &FakeAt(guest::kSleepMs).Does([this](PPCContext& c, uint8_t*) {
      now_ += uint32_t(c.r3) + oversleep_;
      std::this_thread::yield();
    });
  }
  uint32_t Config(uint32_t mode, uint32_t pacing) {
    const uint32_t config = Alloc(8);
    LayWords(config, {mode, pacing});
    return config;
  }
  uint32_t Get(uint32_t field) { return Word(kService + field); }
  // Lays a paced service (no thread) and runs one wait after callbacks that took `run_ms`; answers
  // the sleep asked for.
  uint32_t WaitAfterRun(uint32_t run_ms) {
    now_ += run_ms;
    const size_t before = sleep_->count();
    Call(addr::kSndBTickWaitPeriod, {kService});
    EXPECT_EQ(sleep_->count(), before + 1);
    return uint32_t(sleep_->calls().back().r3);
  }
  void LayPaced(uint32_t now) {
    now_ = now;
    rex::Store32(base(), kService + tick::kPeriod, tick::kPeriodMs);
    rex::Store32(base(), kService + tick::kLastWake, now);
  }

  std::atomic<uint32_t> now_{0};
  uint32_t oversleep_ = 0;
  Fake* sleep_ = nullptr;
};

TEST_F(TickTest, PacingSleepsTheRestOfThePeriodLessTheOversleep) {
  LayPaced(0xFFFFFFF0u);  // across the clock's wrap
  EXPECT_EQ(WaitAfterRun(5), 12u);
  oversleep_ = 3;
  EXPECT_EQ(WaitAfterRun(5), 12u);
  EXPECT_EQ(Get(tick::kCarry), 3u);
  oversleep_ = 0;
  EXPECT_EQ(WaitAfterRun(5), 9u) << "the 3 ms overslept come off the next sleep";
  EXPECT_EQ(Get(tick::kCarry), 0u);
  EXPECT_EQ(WaitAfterRun(5), 12u);
}

TEST_F(TickTest, OverrunsYieldFiveTimesThenSleepAFullPeriod) {
  LayPaced(1000);
  std::vector<uint32_t> sleeps;
  for (int run = 0; run < 8; ++run) sleeps.push_back(WaitAfterRun(40));
  EXPECT_EQ(sleeps, (std::vector<uint32_t>{0, 0, 0, 0, 0, 17, 0, 0}));
  EXPECT_EQ(Get(tick::kLate), 2u);
  EXPECT_EQ(WaitAfterRun(1), 16u) << "time left clears the late count";
  EXPECT_EQ(Get(tick::kLate), 0u);
}

TEST_F(TickTest, SleepsAreCappedAtOneSecond) {
  LayPaced(50);
  rex::Store32(base(), kService + tick::kLastWake, 50 + 5000);  // a last wake ahead of the clock
  EXPECT_EQ(WaitAfterRun(0), 1000u);
}

TEST_F(TickTest, UnthreadedRunsCallbacksInSlotOrderOnTheKickingThread) {
  std::vector<char> order;
  FakeAt(kCallbackA).Does([&](PPCContext&, uint8_t*) { order.push_back('A'); });
  FakeAt(kCallbackB).Does([&](PPCContext&, uint8_t*) { order.push_back('B'); });
  Call(addr::kSndBTickKick);  // not started: nothing
  Call(addr::kSndBTickSetCallback, {kCallbackA, 1});
  Call(addr::kSndBTickSetCallback, {0, 1});  // no run to wait for before a start: returns at once
  Call(addr::kSndBTickStartDefault, {Config(1, 0)});
  EXPECT_EQ(Get(tick::kStarts), 1u);
  EXPECT_EQ(Get(tick::kThread), 0u);
  Call(addr::kSndBTickKick);
  EXPECT_TRUE(order.empty()) << "callbacks set before the start are lost";
  Call(addr::kSndBTickSetCallback, {kCallbackA, 5});
  Call(addr::kSndBTickSetCallback, {kCallbackB, 2});
  EXPECT_TRUE(order.empty()) << "installing returns at once";
  Call(addr::kSndBTickKick);
  EXPECT_EQ(order, (std::vector<char>{'B', 'A'}));
  Call(addr::kSndBTickSetCallback, {0, 2});  // runs a tick itself to take the change
  EXPECT_EQ(order, (std::vector<char>{'B', 'A', 'A'}));
  EXPECT_EQ(Get(tick::kActive + 4 * 2), 0u);
  EXPECT_EQ(Get(tick::kChanged), 0u);
  Call(addr::kSndBTickFinish);
  EXPECT_EQ(Get(tick::kStarts), 0u);
  EXPECT_EQ(Get(tick::kLock), 0u);
  Call(addr::kSndBTickFinish);
  EXPECT_EQ(Get(tick::kStarts), 0u) << "an unmatched finish does not wrap the count";
  Call(addr::kSndBTickKick);
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(TickTest, LaterStartsCheckTheConfigAndCount) {
  Fake& create = FakeAt(audio_b_base::addr::kSndBThreadCreate).Returns(0x1234);
  FakeAt(audio_b_base::addr::kSndBThreadStop);
  Fake& priority = FakeAt(audio_b_base::addr::kSndBThreadSetPriority);
  Fake& affinity = FakeAt(audio_b_base::addr::kSndBThreadSetAffinity);
  now_ = 777;
  Call(addr::kSndBTickStartDefault, {Config(0, 1)});
  ASSERT_EQ(create.count(), 1u);
  // Parameters by value, two words a register: work/arg, idle/arg, wake/arg, name/start, ...
  const rex::testing::FakeCall& c = create.calls()[0];
  EXPECT_EQ(uint32_t(c.r3), kService + tick::kThreadArea);
  EXPECT_EQ(uint32_t(c.r4), tick::kThreadAreaSize);
  EXPECT_EQ(c.r5 >> 32, addr::kSndBTickWork);
  EXPECT_EQ(c.r6, (uint64_t(addr::kSndBTickWaitPeriod) << 32) | kService);
  EXPECT_EQ(c.r7 >> 32, sound_b_engine::addr::kSndNoOp);
  EXPECT_EQ(c.r8 >> 32, addr::kTickThreadName);
  EXPECT_EQ(rex::LoadString(base(), addr::kTickThreadName), "SndBTick");
  EXPECT_EQ(uint32_t(c.r10), 0u) << "platform default stack";
  EXPECT_EQ(Get(tick::kPeriod), 17u);
  EXPECT_EQ(Get(tick::kLastWake), 777u);
  EXPECT_EQ(priority.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x1234, 2}}));
  EXPECT_EQ(affinity.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x1234, 5}}));

  Call(addr::kSndBTickStartDefault, {Config(1, 1)});
  Call(addr::kSndBTickStartDefault, {Config(0, 2)});
  EXPECT_EQ(Messages(), (std::vector<uint32_t>(2, addr::text::kMsgTickConfigDiffers)));
  EXPECT_EQ(Get(tick::kStarts), 1u);
  Call(addr::kSndBTickStartDefault, {Config(0, 1)});
  EXPECT_EQ(Get(tick::kStarts), 2u);
  Call(addr::kSndBTickFinish);
  EXPECT_EQ(Get(tick::kThread), 0x1234u);
  Call(addr::kSndBTickFinish);
  EXPECT_EQ(Get(tick::kThread), 0u);
  EXPECT_EQ(create.count(), 1u);
}

TEST_F(TickTest, AFailedThreadLeavesTheServiceStopped) {
  FakeAt(audio_b_base::addr::kSndBThreadCreate).Returns(0);
  Call(addr::kSndBTickStartDefault, {Config(0, 0)});
  EXPECT_EQ(Get(tick::kStarts), 0u);
  EXPECT_EQ(Get(tick::kEvent), 0u);
  EXPECT_EQ(Get(tick::kLock), 0u);
}

// On demand (pacing 0): a kick wakes the thread for one run. Removing a callback while it runs
// returns only after that run has ended and a later run has taken the change.
TEST_F(TickTest, RemovalWaitsForTheRunningCallbackOnTheThread) {
  rex::testing::Gate gate;
  std::atomic<int> runs{0};
  std::atomic<bool> ended{false};
  FakeAt(kCallbackA).Does([&](PPCContext&, uint8_t*) {
    gate.Pass();
    ended = true;
    ++runs;
  });
  Call(addr::kSndBTickStartDefault, {Config(0, 0)});
  ASSERT_NE(Get(tick::kThread), 0u);
  ASSERT_NE(Get(tick::kEvent), 0u);
  Call(addr::kSndBTickSetCallback, {kCallbackA, 3});
  gate.Close();
  Call(addr::kSndBTickKick);
  gate.WaitArrived(1);
  // The removal's poll sleeps only while the change is still pending: that is when the gate opens.
  sleep_->Does([&](PPCContext&, uint8_t*) {
    gate.Open();
    std::this_thread::yield();
  });
  bool ended_at_return = false;
  std::thread remover = OnHostThread([&](PPCContext& c) {
    rex::CallGuest(c, base(), addr::kSndBTickSetCallback, {0, 3});
    ended_at_return = ended.load();
  });
  remover.join();
  EXPECT_TRUE(ended_at_return);
  EXPECT_EQ(Get(tick::kActive + 4 * 3), 0u);
  const int after = runs.load();
  Call(addr::kSndBTickKick);
  Call(addr::kSndBTickFinish);
  EXPECT_EQ(runs.load(), after) << "not called after the removal";
  EXPECT_EQ(Get(tick::kThread), 0u);
}

}  // namespace
}  // namespace game::audio_b_files
