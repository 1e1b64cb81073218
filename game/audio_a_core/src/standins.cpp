// Routines of audio library A's core that the sound layer and the resource manager call: these
// stand-ins lie under the groups that build them wherever those groups are not linked. Their callers
// test none of their results.
#include "game/audio_a_core/addresses.h"
#include "guest/standin.h"

namespace game::audio_a_core {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kSndAFileModuleInit, SndAFileModuleInit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAFileModuleFinish, SndAFileModuleFinish)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAOutputInit, SndAOutputInit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAOutputFinish, SndAOutputFinish)
GUEST_NEIGHBOUR_STANDIN(addr::kSndASetAllocCallback, SndASetAllocCallback)
GUEST_NEIGHBOUR_STANDIN(addr::kSndASetFreeCallback, SndASetFreeCallback)

// The library's start and end, which start the pools of the data handles and the rest.
GUEST_NEIGHBOUR_STANDIN(addr::kSndAInit, SndAInit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAFinish, SndAFinish)
// The data handles the resource manager reads through: these stand-ins lie under the streams group's
// functions where that group is not linked (none opens, so those loads wait).
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAOpenHandle, SndAOpenHandle, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAGetFileSize, SndAGetFileSize, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAGetSectorCount, SndAGetSectorCount, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAStartRead, SndAStartReadEntry)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAGetHandleState, SndAGetHandleState, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndACloseHandle, SndACloseHandle)
// The platform layer's start: this stand-in lies under it where the file layer is not linked.
GUEST_NEIGHBOUR_STANDIN(addr::kSndAStartupOnce, SndAPlatformInitOnce)
// The players' service step, which the waits of the sources and data handles run: where the players
// group is not linked, no player exists.
GUEST_NEIGHBOUR_STANDIN(addr::kSndAServiceStep, SndAServiceStep)

// Stream players: where the players group is not linked none is made, so the music stream stays idle.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndACreatePlayer, SndACreatePlayer, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAStopPlayback, SndAStopPlayback)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAGetPlayerState, SndAGetPlayerState, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndASetPlayerPrefetch, SndASetPlayerPrefetch)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAPlayerPrepareNamed, SndAPlayerPrepareNamed)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAGetPlayerLength, SndAGetPlayerLength, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAGetPlayerSampleRate, SndAGetPlayerSampleRate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAGetPlayerPosition, SndAGetPlayerPosition)

}  // namespace
}  // namespace game::audio_a_core
