// Routines of the platform layer that the host's hooks and the library's core run before their part
// of this subsystem is built. None is left: the file layer's groups stand at every address the others
// call. New stand-ins of later groups go here.
#include "game/audio_a_platform/addresses.h"
#include "guest/standin.h"

namespace game::audio_a_platform {}  // namespace game::audio_a_platform
