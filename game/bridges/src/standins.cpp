// Routines of the bridges that the host's hooks run before this subsystem is built.
#include "game/bridges/addresses.h"
#include "guest/standin.h"

namespace game::bridges {
namespace {

// The mode's frame logic: no state block, no mode-0 state, no run record.
GUEST_NEIGHBOUR_STANDIN(addr::kStateRunRestart, StateRunRestart)
GUEST_NEIGHBOUR_STANDIN(addr::kModeZeroRunFinished, ModeZeroRunFinished)
GUEST_NEIGHBOUR_STANDIN(addr::kStateRunSetUp, StateRunSetUp)
GUEST_NEIGHBOUR_STANDIN(addr::kModeZeroStateInit, ModeZeroStateInit)
GUEST_NEIGHBOUR_STANDIN(addr::kStateRunClose, StateRunClose)
GUEST_NEIGHBOUR_STANDIN(addr::kModeZeroStateRelease, ModeZeroStateRelease)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kStateByteC141, StateByteC141, 0)
// The countdown's side value from the bridge table: no table entry yet.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kBridgeStateTableByte, BridgeStateTableByte, 0)

// The link bridge and the snapshot and track steps: no link slots, every slot ready. The linked
// race's group (linked/) takes the link entries' places wherever it is linked.
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeClockUpdate, BridgeClockUpdate)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgePublishClock, BridgePublishClock)
GUEST_NEIGHBOUR_STANDIN(addr::kSlotReplayFrame, SlotReplayFrame)
GUEST_NEIGHBOUR_STANDIN(addr::kUnlistedObjectPathSync, UnlistedObjectPathSync)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeRankSlots, BridgeRankSlots)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeTakeSlotMask, BridgeTakeSlotMask)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kBridgeMaxProgress, BridgeMaxProgress, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeGapFactors, BridgeGapFactors)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeRaiseStationFlag, BridgeRaiseStationFlag)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeSyncWord5010D0, BridgeSyncWord5010D0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kBridgeScanSlotTable, BridgeScanSlotTable, 1)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeSnapshotStepA, BridgeSnapshotStepA)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeSnapshotStepB, BridgeSnapshotStepB)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeSnapshotStepC, BridgeSnapshotStepC)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeSnapshotClear, BridgeSnapshotClear)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeTrackStep, BridgeTrackStep)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeTrackStepB, BridgeTrackStepB)
GUEST_NEIGHBOUR_STANDIN(addr::kBridgeTrackStepC, BridgeTrackStepC)
}  // namespace
}  // namespace game::bridges
