// Routines of this subsystem reached from modules that may be linked without them: the mode queries
// (mode 0, flag clear, as before any mode was set), the native-hook dispatch, and the parameter
// record and sprite-control block the mode block calls before they are built. The subsystem's own
// functions outrank these wherever they are linked.
#include <atomic>

#include "game/emu_hooks/addresses.h"
#include "guest/standin.h"

namespace game::emu_hooks {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kGetMode, GetMode, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeFlagC, ModeFlagC, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeIsZero, ModeIsZero, 1)

// A hook word advances past itself like any 4-byte instruction.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kRunNativeHook, RunNativeHook, 4)

// No parameter set: nothing is set up, the query answers 0 and the scale is 1.0.
GUEST_NEIGHBOUR_STANDIN(addr::kParamRecordSetUp, ParamRecordSetUp)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kParamRecordModeTwoQuery, ParamRecordModeTwoQuery, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSpriteControlReset, SpriteControlReset)
void ParamRecordScale(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  ::guest::NoteStandIn(noted, "ParamRecordScale", addr::kParamRecordScale);
  ctx.f1 = 1.0;
}
REX_GUEST_STANDIN(addr::kParamRecordScale, ParamRecordScale)

}  // namespace
}  // namespace game::emu_hooks
