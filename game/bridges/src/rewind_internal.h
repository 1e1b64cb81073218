#pragma once
// Helpers the rewind ring and its browse control share.

#include <cstdint>

#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "rex/guest_access.h"

namespace game::bridges {

// Guest addresses of a RewindState field and of a field of its ring.
constexpr uint32_t RewindStateField(uint32_t field) { return addr::kRewindState + field; }
constexpr uint32_t RewindRingField(uint32_t field) { return addr::kRewindRing + field; }

// Empties a ring's bookkeeping: stepped-back flag, last position, position, count and distance (not
// its counts or buffers).
inline void EmptyRing(uint8_t* base, uint32_t ring) {
  namespace rr = rewind_ring;
  rex::Store8(base, ring + rr::kSteppedBack, 0);
  rex::Store32(base, ring + rr::kLastPosition, 0);
  rex::Store32(base, ring + rr::kPosition, 0);
  rex::Store32(base, ring + rr::kCount, 0);
  rex::Store32(base, ring + rr::kDistance, 0);
}

}  // namespace game::bridges
