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
#include "options_draw.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

constexpr uint32_t kCaptionElement = 1165;
constexpr uint32_t kCaptionLayer = 15;
constexpr uint32_t kCaptionFont = 6;
constexpr uint32_t kCaptionText = 215;
constexpr uint32_t kRowTexts[options_set::kTopMenuRows] = {415, 416, 417, 418, 419, 420, 421, 421};

void OptionsMenuSetDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t transition = uint32_t(ctx.r3) + options_set::kTransition;
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {transition}) == 0) return;
  Draw d(ctx, base);
  d.InitRecord();
  const Placement p = d.Query(transition, kCaptionElement, true);
  rex::CallGuest(ctx, base, gfx::kFontRefInitKind, {d.font(), kCaptionFont});
  d.Place(kCream, Alpha(base, p.opacity), kCaptionLayer, p.x, p.y);
  d.Print(kCaptionText, true, kFlagsCentred);
}

void OptionsTopMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), transition = menu + options_set::kTopMenuTransition;
  Draw d(ctx, base);
  d.InitRecord();
  d.InitFont();
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {transition}) == 0) return;
  const Placement p = d.Query(transition, kListElement, true);
  const float pitch = d.ListFont();
  const int32_t last = rex::LoadS32(base, menu + shell::ui_menu::kLastA), cursor = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  // Rows beyond the text table have no text to draw.
  const int32_t rows = last < int32_t(options_set::kTopMenuRows) ? last : int32_t(options_set::kTopMenuRows) - 1;
  float y = p.y;
  for (int32_t row = 0; row <= rows; ++row, y += pitch) {
    const bool at_cursor = row == cursor;
    if (at_cursor) d.HoldStep(transition, p.x, y, d.Height());
    float factor = p.opacity;
    if (rex::Load8(base, menu + options_set::kTopMenuDisabled + uint32_t(row)) != 0) factor *= F32(base, addr::kOptionsDimFactor);
    d.Place(at_cursor ? kAmber : kWhite, Alpha(base, factor), kTextLayer, p.x, y);
    d.Print(kRowTexts[row]);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOptionsMenuSetDraw, OptionsMenuSetDraw)
REX_GUEST_FUNCTION(addr::kOptionsTopMenuDraw, OptionsTopMenuDraw)

}  // namespace game::hud
