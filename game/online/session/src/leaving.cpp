// The local user's place in the platform session, and the teardown step that empties and deletes
// the session one frame at a time: remote members go once the lobby's timer has run out, then the
// local user leaves and the delete is started and polled.
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::online {
namespace {

constexpr uint32_t kNoHandle = 0xFFFFFFFFu, kStateDeleting = 20;

uint32_t FirstMember(const uint8_t* base, uint32_t L) {
  return rex::Load32(base, L + lobby::kListSentinel + member_node::kNext) + member_node::kMember;
}
uint32_t LastError(PPCContext& ctx, uint8_t* base) {
  return uint32_t(rex::CallGuest(ctx, base, guest::kOverlappedExtendedError, {0}));
}

void LobbyJoinLocalUser(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), handle = rex::Load32(base, L + lobby::kSessionHandle);
  if (handle == kNoHandle) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t user = rex::Load32(base, L + lobby::kUserIndex), m = FirstMember(base, L);
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t users = frame.Local(), flags = frame.Local(16);
  rex::Store32(base, users, user);
  rex::FillGuest(base, flags, 0, 16);
  rex::Store32(base, flags, rex::Load32(base, m + member::kPrivateSlot) != 0 ? 1 : 0);
  // One user index in the array: the count says one.
  if (rex::CallGuest(ctx, base, guest::kSessionRequestAddLocal, {handle, 1, users, flags, 0}) != 0) {
    ctx.r3 = LastError(ctx, base);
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
               ? LastError(ctx, base)
               : 0;
}

void LeaveAndDelete(PPCContext& ctx, uint8_t* base, uint32_t L) {
  rex::CallGuest(ctx, base, addr::kLobbyLeaveLocalUser, {L});
  rex::CallGuest(ctx, base, addr::kLobbyDeleteSession, {L});
}

void LobbyTeardownStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::Load32(base, L + lobby::kStateWord) == kStateDeleting) {
    ctx.r3 = rex::CallGuest(ctx, base, addr::kLobbyDeletePoll, {L}) == 0 ? 1 : 0;
    return;
  }
  const uint32_t count = rex::Load32(base, L + lobby::kListCount);
  if (count != 1 && rex::Load32(base, L + lobby::kTimer) != 0) {
    ctx.r3 = 0;
    return;
  }
  if (count > 1) {
    const uint32_t sentinel = L + lobby::kListSentinel;
    uint32_t node = rex::Load32(base, sentinel + member_node::kNext);
    for (uint32_t guard = 0; node != sentinel && guard < lobby::kMaxMembers + 1; ++guard) {
      const uint32_t m = node + member_node::kMember;
      if (rex::Load32(base, m + member::kLocalUser) != kNoHandle) {
        node = rex::Load32(base, node + member_node::kNext);
        continue;
      }
      rex::CallGuest(ctx, base, addr::kLobbySessionRemoveRemote, {L, m});
      node = uint32_t(rex::CallGuest(ctx, base, addr::kMemberListErase, {L, node}));
    }
  }
  LeaveAndDelete(ctx, base, L);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyJoinLocalUser, LobbyJoinLocalUser)
REX_GUEST_FUNCTION(addr::kLobbyLeaveLocalUser, LobbyLeaveLocalUser)
REX_GUEST_FUNCTION(addr::kLobbyTeardownStep, LobbyTeardownStep)

}  // namespace game::online
