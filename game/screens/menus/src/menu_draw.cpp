// The draw operations of the main menu, the two titled lists (mode select, online entry) and the
// three option lists (settings, mode-four setup, online match): texts through the text layer, the
// main menu's highlight bar through the draw queue, the cursor marker through the list panel's
// hold step and the value arrows beside the selected value.

#include <algorithm>
#include <array>
#include <cmath>

#include "game/text_draw/addresses.h"
#include "menu_draw.h"
#include "rex/function_table.h"

namespace game::screens::menus {
namespace {

using draw::Point;
using draw::Records;

// Draws six menus from their state in guest memory without changing their rows or cursors. Each
// draw reads its menu from r3, stops if the list's transition is not shown, refreshes the panel's
// elements for position and fade, and then walks the rows with a running y. The titled lists share
// one template, while the option lists also collect the selected value during the walk and lay out
// the arrows after it. For each transition, only the first refresh in a draw passes true and later
// ones pass false; TitleStyleB makes that first refresh for the lists that use it.
constexpr uint32_t kTop = 1102, kBottom = 1103, kStyleBTitle = 1104, kListOrigin = 1107, kStyleATitle = 1165,
                   kValueColumn = 1169;
constexpr uint32_t kTitleSlot = 12, kListSlot = 16, kBarSlot = 10, kArrowsLayer = 16;
// Text 729 fills the place of row 6, which the main menu disables. Text 387 stands in for a value
// above its row's maximum.
constexpr int32_t kNoneText = 729, kBeyondChoices = 387;
// The arrows follow the way the value is printed: centred for the first row of the mode-four
// setup, ending at the column for all others.
constexpr uint32_t kAnchorCentre = 2, kAnchorEnd = 4;

// An index, so a negative value means no rows, and loops that run while row <= last then draw
// nothing.
int32_t Last(uint8_t* base, uint32_t menu) { return rex::LoadS32(base, menu + shell::ui_menu::kLastA); }

// Title style A: the cream title of the two-panel menus, centred on its element.
void TitleStyleA(Records& r, uint32_t transition, int32_t text_id) {
  // Works on the title's own transition, so the title can fade and move apart from the list below
  // it.
  const Point p = r.Refresh(transition, 0, kStyleATitle, true);
  r.Bind(6);
  r.Slot(kTitleSlot);
  r.Colour(draw::kCream, draw::AlphaByte(r.base(), p.fade));
  r.Place(p.x, p.y);
  // The title's text was its own format: a '%' in it would read arguments never passed, so it
  // goes through a plain one-string format.
  r.PrintFlags(draw::kFlagsCentre, addr::kMenuPlainFormat,
               rex::CallGuestU32(r.ctx(), r.base(), text_draw::addr::kTextGet, {uint32_t(text_id)}));
}

// Title style B: the red title of the one-panel option lists.
void TitleStyleB(Records& r, uint32_t transition, int32_t text_id) {
  // Takes its position from the list's own transition. The caller's later refreshes of that
  // transition therefore pass false.
  const Point p = r.Refresh(transition, 0, kStyleBTitle, true);
  r.Bind(6);
  r.SetSize(draw::F32(r.base(), addr::kMenuTitleFontWidth), draw::F32(r.base(), addr::kMenuTitleFontHeight));
  r.Slot(kListSlot);
  r.Colour(draw::kRed, draw::AlphaByte(r.base(), p.fade));
  r.Place(p.x, p.y);
  r.Print(draw::kMenuTextFormat, rex::CallGuestU32(r.ctx(), r.base(), text_draw::addr::kTextGet, {uint32_t(text_id)}));
}

// ---- The main menu ----

constexpr std::array<int32_t, main_menu::kRows> kMainMenuTexts = {209, 210, 211, 212, 214, 215, kNoneText, 217};

void MainMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const uint32_t list = menu + main_menu::kListTransition;
  Records r(ctx, base);
  // A hidden list draws nothing at all, and the layout below is not computed.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {list}) == 0) return;
  const Point p = r.Refresh(list, 0, kTop, true);
  const Point q = r.Refresh(list, 1, kBottom, false);
  // Row 0 counts in the spread whatever its byte.
  uint32_t n = 1;
  // With only row 6 disabled this gives 7. Starting from 1 also keeps the division below from
  // dividing by zero.
  for (uint32_t row = 1; row < main_menu::kRows; ++row) n += U8(base, menu + main_menu::kRowDisabled + row) == 0 ? 1 : 0;
  r.Bind(6);
  // The rows share the height between the two elements: from 100 to 450 with 7 rows the pitch is
  // 50, and the last row sits at 400. Disabling a row spreads the others wider.
  const float pitch = (q.y - p.y) / float(n);
  r.Slot(kTitleSlot);
  float y = p.y;
  // Limited to the end of the text table, which the loop indexes by row.
  const int32_t last = std::min<int32_t>(Last(base, menu), int32_t(main_menu::kRows) - 1);
  const int32_t cursor = VerticalCursor(base, menu);
  const float char_spacing = draw::F32(base, addr::kMenuListCharSpacing);
  for (int32_t row = 0; row <= last; ++row) {
    // Skipped before y is advanced, so a disabled row leaves no gap.
    if (U8(base, menu + main_menu::kRowDisabled + uint32_t(row)) != 0) continue;
    const uint32_t text =
        rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kMainMenuTexts[size_t(row)])});
    if (row == cursor) {
      const float height = r.DisplayHeight();
      // The marker is held only while no child is open; the highlight bar is drawn either way.
      if (rex::Load32(base, menu + main_menu::kRunningChild) == 0) r.HoldStep(list, p.x - char_spacing, y, height);
      // Measured per text, so the bar fits the selected row and not the widest one.
      const float width = r.Measure(text);
      // The draw queue takes the bar as a record at a guest address, so it is built field by field
      // in scratch memory.
      const uint32_t bar = r.scratch();
      rex::StoreF32(base, bar + graphics::quad_record::kX, p.x - draw::F32(base, addr::kMenuHighlightLeftPad));
      rex::StoreF32(base, bar + graphics::quad_record::kY, y - draw::F32(base, addr::kMenuListLineSpacing));
      // The width pad has to cover the left pad as well. With x 200, text width 120, left pad 10
      // and width pad 20, the bar runs from 190 to 330, 10 past each end of the text.
      rex::StoreF32(base, bar + graphics::quad_record::kWidth, width + draw::F32(base, addr::kMenuHighlightWidthPad));
      rex::StoreF32(base, bar + graphics::quad_record::kHeight, height + char_spacing);
      rex::Store32(base, bar + graphics::quad_record::kBlendMode, 0);
      // The bar keeps its colour's own alpha: it does not fade with the panel.
      rex::Store32(base, bar + graphics::quad_record::kColour, rex::Load32(base, rex::Load32(base, draw::kMenuHighlightColorPointer)));
      rex::Store32(base, bar + graphics::quad_record::kSpace, draw::kLayout);
      // The bar goes to slot 10 while the menu's text uses slot 12.
      rex::CallGuest(ctx, base, text_draw::addr::kDrawQueueAddQuad, {bar, kBarSlot, 0, uint32_t(-1)});
    }
    // Unselected rows are black here but white in the other menus.
    r.Colour(row == cursor ? draw::kAmber : draw::kBlack, draw::AlphaByte(base, p.fade));
    r.Place(p.x, y);
    r.Print(draw::kMenuTextFormat, text);
    y = y + pitch;
  }
}

// ---- The titled lists ----

template <size_t N>
void TitledListDraw(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t title_transition, uint32_t list,
                    uint32_t row_disabled, int32_t title_text, const std::array<int32_t, N>& texts) {
  // Title and list are tested separately: a shown title is still drawn when the list is hidden. N
  // comes from the text array, so each caller's table also sets the row limit.
  Records r(ctx, base);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {title_transition}) != 0)
    TitleStyleA(r, title_transition, title_text);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {list}) == 0) return;
  const Point p = r.Refresh(list, 0, kListOrigin, true);
  // The pitch comes from the list font and is fixed, unlike in the main menu, so a disabled row
  // makes the list shorter instead of spreading it.
  const float pitch = r.ListFont();
  const int32_t last = std::min<int32_t>(Last(base, menu), int32_t(N) - 1);
  const int32_t cursor = VerticalCursor(base, menu);
  float y = p.y;
  for (int32_t row = 0; row <= last; ++row) {
    if (U8(base, row_disabled + uint32_t(row)) != 0) continue;
    // Held whether or not a child is open, unlike in the main menu.
    if (row == cursor) r.HoldStep(list, p.x, y, r.DisplayHeight());
    r.Colour(row == cursor ? draw::kAmber : draw::kWhite, draw::AlphaByte(base, p.fade));
    r.Place(p.x, y);
    r.Print(draw::kMenuTextFormat,
            rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(texts[size_t(row)])}));
    y = y + pitch;
  }
}

// The texts are listed in row order, which is not the order of their numbers: row 0 shows 254 and
// row 2 shows 252. The disabled bytes are passed as a guest address that the template indexes by
// row.
void ModeSelectMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  TitledListDraw(ctx, base, menu, menu + mode_select_menu::kTitleTransition, menu + mode_select_menu::kListTransition, menu + mode_select_menu::kRowDisabled, 210,
                 std::array<int32_t, mode_select_menu::kRows>{254, 253, 252, 255});
}

// Title 211 is the same text as the main menu row that opens this menu; mode select and settings
// reuse 210 and 209 in the same way.
void OnlineEntryMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  TitledListDraw(ctx, base, menu, menu + online_entry_menu::kTitleTransition, menu + online_entry_menu::kListTransition, menu + online_entry_menu::kRowDisabled, 211,
                 std::array<int32_t, 3>{336, 337, 338});
}

// ---- The option lists ----

// The selected value and where its arrows go; laid out after the rows, or the arrows released.
struct Selected {
  // Zero means that no value is selected, and LayOutArrows then releases the arrows.
  uint32_t text = 0;
  uint32_t anchor = kAnchorEnd;
  // The caller sets x to the column the value is printed at; Cursor fills in y when the walk
  // reaches the selected row.
  float x = 0.0f, y = 0.0f;
};

// Runs after the rows because the selected value is known only then. A cursor on a row without a
// value, or on one that was skipped, leaves the text at 0 and ends in the release.
void LayOutArrows(Records& r, uint32_t trio, const Selected& s) {
  if (s.text == 0) {
    rex::CallGuest(r.ctx(), r.base(), shell::addr::kSpriteTrioRelease, {trio});
    return;
  }
  // Measured before the float registers are loaded, because a guest call in between could
  // overwrite them.
  const float width = r.Measure(s.text);
  // The floats travel in f1 to f4 and the call below passes only the integer arguments, so these
  // must be set immediately before it.
  r.ctx().f1 = s.x, r.ctx().f2 = s.y, r.ctx().f3 = width, r.ctx().f4 = 1.0;
  rex::CallGuest(r.ctx(), r.base(), shell::addr::kSpriteTrioPlace, {trio, s.anchor, kArrowsLayer});
}

// The cursor marker beside a row and the vertical middle of that row for the arrows.
void Cursor(Records& r, uint32_t list, float x, float y, Selected& s) {
  // One height serves both the marker and the middle. With height 20, a factor of 0.5 and y 100,
  // the arrows go to 110.
  const float height = r.DisplayHeight();
  r.HoldStep(list, x, y, height);
  s.y = std::fmaf(height, draw::F32(r.base(), draw::kMenuMidFactor), y);
}

// A row's label at the label column and its value ending at the value column.
void LabelAndValue(Records& r, float label_x, float value_x, float y, uint32_t rgb, uint8_t alpha, uint32_t label,
                   uint32_t value) {
  r.Colour(rgb, alpha);
  r.Place(label_x, y);
  r.Print(draw::kMenuTextFormat, label);
  r.Colour(rgb, alpha);
  r.Place(value_x, y);
  r.PrintFlags(draw::kFlagsEnd, draw::kMenuTextFormat, value);
}

void OnlineMatchMenuDraw(PPCContext& ctx, uint8_t* base) {
  // A row's number is its label, and its choices follow directly after it: row 2 with value 6
  // shows 356 + 1 + 6 = 363. The last row has no value and draws its label alone.
  constexpr std::array<int32_t, 8> kTexts = {339, 347, 356, 364, 377, 380, 384, 171};
  const uint32_t menu = uint32_t(ctx.r3);
  const uint32_t list = menu + online_match_menu::kListTransition, trio = menu + online_match_menu::kValueArrows;
  Records r(ctx, base);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {list}) == 0) return;
  TitleStyleB(r, list, 424);
  // False because TitleStyleB has already refreshed this transition in this draw.
  const Point p = r.Refresh(list, 0, kListOrigin, false);
  const Point v = r.Refresh(list, 1, kValueColumn, false);
  const float pitch = r.ListFont();
  const int32_t last = Last(base, menu);
  // The title is already drawn at this point. With no rows there is nothing for the arrows to
  // stand beside, so they are released.
  if (last < 0) {
    rex::CallGuest(ctx, base, shell::addr::kSpriteTrioRelease, {trio});
    return;
  }
  const int32_t cursor = VerticalCursor(base, menu);
  Selected selected{0, kAnchorEnd, v.x, 0.0f};
  float y = p.y;
  // The upper bound keeps the row inside the text table even if the menu's last index is larger.
  for (int32_t row = 0; row <= std::min<int32_t>(last, int32_t(kTexts.size()) - 1); ++row) {
    if (U8(base, menu + online_match_menu::kRowDisabled + uint32_t(row)) == 0) {
      if (row == cursor) Cursor(r, list, p.x, y, selected);
      const uint32_t rgb = row == cursor ? draw::kAmber : draw::kWhite;
      const uint8_t alpha = draw::AlphaByte(base, p.fade);
      const uint32_t label = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kTexts[size_t(row)])});
      if (row < int32_t(online_match_menu::kValueRows)) {
        const int32_t value = rex::LoadS32(base, menu + online_match_menu::kRowValues + 4 * uint32_t(row));
        // Without the limit a large value would run into the next row's texts: value 7 in row 2
        // would give 364, the label of row 3.
        const uint32_t value_text =
            value > TableWord(base, addr::kOnlineMatchValueMax, uint32_t(row))
                ? rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kBeyondChoices})
                : rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kTexts[size_t(row)] + 1 + value)});
        // Only value rows set this, so the arrows are released while the cursor is on the start
        // row.
        if (row == cursor) selected.text = value_text;
        LabelAndValue(r, p.x, v.x, y, rgb, alpha, label, value_text);
      } else {
        r.Colour(rgb, alpha);
        r.Place(p.x, y);
        r.Print(draw::kMenuTextFormat, label);
      }
      // Lies inside the enabled branch together with the gap below, so a disabled row adds
      // neither.
      y = y + pitch;
      // A one-row gap before the row that starts the match.
      if (row == int32_t(online_match_menu::kValueRows) - 1) y = y + pitch;
    }
  }
  LayOutArrows(r, trio, selected);
}

// Title and list have separate transitions, so this title does not count as the list's first
// refresh and the list's origin passes true. Disabled rows are dimmed and keep their place, where
// the other menus leave them out.
void SettingsStartMenuDraw(PPCContext& ctx, uint8_t* base) {
  constexpr std::array<int32_t, settings_start_menu::kRows> kTexts = {235, 230, 240, 243, 247};
  const uint32_t menu = uint32_t(ctx.r3);
  const uint32_t title = menu + settings_start_menu::kTitleTransition, list = menu + settings_start_menu::kListTransition, trio = menu + settings_start_menu::kValueArrows;
  Records r(ctx, base);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {title}) != 0) TitleStyleA(r, title, 209);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {list}) == 0) return;
  const Point p = r.Refresh(list, 0, kListOrigin, true);
  const Point v = r.Refresh(list, 1, kValueColumn, false);
  const float pitch = r.ListFont();
  const int32_t last = Last(base, menu);
  if (last < 0) {
    rex::CallGuest(ctx, base, shell::addr::kSpriteTrioRelease, {trio});
    return;
  }
  const int32_t cursor = VerticalCursor(base, menu);
  Selected selected{0, kAnchorEnd, v.x, 0.0f};
  float y = p.y;
  for (int32_t row = 0; row <= last; ++row) {
    if (row == cursor) Cursor(r, list, p.x, y, selected);
    // The loop follows the menu's own last index, so this test guards the tables. A row beyond
    // them still advances y and can hold the marker, but prints nothing.
    if (row < int32_t(settings_start_menu::kRows)) {
      const bool dimmed = U8(base, menu + settings_start_menu::kRowDisabled + uint32_t(row)) != 0;
      // The dimming is applied to the fade before it becomes an alpha byte, so a dimmed row still
      // fades with the panel.
      const uint8_t alpha = draw::AlphaByte(base, dimmed ? draw::Dimmed(base, p.fade) : p.fade);
      const int32_t value = rex::LoadS32(base, menu + settings_start_menu::kRowValues + 4 * uint32_t(row));
      // The same numbering as in the match menu: row 0 with value 2 shows 235 + 1 + 2 = 238.
      const uint32_t value_text =
          rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kTexts[size_t(row)] + 1 + value)});
      if (row == cursor) selected.text = value_text;
      LabelAndValue(r, p.x, v.x, y, row == cursor ? draw::kAmber : draw::kWhite, alpha,
                    rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kTexts[size_t(row)])}),
                    value_text);
    }
    y = y + pitch;
  }
  LayOutArrows(r, trio, selected);
}

// Row 0 prints only its value, without a label, while the other rows use the two columns. All
// visible values go through the same label + 1 + value numbering, so row 0 with value 0 shows text
// 279.
void ModeFourSetupMenuDraw(PPCContext& ctx, uint8_t* base) {
  constexpr std::array<int32_t, mode_four_menu::kRows> kTexts = {278, 268, 265};
  const uint32_t menu = uint32_t(ctx.r3);
  const uint32_t list = menu + mode_four_menu::kListTransition, trio = menu + mode_four_menu::kValueArrows;
  Records r(ctx, base);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {list}) == 0) return;
  TitleStyleB(r, list, 258);
  const Point p = r.Refresh(list, 0, kListOrigin, false);
  const Point v = r.Refresh(list, 1, kValueColumn, false);
  const float pitch = r.ListFont();
  const int32_t last = Last(base, menu);
  if (last < 0) {
    rex::CallGuest(ctx, base, shell::addr::kSpriteTrioRelease, {trio});
    return;
  }
  // Serves three purposes: half a pitch, the middle between the columns, and, inside Cursor, the
  // middle of a row.
  const float mid_factor = draw::F32(base, draw::kMenuMidFactor);
  const int32_t cursor = VerticalCursor(base, menu);
  Selected selected{0, kAnchorEnd, v.x, 0.0f};
  float y = p.y;
  for (int32_t row = 0; row <= std::min<int32_t>(last, int32_t(mode_four_menu::kRows) - 1); ++row) {
    if (U8(base, menu + mode_four_menu::kRowDisabled + uint32_t(row)) != 0) continue;
    const uint32_t rgb = row == cursor ? draw::kAmber : draw::kWhite;
    const uint8_t alpha = draw::AlphaByte(base, p.fade);
    const int32_t value = rex::LoadS32(base, menu + mode_four_menu::kRowValues + 4 * uint32_t(row));
    const uint32_t value_text =
        rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kTexts[size_t(row)] + 1 + value)});
    if (row == 0) {
      // A single value centred between the columns, half a pitch above and below it.
      const float half = pitch * mid_factor;
      // With a pitch of 30 and a factor of 0.5, row 0 is drawn 15 below the origin and the next
      // visible row starts at 60. Cursor must come after this step so that the marker gets the
      // moved y.
      y = y + half;
      if (cursor == 0) Cursor(r, list, p.x, y, selected);
      const float mid = std::fmaf(v.x - p.x, mid_factor, p.x);
      // Replaces the whole record after Cursor has run and carries over the y it computed. The
      // centre anchor and the middle x match the way the value is printed.
      if (cursor == 0) selected = {value_text, kAnchorCentre, mid, selected.y};
      r.Colour(rgb, alpha);
      r.Place(mid, y);
      r.PrintFlags(draw::kFlagsCentre, draw::kMenuTextFormat, value_text);
      y = y + half;
    } else {
      if (row == cursor) {
        Cursor(r, list, p.x, y, selected);
        selected.text = value_text;
      }
      LabelAndValue(r, p.x, v.x, y, rgb, alpha,
                    rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kTexts[size_t(row)])}),
                    value_text);
    }
    y = y + pitch;
  }
  // If row 0 is selected this places the arrows around the centred value, otherwise around the
  // value that ends at the column.
  LayOutArrows(r, trio, selected);
}

}  // namespace

// Ties the six guest addresses to these functions; the templates and helpers above are reached
// only from within this file.
REX_GUEST_FUNCTION(addr::kMainMenuDraw, MainMenuDraw)
REX_GUEST_FUNCTION(addr::kModeSelectMenuDraw, ModeSelectMenuDraw)
REX_GUEST_FUNCTION(addr::kOnlineEntryMenuDraw, OnlineEntryMenuDraw)
REX_GUEST_FUNCTION(addr::kOnlineMatchMenuDraw, OnlineMatchMenuDraw)
REX_GUEST_FUNCTION(addr::kSettingsStartMenuDraw, SettingsStartMenuDraw)
REX_GUEST_FUNCTION(addr::kModeFourSetupMenuDraw, ModeFourSetupMenuDraw)

}  // namespace game::screens::menus
