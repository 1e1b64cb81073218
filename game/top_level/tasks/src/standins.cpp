// Routines of other subsystems the top level's tasks call before their owners are built: the
// sprite-slot list owner changes nothing yet.
#include "game/graphics/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/standin.h"

namespace game::top_level {
namespace {

GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kListOwnerShowPending, ListOwnerShowPending)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kListOwnerResetAll, ListOwnerResetAll)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kListOwnerQueueDraw, ListOwnerQueueDraw)
GUEST_NEIGHBOUR_STANDIN(graphics::addr::kFontRelease, FontRelease)
GUEST_NEIGHBOUR_STANDIN(sound::addr::kSoundBankRelease, SoundBankRelease)

}  // namespace
}  // namespace game::top_level
