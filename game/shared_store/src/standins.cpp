// The shared store's routines that the emulated machine's display and render devices reach before
// they are built: none of them draws anything yet.
#include "game/shared_store/addresses.h"
#include "guest/standin.h"

namespace game::shared_store {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kDisplayListFrame, DisplayListFrame)
GUEST_NEIGHBOUR_STANDIN(addr::kDeviceBSnapshot, DeviceBSnapshot)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kLayerStoreRegister, LayerStoreRegister, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kLayerFrameUpdate, LayerFrameUpdate)
GUEST_NEIGHBOUR_STANDIN(addr::kLayerBind, LayerBind)

}  // namespace
}  // namespace game::shared_store
