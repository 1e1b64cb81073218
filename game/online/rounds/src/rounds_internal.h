#pragma once
// What the rounds' routines share: calls whose answer is a byte flag, and what the room does with
// a child view once it has left the registry.

#include <cstdint>
#include <initializer_list>

#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::online::rounds {

// The lobby's child view, asked each frame: still registered (wait), the confirmation dialog's
// "yes" (view request 1, leave), or gone (its "no" drops a join request, always or only while one
// waits). The slot is cleared once the view has left.
enum class ChildOutcome { kWaiting, kLeave, kGone };
inline ChildOutcome SettleChildView(PPCContext& ctx, uint8_t* base, uint32_t L, bool pop_only_when_pending) {
  const uint32_t child = rex::Load32(base, L + lobby::kChildView);
  if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {child}) != 0) return ChildOutcome::kWaiting;
  if (child == L + lobby::kDialogB) {
    if (uint32_t(rex::CallGuest(ctx, base, shell::addr::kResultTaskGetResult, {child})) == 0) {
      rex::Store32(base, L + lobby::kViewRequest, 1);
      rex::Store32(base, L + lobby::kChildView, 0);
      return ChildOutcome::kLeave;
    }
    if (!pop_only_when_pending || rex::CallGuestU8(ctx, base, services::addr::kJoinRequestPendingFor, {0xFFFFFFFFu}) != 0)
      rex::CallGuest(ctx, base, services::addr::kJoinRequestPop);
  }
  rex::Store32(base, L + lobby::kChildView, 0);
  return ChildOutcome::kGone;
}

}  // namespace game::online::rounds
