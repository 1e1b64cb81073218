#pragma once
// What the sprite slots' operations and their per-frame pass share.
#include <cstdint>

#include "game/resources/addresses.h"
#include "game/resources/hook_records.h"

namespace game::resources::hooks {

inline uint32_t SlotAddress(uint32_t slot) { return addr::kSpriteSlots + slot * sprite_slot::kSize; }

// True for a slot number inside the table; a number past it is refused, noted on the first refusal.
bool SlotValid(uint32_t slot);
void SpriteSlotSetDefaults(uint8_t* base, uint32_t slot);

// The alpha byte of an opacity: the low byte of the product with the scale, truncated to 64 bits
// (saturating, NaN the most negative value).
uint8_t AlphaByte(float opacity, float scale);

}  // namespace game::resources::hooks
