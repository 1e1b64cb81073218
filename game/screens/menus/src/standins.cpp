// Stand-ins for the routines the menus reach before their owners build them: the start operations
// of the start-selection and online entry menus (built with the menus' constructors) and the
// overlay's value post.
#include "game/screens/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/standin.h"

namespace game::screens::menus {
namespace {

// The menus open as they were laid: nothing to set up, the start completes.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kStartSelectMenuStart, StartSelectMenuStart, 1)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kOnlineEntryMenuStart, OnlineEntryMenuStart, 1)
// The shared overlay shows nothing yet.
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kOverlayPostValue, OverlayPostValue)

}  // namespace
}  // namespace game::screens::menus
