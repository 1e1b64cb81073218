// Routines that this subsystem's callers reach before their owners are built.
#include "game/resources/addresses.h"
#include "guest/standin.h"

namespace game::resources {
namespace {

// A slot's sprite transform: no slot answers one.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSpriteSlotGetTransform, SpriteSlotGetTransform, 0)

}  // namespace
}  // namespace game::resources
