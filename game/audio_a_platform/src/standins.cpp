// Routines of the platform layer that the host's hooks run before this subsystem is built.
#include "game/audio_a_platform/addresses.h"
#include "guest/standin.h"

namespace game::audio_a_platform {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kSndAPlatformInitOnce, SndAPlatformInitOnce)

}  // namespace
}  // namespace game::audio_a_platform
