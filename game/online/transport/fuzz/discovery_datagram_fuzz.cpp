// A received discovery datagram of any bytes and size, sent from an outside socket to a searching
// transport on 127.0.0.1 and taken by one frame. The first input of a run starts the search; every
// input must leave at most 32 found sessions, each with a terminated name, and a new session is
// taken only from an answer of exactly 160 bytes that echoes the search's nonce.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/net.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

struct Setup {
  guest::net::Context net;
  uint32_t transport = 0;
  int peer = -1;
  sockaddr_in to{};
};

uint32_t FoundCount(const uint8_t* base, uint32_t t) {
  return (rex::Load32(base, t + game::online::lan_transport::kFound + 4) - rex::Load32(base, t + game::online::lan_transport::kFound)) / game::online::session_entry::kSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  static Setup* s = [&] {
    auto* setup = new Setup;
    guest::net::ScopedSelect in(setup->net);
    h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 20);
    setup->transport = uint32_t(h.memory().SystemHeapAlloc(game::online::lan_transport::kSize));
    std::memset(rex::HostPtr(base, setup->transport), 0, game::online::lan_transport::kSize);
    h.Call(ctx, game::on::kTransportInit, {setup->transport});
    if (h.Call(ctx, game::on::kTransportStartSearch, {setup->transport}) != 0) __builtin_trap();
    setup->peer = socket(AF_INET, SOCK_DGRAM, 0);
    setup->to.sin_family = AF_INET;
    setup->to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    setup->to.sin_port = htons(setup->net.HostEndpoint(game::online::lan_datagram::kPort)->port);
    return setup;
  }();
  guest::net::ScopedSelect in(s->net);
  const uint32_t t = s->transport;
  const uint32_t before = FoundCount(base, t);
  if (sendto(s->peer, data, size, 0, reinterpret_cast<sockaddr*>(&s->to), sizeof s->to) < 0) return 0;
  h.Call(ctx, game::on::kTransportPump, {t});
  const uint32_t after = FoundCount(base, t);
  if (after > 32) __builtin_trap();
  const bool answer_for_us = size == game::online::lan_datagram::kAnswerSize && rex::LoadBE32(data) == game::online::lan_datagram::kMagic && rex::LoadBE32(data + 4) == 0 &&
                             std::memcmp(data + 8, rex::HostPtr(base, t + game::online::lan_transport::kNonce), 8) == 0;
  if (after > before && !answer_for_us) __builtin_trap();
  for (uint32_t e = rex::Load32(base, t + game::online::lan_transport::kFound); e < rex::Load32(base, t + game::online::lan_transport::kFound + 4); e += game::online::session_entry::kSize)
    if (rex::Load16(base, e + game::online::session_entry::kHostName + 30) != 0) __builtin_trap();
  if (after == 32) h.Call(ctx, game::on::kTransportClearResults, {t});
  return 0;
}
