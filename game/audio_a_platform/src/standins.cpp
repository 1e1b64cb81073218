// Routines of the platform layer that the host's hooks and the library's core run before their part
// of this subsystem is built.
#include "game/audio_a_platform/addresses.h"
#include "guest/standin.h"

namespace game::audio_a_platform {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kSndAPlatformInitOnce, SndAPlatformInitOnce)
// The file layer's workers take the library threads' settings once they exist.
GUEST_NEIGHBOUR_STANDIN(addr::kSndAPlatSetWorkerPriority, SndAPlatSetWorkerPriority)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAPlatSetWorkerProcessor, SndAPlatSetWorkerProcessor)

}  // namespace
}  // namespace game::audio_a_platform
