// The resource handle operations that the emulated machine's image loading reaches before this
// subsystem is built. Their neutral answers (nothing started, not busy, no size, no data) make every
// image a failed load.
#include "game/resources/addresses.h"
#include "guest/standin.h"

namespace game::resources {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kResourceLoadStartSimple, ResourceLoadStartSimple, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kResourceIsBusy, ResourceIsBusy, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kResourceGetSize, ResourceGetSize, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kResourceGetData, ResourceGetData, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kResourceReleaseEx, ResourceReleaseEx)

// The sprite slots the mode-2 sprite sequence shows: nothing is shown.
GUEST_NEIGHBOUR_STANDIN(addr::kSpriteSlotShow, SpriteSlotShow)
GUEST_NEIGHBOUR_STANDIN(addr::kSpriteSlotReset, SpriteSlotReset)
// The machine's reset: no hook flags to clear, the backup header stays as it is.
GUEST_NEIGHBOUR_STANDIN(addr::kHookFlagBlockReset, HookFlagBlockReset)
GUEST_NEIGHBOUR_STANDIN(addr::kMachineBackupAreaBuild, MachineBackupAreaBuild)

}  // namespace
}  // namespace game::resources
