// Routines that this subsystem's callers reach before their owners are built.
#include "game/resources/addresses.h"
#include "guest/standin.h"

namespace game::resources {
namespace {

// The manager's note of a completed package load: nothing reads it yet.
GUEST_NEIGHBOUR_STANDIN(addr::kResourceManagerSetFlag155, ResourceManagerSetFlag155)

// A slot's sprite transform: no slot answers one.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSpriteSlotGetTransform, SpriteSlotGetTransform, 0)

}  // namespace
}  // namespace game::resources
