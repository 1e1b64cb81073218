// Joining a room and the connections' status: a client opens its connection to the host with its
// request; the host admits or refuses a console's request and tells the room about a newcomer; a
// client follows its connection to the host (accepted with the room's member table, refused with a
// code) and either side handles a connection that ended.
#include <string_view>

#include "game/top_level/addresses.h"
#include "guest/imports.h"
#include "guest/msglib.h"
#include "protocol_internal.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::online {
namespace {

using namespace protocol;
// Runs both ends of the join handshake on lobby data held in guest memory. The client sends a
// one-entry member table as its connect payload; the host decodes it into a temporary member
// record, checks the room, then rejects with a 4-byte code or accepts with a table that lists the
// newcomer first. The status handler finishes the exchange on the side that receives the event.
// List order matters throughout: the request is built from the first member, and the last member
// is taken to be the entry just appended, so nothing may be added between an append and the code
// that reads it.
constexpr std::string_view kLog = "online";
constexpr uint32_t kOptionsWord = 0x00020001;  // the connection options: 16-bit 2, then 16-bit 1
constexpr uint32_t kModeJoining = 5, kModeRoomClient = 6;
// These values travel as the reject payload and are switched on in Refused, so both ends must use
// the same numbers.
constexpr uint32_t kRefusedFull = 1, kRefusedNotHosting = 2, kRefusedNotAcceptable = 3, kRefusedLink = 4;
constexpr uint32_t kSettingsBytes = 28;  // the settings block and the 16 bytes after it
constexpr uint16_t kMessagingPort = 1001;  // the messaging library's guest port at every console

// Byte i of the settings block: RoomCheck adds bytes 1 and 2 for the room size and subtracts byte
// 3 for the public share, and byte 0 goes to the user context and round record.
uint8_t Setting(const uint8_t* base, uint32_t L, uint32_t i) { return rex::Load8(base, L + lobby::kSettings + i); }

// The room checks of an admissible request; 0 when the joiner J may come in.
uint32_t RoomCheck(const uint8_t* base, uint32_t L, uint32_t J) {
  // The total is kept unclamped for the public and link checks below; only the capacity is capped.
  const uint32_t total = uint32_t(Setting(base, L, 1)) + Setting(base, L, 2);
  const uint32_t capacity = std::min<uint32_t>(total, lobby::kMaxMembers);
  const uint32_t joined = rex::Load32(base, L + lobby::kJoinedPlayers);
  // Counts players, not entries, since one console may bring several: with capacity 8 and 7
  // joined, one more player fits (8 < 8 is false) but two are refused (8 < 9).
  if (capacity < joined + rex::Load8(base, J + member::kPlayerCount)) return kRefusedFull;
  // The pool holds eight entries; a ninth would have nowhere to go.
  if (ListCount(base, L) >= node_pool::kCapacity) return kRefusedFull;
  // A joiner holding a private slot skips this limit; the others compete for the room size less
  // settings byte 3.
  if (rex::Load32(base, J + member::kPrivateSlot) == 0) {
    uint32_t public_entries = 0;
    for (uint32_t n = Next(base, Sentinel(L)); n != Sentinel(L); n = Next(base, n))
      if (rex::Load32(base, MemberAt(n) + member::kPrivateSlot) == 0) ++public_entries;
    // With a total of 8 and byte 3 at 2, the sixth public entry fills the share and the next
    // public joiner is refused.
    if (public_entries >= total - Setting(base, L, 3)) return kRefusedFull;
  }
  // Link word 3 is accepted only while the room size is at most two.
  if (rex::Load32(base, J + member::kLinkWord) == 3 && total > 2) return kRefusedLink;
  // States below 5 admit joiners, and so does 18; the rest, such as 10, refuse.
  const int32_t state = StateWord(base, L);
  if (state >= 5 && state != 18) return kRefusedNotAcceptable;
  return 0;
}

// Serialises the message into a block of exactly its size; the status, with the block and size out.
uint32_t Serialise(PPCContext& ctx, uint8_t* base, uint32_t message, uint32_t* block, uint32_t* size) {
  // Two passes run over the same message: the first only measures, so the second can write into a
  // block of the right size. A failed measure returns before either output is set, which is why
  // callers start with block at 0.
  rex::GuestStackFrame frame(ctx, base, 4 + net_stream::kSize);
  const uint32_t n_at = frame.Local(), stream = frame.Local(4);
  uint32_t r = uint32_t(rex::CallGuest(ctx, base, addr::kNetMessageMeasure, {message, n_at}));
  if (Failed(r)) return r;
  *size = rex::Load32(base, n_at);
  *block = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {*size}));
  rex::Store32(base, stream + net_stream::kBuffer, *block);
  rex::Store32(base, stream + net_stream::kCapacity, *size);
  rex::Store32(base, stream + net_stream::kPosition, 0);
  // The whole word is cleared before its first byte is set, so the other three bytes hold no
  // leftovers from the frame.
  rex::Store32(base, stream + net_stream::kWriting, 0);
  rex::Store8(base, stream + net_stream::kWriting, 1);
  rex::Store32(base, stream + net_stream::kStatus, 0);
  rex::CallGuest(ctx, base, top_level::addr::kHandlerQueryChain, {stream, message});
  // When the write pass fails the block has already been handed out, so the caller must delete it
  // whatever the status.
  return rex::Load32(base, stream + net_stream::kStatus);
}

// LobbyOnJoinRequest (r3 = lobby, r4 = event slot) -> r3 = result
void LobbyOnJoinRequest(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), slot = uint32_t(ctx.r4);
  const uint32_t e = rex::Load32(base, slot);
  // Frame layout: refusal code at 0, decoded message pointer at 4, connection options at 8, the
  // joiner's record J at 16, then the two messages T and A.
  rex::GuestStackFrame frame(ctx, base, 16 + member::kSize + 2 * screens::net_message::list::kSize + 8);
  const uint32_t s_at = frame.Local(), m_at = frame.Local(4), options = frame.Local(8);
  const uint32_t J = frame.Local(16), T = frame.Local(16 + member::kSize);
  const uint32_t A = frame.Local(16 + member::kSize + screens::net_message::list::kSize);
  rex::Store32(base, s_at, 0);
  rex::Store32(base, m_at, 0);
  rex::FillGuest(base, J, 0, member::kSize);
  // s holds the refusal code, 0 meaning still admissible. The request is decoded even when this
  // console is not the host, and a failed decode replaces code 2 with 3.
  uint32_t s = IsHost(base, L) ? 0 : kRefusedNotHosting;
  uint32_t r = uint32_t(rex::CallGuest(ctx, base, screens::addr::kNetMessageCreate,
                                       {rex::Load32(base, e + guest::msglib::event::kRequestPayload), rex::Load32(base, e + guest::msglib::event::kRequestLength), m_at}));
  const uint32_t m = rex::Load32(base, m_at);
  if (Failed(r)) {
    rex::LogWarn(kLog, "lobby: a join request did not decode; refused");
    s = kRefusedNotAcceptable;
  } else if (s == 0) {
    // Only message type 0, the member table, is a valid request.
    if (m == 0 || rex::Load8(base, m + screens::net_message::kType) != 0) {
      s = kRefusedNotAcceptable;
    } else {
      // Entry 0 of the request fills J. The version check has to follow, because the version is
      // read from the filled record.
      r = uint32_t(rex::CallGuest(ctx, base, addr::kPlayerEntryToMember, {L, J, m + screens::net_message::list::kEntries, 0, 1}));
      if (Failed(r) || rex::Load32(base, J + member::kProgress + 16) != kVersion) s = kRefusedNotAcceptable;
    }
  }
  // Runs only for a decoded request of the right version, since the room checks read fields of J.
  if (s == 0) s = RoomCheck(base, L, J);
  if (s != 0) {
    rex::Store32(base, s_at, s);
    // The payload is exactly the 4 bytes of the code, the length Refused requires before it reads
    // one. T and A are not built yet, so only the received message needs destroying on this path.
    r = uint32_t(rex::CallGuest(ctx, base, guest::kMsgLibReject, {e, s_at, 4}));
    DestroyReceived(ctx, base, m);
    ctx.r3 = r;
    return;
  }
  // Admission.
  const uint32_t key = rex::Load32(base, L + lobby::kNextMemberKey);
  rex::Store32(base, J + member::kKey, key);
  rex::Store32(base, J + member::kAttribute, key);
  // The counter moves on before the accept is tried, so a failed accept leaves a gap in the keys
  // and does not hand the same key to the next joiner.
  rex::Store32(base, L + lobby::kNextMemberKey, key + 1);
  rex::Store64(base, J + member::kProgress, 0);
  // A console admitted in state 18 starts out ready. J must be complete here, as both messages and
  // the list entry are made from it below.
  if (StateWord(base, L) == 18) rex::Store8(base, J + member::kReadyByte, 1);
  // T is the full table for the newcomer; A carries the newcomer alone and goes to the members
  // already present.
  BuildMessage(ctx, base, T, screens::net_message::list::kSize, 0);
  BuildMessage(ctx, base, A, screens::net_message::list::kSize, 0);
  rex::CallGuest(ctx, base, addr::kMemberToPlayerEntry, {L, T + screens::net_message::list::kEntries, J, 0});
  // Index 0 is taken by the newcomer, so listed members start at 1: with three of them they fill 1
  // to 3 and the count stored is 4. Keeping list order puts the first listed member right after
  // the newcomer, which Connected relies on when it fills its blank entry.
  uint32_t k = 1;
  for (uint32_t n = Next(base, Sentinel(L)); n != Sentinel(L) && k < screens::net_message::kMaxCount; n = Next(base, n), ++k)
    rex::CallGuest(ctx, base, addr::kMemberToPlayerEntry, {L, T + screens::net_message::list::kEntries, MemberAt(n), k});
  rex::Store8(base, T + screens::net_message::list::kCount, uint8_t(k));
  std::memmove(rex::HostPtr(base, T + screens::net_message::list::kTail), rex::HostPtr(base, L + lobby::kSettings), kSettingsBytes);
  rex::CallGuest(ctx, base, addr::kMemberToPlayerEntry, {L, A + screens::net_message::list::kEntries, J, 0});
  rex::Store8(base, A + screens::net_message::list::kCount, 1);
  uint32_t block = 0, size = 0;
  // Serialised before the list is touched, so a failure here leaves no entry to undo.
  r = Serialise(ctx, base, T, &block, &size);
  if (!Failed(r)) {
    rex::CallGuest(ctx, base, addr::kMemberListPushBack, {L + lobby::kPool, J});
    const uint32_t N = LastMember(base, L);
    rex::Store32(base, options, kOptionsWord);
    // The list entry must exist before the accept, because the library is given its address as the
    // connection's context and its peer field as the place for the handle. Disconnected later
    // reads that context back to find the member.
    r = uint32_t(rex::CallGuest(ctx, base, guest::kMsgLibAccept, {e, block, size, options, N, N + member::kPeerConnection}));
    if (Failed(r)) {
      rex::GuestStackFrame frame(ctx, base, 4);
      // The member record sits inside its list node, so subtracting the member offset gives the
      // node to erase. Without this the room would keep a member that has no connection.
      rex::CallGuest(ctx, base, addr::kMemberListErase, {frame.Local(), L + lobby::kPool, N - member_node::kMember});
    } else {
      rex::CallGuest(ctx, base, addr::kLobbySessionAddRemote, {L, N});
      // The newcomer is excluded by address, having received the full table with the accept.
      r = uint32_t(rex::CallGuest(ctx, base, addr::kLobbySendToMembers, {L, kTargetRoom, A, 1, 0, J + member::kAddressBlock}));
    }
  }
  // Success and failure after admission share this cleanup; block is still 0 if measuring failed.
  DestroyReceived(ctx, base, m);
  if (block != 0) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {block});
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {A});
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {uint32_t(T)});
  ctx.r3 = r;
}

// An all-zero address block marks the host entry that LobbyJoinHost appended before the host's
// details were known.
bool Blank(const uint8_t* base, uint32_t m) {
  for (uint32_t i = 0; i < member::kAddressBlockSize; ++i)
    if (rex::Load8(base, m + member::kAddressBlock + i) != 0) return false;
  return true;
}

uint32_t Connected(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t e) {
  // Outside the joining mode the event is ignored and reported as success.
  if (CurrentMode(ctx, base, L) != kModeJoining) return 0;
  rex::GuestStackFrame frame(ctx, base, 4 + member::kSize);
  const uint32_t m_at = frame.Local(), zeros = frame.Local(4);
  rex::Store32(base, m_at, 0);
  uint32_t r = uint32_t(rex::CallGuest(ctx, base, screens::addr::kNetMessageCreate,
                                       {rex::Load32(base, e + guest::msglib::event::kPayload), rex::Load32(base, e + guest::msglib::event::kLength), m_at}));
  const uint32_t m = rex::Load32(base, m_at);
  if (Failed(r) || m == 0 || rex::Load8(base, m + screens::net_message::kType) != 0) {
    if (Failed(r)) rex::LogWarn(kLog, "lobby: the host's member table did not decode");
    DestroyReceived(ctx, base, m);
    // A message that decodes but is absent or of another type leaves r successful, so kFail is
    // returned in its place.
    return Failed(r) ? r : kFail;
  }
  const uint32_t count = rex::Load8(base, m + screens::net_message::list::kCount);
  const uint32_t entries = m + screens::net_message::list::kEntries;
  // The count byte comes from the network, so the loop is also bounded by the table's fixed size.
  for (uint32_t i = 0; i < count && i < screens::net_message::kMaxCount; ++i) {
    const uint32_t entry = entries + i * player_entry::kSize;
    // A known address is updated in place, which keeps the client from listing itself twice when
    // its own entry comes back at index 0.
    if (const uint32_t found = FindMember(base, L, entry + player_entry::kAddressBlock)) {
      rex::CallGuest(ctx, base, addr::kPlayerEntryToMember, {L, found, entries, i, 0});
      continue;
    }
    // Only the blank host entry that joining made is filled; anyone else is appended.
    uint32_t target = ListCount(base, L) != 0 && Blank(base, LastMember(base, L)) ? LastMember(base, L) : 0;
    // Traced for a list of self and blank and a table of self, host, X: self is found, the host
    // fills the blank, and X is appended because the last entry is no longer blank.
    if (target == 0) {
      // The list length shows whether the append took effect. Without this test a full pool would
      // let the next lines overwrite the entry that was already last.
      const uint32_t before = ListCount(base, L);
      rex::FillGuest(base, zeros, 0, member::kSize);
      rex::CallGuest(ctx, base, addr::kMemberListPushBack, {L + lobby::kPool, zeros});
      if (ListCount(base, L) == before) continue;  // the pool is full
      target = LastMember(base, L);
    }
    rex::CallGuest(ctx, base, addr::kPlayerEntryToMember, {L, target, entries, i, 1});
    rex::CallGuest(ctx, base, addr::kLobbySessionAddRemote, {L, target});
  }
  // The host's settings replace the local ones first, since the user context and round record
  // below are filled from them.
  std::memmove(rex::HostPtr(base, L + lobby::kSettings), rex::HostPtr(base, m + screens::net_message::list::kTail), kSettingsBytes);
  rex::CallGuest(ctx, base, guest::kUserContextSet, {rex::Load32(base, L + lobby::kUserIndex), 0x800B, Setting(base, L, 0)});
  rex::Store32(base, L + lobby::kRoundRecord, Setting(base, L, 0));
  std::memmove(rex::HostPtr(base, L + lobby::kRoundRecord + 16), rex::HostPtr(base, L + lobby::kSettings + 4), 8);
  rex::CallGuest(ctx, base, addr::kSessionModeSwitch, {L, kModeReturn});
  // Disconnected tests for this mode when deciding whether the connection that ended was the
  // host's.
  rex::CallGuest(ctx, base, addr::kSessionModePush, {L, kModeRoomClient});
  DestroyReceived(ctx, base, m);
  return r;
}

uint32_t Refused(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t e) {
  if (rex::Load32(base, e + guest::msglib::event::kDiscriminator) != 0 || CurrentMode(ctx, base, L) != kModeJoining) return 0;
  // Notice code 1 is the general refusal; a full room changes it to 2 and a link refusal to 9.
  rex::Store32(base, L + lobby::kNoticeCode, 1);
  if (rex::Load32(base, e + guest::msglib::event::kLength) == 4) {
    rex::FillGuest(base, L + lobby::kErrorText, 0, 2 * lobby::kErrorTextChars);
    uint32_t text = 0;
    switch (rex::Load32(base, rex::Load32(base, e + guest::msglib::event::kPayload))) {
      case kRefusedFull:
        text = addr::kRefusedFullText;
        rex::Store32(base, L + lobby::kNoticeCode, 2);
        break;
      case kRefusedNotHosting: text = addr::kRefusedNotHostingText; break;
      case kRefusedNotAcceptable: text = addr::kRefusedNotAcceptableText; break;
      case kRefusedLink:
        text = addr::kRefusedLinkText;
        rex::Store32(base, L + lobby::kNoticeCode, 9);
        break;
      default: break;
    }
    if (text != 0) WriteErrorText(base, L, text, 0, false);
  }
  // A code outside the four known ones leaves the cleared text empty, and the default sentence is
  // used.
  if (rex::Load16(base, L + lobby::kErrorText) == 0) WriteErrorText(base, L, addr::kRefusedDefaultText, 0, false);
  // Appended after the sentence; a %X in the format becomes eight hex digits, so 0x1F reads
  // 0000001F.
  WriteErrorText(base, L, addr::kResultCodeFormat, rex::Load32(base, e + guest::msglib::event::kResult), true);
  rex::CallGuest(ctx, base, addr::kSessionModePush, {L, kModeError});
  return 0;
}

uint32_t Disconnected(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t slot, uint32_t e) {
  const uint32_t C = rex::Load32(base, e + guest::msglib::event::kContext);
  const uint32_t mode = CurrentMode(ctx, base, L);
  // The host is looked up before any entry is removed, while the list can still name it. The byte
  // set here drives the host-lost handling at the end.
  if (mode == kModeRoomClient && uint32_t(rex::CallGuest(ctx, base, addr::kLobbyHostMember, {L})) == C)
    rex::Store8(base, L + lobby::kRoomBytes + 5, 1);
  rex::CallGuest(ctx, base, guest::kMsgLibReleaseEvent, {e});
  rex::Store32(base, slot, 0);
  uint32_t r = 0;
  // A console no longer in the list is not touched beyond its connection.
  const uint32_t node = C == 0 ? 0 : NodeHolding(base, L, C);
  if (node != 0) {
    if (const uint32_t connection = rex::Load32(base, C + member::kPeerConnection); connection != 0) {
      rex::CallGuest(ctx, base, guest::kMsgLibRelease, {connection});
      // Zeroed so that later sends to this member fail early in LobbySendToConnection and do not
      // use a released handle.
      rex::Store32(base, C + member::kPeerConnection, 0);
    }
  } else if (const uint32_t connection = rex::Load32(base, e + guest::msglib::event::kConnection); connection != 0) {
    rex::CallGuest(ctx, base, guest::kMsgLibRelease, {connection});
  }
  // DepartureKeeps also changes state: it may mark the member and move the lobby to state 13. It
  // must therefore run once, and only for a listed member, which the short-circuit ensures.
  const bool removed = node == 0 || !DepartureKeeps(ctx, base, L, C);
  if (node != 0) {
    if (IsHost(base, L) && mode != kModeLeave) {
      rex::GuestStackFrame frame(ctx, base, screens::net_message::list::kSize);
      const uint32_t D = frame.Local();
      BuildMessage(ctx, base, D, screens::net_message::list::kSize, 0);
      rex::Store8(base, D + screens::net_message::list::kCount, 1);
      std::memmove(rex::HostPtr(base, D + screens::net_message::list::kEntries + player_entry::kAddressBlock),
                   rex::HostPtr(base, C + member::kAddressBlock), member::kAddressBlockSize);
      // Sent before the removal below, because the address is read from the member's own entry.
      // The departed console is excluded.
      r = uint32_t(rex::CallGuest(ctx, base, addr::kLobbySendToMembers, {L, kTargetRoom, D, 1, 0, C + member::kAddressBlock}));
      rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {D});
    }
    if (removed) DepartureRemove(ctx, base, L, C, node);
  }
  // Skipped while the departed member is kept.
  if (rex::Load8(base, L + lobby::kRoomBytes + 5) != 0 && removed) {
    WriteErrorText(base, L, addr::kHostLostText, 0, false);
    rex::Store32(base, L + lobby::kNoticeCode, 8);
    // In state 10, if the first listed member is the local one, the lobby moves to state 13;
    // otherwise it switches to the leave mode.
    if (StateWord(base, L) == 10 && ListCount(base, L) != 0 &&
        rex::CallGuest(ctx, base, addr::kLobbyIsLocalMember, {L, FirstMember(base, L) + member::kKey}) == 1) {
      rex::Store32(base, L + lobby::kStateWord, 13);
    } else {
      rex::CallGuest(ctx, base, addr::kSessionModeSwitch, {L, kModeLeave});
    }
  }
  return r;
}

// LobbyOnConnectionStatus (r3 = lobby, r4 = event slot) -> r3 = result
void LobbyOnConnectionStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), slot = uint32_t(ctx.r4);
  const uint32_t e = rex::Load32(base, slot);
  switch (rex::Load32(base, e + guest::msglib::event::kStatus)) {
    case guest::msglib::kStatusConnected: ctx.r3 = Connected(ctx, base, L, e); break;
    case guest::msglib::kStatusRefused: ctx.r3 = Refused(ctx, base, L, e); break;
    // Only this case receives the slot, because it releases the event itself and clears the slot.
    case guest::msglib::kStatusDisconnected: ctx.r3 = Disconnected(ctx, base, L, slot, e); break;
    default: ctx.r3 = 0; break;
  }
}

// LobbyJoinHost (r3 = lobby) -> r3 = 0 or the first failure: the local user joins the session, the
// host's (blank) entry is appended and the connection to the host opens with the join request, a
// member table of the local member, as its payload.
void LobbyJoinHost(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, member::kSize + 16 + screens::net_message::list::kSize);
  const uint32_t blank = frame.Local(), dest = frame.Local(member::kSize), message = frame.Local(member::kSize + 16);
  uint32_t r = uint32_t(rex::CallGuest(ctx, base, addr::kLobbyJoinLocalUser, {L}));
  if (!Failed(r)) {
    // This entry must be the last in the list: its address becomes the connection's context below,
    // and Connected later fills it with the host's data.
    rex::FillGuest(base, blank, 0, member::kSize);
    rex::CallGuest(ctx, base, addr::kMemberListPushBack, {L + lobby::kPool, blank});
  }
  rex::Store32(base, dest, 0);
  rex::Store16(base, dest + 4, kMessagingPort);
  if (Failed(r)) {
    ctx.r3 = r;
    return;
  }
  // The session info starts with the 8-byte session id and the host's address follows at offset 8.
  // The call writes the resolved address into the first word of dest, ahead of the port.
  const uint32_t t = uint32_t(rex::CallGuest(ctx, base, guest::kNetXNetXnAddrToInAddr,
                                             {L + lobby::kSessionInfo + 8, L + lobby::kSessionInfo, dest}));
  if (t != 0) {
    // A positive code is a platform error number: reported in the system's facility.
    ctx.r3 = Failed(t) ? t : guest::kNetErrorFacility + (t & 0xFFFF);
    return;
  }
  BuildMessage(ctx, base, message, screens::net_message::list::kSize, 0);
  // The local member goes in at index 0, the only entry the host reads from a request.
  rex::CallGuest(ctx, base, addr::kMemberToPlayerEntry, {L, message + screens::net_message::list::kEntries, FirstMember(base, L), 0});
  rex::Store8(base, message + screens::net_message::list::kCount, 1);
  uint32_t block = 0, size = 0;
  r = Serialise(ctx, base, message, &block, &size);
  if (!Failed(r)) {
    const uint32_t host = LastMember(base, L);
    r = uint32_t(rex::CallGuest(ctx, base, addr::kMessagingConnect, {L, dest, block, size, host, host + member::kPeerConnection}));
    // The joining event is raised only once the connect call has succeeded.
    if (!Failed(r)) rex::CallVirtual(ctx, base, L, lobby::kEventJoining);
  }
  // The test is on the block, not on r, because a failed write pass still leaves an allocated
  // block.
  if (block != 0) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {block});
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {message});
  ctx.r3 = r;
}

}  // namespace

// Binds the handlers to their guest addresses, through which guest code and CallGuest reach them.
REX_GUEST_FUNCTION(addr::kLobbyJoinHost, LobbyJoinHost)
REX_GUEST_FUNCTION(addr::kLobbyOnJoinRequest, LobbyOnJoinRequest)
REX_GUEST_FUNCTION(addr::kLobbyOnConnectionStatus, LobbyOnConnectionStatus)

}  // namespace game::online
