// Animation curves: keyed points with a value and a tangent each, evaluated as a cubic Hermite curve
// in single precision and held at the first and last values outside the keys.
#include <cmath>

#include "game/assets/addresses.h"
#include "id_objects_internal.h"
#include "rex/function_table.h"

namespace game::assets {
namespace {
using internal::F32;
using rex::Load32;

// r3 = CurveRecord {n, table}, f1 = t -> f1. The table holds n keys, then n (value, tangent) pairs.
// The package relocation holds every table to the points its count gives; a curve whose table is
// missing (0) gives 0.0, as one without points, instead of reading from address 0.
void CurveEvaluate(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  const float t = float(ctx.f1);
  const uint32_t n = Load32(base, c);
  const uint32_t table = Load32(base, c + 4);
  const uint32_t values = table + 4 * n;
  auto K = [&](uint32_t i) { return F32(base, table + 4 * i); };
  auto V = [&](uint32_t i) { return F32(base, values + 8 * i); };
  auto T = [&](uint32_t i) { return F32(base, values + 8 * i + 4); };
  if (n == 0 || table == 0) {
    ctx.f1 = F32(base, addr::kFloatZero);
    return;
  }
  // One point: its value. (The first float of the table is the point's key, a time, not a value.)
  if (n == 1 || !(t > K(0))) {
    ctx.f1 = V(0);
    return;
  }
  if (!(t < K(n - 1))) {
    ctx.f1 = V(n - 1);
    return;
  }
  uint32_t lo = 0, hi = n - 1;
  for (;;) {
    const uint32_t half = (hi - lo) / 2;
    if (half == 0) break;
    const uint32_t mid = lo + half;
    if (K(mid) > t) hi = mid; else lo = mid;
  }
  if (lo >= n - 1) {
    ctx.f1 = V(n - 1);
    return;
  }
  const uint32_t i = lo;
  const float A = F32(base, addr::kHermiteA), B = F32(base, addr::kHermiteB), one = F32(base, addr::kFloatOne);
  const float delta = K(i + 1) - K(i);
  const float s = (t - K(i)) / delta;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h01 = std::fmaf(B, s2, -(A * s3));
  const float h00 = std::fmaf(A, s3, -(B * s2)) + one;
  const float h10 = std::fmaf(-A, s2, s3) + s;
  const float h11 = s3 - s2;
  const float slopes = std::fmaf(h10, T(i), h11 * T(i + 1));
  const float rest = std::fmaf(delta, slopes, h01 * V(i + 1));
  ctx.f1 = std::fmaf(V(i), h00, rest);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCurveEvaluate, CurveEvaluate)

}  // namespace game::assets
