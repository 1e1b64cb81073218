// Whether the local players may communicate with a remote player: every signed-in user's
// privileges, the friendship with the lobby's user, and that user's block list.
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

constexpr uint32_t kPrivilegeAnybody = 252, kPrivilegeFriends = 251;

bool MayCommunicate(PPCContext& ctx, uint8_t* base, uint32_t L, uint64_t player) {
  const uint32_t signed_in = rex::Load32(base, services::addr::kSigninState + services::signin_state::kSignedInMask);
  const uint32_t user = rex::Load32(base, L + lobby::kUserIndex);
  bool all_open = true, all_friends = true;
  for (uint32_t u = 0; u < 4; ++u) {
    if ((signed_in >> u & 1) == 0) continue;
    if (rex::CallGuest(ctx, base, services::addr::kUserHasPrivilege, {u, kPrivilegeAnybody}) != 0) continue;
    all_open = false;
    if (rex::CallGuest(ctx, base, services::addr::kUserHasPrivilege, {u, kPrivilegeFriends}) == 0) all_friends = false;
  }
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t ids = frame.Local(), answer = ids + 8;
  if (!all_open) {
    if (!all_friends) return false;
    rex::Store64(base, ids, player);
    rex::Store32(base, answer, 0);
    if (uint32_t(rex::CallGuest(ctx, base, guest::kXamUserAreUsersFriends, {user, ids, 1, answer, 0})) != 0 ||
        rex::Load32(base, answer) == 0)
      return false;
  }
  rex::Store32(base, answer, 0);
  return uint32_t(rex::CallGuest(ctx, base, guest::kUserRemoteBlockedQuery, {user, player, answer})) == 0 &&
         rex::Load32(base, answer) == 0;
}

// MayCommunicateWith (r3 = lobby, r4 = player id) -> r3 = 1 allowed, else 0
void MayCommunicateWith(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = MayCommunicate(ctx, base, uint32_t(ctx.r3), ctx.r4) ? 1 : 0;
}

// MayTalkToMember (r3 = lobby, r4 = a member's player block or 0) -> r3 = 1 allowed, else 0
void MayTalkToMember(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), block = uint32_t(ctx.r4);
  bool allowed = block != 0 && MayCommunicate(ctx, base, L, rex::Load64(base, block + (member::kPlayerId - member::kKey)));
  const int32_t state = int32_t(rex::Load32(base, L + lobby::kStateWord));
  if (state <= 3 || (state == 4 && rex::Load8(base, L + lobby::kPlayModeByte) != 0)) allowed = false;
  ctx.r3 = allowed ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMayCommunicateWith, MayCommunicateWith)
REX_GUEST_FUNCTION(addr::kMayTalkToMember, MayTalkToMember)

}  // namespace game::online
