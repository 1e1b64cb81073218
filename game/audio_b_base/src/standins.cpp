// Routines of the base services that the host's hooks run before this subsystem is built.
#include "game/audio_b_base/addresses.h"
#include "guest/standin.h"

namespace game::audio_b_base {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kSndBAllocatorFree, SndBAllocatorFree)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBUtfReadTyped, SndBUtfReadTyped)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBLockSizeRecordInit, SndBLockSizeRecordInit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBBaseInit, SndBBaseInit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBBaseFinish, SndBBaseFinish)

}  // namespace
}  // namespace game::audio_b_base
