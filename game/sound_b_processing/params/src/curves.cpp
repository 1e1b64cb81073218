// Piecewise-linear curves: evaluation, the input range of a control's curves, the value of the first
// curve of a kind, the application of every curve onto a parameter block, and the eight-lane level
// accumulation. A curve without points is never evaluated: eval answers 0.0 and the control-wide
// operations pass over it.
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

struct Point {
  float x, y;
};

// No bounds check is made on i, so callers must know that the curve has more than i points.
Point PointAt(const uint8_t* base, uint32_t points, uint32_t i) {
  const uint32_t p = points + curve::kPointSize * i;
  return {rex::LoadF32(base, p), rex::LoadF32(base, p + 4)};
}

uint32_t PointCount(const uint8_t* base, uint32_t c) { return rex::Load32(base, c + curve::kPointCount); }

// The control holds the address of an array of four-byte curve addresses, hence the two loads.
// Callers keep i below the control's curve count.
uint32_t CurveAt(const uint8_t* base, uint32_t control, uint32_t i) {
  return rex::Load32(base, rex::Load32(base, control + curve_control::kCurves) + 4 * i);
}

// Points must lie in ascending x order, as the search stops at the first one not below x. With
// points (0, 0), (1, 10), (3, 20) and x = 2, the loop ends at i = 2, so a = (1, 10), b = (3, 20),
// t = 1 / 2 and the answer is 10 * 0.5 + 10 = 15.
float Evaluate(const uint8_t* base, uint32_t c, float x) {
  const uint32_t n = PointCount(base, c);
  if (n == 0) return rex::LoadF32(base, addr::kZeroF);
  const uint32_t points = rex::Load32(base, c + curve::kPoints);
  const Point first = PointAt(base, points, 0);
  // Written as a negation so that a NaN input also answers the first y. Inputs at or before the
  // first point are held at its y rather than extrapolated.
  if (!(x > first.x)) return first.y;
  const Point last = PointAt(base, points, n - 1);
  // A curve of one point always returns by here, because first and last are then the same point;
  // the search below can rely on n being at least 2.
  if (!(x < last.x)) return last.y;
  uint32_t i = 1;
  while (i < n - 1 && PointAt(base, points, i).x < x) ++i;
  // Point i - 1 is strictly below x and point i is not, so w stays above zero even when
  // neighbouring points share an x. At such a step, an x equal to the shared value takes the
  // earlier point as b.
  const Point a = PointAt(base, points, i - 1);
  const Point b = PointAt(base, points, i);
  const float dx = x - a.x;
  const float w = b.x - a.x;
  const float dy = b.y - a.y;
  const float t = dx / w;
  return guest::MultiplyAdd(dy, t, a.y);
}

// Calls by guest address instead of calling Evaluate, so whatever the function table holds for
// that address answers. The call overwrites f1, so callers must copy x and their other register
// arguments to locals first.
float EvaluateThroughTable(PPCContext& ctx, uint8_t* base, uint32_t c, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, addr::kSndBCurveEval, {c});
  return guest::RoundToSingle(ctx.f1);
}

// SndBCurveEval (r3 curve, f1 x) -> f1 y.
void SndBCurveEval(PPCContext& ctx, uint8_t* base) {
  // The input is narrowed to single before the search, so the comparisons with the stored points
  // are made in single precision.
  ctx.f1 = double(Evaluate(base, uint32_t(ctx.r3), guest::RoundToSingle(ctx.f1)));
}

// SndBLevelAccumulate8 (r3 block, r4 a[8], r5 b[8]) -> r3 1.
void SndBLevelAccumulate8(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3), a = uint32_t(ctx.r4), b = uint32_t(ctx.r5);
  for (uint32_t k = 0; k < param_block::kLevelCount; ++k) {
    const uint32_t level = block + param_block::kLevels + 4 * k;
    const uint32_t scale = block + param_block::kLevelScales + 4 * k;
    // The old scale is read once and used for both stores: the level grows by a times the old
    // scale, then the scale is multiplied by b. With level 0.5, scale 0.5, a = 0.25 and b = 0.5,
    // the level becomes 0.625 and the scale 0.25.
    const float s = rex::LoadF32(base, scale);
    rex::StoreF32(base, level, guest::MultiplyAdd(rex::LoadF32(base, a + 4 * k), s, rex::LoadF32(base, level)));
    rex::StoreF32(base, scale, rex::LoadF32(base, b + 4 * k) * s);
  }
  ctx.r3 = 1;
}

// SndBCurveControlDestroy (r3 control): release (slot 5), then the deleting destructor (slot 3, flags 1).
void SndBCurveControlDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t control = uint32_t(ctx.r3);
  // The release must come first, since the object cannot be used once slot 3 has run with flags 1.
  rex::CallVirtual(ctx, base, control, curve_control::kSlotRelease);
  rex::CallVirtual(ctx, base, control, curve_control::kSlotDelete, {1});
}

// SndBCurveRange (r3 control, r4 maximum out, r5 minimum out): the x range the curves cover.
void SndBCurveRange(PPCContext& ctx, uint8_t* base) {
  const uint32_t control = uint32_t(ctx.r3), max_out = uint32_t(ctx.r4), min_out = uint32_t(ctx.r5);
  const uint32_t count = rex::Load32(base, control + curve_control::kCurveCount);
  bool started = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t c = CurveAt(base, control, i);
    const uint32_t n = PointCount(base, c);
    if (n == 0) continue;
    const uint32_t points = rex::Load32(base, c + curve::kPoints);
    // Only the end points are read, which gives the extent only because the points ascend in x.
    const float lo = PointAt(base, points, 0).x;
    const float hi = PointAt(base, points, n - 1).x;
    // The first curve with points seeds both outputs, so whatever the caller left there takes no
    // part in the comparisons. Curves covering 0 to 10 and -5 to 3 end with maximum 10 and minimum
    // -5.
    if (!started) {
      rex::StoreF32(base, min_out, lo);
      rex::StoreF32(base, max_out, hi);
      started = true;
      continue;
    }
    if (rex::LoadF32(base, max_out) < hi) rex::StoreF32(base, max_out, hi);
    if (rex::LoadF32(base, min_out) > lo) rex::StoreF32(base, min_out, lo);
  }
  if (!started) {
    // The constant is copied as a raw word, so both outputs get exactly its bits when no curve has
    // points.
    rex::Store32(base, max_out, rex::Load32(base, addr::kZeroF));
    rex::Store32(base, min_out, rex::Load32(base, addr::kZeroF));
  }
}

// SndBCurveQuery (r3 control, r5 kind, f1 x) -> f1 the first curve of that kind at x, else the
// neutral value (1.0 for kind 0, 0.0 otherwise).
void SndBCurveQuery(PPCContext& ctx, uint8_t* base) {
  const uint32_t control = uint32_t(ctx.r3), kind = uint32_t(ctx.r5);
  const double x = ctx.f1;
  const uint32_t count = rex::Load32(base, control + curve_control::kCurveCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t c = CurveAt(base, control, i);
    // An empty curve of the wanted kind does not end the search; a later one of that kind with
    // points can still answer.
    if (rex::Load32(base, c + curve::kKind) != kind || PointCount(base, c) == 0) continue;
    ctx.f1 = double(EvaluateThroughTable(ctx, base, c, x));
    return;
  }
  ctx.f1 = double(rex::LoadF32(base, kind == 0 ? addr::kOneF : addr::kZeroF));
}

// +a := +a + +b * v, one fused step.
void AddScaled(uint8_t* base, uint32_t block, uint32_t a, uint32_t b, float v) {
  // Here a and b are byte offsets within the block, whereas AddSingle takes a complete address.
  rex::StoreF32(base, block + a, guest::MultiplyAdd(rex::LoadF32(base, block + b), v, rex::LoadF32(base, block + a)));
}

void AddSingle(uint8_t* base, uint32_t field, float v) { rex::StoreF32(base, field, rex::LoadF32(base, field) + v); }

// Kinds 0 and 25: the offset takes the old factor times 0.0, the factor is scaled by v.
void ScaleFactor(uint8_t* base, uint32_t block, uint32_t offset, uint32_t factor, float v) {
  // Read before the factor is overwritten, since both stores need the old value. For a finite
  // factor the fused step leaves the offset's value as it was, but an infinite or NaN factor makes
  // it NaN, so the step is not a plain no-op.
  const float old = rex::LoadF32(base, block + factor);
  rex::StoreF32(base, block + offset,
                guest::MultiplyAdd(old, rex::LoadF32(base, addr::kZeroF), rex::LoadF32(base, block + offset)));
  rex::StoreF32(base, block + factor, old * v);
}

// SndBCurveApply (r3 control, r4 parameter block, f1 x, r6 kind-23 override).
void SndBCurveApply(PPCContext& ctx, uint8_t* base) {
  const uint32_t control = uint32_t(ctx.r3), block = uint32_t(ctx.r4), override_flag = uint32_t(ctx.r6);
  const double x = ctx.f1;
  // Starts at zero so that a level whose kind has no curve gains nothing in the accumulation at
  // the end.
  float slots[param_block::kLevelCount] = {};
  bool levels = false;
  const uint32_t count = rex::Load32(base, control + curve_control::kCurveCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t c = CurveAt(base, control, i);
    if (PointCount(base, c) == 0) continue;
    const float v = EvaluateThroughTable(ctx, base, c, x);
    const uint32_t kind = rex::Load32(base, c + curve::kKind);
    switch (kind) {
      case 0: ScaleFactor(base, block, param_block::kKind0Offset, param_block::kKind0Factor, v); break;
      case 1: AddScaled(base, block, param_block::kKind1Value, param_block::kKind1Depth, v); break;
      case 2: AddScaled(base, block, param_block::kKind2Value, param_block::kKind2Depth, v); break;
      case 3: AddScaled(base, block, param_block::kKind3Value, param_block::kKind3Depth, v); break;
      case 4: {
        // Works on complements: the new value is 1 - ((1 - v) * depth + (1 - value)), that is,
        // value - (1 - v) * depth. With value 0.75, depth 0.5 and v 0.5, inner is 0.5 and the
        // value falls to 0.5; v = 1 takes nothing away.
        const float one = rex::LoadF32(base, addr::kOneF);
        const float inner = guest::MultiplyAdd(one - v, rex::LoadF32(base, block + param_block::kKind4Depth),
                                               one - rex::LoadF32(base, block + param_block::kKind4Value));
        rex::StoreF32(base, block + param_block::kKind4Value, one - inner);
        break;
      }
      case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
        // Assigned, not added: when several curves share one of these kinds, the last one counts.
        // Kind 5 fills slot 0 and kind 12 slot 7.
        slots[kind - 5] = v;
        levels = true;
        break;
      case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
        AddScaled(base, block, param_block::kKinds13To20Values + 4 * (kind - 13), param_block::kKinds13To20Depths + 4 * (kind - 13), v);
        break;
      case 21: AddScaled(base, block, param_block::kKind21Value, param_block::kKind21Depth, v); break;
      case 22: AddScaled(base, block, param_block::kKind22Value, param_block::kKind22Depth, v); break;
      case 23:
        // Both tests ask for exactly 1; another nonzero value does not enable the kind.
        if (rex::Load8(base, block + param_block::kKind23Enable) == 1 || override_flag == 1) {
          AddSingle(base, block + param_block::kKind23Value, v);
          const uint32_t flags = rex::Load32(base, block + param_block::kFlagWord);
          // The marked word is written only when the flag goes from clear to set, unlike kind 26,
          // which writes its mark every time.
          if ((flags & param_block::kFlagKind23) == 0) {
            rex::Store32(base, block + param_block::kFlagWord, flags | param_block::kFlagKind23);
            rex::Store32(base, block + param_block::kKind23Marked, 1);
          }
        }
        break;
      case 24: {
        const uint32_t field = block + param_block::kKind24Integer;
        // Each curve's value is truncated before adding, so two curves of 0.6 add 0, not 1. The
        // sum is unsigned and wraps, which lets a negative value subtract: -1.5 takes 1 away.
        rex::Store32(base, field, rex::Load32(base, field) + uint32_t(guest::TruncateToInt32(double(v))));
        break;
      }
      case 25: ScaleFactor(base, block, param_block::kKind25Offset, param_block::kKind25Factor, v); break;
      case 26:
        AddSingle(base, block + param_block::kKind26Value, v);
        rex::Store32(base, block + param_block::kKind26Marked, 1);
        rex::Store32(base, block + param_block::kFlagWord, rex::Load32(base, block + param_block::kFlagWord) | param_block::kFlagKind26);
        break;
      default: break;
    }
  }
  if (!levels) return;
  // The accumulator takes guest addresses, so the host array has to be copied into guest stack
  // memory: a fills the first half of the frame and b the second.
  rex::GuestStackFrame frame(ctx, base, 2 * 4 * param_block::kLevelCount);
  const uint32_t a = frame.Local(), b = frame.Local(4 * param_block::kLevelCount);
  for (uint32_t k = 0; k < param_block::kLevelCount; ++k) {
    rex::StoreF32(base, a + 4 * k, slots[k]);
    // Factors of 1.0 leave the block's level scales unchanged, so this call only adds each slot
    // times its scale to its level.
    rex::Store32(base, b + 4 * k, rex::Load32(base, addr::kOneF));
  }
  rex::CallGuest(ctx, base, addr::kSndBLevelAccumulate8, {block, a, b});
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBCurveEval, SndBCurveEval)
REX_GUEST_FUNCTION(addr::kSndBLevelAccumulate8, SndBLevelAccumulate8)
REX_GUEST_FUNCTION(addr::kSndBCurveControlDestroy, SndBCurveControlDestroy)
REX_GUEST_FUNCTION(addr::kSndBCurveRange, SndBCurveRange)
REX_GUEST_FUNCTION(addr::kSndBCurveQuery, SndBCurveQuery)
REX_GUEST_FUNCTION(addr::kSndBCurveApply, SndBCurveApply)
}  // namespace game::sound_b_processing
