// The settings menu's rows: names on the left, values ending at the value column, the cursor row
// highlighted and its value framed by the arrows. Hidden rows take no space; rows past the eight
// the menu has take space but show nothing, and the arrows go whenever the cursor row has no value
// text to frame.
#include <cstdint>

#include "game/hud/options_set_layout.h"
#include "options_draw.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

constexpr uint32_t kTitle = 424, kValueElement = 1169, kArrowAlignment = 4;
constexpr uint32_t kRowNames[options_set::kSettingsRows] = {471, 449, 429, 434, 438, 442, 446, 493};

void OptionsSettingsMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), transition = menu + options_set::kSettingsTransition;
  const uint32_t arrows = menu + options_set::kSettingsArrows;
  Draw d(ctx, base, 12);
  const uint32_t value_place = d.extra();
  for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base, value_place + 4 * i, 0.0f);
  d.InitRecord();
  d.InitFont();
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {uint32_t(transition)}) == 0) return;
  Placement p = d.Query(transition, kTitleElement, true);
  d.TitleFont();
  d.Place(kTitleRed, Alpha(base, p.opacity), kTextLayer, p.x, p.y);
  d.Print(kTitle);
  const Placement a = d.Query(transition, kListElement, false);
  const Placement b = d.QueryInto(value_place, transition, kValueElement, false);
  const float pitch = d.ListFont();
  const int32_t last = rex::LoadS32(base, menu + shell::ui_menu::kLastA), cursor = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  if (last < 0) {
    rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {arrows});
    return;
  }
  float y = a.y, centre = 0.0f;
  uint32_t arrow_text = 0;
  for (int32_t row = 0; row <= last; ++row) {
    const bool value_row = row < int32_t(options_set::kSettingsRows);
    if (value_row && rex::Load8(base, menu + options_set::kSettingsHidden + uint32_t(row)) != 0) continue;
    const bool at_cursor = row == cursor;
    if (at_cursor) {
      d.HoldStep(transition, a.x, y, d.Height());
      centre = y + d.Height() * F32(base, addr::kOptionsCentreFactor);
    }
    if (value_row) {
      const uint32_t colour = at_cursor ? kAmber : kWhite;
      const uint8_t alpha = Alpha(base, a.opacity);
      const uint32_t name = kRowNames[row];
      d.Place(colour, alpha, kTextLayer, a.x, y);
      d.Print(name);
      const int32_t index = rex::LoadS32(base, menu + options_set::kSettingsValues + 4 * uint32_t(row));
      const uint32_t value = d.Text(name + uint32_t(index) + 1);
      if (at_cursor) arrow_text = value;
      d.Place(colour, alpha, kTextLayer, b.x, y);
      d.PrintTextFlags(kFlagsEnd, value);
    }
    y += pitch;
  }
  if (arrow_text == 0) {
    rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {arrows});
    return;
  }
  const float width = d.Measure(arrow_text, -1.0f).width;
  ctx.f1 = b.x, ctx.f2 = centre, ctx.f3 = width, ctx.f4 = F32(base, addr::kOptionsArrowScale);
  rex::CallGuest(ctx, base, sh::kSpriteTrioPlace, {arrows, kArrowAlignment, kTextLayer});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOptionsSettingsMenuDraw, OptionsSettingsMenuDraw)

}  // namespace game::hud
