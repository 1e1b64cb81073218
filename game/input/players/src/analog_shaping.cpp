// Analog shaping: a wheel's calibrated steering and pedals through the player's dead zone and ranges;
// a gamepad's stick and triggers through fixed constants, the pedal curve and the steering filter.
// Every step rounds to single precision, as the console's single-precision arithmetic does.

#include <cmath>

#include "game/input/addresses.h"
#include "guest/imports.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::input {
namespace {

using rex::LoadF32;

float Const(const uint8_t* base, uint32_t address) { return LoadF32(base, address); }

// The C run time's pow, in double precision, rounded to single.
float Pow(PPCContext& ctx, uint8_t* base, double x, double y) {
  ctx.f1 = x;
  ctx.f2 = y;
  rex::CallGuest(ctx, base, guest::kPow);
  return float(ctx.f1);
}

float Sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

// Signed shaping through a dead zone and a saturation.
float Shape(float x, float dz, float sat) {
  if (std::fabs(x) < dz) return 0.0f;
  if (dz < sat) {
    const float num = std::fmin(std::fabs(x), sat) - dz;
    const float den = sat - dz;
    return Sign(x) * (num / den);
  }
  return x;
}

// Range shaping between a low and a high limit.
float Range(float x, float lo, float hi) {
  if (x < lo) return 0.0f;
  if (lo < hi) return (std::fmin(x, hi) - lo) / (hi - lo);
  return x;
}

// The lower bound is tested first, so a lower bound above the upper one gives the upper.
float Clamp(float v, float lo, float hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

float PedalCurve(PPCContext& ctx, uint8_t* base, float t) {
  const float low = Const(base, addr::kPadPedalLow);
  if (t < low) return 0.0f;
  const float span = std::fmin(t, Const(base, addr::kPadPedalHigh)) - low;
  const float scaled = span * Const(base, addr::kPedalGain);
  return Pow(ctx, base, std::fabs(scaled), rex::LoadF64(base, addr::kPedalExponent));
}

float Filter(PPCContext& ctx, uint8_t* base, float t, float prev, float p1, float p2) {
  const float w = 1.0f - (1.0f - p2) * p1;
  const float e = Const(base, addr::kFilterExponentBase) - w * Const(base, addr::kFilterExponentSlope);
  const float shaped = Sign(t) * Pow(ctx, base, std::fabs(t), e);
  const float delta = shaped - prev;
  if (std::fabs(delta) <= Const(base, addr::kFilterStep)) return shaped;
  const float v = Const(base, addr::kFilterGain) * delta;
  const float product = shaped * prev;
  if (product >= 0.0f && std::fabs(shaped) > std::fabs(prev)) {
    if (std::fabs(shaped) <= Const(base, addr::kFilterOutward)) return prev + v;
    const float m = Const(base, addr::kFilterRateScale) *
                    (Const(base, addr::kFilterRateBase) + w * Const(base, addr::kFilterRateSlope));
    return prev + Clamp(v, -m, m);
  }
  return prev + Clamp(v, Const(base, addr::kFilterClampLow), Const(base, addr::kFilterClampHigh));
}

float WheelValue(PPCContext& ctx, uint8_t* base, uint32_t function, uint32_t block, int32_t pad) {
  rex::CallGuest(ctx, base, function, {block, uint32_t(pad)});
  return float(ctx.f1);
}

// SteeringFilter (f1 t, f2 previous, f3 pedal one, f4 pedal two) -> f1
void SteeringFilter(PPCContext& ctx, uint8_t* base) {
  const float t = float(ctx.f1), prev = float(ctx.f2), p1 = float(ctx.f3), p2 = float(ctx.f4);
  ctx.f1 = double(Filter(ctx, base, t, prev, p1, p2));
}

}  // namespace

AnalogResult ShapeAnalog(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t block, int32_t pad, bool wheel) {
  AnalogResult out;
  if (wheel) {
    const float a = WheelValue(ctx, base, addr::kWheelSteering, block, pad);
    const float b = WheelValue(ctx, base, addr::kWheelPedalOne, block, pad);
    const float c = WheelValue(ctx, base, addr::kWheelPedalTwo, block, pad);
    const uint32_t s = record + player_record::kControls;
    out.steering = Shape(a, LoadF32(base, s + control_block::kDeadZone), LoadF32(base, s + control_block::kSaturation));
    out.pedal_one = Range(b, LoadF32(base, s + control_block::kPedalOneLow), LoadF32(base, s + control_block::kPedalOneHigh));
    out.pedal_two = Range(c, LoadF32(base, s + control_block::kPedalTwoLow), LoadF32(base, s + control_block::kPedalTwoHigh));
    rex::StoreF32(base, record + player_record::kFilteredSteering, 0.0f);
    return out;
  }
  const uint32_t p = PadRecordAt(base, pad);
  const float scale = Const(base, addr::kAnalogUnitScale);
  const float x = float(int32_t(rex::Load32(base, p + pad_record::kLeftX))) * scale;
  const float t1 = float(rex::Load32(base, p + pad_record::kRightTrigger)) * scale;
  const float t2 = float(rex::Load32(base, p + pad_record::kLeftTrigger)) * scale;
  const float sf = Shape(x, LoadF32(base, p + pad_record::kDeadZone), 1.0f);
  out.pedal_one = PedalCurve(ctx, base, t1);
  out.pedal_two = PedalCurve(ctx, base, t2);
  out.steering = Filter(ctx, base, sf, LoadF32(base, record + player_record::kFilteredSteering), out.pedal_one, out.pedal_two);
  rex::StoreF32(base, record + player_record::kFilteredSteering, out.steering);
  return out;
}

REX_GUEST_FUNCTION(addr::kSteeringFilter, SteeringFilter)

}  // namespace game::input
