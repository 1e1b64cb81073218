// The options top menu: up to eight rows, each opening one options screen. Which rows can be chosen
// depends on where the set was started (the in-game menu allows rows 0-3), on scene 3 (row 6 only
// there) and on the profile (row 5 needs a ready user and no save job). The chosen row is handed to
// the set through the cursor and the closing byte; a shortcut button jumps to row 7.
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/top_level/addresses.h"
#include "options_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

constexpr int32_t kCaptions[options_set::kTopMenuRows] = {131, 132, 133, 134, 135, 136, 137, 137};
constexpr int32_t kRestrictedLastRow = 3, kLastRow = 6;
constexpr uint32_t kProfileRow = 5, kLeaveRow = 6, kShortcutRow = 7;
constexpr int32_t kTransitionParam = 14, kKindRestricted = 14, kKind = 17;
constexpr int32_t kCaptionRestricted = 3, kCaptionFrontEnd = 28;
constexpr uint32_t kShortcutMask = 1;

bool Restricted(uint8_t* base) { return rex::LoadS32(base, addr::kOptionsContext) == 1; }
uint32_t Transition(uint32_t menu) { return menu + options_set::kTopMenuTransition; }
uint32_t Disabled(uint32_t menu, uint32_t row) { return menu + options_set::kTopMenuDisabled + row; }
void SetDone(uint8_t* base, uint32_t menu) { rex::Store8(base, menu + options_set::kTopMenuDone, 1); }

void OptionsTopMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const bool scene_three = SceneThree(base), restricted = Restricted(base);
  OpenMenu(ctx, base, menu, scene_three ? 0u : 1u, scene_three ? 0u : 1u);
  const int32_t last = restricted ? kRestrictedLastRow : kLastRow;
  SetS32(base, menu + shell::ui_menu::kCursorA, rex::LoadS32(base, menu + options_set::kTopMenuSavedCursor));
  SetS32(base, menu + shell::ui_menu::kLastA, last);
  rex::Store8(base, menu + shell::ui_menu::kWrapA, 1);
  for (uint32_t row = 0; row < options_set::kTopMenuRows; ++row) rex::Store8(base, Disabled(menu, row), int32_t(row) > last);
  if (!scene_three) rex::Store8(base, Disabled(menu, kLeaveRow), 1);
  ShowTransition(ctx, base, Transition(menu), kTransitionParam, restricted ? kKindRestricted : kKind);
  rex::Store8(base, menu + options_set::kTopMenuDone, 0);
  ctx.r3 = 1;
}

// Leaves with the row under the cursor chosen (closing byte 1).
void Choose(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t player) {
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, player});
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  SetDone(base, menu);
}

void OptionsTopMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {Transition(menu)});
  const int32_t mode = rex::LoadS32(base, menu + options_set::kTopMenuPlayerMode);
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {uint32_t(mode)});
  SetS32(base, menu + shell::ui_menu::kCaptionA, shell::ui_menu::kNoCaption);
  SetS32(base, menu + shell::ui_menu::kCaptionB, shell::ui_menu::kNoCaption);
  const bool finished =
      rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) == 0 && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {Transition(menu)}) != 0;
  if (rex::Load8(base, menu + options_set::kTopMenuDone) == 0) {
    const uint32_t pad = rex::CallGuestU32(ctx, base, in::kInputPlayerPad, {uint32_t(mode)});
    const bool profile = rex::CallGuestU8(ctx, base, services::addr::kIsUserReadyOrActive, {pad}) != 0 &&
                         rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) != 0;
    rex::Store8(base, Disabled(menu, kProfileRow), profile ? 0 : 1);
    // A row disabled under the cursor (or a cursor outside the rows) sends it to the first row.
    const int32_t cursor = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
    if (cursor < 0 || cursor >= int32_t(options_set::kTopMenuRows) || rex::Load8(base, Disabled(menu, uint32_t(cursor))) != 0) {
      SetS32(base, menu + shell::ui_menu::kCursorA, 0);
    }
    if (!Restricted(base)) {
      const int32_t player = int32_t(rex::CallGuestU32(ctx, base, in::kInputPlayerPressing, {kShortcutMask, 0}));
      if (player >= 0) {
        SetS32(base, menu + options_set::kTopMenuSavedCursor, rex::LoadS32(base, menu + shell::ui_menu::kCursorA));
        SetS32(base, menu + shell::ui_menu::kCursorA, int32_t(kShortcutRow));
        Choose(ctx, base, menu, uint32_t(player));
        rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
        ctx.r3 = finished ? 1 : 0;
        return;
      }
    }
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
    const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
    SetS32(base, menu + shell::ui_menu::kCaptionA, row >= 0 && row < int32_t(options_set::kTopMenuRows) ? kCaptions[row] : shell::ui_menu::kNoCaption);
    SetS32(base, menu + shell::ui_menu::kCaptionB, Restricted(base) ? kCaptionRestricted : kCaptionFrontEnd);
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
  ctx.r3 = finished ? 1 : 0;
}

// B: the set's own transition hides with the menu; the closing byte stays 0, which ends the set.
void OptionsTopMenuOnCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, player});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {menu - options_set::kTopMenu + options_set::kTransition});
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  SetDone(base, menu);
}

void OptionsTopMenuOnConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  Choose(ctx, base, menu, player);
  SetS32(base, menu + options_set::kTopMenuSavedCursor, rex::LoadS32(base, menu + shell::ui_menu::kCursorA));
}

// (menu, direction) -> 1 when the row the cursor moved to may be chosen; a disabled row is passed
// over silently.
void OptionsRowsOnVertical(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  if (row < 0 || row >= int32_t(options_set::kTopMenuRows) || rex::Load8(base, Disabled(menu, uint32_t(row))) != 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

void OptionsRowsEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {Transition(menu)});
  ctx.r3 = 1;
}

void OptionsTopMenuDelete(PPCContext& ctx, uint8_t* base) { DeleteTransitionMenu(ctx, base, options_set::kTopMenuTransition); }

}  // namespace

REX_GUEST_FUNCTION(addr::kOptionsTopMenuStart, OptionsTopMenuStart)
REX_GUEST_FUNCTION(addr::kOptionsTopMenuUpdate, OptionsTopMenuUpdate)
REX_GUEST_FUNCTION(addr::kOptionsTopMenuOnCancel, OptionsTopMenuOnCancel)
REX_GUEST_FUNCTION(addr::kOptionsTopMenuOnConfirm, OptionsTopMenuOnConfirm)
REX_GUEST_FUNCTION(addr::kOptionsRowsOnVertical, OptionsRowsOnVertical)
REX_GUEST_FUNCTION(addr::kOptionsRowsEnd, OptionsRowsEnd)
REX_GUEST_FUNCTION(addr::kOptionsTopMenuDelete, OptionsTopMenuDelete)

}  // namespace game::hud
