// Consoles on 127.0.0.1, each a network context of its own, run their lobbies frame by frame
// through the session update with the real session service, messaging library and lobby sockets;
// the lobby's event operations answer from the test's table and the pads are scripted. The host
// begins, creates its session and opens its room; the others begin, find the session, choose it,
// create their side, join the host and reach the client's room (mode 6). From there a round runs:
// the host starts, the slot list goes out, every member announces itself, the round set-up goes
// out and play begins; in-play data and values cross; the play ends, the scores are written and
// the room gathers again. Every loop is bounded in frames; nothing sleeps: between
// frames the test waits for the session service to finish what was asked and for the messaging
// library's threads to deliver what was sent (so a message takes one frame however the threads are
// scheduled), and after moving the clock for those threads to have polled at the new time.
#include <functional>
#include <memory>

#include "game/assets/addresses.h"
#include "game/input/addresses.h"
#include "game/screens/net_message_layout.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/msglib.h"
#include "guest/net.h"
#include "guest/sessions.h"
#include "session_fixture.h"

namespace game::online::testing {
namespace {

constexpr uint32_t kVersion = 20110826;

struct Console {
  std::unique_ptr<guest::net::Context> net = std::make_unique<guest::net::Context>();
  uint32_t L = 0;
  bool paused = false;               // a console that stopped: its frames no longer run
  std::vector<int32_t> states;       // the state words it went through, each once in a row
};

struct Flags {
  bool play_mode = false;
  bool own_transport = false;  // the local network: discovery and sessions through the lobby's own transport
  bool the_lobby = false;      // built at the one lobby's address, which the screens' entry points use
};

// What a broadcast channel was given, on which console.
struct Broadcast {
  const Console* console;
  uint32_t channel;
  std::vector<uint8_t> argument;  // 8 bytes (channels 7 and 8: a notice), else 4
  std::vector<uint8_t> data;      // channels 7 and 8: the first (at most 8) bytes the notice points at
};

class ConsolesTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // Long runs free and reuse their blocks (a datagram buffer a frame): the platform's default
    // heap serves them.
    FakeAt(top_level::addr::kOperatorNew).Does([](PPCContext& c, uint8_t*) { c.r3 = guest::DefaultHeapAllocate(uint32_t(c.r3)); });
    FakeAt(top_level::addr::kOperatorDelete).Does([](PPCContext& c, uint8_t*) { guest::DefaultHeapFree(uint32_t(c.r3)); });
    FakeAt(services::addr::kActiveUserIndex).Returns(0);
    FakeAt(services::addr::kIsUserReady).Returns(1);
    FakeAt(services::addr::kActiveUserSignedIn).Returns(1);
    FakeAt(services::addr::kActiveUserOnlineReady).Returns(1);
    FakeAt(services::addr::kNetworkLinkUp).Returns(1);  // the link is up, as start-up leaves it
    FakeAt(services::addr::kJoinRequestPendingFor).Returns(0);
    FakeAt(input::addr::kInputPlayerPressing).Returns(0xFFFFFFFFu);
    FakeAt(addr::kServiceProbePoll).Returns(1);
    FakeAt(guest::kLobbyConnectStatus).Returns(0);
    FakeAt(addr::kMayTalkToMember).Returns(0);  // no voice: the engine is not part of this
    FakeAt(addr::kVoiceOutputPending).Returns(0);
    FakeAt(shell::addr::kBroadcastSend).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t channel = uint32_t(c.r3), at = uint32_t(c.r4);
      Broadcast x{current_, channel, {}, {}};
      const uint32_t n = channel == 7 || channel == 8 ? 8 : channel == 10 ? 1 : 4;
      for (uint32_t i = 0; at != 0 && i < n; ++i) x.argument.push_back(rex::Load8(b, at + i));
      if (n == 8) {
        const uint32_t data = rex::Load32(b, at + 4), length = std::min<uint32_t>(rex::Load16(b, at + 2), 8);
        for (uint32_t i = 0; i < length; ++i) x.data.push_back(rex::Load8(b, data + i));
      }
      broadcasts_.push_back(x);
    });
  }
  void TearDown() override {
    for (auto& c : consoles_) {
      if (c->L == 0) continue;
      guest::net::ScopedSelect in(*c->net);
      Call(guest::kNetDllCloseSocket, {W(c->L, lobby::kLobbySocket)});
      SetW(c->L, lobby::kLobbySocket, 0xFFFFFFFFu);
      Call(addr::kLobbySessionTeardown, {c->L});
    }
    guest::sessions::WaitForServiceIdle();
    SessionFixture::TearDown();
  }
  Console& Open(bool host, Flags flags = {}) {
    Console& c = *consoles_.emplace_back(std::make_unique<Console>());
    guest::net::ScopedSelect in(*c.net);
    c.L = NewLobby(flags.the_lobby ? addr::kOnlineLobby : 0);
    Call(addr::kLobbySessionInit, {c.L});
    EXPECT_EQ(uint32_t(Result()), 0u);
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
    SetB(c.L, lobby::kPlayModeByte, flags.play_mode ? 1 : 0);
    SetB(c.L, lobby::kOwnTransport, flags.own_transport ? 1 : 0);
    if (own_table_) SetW(c.L, lobby::kVtable, addr::kOnlineLobbyVtable);
    Call(addr::kSessionModePush, {c.L, kModeBegin});
    return c;
  }
  void Frame(Console& c) {
    guest::net::ScopedSelect in(*c.net);
    current_ = &c;
    Call(addr::kLobbySessionUpdate, {c.L});
    if (tick_) Call(addr::kLobbyTimerTick, {c.L + lobby::kRegistryPart});  // the lobby part's per-frame tick
    current_ = nullptr;
    const int32_t state = int32_t(W(c.L, lobby::kStateWord));
    if (c.states.empty() || c.states.back() != state) c.states.push_back(state);
  }
  // Runs every console that is not paused a frame at a time until `done` holds: at most `frames`
  // frames, however long they take (a room's countdown alone is 3,600 of them, and a loaded machine
  // makes each slower). Between frames it waits (bounded) until the session service has finished
  // the requests the frame started and the messages sent are in their receivers' queues.
  bool RunUntil(const std::function<bool()>& done, int frames = 6000) {
    for (int f = 0; f < frames; ++f) {
      if (done()) return true;
      for (auto& c : consoles_)
        if (!c->paused) Frame(*c);
      EXPECT_TRUE(guest::sessions::WaitForServiceIdle());
      EXPECT_TRUE(guest::msglib::WaitForDelivery());
    }
    return done();
  }
  // The host opens its room; then each other console in turn begins, browses, picks the host's
  // session (event slot 18 answers 0 once the list has it) and joins; the one numbered
  // `the_lobby` is built at the one lobby's address. Returns when every room lists every console.
  void Gather(Console& host, int others, Flags flags = {}, int the_lobby = -1) {
    ASSERT_TRUE(RunUntil([&] { return Mode(host.L) == kModeHostRoom && State(host) == 4; }))
        << "host in mode " << Mode(host.L);
    answers_[18] = 0;
    for (int i = 0; i < others; ++i) {
      Flags f = flags;
      f.the_lobby = i == the_lobby;
      Console& c = Open(false, f);
      ASSERT_TRUE(RunUntil([&] { return Mode(c.L) == kModeClientRoom && State(c) == 4; })) << "client in mode " << Mode(c.L);
    }
    const size_t n = consoles_.size();
    ASSERT_TRUE(RunUntil([&] {
      for (auto& c : consoles_)
        if (Members(c->L).size() != n) return false;
      return W(host.L, lobby::kJoinedPlayers) == n;
    }));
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
  static std::vector<int32_t> Tail(const std::vector<int32_t>& v, size_t n) {
    return std::vector<int32_t>(v.end() - std::ptrdiff_t(std::min(n, v.size())), v.end());
  }
  int32_t State(const Console& c) const { return int32_t(W(c.L, lobby::kStateWord)); }
  bool AllIn(int32_t state) const {
    for (auto& c : consoles_)
      if (!c->paused && State(*c) != state) return false;
    return true;
  }
  std::vector<Broadcast> On(const Console& c, uint32_t channel) const {
    std::vector<Broadcast> out;
    for (const Broadcast& b : broadcasts_)
      if (b.console == &c && b.channel == channel) out.push_back(b);
    return out;
  }
  void InPlay(Console& c, uint32_t fn, uint32_t size, uint8_t fill) {
    guest::net::ScopedSelect in(*c.net);
    const uint32_t d = Alloc(size + 1, 16);
    for (uint32_t i = 0; i < size; ++i) rex::Store8(base(), d + i, uint8_t(fill + i));
    Call(fn, {c.L, d, size});
  }
  void Invoke(Console& c, uint32_t fn) {
    guest::net::ScopedSelect in(*c.net);
    current_ = &c;
    Call(fn, {c.L});
    current_ = nullptr;
  }

  void PlayARound(Console& host, Console& client);

  bool own_table_ = false;  // the lobby's own event table instead of the test's
  bool tick_ = false;       // the lobby part's tick runs after every frame
  Flags flags_;
  std::vector<std::unique_ptr<Console>> consoles_;
  std::vector<Broadcast> broadcasts_;
  Console* current_ = nullptr;
};

TEST_F(ConsolesTest, BeginCreateFindJoinAndTheClientsRoom) {
  Console& host_ = Open(true);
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
  Console& client_ = Open(false);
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

// The round's answers: the host starts as soon as it is asked (slot 22), every member announces
// itself when asked (24) and begins the round when asked (4); nobody backs out (23, 25).
void AnswerForARound(std::map<uint32_t, uint64_t>& answers) {
  answers[22] = 1;
  answers[24] = 1;
  answers[4] = 1;
  answers[23] = 0;
  answers[25] = 0;
}

// A gathered host and client play a round: every step is checked on both sides.
void ConsolesTest::PlayARound(Console& host, Console& client) {
  const uint32_t client_key = rex::Load32(base(), Members(client.L)[0] + member::kKey);
  AnswerForARound(answers_);
  ASSERT_TRUE(RunUntil([&] { return AllIn(10); })) << "host " << State(host) << ", client " << State(client);
  // Both walked the round's set-up without the play mode: the host sent the slot list, waited for
  // the announcements and sent the set-up; the client took the set-up in state 5 and began in the
  // same frame.
  EXPECT_EQ(Tail(host.states, 5), (std::vector<int32_t>{4, 5, 8, 9, 10}));
  EXPECT_EQ(Tail(client.states, 3), (std::vector<int32_t>{4, 5, 10}));
  EXPECT_EQ(W(host.L, lobby::kExpectedMembers), 2u);
  for (const Console* c : {&host, &client}) {
    EXPECT_EQ(W(c->L, lobby::kMemberKeys), 0u) << "the host holds slot 1";
    EXPECT_EQ(W(c->L, lobby::kMemberKeys + 4), client_key);
    EXPECT_EQ(On(*c, 3).size(), 1u) << "the round began once";
  }

  // In play: the client's in-play data reaches the host's channel 7 as slot 2's; the host's in-play
  // block reaches the client's channel 8 as slot 1's; a value the host announces reaches the
  // client on channel 5 (and the host's own listeners).
  InPlay(client, addr::kLobbyQueueInPlayData, 100, 0x30);
  InPlay(host, addr::kLobbySendInPlayBlock, 40, 0x50);
  {
    guest::net::ScopedSelect in(*host.net);
    const uint32_t value = Alloc(4);
    rex::Store32(base(), value, 0x01020304);
    current_ = &host;
    Call(addr::kSessionAnnounceWord, {host.L, value});
    current_ = nullptr;
  }
  ASSERT_TRUE(RunUntil([&] { return !On(host, 7).empty() && !On(client, 8).empty() && !On(client, 5).empty(); }));
  EXPECT_EQ(On(host, 7)[0].argument[0], 2u);
  EXPECT_EQ(rex::LoadBE16(&On(host, 7)[0].argument[2]), 100u);
  EXPECT_EQ(On(host, 7)[0].data, (std::vector<uint8_t>{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37}));
  EXPECT_EQ(On(client, 8)[0].argument[0], 1u);
  EXPECT_EQ(rex::LoadBE16(&On(client, 8)[0].argument[2]), 40u);
  EXPECT_EQ(On(client, 8)[0].data, (std::vector<uint8_t>{0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57}));
  EXPECT_EQ(On(client, 5)[0].argument, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(On(host, 5).size(), 1u);
  EXPECT_TRUE(On(client, 7).empty() && On(host, 8).empty()) << "nothing comes back to its sender";

  // The play ends on both (state 11): the local member's score is written (12; on the platform
  // only), the other member is marked finished, the round is ended (15) and the room waits for the
  // ready signals (18); then the host gathers again.
  Invoke(host, addr::kLobbyEndPlay);
  Invoke(client, addr::kLobbyEndPlay);
  ASSERT_TRUE(RunUntil([&] { return AllIn(18); })) << "host " << State(host) << ", client " << State(client);
  for (const Console* c : {&host, &client}) {
      // On the local network no score is written: each member is only marked finished.
    EXPECT_EQ(Tail(c->states, flags_.own_transport ? 4 : 5), flags_.own_transport ? (std::vector<int32_t>{10, 11, 15, 18})
                                                                                   : (std::vector<int32_t>{10, 12, 11, 15, 18}));
    EXPECT_EQ(On(*c, 4).size(), 1u) << "the round was ended";
  }
  answers_[22] = 0;  // the gathered room waits for its next start
  Invoke(host, addr::kLobbySignalReady);
  Invoke(client, addr::kLobbySignalReady);
  // The client answers the regather; the host then clears its entry too.
  ASSERT_TRUE(RunUntil([&] { return AllIn(4) && rex::Load8(base(), Members(host.L)[1] + member::kReadyByte) == 0; }))
      << "host " << State(host) << ", client " << State(client);
  EXPECT_EQ(W(client.L, lobby::kExpectedMembers), 0u) << "the regather cleared the slot list";
  for (const Console* c : {&host, &client}) {
    EXPECT_EQ(Members(c->L).size(), 2u);
    for (uint32_t m : Members(c->L)) EXPECT_EQ(rex::Load8(base(), m + member::kReadyByte), 0u);
  }
}

TEST_F(ConsolesTest, ARoundRunsFromTheSlotListToTheRegather) {
  Console& host = Open(true);
  Gather(host, 1);
  ASSERT_FALSE(HasFatalFailure());
  PlayARound(host, *consoles_[1]);
}

TEST_F(ConsolesTest, OnTheLocalNetworkTheTransportFindsTheHostAndARoundRuns) {
  flags_.own_transport = true;
  Console& host = Open(true, flags_);
  Gather(host, 1, flags_);
  ASSERT_FALSE(HasFatalFailure());
  Console& client = *consoles_[1];
  EXPECT_EQ(ListSize(client.L, lobby::kOnlineSessions), 0u) << "no platform search";
  for (uint32_t i = 0; i < 60; ++i)
    EXPECT_EQ(B(client.L, lobby::kSessionInfo + i), B(host.L, lobby::kSessionInfo + i)) << "the host's session " << i;
  PlayARound(host, client);
}

TEST_F(ConsolesTest, InPlayModeTheRoundIsRegisteredEveryScoreWrittenAndTheSessionEnds) {
  flags_.play_mode = true;
  Console& host = Open(true, flags_);
  Gather(host, 1, flags_);
  ASSERT_FALSE(HasFatalFailure());
  Console& client = *consoles_[1];
  AnswerForARound(answers_);
  ASSERT_TRUE(RunUntil([&] { return AllIn(10); })) << "host " << State(host) << ", client " << State(client);
  // The host sends the nonce once everybody is announced (6), registers (7), sends the set-up (8,
  // 9) and begins with quality listening; the client registers in the frame the nonce arrives in
  // (6 and 7), reports its address (8), then takes the set-up and begins.
  EXPECT_EQ(Tail(host.states, 7), (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Tail(client.states, 5), (std::vector<int32_t>{4, 5, 7, 8, 10}));
  EXPECT_NE(rex::Load64(base(), host.L + lobby::kNonce), 0u);
  EXPECT_EQ(rex::Load64(base(), client.L + lobby::kNonce), rex::Load64(base(), host.L + lobby::kNonce));
  EXPECT_EQ(W(host.L, lobby::kListenFlag), 1u);
  EXPECT_EQ(rex::Load8(base(), Members(host.L)[1] + member::kThirdByte), 1u) << "the client's address arrived";

  // Every member's score is written on each console (12 twice), then the round is ended (15) and
  // the room stays after the round (18): a play-mode session takes no ready signal and leaves
  // quietly.
  Invoke(host, addr::kLobbyEndPlay);
  Invoke(client, addr::kLobbyEndPlay);
  ASSERT_TRUE(RunUntil([&] { return AllIn(18); })) << "host " << State(host) << ", client " << State(client);
  for (const Console* c : {&host, &client}) {
    EXPECT_EQ(Tail(c->states, 7), (std::vector<int32_t>{10, 12, 11, 12, 11, 15, 18}));
    EXPECT_EQ(On(*c, 4).size(), 1u) << "the round was ended";
    EXPECT_EQ(B(c->L, lobby::kQuietLeave), 1u);
    for (uint32_t m : Members(c->L)) EXPECT_EQ(rex::Load8(base(), m + member::kFinishedByte), 1u);
  }
  answers_[22] = 0;
  Invoke(host, addr::kLobbySignalReady);
  EXPECT_EQ(B(host.L, lobby::kRoomBytes + 3), 0u) << "no ready signal in play mode";
  ASSERT_FALSE(RunUntil([&] { return !AllIn(18); })) << "host " << State(host) << ", client " << State(client);
}

TEST_F(ConsolesTest, AMemberLeavesTheRoomThroughTheScreensEntryPoint) {
  FakeAt(tl::kRegistryIsAlive).Does([](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == addr::kOnlineLobbyRegistryPart; });
  FakeAt(tl::kRegistryIsEnding).Returns(0);
  auto& end = FakeAt(tl::kRegistryRequestEnd).Returns(1);
  Console& host = Open(true);
  Gather(host, 3, {}, 1);
  ASSERT_FALSE(HasFatalFailure());
  Console &stays = *consoles_[1], &leaves = *consoles_[2], &third = *consoles_[3];
  ASSERT_EQ(leaves.L, addr::kOnlineLobby);
  const uint32_t stays_key = rex::Load32(base(), Members(stays.L)[0] + member::kKey);
  {
    guest::net::ScopedSelect in(*leaves.net);
    Call(addr::kOnlineLobbyLeave);
    EXPECT_EQ(uint32_t(Result()), 1u) << "asked through the room's leave byte";
  }
  EXPECT_EQ(B(leaves.L, lobby::kRoomBytes + 4), 1u);
  // It leaves quietly (mode 7, then its session is gone); the host and the other client drop it.
  ASSERT_TRUE(RunUntil([&] { return Mode(leaves.L) == kModeLeave; })) << "mode " << Mode(leaves.L);
  EXPECT_EQ(B(leaves.L, lobby::kQuietLeave), 1u);
  ASSERT_TRUE(RunUntil([&] {
    return W(leaves.L, lobby::kSessionHandle) == 0xFFFFFFFFu && Members(host.L).size() == 3 && Members(stays.L).size() == 3 &&
           Members(third.L).size() == 3;
  })) << "mode " << Mode(leaves.L) << ", members " << Members(host.L).size() << "/" << Members(stays.L).size() << "/"
      << Members(third.L).size();
  EXPECT_EQ(W(leaves.L, lobby::kNoticeCode), 0u) << "no notice for a leave of one's own";
  EXPECT_EQ(end.count(), 0u) << "the lobby's registry part is not ended from the room";
  EXPECT_EQ(rex::Load32(base(), Members(host.L)[1] + member::kKey), stays_key);
  EXPECT_EQ(rex::Load32(base(), Members(stays.L)[0] + member::kKey), stays_key);
  EXPECT_EQ(W(host.L, lobby::kJoinedPlayers), 3u) << "the platform session let it go";
  EXPECT_EQ(Mode(host.L), kModeHostRoom);
  EXPECT_EQ(Mode(stays.L), kModeClientRoom);
  EXPECT_EQ(Mode(third.L), kModeClientRoom);
}

TEST_F(ConsolesTest, AMemberThatStopsMidRoundTimesOutAndBreaksTheRound) {
  // The notice mode's dialog (a result task under the registry) is not part of this: its text is
  // recorded, and it stays unanswered.
  FakeAt(shell::addr::kResultTaskInit);
  FakeAt(top_level::addr::kRegistryAddChild);
  FakeAt(top_level::addr::kRegistryRequestEnd);
  FakeAt(input::addr::kInputBindPadsToPlayers);
  FakeAt(shell::addr::kResultTaskGetResult).Returns(0xFFFFFFFFu);
  auto& text = FakeAt(text_draw::addr::kTextGet).Returns(0);
  Console& host = Open(true);
  Gather(host, 1);
  ASSERT_FALSE(HasFatalFailure());
  Console& client = *consoles_[1];
  AnswerForARound(answers_);
  ASSERT_TRUE(RunUntil([&] { return AllIn(10); })) << "host " << State(host) << ", client " << State(client);
  broadcasts_.clear();
  // The client stops; the host goes on, its clock half a second further each round of frames,
  // until the messaging library gives the client up (its time-out, then the host's). Each round
  // of frames waits (bounded) for the clock's move to be seen, not sleeping.
  client.paused = true;
  const uint32_t link = rex::Load32(base(), Members(host.L)[1] + member::kPeerConnection);
  bool gone = false;
  for (int step = 0; step < 40 && !gone; ++step) {
    AdvanceClock(guest::msglib::kHeartbeatMs * 1'000'000);
    ASSERT_TRUE(guest::msglib::WaitForServiceStep(rex::chrono::Clock::QueryHostTickCount()));
    gone = RunUntil([&] { return Members(host.L).size() == 1; }, 50);
  }
  ASSERT_TRUE(gone) << "host in state " << State(host);
  EXPECT_NE(link, 0u);
  // Removed in play: its slot position on channel 10; one listed member is too few to play on,
  // so the round breaks (notice 5) and its scores are written as a broken round's (13).
  ASSERT_FALSE(On(host, 10).empty());
  EXPECT_EQ(On(host, 10)[0].argument, (std::vector<uint8_t>{2}));
  EXPECT_EQ(W(host.L, lobby::kNoticeCode), 5u);
  EXPECT_EQ(B(host.L, lobby::kRoomBytes + 2), 1u) << "round over";
  EXPECT_EQ(Tail(host.states, 2), (std::vector<int32_t>{10, 13}));
  // The broken round's own score goes out (14, posted on channel 11), the round is ended (16) and
  // the session ends through the notice mode (17, mode 1): the notice says the session ended.
  ASSERT_TRUE(RunUntil([&] { return Mode(host.L) == kModeError; })) << "host in state " << State(host);
  EXPECT_EQ(Tail(host.states, 6), (std::vector<int32_t>{10, 13, 14, 13, 16, 17}));
  EXPECT_EQ(On(host, 11).size(), 1u);
  EXPECT_EQ(W(host.L, lobby::kNoticeCode), 5u);
  ASSERT_EQ(text.count(), 1u);
  EXPECT_EQ(text.calls()[0].r3, 672u) << "the session has ended";
}

TEST_F(ConsolesTest, InPlayModeAMemberThatTimesOutStaysForItsScore) {
  flags_.play_mode = true;
  Console& host = Open(true, flags_);
  Gather(host, 1, flags_);
  ASSERT_FALSE(HasFatalFailure());
  Console& client = *consoles_[1];
  AnswerForARound(answers_);
  ASSERT_TRUE(RunUntil([&] { return AllIn(10); })) << "host " << State(host) << ", client " << State(client);
  broadcasts_.clear();
  client.paused = true;
  const uint32_t lost = Members(host.L)[1];
  bool broken = false;
  for (int step = 0; step < 40 && !broken; ++step) {
    AdvanceClock(guest::msglib::kHeartbeatMs * 1'000'000);
    ASSERT_TRUE(guest::msglib::WaitForServiceStep(rex::chrono::Clock::QueryHostTickCount()));
    broken = RunUntil([&] { return State(host) != 10; }, 50);
  }
  ASSERT_TRUE(broken);
  // The play-mode round keeps the lost member for its score: it stays listed, in play, and the
  // round breaks (13) without a removal on channel 10.
  EXPECT_EQ(Members(host.L).size(), 2u);
  EXPECT_EQ(Members(host.L)[1], lost);
  EXPECT_TRUE(On(host, 10).empty());
  EXPECT_EQ(W(host.L, lobby::kNoticeCode), 0u);
  // The pump broke the round (13) and the same frame's step began writing the scores (14): the
  // host's own, then the lost member's (both posted on channel 11); the round is ended (16) and the
  // room reopens (18), the lost member gone once its connection was closed. A play-mode room below
  // its count is left, quietly: nobody had signalled ready (19: the leave drops the remote members).
  EXPECT_EQ(Tail(host.states, 2), (std::vector<int32_t>{10, 14}));
  ASSERT_TRUE(RunUntil([&] { return Mode(host.L) == kModeLeave || W(host.L, lobby::kSessionHandle) == 0xFFFFFFFFu; }))
      << "host in state " << State(host) << ", mode " << Mode(host.L);
  EXPECT_EQ(Tail(host.states, 8), (std::vector<int32_t>{10, 14, 13, 14, 13, 16, 18, 19}));
  EXPECT_EQ(On(host, 11).size(), 2u);
  EXPECT_EQ(Members(host.L).size(), 1u);
  EXPECT_EQ(W(host.L, lobby::kNoticeCode), 0u);
}

// The lobby's own event table: the browser, the room, its countdown and the start run as the game
// runs them, over scripted pads (player 0 holds the buttons the test names and presses A when
// told); the panels, sounds and dialogs that would draw are fakes.
class OwnTableTest : public ConsolesTest {
 protected:
  void SetUp() override {
    ConsolesTest::SetUp();
    own_table_ = true;
    FakeAt(input::addr::kInputPlayerPressing).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = (uint32_t(c.r3) & held_) != 0 ? 0 : 0xFFFFFFFFu;
    });
    FakeAt(input::addr::kInputPlayerPressedA).Does([this](PPCContext& c, uint8_t*) { c.r3 = press_a_ ? 0 : 0xFFFFFFFFu; });
    FakeAt(input::addr::kInputPlayerPressedB).Returns(0xFFFFFFFFu);
    for (uint32_t f : {shell::addr::kUiTransitionSetDrawOrder, shell::addr::kUiTransitionShow, shell::addr::kUiTransitionHide,
                       shell::addr::kUiTransitionSetVisible, input::addr::kUiSoundMove, input::addr::kUiSoundConfirm,
                       input::addr::kUiSoundCancel, assets::addr::kIdObjectQueueDestroy})
      FakeAt(f);
    FakeAt(shell::addr::kUiTransitionIsIdle).Returns(1);
    FakeAt(shell::addr::kUiTransitionIsShown).Returns(1);
    FakeAt(top_level::addr::kRegistryContains).Returns(0);
    FakeAt(addr::kLobbyRoomShow);  // the room panel's display objects
    FakeAt(text_draw::addr::kTextGet).Returns(0);
    FakeAt(sound::addr::kSoundRequestByNameKind1);
    // The round record's draw: a scripted stream.
    FakeAt(text_draw::addr::kRandomStreamNext).Returns(7);
    FakeAt(text_draw::addr::kRandomStreamChance).Returns(0);
  }
  static constexpr uint32_t kDown = 0x4000, kStart = 0x200;  // pad buttons: cursor down, start
  uint32_t held_ = 0;
  bool press_a_ = false;
};

TEST_F(OwnTableTest, TheRoomCountsDownStartsOnThePadAndPlaysARound) {
  Console& host = Open(true);
  ASSERT_TRUE(RunUntil([&] { return Mode(host.L) == kModeHostRoom && State(host) == 4; })) << "host in mode " << Mode(host.L);
  EXPECT_EQ(W(host.L, lobby::kCountdown), 3600u) << "a lone host's countdown starts at slot 21's answer";
  // The other console's player moves the browser's cursor down onto the host's session and takes it
  // with A.
  held_ = kDown;
  press_a_ = true;
  Console& client = Open(false);
  // The entry can be taken once its link is measured: the probes run on the network service's
  // thread at the (fake) clock, moved 50 ms at a time and waited for while the player browses
  // (and no further: the clock stays put once a connection is open).
  const auto joined = [&] { return Mode(client.L) == kModeClientRoom && W(host.L, lobby::kJoinedPlayers) == 2; };
  for (int step = 0; step < 100 && Mode(client.L) == kModeBrowse; ++step) {
    AdvanceClock(50'000'000);
    ASSERT_TRUE(guest::net::WaitForServiceStep(rex::chrono::Clock::QueryHostTickCount()));
    RunUntil([&] { return Mode(client.L) != kModeBrowse; }, 20);
  }
  RunUntil(joined);
  ASSERT_TRUE(joined()) << "client in mode " << Mode(client.L) << ", selected entry "
                        << int32_t(W(client.L, lobby::kSelectedEntry));
  held_ = 0;
  press_a_ = false;
  // Two of six players: the host's room waits for its countdown to run out, then starts. The lobby
  // part's tick counts it down from here (the join's frames, whose number the messaging library's
  // threads decide, ran without it).
  const uint32_t left = W(host.L, lobby::kCountdown);
  EXPECT_EQ(left, 3600u);
  tick_ = true;
  int frames = 0;
  ASSERT_TRUE(RunUntil([&] { return ++frames, State(host) != 4; }));
  EXPECT_EQ(State(host), 5);
  EXPECT_NEAR(frames, int(left), 3) << "the start came as the countdown ran out";
  // Everybody announces itself on its own; the set-up goes out and waits in state 9 for the start
  // button (or the set-up's countdown).
  ASSERT_TRUE(RunUntil([&] { return AllIn(9); })) << "host " << State(host) << ", client " << State(client);
  RunUntil([] { return false; }, 30);
  EXPECT_TRUE(AllIn(9)) << "nobody begins before the start";
  held_ = kStart;
  ASSERT_TRUE(RunUntil([&] { return AllIn(10); })) << "host " << State(host) << ", client " << State(client);
  held_ = 0;
  EXPECT_EQ(Tail(host.states, 5), (std::vector<int32_t>{4, 5, 8, 9, 10}));
  EXPECT_EQ(W(host.L, lobby::kExpectedMembers), 2u);
  for (uint32_t i = 0; i < lobby::kRoundRecordSize; ++i)
    EXPECT_EQ(B(client.L, lobby::kRoundRecord + i), B(host.L, lobby::kRoundRecord + i)) << "the round record " << i;
  // The round ends and the room gathers again once both signalled ready.
  Invoke(host, addr::kLobbyEndPlay);
  Invoke(client, addr::kLobbyEndPlay);
  ASSERT_TRUE(RunUntil([&] { return AllIn(18); })) << "host " << State(host) << ", client " << State(client);
  Invoke(host, addr::kLobbySignalReady);
  Invoke(client, addr::kLobbySignalReady);
  ASSERT_TRUE(RunUntil([&] { return AllIn(4); })) << "host " << State(host) << ", client " << State(client);
}

}  // namespace
}  // namespace game::online::testing
