// The lobby's access to the network messaging library: its instance, single connections, measuring
// a message and sending it on one connection or to the room, and the protocol's shared helpers
// (the departure rule, the error texts).
#include <algorithm>

#include "game/online/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/imports.h"
#include "protocol_internal.h"
#include "rex/function_table.h"

namespace game::online {
namespace protocol {

bool DepartureKeeps(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m) {
  if (rex::Load8(base, L + lobby::kRoundEnded) != 0) {
    rex::Store8(base, m + member::kInPlayByte, 1);
    return true;
  }
  const int32_t state = StateWord(base, L);
  const bool listed =
      rex::CallGuest(ctx, base, addr::kOnlineListPosition, {L, rex::Load32(base, m + member::kKey)}) != 0;
  if (listed && rex::CallGuest(ctx, base, addr::kLobbyIsLocalMember, {L, 0}) == 1 &&
      (state == 10 || (state >= 11 && state <= 14 && rex::Load8(base, m + member::kFinishedByte) == 0))) {
    rex::Store8(base, m + member::kInPlayByte, 1);
    rex::Store32(base, m + member::kTrailing, 0);
    rex::Store32(base, L + lobby::kStateWord, 13);
    rex::Store32(base, L + lobby::kTimer, 600);
    return true;
  }
  return false;
}

void DepartureRemove(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m, uint32_t node) {
  if (StateWord(base, L) == 10) {
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t slot = frame.Local();
    rex::Store8(base, slot, uint8_t(rex::CallGuest(ctx, base, addr::kOnlineListPosition, {L, rex::Load32(base, m + member::kKey)})));
    rex::CallGuest(ctx, base, shell::addr::kBroadcastSend, {10, slot});
  }
  rex::CallGuest(ctx, base, addr::kLobbySessionRemoveRemote, {L, m});
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::CallGuest(ctx, base, addr::kMemberListErase, {frame.Local(), L + lobby::kPool, node});
}

void WriteErrorText(uint8_t* base, uint32_t L, uint32_t format_at, uint32_t code, bool append) {
  const std::u16string format = rex::LoadWString(base, format_at, lobby::kErrorTextChars);
  std::u16string text = append ? rex::LoadWString(base, L + lobby::kErrorText, lobby::kErrorTextChars) : u"";
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'X') {
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      for (int shift = 28; shift >= 0; shift -= 4) text.push_back(kHex[(code >> shift) & 15]);
      ++i;
    } else {
      text.push_back(format[i]);
    }
  }
  text.resize(std::min<size_t>(text.size(), lobby::kErrorTextChars - 1));
  rex::FillGuest(base, L + lobby::kErrorText, 0, 2 * lobby::kErrorTextChars);
  rex::StoreWString(base, L + lobby::kErrorText, text);
}

}  // namespace protocol

namespace {

using namespace protocol;
constexpr uint32_t kOptionsWord = 0x00020001;  // the connection options: 16-bit 2, then 16-bit 1

uint32_t Handle(const uint8_t* base, uint32_t L) { return rex::Load32(base, L + lobby::kMessagingHandle); }

// MessagingOpen (r3 = lobby) -> r3 = the library's result; the handle holds the new instance
void MessagingOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t params = frame.Local();
  rex::Store32(base, params, 0);
  rex::Store16(base, params + 4, 1001);
  rex::Store16(base, params + 6, 0);
  ctx.r3 = rex::CallGuest(ctx, base, guest::kMsgLibCreate, {params, 0, L + lobby::kMessagingHandle});
}

// MessagingShutdown (r3 = lobby) -> r3 = the library's result; the handle is left as it is
void MessagingShutdown(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, guest::kMsgLibRelease, {Handle(base, uint32_t(ctx.r3))});
}

// MessagingSetFlag (r3 = lobby, r4 = value) -> r3 = the library's result, E_FAIL without an instance
void MessagingSetFlag(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = Handle(base, uint32_t(ctx.r3)), value = uint32_t(ctx.r4);
  ctx.r3 = handle == 0 ? kFail : rex::CallGuest(ctx, base, guest::kMsgLibSetFlag, {handle, value});
}

// MessagingConnect (r3 = lobby, r4 = destination, r5 = payload, r6 = length, r7 = context,
// r8 = handle field) -> r3 = the library's result
void MessagingConnect(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), destination = uint32_t(ctx.r4), payload = uint32_t(ctx.r5);
  const uint32_t length = uint32_t(ctx.r6), context = uint32_t(ctx.r7), field = uint32_t(ctx.r8);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t options = frame.Local();
  rex::Store32(base, options, kOptionsWord);
  ctx.r3 = rex::CallGuest(ctx, base, guest::kMsgLibConnect,
                          {Handle(base, L), destination, payload, length, options, context, field});
}

// MessagingCloseConnection (r3 = lobby, r4 = connection) -> r3 = result
void MessagingCloseConnection(PPCContext& ctx, uint8_t* base) {
  const uint32_t connection = uint32_t(ctx.r4);
  ctx.r3 = connection == 0 ? kFail : rex::CallGuest(ctx, base, guest::kMsgLibClose, {connection});
}

// A stream on the frame: buffer, capacity, position 0, writing, status 0.
uint32_t Stream(uint8_t* base, uint32_t at, uint32_t buffer, uint32_t capacity) {
  rex::Store32(base, at + net_stream::kBuffer, buffer);
  rex::Store32(base, at + net_stream::kCapacity, capacity);
  rex::Store32(base, at + net_stream::kPosition, 0);
  rex::Store32(base, at + net_stream::kWriting, 0);
  rex::Store8(base, at + net_stream::kWriting, 1);
  rex::Store32(base, at + net_stream::kStatus, 0);
  return at;
}

// NetMessageMeasure (r3 = message, r4 = size out) -> r3 = the stream's status
void NetMessageMeasure(PPCContext& ctx, uint8_t* base) {
  const uint32_t message = uint32_t(ctx.r3), size = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, net_stream::kSize);
  const uint32_t stream = Stream(base, frame.Local(), 0, 0);
  rex::CallGuest(ctx, base, top_level::addr::kHandlerQueryChain, {stream, message});
  rex::Store32(base, size, rex::Load32(base, stream + net_stream::kPosition));
  ctx.r3 = rex::Load32(base, stream + net_stream::kStatus);
}

// LobbySendToConnection (r3 = lobby, r4 = target, r5 = connection, r6 = message, r7 = flags,
// r8 = tag) -> r3 = result
void LobbySendToConnection(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r4), connection = uint32_t(ctx.r5), message = uint32_t(ctx.r6);
  uint32_t flags = uint32_t(ctx.r7);
  const uint32_t tag = uint32_t(ctx.r8);
  if (connection == 0) {
    ctx.r3 = kFail;
    return;
  }
  if (target == kTargetRoom && (flags & 1) != 0) flags |= 0x10;
  rex::Store32(base, message + screens::net_message::kHeaderWord, flags);
  rex::GuestStackFrame frame(ctx, base, 16 + net_stream::kSize);
  const uint32_t state = frame.Local(), size = frame.Local(4), list = frame.Local(8), stream = frame.Local(16);
  uint32_t r = uint32_t(rex::CallGuest(ctx, base, guest::kMsgLibConnectionState, {connection, state}));
  if (Failed(r) || rex::Load32(base, state) == 2) {
    ctx.r3 = Failed(r) ? r : kFail;
    return;
  }
  r = uint32_t(rex::CallGuest(ctx, base, addr::kNetMessageMeasure, {message, size}));
  if (Failed(r)) {
    ctx.r3 = r;
    return;
  }
  const uint32_t n = rex::Load32(base, size);
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {n}));
  Stream(base, stream, block, n);
  rex::CallGuest(ctx, base, top_level::addr::kHandlerQueryChain, {stream, message});
  r = rex::Load32(base, stream + net_stream::kStatus);
  if (!Failed(r)) {
    rex::Store32(base, list, block);
    rex::Store32(base, list + 4, n);
    r = uint32_t(rex::CallGuest(ctx, base, guest::kMsgLibSend, {connection, target, list, 1, 0, tag, flags}));
  }
  rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {block});
  ctx.r3 = r;
}

// LobbySendToMembers (r3 = lobby, r4 = target, r5 = message, r6 = flags, r7 = tag, r8 = excluded
// address block or 0) -> r3 = 0, or E_FAIL when a client has no host entry
void LobbySendToMembers(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), target = uint32_t(ctx.r4), message = uint32_t(ctx.r5);
  const uint32_t flags = uint32_t(ctx.r6), tag = uint32_t(ctx.r7), excluded = uint32_t(ctx.r8);
  if (IsHost(base, L)) {
    if (ListCount(base, L) > 1) {
      for (uint32_t n = Next(base, Next(base, Sentinel(L))); n != Sentinel(L); n = Next(base, n)) {
        const uint32_t m = MemberAt(n);
        if (excluded != 0 && SameAddress(base, m + member::kAddressBlock, excluded)) continue;
        rex::CallGuest(ctx, base, addr::kLobbySendToConnection,
                       {L, target, rex::Load32(base, m + member::kPeerConnection), message, flags, 0});
      }
    }
    ctx.r3 = 0;
    return;
  }
  const uint32_t host = uint32_t(rex::CallGuest(ctx, base, addr::kLobbyHostMember, {L}));
  if (host != 0) {
    rex::CallGuest(ctx, base, addr::kLobbySendToConnection,
                   {L, target, rex::Load32(base, host + member::kPeerConnection), message, flags, tag});
    ctx.r3 = 0;
    return;
  }
  WriteErrorText(base, L, addr::kSendFailedFormat, kFail, false);
  rex::CallGuest(ctx, base, addr::kSessionModePush, {L, kModeError});
  ctx.r3 = kFail;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMessagingOpen, MessagingOpen)
REX_GUEST_FUNCTION(addr::kMessagingShutdown, MessagingShutdown)
REX_GUEST_FUNCTION(addr::kMessagingSetFlag, MessagingSetFlag)
REX_GUEST_FUNCTION(addr::kMessagingConnect, MessagingConnect)
REX_GUEST_FUNCTION(addr::kMessagingCloseConnection, MessagingCloseConnection)
REX_GUEST_FUNCTION(addr::kNetMessageMeasure, NetMessageMeasure)
REX_GUEST_FUNCTION(addr::kLobbySendToConnection, LobbySendToConnection)
REX_GUEST_FUNCTION(addr::kLobbySendToMembers, LobbySendToMembers)

}  // namespace game::online
