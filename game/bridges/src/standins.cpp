// Routines of the bridges that the host's hooks run before this subsystem is built.
#include "game/bridges/addresses.h"
#include "guest/standin.h"

namespace game::bridges {
namespace {

// The link bridge: no link slots, every slot ready. The linked race's group (linked/) takes the link
// entries' places wherever it is linked.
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
}  // namespace
}  // namespace game::bridges
