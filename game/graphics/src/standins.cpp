// The layer's routines that the host's hooks and the layer's own start-up reach before they are
// built.
#include "game/graphics/addresses.h"
#include "guest/standin.h"

namespace game::graphics {
namespace {

// The display-mode record stays zero until the layer keeps it.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kDisplayModeState, DisplayModeState, addr::kDisplayModeRecord)

// The voice object's reset and release, until they are built.
GUEST_NEIGHBOUR_STANDIN(addr::kVoiceObjectReset, VoiceObjectReset)
GUEST_NEIGHBOUR_STANDIN(addr::kVoiceObjectRelease, VoiceObjectRelease)

}  // namespace
}  // namespace game::graphics
