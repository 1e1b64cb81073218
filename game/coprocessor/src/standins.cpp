// Routines of the coprocessor that the host's hooks run before this subsystem is built.
#include "game/coprocessor/addresses.h"
#include "guest/standin.h"

namespace game::coprocessor {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kCoproPopPolarPair, CoproPopPolarPair)

}  // namespace
}  // namespace game::coprocessor
