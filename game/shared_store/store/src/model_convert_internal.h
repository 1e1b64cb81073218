#pragma once
// The texture-coordinate computation of one polygon, shared by the model conversion (which reads
// the coordinates through its bounded list view) and the guest entry point.

#include <cstdint>

#include "shared_store_internal.h"

namespace game::shared_store {

// coords: u, v of n pairs (n 3 or 4); out: n (u, v) pairs, the rest untouched. Returns the adjusted
// texture word.
TextureWord ComputePolygonUv(const uint8_t* base, const uint16_t coords[8], const TextureWord& word, uint32_t n,
                             float out[8]);

// A process logs its first short model and its first refused one only; this lets the next ones log
// again.
void ResetModelNoticesForTest();

}  // namespace game::shared_store
