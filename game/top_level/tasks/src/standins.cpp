// Routines of other subsystems the top level's tasks call before their owners are built: the
// frame's two bridge steps, the sprite-slot list owner, the display parameters and the state
// buffers change nothing yet.
#include "game/bridges/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/standin.h"

namespace game::top_level {
namespace {

GUEST_NEIGHBOUR_STANDIN(bridges::addr::kBridgeFramePre, BridgeFramePre)
GUEST_NEIGHBOUR_STANDIN(bridges::addr::kBridgeFramePost, BridgeFramePost)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kListOwnerShowPending, ListOwnerShowPending)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kListOwnerResetAll, ListOwnerResetAll)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kListOwnerQueueDraw, ListOwnerQueueDraw)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kDisplayParamsUpdate, DisplayParamsUpdate)
GUEST_NEIGHBOUR_STANDIN(bridges::addr::kStateBuffersAlloc, StateBuffersAlloc)

}  // namespace
}  // namespace game::top_level
