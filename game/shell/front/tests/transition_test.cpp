// The transition sequencer over the recording identifier-object service: its states as a table, the
// objects of each phase, the companion styles, the one-frame companion, the anchor cache and the bar.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "front_test.h"

namespace game::shell {
namespace {

using testing::Anchor;

constexpr uint32_t kPanel = 0x110041, kPanelSequence = 1065;

// Drives a bare transition record with no box around it, so the tests decide when each update,
// hide and hold step happens.
class TransitionTest : public testing::FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    LayFrontConstants();
    LayKind(5, kPanel, kPanelSequence, 0);
    rec_ = Alloc(ui_transition::kSize);
    guest::GuestMap(ctx, base(), rec_ + ui_transition::kAnchors, assets::kLayoutPointNodeSize).Construct();
    Call(addr::kUiTransitionInit, {rec_});
    Call(addr::kUiTransitionSetDrawOrder, {rec_, 24});
    // Position and speed are written after the init step, and the table test expects them on the
    // main object of each phase. Draw order 24 puts the main object on layer 23 and the companion
    // on 25.
    rex::StoreF32(base(), rec_ + ui_transition::kX, 100.0f);
    rex::StoreF32(base(), rec_ + ui_transition::kY, 50.0f);
    rex::StoreF32(base(), rec_ + ui_transition::kSpeed, 2.0f);
  }
  int32_t State() { return int32_t(rex::Load32(base(), rec_ + ui_transition::kState)); }
  uint32_t Main() { return rex::Load32(base(), rec_ + ui_transition::kMainObject); }
  uint32_t Companion() { return rex::Load32(base(), rec_ + ui_transition::kCompanionObject); }
  uint32_t Update() {
    Call(addr::kUiTransitionUpdate, {rec_});
    return uint32_t(Result());
  }
  void HoldStep(float x, float y, float h) {
    // The three floats travel in the floating-point argument registers, apart from the integer
    // list given to Call, so they must be set just before it.
    ctx.f1 = x;
    ctx.f2 = y;
    ctx.f3 = h;
    Call(addr::kUiTransitionHoldStep, {rec_});
  }
  // Show, then run into the hold.
  void Hold(int32_t kind = 5) {
    // Showing creates nothing by itself. The first update makes the intro's object, and the
    // second, once that has finished, starts the hold.
    Call(addr::kUiTransitionShow, {rec_, uint32_t(kind)});
    Update();
    Finish(Main());
    Update();
    ASSERT_EQ(State(), ui_transition::kHolding);
  }
  // On success out receives x, y and opacity as three floats. With rebuild the pose is evaluated
  // again at the main object's current time; without it a filled cache is used.
  bool Refresh(uint32_t out, uint32_t key, bool rebuild) {
    Call(addr::kUiTransitionRefresh, {rec_, out, key, rebuild ? 1u : 0u});
    return Result() != 0;
  }

  uint32_t rec_ = 0;
};

enum class Event { kShow, kUpdate, kFinishAndUpdate, kHide };
// One step of the table. The rows run in sequence on one record, so each starts from the state the
// row before it left.
struct Row {
  Event event;
  int32_t to;
  int32_t new_phase;  // labels of a new main object: 0 intro, 1 hold, 2 outro, -1 none
  uint32_t result;    // of an update
};

TEST_F(TransitionTest, StatesAndPhaseObjectsFollowTheTable) {
  // Indexed by phase: intro, hold, outro. The hold alone carries flag 0x10000; the other two carry
  // 0x20000.
  const struct {
    int32_t start, end;
    uint32_t flags;
  } phases[3] = {{1119, 1120, 0x20000}, {1100, 1101, 0x10000}, {1070, 1071, 0x20000}};
  const Row rows[] = {
      {Event::kShow, ui_transition::kShowRequested, -1, 0},   {Event::kUpdate, ui_transition::kIntro, 0, 1},
      {Event::kUpdate, ui_transition::kIntro, -1, 1},          {Event::kFinishAndUpdate, ui_transition::kHolding, 1, 1},
      {Event::kUpdate, ui_transition::kHolding, -1, 1},        {Event::kHide, ui_transition::kHideRequested, -1, 0},
      {Event::kUpdate, ui_transition::kOutro, 2, 1},           {Event::kUpdate, ui_transition::kOutro, -1, 1},
      {Event::kFinishAndUpdate, ui_transition::kIdle, -1, 0},  {Event::kUpdate, ui_transition::kIdle, -1, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const int32_t from = State();
    // Kept from before the event, to tell a phase that creates a new object from an update that
    // must leave the current one in place.
    const uint32_t before = Main();
    uint32_t result = 0;
    switch (row.event) {
      case Event::kShow: Call(addr::kUiTransitionShow, {rec_, 5}); break;
      case Event::kHide: Call(addr::kUiTransitionHide, {rec_}); break;
      // The object has to be finished before the update, since the update is what notices it and
      // moves to the next phase.
      case Event::kFinishAndUpdate: Finish(Main()); [[fallthrough]];
      case Event::kUpdate: result = Update(); break;
    }
    SCOPED_TRACE(::testing::Message() << "row " << i << " from state " << from);
    EXPECT_EQ(State(), row.to);
    if (row.event == Event::kUpdate || row.event == Event::kFinishAndUpdate) { EXPECT_EQ(result, row.result); }
    if (row.new_phase < 0) {
      // Idle is left out because ending the outro clears the main object, so it no longer equals
      // the one from before.
      if (row.to != ui_transition::kIdle) { EXPECT_EQ(Main(), before); }
      continue;
    }
    ASSERT_NE(Main(), before);
    const testing::FakeObject& o = Object(Main());
    EXPECT_EQ(o.key, kPanel);
    EXPECT_EQ(o.sequence, kPanelSequence);
    EXPECT_EQ(o.start_label, phases[row.new_phase].start);
    EXPECT_EQ(o.end_label, phases[row.new_phase].end);
    EXPECT_EQ(o.flags, phases[row.new_phase].flags);
    EXPECT_EQ(o.layer, 23) << "one below the transition's layer";
    EXPECT_EQ(o.code, 13);
    EXPECT_EQ(o.speed, 2.0f);
    EXPECT_EQ(o.position[0], 100.0f);
    EXPECT_EQ(o.position[1], 50.0f);
    if (before != 0) { EXPECT_TRUE(Object(before).destroyed) << "the previous phase's object is released"; }
  }
  EXPECT_EQ(Main(), 0u);
  EXPECT_EQ(Companion(), 0u);
  Call(addr::kUiTransitionIsIdle, {rec_});
  EXPECT_EQ(Result(), 1u);
}

TEST_F(TransitionTest, HidingBeforeTheHoldDestroysAtOnceWithoutOutro) {
  // With no update the show is only requested and no object exists yet; with one the intro runs
  // and both objects have to be destroyed.
  for (uint32_t updates : {0u, 1u}) {
    Call(addr::kUiTransitionShow, {rec_, 5});
    for (uint32_t k = 0; k < updates; ++k) Update();
    const uint32_t main = Main(), companion = Companion();
    const size_t created = created_.size();
    Call(addr::kUiTransitionHide, {rec_});
    EXPECT_EQ(State(), ui_transition::kIdle);
    EXPECT_EQ(Main(), 0u);
    EXPECT_EQ(Companion(), 0u);
    if (main) { EXPECT_TRUE(Object(main).destroyed); }
    if (companion) { EXPECT_TRUE(Object(companion).destroyed); }
    Update();
    EXPECT_EQ(created_.size(), created) << "no outro object";
  }
}

TEST_F(TransitionTest, ShowingARunningTransitionRestartsWithTheNewKind) {
  LayKind(7, kPanel, 1200, -1);
  Hold();
  const uint32_t main = Main(), companion = Companion();
  // Showing during the hold skips the outro: both objects go at once, and the next update builds
  // the intro from kind 7's sequence.
  Call(addr::kUiTransitionShow, {rec_, 7});
  EXPECT_EQ(State(), ui_transition::kShowRequested);
  EXPECT_TRUE(Object(main).destroyed);
  EXPECT_TRUE(Object(companion).destroyed);
  Update();
  EXPECT_EQ(Object(Main()).sequence, 1200u);
  // Kind 9 clears the auxiliary flag.
  Call(addr::kUiTransitionSetAuxFlag, {rec_, 1});
  // Only the flag is of interest here. No update follows, so nothing is created for kind 9.
  Call(addr::kUiTransitionShow, {rec_, 9});
  EXPECT_EQ(rex::Load8(base(), rec_ + ui_transition::kAuxFlag), 0u);
}

TEST_F(TransitionTest, CompanionStylesPickLookAndLayer) {
  const struct {
    int32_t style;
    uint32_t sequence;  // 0: no companion
    float grey, scale;
  } cases[] = {{0, 1068, 1.0f, 1.0f}, {1, 1068, 1.0f, 0.75f}, {2, 1068, 0.0f, 1.0f}, {3, 1069, 1.0f, 1.0f},
               {4, 1069, 1.0f, 1.0f}, {7, 1069, 1.0f, 1.0f},  {100, 1069, 1.0f, 1.0f}, {-1, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    LayKind(5, kPanel, kPanelSequence, c.style);
    // A negative style does not remove an existing companion, so the last row needs a record that
    // no longer holds one from the pass before.
    Call(addr::kUiTransitionReset, {rec_});
    Call(addr::kUiTransitionShow, {rec_, 5});
    Update();
    if (c.sequence == 0) {
      EXPECT_EQ(Companion(), 0u);
      continue;
    }
    ASSERT_NE(Companion(), 0u);
    const testing::FakeObject& o = Object(Companion());
    EXPECT_EQ(o.key, 0x110041u);
    EXPECT_EQ(o.sequence, c.sequence);
    EXPECT_EQ(o.start_label, -1);
    EXPECT_EQ(o.end_label, -1);
    EXPECT_EQ(o.flags, 0x10000u);
    EXPECT_EQ(o.layer, 25) << "one above the transition's layer";
    EXPECT_EQ(o.speed, 1.0f);
    EXPECT_EQ(o.scale[0], c.scale);
    EXPECT_EQ(o.scale[1], c.scale);
    EXPECT_EQ(o.scale[2], 1.0f);
    EXPECT_EQ(o.colour[0], c.grey);
    EXPECT_EQ(o.colour[2], c.grey);
    EXPECT_EQ(o.colour[3], 1.0f);
    EXPECT_TRUE(o.hidden) << "starts hidden";
  }
}

TEST_F(TransitionTest, CompanionLivesThroughHoldAndOutroAndANegativeStyleKeepsIt) {
  Hold();
  const uint32_t companion = Companion();
  Call(addr::kUiTransitionHide, {rec_});
  Update();
  EXPECT_EQ(Companion(), companion);
  EXPECT_FALSE(Object(companion).destroyed);
  // A phase 0 of a kind without companion leaves the existing one alone.
  LayKind(6, kPanel, kPanelSequence, -1);
  // The kind is written straight into the record because showing kind 6 would destroy the
  // companion before the phase starts.
  rex::Store32(base(), rec_ + ui_transition::kKind, 6);
  Call(addr::kUiTransitionStartPhase, {rec_, 0});
  EXPECT_EQ(Companion(), companion);
  EXPECT_FALSE(Object(companion).destroyed);
}

TEST_F(TransitionTest, CompanionShowsOnlyInTheFrameAfterAHoldStep) {
  Hold();
  const uint32_t companion = Companion();
  // 40 - 8 = 32. With a height of zero, y stays as given.
  HoldStep(40.0f, 60.0f, 0.0f);
  EXPECT_EQ(Object(companion).position[0], 32.0f) << "x - cursor offset";
  EXPECT_EQ(Object(companion).position[1], 60.0f);
  // This update uses up the hold step's mark and shows the companion; the next finds no mark and
  // hides it. An owner that wants it to stay must call the hold step every frame.
  Update();
  EXPECT_FALSE(Object(companion).hidden);
  Update();
  EXPECT_TRUE(Object(companion).hidden);
  // The main object's visibility follows the visible byte; the phases go on.
  Call(addr::kUiTransitionSetVisible, {rec_, 0});
  Update();
  EXPECT_TRUE(Object(Main()).hidden);
  EXPECT_EQ(State(), ui_transition::kHolding);
}

TEST_F(TransitionTest, HoldStepQueuesTheBarBetweenTwoAnchors) {
  Script(kPanel, kPanelSequence, {{1113, 30.0f, 0.0f, 1.0f}, {1114, 230.0f, 0.0f, 1.0f}});
  Hold();
  HoldStep(40.0f, 60.0f, 20.0f);
  EXPECT_EQ(Object(Companion()).position[1], 70.0f) << "y + height x cursor factor";
  // The bar starts at the first anchor's x, not at the x passed in, and spans 230 - 30 = 200. Its
  // height is 20 + 4 = 24. Layer 24 lies between the panel and the companion.
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_EQ(quads_[0].x, 30.0f);
  EXPECT_EQ(quads_[0].y, 60.0f);
  EXPECT_EQ(quads_[0].width, 200.0f);
  EXPECT_EQ(quads_[0].height, 24.0f) << "height + bar margin";
  EXPECT_EQ(quads_[0].colour, kHighlight);
  EXPECT_EQ(quads_[0].layer, 24);
  // No bar for a zero or NaN height, for companion styles 2 and up, or outside the hold.
  HoldStep(40.0f, 60.0f, 0.0f);
  HoldStep(40.0f, 60.0f, std::numeric_limits<float>::quiet_NaN());
  // The kind's style is changed during the hold and counts at once, so the hold step reads it from
  // the table each time. It is put back to 0 afterwards so that the hide alone stops the last bar.
  LayKind(5, kPanel, kPanelSequence, 2);
  HoldStep(40.0f, 60.0f, 20.0f);
  LayKind(5, kPanel, kPanelSequence, 0);
  Call(addr::kUiTransitionHide, {rec_});
  HoldStep(40.0f, 60.0f, 20.0f);
  EXPECT_EQ(quads_.size(), 1u);
}

TEST_F(TransitionTest, AnchorCacheIsReusedUntilARebuild) {
  // Two poses of one sequence, at times 0 and 4, so the x read back tells which time was
  // evaluated.
  ScriptAt(kPanel, kPanelSequence, 0.0f, {{1107, 10.0f, 20.0f, 0.5f}});
  ScriptAt(kPanel, kPanelSequence, 4.0f, {{1107, 11.0f, 21.0f, 1.0f}});
  Hold();
  const uint32_t out = Alloc(96);
  // No rebuild is asked for, but the cache is empty, so this call makes the first evaluation. The
  // next one, at time 4, makes none.
  ASSERT_TRUE(Refresh(out, 1107, false));
  EXPECT_EQ(rex::LoadF32(base(), out), 10.0f);
  EXPECT_EQ(rex::LoadF32(base(), out + 4), 20.0f);
  EXPECT_EQ(rex::LoadF32(base(), out + 8), 0.5f) << "the opacity, not z";
  SetTime(Main(), 4.0f);
  ASSERT_TRUE(Refresh(out, 1107, false));
  EXPECT_EQ(rex::LoadF32(base(), out), 10.0f) << "the cached pose";
  EXPECT_EQ(evaluations_.size(), 1u);
  ASSERT_TRUE(Refresh(out, 1107, true));
  EXPECT_EQ(rex::LoadF32(base(), out), 11.0f);
  ASSERT_EQ(evaluations_.size(), 2u);
  EXPECT_EQ(evaluations_[1].time, 4.0f);
  EXPECT_EQ(evaluations_[1].sequence, kPanelSequence);
  // A key the pose lacks leaves the output alone.
  LayWords(out, {0x12345678});
  EXPECT_FALSE(Refresh(out, 9999, false));
  EXPECT_EQ(rex::Load32(base(), out), 0x12345678u);
  // The copy gives the whole record.
  Call(addr::kUiTransitionRefreshCopy, {rec_, out, 1107, 0});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::LoadF32(base(), out + assets::layout_point::kPoint), 11.0f);
  EXPECT_EQ(rex::LoadF32(base(), out + assets::layout_point::kOpacity), 1.0f);
}

TEST_F(TransitionTest, RefreshWithoutKindOrMainObjectFindsNothing) {
  const uint32_t out = Alloc(16);
  LayWords(out, {7, 7, 7});
  // A freshly initialised record has no usable kind, so even a rebuild finds nothing and the three
  // sevens stay.
  EXPECT_FALSE(Refresh(out, 1107, true)) << "kind 54";
  // Shown but not yet started: an empty cache and no object to take a time from.
  Script(kPanel, kPanelSequence, {{1107, 1.0f, 2.0f, 1.0f}});
  Call(addr::kUiTransitionShow, {rec_, 5});
  // The kind is now valid and its pose is scripted, but the main object comes only with the first
  // update. The lookup must give up before it evaluates anything.
  EXPECT_FALSE(Refresh(out, 1107, false));
  EXPECT_TRUE(evaluations_.empty());
  EXPECT_EQ(rex::Load32(base(), out), 7u);
}

}  // namespace
}  // namespace game::shell
