#pragma once
// What the menus' draw operations share: the working records of one call on the guest stack (the
// text-draw record, the font reference, element points and a scratch area), the lookups of layout
// elements, the alpha byte and the printing of texts.

#include <cmath>
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/numeric.h"
#include "menus_internal.h"
#include "rex/guest_access.h"

namespace game::screens::menus::draw {

constexpr uint32_t kAmber = 0xFFC600, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr uint32_t kCream = 0xFFFFB9, kRed = 0xEE0000, kSlate = 0x3C3F48;
constexpr uint32_t kLayout = 13;
constexpr uint32_t kFlagsEnd = 2, kFlagsCentre = 8, kFlagsBox = 0x800;
// Fixed values of the game's data that other owners place.
constexpr uint32_t kMenuAlphaScale = assets::addr::kColourFactor;
constexpr uint32_t kMenuMidFactor = shell::addr::kCursorFactor;
constexpr uint32_t kMenuTextFormat = top_level::addr::kOneTextFormat;
constexpr uint32_t kMenuHighlightColorPointer = shell::addr::kHighlightColourPointer;
// Texts are read up to this many bytes when measured.
constexpr uint32_t kMaxTextBytes = 0x10000;

inline float F32(uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }

// The alpha byte of a fade: the single-precision product truncated to 64 bits (NaN 0, beyond the
// range 255), its low 8 bits.
inline uint8_t AlphaByte(uint8_t* base, float fade) {
  const float product = fade * F32(base, kMenuAlphaScale);
  return uint8_t(uint64_t(guest::TruncateToInt64(product)) & 0xFF);
}
inline float Dimmed(uint8_t* base, float fade) { return fade * F32(base, kMenuMidFactor); }

struct Point {
  float x, y, fade;
};

// One call's records: T, F, three element points and 32 bytes of scratch (a measure, a quad, a box).
class Records {
 public:
  static constexpr uint32_t kPoints = 3;
  Records(PPCContext& ctx, uint8_t* base, uint32_t extra = 0)
      : ctx_(ctx), base_(base), frame_(ctx, base, graphics::text_record::kSize + graphics::font_ref::kSize + 12 * kPoints + 32 + extra),
        record_(frame_.Local()), font_(frame_.Local(graphics::text_record::kSize)), points_(frame_.Local(graphics::text_record::kSize + graphics::font_ref::kSize)),
        scratch_(points_ + 12 * kPoints), extra_(scratch_ + 32) {
    for (uint32_t i = 0; i < 3 * kPoints; ++i) rex::StoreF32(base, points_ + 4 * i, 0.0f);
    rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record_});
    rex::CallGuest(ctx, base, gfx::kFontRefInit, {font_});
  }
  uint32_t record() const { return record_; }
  uint32_t font() const { return font_; }
  uint32_t scratch() const { return scratch_; }
  uint32_t extra() const { return extra_; }
  uint32_t point(uint32_t i) const { return points_ + 12 * i; }
  PPCContext& ctx() { return ctx_; }
  uint8_t* base() { return base_; }

  // Looks an element up into point i; a missing element leaves the point as it was.
  Point Refresh(uint32_t transition, uint32_t i, uint32_t key, bool rebuild) {
    rex::CallGuest(ctx_, base_, shell::addr::kUiTransitionRefresh, {transition, point(i), key, rebuild ? 1u : 0u});
    return At(i);
  }
  Point At(uint32_t i) { return {F32(base_, point(i)), F32(base_, point(i) + 4), F32(base_, point(i) + 8)}; }

  float DisplayHeight() { return F32(base_, font_ + graphics::font_ref::kDisplayHeight); }
  void Slot(uint32_t slot) {
    rex::Store32(base_, record_ + graphics::text_record::kFontRef, font_);
    rex::Store32(base_, record_ + graphics::text_record::kLayer, slot);
  }
  void Bind(uint32_t font_number) { rex::CallGuest(ctx_, base_, gfx::kFontRefBind, {font_, font_number}); }
  void SetSize(float width, float height) {
    ctx_.f1 = width, ctx_.f2 = height;
    rex::CallGuest(ctx_, base_, gfx::kFontRefSetSize, {font_});
  }
  // The list font: font 1, variant 2, the localised size and the list spacings; slot 16. Returns
  // the row pitch.
  float ListFont() {
    Bind(1);
    rex::CallGuest(ctx_, base_, gfx::kFontRefSelectVariant, {font_, 2});
    ctx_.f1 = F32(base_, addr::kMenuListFontSize);
    rex::CallGuest(ctx_, base_, gfx::kFontRefSetSizeLocalized, {font_});
    const float line = F32(base_, addr::kMenuListLineSpacing);
    rex::StoreF32(base_, font_ + graphics::font_ref::kExtraX, F32(base_, addr::kMenuListCharSpacing));
    rex::StoreF32(base_, font_ + graphics::font_ref::kExtraY, line);
    Slot(16);
    return DisplayHeight() + line;
  }
  void Colour(uint32_t rgb, uint8_t alpha) { rex::Store32(base_, record_ + graphics::text_record::kTextColour, rgb << 8 | alpha); }
  void Place(float x, float y) {
    rex::StoreF32(base_, record_ + graphics::text_record::kPenX, x);
    rex::StoreF32(base_, record_ + graphics::text_record::kPenY, y);
    rex::StoreF32(base_, record_ + graphics::text_record::kLineStartX, x);
    rex::StoreF32(base_, record_ + graphics::text_record::kLineStartY, y);
    rex::Store32(base_, record_ + graphics::text_record::kSpace, kLayout);
  }
  // The texts of the table are printed through a one-string format; a null text (no table, or no
  // such id) prints nothing.
  void Print(uint32_t format, uint32_t text) {
    if (text != 0) rex::CallGuest(ctx_, base_, gfx::kTextPrintfDefault, {record_, format, text});
  }
  void PrintFlags(uint32_t flags, uint32_t format, uint32_t text) {
    if (text != 0) rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, format, text});
  }
  // The width of a text in the current font, without wrapping.
  float Measure(uint32_t text) {
    uint32_t length = 0;
    if (text != 0) {
      while (length < kMaxTextBytes && rex::Load8(base_, text + length) != 0) ++length;
    }
    ctx_.f1 = -1.0;
    rex::CallGuest(ctx_, base_, gfx::kTextMeasure, {scratch_, record_, text, length});
    return F32(base_, scratch_);
  }
  void HoldStep(uint32_t transition, float x, float y, float height) {
    ctx_.f1 = x, ctx_.f2 = y, ctx_.f3 = height;
    rex::CallGuest(ctx_, base_, shell::addr::kUiTransitionHoldStep, {transition});
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  rex::GuestStackFrame frame_;
  uint32_t record_, font_, points_, scratch_, extra_;
};

}  // namespace game::screens::menus::draw
