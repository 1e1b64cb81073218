// Routines that this subsystem's callers reach before their owners are built.
#include "game/resources/addresses.h"
#include "guest/standin.h"

namespace game::resources {
namespace {

// The sprite slots the mode-2 sprite sequence shows: nothing is shown.
GUEST_NEIGHBOUR_STANDIN(addr::kSpriteSlotShow, SpriteSlotShow)
GUEST_NEIGHBOUR_STANDIN(addr::kSpriteSlotReset, SpriteSlotReset)
// The machine's reset: no hook flags to clear, the backup header stays as it is.
GUEST_NEIGHBOUR_STANDIN(addr::kHookFlagBlockReset, HookFlagBlockReset)
GUEST_NEIGHBOUR_STANDIN(addr::kMachineBackupAreaBuild, MachineBackupAreaBuild)
// The manager's note of a completed package load: nothing reads it yet.
GUEST_NEIGHBOUR_STANDIN(addr::kResourceManagerSetFlag155, ResourceManagerSetFlag155)
// The halfword mapping of the emulated memory: no address, so the lists it would name read as empty.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kEmuBlock8MBAddress, EmuBlock8MBAddress, 0)

}  // namespace
}  // namespace game::resources
