// A neighbour of the online race that is not built yet: the bridges' slot records. It notes its
// first call.
#include "game/bridges/addresses.h"
#include "guest/standin.h"

namespace game::scenes {
namespace {

GUEST_NEIGHBOUR_STANDIN(bridges::addr::kBridgeSlotsBuild, BridgeSlotsBuild)

}  // namespace
}  // namespace game::scenes
