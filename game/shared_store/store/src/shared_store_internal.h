#pragma once
// Helpers the shared store's routines share: the buffer's address, the image constants of the size
// and scale tables, and the emulated texture word's halfwords.

#include <cstdint>

#include "game/shared_store/addresses.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "guest/numeric.h"
#include "rex/guest_access.h"

namespace game::shared_store {

inline uint32_t SharedBuffer(const uint8_t* base) { return rex::Load32(base, addr::kSharedBufferAddress); }

// SizeTable[code & 7]: texels along one axis of a texture.
inline uint32_t SizeOfCode(const uint8_t* base, uint32_t code) {
  return rex::Load16(base, addr::kSizeTable + 2 * (code & 7));
}

// The four halfwords of an 8-byte texture word.
struct TextureWord {
  uint16_t h[4];
  static TextureWord Load(const uint8_t* base, uint32_t a) {
    return {{rex::Load16(base, a), rex::Load16(base, a + 2), rex::Load16(base, a + 4), rex::Load16(base, a + 6)}};
  }
  void Store(uint8_t* base, uint32_t a) const {
    for (uint32_t i = 0; i < 4; ++i) rex::Store16(base, a + 2 * i, h[i]);
  }
  uint64_t Packed() const {
    return uint64_t(h[0]) << 48 | uint64_t(h[1]) << 32 | uint64_t(h[2]) << 16 | h[3];
  }
};

// Intensity-table index of a 4-bit texel: the byte read lies at table - trunc(t x A), kept inside
// the 128-byte row whatever A holds.
inline uint32_t TexelTableIndex(float a, uint32_t t) {
  const int64_t index = -int64_t(guest::TruncateToInt32(float(int32_t(t)) * a));
  return uint32_t(index < 0 ? 0 : index > 127 ? 127 : index);
}

}  // namespace game::shared_store
