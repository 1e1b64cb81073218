// The messaging library's guest functions between two network contexts on 127.0.0.1: the event
// records as the guest reads them (the request's unaligned fields among them), accept and refusal
// with their replies, data with target and flags, close at both ends, the instance's flag, the
// argument checks, a peer that stops taking events timing out on the fake tick, and the waits that
// let tests see what is in flight.
#include "guest/msglib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "guest/imports.h"
#include "guest/net.h"
#include "rex/chrono.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace guest::msglib {
namespace {

namespace ev = event;

class MsgLibTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    scratch_ = Alloc(8192);
    host_ = Create(host_net_);
    client_ = Create(client_net_);
  }
  void TearDown() override {
    for (uint32_t i : {host_, client_})
      if (i != 0) Call(kMsgLibRelease, {i});
    EXPECT_EQ(LiveInstances(), 0u);
    GuestTest::TearDown();
  }

  uint32_t Create(net::Context& c) {
    net::ScopedSelect in(c);
    rex::Store32(base(), scratch_, 0);
    rex::Store16(base(), scratch_ + 4, kRoomPort);
    rex::Store32(base(), scratch_ + 8, 0);
    Call(kMsgLibCreate, {scratch_, 0, scratch_ + 8});
    EXPECT_EQ(uint32_t(Result()), 0u);
    return rex::Load32(base(), scratch_ + 8);
  }
  uint32_t Lay(const std::vector<uint8_t>& bytes, uint32_t at) {
    for (size_t i = 0; i < bytes.size(); ++i) rex::Store8(base(), scratch_ + at + uint32_t(i), bytes[i]);
    return scratch_ + at;
  }
  std::vector<uint8_t> Read(uint32_t address, uint32_t length) {
    std::vector<uint8_t> out(length);
    for (uint32_t i = 0; i < length; ++i) out[i] = rex::Load8(base(), address + i);
    return out;
  }
  // Takes the instance's next event, waiting at most ten seconds; 0 when none came. Between looks it
  // waits until what the instances sent is in their receivers' queues.
  uint32_t Await(uint32_t instance) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const uint32_t slot = scratch_ + 16;
    while (std::chrono::steady_clock::now() < deadline) {
      rex::Store32(base(), slot, 0xDEADBEEF);
      Call(kMsgLibNextEvent, {instance, 0, slot});
      if (uint32_t(Result()) == 0) return rex::Load32(base(), slot);
      EXPECT_EQ(uint32_t(Result()), 1u);
      EXPECT_EQ(rex::Load32(base(), slot), 0u);
      if (!WaitForDelivery()) break;
    }
    ADD_FAILURE() << "no event";
    return 0;
  }
  uint32_t Field(uint32_t record, uint32_t offset) { return rex::Load32(base(), record + offset); }
  // The client connects with a payload; returns the host's request record.
  uint32_t Request(const std::vector<uint8_t>& payload, uint32_t context = 0x4000) {
    const uint32_t dest = scratch_ + 32;
    rex::Store32(base(), dest, host_net_.address_word());
    rex::Store16(base(), dest + 4, kRoomPort);
    rex::Store32(base(), scratch_ + 40, 0x00020001);
    Call(kMsgLibConnect, {client_, dest, Lay(payload, 1024), payload.size(), scratch_ + 40, context, scratch_ + 44});
    EXPECT_EQ(uint32_t(Result()), 0u);
    client_conn_ = rex::Load32(base(), scratch_ + 44);
    return Await(host_);
  }
  // A whole join: the host accepts with a reply; returns the client's status record.
  uint32_t Join() {
    Call(kMsgLibSetFlag, {host_, 1});
    const uint32_t req = Request({1, 2, 3});
    Call(kMsgLibAccept, {req, Lay({9, 8}, 2048), 2, scratch_ + 40, 0x5000, scratch_ + 48});
    EXPECT_EQ(uint32_t(Result()), 0u);
    host_conn_ = rex::Load32(base(), scratch_ + 48);
    Call(kMsgLibReleaseEvent, {req});
    return Await(client_);
  }
  uint32_t State(uint32_t conn) {
    Call(kMsgLibConnectionState, {conn, scratch_ + 52});
    EXPECT_EQ(uint32_t(Result()), 0u);
    return rex::Load32(base(), scratch_ + 52);
  }
  uint32_t Send(uint32_t conn, const std::vector<uint8_t>& bytes, uint32_t flags = 0x11) {
    const uint32_t list = scratch_ + 64;
    rex::Store32(base(), list, Lay(bytes, 3072));
    rex::Store32(base(), list + 4, uint32_t(bytes.size()));
    Call(kMsgLibSend, {conn, 0x7FFFFFFE, list, 1, 0, 0, flags});
    return uint32_t(Result());
  }

  net::Context host_net_, client_net_;
  uint32_t scratch_ = 0, host_ = 0, client_ = 0, client_conn_ = 0, host_conn_ = 0;
};

TEST_F(MsgLibTest, JoinCarriesTheRequestTheReplyAndDataAsRecords) {
  Call(kMsgLibSetFlag, {host_, 1});
  const uint32_t req = Request({1, 2, 3, 4, 5});
  ASSERT_NE(req, 0u);
  EXPECT_EQ(Field(req, ev::kKind), kKindRequest);
  EXPECT_NE(Field(req, ev::kConnection), 0u);
  // The request's payload fields stand unaligned at +22 and +26.
  const uint32_t payload = rex::Load32(base(), req + ev::kRequestPayload);
  EXPECT_EQ(rex::Load32(base(), req + ev::kRequestLength), 5u);
  EXPECT_EQ(Read(payload, 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

  Call(kMsgLibAccept, {req, Lay({9, 8}, 2048), 2, scratch_ + 40, 0x5000, scratch_ + 48});
  ASSERT_EQ(uint32_t(Result()), 0u);
  host_conn_ = rex::Load32(base(), scratch_ + 48);
  EXPECT_NE(host_conn_, 0u);
  Call(kMsgLibReleaseEvent, {req});
  // A second answer to a released request fails.
  Call(kMsgLibAccept, {req, 0, 0, 0, 0x5000, scratch_ + 48});
  EXPECT_EQ(uint32_t(Result()), kNetGenericFailure);

  const uint32_t st = Await(client_);
  EXPECT_EQ(Field(st, ev::kKind), kKindStatus);
  EXPECT_EQ(Field(st, ev::kConnection), client_conn_);
  EXPECT_EQ(Field(st, ev::kContext), 0x4000u);
  EXPECT_EQ(Field(st, ev::kDiscriminator), 0u);
  EXPECT_EQ(Field(st, ev::kStatus), kStatusConnected);
  EXPECT_EQ(Read(Field(st, ev::kPayload), Field(st, ev::kLength)), (std::vector<uint8_t>{9, 8}));
  Call(kMsgLibReleaseEvent, {st});
  EXPECT_EQ(State(client_conn_), 1u);

  ASSERT_EQ(Send(client_conn_, {7, 7, 7}), 0u);
  ASSERT_EQ(Send(client_conn_, {6}, 1), 0u);
  for (auto [bytes, flags] : {std::pair{std::vector<uint8_t>{7, 7, 7}, 0x11u}, std::pair{std::vector<uint8_t>{6}, 1u}}) {
    const uint32_t d = Await(host_);
    EXPECT_EQ(Field(d, ev::kKind), kKindData);
    EXPECT_EQ(Field(d, ev::kConnection), host_conn_);
    EXPECT_EQ(Field(d, ev::kContext), 0x5000u);
    EXPECT_EQ(Field(d, ev::kTarget), 0x7FFFFFFEu);
    EXPECT_EQ(Field(d, ev::kSendFlags), flags);
    EXPECT_EQ(Read(Field(d, ev::kPayload), Field(d, ev::kLength)), bytes);
    Call(kMsgLibReleaseEvent, {d});
  }
}

TEST_F(MsgLibTest, RefusalReachesTheConnectorWithItsCode) {
  Call(kMsgLibSetFlag, {host_, 1});
  const uint32_t req = Request({1});
  Call(kMsgLibReject, {req, Lay({0, 0, 0, 4}, 2048), 4});
  ASSERT_EQ(uint32_t(Result()), 0u);
  Call(kMsgLibReleaseEvent, {req});
  const uint32_t st = Await(client_);
  EXPECT_EQ(Field(st, ev::kStatus), kStatusRefused);
  EXPECT_EQ(Field(st, ev::kContext), 0x4000u);
  EXPECT_EQ(int32_t(Field(st, ev::kResult)) < 0, true);
  EXPECT_EQ(Read(Field(st, ev::kPayload), Field(st, ev::kLength)), (std::vector<uint8_t>{0, 0, 0, 4}));
  Call(kMsgLibReleaseEvent, {st});
}

TEST_F(MsgLibTest, AnInstanceWithItsFlagClearRefusesRequests) {
  // The flag starts clear: the request never reaches the host, the client hears an empty refusal.
  const uint32_t dest = scratch_ + 32;
  rex::Store32(base(), dest, host_net_.address_word());
  rex::Store16(base(), dest + 4, kRoomPort);
  Call(kMsgLibConnect, {client_, dest, Lay({1}, 1024), 1, 0, 0x4000, scratch_ + 44});
  ASSERT_EQ(uint32_t(Result()), 0u);
  const uint32_t st = Await(client_);
  EXPECT_EQ(Field(st, ev::kStatus), kStatusRefused);
  EXPECT_EQ(Field(st, ev::kLength), 0u);
  Call(kMsgLibReleaseEvent, {st});
  Call(kMsgLibNextEvent, {host_, 0, scratch_ + 16});
  EXPECT_EQ(uint32_t(Result()), 1u);
}

TEST_F(MsgLibTest, CloseReachesBothEndsAndTheConnectionReportsClosing) {
  Call(kMsgLibReleaseEvent, {Join()});
  Call(kMsgLibClose, {client_conn_});
  EXPECT_EQ(uint32_t(Result()), 0u);
  // Closing until the service thread has finished the close with the peer, closed after that.
  const uint32_t state = State(client_conn_);
  EXPECT_TRUE(state == 2u || state == 3u) << state;
  EXPECT_NE(Send(client_conn_, {1}), 0u);  // nothing goes out on a closing connection
  Call(kMsgLibClose, {client_conn_});      // closing again does nothing more
  EXPECT_EQ(uint32_t(Result()), 0u);
  const uint32_t mine = Await(client_);
  EXPECT_EQ(Field(mine, ev::kStatus), kStatusDisconnected);
  const uint32_t theirs = Await(host_);
  EXPECT_EQ(Field(theirs, ev::kStatus), kStatusDisconnected);
  EXPECT_EQ(Field(theirs, ev::kContext), 0x5000u);
  for (uint32_t r : {mine, theirs}) Call(kMsgLibReleaseEvent, {r});
  Call(kMsgLibRelease, {host_conn_});
  EXPECT_EQ(uint32_t(Result()), 0u);
}

TEST_F(MsgLibTest, APeerThatStopsTakingEventsIsLostAfterTheTimeOut) {
  Call(kMsgLibReleaseEvent, {Join()});
  const auto now_ms = [] { return rex::chrono::Clock::QueryHostTickCount() / 1'000'000u; };
  // Both sides idle but pumping: heartbeats keep the link over several time-outs. After each step of
  // the clock both sides are past the heartbeat interval, so each must hear the other at the new
  // tick before the clock moves on (waited for, not slept on: the service threads may run late).
  for (int i = 0; i < 12; ++i) {
    AdvanceClock(kTimeoutMs / 3 * 1'000'000);
    const uint64_t t = now_ms();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
      Call(kMsgLibNextEvent, {client_, 0, scratch_ + 16});
      ASSERT_EQ(uint32_t(Result()), 1u);
      Call(kMsgLibNextEvent, {host_, 0, scratch_ + 16});
      ASSERT_EQ(uint32_t(Result()), 1u);
      heard = LastHeardMs(host_conn_).value_or(0) >= t && LastHeardMs(client_conn_).value_or(0) >= t;
      if (!heard) std::this_thread::yield();
    }
    ASSERT_TRUE(heard) << "step " << i;
  }
  // The client stops taking events; the host keeps pumping and loses it once the clock has passed
  // the client's own time-out and then the host's.
  uint32_t lost = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int step = 0; lost == 0 && std::chrono::steady_clock::now() < deadline; ++step) {
    if (step < 40) AdvanceClock(kHeartbeatMs * 1'000'000);
    Call(kMsgLibNextEvent, {host_, 0, scratch_ + 16});
    if (uint32_t(Result()) == 0) {
      lost = rex::Load32(base(), scratch_ + 16);
    } else {
      std::this_thread::yield();
    }
  }
  ASSERT_NE(lost, 0u);
  EXPECT_EQ(Field(lost, ev::kStatus), kStatusDisconnected);
  Call(kMsgLibReleaseEvent, {lost});
}

// What tests running consoles frame by frame wait on: once the sends are delivered the receiver's
// events are there at the first look, and once the service threads polled at a moved clock its
// time-outs have fired.
TEST_F(MsgLibTest, TheWaitsLeaveNothingInFlight) {
  Call(kMsgLibReleaseEvent, {Join()});
  ASSERT_EQ(Send(client_conn_, std::vector<uint8_t>(3000, 5)), 0u);
  ASSERT_EQ(Send(host_conn_, {4, 4}), 0u);
  ASSERT_TRUE(WaitForDelivery());
  for (auto [instance, length] : {std::pair{host_, 3000u}, std::pair{client_, 2u}}) {
    Call(kMsgLibNextEvent, {instance, 0, scratch_ + 16});
    ASSERT_EQ(uint32_t(Result()), 0u) << "delivered";
    const uint32_t d = rex::Load32(base(), scratch_ + 16);
    EXPECT_EQ(Field(d, ev::kLength), length);
    Call(kMsgLibReleaseEvent, {d});
  }
  // Neither side took an event during the time-out: neither beat, so both lose the other (the one
  // that polls first closes, and that close is in flight to the other).
  AdvanceClock(kTimeoutMs * 1'000'000);
  ASSERT_TRUE(WaitForServiceStep(rex::chrono::Clock::QueryHostTickCount()));
  ASSERT_TRUE(WaitForDelivery());
  for (uint32_t instance : {host_, client_}) {
    Call(kMsgLibNextEvent, {instance, 0, scratch_ + 16});
    ASSERT_EQ(uint32_t(Result()), 0u) << "lost at the moved clock";
    const uint32_t lost = rex::Load32(base(), scratch_ + 16);
    EXPECT_EQ(Field(lost, ev::kStatus), kStatusDisconnected);
    Call(kMsgLibReleaseEvent, {lost});
  }
}

TEST_F(MsgLibTest, ArgumentsAreCheckedBeforeUse) {
  Call(kMsgLibRelease, {0});
  EXPECT_EQ(uint32_t(Result()), kMsgLibNullObject);
  Call(kMsgLibNextEvent, {0x1234, 0, scratch_ + 16});
  EXPECT_EQ(uint32_t(Result()), kNetGenericFailure);
  Call(kMsgLibSetFlag, {0x1234, 1});
  EXPECT_EQ(uint32_t(Result()), kNetGenericFailure);
  // A second instance on the same guest port of one console is refused.
  {
    net::ScopedSelect in(host_net_);
    rex::Store32(base(), scratch_, 0);
    rex::Store16(base(), scratch_ + 4, kRoomPort);
    Call(kMsgLibCreate, {scratch_, 0, scratch_ + 8});
    EXPECT_EQ(uint32_t(Result()), kNetGenericFailure);
  }
  const uint32_t dest = scratch_ + 32;
  rex::Store32(base(), dest, host_net_.address_word());
  rex::Store16(base(), dest + 4, kRoomPort);
  // An opening payload over 1200 bytes, an unknown destination, a bad buffer list.
  Call(kMsgLibConnect, {client_, dest, scratch_, 1201, 0, 0, scratch_ + 44});
  EXPECT_EQ(uint32_t(Result()), kNetGenericFailure);
  rex::Store32(base(), dest, 0x0BADBEEF);
  Call(kMsgLibConnect, {client_, dest, scratch_, 4, 0, 0, scratch_ + 44});
  EXPECT_EQ(uint32_t(Result()), kNetGenericFailure);
  Call(kMsgLibSend, {0x4D430999, 0x7FFFFFFE, scratch_ + 64, 0, 0, 0, 1});
  EXPECT_EQ(uint32_t(Result()), kNetGenericFailure);
  Call(kMsgLibConnectionState, {0x4D430999, scratch_ + 52});
  EXPECT_EQ(uint32_t(Result()), kNetGenericFailure);
  // A record it never handed out is not freed.
  Call(kMsgLibReleaseEvent, {scratch_ + 128});
}

}  // namespace
}  // namespace guest::msglib
