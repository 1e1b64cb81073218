// The local-network discovery transport: one datagram socket on port 1002. A host answers searches
// with its session entry; a searcher broadcasts searches once a second and keeps the answers as
// found sessions that expire after five seconds of silence. Everything runs on the guest main
// thread, one received datagram per frame.
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::online {
namespace {

constexpr uint32_t kFail = guest::kNetGenericFailure;
constexpr int32_t kWouldBlock = 10035;
constexpr int32_t kMessageTooLong = 10040;  // a datagram longer than the receive buffer
constexpr uint32_t kResendAfterMs = 1000;  // a search goes out when more than this has passed
constexpr uint32_t kExpireAtMs = 5001;     // a found entry this long silent is dropped
constexpr uint32_t kMaxFound = 32;         // more hosts than any local network holds for one game
// Fifteen units and a zero terminator fill a 16-unit name field, so the terminator sits at byte
// offset 2 * 15 = 30.
constexpr uint32_t kNameUnits = 15;
// The datagram takes 160 bytes, the sender address 16 and its length word 4, together 180, which
// must stay within this size.
constexpr uint32_t kFrameSize = 192;       // guest scratch: datagram, sender address, its length

// A socket error as a result word: positive codes in the Win32 facility, others as they are.
uint32_t Converted(uint32_t e) { return int32_t(e) > 0 ? guest::kNetErrorFacility | (e & 0xFFFFu) : e; }
uint32_t LastError(PPCContext& ctx, uint8_t* base) { return Converted(rex::CallGuestU32(ctx, base, guest::kNetDllWsaGetLastError, {})); }

// Sets just the state and the socket mark. The found list is left as it is, so its memory must
// already hold a valid list, such as a zeroed one.
void TransportInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  rex::Store32(base, t + lan_transport::kState, lan_transport::kIdle);
  rex::Store32(base, t + lan_transport::kSocket, 0xFFFFFFFFu);
  ctx.r3 = 0;
}

// Creates, binds and configures the socket and returns 0 or the converted error. The socket field
// holds a live handle only on success; on failure it is 0xFFFFFFFF, which CloseSocket reads as
// nothing to close. The state is left to the callers, which change it after this has succeeded.
uint32_t OpenSocket(PPCContext& ctx, uint8_t* base, uint32_t t) {
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t scratch = frame.Local();
  const uint32_t sock = rex::CallGuestU32(ctx, base, guest::kNetDllSocket, {2, 2, 17});
  rex::Store32(base, t + lan_transport::kSocket, sock);
  uint32_t result = sock == 0xFFFFFFFFu ? LastError(ctx, base) : 0;
  bool setup_failed = false;
  if (sock != 0xFFFFFFFFu) {
    // The scratch holds the local address in bytes 0 to 15, the one-byte broadcast option at 16
    // and the non-blocking flag word at 20. The zeroed address field binds to every local
    // interface.
    rex::FillGuest(base, scratch, 0, 16);
    rex::Store16(base, scratch, 2);
    rex::Store16(base, scratch + 2, lan_datagram::kPort);
    rex::Store8(base, scratch + 16, 1);
    rex::Store32(base, scratch + 20, 1);
    // The chain stops at the first failure, so the error read below belongs to the call that
    // failed. Without the broadcast option a broadcast send is refused, and without non-blocking
    // mode an empty queue would stall the guest main thread in the pump.
    setup_failed = rex::CallGuestU32(ctx, base, guest::kNetDllBind, {sock, scratch, 16}) == 0xFFFFFFFFu ||
                   rex::CallGuestU32(ctx, base, guest::kNetDllSetSockOpt, {sock, 0xFFFF, 0x20, scratch + 16, 1}) == 0xFFFFFFFFu ||
                   rex::CallGuestU32(ctx, base, guest::kNetDllIoctlSocket, {sock, guest::kNetIoctlNonBlocking, scratch + 20}) == 0xFFFFFFFFu;
  }
  const uint32_t b = t + lan_transport::kBroadcast;
  rex::FillGuest(base, b, 0, 16);
  rex::Store16(base, b, 2);
  rex::Store16(base, b + 2, lan_datagram::kPort);
  rex::Store32(base, b + 4, 0xFFFFFFFFu);
  if (setup_failed) {
    const uint32_t error = LastError(ctx, base);
    rex::CallGuest(ctx, base, guest::kNetDllCloseSocket, {sock});
    rex::Store32(base, t + lan_transport::kSocket, 0xFFFFFFFFu);
    return error;
  }
  return result;
}

void TransportOpenSocket(PPCContext& ctx, uint8_t* base) { ctx.r3 = OpenSocket(ctx, base, uint32_t(ctx.r3)); }

uint32_t SendSearch(PPCContext& ctx, uint8_t* base, uint32_t t) {
  // The time is stored before the send, so a search that fails to go out also waits for the full
  // interval and is not retried each frame.
  rex::Store32(base, t + lan_transport::kLastSearchSend, rex::CallGuestU32(ctx, base, guest::kReadTickCount));
  rex::GuestStackFrame frame(ctx, base, lan_datagram::kSearchSize);
  const uint32_t d = frame.Local();
  rex::Store32(base, d, lan_datagram::kMagic);
  rex::Store32(base, d + lan_datagram::kType, 1);
  for (uint32_t i = 0; i < 8; ++i) rex::Store8(base, d + lan_datagram::kNonce + i, rex::Load8(base, t + lan_transport::kNonce + i));
  const uint32_t sent = rex::CallGuestU32(ctx, base, guest::kNetDllSendTo,
                                          {rex::Load32(base, t + lan_transport::kSocket), d, lan_datagram::kSearchSize, 0, t + lan_transport::kBroadcast, 16});
  return sent == lan_datagram::kSearchSize ? 0 : LastError(ctx, base);
}

void TransportSendSearch(PPCContext& ctx, uint8_t* base) { ctx.r3 = SendSearch(ctx, base, uint32_t(ctx.r3)); }

// Does nothing to a socket that is not open, so closing twice is harmless. The field is reset even
// if the close call fails; result is written only on that failure and may be null when the caller
// already has an error to report.
void CloseSocket(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t* result) {
  const uint32_t sock = rex::Load32(base, t + lan_transport::kSocket);
  if (sock != 0xFFFFFFFFu && rex::CallGuestU32(ctx, base, guest::kNetDllCloseSocket, {sock}) == 0xFFFFFFFFu && result) *result = 0xFFFFFFFFu;
  rex::Store32(base, t + lan_transport::kSocket, 0xFFFFFFFFu);
}

// The state becomes searching only after nonce, socket and first send have all succeeded, so a
// failed start stays idle and can be tried again. The first search goes out here, not at the next
// pump.
void TransportStartSearch(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  if (rex::Load32(base, t + lan_transport::kState) != lan_transport::kIdle) {
    ctx.r3 = kFail;
    return;
  }
  // A new nonce for each search keeps late answers to an earlier one out of the list. It must be
  // in place before SendSearch copies it.
  uint32_t r = rex::CallGuestU32(ctx, base, guest::kNetXNetRandom, {t + lan_transport::kNonce, 8});
  if (int32_t(r) < 0 || (r = OpenSocket(ctx, base, t)) != 0) {
    ctx.r3 = r;
    return;
  }
  if ((r = SendSearch(ctx, base, t)) != 0) {
    CloseSocket(ctx, base, t, nullptr);  // a failed start leaves nothing open
    ctx.r3 = r;
    return;
  }
  rex::Store32(base, t + lan_transport::kState, lan_transport::kSearching);
  ctx.r3 = 0;
}

// (transport, player count, host name, session information block, settings block)
void TransportStartHost(PPCContext& ctx, uint8_t* base) {
  // The own entry is rebuilt even when the transport is not idle or the socket failed; only the
  // change to hosting depends on the result.
  const uint32_t t = uint32_t(ctx.r3), players = uint32_t(ctx.r4), name = uint32_t(ctx.r5), info = uint32_t(ctx.r6), settings = uint32_t(ctx.r7);
  const uint32_t result = rex::Load32(base, t + lan_transport::kState) != lan_transport::kIdle ? kFail : OpenSocket(ctx, base, t);
  const uint32_t e = t + lan_transport::kOwnEntry;
  // The zero fill supplies the name's terminator, the private slot count and the last-heard word,
  // none of which is written below.
  rex::FillGuest(base, e, 0, session_entry::kSize);
  for (uint32_t i = 0; i < kNameUnits; ++i) {  // a longer name is cut at 15 units
    const uint16_t unit = rex::Load16(base, name + 2 * i);
    if (unit == 0) break;
    rex::Store16(base, e + session_entry::kHostName + 2 * i, unit);
  }
  rex::Store32(base, e + session_entry::kPlayers, players);
  for (uint32_t i = 0; i < session_entry::kInfoSize; ++i) rex::Store8(base, e + session_entry::kInfo + i, rex::Load8(base, info + i));
  for (uint32_t i = 0; i < 8; ++i) rex::Store8(base, e + session_entry::kSettings + i, rex::Load8(base, settings + 4 + i));
  const uint8_t max_players = rex::Load8(base, settings + 1);
  rex::Store32(base, e + session_entry::kSessionValue, max_players);
  rex::Store32(base, e + session_entry::kPublicSlots, max_players);
  rex::Store8(base, e + session_entry::kMeasured, 1);
  if (int32_t(result) >= 0) rex::Store32(base, t + lan_transport::kState, lan_transport::kHosting);
  ctx.r3 = result;
}

// The count goes out with later answers and also decides whether there are any: with 4 public
// slots, a count of 4 silences the host and 3 lets it answer again.
void TransportSetPlayerCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  if (rex::Load32(base, t + lan_transport::kState) != lan_transport::kHosting) {
    ctx.r3 = kFail;
    return;
  }
  rex::Store32(base, t + lan_transport::kOwnEntry + session_entry::kPlayers, uint32_t(ctx.r4));
  ctx.r3 = 0;
}

// Dropped datagrams are logged once per sender and kind, with a count at each power of two.
void NoteDropped(uint32_t word, uint16_t port, const char* kind, uint32_t length) {
  static std::mutex mutex;
  // Address and port are packed into one 48-bit number. The kind is kept as a view, so callers
  // must pass text that lives as long as the program, such as a literal.
  static std::map<std::pair<uint64_t, std::string_view>, uint32_t> counts;
  std::lock_guard lock(mutex);
  const uint32_t n = ++counts[{uint64_t(word) << 16 | port, kind}];
  // True for 1, 2, 4, 8 and so on: 4 & 3 is 0, while 3 & 2 is 2, so the third drop is not logged.
  if ((n & (n - 1)) == 0)
    rex::LogWarn("online", "discovery: dropped {} from {:08X}:{} ({}{} bytes; {} so far)", kind, word, port,
                 length > lan_datagram::kAnswerSize ? "over " : "", std::min(length, lan_datagram::kAnswerSize), n);
}

// One received datagram of `length` bytes at `d` (length already bounded by the receive buffer),
// from the sender reported under (word, port). Returns the socket error of an answer that could
// not be sent, else 0.
uint32_t HandleDatagram(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t d, uint32_t length, uint32_t word,
                        uint16_t port, uint32_t now) {
  // Magic and type take 8 bytes; with fewer received, the reads would pick up old contents of the
  // stack frame.
  if (length < 8 || rex::Load32(base, d) != lan_datagram::kMagic) {
    NoteDropped(word, port, "foreign datagram", length);
    return 0;
  }
  const uint32_t state = rex::Load32(base, t + lan_transport::kState);
  if (rex::Load32(base, d + lan_datagram::kType) != 0) {  // a search
    if (length != lan_datagram::kSearchSize) {
      NoteDropped(word, port, "search of wrong length", length);
      return 0;
    }
    const uint32_t own = t + lan_transport::kOwnEntry;
    // A transport that is not hosting, or whose session is full, stays silent and logs nothing.
    if (state != lan_transport::kHosting || rex::Load32(base, own + session_entry::kPlayers) >= rex::Load32(base, own + session_entry::kPublicSlots)) return 0;
    rex::GuestStackFrame frame(ctx, base, lan_datagram::kAnswerSize);
    const uint32_t a = frame.Local();
    rex::Store32(base, a, lan_datagram::kMagic);
    rex::Store32(base, a + lan_datagram::kType, 0);
    for (uint32_t i = 0; i < 8; ++i) rex::Store8(base, a + lan_datagram::kNonce + i, rex::Load8(base, d + lan_datagram::kNonce + i));
    for (uint32_t i = 0; i < session_entry::kSize; ++i) rex::Store8(base, a + lan_datagram::kEntry + i, rex::Load8(base, own + i));
    // The answer is broadcast and not sent to the searcher's address, so other searchers receive
    // it too. The echoed nonce is what lets each of them tell its own answers from the rest.
    const uint32_t sent = rex::CallGuestU32(ctx, base, guest::kNetDllSendTo,
                                            {rex::Load32(base, t + lan_transport::kSocket), a, lan_datagram::kAnswerSize, 0, t + lan_transport::kBroadcast, 16});
    return sent < lan_datagram::kAnswerSize ? LastError(ctx, base) : 0;
  }
  if (length != lan_datagram::kAnswerSize) {
    NoteDropped(word, port, "answer of wrong length", length);
    return 0;
  }
  if (state != lan_transport::kSearching) return 0;
  for (uint32_t i = 0; i < 8; ++i) {
    if (rex::Load8(base, d + lan_datagram::kNonce + i) != rex::Load8(base, t + lan_transport::kNonce + i)) {
      NoteDropped(word, port, "answer to another search", length);  // usual on a shared network
      return 0;
    }
  }
  const uint32_t entry = d + lan_datagram::kEntry;
  rex::Store16(base, entry + session_entry::kHostName + 2 * kNameUnits, 0);  // names are always terminated
  guest::GuestVector found(ctx, base, t + lan_transport::kFound, session_entry::kSize);
  // The first 8 bytes of the session information identify a session; the sender's address plays no
  // part in the match.
  const uint64_t id = uint64_t(rex::Load32(base, entry + session_entry::kInfo)) << 32 | rex::Load32(base, entry + session_entry::kInfo + 4);
  for (uint32_t i = 0; i < found.size(); ++i) {
    const uint32_t f = found.At(i);
    if ((uint64_t(rex::Load32(base, f + session_entry::kInfo)) << 32 | rex::Load32(base, f + session_entry::kInfo + 4)) != id) continue;
    rex::Store32(base, f + session_entry::kPlayers, rex::Load32(base, entry + session_entry::kPlayers));
    rex::Store32(base, f + session_entry::kLastHeard, now);
    return 0;
  }
  // Comes after the lookup of known sessions, so hosts already listed are still refreshed when the
  // list is full.
  if (found.size() >= kMaxFound) {
    NoteDropped(word, port, "answer beyond the found list's capacity", length);
    return 0;
  }
  std::array<uint8_t, session_entry::kSize> bytes;
  rex::CopyFromGuest(base, entry, bytes.data(), bytes.size());
  const uint32_t f = found.PushBack(bytes.data());
  // Replaces the value that came in the datagram with the local tick count, which the expiry check
  // needs.
  rex::Store32(base, f + session_entry::kLastHeard, now);
  return 0;
}

void TransportPump(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  const uint32_t state = rex::Load32(base, t + lan_transport::kState);
  if (state == lan_transport::kIdle) {
    ctx.r3 = 0;
    return;
  }
  // Read once for both stamping and expiry, so an entry heard in this frame has age 0 and not a
  // huge wrapped difference.
  const uint32_t now = rex::CallGuestU32(ctx, base, guest::kReadTickCount);
  uint32_t result = 0;
  // Unsigned subtraction stays right when the tick count wraps: a last send at 0xFFFFFE00 and a
  // time of 488 differ by 1000, which is not yet enough for a resend.
  if (state == lan_transport::kSearching && now - rex::Load32(base, t + lan_transport::kLastSearchSend) > kResendAfterMs)
    result = SendSearch(ctx, base, t);
  {
    rex::GuestStackFrame frame(ctx, base, kFrameSize);
    const uint32_t d = frame.Local(), from = d + lan_datagram::kAnswerSize, from_length = from + 16;
    rex::Store32(base, from_length, 16);
    const uint32_t n = rex::CallGuestU32(ctx, base, guest::kNetDllRecvFrom,
                                         {rex::Load32(base, t + lan_transport::kSocket), d, lan_datagram::kAnswerSize, 0, from, from_length});
    if (n == 0xFFFFFFFFu) {
      const uint32_t e = rex::CallGuestU32(ctx, base, guest::kNetDllWsaGetLastError, {});
      // The real size is not known here, so one byte more than the buffer is passed, which makes
      // the log say "over 160 bytes". The result is not changed.
      if (int32_t(e) == kMessageTooLong)
        NoteDropped(rex::Load32(base, from + 4), rex::Load16(base, from + 2), "datagram too long", lan_datagram::kAnswerSize + 1);
      else if (int32_t(e) != kWouldBlock)
        result = Converted(e);
    } else if (const uint32_t r = HandleDatagram(ctx, base, t, d, std::min(n, lan_datagram::kAnswerSize), rex::Load32(base, from + 4),
                                                 rex::Load16(base, from + 2), now)) {
      result = r;
    }
  }
  if (state == lan_transport::kSearching) {
    guest::GuestVector found(ctx, base, t + lan_transport::kFound, session_entry::kSize);
    for (uint32_t i = 0; i < found.size();) {
      // An age of 5000 is kept and 5001 is dropped. After an erase the next entry has moved to
      // index i, so the index must not advance.
      if (now - rex::Load32(base, found.At(i) + session_entry::kLastHeard) >= kExpireAtMs)
        found.Erase(i);
      else
        ++i;
    }
  }
  ctx.r3 = result;
}

// Leaves socket, state and nonce alone, so a running search fills the list again from later
// answers.
void TransportClearResults(PPCContext& ctx, uint8_t* base) {
  guest::GuestVector(ctx, base, uint32_t(ctx.r3) + lan_transport::kFound, session_entry::kSize).Clear();
}

// Ends idle, with an empty list and no socket, even if the close call fails; that failure comes
// back as plain 0xFFFFFFFF and not as a converted error.
void TransportClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  guest::GuestVector(ctx, base, t + lan_transport::kFound, session_entry::kSize).Clear();
  uint32_t result = 0;
  CloseSocket(ctx, base, t, &result);
  rex::Store32(base, t + lan_transport::kState, lan_transport::kIdle);
  ctx.r3 = result;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kTransportInit, TransportInit)
REX_GUEST_FUNCTION(addr::kTransportOpenSocket, TransportOpenSocket)
REX_GUEST_FUNCTION(addr::kTransportSendSearch, TransportSendSearch)
REX_GUEST_FUNCTION(addr::kTransportStartSearch, TransportStartSearch)
REX_GUEST_FUNCTION(addr::kTransportStartHost, TransportStartHost)
REX_GUEST_FUNCTION(addr::kTransportSetPlayerCount, TransportSetPlayerCount)
REX_GUEST_FUNCTION(addr::kTransportPump, TransportPump)
REX_GUEST_FUNCTION(addr::kTransportClearResults, TransportClearResults)
REX_GUEST_FUNCTION(addr::kTransportClose, TransportClose)

}  // namespace game::online
