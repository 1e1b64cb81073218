// The mode select menu: four rows; rows 0 and 1 open the embedded start-selection and mode-four
// menus, rows 2 and 3 start a run in mode 1 or 3 once the menu has gone.
#include "menus_internal.h"
#include "rex/function_table.h"

namespace game::screens::menus {
namespace {

// Drives a four-row menu whose state lives in guest memory at the address passed in r3. Confirm
// either registers an embedded sub-menu as the running child or hides the whole menu; Update then
// waits until the layers and both transitions are gone and starts the run chosen by the cursor
// row. Cancel hides the menu the same way but clears the closing flag, so Update reports the end
// without starting a run. The closing flag, the finished flag, the cursor and the child address
// are what the handlers share.
constexpr int32_t kCaptions[mode_select_menu::kRows] = {98, 97, 95, 99};
constexpr uint32_t kListKind = 14;

uint32_t Title(uint32_t menu) { return menu + mode_select_menu::kTitleTransition; }
uint32_t List(uint32_t menu) { return menu + mode_select_menu::kListTransition; }
// Address of the open sub-menu, or 0 for none. It points into this menu's own memory, so clearing
// it releases nothing.
uint32_t Child(uint8_t* base, uint32_t menu) { return rex::Load32(base, menu + mode_select_menu::kRunningChild); }
void SetChild(uint8_t* base, uint32_t menu, uint32_t child) { rex::Store32(base, menu + mode_select_menu::kRunningChild, child); }

}  // namespace

// The start-selection menu as it is opened afresh: row 0, no run, no load, every row at cell 0.
void ResetStartSelect(uint8_t* base, uint32_t menu) {
  SetS32(base, menu + shell::ui_menu::kCursorA, 0);
  SetClosing(base, menu, false);
  SetU8(base, menu + start_select_menu::kLoadRequested, 0);
  SetU8(base, menu + start_select_menu::kRunStarted, 0);
  SetU8(base, menu + start_select_menu::kProgressSumAtRun, 0);
  for (uint32_t r = 0; r < start_select_menu::kRows; ++r) SetS32(base, menu + start_select_menu::kRowNumbers + 4 * r, 0);
}
// The mode-four menu as it is opened afresh.
void ResetModeFour(uint8_t* base, uint32_t menu) {
  SetS32(base, menu + shell::ui_menu::kCursorA, 0);
  SetClosing(base, menu, false);
}

namespace {

// ModeSelectMenuStart (menu) -> 1; reopens the start-selection menu after a run started there
void ModeSelectMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuOpen, {menu});
  // Rows run from 0 to 3, so this value has to change together with kRows, kCaptions and the row
  // cases in Update and Confirm.
  SetS32(base, menu + shell::ui_menu::kLastA, 3);
  SetU8(base, menu + shell::ui_menu::kWrapA, 1);
  for (uint32_t r = 0; r < mode_select_menu::kRows; ++r) SetU8(base, menu + mode_select_menu::kRowDisabled + r, 0);
  TransitionSetUp(ctx, base, Title(menu), 12);
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(Title(menu)), 19});
  TransitionSetUp(ctx, base, List(menu), 14);
  SetU8(base, menu + mode_select_menu::kFinished, 0);
  SetChild(base, menu, 0);
  const uint32_t start_select = menu + mode_select_menu::kStartSelectMenu;
  // Cancel and a fresh open from Confirm both clear this flag in the embedded menu, while End
  // leaves it alone. If it is still set, the sub-menu is registered without a reset and keeps its
  // row numbers; if registration fails, the child stays 0 and the list is shown instead.
  if (Closing(base, start_select) &&
      rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {start_select, addr::kStartSelectMenuName}) != 0) {
    SetChild(base, menu, start_select);
  }
  if (Child(base, menu) == 0) rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(List(menu)), kListKind});
  ctx.r3 = 1;
}

// ModeSelectMenuUpdate (menu) -> 1 once gone; after A on row 2 or 3 the run has been started
void ModeSelectMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(List(menu))});
  // The restriction to player 0 is meant for this call only, so both exits have to restore
  // kBothPlayers.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kPlayerZeroOnly});
  // Blanked first so that no caption remains while a sub-menu is open or the menu is going away;
  // the input branch below sets them again.
  Captions(ctx, base, menu, kNoText, kNoText);
  // Sampled before input is handled, so a confirm or cancel made further down is acted on in a
  // later call at the earliest.
  const bool idle = AllGone(ctx, base, menu, {Title(menu), List(menu)});
  if (idle && Closing(base, menu)) {
    // The cursor still holds the confirmed row, because input is no longer handled here once
    // kFinished is set.
    const int32_t row = VerticalCursor(base, menu);
    if (row == 2 || row == 3) {
      if (row == 2) {
        ModeSet(ctx, base, 1, {0, 3, 0, 0, 0});
      } else {
        ModeSet(ctx, base, 3, {0, 3, 0, 0, 1});
      }
      StartRun(ctx, base, tl::kOverlayPostKind4);
    } else {
      SetClosing(base, menu, false);
      rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kBothPlayers});
      ctx.r3 = 1;
      return;
    }
  }
  if (U8(base, menu + mode_select_menu::kFinished) == 0) {
    bool waiting = false;
    if (const uint32_t child = Child(base, menu); child != 0) {
      // The child is polled: once it has left the registry, the list returns and input is handled
      // again in this same call.
      waiting = rex::CallGuestU8(ctx, base, tl::kRegistryContains, {child}) != 0;
      if (!waiting) {
        rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(List(menu)), kListKind});
        SetChild(base, menu, 0);
      }
    }
    if (!waiting) {
      rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
      const int32_t row = VerticalCursor(base, menu);
      // Read after input, so the caption follows a move at once: row 2 gives 95, while -1 or 4
      // gives kNoText.
      rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionA,
                     {menu, uint32_t(row >= 0 && row < int32_t(mode_select_menu::kRows) ? kCaptions[row] : kNoText)});
      rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 3});
    }
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kBothPlayers});
  ctx.r3 = idle ? 1 : 0;
}

// ModeSelectMenuEnd (menu) -> 1
void ModeSelectMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // The embedded menus are left as they are, which lets the next Start see the start-selection
  // menu's closing flag.
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(List(menu))});
  ctx.r3 = 1;
}

// ModeSelectMenuAcceptRow (menu, direction) -> 0 for a disabled row
void ModeSelectMenuAcceptRow(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const int32_t r = VerticalCursor(base, menu);
  // The range test comes first, so a cursor of -1 or 4 is refused before it can index the flag
  // bytes.
  if (r < 0 || r >= int32_t(mode_select_menu::kRows) || U8(base, menu + mode_select_menu::kRowDisabled + uint32_t(r)) != 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, ctx.r4});
  ctx.r3 = 1;
}

// ModeSelectMenuCancel (menu, player): taken down; both sub-menus start afresh next time
void ModeSelectMenuCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, ctx.r4});
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
  SetS32(base, menu + shell::ui_menu::kCursorA, 0);
  // Stops input handling while the transitions play out.
  SetU8(base, menu + mode_select_menu::kFinished, 1);
  SetClosing(base, menu, false);
  ResetModeFour(base, menu + mode_select_menu::kModeFourMenu);
  ResetStartSelect(base, menu + mode_select_menu::kStartSelectMenu);
}

// ModeSelectMenuConfirm (menu, player): opens a sub-menu (rows 0, 1) or takes the menu down for a
// run (rows 2, 3)
void ModeSelectMenuConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // Dropped before the default handler runs, so an open sub-menu cannot be replaced by a second
  // one.
  if (Child(base, menu) != 0) return;
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, ctx.r4});
  const int32_t row = VerticalCursor(base, menu);
  if (row == 0 || row == 1) {
    const uint32_t child = menu + (row == 1 ? mode_select_menu::kModeFourMenu : mode_select_menu::kStartSelectMenu);
    if (row == 1) {
      ResetModeFour(base, child);
    } else {
      ResetStartSelect(base, child);
    }
    if (rex::CallGuestU8(ctx, base, tl::kRegistryAddChild,
                         {child, uint32_t(row == 1 ? addr::kModeFourSetupMenuName : addr::kStartSelectMenuName)}) !=
        0) {
      // The list is hidden only if registration succeeded; otherwise it stays up and the child
      // stays 0.
      SetChild(base, menu, child);
      rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
    }
    // Cleared whether or not the sub-menu opened, since Update takes a set flag on an idle menu as
    // a choice to carry out. Rows 2 and 3 leave it alone for that reason.
    SetClosing(base, menu, false);
  } else if (row == 2 || row == 3) {
    rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(Title(menu))});
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
    SetU8(base, menu + mode_select_menu::kFinished, 1);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kModeSelectMenuStart, ModeSelectMenuStart)
REX_GUEST_FUNCTION(addr::kModeSelectMenuUpdate, ModeSelectMenuUpdate)
REX_GUEST_FUNCTION(addr::kModeSelectMenuEnd, ModeSelectMenuEnd)
REX_GUEST_FUNCTION(addr::kModeSelectMenuAcceptRow, ModeSelectMenuAcceptRow)
REX_GUEST_FUNCTION(addr::kModeSelectMenuCancel, ModeSelectMenuCancel)
REX_GUEST_FUNCTION(addr::kModeSelectMenuConfirm, ModeSelectMenuConfirm)

}  // namespace game::screens::menus
