// The pitch and yaw that point along a direction, for the camera: double-precision steps as the
// C library computes them, each result rounded to single precision where the routine stores it.
#include <cmath>

#include "game/support/addresses.h"
#include "guest/crt.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::support {
namespace {

// r3 = out (pitch, yaw, roll), r4 = vector (x, y, z) -> r3 = out.
void DirectionToAngles(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), v = uint32_t(ctx.r4);
  const double x = rex::LoadF32(base, v), y = rex::LoadF32(base, v + 4), z = rex::LoadF32(base, v + 8);
  const float s = float(z * z);
  const float h = float(std::fma(x, x, double(s)));
  const float yaw = float(guest::CallAtan2(ctx, base, x, z));
  const float root = float(guest::CallSqrt(ctx, base, double(h)));
  const float pitch = float(guest::CallAtan2(ctx, base, -y, double(root)));
  rex::StoreF32(base, out, pitch);
  rex::StoreF32(base, out + 4, yaw);
  rex::StoreF32(base, out + 8, 0.0f);
  ctx.r3 = out;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kDirectionToAngles, DirectionToAngles)

}  // namespace game::support
