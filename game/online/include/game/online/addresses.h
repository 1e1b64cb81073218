#pragma once
// Guest addresses of online play (subsystem 25) that other subsystems call.

#include <cstdint>

namespace game::online::addr {

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F190000;
constexpr uint32_t kMusicPlayTrack = kWindow + 0x000;      // (track, flag)
constexpr uint32_t kMusicStreamPlaying = kWindow + 0x004;  // -> 1 while music stream 0 is active
constexpr uint32_t kOnlineLobbyStateIs10 = kWindow + 0x008;  // -> 1 while the lobby runs in state 10
constexpr uint32_t kMusicStreamInfoWord = kWindow + 0x00C;  // -> music stream 0's position word, 0 when silent
// (guest string, track) -> 1 with the track's stream name written, 0 for a track without one
constexpr uint32_t kMusicTrackName = kWindow + 0x010;

}  // namespace game::online::addr
