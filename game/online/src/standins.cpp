// Routines of online play that are not built yet, reached by the lobby's core and by the emulated
// program's hooks: each says so once and answers neutrally, so a run goes on.
#include "game/online/addresses.h"
#include "guest/standin.h"

namespace game::online {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kVoiceObjectSetup, VoiceObjectSetup, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kVoiceObjectShutdown, VoiceObjectShutdown)
// No datagram socket opens yet: the lobby closes at its start.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kLobbySocketOpen, LobbySocketOpen, 0xFFFFFFFFu)
GUEST_NEIGHBOUR_STANDIN(addr::kLobbyPeerTraffic, LobbyPeerTraffic)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kLobbyEventStandIn, LobbyEventStandIn, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kVoiceDataSubmit, VoiceDataSubmit)
GUEST_NEIGHBOUR_STANDIN(addr::kVoiceTalkerAdd, VoiceTalkerAdd)
GUEST_NEIGHBOUR_STANDIN(addr::kVoiceTalkerRemove, VoiceTalkerRemove)
GUEST_NEIGHBOUR_STANDIN(addr::kVoiceLocalTalkerAdd, VoiceLocalTalkerAdd)

}  // namespace
}  // namespace game::online
