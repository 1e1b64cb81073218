// Routines of this subsystem reached from modules that may be linked without them: the mode queries
// (mode 0, flag clear, as before any mode was set) and the native-hook dispatch. The
// subsystem's own functions outrank these wherever they are linked.
#include "game/emu_hooks/addresses.h"
#include "guest/standin.h"

namespace game::emu_hooks {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kGetMode, GetMode, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeFlagC, ModeFlagC, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeIsZero, ModeIsZero, 1)

// A hook word advances past itself like any 4-byte instruction.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kRunNativeHook, RunNativeHook, 4)

// The machine's input ports: no mirrored channel, no mode-4 parameter.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeFlagA, ModeFlagA, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeFourParamByte2, ModeFourParamByte2, 0)
// No hook words: the machine's program runs unpatched.
GUEST_NEIGHBOUR_STANDIN(addr::kInstallHooks, InstallHooks)
}  // namespace
}  // namespace game::emu_hooks
