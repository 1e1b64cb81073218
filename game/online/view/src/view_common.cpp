// The records and print helpers the lobby's views share.
#include "game/assets/addresses.h"
#include "game/hud/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/numeric.h"
#include "view_internal.h"

namespace game::online::view {

// Builds one draw's records on the guest stack and wraps the guest calls that fill and print them.
// A DrawRecords object lives for a single draw: its constructor prepares the records, the setters
// write fields or call the font routines, and the print methods hand the accumulated state to the
// guest. Layer, colour, font and position therefore have to be set before the print that needs
// them, and they stay in force for later prints. Text lookups are guarded, so an id outside its
// group or a missing text prints nothing.
const uint32_t kSettingElements[5] = {1608, 1609, 1611, 1610, 1612};
// Each label id is one below the lowest value id SettingValueText gives for the same row: label
// 377 goes with values 378 and 379.
const uint32_t kSettingLabels[5] = {356, 364, 377, 380, 384};

// The result wraps instead of clamping: a product of 255.9 gives 255, but 256 gives 0. Callers
// need a fade that keeps the product below 256.
uint8_t Alpha(const uint8_t* base, float fade) {
  const float product = fade * F32(base, on::view::kAlphaScale);
  return uint8_t(uint64_t(guest::TruncateToInt64(product)) & 0xFF);
}

// The records lie back to back in one frame, each offset computed from the one before, so the
// member order in the class matters. Without with_desc the sprite descriptor is left
// uninitialised, and ResetDesc must run before Sprite.
DrawRecords::DrawRecords(PPCContext& ctx, uint8_t* base, bool with_desc)
    : ctx_(ctx), base_(base), frame_(ctx, base, graphics::text_record::kSize + graphics::font_ref::kSize + hud::sprite_desc::kSize + 3 * 12 + 32),
      record_(frame_.Local()), font_(record_ + graphics::text_record::kSize), desc_(font_ + graphics::font_ref::kSize), anchors_(desc_ + hud::sprite_desc::kSize),
      scratch_(anchors_ + 3 * 12) {
  // Nine floats are three anchors of x, y and fade. Zeroing them makes a missing element read as
  // 0, 0 with fade 0 instead of old stack contents.
  for (uint32_t i = 0; i < 9; ++i) rex::StoreF32(base, anchors_ + 4 * i, 0.0f);
  Call(ctx, base, gfx::kTextDrawRecordInit, {record_});
  Call(ctx, base, gfx::kFontRefInit, {font_});
  if (with_desc) Call(ctx, base, assets::addr::kIdObjectDescInit3D, {desc_});
  rex::Store32(base, record_ + graphics::text_record::kFontRef, font_);
}

// Index i must be 0 to 2. Using separate indices keeps two anchors apart, so a missing second
// element cannot return the first one's values.
Point DrawRecords::Anchor(uint32_t transition, uint32_t element, bool rebuild, uint32_t i) {
  const uint32_t a = anchors_ + 12 * i;
  Call(ctx_, base_, shell::addr::kUiTransitionRefresh, {transition, a, element, rebuild ? 1u : 0u});
  return {F32(base_, a), F32(base_, a + 4), F32(base_, a + 8)};
}

// Packs red into the top byte and alpha into the lowest: 255, 255, 255, 127 becomes 0xFFFFFF7F.
void DrawRecords::Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  rex::Store32(base_, record_ + graphics::text_record::kTextColour, uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a);
}

void DrawRecords::Place(float x, float y) {
  rex::StoreF32(base_, record_ + graphics::text_record::kPenX, x);
  rex::StoreF32(base_, record_ + graphics::text_record::kPenY, y);
  rex::StoreF32(base_, record_ + graphics::text_record::kLineStartX, x);
  rex::StoreF32(base_, record_ + graphics::text_record::kLineStartY, y);
  rex::Store32(base_, record_ + graphics::text_record::kSpace, kSpace);
}

void DrawRecords::Layer(uint32_t layer) { rex::Store32(base_, record_ + graphics::text_record::kLayer, layer); }

// A negative variant skips the selection call, leaving the variant to whatever the bind itself
// set.
void DrawRecords::Bind(uint32_t font, int32_t variant) {
  Call(ctx_, base_, gfx::kFontRefBind, {font_, font});
  if (variant >= 0) Call(ctx_, base_, gfx::kFontRefSelectVariant, {font_, uint32_t(variant)});
}

void DrawRecords::Size(float w, float h) {
  // Call passes only integer arguments, so floats go into f1 and f2 by hand, right before the call
  // that consumes them.
  ctx_.f1 = w;
  ctx_.f2 = h;
  Call(ctx_, base_, gfx::kFontRefSetSize, {font_});
}

void DrawRecords::SizeLocalized(float s) {
  ctx_.f1 = s;
  Call(ctx_, base_, gfx::kFontRefSetSizeLocalized, {font_});
}

void DrawRecords::Spacing(float first) { rex::StoreF32(base_, font_ + graphics::font_ref::kExtraX, first); }
void DrawRecords::Spacing(float first, float second) {
  Spacing(first);
  rex::StoreF32(base_, font_ + graphics::font_ref::kExtraY, second);
}

void DrawRecords::PrintId(uint32_t id, uint32_t flags) {
  // Id 0 is a real text, used for the notice; only kNoText means that there is nothing to look up.
  if (id == kNoText) return;
  const uint32_t text = Call(ctx_, base_, text_draw::addr::kTextGet, {id});
  if (text == 0) return;  // no text table or no such text: nothing to print
  if (flags == 0) Call(ctx_, base_, gfx::kTextPrintfDefault, {record_, on::view::kPlainFormat, text});
  else Call(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, on::view::kPlainFormat, text});
}

void DrawRecords::PrintPair(uint32_t format, uint32_t first_id, uint32_t second_id, uint32_t flags) {
  if (first_id == kNoText || second_id == kNoText) return;
  const uint32_t a = Call(ctx_, base_, text_draw::addr::kTextGet, {first_id});
  const uint32_t b = Call(ctx_, base_, text_draw::addr::kTextGet, {second_id});
  // Both texts are fetched before anything is printed, so a pair never appears half filled.
  if (a == 0 || b == 0) return;
  if (flags == 0) Call(ctx_, base_, gfx::kTextPrintfDefault, {record_, format, a, b});
  else Call(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, format, a, b});
}

// Takes the guest address of a string, not a text id, and passes it where PrintId passes its
// format.
void DrawRecords::PrintLiteral(uint32_t text, uint32_t flags) {
  if (flags == 0) Call(ctx_, base_, gfx::kTextPrintfDefault, {record_, text});
  else Call(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, text});
}

void DrawRecords::Name(uint32_t name, uint32_t max_units) {
  // The bound is tested before the load, so a name without a terminator is never read past
  // max_units. The count goes along explicitly, as the guest string may have no end mark.
  uint32_t n = 0;
  while (n < max_units && rex::Load16(base_, name + 2 * n) != 0) ++n;
  Call(ctx_, base_, gfx::kTextOutput, {record_, 1, name, n});
}

void DrawRecords::ResetDesc() { Call(ctx_, base_, hud::addr::kSpriteDescInit, {desc_}); }

// Writes just these five fields; the others keep their earlier values until ResetDesc. The layer
// is fixed at kLayer, whatever Layer put in the text record.
void DrawRecords::Sprite(uint32_t key, float x, float y, uint32_t flags) {
  rex::Store32(base_, desc_ + hud::sprite_desc::kKey, key);
  rex::StoreF32(base_, desc_ + hud::sprite_desc::kX, x);
  rex::StoreF32(base_, desc_ + hud::sprite_desc::kY, y);
  rex::Store32(base_, desc_ + hud::sprite_desc::kSpace, kSpace);
  rex::Store32(base_, desc_ + hud::sprite_desc::kFlags, flags);
  Call(ctx_, base_, text_draw::addr::kDrawQueueAddDesc, {desc_, kLayer, 0, 0xFFFFFFFFu});
}

// The last two values are a width and a height: JoinPrompt passes the differences between its two
// anchors.
void DrawRecords::Box(float x, float y, float w, float h) {
  rex::StoreF32(base_, scratch_, x);
  rex::StoreF32(base_, scratch_ + 4, y);
  rex::StoreF32(base_, scratch_ + 8, w);
  rex::StoreF32(base_, scratch_ + 12, h);
  Call(ctx_, base_, gfx::kTextRecordSetPosition, {record_, scratch_, kSpace});
}

uint32_t SettingValueText(const uint8_t* base, uint32_t settings, uint32_t row) {
  const uint8_t s1 = rex::Load8(base, settings + 1);
  switch (row) {
    case 0: return s1 < 7 ? 357 + s1 : kNoText;
    case 1: {
      const uint8_t s2 = rex::Load8(base, settings + 2);
      if (s2 >= 3) return kNoText;
      // Row 1 depends on two settings. From s1 = 6 up the ids are 365 to 367; below that, s1 % 3
      // picks a group of three starting at 368. With s1 = 4 and s2 = 1 the id is 368 + 3 * 1 + 1 =
      // 372. An oversized s1 such as 255 still lands in the first group, so only s2 needs a range
      // check.
      if (s1 >= 6) return 365 + s2;
      return 368 + 3 * (s1 % 3) + s2;
    }
    case 2: {
      const uint8_t s3 = rex::Load8(base, settings + 3);
      return s3 < 2 ? 378 + s3 : kNoText;
    }
    case 3: {
      const uint8_t s4 = rex::Load8(base, settings + 4);
      return s4 < 3 ? 381 + s4 : kNoText;
    }
    default: {
      const uint8_t s5 = rex::Load8(base, settings + 5);
      return s5 < 3 ? 385 + s5 : kNoText;
    }
  }
}

// Writes only the record and prints nothing, so the caller still has to check and set the status
// latch.
void StatusLineSetUp(const uint8_t* base, DrawRecords& r, uint32_t L) {
  r.Bind(1, 2);
  r.Spacing(F32(base, on::view::kSpacing1));
  r.Colour(255, 255, 255, 255);
  r.Layer(kLayer);
  r.Place(F32(base, L + lobby::kAnchorA), F32(base, L + lobby::kAnchorA + 4));
}

}  // namespace game::online::view
