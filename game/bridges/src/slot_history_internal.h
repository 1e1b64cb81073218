#pragma once
// The state block of a slot's history entry: the slot object's fields a replayed frame captures and
// restores, in copy order (32-bit, then 16-bit, then 8-bit). Offsets are from the entry's start and
// from the emulated slot object's start.

#include <array>

#include "bridges_internal.h"
#include "game/bridges/slot_records.h"
#include "rex/guest_access.h"

namespace game::bridges {

inline constexpr std::array<SnapshotField, 35> kSlotStateFields = {{
    {0x98, 0x000, 4}, {0x9C, 0x01C, 4}, {0xA0, 0x020, 4}, {0xA4, 0x024, 4}, {0xA8, 0x030, 4},
    {0xAC, 0x034, 4}, {0xB0, 0x05C, 4}, {0xB4, 0x0A8, 4}, {0xB8, 0x0B0, 4}, {0xBC, 0x21C, 4},
    {0xC0, 0x220, 4}, {0xC4, 0x290, 4}, {0xC8, 0x294, 4}, {0xCC, 0x298, 4}, {0xD0, 0x29C, 4},
    {0xD4, 0x02C, 2}, {0xD6, 0x048, 2}, {0xD8, 0x04E, 2}, {0xDA, 0x058, 2}, {0xDC, 0x0D2, 2},
    {0xDE, 0x0D8, 2}, {0xE0, 0x12C, 2}, {0xE2, 0x12E, 2}, {0xE4, 0x138, 2}, {0xE6, 0x13C, 2},
    {0xE8, 0x13E, 2}, {0xEA, 0x216, 2}, {0xEC, 0x21A, 2}, {0xEE, 0x272, 2},
    {0xF0, 0x09C, 1}, {0xF1, 0x0F1, 1}, {0xF2, 0x211, 1}, {0xF3, 0x218, 1}, {0xF4, 0x281, 1},
    {0xF5, 0x2A8, 1},
}};

// The guest address of the entry k frames behind the head of a record's ring (k = -1: the head
// itself), or 0 when k is below -1 or the walk meets the ring stop first.
inline uint32_t SlotHistoryEntryAt(const uint8_t* base, uint32_t record, int32_t k) {
  if (k < -1) return 0;
  int32_t i = int32_t(rex::Load32(base, record + slot_record::kHead));
  const int32_t stop = int32_t(rex::Load32(base, record + slot_record::kStop));
  for (int64_t n = 0; n < int64_t(k) + 1; ++n) {
    if (i == stop) return 0;
    if (--i < 0) i = int32_t(slot_record::kEntries) - 1;
  }
  return record + slot_record::kEntrySize * uint32_t(i);
}

}  // namespace game::bridges
