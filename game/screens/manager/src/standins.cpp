// Stand-ins for neighbours' routines the screen functions call before their subsystems are built:
// the overlay, the machine task's query, the two display objects, the shell task, the state record's
// query, the emulated program's flags and the records table.
#include "game/bridges/addresses.h"
#include "game/hud/addresses.h"
#include "game/resources/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/standin.h"

namespace game::screens {
namespace {

// The shared overlay shows nothing yet.
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kOverlayPostKind0, OverlayPostKind0)
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kOverlayPostKind1, OverlayPostKind1)
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kOverlayPostKind3, OverlayPostKind3)
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kOverlayPostKind4, OverlayPostKind4)
// Neither display object is registered.
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kDisplayObjectAEnd, DisplayObjectAEnd)
GUEST_NEIGHBOUR_STANDIN_RESULT(top_level::addr::kDisplayObjectAIsAlive, DisplayObjectAIsAlive, 0)
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kDisplayObjectBEnd, DisplayObjectBEnd)
GUEST_NEIGHBOUR_STANDIN_RESULT(top_level::addr::kDisplayObjectBIsAlive, DisplayObjectBIsAlive, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(resources::addr::kEmuStateFlagGet, EmuStateFlagGet, 0)
GUEST_NEIGHBOUR_STANDIN(resources::addr::kEmuGameFlagSet, EmuGameFlagSet)
GUEST_NEIGHBOUR_STANDIN(hud::addr::kRecordsWriteProfileRankings, RecordsWriteProfileRankings)
// No machine task runs yet: it counts as suspended.
GUEST_NEIGHBOUR_STANDIN_RESULT(top_level::addr::kMachineTaskIsSuspended, MachineTaskIsSuspended, 1)
GUEST_NEIGHBOUR_STANDIN_RESULT(shell::addr::kShellTaskStart, ShellTaskStart, 0)
// No saved state record yet.
GUEST_NEIGHBOUR_STANDIN_RESULT(bridges::addr::kStateRecordHasState, StateRecordHasState, 0)

}  // namespace
}  // namespace game::screens
