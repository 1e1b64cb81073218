/*
 * Supplies the two-sided fixture and the raw datagram tools that transport tests are built on.
 * Setup installs the heap and tick fakes and then initialises both transports; teardown closes
 * both before the base fixture ends. Calls into a transport pass through one helper that selects
 * that side's network context and puts its object in r3, and a side's frames run when a test pumps
 * it. Results are read straight from guest memory, while the raw socket trades hand-built
 * datagrams with the endpoint a side's context gives for the discovery port.
 */
#pragma once
// Discovery transports in guest memory, each in a network context of its own on 127.0.0.1, over a
// fake millisecond tick. A raw host socket stands in for an outside machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "guest/net.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {

// A plain UDP socket on 127.0.0.1 (non-blocking).
class RawPeer {
 public:
  RawPeer() {
    // Non-blocking, because Drain() reads until the socket has nothing more to give.
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left 0, so the system picks a free one; getsockname() can only report it once
    // the bind is done.
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~RawPeer() { close(fd_); }
  guest::net::Endpoint endpoint() const { return {INADDR_LOOPBACK, port_}; }
  void SendTo(const guest::net::Endpoint& to, const std::vector<uint8_t>& bytes) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Endpoint keeps address and port in host byte order, so both are swapped here.
    a.sin_addr.s_addr = htonl(to.address);
    a.sin_port = htons(to.port);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // Every datagram waiting.
  std::vector<std::vector<uint8_t>> Drain() const {
    std::vector<std::vector<uint8_t>> out;
    std::array<uint8_t, 2048> buf;
    // A negative return, as when nothing is waiting, ends the loop. An empty datagram returns 0
    // and is kept as an empty vector; one longer than 2048 bytes is cut to the buffer.
    for (ssize_t n; (n = recv(fd_, buf.data(), buf.size(), 0)) >= 0;) out.emplace_back(buf.begin(), buf.begin() + n);
    return out;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

class TransportTest : public rex::testing::GuestTest {
 protected:
  struct Side {
    std::unique_ptr<guest::net::Context> net = std::make_unique<guest::net::Context>();
    uint32_t t = 0;
  };

  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    // The tick is read from now_ at each call, so a test moves time forward by changing that
    // field. The fakes are installed before init so that init already runs against them.
    FakeAt(guest::kReadTickCount).Does([this](PPCContext& c, uint8_t*) { c.r3 = now_; });
    host_.t = Alloc(lan_transport::kSize);
    searcher_.t = Alloc(lan_transport::kSize);
    scratch_ = Alloc(256);
    for (Side* s : {&host_, &searcher_}) On(*s, addr::kTransportInit);
  }
  void TearDown() override {
    // Closing needs each side's context, which lives in the Side and outlasts this function.
    for (Side* s : {&host_, &searcher_}) On(*s, addr::kTransportClose);
    GuestTest::TearDown();
  }

  uint32_t On(Side& s, uint32_t address, std::initializer_list<uint64_t> more = {}) {
    // The selection lasts until this function returns, so the guest call runs wholly inside this
    // side's network.
    guest::net::ScopedSelect select(*s.net);
    std::vector<uint64_t> args{s.t};
    args.insert(args.end(), more);
    // The object goes in r3 and up to four further arguments in r4 to r7. The call gets an empty
    // list because the registers are already loaded.
    ctx.r3 = args[0];
    if (args.size() > 1) ctx.r4 = args[1];
    if (args.size() > 2) ctx.r5 = args[2];
    if (args.size() > 3) ctx.r6 = args[3];
    if (args.size() > 4) ctx.r7 = args[4];
    Call(address, {});
    return uint32_t(Result());
  }
  uint32_t Pump(Side& s) { return On(s, addr::kTransportPump); }

  // Hosts with a name, a session id and settings whose byte 1 (the maximum players) is `max`.
  uint32_t StartHost(Side& s, uint32_t players, uint8_t max, std::u16string name = u"Ada", uint64_t id = 0x1122334455667788) {
    // The 256 scratch bytes are split into info at 0, settings at 64 and the name at 96, which
    // leaves 160 bytes for the name. A second start overwrites what the first put there.
    const uint32_t info = scratch_, settings = scratch_ + 64, n = scratch_ + 96;
    // A rising pattern makes a misplaced byte visible. The id must be written after it, replacing
    // bytes 0 to 7, so byte 8 still reads 0x48.
    for (uint32_t i = 0; i < session_entry::kInfoSize; ++i) rex::Store8(base(), info + i, uint8_t(0x40 + i));
    rex::Store32(base(), info, uint32_t(id >> 32));
    rex::Store32(base(), info + 4, uint32_t(id));
    for (uint32_t i = 0; i < 12; ++i) rex::Store8(base(), settings + i, uint8_t(0xA0 + i));
    rex::Store8(base(), settings + 1, max);
    rex::StoreWString(base(), n, name);
    return On(s, addr::kTransportStartHost, {players, n, info, settings});
  }
  uint32_t State(const Side& s) const { return rex::Load32(base(), s.t + lan_transport::kState); }
  uint32_t Socket(const Side& s) const { return rex::Load32(base(), s.t + lan_transport::kSocket); }
  std::vector<uint32_t> Found(const Side& s) const {
    std::vector<uint32_t> out;
    // The list is a begin and an end address. The addresses returned point into the live list and
    // hold only until the transport changes it.
    const uint32_t first = rex::Load32(base(), s.t + lan_transport::kFound), last = rex::Load32(base(), s.t + lan_transport::kFound + 4);
    for (uint32_t e = first; e < last; e += session_entry::kSize) out.push_back(e);
    return out;
  }
  std::vector<uint8_t> Bytes(uint32_t a, uint32_t n) const {
    std::vector<uint8_t> v(n);
    rex::CopyFromGuest(base(), a, v.data(), n);
    return v;
  }
  // Log lines containing the text.
  int LogCount(std::string_view text) {
    int n = 0;
    for (const auto& t : LogTexts()) n += t.find(text) != std::string::npos;
    return n;
  }
  // The side must already have the discovery port open, since the lookup's result is dereferenced
  // directly.
  guest::net::Endpoint Discovery(const Side& s) const { return *s.net->HostEndpoint(lan_datagram::kPort); }

  uint32_t now_ = 100000;
  Side host_, searcher_;
  uint32_t scratch_ = 0;
  rex::testing::FakeHeap* heap_ = nullptr;
};

// Datagrams as a peer writes them.
inline std::vector<uint8_t> Datagram(uint32_t type, const std::array<uint8_t, 8>& nonce, const std::vector<uint8_t>& entry = {}) {
  // The 16-byte header holds magic and type in network byte order, then the nonce as given. With a
  // 144-byte entry the datagram is 160 bytes long.
  std::vector<uint8_t> d(16);
  const uint32_t magic = htonl(lan_datagram::kMagic), t = htonl(type);
  memcpy(d.data(), &magic, 4);
  memcpy(d.data() + 4, &t, 4);
  memcpy(d.data() + 8, nonce.data(), 8);
  d.insert(d.end(), entry.begin(), entry.end());
  return d;
}

}  // namespace game::online::testing
