// The link clock on an injected microsecond clock and frame delta; the slot clocks gathered from
// the local block and the stations' records; the countdown, the station flags and the ready scan;
// the slot mask and the furthest progress.

#include <vector>

#include "game/graphics/addresses.h"
#include "game/services/addresses.h"
#include "linked_test.h"

namespace game::bridges::testing {
namespace {

// Runs the link clock and the routines that share its state in the bridge block. This first
// fixture fakes the time source, the frame delta and the slot gathering, so that a clock update
// depends on numbers the test sets. LinkStationsTest instead runs the gathering itself, the
// publishing, the countdown and the ready scan against a link table and station records. A
// station's record is found by its index relative to the local station, so the same record moves
// when the local station or the station count changes.
class LinkClockTest : public LinkedTest {
 protected:
  void SetUp() override {
    LinkedTest::SetUp();
    FakeAt(services::addr::kElapsedMicroseconds).Does([this](PPCContext& ctx, uint8_t*) { ctx.r3 = now_; });
    FakeAt(graphics::addr::kGlFrameDelta).Does([this](PPCContext& ctx, uint8_t* b) {
      // r3 is both the pointer argument and the return value, so the delta has to be stored before
      // r3 is overwritten.
      rex::Store32(b, uint32_t(ctx.r3), delta_);
      ctx.r3 = delta_written_;
    });
    // Replaced so that clock updates need no slots or station records; kept to count the calls.
    gather_ = &FakeAt(addr::kBridgeGatherSlotClocks);
    rex::Store32(base(), Block(bridge_block::kPeriod), 16667);
  }
  uint32_t BlockWord(uint32_t offset) const { return rex::Load32(base(), Block(offset)); }
  void SetPhases(uint8_t now, uint8_t next) {
    Poke(emu::kPhase, now, 1);
    Poke(emu::kPhaseNext, next, 1);
  }
  uint64_t now_ = 0;
  // delta_written_ is what the frame-delta routine returns. At 0 the update ignores delta_, which
  // is how the later clock tests hold the period at 16667.
  uint32_t delta_ = 0, delta_written_ = 0;
  rex::testing::Fake* gather_ = nullptr;
};

TEST_F(LinkClockTest, ThePeriodMovesOneMicrosecondTowardTheMeasuredFrame) {
  struct Case {
    uint32_t written, delta, period;
  };
  // The size of the difference does not matter: 20000 is 3333 above the period and still moves it
  // by one, to 16668. A delta of 0, or a return value of 0, leaves it alone.
  for (const Case c : {Case{1, 20000, 16668}, {1, 10000, 16666}, {1, 16667, 16667}, {1, 0, 16667}, {0, 20000, 16667}}) {
    // Put back for each case, or the single steps would add up from one case to the next.
    rex::Store32(base(), Block(bridge_block::kPeriod), 16667);
    delta_written_ = c.written;
    delta_ = c.delta;
    Call(addr::kBridgeClockUpdate);
    EXPECT_EQ(BlockWord(bridge_block::kPeriod), c.period) << c.delta;
  }
  EXPECT_EQ(gather_->count(), 5u);
}

TEST_F(LinkClockTest, TheClockAdvancesByAPeriodAndIsPulledTowardRealTime) {
  struct Case {
    int32_t err;
    int32_t moved;  // against clock + period
  };
  // An error below 1000 either way is worked off by at most 10 per update; from 1000 on it is
  // taken whole. With clock + period at 66,667, an error of 999 ends at 66,677 and one of 1000 at
  // 67,667. The rows at 10, 11, 999 and 1000 pin both edges.
  for (const Case c : {Case{999, 10}, {1000, 1000}, {-999, -10}, {-1000, -1000}, {-10, -10}, {-11, -10}, {5, 5},
                       {0, 0}, {40'000, 40'000}}) {
    SCOPED_TRACE(c.err);
    // A phase pair in which the clock runs but the origin is not restarted, so the 1'000'000 laid
    // below stays in force.
    SetPhases(21, 21);
    rex::Store64(base(), Block(bridge_block::kClockOrigin), 1'000'000);
    rex::Store32(base(), Block(bridge_block::kClock), 50'000);
    const uint32_t expected = 50'000 + 16667;
    now_ = 1'000'000 + uint64_t(int64_t(expected) + c.err);
    Call(addr::kBridgeClockUpdate);
    EXPECT_EQ(BlockWord(bridge_block::kClock), uint32_t(int64_t(expected) + c.moved));
  }
}

TEST_F(LinkClockTest, TheOriginRestartsWhileThePhaseMovesToNineteenOrTwenty) {
  struct Case {
    uint8_t now, next;
    bool runs, restarts;
  };
  // Entering 19 or 20 restarts the origin, staying in 20 does not, and 18 to 18 or 26 to 27 leaves
  // the clock untouched. The last two rows add 64 to a phase: the clock still runs, but a next
  // phase of 83 does not restart the origin as 19 does.
  for (const Case c : {Case{18, 19, true, true}, {19, 20, true, true}, {20, 20, true, false}, {20, 21, true, false},
                       {18, 18, false, false}, {26, 27, false, false}, {64 + 20, 64 + 22, true, false},
                       {0, 64 + 19, true, false}}) {
    SCOPED_TRACE(::testing::Message() << int(c.now) << "->" << int(c.next));
    SetPhases(c.now, c.next);
    rex::Store64(base(), Block(bridge_block::kClockOrigin), 1'000'000);
    rex::Store32(base(), Block(bridge_block::kClock), 777);
    now_ = 5'000'000;
    Call(addr::kBridgeClockUpdate);
    EXPECT_EQ(rex::Load64(base(), Block(bridge_block::kClockOrigin)), c.restarts ? 5'000'000u : 1'000'000u);
    const uint32_t clock = BlockWord(bridge_block::kClock);
    if (!c.runs) {
      EXPECT_EQ(clock, 777u);
    } else {
      // The update would reach 777 + 16667 = 17,444. Against 4,000,000 elapsed, or 0 after a
      // restart, the error is over 1000, so the clock jumps straight to the elapsed time.
      EXPECT_EQ(clock, c.restarts ? 0u : 4'000'000u);  // both far off: resynchronised
    }
  }
}

class LinkStationsTest : public LinkedTest {
 protected:
  void SetUp() override {
    LinkedTest::SetUp();
    // Answers carry the record index k, so 1001 in a slot clock shows that record 1 was read. A
    // field other than these three, or a period read at another width, fails the test.
    other_read_ = [this](uint32_t width, uint32_t address) -> uint32_t {
      reads_.push_back(address);
      const uint32_t k = (address - comm_record::kFirst) / comm_record::kSize;
      const uint32_t field = (address - comm_record::kFirst) % comm_record::kSize;
      if (field == comm_record::kClock) return 1000 + k;
      if (field == comm_record::kLatchedClock) return 2000 + k;
      if (field == comm_record::kPeriod && width == 2) return 3000 + k;
      ADD_FAILURE() << std::hex << "bus read at " << address;
      return 0;
    };
    rex::Store32(base(), Block(bridge_block::kClock), 500);
    rex::Store32(base(), Block(bridge_block::kLatchedClock), 600);
    // Wider than a halfword on purpose: the slot periods and the published period hold 0x2345.
    rex::Store32(base(), Block(bridge_block::kPeriod), 0x12345);
  }
  // of_slots gives the station of slot 0, slot 1 and so on; the station in slot 0 acts as the
  // master.
  void Stations(uint32_t count, uint32_t local, std::initializer_list<uint32_t> of_slots) {
    Poke(link_table::kStationCount, count, 1);
    Poke(link_table::kLocalStation, local, 1);
    uint32_t s = 0;
    for (uint32_t h : of_slots) Poke(link_table::kSlotStations + s++, h, 1);
  }
  uint32_t SlotClock(uint32_t s) const { return rex::Load32(base(), Block(bridge_block::kSlotClocks) + 4 * s); }
  std::vector<uint32_t> reads_;
};

TEST_F(LinkStationsTest, SlotClocksComeFromTheLocalBlockOrTheirStationsRecord) {
  ListSlots({0, 1, 2, 3, 9});
  Stations(3, 2, {2, 3, 1, 2});
  Poke(Object(3) + slot_object::kOutOfRace, 1, 1);
  Call(addr::kBridgeGatherSlotClocks);
  EXPECT_EQ(SlotClock(0), 500u);
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kSlotLatched)), 600u);
  EXPECT_EQ(rex::Load16(base(), Block(bridge_block::kSlotPeriods)), 0x2345);
  // Station 3 relative to 2 of 3: index 0; station 1: index 1.
  EXPECT_EQ(SlotClock(1), 1000u);
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kSlotLatched) + 4), 2000u);
  EXPECT_EQ(rex::Load16(base(), Block(bridge_block::kSlotPeriods) + 2), 3000);
  EXPECT_EQ(SlotClock(2), 1001u);
  EXPECT_EQ(SlotClock(3), 0u);  // out of the race
  // Slot 3 has clock 0 but is out of the race, so it does not pull the minimum down from slot 0's
  // 500.
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kEarliestClock)), 500u);
}

TEST_F(LinkStationsTest, StationsOutsideOneToEightAndNoSlotsCountNothing) {
  ListSlots({0, 1});
  Stations(3, 2, {0, 9});
  // A leftover value, to show that the gather writes 0xFFFFFFFF even when no slot contributes,
  // here because stations 0 and 9 are out of range.
  rex::Store32(base(), Block(bridge_block::kEarliestClock), 5);
  Call(addr::kBridgeGatherSlotClocks);
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kEarliestClock)), 0xFFFFFFFFu);
  EXPECT_TRUE(reads_.empty());
  ListSlots({});
  rex::Store32(base(), Block(bridge_block::kEarliestClock), 5);
  Call(addr::kBridgeGatherSlotClocks);
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kEarliestClock)), 0xFFFFFFFFu);
}

TEST_F(LinkStationsTest, AStationCountOfZeroReportsTheTrapAndReadsNoRecord) {
  ListSlots({0, 1});
  // The relative index is a remainder by the station count, so a count of 0 sets off the trap for
  // slot 1. Slot 0 is local, needs no index and still supplies 500.
  Stations(0, 2, {2, 3});
  Call(addr::kBridgeGatherSlotClocks);
  EXPECT_TRUE(reads_.empty());
  EXPECT_TRUE(Logged("tw/td trap hit (type 0)"));
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kEarliestClock)), 500u);
}

TEST_F(LinkStationsTest, PublishLatchesTheClockOnceOnBitOneOfTheFlagWord) {
  rex::Store32(base(), Block(bridge_block::kLatchedClock), 0);
  Poke(emu::kFlag5010D8, 0x01, 4);
  Call(addr::kBridgePublishClock);
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kLatchedClock)), 0u);
  Poke(emu::kFlag5010D8, 0x02, 4);
  Call(addr::kBridgePublishClock);
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kLatchedClock)), 500u);
  // The flag is still set, yet the latched clock stays at 500 while the published current clock
  // follows to 900.
  rex::Store32(base(), Block(bridge_block::kClock), 900);
  Call(addr::kBridgePublishClock);
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kLatchedClock)), 500u);
  EXPECT_EQ(Peek(0x540C34, 4), 900u);
  EXPECT_EQ(Peek(0x540C38, 4), 500u);
  EXPECT_EQ(Peek(0x540C2C, 2), 0x2345u);
}

TEST_F(LinkStationsTest, TheMasterCountsDownAndStartsOnceWhenAStationAsks) {
  ListSlots({0, 1, 2});
  Stations(3, 2, {2, 3, 1});
  struct Case {
    const char* what;
    int32_t before;
    uint8_t request, started;
    int32_t after;
    uint8_t raised;
  };
  // A start loads 360 and the same call counts one off, hence 359. The comparison is signed: 0 can
  // start, -1 goes on to -2 despite the request.
  for (const Case c : {Case{"no request", 100, 0, 0, 99, 0}, {"a station asks", 100, 1, 0, 359, 1},
                       {"already started", 100, 1, 1, 99, 0}, {"below zero: not restarted", -1, 1, 0, -2, 0},
                       {"zero starts", 0, 1, 0, 359, 1}}) {
    SCOPED_TRACE(c.what);
    Poke(emu::kCountdown, uint32_t(c.before), 4);
    Poke(0x540C5A + 64 * 2, c.request, 1);  // the local station's own record (relative index 2)
    Poke(0x540C1A, 0, 1);
    // Set per case, since a start is taken once while this flag is clear.
    rex::Store8(base(), Block(bridge_block::kCountdownStarted), c.started);
    Call(addr::kBridgeSyncWord5010D0);
    EXPECT_EQ(int32_t(Peek(emu::kCountdown, 4)), c.after);
    EXPECT_EQ(Peek(0x540C1A, 1), c.raised);
  }
}

TEST_F(LinkStationsTest, OtherStationsTakeTheCountdownFromTheNewestMessage) {
  ListSlots({0, 1});
  Stations(2, 1, {2, 1});
  Poke(link_table::kNewestMessage, 0x530000, 4);
  Poke(0x530000 + 40, 1234, 4);
  Call(addr::kBridgeSyncWord5010D0);
  EXPECT_EQ(Peek(emu::kCountdown, 4), 1234u);
  // With one slot the message is ignored, so 99 is not taken over.
  ListSlots({0});
  Poke(0x530000 + 40, 99, 4);
  Call(addr::kBridgeSyncWord5010D0);
  EXPECT_EQ(Peek(emu::kCountdown, 4), 1234u);
}

TEST_F(LinkStationsTest, TheReadyScanCountsReadyStationsAndSlotsOutOfTheRace) {
  ListSlots({0, 1, 2});
  Stations(3, 2, {2, 3, 1});
  // Relative indexes: slot 0 (the local station 2) 2, slot 1 (station 3) 0, slot 2 (station 1) 1.
  Poke(0x540C55 + 64 * 0, 1, 1);
  Poke(0x540C55 + 64 * 1, 1, 1);
  // The argument's low byte goes out as this station's ready byte, but the result rests on the
  // records: record 2, the local station's own, is still clear, so the scan gives 0.
  EXPECT_EQ(Run(addr::kBridgeScanSlotTable, {0x101}), 0u);
  EXPECT_EQ(Peek(0x540C15, 1), 1u);
  Poke(0x540C55 + 64 * 2, 1, 1);
  EXPECT_EQ(Run(addr::kBridgeScanSlotTable, {1}), 1u);
  // A slot out of the race counts as ready whatever its station says.
  Poke(0x540C55 + 64 * 1, 0, 1);
  Poke(Object(2) + slot_object::kOutOfRace, 1, 1);
  EXPECT_EQ(Run(addr::kBridgeScanSlotTable, {1}), 1u);
  Poke(0x540C55 + 64 * 2, 0, 1);
  EXPECT_EQ(Run(addr::kBridgeScanSlotTable, {1}), 0u);
  // One slot: ready, and the ready byte untouched.
  ListSlots({0});
  Poke(0x540C15, 7, 1);
  EXPECT_EQ(Run(addr::kBridgeScanSlotTable, {0}), 1u);
  EXPECT_EQ(Peek(0x540C15, 1), 7u);
}

TEST_F(LinkStationsTest, SlotMaskFromANewMessageAndTheFurthestProgress) {
  ListSlots({0, 1, 2});
  Poke(link_table::kNewestMessage, 0x530000, 4);
  Poke(link_table::kLastMessage, 0x530000, 4);
  Poke(0x530000 + 10, 0x05, 1);
  Call(addr::kBridgeTakeSlotMask);
  EXPECT_EQ(rex::Load8(base(), Block(bridge_block::kSlotMask)), 0);
  // A message is new when it differs from the last one; while both pointers were equal the mask
  // stayed 0.
  Poke(link_table::kLastMessage, 0x530100, 4);
  Call(addr::kBridgeTakeSlotMask);
  EXPECT_EQ(rex::Load8(base(), Block(bridge_block::kSlotMask)), 5);

  Poke(Object(0) + slot_object::kProgress, 10, 2);
  Poke(Object(1) + slot_object::kProgress, 300, 2);
  Poke(Object(2) + slot_object::kProgress, 0, 2);
  // The result is one less than the largest progress: 300 gives 299. With progress 0 throughout it
  // stays at 0 instead of wrapping below.
  EXPECT_EQ(Run(addr::kBridgeMaxProgress), 299u);
  EXPECT_EQ(Peek(link_table::kMaxProgress, 2), 299u);
  for (uint32_t i = 0; i < 3; ++i) Poke(Object(i) + slot_object::kProgress, 0, 2);
  EXPECT_EQ(Run(addr::kBridgeMaxProgress), 0u);
  ListSlots({0});
  // With one slot the routine returns 0 and does not store it, so 77 remains.
  Poke(link_table::kMaxProgress, 77, 2);
  EXPECT_EQ(Run(addr::kBridgeMaxProgress), 0u);
  EXPECT_EQ(Peek(link_table::kMaxProgress, 2), 77u);
}

}  // namespace
}  // namespace game::bridges::testing
