// The messaging library's connections between two engines on loopback: request, accept and
// refusal with their payloads, messages in order, close and lost peers at both ends, the pending
// request bound, and a peer that breaks the framing.
#include "guest/msglib_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace guest::msglib {
namespace {

std::vector<uint8_t> B(std::initializer_list<uint8_t> v) { return v; }

class MsgLibEngineTest : public ::testing::Test {
 protected:
  Engine host{{}};
  Engine client{{}};
  uint64_t tick = 1;

  void PollBoth() {
    host.Poll(tick);
    client.Poll(tick);
  }
  // Polls both until the engine has an event; bounded in rounds.
  Event Await(Engine& e) {
    for (int i = 0; i < 20000; ++i) {
      if (auto ev = e.NextEvent()) return *ev;
      PollBoth();
      std::this_thread::yield();
    }
    ADD_FAILURE() << "no event";
    return {};
  }
  uint32_t Join(uint32_t context = 0x1234) {
    uint32_t conn = 0;
    EXPECT_EQ(client.Connect(INADDR_LOOPBACK, host.port(), B({1, 2, 3}), context, &conn), 0);
    Event req = Await(host);
    EXPECT_EQ(req.kind, 8u);
    EXPECT_EQ(req.payload, B({1, 2, 3}));
    uint32_t accepted = 0;
    EXPECT_EQ(host.Accept(req.request, B({9}), 0x5678, &accepted), 0);
    Event st = Await(client);
    EXPECT_EQ(st.kind, 7u);
    EXPECT_EQ(st.status, 1u);
    EXPECT_EQ(st.context, context);
    EXPECT_EQ(st.payload, B({9}));
    host_conn = accepted;
    return conn;
  }
  uint32_t host_conn = 0;
};

TEST_F(MsgLibEngineTest, AcceptedConnectionCarriesMessagesInOrderBothWays) {
  ASSERT_TRUE(host.listening());
  const uint32_t conn = Join();
  EXPECT_EQ(client.State(conn), ConnectionState::kConnected);
  for (uint32_t i = 0; i < 500; ++i) {
    std::vector<uint8_t> bytes(1 + i % 3000, uint8_t(i));
    ASSERT_EQ(client.Send(conn, 0x7FFFFFFE, 0x11, bytes), 0);
    ASSERT_EQ(host.Send(host_conn, 0x7FFFFFFD, i, bytes), 0);
  }
  for (uint32_t i = 0; i < 500; ++i) {
    Event a = Await(host);
    ASSERT_EQ(a.kind, 1u);
    EXPECT_EQ(a.context, 0x5678u);
    EXPECT_EQ(a.target, 0x7FFFFFFEu);
    EXPECT_EQ(a.flags, 0x11u);
    ASSERT_EQ(a.payload.size(), 1 + i % 3000);
    EXPECT_EQ(a.payload[0], uint8_t(i));
    Event b = Await(client);
    ASSERT_EQ(b.kind, 1u);
    EXPECT_EQ(b.flags, i);
    EXPECT_EQ(b.connection, conn);
  }
  // A message past the frame limit is refused at the sender.
  EXPECT_EQ(client.Send(conn, 1, 1, std::vector<uint8_t>(kMaxDataPayload + 1)), kFail);
}

TEST_F(MsgLibEngineTest, RefusalReachesTheConnectorWithItsReply) {
  uint32_t conn = 0;
  ASSERT_EQ(client.Connect(INADDR_LOOPBACK, host.port(), B({7}), 0x42, &conn), 0);
  Event req = Await(host);
  ASSERT_EQ(req.kind, 8u);
  ASSERT_EQ(host.Reject(req.request, B({0, 0, 0, 3})), 0);
  EXPECT_EQ(host.Accept(req.request, {}, 0, nullptr), kFail);  // answered once only
  Event st = Await(client);
  EXPECT_EQ(st.kind, 7u);
  EXPECT_EQ(st.status, 2u);
  EXPECT_EQ(st.context, 0x42u);
  EXPECT_EQ(st.payload, B({0, 0, 0, 3}));
  EXPECT_EQ(client.Send(conn, 1, 1, B({1})), kFail);
  // Oversized handshake payloads are refused outright.
  EXPECT_EQ(client.Connect(INADDR_LOOPBACK, host.port(), std::vector<uint8_t>(1201), 0, &conn), kFail);
}

TEST_F(MsgLibEngineTest, ConnectingToNobodyFails) {
  uint16_t port = 0;
  {
    Engine gone{{}};
    port = gone.port();
  }
  uint32_t conn = 0;
  ASSERT_EQ(client.Connect(INADDR_LOOPBACK, port, {}, 5, &conn), 0);
  Event st = Await(client);
  EXPECT_EQ(st.kind, 7u);
  EXPECT_EQ(st.status, 2u);
  EXPECT_EQ(st.context, 5u);
}

TEST_F(MsgLibEngineTest, CloseReachesBothEndsOnce) {
  const uint32_t conn = Join();
  ASSERT_EQ(client.Close(conn), 0);
  EXPECT_EQ(client.State(conn), ConnectionState::kClosing);
  EXPECT_EQ(client.Send(conn, 1, 1, B({1})), kFail);
  EXPECT_EQ(client.Close(conn), 0);  // again: nothing more
  Event mine = Await(client);
  EXPECT_EQ(mine.status, 3u);
  Event theirs = Await(host);
  EXPECT_EQ(theirs.kind, 7u);
  EXPECT_EQ(theirs.status, 3u);
  EXPECT_EQ(theirs.context, 0x5678u);
  for (int i = 0; i < 50; ++i) PollBoth();
  EXPECT_FALSE(client.NextEvent());
  EXPECT_FALSE(host.NextEvent());
}

TEST_F(MsgLibEngineTest, HeartbeatsKeepAQuietLinkAliveAndSilenceLosesIt) {
  const uint32_t conn = Join();
  // Both polled: heartbeats cross, nobody times out over many time-outs' worth of ticks.
  for (int i = 0; i < 200; ++i) {
    tick += 100;
    PollBoth();
    std::this_thread::yield();
  }
  EXPECT_FALSE(host.NextEvent());
  EXPECT_EQ(client.State(conn), ConnectionState::kConnected);
  // The client stops polling: the host loses it once the time-out passes, not before.
  std::this_thread::yield();
  host.Poll(tick);  // takes in whatever the client sent last
  tick += 2999;
  host.Poll(tick);
  EXPECT_FALSE(host.NextEvent());
  tick += 1;
  host.Poll(tick);
  auto ev = host.NextEvent();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->kind, 7u);
  EXPECT_EQ(ev->status, 3u);
  EXPECT_FALSE(host.State(host_conn));
}

TEST_F(MsgLibEngineTest, APeerBreakingTheFramingIsClosed) {
  const uint32_t conn = Join();
  (void)conn;
  // A raw peer sends a frame of an unknown kind after its request was accepted.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(host.port());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const uint8_t open[] = {0, 0, 0, 1, 1};
  ASSERT_EQ(::send(fd, open, sizeof open, 0), ssize_t(sizeof open));
  Event req = Await(host);
  ASSERT_EQ(req.kind, 8u);
  ASSERT_EQ(host.Accept(req.request, {}, 0x99, nullptr), 0);
  const uint8_t bad[] = {0, 0, 0, 1, 0x63};
  ASSERT_EQ(::send(fd, bad, sizeof bad, 0), ssize_t(sizeof bad));
  Event st = Await(host);
  EXPECT_EQ(st.kind, 7u);
  EXPECT_EQ(st.status, 3u);
  EXPECT_EQ(st.context, 0x99u);
  EXPECT_FALSE(host.State(req.request));
  ::close(fd);
}

TEST_F(MsgLibEngineTest, RequestsPastTheBoundAreRefusedAtOnce) {
  std::vector<std::unique_ptr<Engine>> callers;
  for (size_t i = 0; i < kMaxPendingRequests + 1; ++i) {
    callers.push_back(std::make_unique<Engine>(EngineOptions{}));
    uint32_t conn = 0;
    ASSERT_EQ(callers.back()->Connect(INADDR_LOOPBACK, host.port(), B({uint8_t(i)}), uint32_t(i), &conn), 0);
    // Let each request land before the next, so the last one is the one past the bound.
    for (int r = 0; r < 200; ++r) {
      callers.back()->Poll(tick);
      host.Poll(tick);
      std::this_thread::yield();
      if (r > 20) break;
    }
  }
  size_t requests = 0;
  while (auto e = host.NextEvent()) requests += e->kind == 8;
  EXPECT_EQ(requests, kMaxPendingRequests);
  Event refused;
  for (int r = 0; r < 2000 && refused.kind == 0; ++r) {
    callers.back()->Poll(tick);
    host.Poll(tick);
    if (auto e = callers.back()->NextEvent()) refused = *e;
    std::this_thread::yield();
  }
  EXPECT_EQ(refused.kind, 7u);
  EXPECT_EQ(refused.status, 2u);
}

// With the socket work on service threads, callers only queue and take events: a burst crosses
// whole and in order, and a close reaches the other side.
TEST(MsgLibServiceThreadTest, ConnectionsRunOnTheServiceThreads) {
  std::atomic<uint64_t> tick{1};
  Engine host{{}}, client{{}};
  ServiceThread host_service(host, [&] { return tick.load(); });
  ServiceThread client_service(client, [&] { return tick.load(); });
  auto await = [](Engine& e) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto ev = e.NextEvent()) return *ev;
      std::this_thread::yield();
    }
    ADD_FAILURE() << "no event in time";
    return Event{};
  };
  uint32_t conn = 0;
  ASSERT_EQ(client.Connect(INADDR_LOOPBACK, host.port(), B({1}), 7, &conn), 0);
  Event req = await(host);
  ASSERT_EQ(req.kind, 8u);
  ASSERT_EQ(host.Accept(req.request, {}, 8, nullptr), 0);
  ASSERT_EQ(await(client).status, 1u);
  constexpr uint32_t kCount = 3000;
  for (uint32_t i = 0; i < kCount; ++i) {
    const uint8_t bytes[4] = {uint8_t(i >> 24), uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
    ASSERT_EQ(client.Send(conn, 0x7FFFFFFE, 0x11, bytes), 0);
  }
  for (uint32_t i = 0; i < kCount; ++i) {
    Event e = await(host);
    ASSERT_EQ(e.kind, 1u);
    ASSERT_EQ(e.payload, B({uint8_t(i >> 24), uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)}));
  }
  ASSERT_EQ(client.Close(conn), 0);
  Event gone = await(host);
  EXPECT_EQ(gone.kind, 7u);
  EXPECT_EQ(gone.status, 3u);
  EXPECT_EQ(gone.context, 8u);
}

}  // namespace
}  // namespace guest::msglib
