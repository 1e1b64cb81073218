// Timed events and the manager clock.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Runs the guest's timed event and manager clock routines by address and checks the returned value
// together with the words left in guest memory. Each test creates its object through the kit's
// allocator, drives it with Call and Result, and then deletes it and expects no leaks. The
// out-of-memory test instead makes the allocation fail and reads the notice. Objects carry state
// from one call to the next, so the order of calls inside a test is part of what it checks.
class TimedEventTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
  }
  // Takes the low word of the result as signed, so an overdue count compares as -1 and not as
  // 0xFFFFFFFF.
  int32_t Advance(uint32_t e, uint64_t now) {
    Call(addr::kSndBTimedEventAdvance, {e, now});
    return int32_t(uint32_t(Result()));
  }
  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
};

TEST_F(TimedEventTest, CreationLaysTheRecord) {
  Call(addr::kSndBTimedEventCreate, {allocator(), 2});
  const uint32_t e = uint32_t(Result());
  ASSERT_NE(e, 0u);
  EXPECT_EQ(Word(e + timed_event::kClass), addr::kSndBTimedEventClass);
  EXPECT_EQ(Word(e + timed_event::kKind), 2u);
  for (uint32_t off : {4u, 8u, 12u, 16u, 24u, 28u, 32u, 36u}) EXPECT_EQ(Word(e + off), 0u) << off;
  // Release through slot 0 deletes it through slot 1 with flags 1.
  Call(addr::kSndBReleaseViaSlot1, {e});
  ExpectNoLeaks();
  Call(addr::kSndBReleaseViaSlot1, {0});  // nothing to release
}

TEST_F(TimedEventTest, CountsFallWithTheClock) {
  Call(addr::kSndBTimedEventCreate, {allocator(), 1});
  const uint32_t e = uint32_t(Result());
  Call(addr::kSndBTimedEventAdd, {e, 100});
  EXPECT_EQ(Result(), 100u);
  // The rows form one sequence, each starting from the count and time the row before left. From
  // 1060 to 1101 the count goes 40 - 41 = -1; from 1101 back to 0 it goes -1 + 1101 = 1100.
  const struct {
    uint64_t now;
    int32_t count;
  } steps[] = {
      {1000, 100},  // the first advance only records the time
      {1060, 40},   {1060, 40},  // the same time twice subtracts nothing
      {1101, -1},   // due
      {0, 1100},    // an advance at time 0 still subtracts (1101 - 0) ...
      {50, 1100},   // ... and makes the next advance a first one
      {80, 1070},
      // Only the low words count: a carry in the high word subtracts nothing by itself.
      {0x1'0000'0050ull, 1070},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.now);
    EXPECT_EQ(Advance(e, s.now), s.count);
    EXPECT_EQ(int32_t(Word(e + timed_event::kRemaining)), s.count);
    // The stored time is checked as a full 64-bit value, although the subtraction depends on the
    // low words alone.
    EXPECT_EQ(rex::Load64(base(), e + timed_event::kLast), s.now);
  }
  // Adding 0 reads the count through the return value without changing it.
  Call(addr::kSndBTimedEventAdd, {e, 0});
  EXPECT_EQ(int32_t(uint32_t(Result())), 1070);
  Call(addr::kSndBTimedEventSetRemaining, {e, 0x7FFFFFFF});
  Call(addr::kSndBTimedEventAdd, {e, 1});  // 32-bit wrap
  EXPECT_EQ(uint32_t(Result()), 0x80000000u);
  // The second delete is valid because the first, with flags 0, leaves the record in place.
  Call(addr::kSndBTimedEventDelete, {e, 0});
  EXPECT_EQ(releases(), 0u);  // flags 0 keeps the memory
  Call(addr::kSndBTimedEventDelete, {e, 1});
  ExpectNoLeaks();
}

TEST_F(TimedEventTest, ClockCountsUpdatesWithCarry) {
  Call(addr::kSndBManagerClockCreate, {allocator()});
  const uint32_t c = uint32_t(Result());
  ASSERT_NE(c, 0u);
  EXPECT_EQ(Word(c + manager_clock::kClass), addr::kSndBManagerClockClass);
  // Seeded two below the wrap, so the first SetTime reaches 0xFFFFFFFF and the second carries into
  // the high word. The count rises by one per call, whatever time is passed.
  rex::Store32(base(), c + manager_clock::kCountLow, 0xFFFFFFFE);
  Call(addr::kSndBManagerClockSetTime, {c, 0x1234'5678'9ABCull});
  EXPECT_EQ(Word(c + manager_clock::kCountLow), 0xFFFFFFFFu);
  EXPECT_EQ(Word(c + manager_clock::kCountHigh), 0u);
  // An earlier time than the last one is accepted: Time returns 7 afterwards.
  Call(addr::kSndBManagerClockSetTime, {c, 7});
  EXPECT_EQ(Word(c + manager_clock::kCountLow), 0u);
  EXPECT_EQ(Word(c + manager_clock::kCountHigh), 1u);
  Call(addr::kSndBManagerClockTime, {c});
  EXPECT_EQ(Result(), 7u);
  Call(addr::kSndBReleaseViaSlot1, {c});
  ExpectNoLeaks();
}

TEST_F(TimedEventTest, OutOfMemoryIsReported) {
  for (uint32_t fn : {addr::kSndBTimedEventCreate, addr::kSndBManagerClockCreate}) {
    // Both creators run in one test, so the notices are cleared and the failure armed again for
    // each; otherwise the count of one would not hold on the second pass.
    ClearNotices();
    FailNthAllocation(1);
    Call(fn, {allocator(), 1});
    EXPECT_EQ(Result(), 0u);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_TRUE(notices()[0].report);
    EXPECT_EQ(notices()[0].words[0], uint32_t(-3));
    EXPECT_EQ(notices()[0].message,
              fn == addr::kSndBTimedEventCreate ? addr::kMsgTimedEventNoMemory : addr::kMsgManagerClockNoMemory);
  }
}

}  // namespace
}  // namespace game::sound_b_processing
