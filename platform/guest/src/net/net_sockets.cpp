// The console's sockets over the host's POSIX sockets, inside network contexts (guest/net.h).
// Guest socket addresses are 16 bytes: family u16 (2), port u16, address u32, 8 unused, big-endian.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "guest/allocation.h"
#include "guest/imports.h"
#include "guest/net.h"
#include "net_contexts_internal.h"
#include "net_internal.h"
#include "rex/env.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"


namespace guest::net {

namespace {

// Goes back to the guest in r3, while the reason stays in last_error until NetDllWsaGetLastError
// fetches it.
constexpr uint32_t kFailure = 0xFFFFFFFFu;  // -1, the calls' failure result
// Same bits as kFailure, but used as an address word: 255.255.255.255.
constexpr uint32_t kBroadcastWord = 0xFFFFFFFFu;
constexpr uint32_t kAddressSize = 16;
// Largest UDP payload over IPv4: 65535 minus a 20-byte IP header and an 8-byte UDP header. A
// longer send is refused, while a longer receive buffer is just treated as this size.
constexpr uint32_t kMaxDatagram = 65507;


// Console socket error codes.
constexpr int32_t kEInterrupted = 10004, kEBadHandle = 10009, kEAccess = 10013, kEFault = 10014,
                  kEInvalid = 10022, kETooMany = 10024, kENotSocket = 10038, kEMessageSize = 10040,
                  kEProtoType = 10041, kENoProtoOpt = 10042, kEProtoNoSupport = 10043, kEOpNotSupp = 10045,
                  kEAfNoSupport = 10047, kEAddrInUse = 10048, kEAddrNotAvail = 10049, kENetDown = 10050,
                  kENetUnreach = 10051, kEConnReset = 10054, kENoBufs = 10055, kENotConn = 10057,
                  kEConnRefused = 10061, kEHostUnreach = 10065;

// Kept per thread, so one thread's failure can't overwrite the code another is about to read. Only
// Fail writes it: a successful call leaves the previous code in place, so it means something only
// right after a call returned kFailure.
thread_local int32_t last_error = 0;

uint32_t Fail(int32_t code) {
  last_error = code;
  return kFailure;
}
// Reads errno at once, so it must directly follow the failed host call; another library call in
// between could change errno.
uint32_t FailErrno() { return Fail(ErrorFromErrno(errno)); }


// Starts at 256 and counts up through every context. A handle is looked up in the current
// context's table alone, so one that belongs to another context is reported as not a socket
// instead of hitting an unrelated one.
std::atomic<uint32_t> next_handle{0x100};  // guest socket handles, unique across contexts

}  // namespace

uint32_t LocalAddress(const Context::State& s) {
  return s.options.beyond_loopback ? s.options.bind_address : INADDR_LOOPBACK;
}

// Translates a guest port into the host address and port that really receive its datagrams. The
// two can differ, because NetDllBind lets the host pick a port when port_base is 0, so the host is
// asked through getsockname. Stream sockets are passed over. The callers here hold registry_mutex,
// which keeps the table and its descriptors from changing during the walk.
std::optional<Endpoint> BoundEndpoint(const Context::State& s, uint16_t guest_port) {
  for (const auto& [handle, sock] : s.sockets) {
    if (sock.guest_port != guest_port || !sock.datagram) continue;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(sock.fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) continue;
    return Endpoint{ntohl(a.sin_addr.s_addr) == INADDR_ANY ? INADDR_LOOPBACK : ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
  }
  return std::nullopt;
}

namespace {

// Where a send to (word, guest port) goes. Empty: nowhere reachable.
std::vector<Endpoint> Targets(const Context::State& s, uint32_t word, uint16_t port, bool& unreachable) {
  std::vector<Endpoint> out;
  unreachable = false;
  // On loopback a broadcast is imitated by one datagram to each other context with a datagram
  // socket on that guest port, and to each of the sender's peers on it. The sender gets no copy.
  // An empty list is not an error here: unreachable stays false and the send succeeds with nobody
  // listening. Beyond loopback the word takes the ordinary path below.
  if (word == kBroadcastWord && !s.options.beyond_loopback) {
    for (const Context::State* c : contexts)
      if (c != &s)
        if (auto e = BoundEndpoint(*c, port)) out.push_back(*e);
    for (const auto& p : s.peers)
      if (p.guest_port == port) out.push_back(p.host);
    return out;
  }
  // The sender's own context is part of this walk, so a datagram to its own word comes back to its
  // own socket.
  for (const Context::State* c : contexts) {
    if (c->word == word) {
      if (auto e = BoundEndpoint(*c, port)) out.push_back(*e);
      return out;  // nobody listens there: the datagram is lost, as on a network
    }
    // A peer has a single host endpoint, so the word alone selects it and the port isn't compared.
    for (const auto& p : c->peers)
      if (p.word == word) return {p.host};
  }
  // On loopback an address that no context or peer owns has nowhere to go. The flag separates this
  // case, which NetDllSendTo fails with 10051, from a known machine without a listener, where the
  // list is empty too but the send succeeds.
  if (!s.options.beyond_loopback) {
    unreachable = true;
    return out;
  }
  // Beyond loopback the word is used as a real host address and the port is shifted by this
  // context's base, the same sum NetDllBind uses: base 20000 and guest port 1000 give 21000. Both
  // sides therefore need the same port_base.
  out.push_back(Endpoint{word, uint16_t(s.options.port_base + port)});
  return out;
}

// The word and guest port a host sender is reported under: 0 and 0 when unknown (beyond loopback,
// its real address and port 0).
std::pair<uint32_t, uint16_t> Reported(const Context::State& s, const Endpoint& from) {
  // The reverse of Targets: each bound socket's host endpoint is compared with the sender's. A
  // socket with guest_port 0 has not been bound through this code, so it has no guest port to
  // report.
  for (const Context::State* c : contexts) {
    for (const auto& [handle, sock] : c->sockets) {
      if (sock.guest_port == 0) continue;
      if (auto e = BoundEndpoint(*c, sock.guest_port); e && *e == from) return {c->word, sock.guest_port};
    }
    for (const auto& p : c->peers)
      if (p.host == from) return {p.word, p.guest_port};
  }
  return {s.options.beyond_loopback ? from.address : 0, 0};
}

// The pointer leads into the context's table, so it may be used only while registry_mutex is held
// and the entry isn't erased. Null means the handle is unknown to this context.
Socket* Find(Context::State& s, uint32_t handle) {
  auto it = s.sockets.find(handle);
  return it == s.sockets.end() ? nullptr : &it->second;
}

// Fails on a length under 16, on memory outside the guest's range and on a family other than
// AF_INET; callers report all three as kEFault. On failure word and port keep their values. On
// success both are in host byte order.
bool ReadAddress(uint8_t* base, uint32_t address, uint32_t length, uint32_t& word, uint16_t& port) {
  if (length < kAddressSize || rex::GuestRangePointer(base, address, kAddressSize) == nullptr) return false;
  if (rex::Load16(base, address) != AF_INET) return false;
  port = rex::Load16(base, address + 2);
  word = rex::Load32(base, address + 4);
  return true;
}

// socket(family, type, protocol)
void NetDllSocket(PPCContext& ctx, uint8_t*) {
  const uint32_t family = uint32_t(ctx.r3), type = uint32_t(ctx.r4), protocol = uint32_t(ctx.r5);
  if (family != AF_INET) {
    ctx.r3 = Fail(kEAfNoSupport);
    return;
  }
  // The console's secure datagram protocol (254) travels as plain UDP here.
  const bool datagram = type == 2;
  if (type != 1 && type != 2) {
    ctx.r3 = Fail(kEInvalid);
    return;
  }
  // Protocol 0 means the type's default. A known protocol paired with the wrong type, such as 17
  // with a stream socket, gives 10041, while an unknown one, such as 99, gives 10043.
  const bool known = protocol == 0 || (datagram ? protocol == 17 || protocol == 254 : protocol == 6);
  if (!known) {
    ctx.r3 = Fail(protocol == 6 || protocol == 17 || protocol == 254 ? kEProtoType : kEProtoNoSupport);
    return;
  }
  // The protocol is passed as 0, since the host knows nothing of 254 and the type already selects
  // UDP or TCP. SOCK_CLOEXEC keeps the descriptor out of programs the host process may start.
  const int fd = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ctx.r3 = FailErrno();
    return;
  }
  std::lock_guard lock(registry_mutex);
  const uint32_t handle = next_handle.fetch_add(1);
  // The middle field is guest_port; 0 marks the socket as unbound until NetDllBind or the first
  // NetDllSendTo fills it in.
  Current().sockets[handle] = Socket{fd, 0, datagram};
  ctx.r3 = handle;
}

// bind(socket, address, length)
void NetDllBind(PPCContext& ctx, uint8_t* base) {
  std::lock_guard lock(registry_mutex);
  Context::State& s = Current();
  Socket* sock = Find(s, uint32_t(ctx.r3));
  if (sock == nullptr) {
    ctx.r3 = Fail(kENotSocket);
    return;
  }
  uint32_t word = 0;
  uint16_t port = 0;
  if (!ReadAddress(base, uint32_t(ctx.r4), uint32_t(ctx.r5), word, port)) {
    ctx.r3 = Fail(kEFault);
    return;
  }
  // The guest may name the wildcard or its own word. Neither reaches the host: the real bind below
  // uses LocalAddress.
  if (word != 0 && word != s.word) {
    ctx.r3 = Fail(kEAddrNotAvail);
    return;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(LocalAddress(s));
  // With port_base 0 the host picks a free port, so several contexts can hold the same guest port
  // on one machine, and BoundEndpoint finds the real one later. With base 20000, guest port 1000
  // becomes host port 21000. Guest port 0 asks for an ephemeral port in either case.
  a.sin_port = htons(port != 0 && s.options.port_base != 0 ? uint16_t(s.options.port_base + port) : 0);
  if (::bind(sock->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ctx.r3 = FailErrno();
    return;
  }
  if (port == 0) {  // the host's ephemeral port is the guest's too
    socklen_t len = sizeof a;
    getsockname(sock->fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  // Set only after the host bind succeeded, so a failed bind leaves the socket counted as unbound.
  sock->guest_port = port;
  ctx.r3 = 0;
}

// setsockopt(socket, level, option, value, length): level 0xFFFF only; a 1-byte value is widened.
void NetDllSetSockOpt(PPCContext& ctx, uint8_t* base) {
  std::lock_guard lock(registry_mutex);
  Socket* sock = Find(Current(), uint32_t(ctx.r3));
  const uint32_t level = uint32_t(ctx.r4), option = uint32_t(ctx.r5), value = uint32_t(ctx.r6), length = uint32_t(ctx.r7);
  if (sock == nullptr) {
    ctx.r3 = Fail(kENotSocket);
    return;
  }
  // Stays -1 for another level or an option not in the table, which then fails with 10042 before
  // the guest's value is read.
  int host_option = -1;
  if (level == 0xFFFF) {
    switch (option) {
      case 0x0004: host_option = SO_REUSEADDR; break;
      case 0x0020: host_option = SO_BROADCAST; break;
      case 0x1001: host_option = SO_SNDBUF; break;
      case 0x1002: host_option = SO_RCVBUF; break;
      default: break;
    }
  }
  if (host_option < 0) {
    ctx.r3 = Fail(kENoProtoOpt);
    return;
  }
  if ((length != 1 && length != 4) || rex::GuestRangePointer(base, value, length) == nullptr) {
    ctx.r3 = Fail(kEFault);
    return;
  }
  // The host option takes a native int, so the big-endian guest word is loaded as a number instead
  // of passing the guest pointer on.
  const int v = length == 1 ? int(rex::Load8(base, value)) : int(rex::Load32(base, value));
  ctx.r3 = ::setsockopt(sock->fd, SOL_SOCKET, host_option, &v, sizeof v) == 0 ? 0 : FailErrno();
}

// ioctlsocket(socket, command, value): the non-blocking mode, or the bytes waiting.
void NetDllIoctlSocket(PPCContext& ctx, uint8_t* base) {
  std::lock_guard lock(registry_mutex);
  Socket* sock = Find(Current(), uint32_t(ctx.r3));
  const uint32_t command = uint32_t(ctx.r4), value = uint32_t(ctx.r5);
  if (sock == nullptr) {
    ctx.r3 = Fail(kENotSocket);
    return;
  }
  // Writable memory is required for both commands, although setting the mode only reads the word.
  if (rex::GuestRangeWritablePointer(base, value, 4) == nullptr) {
    ctx.r3 = Fail(kEFault);
    return;
  }
  if (command == kNetIoctlNonBlocking) {
    // The other status flags are read first and kept. If that read fails, wanted is meaningless,
    // but the flags >= 0 test stops before it is used, and errno still belongs to the failed read.
    const int flags = fcntl(sock->fd, F_GETFL);
    const int wanted = rex::Load32(base, value) != 0 ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    ctx.r3 = flags >= 0 && fcntl(sock->fd, F_SETFL, wanted) == 0 ? 0 : FailErrno();
  } else if (command == kNetIoctlBytesWaiting) {
    int waiting = 0;
    if (::ioctl(sock->fd, FIONREAD, &waiting) != 0) {
      ctx.r3 = FailErrno();
      return;
    }
    rex::Store32(base, value, uint32_t(waiting));
    ctx.r3 = 0;
  } else {
    ctx.r3 = Fail(kEInvalid);
  }
}

// sendto(socket, buffer, length, flags, address, address length)
void NetDllSendTo(PPCContext& ctx, uint8_t* base) {
  std::lock_guard lock(registry_mutex);
  Context::State& s = Current();
  Socket* sock = Find(s, uint32_t(ctx.r3));
  const uint32_t buffer = uint32_t(ctx.r4), length = uint32_t(ctx.r5);
  if (sock == nullptr) {
    ctx.r3 = Fail(kENotSocket);
    return;
  }
  uint32_t word = 0;
  uint16_t port = 0;
  if (!ReadAddress(base, uint32_t(ctx.r7), uint32_t(ctx.r8), word, port)) {
    ctx.r3 = Fail(kEFault);
    return;
  }
  if (length > kMaxDatagram) {
    ctx.r3 = Fail(kEMessageSize);
    return;
  }
  const uint8_t* data = rex::GuestRangePointer(base, buffer, length);
  // A zero-length datagram is legal in UDP, so a null pointer is an error only when there are
  // bytes to send.
  if (data == nullptr && length != 0) {
    ctx.r3 = Fail(kEFault);
    return;
  }
  bool unreachable = false;
  const std::vector<Endpoint> targets = Targets(s, word, port, unreachable);
  if (unreachable) {
    ctx.r3 = Fail(kENetUnreach);
    return;
  }
  // Reported recognises a sender by its guest port, so without this step a receiver on loopback
  // would see address 0 and port 0. The host chooses the port and the guest port takes the same
  // number, without port_base. If the bind fails, guest_port stays 0 and the send is still tried.
  if (sock->guest_port == 0) {  // an unbound socket is bound implicitly, as the host would
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(LocalAddress(s));
    if (::bind(sock->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      socklen_t len = sizeof a;
      getsockname(sock->fd, reinterpret_cast<sockaddr*>(&a), &len);
      sock->guest_port = ntohs(a.sin_port);
    }
  }
  // Guest memory is big-endian bytes already: the datagram goes out as it stands.
  for (const Endpoint& e : targets) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(e.address);
    a.sin_port = htons(e.port);
    // A refused target counts as a lost datagram and the loop goes on to the rest. Any other error
    // ends the call, even if earlier targets already got their copy.
    if (::sendto(sock->fd, data, length, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 && errno != ECONNREFUSED) {
      ctx.r3 = FailErrno();
      return;
    }
  }
  // The full length is reported once, however many targets there were, including none.
  ctx.r3 = length;
}

// recvfrom(socket, buffer, length, flags, address out or 0, address length in/out or 0)
void NetDllRecvFrom(PPCContext& ctx, uint8_t* base) {
  std::lock_guard lock(registry_mutex);
  Context::State& s = Current();
  Socket* sock = Find(s, uint32_t(ctx.r3));
  const uint32_t buffer = uint32_t(ctx.r4), length = std::min(uint32_t(ctx.r5), kMaxDatagram);
  const uint32_t from = uint32_t(ctx.r7), from_length = uint32_t(ctx.r8);
  if (sock == nullptr) {
    ctx.r3 = Fail(kENotSocket);
    return;
  }
  uint8_t* out = rex::GuestRangeWritablePointer(base, buffer, length);
  if (out == nullptr && length != 0) {
    ctx.r3 = Fail(kEFault);
    return;
  }
  // The sender's address is optional; unless both pointers are given, neither is checked or
  // written.
  const bool wants_address = from != 0 && from_length != 0;
  // Checked before the receive, because a datagram taken from the host's queue can't be put back
  // if the address turns out to be unwritable.
  if (wants_address && (rex::GuestRangeWritablePointer(base, from_length, 4) == nullptr ||
                        rex::Load32(base, from_length) < kAddressSize ||
                        rex::GuestRangeWritablePointer(base, from, kAddressSize) == nullptr)) {
    ctx.r3 = Fail(kEFault);
    return;
  }
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // MSG_TRUNC reports a datagram's full length: one longer than the buffer fails with the
  // message-size error (its first bytes still delivered), as the console's receive does.
  const ssize_t n = ::recvfrom(sock->fd, out, length, sock->datagram ? MSG_TRUNC : 0, reinterpret_cast<sockaddr*>(&a), &len);
  if (n < 0) {
    ctx.r3 = FailErrno();
    return;
  }
  if (wants_address) {
    const auto [word, port] = Reported(s, Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)});
    rex::FillGuest(base, from, 0, kAddressSize);
    rex::Store16(base, from, AF_INET);
    rex::Store16(base, from + 2, port);
    rex::Store32(base, from + 4, word);
    rex::Store32(base, from_length, kAddressSize);
  }
  // A 1200-byte datagram for a 1000-byte buffer gives n = 1200 and fails with 10040; by then the
  // first 1000 bytes and the sender's address are already in guest memory.
  ctx.r3 = uint32_t(n) > length ? Fail(kEMessageSize) : uint32_t(n);
}

// The descriptor is closed before the entry holding it is erased, and both happen under
// registry_mutex, so Targets and Reported can't meet an entry whose descriptor is already closed.
void NetDllCloseSocket(PPCContext& ctx, uint8_t*) {
  std::lock_guard lock(registry_mutex);
  Context::State& s = Current();
  auto it = s.sockets.find(uint32_t(ctx.r3));
  if (it == s.sockets.end()) {
    ctx.r3 = Fail(kENotSocket);
    return;
  }
  ::close(it->second.fd);
  s.sockets.erase(it);
  ctx.r3 = 0;
}

// Reading doesn't clear the code, so asking twice gives the same answer.
void NetDllWsaGetLastError(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(last_error); }

// The 36-byte title address block of this system: address word, host address, port base, the
// context's random id, then zeros.
void NetXNetGetTitleXnAddr(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  if (rex::GuestRangeWritablePointer(base, out, 36) == nullptr) {
    ctx.r3 = 0;
    return;
  }
  std::lock_guard lock(registry_mutex);
  const Context::State& s = Current();
  rex::FillGuest(base, out, 0, 36);
  rex::Store32(base, out, s.word);
  rex::Store32(base, out + 4, LocalAddress(s));
  rex::Store16(base, out + 8, s.options.port_base);
  // The id is stored high half first at offset 12 and low half at 16; NetXNetXnAddrToInAddr puts
  // it together in the same order, so the two layouts must change together.
  rex::Store32(base, out + 12, uint32_t(s.random_id >> 32));
  rex::Store32(base, out + 16, uint32_t(s.random_id));
  ctx.r3 = 4;  // the address came from the network stack
}

// (address block, session id, word out) -> 0: the word of the context whose title address it is.
void NetXNetXnAddrToInAddr(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3), out = uint32_t(ctx.r5);
  // Set up front, so a bad pointer and a block that matches no context both end in this failure
  // without touching the output word.
  ctx.r3 = kNetGenericFailure;
  if (rex::GuestRangePointer(base, block, 36) == nullptr || rex::GuestRangeWritablePointer(base, out, 4) == nullptr) return;
  const uint32_t word = rex::Load32(base, block);
  const uint64_t id = uint64_t(rex::Load32(base, block + 12)) << 32 | rex::Load32(base, block + 16);
  std::lock_guard lock(registry_mutex);
  for (const Context::State* c : contexts) {
    // Both word and id must match: a block from an earlier context that had the same word but
    // another id is not accepted. The host address and port base in the block are not compared.
    if (c->word == word && c->random_id == id) {
      rex::Store32(base, out, word);
      ctx.r3 = 0;
      return;
    }
  }
}

// Probe result records handed out by the service lookup, freed by the release.
std::mutex records_mutex;
// Guest addresses of live records, guarded by records_mutex. An entry means the record still has
// to be freed, and NetXNetQosRelease frees nothing that isn't listed.
std::vector<uint32_t> records;

// (flags, event, result pointer out) -> 0. The stand-in is the service: its probe completes at once,
// answered unless silenced. Figures are left 0; the flags byte is written last.
void NetXNetQosServiceLookup(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r5);
  constexpr uint32_t kRecordSize = 8 + 24;
  if (rex::GuestRangeWritablePointer(base, out, 4) == nullptr) {
    // Errors of this call go straight into r3 and leave last_error as it was.
    ctx.r3 = uint32_t(kEFault);
    return;
  }
  const uint32_t record = DefaultHeapAllocate(kRecordSize);
  if (record == 0) {
    ctx.r3 = uint32_t(kENoBufs);
    return;
  }
  rex::FillGuest(base, record, 0, kRecordSize);
  rex::Store32(base, record, 1);
  // Keeps the zero fill and the count from becoming visible after the flags byte, so a reader that
  // waits for the flags finds a filled record.
  std::atomic_thread_fence(std::memory_order_release);
  rex::Store8(base, record + 8, service_silent.load() ? 0x01 : 0x03);
  // Listed before the guest is given the pointer; a release right after the store below would
  // otherwise not find the record and leave it allocated.
  internal::TrackRecord(record);
  rex::Store32(base, out, record);
  ctx.r3 = 0;
}

void NetXNetQosRelease(PPCContext& ctx, uint8_t*) {
  const uint32_t record = uint32_t(ctx.r3);
  internal::ForgetRecord(record);  // a running lookup stops writing it first
  {
    std::lock_guard lock(records_mutex);
    auto it = std::find(records.begin(), records.end(), record);
    // A second release of the same record, or an address that was never handed out, finds no entry
    // and is ignored, though the call still returns 0.
    if (it != records.end()) {
      records.erase(it);
      DefaultHeapFree(record);
    }
  }
  ctx.r3 = 0;
}

}  // namespace

int32_t ErrorFromErrno(int error) {
  switch (error) {
    // A second case label for EWOULDBLOCK would be a duplicate and fail to compile.
    case EAGAIN: return kWouldBlock;  // EWOULDBLOCK is the same value here
    case EINPROGRESS: return 10036;
    case EINTR: return kEInterrupted;
    case EBADF: return kEBadHandle;
    case EACCES: case EPERM: return kEAccess;
    case EFAULT: return kEFault;
    case EINVAL: return kEInvalid;
    case EMFILE: case ENFILE: return kETooMany;
    case ENOTSOCK: return kENotSocket;
    case EMSGSIZE: return kEMessageSize;
    case EPROTOTYPE: return kEProtoType;
    case ENOPROTOOPT: return kENoProtoOpt;
    case EPROTONOSUPPORT: return kEProtoNoSupport;
    case EOPNOTSUPP: return kEOpNotSupp;
    case EAFNOSUPPORT: return kEAfNoSupport;
    case EADDRINUSE: return kEAddrInUse;
    case EADDRNOTAVAIL: return kEAddrNotAvail;
    case ENETDOWN: return kENetDown;
    case ENETUNREACH: return kENetUnreach;
    case ECONNRESET: return kEConnReset;
    case ENOBUFS: case ENOMEM: return kENoBufs;
    case ENOTCONN: return kENotConn;
    case ECONNREFUSED: return kEConnRefused;
    case EHOSTUNREACH: return kEHostUnreach;
    // An errno without its own entry, such as ETIMEDOUT, reaches the guest as 10022.
    default: return kEInvalid;
  }
}

namespace internal {
// Passes the record's ownership to the list, so it must be called once per allocation; a second
// entry would let a second release free the memory again.
void TrackRecord(uint32_t record) {
  std::lock_guard lock(records_mutex);
  records.push_back(record);
}
}  // namespace internal

// The handlers sit in the unnamed namespace, so they can be registered only from this source file.
REX_GUEST_STANDIN(kNetDllSocket, NetDllSocket)
REX_GUEST_STANDIN(kNetDllBind, NetDllBind)
REX_GUEST_STANDIN(kNetDllSetSockOpt, NetDllSetSockOpt)
REX_GUEST_STANDIN(kNetDllIoctlSocket, NetDllIoctlSocket)
REX_GUEST_STANDIN(kNetDllSendTo, NetDllSendTo)
REX_GUEST_STANDIN(kNetDllRecvFrom, NetDllRecvFrom)
REX_GUEST_STANDIN(kNetDllCloseSocket, NetDllCloseSocket)
REX_GUEST_STANDIN(kNetDllWsaGetLastError, NetDllWsaGetLastError)
REX_GUEST_STANDIN(kNetXNetGetTitleXnAddr, NetXNetGetTitleXnAddr)
REX_GUEST_STANDIN(kNetXNetXnAddrToInAddr, NetXNetXnAddrToInAddr)
REX_GUEST_STANDIN(kNetXNetQosServiceLookup, NetXNetQosServiceLookup)
REX_GUEST_STANDIN(kNetXNetQosRelease, NetXNetQosRelease)

}  // namespace guest::net
