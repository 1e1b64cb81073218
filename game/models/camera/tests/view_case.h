#pragma once
// One camera description for the view tests: an eye, a target, a roll and the reverse flag, laid
// into a CameraDesc.
#include <array>
#include <cstdint>

#include "game/models/camera_layout.h"
#include "rex/guest_access.h"

namespace game::models::testing {

struct ViewCase {
  std::array<float, 3> eye, target;
  float roll;
  uint8_t reverse;
};

inline void LayViewCase(uint8_t* base, uint32_t desc, const ViewCase& c) {
  for (uint32_t k = 0; k < 3; ++k) {
    rex::StoreF32(base, desc + camera_desc::kEye + 4 * k, c.eye[k]);
    rex::StoreF32(base, desc + camera_desc::kTarget + 4 * k, c.target[k]);
  }
  rex::StoreF32(base, desc + camera_desc::kRoll, c.roll);
  rex::Store8(base, desc + camera_desc::kReverse, c.reverse);
}

}  // namespace game::models::testing
