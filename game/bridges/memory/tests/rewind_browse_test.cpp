// The rewind's queries, step requests, and the arithmetic of opening and settling a browse.

#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "rewind_test.h"

namespace game::bridges::testing {
namespace {

namespace rr = rewind_ring;
namespace st = rewind_state;

class RewindBrowseTest : public RewindTest {};

TEST_F(RewindBrowseTest, Phase22ReadyNeedsPhaseModeNoHoldAndAnAllowance) {
  const struct {
    const char* name;
    uint8_t phase;
    uint32_t mode_is_zero, hold;
    uint8_t allowance;
    uint32_t ready;
    size_t mode_asked;
  } cases[] = {
      {"ready", 22, 1, 0, 5, 1, 1},       {"phase 21", 21, 1, 0, 5, 0, 0},  {"phase 23", 23, 1, 0, 5, 0, 0},
      {"another mode", 22, 0, 0, 5, 0, 1}, {"held", 22, 1, 7, 5, 0, 1},     {"no rewinds left", 22, 1, 0, 0, 0, 1},
      {"unlimited", 22, 1, 0, 20, 1, 1},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    Poke(emu::kPhase, c.phase, 1);
    Poke(emu::kStatusWord501854, 1, 4);  // the race-phase status bit does not enter this test
    Poke(emu::kRewindHold, c.hold, 4);
    SetStateByte(st::kAllowance, c.allowance);
    mode_is_zero_->Returns(c.mode_is_zero);
    const size_t asked = mode_is_zero_->count();
    EXPECT_EQ(Run(addr::kBridgeTestPhase22Ready), c.ready);
    EXPECT_EQ(mode_is_zero_->count() - asked, c.mode_asked);
  }
}

TEST_F(RewindBrowseTest, AvailableWhenReadyWithACompletedSlot) {
  SetRingWord(rr::kCount, 0);
  EXPECT_EQ(Run(addr::kRewindAvailable), 0u);
  SetRingWord(rr::kCount, 1);
  EXPECT_EQ(Run(addr::kRewindAvailable), 1u);
  SetStateByte(st::kAllowance, 0);
  EXPECT_EQ(Run(addr::kRewindAvailable), 0u);
}

TEST_F(RewindBrowseTest, AllowanceQueries) {
  const struct {
    uint8_t allowance;
    uint32_t distance, shown, unlimited;
  } cases[] = {{0, 0, 0, 0},  {0, 3, 0, 0},    {1, 1, 0, 0},    {5, 0, 5, 0},     {5, 2, 4, 0},
               {19, 1, 18, 0}, {20, 0, 20, 1}, {20, 4, 20, 1}, {255, 4, 255, 1}};
  for (auto c : cases) {
    SetStateByte(st::kAllowance, c.allowance);
    SetRingWord(rr::kDistance, c.distance);
    EXPECT_EQ(Run(addr::kRewindAllowanceShown), c.shown) << int(c.allowance) << " at " << c.distance;
    EXPECT_EQ(Run(addr::kRewindUnlimited), c.unlimited) << int(c.allowance);
  }
}

TEST_F(RewindBrowseTest, AtLatestAtDistanceZeroOrSteppingToIt) {
  const struct {
    uint32_t distance;
    uint8_t forward;
    uint32_t latest;
  } cases[] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}, {2, 1, 0}};
  for (auto c : cases) {
    SetRingWord(rr::kDistance, c.distance);
    SetStateByte(st::kStepForward, c.forward);
    EXPECT_EQ(Run(addr::kRewindAtLatest), c.latest) << c.distance << " " << int(c.forward);
  }
}

TEST_F(RewindBrowseTest, StepRequestsWithinTheCompletedSlots) {
  SetRingWord(rr::kCount, 3);
  EXPECT_EQ(Run(addr::kRewindRequestStepBack), 0u) << "outside a browse";
  EXPECT_EQ(Run(addr::kRewindIsBrowsing), 0u);
  SetRingWord(rr::kPosition, 40);
  SetRingWord(rr::kLastPosition, 40);
  Call(addr::kRewindBrowseBegin);
  EXPECT_EQ(Run(addr::kRewindIsBrowsing), 1u);
  EXPECT_EQ(Run(addr::kRewindRequestStepForward), 0u) << "already at the newest";
  for (uint32_t d = 1; d <= 3; ++d) {
    EXPECT_EQ(Run(addr::kRewindRequestStepBack), 1u);
    EXPECT_EQ(Run(addr::kRewindRequestStepForward), 1u) << "pending";
    EXPECT_EQ(StateByte(st::kStepForward), 0) << "a request while one is pending changes nothing";
    Call(addr::kRewindFrameBegin);
    Call(addr::kRewindFrameEnd);
    EXPECT_EQ(RingWord(rr::kDistance), d);
    EXPECT_EQ(StateByte(st::kStepBack), 0);
  }
  EXPECT_EQ(Run(addr::kRewindRequestStepBack), 0u) << "at the oldest";
  EXPECT_EQ(Run(addr::kRewindRequestStepForward), 1u);
  Call(addr::kRewindFrameBegin);
  EXPECT_EQ(RingWord(rr::kDistance), 2u);
}

TEST_F(RewindBrowseTest, BeginStepsBackAfterAnAdvanceAndEndingAtTheNewestUndoesIt) {
  const struct {
    const char* name;
    uint32_t last, position, count;
    bool steps;
    uint32_t begun_position;
  } cases[] = {
      {"no advance", 40, 40, 30, false, 40},
      {"after an advance", 40, 41, 30, true, 40},
      {"after the wrap from 119", 119, 0, 119, true, 119},
      {"after emptying", 0, 0, 0, false, 0},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    SetRingWord(rr::kLastPosition, c.last);
    SetRingWord(rr::kPosition, c.position);
    SetRingWord(rr::kCount, c.count);
    SetRingWord(rr::kDistance, 0);
    SetStateByte(st::kStepBack, 1);
    Call(addr::kRewindBrowseBegin);
    EXPECT_EQ(StateByte(st::kBrowsing), 1);
    EXPECT_EQ(StateByte(st::kStepBack), 0);
    EXPECT_EQ(rex::Load8(base(), addr::kRewindRing + rr::kSteppedBack), c.steps ? 1 : 0);
    EXPECT_EQ(RingWord(rr::kPosition), c.begun_position);
    EXPECT_EQ(RingWord(rr::kCount), c.count - (c.steps ? 1 : 0));
    Call(addr::kRewindBrowseEnd);
    EXPECT_EQ(StateByte(st::kBrowsing), 0);
    EXPECT_EQ(RingWord(rr::kPosition), c.position);
    EXPECT_EQ(RingWord(rr::kCount), c.count);
    EXPECT_EQ(rex::Load8(base(), addr::kRewindRing + rr::kSteppedBack), 0);
    EXPECT_EQ(StateByte(st::kAllowance), 5) << "returning to the present uses no rewind";
  }
}

TEST_F(RewindBrowseTest, CommitMakesTheChosenSlotTheNewest) {
  const struct {
    uint32_t position, count, distance;
    uint8_t allowance, allowance_after;
    uint32_t settled_position, settled_count;
  } cases[] = {
      {50, 30, 3, 5, 4, 48, 28},    {2, 119, 5, 1, 0, 118, 115}, {0, 119, 119, 19, 18, 2, 1},
      {70, 20, 1, 20, 20, 70, 20},  {9, 9, 9, 0, 0, 1, 1},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.position);
    SetStateByte(st::kBrowsing, 1);
    SetStateByte(st::kAllowance, c.allowance);
    SetRingWord(rr::kPosition, c.position);
    SetRingWord(rr::kLastPosition, 77);
    SetRingWord(rr::kCount, c.count);
    SetRingWord(rr::kDistance, c.distance);
    rex::Store8(base(), addr::kRewindRing + rr::kSteppedBack, 1);
    Call(addr::kRewindBrowseEnd);
    EXPECT_EQ(RingWord(rr::kPosition), c.settled_position);
    EXPECT_EQ(RingWord(rr::kLastPosition), c.settled_position);
    EXPECT_EQ(RingWord(rr::kCount), c.settled_count);
    EXPECT_EQ(RingWord(rr::kDistance), 0u);
    EXPECT_EQ(rex::Load8(base(), addr::kRewindRing + rr::kSteppedBack), 0);
    EXPECT_EQ(StateByte(st::kAllowance), c.allowance_after);
  }
  SetRingWord(rr::kDistance, 4);
  EXPECT_EQ(Run(addr::kRewindRingSettle, {addr::kRewindRing}), 0u);
  EXPECT_EQ(Run(addr::kRewindRingSettle, {addr::kRewindRing}), 1u);
}

TEST_F(RewindBrowseTest, ClearEmptiesTheRingAndDropsStepsButKeepsTheBrowse) {
  RingSetup(2, 3);
  const uint32_t entities = RingWord(rr::kEntityBuffer);
  SetStateByte(st::kBrowsing, 1);
  SetStateByte(st::kAdvance, 1);
  SetStateByte(st::kStepBack, 1);
  SetStateByte(st::kStepForward, 1);
  rex::Store8(base(), addr::kRewindRing + rr::kSteppedBack, 1);
  for (uint32_t f : {rr::kLastPosition, rr::kPosition, rr::kCount, rr::kDistance}) SetRingWord(f, 9);
  Call(addr::kRewindRingClear);
  for (uint32_t f : {rr::kLastPosition, rr::kPosition, rr::kCount, rr::kDistance}) EXPECT_EQ(RingWord(f), 0u) << f;
  EXPECT_EQ(rex::Load8(base(), addr::kRewindRing + rr::kSteppedBack), 0);
  EXPECT_EQ(StateByte(st::kStepBack), 0);
  EXPECT_EQ(StateByte(st::kStepForward), 0);
  EXPECT_EQ(StateByte(st::kBrowsing), 1);
  EXPECT_EQ(StateByte(st::kAdvance), 1);
  EXPECT_EQ(RingWord(rr::kEntityCount), 2u);
  EXPECT_EQ(RingWord(rr::kEntityBuffer), entities);
}

}  // namespace
}  // namespace game::bridges::testing
