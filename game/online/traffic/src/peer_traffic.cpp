// The per-frame peer traffic of a running session: drain the direct datagrams, pack the captured
// voice into a voice message, and send the in-play data and the voice to every remote member.
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/screens/addresses.h"
#include "game/screens/net_message_layout.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "traffic_internal.h"

namespace game::online {
namespace {

using namespace traffic;
// Runs one frame of a lobby's outgoing traffic, using the guest stack for the message and stream
// and the guest heap for the serialised voice. Incoming datagrams are drained first, then captured
// voice is moved out of the voice object and serialised once, and that one buffer is offered to
// each remote member beside the in-play block. The in-play length and the voice object's fill
// counts are shared state that a pass consumes, so the order of the early returns decides what is
// kept for a later frame and what is dropped.
constexpr uint32_t kVoiceCapacity = 512;
constexpr uint32_t kConnectionLost = 3;
constexpr uint8_t kForwardMarker = 255;

// The mode in force is the last element of the deque. An empty deque gives 0xFFFFFFFF, which also
// avoids indexing with size() - 1 wrapped below zero.
uint32_t CurrentMode(PPCContext& ctx, uint8_t* base, uint32_t L) {
  guest::GuestDeque modes(ctx, base, L + lobby::kModeStack, 4);
  return modes.size() == 0 ? 0xFFFFFFFFu : rex::Load32(base, modes.At(modes.size() - 1));
}

// A writing stream on the frame.
uint32_t Stream(uint8_t* base, uint32_t at, uint32_t buffer, uint32_t capacity) {
  // Clearing the whole stream first resets its status, so a negative status read after serialising
  // comes from that write. The buffer stays the caller's to free.
  rex::FillGuest(base, at, 0, net_stream::kSize);
  rex::Store32(base, at + net_stream::kBuffer, buffer);
  rex::Store32(base, at + net_stream::kCapacity, capacity);
  rex::Store8(base, at + net_stream::kWriting, 1);
  return at;
}

// LobbyPeerTraffic (r3 = lobby)
void LobbyPeerTraffic(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  const uint32_t count = rex::Load32(base, L + lobby::kListCount);
  if (rex::Load32(base, L + lobby::kSessionHandle) == 0xFFFFFFFFu || rex::Load32(base, L + lobby::kNoticeCode) != 0 ||
      count == 0)
    return;
  const uint32_t mode = CurrentMode(ctx, base, L);
  if (mode != kModeHostRoom && mode != kModeClientRoom) return;
  rex::CallGuest(ctx, base, addr::kDatagramReceiveAll, {L});
  // Returning here, before the voice is read, leaves the captured voice in its buffers until
  // in-play data is ready; the datagrams have already been received.
  if (rex::Load8(base, L + lobby::kInPlayPending) != 0 && rex::Load16(base, L + lobby::kInPlayLength) == 0) return;

  rex::GuestStackFrame frame(ctx, base, screens::net_message::blob::kSize13 + net_stream::kSize + 8);
  const uint32_t m = frame.Local(), stream = m + screens::net_message::blob::kSize13, size_out = stream + net_stream::kSize;
  rex::FillGuest(base, m, 0, screens::net_message::blob::kSize13);
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {m});
  rex::Store32(base, m + screens::net_message::kVtable, screens::addr::NetMessageVtable(kVoiceMessageType));
  rex::Store8(base, m + screens::net_message::kType, kVoiceMessageType);
  rex::Store8(base, m + screens::net_message::kHeaderByte, kForwardMarker);
  // The node after the sentinel is taken as the local member, which is why the send loop starts
  // one node later.
  const uint32_t local = MemberAt(NextNode(base, Sentinel(L)));
  const uint64_t local_id = rex::Load64(base, local + member::kPlayerId);
  if (rex::CallGuest(ctx, base, addr::kVoiceOutputPending, {L + lobby::kVoiceObject}) != 0) {
    rex::Store64(base, m + screens::net_message::blob::kTagBlock, local_id);
    // Reading empties each capture buffer that fits, with 3 header bytes per chunk. With fills of
    // 300 and 250, the first takes 303 of the 512 bytes; the second needs 253, finds 209 left and
    // waits for a later read.
    const uint32_t n = uint32_t(rex::CallGuest(ctx, base, addr::kVoiceOutputRead,
                                                {L + lobby::kVoiceObject, m + screens::net_message::blob::kTaggedData, kVoiceCapacity}));
    rex::Store16(base, m + screens::net_message::blob::kTaggedLength, uint16_t(n));
  }
  const uint32_t voice_length = rex::Load16(base, m + screens::net_message::blob::kTaggedLength);
  const uint32_t P = rex::Load16(base, L + lobby::kInPlayLength);
  // Cleared before any send, so a block goes out in one pass at most. With no remote member it is
  // discarded, as is voice already read.
  rex::Store16(base, L + lobby::kInPlayLength, 0);
  if ((voice_length == 0 && P == 0) || count < 2) {
    rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {m});
    return;
  }
  uint32_t voice_bytes = 0, voice_size = 0;
  if (voice_length != 0) {
    rex::Store32(base, size_out, 0);
    if (int32_t(rex::CallGuest(ctx, base, addr::kNetMessageMeasure, {m, size_out})) >= 0 && rex::Load32(base, size_out) != 0) {
      voice_size = rex::Load32(base, size_out);
      voice_bytes = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {voice_size}));
      Stream(base, stream, voice_bytes, voice_size);
      rex::CallGuest(ctx, base, top_level::addr::kHandlerQueryChain, {stream, m});
      // On failure both values return to zero, because the loop treats a zero voice_bytes as no
      // voice; in-play data still goes out.
      if (int32_t(rex::Load32(base, stream + net_stream::kStatus)) < 0) {
        rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {voice_bytes});
        voice_bytes = 0;
        voice_size = 0;
      } else {
        rex::CallVirtual(ctx, base, L, kSlotVoiceTableSet, {local_id, kVoiceHeardFrames});
      }
    }
  }
  const uint32_t s = uint32_t(rex::CallGuest(ctx, base, addr::kOnlineListPosition, {L, rex::Load32(base, local + member::kKey)}));
  const uint32_t sentinel = Sentinel(L);
  uint32_t node = NextNode(base, NextNode(base, sentinel));
  // The count was read before the datagrams were received, so the sentinel test also ends the walk
  // if the list is now shorter.
  for (uint32_t i = 1; i < count && node != sentinel; ++i, node = NextNode(base, node)) {
    const uint32_t member = MemberAt(node);
    uint32_t word = rex::Load32(base, member + member::kAddressWord);
    if (word == 0) continue;
    // A lost connection is resolved again from the member's stored address block. Failure zeroes
    // the word, so later passes skip this member at the test above while it stays zero.
    if (uint32_t(rex::CallGuest(ctx, base, guest::kLobbyConnectStatus, {word})) == kConnectionLost) {
      if (uint32_t(rex::CallGuest(ctx, base, guest::kNetXNetXnAddrToInAddr,
                                  {member + member::kAddressBlock, L + lobby::kSessionInfo, member + member::kAddressWord})) != 0) {
        rex::Store32(base, member + member::kAddressWord, 0);
        continue;
      }
      // The resolver wrote the new address into the member, so the local copy must be reloaded
      // before sending.
      word = rex::Load32(base, member + member::kAddressWord);
    }
    const bool talk = rex::CallGuest(ctx, base, addr::kMayTalkToMember, {L, member + member::kKey}) != 0;
    // Permission is decided per member and withholds only the voice: with P = 120 and s = 2, a
    // member who may not be talked to still gets the 120-byte block.
    const uint32_t bytes = talk ? voice_bytes : 0, size = talk ? voice_size : 0;
    if (P != 0 && s != 0) {
      rex::CallGuest(ctx, base, addr::kDatagramSend, {L, s, L + lobby::kInPlayBuffer, P, bytes, size, word});
    } else if (bytes != 0) {
      // The raw voice datagram: no data block, then the serialised message.
      rex::CallGuest(ctx, base, addr::kDatagramSend, {L, 0, 0, 0, bytes, size, word});
    }
  }
  // Every send in the loop shares this buffer, so it can be freed only after the last one.
  if (voice_bytes != 0) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {voice_bytes});
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {m});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyPeerTraffic, LobbyPeerTraffic)

}  // namespace game::online
