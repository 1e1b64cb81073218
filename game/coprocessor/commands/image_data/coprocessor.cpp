// The geometry coprocessor's float constants whose values are stated: zero, one and minus one. The
// command table, the angle table and the arc tangent's constants are the game's own data and stay 0.

#include "game/coprocessor/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayCoprocessorConstants(uint8_t* base) {
  rex::StoreF32(base, game::cop::kZero, 0.0f);
  rex::StoreF32(base, game::cop::kOne, 1.0f);
  rex::StoreF32(base, game::cop::kMinusOne, -1.0f);
}

}  // namespace

REX_IMAGE_DATA("coprocessor_constants", LayCoprocessorConstants)
