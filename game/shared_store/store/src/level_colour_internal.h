#pragma once
// The colour level table's lookup: a 15-bit colour at one of 64 levels gives one byte per channel,
// each from its own 0x800-byte section (bits 0-4, 5-9 and 10-14 of the colour).

#include <cstdint>

#include "rex/guest_access.h"

namespace game::shared_store {

constexpr uint32_t kLevels = 64;
constexpr uint32_t kLevelSection = 0x800;

struct Channels {
  uint8_t first, second, third;
};

inline Channels LevelLookup(const uint8_t* base, uint32_t table, uint32_t colour, uint32_t level) {
  return {rex::Load8(base, table + (colour & 0x1F) * kLevels + level),
          rex::Load8(base, table + kLevelSection + ((colour >> 5) & 0x1F) * kLevels + level),
          rex::Load8(base, table + 2 * kLevelSection + ((colour >> 10) & 0x1F) * kLevels + level)};
}

}  // namespace game::shared_store
