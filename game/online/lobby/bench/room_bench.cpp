// Messages per second from a client lobby to its host lobby, two network contexts on 127.0.0.1:
// in-play data messages (type 2, 48 and 512 data bytes) sent with LobbySendToConnection, taken by
// the host's message pump and posted on channel 8; against plain TCP loopback frames of the same
// sizes (a length word, the kind, target and flags, the message), each written with a send of its
// own and read as they arrive, on one thread. Goal: the room at least a third of plain TCP's rate. Both sides are checked first to carry
// the same data bytes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/screens/addresses.h"
#include "game/screens/net_message_layout.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/net.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kBatch = 256;
constexpr uint32_t kFrameOverhead = 4 + 1 + 8;  // the library's frame: length, kind, target, flags

// Channel 8's listener: counts the notices and sums their data.
uint64_t received = 0, received_sum = 0;
uint8_t* guest_base = nullptr;
uint64_t Mix(uint64_t sum, const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) sum = (sum ^ p[i]) * 0x100000001B3ull;
  return sum;
}
void CountNotice(PPCContext& ctx, uint8_t* base) {
  if (uint32_t(ctx.r3) != 8) return;
  const uint32_t notice = uint32_t(ctx.r4);
  ++received;
  received_sum = Mix(received_sum, rex::HostPtr(base, rex::Load32(base, notice + 4)), rex::Load16(base, notice + 2));
}

std::vector<uint8_t> Data(uint32_t i, uint32_t size) {
  std::vector<uint8_t> d(size);
  for (uint32_t k = 0; k < size; ++k) d[k] = uint8_t(i * 31 + k);
  return d;
}

struct Room {
  rex::Runtime runtime;
  PPCContext ctx{};
  uint32_t arena = 0, next = 0;
  guest::net::Context host_net, client_net;
  uint32_t host = 0, client = 0, connection = 0, message = 0;

  Room() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(16 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena))
      std::abort();
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    guest_base = base();
    runtime.dispatcher()->SetFunction(game::shell::addr::kBroadcastSend, CountNotice);
    // The game's allocator needs the game's heaps; the platform's default heap serves here.
    runtime.dispatcher()->SetFunction(game::top_level::addr::kOperatorNew,
                                      [](PPCContext& c, uint8_t*) { c.r3 = guest::DefaultHeapAllocate(uint32_t(c.r3)); });
    runtime.dispatcher()->SetFunction(game::top_level::addr::kOperatorDelete,
                                      [](PPCContext& c, uint8_t*) { guest::DefaultHeapFree(uint32_t(c.r3)); });
    host = Lobby(host_net, true);
    client = Lobby(client_net, false);
    // The join: the client's blank host entry and its request, then both pump until it is in.
    const uint32_t record = Bytes(game::online::member::kSize);
    std::memset(rex::HostPtr(base(), record), 0, game::online::member::kSize);
    Call(game::on::kMemberListPushBack, {client + game::online::lobby::kPool, record});
    const uint32_t host_entry = rex::Load32(base(), client + game::online::lobby::kListSentinel + game::online::member_node::kPrev) + game::online::member_node::kMember;
    const uint32_t request = Bytes(game::screens::net_message::list::kSize);
    Build(request, 0, 0);
    Call(game::on::kMemberToPlayerEntry, {0, request + game::screens::net_message::list::kEntries, Local(client), 0});
    rex::Store8(base(), request + game::screens::net_message::list::kCount, 1);
    const uint32_t size_at = Bytes(4);
    Call(game::on::kNetMessageMeasure, {request, size_at});
    const uint32_t n = rex::Load32(base(), size_at), bytes = Bytes(n), stream = Bytes(20);
    rex::Store32(base(), stream, bytes);
    rex::Store32(base(), stream + 4, n);
    rex::Store32(base(), stream + 8, 0);
    rex::Store32(base(), stream + 12, 0x01000000);
    rex::Store32(base(), stream + 16, 0);
    Call(game::top_level::addr::kHandlerQueryChain, {stream, request});
    const uint32_t dest = Bytes(8);
    rex::Store32(base(), dest, host_net.address_word());
    rex::Store16(base(), dest + 4, 1001);
    {
      guest::net::ScopedSelect in(client_net);
      Call(game::on::kMessagingConnect, {client, dest, bytes, n, host_entry, host_entry + game::online::member::kPeerConnection});
    }
    for (int f = 0; f < 20000 && Mode(client) != 6; ++f) {
      Pump(host);
      Pump(client);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (Mode(client) != 6) std::abort();
    connection = rex::Load32(base(), host_entry + game::online::member::kPeerConnection);
    message = Bytes(game::screens::net_message::blob::kSize2);
  }
  ~Room() {
    for (uint32_t L : {host, client}) Call(game::on::kMessagingShutdown, {L});
  }

  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    next += (n + 15) & ~15u;
    return a;
  }
  uint64_t Call(uint32_t address, std::initializer_list<uint64_t> args) { return rex::CallGuest(ctx, base(), address, args); }
  void Pump(uint32_t L) { Call(game::on::kLobbyMessagePump, {L}); }
  uint32_t Local(uint32_t L) { return rex::Load32(base(), L + game::online::lobby::kListSentinel) + game::online::member_node::kMember; }
  uint32_t Mode(uint32_t L) {
    guest::GuestDeque modes(ctx, base(), L + game::online::lobby::kModeStack, 4);
    return modes.size() == 0 ? 0xFFFFFFFFu : rex::Load32(base(), modes.At(modes.size() - 1));
  }
  void Build(uint32_t at, uint8_t type, uint8_t forward) {
    std::memset(rex::HostPtr(base(), at), 0, type == 0 ? game::screens::net_message::list::kSize : game::screens::net_message::blob::kSize2);
    Call(game::screens::addr::kNetMessageBaseInit, {at});
    rex::Store32(base(), at, game::screens::addr::NetMessageVtable(type));
    rex::Store8(base(), at + game::screens::net_message::kType, type);
    rex::Store8(base(), at + game::screens::net_message::kHeaderByte, forward);
  }
  uint32_t Lobby(guest::net::Context& net, bool hosting) {
    guest::net::ScopedSelect in(net);
    const uint32_t L = Bytes(game::online::lobby::kSize);
    std::memset(rex::HostPtr(base(), L), 0, game::online::lobby::kSize);
    Call(game::on::kOnlineSessionConstruct, {L});
    rex::Store32(base(), L, game::on::kOnlineLobbyVtable);
    rex::Store32(base(), L + game::online::lobby::kSessionHandle, 0xFFFFFFFFu);
    const uint32_t record = Bytes(game::online::member::kSize);
    std::memset(rex::HostPtr(base(), record), 0, game::online::member::kSize);
    Call(guest::kNetXNetGetTitleXnAddr, {record + game::online::member::kAddressBlock});
    rex::Store8(base(), record + game::online::member::kPlayerCount, 1);
    rex::Store32(base(), record + game::online::member::kProgress + 16, 20110826);
    Call(game::on::kMemberListPushBack, {L + game::online::lobby::kPool, record});
    Call(game::on::kMessagingOpen, {L});
    Call(game::on::kMessagingSetFlag, {L, 1});
    if (hosting) {
      rex::Store32(base(), L + game::online::lobby::kHostFlag, 1);
      rex::Store32(base(), L + game::online::lobby::kNextMemberKey, 1);
      rex::Store32(base(), L + game::online::lobby::kStateWord, 4);
      rex::Store8(base(), L + game::online::lobby::kSettings + 1, 4);
      rex::Store8(base(), L + game::online::lobby::kSettings + 2, 4);
    } else {
      // The client waits in mode 5 for the host's answer; the bench opens the connection itself, so
      // the modes are laid rather than entered (entering 5 would run the join step).
      guest::GuestDeque modes(ctx, base(), L + game::online::lobby::kModeStack, 4);
      for (uint32_t m : {0u, 5u}) {
        uint8_t be[4];
        rex::StoreBE32(be, m);
        modes.PushBack(be);
      }
    }
    return L;
  }

  // Sends one batch from the client and pumps the host until it has taken them all.
  bool Batch(uint32_t first, uint32_t size) {
    const uint64_t target = received + kBatch;
    Pump(client);  // both sides keep taking events, so neither looks hung to the other
    for (uint32_t i = first; i < first + kBatch; ++i) {
      Build(message, 2, 255);
      rex::Store8(base(), message + game::screens::net_message::blob::kByte, 1);
      rex::Store16(base(), message + game::screens::net_message::blob::kLength, uint16_t(size));
      const std::vector<uint8_t> d = Data(i, size);
      std::memcpy(rex::HostPtr(base(), message + game::screens::net_message::blob::kData), d.data(), size);
      Call(game::on::kLobbySendToConnection, {client, 0x7FFFFFFE, connection, message, 1, 0});
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received < target && std::chrono::steady_clock::now() < deadline) Pump(host);
    return received == target;
  }
};

Room& TheRoom() {
  static Room* room = new Room;
  return *room;
}

// A TCP connection on loopback and the same frames written and read on one thread.
struct PlainTcp {
  int writer = -1, reader = -1;
  std::vector<uint8_t> in;
  uint64_t sum = 0;
  PlainTcp() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      std::abort();
    writer = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(writer, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    reader = accept(listener, nullptr, nullptr);
    close(listener);
    int one = 1;
    setsockopt(writer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(writer, F_SETFL, O_NONBLOCK);
    fcntl(reader, F_SETFL, O_NONBLOCK);
  }
  // One batch of frames carrying the same message bytes as the room's: header, tag, length, data.
  bool Batch(uint32_t first, uint32_t size) {
    const uint32_t message = 6 + 1 + 2 + size, frame = kFrameOverhead + message;
    std::vector<uint8_t> out;
    out.reserve(size_t(frame) * kBatch);
    for (uint32_t i = first; i < first + kBatch; ++i) {
      const uint8_t head[] = {uint8_t((frame - 4) >> 24), uint8_t((frame - 4) >> 16), uint8_t((frame - 4) >> 8), uint8_t(frame - 4),
                              4, 0x7F, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0x11, 2, 255, 0, 0, 0, 0x11, 1, uint8_t(size >> 8), uint8_t(size)};
      out.insert(out.end(), head, head + sizeof head);
      const std::vector<uint8_t> d = Data(i, size);
      out.insert(out.end(), d.begin(), d.end());
    }
    // One send per frame, as a messaging layer would; the reader takes what has arrived.
    size_t next_frame = 0;
    uint32_t got = 0;
    uint8_t buffer[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got < kBatch && std::chrono::steady_clock::now() < deadline) {
      if (next_frame < out.size()) {
        const ssize_t n = send(writer, out.data() + next_frame, frame, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == ssize_t(frame)) next_frame += frame;
        if (n > 0 && n < ssize_t(frame)) {  // a partial write: the rest goes at once
          size_t done = size_t(n);
          while (done < frame) {
            const ssize_t m = send(writer, out.data() + next_frame + done, frame - done, MSG_NOSIGNAL);
            if (m > 0) done += size_t(m);
          }
          next_frame += frame;
        }
      }
      const ssize_t n = recv(reader, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) in.insert(in.end(), buffer, buffer + n);
      size_t at = 0;
      while (in.size() - at >= 4) {
        const uint32_t length = rex::LoadBE32(&in[at]);
        if (in.size() - at < 4 + length) break;
        sum = Mix(sum, &in[at + 4 + kFrameOverhead - 4 + 9], length - (kFrameOverhead - 4) - 9);
        at += 4 + length;
        ++got;
      }
      in.erase(in.begin(), in.begin() + std::ptrdiff_t(at));
    }
    return got == kBatch;
  }
};

PlainTcp& TheTcp() {
  static PlainTcp* tcp = new PlainTcp;
  return *tcp;
}

// Both sides carry the same data bytes: one batch each, compared by their sums.
void CheckSameOutput(uint32_t size) {
  Room& room = TheRoom();
  PlainTcp& tcp = TheTcp();
  received_sum = 0;
  tcp.sum = 0;
  if (!room.Batch(0, size) || !tcp.Batch(0, size) || received_sum != tcp.sum) {
    std::fprintf(stderr, "room and plain TCP disagree for %u data bytes\n", size);
    std::abort();
  }
}

void BM_RoomMessages(benchmark::State& state) {
  const uint32_t size = uint32_t(state.range(0));
  CheckSameOutput(size);
  uint32_t first = 0;
  for (auto _ : state) {
    if (!TheRoom().Batch(first, size)) state.SkipWithError("messages lost");
    first += kBatch;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_RoomMessages)->Arg(48)->Arg(512)->UseRealTime();

void BM_PlainTcpFrames(benchmark::State& state) {
  const uint32_t size = uint32_t(state.range(0));
  uint32_t first = 0;
  for (auto _ : state) {
    if (!TheTcp().Batch(first, size)) state.SkipWithError("frames lost");
    first += kBatch;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_PlainTcpFrames)->Arg(48)->Arg(512)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(
      argc, argv,
      {{"BM_RoomMessages/48/real_time", "BM_PlainTcpFrames/48/real_time", "room vs plain TCP, 48 data bytes (goal <= 3)", true},
       {"BM_RoomMessages/512/real_time", "BM_PlainTcpFrames/512/real_time", "room vs plain TCP, 512 data bytes (goal <= 3)", true}});
}
