// Routines of audio library B's processing, second part, that the first part calls before they are
// built.
#include "game/sound_b_processing/second_part/addresses.h"
#include "guest/standin.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing::second_part {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBWorkSizeA, SndBWorkSizeA, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBWorkSizeB, SndBWorkSizeB, 0)
// No voice yet: creation fails, so no voice unit is made.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBVoiceCreate, SndBVoiceCreate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceDestroy, SndBVoiceDestroy)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceSetFillCallback, SndBVoiceSetFillCallback)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBVoiceEndOfInput, SndBVoiceEndOfInput)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBVoiceWorkSize, SndBVoiceWorkSize, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBVoiceStreamWorkSize, SndBVoiceStreamWorkSize, 0)

// No render-side creators: the engine's builders report and give up, so no engine starts.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEngineCoreCreate, SndBEngineCoreCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBSourceGroupCreate, SndBSourceGroupCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBGroupChildCreate, SndBGroupChildCreate, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBHolderStreamCreate, SndBHolderStreamCreate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBHolderStreamStep, SndBHolderStreamStep)

}  // namespace
}  // namespace game::sound_b_processing::second_part
