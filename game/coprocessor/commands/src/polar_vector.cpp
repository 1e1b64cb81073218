// The emulated program's trigonometric and vector questions: the angle table's values for an angle
// (optionally times a radius), polar to Cartesian, the angle and length of a sum of two polar
// vectors, the angle of a vector or of the difference of two points, the distance of two points and
// the normalisation of a 3-vector. Polar pairs are taken through the pair routine's guest address,
// where the host's call trace stands.
#include <cmath>

#include "coprocessor_internal.h"

namespace game::coprocessor {
namespace {

constexpr uint32_t kSumX = data::kPoint, kSumY = data::kPoint + 1;  // the polar sum's vector
constexpr uint32_t kSumCopy = 123;  // data words and matrix words 123, 124

// A polar pair's two words, kept on the guest stack while the pair routine writes them.
struct PolarWords {
  uint32_t u, w;
};
PolarWords PolarPair(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, 8);
  rex::CallGuest(ctx, base, addr::kCoproPopPolarPair, {uint32_t(frame.Local(0)), uint32_t(frame.Local(4))});
  return {rex::Load32(base, frame.Local(0)), rex::Load32(base, frame.Local(4))};
}
float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

float TableValue(PPCContext& ctx, uint8_t* base, uint32_t routine) {
  rex::CallGuest(ctx, base, routine, {PopWord(base)});
  return float(ctx.f1);
}

void CoproAngleValue(PPCContext& ctx, uint8_t* base) { PushFloat(base, TableValue(ctx, base, addr::kAngleTableValue)); }
void CoproAngleQuarterValue(PPCContext& ctx, uint8_t* base) {
  PushFloat(base, TableValue(ctx, base, addr::kAngleTableQuarterValue));
}
void CoproAngleValueScaled(PPCContext& ctx, uint8_t* base) {
  const float t = TableValue(ctx, base, addr::kAngleTableValue);
  PushFloat(base, t * PopFloat(base));
}
void CoproAngleQuarterValueScaled(PPCContext& ctx, uint8_t* base) {
  const float t = TableValue(ctx, base, addr::kAngleTableQuarterValue);
  PushFloat(base, t * PopFloat(base));
}

void CoproPolarToCartesian(PPCContext& ctx, uint8_t* base) {
  const PolarWords p = PolarPair(ctx, base);
  PushWord(base, p.u);
  PushWord(base, p.w);
}

void CoproPolarOffset(PPCContext& ctx, uint8_t* base) {
  const PolarWords p = PolarPair(ctx, base);
  PushWord(base, p.u);
  const float s1 = UnitSum(base, AsFloat(p.u), PopFloat(base));
  PushWord(base, p.w);
  const float s2 = UnitSum(base, PopFloat(base), AsFloat(p.w));
  PushFloat(base, s1);
  PushFloat(base, s2);
}

void CoproPolarSum(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kCoproPopPolarPair,
                 {uint32_t(DataAddress(data::kOperandB)), uint32_t(DataAddress(data::kOperandA))});
  const PolarWords second = PolarPair(ctx, base);
  SetDataF(base, kSumY, UnitSum(base, DataF(base, data::kOperandB), AsFloat(second.u)));
  SetDataF(base, kSumX, UnitSum(base, AsFloat(second.w), DataF(base, data::kOperandA)));
  const uint32_t angle = Angle16(ctx, base, DataF(base, kSumX), DataF(base, kSumY));
  SetCursor(base, state::kRamWriteIndex, Data(base, data::kWriteIndexStart));
  SetMatrix(base, kSumCopy, Data(base, kSumX));
  PushWord(base, angle);
  SetMatrix(base, kSumCopy + 1, Data(base, kSumY));
  SetData(base, kSumCopy, Matrix(base, kSumCopy));
  SetData(base, kSumCopy + 1, Matrix(base, kSumCopy + 1));
  const float x = DataF(base, kSumCopy), y = DataF(base, kSumCopy + 1);
  PushFloat(base, CallFloat(ctx, base, addr::kSquareRoot, std::fmaf(y, y, x * x)));
}

void CoproVectorAngle(PPCContext& ctx, uint8_t* base) {
  const float x = PopFloat(base), y = PopFloat(base);
  PushWord(base, Angle16(ctx, base, x, y));
}

void CoproPointAngle(PPCContext& ctx, uint8_t* base) {
  const float x1 = PopFloat(base), y1 = PopFloat(base), x2 = PopFloat(base), y2 = PopFloat(base);
  SetDataF(base, data::kOperandA, x1 - x2);
  const float dy = y1 - y2;
  PushWord(base, Angle16(ctx, base, DataF(base, data::kOperandA), dy));
}

void CoproPointDistance(PPCContext& ctx, uint8_t* base) {
  const float x1 = PopFloat(base), y1 = PopFloat(base), x2 = PopFloat(base);
  const float dx = x1 - x2;
  const float dy = y1 - PopFloat(base);
  PushFloat(base, CallFloat(ctx, base, addr::kSquareRoot, std::fmaf(dy, dy, dx * dx)));
}

void CoproNormalize(PPCContext& ctx, uint8_t* base) {
  const float x = PopFloat(base), y = PopFloat(base), z = PopFloat(base);
  const float k = CallFloat(ctx, base, addr::kInverseLength3, x, y, z);
  PushFloat(base, k * x);
  PushFloat(base, k * y);
  PushFloat(base, k * z);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproAngleValue, CoproAngleValue)
REX_GUEST_FUNCTION(addr::kCoproAngleQuarterValue, CoproAngleQuarterValue)
REX_GUEST_FUNCTION(addr::kCoproAngleValueScaled, CoproAngleValueScaled)
REX_GUEST_FUNCTION(addr::kCoproAngleQuarterValueScaled, CoproAngleQuarterValueScaled)
REX_GUEST_FUNCTION(addr::kCoproPolarToCartesian, CoproPolarToCartesian)
REX_GUEST_FUNCTION(addr::kCoproPolarOffset, CoproPolarOffset)
REX_GUEST_FUNCTION(addr::kCoproPolarSum, CoproPolarSum)
REX_GUEST_FUNCTION(addr::kCoproVectorAngle, CoproVectorAngle)
REX_GUEST_FUNCTION(addr::kCoproPointAngle, CoproPointAngle)
REX_GUEST_FUNCTION(addr::kCoproPointDistance, CoproPointDistance)
REX_GUEST_FUNCTION(addr::kCoproNormalize, CoproNormalize)

}  // namespace game::coprocessor
