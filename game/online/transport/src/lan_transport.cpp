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

namespace lt = lan_transport;
namespace se = session_entry;
namespace dg = lan_datagram;

constexpr uint32_t kFail = guest::kNetGenericFailure;
constexpr int32_t kWouldBlock = 10035;
constexpr int32_t kMessageTooLong = 10040;  // a datagram longer than the receive buffer
constexpr uint32_t kResendAfterMs = 1000;  // a search goes out when more than this has passed
constexpr uint32_t kExpireAtMs = 5001;     // a found entry this long silent is dropped
constexpr uint32_t kMaxFound = 32;         // more hosts than any local network holds for one game
constexpr uint32_t kNameUnits = 15;
constexpr uint32_t kFrameSize = 192;       // guest scratch: datagram, sender address, its length

// A socket error as a result word: positive codes in the Win32 facility, others as they are.
uint32_t Converted(uint32_t e) { return int32_t(e) > 0 ? guest::kNetErrorFacility | (e & 0xFFFFu) : e; }
uint32_t LastError(PPCContext& ctx, uint8_t* base) { return Converted(rex::CallGuestU32(ctx, base, guest::kNetDllWsaGetLastError, {})); }

void TransportInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  rex::Store32(base, t + lt::kState, lt::kIdle);
  rex::Store32(base, t + lt::kSocket, 0xFFFFFFFFu);
  ctx.r3 = 0;
}

uint32_t OpenSocket(PPCContext& ctx, uint8_t* base, uint32_t t) {
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t scratch = frame.Local();
  const uint32_t sock = rex::CallGuestU32(ctx, base, guest::kNetDllSocket, {2, 2, 17});
  rex::Store32(base, t + lt::kSocket, sock);
  uint32_t result = sock == 0xFFFFFFFFu ? LastError(ctx, base) : 0;
  bool setup_failed = false;
  if (sock != 0xFFFFFFFFu) {
    rex::FillGuest(base, scratch, 0, 16);
    rex::Store16(base, scratch, 2);
    rex::Store16(base, scratch + 2, dg::kPort);
    rex::Store8(base, scratch + 16, 1);
    rex::Store32(base, scratch + 20, 1);
    setup_failed = rex::CallGuestU32(ctx, base, guest::kNetDllBind, {sock, scratch, 16}) == 0xFFFFFFFFu ||
                   rex::CallGuestU32(ctx, base, guest::kNetDllSetSockOpt, {sock, 0xFFFF, 0x20, scratch + 16, 1}) == 0xFFFFFFFFu ||
                   rex::CallGuestU32(ctx, base, guest::kNetDllIoctlSocket, {sock, guest::kNetIoctlNonBlocking, scratch + 20}) == 0xFFFFFFFFu;
  }
  const uint32_t b = t + lt::kBroadcast;
  rex::FillGuest(base, b, 0, 16);
  rex::Store16(base, b, 2);
  rex::Store16(base, b + 2, dg::kPort);
  rex::Store32(base, b + 4, 0xFFFFFFFFu);
  if (setup_failed) {
    const uint32_t error = LastError(ctx, base);
    rex::CallGuest(ctx, base, guest::kNetDllCloseSocket, {sock});
    rex::Store32(base, t + lt::kSocket, 0xFFFFFFFFu);
    return error;
  }
  return result;
}

void TransportOpenSocket(PPCContext& ctx, uint8_t* base) { ctx.r3 = OpenSocket(ctx, base, uint32_t(ctx.r3)); }

uint32_t SendSearch(PPCContext& ctx, uint8_t* base, uint32_t t) {
  rex::Store32(base, t + lt::kLastSearchSend, rex::CallGuestU32(ctx, base, guest::kReadTickCount));
  rex::GuestStackFrame frame(ctx, base, dg::kSearchSize);
  const uint32_t d = frame.Local();
  rex::Store32(base, d, dg::kMagic);
  rex::Store32(base, d + dg::kType, 1);
  for (uint32_t i = 0; i < 8; ++i) rex::Store8(base, d + dg::kNonce + i, rex::Load8(base, t + lt::kNonce + i));
  const uint32_t sent = rex::CallGuestU32(ctx, base, guest::kNetDllSendTo,
                                          {rex::Load32(base, t + lt::kSocket), d, dg::kSearchSize, 0, t + lt::kBroadcast, 16});
  return sent == dg::kSearchSize ? 0 : LastError(ctx, base);
}

void TransportSendSearch(PPCContext& ctx, uint8_t* base) { ctx.r3 = SendSearch(ctx, base, uint32_t(ctx.r3)); }

void CloseSocket(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t* result) {
  const uint32_t sock = rex::Load32(base, t + lt::kSocket);
  if (sock != 0xFFFFFFFFu && rex::CallGuestU32(ctx, base, guest::kNetDllCloseSocket, {sock}) == 0xFFFFFFFFu && result) *result = 0xFFFFFFFFu;
  rex::Store32(base, t + lt::kSocket, 0xFFFFFFFFu);
}

void TransportStartSearch(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  if (rex::Load32(base, t + lt::kState) != lt::kIdle) {
    ctx.r3 = kFail;
    return;
  }
  uint32_t r = rex::CallGuestU32(ctx, base, guest::kNetXNetRandom, {t + lt::kNonce, 8});
  if (int32_t(r) < 0 || (r = OpenSocket(ctx, base, t)) != 0) {
    ctx.r3 = r;
    return;
  }
  if ((r = SendSearch(ctx, base, t)) != 0) {
    CloseSocket(ctx, base, t, nullptr);  // a failed start leaves nothing open
    ctx.r3 = r;
    return;
  }
  rex::Store32(base, t + lt::kState, lt::kSearching);
  ctx.r3 = 0;
}

// (transport, player count, host name, session information block, settings block)
void TransportStartHost(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3), players = uint32_t(ctx.r4), name = uint32_t(ctx.r5), info = uint32_t(ctx.r6), settings = uint32_t(ctx.r7);
  const uint32_t result = rex::Load32(base, t + lt::kState) != lt::kIdle ? kFail : OpenSocket(ctx, base, t);
  const uint32_t e = t + lt::kOwnEntry;
  rex::FillGuest(base, e, 0, se::kSize);
  for (uint32_t i = 0; i < kNameUnits; ++i) {  // a longer name is cut at 15 units
    const uint16_t unit = rex::Load16(base, name + 2 * i);
    if (unit == 0) break;
    rex::Store16(base, e + se::kHostName + 2 * i, unit);
  }
  rex::Store32(base, e + se::kPlayers, players);
  for (uint32_t i = 0; i < se::kInfoSize; ++i) rex::Store8(base, e + se::kInfo + i, rex::Load8(base, info + i));
  for (uint32_t i = 0; i < 8; ++i) rex::Store8(base, e + se::kSettings + i, rex::Load8(base, settings + 4 + i));
  const uint8_t max_players = rex::Load8(base, settings + 1);
  rex::Store32(base, e + se::kSessionValue, max_players);
  rex::Store32(base, e + se::kPublicSlots, max_players);
  rex::Store8(base, e + se::kMeasured, 1);
  if (int32_t(result) >= 0) rex::Store32(base, t + lt::kState, lt::kHosting);
  ctx.r3 = result;
}

void TransportSetPlayerCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  if (rex::Load32(base, t + lt::kState) != lt::kHosting) {
    ctx.r3 = kFail;
    return;
  }
  rex::Store32(base, t + lt::kOwnEntry + se::kPlayers, uint32_t(ctx.r4));
  ctx.r3 = 0;
}

// Dropped datagrams are logged once per sender and kind, with a count at each power of two.
void NoteDropped(uint32_t word, uint16_t port, const char* kind, uint32_t length) {
  static std::mutex mutex;
  static std::map<std::pair<uint64_t, std::string_view>, uint32_t> counts;
  std::lock_guard lock(mutex);
  const uint32_t n = ++counts[{uint64_t(word) << 16 | port, kind}];
  if ((n & (n - 1)) == 0)
    rex::LogWarn("online", "discovery: dropped {} from {:08X}:{} ({}{} bytes; {} so far)", kind, word, port,
                 length > dg::kAnswerSize ? "over " : "", std::min(length, dg::kAnswerSize), n);
}

// One received datagram of `length` bytes at `d` (length already bounded by the receive buffer),
// from the sender reported under (word, port). Returns the socket error of an answer that could
// not be sent, else 0.
uint32_t HandleDatagram(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t d, uint32_t length, uint32_t word,
                        uint16_t port, uint32_t now) {
  if (length < 8 || rex::Load32(base, d) != dg::kMagic) {
    NoteDropped(word, port, "foreign datagram", length);
    return 0;
  }
  const uint32_t state = rex::Load32(base, t + lt::kState);
  if (rex::Load32(base, d + dg::kType) != 0) {  // a search
    if (length != dg::kSearchSize) {
      NoteDropped(word, port, "search of wrong length", length);
      return 0;
    }
    const uint32_t own = t + lt::kOwnEntry;
    if (state != lt::kHosting || rex::Load32(base, own + se::kPlayers) >= rex::Load32(base, own + se::kPublicSlots)) return 0;
    rex::GuestStackFrame frame(ctx, base, dg::kAnswerSize);
    const uint32_t a = frame.Local();
    rex::Store32(base, a, dg::kMagic);
    rex::Store32(base, a + dg::kType, 0);
    for (uint32_t i = 0; i < 8; ++i) rex::Store8(base, a + dg::kNonce + i, rex::Load8(base, d + dg::kNonce + i));
    for (uint32_t i = 0; i < se::kSize; ++i) rex::Store8(base, a + dg::kEntry + i, rex::Load8(base, own + i));
    const uint32_t sent = rex::CallGuestU32(ctx, base, guest::kNetDllSendTo,
                                            {rex::Load32(base, t + lt::kSocket), a, dg::kAnswerSize, 0, t + lt::kBroadcast, 16});
    return sent < dg::kAnswerSize ? LastError(ctx, base) : 0;
  }
  if (length != dg::kAnswerSize) {
    NoteDropped(word, port, "answer of wrong length", length);
    return 0;
  }
  if (state != lt::kSearching) return 0;
  for (uint32_t i = 0; i < 8; ++i) {
    if (rex::Load8(base, d + dg::kNonce + i) != rex::Load8(base, t + lt::kNonce + i)) {
      NoteDropped(word, port, "answer to another search", length);  // usual on a shared network
      return 0;
    }
  }
  const uint32_t entry = d + dg::kEntry;
  rex::Store16(base, entry + se::kHostName + 2 * kNameUnits, 0);  // names are always terminated
  guest::GuestVector found(ctx, base, t + lt::kFound, se::kSize);
  const uint64_t id = uint64_t(rex::Load32(base, entry + se::kInfo)) << 32 | rex::Load32(base, entry + se::kInfo + 4);
  for (uint32_t i = 0; i < found.size(); ++i) {
    const uint32_t f = found.At(i);
    if ((uint64_t(rex::Load32(base, f + se::kInfo)) << 32 | rex::Load32(base, f + se::kInfo + 4)) != id) continue;
    rex::Store32(base, f + se::kPlayers, rex::Load32(base, entry + se::kPlayers));
    rex::Store32(base, f + se::kLastHeard, now);
    return 0;
  }
  if (found.size() >= kMaxFound) {
    NoteDropped(word, port, "answer beyond the found list's capacity", length);
    return 0;
  }
  std::array<uint8_t, se::kSize> bytes;
  rex::CopyFromGuest(base, entry, bytes.data(), bytes.size());
  const uint32_t f = found.PushBack(bytes.data());
  rex::Store32(base, f + se::kLastHeard, now);
  return 0;
}

void TransportPump(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  const uint32_t state = rex::Load32(base, t + lt::kState);
  if (state == lt::kIdle) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t now = rex::CallGuestU32(ctx, base, guest::kReadTickCount);
  uint32_t result = 0;
  if (state == lt::kSearching && now - rex::Load32(base, t + lt::kLastSearchSend) > kResendAfterMs)
    result = SendSearch(ctx, base, t);
  {
    rex::GuestStackFrame frame(ctx, base, kFrameSize);
    const uint32_t d = frame.Local(), from = d + dg::kAnswerSize, from_length = from + 16;
    rex::Store32(base, from_length, 16);
    const uint32_t n = rex::CallGuestU32(ctx, base, guest::kNetDllRecvFrom,
                                         {rex::Load32(base, t + lt::kSocket), d, dg::kAnswerSize, 0, from, from_length});
    if (n == 0xFFFFFFFFu) {
      const uint32_t e = rex::CallGuestU32(ctx, base, guest::kNetDllWsaGetLastError, {});
      if (int32_t(e) == kMessageTooLong)
        NoteDropped(rex::Load32(base, from + 4), rex::Load16(base, from + 2), "datagram too long", dg::kAnswerSize + 1);
      else if (int32_t(e) != kWouldBlock)
        result = Converted(e);
    } else if (const uint32_t r = HandleDatagram(ctx, base, t, d, std::min(n, dg::kAnswerSize), rex::Load32(base, from + 4),
                                                 rex::Load16(base, from + 2), now)) {
      result = r;
    }
  }
  if (state == lt::kSearching) {
    guest::GuestVector found(ctx, base, t + lt::kFound, se::kSize);
    for (uint32_t i = 0; i < found.size();) {
      if (now - rex::Load32(base, found.At(i) + se::kLastHeard) >= kExpireAtMs)
        found.Erase(i);
      else
        ++i;
    }
  }
  ctx.r3 = result;
}

void TransportClearResults(PPCContext& ctx, uint8_t* base) {
  guest::GuestVector(ctx, base, uint32_t(ctx.r3) + lt::kFound, se::kSize).Clear();
}

void TransportClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  guest::GuestVector(ctx, base, t + lt::kFound, se::kSize).Clear();
  uint32_t result = 0;
  CloseSocket(ctx, base, t, &result);
  rex::Store32(base, t + lt::kState, lt::kIdle);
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
