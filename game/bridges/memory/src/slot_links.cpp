// Linked slots during a replay: the offsets to every slot linked in the frame, saved after the frame
// is computed, and the correction that brings them back before the frame is computed again.

#include <algorithm>
#include <bit>

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/slot_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::bridges {
namespace {

constexpr uint32_t kObjectX = 0x1C, kObjectZ = 0x24, kObjectSpeed = 0x34;

float ReadFloat(PPCContext& ctx, uint8_t* base, uint32_t address) {
  return std::bit_cast<float>(AccessorRead(ctx, base, address, 4));
}
void WriteFloat(PPCContext& ctx, uint8_t* base, uint32_t address, float value) {
  WriteThrough(ctx, base, WorkRamWriter(4), address, std::bit_cast<uint32_t>(value), 4);
}
// The slots whose link bits count: those in use, never more than the eight bits of the mask.
uint32_t LinkSlots(PPCContext& ctx, uint8_t* base) {
  return std::min(AccessorRead(ctx, base, emu::kSlotCount, 1), kSlots);
}

// SlotLinkOffsetsSave (record): own position and speed, and the offset to every linked object
void SlotLinkOffsetsSave(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  const uint32_t entry = rex::Load32(base, record + slot_record::kCurrentEntry);
  if (entry == 0) return;
  const uint32_t mask = rex::Load8(base, entry + history_entry::kLinkMask);
  if (mask == 0) return;
  const uint32_t object = rex::Load32(base, record + slot_record::kObject);
  rex::Store8(base, entry + history_entry::kOffsetsSaved, 1);
  rex::StoreF32(base, entry + history_entry::kOwnX, ReadFloat(ctx, base, object + kObjectX));
  rex::StoreF32(base, entry + history_entry::kOwnZ, ReadFloat(ctx, base, object + kObjectZ));
  rex::StoreF32(base, entry + history_entry::kSpeed, ReadFloat(ctx, base, object + kObjectSpeed));
  const uint32_t count = LinkSlots(ctx, base);
  for (uint32_t k = 0; k < count; ++k) {
    if (((mask >> k) & 1) == 0) continue;
    const uint32_t other = rex::Load32(base, entry + history_entry::kLinkObjects + 4 * k);
    const float x = ReadFloat(ctx, base, other + kObjectX), z = ReadFloat(ctx, base, other + kObjectZ);
    rex::StoreF32(base, entry + history_entry::kLinkOffsets + 8 * k, x - rex::LoadF32(base, entry + history_entry::kOwnX));
    rex::StoreF32(base, entry + history_entry::kLinkOffsets + 8 * k + 4, z - rex::LoadF32(base, entry + history_entry::kOwnZ));
  }
}

// SlotLinkOffsetsApply (record): the object moved so that the links made since the last pass keep
// their saved offsets; the correction toward a higher slot is shared by the blend factor
void SlotLinkOffsetsApply(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  const uint32_t entry = rex::Load32(base, record + slot_record::kCurrentEntry);
  if (entry == 0 || rex::Load8(base, entry + history_entry::kOffsetsSaved) == 0) return;
  const uint32_t pass = rex::Load32(base, entry + history_entry::kPassCounter) + 1;
  rex::Store32(base, entry + history_entry::kPassCounter, pass);
  const uint32_t object = rex::Load32(base, record + slot_record::kObject);
  const float x = ReadFloat(ctx, base, object + kObjectX), z = ReadFloat(ctx, base, object + kObjectZ);
  const int32_t own = int32_t(AccessorRead(ctx, base, object + slot_object::kSlot, 1));
  const uint32_t count = LinkSlots(ctx, base);
  const uint32_t mask = rex::Load8(base, entry + history_entry::kLinkMask);
  float ax = 0.0f, az = 0.0f;
  for (uint32_t k = 0; k < count; ++k) {
    if (((mask >> k) & 1) == 0) continue;
    const uint32_t counter = rex::Load32(base, entry + history_entry::kLinkCounters + 4 * k) + 1;
    rex::Store32(base, entry + history_entry::kLinkCounters + 4 * k, counter);
    if (counter != pass) continue;
    const uint32_t other = rex::Load32(base, entry + history_entry::kLinkObjects + 4 * k);
    float dx = (ReadFloat(ctx, base, other + kObjectX) - x) - rex::LoadF32(base, entry + history_entry::kLinkOffsets + 8 * k);
    float dz = (ReadFloat(ctx, base, other + kObjectZ) - z) - rex::LoadF32(base, entry + history_entry::kLinkOffsets + 8 * k + 4);
    if (own < int32_t(k)) {
      const float c = rex::LoadF32(base, addr::kBridgeBlendFactor);
      dx = dx * c;
      dz = dz * c;
    }
    ax = ax + dx;
    az = az + dz;
  }
  WriteFloat(ctx, base, object + kObjectX, x + ax);
  WriteFloat(ctx, base, object + kObjectZ, z + az);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSlotLinkOffsetsSave, SlotLinkOffsetsSave)
REX_GUEST_FUNCTION(addr::kSlotLinkOffsetsApply, SlotLinkOffsetsApply)

}  // namespace game::bridges
