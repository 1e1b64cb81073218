// The two draw steps of a display layer: its caption on one line at an anchor (with an optional dark
// bar and the companion marker beside it), or wrapped inside a rectangle between two anchors. An
// animated layer reads the anchors of its live panel, a still layer those of a layout animation at
// the time of its frame count (at most 30).
#include "front_internal.h"
#include "rex/function_table.h"

namespace game::shell::front {
namespace {

using rex::Load32;
using rex::Store32;
using rex::StoreF32;

// Prints a layer's text through a text record and font reference built on the guest stack. Both
// handlers leave early unless Drawable agrees, then get positions from the live transition by two
// refresh calls or from a temporary StillPose, and only then set up the record and print. The text
// goes to the layer's draw layer plus 1. The scratch areas share one guest frame and are told
// apart by offsets alone.
constexpr uint32_t kCaptionY = 1105, kCaptionX = 1106, kBoxTopLeft = 1107, kBoxBottomRight = 1108;
constexpr int32_t kCaptionSequence = 1118, kTextBoxSequence = 1058;
constexpr float kStillPoseLastTime = 30.0f;
constexpr uint32_t kFontRefBytes = 64;
constexpr uint32_t kScreenFormat = 13;
constexpr uint8_t kBarAlpha = 127;
constexpr uint32_t kPrintAtPen = 2, kPrintInBox = 0x800;

bool Animated(uint8_t* base, uint32_t layer) { return (rex::Load8(base, layer + ui_layer::kFlags) & ui_layer::kAnimated) != 0; }

// Nothing is drawn for a hidden layer, a layer without text, or an animated one whose panel does not hold.
bool Drawable(uint8_t* base, uint32_t layer) {
  const uint8_t flags = rex::Load8(base, layer + ui_layer::kFlags);
  // A still layer always counts as settled; the transition state matters only when the animated
  // flag is set.
  const bool settled = !(flags & ui_layer::kAnimated) || rex::LoadS32(base, layer + ui_layer::kTransition + ui_transition::kState) == ui_transition::kHolding;
  return settled && Load32(base, layer + ui_layer::kText) != 0 && (flags & ui_layer::kVisible);
}

float StillTime(uint8_t* base, uint32_t layer) {
  const int32_t frames = rex::LoadS32(base, layer + ui_layer::kFrameCount);
  // Whole frame counts become the pose time: 12 gives 12.0, while 45 is capped at 30.0.
  return frames < 30 ? float(frames) : kStillPoseLastTime;
}

// Writes width and height as two floats at out, zeroed beforehand. It also sets f1 for the call,
// so callers must load their own float arguments afterwards.
void Measure(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t record, uint32_t text) {
  rex::FillGuest(base, out, 0, 8);
  ctx.f1 = -1.0;
  rex::CallGuest(ctx, base, gfx::kTextMeasure, {out, record, text, TextLength(base, text)});
}

void UiLayerDrawCaption(PPCContext& ctx, uint8_t* base) {
  const uint32_t layer = uint32_t(ctx.r3);
  if (!Drawable(base, layer)) return;
  const bool animated = Animated(base, layer);
  // The size must equal the sum of the pieces laid out below; a new piece needs a term here as
  // well as an offset.
  rex::GuestStackFrame frame(ctx, base, 2 * kOutFloats + graphics::text_record::kSize + kFontRefBytes + 16 + 8 + StillPose::kBytes);
  const uint32_t a = frame.Local(), b = a + kOutFloats, record = b + kOutFloats, font = record + graphics::text_record::kSize;
  const uint32_t rect = font + kFontRefBytes, measured = rect + 16, pose_at = measured + 8;
  float x = 0.0f, y = 0.0f, opacity = 1.0f;
  if (animated) {
    rex::FillGuest(base, a, 0, 2 * kOutFloats);
    // The height comes from one anchor, the horizontal position and opacity from the other. A
    // result of 0 from either call draws nothing, and if the first gives 0 the second is not made.
    if (rex::CallGuestU8(ctx, base, addr::kUiTransitionRefresh,
                         {layer + ui_layer::kTransition, a, kCaptionY, 1u}) == 0 ||
        rex::CallGuestU8(ctx, base, addr::kUiTransitionRefresh,
                         {layer + ui_layer::kTransition, uint32_t(b), kCaptionX, 0u}) == 0)
      return;
    y = F32(base, a + 4);
    x = F32(base, b);
    opacity = F32(base, b + 8);
  } else {
    // The pose frees its maps when this branch ends, on the early return too, so the coordinates
    // are copied out while it lives. Opacity keeps its initial 1.0.
    StillPose pose(ctx, base, pose_at, kCaptionSequence, StillTime(base, layer), -1);
    const uint32_t ay = pose.Find(kCaptionY), ax = pose.Find(kCaptionX);
    if (ay == 0 || ax == 0) return;
    y = AnchorY(base, ay);
    x = AnchorX(base, ax);
  }
  const uint32_t text = Load32(base, layer + ui_layer::kText);
  rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record});
  rex::CallGuest(ctx, base, gfx::kFontRefInitKind, {font, 1});
  rex::CallGuest(ctx, base, gfx::kFontRefSelectVariant, {font, 2});
  StoreF32(base, font + graphics::font_ref::kExtraX, F32(base, addr::kMessageCharSpacing));
  Store32(base, record + graphics::text_record::kLayer, Load32(base, layer + ui_layer::kDrawLayer) + 1);
  Store32(base, record + graphics::text_record::kFontRef, font);
  const float factor = F32(base, addr::kCursorFactor);
  const float font_height = FontHeight(base, font);
  const uint8_t flags = rex::Load8(base, layer + ui_layer::kFlags);

  // Animated layers get no bar even when the flag is set.
  if (!animated && (flags & ui_layer::kBar)) {
    rex::GuestStackFrame space_frame(ctx, base, 32);
    const uint32_t space = space_frame.Local();
    rex::CallGuest(ctx, base, gfx::kCoordSpaceGet, {space, kScreenFormat});
    const float right = float(rex::LoadS32(base, space + graphics::coord_space_record::kWidth));
    Measure(ctx, base, measured, record, text);
    const float w = F32(base, measured), h = F32(base, measured + 4);
    // f1 serves as argument and result here, so it is set just before the call and read right
    // after it.
    ctx.f1 = 0.0;
    rex::CallGuest(ctx, base, gfx::kFontRefGetWidth, {font});
    const float glyph_width = float(ctx.f1);
    SetColour(base, record + graphics::text_record::kQuadColour, 0, 0, 0, kBarAlpha);
    // The rectangle is x, y, width, height. With right = 1280, x = 1000 and w = 300, the bar
    // starts at 700 less a margin taken from the glyph width, and is 580 wide.
    StoreF32(base, rect, x - w - glyph_width * factor * factor);
    StoreF32(base, rect + 4, y - font_height * factor * factor);
    StoreF32(base, rect + 8, right - x + w);
    StoreF32(base, rect + 12, font_height * factor + h);
    // Queued before the text, which uses the same record afterwards.
    rex::CallGuest(ctx, base, gfx::kSpriteQueueDraw, {record, rect, kCodeWord});
  }

  SetPen(base, record, x, y);
  Store32(base, record + graphics::text_record::kSpace, kCodeWord);
  SetColour(base, record + graphics::text_record::kTextColour, 255, 255, 255, OpacityAlpha(base, opacity));
  // The text is an argument of the format, not the format itself, so a percent sign in a caption
  // is printed as it stands.
  rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {record, kPrintAtPen, addr::kPlainFormat, text});

  if (flags & ui_layer::kMarker) {
    Measure(ctx, base, measured, record, text);
    // The marker goes to the text's left end, one text width left of the anchor, and below it by
    // the scaled font height. These registers are loaded after Measure because Measure changes f1.
    ctx.f1 = x - F32(base, measured);
    ctx.f2 = y + font_height * factor;
    ctx.f3 = 0.0;
    rex::CallGuest(ctx, base, addr::kUiTransitionHoldStep, {layer + ui_layer::kTransition});
  }
}

void UiLayerDrawTextBox(PPCContext& ctx, uint8_t* base) {
  const uint32_t layer = uint32_t(ctx.r3);
  if (!Drawable(base, layer)) return;
  rex::GuestStackFrame frame(ctx, base, 2 * kOutFloats + 16 + graphics::text_record::kSize + kFontRefBytes + StillPose::kBytes);
  const uint32_t a = frame.Local(), b = a + kOutFloats, rect = b + kOutFloats, record = rect + 16;
  const uint32_t font = record + graphics::text_record::kSize, pose_at = font + kFontRefBytes;
  float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float opacity = 0.0f;
  if (Animated(base, layer)) {
    rex::FillGuest(base, a, 0, 2 * kOutFloats);
    // Unlike in the caption, the results do not stop the drawing. The buffers were zeroed above,
    // so an anchor that is not written counts as (0, 0) with opacity 0.
    rex::CallGuestU8(ctx, base, addr::kUiTransitionRefresh,
                     {layer + ui_layer::kTransition, uint32_t(b), kBoxBottomRight, 1u}) != 0;
    rex::CallGuestU8(ctx, base, addr::kUiTransitionRefresh,
                     {layer + ui_layer::kTransition, a, kBoxTopLeft, 0u}) != 0;
    box[0] = F32(base, a);
    box[1] = F32(base, a + 4);
    // The two corners become a position and a size: (100, 50) and (500, 250) give a box at (100,
    // 50) of 400 by 200.
    box[2] = F32(base, b) - box[0];
    box[3] = F32(base, b + 4) - box[1];
    opacity = F32(base, a + 8);
  } else {
    StillPose pose(ctx, base, pose_at, kTextBoxSequence, StillTime(base, layer), -1);
    float right = 0.0f, bottom = 0.0f;
    if (const uint32_t corner = pose.Find(kBoxBottomRight)) {
      right = AnchorX(base, corner);
      bottom = AnchorY(base, corner);
    }
    if (const uint32_t top_left = pose.Find(kBoxTopLeft)) {
      box[0] = AnchorX(base, top_left);
      box[1] = AnchorY(base, top_left);
      box[2] = right - box[0];
      box[3] = bottom - box[1];
      opacity = 1.0f;
    } else {
      // Without the top left anchor the box starts at (0, 0), and the opacity stays 0.
      box[2] = right;
      box[3] = bottom;
    }
  }
  for (uint32_t k = 0; k < 4; ++k) StoreF32(base, rect + 4 * k, box[k]);
  rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record});
  Store32(base, record + graphics::text_record::kLayer, Load32(base, layer + ui_layer::kDrawLayer) + 1);
  MessageFontRef(ctx, base, font);
  Store32(base, record + graphics::text_record::kFontRef, font);
  // The box is handed over as a whole instead of a pen position, since the text is to wrap inside
  // it.
  rex::CallGuest(ctx, base, gfx::kTextRecordSetPosition, {record, rect, kCodeWord});
  SetColour(base, record + graphics::text_record::kTextColour, 255, 255, 255, OpacityAlpha(base, opacity));
  rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {record, kPrintInBox, addr::kPlainFormat, Load32(base, layer + ui_layer::kText)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kUiLayerDrawCaption, UiLayerDrawCaption)
REX_GUEST_FUNCTION(addr::kUiLayerDrawTextBox, UiLayerDrawTextBox)

}  // namespace game::shell::front
