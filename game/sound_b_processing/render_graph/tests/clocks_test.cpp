/*
 * Drives a clock set through creation, advancing, reading and release, then checks guest memory
 * and the reported notices. A set keeps its clocks on a linked list, and its time is the count of
 * the first clock, or zero when the list is empty. The tests find that clock by reading the list
 * head directly. Each test creates its own sets.
 */
#include <cstdint>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::sound_b_processing {
namespace {

class ClockSetTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
  }
  uint32_t Create() {
    Call(addr::kSndBClockSetCreate, {allocator()});
    return uint32_t(Result());
  }
  uint64_t Time(uint32_t set) {
    Call(addr::kSndBClockSetTime, {set});
    return Result();
  }
  // Adds a second clock at the tail of the set.
  uint32_t AddClock(uint32_t set) {
    Call(addr::kSndBClockCreate, {allocator()});
    const uint32_t clock = uint32_t(Result());
    // The list links nodes embedded in the clocks, so both arguments are addresses inside the
    // objects, not the objects themselves.
    Call(addr::kSndBListAppend2, {set + clock_set::kList, clock + sample_clock::kLink});
    return clock;
  }
  uint64_t Count(uint32_t clock) { return rex::Load64(base(), clock + sample_clock::kCount); }
};

TEST_F(ClockSetTest, ASetStartsWithOneClockAtZero) {
  const uint32_t set = Create();
  ASSERT_NE(set, 0u);
  EXPECT_EQ(rex::Load32(base(), set + clock_set::kClass), addr::kSndBClockSetClass);
  EXPECT_EQ(rex::Load32(base(), set + clock_set::kAllocator), allocator());
  EXPECT_EQ(rex::Load32(base(), set + clock_set::kList + list::kCount), 1u);
  // The list head points at the link inside the clock, so the link's offset is subtracted to get
  // the clock's own address.
  const uint32_t clock = rex::Load32(base(), set + clock_set::kList + list::kFirst) - sample_clock::kLink;
  EXPECT_EQ(rex::Load32(base(), clock + sample_clock::kClass), addr::kSndBClockClass);
  EXPECT_EQ(live_blocks().count(clock), 1u);
  EXPECT_EQ(live_blocks().count(set), 1u);
  EXPECT_EQ(Time(set), 0u);
}

// Every clock moves by the signed low word of the delta; counts wrap without saturating.
TEST_F(ClockSetTest, AdvanceMovesEveryClockBySignedDeltaAndWraps) {
  struct Case {
    uint64_t start;
    uint64_t r4;
    uint64_t want;
  };
  const Case cases[] = {
      {0, 128, 128},
      {100, 0xFFFFFFFFu, 99},                              // -1
      {100, 0xABCD0000FFFFFFFFull, 99},                    // only the low word counts
      {0, 0xFFFFFFFFu, ~0ull},                             // below zero wraps
      {0x7FFFFFFFFFFFFFF0ull, 32, 0x8000000000000010ull},  // past 2^63 into the negative range
      {~0ull, 1, 0},
  };
  const uint32_t set = Create();
  const uint32_t first = rex::Load32(base(), set + clock_set::kList + list::kFirst) - sample_clock::kLink;
  const uint32_t second = AddClock(set);
  for (const Case& c : cases) {
    rex::Store64(base(), first + sample_clock::kCount, c.start);
    // The 5-count lead tells the clocks apart, so Time must match the first one. The lead wraps
    // too: in the last case the second clock starts at 4 and ends at 5.
    rex::Store64(base(), second + sample_clock::kCount, c.start + 5);
    Call(addr::kSndBClockSetAdvance, {set, c.r4});
    EXPECT_EQ(Count(first), c.want) << c.start << " + " << c.r4;
    EXPECT_EQ(Count(second), c.want + 5) << c.start << " + " << c.r4;
    EXPECT_EQ(Time(set), c.want);
  }
}

TEST_F(ClockSetTest, ReleaseDeletesEveryClockWithTheFlagsGivenThenTheSet) {
  const uint32_t set = Create();
  AddClock(set);
  Call(addr::kSndBClockSetRelease, {set, 1});
  // This check must come before the flags 0 part, which leaves a clock allocated.
  ExpectNoLeaks();

  // With flags 0 the clocks stay allocated (their destructor only restores the class) and the set goes.
  const uint32_t kept_set = Create();
  // Read before the release, because the set that holds the list head is freed by it.
  const uint32_t clock = rex::Load32(base(), kept_set + clock_set::kList + list::kFirst) - sample_clock::kLink;
  Call(addr::kSndBClockSetRelease, {kept_set, 0});
  EXPECT_EQ(live_blocks().count(kept_set), 0u);
  ASSERT_EQ(live_blocks().count(clock), 1u);
  // Both links are zero, so the surviving clock no longer points into the freed set.
  EXPECT_EQ(rex::Load32(base(), clock + sample_clock::kLink + list::kNodePrevious), 0u);
  EXPECT_EQ(rex::Load32(base(), clock + sample_clock::kLink + list::kNodeNext), 0u);
  EXPECT_TRUE(notices().empty());
}

TEST_F(ClockSetTest, OutOfMemoryReportsAndAnEmptySetReadsTimeZero) {
  FailNthAllocation(1);
  EXPECT_EQ(Create(), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, addr::kMsgClockSetNoMemory);
  EXPECT_EQ(int32_t(notices()[0].words.at(0)), -3);

  ClearNotices();
  // The count starts afresh here: allocation 1 is the set and succeeds, allocation 2 fails, and
  // creation still returns a set, with an empty list.
  FailNthAllocation(2);  // the clock
  const uint32_t set = Create();
  ASSERT_NE(set, 0u);
  // Compares the whole notice list, hence the clearing above.
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgClockNoMemory});
  EXPECT_EQ(rex::Load32(base(), set + clock_set::kList + list::kCount), 0u);
  EXPECT_EQ(Time(set), 0u);
  Call(addr::kSndBClockSetAdvance, {set, 7});  // nothing to move
  Call(addr::kSndBClockSetRelease, {set, 1});
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
