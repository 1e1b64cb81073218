// Routines of audio library B's processing, second part, that the first part calls before they are
// built.
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/second_part/addresses.h"
#include "guest/standin.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing::second_part {
namespace {

// No render-side creator of the engine core here: the engine's builders report and give up.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEngineCoreCreate, SndBEngineCoreCreate, 0)

// What the sound objects call of the units and the definition data before their owners build them:
// no output group, no resolved reference. The rest stand where their owners' routines outrank them.
namespace ma = ::game::audio_b_modules::addr;
namespace pa = ::game::sound_b_processing::addr;
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBUtfLookupField, SndBUtfLookupField, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(pa::kSndBInstanceKeyA, SndBInstanceKeyA, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBUnitOutputGroup, SndBUnitOutputGroup, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBContextResolve, SndBContextResolve, 0)
GUEST_NEIGHBOUR_STANDIN(ma::kSndBParamBlockDefaults, SndBParamBlockDefaults)
GUEST_NEIGHBOUR_STANDIN(ma::kSndBParamBlockClear, SndBParamBlockClear)

}  // namespace
}  // namespace game::sound_b_processing::second_part
