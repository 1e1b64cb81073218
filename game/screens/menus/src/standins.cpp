// Stand-ins for the routines the menus reach before their owners build them: the overlay's value post.
#include "game/screens/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/standin.h"

namespace game::screens::menus {
namespace {

// The shared overlay shows nothing yet.
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kOverlayPostValue, OverlayPostValue)

}  // namespace
}  // namespace game::screens::menus
