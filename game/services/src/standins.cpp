// Routines of this subsystem whose group is not built yet. The message box start answers that no box
// was registered, so a caller tries again later.
#include "game/services/addresses.h"
#include "guest/standin.h"

namespace game::services {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kMessageBoxStart, MessageBoxStart, 0)

}  // namespace
}  // namespace game::services
