// The online entry menu: three rows (leave for the online scene, or open the match menu in mode 0
// or 1), a message dialog while the user is not online-ready, the system view button, its end, and
// the fill of the match-settings record from the player's choice and the match menu's values.
#include <algorithm>

#include "game/services/addresses.h"
#include "guest/containers.h"
#include "menus_internal.h"
#include "rex/function_table.h"

namespace game::screens::menus {
namespace {

// Drives the online entry menu with one update per frame and turns its state into a match-settings
// record. The update advances the transitions, works out whether the menu has gone, then lets
// Input deal with the message dialog, the match menu running as a child, and the cursor. Confirm
// and cancel end in TakeDown, which sets the finished flag; later updates wait for the panels and
// the dialog to go, and the closing flag then decides whether scene 4 is requested. The settings
// functions write defaults first and lay the menu's choices over them.
constexpr int32_t kCaptions[3] = {112, 113, 114};
constexpr int32_t kOnlineScene = 4;
constexpr uint32_t kSystemViewButton = 0x80;
constexpr uint32_t kNotReadyText = 668;

uint32_t Title(uint32_t menu) { return menu + online_entry_menu::kTitleTransition; }
uint32_t List(uint32_t menu) { return menu + online_entry_menu::kListTransition; }
uint32_t Dialog(uint32_t menu) { return menu + online_entry_menu::kResultTask; }
// Guest address of the match menu while it is open, 0 when there is none. Confirm sets it; Input
// clears it once the child has left the registry or has been asked to end.
uint32_t Child(uint8_t* base, uint32_t menu) { return rex::Load32(base, menu + online_entry_menu::kRunningChild); }
void SetChild(uint8_t* base, uint32_t menu, uint32_t child) { rex::Store32(base, menu + online_entry_menu::kRunningChild, child); }

// Starts the departure without waiting for it: the panels are told to hide, the dialog to end, and
// the finished flag makes Input return at once from then on. The update goes on running and
// reports 1 only when the panels have gone and the dialog has left the registry.
void TakeDown(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {uint32_t(Dialog(menu))});
  SetU8(base, menu + online_entry_menu::kFinished, 1);
}

// The frame's work after the idle test; false when nothing more is to be done this frame.
void Input(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  if (U8(base, menu + online_entry_menu::kFinished) != 0) return;
  // Either flag holds the menu until the dialog has left the registry, so the cursor is not
  // handled behind a message. Only the close flag then takes the menu down; with the stay flag
  // alone the menu carries on in the next frame.
  if (U8(base, menu + online_entry_menu::kCloseAfterMessage) != 0 || U8(base, menu + online_entry_menu::kStayAfterMessage) != 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 0});
    if (rex::CallGuestU8(ctx, base, tl::kRegistryContains, {uint32_t(Dialog(menu))}) != 0) return;
    if (U8(base, menu + online_entry_menu::kCloseAfterMessage) != 0) TakeDown(ctx, base, menu);
    SetU8(base, menu + online_entry_menu::kCloseAfterMessage, 0);
    SetU8(base, menu + online_entry_menu::kStayAfterMessage, 0);
    return;
  }
  if (rex::CallGuestU8(ctx, base, sv::kActiveUserOnlineReady) != 0) {
    // The match menu is over once the registry no longer holds it. The list, hidden when the child
    // was opened, is shown again, and the same frame goes on to handle input. Until then this menu
    // leaves the input alone.
    if (const uint32_t child = Child(base, menu); child != 0) {
      if (rex::CallGuestU8(ctx, base, tl::kRegistryContains, {child}) != 0) return;
      rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(List(menu)), 13});
      SetChild(base, menu, 0);
    }
    if (rex::CallGuestU8(ctx, base, sv::kSystemUiRequestIdle) == 0) return;
    // A result of 0 or more counts as a press. The return keeps the frame from also reaching
    // kUiMenuHandleInput, so opening the system view does not move or confirm a row as well.
    if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kSystemViewButton, 0}) >= 0) {
      rex::CallGuest(ctx, base, in::kUiSoundConfirm);
      rex::CallGuest(ctx, base, sv::kRequestLateBoundViewUi);
      return;
    }
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
    // Read after the input was handled, so the caption follows a cursor move in the same frame.
    // Row 0 gives caption 112 and row 2 gives 114; a row outside 0 to 2 gives kNoText.
    const int32_t row = VerticalCursor(base, menu);
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionA, {menu, uint32_t(row >= 0 && row < 3 ? kCaptions[row] : kNoText)});
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 11});
    return;
  }
  // From here on the user is not online-ready. An open match menu is asked to end and forgotten at
  // once, with no wait for it to leave the registry.
  if (const uint32_t child = Child(base, menu); child != 0) {
    rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {child});
    SetChild(base, menu, 0);
  }
  // The message is put up only while the lobby is not busy. The close flag below is set either
  // way: without a dialog, the next frame finds none in the registry and takes the menu down
  // straight away.
  if (rex::CallGuestU8(ctx, base, addr::kOnlineLobbyBusy) == 0) {
    rex::CallGuest(ctx, base, sh::kResultTaskInit, {Dialog(menu)});
    rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {uint32_t(Dialog(menu)), addr::kMenuDialogName}) != 0;
    rex::Store32(base, Dialog(menu) + shell::result_task::kPlayerMode, 0);
    rex::Store32(base, Dialog(menu) + shell::result_task::kMessageText,
                 rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kNotReadyText}));
  }
  SetU8(base, menu + online_entry_menu::kCloseAfterMessage, 1);
}

// OnlineEntryMenuUpdate (menu) -> 1 once gone; after row 0 scene 4 has been requested
void OnlineEntryMenuUpdate(PPCContext& ctx, uint8_t* base) {
  // Input has many early returns, so it is a function of its own: whichever one it takes, control
  // comes back here and both players are enabled again. Without that, input would stay limited to
  // player zero after the frame.
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kPlayerZeroOnly});
  Captions(ctx, base, menu, kNoText, kNoText);
  // Worked out before Input runs, so a TakeDown made in this frame is reported in a later one at
  // the earliest. The dialog counts too: the menu is not gone while its message is still
  // registered.
  const bool idle = AllGone(ctx, base, menu, {Title(menu), List(menu)}) &&
                    rex::CallGuestU8(ctx, base, tl::kRegistryContains, {uint32_t(Dialog(menu))}) == 0;
  // The closing flag tells leaving for the online scene from a plain exit; with it clear the menu
  // goes without a scene request.
  if (idle && Closing(base, menu))
    rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {kOnlineScene});
  Input(ctx, base, menu);
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kBothPlayers});
  ctx.r3 = idle ? 1 : 0;
}

// OnlineEntryMenuCancel (menu, player)
void OnlineEntryMenuCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, ctx.r4});
  TakeDown(ctx, base, menu);
}

// OnlineEntryMenuConfirm (menu, player): row 0 leaves for scene 4, rows 1 and 2 open the match menu
void OnlineEntryMenuConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // A confirm is ignored while the match menu is open, since that menu lives inside this one and
  // must not be opened twice.
  if (Child(base, menu) != 0) return;
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, ctx.r4});
  const int32_t row = VerticalCursor(base, menu);
  if (row == 1 || row == 2) {
    const uint32_t match = menu + online_entry_menu::kMatchMenu;
    // Row 1 opens mode 0 and row 2 opens mode 1. The child is recorded and the list hidden only if
    // the registry took the match menu; otherwise this menu stays as it was.
    if (rex::CallGuestU8(ctx, base, addr::kOnlineMatchMenuOpen, {match, row == 2 ? 1u : 0u}) != 0) {
      SetChild(base, menu, match);
      rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
    }
    // Cleared whether or not the match menu opened, because this menu is not leaving. Were it left
    // set, a later cancel would end in a request for scene 4.
    SetClosing(base, menu, false);
  } else if (row == 0) {
    TakeDown(ctx, base, menu);
  }
}

// OnlineEntryMenuEnd (menu) -> 1 at once: the message text is emptied in place
void OnlineEntryMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {uint32_t(Dialog(menu))});
  // The text is a string object with its length at +16 and its capacity at +20. Up to
  // kInlineCapacity the characters lie in the object itself; above it the first word points to
  // them. Length and first character are both zeroed, and the buffer is kept.
  const uint32_t text = menu + online_entry_menu::kMessageText;
  rex::Store32(base, text + 16, 0);
  const uint32_t chars = rex::Load32(base, text + 20) <= guest::GuestString::kInlineCapacity ? text : rex::Load32(base, text);
  if (chars != 0) rex::Store8(base, chars, 0);
  ctx.r3 = 1;
}

// MatchSettingsDefaults (settings)
void MatchSettingsDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const uint8_t head[4] = {0, 4, 0, 0};
  // Group 3 starts with 6, 6, 2, 1, 2, 1, the same numbers as the bounds in MatchSettingsFromMenu,
  // and group 2 with zeros. A menu value above its bound therefore leaves the pair at 0 and the
  // bound.
  const uint8_t group1[8] = {2, 6, 0, 0, 0, 0, 0, 0}, group2[8] = {}, group3[8] = {6, 6, 2, 1, 2, 1, 0, 0};
  rex::CopyToGuest(base, s + match_settings::kHead, head, 4);
  rex::CopyToGuest(base, s + match_settings::kGroup1, group1, 8);
  rex::CopyToGuest(base, s + match_settings::kGroup2, group2, 8);
  rex::CopyToGuest(base, s + match_settings::kGroup3, group3, 8);
  // An answer of 0 means online state 3, where the first value is held at 0. Head byte 1 keeps to
  // the first byte of group 1 plus 2: 2 gives 4 above, 0 gives 2 here.
  if (rex::CallGuestU8(ctx, base, sv::kOnlineStateNotThree) == 0) {
    SetU8(base, s + match_settings::kHead + 1, 2);
    SetU8(base, s + match_settings::kGroup1, 0);
    SetU8(base, s + match_settings::kGroup3, 0);
  }
}

// MatchSettingsFromMenu (match menu, settings): the defaults, then the menu's values unless blocked
void MatchSettingsFromMenu(PPCContext& ctx, uint8_t* base) {
  const uint32_t match = uint32_t(ctx.r3), s = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kMatchSettingsDefaults, {s});
  // With either flag set the record keeps the defaults just written. The caller has to set the
  // flags beforehand.
  if (U8(base, s + match_settings::kCopyBlocked) != 0 || U8(base, s + match_settings::kEntryRowZero) != 0) return;
  const auto value = [&](uint32_t row) { return rex::LoadS32(base, match + online_match_menu::kRowValues + 4 * row); };
  // Group byte k takes the value of the row given, bounded.
  struct Copy {
    uint32_t row;
    int32_t bound;
  };
  // Row 1 is left out because it has no group byte; it goes into head byte 3 below. So k = 1 reads
  // row 2, not row 1.
  constexpr Copy kCopies[6] = {{0, 6}, {2, 6}, {3, 2}, {4, 1}, {5, 2}, {6, 1}};
  const bool row_two = U8(base, s + match_settings::kEntryRowTwo) != 0;
  for (uint32_t k = 0; k < 6; ++k) {
    const int32_t v = value(kCopies[k].row);
    // For entry row 2 the value goes into group 1, capped at the bound. Otherwise it goes into
    // groups 2 and 3 alike, or nowhere if above the bound: the mode 0 start value 7 in row 0
    // exceeds 6, so the defaults 0 and 6 stay.
    if (row_two) {
      SetU8(base, s + match_settings::kGroup1 + k, uint8_t(std::min(v, kCopies[k].bound)));
    } else if (v <= kCopies[k].bound) {
      SetU8(base, s + match_settings::kGroup2 + k, uint8_t(v));
      SetU8(base, s + match_settings::kGroup3 + k, uint8_t(v));
    }
  }
  if (row_two) {
    SetU8(base, s + match_settings::kHead + 1, uint8_t(U8(base, s + match_settings::kGroup1) + 2));
    SetU8(base, s + match_settings::kHead + 3, uint8_t(std::min(value(1), 7)));
  }
}

// OnlineEntryMenuFillMatchSettings (menu, settings)
void OnlineEntryMenuFillMatchSettings(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), s = uint32_t(ctx.r4);
  // Cleared first so that a record used before does not carry old flags into
  // MatchSettingsFromMenu, which reads two of them to decide whether to copy.
  for (uint32_t f : {match_settings::kEntryRowTwo, match_settings::kAfterEntryRowTwo, match_settings::kCopyBlocked, match_settings::kEntryRowZero, match_settings::kLast}) {
    SetU8(base, s + f, 0);
  }
  const int32_t user = rex::CallGuestS32(ctx, base, sv::kActiveUserIndex);
  const bool join = rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {uint32_t(user)}) != 0;
  SetU8(base, s + match_settings::kJoinRequest, join ? 1 : 0);
  // A pending join request takes only the defaults; the cursor row and the match menu's values
  // play no part.
  if (join) {
    rex::CallGuest(ctx, base, addr::kMatchSettingsDefaults, {s});
    return;
  }
  const int32_t row = VerticalCursor(base, menu);
  // Row 1 sets neither flag, which sends MatchSettingsFromMenu down its branch for groups 2 and 3.
  if (row == 2) SetU8(base, s + match_settings::kEntryRowTwo, 1);
  if (row == 0) SetU8(base, s + match_settings::kEntryRowZero, 1);
  rex::CallGuest(ctx, base, addr::kMatchSettingsFromMenu, {menu + online_entry_menu::kMatchMenu, s});
}

// MatchSettingsFill (settings): the fill from the global online entry menu
void MatchSettingsFill(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kOnlineEntryMenuFillMatchSettings, {addr::kOnlineEntryMenu, ctx.r3});
}

}  // namespace

// Ties guest addresses to the functions above. Calls between them, such as the one for the
// defaults, go through CallGuest with these addresses and not directly.
REX_GUEST_FUNCTION(addr::kOnlineEntryMenuUpdate, OnlineEntryMenuUpdate)
REX_GUEST_FUNCTION(addr::kOnlineEntryMenuCancel, OnlineEntryMenuCancel)
REX_GUEST_FUNCTION(addr::kOnlineEntryMenuConfirm, OnlineEntryMenuConfirm)
REX_GUEST_FUNCTION(addr::kOnlineEntryMenuEnd, OnlineEntryMenuEnd)
REX_GUEST_FUNCTION(addr::kMatchSettingsDefaults, MatchSettingsDefaults)
REX_GUEST_FUNCTION(addr::kMatchSettingsFromMenu, MatchSettingsFromMenu)
REX_GUEST_FUNCTION(addr::kOnlineEntryMenuFillMatchSettings, OnlineEntryMenuFillMatchSettings)
REX_GUEST_FUNCTION(addr::kMatchSettingsFill, MatchSettingsFill)

}  // namespace game::screens::menus
