// Routines of audio library A's core that the sound layer calls before their part of this subsystem
// is built. The sound layer tests none of their results.
#include "game/audio_a_core/addresses.h"
#include "guest/standin.h"

namespace game::audio_a_core {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kSndAFileModuleInit, SndAFileModuleInit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAFileModuleFinish, SndAFileModuleFinish)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAOutputInit, SndAOutputInit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAOutputFinish, SndAOutputFinish)
GUEST_NEIGHBOUR_STANDIN(addr::kSndASetAllocCallback, SndASetAllocCallback)
GUEST_NEIGHBOUR_STANDIN(addr::kSndASetFreeCallback, SndASetFreeCallback)

}  // namespace
}  // namespace game::audio_a_core
