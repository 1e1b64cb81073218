// The group's start with selection: the sequences of every mode, the all-children modes' handle and
// accumulate switch, and the instance limit.
#include <algorithm>
#include <random>

#include "sound_test.h"

namespace game::sound_b_engine {
namespace {

// Each group start goes through the guest routine, and probe children record the block, handle and
// switch they were started with. Positions are indexes into children_, which keeps the children of
// earlier groups until it is cleared, so a test that compares positions for a second group has to
// drop the old ones first.
class GroupSelectTest : public SoundTest {
 protected:
  // Starts the group `times` times with fresh blocks; the positions started, one list per start.
  std::vector<std::vector<int>> Starts(uint32_t group, int times) {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < times; ++i) {
      // A fresh block for each start means that nothing written into one block carries over; only
      // the group's own fields can move the sequence on.
      Call(addr::kSndBSoundGroupStart, {group, FreshBlock()});
      // The answer is 1 even when the mode or a finished shuffle starts no child, so an empty list
      // here is a valid result.
      EXPECT_EQ(Result(), 1u);
      out.push_back(StartedPositions());
    }
    return out;
  }
  // Joining the lists loses the boundaries between starts: a start that played nothing vanishes,
  // and one that played two children looks like two starts.
  static std::vector<int> Flat(const std::vector<std::vector<int>>& starts) {
    std::vector<int> out;
    for (const auto& s : starts) out.insert(out.end(), s.begin(), s.end());
    return out;
  }
};

TEST_F(GroupSelectTest, SequentialCyclesThroughTheChildren) {
  const uint32_t group = NewGroup(2, 3);
  EXPECT_EQ(Flat(Starts(group, 4)), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(U(group + sound_group::kLastStarted), 0u);
}

TEST_F(GroupSelectTest, TimedSequenceLoopsBackOverItsLastChildren) {
  auto& create = FakeAt(bp::kSndBTimedEventCreate).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(40); });
  auto& set_count = FakeAt(bp::kSndBTimedEventSetRemaining);
  uint32_t record = 0;
  // Stands in for the manager's lookup by walking its entry list. The list holds addresses of
  // links inside the records, so kLink is subtracted to reach a record. The answer is 0 when the
  // owner has no timer, and the match stays in record for the checks below.
  FakeAt(bm::kSndBManagerFindEntry).Does([&](PPCContext& c, uint8_t* b) {
    const uint32_t manager = uint32_t(c.r3), owner = uint32_t(c.r4);
    record = 0;
    for (uint32_t l = rex::Load32(b, manager + sound_manager::kEntries); l != 0; l = rex::Load32(b, l + 4)) {
      if (rex::Load32(b, l - timer_record::kLink + timer_record::kOwner) == owner) record = l - timer_record::kLink;
    }
    c.r3 = record;
  });
  struct Case {
    uint8_t loop_back;
    std::vector<int> want;
  };
  // With five children, the step after position 4 goes back by loop_back: 4 - 1 gives 3, so 3 and
  // 4 alternate, and 4 - 4 gives 0. A value of 9 would pass the front, and the sequence restarts
  // at 0.
  const Case cases[] = {{1, {0, 1, 2, 3, 4, 3, 4, 3}}, {4, {0, 1, 2, 3, 4, 0, 1, 2}}, {9, {0, 1, 2, 3, 4, 0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.loop_back));
    const uint32_t group = NewGroup(6, 5);
    rex::Store8(base(), group + sound_group::kLoopBack, c.loop_back);
    SetU(group + sound_group::kWindow, 10);
    // Keeps just the five children of the group made above, so that its first child is position 0
    // in every case.
    children_.erase(children_.begin(), children_.end() - 5);
    // The fakes count across all the cases, so each case compares against the counts at its
    // beginning.
    const size_t created = create.count(), counts = set_count.count();
    EXPECT_EQ(Flat(Starts(group, 8)), c.want);
    // The first start creates the timer and the other seven find it on the list, yet all eight set
    // its remaining time; a window of 10 arrives as 480.
    EXPECT_EQ(create.count(), created + 1);
    EXPECT_EQ(uint32_t(create.calls().back().r4), timer_record::kSequenceKind);
    EXPECT_EQ(set_count.count(), counts + 8);
    EXPECT_EQ(uint32_t(set_count.calls().back().r4), 480u);
    EXPECT_EQ(U(record + timer_record::kOwner), group);
  }
}

TEST_F(GroupSelectTest, ShufflePasses) {
  std::mt19937 rng(7);
  std::vector<int32_t> draws(64);
  // The shift drops one bit of the 32-bit draw, so the scripted value is never negative as an
  // int32_t.
  for (int32_t& d : draws) d = int32_t(rng() >> 1);
  struct Case {
    uint8_t repeat;
    int starts;
  };
  // With three children, 7 starts are one full pass and four starts beyond it, while 9 starts are
  // three full passes.
  for (const Case c : {Case{0, 7}, Case{1, 9}}) {
    SCOPED_TRACE(int(c.repeat));
    ScriptRandom(draws);
    const uint32_t group = NewGroup(5, 3);
    rex::Store8(base(), group + sound_group::kShuffleRepeat, c.repeat);
    const std::vector<uint32_t> order = children_;
    const auto starts = Starts(group, c.starts);
    for (int pass = 0; pass * 3 < c.starts; ++pass) {
      std::vector<uint32_t> started;
      // The upper bound cuts the last pass short: with 7 starts, pass 2 covers start 6 alone.
      for (int i = pass * 3; i < std::min(c.starts, pass * 3 + 3); ++i) {
        if (starts[i].empty()) continue;
        ASSERT_EQ(starts[i].size(), 1u);
        started.push_back(order[size_t(starts[i][0])]);
      }
      if (c.repeat == 0 && pass > 0) {
        EXPECT_TRUE(started.empty()) << "a finished pass without repeat starts nothing";
        continue;
      }
      // The order within a pass is random, so both lists are sorted and compared as sets; a child
      // started twice or left out makes them differ.
      std::sort(started.begin(), started.end());
      std::vector<uint32_t> all = order;
      std::sort(all.begin(), all.end());
      EXPECT_EQ(started, all) << "pass " << pass << " starts every child once";
    }
    if (c.repeat == 0) {
      EXPECT_EQ(rex::Load16(base(), group + sound_group::kShuffleRemaining), sound_group::kShuffleDone);
    }
    children_.clear();
  }
}

TEST_F(GroupSelectTest, RandomWithoutRepeatNeverRepeats) {
  std::mt19937 rng(101);
  std::vector<int32_t> draws(10000);
  for (int32_t& d : draws) d = int32_t(rng() >> 1);
  ScriptRandom(draws);
  const uint32_t group = NewGroup(3, 4);
  const std::vector<int> seq = Flat(Starts(group, 10000));
  ASSERT_EQ(seq.size(), 10000u);
  std::vector<int> seen(4, 0);
  for (size_t i = 0; i < seq.size(); ++i) {
    ++seen[size_t(seq[i])];
    if (i > 0) {
      ASSERT_NE(seq[i], seq[i - 1]) << "start " << i;
    }
  }
  // An even spread would be 2500 starts for each of the four children; the bound leaves room for
  // chance but catches a child that is rarely picked.
  for (const int s : seen) EXPECT_GT(s, 2000);
  // Two children alternate after the first pick, drawing nothing more.
  ScriptRandom({5});
  children_.clear();
  const uint32_t pair = NewGroup(3, 2);
  // The single draw gives 5 % 2 = 1 as the first pick, and after that the ban on repeats leaves
  // one choice each time.
  EXPECT_EQ(Flat(Starts(pair, 5)), (std::vector<int>{1, 0, 1, 0, 1}));
  EXPECT_EQ(random_limits().size(), 1u);
}

TEST_F(GroupSelectTest, RandomTakesTheSignedRemainder) {
  ScriptRandom({5, 9, 7});
  const uint32_t group = NewGroup(1, 3);
  // The draws map to 5 % 3 = 2, 9 % 3 = 0 and 7 % 3 = 1.
  EXPECT_EQ(Flat(Starts(group, 3)), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(U(group + sound_group::kCurrent), 1u);
  EXPECT_EQ(U(group + sound_group::kLastStarted), 1u);
}

TEST_F(GroupSelectTest, ModeAboveSixStartsNothingAndEmptyOrRefusedGroupsAnswerZero) {
  const uint32_t group = NewGroup(7, 2);
  // Starts also checks for the answer 1, so an unknown mode counts as a successful start, unlike
  // the empty and refused groups below.
  EXPECT_EQ(Flat(Starts(group, 2)), std::vector<int>{});
  const uint32_t empty = NewGroup(2, 0);
  Call(addr::kSndBSoundGroupStart, {empty, FreshBlock()});
  EXPECT_EQ(Result(), 0u);
  const uint32_t refused = NewGroup(2, 2), block = FreshBlock();
  SetU(block + param_roles::kGateAMode, 1);  // gate A closed (level 0.0)
  Call(addr::kSndBSoundGroupStart, {refused, block});
  EXPECT_EQ(Result(), 0u);
  EXPECT_TRUE(StartedPositions().empty());
}

TEST_F(GroupSelectTest, AllChildrenModesTakeAndGiveBackOneHandle) {
  auto& take = FakeAt(addr::kSndBOutputGroupAcquireHandle).Returns(0x5100);
  auto& give = FakeAt(addr::kSndBOutputGroupReleaseHandle).Returns(1);
  struct Case {
    uint32_t mode;
    uint8_t accumulate;
  };
  for (const Case c : {Case{0, 0}, Case{4, 1}}) {
    SCOPED_TRACE(c.mode);
    children_.clear();
    const uint32_t group = NewGroup(c.mode, 3);
    const size_t took = take.count(), gave = give.count();
    const uint32_t block = FreshBlock();
    rex::Store8(base(), block + param_roles::kAccumulateSwitch, 1);  // the caller's switch is cleared first
    Call(addr::kSndBSoundGroupStart, {group, block});
    EXPECT_EQ(Result(), 1u);
    ASSERT_EQ(probe_starts_.size(), 3u);
    for (const ProbeStart& s : probe_starts_) {
      // The children are handed the group's own working block, not the caller's, and all three
      // share the one handle.
      EXPECT_EQ(s.block, group + sound::kWorking);
      EXPECT_EQ(s.accumulate, c.accumulate);
      EXPECT_EQ(s.handle, 0x5100u);
    }
    EXPECT_EQ(StartedPositions(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(take.count(), took + 1);
    EXPECT_EQ(uint32_t(take.calls().back().r3), kOutputGroup);
    ASSERT_EQ(give.count(), gave + 1);
    EXPECT_EQ(uint32_t(give.calls().back().r4), 0x5100u);
    // A block that already has a handle takes none and gives none back.
    const uint32_t held = FreshBlock();
    SetU(held + param_roles::kGroupHandle, 0x5200);
    Call(addr::kSndBSoundGroupStart, {group, held});
    EXPECT_EQ(take.count(), took + 1);
    EXPECT_EQ(give.count(), gave + 1);
    EXPECT_EQ(probe_starts_.back().handle, 0x5200u);
    // The start with the held handle left its probe records unread; they must go before the next
    // case counts exactly three.
    probe_starts_.clear();
  }
  // No handle: a notice, and the children start all the same.
  take.Returns(0);
  children_.clear();
  const uint32_t group = NewGroup(0, 2);
  ClearNotices();
  Call(addr::kSndBSoundGroupStart, {group, FreshBlock()});
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgGroupHandleFailed});
  EXPECT_EQ(StartedPositions(), (std::vector<int>{0, 1}));
}

TEST_F(GroupSelectTest, InstanceLimitMovesTheLastRecordsVoicesBeforeTheThird) {
  auto& four = FakeAt(bp::kSndBInstanceSetStopByKey);
  const uint32_t group = NewGroup(2, 3);
  rex::Store8(base(), group + sound_group::kInstanceLimit, 2);
  size_t instances_at_four = 0;
  // The count is captured during the call, because once the start returns it would read 3 and
  // could not show the order.
  four.Does([&](PPCContext&, uint8_t*) { instances_at_four = U(group + sound_group::kInstances + 8); });
  Starts(group, 2);
  EXPECT_EQ(four.count(), 0u);
  EXPECT_EQ(U(group + sound_group::kInstances + 8), 2u);
  // Read before the third start, which adds a record to this list.
  const uint32_t last = U(group + sound_group::kInstances + 4) - unit_binding::kLink;
  Starts(group, 1);
  ASSERT_EQ(four.count(), 1u);
  EXPECT_EQ(instances_at_four, 2u);  // before the third record
  EXPECT_EQ(uint32_t(four.calls()[0].r3), kVoiceSet);
  EXPECT_EQ(uint32_t(four.calls()[0].r4), 1u);
  EXPECT_EQ(uint32_t(four.calls()[0].r5), U(last + unit_binding::kSecondKey));
  EXPECT_EQ(U(group + sound_group::kInstances + 8), 3u);
  for (const uint32_t r : ListRecords(group + sound_group::kInstances, unit_binding::kLink)) {
    EXPECT_EQ(U(r + unit_binding::kUnitId), 7u);
    EXPECT_EQ(U(r + unit_binding::kSecondKey), 700u);  // the unit's play key
  }
  // Modes 0 and 4 never enforce.
  SetU(group + sound_group::kMode, 4);
  // The list now holds three records against a limit of 2, so it is the mode alone that keeps this
  // direct call from stopping voices.
  Call(addr::kSndBSoundGroupEnforceLimit, {group, kVoiceSet, 3});
  EXPECT_EQ(four.count(), 1u);
}

}  // namespace
}  // namespace game::sound_b_engine
