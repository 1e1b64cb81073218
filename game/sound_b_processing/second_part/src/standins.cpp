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

// The first part's command queue: no command is posted, so no handle is given out.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCommandQueueNewGroup, SndBCommandQueueNewGroup, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCommandQueueReleaseGroup, SndBCommandQueueReleaseGroup, 0)


// What the sound objects call of the units, managers, definition data, voice sets and timer records
// before their owners build them: nothing found, nothing made, nothing started. (The unit's id and
// second key are the units' own functions now, and the inner controller's creator stands in the
// first part's table.)
namespace ma = ::game::audio_b_modules::addr;
namespace pa = ::game::sound_b_processing::addr;
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBUtfLookupField, SndBUtfLookupField, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(pa::kSndBInstanceKeyA, SndBInstanceKeyA, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBUnitVoiceSet, SndBUnitVoiceSet, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBUnitOutputGroup, SndBUnitOutputGroup, 0)
GUEST_NEIGHBOUR_STANDIN(ma::kSndBManagersDropKey, SndBManagersDropKey)
GUEST_NEIGHBOUR_STANDIN(ma::kSndBManagerDropSound, SndBManagerDropSound)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBTimerRecordFind, SndBTimerRecordFind, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBDataLookup, SndBDataLookup, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBContextFindByName, SndBContextFindByName, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBContextResolve, SndBContextResolve, 0)
GUEST_NEIGHBOUR_STANDIN(ma::kSndBParamBlockDefaults, SndBParamBlockDefaults)
GUEST_NEIGHBOUR_STANDIN(ma::kSndBParamBlockClear, SndBParamBlockClear)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBTextLineBounded, SndBTextLineBounded, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(pa::kSndBPlaybackSecondKey, SndBPlaybackSecondKey, 0)
GUEST_NEIGHBOUR_STANDIN(pa::kSndBPlaybackReleaseSource, SndBPlaybackReleaseSource)
GUEST_NEIGHBOUR_STANDIN_RESULT(pa::kSndBVoicesStart, SndBVoicesStart, 0)
GUEST_NEIGHBOUR_STANDIN(pa::kSndBVoicesUpdate, SndBVoicesUpdate)
GUEST_NEIGHBOUR_STANDIN_RESULT(pa::kSndBVoicesHasActive, SndBVoicesHasActive, 0)
GUEST_NEIGHBOUR_STANDIN(pa::kSndBVoicesEnterStateThree, SndBVoicesEnterStateThree)
GUEST_NEIGHBOUR_STANDIN(pa::kSndBVoicesEnterStateFour, SndBVoicesEnterStateFour)
GUEST_NEIGHBOUR_STANDIN(pa::kSndBVoicesSelectToStateFour, SndBVoicesSelectToStateFour)
GUEST_NEIGHBOUR_STANDIN_RESULT(pa::kSndBComposeEightPairs, SndBComposeEightPairs, 1)
GUEST_NEIGHBOUR_STANDIN_RESULT(pa::kSndBTimerRecordCreate, SndBTimerRecordCreate, 0)
GUEST_NEIGHBOUR_STANDIN(pa::kSndBTimerRecordSetCount, SndBTimerRecordSetCount)
GUEST_NEIGHBOUR_STANDIN(pa::kSndBBuildEntries, SndBBuildEntries)

}  // namespace
}  // namespace game::sound_b_processing::second_part
