// The master's ranking of the slots (placement by order bytes, the sort with finished slots held in
// place, the fallback on duplicate order bytes) and the gap factors of the handled slot.

#include <vector>

#include "linked_test.h"

namespace game::bridges::testing {
namespace {

// The ranking reads one order byte per slot as its starting place, sorts the slots that are not
// held by progress or finish time, and writes the new places back over the same bytes, into the
// objects and into the local station's record. Since the order bytes are both input and output,
// and the slot mask carries over between calls, a test that ranks repeatedly lays them out again
// each time. The gap factors are a separate calculation on the object in register 29, using its
// distance to the highest progress. Both fixtures start from an ordinary race state, and each test
// then changes the few values that decide its case.
class SlotRankingTest : public LinkedTest {
 protected:
  void SetUp() override {
    LinkedTest::SetUp();
    Poke(link_table::kLocalStation, 1, 1);
    Poke(link_table::kSlotStations, 1, 1);
    Poke(emu::kPhaseNext, 21, 1);
    Poke(emu::kCountdown, 5, 4);
  }
  // The index is the slot and the value is its place, so Order({1, 0}) puts slot 1 first and slot
  // 0 second.
  void Order(std::initializer_list<uint8_t> bytes) {
    uint32_t s = 0;
    for (uint8_t b : bytes) rex::Store8(base(), Block(bridge_block::kOrder) + s++, b);
  }
  std::vector<uint8_t> Orders(uint32_t c) const {
    std::vector<uint8_t> out;
    for (uint32_t s = 0; s < c; ++s) out.push_back(rex::Load8(base(), Block(bridge_block::kOrder) + s));
    return out;
  }
  uint8_t Mask() const { return rex::Load8(base(), Block(bridge_block::kSlotMask)); }
  void Progress(uint32_t i, uint16_t p) { Poke(Object(i) + slot_object::kProgress, p, 2); }
};

TEST_F(SlotRankingTest, RacingSlotsAreRankedByProgressAndTiesKeepTheirPlace) {
  struct Case {
    uint16_t p0, p1;
    std::vector<uint8_t> orders;
  };
  // Order bytes 1 and 0 place slot 1 first; higher progress moves up; a tie keeps the placement.
  for (const Case& c : {Case{200, 100, {0, 1}}, {100, 200, {1, 0}}, {150, 150, {1, 0}}}) {
    ListSlots({0, 1});
    Order({1, 0});
    Progress(0, c.p0);
    Progress(1, c.p1);
    Call(addr::kBridgeRankSlots);
    EXPECT_EQ(Orders(2), c.orders) << c.p0 << "/" << c.p1;
    // The same places must reach the object's rank byte and the local station's record, where slot
    // 1's place is the byte at offset 1.
    EXPECT_EQ(Peek(Object(0) + slot_object::kRank, 1), c.orders[0]);
    EXPECT_EQ(Peek(link_table::kLocalRecord + 1, 1), c.orders[1]);
    EXPECT_EQ(Mask(), 0);
  }
}

TEST_F(SlotRankingTest, AFinishedSlotKeepsItsPlaceWhileTheOthersSortAroundIt) {
  ListSlots({0, 1, 2});
  Order({0, 1, 2});
  // Mask bit 1 holds slot 1 at place 1 although its progress of 5 is the lowest. Slots 0 and 2
  // swap around it, since 50 beats 10.
  rex::Store8(base(), Block(bridge_block::kSlotMask), 0x02);
  Progress(0, 10);
  Progress(1, 5);
  Progress(2, 50);
  Call(addr::kBridgeRankSlots);
  EXPECT_EQ(Orders(3), (std::vector<uint8_t>{2, 1, 0}));
  EXPECT_EQ(Mask(), 0x02);
  EXPECT_EQ(Peek(link_table::kLocalRecord + station_record::kFinishedMask, 1), 0x02u);
}

TEST_F(SlotRankingTest, AFinishTimeRanksBeforeRacingSlotsAndFreezesTheSlot) {
  ListSlots({0, 1, 2});
  Order({0, 1, 2});
  Progress(0, 900);
  Progress(1, 100);
  Progress(2, 100);
  // Slot 2 crossed the line on its last lap at clock 300, before the earliest clock 400.
  rex::Store32(base(), Block(bridge_block::kSlotLatched) + 8, 300);
  rex::Store32(base(), Block(bridge_block::kEarliestClock), 400);
  Poke(Object(2) + slot_object::kLap, 3, 1);
  Poke(Object(2) + slot_object::kHighestLap, 3, 1);
  // Slot 1 latched but on another lap than its highest: keeps racing, frozen.
  rex::Store32(base(), Block(bridge_block::kSlotLatched) + 4, 200);
  Poke(Object(1) + slot_object::kHighestLap, 2, 1);
  Call(addr::kBridgeRankSlots);
  EXPECT_EQ(Orders(3), (std::vector<uint8_t>{1, 2, 0}));
  // Slot 1's bit is set in the same call that moved it from place 1 to 2, so the hold takes effect
  // from the next ranking on.
  EXPECT_EQ(Mask(), 0x06);
}

TEST_F(SlotRankingTest, LateInTheRaceEveryUnlatchedSlotIsFrozen) {
  // Phase 25, phase byte 90 or a negative countdown each set the bits of both slots. A countdown
  // of exactly 0 in phase 21 does not yet.
  for (const auto& [phase, countdown, mask] : {std::tuple{25, 5, 0x03}, {64 + 26, 5, 0x03}, {21, -1, 0x03}, {21, 0, 0x00}}) {
    ListSlots({0, 1});
    Order({1, 0});
    // Mask bits stay set from one call to the next, so without this the last row, which expects 0,
    // would see the 3 of the row before.
    rex::Store8(base(), Block(bridge_block::kSlotMask), 0);
    Poke(emu::kPhaseNext, uint32_t(phase), 1);
    Poke(emu::kCountdown, uint32_t(countdown), 4);
    Call(addr::kBridgeRankSlots);
    EXPECT_EQ(Mask(), mask) << phase << "/" << countdown;
  }
}

TEST_F(SlotRankingTest, DuplicateOrderBytesFallBackToSlotOrder) {
  ListSlots({0, 1, 2});
  // Two slots claim place 2 and none claims place 1, so the placement is dropped as a whole. The
  // result is plain slot order, and slot 2's progress of 500 does not lift it.
  Order({2, 2, 0});
  Progress(2, 500);
  Call(addr::kBridgeRankSlots);
  EXPECT_EQ(Orders(3), (std::vector<uint8_t>{0, 1, 2}));
}

TEST_F(SlotRankingTest, WithSortingOffRanksFollowThePlacement) {
  ListSlots({0, 1, 2});
  // Order bytes beyond the slot count are reduced by it rather than rejected. Slot 0 therefore
  // starts last and stays there in spite of its progress of 900, as no sort follows.
  Order({5, 1, 0});  // 5 mod 3 = 2
  Progress(0, 900);
  Poke(emu::kStatusWord501854, 1, 4);
  Call(addr::kBridgeRankSlots);
  EXPECT_EQ(Orders(3), (std::vector<uint8_t>{2, 1, 0}));
}

TEST_F(SlotRankingTest, OnlyTheMasterRanks) {
  ListSlots({0, 1});
  Order({1, 0});
  Progress(0, 900);
  // With the local station at 2 the call leaves the order bytes alone; a ranking would have moved
  // slot 0 up to {0, 1}.
  Poke(link_table::kLocalStation, 2, 1);
  Call(addr::kBridgeRankSlots);
  EXPECT_EQ(Orders(2), (std::vector<uint8_t>{1, 0}));
}

// The handled slot is passed in register 29 rather than as an argument. The base distance comes
// from a table indexed by the slot count, so entry 4 matches the four listed slots, and each span
// is its top value minus that base: 110 - 10 and 60 - 10.
class GapFactorsTest : public LinkedTest {
 protected:
  void SetUp() override {
    LinkedTest::SetUp();
    ListSlots({0, 1, 2, 3});
    SetReg(29, Object(1));
    rex::StoreF32(base(), addr::kGapFactorTable + 4 * 4, 10.0f);
    rex::StoreF32(base(), addr::kGapFactorScale, 1.0f);
    rex::StoreF32(base(), addr::kGapFactorEpsilon, 0.001f);
    rex::StoreF32(base(), addr::kGapFactorTopA, 110.0f);  // span A 100
    rex::StoreF32(base(), addr::kGapFactorTopB, 60.0f);   // span B 50
    Poke(link_table::kMaxProgress, 200, 2);
    Poke(Object(1) + slot_object::kGapEnable, 1, 1);
  }
  float FactorA() const { return rex::LoadF32(base(), Block(bridge_block::kFactorA)); }
  float FactorB() const { return rex::LoadF32(base(), Block(bridge_block::kFactorB)); }
};

TEST_F(GapFactorsTest, FactorsFromTheGapToTheLeaderClampedToZeroAndOne) {
  struct Case {
    uint16_t progress;
    float a, b;
  };
  // d = 200 - progress; base 10: A = (d - 10) / 100, B = (d - 10) / 50.
  for (const Case c : {Case{140, 0.5f, 1.0f}, {165, 0.25f, 0.5f}, {195, 0.0f, 0.0f}, {0, 1.0f, 1.0f}}) {
    Poke(Object(1) + slot_object::kProgress, c.progress, 2);
    Call(addr::kBridgeGapFactors);
    EXPECT_EQ(FactorA(), c.a) << c.progress;
    EXPECT_EQ(FactorB(), c.b) << c.progress;
  }
}

TEST_F(GapFactorsTest, TheEnableByteAndTheRaceStateDecide) {
  struct Case {
    const char* what;
    int8_t highest, lap;
    uint32_t status, count;
    bool enabled_after, computed;
  };
  // A highest lap above the current one normally resets the slot, yet highest 0 with lap -1 is
  // kept. A reset clears the enable byte and puts the slot's own gap factor back to 1.0. The
  // status word and a lone slot only suppress the calculation and leave both values alone.
  for (const Case c : {Case{"lap -1, highest 0: kept", 0, -1, 0, 4, true, true},
                       {"lap -2: reset", 1, -2, 0, 4, false, false},
                       {"highest above lap: reset", 3, 2, 0, 4, false, false},
                       {"status word 1", 2, 2, 1, 4, true, false},
                       {"one slot", 2, 2, 0, 1, true, false}}) {
    SCOPED_TRACE(c.what);
    Poke(Object(1) + slot_object::kGapEnable, 1, 1);
    SetRamFloat(Object(1) + slot_object::kGapFactor, 0.25f);
    Poke(Object(1) + slot_object::kHighestLap, uint8_t(c.highest), 1);
    Poke(Object(1) + slot_object::kLap, uint8_t(c.lap), 1);
    Poke(emu::kStatus501AB8, c.status, 4);
    Poke(emu::kSlotCount, c.count, 1);
    Poke(Object(1) + slot_object::kProgress, 140, 2);
    // The row with one slot looks up table entry 1, so that entry gets the same base of 10. Its
    // zero result then comes from the slot count and not from an empty table entry.
    rex::StoreF32(base(), addr::kGapFactorTable + 4, 10.0f);
    Call(addr::kBridgeGapFactors);
    EXPECT_EQ(Peek(Object(1) + slot_object::kGapEnable, 1), c.enabled_after ? 1u : 0u);
    EXPECT_EQ(RamFloat(Object(1) + slot_object::kGapFactor), c.enabled_after ? 0.25f : 1.0f);
    // Where nothing is computed the factor is written as 0, not left alone: the first row leaves
    // 0.5 behind and the second expects 0.
    EXPECT_EQ(FactorA(), c.computed ? 0.5f : 0.0f);
  }
}

}  // namespace
}  // namespace game::bridges::testing
