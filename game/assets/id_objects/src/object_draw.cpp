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

// Places an object on screen and submits its frames. IdObjectDraw and IdObjectGetLayoutPoint both
// start from ObjectMatrix, so a layout point and a drawn object share the same placement, and both
// hand the matrix on to the object's virtual slots. IdObjectDrawFrame turns one frame and its
// weight into a draw descriptor, which is queued or made into a persistent command held in the
// object's kPersistent field for later frames to see. Matrices and descriptors live in guest stack
// frames, so their addresses are valid only until the function that made them returns.
constexpr uint32_t kMat4Size = 64;

// Builds the object's matrix at m (64 bytes); `pair` is 8 bytes of scratch.
void ObjectMatrix(PPCContext& ctx, uint8_t* base, uint32_t obj, uint32_t m, uint32_t pair) {
  const float zero = F32(base, addr::kFloatZero);
  StoreF32(base, pair, zero);
  StoreF32(base, pair + 4, zero);
  // Only x and y are read back from the pair; z goes into the matrix straight from kPosition + 8,
  // unmapped.
  CallGuest(ctx, base, graphics::addr::kCoordSpaceMapPoint,
            {pair, Load32(base, obj + id_object::kItemSpace), obj + id_object::kPosition, Load32(base, obj + id_object::kSpace)});
  const float x = LoadF32(base, pair), y = LoadF32(base, pair + 4);
  const uint32_t flags = Load32(base, obj + id_object::kFlags);
  float pivot[3];
  // The centre flag overrides the stored kPivot: the pivot is then worked out from the item's
  // integer width and height on each call, with z at zero.
  if (flags & id_object::kCentrePivot) {
    const uint32_t item = Load32(base, obj + id_object::kItem);
    const float c = F32(base, addr::kCentreFactor);
    pivot[0] = float(Load32(base, item + id_item::kWidth)) * c;
    pivot[1] = float(Load32(base, item + id_item::kHeight)) * c;
    pivot[2] = zero;
  } else {
    for (uint32_t k = 0; k < 3; ++k) pivot[k] = LoadF32(base, obj + id_object::kPivot + 4 * k);
  }
  const float sx = LoadF32(base, obj + id_object::kSigns), sy = LoadF32(base, obj + id_object::kSignY);
  // From here each step changes m in place, and matrix steps do not commute: position, rotation
  // about X, Y and Z, mirrored scale, then the pivot offset. Reordering them would move or skew
  // the object.
  CallGuest(ctx, base, core::addr::kMat4Zero, {m});
  CallGuest(ctx, base, core::addr::kMat4Identity, {m});
  MatTranslate(ctx, base, m, x, y, LoadF32(base, obj + id_object::kPosition + 8));
  const float rx = LoadF32(base, obj + id_object::kRotation), ry = LoadF32(base, obj + id_object::kRotation + 4);
  const float rz = LoadF32(base, obj + id_object::kRotation + 8);
  // The product of the signs tells one mirror from two. With sx = -1, sy = 1 and rz = 30 the first
  // angle of the Z rotation is -30 and the second stays 30; with both signs at -1 sigma is 1 and
  // both angles are 30.
  const float sigma = sx * sy;
  MatRotate(ctx, base, core::addr::kMat4RotateX, m, rx, rx);
  MatRotate(ctx, base, core::addr::kMat4RotateY, m, ry, ry);
  MatRotate(ctx, base, core::addr::kMat4RotateZ, m, sigma * rz, rz);
  // The mirrors enter as negative scales on x and y only: a scale of 2 with sx = -1 becomes -2,
  // while z keeps its own scale.
  MatScaleAxes(ctx, base, m, LoadF32(base, obj + id_object::kScale) * sx, LoadF32(base, obj + id_object::kScale + 4) * sy,
               LoadF32(base, obj + id_object::kScale + 8));
  MatTranslate(ctx, base, m, -pivot[0], -pivot[1], -pivot[2]);
}

// r3 = object: nothing when it has no item or is hidden.
void IdObjectDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3);
  // The paused and finished flags are not tested here, so a paused object is still drawn, at its
  // stored time.
  if (Load32(base, obj + id_object::kItem) == 0 || (Load32(base, obj + id_object::kFlags) & id_object::kHidden)) return;
  rex::GuestStackFrame frame(ctx, base, kMat4Size + 8);
  const uint32_t m = frame.Local();
  ObjectMatrix(ctx, base, obj, m, m + kMat4Size);
  const float t = LoadF32(base, obj + id_object::kTime), opacity = LoadF32(base, obj + id_object::kOpacity);
  const uint32_t element = Load32(base, obj + id_object::kElement);
  if (element != 0) {
    // The element slot takes the matrix by value, so Pack has to lay out the matrix, time, opacity
    // and sign pair before the call is made.
    Mat4ArgumentFrame call(ctx, base);
    call.Pack(base, m, t, opacity, obj + id_object::kSigns);
    CallVirtual(ctx, base, obj, id_object::kSlotDrawElement, {element});
  } else {
    // The list slot takes the matrix by address instead, with time and opacity in f1 and f2. This
    // path draws the whole root list, the one above just the selected element.
    ctx.f1 = t;
    ctx.f2 = opacity;
    CallVirtual(ctx, base, obj, id_object::kSlotDrawList, {Load32(base, obj + id_object::kRootList), m, 0, 0, obj + id_object::kSigns});
  }
}

// r3 = object, r4 = LayoutPoint (96 bytes): the selected element's transform, anchor, size, opacity
// and coordinate space; untouched when no element is selected.
void IdObjectGetLayoutPoint(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), point = uint32_t(ctx.r4);
  const uint32_t element = Load32(base, obj + id_object::kElement);
  if (element == 0) return;
  rex::GuestStackFrame frame(ctx, base, kMat4Size + 16);
  const uint32_t m = frame.Local(), scratch = m + kMat4Size;
  ObjectMatrix(ctx, base, obj, m, scratch);
  const float zero = F32(base, addr::kFloatZero);
  // ObjectMatrix used the same scratch for its mapped x and y, so the three words are cleared
  // before they are passed on as a zero vector.
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, scratch + 4 * k, zero);
  const float t = LoadF32(base, obj + id_object::kTime);
  ctx.f1 = t;
  // This call must come before the copy of m into the point, because the point is meant to hold
  // the element's transform and not just the object's matrix.
  CallVirtual(ctx, base, obj, id_object::kSlotElementTransform, {element, m, scratch, 0, obj + id_object::kSigns});
  const uint32_t set = Load32(base, element + id_element::kCurveSet);
  // The opacity curve is read at the object's time t, but the anchor at the element's local time
  // u; the two are not interchangeable.
  const float a = ClampOpacity(base, Curve(ctx, base, set, id_curves::kOpacity, t));
  const float u = LocalTime(base, element, t);
  CallGuest(ctx, base, guest::kMemcpy, {point + layout_point::kMatrix, m, kMat4Size});
  StoreAnchorPoint(ctx, base, set, u, point);
  // The clamp covers the curve value alone. The object's opacity is multiplied in afterwards: 0.5
  // from the curve and 0.5 on the object store 0.25.
  StoreF32(base, point + layout_point::kOpacity, a * LoadF32(base, obj + id_object::kOpacity));
  float width, height;
  // A frames element reports the 16-bit size of its own sequence; the other kinds report the size
  // of the whole item.
  if (rex::Load8(base, element + id_element::kKind) == id_element::kKindFrames) {
    // A missing frame sequence (0) has no size.
    const uint32_t sequence = Load32(base, element + id_element::kChild);
    width = sequence == 0 ? 0.0f : float(rex::Load16(base, sequence + id_sequence::kWidth));
    height = sequence == 0 ? 0.0f : float(rex::Load16(base, sequence + id_sequence::kHeight));
  } else {
    const uint32_t item = Load32(base, obj + id_object::kItem);
    width = float(Load32(base, item + id_item::kWidth));
    height = float(Load32(base, item + id_item::kHeight));
  }
  StoreF32(base, point + layout_point::kWidth, width);
  StoreF32(base, point + layout_point::kHeight, height);
  Store32(base, point + layout_point::kSpace, Load32(base, obj + id_object::kItemSpace));
}

// A colour byte: the low 8 bits of the value truncated to a 64-bit integer; NaN gives 0.
uint8_t ColourByte(float v) {
  // The low byte wraps and does not saturate: 255.9 gives 255, 256.0 gives 0 and -1.0 gives 255.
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
  const uint32_t sequence = Load32(base, element + id_element::kChild);
  // The index is tested as signed first, so a negative one is refused before the unsigned
  // comparison. A count of 4 admits 0 to 3.
  if (sequence == 0 || index < 0 || uint32_t(index) >= Load32(base, sequence + id_sequence::kCount)) return;
  const uint32_t records = Load32(base, sequence + id_sequence::kFrames);
  if (records == 0) return;
  rex::GuestStackFrame frame(ctx, base, id_desc_3d::kSize);
  const uint32_t desc = frame.Local();
  CallGuest(ctx, base, addr::kIdObjectDescInit3D, {desc});
  const uint32_t record = records + id_sequence::kFrameSize * uint32_t(index);
  uint32_t key = Load32(base, record);
  guest::GuestMap map(ctx, base, obj + id_object::kKeyMap, kKeyMapNodeSize);
  // The map can replace the frame's key with another. A key that is not in the map, or one mapped
  // to 0xFFFFFFFF, keeps the value from the frame record.
  if (map.size() != 0) {
    const uint32_t node = map.Find(key);
    if (node != map.End() && Load32(base, map.Payload(node)) != 0xFFFFFFFFu) key = Load32(base, map.Payload(node));
  }
  Store32(base, desc + id_desc_3d::kKey, key);
  const uint32_t set = Load32(base, element + id_element::kCurveSet);
  // Values other than 5, 6 and 7 keep the blend that kIdObjectDescInit3D left in the descriptor.
  switch (CurveSetByte(base, set, id_curves::kBlendType)) {
    case 5: Store32(base, desc + id_desc_3d::kBlend, 2); break;
    case 6: Store32(base, desc + id_desc_3d::kBlend, 3); break;
    case 7: Store32(base, desc + id_desc_3d::kBlend, 1); break;
    default: break;
  }
  Store32(base, desc + id_desc_3d::kFlag, rex::Load8(base, element + id_element::kByte26) == 3 ? 1 : 0);
  const uint32_t persistent = Load32(base, obj + id_object::kPersistent);
  Store32(base, desc + id_desc_3d::kPersistentState, persistent == 0 ? 1 : 2);
  // The mode was stored by the earlier frame that created the command; 1 becomes 2, 2 becomes 3,
  // and other values leave the descriptor's field alone.
  if (persistent != 0) {
    const uint32_t mode = Load32(base, obj + id_object::kPersistentMode);
    if (mode == 1) Store32(base, desc + id_desc_3d::kPersistentMode, 2);
    if (mode == 2) Store32(base, desc + id_desc_3d::kPersistentMode, 3);
  }
  const uint32_t flags = Load32(base, obj + id_object::kFlags);
  // The flags are read back and extended, so the bits set by the initialiser survive.
  uint32_t draw_flags = Load32(base, desc + id_desc_3d::kDrawFlags);
  if (flags & id_object::kMirrorX) draw_flags |= 0x10000;
  if (flags & id_object::kMirrorY) draw_flags |= 0x20000;
  if (flags & id_object::kDrawFlag) draw_flags |= 0x8000000;
  Store32(base, desc + id_desc_3d::kDrawFlags, draw_flags);
  CallGuest(ctx, base, guest::kMemcpy, {desc + id_desc_3d::kMatrix, m, kMat4Size});
  const float k = F32(base, addr::kColourFactor);
  for (uint32_t c = 0; c < 3; ++c) {
    rex::Store8(base, desc + id_desc_3d::kColour + c, ColourByte(LoadF32(base, obj + id_object::kColour + 4 * c) * k));
  }
  // The frame's weight w scales the fourth byte only, not the three colour bytes.
  rex::Store8(base, desc + id_desc_3d::kColour + 3, ColourByte(LoadF32(base, obj + id_object::kOpacity) * w * k));
  const uint32_t space = Load32(base, obj + id_object::kItemSpace);
  Store32(base, desc + id_desc_3d::kSpace, space);
  Store32(base, desc + id_desc_3d::kSpace2, space);
  Store32(base, desc + id_desc_3d::kPersistent, persistent);
  const uint8_t persistent_byte = CurveSetByte(base, set, id_curves::kPersistent);
  // A non-zero byte keeps the frame out of the queue. The command is created while kPersistent is
  // 0 and its result stored, so later frames return without creating another; a result of 0 means
  // the next frame tries again.
  if (persistent_byte != 0) {
    if (persistent == 0) {
      Store32(base, obj + id_object::kPersistentMode, persistent_byte);
      Store32(base, obj + id_object::kPersistent, uint32_t(CallGuest(ctx, base, text_draw::addr::kObject252Create, {desc})));
    }
    return;
  }
  CallGuest(ctx, base, text_draw::addr::kDrawQueueAddDesc,
            {desc, Load32(base, obj + id_object::kQueueSlot), Load32(base, obj + id_object::kQueueSub), Load32(base, obj + id_object::kQueue)});
  // The descriptor already carries the command to the queue, so the object lets go of it here and
  // the next persistent frame creates a new one.
  Store32(base, obj + id_object::kPersistent, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kIdObjectDraw, IdObjectDraw)
REX_GUEST_FUNCTION(addr::kIdObjectGetLayoutPoint, IdObjectGetLayoutPoint)
REX_GUEST_FUNCTION(addr::kIdObjectDrawFrame, IdObjectDrawFrame)

}  // namespace game::assets
