// Commands on the current matrix in place (translate along its own axes, scale its axes, rotate
// about one axis) and the transform of a point by it. Every formula fixes which product is rounded
// first and in which order terms are fused; each value is stored once, without the flush.
#include <array>
#include <cmath>

#include "coprocessor_internal.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"

namespace game::coprocessor {
namespace {

using Elements = std::array<float, data::kMatrixWords>;

Elements ReadMatrix(const uint8_t* base, uint32_t c) {
  Elements m;
  for (uint32_t k = 0; k < m.size(); ++k) m[k] = std::bit_cast<float>(Matrix(base, (c + k) & 0xFFFF));
  return m;
}
void StoreElement(uint8_t* base, uint32_t c, uint32_t k, float v) { SetMatrix(base, (c + k) & 0xFFFF, std::bit_cast<uint32_t>(v)); }

// (f1 tx, f2 ty, f3 tz).
void CurrentMatrixTranslate(PPCContext& ctx, uint8_t* base) {
  const float tx = float(ctx.f1), ty = float(ctx.f2), tz = float(ctx.f3);
  const uint32_t c = CurrentMatrix(base);
  SetCursor(base, state::kRamWriteIndex, c);
  const Elements m = ReadMatrix(base, c);
  const float x = std::fmaf(tx, m[0], std::fmaf(ty, m[3], tz * m[6]));
  const float y = std::fmaf(tz, m[7], std::fmaf(tx, m[1], m[4] * ty));
  const float z = std::fmaf(tz, m[8], std::fmaf(tx, m[2], ty * m[5]));
  StoreElement(base, c, 10, y + m[10]);
  StoreElement(base, c, 9, x + m[9]);
  StoreElement(base, c, 11, z + m[11]);
}

void CoproMatrixTranslate(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = PopFloat(base);
  ctx.f2 = PopFloat(base);
  ctx.f3 = PopFloat(base);
  rex::CallGuest(ctx, base, addr::kCurrentMatrixTranslate);
}

void CoproMatrixScale(PPCContext&, uint8_t* base) {
  const uint32_t c = CurrentMatrix(base);
  SetCursor(base, state::kRamWriteIndex, c);
  const float factors[3] = {PopFloat(base), PopFloat(base), PopFloat(base)};
  const Elements m = ReadMatrix(base, c);
  for (uint32_t k = 0; k < 9; ++k) StoreElement(base, c, k, m[k] * factors[k / 3]);
}

// The axes a rotation turns: new P = P k - Q s and new Q = Q k + P s, row by row.
enum class Axis { kX, kY, kZ };

template <Axis A>
void Rotate(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t p = A == Axis::kX ? 3 : A == Axis::kY ? 6 : 0;
  constexpr uint32_t q = A == Axis::kX ? 6 : A == Axis::kY ? 0 : 3;
  const uint32_t c = CurrentMatrix(base);
  SetCursor(base, state::kRamWriteIndex, c);
  const uint32_t angle = PopWord(base);
  float s, k;
  {
    rex::GuestStackFrame frame(ctx, base, 8);
    rex::CallGuest(ctx, base, addr::kAngleTablePair, {frame.Local(0), frame.Local(4), angle});
    s = rex::LoadF32(base, frame.Local(0));
    k = rex::LoadF32(base, frame.Local(4));
  }
  const Elements m = ReadMatrix(base, c);
  for (uint32_t i = 0; i < 3; ++i) {
    const float pi = m[p + i], qi = m[q + i];
    const float new_p = guest::MultiplySubtract(pi, k, qi * s);
    // Only the turn about Y fuses the other product into its new Q.
    const float new_q = A == Axis::kY ? std::fmaf(pi, s, k * qi) : std::fmaf(qi, k, s * pi);
    StoreElement(base, c, p + i, new_p);
    StoreElement(base, c, q + i, new_q);
  }
}

void CoproMatrixRotateX(PPCContext& ctx, uint8_t* base) { Rotate<Axis::kX>(ctx, base); }
void CoproMatrixRotateY(PPCContext& ctx, uint8_t* base) { Rotate<Axis::kY>(ctx, base); }
void CoproMatrixRotateZ(PPCContext& ctx, uint8_t* base) { Rotate<Axis::kZ>(ctx, base); }

void CoproTransformPoint(PPCContext&, uint8_t* base) {
  const float px = PopFloat(base), py = PopFloat(base), pz = PopFloat(base);
  const uint32_t c = CurrentMatrix(base);
  SetCursor(base, state::kRamReadIndex, c);
  const Elements m = ReadMatrix(base, c);
  const float x = std::fmaf(px, m[0], std::fmaf(pz, m[6], py * m[3]));
  const float y = std::fmaf(px, m[1], std::fmaf(pz, m[7], py * m[4]));
  const float z = std::fmaf(px, m[2], std::fmaf(pz, m[8], m[5] * py));
  PushFloat(base, x + m[9]);
  PushFloat(base, y + m[10]);
  PushFloat(base, z + m[11]);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCurrentMatrixTranslate, CurrentMatrixTranslate)
REX_GUEST_FUNCTION(addr::kCoproMatrixTranslate, CoproMatrixTranslate)
REX_GUEST_FUNCTION(addr::kCoproMatrixScale, CoproMatrixScale)
REX_GUEST_FUNCTION(addr::kCoproMatrixRotateX, CoproMatrixRotateX)
REX_GUEST_FUNCTION(addr::kCoproMatrixRotateY, CoproMatrixRotateY)
REX_GUEST_FUNCTION(addr::kCoproMatrixRotateZ, CoproMatrixRotateZ)
REX_GUEST_FUNCTION(addr::kCoproTransformPoint, CoproTransformPoint)

}  // namespace game::coprocessor
