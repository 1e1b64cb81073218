// The sprite slots' per-frame pass: every slot that holds an image or a text other than the
// reference text is drawn directly, at the place its object reports or at its own converted place.
#include <cstring>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/text_draw/addresses.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "sprite_slots_internal.h"

namespace game::resources::hooks {

// Walks the slots in ascending order and turns each into at most one text print or one queued
// image. DrawSlot first settles position, scale and opacity, asking the slot's object and falling
// back on the stored values, and only then builds the text record or the image descriptor, so both
// share the same place, layer and alpha. AlphaByte drops the fraction of opacity times scale and
// keeps the low eight bits: 0.5 times 255 gives 127, while a product of 256 wraps to 0.
uint8_t AlphaByte(float opacity, float scale) {
  const float product = opacity * scale;
  return uint8_t(uint64_t(guest::TruncateToInt64(double(product))) & 0xFF);
}

namespace {

constexpr int32_t kConvertFrom = 12;

// Compares up to and including the terminator, so a text that is only the beginning of the other
// does not match. Both texts must end in a zero byte.
bool SameText(uint8_t* base, uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t x = rex::Load8(base, a + i);
    if (x != rex::Load8(base, b + i)) return false;
    if (x == 0) return true;
  }
}

void DrawSlot(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t state) {
  const uint32_t s = SlotAddress(slot);
  // An image key of -1 selects the text path. A slot that holds both an image and a text draws the
  // image only.
  const int32_t image = int32_t(rex::Load32(base, s + sprite_slot::kImageKey));
  if (image == -1 && SameText(base, s + sprite_slot::kText, addr::kSpriteSlotReferenceText)) return;

  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t pos = frame.Local();
  rex::Store32(base, pos, rex::Load32(base, s + sprite_slot::kPosX));
  rex::Store32(base, pos + 4, rex::Load32(base, s + sprite_slot::kPosY));
  uint32_t code = uint32_t(sprite_slot::kCoordinateCode);
  // One state area serves all the slots, so it is cleared before each query; otherwise values from
  // an earlier slot could remain in it.
  rex::CallGuest(ctx, base, assets::addr::kMatrixRecordClear, {state});
  const uint32_t id = rex::Load32(base, s + sprite_slot::kObjectId);
  if ((rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall35, {id, state}) & 0xFF) != 0) {
    // The object drives the slot: its place, scale and opacity become the slot's.
    rex::Store32(base, pos, rex::Load32(base, state + assets::layout_point::kWidth));
    // The fields named width and height are used as x and y here.
    rex::Store32(base, pos + 4, rex::Load32(base, state + assets::layout_point::kHeight));
    code = rex::Load32(base, state + assets::layout_point::kSpace);
    // Writing the values back keeps the slot's record in step with its object, including after
    // SpriteSlotSetPos has moved the object alone.
    rex::Store32(base, s + sprite_slot::kPosX, rex::Load32(base, pos));
    rex::Store32(base, s + sprite_slot::kPosY, rex::Load32(base, pos + 4));
    rex::Store32(base, s + sprite_slot::kScaleX, rex::Load32(base, state + assets::layout_point::kMatrix));
    // Byte 20 is the sixth float of the matrix, the y scale; the x scale is the first.
    rex::Store32(base, s + sprite_slot::kScaleY, rex::Load32(base, state + assets::layout_point::kMatrix + 20));
    rex::Store32(base, s + sprite_slot::kOpacity, rex::Load32(base, state + assets::layout_point::kOpacity));
  } else {
    // The point is converted in place on the stack copy. The slot keeps its unconverted position,
    // which would otherwise be converted again on each frame.
    rex::CallGuest(ctx, base, graphics::addr::kCoordSpaceMapPoint, {pos, uint32_t(sprite_slot::kCoordinateCode), pos, uint32_t(kConvertFrom)});
  }
  // Read after the object's answer, so that the opacity stored above takes effect in this frame.
  const uint8_t alpha = AlphaByte(rex::LoadF32(base, s + sprite_slot::kOpacity), rex::LoadF32(base, addr::kSpriteSlotAlphaScale));
  const uint32_t layer = rex::Load32(base, s + sprite_slot::kLayer), flags = rex::Load32(base, s + sprite_slot::kDrawFlags);

  if (image == -1) {
    rex::GuestStackFrame records(ctx, base, graphics::font_ref::kSize + graphics::text_record::kSize);
    const uint32_t font = records.Local(), record = records.Local(graphics::font_ref::kSize);
    rex::CallGuest(ctx, base, graphics::addr::kFontRefInitKind, {font, rex::Load32(base, s + sprite_slot::kFont)});
    rex::CallGuest(ctx, base, graphics::addr::kTextDrawRecordInit, {record});
    // Only the fourth byte of the colour is replaced; the other three stay as the initialiser left
    // them.
    rex::Store8(base, record + graphics::text_record::kTextColour + 3, alpha);
    rex::Store32(base, record + graphics::text_record::kLayer, layer);
    rex::Store32(base, record + graphics::text_record::kSpace, code);
    // The pen and the line start both begin at the slot's position.
    for (uint32_t at : {graphics::text_record::kPenX, graphics::text_record::kLineStartX}) {
      rex::Store32(base, record + at, rex::Load32(base, pos));
      rex::Store32(base, record + at + 4, rex::Load32(base, pos + 4));
    }
    rex::Store32(base, record + graphics::text_record::kFontRef, font);
    // The slot's text is an argument and not the format, so a percent sign in it is not taken as a
    // directive.
    rex::CallGuest(ctx, base, graphics::addr::kTextPrintfFlags, {record, flags, addr::kSpriteSlotTextFormat, s + sprite_slot::kText});
    return;
  }
  rex::GuestStackFrame records(ctx, base, assets::id_desc_3d::kSize);
  const uint32_t desc = records.Local();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit3D, {desc});
  // Both space fields take the code that belongs to pos: the object's own when it answered, the
  // slot default after a conversion.
  rex::Store32(base, desc + assets::id_desc_3d::kSpace, code);
  rex::Store32(base, desc + assets::id_desc_3d::kSpace2, code);
  rex::Store32(base, desc + assets::id_desc_3d::kKey, uint32_t(image));
  rex::Store32(base, desc + assets::id_desc_3d::kDrawFlags, flags);
  rex::Store32(base, desc + assets::id_desc_3d::kFloats, rex::Load32(base, pos));
  rex::Store32(base, desc + assets::id_desc_3d::kFloats + 4, rex::Load32(base, pos + 4));
  rex::Store32(base, desc + assets::id_desc_3d::kScale, rex::Load32(base, s + sprite_slot::kScaleX));
  rex::Store32(base, desc + assets::id_desc_3d::kScale + 4, rex::Load32(base, s + sprite_slot::kScaleY));
  rex::Store8(base, desc + assets::id_desc_3d::kColour + 3, alpha);
  rex::CallGuest(ctx, base, text_draw::addr::kDrawQueueAddDesc, {desc, layer, 0, 0});
}

void SpriteSlotDrawAll(PPCContext& ctx, uint8_t* base) {
  // The state area is allocated once for the whole pass and handed to each slot in turn.
  rex::GuestStackFrame frame(ctx, base, assets::layout_point::kSize);
  for (uint32_t slot = 0; slot < sprite_slot::kCount; ++slot) DrawSlot(ctx, base, slot, frame.Local());
}

REX_GUEST_FUNCTION(addr::kSpriteSlotDrawAll, SpriteSlotDrawAll)

}  // namespace
}  // namespace game::resources::hooks
