// Stand-ins for the neighbours the native routines call before their owners are built: the handler
// family's send-class state and count helpers (no counter, no enable byte, no class written, the
// values left as they are).
#include "game/emu_native/addresses.h"
#include "game/resources/addresses.h"
#include "guest/standin.h"

namespace game::emu_native {
namespace {

namespace res = resources::addr;

GUEST_NEIGHBOUR_STANDIN_RESULT(res::kSendClassCounterReset, SendClassCounterReset, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(res::kSendClassEnableClear, SendClassEnableClear, 0)
GUEST_NEIGHBOUR_STANDIN(res::kSendClassSet, SendClassSet)
GUEST_NEIGHBOUR_STANDIN(res::kViewMarginTest, ViewMarginTest)
GUEST_NEIGHBOUR_STANDIN(res::kCountAdjustAndShift, CountAdjustAndShift)

}  // namespace
}  // namespace game::emu_native
