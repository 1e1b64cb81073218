// The linked race's shared state: construction and reset of the slot records, the bridge block and
// the previous samples; the order bytes; the accessors the hooks call; and the record of a link
// between two slots in the entries being replayed.
//
// Slot indices are bytes of emulated memory: every one is bounded before it picks a record or a bit.

#include <cstring>

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/slot_records.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::bridges {
namespace {

constexpr uint32_t Record(uint32_t slot) { return addr::kBridgeSlotRecords + slot_record::kSize * slot; }
constexpr uint32_t Block(uint32_t offset) { return addr::kBridgeBlock + offset; }

void ClearGuest(uint8_t* base, uint32_t address, uint32_t size) { std::memset(rex::HostPtr(base, address), 0, size); }

uint32_t SlotCount(PPCContext& ctx, uint8_t* base) { return AccessorRead(ctx, base, emu::kSlotCount, 1); }
uint32_t SlotOf(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return AccessorRead(ctx, base, object + slot_object::kSlot, 1);
}

// BridgeSlotRecordInit (record): the own position and every link offset of each entry at 0.0
void BridgeSlotRecordInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  for (int j = int(slot_record::kEntries) - 1; j >= 0; --j) {
    const uint32_t entry = record + slot_record::kEntrySize * uint32_t(j);
    rex::StoreF32(base, entry + history_entry::kOwnX, 0.0f);
    rex::StoreF32(base, entry + history_entry::kOwnZ, 0.0f);
    for (uint32_t k = 0; k < kSlots; ++k) {
      rex::StoreF32(base, entry + history_entry::kLinkOffsets + 8 * k, 0.0f);
      rex::StoreF32(base, entry + history_entry::kLinkOffsets + 8 * k + 4, 0.0f);
    }
  }
}

// BridgeSlotRecordsInit (): start-up construction of records 7 down to 0
void BridgeSlotRecordsInit(PPCContext& ctx, uint8_t* base) {
  for (int s = int(kSlots) - 1; s >= 0; --s) rex::CallGuest(ctx, base, addr::kBridgeSlotRecordInit, {Record(uint32_t(s))});
}

// BridgeSlotSamplesInit (): start-up clear of the eight previous samples
void BridgeSlotSamplesInit(PPCContext&, uint8_t* base) {
  ClearGuest(base, addr::kSlotPrevSamples, kSlots * prev_sample::kSize);
}

// BridgeSlotOrderReset (): order bytes c-1-s for the slots in use, 0 for the rest; the mask cleared
void BridgeSlotOrderReset(PPCContext& ctx, uint8_t* base) {
  const int32_t count = int32_t(SlotCount(ctx, base));
  for (int32_t s = 0; s < int32_t(kSlots); ++s) {
    rex::Store8(base, Block(bridge_block::kOrder) + uint32_t(s), s < count ? uint8_t(count - 1 - s) : 0);
  }
  rex::Store8(base, Block(bridge_block::kSlotMask), 0);
}

// BridgeReset (): previous samples, records and block back to their reset values
void BridgeReset(PPCContext& ctx, uint8_t* base) {
  ClearGuest(base, addr::kSlotPrevSamples, kSlots * prev_sample::kSize);
  for (uint32_t s = 0; s < kSlots; ++s) {
    const uint32_t record = Record(s);
    rex::Store32(base, record + slot_record::kHead, 0);
    rex::Store32(base, record + slot_record::kStop, 0);
    rex::Store32(base, record + slot_record::kDepth, uint32_t(slot_record::kFullDepth));
    rex::Store32(base, record + slot_record::kObject, 0);
    rex::Store8(base, record + slot_record::kReplayActive, 0);
    rex::Store32(base, record + slot_record::kCurrentEntry, 0);
    rex::Store32(base, record + slot_record::kStep, 0);
    ClearGuest(base, record, slot_record::kRingBytes);
  }
  rex::Store64(base, Block(bridge_block::kClockOrigin), 0);
  rex::Store32(base, Block(bridge_block::kLatchedClock), 0);
  rex::Store32(base, Block(bridge_block::kClock), 0);
  rex::Store32(base, Block(bridge_block::kEarliestClock), 0);
  rex::Store32(base, Block(bridge_block::kPeriod), bridge_block::kResetPeriod);
  for (uint32_t s = 0; s < kSlots; ++s) {
    rex::Store32(base, Block(bridge_block::kSlotClocks) + 4 * s, 0);
    rex::Store32(base, Block(bridge_block::kSlotLatched) + 4 * s, 0);
    rex::Store16(base, Block(bridge_block::kSlotPeriods) + 2 * s, 0);
    rex::Store8(base, Block(bridge_block::kOrder) + s, 0);
  }
  rex::Store8(base, Block(bridge_block::kSlotMask), 0);
  rex::Store8(base, Block(bridge_block::kCountdownStarted), 0);
  rex::StoreF32(base, Block(bridge_block::kFactorA), 0.0f);
  rex::StoreF32(base, Block(bridge_block::kFactorB), 0.0f);
  rex::CallGuest(ctx, base, addr::kBridgeSlotOrderReset);
}

// BridgeSlotMaskTest (n) -> 1 when slot n (a byte) is below 8 and its mask bit is set
void BridgeSlotMaskTest(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint8_t(ctx.r3);
  ctx.r3 = n < kSlots ? (rex::Load8(base, Block(bridge_block::kSlotMask)) >> n) & 1 : 0;
}

// BridgeFloatA () -> f1 factor A; BridgeFloatB () -> f1 factor B
void BridgeFloatA(PPCContext& ctx, uint8_t* base) { ctx.f1 = rex::LoadF32(base, Block(bridge_block::kFactorA)); }
void BridgeFloatB(PPCContext& ctx, uint8_t* base) { ctx.f1 = rex::LoadF32(base, Block(bridge_block::kFactorB)); }

// BridgeLinkIntoRecord (record, other): the replayed entry of the record gains the link with the
// other object's slot
void BridgeLinkIntoRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), other = uint32_t(ctx.r4);
  if (rex::Load8(base, record + slot_record::kReplayActive) == 0) return;
  const uint32_t entry = rex::Load32(base, record + slot_record::kCurrentEntry);
  if (entry == 0) return;
  const uint32_t k = SlotOf(ctx, base, other);
  if (k >= kSlots) return;
  rex::Store8(base, entry + history_entry::kLinkMask, uint8_t(rex::Load8(base, entry + history_entry::kLinkMask) | (1u << k)));
  rex::Store32(base, entry + history_entry::kPassCounter, 0);
  rex::Store32(base, entry + history_entry::kLinkCounters + 4 * k, 0);
  rex::Store32(base, entry + history_entry::kLinkObjects + 4 * k, other);
}

// BridgeLinkSlotPair (a, b): two slot objects met; each one's replayed entry records the other
void BridgeLinkSlotPair(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), b = uint32_t(ctx.r4);
  const uint32_t count = SlotCount(ctx, base);
  const uint32_t sa = SlotOf(ctx, base, a), sb = SlotOf(ctx, base, b);
  if (sa >= count || sb >= count) return;
  if (sa < kSlots) rex::CallGuest(ctx, base, addr::kBridgeLinkIntoRecord, {Record(sa), b});
  if (sb < kSlots) rex::CallGuest(ctx, base, addr::kBridgeLinkIntoRecord, {Record(sb), a});
}

// BridgeSlotPairValid (a, b) -> 0 only while the local slot replays and a slot byte lies outside the
// slots in use
void BridgeSlotPairValid(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), b = uint32_t(ctx.r4);
  const uint32_t count = SlotCount(ctx, base);
  const uint32_t local = AccessorRead(ctx, base, emu::kLocalSlot, 1);
  if (count < 2 || local >= kSlots || rex::Load8(base, Record(local) + slot_record::kReplayActive) == 0) {
    ctx.r3 = 1;
    return;
  }
  ctx.r3 = SlotOf(ctx, base, a) < count && SlotOf(ctx, base, b) < count ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kBridgeSlotRecordInit, BridgeSlotRecordInit)
REX_GUEST_FUNCTION(addr::kBridgeSlotRecordInitWindowEntry, BridgeSlotRecordInit)
REX_GUEST_FUNCTION(addr::kBridgeSlotRecordsInit, BridgeSlotRecordsInit)
REX_GUEST_FUNCTION(addr::kBridgeSlotSamplesInit, BridgeSlotSamplesInit)
REX_GUEST_FUNCTION(addr::kBridgeSlotOrderReset, BridgeSlotOrderReset)
REX_GUEST_FUNCTION(addr::kBridgeReset, BridgeReset)
REX_GUEST_FUNCTION(addr::kBridgeSlotMaskTest, BridgeSlotMaskTest)
REX_GUEST_FUNCTION(addr::kBridgeFloatA, BridgeFloatA)
REX_GUEST_FUNCTION(addr::kBridgeFloatB, BridgeFloatB)
REX_GUEST_FUNCTION(addr::kBridgeLinkIntoRecord, BridgeLinkIntoRecord)
REX_GUEST_FUNCTION(addr::kBridgeLinkSlotPair, BridgeLinkSlotPair)
REX_GUEST_FUNCTION(addr::kBridgeSlotPairUsable, BridgeSlotPairValid)

}  // namespace game::bridges
