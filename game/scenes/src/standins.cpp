// Neighbours of the online race that are not built yet: the lobby's race services and the bridges'
// slot records. Each notes its first call; the queries answer 0 (no settings, no member, not found,
// no countdown left) except the leave test, which lets the race screen's exit go on.
#include "game/bridges/addresses.h"
#include "game/online/addresses.h"
#include "guest/standin.h"

namespace game::scenes {
namespace {

namespace on = online::addr;

GUEST_NEIGHBOUR_STANDIN_RESULT(on::kOnlineLobbyRaceSettings, OnlineLobbyRaceSettings, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(on::kOnlineLobbyEntrantCount, OnlineLobbyEntrantCount, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(on::kOnlineLobbyMemberQuery, OnlineLobbyMemberQuery, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(on::kOnlineLobbyFindEntry, OnlineLobbyFindEntry, 0)
GUEST_NEIGHBOUR_STANDIN(on::kOnlineLobbyRaceFinished, OnlineLobbyRaceFinished)
GUEST_NEIGHBOUR_STANDIN(on::kOnlineLobbySetInPlaySent, OnlineLobbySetInPlaySent)
GUEST_NEIGHBOUR_STANDIN_RESULT(on::kOnlineLobbyLeaveAllowed, OnlineLobbyLeaveAllowed, 1)
GUEST_NEIGHBOUR_STANDIN(bridges::addr::kBridgeSlotsBuild, BridgeSlotsBuild)

}  // namespace
}  // namespace game::scenes
