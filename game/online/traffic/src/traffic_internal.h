#pragma once
// What the in-play traffic's routines share: the voice object's and the datagram's layouts, the
// member list's walk and the counted drop log.

#include <cstdint>

#include "game/graphics/text_layout.h"
#include "game/online/lobby_layout.h"
#include "guest/voice_engine.h"
#include "rex/guest_access.h"

namespace game::online::traffic {

// VoiceObject, 1732 bytes: the engine, four talker flags, four per-user words, four capture
// buffers with their fill counts, the tick of the last send and a word nothing uses. The graphics
// layer's voice-chat record routines reset and release it.
namespace voice {
constexpr uint32_t kEngine = 0;
constexpr uint32_t kTalkerFlags = 4;     // 4 x u32
constexpr uint32_t kUserWords = 20;      // 4 x u32
constexpr uint32_t kBuffers = 36;        // 4 x 420 bytes
constexpr uint32_t kBufferSize = 420;
constexpr uint32_t kFillCounts = kBuffers + 4 * kBufferSize;  // 4 x u16
constexpr uint32_t kLastSend = kFillCounts + 8;
constexpr uint32_t kSize = kLastSend + 8;
constexpr uint32_t kUsers = 4;
constexpr uint32_t kChunkHeader = 3;  // user byte, u16 length
// The engine's operation slots the lobby uses.
using guest::voice_engine::kSlotCapturedMask, guest::voice_engine::kSlotHeardBy, guest::voice_engine::kSlotListRemote,
    guest::voice_engine::kSlotLocalModes, guest::voice_engine::kSlotReadCaptured, guest::voice_engine::kSlotRegisterLocal,
    guest::voice_engine::kSlotRegisterRemote, guest::voice_engine::kSlotRelease, guest::voice_engine::kSlotRemoteModes,
    guest::voice_engine::kSlotSubmit, guest::voice_engine::kSlotUnregisterLocal, guest::voice_engine::kSlotUnregisterRemote;
}  // namespace voice
static_assert(voice::kSize == 1732);
static_assert(voice::kSize == graphics::voice_chat_record::kSize && voice::kFillCounts == graphics::voice_chat_record::kHalfwords &&
              voice::kBuffers == graphics::voice_chat_record::kBlock && voice::kLastSend == graphics::voice_chat_record::kTail);
static_assert(lobby::kTimer - lobby::kVoiceObject == voice::kSize);

// The direct datagram: u16 block length L (0: no block), tag, reserved, L - 2 data bytes, then a
// serialised message.
namespace datagram {
constexpr uint16_t kPort = 1000;
constexpr uint32_t kMaxSize = 1024;
constexpr uint32_t kBlockHeader = 2;
constexpr uint32_t kDataOffset = 4;
// The data-block notice of broadcast channel 7: tag, unset byte, u16 length, data pointer.
constexpr uint32_t kNoticeTag = 0, kNoticeLength = 2, kNoticeData = 4, kNoticeSize = 8;
}  // namespace datagram

constexpr uint32_t kVoiceMessageType = 13;
constexpr uint32_t kSlotVoiceTableSet = 15;  // the lobby's LobbyVoiceTableSet (lobby, player id, value)
constexpr uint32_t kVoiceHeardFrames = 30;
constexpr uint32_t kFail = 0x80004005u;

inline uint32_t Sentinel(uint32_t L) { return L + lobby::kListSentinel; }
inline uint32_t NextNode(const uint8_t* base, uint32_t node) { return rex::Load32(base, node + member_node::kNext); }
inline uint32_t MemberAt(uint32_t node) { return node + member_node::kMember; }

// Logs a dropped input once per sender and kind, with its count at each power of two.
void NoteDropped(uint32_t sender, const char* kind, uint32_t size);

}  // namespace game::online::traffic
