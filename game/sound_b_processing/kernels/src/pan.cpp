// The directional pan law: a constant-power sine/cosine law between the two layout speakers that
// bracket the azimuth, blended by the focus with an equal-power spread over all speakers used.
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/crt.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

float Cell(const uint8_t* base, uint32_t cell) { return rex::LoadF32(base, cell); }

// A double function of the C run time on a single argument, its result rounded to single.
float CallSingle(PPCContext& ctx, uint8_t* base, uint32_t routine, float x) {
  ctx.f1 = double(x);
  rex::CallGuest(ctx, base, routine);
  return guest::RoundToSingle(ctx.f1);
}

// The eight gains in layout index order.
void PanGains(PPCContext& ctx, uint8_t* base, uint32_t layout, float azimuth, float focus, float out[8]) {
  for (uint32_t i = 0; i < 8; ++i) out[i] = 0.0f;
  const float one = Cell(base, addr::kOneF);
  const float zero = Cell(base, addr::kZeroF);
  const float half_turn = Cell(base, addr::kPanHalf);
  const float turn = Cell(base, addr::kPanTurn);
  const uint32_t count = rex::Load32(base, layout + speaker_layout::kCount);
  const uint32_t first = rex::Load32(base, layout + speaker_layout::kFirst);
  const uint32_t last = first + count - 1;

  const float inv_n = guest::RoundToSingle(double(one) / double(count));
  const float eq = CallSingle(ctx, base, guest::kSqrt, inv_n);
  if (focus > one) {
    focus = one;
  } else {
    if (focus < Cell(base, addr::kMinusOneF)) focus = Cell(base, addr::kMinusOneF);
    if (focus < zero) {
      azimuth = azimuth + half_turn;
      if (azimuth > half_turn) azimuth = azimuth - turn;
      focus = -focus;
    }
  }
  const float base_weight = one - focus;
  float a = guest::RoundToSingle(guest::CallFmod(ctx, base, double(azimuth), rex::LoadF64(base, addr::kPanTurnDouble)));
  if (a < Cell(base, addr::kPanLow)) a = a + turn;
  if (a > half_turn) a = a - turn;

  float g[8] = {};
  if (last >= speaker_layout::kSpeakers || first > last) return;
  auto angle = [&](uint32_t i) { return rex::LoadF32(base, layout + speaker_layout::kAngles + 4 * i); };
  uint32_t lo = 0, hi = 0;
  float offset = 0, span = 0;
  bool found = false;
  for (uint32_t i = first; i < last && !found; ++i) {
    if (angle(i) <= a && a < angle(i + 1)) {
      lo = i;
      hi = i + 1;
      offset = a - angle(i);
      span = angle(i + 1) - angle(i);
      found = true;
    }
  }
  if (!found) {
    lo = last;
    hi = first;
    offset = a - angle(last);
    if (offset < zero) offset = offset + turn;
    span = (angle(first) - angle(last)) + turn;
  }
  const float q = Cell(base, addr::kPanQ);
  const float half = span * Cell(base, addr::kPanMid);
  float x = ((offset - half) / half) * q;
  if (x < Cell(base, addr::kPanQNeg)) {
    x = Cell(base, addr::kPanQNeg);
  } else if (x > q) {
    x = q;
  }
  const float t = (x + q) * Cell(base, addr::kPanPhase);
  g[lo] = CallSingle(ctx, base, guest::kCos, t);
  g[hi] = CallSingle(ctx, base, guest::kSin, t);
  const float spread = base_weight * eq;
  for (uint32_t j = first; j <= last; ++j) out[j] = guest::MultiplyAdd(g[j], focus, spread);
}

void StoreGains(uint8_t* base, uint32_t out, const float gains[8]) {
  for (uint32_t i = 0; i < 8; ++i) rex::StoreF32(base, out + 4 * i, gains[i]);
}

// SndBPanGains (r3 layout, f1 azimuth, f2 focus, r6 output of 8 singles).
void SndBPanGains(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r6);
  float gains[8];
  PanGains(ctx, base, uint32_t(ctx.r3), guest::RoundToSingle(ctx.f1), guest::RoundToSingle(ctx.f2), gains);
  StoreGains(base, out, gains);
}

// SndBPanGainsToOutputs (r3 layout, f1 azimuth, f2 focus, r6 output): the gains in the voice's output
// slot order; slots 4 and 5 stay silent and layout speakers 6 and 7 are dropped.
void SndBPanGainsToOutputs(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r6);
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t local = frame.Local();
  rex::CallGuest(ctx, base, addr::kSndBPanGains, {ctx.r3, ctx.r4, ctx.r5, local});
  constexpr int kFrom[8] = {2, 3, 1, 4, -1, -1, 0, 5};
  for (uint32_t i = 0; i < 8; ++i) {
    rex::StoreF32(base, out + 4 * i, kFrom[i] < 0 ? 0.0f : rex::LoadF32(base, local + 4 * uint32_t(kFrom[i])));
  }
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBPanGains, SndBPanGains)
REX_GUEST_FUNCTION(addr::kSndBPanGainsToOutputs, SndBPanGainsToOutputs)
}  // namespace game::sound_b_processing
