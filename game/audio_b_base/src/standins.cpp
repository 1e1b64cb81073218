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

// Allocation answers nothing and notices go nowhere until the base services exist.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBNew, SndBNew, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBNewMode1, SndBNewMode1, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBDelete, SndBDelete)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBAllocByMode, SndBAllocByMode, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBNotify0, SndBNotify0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBNotify1, SndBNotify1)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBNotify2, SndBNotify2)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBReportCode, SndBReportCode)

}  // namespace
}  // namespace game::audio_b_base
