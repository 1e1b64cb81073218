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
// No decoders of kinds 1 and 5 yet: voices of those kinds are not made.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBMpegDecoderCreate, SndBMpegDecoderCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBBlockDecoderCreate, SndBBlockDecoderCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBMpegDecoderWorkSize, SndBMpegDecoderWorkSize, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBBlockDecoderWorkSize, SndBBlockDecoderWorkSize, 0)

// No render-side creators: the engine's builders report and give up, so no engine starts.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEngineCoreCreate, SndBEngineCoreCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBSourceGroupCreate, SndBSourceGroupCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBGroupChildCreate, SndBGroupChildCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBHolderStreamCreate, SndBHolderStreamCreate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBHolderStreamStep, SndBHolderStreamStep)

}  // namespace
}  // namespace game::sound_b_processing::second_part
