// Routines of other subsystems the pause controller calls before their owners are built: no sound.
#include "game/sound/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/standin.h"

namespace game::bridges::pause {
namespace {

GUEST_NEIGHBOUR_STANDIN(sound::addr::kSoundEntriesNotifyById, SoundEntriesNotifyById)

}  // namespace
}  // namespace game::bridges::pause
