// Routines of this subsystem that are not built yet, reached by their neighbours: each says so once
// and answers neutrally. The screens' job query: not alive.
#include "game/hud/addresses.h"
#include "game/shell/addresses.h"
#include "guest/standin.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::hud {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kScreenJobAlive, ScreenJobAlive, 0)

// No result table to write.
GUEST_NEIGHBOUR_STANDIN(addr::kModeStoreResult, ModeStoreResult)

}  // namespace
}  // namespace game::hud
