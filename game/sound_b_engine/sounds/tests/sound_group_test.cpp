// The group's operations over its children: queries, start-or-update by class, bindings with the
// instance list, and teardown.
#include "sound_test.h"

namespace game::sound_b_engine {
namespace {

// Checks a group of two child sounds whose class slots lead to fakes. The value and active queries
// are answered from words that a test writes into the children, while updates, teardowns and
// applies are recorded so that their arguments can be compared. For value and active the group
// combines the children's answers with that of its own inner controller. State builds up within a
// test: call counts, bindings and the mode carry over from one group call to the next.
constexpr uint32_t kChildActive = kSoundTestWindow + 0x60;
constexpr uint32_t kChildValue = kSoundTestWindow + 0x64;
constexpr uint32_t kChildUpdate = kSoundTestWindow + 0x68;
constexpr uint32_t kChildTeardown = kSoundTestWindow + 0x6C;
constexpr uint32_t kChildApply = kSoundTestWindow + 0x70;
// Where a scripted child keeps its answers.
constexpr uint32_t kAnswerActive = sound::kSize, kAnswerValue = sound::kSize + 4;

class SoundGroupTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // r3 is the child itself, so the two children can answer differently. The answers lie right
    // behind the sound, so a child's block must be at least 8 bytes longer than sound::kSize.
    FakeAt(kChildActive).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r3) + kAnswerActive); });
    FakeAt(kChildValue).Does([](PPCContext& c, uint8_t* b) { c.f1 = rex::LoadF32(b, uint32_t(c.r3) + kAnswerValue); });
    updates_ = &FakeAt(kChildUpdate).Does([](PPCContext& c, uint8_t*) { c.r3 = 0; });
    teardowns_ = &FakeAt(kChildTeardown);
    applies_ = &FakeAt(kChildApply);
    probe_class_ = NewClass({{sound::kSlotStart, kProbeStart}, {sound::kSlotTeardown, kChildTeardown},
                             {sound::kSlotStartOrUpdate, kChildUpdate}, {sound::kSlotIsActive, kChildActive},
                             {sound::kSlotGetValue, kChildValue}, {sound::kSlotApply, kChildApply}});
    group_ = NewGroup(2, 2);
    // StartOrUpdateByClass needs this owner: acquiring 7, 70 there is what makes the group bound.
    SetU(group_ + sound::kWorking + param_roles::kOwnerUnit, unit_);
  }
  rex::testing::Fake *updates_ = nullptr, *teardowns_ = nullptr, *applies_ = nullptr;
  uint32_t group_ = 0;
};

TEST_F(SoundGroupTest, ValueIsTheProductOrTheSum) {
  // The last argument selects the rule: 0 gives 0.5 * 0.5 * 2.0 = 0.5, and 1 gives 0.5 + 0.5 + 2.0
  // = 3.0. The inner value takes part in both.
  inner_value_ = 0.5;
  SetF(children_[0] + kAnswerValue, 0.5f);
  SetF(children_[1] + kAnswerValue, 2.0f);
  Call(addr::kSndBSoundGroupGetValue, {group_, 3, 0});
  EXPECT_EQ(float(ctx.f1), 0.5f);
  Call(addr::kSndBSoundGroupGetValue, {group_, 3, 1});
  EXPECT_EQ(float(ctx.f1), 3.0f);
}

TEST_F(SoundGroupTest, ActiveWhenAnyChildAnswersExactlyOne) {
  struct Case {
    uint32_t inner, first, second, want;
  };
  // A nonzero inner answer comes back as it is, so 2 gives 2. A child counts only when it answers
  // 1: with 0, 2, 2 the result is 0.
  for (const Case c : {Case{0, 0, 1, 1}, Case{0, 2, 0, 0}, Case{1, 0, 0, 1}, Case{2, 0, 0, 2}, Case{0, 2, 2, 0}}) {
    inner_active_ = c.inner;
    SetU(children_[0] + kAnswerActive, c.first);
    SetU(children_[1] + kAnswerActive, c.second);
    Call(addr::kSndBSoundGroupIsActive, {group_, 5});
    EXPECT_EQ(Result(), c.want) << c.inner << " " << c.first << " " << c.second;
  }
}

TEST_F(SoundGroupTest, SelectedAnswersFollowTheLastStartedChild) {
  const uint32_t out = Alloc(8);
  // Selecting mode before any start: (0, 1) and 0.
  LayWords(out, {9, 9});
  Call(addr::kSndBSoundGroupSelectedPair, {group_, out, out + 4});
  EXPECT_EQ(U(out), 0u);
  EXPECT_EQ(U(out + 4), 1u);
  // Past the list's end: nothing written.
  SetU(group_ + sound_group::kLastStarted, 5);
  // Lays the 9s again because the call before has overwritten them. Index 5 is past the two
  // children, and a 9 still in place shows that nothing was written.
  LayWords(out, {9, 9});
  Call(addr::kSndBSoundGroupSelectedPair, {group_, out, out + 4});
  EXPECT_EQ(U(out), 9u);
  Call(addr::kSndBSoundGroupSelectedValue, {group_});
  EXPECT_EQ(Result(), 0u);
  // Mode above 6: nothing written.
  SetU(group_ + sound_group::kMode, 9);
  Call(addr::kSndBSoundGroupSelectedPair, {group_, out, out + 4});
  EXPECT_EQ(U(out), 9u);
  Call(addr::kSndBSoundGroupIsSimultaneous, {group_});
  EXPECT_EQ(Result(), 0u);
  SetU(group_ + sound_group::kMode, 4);
  Call(addr::kSndBSoundGroupIsSimultaneous, {group_});
  EXPECT_EQ(Result(), 1u);
  // Both fields get values that differ from the reset ones, so the checks can see the reset
  // happen.
  SetU(group_ + sound_group::kCurrent, 3);
  rex::Store16(base(), group_ + sound_group::kShuffleRemaining, 2);
  Call(addr::kSndBSoundGroupResetSelection, {group_});
  EXPECT_EQ(U(group_ + sound_group::kCurrent), 0xFFFFFFFFu);
  EXPECT_EQ(rex::Load16(base(), group_ + sound_group::kShuffleRemaining), 0);
}

// Start-or-update by class: 0 updates every child, 1 bound updates (mode 4 with the switch), 1 not
// bound starts with selection, 2 applies.
TEST_F(SoundGroupTest, StartOrUpdateByClass) {
  // Mode and level choose the class: mode 0 gives class 0, mode 1 with level 0.5 gives class 1,
  // and mode 1 with level 0.0 gives class 2. The switch starts at 1 here, so the 0 found later in
  // the working block does not come from the caller.
  const auto block = [&](uint32_t b_mode, float b_level) {
    const uint32_t b = FreshBlock();
    SetU(b + param_roles::kGateBMode, b_mode);
    SetF(b + param_roles::kGateBLevel, b_level);
    rex::Store8(base(), b + param_roles::kAccumulateSwitch, 1);
    return b;
  };
  Call(addr::kSndBSoundGroupStartOrUpdate, {group_, block(0, 0.0f), 6});
  EXPECT_EQ(Result(), 0u);
  ASSERT_EQ(updates_->count(), 2u);
  // An update passes the group's working block to the children; the apply of class 2 passes the
  // caller's block instead.
  EXPECT_EQ(uint32_t(updates_->calls()[0].r4), group_ + sound::kWorking);
  EXPECT_EQ(uint32_t(updates_->calls()[0].r5), 6u);
  EXPECT_EQ(rex::Load8(base(), group_ + sound::kWorking + param_roles::kAccumulateSwitch), 0);
  // Class 1, not bound: the group's own start (sequential: child 0).
  Call(addr::kSndBSoundGroupStartOrUpdate, {group_, block(1, 0.5f), 6});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(StartedPositions(), std::vector<int>{0});
  // Class 1, bound, mode 4: every child updated with the switch set.
  Call(addr::kSndBSoundAcquire, {group_, 7, 70, 0});
  SetU(group_ + sound_group::kMode, 4);
  uint8_t switch_seen = 0;
  // Reads the switch while the call runs. The second child overwrites what the first one left in
  // switch_seen.
  updates_->Does([&](PPCContext& c, uint8_t* b) { switch_seen = rex::Load8(b, uint32_t(c.r4) + param_roles::kAccumulateSwitch); });
  Call(addr::kSndBSoundGroupStartOrUpdate, {group_, block(1, 0.5f), 6});
  EXPECT_EQ(Result(), 1u);
  // Two updates from the class 0 call and two from this one; the start in between added none.
  EXPECT_EQ(updates_->count(), 4u);
  EXPECT_EQ(switch_seen, 1);
  // Class 2: applied to every child with the caller's block.
  const uint32_t silent = block(1, 0.0f);
  Call(addr::kSndBSoundGroupStartOrUpdate, {group_, silent, 6});
  EXPECT_EQ(Result(), 2u);
  ASSERT_EQ(applies_->count(), 2u);
  EXPECT_EQ(uint32_t(applies_->calls()[1].r4), silent);
}

TEST_F(SoundGroupTest, InstanceRecordsCountWithAcquireAndRelease) {
  rex::Store8(base(), group_ + sound_group::kInstanceLimit, 4);
  Call(addr::kSndBSoundGroupStart, {group_, FreshBlock()});
  Call(addr::kSndBSoundGroupStart, {group_, FreshBlock()});
  const auto instances = ListRecords(group_ + sound_group::kInstances, unit_binding::kLink);
  ASSERT_EQ(instances.size(), 2u);
  SetU(instances[1] + unit_binding::kSecondKey, 800);  // tell the two apart
  // One acquire touches both lists: 800 picks the instance by its second key, while 7 and 70 make
  // an ordinary binding.
  Call(addr::kSndBSoundGroupAcquire, {group_, 7, 70, 800});
  EXPECT_EQ(U(instances[1] + unit_binding::kUseCount), 1u);
  EXPECT_EQ(U(instances[0] + unit_binding::kUseCount), 0u);
  EXPECT_EQ(ListRecords(group_ + sound::kBindings, unit_binding::kLink).size(), 1u);
  Call(addr::kSndBSoundGroupRelease, {group_, 7, 70, 800});
  // The released instance falls from 1 to 0 and leaves the list. The other also has a count of 0
  // but stays, since no release reached it.
  EXPECT_EQ(ListRecords(group_ + sound_group::kInstances, unit_binding::kLink), std::vector<uint32_t>{instances[0]});
  EXPECT_TRUE(ListRecords(group_ + sound::kBindings, unit_binding::kLink).empty());
}

TEST_F(SoundGroupTest, TeardownUnlinksEveryChildThenReleasesItsOwn) {
  auto& drop = FakeAt(bm::kSndBManagerRemoveEntryOfUnit);
  // Taken before the acquire, so a lower number at the end means that blocks the group already
  // owned were freed too, not just the new binding record.
  const size_t live = live_blocks().size();
  Call(addr::kSndBSoundAcquire, {group_, 7, 70, 0});
  Call(addr::kSndBSoundGroupTeardown, {group_});
  EXPECT_EQ(teardowns_->count(), 2u);
  EXPECT_TRUE(ListRecords(group_ + sound_group::kChildren, sound::kGroupLink).empty());
  EXPECT_EQ(U(children_[0] + sound::kGroupLink), 0u);
  ASSERT_EQ(drop.count(), 1u);
  EXPECT_EQ(uint32_t(drop.calls()[0].r3), manager_);
  EXPECT_EQ(uint32_t(drop.calls()[0].r4), group_);
  EXPECT_EQ(U(group_ + sound::kInner), 0u);
  EXPECT_LT(live_blocks().size(), live);  // the inner controller went back
}

}  // namespace
}  // namespace game::sound_b_engine
