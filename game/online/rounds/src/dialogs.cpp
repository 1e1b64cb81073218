// The lobby's two dialogs and its six panels: the notice that says why a session ended, the yes/no
// question about leaving or a waiting join request, and the show, hide and close-all operations of
// the room panel, status panel, session browser, start banner, browser title and message box.
#include "game/assets/addresses.h"
#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rounds_internal.h"

namespace game::online {
namespace {

using rounds::ChildOutcome, rounds::SettleChildView;
// These handlers take the lobby's guest address in r3, answer in r3 and keep their state in guest
// memory. The notice runs through enter, update and exit on kDialogA. The question uses kDialogB,
// and kChildView holds its address while it is open, which tells LobbyConfirmUpdate to wait for an
// answer instead of polling input. The panels are numbered transitions: a show operation starts
// its panel when that is idle, and LobbyCloseAll works on all of them together and ends the child
// view too.
constexpr uint32_t kAnyUser = 0xFFFFFFFFu;
constexpr int32_t kJoinGraceFrames = 180;
// Transition numbers: 0 and 5 are shown together for the room, 2 and 4 together for the browser,
// and 1 is the status panel. Number 3 is never shown here, just hidden along with the room or by
// LobbyCloseAll.
constexpr uint32_t kT0 = 0, kT1 = 1, kT2 = 2, kT3 = 3, kT4 = 4, kT5 = 5;
// Text ids of the notice and of the confirmation question.
constexpr uint32_t kTextGeneric = 681, kTextNotOnline = 668, kTextLost = 667, kTextHostLeft = 676,
                   kTextRefused = 677, kTextTimedOut = 673, kTextEnded = 672, kTextCancelled = 679,
                   kTextDropped = 678;
constexpr uint32_t kTextLeave = 683, kTextJoinOwn = 685, kTextJoinOther = 686;

uint32_t T(uint32_t L, uint32_t i) { return L + lobby::Transition(i); }
// Sets the draw order before the transition starts; param is that order and kind is passed on to
// the show call.
void Show(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t i, uint32_t param, uint32_t kind) {
  rex::CallGuest(ctx, base, sh::kUiTransitionSetDrawOrder, {T(L, i), param});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {T(L, i), kind});
}
// Clearing the field makes a repeated call do nothing and lets LobbyConfirmUpdate poll input
// again.
void EndChildView(PPCContext& ctx, uint8_t* base, uint32_t L) {
  if (const uint32_t child = rex::Load32(base, L + lobby::kChildView); child != 0) {
    rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {child});
    rex::Store32(base, L + lobby::kChildView, 0);
  }
}

// Picks the text id by precedence: a missing link or user state outranks the notice code, so the
// code counts only once those checks pass.
uint32_t NoticeText(PPCContext& ctx, uint8_t* base, uint32_t L) {
  const uint32_t code = rex::Load32(base, L + lobby::kNoticeCode);
  // On the lobby's own transport the online user checks are skipped. With the link down the text
  // is kTextEnded whatever the code; with it up, 7 and 1 have texts of their own.
  if (rex::Load8(base, L + lobby::kOwnTransport) != 0) {
    if (rex::CallGuestU8(ctx, base, sv::kNetworkLinkUp) == 0) return kTextEnded;
    return code == 7 ? kTextLost : code == 1 ? kTextHostLeft : kTextEnded;
  }
  const uint32_t user = uint32_t(rex::CallGuest(ctx, base, sv::kActiveUserIndex));
  if (rex::CallGuestU8(ctx, base, sv::kIsUserReady, {user}) == 0) return kTextGeneric;
  if (rex::CallGuestU8(ctx, base, sv::kActiveUserOnlineReady) == 0) return kTextNotOnline;
  // A quick match gets the plain "lost" text for codes 1 and 2: code 1 gives 667 in a quick match
  // and 676 otherwise.
  const bool quick = rex::Load8(base, L + lobby::kQuickMatch) != 0;
  switch (code) {
    case 1: return quick ? kTextLost : kTextHostLeft;
    case 2: return quick ? kTextLost : kTextRefused;
    // Both codes depend on whether the local player has a slot: 673 with one, 681 without.
    case 3: case 4: return rex::CallGuestU8(ctx, base, addr::kOnlineLobbyLocalHasSlot, {L}) != 0 ? kTextTimedOut : kTextGeneric;
    case 5: return kTextEnded;
    case 7: return kTextLost;
    case 8: return rex::Load8(base, L + lobby::kPlayModeByte) != 0 ? kTextEnded : kTextCancelled;
    case 9: return kTextDropped;
    default: return kTextGeneric;  // 0, 6 and codes past 9
  }
}

// LobbyNoticeEnter (r3 = lobby) -> 0: the notice mode's entry puts up the notice dialog, answered
// by player 0 only; a join request already waiting gives it 180 frames.
void LobbyNoticeEnter(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), dialog = L + lobby::kDialogA;
  const uint32_t id = NoticeText(ctx, base, L);
  // Ends an open leave question, so it does not stay up beside the notice.
  EndChildView(ctx, base, L);
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {dialog, addr::kNoticeDialogName});
  // The text and the player mode are set after the init call, which prepares the dialog's fields.
  rex::Store32(base, dialog + shell::result_task::kMessageText, uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {id})));
  rex::Store32(base, dialog + shell::result_task::kPlayerMode, 0);
  rex::CallGuest(ctx, base, input::addr::kInputBindPadsToPlayers, {0});
  rex::Store32(
      base, L + lobby::kJoinCountdown,
      rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {kAnyUser}) != 0 ? uint32_t(kJoinGraceFrames) : 0);
  ctx.r3 = 0;
}

// LobbyNoticeUpdate (r3 = lobby) -> 1 once the notice was answered, or ended for a join request
void LobbyNoticeUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), dialog = L + lobby::kDialogA;
  if (rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {kAnyUser}) != 0) {
    // Counts down only on updates that find a request waiting. With 180 set on entry, the 180th
    // such update reaches 0 and ends the notice. A request that arrives later finds 0, gets -1 and
    // ends it on its first update, which is why the value is compared as signed.
    const int32_t left = int32_t(uint32_t(rex::Load32(base, L + lobby::kJoinCountdown) - 1));
    rex::Store32(base, L + lobby::kJoinCountdown, uint32_t(left));
    if (left <= 0) {
      rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {dialog});
      ctx.r3 = 1;
      return;
    }
  }
  // A result of -1 means there is no answer yet; any other result finishes the notice.
  ctx.r3 = int32_t(uint32_t(rex::CallGuest(ctx, base, sh::kResultTaskGetResult, {dialog}))) != -1 ? 1 : 0;
}

void LobbyNoticeExit(PPCContext& ctx, uint8_t* base) {
  // An answer makes LobbyNoticeUpdate return 1 without ending the dialog, so the end is requested
  // on the way out.
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {uint32_t(ctx.r3) + lobby::kDialogA});
  ctx.r3 = 0;
}

// LobbyConfirmShow (r3 = lobby): the leave question, or the join request's when one waits, with
// "no" preselected; a dialog the registry refuses leaves everything as it was.
void LobbyConfirmShow(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), dialog = L + lobby::kDialogB;
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
  // When the registry refuses, kChildView stays 0 and LobbyConfirmUpdate can try again on a later
  // frame.
  if (rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {dialog, addr::kConfirmDialogName}) != 0) {
    uint32_t id = kTextLeave;
    // Asks first for any user, then for the active one: a request for the active user gives 685,
    // one for somebody else 686, and none keeps 683.
    if (rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {kAnyUser}) != 0) {
      const uint32_t user = uint32_t(rex::CallGuest(ctx, base, sv::kActiveUserIndex));
      id = rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {user}) != 0 ? kTextJoinOwn : kTextJoinOther;
    }
    rex::Store32(base, dialog + shell::result_task::kMessageText, uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {id})));
    rex::CallGuest(ctx, base, sh::kResultTaskAskChoice, {dialog, 1});
    // From here on LobbyConfirmUpdate waits for this dialog and no longer polls input.
    rex::Store32(base, L + lobby::kChildView, dialog);
    rex::Store32(base, dialog + shell::result_task::kPlayerMode, 0);
  }
  ctx.r3 = 0;
}

// LobbyBackLeaves (r3 = lobby) -> 1 when back was pressed: the player leaves the browser
void LobbyBackLeaves(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Tests the back button alone; a waiting join request does not count here, unlike in
  // LobbyConfirmUpdate.
  if (rex::CallGuestU8(ctx, base, addr::kInputBackPressed) == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, input::addr::kUiSoundCancel);
  rex::Store32(base, L + lobby::kViewRequest, 1);
  ctx.r3 = 1;
}

// LobbyConfirmUpdate (r3 = lobby) -> 1 to leave: waits for the confirmation dialog's answer, or
// puts it up when back is pressed or a join request arrives (in play mode it leaves at once).
void LobbyConfirmUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // While the dialog is open its outcome decides, and anything but kLeave keeps the player in the
  // lobby for this frame.
  if (rex::Load32(base, L + lobby::kChildView) != 0) {
    ctx.r3 = SettleChildView(ctx, base, L, true) == ChildOutcome::kLeave ? 1 : 0;
    return;
  }
  // This check answers 0 once the room's start is latched, so neither back nor a join request
  // opens the question then.
  if (rex::CallGuestU8(ctx, base, addr::kInputBackOrJoinUnlessStarting, {L}) == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, input::addr::kUiSoundCancel);
  // Play mode leaves without a question, through the same view request that LobbyBackLeaves makes.
  if (rex::Load8(base, L + lobby::kPlayModeByte) != 0) {
    rex::Store32(base, L + lobby::kViewRequest, 1);
    ctx.r3 = 1;
    return;
  }
  rex::CallGuest(ctx, base, addr::kLobbyConfirmShow, {L});
  ctx.r3 = 0;
}

void LobbyStatusShow(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // The idle test lets callers repeat this each frame without restarting a panel that is already
  // up.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {T(L, kT1)}) != 0) Show(ctx, base, L, kT1, 14, 47);
  ctx.r3 = 0;
}
void LobbyStatusHide(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {T(uint32_t(ctx.r3), kT1)});
  ctx.r3 = 0;
}
void LobbyBrowserShow(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Transition 2 stands for the pair: 4 is shown and hidden along with it, so one idle test is
  // enough.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {T(L, kT2)}) != 0) {
    Show(ctx, base, L, kT2, 10, 43);
    Show(ctx, base, L, kT4, 10, 19);
  }
  ctx.r3 = 0;
}
void LobbyBrowserHide(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Skips the hide calls when the browser is already idle.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {T(L, kT2)}) == 0) {
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {T(L, kT2)});
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {T(L, kT4)});
  }
  ctx.r3 = 0;
}
void LobbyRoomPanelsShow(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {T(L, kT0)}) != 0) {
    Show(ctx, base, L, kT0, 10, 44);
    Show(ctx, base, L, kT5, 10, 9);
  }
  ctx.r3 = 0;
}
// LobbyRoomPanelsHide (r3 = lobby): the room stays up while the slot list goes out (state 5).
void LobbyRoomPanelsHide(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // The start toggle is cleared even when the panels stay up because of state 5.
  rex::Store32(base, L + lobby::kStartToggle, 0);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {T(L, kT0)}) == 0 &&
      int32_t(rex::Load32(base, L + lobby::kStateWord)) != 5) {
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {T(L, kT0)});
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {T(L, kT5)});
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {T(L, kT3)});
  }
  ctx.r3 = 0;
}
void LobbyPanelsIdle(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Answers 1 when the status, browser and room transitions are all idle. Numbers 4 and 5 are not
  // asked about, since they are shown together with 2 and 0.
  ctx.r3 = rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {T(L, kT1)}) != 0 &&
                   rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {T(L, kT2)}) != 0 &&
                   rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {T(L, kT0)}) != 0
               ? 1
               : 0;
}

// LobbyCloseAll (r3 = lobby, r4 = keep the message box: the round set-up went out)
void LobbyCloseAll(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), keep = uint32_t(ctx.r4);
  // Number 5 is left out because the keep argument decides what happens to it below.
  for (uint32_t i : {kT1, kT2, kT0, kT3, kT4}) rex::CallGuest(ctx, base, sh::kUiTransitionHide, {T(L, i)});
  for (uint32_t i = 0; i < lobby::kMaxMembers; ++i) {
    const uint32_t holder = L + lobby::kTalkIndicators + 4 * i;
    // Each member slot may hold the id of a talk indicator. Zeroing the slot after queueing the
    // destruction keeps a second call from queueing the same id again.
    if (const uint32_t id = rex::Load32(base, holder); id != 0) {
      rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
      rex::Store32(base, holder, 0);
    }
  }
  if (keep != 0) {
    rex::Store8(base, L + lobby::kJoinPromptEnable, 0);
    // Keeping the message box means making it invisible without hiding its transition; the join
    // prompt is switched off with it.
    rex::CallGuest(ctx, base, sh::kUiTransitionSetVisible, {T(L, kT5), 0});
  } else {
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {T(L, kT5)});
  }
  EndChildView(ctx, base, L);
  ctx.r3 = 0;
}

}  // namespace

// Binds each handler to its guest address. LobbyConfirmUpdate reaches LobbyConfirmShow through
// such an address, not by a direct call.
REX_GUEST_FUNCTION(addr::kLobbyNoticeEnter, LobbyNoticeEnter)
REX_GUEST_FUNCTION(addr::kLobbyNoticeUpdate, LobbyNoticeUpdate)
REX_GUEST_FUNCTION(addr::kLobbyNoticeExit, LobbyNoticeExit)
REX_GUEST_FUNCTION(addr::kLobbyConfirmShow, LobbyConfirmShow)
REX_GUEST_FUNCTION(addr::kLobbyBackLeaves, LobbyBackLeaves)
REX_GUEST_FUNCTION(addr::kLobbyConfirmUpdate, LobbyConfirmUpdate)
REX_GUEST_FUNCTION(addr::kLobbyStatusShow, LobbyStatusShow)
REX_GUEST_FUNCTION(addr::kLobbyStatusHide, LobbyStatusHide)
REX_GUEST_FUNCTION(addr::kLobbyBrowserShow, LobbyBrowserShow)
REX_GUEST_FUNCTION(addr::kLobbyBrowserHide, LobbyBrowserHide)
REX_GUEST_FUNCTION(addr::kLobbyRoomPanelsShow, LobbyRoomPanelsShow)
REX_GUEST_FUNCTION(addr::kLobbyRoomPanelsHide, LobbyRoomPanelsHide)
REX_GUEST_FUNCTION(addr::kLobbyPanelsIdle, LobbyPanelsIdle)
REX_GUEST_FUNCTION(addr::kLobbyCloseAll, LobbyCloseAll)

}  // namespace game::online
