// The screen manager's accessor (no manager yet: 0), before this subsystem is built.
#include "game/screens/addresses.h"
#include "guest/standin.h"

namespace game::screens {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kScreenManagerGet, ScreenManagerGet, 0)

// No scene is current yet: never scene 1.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kScreenManagerSceneIsOne, ScreenManagerSceneIsOne, 0)

GUEST_NEIGHBOUR_STANDIN(addr::kNetMessageBaseInit, NetMessageBaseInit)

}  // namespace
}  // namespace game::screens
