// The sound layer's stops that the emulated machine's restart reaches before that layer is built:
// nothing plays, so nothing stops.
#include "game/sound/addresses.h"
#include "guest/standin.h"

namespace game::sound {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kSoundEntriesStop, SoundEntriesStop)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSoundStreamStop, SoundStreamStop, 0)


// The sound layer's start, shutdown and levels: nothing plays, so nothing is set. The floor is the
// level a silent stream takes.
GUEST_NEIGHBOUR_STANDIN(addr::kSoundLayerStart, SoundLayerStart)
GUEST_NEIGHBOUR_STANDIN(addr::kSoundLayerShutdown, SoundLayerShutdown)
GUEST_NEIGHBOUR_STANDIN(addr::kSoundApplyLevel, SoundApplyLevel)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSoundVolumeFloor, SoundVolumeFloor, uint64_t(int64_t(-960)))
GUEST_NEIGHBOUR_STANDIN(addr::kSoundStreamApplyIfReady, SoundStreamApplyIfReady)
}  // namespace
}  // namespace game::sound
