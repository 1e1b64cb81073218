// The main-menu scene and the join requests: on entry a pending join request takes the player to
// the online scene or back to the start, or the main menu is registered; the join handler runs the
// same checks while a scene that subscribes it is current. Also the screen that waits for the shell's
// task (the credits roll) and the reset of the menus' remembered state.
#include "game/bridges/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "menus_internal.h"
#include "rex/function_table.h"

namespace game::screens::menus {
namespace {

// Decides at scene entry and on a join broadcast whether the player goes to the online scene, back
// to the start, or stays. Both paths ask the same questions in the same order: whether the request
// is for the active user, whether that user has the privilege, and whether a lobby is already
// registered. The subscribe pair connects the broadcast to the handler and must be undone with the
// same channels and handler addresses. The pending-save byte is shared with the main menu, so
// whichever of the two runs next does the save. The reset writes the menus' fields directly and
// calls no guest function.
constexpr uint32_t kSignInChannel = 0, kJoinChannel = 1;
// The join handler acts on the active user's request only on screen 13. The credits screen moves
// on to screen 12.
constexpr int32_t kOnlineScene = 4, kJoinScreen = 13, kAfterShellTaskScreen = 12;
constexpr uint32_t kMusicStream = 0;

void Suspend(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, tl::kMachineTaskSetSuspended, {1}); }
// A request for another user: back to the start.
void RestartForOtherUser(PPCContext& ctx, uint8_t* base) {
  // The request is not popped here, unlike one that is refused. The scene and screen requests come
  // after the restart.
  Suspend(ctx, base);
  rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
  rex::CallGuest(ctx, base, bridges::addr::kStateRecordC17CReset);
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {0});
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScreen, {2});
}

// MainMenuSceneEnter () -> 1
void MainMenuSceneEnter(PPCContext& ctx, uint8_t* base) {
  // Becomes true once another scene has been requested; the main menu is then not registered.
  bool left = false;
  // The argument -1 asks about a request for any user; the second call narrows it to the active
  // one. A request that passes only the first test belongs to somebody else.
  if (rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {uint32_t(-1)}) != 0) {
    if (rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor,
                         {uint32_t(rex::CallGuestS32(ctx, base, sv::kActiveUserIndex))}) != 0) {
      if (rex::CallGuestU8(ctx, base, sv::kUserCanUsePrivilege254) != 0 &&
          rex::CallGuestU8(ctx, base, addr::kOnlineLobbyIsRegistered) == 0) {
        // The request stays pending here; only a refused one is popped.
        rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {kOnlineScene});
        left = true;
      } else {
        // Popped so that the refused request is not met again at the next entry. The flag stays
        // false and the main menu opens as usual.
        rex::CallGuest(ctx, base, sv::kJoinRequestPop);
      }
    } else {
      RestartForOtherUser(ctx, base);
      left = true;
    }
  }
  if (left) {
    // MainMenuStart would have done this save, but on this path the menu is not registered, so the
    // save has to happen here.
    if (U8(base, addr::kProfileSavePending) != 0) {
      rex::CallGuest(ctx, base, sh::kOptionsSave, {1, rex::CallGuest(ctx, base, in::kInputPlayerPad, {0})});
      // Cleared so that the menu's next start does not save a second time.
      SetU8(base, addr::kProfileSavePending, 0);
      rex::CallGuest(ctx, base, tl::kOverlayPostKind1, {Overlay(base)});
    }
  } else {
    // A pending save is left alone on this path, because the menu's start takes care of it.
    rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {addr::kMainMenu, addr::kMainMenuName}) != 0;
    rex::CallGuest(ctx, base, sv::kUpdateUserContexts, {uint32_t(-1)});
  }
  ctx.r3 = 1;
}

// MainMenuSceneExit () -> 1
void MainMenuSceneExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {addr::kMainMenu});
  ctx.r3 = 1;
}

// JoinSubscribeEnter () -> 1
void JoinSubscribeEnter(PPCContext& ctx, uint8_t* base) {
  Suspend(ctx, base);
  // Handlers are given as guest addresses, so the join handler is reached through its registration
  // at the end of the file.
  rex::CallGuest(ctx, base, sh::kBroadcastSubscribe, {kSignInChannel, addr::kGameSceneSignInHandler, 0, 0});
  rex::CallGuest(ctx, base, sh::kBroadcastSubscribe, {kJoinChannel, addr::kJoinRequestHandler, 0, 0});
  ctx.r3 = 1;
}

// JoinSubscribeExit () -> 1 once no save-content job runs
void JoinSubscribeExit(PPCContext& ctx, uint8_t* base) {
  // Answers 0 before anything is changed, so a repeated call finds both subscriptions still in
  // place and removes them once.
  if (rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kBroadcastUnsubscribe, {kSignInChannel, addr::kGameSceneSignInHandler, 0});
  rex::CallGuest(ctx, base, sh::kBroadcastUnsubscribe, {kJoinChannel, addr::kJoinRequestHandler, 0});
  Suspend(ctx, base);
  ctx.r3 = 1;
}

// JoinRequestHandler (userdata, argument)
void JoinRequestHandler(PPCContext& ctx, uint8_t* base) {
  // A request that is not for the active user restarts the machine on whatever screen is current,
  // since this test comes before the screen test.
  if (rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor,
                       {uint32_t(rex::CallGuestS32(ctx, base, sv::kActiveUserIndex))}) == 0) {
    RestartForOtherUser(ctx, base);
    return;
  }
  // On other screens the request is neither popped nor followed, so it stays pending for a later
  // check such as the one at scene entry.
  if (rex::LoadS32(base, addr::kScreenManager + manager::kScreen) != kJoinScreen) return;
  // The exact opposite of the condition at scene entry: with the privilege but a lobby already
  // registered, the request is popped.
  if ((rex::CallGuestU8(ctx, base, sv::kUserCanUsePrivilege254) == 0) || rex::CallGuestU8(ctx, base, addr::kOnlineLobbyIsRegistered) != 0) {
    rex::CallGuest(ctx, base, sv::kJoinRequestPop);
  } else {
    rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {kOnlineScene});
  }
}

// OverlaySuspendStep () -> 1
void OverlaySuspendStep(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kOverlayPostKind0, {Overlay(base)});
  Suspend(ctx, base);
  ctx.r3 = 1;
}

// ShellTaskScreenUpdate () -> 0: once the shell's task has ended, or a join request waits, on to the
// next screen.
void ShellTaskScreenUpdate(PPCContext& ctx, uint8_t* base) {
  // The screen is left through the request and not through the return value, so the request is
  // repeated on each call until the screen changes.
  if ((rex::CallGuestU8(ctx, base, sh::kCreditsRollIsRunning) == 0) ||
      rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {uint32_t(-1)}) != 0) {
    rex::CallGuest(ctx, base, addr::kScreenManagerRequestScreen, {uint32_t(kAfterShellTaskScreen)});
  }
  ctx.r3 = 0;
}

// ShellTaskScreenExit () -> 1
void ShellTaskScreenExit(PPCContext& ctx, uint8_t* base) {
  // Needed even though the update watches for the end of the roll: a waiting join request can
  // leave this screen while the roll still runs.
  rex::CallGuest(ctx, base, sh::kCreditsRollEnd);
  Suspend(ctx, base);
  rex::CallGuest(ctx, base, tl::kOverlayPostKind8, {Overlay(base)});
  rex::CallGuest(ctx, base, sound::addr::kSoundStreamStop, {kMusicStream});
  ctx.r3 = 1;
}

// The second cursor goes to 0 for every menu; only the first one differs between callers.
void Cursors(uint8_t* base, uint32_t menu, int32_t vertical) {
  SetS32(base, menu + shell::ui_menu::kCursorA, vertical);
  SetS32(base, menu + shell::ui_menu::kCursorB, 0);
}

// MainMenuReset (): the menus' remembered state back to its start
void MainMenuReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = addr::kMainMenu, settings = menu + main_menu::kSettingsStartMenu;
  const uint32_t mode_select = menu + main_menu::kModeSelectMenu, start_select = mode_select + mode_select_menu::kStartSelectMenu;
  const uint32_t entry = addr::kOnlineEntryMenu, match = entry + online_entry_menu::kMatchMenu;
  SetU8(base, menu + main_menu::kResumeRow3, 0);
  SetU8(base, menu + main_menu::kResumeRow5, 0);
  SetU8(base, menu + main_menu::kProfileSavePending, 0);
  // The value that means no snapshot, so the next start of the main menu shows no notice.
  SetU8(base, settings + settings_start_menu::kUnlockSnapshot, 255);
  for (uint32_t m : {menu, settings, mode_select, mode_select + mode_select_menu::kModeFourMenu, start_select, entry}) Cursors(base, m, 0);
  // Set apart from the loop above because this menu begins on its start row and not on row 0.
  Cursors(base, match, int32_t(online_match_menu::kStartRow));
  // The mode byte and the row values below belong together and are set as a pair.
  SetU8(base, match + online_match_menu::kModeByte, 1);
  constexpr int32_t kModeOneValues[online_match_menu::kValueRows] = {2, 0, 6, 0, 0, 0, 0};
  // The values are 32-bit words, hence the step of 4. Row 2 gets 6, which the match menu draws as
  // text 356 + 1 + 6 = 363.
  for (uint32_t r = 0; r < online_match_menu::kValueRows; ++r) SetS32(base, match + online_match_menu::kRowValues + 4 * r, kModeOneValues[r]);
  // The start-selection menu's cells, its load and its run, and the online entry menu's open child.
  for (uint32_t r = 0; r < start_select_menu::kRows; ++r) SetS32(base, start_select + start_select_menu::kRowNumbers + 4 * r, 0);
  SetU8(base, start_select + start_select_menu::kLoadRequested, 0);
  SetU8(base, start_select + start_select_menu::kRunStarted, 0);
  SetU8(base, start_select + start_select_menu::kProgressSumAtRun, 0);
  // Zero means no open child. The main menu's own child word is not touched here, because its
  // start clears it.
  rex::Store32(base, entry + online_entry_menu::kRunningChild, 0);
  (void)ctx;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMainMenuSceneEnter, MainMenuSceneEnter)
REX_GUEST_FUNCTION(addr::kMainMenuSceneExit, MainMenuSceneExit)
REX_GUEST_FUNCTION(addr::kJoinSubscribeEnter, JoinSubscribeEnter)
REX_GUEST_FUNCTION(addr::kJoinSubscribeExit, JoinSubscribeExit)
REX_GUEST_FUNCTION(addr::kJoinRequestHandler, JoinRequestHandler)
REX_GUEST_FUNCTION(addr::kOverlaySuspendStep, OverlaySuspendStep)
REX_GUEST_FUNCTION(addr::kShellTaskScreenUpdate, ShellTaskScreenUpdate)
REX_GUEST_FUNCTION(addr::kShellTaskScreenExit, ShellTaskScreenExit)
REX_GUEST_FUNCTION(addr::kMainMenuReset, MainMenuReset)

}  // namespace game::screens::menus
