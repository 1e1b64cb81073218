// The shared store's routines that the emulated machine's display and render devices reach before
// this subsystem is built: none of them draws or copies anything yet.
#include "game/shared_store/addresses.h"
#include "guest/standin.h"

namespace game::shared_store {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kRefHandleRelease, RefHandleRelease)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSharedBufferCreate, SharedBufferCreate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kWorkerBufferCopyIn, WorkerBufferCopyIn)
GUEST_NEIGHBOUR_STANDIN(addr::kDisplayListFrame, DisplayListFrame)
GUEST_NEIGHBOUR_STANDIN(addr::kDeviceBSnapshot, DeviceBSnapshot)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kLayerStoreRegister, LayerStoreRegister, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kLayerFrameUpdate, LayerFrameUpdate)
GUEST_NEIGHBOUR_STANDIN(addr::kLayerBind, LayerBind)

}  // namespace
}  // namespace game::shared_store
