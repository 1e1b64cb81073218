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

// ---- The message stream and the member state message (type 5) ----
// (stream, field, byte count, peek) -> the stream's status
constexpr uint32_t kNetStreamReadWrite = kWindow + 0x100;
constexpr uint32_t kNetMessageSerializeHeader = kWindow + 0x104;  // (message, stream) -> status
constexpr uint32_t kNetMessageStepPass = kWindow + 0x108;         // (message, stream) -> status unchanged

// ---- Data no image address fixes: the subsystem's data window ----
constexpr uint32_t kDataWindow = 0x7D900000;
constexpr uint32_t kMemberStateMessageVtable = kDataWindow + 0x000;  // 5 slots, as every message class

}  // namespace game::online::addr
