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

GUEST_NEIGHBOUR_STANDIN(addr::kSndBRunGlobalSelector, SndBRunGlobalSelector)
// No loader reads anything: requests are refused and the state stays idle.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBForwardInner8, SndBForwardInner8, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBStateWord612, SndBStateWord612, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBResetState612, SndBResetState612)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBStreamMarkEnd, SndBStreamMarkEnd)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBStopIfActive, SndBStopIfActive)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBStreamStep, SndBStreamStep)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBStreamDestroy, SndBStreamDestroy)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBMemoryPlayerCreate, SndBMemoryPlayerCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBPlayerCreate, SndBPlayerCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBStreamLoaderCreate, SndBStreamLoaderCreate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBQueueMeasure, SndBQueueMeasure)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBQueueSetFloat28, SndBQueueSetFloat28)
// No decoder of kind 5 yet: voices of that kind are not made.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBBlockDecoderCreate, SndBBlockDecoderCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBBlockDecoderWorkSize, SndBBlockDecoderWorkSize, 0)

// No render-side creators: the engine's builders report and give up, so no engine starts.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEngineCoreCreate, SndBEngineCoreCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBSourceGroupCreate, SndBSourceGroupCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBGroupChildCreate, SndBGroupChildCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBHolderStreamCreate, SndBHolderStreamCreate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBHolderStreamStep, SndBHolderStreamStep)


// What the sound objects call of the units, managers, definition data, voice sets and timer records
// before their owners build them: nothing found, nothing made, nothing started.
namespace ma = ::game::audio_b_modules::addr;
namespace pa = ::game::sound_b_processing::addr;
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBUnitId, SndBUnitId, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBUnitSecondKey, SndBUnitSecondKey, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(ma::kSndBUtfLookupField, SndBUtfLookupField, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(pa::kSndBCreateObj16, SndBCreateObj16, 0)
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
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBOutputGroupAcquireHandle, SndBOutputGroupAcquireHandle, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBOutputGroupReleaseHandle, SndBOutputGroupReleaseHandle, 0)

}  // namespace
}  // namespace game::sound_b_processing::second_part
