// Routines of other subsystems the pause controller calls before their owners are built: no
// second screen task runs, no sound.
#include "game/hud/addresses.h"
#include "game/sound/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/standin.h"

namespace game::bridges::pause {
namespace {

GUEST_NEIGHBOUR_STANDIN(hud::addr::kGlobalTask1598Start, GlobalTask1598Start)
GUEST_NEIGHBOUR_STANDIN_RESULT(hud::addr::kGlobalTask1598Alive, GlobalTask1598Alive, 0)
GUEST_NEIGHBOUR_STANDIN(sound::addr::kSoundEntriesNotifyById, SoundEntriesNotifyById)

}  // namespace
}  // namespace game::bridges::pause
