// Linked slots during a replay: the offsets saved after a frame and the correction applied before it
// is run again, with the pass counters that decide which links still count and the blend toward a
// higher slot.

#include <bit>

#include "bridges_test.h"
#include "game/bridges/slot_records.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {
namespace {

// A save stores the vector from the handled slot to each linked one, and a later apply moves the
// handled slot by however much those vectors have changed since. Both calls work on the record's
// current entry, here entry 9 of slot 2's record, and take the links from its mask byte. The tests
// therefore set the mask, save, move the other slots with Place and then apply. Link counters and
// the pass counter live in the same entry and carry over from one apply to the next.
constexpr uint32_t kRecord = addr::kBridgeSlotRecords + slot_record::kSize * 2;
constexpr uint32_t kEntry = kRecord + slot_record::kEntrySize * 9;
constexpr uint32_t Object(uint32_t slot) { return 0x540000 + 0x1000 + slot_object::kSize * slot; }

class SlotLinksTest : public BridgesTest {
 protected:
  void SetUp() override {
    BridgesTest::SetUp();
    rex::StoreF32(base(), addr::kBridgeBlendFactor, 0.5f);
    rex::Store32(base(), kRecord + slot_record::kObject, Object(2));
    rex::Store32(base(), kRecord + slot_record::kCurrentEntry, kEntry);
    // Objects and link pointers are laid out for all eight slots while the count is 6, so a link
    // to slot 7 has a valid object and only the count can rule it out.
    Poke(emu::kSlotCount, 6, 1);
    for (uint32_t s = 0; s < 8; ++s) {
      Poke(Object(s) + slot_object::kSlot, s, 1);
      rex::Store32(base(), kEntry + history_entry::kLinkObjects + 4 * s, Object(s));
    }
    // Slot 2 is the handled slot. The saved offsets that follow from these places are (3, -4) to
    // slot 1 and (-6, 10) to slot 5.
    Place(2, 10.0f, 20.0f);
    Poke(Object(2) + 0x34, std::bit_cast<uint32_t>(3.0f), 4);
    Place(1, 13.0f, 16.0f);
    Place(5, 4.0f, 30.0f);
    Place(7, 1.0f, 1.0f);
  }
  void Place(uint32_t slot, float x, float z) {
    Poke(Object(slot) + 0x1C, std::bit_cast<uint32_t>(x), 4);
    Poke(Object(slot) + 0x24, std::bit_cast<uint32_t>(z), 4);
  }
  float X(uint32_t slot) { return std::bit_cast<float>(Peek(Object(slot) + 0x1C, 4)); }
  float Z(uint32_t slot) { return std::bit_cast<float>(Peek(Object(slot) + 0x24, 4)); }
  float EntryFloat(uint32_t offset) { return rex::LoadF32(base(), kEntry + offset); }
  uint32_t EntryWord(uint32_t offset) { return rex::Load32(base(), kEntry + offset); }
};

TEST_F(SlotLinksTest, SaveStoresOwnPositionSpeedAndTheOffsetToEachLinkInUse) {
  rex::Store8(base(), kEntry + history_entry::kLinkMask, 0xA2);  // slots 1, 5 and 7; 7 is beyond the count
  // The marker must survive the save; the real offset to slot 7 would be (-9, -19).
  rex::StoreF32(base(), kEntry + history_entry::kLinkOffsets + 8 * 7, 99.0f);
  Call(addr::kSlotLinkOffsetsSave, {kRecord});
  EXPECT_EQ(rex::Load8(base(), kEntry + history_entry::kOffsetsSaved), 1);
  EXPECT_EQ(EntryFloat(history_entry::kOwnX), 10.0f);
  EXPECT_EQ(EntryFloat(history_entry::kOwnZ), 20.0f);
  EXPECT_EQ(EntryFloat(history_entry::kSpeed), 3.0f);
  // An offset is the linked slot's position minus the own one, stored as an x, z pair of 8 bytes
  // per slot: 13 - 10 = 3 and 16 - 20 = -4.
  EXPECT_EQ(EntryFloat(history_entry::kLinkOffsets + 8 * 1), 3.0f);
  EXPECT_EQ(EntryFloat(history_entry::kLinkOffsets + 8 * 1 + 4), -4.0f);
  EXPECT_EQ(EntryFloat(history_entry::kLinkOffsets + 8 * 5), -6.0f);
  EXPECT_EQ(EntryFloat(history_entry::kLinkOffsets + 8 * 5 + 4), 10.0f);
  EXPECT_EQ(EntryFloat(history_entry::kLinkOffsets + 8 * 7), 99.0f);
  EXPECT_EQ(EntryWord(history_entry::kLinkOffsets + 8 * 3), 0u);
}

TEST_F(SlotLinksTest, NoEntryOrNoLinkSavesNothingAndALaterApplyDoesNothing) {
  // With an empty mask neither call touches the emulated memory, and the pass counter stays 0, so
  // such an apply does not count as a pass.
  EXPECT_TRUE(AccessorCalls({addr::kSlotLinkOffsetsSave, addr::kSlotLinkOffsetsApply}, {kRecord}).empty());
  EXPECT_EQ(rex::Load8(base(), kEntry + history_entry::kOffsetsSaved), 0);
  EXPECT_EQ(EntryWord(history_entry::kPassCounter), 0u);
  rex::Store8(base(), kEntry + history_entry::kLinkMask, 0x02);
  // The mask now has a link but the record has no current entry, which stops both calls on its
  // own.
  rex::Store32(base(), kRecord + slot_record::kCurrentEntry, 0);
  EXPECT_TRUE(AccessorCalls({addr::kSlotLinkOffsetsSave, addr::kSlotLinkOffsetsApply}, {kRecord}).empty());
}

TEST_F(SlotLinksTest, ApplyCorrectsALowerSlotInFullAndAHigherOneByTheBlend) {
  rex::Store8(base(), kEntry + history_entry::kLinkMask, 0x22);  // slots 1 and 5
  Call(addr::kSlotLinkOffsetsSave, {kRecord});
  Place(1, 15.0f, 16.0f);  // 2 further in x than saved
  Place(5, 8.0f, 27.0f);   // 4 further in x, 3 less in z: half of it
  Call(addr::kSlotLinkOffsetsApply, {kRecord});
  // Slot 1 has a lower number than slot 2 and counts in full, +2; slot 5 is higher and counts by
  // the factor, 4 * 0.5 = +2. Measuring slot 5 only after slot 1's correction had been added would
  // give 13 instead of 14, so the corrections do not build on each other.
  EXPECT_EQ(X(2), 10.0f + 2.0f + 2.0f);
  EXPECT_EQ(Z(2), 20.0f - 1.5f);
  EXPECT_EQ(EntryWord(history_entry::kPassCounter), 1u);
  // The counters of the linked slots rise together with the pass counter, which keeps these links
  // in step for the next apply. Slot 3 is not in the mask, and its counter stays at 0.
  EXPECT_EQ(EntryWord(history_entry::kLinkCounters + 4 * 1), 1u);
  EXPECT_EQ(EntryWord(history_entry::kLinkCounters + 4 * 5), 1u);
  EXPECT_EQ(EntryWord(history_entry::kLinkCounters + 4 * 3), 0u);
}

TEST_F(SlotLinksTest, ApplySkipsLinksOutOfStepButRaisesTheirCounters) {
  rex::Store8(base(), kEntry + history_entry::kLinkMask, 0x22);
  Call(addr::kSlotLinkOffsetsSave, {kRecord});
  // A link counts only while its counter equals the pass counter, which is 0 here, so slot 5 is
  // ignored however far it has moved.
  rex::Store32(base(), kEntry + history_entry::kLinkCounters + 4 * 5, 5);  // made before the last reset
  Place(1, 14.0f, 16.0f);
  Place(5, 100.0f, 100.0f);
  Call(addr::kSlotLinkOffsetsApply, {kRecord});
  EXPECT_EQ(X(2), 11.0f);
  EXPECT_EQ(Z(2), 20.0f);
  // The counter rises from 5 to 6 as the pass counter goes from 0 to 1, so the distance between
  // them stays and the link cannot come back into step by itself.
  EXPECT_EQ(EntryWord(history_entry::kLinkCounters + 4 * 5), 6u);

  // No link in step: the position is still written back, unchanged.
  rex::Store32(base(), kEntry + history_entry::kLinkCounters + 4 * 1, 7);
  const auto calls = AccessorCalls({addr::kSlotLinkOffsetsApply}, {kRecord});
  uint32_t writes = 0;
  for (const AccessorCall& c : calls) writes += c.write ? 1 : 0;
  // The two writes are x and z.
  EXPECT_EQ(writes, 2u);
  EXPECT_EQ(X(2), 11.0f);
  EXPECT_EQ(Z(2), 20.0f);
  EXPECT_EQ(EntryWord(history_entry::kPassCounter), 2u);
}

}  // namespace
}  // namespace game::bridges::testing
