// Layout collection: an item evaluated once, without drawing, into the caller's map of layout points
// keyed by element key. A short-lived collector object on the stack runs the ordinary top-level draw
// and element walk; its per-element step records a point instead of drawing.
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/core/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "id_objects_internal.h"
#include "rex/function_table.h"

namespace game::assets {
namespace {
using namespace internal;
using rex::CallGuest;
using rex::CallVirtual;
using rex::Load32;
using rex::LoadF32;
using rex::StoreF32;

// r3 = IdObjectDesc, r4 = the caller's LayoutPointMap.
void IdObjectApplyDesc(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = uint32_t(ctx.r3), points = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, id_object::kCollectorSize);
  const uint32_t collector = frame.Local();
  CallGuest(ctx, base, addr::kIdObjectConstruct, {collector, desc});
  rex::Store32(base, collector + id_object::kVtable, addr::kIdObjectCollectorVtable);
  rex::Store32(base, collector + id_object::kCollectorPoints, points);
  CallVirtual(ctx, base, collector, id_object::kSlotDraw);
  rex::Store32(base, collector + id_object::kVtable, addr::kIdObjectVtable);
  guest::GuestMap(ctx, base, collector + id_object::kKeyMap, kKeyMapNodeSize).Release();
}

// The collector's slot 6: r3 = collector, r4 = ItemElement, parent Mat4 by value, f1 = t,
// f2 = opacity, sign pair pointer in parameter doubleword 12.
void IdObjectCollectElement(PPCContext& ctx, uint8_t* base) {
  const uint32_t matrix = UnpackMat4Argument(ctx, base);
  const uint32_t signs = Mat4ArgumentSigns(ctx, base);
  const uint32_t collector = uint32_t(ctx.r3), element = uint32_t(ctx.r4);
  const float t = float(ctx.f1), opacity = float(ctx.f2);
  if (!(t >= LoadF32(base, element + id_element::kStart) && t < LoadF32(base, element + id_element::kEnd))) return;
  const uint8_t kind = rex::Load8(base, element + id_element::kKind);
  if (kind == id_element::kKindHidden || !(rex::Load16(base, element + id_element::kFlags) & id_element::kDrawn)) return;
  rex::GuestStackFrame frame(ctx, base, 16 + layout_point::kSize);
  const uint32_t scratch = frame.Local(), point = scratch + 16;
  const float zero = F32(base, addr::kFloatZero);
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, scratch + 4 * k, zero);
  ctx.f1 = t;
  CallVirtual(ctx, base, collector, id_object::kSlotElementTransform, {element, matrix, scratch, 0, signs});
  const uint32_t set = Load32(base, element + id_element::kCurveSet);
  const float element_opacity = ClampOpacity(base, Curve(ctx, base, set, id_curves::kOpacity, t)) * opacity;
  const float local = LocalTime(base, element, t);
  if (kind == id_element::kKindFrames) {
    // A missing frame sequence (0) reads as one without frames: a point with no bytes.
    const uint32_t sequence = Load32(base, element + id_element::kChild);
    if (sequence != 0 && Load32(base, sequence + id_sequence::kCount) != 0) return;
    CallGuest(ctx, base, addr::kMatrixRecordClear, {point});
    CallGuest(ctx, base, guest::kMemcpy, {point + layout_point::kMatrix, matrix, 64});
    StoreAnchorPoint(ctx, base, set, local, point);
    for (uint32_t k = 0; k < 3; ++k) {
      rex::Store8(base, point + layout_point::kBytes + k, sequence == 0 ? 0 : rex::Load8(base, sequence + id_sequence::kBytes + k));
    }
    StoreF32(base, point + layout_point::kOpacity, element_opacity);
    guest::GuestMap points(ctx, base, Load32(base, collector + id_object::kCollectorPoints), kLayoutPointNodeSize);
    const auto [node, inserted] = points.InsertUnique(Load32(base, element + id_element::kKey));
    // The record's coordinate-space word (+92) is not part of a collected point.
    if (inserted) CallGuest(ctx, base, guest::kMemcpy, {points.Payload(node), point, layout_point::kSpace});
  } else if (kind == id_element::kKindList) {
    ctx.f1 = local;
    ctx.f2 = element_opacity;
    CallVirtual(ctx, base, collector, id_object::kSlotDrawList, {Load32(base, element + id_element::kChild), matrix, 0, 0, signs});
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kIdObjectApplyDesc, IdObjectApplyDesc)
REX_GUEST_FUNCTION(addr::kIdObjectCollectElement, IdObjectCollectElement)

}  // namespace game::assets
