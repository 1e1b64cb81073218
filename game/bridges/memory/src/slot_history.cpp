// The history ring of a slot record: the advance that opens the coming frame's entry, and the
// capture that fills an entry from the slot's emulated object, and the restore that writes a
// captured frame back into it.

#include <bit>
#include <cassert>
#include <cstring>

#include "slot_history_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/slot_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::bridges {
namespace {

constexpr int32_t kEntries = int32_t(slot_record::kEntries);
// The blended position fields: x and z of the object and their places in the state block.
constexpr uint32_t kObjectX = 0x01C, kObjectZ = 0x024;
constexpr uint32_t kEntryX = 0x9C, kEntryZ = 0xA4;

// SlotHistoryAdvance (record, object): the next entry becomes the head, dropping the oldest frame
// when the head catches up with the stop
void SlotHistoryAdvance(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), object = uint32_t(ctx.r4);
  rex::Store32(base, record + slot_record::kObject, object);
  const int32_t head = int32_t(rex::Load32(base, record + slot_record::kHead));
  const int32_t stop = int32_t(rex::Load32(base, record + slot_record::kStop));
  assert(head >= 0 && head < kEntries && stop >= 0 && stop < kEntries);
  const int32_t next = (head + 1) % kEntries;
  rex::Store32(base, record + slot_record::kHead, uint32_t(next));
  if (next == stop) rex::Store32(base, record + slot_record::kStop, uint32_t((stop + 1) % kEntries));
  const int32_t depth = int32_t(rex::Load32(base, record + slot_record::kDepth)) + 1;
  rex::Store32(base, record + slot_record::kDepth, uint32_t(depth > slot_record::kFullDepth ? slot_record::kFullDepth : depth));
  const uint32_t entry = record + slot_record::kEntrySize * uint32_t(next);
  rex::Store8(base, entry + history_entry::kFilled, 0);
  std::memset(rex::HostPtr(base, entry + history_entry::kOffsetsSaved), 0,
              history_entry::kLinkedBlockEnd - history_entry::kOffsetsSaved);
}

// SlotHistoryRestore (record, entry): a filled entry's state block back into the recorded object
void SlotHistoryRestore(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), entry = uint32_t(ctx.r4);
  if (entry == 0 || rex::Load8(base, entry + history_entry::kFilled) == 0) return;
  CopyFields(ctx, base, false, entry, rex::Load32(base, record + slot_record::kObject), kSlotStateFields);
}

// SlotHistoryCapture (record, k): the object as it stands into the entry k frames back; x and z
// blended with a capture from an earlier pass when the frame may still be replayed
void SlotHistoryCapture(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  const int32_t k = int32_t(ctx.r4);
  const uint32_t entry = SlotHistoryEntryAt(base, record, k);
  if (entry == 0) return;
  const uint32_t object = rex::Load32(base, record + slot_record::kObject);
  float x = std::bit_cast<float>(AccessorRead(ctx, base, object + kObjectX, 4));
  float z = std::bit_cast<float>(AccessorRead(ctx, base, object + kObjectZ, 4));
  if (rex::Load8(base, entry + history_entry::kFilled) != 0 &&
      k < int32_t(rex::Load32(base, record + slot_record::kDepth))) {
    const float c = rex::LoadF32(base, addr::kBridgeBlendFactor);
    x = c * (x + rex::LoadF32(base, entry + kEntryX));
    z = c * (rex::LoadF32(base, entry + kEntryZ) + z);
  }
  rex::StoreF32(base, entry + kEntryX, x);
  rex::StoreF32(base, entry + kEntryZ, z);
  for (const SnapshotField& f : kSlotStateFields) {
    if (f.emulated == kObjectX || f.emulated == kObjectZ) continue;
    CopyFields(ctx, base, true, entry, object, std::span(&f, 1));
  }
  rex::Store8(base, entry + history_entry::kFilled, 1);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSlotHistoryAdvance, SlotHistoryAdvance)
REX_GUEST_FUNCTION(addr::kSlotHistoryRestore, SlotHistoryRestore)
REX_GUEST_FUNCTION(addr::kSlotHistoryCapture, SlotHistoryCapture)

}  // namespace game::bridges
