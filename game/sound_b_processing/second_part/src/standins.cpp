// Routines of audio library B's processing, second part, that the first part calls before they are
// built.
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
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBWorkSizeA, SndBWorkSizeA, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBWorkSizeB, SndBWorkSizeB, 0)
// No voice yet: creation fails, so no voice unit is made.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBVoiceCreate, SndBVoiceCreate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceDestroy, SndBVoiceDestroy)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetFillCallback, SndBVoiceSetFillCallback)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceEndOfInput, SndBVoiceEndOfInput)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBVoiceWorkSize, SndBVoiceWorkSize, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBVoiceStreamWorkSize, SndBVoiceStreamWorkSize, 0)

// No render-side creator of the engine core here: the engine's builders report and give up.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEngineCoreCreate, SndBEngineCoreCreate, 0)

// The voice's controls the players call (no voice yet: a player's voice unit is never made).
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceStart, SndBVoiceStart)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceRelease, SndBVoiceRelease)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceStop, SndBVoiceStop)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetPaused, SndBVoiceSetPaused)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBVoiceIsPaused, SndBVoiceIsPaused, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetPitch, SndBVoiceSetPitch)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetStartDelay, SndBVoiceSetStartDelay)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetEnvelope, SndBVoiceSetEnvelope)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetSend, SndBVoiceSetSend)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetFilter, SndBVoiceSetFilter)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetVolume, SndBVoiceSetVolume)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetExtraSend, SndBVoiceSetExtraSend)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBVoicePlayedFrames, SndBVoicePlayedFrames, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBVoiceLoopPosition, SndBVoiceLoopPosition, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetSegmentCount, SndBVoiceSetSegmentCount)
// The first part's command queue: no command is posted, so no handle is given out.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCommandQueueNewGroup, SndBCommandQueueNewGroup, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCommandQueueReleaseGroup, SndBCommandQueueReleaseGroup, 0)

}  // namespace
}  // namespace game::sound_b_processing::second_part
