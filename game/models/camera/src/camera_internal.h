#pragma once
// Small helpers the camera and its builders share.

#include <cstdint>

#include "rex/guest_access.h"

namespace game::models::internal {

inline void StoreVec3(uint8_t* base, uint32_t at, float x, float y, float z) {
  rex::StoreF32(base, at, x);
  rex::StoreF32(base, at + 4, y);
  rex::StoreF32(base, at + 8, z);
}

}  // namespace game::models::internal
