// Routines of the shell that the host's hooks run before this subsystem is built.
#include "game/shell/addresses.h"
#include "guest/standin.h"

namespace game::shell {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kBootGraphicsInit, BootGraphicsInit)
GUEST_NEIGHBOUR_STANDIN(addr::kApplyVolumeOptions, ApplyVolumeOptions)

}  // namespace
}  // namespace game::shell
