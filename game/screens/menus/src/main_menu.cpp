// The main menu: the front end's top list. Rows open the embedded setting and mode select menus,
// the online entry menu and two tasks, show the achievements view or ask to quit; B restarts the
// machine for scene 1. The object outlives each registration, and its start brings the player back
// to what was confirmed last.
#include "game/hud/addresses.h"
#include "game/services/addresses.h"
#include "menus_internal.h"
#include "rex/function_table.h"

namespace game::screens::menus {
namespace {

// Runs the menu through guest functions that share one block of guest memory. Start sets up the
// layers, two transitions and two dialogs, then reopens a child if one is due. Update polls the
// quit dialog, the closing state and the child before it lets input through, and end notes which
// task was running. A nonzero child address keeps input away until the registry no longer holds
// that child. The closing flag decides between exit and restart once the menu is gone. The
// pending-save byte has both a global address and a field offset, which must name the same byte.
static_assert(addr::kProfileSavePending == addr::kMainMenu + main_menu::kProfileSavePending);

// Indexed by row, so the order must follow the rows: row 3 shows text 78, row 4 shows 79. Row 6
// cannot be selected and has no caption.
constexpr int32_t kCaptions[main_menu::kRows] = {74, 75, 76, 78, 79, 80, kNoText, 82};
constexpr uint32_t kNoRow = 6, kQuitRow = 7;
// The largest byte value, so the "snapshot < progress" test in Resume can never hold for it and no
// notice opens.
constexpr uint8_t kNoSnapshot = 255;

uint32_t Title(uint32_t menu) { return menu + main_menu::kTitleTransition; }
uint32_t List(uint32_t menu) { return menu + main_menu::kListTransition; }
uint32_t Notice(uint32_t menu) { return menu + main_menu::kNoticeDialog; }
uint32_t Quit(uint32_t menu) { return menu + main_menu::kQuitDialog; }
// Zero means that no child is open.
uint32_t Child(uint8_t* base, uint32_t menu) { return rex::Load32(base, menu + main_menu::kRunningChild); }
void SetChild(uint8_t* base, uint32_t menu, uint32_t child) { rex::Store32(base, menu + main_menu::kRunningChild, child); }
// The child is remembered only if the registry took it. After a refusal the child word keeps its
// old value, so the menu does not wait for something that never started.
void Adopt(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t child, uint32_t name) {
  if (rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {child, name}) == 0) return;
  SetChild(base, menu, child);
}
uint32_t OnlineMatch() { return addr::kOnlineEntryMenu + online_entry_menu::kMatchMenu; }

void SaveOptionsForPlayerZero(PPCContext& ctx, uint8_t* base) {
  const uint32_t pad = uint32_t(rex::CallGuest(ctx, base, in::kInputPlayerPad, {0}));
  rex::CallGuest(ctx, base, sh::kOptionsSave, {1, pad});
}

// The setting menu as the main menu opens it (and leaves it after a run): row 0, no run, no notice.
void ResetSettings(uint8_t* base, uint32_t settings) {
  SetS32(base, settings + shell::ui_menu::kCursorA, 0);
  SetClosing(base, settings, false);
  SetU8(base, settings + settings_start_menu::kUnlockSnapshot, kNoSnapshot);
}

// Where the player left from, the first that applies.
void Resume(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  // The settings and mode select menus lie inside the main menu's own block, so their state is
  // still there at the next start. A closing flag left set on a menu marks it as the place the
  // player left from.
  const uint32_t settings = menu + main_menu::kSettingsStartMenu, mode_select = menu + main_menu::kModeSelectMenu;
  if (Closing(base, addr::kOnlineEntryMenu) || Closing(base, OnlineMatch())) {
    // Reopening needs a ready online user and a lobby that is not registered. Otherwise the entry
    // menu is reset and the main menu comes up with no child.
    if (rex::CallGuestU8(ctx, base, sv::kActiveUserOnlineReady) != 0 && rex::CallGuestU8(ctx, base, addr::kOnlineLobbyIsRegistered) == 0) {
      Adopt(ctx, base, menu, addr::kOnlineEntryMenu, addr::kOnlineEntryMenuName);
    } else {
      ResetOnlineEntry(base, addr::kOnlineEntryMenu);
    }
  } else if (Closing(base, settings)) {
    // The notice opens only if the progress in record 0 has grown past the snapshot: snapshot 3
    // and progress 4 open it, 4 and 4 do not.
    const uint32_t record = uint32_t(rex::CallGuest(ctx, base, sh::kOptionsRecord0));
    if (U8(base, settings + settings_start_menu::kUnlockSnapshot) < U8(base, record + shell::options_record::kProgress)) {
      OpenDialog(ctx, base, Notice(menu), 662);
    }
    // Must follow the comparison, because the reset overwrites the snapshot with 255.
    ResetSettings(base, settings);
  } else if (Closing(base, mode_select) || Closing(base, mode_select + mode_select_menu::kModeFourMenu) ||
             Closing(base, mode_select + mode_select_menu::kStartSelectMenu)) {
    // Adopted without a reset, unlike in MainMenuConfirm, so mode select and its nested menus
    // still hold the state the player left.
    Adopt(ctx, base, menu, mode_select, addr::kModeSelectMenuName);
  } else if (U8(base, menu + main_menu::kResumeRow3) != 0) {
    // The third argument is 0 for a resumed task and 1 when the player confirms the row afresh;
    // the same holds for row 5.
    SetChild(base, menu, uint32_t(rex::CallGuest(ctx, base, hud::addr::kGlobalTaskFD80Start, {0, 0, 0})));
  } else if (U8(base, menu + main_menu::kResumeRow5) != 0) {
    SetChild(base, menu, uint32_t(rex::CallGuest(ctx, base, hud::addr::kGlobalTask1598Start, {0, 0, 0})));
  }
}

// MainMenuStart (menu) -> 1
void MainMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, 1});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerADrawOrder, {menu, 11});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, 1});
  rex::CallGuest(ctx, base, sh::kUiMenuOpen, {menu});
  // This is the index of the last row, not a count: the draw loop runs while row <= last.
  SetS32(base, menu + shell::ui_menu::kLastA, 7);
  SetU8(base, menu + shell::ui_menu::kWrapA, 1);
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kBothPlayers});
  // All rows are enabled first and row 6 is then switched off, so no byte from an earlier
  // registration survives. MainMenuAcceptRow refuses a disabled row and the draw leaves it out.
  for (uint32_t r = 0; r < main_menu::kRows; ++r) SetU8(base, menu + main_menu::kRowDisabled + r, 0);
  SetU8(base, menu + main_menu::kRowDisabled + kNoRow, 1);
  TransitionSetUp(ctx, base, Title(menu), 12);
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(Title(menu)), 21});
  TransitionSetUp(ctx, base, List(menu), 10);
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(List(menu)), 20});
  // The object outlives its registration, so a 1 left by the last cancel or quit would make the
  // update return before it reads any input.
  SetU8(base, menu + main_menu::kFinished, 0);
  // Both dialogs are initialised ahead of Resume, which may open the notice.
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {Notice(menu)});
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {Quit(menu)});
  SetU8(base, menu + main_menu::kQuitDialogOpen, 0);
  if (U8(base, menu + main_menu::kProfileSavePending) != 0) SaveOptionsForPlayerZero(ctx, base);
  SetU8(base, menu + main_menu::kProfileSavePending, 0);
  // Cleared before Resume, which may store a new child here; the other order would lose it.
  SetChild(base, menu, 0);
  Resume(ctx, base, menu);
  // The marks are dropped whether or not Resume used them, so each counts for one start only, even
  // when an earlier branch won.
  SetU8(base, menu + main_menu::kResumeRow3, 0);
  SetU8(base, menu + main_menu::kResumeRow5, 0);
  ctx.r3 = 1;
}

// MainMenuTakeDown (menu)
void MainMenuTakeDown(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // Only asks the parts to go. The update finds out later, through the registry, when they have
  // gone.
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {uint32_t(Notice(menu))});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {uint32_t(Quit(menu))});
}

// MainMenuUpdate (menu) -> 1 once everything has closed: quit asks the exit, B restarts the machine
// for scene 1
void MainMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  ctx.r3 = 0;
  // Both transitions are updated ahead of every return below, so they keep moving while a dialog
  // or a child holds the input.
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, kNoText});
  if (U8(base, menu + main_menu::kQuitDialogOpen) != 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 0});
    // A negative answer means undecided, and the menu waits. Zero means quit, and a positive
    // answer lets the menu carry on within this same call.
    const int32_t answer = rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {Quit(menu)});
    if (answer < 0) {
      ctx.r3 = 0;
      return;
    }
    SetU8(base, menu + main_menu::kQuitDialogOpen, 0);
    if (answer == 0) {
      // Set before the take-down so that, once everything has gone, the update takes the exit
      // branch and not the restart.
      SetClosing(base, menu, true);
      rex::CallGuest(ctx, base, addr::kMainMenuTakeDown, {menu});
      // Stops later calls short of the input handling, which also keeps the cursor on the quit row
      // that the exit test below checks.
      SetU8(base, menu + main_menu::kFinished, 1);
      ctx.r3 = 0;
      return;
    }
  }
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionA, {menu, kNoText});
  // A dialog that is still ending holds the result back just as a transition does.
  const bool gone = AllGone(ctx, base, menu, {Title(menu), List(menu)}) &&
                    rex::CallGuestU8(ctx, base, tl::kRegistryContains, {uint32_t(Notice(menu))}) == 0 &&
                    rex::CallGuestU8(ctx, base, tl::kRegistryContains, {uint32_t(Quit(menu))}) == 0;
  if (gone) {
    // Both conditions are needed: the flag tells quit from cancel, and the row tells quit from any
    // other closing.
    if (Closing(base, menu) && VerticalCursor(base, menu) == int32_t(kQuitRow)) {
      rex::CallGuest(ctx, base, tl::kRequestExit);
      ctx.r3 = 1;
      return;
    }
    // The way out after MainMenuCancel, which leaves the flag alone. A closing menu on another row
    // returns 1 with neither exit nor restart.
    if (!Closing(base, menu)) {
      rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
      rex::CallGuest(ctx, base, tl::kOverlayPostKind8, {Overlay(base)});
      rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {1});
    }
  }
  // Kept in a local because guest calls can overwrite r3; the returns that follow such a call
  // write it back.
  const uint32_t result = gone ? 1 : 0;
  ctx.r3 = result;
  if (U8(base, menu + main_menu::kFinished) != 0) return;
  // No input is taken while a system UI request is open or the lobby is busy, and the row caption
  // stays blank.
  if ((rex::CallGuestU8(ctx, base, sv::kSystemUiRequestIdle) == 0) || rex::CallGuestU8(ctx, base, addr::kOnlineLobbyBusy) != 0) {
    ctx.r3 = result;
    return;
  }
  // A child still in the registry owns the input. Once it has gone, the word is cleared, the user
  // contexts are refreshed and this same call goes on to the menu's own input.
  if (const uint32_t child = Child(base, menu); child != 0) {
    if (rex::CallGuestU8(ctx, base, tl::kRegistryContains, {child}) != 0) {
      ctx.r3 = result;
      return;
    }
    SetChild(base, menu, 0);
    rex::CallGuest(ctx, base, sv::kUpdateUserContexts, {uint32_t(-1)});
  }
  // The caption is chosen before input is handled, so a cursor move shows its caption on the next
  // call. The range check guards the table lookup.
  const int32_t row = VerticalCursor(base, menu);
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionA,
                 {menu, uint32_t(row >= 0 && row < int32_t(main_menu::kRows) ? kCaptions[row] : kNoText)});
  // An open notice takes the input away from the menu and changes the second caption from 3 to 0.
  if (rex::CallGuestU8(ctx, base, tl::kRegistryContains, {uint32_t(Notice(menu))}) != 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 0});
  } else {
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 3});
  }
  ctx.r3 = result;
}

// MainMenuEnd (menu) -> 1; a task still running is resumed at the next start
void MainMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {uint32_t(Notice(menu))});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {uint32_t(Quit(menu))});
  // The cursor still names the confirmed row, since input is not handled while a child runs. Only
  // rows 3 and 5 need a mark; the other children are recognised by their own closing flags.
  if (Child(base, menu) != 0) {
    const int32_t row = VerticalCursor(base, menu);
    if (row == 3) SetU8(base, menu + main_menu::kResumeRow3, 1);
    if (row == 5) SetU8(base, menu + main_menu::kResumeRow5, 1);
  }
  SetU8(base, menu + main_menu::kProfileSavePending, 0);
  ctx.r3 = 1;
}

// MainMenuAcceptRow (menu, direction) -> 0 for a disabled row
void MainMenuAcceptRow(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const int32_t r = VerticalCursor(base, menu);
  // The range is tested first because the row indexes the disabled bytes. A row out of range is
  // refused like a disabled one.
  if (r < 0 || r >= int32_t(main_menu::kRows) || U8(base, menu + main_menu::kRowDisabled + uint32_t(r)) != 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, ctx.r4});
  ctx.r3 = 1;
}

// MainMenuCancel (menu, player): taken down without closing, so the update restarts the machine
void MainMenuCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, ctx.r4});
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(Title(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {uint32_t(Notice(menu))});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {uint32_t(Quit(menu))});
  // Blocks further input while the parts close; the update then returns 0 until they have gone.
  SetU8(base, menu + main_menu::kFinished, 1);
}

// MainMenuConfirm (menu, player)
void MainMenuConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // A second confirm would overwrite the address of the child that is already running.
  if (Child(base, menu) != 0) return;
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, ctx.r4});
  // Cleared whatever the default handler did: opening a child does not close this menu. Only a
  // quit answer of zero sets the flag here.
  SetClosing(base, menu, false);
  const uint32_t mode_select = menu + main_menu::kModeSelectMenu;
  switch (VerticalCursor(base, menu)) {
    case 0:
      // A confirmed row opens its menu afresh, so the reset comes before the menu is registered.
      ResetSettings(base, menu + main_menu::kSettingsStartMenu);
      Adopt(ctx, base, menu, menu + main_menu::kSettingsStartMenu, addr::kSettingsStartMenuName);
      break;
    case 1:
      SetS32(base, mode_select + shell::ui_menu::kCursorA, 0);
      SetClosing(base, mode_select, false);
      // The nested menus are reset too, because Resume also reads their closing flags.
      ResetModeFour(base, mode_select + mode_select_menu::kModeFourMenu);
      ResetStartSelect(base, mode_select + mode_select_menu::kStartSelectMenu);
      Adopt(ctx, base, menu, mode_select, addr::kModeSelectMenuName);
      break;
    case 2:
      ResetOnlineEntry(base, addr::kOnlineEntryMenu);
      Adopt(ctx, base, menu, addr::kOnlineEntryMenu, addr::kOnlineEntryMenuName);
      break;
    case 3:
      SetChild(base, menu, uint32_t(rex::CallGuest(ctx, base, hud::addr::kGlobalTaskFD80Start, {0, 0, 1})));
      break;
    case 4:
      // No child is stored; the update's test for an idle system UI request is what holds the
      // input here.
      rex::CallGuest(ctx, base, sv::kRequestAchievementsUi);
      break;
    case 5:
      SetChild(base, menu, uint32_t(rex::CallGuest(ctx, base, hud::addr::kGlobalTask1598Start, {0, 0, 1})));
      break;
    case 7:
      rex::CallGuest(ctx, base, sh::kResultTaskInit, {Quit(menu)});
      rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {uint32_t(Quit(menu)), addr::kMenuDialogName}) != 0;
      rex::Store32(base, Quit(menu) + shell::result_task::kMessageText, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {661}));
      rex::CallGuest(ctx, base, sh::kResultTaskAskChoice, {Quit(menu), 0});
      rex::Store32(base, Quit(menu) + shell::result_task::kPlayerMode, 0);
      // From the next update on, the dialog's answer is polled ahead of everything but the
      // transitions.
      SetU8(base, menu + main_menu::kQuitDialogOpen, 1);
      break;
    default:
      break;
  }
}

// SetProfileSavePending (byte): the options are saved at the next opportunity
void SetProfileSavePending(PPCContext& ctx, uint8_t* base) {
  // Only the low byte counts, so 256 would store 0. The byte is read by MainMenuStart and by the
  // main-menu scene's entry.
  SetU8(base, addr::kProfileSavePending, uint8_t(ctx.r3));
}

}  // namespace

// Ties each guest address to its function here, which is how a call through
// addr::kMainMenuTakeDown reaches MainMenuTakeDown.
REX_GUEST_FUNCTION(addr::kMainMenuStart, MainMenuStart)
REX_GUEST_FUNCTION(addr::kMainMenuUpdate, MainMenuUpdate)
REX_GUEST_FUNCTION(addr::kMainMenuEnd, MainMenuEnd)
REX_GUEST_FUNCTION(addr::kMainMenuAcceptRow, MainMenuAcceptRow)
REX_GUEST_FUNCTION(addr::kMainMenuCancel, MainMenuCancel)
REX_GUEST_FUNCTION(addr::kMainMenuConfirm, MainMenuConfirm)
REX_GUEST_FUNCTION(addr::kMainMenuTakeDown, MainMenuTakeDown)
REX_GUEST_FUNCTION(addr::kSetProfileSavePending, SetProfileSavePending)

}  // namespace game::screens::menus
