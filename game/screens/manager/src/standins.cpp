// Stand-ins for neighbours' routines the screen functions call before their subsystems are built:
// the overlay, the machine task's query, the shell task and the state record's query.
#include "game/bridges/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/standin.h"

namespace game::screens {
namespace {

// The shared overlay shows nothing yet.
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kOverlayPostKind0, OverlayPostKind0)
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kOverlayPostKind1, OverlayPostKind1)
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kOverlayPostKind4, OverlayPostKind4)
// No machine task runs yet: it counts as suspended.
GUEST_NEIGHBOUR_STANDIN_RESULT(top_level::addr::kMachineTaskIsSuspended, MachineTaskIsSuspended, 1)
GUEST_NEIGHBOUR_STANDIN_RESULT(shell::addr::kShellTaskStart, ShellTaskStart, 0)
// No saved state record yet.
GUEST_NEIGHBOUR_STANDIN_RESULT(bridges::addr::kStateRecordHasState, StateRecordHasState, 0)

}  // namespace
}  // namespace game::screens
