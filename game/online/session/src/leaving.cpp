// The mode handlers of creating and leaving a session: the create request in the lobby's role and
// its poll, which enters the host's room or the joining mode; the local user's place in the platform
// session; abandoning a session; and the teardown step that empties and deletes the session one
// frame at a time (remote members go once the lobby's timer has run out, then the local user leaves
// and the delete is started and polled), with the two handlers that run it until the lobby closes.
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::online {
namespace {

// The all-ones value stands for "none" in two fields below: the lobby's session handle and a
// member's local-user field, where it marks a remote member.
constexpr uint32_t kNoHandle = 0xFFFFFFFFu, kStateDeleting = 20;
constexpr uint32_t kFail = guest::kNetGenericFailure;
constexpr uint32_t kListenStart = 9, kListenBandwidth = 0x10000;
constexpr uint32_t kAbandonWait = 120;
constexpr uint32_t kUnwindLimit = 64;

// Skips from the sentinel's next link straight to that node's member data. There is no check for
// an empty list, so callers need at least one member in it.
uint32_t FirstMember(const uint8_t* base, uint32_t L) {
  return rex::Load32(base, L + lobby::kListSentinel + member_node::kNext) + member_node::kMember;
}

// Having no session counts as success and returns 0. The voice talker is registered only after the
// add succeeds, so a failed add returns its extended error with no talker left behind.
void LobbyJoinLocalUser(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), handle = rex::Load32(base, L + lobby::kSessionHandle);
  if (handle == kNoHandle) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t user = rex::Load32(base, L + lobby::kUserIndex), m = FirstMember(base, L);
  rex::GuestStackFrame frame(ctx, base, 32);
  // The two arrays share the 32-byte frame, with the flags starting 16 bytes in. Only the first
  // flag word is filled, 1 for a private slot and 0 for a public one.
  const uint32_t users = frame.Local(), flags = frame.Local(16);
  rex::Store32(base, users, user);
  rex::FillGuest(base, flags, 0, 16);
  rex::Store32(base, flags, rex::Load32(base, m + member::kPrivateSlot) != 0 ? 1 : 0);
  // One user index in the array: the count says one.
  if (rex::CallGuest(ctx, base, guest::kSessionRequestAddLocal, {handle, 1, users, flags, 0}) != 0) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  rex::CallGuest(ctx, base, addr::kVoiceLocalTalkerAdd, {L + lobby::kVoiceObject, user});
  ctx.r3 = 0;
}

void LobbyLeaveLocalUser(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), handle = rex::Load32(base, L + lobby::kSessionHandle);
  if (handle == kNoHandle) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 16);
  rex::Store32(base, frame.Local(), rex::Load32(base, L + lobby::kUserIndex));
  ctx.r3 = rex::CallGuest(ctx, base, guest::kSessionRequestRemoveLocal, {handle, 1, frame.Local(), 0}) != 0
               ? rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0})
               : 0;
}

// The local user leaves before the delete is started. Both results are dropped; the next teardown
// step judges progress by the state word instead.
void LeaveAndDelete(PPCContext& ctx, uint8_t* base, uint32_t L) {
  rex::CallGuest(ctx, base, addr::kLobbyLeaveLocalUser, {L});
  rex::CallGuest(ctx, base, addr::kLobbyDeleteSession, {L});
}

// Meant to be called repeatedly: it returns 1 only when the state is kStateDeleting and the delete
// poll answers 0. Every other path returns 0, including the one that has just started the delete.
void LobbyTeardownStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::Load32(base, L + lobby::kStateWord) == kStateDeleting) {
    ctx.r3 = rex::CallGuest(ctx, base, addr::kLobbyDeletePoll, {L}) == 0 ? 1 : 0;
    return;
  }
  const uint32_t count = rex::Load32(base, L + lobby::kListCount);
  // A lobby of one skips the wait. With three members and the timer at 120 nothing happens; once
  // it reads 0, the remote members are removed and the delete is started in the same call.
  if (count != 1 && rex::Load32(base, L + lobby::kTimer) != 0) {
    ctx.r3 = 0;
    return;
  }
  if (count > 1) {
    const uint32_t sentinel = L + lobby::kListSentinel;
    uint32_t node = rex::Load32(base, sentinel + member_node::kNext);
    // The guard ends the walk even if the links never lead back to the sentinel.
    for (uint32_t guard = 0; node != sentinel && guard < lobby::kMaxMembers + 1; ++guard) {
      const uint32_t m = node + member_node::kMember;
      if (rex::Load32(base, m + member::kLocalUser) != kNoHandle) {
        node = rex::Load32(base, node + member_node::kNext);
        continue;
      }
      // The member data lies inside the node, so the session removal must come before the erase.
      // The erase returns the address of a word holding the node to continue from; the old node is
      // not read again.
      rex::CallGuest(ctx, base, addr::kLobbySessionRemoveRemote, {L, m});
      rex::GuestStackFrame frame(ctx, base, 4);
      node = rex::Load32(base, uint32_t(rex::CallGuest(ctx, base, addr::kMemberListErase,
                                                        {frame.Local(), L + lobby::kPool, node})));
    }
  }
  LeaveAndDelete(ctx, base, L);
  ctx.r3 = 0;
}

bool Pending(uint8_t* base, uint32_t L) { return request_block::Pending(base, L + lobby::kRequestA); }
// Clearing the flag makes a second call do nothing, so both the create poll and the abandon
// handler can call this without releasing the result twice.
void ReleaseProbe(PPCContext& ctx, uint8_t* base, uint32_t L) {
  if (rex::Load32(base, L + lobby::kProbeRunning) == 0) return;
  rex::CallGuest(ctx, base, guest::kNetXNetQosRelease, {rex::Load32(base, L + lobby::kProbeResult)});
  rex::Store32(base, L + lobby::kProbeRunning, 0);
}

// The host flag is read at the time of the call. Choose in browse.cpp clears it before entering
// kModeCreate, so joining a picked session passes role 0.
void LobbyCreateSessionAsRole(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  ctx.r3 = rex::CallGuest(ctx, base, addr::kLobbyCreateSession, {L, rex::Load32(base, L + lobby::kHostFlag)});
}

// A return of 0 can mean still pending or finished with result 0; what marks completion is the
// mode pushed at the end.
void LobbyCreatePoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  ctx.r3 = 0;
  if (Pending(base, L)) return;
  ReleaseProbe(ctx, base, L);
  const uint32_t r = uint32_t(rex::CallGuest(ctx, base, guest::kOverlappedExtendedError, {L + lobby::kRequestA}));
  // Results are judged by sign: 0x80000000 and above are failures, returned without entering
  // another mode.
  if (int32_t(r) < 0) {
    ctx.r3 = r;
    return;
  }
  const bool host = rex::Load32(base, L + lobby::kHostFlag) != 0;
  if (host) {
    if (rex::CallGuest(ctx, base, guest::kNetXNetQosListen, {L + lobby::kSessionInfo, 0, 0, kListenBandwidth, kListenStart}) == 0)
      rex::Store32(base, L + lobby::kListenFlag, 1);
    // This tests the stored flag rather than the listen call's result, so a flag that is already
    // set also lets the host continue.
    if (rex::Load32(base, L + lobby::kListenFlag) == 0) {
      ctx.r3 = kFail;
      return;
    }
  }
  rex::CallGuest(ctx, base, addr::kSessionModePush, {L, host ? kModeHostRoom : kModeJoin});
  ctx.r3 = r;
}

// Only begins the departure: it stops outstanding work and arms the timer, while LobbyTeardownStep
// deletes the session over later calls.
void LobbyAbandonSession(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  const uint32_t user = uint32_t(rex::CallGuest(ctx, base, services::addr::kActiveUserIndex));
  const uint32_t ready = uint32_t(rex::CallGuest(ctx, base, services::addr::kIsUserReady, {user})) & 0xFF;
  // A ready value of 0 clears the quiet flag at once, 1 does so only if the online check fails,
  // and any other value skips that check. With the flag cleared, the leave event below is raised.
  if (ready == 0 || (ready == 1 && (rex::CallGuest(ctx, base, services::addr::kActiveUserOnlineReady) & 0xFF) == 0))
    rex::Store8(base, L + lobby::kQuietLeave, 0);
  if (rex::Load8(base, L + lobby::kQuietLeave) == 0) rex::CallVirtual(ctx, base, L, lobby::kEventLeaveShown);
  if (Pending(base, L)) {
    // Cancel first, then zero: the cancel call is given this very block, and wiping it beforehand
    // would destroy the request's state.
    rex::CallGuest(ctx, base, guest::kCancelAsyncRequest, {L + lobby::kRequestA});
    rex::FillGuest(base, L + lobby::kRequestA, 0, request_block::kSize);
  }
  ReleaseProbe(ctx, base, L);
  if (rex::Load32(base, L + lobby::kSessionHandle) != kNoHandle) {
    rex::CallGuest(ctx, base, addr::kLobbyDropRemoteMembers, {L});
    // Holds back LobbyTeardownStep while the timer is nonzero, unless exactly one member is left.
    rex::Store32(base, L + lobby::kTimer, kAbandonWait);
  }
  ctx.r3 = 0;
}

// Passes two gates in order: the session must be gone, then the leave must be confirmed unless it
// is quiet. It returns 0 on every path, so kClosing is what tells that it has finished.
void LobbyFinishLeave(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  ctx.r3 = 0;
  if (rex::Load32(base, L + lobby::kSessionHandle) != kNoHandle && rex::Load32(base, L + lobby::kStateWord) != 0) {
    // The step's result is not used; the next call reads the handle and state word again.
    rex::CallGuest(ctx, base, addr::kLobbyTeardownStep, {L});
    ctx.r3 = 0;
    return;
  }
  if (rex::Load8(base, L + lobby::kQuietLeave) == 0 &&
      (rex::CallVirtual(ctx, base, L, lobby::kEventLeaveConfirmed) & 0xFF) == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::FillGuest(base, L + lobby::kErrorText, 0, 2 * lobby::kErrorTextChars);
  rex::Store32(base, L + lobby::kNoticeCode, 0);
  rex::Store8(base, L + lobby::kQuietLeave, 0);
  rex::CallVirtual(ctx, base, L, lobby::kEventModeReset);
  rex::Store8(base, L + lobby::kClosing, 1);
  ctx.r3 = 0;
}

// Waits for the teardown to report 1, then pops modes until kModeBase is on top. With two modes
// above the base, two switches are made and the third pass stops.
void LobbyUnwindModes(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::CallGuest(ctx, base, addr::kLobbyTeardownStep, {L}) == 0) {
    ctx.r3 = 0;
    return;
  }
  // Each switch leaves one mode. A re-entered mode may push another (the begin pushes the error
  // mode while a notice stands), so the walk is bounded.
  for (uint32_t guard = 0; guard < kUnwindLimit; ++guard) {
    // Built anew on each pass because the switch changes the stack. The size check must precede
    // the top lookup, since size minus one would wrap on an empty stack.
    guest::GuestDeque modes(ctx, base, L + lobby::kModeStack, 4);
    if (modes.size() == 0) break;
    if (rex::Load32(base, modes.At(modes.size() - 1)) == kModeBase) break;
    rex::CallGuest(ctx, base, addr::kSessionModeSwitch, {L, kModeReturn});
    // Closing is set only when a switch here empties the stack; stopping at kModeBase leaves it
    // unchanged.
    if (guest::GuestDeque(ctx, base, L + lobby::kModeStack, 4).size() == 0) {
      rex::Store8(base, L + lobby::kClosing, 1);
      break;
    }
  }
  ctx.r3 = 0;
}

}  // namespace

// Registration ties each handler to its guest address. Calls made through CallGuest, such as those
// to the teardown step above, arrive this way, with the lobby in r3 and the result returned there.
REX_GUEST_FUNCTION(addr::kLobbyCreateSessionAsRole, LobbyCreateSessionAsRole)
REX_GUEST_FUNCTION(addr::kLobbyCreatePoll, LobbyCreatePoll)
REX_GUEST_FUNCTION(addr::kLobbyAbandonSession, LobbyAbandonSession)
REX_GUEST_FUNCTION(addr::kLobbyFinishLeave, LobbyFinishLeave)
REX_GUEST_FUNCTION(addr::kLobbyUnwindModes, LobbyUnwindModes)
REX_GUEST_FUNCTION(addr::kLobbyJoinLocalUser, LobbyJoinLocalUser)
REX_GUEST_FUNCTION(addr::kLobbyLeaveLocalUser, LobbyLeaveLocalUser)
REX_GUEST_FUNCTION(addr::kLobbyTeardownStep, LobbyTeardownStep)

}  // namespace game::online
