// A circle in the plane (centre and radius in matrix memory) and the signed distance of a point from
// it: negative inside, zero on it, positive outside.
#include "coprocessor_internal.h"

namespace game::coprocessor {
namespace {

constexpr uint32_t kCentreU = 0x20, kCentreV = 0x21, kRadius = 0x23;  // matrix words
constexpr uint32_t kOffsetU = 0x70, kOffsetV = 0x71;                  // matrix words
constexpr uint32_t kDistance = 107, kResult = 108;

float MatrixF(const uint8_t* base, uint32_t m) { return std::bit_cast<float>(Matrix(base, m)); }

void CoproSetCircle(PPCContext&, uint8_t* base) {
  SetMatrix(base, kCentreU, PopWord(base));
  SetMatrix(base, kCentreV, PopWord(base));
  const uint32_t radius = PopWord(base);
  SetMatrix(base, kRadius, radius);
  SetData(base, data::kOperandA, radius);
}

// The square root is formed as s x (1 / sqrt(s)), every step flushed.
void CoproCircleDistance(PPCContext& ctx, uint8_t* base) {
  SetData(base, data::kOperandA, PopWord(base));
  const float du = UnitDifference(base, MatrixF(base, kCentreU), DataF(base, data::kOperandA));
  const float v = PopFloat(base);
  SetDataF(base, data::kOperandA, du);
  const float dv = UnitDifference(base, MatrixF(base, kCentreV), v);
  SetMatrix(base, kOffsetU, Data(base, data::kOperandA));
  SetDataF(base, data::kOperandB, dv);
  const float a = UnitProduct(base, du, du);
  SetMatrix(base, kOffsetV, Data(base, data::kOperandB));
  const float s = UnitSum(base, a, UnitProduct(base, dv, dv));
  SetData(base, data::kOperandB, Matrix(base, kRadius));
  SetDataF(base, data::kOperandA, s);
  const float d = UnitProduct(base, s, CallFloat(ctx, base, addr::kReciprocalSqrt, s));
  SetDataF(base, kDistance, d);
  const float t = UnitSum(base, DataF(base, data::kIntZero), d);
  const float result = UnitDifference(base, t, DataF(base, data::kOperandB));
  SetDataF(base, kResult, result);
  PushFloat(base, result);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproSetCircle, CoproSetCircle)
REX_GUEST_FUNCTION(addr::kCoproCircleDistance, CoproCircleDistance)

}  // namespace game::coprocessor
