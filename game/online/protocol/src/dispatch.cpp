// The message pump and the handler of received messages: each frame the lobby takes the messaging
// library's events (a bounded number per frame), hands them to their handler by kind and gives
// them back; a received message is decoded and acted on by its type.
//
// Peers are checked before their messages are acted on: a message that did not decode whole is
// dropped; a host takes from a client only what clients originate, applies a member's own
// messages (types 4, 5, 6, 9, 11) only to the member of the connection they came on, and relays
// only clients' relayable types; a client takes the host's types only from its host connection.
#include <string_view>

#include "game/shell/addresses.h"
#include "guest/imports.h"
#include "guest/msglib.h"
#include "protocol_internal.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::online {
namespace {

using namespace protocol;
constexpr std::string_view kLog = "online";
constexpr uint32_t kEventsPerFrame = 64;  // the rest wait for the next frame

// The type has to be below 32 for the shift to be defined; the types handled here end at 13.
uint32_t Bit(uint32_t type) { return 1u << type; }
// Checked on the client side: these types are taken only from the host's member. Type 7 is here
// but not in the next mask, because a client sends it back to the host in Regather.
constexpr uint32_t kHostOnlyTypes = 1u << 0 | 1u << 3 | 1u << 7 | 1u << 8 | 1u << 10;
constexpr uint32_t kHostIgnoresTypes = 1u << 0 | 1u << 3 | 1u << 8 | 1u << 10;  // a client never sends these
// For these types the message block starts with an address block, which Acceptable compares with
// the sender's.
constexpr uint32_t kOwnMemberTypes = 1u << 4 | 1u << 5 | 1u << 6 | 1u << 9 | 1u << 11;
// Types 5 and 12 are left out because their own cases forward them; adding 12 here would send a
// marked message twice.
constexpr uint32_t kRelayedTypes = 1u << 1 | 1u << 2 | 1u << 6 | 1u << 9 | 1u << 13;

// LobbyMessagePump (r3 = lobby) -> r3 = the last result of MsgLibNextEvent
void LobbyMessagePump(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 4);
  // The library and the handlers take a guest address, so the event slot lives in a guest stack
  // frame.
  const uint32_t slot = frame.Local();
  uint32_t r = 1;
  for (uint32_t k = 0; k < kEventsPerFrame; ++k) {
    // Cleared on each pass so that an event already given back is not taken for a new one when the
    // call leaves the slot alone.
    rex::Store32(base, slot, 0);
    r = uint32_t(rex::CallGuest(ctx, base, guest::kMsgLibNextEvent, {rex::Load32(base, L + lobby::kMessagingHandle), 0, slot}));
    // A result of 1 ends the loop without being a failure; a failure ends it too and is what the
    // caller gets.
    if (Failed(r) || r == 1) break;
    const uint32_t e = rex::Load32(base, slot);
    if (e == 0) break;
    switch (rex::Load32(base, e + guest::msglib::event::kKind)) {
      case guest::msglib::kKindData: rex::CallGuest(ctx, base, addr::kLobbyOnPeerMessage, {L, slot}); break;
      case guest::msglib::kKindStatus: rex::CallGuest(ctx, base, addr::kLobbyOnConnectionStatus, {L, slot}); break;
      case guest::msglib::kKindRequest: rex::CallGuest(ctx, base, addr::kLobbyOnJoinRequest, {L, slot}); break;
      default: break;
    }
    // The slot is read again after the handler: one that clears it keeps the event, and only what
    // is left there is given back. Events of other kinds come straight here.
    if (const uint32_t left = rex::Load32(base, slot); left != 0) rex::CallGuest(ctx, base, guest::kMsgLibReleaseEvent, {left});
  }
  // The handlers' results are not passed on, so a refused or malformed message does not make the
  // pump fail.
  ctx.r3 = r;
}

// Does nothing when no member has this address block, for instance when the member has already
// left.
void SetMemberByte(uint8_t* base, uint32_t L, uint32_t block, uint32_t field) {
  if (const uint32_t m = FindMember(base, L, block)) rex::Store8(base, m + field, 1);
}

// Applies the host's member table entry by entry: an entry with no players removes its member, a
// known address is updated, and an unknown one is added. The loop walks the message and not the
// member list, so removing a member does not disturb it.
void MemberTable(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m) {
  const uint32_t count = rex::Load8(base, m + screens::net_message::list::kCount);
  const uint32_t entries = m + screens::net_message::list::kEntries;
  rex::GuestStackFrame frame(ctx, base, member::kSize);
  const uint32_t blank = frame.Local();
  // The count is a byte from the message, so it is also held to the number of entries the message
  // has room for.
  for (uint32_t i = 0; i < count && i < screens::net_message::kMaxCount; ++i) {
    const uint32_t e = entries + i * player_entry::kSize;
    uint32_t found = FindMember(base, L, e + player_entry::kAddressBlock);
    if (rex::Load8(base, e + player_entry::kPlayerCount) == 0) {
      // DepartureKeeps can hold back the removal, in which case the member stays listed.
      if (found != 0 && !DepartureKeeps(ctx, base, L, found)) DepartureRemove(ctx, base, L, found, NodeHolding(base, L, found));
      continue;
    }
    if (found != 0) {
      rex::CallGuest(ctx, base, addr::kPlayerEntryToMember, {L, found, entries, i, 0});
      continue;
    }
    // Whether the push worked is told by the list's count: if it has not grown there is no new
    // node, and LastMember would return someone else's entry to be overwritten.
    const uint32_t before = ListCount(base, L);
    rex::FillGuest(base, blank, 0, member::kSize);
    rex::CallGuest(ctx, base, addr::kMemberListPushBack, {L + lobby::kPool, blank});
    if (ListCount(base, L) == before) continue;  // the pool is full
    found = LastMember(base, L);
    // The last argument is 1 for a member just added and 0 for an update. The entry has to be
    // filled in before the member is added to the session.
    rex::CallGuest(ctx, base, addr::kPlayerEntryToMember, {L, found, entries, i, 1});
    rex::CallGuest(ctx, base, addr::kLobbySessionAddRemote, {L, found});
  }
}

// Broadcasts a data message as an eight-byte notice: the tag at 0, a zero at 1, the length at 2
// and the data's address at 4. The notice lies in this stack frame and the data inside the
// message, so a listener may use them only during the broadcast. A zero tag sends nothing.
void DataNotice(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t channel) {
  const uint8_t tag = rex::Load8(base, m + screens::net_message::blob::kByte);
  if (tag == 0) return;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t notice = frame.Local();
  rex::Store8(base, notice, tag);
  rex::Store8(base, notice + 1, 0);
  rex::Store16(base, notice + 2, rex::Load16(base, m + screens::net_message::blob::kLength));
  rex::Store32(base, notice + 4, m + screens::net_message::blob::kData);
  rex::CallGuest(ctx, base, shell::addr::kBroadcastSend, {channel, notice});
}

// Takes the host's list of keys and answers with a type 4 message, at which the host sets the same
// keys byte on its entry for this member. The answer is sent only if the first member's key is in
// the new list.
void MemberKeys(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m, uint32_t connection) {
  const uint32_t count = rex::Load8(base, m + screens::net_message::word_list::kCount);
  rex::Store32(base, L + lobby::kExpectedMembers, count);
  // The copy stops at the room the lobby has for keys, whatever the count says.
  for (uint32_t k = 0; k < count && k < lobby::kMaxMembers; ++k)
    rex::Store32(base, L + lobby::kMemberKeys + 4 * k, rex::Load32(base, m + screens::net_message::word_list::kWords + 4 * k));
  if (ListCount(base, L) == 0) return;
  // The first member has to be the lobby's own entry: its address goes into the answer, and the
  // host refuses a type 4 whose address is not the sender's.
  const uint32_t first = FirstMember(base, L);
  rex::Store8(base, first + member::kKeysByte, 1);
  if (rex::CallGuest(ctx, base, addr::kOnlineListPosition, {L, rex::Load32(base, first + member::kKey)}) == 0) return;
  rex::GuestStackFrame frame(ctx, base, screens::net_message::kBlock36Size);
  const uint32_t ack = frame.Local();
  BuildMessage(ctx, base, ack, screens::net_message::kBlock36Size, 4);
  std::memmove(rex::HostPtr(base, ack + screens::net_message::kBlock), rex::HostPtr(base, first + member::kAddressBlock), member::kAddressBlockSize);
  rex::CallGuest(ctx, base, addr::kLobbySendToConnection, {L, kTargetRoom, connection, ack, 1, 0});
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {ack});
}

// Takes a member's state if it is newer than what is held, and on the host forwards the message
// when it asks for that. The result changes only if it was forwarded.
uint32_t MemberState(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m, uint32_t r) {
  if (const uint32_t found = FindMember(base, L, m + member_state_message::kAddressBlock)) {
    // Only a strictly later timestamp is taken: with 500 held, a message of 500 or 499 changes
    // nothing and 501 replaces both the stamp and the 16 bytes behind it.
    if (rex::Load64(base, found + member::kProgress) < rex::Load64(base, m + member_state_message::kTimestamp)) {
      rex::Store64(base, found + member::kProgress, rex::Load64(base, m + member_state_message::kTimestamp));
      std::memmove(rex::HostPtr(base, found + member::kProgress + 8), rex::HostPtr(base, m + member_state_message::kStateBlock), 16);
    }
  }
  // Forwarding does not depend on the update above, so a stale state or one for an unknown member
  // is still passed on.
  if (IsHost(base, L) && rex::Load8(base, m + member_state_message::kForwardRequest) != 0) {
    r = uint32_t(rex::CallGuest(ctx, base, addr::kLobbySendToMembers,
                                {L, kTargetRoom, m, rex::Load32(base, m + screens::net_message::kHeaderWord), 0, 0}));
  }
  return r;
}

// The host's side clears the state bytes of the member that answered. A client clears them for
// everyone, returns the same message to the host, and falls back to state 4 with no expected
// members.
void Regather(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m, uint32_t sender, uint32_t connection) {
  if (IsHost(base, L)) {
    // Looked up by address instead of writing through sender, so only an entry still in the list
    // is touched.
    if (const uint32_t found = FindMember(base, L, sender + member::kAddressBlock))
      rex::FillGuest(base, found + member::kStateBytes, 0, member::kStateByteCount);
    return;
  }
  for (uint32_t n = Next(base, Sentinel(L)); n != Sentinel(L); n = Next(base, n))
    rex::FillGuest(base, MemberAt(n) + member::kStateBytes, 0, member::kStateByteCount);
  rex::CallGuest(ctx, base, addr::kLobbySendToConnection,
                 {L, kTargetRoom, connection, m, rex::Load32(base, m + screens::net_message::kHeaderWord), 0});
  rex::Store32(base, L + lobby::kExpectedMembers, 0);
  rex::FillGuest(base, L + lobby::kRoomBytes, 0, 4);
  rex::Store8(base, L + lobby::kQuietLeave, 0);
  // The state and countdown are stored before virtuals 14 and 9 are called, so those run with the
  // new values.
  rex::Store32(base, L + lobby::kStateWord, 4);
  rex::Store32(base, L + lobby::kCountdown, uint32_t(rex::CallVirtual(ctx, base, L, 21)));
  rex::CallVirtual(ctx, base, L, 14);
  rex::CallVirtual(ctx, base, L, 9);
}

// Starts the round from the host's record. It checks everything before its first store, so a
// refusal leaves the lobby as it was.
uint32_t RoundStart(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m) {
  const int32_t state = StateWord(base, L);
  const bool listed = ListCount(base, L) != 0 &&
                      rex::CallGuest(ctx, base, addr::kOnlineListPosition, {L, rex::Load32(base, FirstMember(base, L) + member::kKey)}) != 0;
  // Only states 5 and 8 are accepted. As success moves the state to 9, a repeated message is
  // refused.
  if ((state != 5 && state != 8) || !listed) return kFail;
  std::memmove(rex::HostPtr(base, L + lobby::kRoundRecord), rex::HostPtr(base, m + screens::net_message::pair_list::kBlock), lobby::kRoundRecordSize);
  const uint32_t count = rex::Load8(base, m + screens::net_message::pair_list::kCount);
  for (uint32_t k = 0; k < count && k < lobby::kMaxMembers; ++k) {
    // Each pair is a key followed by 16 bytes of state. These go to the same place MemberState
    // writes, but the timestamp before them is not touched.
    const uint32_t record = m + screens::net_message::pair_list::kPairs + k * screens::net_message::pair_list::kPairSize;
    const uint32_t key = rex::Load32(base, record);
    for (uint32_t n = Next(base, Sentinel(L)); n != Sentinel(L); n = Next(base, n)) {
      if (rex::Load32(base, MemberAt(n) + member::kKey) != key) continue;
      std::memmove(rex::HostPtr(base, MemberAt(n) + member::kProgress + 8), rex::HostPtr(base, record + 4), 16);
      break;
    }
    // The key is stored in the host's order even when no listed member has it.
    rex::Store32(base, L + lobby::kMemberKeys + 4 * k, key);
  }
  rex::Store32(base, L + lobby::kStateWord, 9);
  rex::CallVirtual(ctx, base, L, 3, {1});
  return 0;
}

// Whether a message of this type may be taken from the sender; logs what it refuses.
bool Acceptable(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m, uint32_t sender) {
  const uint32_t type = rex::Load8(base, m + screens::net_message::kType);
  if (IsHost(base, L)) {
    if (kHostIgnoresTypes & Bit(type)) {
      rex::LogWarn(kLog, "lobby: a client sent a message of type {} that only the host sends; ignored", type);
      return false;
    }
    // A member may speak only for itself: a type 5 from one member carrying another's address is
    // refused here, before it can change or forward anything.
    if ((kOwnMemberTypes & Bit(type)) && !SameAddress(base, m + screens::net_message::kBlock, sender + member::kAddressBlock)) {
      rex::LogWarn(kLog, "lobby: a client sent a message of type {} for another member; ignored", type);
      return false;
    }
    return true;
  }
  // The host's member is asked for on each message and compared with the sender, so a message from
  // another peer cannot pass for the host's. Types outside the mask are taken from any known
  // sender.
  if ((kHostOnlyTypes & Bit(type)) && uint32_t(rex::CallGuest(ctx, base, addr::kLobbyHostMember, {L})) != sender) {
    rex::LogWarn(kLog, "lobby: a message of type {} came on a connection other than the host's; ignored", type);
    return false;
  }
  return true;
}

// LobbyOnPeerMessage (r3 = lobby, r4 = event slot) -> r3 = result
void LobbyOnPeerMessage(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), slot = uint32_t(ctx.r4);
  const uint32_t e = rex::Load32(base, slot);
  // The event's context is the sender's member entry in guest memory; a zero means no member, and
  // the message is then dropped without a log line.
  const uint32_t sender = rex::Load32(base, e + guest::msglib::event::kContext), connection = rex::Load32(base, e + guest::msglib::event::kConnection);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t out = frame.Local();
  rex::Store32(base, out, 0);
  uint32_t r = uint32_t(rex::CallGuest(ctx, base, screens::addr::kNetMessageCreate,
                                       {rex::Load32(base, e + guest::msglib::event::kPayload), rex::Load32(base, e + guest::msglib::event::kLength), out}));
  const uint32_t m = rex::Load32(base, out);
  // Without a message object there is nothing to destroy, so this is the one early way out.
  if (m == 0) {
    ctx.r3 = r;
    return;
  }
  const uint32_t type = rex::Load8(base, m + screens::net_message::kType);
  // A failed decode can still leave an object, so this path goes on to the destroy at the end
  // instead of returning.
  if (Failed(r)) {
    rex::LogWarn(kLog, "lobby: a message of type {} ({} bytes) did not decode; dropped", type, rex::Load32(base, e + guest::msglib::event::kLength));
  } else if (sender != 0 && Acceptable(ctx, base, L, m, sender)) {
    if (IsHost(base, L) && rex::Load8(base, m + screens::net_message::kHeaderByte) == kRelayMarker && (kRelayedTypes & Bit(type))) {
      // The last argument names the sender's address as the one to leave out, so that a relayed
      // message does not come back to it. The result of the relay becomes the handler's.
      r = uint32_t(rex::CallGuest(ctx, base, addr::kLobbySendToMembers,
                                  {L, kTargetRoom, m, rex::Load32(base, m + screens::net_message::kHeaderWord), 0, sender + member::kAddressBlock}));
    }
    switch (type) {
      case 0: MemberTable(ctx, base, L, m); break;
      case 1: DataNotice(ctx, base, m, 7); break;
      case 2: DataNotice(ctx, base, m, 8); break;
      case 3: MemberKeys(ctx, base, L, m, connection); break;
      case 4: SetMemberByte(base, L, m + screens::net_message::kBlock, member::kKeysByte); break;
      case 5: r = MemberState(ctx, base, L, m, r); break;
      case 6: SetMemberByte(base, L, m + screens::net_message::kBlock, member::kAnnouncedByte); break;
      case 7: Regather(ctx, base, L, m, sender, connection); break;
      case 8:
        rex::Store64(base, L + lobby::kNonce, rex::Load64(base, m + screens::net_message::kBlock));
        // The nonce is stored in any state, but only state 5 moves on to 6; a late or repeated
        // message leaves the state alone.
        if (StateWord(base, L) == 5) rex::Store32(base, L + lobby::kStateWord, 6);
        break;
      case 9: SetMemberByte(base, L, m + screens::net_message::kBlock, member::kThirdByte); break;
      case 10:
        if (RoundStart(ctx, base, L, m) != 0) r = kFail;
        break;
      case 11: SetMemberByte(base, L, m + screens::net_message::kBlock, member::kReadyByte); break;
      case 12:
        // The broadcast gets an address inside the message, good only until it is destroyed below.
        // The host then forwards the message to the members whether or not it carries the relay
        // marker.
        rex::CallGuest(ctx, base, shell::addr::kBroadcastSend, {5, m + screens::net_message::kBlock});
        if (IsHost(base, L)) {
          r = uint32_t(rex::CallGuest(ctx, base, addr::kLobbySendToMembers,
                                      {L, kTargetRoom, m, rex::Load32(base, m + screens::net_message::kHeaderWord), 0, 0}));
        }
        break;
      case 13:
        rex::CallGuest(ctx, base, addr::kVoiceDataSubmit,
                       {L + lobby::kVoiceObject, m + screens::net_message::blob::kTaggedData, rex::Load16(base, m + screens::net_message::blob::kTaggedLength),
                        rex::Load64(base, m + screens::net_message::blob::kTagBlock)});
        break;
      default: break;
    }
  }
  // Comes after every use of the message, since the cases hand out addresses inside it. Refused
  // messages pass through here too.
  DestroyReceived(ctx, base, m);
  ctx.r3 = r;
}

}  // namespace

// Registering both by guest address is what lets the pump reach the message handler through
// CallGuest, and lets the tests put a fake at the pump's address.
REX_GUEST_FUNCTION(addr::kLobbyMessagePump, LobbyMessagePump)
REX_GUEST_FUNCTION(addr::kLobbyOnPeerMessage, LobbyOnPeerMessage)

}  // namespace game::online
