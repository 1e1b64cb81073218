// The text-draw record and the font reference that callers fill before drawing text, the default
// font reference, and a plain rectangle queued with a record's attributes.

#include <cstring>

#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "text_internal.h"

namespace game::graphics::text {
namespace {

// A text record carries the pen, layer, space and colours, and points at a font reference; the
// reference holds its own copy of a font's sizes with the display size and scales derived from
// them. Binding asks the font set for an entry and copies from it, so later changes to the entry
// or font reach the copied fields only through another bind. The three init functions clear a
// reference before binding it, and the sized one then replaces the display size. TextRecordSetCell
// follows record, reference and font in turn, so the reference must be bound before it runs.
constexpr int32_t kDefaultLayer = 6;
constexpr int32_t kDefaultSpace = 13;

void SetF(uint8_t* base, uint32_t a, float v) { rex::StoreF32(base, a, v); }

// (record)
void TextDrawRecordInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  // Written as plain bytes from kTextColour on, so they keep this order in guest memory: four of
  // 255, then 128, 128, 128, 255.
  static constexpr uint8_t kColours[8] = {255, 255, 255, 255, 128, 128, 128, 255};
  rex::CopyToGuest(base, r + text_record::kTextColour, kColours, sizeof(kColours));
  // Flag 0 means the record has no box until TextRecordSetPosition sets it to 1.
  rex::Store8(base, r + text_record::kBoxFlag, 0);
  for (uint32_t f : {text_record::kBoxX, text_record::kBoxY, text_record::kBoxWidth, text_record::kBoxHeight, text_record::kPenX, text_record::kPenY, text_record::kLineStartX,
                     text_record::kLineStartY}) {
    SetF(base, r + f, 0.0f);
  }
  rex::Store32(base, r + text_record::kLayer, uint32_t(kDefaultLayer));
  rex::Store32(base, r + text_record::kQueueOffset, 0);
  rex::Store32(base, r + text_record::kSpace, uint32_t(kDefaultSpace));
  rex::Store32(base, r + text_record::kDrawFlags, 0);
  // Only the address is stored, so records left on the default share one reference, and resizing
  // it shows in all of them.
  rex::Store32(base, r + text_record::kFontRef, addr::kDefaultFontRef);
}

// (record, box 4 f32, space)
void TextRecordSetPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), box = uint32_t(ctx.r4);
  const float x = rex::LoadF32(base, box), y = rex::LoadF32(base, box + 4);
  rex::Store8(base, r + text_record::kBoxFlag, 1);
  SetF(base, r + text_record::kBoxX, x);
  SetF(base, r + text_record::kBoxY, y);
  SetF(base, r + text_record::kBoxWidth, rex::LoadF32(base, box + 8));
  SetF(base, r + text_record::kBoxHeight, rex::LoadF32(base, box + 12));
  // Pen and line start move together here and in TextRecordSetCell, so a new position also becomes
  // the place where its lines begin.
  SetF(base, r + text_record::kPenX, x);
  SetF(base, r + text_record::kLineStartX, x);
  SetF(base, r + text_record::kPenY, y);
  SetF(base, r + text_record::kLineStartY, y);
  rex::Store32(base, r + text_record::kSpace, uint32_t(ctx.r5));
}

// (record, space; f1 column, f2 row)
void TextRecordSetCell(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  const uint32_t ref = rex::Load32(base, r + text_record::kFontRef);
  const float ratio = rex::LoadF32(base, rex::Load32(base, ref + font_ref::kFont) + font_record::kRatio);
  // Column width is the display width times the font's ratio, plus the extra spacing. With width
  // 62, ratio 1/2 and extra 4, a column is 35 wide and column 3 starts at 105. Rows use the full
  // display height without the ratio.
  const float x = float(ctx.f1) * (ratio * RefF(base, ref, font_ref::kDisplayWidth) + RefF(base, ref, font_ref::kExtraX));
  const float y = float(ctx.f2) * (RefF(base, ref, font_ref::kDisplayHeight) + RefF(base, ref, font_ref::kExtraY));
  SetF(base, r + text_record::kPenX, x);
  SetF(base, r + text_record::kLineStartX, x);
  SetF(base, r + text_record::kPenY, y);
  SetF(base, r + text_record::kLineStartY, y);
  // The box flag and box fields stay as they were; only the pen, line start and space change.
  rex::Store32(base, r + text_record::kSpace, uint32_t(ctx.r4));
}

// (record, rect 4 f32, space)
void SpriteQueueDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), rect = uint32_t(ctx.r4), space = uint32_t(ctx.r5);
  rex::GuestStackFrame frame(ctx, base, quad_record::kSize);
  // The quad lives in this call's guest stack frame, so its address holds only until the function
  // returns.
  const uint32_t q = frame.Local();
  // The four floats are copied as raw bytes, already in guest order, to the start of the quad.
  rex::CopyToGuest(base, q, rex::HostPtr(base, rect), 16);
  // Bit 4 of the draw flags becomes the value 2: 0x10 >> 3 is 2, while 0x08 >> 3 is 1 and the mask
  // drops it. The mode is therefore 0 or 2.
  rex::Store32(base, q + quad_record::kBlendMode, (rex::Load32(base, r + text_record::kDrawFlags) >> 3) & 2);
  rex::Store32(base, q + quad_record::kColour, rex::Load32(base, r + text_record::kQuadColour));
  // The space comes from the argument, not from the record's own field, while the layer and queue
  // offset below come from the record.
  rex::Store32(base, q + quad_record::kSpace, space);
  rex::CallGuest(ctx, base, text_draw::addr::kDrawQueueAddQuad,
                 {q, rex::Load32(base, r + text_record::kLayer), rex::Load32(base, r + text_record::kQueueOffset), uint32_t(-1)});
}

// Scales are display size over glyph size, so the reference's glyph width and height must be set
// first. On font 0 (10 x 16) a size of 20 x 24 gives scales 2 and 1.5.
void SetSize(uint8_t* base, uint32_t ref, float width, float height) {
  SetF(base, ref + font_ref::kDisplayWidth, width);
  SetF(base, ref + font_ref::kDisplayHeight, height);
  SetF(base, ref + font_ref::kXScale, width / RefF(base, ref, font_ref::kGlyphWidth));
  SetF(base, ref + font_ref::kYScale, height / RefF(base, ref, font_ref::kGlyphHeight));
}

// (ref, n)
void FontRefBind(PPCContext& ctx, uint8_t* base) {
  const uint32_t ref = uint32_t(ctx.r3);
  const int32_t n = int32_t(ctx.r4);
  // FontSetEntry answers entry 0 for a number outside 0 to 7, yet the reference keeps n as given:
  // binding 9 stores number 9 with the font of entry 0.
  const uint32_t entry = uint32_t(rex::CallGuest(ctx, base, addr::kFontSetEntry, {uint32_t(n)}));
  const uint32_t font = rex::Load32(base, entry + font_entry::kFont);
  rex::Store32(base, ref + font_ref::kFontNumber, uint32_t(n));
  rex::Store32(base, ref + font_ref::kFont, font);
  SetF(base, ref + font_ref::kGlyphWidth, float(rex::Load8(base, font + font_record::kGlyphWidth)));
  SetF(base, ref + font_ref::kGlyphHeight, float(rex::Load8(base, font + font_record::kGlyphHeight)));
  SetF(base, ref + font_ref::kCellWidth, float(rex::Load8(base, font + font_record::kCellWidth)));
  SetF(base, ref + font_ref::kCellHeight, float(rex::Load8(base, font + font_record::kCellHeight)));
  // This comes after the glyph sizes above because SetSize divides by them. Entries start out with
  // their font's own glyph size, which makes both scales 1.
  SetSize(base, ref, float(int16_t(rex::Load16(base, entry + font_entry::kWidth))),
          float(int16_t(rex::Load16(base, entry + font_entry::kHeight))));
  SetF(base, ref + font_ref::kExtraX, float(int16_t(rex::Load16(base, entry + font_entry::kExtraX))));
  SetF(base, ref + font_ref::kExtraY, float(int16_t(rex::Load16(base, entry + font_entry::kExtraY))));
  // Variant 2 wins over 1, and needs both the entry's request and a proportional font. Entry 6
  // gives 1 while its font has the built-in ratio 1/2, and 2 once the font file has marked that
  // font proportional; a reference bound earlier keeps 1 until it is bound again or its variant is
  // selected.
  uint32_t variant = 0;
  if (rex::Load8(base, font + font_record::kNumerator) != rex::Load8(base, font + font_record::kDenominator)) variant = 1;
  if (rex::Load8(base, entry + font_entry::kProportionalRequest) && rex::Load8(base, font + font_record::kProportional)) variant = 2;
  rex::Store32(base, ref + font_ref::kVariant, variant);
}

void ClearAndBind(PPCContext& ctx, uint8_t* base, uint32_t ref, int32_t n) {
  rex::Store32(base, ref + font_ref::kFontNumber, uint32_t(-1));
  rex::Store32(base, ref + font_ref::kFont, 0);
  rex::Store32(base, ref + font_ref::kVariant, 0);
  // The loop relies on everything from kGlyphWidth to the end of the reference being 4-byte
  // floats.
  for (uint32_t f = font_ref::kGlyphWidth; f < font_ref::kSize; f += 4) SetF(base, ref + f, 0.0f);
  rex::CallGuest(ctx, base, addr::kFontRefBind, {ref, uint32_t(n)});
  // The nested call works on the same context and may change r3, so the reference is put back as
  // the result.
  ctx.r3 = ref;
}

void FontRefInit(PPCContext& ctx, uint8_t* base) { ClearAndBind(ctx, base, uint32_t(ctx.r3), 0); }
void FontRefInitKind(PPCContext& ctx, uint8_t* base) { ClearAndBind(ctx, base, uint32_t(ctx.r3), int32_t(ctx.r4)); }
void FontRefInitSized(PPCContext& ctx, uint8_t* base) {
  // Both sizes and the reference are read before the bind, whose guest calls share these
  // registers.
  const float width = float(ctx.f1), height = float(ctx.f2);
  const uint32_t ref = uint32_t(ctx.r3);
  ClearAndBind(ctx, base, ref, int32_t(ctx.r4));
  // The bind has just set the entry's own size, so the requested size has to be applied after it.
  SetSize(base, ref, width, height);
  ctx.r3 = ref;
}

// (ref, selector) -> variant
void FontRefSelectVariant(PPCContext& ctx, uint8_t* base) {
  const uint32_t ref = uint32_t(ctx.r3);
  const int32_t selector = int32_t(ctx.r4);
  const uint32_t font = rex::Load32(base, ref + font_ref::kFont);
  uint32_t variant = 0;
  // An unbound reference, or a selector other than 1 or 2, gives variant 0.
  if (font && (selector == 1 || selector == 2)) {
    if (rex::Load8(base, font + font_record::kNumerator) != rex::Load8(base, font + font_record::kDenominator)) variant = 1;
    // Unlike FontRefBind, this ignores the entry's request. Selector 2 on a font that isn't
    // proportional falls back to 1, or to 0 when its ratio is 1.
    if (selector == 2 && rex::Load8(base, font + font_record::kProportional)) variant = 2;
  }
  rex::Store32(base, ref + font_ref::kVariant, variant);
  ctx.r3 = variant;
}

void FontRefGetWidth(PPCContext& ctx, uint8_t* base) { ctx.f1 = RefF(base, uint32_t(ctx.r3), font_ref::kDisplayWidth); }

void FontRefSetSize(PPCContext& ctx, uint8_t* base) { SetSize(base, uint32_t(ctx.r3), float(ctx.f1), float(ctx.f2)); }

// (ref; f1 size): the width is widened by the language factor for the languages that need it.
void FontRefSetSizeLocalized(PPCContext& ctx, uint8_t* base) {
  const uint32_t ref = uint32_t(ctx.r3);
  const float size = float(ctx.f1);
  const bool widen = int32_t(rex::CallGuest(ctx, base, services::addr::kLanguageFlag)) != 0;
  // Only the width is widened; the height stays at the requested size, so the glyphs change shape.
  const float width = widen ? size * rex::LoadF32(base, addr::kFontSizeLocalizedFactor) : size;
  SetSize(base, ref, width, size);
}

// (ref) -> 1 when a glyph is drawn at another size than its own and the glyphs fill their cells.
void FontRefScaledTightCells(PPCContext& ctx, uint8_t* base) {
  const uint32_t ref = uint32_t(ctx.r3);
  const float dw = RefF(base, ref, font_ref::kDisplayWidth), dh = RefF(base, ref, font_ref::kDisplayHeight);
  const float gw = RefF(base, ref, font_ref::kGlyphWidth), gh = RefF(base, ref, font_ref::kGlyphHeight);
  const float cw = RefF(base, ref, font_ref::kCellWidth), ch = RefF(base, ref, font_ref::kCellHeight);
  // Written with < and > so that a NaN size counts as not scaled, where != would count it as
  // scaled.
  const bool scaled = dw < gw || dw > gw || dh < gh || dh > gh;
  // Font 0 fills its 10 x 16 cells, so it answers 1 at 20 x 32 and 0 at 10 x 16. Font 1 has glyphs
  // of 46 in cells of 47 and answers 0 at any size.
  ctx.r3 = (scaled && gw == cw && gh == ch) ? 1 : 0;
}

// The object initialisers: the default reference on font 0; the secondary coordinate-space record
// copied from the primary one (all but its index).
void DefaultFontRefInitialiser(PPCContext& ctx, uint8_t* base) {
  // The bind goes through FontSetInstance, so this also builds the font set if nothing has used it
  // yet.
  rex::CallGuest(ctx, base, addr::kFontRefBind, {addr::kDefaultFontRef, 0});
}
void CoordSpaceSecondaryInitialiser(PPCContext&, uint8_t* base) {
  const uint32_t p = addr::kCoordSpacePrimaryRecord, s = addr::kCoordSpaceSecondaryRecord;
  // The copy takes what the primary record holds at this moment; a later CoordSpaceSelect fills
  // both records anew.
  rex::Store32(base, s + coord_space_record::kWidth, rex::Load32(base, p + coord_space_record::kWidth));
  rex::Store32(base, s + coord_space_record::kHeight, rex::Load32(base, p + coord_space_record::kHeight));
  // The aspect is a double moved as 64 raw bits, with no conversion.
  rex::Store64(base, s + coord_space_record::kAspect, rex::Load64(base, p + coord_space_record::kAspect));
  rex::Store8(base, s + coord_space_record::kFlag, rex::Load8(base, p + coord_space_record::kFlag));
}

}  // namespace

// Each line ties a guest address to its host function. Functions here reach each other by those
// addresses through CallGuest, as ClearAndBind does with kFontRefBind.
REX_GUEST_FUNCTION(addr::kTextDrawRecordInit, TextDrawRecordInit)
REX_GUEST_FUNCTION(addr::kTextRecordSetPosition, TextRecordSetPosition)
REX_GUEST_FUNCTION(addr::kTextRecordSetCell, TextRecordSetCell)
REX_GUEST_FUNCTION(addr::kSpriteQueueDraw, SpriteQueueDraw)
REX_GUEST_FUNCTION(addr::kFontRefBind, FontRefBind)
REX_GUEST_FUNCTION(addr::kFontRefInit, FontRefInit)
REX_GUEST_FUNCTION(addr::kFontRefInitKind, FontRefInitKind)
REX_GUEST_FUNCTION(addr::kFontRefInitSized, FontRefInitSized)
REX_GUEST_FUNCTION(addr::kFontRefSelectVariant, FontRefSelectVariant)
REX_GUEST_FUNCTION(addr::kFontRefGetWidth, FontRefGetWidth)
REX_GUEST_FUNCTION(addr::kFontRefSetSize, FontRefSetSize)
REX_GUEST_FUNCTION(addr::kFontRefSetSizeLocalized, FontRefSetSizeLocalized)
REX_GUEST_FUNCTION(addr::kFontRefScaledTightCells, FontRefScaledTightCells)
REX_GUEST_FUNCTION(addr::kDefaultFontRefInitialiser, DefaultFontRefInitialiser)
REX_GUEST_FUNCTION(addr::kCoordSpaceSecondaryInitialiser, CoordSpaceSecondaryInitialiser)

}  // namespace game::graphics::text
