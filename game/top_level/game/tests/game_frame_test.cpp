/*
 * Checks the order of calls in one frame's update and draw, the flags that let the logic and the
 * second draw pass run, and the folding of phase times into peaks. GameFrameTest puts a recording
 * fake behind each routine that the update and draw call, so a test compares one event list or
 * counts names in it. The peak update is one of those fakes there; PhasePeaksTest runs the real
 * one on a context of its own and fakes only the frame counter.
 */
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/core/addresses.h"
#include "game/input/addresses.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "game_fixture.h"

namespace game::top_level {
namespace {

using Events = std::vector<std::string>;

// Guest address of one phase's record in the global context, worked out here separately from the
// code under test.
uint32_t Phase(uint32_t i) { return addr::kGameContext + game_context::kPhaseTimes + i * phase_time::kSize; }

class GameFrameTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Record(addr::kFrameClockResetFrameTimers, "ResetFrameTimers");
    Record(addr::kFrameClockSampleStartTimer, "SampleStartTimer");
    Record(addr::kFrameClockBeginLogic, "BeginLogic");
    Record(addr::kFrameClockResetPeaks, "ResetPeaks");
    Record(input::addr::kInputUpdateAll, "InputUpdate");
    Record(assets::addr::kEmptyDebugMessage, "empty");
    Record(resources::addr::kResourceManagerUpdate, "ResourceManagerUpdate");
    // These two fakes are kept so that a test can change their answers. The default 0 for flagB
    // lets the logic run without the screen flag being asked.
    flag_b_ = &Record(addr::kFrameClockFlagB, "FlagB");
    screen_flag_ = &Record(screens::addr::kScreenManagerScreenFlag, "ScreenFlag");
    Record(screens::addr::kScreenManagerUpdate, "ScreenManagerUpdate");
    Record(addr::kRegistryUpdateAll, "RegistryUpdateAll");
    Record(sound::addr::kSoundLayerUpdate, "SoundLayerUpdate");
    Record(addr::kFrameClockSampleUpdateTimer, "SampleUpdateTimer");
    Record(addr::kFrameClockStartDrawTimer, "StartDrawTimer");
    Record(models::addr::kModelSetFrame, "ModelsFrame");
    // The names are only tags matched against the expected lists; the address decides which call
    // is recorded.
    Record(text_draw::addr::kDrawQueueClearAll, "DrawQueueRunAll");
    Record(models::addr::kCameraFrame, "CameraFrame");
    Record(addr::kRegistryDrawPassA, "DrawPassA");
    Record(text_draw::addr::kFrameStageListRun, "DisplayObjectDraw");
    Record(addr::kRegistryDrawPassB, "DrawPassB");
    Record(addr::kFrameClockPresent, "Present");
    counter_ = &FakeAt(addr::kFrameClockCounter);
    // Stands in for the real peak update, so the peaks stay untouched in these tests and only the
    // context passed in r3 is captured.
    FakeAt(addr::kPhaseTimesUpdatePeaks).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back("UpdatePeaks");
      peaks_context_ = uint32_t(c.r3);
    });
    // The timer readings: every start and reading is an event; readings answer 100, 200, ...
    FakeAt(core::addr::kPerfTimerStart).Does([this](PPCContext&, uint8_t*) { events_.push_back("(start"); });
    // r3 is the address that receives the reading. The value grows by 100 with each reading, so a
    // time stored into the wrong phase's record shows up.
    FakeAt(core::addr::kPerfTimerElapsedUs).Does([this](PPCContext& c, uint8_t* b) {
      events_.push_back("read)");
      reading_ += 100;
      rex::Store64(b, uint32_t(c.r3), uint64_t(reading_));
    });
  }

  rex::testing::Fake* flag_b_ = nullptr;
  rex::testing::Fake* screen_flag_ = nullptr;
  rex::testing::Fake* counter_ = nullptr;
  uint32_t peaks_context_ = 0;
  int64_t reading_ = 0;
};

TEST_F(GameFrameTest, UpdateAndDrawRunTheirPhasesInOrderWithSixTimedPhases) {
  Call(addr::kGameUpdate);
  EXPECT_EQ(Result(), 0u);
  // FlagB is asked once, between the second and third timed phases and outside both timers, and
  // that one answer serves the screen and registry phases. ScreenFlag is absent because flagB
  // answered 0.
  EXPECT_EQ(events_, (Events{"UpdatePeaks", "ResetFrameTimers", "SampleStartTimer", "BeginLogic",
                             "(start", "ResetPeaks", "InputUpdate", "empty", "read)",
                             "(start", "ResourceManagerUpdate", "read)", "FlagB",
                             "(start", "ScreenManagerUpdate", "read)", "(start", "RegistryUpdateAll", "read)",
                             "SoundLayerUpdate", "SampleUpdateTimer"}));
  EXPECT_EQ(peaks_context_, addr::kGameContext);
  // Only the events are cleared. The reading carries on from 400, so the two draw phases store 500
  // and 600.
  events_.clear();
  Call(addr::kGameDraw);
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(events_, (Events{"StartDrawTimer", "ModelsFrame", "DrawQueueRunAll", "CameraFrame", "(start",
                             "DrawPassA", "read)", "(start", "DisplayObjectDraw", "read)", "FlagB", "DrawPassB",
                             "Present"}));
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(int64_t(rex::Load64(base(), Phase(i) + phase_time::kLastUs)), int64_t(100 * (i + 1))) << i;
  }
  // The record after the six timed ones must stay zero, which shows that neither call writes past
  // them.
  EXPECT_EQ(rex::Load64(base(), Phase(6) + phase_time::kLastUs), 0u);
  EXPECT_EQ(rex::Load64(base(), Phase(6) + phase_time::kPeakUs), 0u);
}

// The logic permission over flagB and the current screen's flag (asked only while flagB is set);
// skipped phases are still timed.
TEST_F(GameFrameTest, FlagBAndTheScreenFlagDecideTheLogicAndTheSecondDrawPass) {
  // The first two fields are the raw 64-bit answers of the fakes; the other three say what must
  // follow from them.
  struct Case {
    uint64_t flag_b, screen_flag;
    bool screen_asked, logic, pass_b;
  };
  // The second draw pass depends on flagB alone, while the logic needs both flags set to be held
  // back. So 1, 0 runs the logic without pass B, and 1, 1 runs neither. 0x100 has a zero low byte
  // and acts as 0 for either flag.
  const Case cases[] = {
      {0, 1, false, true, true},
      {1, 0, true, true, false},
      {1, 1, true, false, false},
      {0x100, 1, false, true, true},  // only the low bytes count
      {1, 0x100, true, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "flagB " << k.flag_b << " screen flag " << k.screen_flag);
    // Replaces the behaviour given in SetUp, so the event has to be pushed here again for the
    // counts to work.
    flag_b_->Does([this, k](PPCContext& c, uint8_t*) { events_.push_back("FlagB"), c.r3 = k.flag_b; });
    screen_flag_->Does([this, k](PPCContext& c, uint8_t*) { events_.push_back("ScreenFlag"), c.r3 = k.screen_flag; });
    events_.clear();
    Call(addr::kGameUpdate);
    Call(addr::kGameDraw);
    auto count = [&](const char* name) { return std::count(events_.begin(), events_.end(), name); };
    EXPECT_EQ(count("ScreenFlag"), k.screen_asked ? 1 : 0);
    EXPECT_EQ(count("ScreenManagerUpdate"), k.logic ? 1 : 0);
    EXPECT_EQ(count("RegistryUpdateAll"), k.logic ? 1 : 0);
    EXPECT_EQ(count("DrawPassA"), 1);
    EXPECT_EQ(count("DisplayObjectDraw"), 1);
    EXPECT_EQ(count("DrawPassB"), k.pass_b ? 1 : 0);
    // Four timed phases in the update and two in the draw, even in the 1, 1 case where two of them
    // have no work.
    EXPECT_EQ(count("(start"), 6);
    EXPECT_EQ(count("read)"), 6);
  }
}

class PhasePeaksTest : public GameFixture {};

// Peaks fold in the previous frame's times; on every multiple of 300 they are cleared first. The
// comparison is signed.
TEST_F(PhasePeaksTest, PeaksFollowTheLatestTimesAndClearEvery300Frames) {
  struct Case {
    uint32_t counter;
    int64_t last, peak, expected;
  };
  // At 299 a peak of 90 survives a time of 40, but at 300 it is cleared to 0 and then raised to
  // 40. Counter 0 clears as well, since 0 is a multiple of 300. With -5 against 0 an unsigned
  // comparison would take -5 as the larger value and store it.
  const Case cases[] = {
      {299, 40, 90, 90}, {299, 120, 90, 120}, {301, -5, 0, 0},
      {300, 40, 90, 40}, {0, 40, 90, 40},     {600, 5, 90, 5},
  };
  // A separate context shows that the function works on the address in r3 and not on the global
  // one.
  const uint32_t context = Alloc(game_context::kSize);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "counter " << k.counter << " last " << k.last << " peak " << k.peak);
    FakeAt(addr::kFrameClockCounter).Returns(k.counter);
    for (uint32_t i = 0; i < game_context::kPhaseTimeCount; ++i) {
      const uint32_t record = context + game_context::kPhaseTimes + i * phase_time::kSize;
      // Adding the index to both values makes each record different, so a mixed-up record fails,
      // while the comparison inside each record comes out the same.
      rex::Store64(base(), record + phase_time::kLastUs, uint64_t(k.last + i));
      rex::Store64(base(), record + phase_time::kPeakUs, uint64_t(k.peak + i));
    }
    Call(addr::kPhaseTimesUpdatePeaks, {context});
    for (uint32_t i = 0; i < game_context::kPhaseTimeCount; ++i) {
      const uint32_t record = context + game_context::kPhaseTimes + i * phase_time::kSize;
      EXPECT_EQ(int64_t(rex::Load64(base(), record + phase_time::kPeakUs)), k.expected + i) << i;
      // The latest times are only read, including on the frames that clear the peaks.
      EXPECT_EQ(int64_t(rex::Load64(base(), record + phase_time::kLastUs)), k.last + i) << i;
    }
  }
}

}  // namespace
}  // namespace game::top_level
