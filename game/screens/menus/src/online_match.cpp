// The online match menu: seven value rows and a last row that starts the match. Its ranges depend
// on the mode it was opened in, row 1 is bounded by row 0, and row 0 is locked at 0 while the
// online state is 3.
#include <algorithm>
#include <array>

#include "game/online/addresses.h"
#include "game/services/addresses.h"
#include "menus_internal.h"
#include "rex/function_table.h"

namespace game::screens::menus {
namespace {

// Runs the match menu as a child of the online entry menu. Opening picks the start values for the
// mode and registers the menu; the start routine sets up cursors, disabled rows and the list; the
// update handles input until the finished flag is set, then waits for the list to go. The vertical
// cursor chooses a row, and the horizontal cursor is a working copy of that row's value: accepting
// a row loads it, accepting a value stores it back. The stored values outlast the menu, and
// MatchSettingsFromMenu reads them from there.
constexpr std::array<int32_t, online_match_menu::kValueRows> kModeOneValues = {2, 0, 6, 0, 0, 0, 0};
// Rows 0 and 2 to 6 stand one above the bounds in MatchSettingsFromMenu (7 over 6, 3 over 2, 2
// over 1), so untouched rows leave the default ranges in the record. Row 1 stands at its own
// limit, row 0 plus 1.
constexpr std::array<int32_t, online_match_menu::kValueRows> kModeZeroValues = {7, 8, 7, 3, 2, 3, 2};
constexpr int32_t kOnlineScene = 4;

uint32_t List(uint32_t menu) { return menu + online_match_menu::kListTransition; }
uint32_t ArrowsOf(uint32_t menu) { return menu + online_match_menu::kValueArrows; }
// Values are 32-bit words, one per row, and the row is not checked here. The start row has no
// word, so callers must stay below kValueRows.
int32_t Value(uint8_t* base, uint32_t menu, uint32_t row) { return rex::LoadS32(base, menu + online_match_menu::kRowValues + 4 * row); }
void SetValue(uint8_t* base, uint32_t menu, uint32_t row, int32_t v) { SetS32(base, menu + online_match_menu::kRowValues + 4 * row, v); }
bool ModeZero(uint8_t* base, uint32_t menu) { return U8(base, menu + online_match_menu::kModeByte) == 0; }
void SetValues(uint8_t* base, uint32_t menu, const std::array<int32_t, online_match_menu::kValueRows>& values) {
  for (uint32_t r = 0; r < online_match_menu::kValueRows; ++r) SetValue(base, menu, r, values[r]);
}

int32_t Caption(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  // The horizontal cursor stands for the current row's value, so rows 3 and 6 change caption as it
  // moves. Any position past the listed ones shares one caption: 118 for row 3 and 124 for row 6,
  // which is where their mode 0 start values 3 and 2 land.
  const int32_t row = VerticalCursor(base, menu), h = HorizontalCursor(base, menu);
  switch (row) {
    case 0: return rex::CallGuestU8(ctx, base, services::addr::kOnlineStateNotThree) != 0 ? 115 : 691;
    case 1: return 116;
    case 2: return 117;
    case 3: return h == 0 ? 119 : h == 1 ? 120 : h == 2 ? 121 : 118;
    case 4: return 122;
    case 5: return 123;
    case 6: return h == 0 ? 125 : h == 1 ? 126 : 124;
    case 7: return ModeZero(base, menu) ? 127 : 128;
    default: return kNoText;
  }
}

// Begins the departure: the list hides over the coming frames while the arrows are released at
// once. The finished flag stops further input handling in the update.
void TakeDown(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {ArrowsOf(menu)});
  SetU8(base, menu + online_match_menu::kFinished, 1);
}

}  // namespace

// Puts the entry menu and the match menu inside it back to their first state. Mode byte and values
// must be set together: opening reloads the values only when the mode differs, so a mode byte of 1
// over mode 0 values would be taken as correct.
void ResetOnlineEntry(uint8_t* base, uint32_t menu) {
  SetS32(base, menu + shell::ui_menu::kCursorA, 0);
  SetClosing(base, menu, false);
  SetU8(base, menu + online_entry_menu::kOnlineStateChecked, 0);
  const uint32_t match = menu + online_entry_menu::kMatchMenu;
  SetS32(base, match + shell::ui_menu::kCursorA, int32_t(online_match_menu::kStartRow));
  SetClosing(base, match, false);
  SetValues(base, match, kModeOneValues);
  SetU8(base, match + online_match_menu::kModeByte, 1);
}

namespace {

// OnlineMatchMenuOpen (menu, mode) -> the registry's answer: the mode's values when the mode
// changes, row 0 at 0 in online state 3
void OnlineMatchMenuOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const uint8_t mode = uint8_t(ctx.r4);
  // Reopening in the same mode keeps the values chosen last time; a change of mode discards them
  // for the new mode's start values.
  if (U8(base, menu + online_match_menu::kModeByte) != mode) {
    SetU8(base, menu + online_match_menu::kModeByte, mode);
    SetValues(base, menu, mode != 0 ? kModeOneValues : kModeZeroValues);
  }
  // Done on each opening, not just on a mode change, as the online state may have become 3 since
  // the values were chosen.
  if (rex::CallGuestU8(ctx, base, services::addr::kOnlineStateNotThree) == 0) SetValue(base, menu, 0, 0);
  // The registry's answer is passed on, and the entry menu records the child only if it is not 0.
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, tl::kRegistryAddChild, {menu, addr::kOnlineMatchMenuName}));
}

// OnlineMatchMenuStart (menu) -> 1: the cursor on the start row
void OnlineMatchMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuOpen, {menu});
  // The menu opens on its last row, so a single confirm accepts the values as they stand. The
  // horizontal cursor has no range there, just as when the row is reached by moving.
  SetS32(base, menu + shell::ui_menu::kCursorA, int32_t(online_match_menu::kStartRow));
  SetS32(base, menu + shell::ui_menu::kLastA, int32_t(online_match_menu::kStartRow));
  SetU8(base, menu + shell::ui_menu::kWrapA, 1);
  SetS32(base, menu + shell::ui_menu::kCursorB, 0);
  SetS32(base, menu + shell::ui_menu::kLastB, 0);
  SetU8(base, menu + shell::ui_menu::kWrapB, 0);
  // Eight flags cover the seven value rows and the start row. They are cleared before the mode is
  // looked at, so row 1, disabled in mode 0, is open again when the menu next starts in mode 1.
  for (uint32_t r = 0; r < 8; ++r) SetU8(base, menu + online_match_menu::kRowDisabled + r, 0);
  if (ModeZero(base, menu)) SetU8(base, menu + online_match_menu::kRowDisabled + 1, 1);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {ArrowsOf(menu)});
  TransitionSetUp(ctx, base, List(menu), 14);
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(List(menu)), uint32_t(ModeZero(base, menu) ? 42 : 41)});
  // Lets the update handle input again after an earlier TakeDown left the flag set.
  SetU8(base, menu + online_match_menu::kFinished, 0);
  ctx.r3 = 1;
}

// OnlineMatchMenuUpdate (menu) -> 1 once gone; after A on the start row scene 4 has been requested
void OnlineMatchMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kPlayerZeroOnly});
  Captions(ctx, base, menu, kNoText, kNoText);
  // Taken before the input is handled, so a confirm or cancel in this frame shows up as gone in a
  // later frame at the earliest.
  const bool idle = AllGone(ctx, base, menu, {List(menu)});
  // Scene 4 is requested only after the list has gone, and only with the closing flag set.
  if (idle && Closing(base, menu))
    rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {kOnlineScene});
  if (U8(base, menu + online_match_menu::kFinished) == 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionA, {menu, uint32_t(Caption(ctx, base, menu))});
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 3});
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kBothPlayers});
  ctx.r3 = idle ? 1 : 0;
}

// OnlineMatchMenuEnd (menu) -> 1
void OnlineMatchMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(List(menu))});
  // TakeDown releases the arrows too, so after a cancel or a start this is a second release.
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {ArrowsOf(menu)});
  ctx.r3 = 1;
}

// OnlineMatchMenuAcceptRow (menu, direction) -> 0 for a disabled row
void OnlineMatchMenuAcceptRow(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const int32_t r = VerticalCursor(base, menu);
  // A refused row returns 0 before the horizontal cursor, its range or the arrows are touched.
  if (r < 0 || r > int32_t(online_match_menu::kStartRow) || U8(base, menu + online_match_menu::kRowDisabled + uint32_t(r)) != 0) {
    ctx.r3 = 0;
    return;
  }
  if (r == int32_t(online_match_menu::kStartRow)) {
    SetS32(base, menu + shell::ui_menu::kLastB, 0);
    SetU8(base, menu + shell::ui_menu::kWrapB, 0);
  } else {
    const uint32_t row = uint32_t(r);
    int32_t cursor = Value(base, menu, row);
    // In mode 0 the range is one longer than the table says; the extra position at the end is the
    // one MatchSettingsFromMenu can treat as above its bound.
    int32_t last = TableWord(base, addr::kOnlineMatchValueMax, row) + (ModeZero(base, menu) ? 1 : 0);
    // Row 1 does not use the table: its limit is row 0 plus 1. With row 0 at 2 it runs up to 3,
    // and a larger stored value puts the cursor at 3.
    if (row == 1) {
      last = Value(base, menu, 0) + 1;
      cursor = std::min(cursor, last);
    }
    // In online state 3 row 0 can be entered but not changed: value, cursor and last position are
    // all 0.
    if (row == 0 && rex::CallGuestU8(ctx, base, services::addr::kOnlineStateNotThree) == 0) {
      SetValue(base, menu, 0, 0);
      cursor = 0;
      last = 0;
    }
    // Cursor and limit are set as a pair for the new row; a limit left from the row before would
    // give this one the wrong range. AcceptValue reads the limit back from here for its arrows.
    SetS32(base, menu + shell::ui_menu::kCursorB, cursor);
    SetS32(base, menu + shell::ui_menu::kLastB, last);
    SetU8(base, menu + shell::ui_menu::kWrapB, 0);
    Arrows(ctx, base, ArrowsOf(menu), cursor, last);
  }
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, ctx.r4});
  ctx.r3 = 1;
}

// OnlineMatchMenuAcceptValue (menu, direction) -> 0 on the start row
void OnlineMatchMenuAcceptValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  const int32_t r = VerticalCursor(base, menu);
  if (r < 0 || r >= int32_t(online_match_menu::kValueRows)) {
    ctx.r3 = 0;
    return;
  }
  // The cursor has already moved when this runs, so it holds the new value and only has to be
  // stored.
  const int32_t value = HorizontalCursor(base, menu);
  SetValue(base, menu, uint32_t(r), value);
  Arrows(ctx, base, ArrowsOf(menu), value, rex::LoadS32(base, menu + shell::ui_menu::kLastB));
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetValue, {ArrowsOf(menu), direction});
  // Keeps row 1 within its limit when row 0 drops. With row 1 at 5, moving row 0 from 4 to 3
  // lowers it to 4; raising row 0 leaves it alone.
  if (r == 0) SetValue(base, menu, 1, std::min(Value(base, menu, 1), value + 1));
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

// OnlineMatchMenuCancel (menu, player)
void OnlineMatchMenuCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, ctx.r4});
  TakeDown(ctx, base, menu);
}

// OnlineMatchMenuConfirm (menu, player): the start row starts the match; any other row moves the
// cursor to the start row
void OnlineMatchMenuConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // Only the start row reaches TakeDown. On a value row the confirm just jumps there, so starting
  // takes another press.
  if (VerticalCursor(base, menu) == int32_t(online_match_menu::kStartRow)) {
    rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, ctx.r4});
    TakeDown(ctx, base, menu);
  } else {
    rex::CallGuest(ctx, base, in::kUiSoundConfirm);
    SetS32(base, menu + shell::ui_menu::kCursorA, int32_t(online_match_menu::kStartRow));
  }
}

// OnlineLobbyIsRegistered () -> 1 while the online lobby is registered
void OnlineLobbyIsRegistered(PPCContext& ctx, uint8_t* base) {
  // Asks only whether the lobby is in the registry; the function below also needs it to be
  // running.
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryContains, {online::addr::kOnlineLobbyRegistryPart}) != 0 ? 1 : 0;
}
// OnlineLobbyBusy () -> 1 while the online lobby runs with a request pending
void OnlineLobbyBusy(PPCContext& ctx, uint8_t* base) {
  // The second question is put only if the lobby is running. The entry menu uses the answer to
  // leave out its not-ready message while the lobby is busy.
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {online::addr::kOnlineLobbyRegistryPart}) != 0 &&
                   rex::CallGuestU8(ctx, base, online::addr::kOnlineRequestsBusy, {online::addr::kOnlineLobby}) != 0
               ? 1
               : 0;
}

}  // namespace

// The entry menu calls the open and busy functions by these addresses, so their arguments and
// result in r3 must stay as they are.
REX_GUEST_FUNCTION(addr::kOnlineMatchMenuOpen, OnlineMatchMenuOpen)
REX_GUEST_FUNCTION(addr::kOnlineMatchMenuStart, OnlineMatchMenuStart)
REX_GUEST_FUNCTION(addr::kOnlineMatchMenuUpdate, OnlineMatchMenuUpdate)
REX_GUEST_FUNCTION(addr::kOnlineMatchMenuEnd, OnlineMatchMenuEnd)
REX_GUEST_FUNCTION(addr::kOnlineMatchMenuAcceptRow, OnlineMatchMenuAcceptRow)
REX_GUEST_FUNCTION(addr::kOnlineMatchMenuAcceptValue, OnlineMatchMenuAcceptValue)
REX_GUEST_FUNCTION(addr::kOnlineMatchMenuCancel, OnlineMatchMenuCancel)
REX_GUEST_FUNCTION(addr::kOnlineMatchMenuConfirm, OnlineMatchMenuConfirm)
REX_GUEST_FUNCTION(addr::kOnlineLobbyIsRegistered, OnlineLobbyIsRegistered)
REX_GUEST_FUNCTION(addr::kOnlineLobbyBusy, OnlineLobbyBusy)

}  // namespace game::screens::menus
