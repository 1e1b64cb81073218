// Identifier objects: the object's own matrix (coordinate space, pivot, rotation, mirrors), the
// top-level draw that starts the element walk with it, the submission of one frame to the draw
// queue or as the object's persistent draw command, and the layout point of the selected element.
#include <cmath>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/numeric.h"
#include "id_objects_internal.h"
#include "rex/function_table.h"

namespace game::assets {
namespace {
using namespace internal;
using rex::CallGuest;
using rex::CallVirtual;
using rex::Load32;
using rex::LoadF32;
using rex::Store32;
using rex::StoreF32;
namespace o = id_object;
namespace e = id_element;
namespace cv = id_curves;
namespace sq = id_sequence;
namespace lp = layout_point;
namespace d3 = id_desc_3d;

constexpr uint32_t kMat4Size = 64;

// Builds the object's matrix at m (64 bytes); `pair` is 8 bytes of scratch.
void ObjectMatrix(PPCContext& ctx, uint8_t* base, uint32_t obj, uint32_t m, uint32_t pair) {
  const float zero = F32(base, addr::kFloatZero);
  StoreF32(base, pair, zero);
  StoreF32(base, pair + 4, zero);
  CallGuest(ctx, base, graphics::addr::kCoordSpaceMapPoint,
            {pair, Load32(base, obj + o::kItemSpace), obj + o::kPosition, Load32(base, obj + o::kSpace)});
  const float x = LoadF32(base, pair), y = LoadF32(base, pair + 4);
  const uint32_t flags = Load32(base, obj + o::kFlags);
  float pivot[3];
  if (flags & o::kCentrePivot) {
    const uint32_t item = Load32(base, obj + o::kItem);
    const float c = F32(base, addr::kCentreFactor);
    pivot[0] = float(Load32(base, item + id_item::kWidth)) * c;
    pivot[1] = float(Load32(base, item + id_item::kHeight)) * c;
    pivot[2] = zero;
  } else {
    for (uint32_t k = 0; k < 3; ++k) pivot[k] = LoadF32(base, obj + o::kPivot + 4 * k);
  }
  const float sx = LoadF32(base, obj + o::kSigns), sy = LoadF32(base, obj + o::kSignY);
  CallGuest(ctx, base, core::addr::kMat4Zero, {m});
  CallGuest(ctx, base, core::addr::kMat4Identity, {m});
  MatTranslate(ctx, base, m, x, y, LoadF32(base, obj + o::kPosition + 8));
  const float rx = LoadF32(base, obj + o::kRotation), ry = LoadF32(base, obj + o::kRotation + 4);
  const float rz = LoadF32(base, obj + o::kRotation + 8);
  const float sigma = sx * sy;
  MatRotate(ctx, base, core::addr::kMat4RotateX, m, rx, rx);
  MatRotate(ctx, base, core::addr::kMat4RotateY, m, ry, ry);
  MatRotate(ctx, base, core::addr::kMat4RotateZ, m, sigma * rz, rz);
  MatScaleAxes(ctx, base, m, LoadF32(base, obj + o::kScale) * sx, LoadF32(base, obj + o::kScale + 4) * sy,
               LoadF32(base, obj + o::kScale + 8));
  MatTranslate(ctx, base, m, -pivot[0], -pivot[1], -pivot[2]);
}

// r3 = object: nothing when it has no item or is hidden.
void IdObjectDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3);
  if (Load32(base, obj + o::kItem) == 0 || (Load32(base, obj + o::kFlags) & o::kHidden)) return;
  rex::GuestStackFrame frame(ctx, base, kMat4Size + 8);
  const uint32_t m = frame.Local();
  ObjectMatrix(ctx, base, obj, m, m + kMat4Size);
  const float t = LoadF32(base, obj + o::kTime), opacity = LoadF32(base, obj + o::kOpacity);
  const uint32_t element = Load32(base, obj + o::kElement);
  if (element != 0) {
    Mat4ArgumentFrame call(ctx, base);
    call.Pack(base, m, t, opacity, obj + o::kSigns);
    CallVirtual(ctx, base, obj, o::kSlotDrawElement, {element});
  } else {
    ctx.f1 = t;
    ctx.f2 = opacity;
    CallVirtual(ctx, base, obj, o::kSlotDrawList, {Load32(base, obj + o::kRootList), m, 0, 0, obj + o::kSigns});
  }
}

// r3 = object, r4 = LayoutPoint (96 bytes): the selected element's transform, anchor, size, opacity
// and coordinate space; untouched when no element is selected.
void IdObjectGetLayoutPoint(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), point = uint32_t(ctx.r4);
  const uint32_t element = Load32(base, obj + o::kElement);
  if (element == 0) return;
  rex::GuestStackFrame frame(ctx, base, kMat4Size + 16);
  const uint32_t m = frame.Local(), scratch = m + kMat4Size;
  ObjectMatrix(ctx, base, obj, m, scratch);
  const float zero = F32(base, addr::kFloatZero);
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, scratch + 4 * k, zero);
  const float t = LoadF32(base, obj + o::kTime);
  ctx.f1 = t;
  CallVirtual(ctx, base, obj, o::kSlotElementTransform, {element, m, scratch, 0, obj + o::kSigns});
  const uint32_t set = Load32(base, element + e::kCurveSet);
  const float a = ClampOpacity(base, Curve(ctx, base, set, cv::kOpacity, t));
  const float u = LocalTime(base, element, t);
  CallGuest(ctx, base, guest::kMemcpy, {point + lp::kMatrix, m, kMat4Size});
  StoreAnchorPoint(ctx, base, set, u, point);
  StoreF32(base, point + lp::kOpacity, a * LoadF32(base, obj + o::kOpacity));
  float width, height;
  if (rex::Load8(base, element + e::kKind) == e::kKindFrames) {
    // A missing frame sequence (0) has no size.
    const uint32_t sequence = Load32(base, element + e::kChild);
    width = sequence == 0 ? 0.0f : float(rex::Load16(base, sequence + sq::kWidth));
    height = sequence == 0 ? 0.0f : float(rex::Load16(base, sequence + sq::kHeight));
  } else {
    const uint32_t item = Load32(base, obj + o::kItem);
    width = float(Load32(base, item + id_item::kWidth));
    height = float(Load32(base, item + id_item::kHeight));
  }
  StoreF32(base, point + lp::kWidth, width);
  StoreF32(base, point + lp::kHeight, height);
  Store32(base, point + lp::kSpace, Load32(base, obj + o::kItemSpace));
}

// A colour byte: the low 8 bits of the value truncated to a 64-bit integer; NaN gives 0.
uint8_t ColourByte(float v) {
  if (std::isnan(v)) return 0;
  return uint8_t(uint64_t(guest::TruncateToInt64(v)) & 0xFF);
}

// r3 = object, r4 = kind-1 ItemElement, r5 = its Mat4, r6 = frame index, f1 = weight. An index
// outside the sequence names no frame record, so that frame is not drawn. The package relocation
// holds the records to the frames the count gives; a missing sequence or missing records (0) name
// none either.
void IdObjectDrawFrame(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), element = uint32_t(ctx.r4), m = uint32_t(ctx.r5);
  const int32_t index = int32_t(uint32_t(ctx.r6));
  const float w = float(ctx.f1);
  const uint32_t sequence = Load32(base, element + e::kChild);
  if (sequence == 0 || index < 0 || uint32_t(index) >= Load32(base, sequence + sq::kCount)) return;
  const uint32_t records = Load32(base, sequence + sq::kFrames);
  if (records == 0) return;
  rex::GuestStackFrame frame(ctx, base, d3::kSize);
  const uint32_t desc = frame.Local();
  CallGuest(ctx, base, addr::kIdObjectDescInit3D, {desc});
  const uint32_t record = records + sq::kFrameSize * uint32_t(index);
  uint32_t key = Load32(base, record);
  guest::GuestMap map(ctx, base, obj + o::kKeyMap, kKeyMapNodeSize);
  if (map.size() != 0) {
    const uint32_t node = map.Find(key);
    if (node != map.End() && Load32(base, map.Payload(node)) != 0xFFFFFFFFu) key = Load32(base, map.Payload(node));
  }
  Store32(base, desc + d3::kKey, key);
  const uint32_t set = Load32(base, element + e::kCurveSet);
  switch (CurveSetByte(base, set, cv::kBlendType)) {
    case 5: Store32(base, desc + d3::kBlend, 2); break;
    case 6: Store32(base, desc + d3::kBlend, 3); break;
    case 7: Store32(base, desc + d3::kBlend, 1); break;
    default: break;
  }
  Store32(base, desc + d3::kFlag, rex::Load8(base, element + e::kByte26) == 3 ? 1 : 0);
  const uint32_t persistent = Load32(base, obj + o::kPersistent);
  Store32(base, desc + d3::kPersistentState, persistent == 0 ? 1 : 2);
  if (persistent != 0) {
    const uint32_t mode = Load32(base, obj + o::kPersistentMode);
    if (mode == 1) Store32(base, desc + d3::kPersistentMode, 2);
    if (mode == 2) Store32(base, desc + d3::kPersistentMode, 3);
  }
  const uint32_t flags = Load32(base, obj + o::kFlags);
  uint32_t draw_flags = Load32(base, desc + d3::kDrawFlags);
  if (flags & o::kMirrorX) draw_flags |= 0x10000;
  if (flags & o::kMirrorY) draw_flags |= 0x20000;
  if (flags & o::kDrawFlag) draw_flags |= 0x8000000;
  Store32(base, desc + d3::kDrawFlags, draw_flags);
  CallGuest(ctx, base, guest::kMemcpy, {desc + d3::kMatrix, m, kMat4Size});
  const float k = F32(base, addr::kColourFactor);
  for (uint32_t c = 0; c < 3; ++c) {
    rex::Store8(base, desc + d3::kColour + c, ColourByte(LoadF32(base, obj + o::kColour + 4 * c) * k));
  }
  rex::Store8(base, desc + d3::kColour + 3, ColourByte(LoadF32(base, obj + o::kOpacity) * w * k));
  const uint32_t space = Load32(base, obj + o::kItemSpace);
  Store32(base, desc + d3::kSpace, space);
  Store32(base, desc + d3::kSpace2, space);
  Store32(base, desc + d3::kPersistent, persistent);
  const uint8_t persistent_byte = CurveSetByte(base, set, cv::kPersistent);
  if (persistent_byte != 0) {
    if (persistent == 0) {
      Store32(base, obj + o::kPersistentMode, persistent_byte);
      Store32(base, obj + o::kPersistent, uint32_t(CallGuest(ctx, base, text_draw::addr::kObject252Create, {desc})));
    }
    return;
  }
  CallGuest(ctx, base, text_draw::addr::kDrawQueueAddDesc,
            {desc, Load32(base, obj + o::kQueueSlot), Load32(base, obj + o::kQueueSub), Load32(base, obj + o::kQueue)});
  Store32(base, obj + o::kPersistent, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kIdObjectDraw, IdObjectDraw)
REX_GUEST_FUNCTION(addr::kIdObjectGetLayoutPoint, IdObjectGetLayoutPoint)
REX_GUEST_FUNCTION(addr::kIdObjectDrawFrame, IdObjectDrawFrame)

}  // namespace game::assets
