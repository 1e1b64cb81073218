// The rewind's queries, step requests, and the arithmetic of opening and settling a browse.

#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "rewind_test.h"

namespace game::bridges::testing {
namespace {

// Drives a browse through the rewind ring: whether it may open, how step requests move the
// distance from the newest slot, and what closing it does to position, count and allowance.
// Requests set flags that the frame routines carry out, so a step takes a request and then a
// frame. Closing at distance 0 puts the ring back as it was, while closing further back drops the
// newer slots and uses up a rewind. The ring's positions run from 0 to 119 and wrap.
class RewindBrowseTest : public RewindTest {};

TEST_F(RewindBrowseTest, Phase22ReadyNeedsPhaseModeNoHoldAndAnAllowance) {
  const struct {
    const char* name;
    uint8_t phase;
    uint32_t mode_is_zero, hold;
    uint8_t allowance;
    uint32_t ready;
    // How often the mode routine is called: not at all outside phase 22, and once in it even when
    // the hold or the allowance refuses.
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
    SetStateByte(rewind_state::kAllowance, c.allowance);
    mode_is_zero_->Returns(c.mode_is_zero);
    // The fake's count runs on across cases, so the difference is compared.
    const size_t asked = mode_is_zero_->count();
    EXPECT_EQ(Run(addr::kBridgeTestPhase22Ready), c.ready);
    EXPECT_EQ(mode_is_zero_->count() - asked, c.mode_asked);
  }
}

TEST_F(RewindBrowseTest, AvailableWhenReadyWithACompletedSlot) {
  // Phase, mode and allowance stay as the fixture has them; a count of 0, meaning no completed
  // slot, is enough to refuse.
  SetRingWord(rewind_ring::kCount, 0);
  EXPECT_EQ(Run(addr::kRewindAvailable), 0u);
  SetRingWord(rewind_ring::kCount, 1);
  EXPECT_EQ(Run(addr::kRewindAvailable), 1u);
  SetStateByte(rewind_state::kAllowance, 0);
  EXPECT_EQ(Run(addr::kRewindAvailable), 0u);
}

TEST_F(RewindBrowseTest, AllowanceQueries) {
  const struct {
    uint8_t allowance;
    // The number shown drops by one as soon as the distance is not 0, however far back: 5 at
    // distance 2 shows 4. It does not go below 0, and from 20 up the allowance is unlimited and
    // shown unchanged.
    uint32_t distance, shown, unlimited;
  } cases[] = {{0, 0, 0, 0},  {0, 3, 0, 0},    {1, 1, 0, 0},    {5, 0, 5, 0},     {5, 2, 4, 0},
               {19, 1, 18, 0}, {20, 0, 20, 1}, {20, 4, 20, 1}, {255, 4, 255, 1}};
  for (auto c : cases) {
    SetStateByte(rewind_state::kAllowance, c.allowance);
    SetRingWord(rewind_ring::kDistance, c.distance);
    EXPECT_EQ(Run(addr::kRewindAllowanceShown), c.shown) << int(c.allowance) << " at " << c.distance;
    EXPECT_EQ(Run(addr::kRewindUnlimited), c.unlimited) << int(c.allowance);
  }
}

TEST_F(RewindBrowseTest, AtLatestAtDistanceZeroOrSteppingToIt) {
  const struct {
    uint32_t distance;
    uint8_t forward;
    // A pending forward step counts as done, so distance 1 with it is already the latest, while
    // distance 2 is not.
    uint32_t latest;
  } cases[] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}, {2, 1, 0}};
  for (auto c : cases) {
    SetRingWord(rewind_ring::kDistance, c.distance);
    SetStateByte(rewind_state::kStepForward, c.forward);
    EXPECT_EQ(Run(addr::kRewindAtLatest), c.latest) << c.distance << " " << int(c.forward);
  }
}

TEST_F(RewindBrowseTest, StepRequestsWithinTheCompletedSlots) {
  SetRingWord(rewind_ring::kCount, 3);
  EXPECT_EQ(Run(addr::kRewindRequestStepBack), 0u) << "outside a browse";
  EXPECT_EQ(Run(addr::kRewindIsBrowsing), 0u);
  // Equal positions mean no advance to undo, so opening the browse leaves the count at 3 and three
  // steps back are possible.
  SetRingWord(rewind_ring::kPosition, 40);
  SetRingWord(rewind_ring::kLastPosition, 40);
  Call(addr::kRewindBrowseBegin);
  EXPECT_EQ(Run(addr::kRewindIsBrowsing), 1u);
  EXPECT_EQ(Run(addr::kRewindRequestStepForward), 0u) << "already at the newest";
  for (uint32_t d = 1; d <= 3; ++d) {
    EXPECT_EQ(Run(addr::kRewindRequestStepBack), 1u);
    // Returns 1 for the step back already waiting; the forward request itself is not recorded.
    EXPECT_EQ(Run(addr::kRewindRequestStepForward), 1u) << "pending";
    EXPECT_EQ(StateByte(rewind_state::kStepForward), 0) << "a request while one is pending changes nothing";
    Call(addr::kRewindFrameBegin);
    Call(addr::kRewindFrameEnd);
    EXPECT_EQ(RingWord(rewind_ring::kDistance), d);
    EXPECT_EQ(StateByte(rewind_state::kStepBack), 0);
  }
  EXPECT_EQ(Run(addr::kRewindRequestStepBack), 0u) << "at the oldest";
  EXPECT_EQ(Run(addr::kRewindRequestStepForward), 1u);
  Call(addr::kRewindFrameBegin);
  // Read before FrameEnd has run: it is FrameBegin that moves the distance.
  EXPECT_EQ(RingWord(rewind_ring::kDistance), 2u);
}

TEST_F(RewindBrowseTest, BeginStepsBackAfterAnAdvanceAndEndingAtTheNewestUndoesIt) {
  const struct {
    const char* name;
    uint32_t last, position, count;
    bool steps;
    // Opening goes back one slot when position and last position differ. After the wrap, position
    // 0 with last 119 becomes 119 and the count drops from 119 to 118; closing at distance 0
    // restores 0 and 119.
    uint32_t begun_position;
  } cases[] = {
      {"no advance", 40, 40, 30, false, 40},
      {"after an advance", 40, 41, 30, true, 40},
      {"after the wrap from 119", 119, 0, 119, true, 119},
      {"after emptying", 0, 0, 0, false, 0},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    SetRingWord(rewind_ring::kLastPosition, c.last);
    SetRingWord(rewind_ring::kPosition, c.position);
    SetRingWord(rewind_ring::kCount, c.count);
    SetRingWord(rewind_ring::kDistance, 0);
    // A leftover request, which opening the browse has to drop.
    SetStateByte(rewind_state::kStepBack, 1);
    Call(addr::kRewindBrowseBegin);
    EXPECT_EQ(StateByte(rewind_state::kBrowsing), 1);
    EXPECT_EQ(StateByte(rewind_state::kStepBack), 0);
    EXPECT_EQ(rex::Load8(base(), addr::kRewindRing + rewind_ring::kSteppedBack), c.steps ? 1 : 0);
    EXPECT_EQ(RingWord(rewind_ring::kPosition), c.begun_position);
    EXPECT_EQ(RingWord(rewind_ring::kCount), c.count - (c.steps ? 1 : 0));
    Call(addr::kRewindBrowseEnd);
    EXPECT_EQ(StateByte(rewind_state::kBrowsing), 0);
    EXPECT_EQ(RingWord(rewind_ring::kPosition), c.position);
    EXPECT_EQ(RingWord(rewind_ring::kCount), c.count);
    EXPECT_EQ(rex::Load8(base(), addr::kRewindRing + rewind_ring::kSteppedBack), 0);
    EXPECT_EQ(StateByte(rewind_state::kAllowance), 5) << "returning to the present uses no rewind";
  }
}

TEST_F(RewindBrowseTest, CommitMakesTheChosenSlotTheNewest) {
  // Position and count both go back by the distance less one, the position modulo 120. From
  // position 2 and count 119, distance 5 gives 2 - 4 = -2, so 118, and count 115. The allowance
  // falls by one, except that 0 stays 0 and 20 is unlimited.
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
    SetStateByte(rewind_state::kBrowsing, 1);
    SetStateByte(rewind_state::kAllowance, c.allowance);
    SetRingWord(rewind_ring::kPosition, c.position);
    // Matches no row's answer, so the check below shows that it is overwritten with the settled
    // position.
    SetRingWord(rewind_ring::kLastPosition, 77);
    SetRingWord(rewind_ring::kCount, c.count);
    SetRingWord(rewind_ring::kDistance, c.distance);
    rex::Store8(base(), addr::kRewindRing + rewind_ring::kSteppedBack, 1);
    Call(addr::kRewindBrowseEnd);
    EXPECT_EQ(RingWord(rewind_ring::kPosition), c.settled_position);
    EXPECT_EQ(RingWord(rewind_ring::kLastPosition), c.settled_position);
    EXPECT_EQ(RingWord(rewind_ring::kCount), c.settled_count);
    EXPECT_EQ(RingWord(rewind_ring::kDistance), 0u);
    EXPECT_EQ(rex::Load8(base(), addr::kRewindRing + rewind_ring::kSteppedBack), 0);
    EXPECT_EQ(StateByte(rewind_state::kAllowance), c.allowance_after);
  }
  // Settling returns 0 when it had a distance to apply. That call leaves the distance at 0, so the
  // second finds nothing to do and returns 1.
  SetRingWord(rewind_ring::kDistance, 4);
  EXPECT_EQ(Run(addr::kRewindRingSettle, {addr::kRewindRing}), 0u);
  EXPECT_EQ(Run(addr::kRewindRingSettle, {addr::kRewindRing}), 1u);
}

TEST_F(RewindBrowseTest, ClearEmptiesTheRingAndDropsStepsButKeepsTheBrowse) {
  RingSetup(2, 3);
  const uint32_t entities = RingWord(rewind_ring::kEntityBuffer);
  SetStateByte(rewind_state::kBrowsing, 1);
  SetStateByte(rewind_state::kAdvance, 1);
  SetStateByte(rewind_state::kStepBack, 1);
  SetStateByte(rewind_state::kStepForward, 1);
  rex::Store8(base(), addr::kRewindRing + rewind_ring::kSteppedBack, 1);
  // Nonzero everywhere, so that the zeros checked afterwards must come from the clear.
  for (uint32_t f : {rewind_ring::kLastPosition, rewind_ring::kPosition, rewind_ring::kCount, rewind_ring::kDistance}) SetRingWord(f, 9);
  Call(addr::kRewindRingClear);
  for (uint32_t f : {rewind_ring::kLastPosition, rewind_ring::kPosition, rewind_ring::kCount, rewind_ring::kDistance}) EXPECT_EQ(RingWord(f), 0u) << f;
  EXPECT_EQ(rex::Load8(base(), addr::kRewindRing + rewind_ring::kSteppedBack), 0);
  EXPECT_EQ(StateByte(rewind_state::kStepBack), 0);
  EXPECT_EQ(StateByte(rewind_state::kStepForward), 0);
  EXPECT_EQ(StateByte(rewind_state::kBrowsing), 1);
  EXPECT_EQ(StateByte(rewind_state::kAdvance), 1);
  // The entity count and buffer from RingSetup outlive a clear, so the ring can be filled again
  // without another setup.
  EXPECT_EQ(RingWord(rewind_ring::kEntityCount), 2u);
  EXPECT_EQ(RingWord(rewind_ring::kEntityBuffer), entities);
}

}  // namespace
}  // namespace game::bridges::testing
