// Routines of the bridges that the host's hooks run before this subsystem is built.
#include "game/bridges/addresses.h"
#include "guest/standin.h"

namespace game::bridges {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kScan36ByteRecords, Scan36ByteRecords)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kStateFlagsFirstOnly, StateFlagsFirstOnly, 0)

// The mode block's calls into the state flags and the loaded state.
GUEST_NEIGHBOUR_STANDIN(addr::kStateFlagsSetBoth, StateFlagsSetBoth)
GUEST_NEIGHBOUR_STANDIN(addr::kModeAuxRecordFromState, ModeAuxRecordFromState)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kStateRunPastMark, StateRunPastMark, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kStateRecordC17CAddress, StateRecordC17CAddress, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kStateRecordC17CSet, StateRecordC17CSet)

// The mode's frame logic: no state block, no mode-0 state, no run record.
GUEST_NEIGHBOUR_STANDIN(addr::kStateRunRestart, StateRunRestart)
GUEST_NEIGHBOUR_STANDIN(addr::kStateFlagsClear, StateFlagsClear)
GUEST_NEIGHBOUR_STANDIN(addr::kModeZeroRunFinished, ModeZeroRunFinished)
GUEST_NEIGHBOUR_STANDIN(addr::kRunRecordCheck, RunRecordCheck)
GUEST_NEIGHBOUR_STANDIN(addr::kRecordsTableToAuxPair, RecordsTableToAuxPair)
GUEST_NEIGHBOUR_STANDIN(addr::kStateRunSetUp, StateRunSetUp)
GUEST_NEIGHBOUR_STANDIN(addr::kModeZeroStateInit, ModeZeroStateInit)
GUEST_NEIGHBOUR_STANDIN(addr::kStateRunClose, StateRunClose)
GUEST_NEIGHBOUR_STANDIN(addr::kModeZeroStateRelease, ModeZeroStateRelease)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kStateByteC141, StateByteC141, 0)

}  // namespace
}  // namespace game::bridges
