#pragma once
// Helpers shared by the pad layer's files.

#include <cstdint>

#include "game/input/addresses.h"
#include "game/input/pad_layout.h"
#include "rex/guest_access.h"

namespace game::input {

// True while a system interface shows: either overlay word of the sign-in state is nonzero.
inline bool SystemOverlayShowing(const uint8_t* base) {
  return rex::Load32(base, addr::kSigninOverlayA) != 0 || rex::Load32(base, addr::kSigninOverlayB) != 0;
}

inline uint32_t PadRecordOf(uint32_t block, uint32_t port) {
  return block + pad_block::kRecords + pad_record::kSize * port;
}

inline uint32_t WheelRecordOf(uint32_t devices, uint32_t port) { return devices + wheel_record::kSize * port; }

}  // namespace game::input
