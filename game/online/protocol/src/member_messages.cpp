// The member messages: the local member's announcement, the host's return to gathering, in-play
// data blocks, the end of play and the ready signal.
#include "game/screens/net_message_layout.h"
#include "guest/imports.h"
#include "protocol_internal.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

using namespace protocol;
// Builds short messages in frame memory, sends them through LobbySendToMembers and destroys them
// afterwards. A host's send goes to the other listed members, a client's to the host alone. Every
// entry point first requires an open session, and most also a particular state word: 10 for
// in-play data and the end of play, 18 for the ready signal. The announcement and the regathering
// change local state only after the send reports success.
constexpr uint32_t kMaxInPlayBytes = 511;

// A handle of all ones means no session is open.
bool HasSession(const uint8_t* base, uint32_t L) { return rex::Load32(base, L + lobby::kSessionHandle) != 0xFFFFFFFFu; }
// The first list entry is taken as the local member; an empty list gives 0, which callers must
// test for.
uint32_t Local(const uint8_t* base, uint32_t L) { return ListCount(base, L) == 0 ? 0 : FirstMember(base, L); }

// A type-4-style message (a 36-byte address block) of the local member, sent to the room.
uint32_t SendAddressMessage(PPCContext& ctx, uint8_t* base, uint32_t L, uint8_t type, uint8_t forward, uint32_t local) {
  rex::GuestStackFrame frame(ctx, base, screens::net_message::kBlock36Size);
  const uint32_t m = frame.Local();
  BuildMessage(ctx, base, m, screens::net_message::kBlock36Size, type, forward);
  // Without a local member the message still goes out, with its address block as BuildMessage left
  // it.
  if (local != 0)
    std::memmove(rex::HostPtr(base, m + screens::net_message::kBlock), rex::HostPtr(base, local + member::kAddressBlock), member::kAddressBlockSize);
  const uint32_t r = uint32_t(rex::CallGuest(ctx, base, addr::kLobbySendToMembers, {L, kTargetRoom, m, 1, 0, 0}));
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {m});
  return r;
}

// LobbyAnnounceLocalMember (r3 = lobby) -> r3 = the send result
void LobbyAnnounceLocalMember(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), local = Local(base, L);
  // Refuses a second announcement as well as a missing session or an empty list.
  if (!HasSession(base, L) || local == 0 || rex::Load8(base, local + member::kAnnouncedByte) != 0) {
    ctx.r3 = kFail;
    return;
  }
  const uint32_t r = SendAddressMessage(ctx, base, L, 6, kRelayMarker, local);
  // Set only after a successful send, so a failed announcement can be tried again. On a host the
  // send reports 0 even if a single connection failed.
  if (!Failed(r)) rex::Store8(base, local + member::kAnnouncedByte, 1);
  ctx.r3 = r;
}

// LobbyHostRegather (r3 = lobby) -> r3 = the send result
void LobbyHostRegather(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (!HasSession(base, L) || !IsHost(base, L)) {
    // A client with a session gets 0 and nothing happens; only a missing session is a failure.
    ctx.r3 = HasSession(base, L) ? 0 : kFail;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, screens::net_message::kHeaderOnlySize + 8);
  const uint32_t m = frame.Local(), id = frame.Local(screens::net_message::kHeaderOnlySize);
  BuildMessage(ctx, base, m, screens::net_message::kHeaderOnlySize, 7);
  const uint32_t r = uint32_t(rex::CallGuest(ctx, base, addr::kLobbySendToMembers, {L, kTargetRoom, m, 1, 0, 0}));
  // If the send fails the lobby keeps its current state.
  if (!Failed(r)) {
    if (const uint32_t local = Local(base, L)) rex::FillGuest(base, local + member::kStateBytes, 0, member::kStateByteCount);
    rex::Store32(base, L + lobby::kExpectedMembers, 0);
    rex::FillGuest(base, L + lobby::kRoomBytes, 0, 4);
    rex::Store8(base, L + lobby::kQuietLeave, 0);
    // State 4 is below 5, so RoomCheck admits joiners again.
    rex::Store32(base, L + lobby::kStateWord, 4);
    rex::Store32(base, L + lobby::kCountdown, uint32_t(rex::CallVirtual(ctx, base, L, 21)));
    rex::Store32(base, L + lobby::kTimer, 600);
    // The session id is the first 8 bytes of the session info; the listen call takes a pointer to
    // this copy.
    std::memmove(rex::HostPtr(base, id), rex::HostPtr(base, L + lobby::kSessionInfo), 8);
    // Listens without a reply payload (null, length 0) at 65536 bits per second. The flag is set
    // only when the call returns 0.
    if (rex::CallGuest(ctx, base, guest::kNetXNetQosListen, {id, 0, 0, 0x10000, 9}) == 0)
      rex::Store32(base, L + lobby::kListenFlag, 1);
    // Both virtual calls come after the resets, so they run against the regathered state.
    rex::CallVirtual(ctx, base, L, 14);
    rex::CallVirtual(ctx, base, L, 9);
  }
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {m});
  ctx.r3 = r;
}

// LobbySendInPlayBlock (r3 = lobby, r4 = data, r5 = size, 16-bit)
void LobbySendInPlayBlock(PPCContext& ctx, uint8_t* base) {
  // Only the low 16 bits of the size count: 0x10005 is taken as 5.
  const uint32_t L = uint32_t(ctx.r3), data = uint32_t(ctx.r4), size = uint32_t(ctx.r5) & 0xFFFF;
  if (!HasSession(base, L) || StateWord(base, L) != 10 || size > kMaxInPlayBytes) return;
  const uint32_t local = Local(base, L);
  // The tag is the local member's position in the online list, narrowed to one byte; 0 stands for
  // not listed.
  const uint8_t tag = local == 0 ? 0 : uint8_t(rex::CallGuest(ctx, base, addr::kOnlineListPosition, {L, rex::Load32(base, local + member::kKey)}));
  if (tag == 0) return;  // a local member that is not listed sends nothing
  rex::GuestStackFrame frame(ctx, base, screens::net_message::blob::kSize2);
  const uint32_t m = frame.Local();
  BuildMessage(ctx, base, m, screens::net_message::blob::kSize2, 2, kRelayMarker);
  rex::Store8(base, m + screens::net_message::blob::kByte, tag);
  rex::Store16(base, m + screens::net_message::blob::kLength, uint16_t(size));
  // With size 0 the data pointer is never touched, and a message with length 0 is still sent.
  if (size != 0) std::memmove(rex::HostPtr(base, m + screens::net_message::blob::kData), rex::HostPtr(base, data), size);
  // Uses the play target, so LobbySendToConnection does not add the extra flag it gives room
  // messages.
  rex::CallGuest(ctx, base, addr::kLobbySendToMembers, {L, kTargetPlay, m, 1, 0, 0});
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {m});
}

// LobbyEndPlay (r3 = lobby)
void LobbyEndPlay(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (!HasSession(base, L) || StateWord(base, L) != 10) return;
  // From state 11 on, DepartureKeeps holds on to a departing member only if its finished byte is
  // still 0.
  rex::Store32(base, L + lobby::kStateWord, 11);
  if (rex::CallGuest(ctx, base, addr::kOnlineLobbyLocalHasSlot, {L}) == 0) rex::Store8(base, L + lobby::kQuietLeave, 1);
}

// LobbySignalReady (r3 = lobby)
void LobbySignalReady(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (!HasSession(base, L) || StateWord(base, L) != 18 || rex::Load8(base, L + lobby::kPlayModeByte) != 0) return;
  rex::Store8(base, L + lobby::kRoomBytes + 3, 1);
  const uint32_t local = Local(base, L);
  // The host records its readiness directly in its own entry, while a client reports it to the
  // host with message type 11.
  if (IsHost(base, L)) {
    if (local != 0) rex::Store8(base, local + member::kReadyByte, 1);
  } else {
    SendAddressMessage(ctx, base, L, 11, 0, local);
  }
  // These run whether or not the client's send succeeded, since its result is not used.
  rex::CallVirtual(ctx, base, L, 27);
  rex::CallVirtual(ctx, base, L, 9);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyAnnounceLocalMember, LobbyAnnounceLocalMember)
REX_GUEST_FUNCTION(addr::kLobbyHostRegather, LobbyHostRegather)
REX_GUEST_FUNCTION(addr::kLobbySendInPlayBlock, LobbySendInPlayBlock)
REX_GUEST_FUNCTION(addr::kLobbyEndPlay, LobbyEndPlay)
REX_GUEST_FUNCTION(addr::kLobbySignalReady, LobbySignalReady)

}  // namespace game::online
