#pragma once
// What the options menus' draws share: one call's records on the guest stack (the text-draw record,
// a font reference, a placement and the scratch of a measure), the element queries, placing and
// printing a text (always as the argument of a format, unless a step prints a text as its own
// format), the two menu fonts and the row colours.

#include <cstdint>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "options_internal.h"

namespace game::hud::options {

constexpr uint32_t kCream = 0xFFFFB9, kAmber = 0xFFC600, kWhite = 0xFFFFFF, kTitleRed = 0xEE0000;
constexpr uint32_t kTextLayer = 16, kPlaced = 13;
constexpr uint32_t kFlagsEnd = 2, kFlagsCentred = 8, kFlagsCentredBoth = 0x28, kFlagsBox = 0x800;
constexpr uint32_t kTitleElement = 1104, kListElement = 1107;
constexpr uint32_t kOneTextFormat = top_level::addr::kOneTextFormat;
// Texts are read up to this many bytes when measured.
constexpr uint32_t kMaxTextBytes = 0x10000;

inline float F32(uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }

struct Placement {
  float x, y, opacity;
};
struct Extent {
  float width, height;
};

// The records of one draw, the placement cleared whole so that a missing element leaves the origin
// and alpha 0. `extra` bytes of the frame serve the caller (element blocks, descriptors).
class Draw {
 public:
  Draw(PPCContext& ctx, uint8_t* base, uint32_t extra = 0)
      : ctx_(ctx), base_(base), frame_(ctx, base, graphics::text_record::kSize + graphics::font_ref::kSize + 12 + 8 + extra), record_(frame_.Local()),
        font_(frame_.Local(graphics::text_record::kSize)), place_(frame_.Local(graphics::text_record::kSize + graphics::font_ref::kSize)), scratch_(place_ + 12),
        extra_(scratch_ + 8), current_(font_) {
    for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base, place_ + 4 * i, 0.0f);
  }
  PPCContext& ctx() { return ctx_; }
  uint8_t* base() { return base_; }
  uint32_t record() const { return record_; }
  uint32_t font() const { return font_; }
  uint32_t extra() const { return extra_; }

  void InitRecord() { rex::CallGuest(ctx_, base_, gfx::kTextDrawRecordInit, {record_}); }
  void InitFont(uint32_t ref) { rex::CallGuest(ctx_, base_, gfx::kFontRefInit, {ref}); }
  void InitFont() { InitFont(font_); }
  // The font reference the font steps and the next placed texts use (the record's own by default).
  void Use(uint32_t ref) { current_ = ref; }
  // The placement's element; a missing one leaves the placement as the last query left it.
  Placement Query(uint32_t transition, uint32_t element, bool rebuild) {
    return QueryInto(place_, transition, element, rebuild);
  }
  // The same into a placement of the caller's (three floats, cleared by the caller).
  Placement QueryInto(uint32_t at, uint32_t transition, uint32_t element, bool rebuild) {
    rex::CallGuest(ctx_, base_, sh::kUiTransitionRefresh, {transition, at, element, rebuild ? 1u : 0u});
    return {F32(base_, at), F32(base_, at + 4), F32(base_, at + 8)};
  }
  void Colour(uint32_t rgb, uint8_t alpha) { rex::Store32(base_, record_ + graphics::text_record::kTextColour, rgb << 8 | alpha); }
  void Pen(float x, float y) {
    rex::StoreF32(base_, record_ + graphics::text_record::kPenX, x);
    rex::StoreF32(base_, record_ + graphics::text_record::kPenY, y);
    rex::StoreF32(base_, record_ + graphics::text_record::kLineStartX, x);
    rex::StoreF32(base_, record_ + graphics::text_record::kLineStartY, y);
    rex::Store32(base_, record_ + graphics::text_record::kSpace, kPlaced);
    rex::Store32(base_, record_ + graphics::text_record::kFontRef, current_);
  }
  void Place(uint32_t rgb, uint8_t alpha, uint32_t layer, float x, float y) {
    Colour(rgb, alpha);
    Pen(x, y);
    rex::Store32(base_, record_ + graphics::text_record::kLayer, layer);
  }
  uint32_t Text(uint32_t id) { return rex::CallGuestU32(ctx_, base_, text_draw::addr::kTextGet, {id}); }
  // A guest text through the one-string format; a null text prints nothing.
  void PrintText(uint32_t text, uint32_t format = kOneTextFormat) {
    if (text != 0) rex::CallGuest(ctx_, base_, gfx::kTextPrintfDefault, {record_, format, text});
  }
  void PrintTextFlags(uint32_t flags, uint32_t text) {
    if (text != 0) rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, kOneTextFormat, text});
  }
  // A text id's text; a missing text prints nothing.
  void Print(uint32_t id, bool with_flags = false, uint32_t flags = 0) {
    const uint32_t text = Text(id);
    if (with_flags) {
      PrintTextFlags(flags, text);
    } else {
      PrintText(text);
    }
  }

  void Bind(uint32_t number) { rex::CallGuest(ctx_, base_, gfx::kFontRefBind, {current_, number}); }
  void SetSize(float width, float height) {
    ctx_.f1 = width, ctx_.f2 = height;
    rex::CallGuest(ctx_, base_, gfx::kFontRefSetSize, {current_});
  }
  void SetSizeLocalized(float size) {
    ctx_.f1 = size;
    rex::CallGuest(ctx_, base_, gfx::kFontRefSetSizeLocalized, {current_});
  }
  void SelectVariant(uint32_t selector) { rex::CallGuest(ctx_, base_, gfx::kFontRefSelectVariant, {current_, selector}); }
  float Height() { return F32(base_, current_ + graphics::font_ref::kDisplayHeight); }
  float Width() {
    rex::CallGuest(ctx_, base_, gfx::kFontRefGetWidth, {current_});
    return float(ctx_.f1);
  }
  void SetSpacing(uint32_t field, float value) { rex::StoreF32(base_, current_ + field, value); }
  void TitleFont() {
    Bind(6);
    SetSize(F32(base_, addr::kOptionsTitleFontWidth), F32(base_, addr::kOptionsTitleFontHeight));
  }
  // The list font (at the size float `size_at`); returns the row pitch.
  float ListFont(uint32_t size_at = addr::kOptionsListFontSize) {
    Bind(1);
    SelectVariant(2);
    SetSizeLocalized(F32(base_, size_at));
    const float gap = F32(base_, addr::kOptionsListLineGap);
    SetSpacing(graphics::font_ref::kExtraX, F32(base_, addr::kOptionsListCharSpacing));
    SetSpacing(graphics::font_ref::kExtraY, gap);
    return Height() + gap;
  }
  // A text's extent in the current font, wrapped to `wrap` (negative: no wrap).
  Extent Measure(uint32_t text, float wrap) {
    uint32_t length = 0;
    if (text != 0) {
      while (length < kMaxTextBytes && rex::Load8(base_, text + length) != 0) ++length;
    }
    ctx_.f1 = wrap;
    rex::CallGuest(ctx_, base_, gfx::kTextMeasure, {scratch_, record_, text, length});
    return {F32(base_, scratch_), F32(base_, scratch_ + 4)};
  }
  void HoldStep(uint32_t transition, float x, float y, float height) {
    ctx_.f1 = x, ctx_.f2 = y, ctx_.f3 = height;
    rex::CallGuest(ctx_, base_, sh::kUiTransitionHoldStep, {transition});
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  rex::GuestStackFrame frame_;
  uint32_t record_, font_, place_, scratch_, extra_, current_;
};

// A 96-byte copy of a layout element: its matrix, x (+64), y (+68), colour bytes (+76..+78) and
// opacity (+88).
namespace element_block {
constexpr uint32_t kMatrix = 0, kX = 64, kY = 68, kZ = 72, kRed = 76, kExtra1 = 80, kExtra2 = 84, kOpacity = 88;
constexpr uint32_t kSize = 96;
}  // namespace element_block

// Cleared whole (a missing element then draws at the origin with alpha 0); true when found.
inline void ClearBlock(uint8_t* base, uint32_t block) {
  for (uint32_t i = 0; i < element_block::kSize; i += 4) rex::Store32(base, block + i, 0);
}
inline uint32_t BlockColour(uint8_t* base, uint32_t block) {
  return uint32_t(rex::Load8(base, block + element_block::kRed)) << 16 |
         uint32_t(rex::Load8(base, block + element_block::kRed + 1)) << 8 |
         rex::Load8(base, block + element_block::kRed + 2);
}

}  // namespace game::hud::options
