// Two consoles on 127.0.0.1, each a network context of its own, run their lobbies frame by frame
// through the session update with the real session service and messaging library: the host begins,
// creates its session and opens its room; the other begins, finds the session, chooses it, creates
// its side, joins the host and reaches the client's room (mode 6). Every loop is bounded in frames
// and in time.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/net.h"
#include "guest/sessions.h"
#include "session_fixture.h"

namespace game::online::testing {
namespace {

constexpr uint32_t kVersion = 20110826;

struct Console {
  std::unique_ptr<guest::net::Context> net = std::make_unique<guest::net::Context>();
  uint32_t L = 0;
};

class TwoConsolesTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    FakeAt(services::addr::kActiveUserIndex).Returns(0);
    FakeAt(services::addr::kIsUserReady).Returns(1);
    FakeAt(services::addr::kActiveUserOnlineReady).Returns(1);
    FakeAt(services::addr::kJoinRequestPendingFor).Returns(0);
    FakeAt(input::addr::kInputPlayerPressing).Returns(0xFFFFFFFFu);
    FakeAt(addr::kServiceProbePoll).Returns(1);
    FakeAt(addr::kLobbySocketOpen).Returns(77);  // the lobby's own datagrams are not part of this
  }
  void TearDown() override {
    for (Console* c : {&host_, &client_}) {
      if (c->L == 0) continue;
      guest::net::ScopedSelect in(*c->net);
      SetW(c->L, lobby::kLobbySocket, 0xFFFFFFFFu);
      Call(addr::kLobbySessionTeardown, {c->L});
    }
    guest::sessions::WaitForServiceIdle();
    SessionFixture::TearDown();
  }
  void Open(Console& c, bool host) {
    guest::net::ScopedSelect in(*c.net);
    c.L = NewLobby();
    Call(addr::kLobbySessionInit, {c.L});
    ASSERT_EQ(uint32_t(Result()), 0u);
    SetW(c.L, lobby::kUserIndex, 0);
    // Mode 6, six players and four more, two private; the eight settings; the member extra carries
    // the version a host checks.
    const uint8_t settings[12] = {6, 6, 4, 2, 3, 1, 0, 2, 0, 0, 1, 5};
    for (uint32_t i = 0; i < 12; ++i) SetB(c.L, lobby::kSettings + i, settings[i]);
    for (uint32_t j = 0; j < 8; ++j) {
      SetB(c.L, lobby::kSearchBytesA + j, 0);
      SetB(c.L, lobby::kSearchBytesB + j, 9);
    }
    rex::Store32(base(), c.L + lobby::kMemberExtra + 8, kVersion);
    SetB(c.L, lobby::kHostChoice, host ? 1 : 0);
    Call(addr::kSessionModePush, {c.L, kModeBegin});
  }
  void Frame(Console& c) {
    guest::net::ScopedSelect in(*c.net);
    Call(addr::kLobbySessionUpdate, {c.L});
  }
  // Runs both consoles a frame at a time until `done` holds: at most 4000 frames and 20 seconds.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int f = 0; f < 4000 && std::chrono::steady_clock::now() < deadline; ++f) {
      if (done()) return true;
      for (Console* c : {&host_, &client_})
        if (c->L != 0) Frame(*c);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
  }
  std::vector<uint32_t> Stack(uint32_t L) {
    guest::GuestDeque d(ctx, base(), L + lobby::kModeStack, 4);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < d.size(); ++i) out.push_back(rex::Load32(base(), d.At(i)));
    return out;
  }
  uint32_t Mode(uint32_t L) {
    const auto s = Stack(L);
    return s.empty() ? 0xFFFFFFFFu : s.back();
  }
  std::vector<uint32_t> Members(uint32_t L) {
    std::vector<uint32_t> out;
    const uint32_t sentinel = L + lobby::kListSentinel;
    for (uint32_t n = rex::Load32(base(), sentinel); n != sentinel && out.size() < 9; n = rex::Load32(base(), n))
      out.push_back(n + member_node::kMember);
    return out;
  }

  Console host_, client_;
};

TEST_F(TwoConsolesTest, BeginCreateFindJoinAndTheClientsRoom) {
  Open(host_, true);
  ASSERT_TRUE(RunUntil([&] { return Mode(host_.L) == kModeHostRoom; })) << "host in mode " << Mode(host_.L);
  EXPECT_EQ(Stack(host_.L), (std::vector<uint32_t>{0, 10, 2, 3}));
  EXPECT_EQ(W(host_.L, lobby::kStateWord), 3u);
  EXPECT_EQ(W(host_.L, lobby::kListenFlag), 1u);
  EXPECT_NE(W(host_.L, lobby::kSessionHandle), 0xFFFFFFFFu);
  EXPECT_EQ(W(host_.L, lobby::kPublicSlots), 6u);
  EXPECT_EQ(W(host_.L, lobby::kPrivateSlots), 2u);

  // The other console browses: the search finds the host's session, the player picks it (event
  // slot 18 answers 0 once the list has it; before, the pick names nothing).
  answers_[18] = 0;
  Open(client_, false);
  EXPECT_EQ(Stack(client_.L), (std::vector<uint32_t>{0, 10, 4}));
  ASSERT_TRUE(RunUntil([&] { return Mode(client_.L) == kModeClientRoom; })) << "client in mode " << Mode(client_.L);
  EXPECT_EQ(Stack(client_.L), (std::vector<uint32_t>{0, 10, 4, 2, 6}));
  EXPECT_EQ(W(client_.L, lobby::kStateWord), 4u);  // the room's reset, then the step opens the room
  EXPECT_EQ(W(client_.L, lobby::kHostFlag), 0u);
  for (uint32_t i = 0; i < 60; ++i)
    EXPECT_EQ(B(client_.L, lobby::kSessionInfo + i), B(host_.L, lobby::kSessionInfo + i)) << "the host's session " << i;
  EXPECT_NE(W(client_.L, lobby::kSessionHandle), 0xFFFFFFFFu);

  // Both rooms list both consoles: the client under the key the host gave it, the host's entry
  // with its own address block and a live connection.
  ASSERT_TRUE(RunUntil([&] { return Members(host_.L).size() == 2; }));
  const auto h = Members(host_.L), c = Members(client_.L);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(rex::Load32(base(), c[0] + member::kKey), 1u);
  EXPECT_EQ(rex::Load32(base(), h[1] + member::kKey), 1u);
  for (uint32_t i = 0; i < 36; ++i) {
    EXPECT_EQ(rex::Load8(base(), c[1] + member::kAddressBlock + i), rex::Load8(base(), h[0] + member::kAddressBlock + i)) << i;
    EXPECT_EQ(rex::Load8(base(), h[1] + member::kAddressBlock + i), rex::Load8(base(), c[0] + member::kAddressBlock + i)) << i;
  }
  EXPECT_NE(rex::Load32(base(), c[1] + member::kPeerConnection), 0u);
  EXPECT_EQ(rex::LoadWString(base(), h[1] + member::kName, 16), u"Player");
  EXPECT_EQ(W(host_.L, lobby::kJoinedPlayers), 2u);  // the platform session took the client in
}

}  // namespace
}  // namespace game::online::testing
