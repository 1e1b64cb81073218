// The linked race's shared state: start-up construction and reset of the slot records and the
// bridge block, the order bytes, the mask and factor accessors, and the link record between two
// slots' replayed entries with its bounds on slot bytes from emulated memory.

#include <cmath>
#include <vector>

#include "bridges_test.h"
#include "game/bridges/slot_records.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {
namespace {

// The tests lay out emulated memory by hand, call a routine by its emulated address and read the
// same memory back. Memory is often filled with a non-zero pattern first, so that a field set to
// zero can be told from one left alone. A slot object carries a slot byte, the slot byte picks a
// record, and the record holds a ring of entries and the address of the one being replayed; the
// link tests follow that chain. RelativeStation at the end is plain arithmetic and needs no
// memory.
constexpr uint32_t kObjects = 0x520000;  // emulated slot objects laid by the tests
constexpr uint32_t Object(uint32_t i) { return kObjects + slot_object::kSize * i; }
constexpr uint32_t Record(uint32_t s) { return addr::kBridgeSlotRecords + slot_record::kSize * s; }
// Entries sit at the very start of their record, so entry 0 shares the record's address. Neither
// index is range-checked.
constexpr uint32_t Entry(uint32_t s, uint32_t j) { return Record(s) + slot_record::kEntrySize * j; }
constexpr uint32_t Block(uint32_t offset) { return addr::kBridgeBlock + offset; }

class SlotRecordsTest : public BridgesTest {
 protected:
  // Returns a copy, so a test may edit the result without changing emulated memory. The braces
  // build the vector from the pointer pair, because pointers can't be read as byte values.
  std::vector<uint8_t> Bytes(uint32_t address, uint32_t size) {
    const uint8_t* p = rex::HostPtr(base(), address);
    return {p, p + size};
  }
  void Fill(uint32_t address, uint32_t size, uint8_t value) {
    std::fill_n(rex::HostPtr(base(), address), size, value);
  }
  // Slot object i carries the slot byte `slot`.
  void LaySlot(uint32_t i, uint32_t slot) { Poke(Object(i) + slot_object::kSlot, slot, 1); }
  // Record s replays entry j (or no entry when j is negative).
  uint32_t Replaying(uint32_t s, int j) {
    rex::Store8(base(), Record(s) + slot_record::kReplayActive, 1);
    // With j negative the record is marked as replaying while its entry address is 0. That 0 is
    // also returned, so callers must test the result before reading through it.
    const uint32_t entry = j < 0 ? 0 : Entry(s, uint32_t(j));
    rex::Store32(base(), Record(s) + slot_record::kCurrentEntry, entry);
    return entry;
  }
};

TEST_F(SlotRecordsTest, StartUpZeroesTheFloatsOfEveryEntryAndClearsThePreviousSamples) {
  // The pattern runs from the previous samples through the records up to a fixed end address, so
  // whatever the two initialisers don't write still reads 0xAB.
  Fill(addr::kSlotPrevSamples, 0x82B59FE0 - addr::kSlotPrevSamples, 0xAB);
  Call(addr::kBridgeSlotRecordsInit);
  Call(addr::kBridgeSlotSamplesInit);
  EXPECT_EQ(Bytes(addr::kSlotPrevSamples, 640), std::vector<uint8_t>(640, 0));
  // First and last record, first and last entry: a loop that stopped one short would leave 0xAB in
  // one of these.
  for (uint32_t s : {0u, 7u}) {
    for (uint32_t j : {0u, 59u}) {
      const uint32_t e = Entry(s, j);
      EXPECT_EQ(rex::Load32(base(), e + history_entry::kOwnX), 0u);
      EXPECT_EQ(rex::Load32(base(), e + history_entry::kOwnZ), 0u);
      EXPECT_EQ(Bytes(e + history_entry::kLinkOffsets, 64), std::vector<uint8_t>(64, 0));
      // Only the floats are constructed: the flags, counters and state block keep what they held.
      EXPECT_EQ(rex::Load8(base(), e + history_entry::kFilled), 0xAB);
      EXPECT_EQ(rex::Load32(base(), e + history_entry::kPassCounter), 0xABABABABu);
      EXPECT_EQ(rex::Load32(base(), e + history_entry::kLinkObjects), 0xABABABABu);
    }
    EXPECT_EQ(rex::Load32(base(), Record(s) + slot_record::kDepth), 0xABABABABu);
  }
}

TEST_F(SlotRecordsTest, ResetGivesEveryRecordAndTheBlockTheirResetValues) {
  Fill(addr::kBridgeBlock, 0x82B59FE0 - addr::kBridgeBlock, 0xCD);
  // Three slots in use give the order bytes 2, 1, 0. The third is zero like the unused ones, so
  // just the first two are checked by value below.
  Poke(emu::kSlotCount, 3, 1);
  Call(addr::kBridgeReset);

  EXPECT_EQ(Bytes(addr::kSlotPrevSamples, 640), std::vector<uint8_t>(640, 0));
  for (uint32_t s = 0; s < kSlots; ++s) {
    SCOPED_TRACE(s);
    const uint32_t r = Record(s);
    EXPECT_EQ(Bytes(r, slot_record::kRingBytes), std::vector<uint8_t>(slot_record::kRingBytes, 0));
    EXPECT_EQ(rex::Load32(base(), r + slot_record::kHead), 0u);
    EXPECT_EQ(rex::Load32(base(), r + slot_record::kStop), 0u);
    // Equal to the length of the ring, entries 0 to 59. The replay driver can lower this value but
    // doesn't raise it.
    EXPECT_EQ(rex::Load32(base(), r + slot_record::kDepth), 60u);
    EXPECT_EQ(rex::Load32(base(), r + slot_record::kObject), 0u);
    EXPECT_EQ(rex::Load32(base(), r + slot_record::kCurrentEntry), 0u);
    EXPECT_EQ(rex::Load32(base(), r + slot_record::kStep), 0u);
    EXPECT_EQ(rex::Load8(base(), r + slot_record::kReplayActive), 0u);
  }
  EXPECT_EQ(rex::Load64(base(), Block(bridge_block::kClockOrigin)), 0u);
  EXPECT_EQ(rex::Load32(base(), Block(bridge_block::kPeriod)), 16667u);
  // Works on a copy: the non-zero fields are blanked in it so that the rest can be compared with
  // zero in one go. The period and order bytes must be checked before that loop, as it erases them
  // here. The later read of 0x72 goes to emulated memory and still finds the fill.
  std::vector<uint8_t> block = Bytes(addr::kBridgeBlock, bridge_block::kSize);
  EXPECT_EQ(block[bridge_block::kOrder + 0], 2);
  EXPECT_EQ(block[bridge_block::kOrder + 1], 1);
  // Everything but the period, the order bytes and the unused bytes is zero.
  for (uint32_t o : {0x14u, 0x15u, 0x16u, 0x17u, 0x68u, 0x69u, 0x72u, 0x73u, 0x7Cu, 0x7Du, 0x7Eu, 0x7Fu}) {
    block[o] = 0;
  }
  EXPECT_EQ(block, std::vector<uint8_t>(bridge_block::kSize, 0));
  EXPECT_EQ(block.size(), 128u);
  EXPECT_EQ(rex::Load8(base(), Block(0x72)), 0xCD);  // the padding is left alone

  Call(addr::kBridgeFloatA);
  EXPECT_EQ(ctx.f1, 0.0);
  Call(addr::kBridgeFloatB);
  EXPECT_EQ(ctx.f1, 0.0);
}

TEST_F(SlotRecordsTest, OrderResetRanksTheSlotsInUseFromTheLast) {
  struct Case {
    uint32_t count;
    std::vector<uint8_t> order;
  };
  // Byte i holds count - 1 - i, or 0 once i reaches the count. With 10 slots the eight bytes run 9
  // down to 2, so counts above 8 aren't clamped, and a count of 0 doesn't wrap to 255.
  const std::vector<Case> cases = {
      {3, {2, 1, 0, 0, 0, 0, 0, 0}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {8, {7, 6, 5, 4, 3, 2, 1, 0}},
      {10, {9, 8, 7, 6, 5, 4, 3, 2}},
      {255, {254, 253, 252, 251, 250, 249, 248, 247}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Without the 0x77 fill, the trailing zeros of the small counts could be leftovers from an
    // earlier case.
    Fill(Block(bridge_block::kOrder), 8, 0x77);
    rex::Store8(base(), Block(bridge_block::kSlotMask), 0xFF);
    Poke(emu::kSlotCount, c.count, 1);
    Call(addr::kBridgeSlotOrderReset);
    EXPECT_EQ(Bytes(Block(bridge_block::kOrder), 8), c.order);
    EXPECT_EQ(rex::Load8(base(), Block(bridge_block::kSlotMask)), 0);
  }
}

TEST_F(SlotRecordsTest, MaskTestAndFactorsReadTheBlock) {
  rex::Store8(base(), Block(bridge_block::kSlotMask), 0xA5);
  struct Case {
    uint64_t n;
    uint32_t result;
  };
  // 0xA5 has bits 0, 2, 5 and 7 set. The argument is cut to its low byte before the range check:
  // 0x107 becomes 7 and answers 1, while 8 and 255 stay out of range and answer 0.
  for (const Case c : {Case{0, 1}, {1, 0}, {2, 1}, {5, 1}, {6, 0}, {7, 1}, {8, 0}, {255, 0}, {0x100, 1}, {0x107, 1}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Run(addr::kBridgeSlotMaskTest, {c.n}), c.result);
  }
  rex::Store8(base(), Block(bridge_block::kSlotMask), 0xFF);
  // With the whole mask set, 8 still answers 0, so the answer comes from the range check and not
  // from a wrapped shift.
  EXPECT_EQ(Run(addr::kBridgeSlotMaskTest, {8}), 0u);

  rex::StoreF32(base(), Block(bridge_block::kFactorA), -1.25f);
  rex::StoreF32(base(), Block(bridge_block::kFactorB), 3.5f);
  Call(addr::kBridgeFloatA);
  EXPECT_EQ(ctx.f1, -1.25);
  Call(addr::kBridgeFloatB);
  EXPECT_EQ(ctx.f1, 3.5);
}

TEST_F(SlotRecordsTest, LinkPairRecordsEachSlotInTheOthersReplayedEntry) {
  Poke(emu::kSlotCount, 4, 1);
  LaySlot(0, 1);
  LaySlot(1, 3);
  // The entry indexes differ (7 and 0), so an update that used the same ring position in both
  // records would miss one of them.
  const uint32_t e1 = Replaying(1, 7), e3 = Replaying(3, 0);
  for (uint32_t e : {e1, e3}) {
    // The link mask starts with bit 0 set to show that linking adds a bit: slot 1's entry goes
    // from 0x01 to 0x09 with bit 3, slot 3's entry to 0x03 with bit 1.
    rex::Store8(base(), e + history_entry::kLinkMask, 0x01);
    rex::Store32(base(), e + history_entry::kPassCounter, 9);
    Fill(e + history_entry::kLinkCounters, 32, 0x11);
  }
  Call(addr::kBridgeLinkSlotPair, {Object(0), Object(1)});

  EXPECT_EQ(rex::Load8(base(), e1 + history_entry::kLinkMask), 0x09);
  EXPECT_EQ(rex::Load32(base(), e1 + history_entry::kPassCounter), 0u);
  EXPECT_EQ(rex::Load32(base(), e1 + history_entry::kLinkCounters + 4 * 3), 0u);
  // Counters are indexed by the other object's slot byte, so the word at the entry's own slot
  // keeps its fill.
  EXPECT_EQ(rex::Load32(base(), e1 + history_entry::kLinkCounters + 4 * 1), 0x11111111u);
  EXPECT_EQ(rex::Load32(base(), e1 + history_entry::kLinkObjects + 4 * 3), Object(1));

  EXPECT_EQ(rex::Load8(base(), e3 + history_entry::kLinkMask), 0x03);
  EXPECT_EQ(rex::Load32(base(), e3 + history_entry::kPassCounter), 0u);
  EXPECT_EQ(rex::Load32(base(), e3 + history_entry::kLinkCounters + 4 * 1), 0u);
  EXPECT_EQ(rex::Load32(base(), e3 + history_entry::kLinkObjects + 4 * 1), Object(0));
}

TEST_F(SlotRecordsTest, LinkPairChangesOnlyRecordsThatReplayAValidEntry) {
  struct Case {
    const char* name;
    uint32_t count, slot_a, slot_b;
    bool replay_a, replay_b;
    bool entry_a;  // record a replays an entry address (not 0)
    bool expect_a, expect_b;
  };
  // A slot byte at or above the count stops the update for both sides. Otherwise the sides are
  // independent: a record that isn't replaying, or replays address 0, is passed over while the
  // other one still gets its link.
  const std::vector<Case> cases = {
      {"a at the slot count", 2, 2, 1, true, true, true, false, false},
      {"b far beyond", 2, 0, 255, true, true, true, false, false},
      {"only b replaying", 3, 0, 2, false, true, true, false, true},
      {"a replays no entry", 3, 0, 2, true, true, false, false, true},
      {"both replaying", 3, 0, 2, true, true, true, true, true},
      // A slot count beyond 8 lets slot bytes 8 and up through: they pick no record and set no bit.
      {"a is slot 9 of 12", 12, 9, 2, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(addr::kBridgeSlotRecords, slot_record::kSize * kSlots, 0);
    Poke(emu::kSlotCount, c.count, 1);
    LaySlot(0, c.slot_a);
    LaySlot(1, c.slot_b);
    const uint32_t before = rex::Load32(base(), Record(7) + slot_record::kSize - 4);
    uint32_t ea = 0, eb = 0;
    // The bound protects the test's own writes: Replaying(9, ...) or Replaying(255, ...) would
    // store past the eight records.
    if (c.slot_a < kSlots && c.replay_a) ea = Replaying(c.slot_a, c.entry_a ? 4 : -1);
    if (c.slot_b < kSlots && c.replay_b) eb = Replaying(c.slot_b, 5);
    Call(addr::kBridgeLinkSlotPair, {Object(0), Object(1)});
    if (ea != 0) {
      EXPECT_EQ(rex::Load8(base(), ea + history_entry::kLinkMask) != 0, c.expect_a);
    }
    if (eb != 0) {
      EXPECT_EQ(rex::Load8(base(), eb + history_entry::kLinkMask) != 0, c.expect_b);
    }
    // The records were zeroed for this case, so the mask must be exactly the bit of slot a; with
    // slot 0 that is 0x01.
    if (eb != 0 && c.expect_b) {
      EXPECT_EQ(rex::Load8(base(), eb + history_entry::kLinkMask), uint8_t(1u << c.slot_a));
    }
    // The final word of the last record is a marker for stray writes near the end of the array.
    EXPECT_EQ(rex::Load32(base(), Record(7) + slot_record::kSize - 4), before);
  }
}

TEST_F(SlotRecordsTest, PairValidRefusesOnlyWhileTheLocalSlotReplays) {
  struct Case {
    const char* name;
    uint32_t count, local, slot_a, slot_b;
    bool local_replays;
    uint32_t result;
  };
  // The slot bytes are checked against the count only if there are two or more slots, the local
  // slot byte is below 8 and its record is replaying. In the first three cases one of these fails,
  // so even slots 200 and 201 get 1.
  const std::vector<Case> cases = {
      {"fewer than two slots, both invalid", 1, 0, 200, 201, true, 1},
      {"local slot byte beyond 7", 4, 8, 200, 201, true, 1},
      {"local slot not replaying", 4, 2, 200, 201, false, 1},
      {"both in use", 4, 2, 0, 3, true, 1},
      {"a at the count", 4, 2, 4, 3, true, 0},
      {"b beyond", 4, 2, 1, 255, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the replay flag set by the case before, which the "not replaying" case depends on.
    Fill(addr::kBridgeSlotRecords, slot_record::kSize * kSlots, 0);
    Poke(emu::kSlotCount, c.count, 1);
    Poke(emu::kLocalSlot, c.local, 1);
    LaySlot(0, c.slot_a);
    LaySlot(1, c.slot_b);
    if (c.local_replays && c.local < kSlots) Replaying(c.local, 0);
    EXPECT_EQ(Run(addr::kBridgeSlotPairUsable, {Object(0), Object(1)}), c.result);
  }
}

// The results fit (station - local - 1 + count) % count. Station 2 with local 2 of 4 gives (-1 +
// 4) % 4 = 3, the last place. With local 8 of 3 the sum is -5, whose signed remainder is -2, so a
// local station above the count can yield a negative result.
TEST(RelativeStation, CountsFromTheStationAfterTheLocalOne) {
  EXPECT_EQ(RelativeStation(3, 2, 4), 0);
  EXPECT_EQ(RelativeStation(2, 2, 4), 3);
  EXPECT_EQ(RelativeStation(1, 2, 4), 2);
  EXPECT_EQ(RelativeStation(1, 4, 4), 0);
  EXPECT_EQ(RelativeStation(1, 8, 3), -2);  // a signed remainder, as the emulated program takes it
}

}  // namespace
}  // namespace game::bridges::testing
