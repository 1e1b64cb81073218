#include "game/top_level/frame_clock.h"

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "game/top_level/neighbours.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace game {
namespace {

using namespace frame_clock;

class FrameClockTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(neighbours::kPerfTimerReset).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back("reset " + Name(uint32_t(c.r3)));
    });
    FakeAt(neighbours::kPerfTimerElapsedUs).Does([this](PPCContext& c, uint8_t* b) {
      events_.push_back("elapsed " + Name(uint32_t(c.r4)));
      int64_t us = 0;
      if (!elapsed_values_.empty()) {
        us = elapsed_values_.front();
        elapsed_values_.pop_front();
      }
      rex::Store64(b, uint32_t(c.r3), uint64_t(us));
    });
    FakeAt(guest::kCurrentGuestThreadId).Returns(0x51);
    swap_ = &FakeAt(neighbours::kGlSwapBuffers).Does([this](PPCContext&, uint8_t*) { events_.push_back("swap"); });
    rex::StoreF32(base(), kRatioValue, 1.0f);
    rex::StoreF32(base(), kSnapTolerance, 0.001f);
    Call(kFrameClockInit);
    events_.clear();
  }

  static std::string Name(uint32_t timer) {
    switch (timer - kClock) {
      case kFrameTimer: return "frame";
      case kStartTimer: return "start";
      case kUpdateTimer: return "update";
      case kDrawTimer: return "draw";
      case kSpareTimer: return "spare";
      default: return "?";
    }
  }

  int32_t Steps() {
    Call(kFrameClockStepCount);
    return int32_t(Result());
  }
  int64_t Word64(uint32_t offset) { return int64_t(rex::Load64(base(), kClock + offset)); }
  float Accumulator() { return rex::LoadF32(base(), kClock + kStepAccumulator); }

  rex::testing::Fake* swap_ = nullptr;
  std::vector<std::string> events_;
  std::deque<int64_t> elapsed_values_;
};

TEST_F(FrameClockTest, InitWritesTheStartingValues) {
  rex::FillGuest(base(), kClock, 0xAB, kSize);
  rex::StoreF32(base(), kRatioValue, 0.75f);
  Call(kFrameClockInit);
  EXPECT_EQ(events_, (std::vector<std::string>{"reset spare"}));
  EXPECT_EQ(rex::Load8(base(), kClock + kExitRequested), 0);
  EXPECT_EQ(rex::Load8(base(), kClock + kFlagB), 0);
  EXPECT_EQ(rex::Load32(base(), kClock + kFrameCounter), 0u);
  EXPECT_EQ(rex::LoadF32(base(), kClock + kStepIncrement), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), kClock + kStepIncrementSetting), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), kClock + kRatioNumerator), 0.75f);
  EXPECT_EQ(rex::LoadF32(base(), kClock + kRatioDenominator), 0.75f);
  EXPECT_EQ(rex::Load8(base(), kClock + kRatioModeSetting), 0);
  for (uint32_t off = kFrameUs; off < kFrameTimer; off += 8) EXPECT_EQ(Word64(off), 0) << off;
  EXPECT_EQ(rex::Load32(base(), kThreadIdWord), 0x51u);
  EXPECT_EQ(rex::Load8(base(), kThreadFlagByte), 1);
  EXPECT_EQ(Steps(), 0) << "no logic steps before the first frame";
}

TEST_F(FrameClockTest, ExitRequestAndFlagsAreReadBack) {
  Call(kIsExitRequested);
  EXPECT_EQ(Result(), 0u);
  Call(kRequestExit);
  Call(kIsExitRequested);
  EXPECT_EQ(Result(), 1u);
  rex::Store8(base(), kClock + kFlagB, 1);
  rex::Store8(base(), kClock + kFlagC, 1);
  Call(kFrameClockFlagB);
  EXPECT_EQ(Result(), 1u);
  Call(kFrameClockFlagC);
  EXPECT_EQ(Result(), 1u);
  Call(kFrameClockInit);
  Call(kIsExitRequested);
  EXPECT_EQ(Result(), 0u);
}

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
  rex::StoreF32(base(), kClock + kStepIncrementSetting, c.increment);
  rex::StoreF32(base(), kSnapTolerance, c.tolerance);
  rex::Store8(base(), kClock + kRatioModeSetting, c.ratio_mode);
  rex::StoreF32(base(), kClock + kRatioNumerator, c.numerator);
  rex::StoreF32(base(), kClock + kRatioDenominator, c.denominator);
  std::vector<int32_t> seen;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    Call(kFrameClockBeginLogic);
    seen.push_back(Steps());
  }
  EXPECT_EQ(seen, c.steps);
}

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

TEST_F(FrameClockTest, SnapClearsTheAccumulator) {
  rex::StoreF32(base(), kClock + kStepIncrementSetting, 0.9995f);
  Call(kFrameClockBeginLogic);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(Accumulator(), 0.0f);
  rex::StoreF32(base(), kClock + kStepIncrementSetting, 2.25f);
  Call(kFrameClockBeginLogic);
  EXPECT_EQ(Steps(), 2);
  EXPECT_EQ(Accumulator(), 0.25f);
}

// The split of the accumulated steps is the C library's modf, reached by address like every other
// routine of the image.
TEST_F(FrameClockTest, StepsAreSplitByTheLibrarysModf) {
  auto& modf = FakeAt(guest::kModf).Does([](PPCContext& c, uint8_t* b) {
    rex::StoreF64(b, uint32_t(c.r4), 5.0);
    c.f1 = 0.25;
  });
  Call(kFrameClockBeginLogic);
  ASSERT_EQ(modf.count(), 1u);
  EXPECT_EQ(modf.calls()[0].f1, 1.0) << "the sum of accumulator and increment";
  EXPECT_EQ(Steps(), 5);
  EXPECT_EQ(Accumulator(), 0.25f);
}

TEST_F(FrameClockTest, FlagBKeepsTheLastStepCount) {
  rex::StoreF32(base(), kClock + kStepIncrementSetting, 2.5f);
  Call(kFrameClockBeginLogic);
  ASSERT_EQ(Steps(), 2);
  rex::Store8(base(), kClock + kFlagB, 1);
  rex::StoreF32(base(), kClock + kStepIncrementSetting, 7.0f);
  for (int i = 0; i < 3; ++i) {
    Call(kFrameClockBeginLogic);
    EXPECT_EQ(Steps(), 2);
  }
  EXPECT_EQ(Accumulator(), 0.5f);
  // The settings are still copied each frame.
  EXPECT_EQ(rex::LoadF32(base(), kClock + kStepIncrement), 7.0f);
}

TEST_F(FrameClockTest, TimerOperationsUseTheirOwnTimers) {
  struct Case {
    uint32_t function;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {kFrameClockResetFrameTimers, {"reset frame", "reset start"}},
      {kFrameClockSampleStartTimer, {"elapsed start"}},
      {kFrameClockSampleUpdateTimer, {"elapsed update"}},
      {kFrameClockStartDrawTimer, {"reset draw"}},
      {kFrameClockBeginLogic, {"reset update"}},
  };
  for (const Case& c : cases) {
    events_.clear();
    Call(c.function);
    EXPECT_EQ(events_, c.events) << std::hex << c.function;
  }
  elapsed_values_ = {41, 52};
  Call(kFrameClockSampleStartTimer);
  Call(kFrameClockSampleUpdateTimer);
  EXPECT_EQ(Word64(kStartGapUs), 41);
  EXPECT_EQ(Word64(kUpdateUs), 52);
}

TEST_F(FrameClockTest, PresentSamplesKeepsPeaksThenSwapsAndCounts) {
  elapsed_values_ = {300, 1000, 200, 900, 300, 1200};
  Call(kFrameClockPresent);
  EXPECT_EQ(events_, (std::vector<std::string>{"elapsed draw", "elapsed frame", "swap"}));
  Call(kFrameClockPresent);
  EXPECT_EQ(Word64(kDrawUs), 200);
  EXPECT_EQ(Word64(kDrawPeakUs), 300);
  EXPECT_EQ(Word64(kFrameUs), 900);
  EXPECT_EQ(Word64(kFramePeakUs), 1000);
  Call(kFrameClockPresent);
  EXPECT_EQ(Word64(kDrawPeakUs), 300);
  EXPECT_EQ(Word64(kFramePeakUs), 1200);
  Call(kFrameClockCounter);
  EXPECT_EQ(Result(), 3u);
  EXPECT_EQ(swap_->count(), 3u);
}

TEST_F(FrameClockTest, PeaksClearEvery120Frames) {
  const uint32_t peaks[] = {0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  for (uint32_t counter : {0u, 1u, 119u, 120u, 121u, 240u, 359u}) {
    for (uint32_t off : peaks) rex::Store64(base(), kClock + off, 77);
    rex::Store64(base(), kClock + kDrawUs, 5);
    rex::Store32(base(), kClock + kFrameCounter, counter);
    Call(kFrameClockResetPeaks);
    const int64_t expected = counter % 120 == 0 ? 0 : 77;
    for (uint32_t off : peaks) EXPECT_EQ(Word64(off), expected) << "counter " << counter << " offset " << off;
    EXPECT_EQ(Word64(kDrawUs), 5) << "only the peaks are cleared";
  }
}

}  // namespace
}  // namespace game
