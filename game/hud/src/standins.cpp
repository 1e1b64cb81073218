// The screens' job query, reached before this subsystem is built: not alive.
#include "game/hud/addresses.h"
#include "guest/standin.h"

namespace game::hud {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kScreenJobAlive, ScreenJobAlive, 0)

}  // namespace
}  // namespace game::hud
