// Identifier objects: the drawing walk over an item's element tree. Each active element multiplies
// its animated transform into a copy of its parent's matrix, evaluates its opacity, and then draws
// its frame sequence or descends into its nested list. The four steps call each other only through
// the object's virtual table, so a subclass that replaces one of them takes part in the whole walk.
#include <cmath>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/core/addresses.h"
#include "guest/imports.h"
#include "guest/numeric.h"
#include "id_objects_internal.h"
#include "rex/function_table.h"

namespace game::assets {
namespace {
using namespace internal;
using rex::CallVirtual;
using rex::Load32;
using rex::LoadF32;
using rex::StoreF32;

// The lists the drawing walk is inside on this thread.
thread_local ListPath g_draw_path;
// The elements whose transforms this thread is inside, along a chain of linked elements (a path of
// elements rather than of lists, under the same rules): a link back to an element on the chain, or
// one past the depth bound, transforms nothing, so package data that links elements in a circle
// cannot recurse without end.
thread_local ListPath g_link_path;

// r3 = object, r4 = ElementList, r5 = parent Mat4, f1 = t, f2 = opacity, r8 = sign pair: every
// element from the last to the first, each from the same parent matrix. A list the walk may not
// read (ListLast) or that is already on the walk's path draws nothing.
void IdObjectDrawList(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), list = uint32_t(ctx.r4), matrix = uint32_t(ctx.r5);
  const uint32_t signs = uint32_t(ctx.r8);
  const float t = float(ctx.f1), opacity = float(ctx.f2);
  uint32_t elements = 0;
  const int32_t last = ListLast(base, list, elements);
  if (last < 0) return;
  ListOnPath on_path(g_draw_path, list);
  if (!on_path.entered()) return;
  for (int32_t i = last; i >= 0 && on_path.Visit(); --i) {
    Mat4ArgumentFrame frame(ctx, base);
    frame.Pack(base, matrix, t, opacity, signs);
    CallVirtual(ctx, base, obj, id_object::kSlotDrawElement, {elements + id_element::kSize * uint32_t(i)});
  }
}

// r3 = object, r4 = ItemElement, parent Mat4 by value, f1 = t, f2 = opacity, sign pair pointer in
// parameter doubleword 12.
void IdObjectDrawElement(PPCContext& ctx, uint8_t* base) {
  const uint32_t matrix = UnpackMat4Argument(ctx, base);
  const uint32_t signs = Mat4ArgumentSigns(ctx, base);
  const uint32_t obj = uint32_t(ctx.r3), element = uint32_t(ctx.r4);
  const float t = float(ctx.f1), opacity = float(ctx.f2);
  if (t < LoadF32(base, element + id_element::kStart) || !(t < LoadF32(base, element + id_element::kEnd))) return;
  const uint8_t kind = rex::Load8(base, element + id_element::kKind);
  if (kind == id_element::kKindHidden) return;
  if (!(rex::Load16(base, element + id_element::kFlags) & id_element::kDrawn) && Load32(base, obj + id_object::kPersistent) == 0) return;
  {
    rex::GuestStackFrame frame(ctx, base, 16);
    const uint32_t scratch = frame.Local();
    for (uint32_t k = 0; k < 3; ++k) StoreF32(base, scratch + 4 * k, F32(base, addr::kFloatZero));
    ctx.f1 = t;
    CallVirtual(ctx, base, obj, id_object::kSlotElementTransform, {element, matrix, scratch, 0, signs});
  }
  const uint32_t curves = Load32(base, element + id_element::kCurveSet);
  const float a = ClampOpacity(base, Curve(ctx, base, curves, id_curves::kOpacity, t));
  const float element_opacity = a * opacity;
  const float local = LocalTime(base, element, t);
  if (kind == id_element::kKindFrames) {
    ctx.f1 = local;
    ctx.f2 = element_opacity;
    CallVirtual(ctx, base, obj, id_object::kSlotDrawLeaf, {element, matrix});
  } else if (kind == id_element::kKindList) {
    ctx.f1 = local;
    ctx.f2 = element_opacity;
    CallVirtual(ctx, base, obj, id_object::kSlotDrawList, {Load32(base, element + id_element::kChild), matrix, 0, 0, signs});
  }
}

// An anchor or position along z: the curve value plus R, truncated to a 32-bit integer.
float TruncatedCurve(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t offset, float t) {
  const float v = Curve(ctx, base, set, offset, t) + F32(base, addr::kCentreFactor);
  return float(guest::TruncateToInt32(v));
}

// r3 = object, r4 = ItemElement, r5 = Mat4 (changed in place), r6 = three floats out, f1 = t,
// r8 = sign pair.
void IdObjectElementTransform(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), element = uint32_t(ctx.r4), m = uint32_t(ctx.r5);
  const uint32_t out = uint32_t(ctx.r6), signs = uint32_t(ctx.r8);
  const float t = float(ctx.f1);
  ListOnPath on_chain(g_link_path, element);
  if (!on_chain.entered()) return;
  const uint32_t linked = Load32(base, element + id_element::kLinked);
  if (linked != 0) {
    ctx.f1 = t;
    CallVirtual(ctx, base, obj, id_object::kSlotElementTransform, {linked, m, out, 0, signs});
  }
  const uint32_t set = Load32(base, element + id_element::kCurveSet);
  const uint32_t set3d = CurveSetWord(base, set, id_curves::kSet3D);
  const float D = F32(base, addr::kAngleFactor);
  const float zero = F32(base, addr::kFloatZero);
  const float anchor_x = FloorCurve(ctx, base, set, id_curves::kAnchorX, t);
  const float anchor_y = FloorCurve(ctx, base, set, id_curves::kAnchorY, t);
  const float position_x = FloorCurve(ctx, base, set, id_curves::kPositionX, t);
  const float position_y = FloorCurve(ctx, base, set, id_curves::kPositionY, t);
  const float second_z = Curve(ctx, base, set, id_curves::kSecondZ, t) * D;
  const float scale_x = Curve(ctx, base, set, id_curves::kScaleX, t);
  const float scale_y = Curve(ctx, base, set, id_curves::kScaleY, t);
  float anchor_z = zero, position_z = zero, first_x = zero, first_y = zero, first_z = zero;
  float second_x = zero, second_y = zero, scale_z = F32(base, addr::kFloatOne);
  if (set3d != 0) {
    anchor_z = TruncatedCurve(ctx, base, set3d, id_curves::kAnchorZ, t);
    position_z = TruncatedCurve(ctx, base, set3d, id_curves::kPositionZ, t);
    first_x = Curve(ctx, base, set3d, id_curves::kFirstX, t) * D;
    first_y = Curve(ctx, base, set3d, id_curves::kFirstY, t) * D;
    first_z = Curve(ctx, base, set3d, id_curves::kFirstZ, t) * D;
    second_x = Curve(ctx, base, set3d, id_curves::kSecondX, t) * D;
    second_y = Curve(ctx, base, set3d, id_curves::kSecondY, t) * D;
    scale_z = Curve(ctx, base, set3d, id_curves::kScaleZ, t);
  }
  const float sigma = LoadF32(base, signs) * LoadF32(base, signs + 4);
  MatTranslate(ctx, base, m, position_x, position_y, -position_z);
  MatRotate(ctx, base, core::addr::kMat4RotateX, m, -first_x, first_x);
  MatRotate(ctx, base, core::addr::kMat4RotateY, m, -first_y, first_y);
  MatRotate(ctx, base, core::addr::kMat4RotateZ, m, sigma * first_z, first_z);
  MatRotate(ctx, base, core::addr::kMat4RotateX, m, -second_x, second_x);
  MatRotate(ctx, base, core::addr::kMat4RotateY, m, -second_y, second_y);
  MatRotate(ctx, base, core::addr::kMat4RotateZ, m, sigma * second_z, second_z);
  MatScaleAxes(ctx, base, m, scale_x, scale_y, scale_z);
  MatTranslate(ctx, base, m, -anchor_x, -anchor_y, -anchor_z);
  StoreF32(base, out, LoadF32(base, m + 12) + anchor_x);
  StoreF32(base, out + 4, LoadF32(base, m + 28) + anchor_y);
  StoreF32(base, out + 8, LoadF32(base, m + 44) + anchor_z);
}

// Slot 9 for frame i with weight w.
void DrawFrame(PPCContext& ctx, uint8_t* base, uint32_t obj, uint32_t element, uint32_t matrix, int32_t i, float w) {
  ctx.f1 = w;
  CallVirtual(ctx, base, obj, id_object::kSlotDrawFrame, {element, matrix, uint32_t(i)});
}

// r3 = object, r4 = kind-1 ItemElement, r5 = its Mat4, f1 = local time, f2 = opacity.
void IdObjectDrawLeaf(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), element = uint32_t(ctx.r4), matrix = uint32_t(ctx.r5);
  const float t = float(ctx.f1), opacity = float(ctx.f2);
  const uint32_t sequence = Load32(base, element + id_element::kChild);
  // A missing frame sequence (0) or one that is not readable draws nothing.
  if (!rex::GuestRangeAccessible(sequence, frame_sequence::kSize)) return;
  const uint32_t n = Load32(base, sequence + id_sequence::kCount);
  if (n == 0) return;
  if (n == 1) {
    DrawFrame(ctx, base, obj, element, matrix, 0, opacity);
    return;
  }
  const float per_unit = LoadF32(base, sequence + id_sequence::kFramesPerUnit);
  const double p = F64(base, addr::kFrameOffset) + double(per_unit * t);
  const int64_t whole = guest::TruncateToInt64(p);
  const int32_t i = int32_t(uint32_t(uint64_t(whole)));
  if (!(rex::Load16(base, element + id_element::kFlags) & id_element::kBlended)) {
    DrawFrame(ctx, base, obj, element, matrix, i, opacity);
    return;
  }
  const double O = F64(base, addr::kDoubleOne);
  double w;
  if (per_unit > F32(base, addr::kFloatOne)) {
    w = O - O / double(per_unit);
    if (!(p - O < F64(base, addr::kBlendPreviousFloor))) {
      DrawFrame(ctx, base, obj, element, matrix, i - 1, float(GuestMath(ctx, base, guest::kSin, w) * opacity));
    }
  } else {
    w = p - double(whole);
  }
  DrawFrame(ctx, base, obj, element, matrix, i, float(GuestMath(ctx, base, guest::kCos, w) * opacity));
  if (p + O < double(n)) {
    DrawFrame(ctx, base, obj, element, matrix, i + 1, float(GuestMath(ctx, base, guest::kSin, w) * opacity));
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kIdObjectDrawList, IdObjectDrawList)
REX_GUEST_FUNCTION(addr::kIdObjectDrawElement, IdObjectDrawElement)
REX_GUEST_FUNCTION(addr::kIdObjectElementTransform, IdObjectElementTransform)
REX_GUEST_FUNCTION(addr::kIdObjectDrawLeaf, IdObjectDrawLeaf)

}  // namespace game::assets
