#pragma once
// Private helpers of the data components: the texts of the game's data, the checks of the text
// table file, and the binary searches over the asset-set table's sorted vectors.

#include <cstdint>
#include <string>

#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "rex/guest_access.h"

namespace game::text_draw {

// One of the data window's texts (64 bytes of room each), read no further than its room.
inline std::string DataText(const uint8_t* base, uint32_t address) {
  return rex::LoadString(base, address, addr::kTextTextsRoom - 1);
}

// The number of entries before the terminator of a text table file at `data`, or 0 when the file is
// damaged: fewer than 729 entries, no terminator inside it, or a text that starts outside it or is
// not terminated inside it.
uint32_t CheckTextTable(const uint8_t* base, uint32_t data, uint32_t size);

// The offset of the last zero byte of `size` bytes at `data`, or `size` when there is none: a text
// that starts at or before it is terminated inside them.
inline uint32_t LastZero(const uint8_t* base, uint32_t data, uint32_t size) {
  for (uint32_t p = size; p-- > 0;) {
    if (rex::Load8(base, data + p) == 0) return p;
  }
  return size;
}

// The element of a sorted vector (u32 key first in each element) whose key is `key`, or 0: the first
// element not below the key, then an equality test.
inline uint32_t FindByKey(const uint8_t* base, uint32_t vector, uint32_t element_size, uint32_t key) {
  uint32_t first = rex::Load32(base, vector);
  const uint32_t last = rex::Load32(base, vector + 4);
  uint32_t count = (last - first) / element_size;
  while (count > 0) {
    const uint32_t half = count / 2;
    const uint32_t middle = first + half * element_size;
    if (rex::Load32(base, middle) < key) {
      first = middle + element_size;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first != last && rex::Load32(base, first) == key ? first : 0;
}

// The number of elements of a guest vector.
inline uint32_t VectorSize(const uint8_t* base, uint32_t vector, uint32_t element_size) {
  return (rex::Load32(base, vector + 4) - rex::Load32(base, vector)) / element_size;
}

// The descriptor of the asset-set table's by-key pair of a set key, or 0.
inline uint32_t DescriptorByKey(const uint8_t* base, uint32_t set_key) {
  const uint32_t pair =
      FindByKey(base, addr::kAssetSetTable + asset_table::kByKey, asset_pair::kSize, set_key);
  return pair == 0 ? 0 : pair + asset_pair::kDescriptor;
}

// The registry entry of a set index, or 0 when the registry has no such entry.
inline uint32_t EntryOfIndex(const uint8_t* base, uint32_t index) {
  if (index >= VectorSize(base, addr::kAssetSetEntries, asset_entry::kSize)) return 0;
  return rex::Load32(base, addr::kAssetSetEntries) + index * asset_entry::kSize;
}

// The registry entry of a set key, or 0 for a key the table does not hold.
inline uint32_t EntryOfKey(const uint8_t* base, uint32_t set_key) {
  const uint32_t desc = DescriptorByKey(base, set_key);
  return desc == 0 ? 0 : EntryOfIndex(base, rex::Load32(base, desc + asset_desc::kKeyWord));
}

}  // namespace game::text_draw
