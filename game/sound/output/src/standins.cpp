// The sound layer's stops that the emulated machine's restart reaches before that layer is built:
// nothing plays, so nothing stops.
#include "game/sound/addresses.h"
#include "guest/standin.h"

namespace game::sound {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kSoundEntriesStop, SoundEntriesStop)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSoundStreamStop, SoundStreamStop, 0)

}  // namespace
}  // namespace game::sound
