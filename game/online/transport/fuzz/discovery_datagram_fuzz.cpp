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

namespace addr = game::online::addr;
namespace lt = game::online::lan_transport;
namespace se = game::online::session_entry;
namespace dg = game::online::lan_datagram;

struct Setup {
  guest::net::Context net;
  uint32_t transport = 0;
  int peer = -1;
  sockaddr_in to{};
};

uint32_t FoundCount(const uint8_t* base, uint32_t t) {
  return (rex::Load32(base, t + lt::kFound + 4) - rex::Load32(base, t + lt::kFound)) / se::kSize;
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
    setup->transport = uint32_t(h.memory().SystemHeapAlloc(lt::kSize));
    std::memset(rex::HostPtr(base, setup->transport), 0, lt::kSize);
    h.Call(ctx, addr::kTransportInit, {setup->transport});
    if (h.Call(ctx, addr::kTransportStartSearch, {setup->transport}) != 0) __builtin_trap();
    setup->peer = socket(AF_INET, SOCK_DGRAM, 0);
    setup->to.sin_family = AF_INET;
    setup->to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    setup->to.sin_port = htons(setup->net.HostEndpoint(dg::kPort)->port);
    return setup;
  }();
  guest::net::ScopedSelect in(s->net);
  const uint32_t t = s->transport;
  const uint32_t before = FoundCount(base, t);
  if (sendto(s->peer, data, size, 0, reinterpret_cast<sockaddr*>(&s->to), sizeof s->to) < 0) return 0;
  h.Call(ctx, addr::kTransportPump, {t});
  const uint32_t after = FoundCount(base, t);
  if (after > 32) __builtin_trap();
  const bool answer_for_us = size == dg::kAnswerSize && rex::LoadBE32(data) == dg::kMagic && rex::LoadBE32(data + 4) == 0 &&
                             std::memcmp(data + 8, rex::HostPtr(base, t + lt::kNonce), 8) == 0;
  if (after > before && !answer_for_us) __builtin_trap();
  for (uint32_t e = rex::Load32(base, t + lt::kFound); e < rex::Load32(base, t + lt::kFound + 4); e += se::kSize)
    if (rex::Load16(base, e + se::kHostName + 30) != 0) __builtin_trap();
  if (after == 32) h.Call(ctx, addr::kTransportClearResults, {t});
  return 0;
}
