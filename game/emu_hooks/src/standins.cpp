// The mode queries the system services' presence reaches before this subsystem is built: mode 0,
// flag clear, as before any mode was set; and the native-hook dispatch the CPU's hook instruction
// reaches.
#include "game/emu_hooks/addresses.h"
#include "guest/standin.h"

namespace game::emu_hooks {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kGetMode, GetMode, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeFlagC, ModeFlagC, 0)

// Mode 0, as before any mode was set.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeIsZero, ModeIsZero, 1)

// Where the hook table is not linked in, a hook word advances past itself like any 4-byte
// instruction; the table's own dispatch outranks this.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kRunNativeHook, RunNativeHook, 4)

}  // namespace
}  // namespace game::emu_hooks
