// The lobby's direct datagrams on its own socket (port 1000 at both ends): opening the socket,
// sending one datagram, draining and handling what arrived, and the game's in-play entry points.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/screens/addresses.h"
#include "game/screens/net_message_layout.h"
#include "game/shell/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "traffic_internal.h"

namespace game::online {
namespace traffic {

// Carries small datagrams between lobby members beside the platform session, and holds the calls
// that queue or announce in-play data. On the way in, DatagramReceiveAll drains the socket into
// one buffer and passes each datagram to LobbyDatagramHandle, which checks sender and sizes before
// it broadcasts the data block and submits any voice message. On the way out, DatagramSend builds
// the same layout: a 16-bit block length, the block, then a message. All of them work on the lobby
// in guest memory, and the socket has to be open before sending or draining. Refused datagrams are
// counted and logged here.
void NoteDropped(uint32_t sender, const char* kind, uint32_t size) {
  static std::mutex mutex;
  // The key holds a view of the kind text, not a copy, so callers must pass text that lives as
  // long as the program, as the string literals below do.
  static std::map<std::pair<uint32_t, std::string_view>, uint32_t> counts;
  std::lock_guard lock(mutex);
  const uint32_t n = ++counts[{sender, kind}];
  // True only when n is a power of two, so the log gets drops 1, 2, 4, 8 and so on. For n = 6, 6 &
  // 5 is 4 and nothing is written, which keeps a flood from one sender from filling the log.
  if ((n & (n - 1)) == 0)
    rex::LogWarn("online", "in-play traffic: dropped {} from {:08X} ({} bytes; {} so far)", kind, sender, size, n);
}

}  // namespace traffic

namespace {

using namespace traffic;
constexpr uint32_t kMessageTooLong = 10040;
// A frame takes at most this many datagrams; the rest wait in the socket for the next frame.
constexpr uint32_t kMaxDatagramsPerFrame = 64;
constexpr uint32_t kChannelDataBlock = 7, kChannelAnnounced = 5;
constexpr uint32_t kInPlayState = 10;
constexpr uint32_t kMessageTypeWord = 12;

// The zero check means an empty copy never turns its addresses into host pointers, so they may be
// null then.
void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t n) {
  if (n != 0) std::memmove(rex::HostPtr(base, to), rex::HostPtr(base, from), n);
}

uint32_t Socket(const uint8_t* base, uint32_t L) { return rex::Load32(base, L + lobby::kLobbySocket); }

// Fills a 16-byte IPv4 socket address: family 2, port at +2, address word at +4. The port is
// fixed, because both ends use the same one.
void AddressRecord(uint8_t* base, uint32_t at, uint32_t word) {
  rex::FillGuest(base, at, 0, 16);
  rex::Store16(base, at, 2);
  rex::Store16(base, at + 2, datagram::kPort);
  rex::Store32(base, at + 4, word);
}

// LobbySocketOpen (r3 = lobby, r4 = protocol, r5 = port) -> r3 = socket or -1
void LobbySocketOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t protocol = uint32_t(ctx.r4);
  const uint16_t port = uint16_t(ctx.r5);
  // Family 2 and type 2 ask for an IPv4 datagram socket.
  const uint32_t s = uint32_t(rex::CallGuest(ctx, base, guest::kNetDllSocket, {2, 2, protocol}));
  if (s == 0xFFFFFFFFu) {
    ctx.r3 = s;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 20);
  const uint32_t record = frame.Local(), value = record + 16;
  // The address word stays zero, so the bind takes any local address.
  rex::FillGuest(base, record, 0, 16);
  rex::Store16(base, record, 2);
  rex::Store16(base, record + 2, port);
  rex::Store32(base, value, 1);
  // Non-blocking mode is required: DatagramReceiveAll reads until the socket has nothing left, and
  // a blocking socket would stall the frame there. If either call fails the socket is closed, so
  // the caller gets a working socket or -1 and nothing to clean up.
  if (uint32_t(rex::CallGuest(ctx, base, guest::kNetDllBind, {s, record, 16})) != 0 ||
      uint32_t(rex::CallGuest(ctx, base, guest::kNetDllIoctlSocket, {s, guest::kNetIoctlNonBlocking, value})) != 0) {
    rex::CallGuest(ctx, base, guest::kNetDllCloseSocket, {s});
    ctx.r3 = 0xFFFFFFFFu;
    return;
  }
  ctx.r3 = s;
}

// DatagramSend (r3 = lobby, r4 = tag, r5 = data, r6 = data size, r7 = message, r8 = message size,
// r9 = address word)
void DatagramSend(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), data = uint32_t(ctx.r5), message = uint32_t(ctx.r7), word = uint32_t(ctx.r9);
  const uint8_t tag = uint8_t(ctx.r4);
  // Both sizes are cut to their low 16 bits.
  const uint32_t data_size = uint16_t(ctx.r6), message_size = uint16_t(ctx.r8);
  if (data == 0 && message == 0) return;
  // The block length counts the tag byte and the zero byte after it, but not the length field
  // itself. With 10 data bytes and 20 message bytes the block is 12 and the datagram kBlockHeader
  // + 32. Without data the block is 0 and the message follows the header directly.
  const uint32_t block = data != 0 ? data_size + 2 : 0;
  const uint32_t length = datagram::kBlockHeader + block + message_size;
  const uint32_t buffer = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {length}));
  rex::Store16(base, buffer, uint16_t(block));
  if (data != 0) {
    rex::Store8(base, buffer + 2, tag);
    rex::Store8(base, buffer + 3, 0);
    Copy(base, buffer + datagram::kDataOffset, data, data_size);
  }
  if (message != 0 && message_size != 0) Copy(base, buffer + datagram::kBlockHeader + block, message, message_size);
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t record = frame.Local();
  AddressRecord(base, record, word);
  // The send's result is not looked at: a lost datagram is not repeated, and the buffer is freed
  // either way.
  rex::CallGuest(ctx, base, guest::kNetDllSendTo, {Socket(base, L), buffer, length, 0, record, 16});
  rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {buffer});
}

// Whether `word` is the address word of a member after the first (the local one).
bool RemoteMemberWord(const uint8_t* base, uint32_t L, uint32_t word) {
  // A zero word would otherwise match a member whose address word is still zero.
  if (word == 0) return false;
  const uint32_t sentinel = Sentinel(L);
  uint32_t n = NextNode(base, sentinel);
  if (n == sentinel) return false;
  // The walk steps on before it compares, which skips the local member. It ends at the sentinel or
  // after kListCount steps, so a count that disagrees with the links cannot make it run on.
  for (uint32_t i = 0, count = rex::Load32(base, L + lobby::kListCount); i < count; ++i) {
    n = NextNode(base, n);
    if (n == sentinel) break;
    if (rex::Load32(base, MemberAt(n) + member::kAddressWord) == word) return true;
  }
  return false;
}

// LobbyDatagramHandle (r3 = lobby, r4 = bytes, r5 = size, r6 = sender's address word, r7 = sender's
// port) -> r3 = 1 taken, 0 dropped. Reads nothing past the `size` bytes at r4.
void LobbyDatagramHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), d = uint32_t(ctx.r4), n = uint32_t(ctx.r5), word = uint32_t(ctx.r6);
  const uint32_t port = uint16_t(ctx.r7);
  // Set before the checks, so each early return below reports the datagram as dropped. The lobby
  // was already read from r3 above.
  ctx.r3 = 0;
  if (port != datagram::kPort) return NoteDropped(word, "datagram from another port", n);
  if (!RemoteMemberWord(base, L, word)) return NoteDropped(word, "datagram from a non-member", n);
  if (n < datagram::kBlockHeader || n > datagram::kMaxSize) return NoteDropped(word, "datagram of impossible size", n);
  const uint32_t block = rex::Load16(base, d);
  // A block of 1 is refused because the tag and zero byte need 2, and block - 2 would wrap below.
  // The subtraction on the right cannot wrap, as n was checked first. For n = kBlockHeader + 38, a
  // block of 38 fills the datagram and 39 is dropped.
  if (block != 0 && (block < 2 || block > n - datagram::kBlockHeader))
    return NoteDropped(word, "data block past the end", n);
  if (block != 0) {
    rex::GuestStackFrame frame(ctx, base, datagram::kNoticeSize);
    const uint32_t notice = frame.Local();
    rex::FillGuest(base, notice, 0, datagram::kNoticeSize);
    rex::Store8(base, notice + datagram::kNoticeTag, rex::Load8(base, d + 2));
    rex::Store16(base, notice + datagram::kNoticeLength, uint16_t(block - 2));
    // The notice points into the datagram instead of copying it. The receive loop reuses that
    // buffer for the next datagram, so a listener that needs the bytes later must copy them during
    // the broadcast.
    rex::Store32(base, notice + datagram::kNoticeData, d + datagram::kDataOffset);
    rex::CallGuest(ctx, base, shell::addr::kBroadcastSend, {kChannelDataBlock, notice});
  }
  // Cannot go below zero after the block check; a datagram with only a data block leaves 0 and
  // skips the message part.
  const uint32_t rest = n - datagram::kBlockHeader - block;
  if (rest != 0) {
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t out = frame.Local();
    // Cleared first, so a create call that stores no object is seen as null below.
    rex::Store32(base, out, 0);
    const uint32_t r = uint32_t(
        rex::CallGuest(ctx, base, screens::addr::kNetMessageCreate, {d + datagram::kBlockHeader + block, rest, out}));
    const uint32_t m = rex::Load32(base, out);
    // Only voice messages are acted on here; another type is created, ignored and destroyed.
    if (int32_t(r) >= 0 && m != 0 && rex::Load8(base, m + screens::net_message::kType) == kVoiceMessageType) {
      const uint64_t player = rex::Load64(base, m + screens::net_message::blob::kTagBlock);
      if (rex::CallGuest(ctx, base, addr::kMayCommunicateWith, {L, player}) == 1) {
        // The length comes from the message, so it is capped at the capacity of the data field
        // before the voice object reads that many bytes.
        const uint32_t length = std::min<uint32_t>(rex::Load16(base, m + screens::net_message::blob::kTaggedLength), screens::net_message::blob::kCapacity13);
        rex::CallGuest(ctx, base, addr::kVoiceDataSubmit, {L + lobby::kVoiceObject, m + screens::net_message::blob::kTaggedData, length, player});
        rex::CallVirtual(ctx, base, L, kSlotVoiceTableSet, {player, kVoiceHeardFrames});
      }
    }
    // Runs for an ignored message and for an object left by a failed create too, so none of them
    // leaks.
    if (m != 0) rex::CallVirtual(ctx, base, m, screens::net_message::kSlotDestroy, {1});
  }
  // Taken means that the sender and size checks passed, even if the message was ignored or its
  // player may not communicate.
  ctx.r3 = 1;
}

// DatagramReceiveAll (r3 = lobby): hands every datagram waiting on the lobby socket to the handler,
// at most kMaxDatagramsPerFrame a frame.
void DatagramReceiveAll(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  const uint32_t buffer = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {datagram::kMaxSize}));
  rex::GuestStackFrame frame(ctx, base, 20);
  const uint32_t from = frame.Local(), from_length = from + 16;
  for (uint32_t taken = 0; taken < kMaxDatagramsPerFrame; ++taken) {
    rex::FillGuest(base, from, 0, 16);
    // The receive call overwrites this length with the size of the address it stored, so it is set
    // again for each datagram.
    rex::Store32(base, from_length, 16);
    const uint32_t n = uint32_t(rex::CallGuest(
        ctx, base, guest::kNetDllRecvFrom, {Socket(base, L), buffer, datagram::kMaxSize, 0, from, from_length}));
    if (n == 0xFFFFFFFFu) {
      const uint32_t e = uint32_t(rex::CallGuest(ctx, base, guest::kNetDllWsaGetLastError, {}));
      if (e != kMessageTooLong) break;  // nothing more (or a socket fault): the next frame tries again
      // The true size is unknown here, so the log gets one more than the maximum. An oversized
      // datagram also uses up one of the frame's turns.
      NoteDropped(rex::Load32(base, from + 4), "datagram too long", datagram::kMaxSize + 1);
      continue;
    }
    if (int32_t(n) <= 0) break;
    rex::CallGuest(ctx, base, addr::kLobbyDatagramHandle,
                   {L, buffer, std::min(n, datagram::kMaxSize), rex::Load32(base, from + 4), rex::Load16(base, from + 2)});
  }
  rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {buffer});
}

// Needs both an existing session and the in-play state; the two entry points below do nothing
// otherwise.
bool InPlay(const uint8_t* base, uint32_t L) {
  return rex::Load32(base, L + lobby::kSessionHandle) != 0xFFFFFFFFu &&
         rex::Load32(base, L + lobby::kStateWord) == kInPlayState;
}

// LobbyQueueInPlayData (r3 = lobby, r4 = data, r5 = size)
void LobbyQueueInPlayData(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), data = uint32_t(ctx.r4), size = uint16_t(ctx.r5);
  // Data over the capacity is refused whole, not cut short.
  if (!InPlay(base, L) || size > lobby::kInPlayCapacity) return;
  rex::Store16(base, L + lobby::kInPlayLength, uint16_t(size));
  Copy(base, L + lobby::kInPlayBuffer, data, size);
  // Set after the length and bytes are in place. There is one buffer, so a second call before the
  // first data is sent replaces it.
  rex::Store8(base, L + lobby::kInPlayPending, 1);
}

// SessionAnnounceWord (r3 = lobby, r4 = value pointer)
void SessionAnnounceWord(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), value = uint32_t(ctx.r4);
  if (!InPlay(base, L)) return;
  rex::GuestStackFrame frame(ctx, base, screens::net_message::kWordSize);
  const uint32_t m = frame.Local();
  rex::FillGuest(base, m, 0, screens::net_message::kWordSize);
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {m});
  rex::Store32(base, m + screens::net_message::kVtable, screens::addr::NetMessageVtable(kMessageTypeWord));
  rex::Store8(base, m + screens::net_message::kType, kMessageTypeWord);
  rex::Store32(base, m + screens::net_message::kBlock, rex::Load32(base, value));
  rex::CallGuest(ctx, base, addr::kLobbySendToMembers, {L, 0x7FFFFFFEu, m, 1, 0, 0});
  // The host also tells its own listeners, and passes them the caller's value pointer, not the
  // message.
  if (rex::Load32(base, L + lobby::kHostFlag) != 0)
    rex::CallGuest(ctx, base, shell::addr::kBroadcastSend, {kChannelAnnounced, value});
  rex::Store8(base, L + lobby::kInPlaySent, 1);
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {m});
}

// LobbyTransportShutdown (r3 = lobby)
void LobbyTransportShutdown(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::Store8(base, L + lobby::kRoundEnded, 0);
  // A failed close returns early and leaves the messaging flag as it was, though kRoundEnded is
  // already cleared. A lobby without its own transport skips the close and goes straight to the
  // flag.
  if (rex::Load8(base, L + lobby::kOwnTransport) != 0 &&
      int32_t(rex::CallGuest(ctx, base, addr::kTransportClose, {L + lobby::kTransport})) < 0)
    return;
  rex::CallGuest(ctx, base, addr::kMessagingSetFlag, {L, 0});
}

}  // namespace

// Ties each routine to its guest address. Calls between them go through these addresses too, as
// when DatagramReceiveAll reaches the handler, so a routine without its entry here would not be
// found.
REX_GUEST_FUNCTION(addr::kLobbySocketOpen, LobbySocketOpen)
REX_GUEST_FUNCTION(addr::kDatagramSend, DatagramSend)
REX_GUEST_FUNCTION(addr::kLobbyDatagramHandle, LobbyDatagramHandle)
REX_GUEST_FUNCTION(addr::kDatagramReceiveAll, DatagramReceiveAll)
REX_GUEST_FUNCTION(addr::kLobbyQueueInPlayData, LobbyQueueInPlayData)
REX_GUEST_FUNCTION(addr::kSessionAnnounceWord, SessionAnnounceWord)
REX_GUEST_FUNCTION(addr::kLobbyTransportShutdown, LobbyTransportShutdown)

}  // namespace game::online
