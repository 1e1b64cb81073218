#pragma once
// The Mersenne Twister MT19937 on a generator object in guest memory.

#include <cstdint>

#include "rex/ppc_context.h"

namespace game {

namespace mt_state {
constexpr uint32_t kWords = 4;      // mt[0..623]
constexpr uint32_t kIndex = 2500;   // next word to regenerate
constexpr uint32_t kSize = 2504;
constexpr uint32_t kN = 624;
constexpr uint32_t kScale = 0x82072DC8;  // f32 S: one unit of the 23-bit draw
}  // namespace mt_state

constexpr uint32_t kMtSeed = 0x821AA0B8;
constexpr uint32_t kRandomNextU32 = 0x821AA250;
constexpr uint32_t kRandomChance = 0x821AA300;

void MtSeed(PPCContext& ctx, uint8_t* base);
void RandomNextU32(PPCContext& ctx, uint8_t* base);
void RandomChance(PPCContext& ctx, uint8_t* base);

}  // namespace game
