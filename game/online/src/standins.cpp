// The music of online play's track selection, reached by the emulated program's hooks before this
// subsystem is built: nothing plays, and the stream answers silent.
#include "game/online/addresses.h"
#include "guest/standin.h"

namespace game::online {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kMusicPlayTrack, MusicPlayTrack)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kMusicStreamPlaying, MusicStreamPlaying, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kMusicStreamInfoWord, MusicStreamInfoWord, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kMusicTrackName, MusicTrackName, 0)
// No lobby runs: the linked race's replay stays idle.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kOnlineLobbyStateIs10, OnlineLobbyStateIs10, 0)

}  // namespace
}  // namespace game::online
