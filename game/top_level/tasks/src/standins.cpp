// Routines of other subsystems the top level's tasks call before their owners are built: the font
// set's and a sound bank's release.
#include "game/graphics/addresses.h"
#include "game/sound/addresses.h"
#include "guest/standin.h"

namespace game::top_level {
namespace {

GUEST_NEIGHBOUR_STANDIN(graphics::addr::kFontRelease, FontRelease)
GUEST_NEIGHBOUR_STANDIN(sound::addr::kSoundBankRelease, SoundBankRelease)

}  // namespace
}  // namespace game::top_level
