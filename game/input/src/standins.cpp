// Routines of controller input that are not built yet, reached by the front end's screens: each says
// so once and answers neutrally, so a run goes on.
#include "game/input/addresses.h"
#include "guest/standin.h"

namespace game::input {
namespace {

// No pad has pressed start: the title waits for a join request.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kStartPressUser, StartPressUser, 0xFFFFFFFFu)

}  // namespace
}  // namespace game::input
