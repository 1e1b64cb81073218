/*
 * Drives the guest's frame clock routines with the performance timers, the thread id call and the
 * buffer swap replaced by fakes. The timer and swap fakes append to one event log, so a test can
 * check which timer was touched and in what order, and elapsed times come from a queue that the
 * test fills. Step tests write settings straight into the clock's guest memory, run the
 * begin-logic routine once per simulated frame, then read back the step count and the leftover
 * fraction. Each test starts from a freshly initialised clock and an empty log.
 */
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace game::top_level {
namespace {

using namespace frame_clock;

class FrameClockTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(core::addr::kPerfTimerReset).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back("reset " + Name(uint32_t(c.r3)));
    });
    // Here r3 is the address for the 64-bit result and r4 the timer, while the reset above takes
    // its timer in r3. Queued values are used up in call order, and an empty queue yields 0, so
    // tests that don't look at times need not fill it.
    FakeAt(core::addr::kPerfTimerElapsedUs).Does([this](PPCContext& c, uint8_t* b) {
      events_.push_back("elapsed " + Name(uint32_t(c.r4)));
      int64_t us = 0;
      if (!elapsed_values_.empty()) {
        us = elapsed_values_.front();
        elapsed_values_.pop_front();
      }
      rex::Store64(b, uint32_t(c.r3), uint64_t(us));
    });
    FakeAt(guest::kCurrentGuestThreadId).Returns(0x51);
    swap_ = &FakeAt(graphics::addr::kGlSwapBuffers).Does([this](PPCContext&, uint8_t*) { events_.push_back("swap"); });
    // Init copies the ratio into the clock, so it must be in guest memory before the call.
    rex::StoreF32(base(), addr::kFrameClockRatioValue, 1.0f);
    rex::StoreF32(base(), addr::kFrameClockSnapTolerance, 0.001f);
    Call(addr::kFrameClockInit);
    // Init logs a reset of the spare timer, which would otherwise head the log in every exact
    // comparison.
    events_.clear();
  }

  // Labels a timer by its offset from the clock. An address that matches none, even one below the
  // clock where the unsigned subtraction wraps, becomes "?".
  static std::string Name(uint32_t timer) {
    switch (timer - addr::kFrameClock) {
      case kFrameTimer: return "frame";
      case kStartTimer: return "start";
      case kUpdateTimer: return "update";
      case kDrawTimer: return "draw";
      case kSpareTimer: return "spare";
      default: return "?";
    }
  }

  int32_t Steps() {
    Call(addr::kFrameClockStepCount);
    return int32_t(Result());
  }
  int64_t Word64(uint32_t offset) { return int64_t(rex::Load64(base(), addr::kFrameClock + offset)); }
  float Accumulator() { return rex::LoadF32(base(), addr::kFrameClock + kStepAccumulator); }

  rex::testing::Fake* swap_ = nullptr;
  std::vector<std::string> events_;
  std::deque<int64_t> elapsed_values_;
};

TEST_F(FrameClockTest, InitWritesTheStartingValues) {
  // Over a 0xAB fill, a zero found afterwards must have been written by Init. The ratio differs
  // from SetUp's 1.0 for the same reason: both ratio fields have to pick up 0.75.
  rex::FillGuest(base(), addr::kFrameClock, 0xAB, kSize);
  rex::StoreF32(base(), addr::kFrameClockRatioValue, 0.75f);
  Call(addr::kFrameClockInit);
  EXPECT_EQ(events_, (std::vector<std::string>{"reset spare"}));
  EXPECT_EQ(rex::Load8(base(), addr::kFrameClock + kExitRequested), 0);
  EXPECT_EQ(rex::Load8(base(), addr::kFrameClock + kFlagB), 0);
  EXPECT_EQ(rex::Load32(base(), addr::kFrameClock + kFrameCounter), 0u);
  EXPECT_EQ(rex::LoadF32(base(), addr::kFrameClock + kStepIncrement), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), addr::kFrameClock + kStepIncrementSetting), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), addr::kFrameClock + kRatioNumerator), 0.75f);
  EXPECT_EQ(rex::LoadF32(base(), addr::kFrameClock + kRatioDenominator), 0.75f);
  EXPECT_EQ(rex::Load8(base(), addr::kFrameClock + kRatioModeSetting), 0);
  for (uint32_t off = kFrameUs; off < kFrameTimer; off += 8) EXPECT_EQ(Word64(off), 0) << off;
  EXPECT_EQ(rex::Load32(base(), addr::kFrameClockThreadId), 0x51u);
  EXPECT_EQ(rex::Load8(base(), addr::kFrameClockThreadFlag), 1);
  EXPECT_EQ(Steps(), 0) << "no logic steps before the first frame";
}

TEST_F(FrameClockTest, ExitRequestAndFlagsAreReadBack) {
  Call(addr::kIsExitRequested);
  EXPECT_EQ(Result(), 0u);
  Call(addr::kRequestExit);
  Call(addr::kIsExitRequested);
  EXPECT_EQ(Result(), 1u);
  rex::Store8(base(), addr::kFrameClock + kFlagB, 1);
  rex::Store8(base(), addr::kFrameClock + kFlagC, 1);
  Call(addr::kFrameClockFlagB);
  EXPECT_EQ(Result(), 1u);
  Call(addr::kFrameClockFlagC);
  EXPECT_EQ(Result(), 1u);
  // A second Init withdraws a pending exit request.
  Call(addr::kFrameClockInit);
  Call(addr::kIsExitRequested);
  EXPECT_EQ(Result(), 0u);
}

// One row of the step table. The length of steps is also the number of frames run. The numerator
// and denominator count only with ratio_mode on: at 0, a ratio of 1/2 still gives one step per
// frame.
struct StepCase {
  const char* name;
  float increment;
  float tolerance;
  uint8_t ratio_mode;
  float numerator, denominator;
  std::vector<int32_t> steps;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepSequence : public FrameClockTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepSequence, FollowsTheAccumulator) {
  const StepCase& c = GetParam();
  // Written to the setting because begin-logic copies it over kStepIncrement on each frame.
  rex::StoreF32(base(), addr::kFrameClock + kStepIncrementSetting, c.increment);
  rex::StoreF32(base(), addr::kFrameClockSnapTolerance, c.tolerance);
  rex::Store8(base(), addr::kFrameClock + kRatioModeSetting, c.ratio_mode);
  rex::StoreF32(base(), addr::kFrameClock + kRatioNumerator, c.numerator);
  rex::StoreF32(base(), addr::kFrameClock + kRatioDenominator, c.denominator);
  std::vector<int32_t> seen;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    Call(addr::kFrameClockBeginLogic);
    seen.push_back(Steps());
  }
  EXPECT_EQ(seen, c.steps);
}

// Each frame adds the increment, scaled by the ratio (at most 1) when that is on; the whole part
// becomes the steps and the fraction carries over. At 2.5 the first frame gives 2 and leaves 0.5,
// and the next reaches 3.0 and gives 3. At 0.3 the sums 0.3, 0.6 and 0.9 give nothing, 1.2 gives 1
// and leaves 0.2, and the tenth frame lands on about 1.0, where the tolerance absorbs float
// rounding.
INSTANTIATE_TEST_SUITE_P(
    FrameClock, StepSequence,
    ::testing::Values(
        StepCase{"one_per_frame", 1.0f, 0.001f, 0, 1, 1, {1, 1, 1, 1, 1}},
        StepCase{"half", 0.5f, 0.001f, 0, 1, 1, {0, 1, 0, 1, 0, 1}},
        StepCase{"two_and_a_half", 2.5f, 0.001f, 0, 1, 1, {2, 3, 2, 3, 2, 3}},
        StepCase{"ratio_above_one_counts_as_one", 0.5f, 0.001f, 1, 3, 2, {0, 1, 0, 1}},
        StepCase{"ratio_half", 1.0f, 0.001f, 1, 1, 2, {0, 1, 0, 1}},
        StepCase{"ratio_ignored_when_off", 1.0f, 0.001f, 0, 1, 2, {1, 1, 1}},
        // Landing just below a whole number snaps up to it, just above snaps down.
        StepCase{"snap_up", 0.9995f, 0.001f, 0, 1, 1, {1, 1, 1, 1}},
        StepCase{"snap_down", 1.0005f, 0.001f, 0, 1, 1, {1, 1, 1, 1}},
        // Without a tolerance the small excess adds up: 1.25 per frame gives an extra step every 4th.
        StepCase{"carry", 1.25f, 0.0f, 0, 1, 1, {1, 1, 1, 2, 1, 1, 1, 2}},
        StepCase{"thirds_of_a_step", 0.3f, 0.01f, 0, 1, 1, {0, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
        StepCase{"zero", 0.0f, 0.001f, 0, 1, 1, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// 0.9995 is within 0.001 of 1, so it counts as a full step and leaves exactly 0. The second frame
// proves it: a kept difference of -0.0005 would turn the remainder 0.25 into 0.2495.
TEST_F(FrameClockTest, SnapClearsTheAccumulator) {
  rex::StoreF32(base(), addr::kFrameClock + kStepIncrementSetting, 0.9995f);
  Call(addr::kFrameClockBeginLogic);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(Accumulator(), 0.0f);
  rex::StoreF32(base(), addr::kFrameClock + kStepIncrementSetting, 2.25f);
  Call(addr::kFrameClockBeginLogic);
  EXPECT_EQ(Steps(), 2);
  EXPECT_EQ(Accumulator(), 0.25f);
}

// The split of the accumulated steps is the C library's modf, reached by address like every other
// routine of the image.
TEST_F(FrameClockTest, StepsAreSplitByTheLibrarysModf) {
  // The fake stores the whole part through r4 and returns the fraction in f1, as modf does. 5 and
  // 0.25 cannot come from the real input of 1.0, so seeing them shows that the clock uses this
  // result. 0.25 is also far enough from a whole number not to be snapped.
  auto& modf = FakeAt(guest::kModf).Does([](PPCContext& c, uint8_t* b) {
    rex::StoreF64(b, uint32_t(c.r4), 5.0);
    c.f1 = 0.25;
  });
  Call(addr::kFrameClockBeginLogic);
  ASSERT_EQ(modf.count(), 1u);
  EXPECT_EQ(modf.calls()[0].f1, 1.0) << "the sum of accumulator and increment";
  EXPECT_EQ(Steps(), 5);
  EXPECT_EQ(Accumulator(), 0.25f);
}

// With flag B set, begin-logic leaves both the step count and the accumulator alone. The increment
// of 7.0 would otherwise give 7 steps on the first of the three frames.
TEST_F(FrameClockTest, FlagBKeepsTheLastStepCount) {
  rex::StoreF32(base(), addr::kFrameClock + kStepIncrementSetting, 2.5f);
  Call(addr::kFrameClockBeginLogic);
  ASSERT_EQ(Steps(), 2);
  rex::Store8(base(), addr::kFrameClock + kFlagB, 1);
  rex::StoreF32(base(), addr::kFrameClock + kStepIncrementSetting, 7.0f);
  for (int i = 0; i < 3; ++i) {
    Call(addr::kFrameClockBeginLogic);
    EXPECT_EQ(Steps(), 2);
  }
  EXPECT_EQ(Accumulator(), 0.5f);
  // The settings are still copied each frame.
  EXPECT_EQ(rex::LoadF32(base(), addr::kFrameClock + kStepIncrement), 7.0f);
}

TEST_F(FrameClockTest, TimerOperationsUseTheirOwnTimers) {
  struct Case {
    uint32_t function;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {addr::kFrameClockResetFrameTimers, {"reset frame", "reset start"}},
      {addr::kFrameClockSampleStartTimer, {"elapsed start"}},
      {addr::kFrameClockSampleUpdateTimer, {"elapsed update"}},
      {addr::kFrameClockStartDrawTimer, {"reset draw"}},
      {addr::kFrameClockBeginLogic, {"reset update"}},
  };
  for (const Case& c : cases) {
    events_.clear();
    Call(c.function);
    EXPECT_EQ(events_, c.events) << std::hex << c.function;
  }
  elapsed_values_ = {41, 52};
  Call(addr::kFrameClockSampleStartTimer);
  Call(addr::kFrameClockSampleUpdateTimer);
  EXPECT_EQ(Word64(kStartGapUs), 41);
  EXPECT_EQ(Word64(kUpdateUs), 52);
}

TEST_F(FrameClockTest, PresentSamplesKeepsPeaksThenSwapsAndCounts) {
  // Present reads the draw timer before the frame timer, so the queue holds draw and frame pairs:
  // 300/1000, 200/900, 300/1200. The second pair is lower than the first and must leave both peaks
  // standing; the third raises only the frame peak.
  elapsed_values_ = {300, 1000, 200, 900, 300, 1200};
  Call(addr::kFrameClockPresent);
  EXPECT_EQ(events_, (std::vector<std::string>{"elapsed draw", "elapsed frame", "swap"}));
  Call(addr::kFrameClockPresent);
  EXPECT_EQ(Word64(kDrawUs), 200);
  EXPECT_EQ(Word64(kDrawPeakUs), 300);
  EXPECT_EQ(Word64(kFrameUs), 900);
  EXPECT_EQ(Word64(kFramePeakUs), 1000);
  Call(addr::kFrameClockPresent);
  EXPECT_EQ(Word64(kDrawPeakUs), 300);
  EXPECT_EQ(Word64(kFramePeakUs), 1200);
  Call(addr::kFrameClockCounter);
  EXPECT_EQ(Result(), 3u);
  EXPECT_EQ(swap_->count(), 3u);
}

TEST_F(FrameClockTest, PeaksClearEvery120Frames) {
  const uint32_t peaks[] = {kFramePeakUs, kStartGapPeakUs, kUpdatePeakUs, kDrawPeakUs, 0x70, 0x80};
  struct Case {
    uint32_t counter;
    bool cleared;
  };
  // 60 and 180 tell a period of 120 from one of 60 or 180.
  const Case cases[] = {{0, true},    {1, false},  {60, false},  {119, false}, {120, true},
                        {121, false}, {180, false}, {240, true}, {359, false}, {360, true}};
  for (const Case& c : cases) {
    // Refilled for each case, since an earlier one may have cleared them. 77 marks a peak that was
    // left alone.
    for (uint32_t off : peaks) rex::Store64(base(), addr::kFrameClock + off, 77);
    rex::Store64(base(), addr::kFrameClock + kDrawUs, 5);
    rex::Store32(base(), addr::kFrameClock + kFrameCounter, c.counter);
    Call(addr::kFrameClockResetPeaks);
    for (uint32_t off : peaks) {
      EXPECT_EQ(Word64(off), c.cleared ? 0 : 77) << "counter " << c.counter << " offset " << off;
    }
    EXPECT_EQ(Word64(kDrawUs), 5) << "only the peaks are cleared";
  }
}

}  // namespace
}  // namespace game::top_level
