/*
 * Runs the guest socket calls over real host UDP sockets on loopback, with net::Context objects
 * acting as separate consoles in one process. A test selects a context with ScopedSelect, then
 * makes guest calls through Run; the selection decides whose sockets and addresses the call sees.
 * The helpers share two guest blocks, addr_ for socket addresses and small words and buf_ for
 * payloads, so each call overwrites what the one before left there. A failing socket call returns
 * kFailed, and its reason is fetched by a separate last-error call straight after it. Sockets that
 * receive are non-blocking, so a datagram has to be sent before the matching Receive.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "guest/imports.h"
#include "guest/net.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace guest {
namespace {

constexpr uint32_t kFailed = 0xFFFFFFFFu;

TEST(NetErrors, HostErrnoValuesBecomeTheConsolesCodes) {
  // EAGAIN and EWOULDBLOCK are one value on Linux, so their rows must agree. ENOENT is no socket
  // error and is expected to give 10022, the same code as EINVAL.
  const std::vector<std::pair<int, int32_t>> table = {
      {EAGAIN, 10035},       {EWOULDBLOCK, 10035},  {EINPROGRESS, 10036},     {EINTR, 10004},
      {EBADF, 10009},        {EACCES, 10013},       {EFAULT, 10014},          {EINVAL, 10022},
      {EMFILE, 10024},       {ENOTSOCK, 10038},     {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
      {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {EOPNOTSUPP, 10045},   {EAFNOSUPPORT, 10047},
      {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},       {ENETUNREACH, 10051},
      {ECONNRESET, 10054},   {ENOBUFS, 10055},      {ENOTCONN, 10057},        {ECONNREFUSED, 10061},
      {EHOSTUNREACH, 10065}, {ENOENT, 10022}};
  for (const auto& [e, code] : table) EXPECT_EQ(net::ErrorFromErrno(e), code) << e;
}

// Layout of the 64 bytes at addr_: 0 to 15 the address passed in, 16 to 31 the sender of the last
// receive, 40 the address length word, 48 the value for options and ioctls. A new use must keep
// clear of these, and Open leaves 1 at 48.
class NetSocketsTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    addr_ = Alloc(64);
    buf_ = Alloc(2048);
  }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return uint32_t(Result());
  }
  uint32_t LastError() { return Run(kNetDllWsaGetLastError, {}); }
  // A guest socket address at `at`.
  uint32_t Address(uint32_t word, uint16_t port, uint32_t at = 0) {
    const uint32_t a = addr_ + at;
    rex::FillGuest(base(), a, 0, 16);
    rex::Store16(base(), a, 2);
    rex::Store16(base(), a + 2, port);
    rex::Store32(base(), a + 4, word);
    return a;
  }
  // A bound, non-blocking datagram socket at a guest port in the selected context.
  uint32_t Open(uint16_t port) {
    const uint32_t s = Run(kNetDllSocket, {2, 2, 17});
    EXPECT_NE(s, kFailed);
    EXPECT_EQ(Run(kNetDllBind, {s, Address(0, port), 16}), 0u);
    // Non-blocking mode makes a Receive on an empty socket fail at once; the tests that expect
    // nothing to arrive would hang without it.
    rex::Store32(base(), addr_ + 48, 1);
    EXPECT_EQ(Run(kNetDllIoctlSocket, {s, 0x8004667Eu, addr_ + 48}), 0u);
    return s;
  }
  uint32_t Send(uint32_t s, uint32_t word, uint16_t port, uint32_t length = 5) {
    return Run(kNetDllSendTo, {s, buf_, length, 0, Address(word, port), 16});
  }
  // Receives into buf_; the sender lands at addr_ + 16.
  uint32_t Receive(uint32_t s, uint32_t length = 2048) {
    // Set again for every receive, because the word goes in as the room for the sender's address
    // and is read back as the size stored.
    rex::Store32(base(), addr_ + 40, 16);
    return Run(kNetDllRecvFrom, {s, buf_, length, 0, addr_ + 16, addr_ + 40});
  }
  // The sender's address starts at addr_ + 16, with its port 2 bytes in and its address word 4
  // bytes in.
  uint32_t SenderWord() const { return rex::Load32(base(), addr_ + 20); }
  uint16_t SenderPort() const { return rex::Load16(base(), addr_ + 18); }

  net::Context a_, b_;
  uint32_t addr_ = 0, buf_ = 0;
};

TEST_F(NetSocketsTest, SocketArgumentsAreTheConsoles) {
  net::ScopedSelect in(a_);
  struct Case {
    uint32_t family, type, protocol, error;  // error 0: a socket
  };
  // Protocols 0 and 254 are accepted for datagrams. A known protocol on the wrong socket type (6
  // on type 2, 17 on type 1) gives 10041, while an unknown one (99) gives 10043.
  const std::vector<Case> cases = {{2, 2, 17, 0},     {2, 2, 254, 0},    {2, 2, 0, 0},     {2, 1, 6, 0},
                                   {23, 2, 17, 10047}, {2, 3, 17, 10022}, {2, 2, 6, 10041}, {2, 1, 17, 10041},
                                   {2, 2, 99, 10043}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.family << "/" << c.type << "/" << c.protocol);
    const uint32_t s = Run(kNetDllSocket, {c.family, c.type, c.protocol});
    if (c.error == 0) {
      ASSERT_NE(s, kFailed);
      EXPECT_EQ(Run(kNetDllCloseSocket, {s}), 0u);
    } else {
      EXPECT_EQ(s, kFailed);
      EXPECT_EQ(LastError(), c.error);
    }
  }
  EXPECT_EQ(Run(kNetDllCloseSocket, {0x12345}), kFailed);
  EXPECT_EQ(LastError(), 10038u);
}

TEST_F(NetSocketsTest, OptionsAndModes) {
  net::ScopedSelect in(a_);
  const uint32_t s = Run(kNetDllSocket, {2, 2, 17});
  const uint32_t value = addr_ + 48;
  struct Case {
    uint32_t level, option, length, error;
  };
  // The guest is big-endian, so this one word serves both lengths: a 1-byte option reads 1 and a
  // 4-byte option reads a non-zero word.
  rex::Store32(base(), value, 0x01000000);  // byte 1 / word 0x01000000
  const std::vector<Case> cases = {{0xFFFF, 0x20, 1, 0}, {0xFFFF, 0x20, 4, 0},   {0xFFFF, 0x04, 4, 0},
                                   {0xFFFF, 0x1002, 4, 0}, {0xFFFF, 0x20, 2, 10014}, {0xFFFF, 0x99, 4, 10042},
                                   {6, 0x20, 4, 10042}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "/" << c.option << "/" << c.length);
    const uint32_t r = Run(kNetDllSetSockOpt, {s, c.level, c.option, value, c.length});
    EXPECT_EQ(r, c.error ? kFailed : 0u);
    if (c.error) {
      EXPECT_EQ(LastError(), c.error);
    }
  }
  EXPECT_EQ(Run(kNetDllIoctlSocket, {s, 0x12345678u, value}), kFailed);
  EXPECT_EQ(LastError(), 10022u);
  // Non-blocking: an empty socket answers would-block; the waiting-bytes query reads the queue.
  EXPECT_EQ(Run(kNetDllBind, {s, Address(0, 1002), 16}), 0u);
  rex::Store32(base(), value, 1);
  EXPECT_EQ(Run(kNetDllIoctlSocket, {s, 0x8004667Eu, value}), 0u);
  EXPECT_EQ(Receive(s), kFailed);
  EXPECT_EQ(LastError(), uint32_t(net::kWouldBlock));
  // The socket sends to its own port. With a single datagram queued, the size of the next datagram
  // and the total waiting are both 7, so the query has one possible answer.
  EXPECT_EQ(Send(s, a_.address_word(), 1002, 7), 7u);
  EXPECT_EQ(Run(kNetDllIoctlSocket, {s, 0x4004667Fu, value}), 0u);
  EXPECT_EQ(rex::Load32(base(), value), 7u);
}

TEST_F(NetSocketsTest, AddressWordsTranslateBothWays) {
  uint32_t sa, sb;
  {
    net::ScopedSelect in(a_);
    sa = Open(1000);
  }
  {
    net::ScopedSelect in(b_);
    sb = Open(1000);
  }
  // Both contexts hold guest port 1000 on the same loopback address, which works only because each
  // gets its own host port.
  EXPECT_NE(a_.HostEndpoint(1000)->port, b_.HostEndpoint(1000)->port);  // ephemeral host ports
  rex::CopyToGuest(base(), buf_, "hello", 5);
  {
    net::ScopedSelect in(a_);
    EXPECT_EQ(Send(sa, b_.address_word(), 1000), 5u);
    EXPECT_EQ(Send(sa, 0x0B0C0D0E, 1000), kFailed);  // nobody known there: loopback only
    EXPECT_EQ(LastError(), 10051u);
  }
  {
    net::ScopedSelect in(b_);
    // Sender and receiver share buf_, so "hello" is still there from the send. Clearing 8 bytes
    // proves the text was received, and leaves the zero after its 5 bytes that LoadString needs.
    rex::FillGuest(base(), buf_, 0, 8);
    EXPECT_EQ(Receive(sb), 5u);
    EXPECT_EQ(SenderWord(), a_.address_word());
    EXPECT_EQ(SenderPort(), 1000);
    EXPECT_EQ(rex::LoadString(base(), buf_), "hello");
    EXPECT_EQ(rex::Load32(base(), addr_ + 40), 16u);
    // An unknown host sender: word and port 0. A named peer: its word and guest port.
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(b_.HostEndpoint(1000)->port);
    ASSERT_EQ(sendto(raw, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
    EXPECT_EQ(Receive(sb), 1u);
    EXPECT_EQ(SenderWord(), 0u);
    EXPECT_EQ(SenderPort(), 0);
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    // The first sendto made the host bind raw to a port, so its number can be read only now. Once
    // AddPeer has tied that endpoint to guest port 1001, the same sender arrives with a name.
    getsockname(raw, reinterpret_cast<sockaddr*>(&mine), &len);
    const uint32_t peer = b_.AddPeer({INADDR_LOOPBACK, ntohs(mine.sin_port)}, 1001);
    ASSERT_EQ(sendto(raw, "y", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
    EXPECT_EQ(Receive(sb), 1u);
    EXPECT_EQ(SenderWord(), peer);
    EXPECT_EQ(SenderPort(), 1001);
    // A datagram longer than the buffer: the message-size error.
    EXPECT_EQ(Send(sb, a_.address_word(), 1000, 300), 300u);
    close(raw);
  }
  {
    net::ScopedSelect in(a_);
    // The 300-byte datagram meets room for 160. The call fails instead of returning a shortened
    // count, yet the sender's address is still filled in.
    EXPECT_EQ(Receive(sa, 160), kFailed);
    EXPECT_EQ(LastError(), 10040u);
    EXPECT_EQ(SenderWord(), b_.address_word());
  }
}

TEST_F(NetSocketsTest, ABroadcastReachesTheOtherContextsAndPeersButNotItself) {
  net::Context c;
  // Non-blocking, so that a broadcast which misses this peer fails the test at the recv below
  // instead of hanging it.
  const int raw = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in mine{};
  mine.sin_family = AF_INET;
  mine.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(raw, reinterpret_cast<sockaddr*>(&mine), sizeof mine);
  socklen_t len = sizeof mine;
  getsockname(raw, reinterpret_cast<sockaddr*>(&mine), &len);
  a_.AddPeer({INADDR_LOOPBACK, ntohs(mine.sin_port)}, 1002);
  uint32_t sa, sb, sc;
  {
    net::ScopedSelect in(b_);
    sb = Open(1002);
  }
  {
    net::ScopedSelect in(c);
    sc = Open(1003);  // another port: not reached
  }
  {
    net::ScopedSelect in(a_);
    sa = Open(1002);
    // The result is the payload length, 5, however many receivers the broadcast had. The other
    // sockets are opened first, since a datagram sent before they are bound would not reach them.
    EXPECT_EQ(Send(sa, 0xFFFFFFFFu, 1002), 5u);
    EXPECT_EQ(Receive(sa), kFailed);
  }
  {
    net::ScopedSelect in(b_);
    EXPECT_EQ(Receive(sb), 5u);
    EXPECT_EQ(SenderWord(), a_.address_word());
  }
  {
    net::ScopedSelect in(c);
    EXPECT_EQ(Receive(sc), kFailed);
  }
  char got[16];
  EXPECT_EQ(recv(raw, got, sizeof got, 0), 5);
  close(raw);
}

TEST_F(NetSocketsTest, TitleAddressesTranslateToTheirContextsWord) {
  const uint32_t block = Alloc(64), out = Alloc(16);
  {
    net::ScopedSelect in(b_);
    EXPECT_EQ(Run(kNetXNetGetTitleXnAddr, {block}), 4u);
  }
  EXPECT_EQ(rex::Load32(base(), block), b_.address_word());
  net::ScopedSelect in(a_);
  EXPECT_EQ(Run(kNetXNetXnAddrToInAddr, {block, 0, out}), 0u);
  EXPECT_EQ(rex::Load32(base(), out), b_.address_word());
  // Flipping one bit changes the id whatever the byte held. The address word at the start of the
  // block stays right, so the refusal shows that the word alone does not identify a context.
  rex::Store8(base(), block + 12, rex::Load8(base(), block + 12) ^ 1);  // another random id
  EXPECT_EQ(Run(kNetXNetXnAddrToInAddr, {block, 0, out}), 0x80004005u);
}

}  // namespace
}  // namespace guest
