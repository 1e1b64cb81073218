// The screen manager's accessor, reached before this subsystem is built: no manager yet (0).
#include "game/screens/addresses.h"
#include "guest/standin.h"

namespace game::screens {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kScreenManagerGet, ScreenManagerGet, 0)

}  // namespace
}  // namespace game::screens
