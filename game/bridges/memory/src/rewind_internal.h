#pragma once
// Helpers the rewind ring and its browse control share: the record's fields and the ring's
// bookkeeping.

#include <cstdint>

#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "rex/guest_access.h"

namespace game::bridges {

// Guest addresses of a RewindState field and of a field of its ring.
constexpr uint32_t RewindStateField(uint32_t field) { return addr::kRewindState + field; }
constexpr uint32_t RewindRingField(uint32_t field) { return addr::kRewindRing + field; }

inline bool RewindBrowsing(const uint8_t* base) { return rex::Load8(base, RewindStateField(rewind_state::kBrowsing)) != 0; }
inline bool RewindStepRequested(const uint8_t* base) {
  return rex::Load8(base, RewindStateField(rewind_state::kStepBack)) != 0 ||
         rex::Load8(base, RewindStateField(rewind_state::kStepForward)) != 0;
}
inline void RewindClearStepRequests(uint8_t* base) {
  rex::Store8(base, RewindStateField(rewind_state::kStepForward), 0);
  rex::Store8(base, RewindStateField(rewind_state::kStepBack), 0);
}

// The ring position after p: one on, to 0 after the last slot.
constexpr uint32_t NextRingPosition(uint32_t p) { return p + 1 >= rewind_ring::kSlots ? 0 : p + 1; }

// Empties a ring's bookkeeping: stepped-back flag, last position, position, count and distance (not
// its counts or buffers).
inline void EmptyRing(uint8_t* base, uint32_t ring) {
  rex::Store8(base, ring + rewind_ring::kSteppedBack, 0);
  rex::Store32(base, ring + rewind_ring::kLastPosition, 0);
  rex::Store32(base, ring + rewind_ring::kPosition, 0);
  rex::Store32(base, ring + rewind_ring::kCount, 0);
  rex::Store32(base, ring + rewind_ring::kDistance, 0);
}

}  // namespace game::bridges
