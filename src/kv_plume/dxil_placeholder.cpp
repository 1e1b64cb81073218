#include "kv_plume/internal.h"

namespace kv_plume {

// "DXBC", a zero digest, version 1.0, its own size (32) and no parts.
const uint8_t kDxilPlaceholder[32] = {'D', 'X', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0,   0,   0,   0,   1, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0};

}  // namespace kv_plume
