// The front end's scene and screen callbacks that are not menus: the title, user selection and
// profile load of the menu scene with its two listeners, the online scene with its lobby set-up,
// start and wait, the entrant list screen and the decision after a race, and the screens that run
// a global registry object.
//
// The online scene's exit cannot tidy up while the lobby is still active. It then owes the clean-up
// (the title-return listener, the backdrop and the four asset requests): the backdrop's update
// settles it once the lobby has ended, and the next scene enter at the latest.
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/online/addresses.h"
#include "game/scenes/scenes_layout.h"
#include "game/services/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/sound/addresses.h"
#include "rex/function_table.h"
#include "scenes_internal.h"

namespace game::scenes {
namespace {

using rex::Load8;
using rex::Store8;

// The channel and the listener address together name a subscription, so each unsubscribe below
// passes the same pair as its subscribe.
constexpr uint32_t kTitleChannel = 0, kJoinChannel = 1;
constexpr int32_t kRaceScreen = 22;

// Reads one byte flag of the lobby request record that LobbySetupEnter fills. The record sits at a
// fixed guest address, so a flag cleared by one callback stays cleared for the later ones.
uint8_t RequestByte(uint8_t* base, uint32_t field) { return Load8(base, scenes::addr::kLobbyRequest + field); }
void ClearRequestBytes(uint8_t* base, std::initializer_list<uint32_t> fields) {
  for (uint32_t f : fields) Store8(base, scenes::addr::kLobbyRequest + f, 0);
}
// The active user index is asked for on each call and not kept, so a change of user counts from
// the next call on.
bool ActiveUserReady(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = rex::CallGuestU32(ctx, base, sv::kActiveUserIndex);
  return rex::CallGuestU8(ctx, base, sv::kIsUserReady, {user}) != 0;
}
int32_t Screen(uint8_t* base) { return ManagerWord(base, screens::manager::kScreen); }
void Suspend(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, tl::kMachineTaskSetSuspended, {1}); }

// The online scene's clean-up: the listener, the backdrop and the scene's assets.
void OnlineCleanUp(PPCContext& ctx, uint8_t* base) {
  // Undoes what OnlineSceneEnter set up (subscription and asset request) and ends the backdrop
  // that LobbySetupEnter and EntrantListEnter add. The sound stream is not part of it:
  // OnlineSceneExit stops that itself.
  rex::CallGuest(ctx, base, sh::kBroadcastUnsubscribe, {kTitleChannel, scenes::addr::kTitleReturnListener, 0});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {scenes::addr::kEntrantListBackdrop});
  rex::CallGuest(ctx, base, scr::kAssetGroupARelease);
}
}  // namespace

// Runs the clean-up the online scene's exit left owed, if any.
void SettleOwedOnlineCleanUp(PPCContext& ctx, uint8_t* base) {
  if (Load8(base, kOnlineCleanUpOwed) == 0) return;
  // The flag drops before the clean-up runs, so a call that comes back here meanwhile finds
  // nothing owed and the assets are released once.
  Store8(base, kOnlineCleanUpOwed, 0);
  OnlineCleanUp(ctx, base);
}

namespace {

// ---- Broadcast listeners: (userdata, argument pointer) ----

void TitleReturnListener(PPCContext& ctx, uint8_t* base) {
  // During the race the broadcast is ignored, and the machine keeps running. On any other screen
  // the machine restarts and the front end goes to scene 0, screen 2.
  if (Screen(base) == kRaceScreen) return;
  rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
  rex::CallGuest(ctx, base, scr::kScreenManagerRequestScene, {0});
  rex::CallGuest(ctx, base, scr::kScreenManagerRequestScreen, {2});
}

// A zero argument goes straight to the screen test; any other value counts only if the active user
// is ready. With argument 0 on screen 4 the listener asks for screen 2, while on screen 6 it does
// nothing.
void MenuTitleListener(PPCContext& ctx, uint8_t* base) {
  const uint32_t argument = uint32_t(ctx.r4);
  if (argument != 0 && !ActiveUserReady(ctx, base)) return;
  const int32_t screen = Screen(base);
  if (screen == 4 || screen == 5) rex::CallGuest(ctx, base, scr::kScreenManagerRequestScreen, {2});
}

// Acts on screens 4 and 5 only. A pending join request moves 4 on to 5 and leaves 5 alone; with
// none pending, both go back to 2.
void JoinRequestListener(PPCContext& ctx, uint8_t* base) {
  const int32_t screen = Screen(base);
  if (screen != 4 && screen != 5) return;
  const uint32_t user = rex::CallGuestU32(ctx, base, sv::kActiveUserIndex);
  if (rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {user}) != 0) {
    // Screen 5 is already the target, so it is not requested a second time.
    if (screen == 4) rex::CallGuest(ctx, base, scr::kScreenManagerRequestScreen, {5});
  } else {
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScreen, {2});
  }
}

// ---- The online scene ----

void OnlineSceneEnter(PPCContext& ctx, uint8_t* base) {
  // Entering is spread over several calls, with the progress kept in the manager's scene step. An
  // answer of 0 in r3 means not finished, 1 means done. The suspend sits before the step tests and
  // so is repeated on each call.
  Suspend(ctx, base);
  int32_t state = ManagerWord(base, screens::manager::kSceneStep);
  // Step 0 and any step above 3 start afresh. Step 3 falls through every test and answers 1
  // without doing the work again.
  if (state == 0 || state > 3) {
    // Must come before the subscribe below. The owed clean-up unsubscribes this same listener and
    // releases the same asset group, so run later it would take away what this enter has just set
    // up.
    SettleOwedOnlineCleanUp(ctx, base);
    rex::Store32(base, scenes::addr::kRaceFrameCounter, 0);
    Store8(base, scenes::addr::kRaceContinueFlag, 0);
    rex::CallGuest(ctx, base, sh::kBroadcastSubscribe, {kTitleChannel, scenes::addr::kTitleReturnListener, 0, 0});
    state = 1;
    SetManagerWord(base, screens::manager::kSceneStep, state);
  }
  // The steps are separate tests on the updated local, not an else chain, so one call can run from
  // 1 through 2 to 3 if the assets are there at once.
  if (state == 1) {
    rex::CallGuest(ctx, base, scr::kAssetGroupARequest);
    state = 2;
    SetManagerWord(base, screens::manager::kSceneStep, state);
  }
  if (state == 2) {
    // A non-zero poll means the assets are still on their way. The step stays 2, so the next call
    // goes straight to the poll without requesting them again.
    if (rex::CallGuestU8(ctx, base, scr::kAssetGroupAPoll) != 0) {
      ctx.r3 = 0;
      return;
    }
    SetManagerWord(base, screens::manager::kSceneStep, 3);
  }
  ctx.r3 = 1;
}

// Answers 1 in both cases, so an active lobby does not hold up the scene change; only the clean-up
// is put off.
void OnlineSceneExit(PPCContext& ctx, uint8_t* base) {
  Suspend(ctx, base);
  if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) != 0) {
    Store8(base, kOnlineCleanUpOwed, 1);
  } else {
    OnlineCleanUp(ctx, base);
    // Stopped only when the lobby has already ended. A clean-up settled later does not touch the
    // stream, which by then may belong to another scene.
    rex::CallGuest(ctx, base, sound::addr::kSoundStreamStop, {0});
  }
  ctx.r3 = 1;
}

void LobbySetupEnter(PPCContext& ctx, uint8_t* base) {
  // The header is cleared in whole words, so its size has to be a multiple of four or the last
  // store would run past the end. The version stamp goes in after the loop, which would otherwise
  // wipe it.
  for (uint32_t w = 0; w < lobby_session_header::kSize; w += 4) rex::Store32(base, scenes::addr::kLobbySessionHeader + w, 0);
  rex::Store32(base, scenes::addr::kLobbySessionHeader + lobby_session_header::kVersion, lobby_session_header::kVersionStamp);
  // Fills the request that LobbyStartEnter later trims and hands to the lobby, so it has to be
  // complete before that screen is entered.
  rex::CallGuest(ctx, base, scr::kMatchSettingsFill, {scenes::addr::kLobbyRequest});
  rex::CallGuest(ctx, base, tl::kRegistryAddUnder, {scenes::addr::kEntrantListBackdrop, 0, scenes::addr::kEntrantListBackdropName});
  rex::CallGuest(ctx, base, tl::kOverlayPostKind0, {rex::Load32(base, scr::kOverlayPointer)});
  rex::CallGuest(ctx, base, sv::kUpdateUserContexts, {0xFFFFFFFFu});
  rex::CallGuest(ctx, base, on::kMusicPlayTrack, {17, 0});
  ctx.r3 = 1;
}

// Update of a screen whose work is all done in its enter: it reports finished on the first call.
void Finished(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }

// Works in two stages on the screen step. The first call trims the request, starts the lobby, sets
// step 1 and answers 0; later calls answer 1 as soon as the lobby reports itself active.
void LobbyStartEnter(PPCContext& ctx, uint8_t* base) {
  if (ManagerWord(base, screens::manager::kScreenStep) == 1) {
    ctx.r3 = rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) != 0 ? 1 : 0;
    return;
  }
  // A lobby that is already running is kept: nothing is started, the request stays as it is and
  // the screen finishes in this call.
  if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) != 0) {
    ctx.r3 = 1;
    return;
  }
  // The join request is tested first and wins when both flags are set. It clears the restart flag
  // and both search flags as the local network case does, and kAfterInvite as well. The bytes
  // change in the shared record itself, so this must precede the start call that receives it.
  if (RequestByte(base, lobby_request::kJoinRequest) != 0) {
    ClearRequestBytes(base, {lobby_request::kAfterInvite, lobby_request::kRestart, lobby_request::kSearchB, lobby_request::kSearchA});
  } else if (RequestByte(base, lobby_request::kLocalNetwork) != 0) {
    ClearRequestBytes(base, {lobby_request::kRestart, lobby_request::kSearchB, lobby_request::kSearchA});
  }
  rex::CallGuest(ctx, base, on::kOnlineLobbyStart, {scenes::addr::kLobbyRequest, scenes::addr::kLobbySessionHeader});
  SetManagerWord(base, screens::manager::kScreenStep, 1);
  ctx.r3 = 0;
}

// Three outcomes: a lobby that has ended asks for scene 3, a lobby in state 10 stops the sound
// stream and finishes the screen, and anything else keeps waiting.
void LobbyWaitUpdate(PPCContext& ctx, uint8_t* base) {
  // Tested before the state, so state 10 counts only for a live lobby. The answer stays 0 here
  // because the wait did not succeed; it is the scene request that leads away.
  if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) == 0) {
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScene, {3});
    ctx.r3 = 0;
    return;
  }
  if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyStateIs10) != 0) {
    rex::CallGuest(ctx, base, sound::addr::kSoundStreamStop, {0});
    ctx.r3 = 1;
    return;
  }
  ctx.r3 = 0;
}

// Needs at least three calls. The first adds the objects and asks for the machine restart, a later
// one sees the machine's menu ready and sets step 2, and the one after that answers 1.
void EntrantListEnter(PPCContext& ctx, uint8_t* base) {
  const int32_t state = ManagerWord(base, screens::manager::kScreenStep);
  ctx.r3 = 0;
  if (state == 1) {
    if (rex::CallGuestU8(ctx, base, scr::kMachineMenuReady) != 0) {
      // The machine is suspended only once it reports its menu ready, not in the call that asks
      // for the restart.
      Suspend(ctx, base);
      SetManagerWord(base, screens::manager::kScreenStep, 2);
    }
  } else if (state == 2) {
    ctx.r3 = 1;
  } else {
    rex::CallGuest(ctx, base, tl::kRegistryAddUnder, {scenes::addr::kEntrantListBackdrop, 0, scenes::addr::kEntrantListBackdropName});
    rex::CallGuest(ctx, base, tl::kRegistryAddChild, {scenes::addr::kEntrantListMenu, scenes::addr::kEntrantListMenuName});
    rex::CallGuest(ctx, base, scr::kMachineRestartUnlessMenu);
    SetManagerWord(base, screens::manager::kScreenStep, 1);
  }
}

// The tests run in order of precedence: user not ready, continue flag set, lobby not registered,
// connection lost. The first that holds finishes the screen; if none does, it stays open with
// answer 0. An unregistered lobby closes the list without asking for another scene.
void EntrantListUpdate(PPCContext& ctx, uint8_t* base) {
  if (!ActiveUserReady(ctx, base)) {
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScene, {0});
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScreen, {2});
  } else if (Load8(base, scenes::addr::kRaceContinueFlag) != 0) {
    // PostRaceUpdate sets the flag when another race follows. The list then signals ready and
    // closes by itself, without waiting for the player.
    rex::CallGuest(ctx, base, on::kOnlineLobbySignalReady);
  } else if (rex::CallGuestU8(ctx, base, scr::kOnlineLobbyIsRegistered) == 0) {
  } else if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyConnectionLost) != 0) {
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScene, {3});
  } else {
    ctx.r3 = 0;
    return;
  }
  // Shared by all finishing cases. This only requests the menu's end; PostRaceUpdate waits until
  // the registry no longer reports it alive.
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {scenes::addr::kEntrantListMenu});
  ctx.r3 = 1;
}

// The same first test as in PostRaceUpdate, without its checks of the lobby and the user. A zero
// byte means that another race may follow, hence the inversion.
void RaceContinuePredicate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = RequestByte(base, lobby_request::kNoFurtherRace) == 0 ? 1 : 0;
}

// Another race needs three things at once: the no-further-race byte clear, the lobby still active
// and the user eligible. If one fails, the front end goes to scene 3.
void PostRaceUpdate(PPCContext& ctx, uint8_t* base) {
  // Cleared on each call, the waiting ones included, so that an old decision cannot be read while
  // this one is still open.
  Store8(base, scenes::addr::kRaceContinueFlag, 0);
  // Decides nothing until the entrant list menu has left the registry, because the continuing path
  // may add that same object again.
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {scenes::addr::kEntrantListMenu}) != 0) {
    ctx.r3 = 0;
    return;
  }
  bool go_on = RequestByte(base, lobby_request::kNoFurtherRace) == 0;
  if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) != 0) {
    if (!go_on) rex::CallGuest(ctx, base, on::kOnlineLobbyLeave);
  } else {
    go_on = false;
  }
  // A race on the local network needs only a ready user; otherwise the user must also pass the
  // online check.
  const bool eligible = RequestByte(base, lobby_request::kLocalNetwork) != 0 ? ActiveUserReady(ctx, base)
                                                                  : rex::CallGuestU8(ctx, base, sv::kActiveUserOnlineReady) != 0;
  if (!eligible) {
    go_on = false;
    rex::CallGuest(ctx, base, on::kOnlineLobbyLeave);
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScene, {3});
  } else if (!go_on) {
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScene, {3});
  } else {
    rex::CallGuest(ctx, base, on::kMusicPlayTrack, {17, 0});
    // Continuing requests a screen but no scene, so the online scene's exit does not run and its
    // listener and assets stay in place.
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScreen, {20});
  }
  // Written last, because the lobby and user checks above can still turn go_on to false after the
  // request byte allowed it.
  Store8(base, scenes::addr::kRaceContinueFlag, go_on ? 1 : 0);
  ctx.r3 = 1;
}

// ---- The menu scene ----

// The word behind a pointer of the game image; an image without it leaves the pointer 0, which gives 0.
uint32_t WordBehind(uint8_t* base, uint32_t pointer_at) {
  const uint32_t pointer = rex::Load32(base, pointer_at);
  return pointer != 0 ? rex::Load32(base, pointer) : 0;
}

void MenuSceneEnter(PPCContext& ctx, uint8_t* base) {
  // If the online scene left with its lobby active, TitleReturnListener may still be subscribed on
  // the title channel. Settling first removes it before the menu's own listener joins the same
  // channel.
  SettleOwedOnlineCleanUp(ctx, base);
  rex::CallGuest(ctx, base, sh::kBroadcastSubscribe, {kTitleChannel, scenes::addr::kMenuTitleListener, 0, 0});
  rex::CallGuest(ctx, base, sh::kBroadcastSubscribe, {kJoinChannel, scenes::addr::kJoinRequestListener, 0, 0});
  // Sets the shared word from the text colour pointer; GlobalTask3154Exit sets it from the default
  // pointer instead.
  rex::CallGuest(ctx, base, graphics::addr::kSharedWordSet, {WordBehind(base, tl::kTextColourPointer)});
  ctx.r3 = 1;
}

void MenuSceneExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sh::kBroadcastUnsubscribe, {kTitleChannel, scenes::addr::kMenuTitleListener, 0});
  rex::CallGuest(ctx, base, sh::kBroadcastUnsubscribe, {kJoinChannel, scenes::addr::kJoinRequestListener, 0});
  // Scene 1 is requested on each exit, whatever led to it.
  rex::CallGuest(ctx, base, scr::kScreenManagerRequestScene, {1});
  ctx.r3 = 1;
}

// ---- Screens that run a global registry object ----

void GlobalTask3154Enter(PPCContext& ctx, uint8_t* base) {
  // The three callbacks follow one pattern: enter adds the object, update waits until it is gone,
  // exit requests its end. Since the update finishes only when the object has gone by itself, the
  // request in the exit matters when the screen is left early.
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {tl::kGameLoadTask, scenes::addr::kGlobalTask3154Name});
  ctx.r3 = 1;
}
void GlobalTask3154Update(PPCContext& ctx, uint8_t* base) {
  // Alive gives 0, keep waiting; gone gives 1, finished.
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {tl::kGameLoadTask}) != 0 ? 0 : 1;
}
void GlobalTask3154Exit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {tl::kGameLoadTask});
  rex::CallGuest(ctx, base, graphics::addr::kSharedWordSet, {WordBehind(base, tl::kSharedWordDefaultPointer)});
  ctx.r3 = 1;
}
void GlobalTask322CEnter(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {tl::kGlobalTask322C, scenes::addr::kGlobalTask322CName});
  ctx.r3 = 1;
}
void GlobalTask322CUpdate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {tl::kGlobalTask322C}) != 0 ? 0 : 1;
}
// Unlike GlobalTask3154Exit, this leaves the shared word alone.
void GlobalTask322CExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {tl::kGlobalTask322C});
  ctx.r3 = 1;
}

// ---- Title, user selection, profile load ----

uint32_t TitleComponent(uint8_t* base) { return rex::Load32(base, shared_store::addr::kPromptPointer); }

void TitleScreenEnter(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kOverlayPostKind7, {rex::Load32(base, scr::kOverlayPointer)});
  // The component's address is read from the shared store on each use, so the pointer must stay
  // the same from enter to exit for the exit to end the object added here.
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {TitleComponent(base), scenes::addr::kTitleComponentName});
  // 0xFFFFFFFF is -1 as a signed index, and TitleScreenUpdate takes a negative index as no user.
  // The loop then switches off all four user slots.
  rex::CallGuest(ctx, base, sv::kClaimActiveUser, {0xFFFFFFFFu});
  for (uint32_t user = 0; user < 4; ++user) rex::CallGuest(ctx, base, sv::kSetOtherUserEnabled, {user, 0});
  ctx.r3 = 1;
}

void TitleScreenUpdate(PPCContext& ctx, uint8_t* base) {
  // Posted on each update, before it is known whether someone has joined or pressed start.
  rex::CallGuest(ctx, base, shared_store::addr::kPendingValuePost, {TitleComponent(base), 3});
  int32_t user;
  // A pending join request goes before the pads: its front user is taken without a start press and
  // without the start sound. Only when none is pending are the pads searched, where a negative
  // result means that nobody pressed start.
  if (rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {0xFFFFFFFFu}) != 0) {
    user = int32_t(rex::CallGuestU32(ctx, base, sv::kJoinRequestFrontUser));
  } else {
    user = int32_t(rex::CallGuestU32(ctx, base, input::addr::kInputFindStartPad));
    if (user >= 0) rex::CallGuest(ctx, base, sound::addr::kSoundRequestByName, {0, scenes::addr::kStartSoundName});
  }
  if (user < 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sv::kClaimActiveUser, {uint32_t(user)});
  rex::CallGuest(ctx, base, input::addr::kInputBindPadsToPlayers, {0});
  ctx.r3 = 1;
}

void TitleScreenExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {TitleComponent(base)});
  ctx.r3 = 1;
}

void UserSelectEnter(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kOverlayPostKind1, {rex::Load32(base, scr::kOverlayPointer)});
  rex::CallGuest(ctx, base, sv::kProfileSetupStart);
  ctx.r3 = 1;
}

void UserSelectUpdate(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU8(ctx, base, sv::kProfileSetupIdle) == 0) {
    ctx.r3 = 0;
    return;
  }
  const int32_t user = int32_t(rex::CallGuestU32(ctx, base, sv::kActiveUserIndex));
  // Only a valid user who is not ready goes back to screen 2. A negative index skips the readiness
  // test and takes the normal path below, so playing on without an active user is allowed. Both
  // paths answer 1.
  if (user >= 0 && rex::CallGuestU8(ctx, base, sv::kIsUserReady, {uint32_t(user)}) == 0) {
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScreen, {2});
    ctx.r3 = 1;
    return;
  }
  rex::CallGuest(ctx, base, sv::kUpdateUserContexts, {0xFFFFFFFFu});
  // TitleScreenUpdate has bound the pads once already; they are bound again because the active
  // user may have changed during the profile setup.
  rex::CallGuest(ctx, base, input::addr::kInputBindPadsToPlayers, {0});
  rex::CallGuest(ctx, base, sh::kOptionsResetForActiveUser);
  rex::CallGuest(ctx, base, scr::kMainMenuReset);
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeEnterSix);
  ctx.r3 = 1;
}

void ProfileLoadEnter(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kOverlayPostKind1, {rex::Load32(base, scr::kOverlayPointer)});
  // Without a ready or active user no load is started. The update asks only whether the options
  // task is idle, not whether a load was requested, so it needs no separate case for this.
  if (rex::CallGuestU8(ctx, base, sv::kIsUserReadyOrActive, {0xFFFFFFFFu}) != 0) {
    rex::CallGuest(ctx, base, sh::kOptionsLoad, {0, 0, 0xFFFFFFFFu});
  }
  ctx.r3 = 1;
}

void ProfileLoadUpdate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) != 0 ? 1 : 0;
}

}  // namespace

// Ties each guest address to its host routine. The listeners are subscribed by these addresses, so
// an entry missing here would leave a subscription without its host code.
REX_GUEST_FUNCTION(scenes::addr::kTitleReturnListener, TitleReturnListener)
REX_GUEST_FUNCTION(scenes::addr::kMenuTitleListener, MenuTitleListener)
REX_GUEST_FUNCTION(scenes::addr::kJoinRequestListener, JoinRequestListener)
REX_GUEST_FUNCTION(scenes::addr::kOnlineSceneEnter, OnlineSceneEnter)
REX_GUEST_FUNCTION(scenes::addr::kOnlineSceneExit, OnlineSceneExit)
REX_GUEST_FUNCTION(scenes::addr::kLobbySetupEnter, LobbySetupEnter)
REX_GUEST_FUNCTION(scenes::addr::kLobbySetupUpdate, Finished)
REX_GUEST_FUNCTION(scenes::addr::kLobbyStartEnter, LobbyStartEnter)
REX_GUEST_FUNCTION(scenes::addr::kLobbyWaitUpdate, LobbyWaitUpdate)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListEnter, EntrantListEnter)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListUpdate, EntrantListUpdate)
REX_GUEST_FUNCTION(scenes::addr::kRaceContinuePredicate, RaceContinuePredicate)
REX_GUEST_FUNCTION(scenes::addr::kPostRaceUpdate, PostRaceUpdate)
REX_GUEST_FUNCTION(scenes::addr::kMenuSceneEnter, MenuSceneEnter)
REX_GUEST_FUNCTION(scenes::addr::kMenuSceneExit, MenuSceneExit)
REX_GUEST_FUNCTION(scenes::addr::kGlobalTask3154Enter, GlobalTask3154Enter)
REX_GUEST_FUNCTION(scenes::addr::kGlobalTask3154Update, GlobalTask3154Update)
REX_GUEST_FUNCTION(scenes::addr::kGlobalTask3154Exit, GlobalTask3154Exit)
REX_GUEST_FUNCTION(scenes::addr::kGlobalTask322CEnter, GlobalTask322CEnter)
REX_GUEST_FUNCTION(scenes::addr::kGlobalTask322CUpdate, GlobalTask322CUpdate)
REX_GUEST_FUNCTION(scenes::addr::kGlobalTask322CExit, GlobalTask322CExit)
REX_GUEST_FUNCTION(scenes::addr::kTitleScreenEnter, TitleScreenEnter)
REX_GUEST_FUNCTION(scenes::addr::kTitleScreenUpdate, TitleScreenUpdate)
REX_GUEST_FUNCTION(scenes::addr::kTitleScreenExit, TitleScreenExit)
REX_GUEST_FUNCTION(scenes::addr::kUserSelectEnter, UserSelectEnter)
REX_GUEST_FUNCTION(scenes::addr::kUserSelectUpdate, UserSelectUpdate)
REX_GUEST_FUNCTION(scenes::addr::kProfileLoadEnter, ProfileLoadEnter)
REX_GUEST_FUNCTION(scenes::addr::kProfileLoadUpdate, ProfileLoadUpdate)

}  // namespace game::scenes
