// The options menus' texts: the set's caption and the top menu's rows, drawn only while their own
// transition holds, at the places and opacities of their transitions' layout elements. Texts are
// printed as the argument of the one-string format, never as a format themselves.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/options_set_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/numeric.h"
#include "options_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;
namespace gfx = graphics::addr;
namespace tr = graphics::text_record;
namespace fr = graphics::font_ref;
namespace um = shell::ui_menu;
namespace os = options_set;

// Both entry points take their object's guest address from r3 and work through a Draw, whose
// scratch records live in one guest stack frame. The order matters: the record and font reference
// are initialised first, Query fetches the placement, the font is chosen, Place fills the record
// and Print hands it to the text printer. Place has to come before each Print, because the printer
// gets its position, colour and font through the record. The caption is one such pass, while the
// top menu repeats Place and Print for each row.
constexpr uint32_t kCaptionElement = 1165, kListElement = 1107;
constexpr uint32_t kCream = 0xFFFFB9, kAmber = 0xFFC600, kWhite = 0xFFFFFF;
constexpr uint32_t kCaptionLayer = 15, kTextLayer = 16, kPlaced = 13, kCentred = 8;
constexpr uint32_t kCaptionFont = 6, kListFont = 1, kListVariant = 2;
constexpr uint32_t kCaptionText = 215;
// Indexed by row number; rows 6 and 7 share text 421.
constexpr uint32_t kRowTexts[os::kTopMenuRows] = {415, 416, 417, 418, 419, 420, 421, 421};

float F32(uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }

struct Placement {
  float x, y, opacity;
};

// One draw's records on the guest stack: the text-draw record, a font reference and a placement,
// cleared whole so that a missing element leaves the origin and alpha 0.
class Draw {
 public:
  // The members initialise in declaration order, so frame_ must stay declared ahead of the three
  // addresses taken from it. The 12 extra bytes hold the placement's three floats.
  Draw(PPCContext& ctx, uint8_t* base)
      : ctx_(ctx), base_(base), frame_(ctx, base, tr::kSize + fr::kSize + 12), record_(frame_.Local()),
        font_(frame_.Local(tr::kSize)), place_(frame_.Local(tr::kSize + fr::kSize)) {
    for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base, place_ + 4 * i, 0.0f);
  }
  uint32_t record() const { return record_; }
  uint32_t font() const { return font_; }
  // The refresh writes x, y and opacity to place_, and they are read back afterwards. The zeros
  // come from the constructor alone, so a second Query on the same Draw that finds no element
  // would return the first one's values.
  Placement Query(uint32_t transition, uint32_t element, bool rebuild) {
    Call(ctx_, base_, sh::kUiTransitionRefresh, {transition, place_, element, rebuild ? 1u : 0u});
    return {F32(base_, place_), F32(base_, place_ + 4), F32(base_, place_ + 8)};
  }
  void Place(uint32_t rgb, uint8_t alpha, uint32_t layer, float x, float y) {
    // The colour word is red, green, blue, alpha from the top byte down: 0xFFFFB9 with alpha 0x7F
    // becomes 0xFFFFB97F.
    rex::Store32(base_, record_ + tr::kTextColour, rgb << 8 | alpha);
    rex::StoreF32(base_, record_ + tr::kPenX, x);
    rex::StoreF32(base_, record_ + tr::kPenY, y);
    rex::StoreF32(base_, record_ + tr::kLineStartX, x);
    rex::StoreF32(base_, record_ + tr::kLineStartY, y);
    rex::Store32(base_, record_ + tr::kLayer, layer);
    rex::Store32(base_, record_ + tr::kSpace, kPlaced);
    // The record keeps the font reference's address, so both must live until the print; sharing
    // one frame ensures that.
    rex::Store32(base_, record_ + tr::kFontRef, font_);
  }
  // A text id's text through the one-string format; a missing text prints nothing.
  void Print(uint32_t id, bool with_flags = false, uint32_t flags = 0) {
    const uint32_t text = Call(ctx_, base_, text_draw::addr::kTextGet, {id});
    if (text == 0) return;
    // The flags count only when with_flags is set; otherwise the default print is called, which
    // takes no flags argument.
    if (with_flags) {
      Call(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, top_level::addr::kOneTextFormat, text});
    } else {
      Call(ctx_, base_, gfx::kTextPrintfDefault, {record_, top_level::addr::kOneTextFormat, text});
    }
  }
  // The list font; returns the row pitch.
  float ListFont() {
    Call(ctx_, base_, gfx::kFontRefBind, {font_, kListFont});
    Call(ctx_, base_, gfx::kFontRefSelectVariant, {font_, kListVariant});
    // The size travels in f1, outside the integer argument list, so it is loaded directly before
    // the call that uses it.
    ctx_.f1 = F32(base_, addr::kOptionsListFontSize);
    Call(ctx_, base_, gfx::kFontRefSetSizeLocalized, {font_});
    const float gap = F32(base_, addr::kOptionsListLineGap);
    rex::StoreF32(base_, font_ + fr::kExtraX, F32(base_, addr::kOptionsListCharSpacing));
    rex::StoreF32(base_, font_ + fr::kExtraY, gap);
    // The display height must be read after the size call, which sets it. A height of 20 and a gap
    // of 4 put the rows 24 apart.
    return F32(base_, font_ + fr::kDisplayHeight) + gap;
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  rex::GuestStackFrame frame_;
  uint32_t record_, font_, place_;
};

bool Shown(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  return Yes(ctx, base, sh::kUiTransitionIsShown, {transition});
}

void OptionsMenuSetDraw(PPCContext& ctx, uint8_t* base) {
  // r3 is read before the first Call, since calls pass their own arguments through the same
  // registers.
  const uint32_t transition = uint32_t(ctx.r3) + os::kTransition;
  if (!Shown(ctx, base, transition)) return;
  Draw d(ctx, base);
  Call(ctx, base, gfx::kTextDrawRecordInit, {d.record()});
  const Placement p = d.Query(transition, kCaptionElement, true);
  Call(ctx, base, gfx::kFontRefInitKind, {d.font(), kCaptionFont});
  d.Place(kCream, Alpha(base, p.opacity), kCaptionLayer, p.x, p.y);
  d.Print(kCaptionText, true, kCentred);
}

void OptionsTopMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), transition = menu + os::kTopMenuTransition;
  Draw d(ctx, base);
  Call(ctx, base, gfx::kTextDrawRecordInit, {d.record()});
  Call(ctx, base, gfx::kFontRefInit, {d.font()});
  // Unlike the caption, the record and font reference are already initialised here, so those two
  // calls run even when nothing is drawn.
  if (!Shown(ctx, base, transition)) return;
  const Placement p = d.Query(transition, kListElement, true);
  const float pitch = d.ListFont();
  // The last row is an index, not a count: -1 draws nothing, 3 draws rows 0 to 3, and 40 is cut to
  // row 7.
  const int32_t last = S32(base, menu + um::kLastA), cursor = S32(base, menu + um::kCursorA);
  // Rows beyond the text table have no text to draw.
  const int32_t rows = last < int32_t(os::kTopMenuRows) ? last : int32_t(os::kTopMenuRows) - 1;
  float y = p.y;
  for (int32_t row = 0; row <= rows; ++row, y += pitch) {
    const bool at_cursor = row == cursor;
    if (at_cursor) {
      // The hold step receives the cursor row's x, y and text height in f1 to f3. A cursor outside
      // the drawn rows matches no row, so the call is not made.
      ctx.f1 = p.x, ctx.f2 = y, ctx.f3 = F32(base, d.font() + fr::kDisplayHeight);
      Call(ctx, base, sh::kUiTransitionHoldStep, {transition});
    }
    float factor = p.opacity;
    // Dimming scales the opacity before the alpha conversion and leaves the colour alone. With
    // factor 0.5 and scale 255, opacity 1.0 gives 127.5 and so alpha 0x7F, on the cursor's row as
    // well.
    if (rex::Load8(base, menu + os::kTopMenuDisabled + uint32_t(row)) != 0) factor *= F32(base, addr::kOptionsDimFactor);
    d.Place(at_cursor ? kAmber : kWhite, Alpha(base, factor), kTextLayer, p.x, y);
    d.Print(kRowTexts[row]);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOptionsMenuSetDraw, OptionsMenuSetDraw)
REX_GUEST_FUNCTION(addr::kOptionsTopMenuDraw, OptionsTopMenuDraw)

}  // namespace game::hud
