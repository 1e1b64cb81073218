// The online lobby's view taken down: its six transitions reset, its held display objects queued for
// destruction and the child it registered for its view asked to end. Safe to call again and again:
// cleared fields are skipped, idle transitions stay idle.
#include "game/assets/addresses.h"
#include "game/hud/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/shell/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::hud {
namespace {

constexpr uint32_t kDisplayIds = 8;

void LobbyViewReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t lobby = uint32_t(ctx.r3);
  for (uint32_t t = 0; t < online::lobby::kTransitionCount; ++t) {
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionReset, {lobby + online::lobby::kTransitions + online::lobby::kTransitionSize * t});
  }
  rex::CallGuest(ctx, base, shell::addr::kIdHandleRelease, {lobby + online::lobby::kWaitIcon});
  if (const uint32_t child = rex::Load32(base, lobby + online::lobby::kChildView)) {
    // A child that refuses ends with its parent or by itself; the lobby lets go of it either way.
    rex::CallGuest(ctx, base, top_level::addr::kRegistryRequestEnd, {child});
    rex::Store32(base, lobby + online::lobby::kChildView, 0);
  }
  for (uint32_t k = 0; k < kDisplayIds; ++k) {
    const uint32_t at = lobby + online::lobby::kTalkIndicators + 4 * k;
    if (const uint32_t id = rex::Load32(base, at)) {
      rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
      rex::Store32(base, at, 0);
    }
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyViewReset, LobbyViewReset)

}  // namespace game::hud
