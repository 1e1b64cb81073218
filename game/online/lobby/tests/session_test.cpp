// The session half's life: init, the per-frame step, teardown and the search reset, with the
// platform and the later parts of the lobby standing as recording fakes.
#include "game/hud/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/assets/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "lobby_test.h"

namespace game::online::testing {
namespace {

// The HRESULT E_FAIL; its top bit is set, so it is negative as a signed result and counts as a
// failure.
constexpr uint32_t kFail = 0x80004005u;

// The fixture puts a recorder at each platform or lobby routine the session steps call, so that a
// test can compare the calls, in order, with an expected list. What the routines under test leave
// behind is read back from the lobby's own memory.
class SessionTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    // The lobby's virtual calls are looked up through its first word, so it has to hold the table
    // before a routine is run on it.
    rex::Store32(base(), L(), addr::kOnlineLobbyVtable);
    for (uint32_t a : {addr::kTransportInit, addr::kTransportClose, addr::kMessagingOpen, addr::kMessagingShutdown,
                       addr::kLobbySocketOpen, addr::kVoiceObjectSetup, addr::kVoiceObjectShutdown,
                       addr::kLobbyDeleteSessionNow, guest::kNetDllCloseSocket, guest::kNetXNetQosRelease,
                       guest::kCancelAsyncRequest, addr::kLobbyPeerTraffic, addr::kLobbyMessagePump,
                       addr::kLobbySessionModeUpdate, addr::kLobbyNoticeEnter, addr::kLobbyNoticeUpdate,
                       addr::kLobbyNoticeExit, addr::kLobbyEventStandIn, addr::kServiceProbePoll, services::addr::kActiveUserIndex, services::addr::kIsUserReady,
                       services::addr::kActiveUserOnlineReady, services::addr::kNetworkLinkUp}) {
      Record(a);
    }
    // This has to come after the loop above, which also put the plain recorder on the socket call.
    // It keeps r4 and r5 for the test and answers from socket_ instead of answers_.
    FakeAt(addr::kLobbySocketOpen).Does([this](PPCContext& c, uint8_t*) {
      order_.push_back("socket");
      socket_args_ = {uint32_t(c.r4), uint32_t(c.r5)};
      c.r3 = socket_;
    });
    // Init is expected to copy this 2 into the lobby's user index. It reads the word itself: the
    // expected call order of a start holds no "user" entry.
    rex::Store32(base(), services::addr::kActiveUser, 2);
  }
  // A fake that records its name in the order list and answers from `answers_`.
  void Record(uint32_t a) {
    FakeAt(a).Does([this, a](PPCContext& c, uint8_t*) {
      order_.push_back(Name(a));
      // Looked up at the time of the call, so a test can change an answer after SetUp; an address
      // without an answer returns 0.
      c.r3 = answers_.count(a) ? answers_[a] : 0;
    });
  }
  // An address recorded in SetUp needs an entry here, since at() throws for one that is absent.
  // The socket call has none because its own fake writes "socket" directly.
  static std::string Name(uint32_t a) {
    static const std::map<uint32_t, std::string> names = {
        {addr::kTransportInit, "transport init"}, {addr::kTransportClose, "transport close"},
        {addr::kMessagingOpen, "messaging open"}, {addr::kMessagingShutdown, "messaging shutdown"},
        {addr::kVoiceObjectSetup, "voice setup"}, {addr::kVoiceObjectShutdown, "voice shutdown"},
        {addr::kLobbyDeleteSessionNow, "delete session"}, {guest::kNetDllCloseSocket, "close socket"},
        {guest::kNetXNetQosRelease, "qos release"}, {guest::kCancelAsyncRequest, "cancel"},
        {addr::kLobbyPeerTraffic, "traffic"}, {addr::kLobbyMessagePump, "pump"},
        {addr::kLobbySessionModeUpdate, "mode update"}, {addr::kLobbyNoticeEnter, "notice enter"},
        {addr::kLobbyNoticeUpdate, "notice update"}, {addr::kLobbyNoticeExit, "notice exit"},
        {addr::kLobbyEventStandIn, "event"}, {addr::kServiceProbePoll, "probe"},
        {services::addr::kActiveUserIndex, "user"}, {services::addr::kIsUserReady, "ready"},
        {services::addr::kActiveUserOnlineReady, "online"}, {services::addr::kNetworkLinkUp, "byte42"}};
    return names.at(a);
  }
  // The mode numbers from bottom to top; the last one is the mode the step runs.
  std::vector<uint32_t> Stack() {
    guest::GuestDeque d(ctx, base(), L() + lobby::kModeStack, 4);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < d.size(); ++i) out.push_back(rex::Load32(base(), d.At(i)));
    return out;
  }
  // Clears the call order first, so that it holds this start alone. The answers are kept, and a
  // test that wants init to fail sets them beforehand.
  void Init() {
    order_.clear();
    Call(addr::kLobbySessionInit, {L()});
  }

  std::vector<std::string> order_;
  std::map<uint32_t, uint32_t> answers_;
  // The handle the socket fake returns; 0xFFFFFFFF makes the open fail.
  uint32_t socket_ = 33;
  std::pair<uint32_t, uint32_t> socket_args_;
};

// The fields are filled with leftovers first, because a check on memory that already held the
// start values would pass even if init stored nothing.
TEST_F(SessionTest, InitBringsEveryFieldToItsStartAndEntersMode0) {
  Push({.key = 5});
  Keys({5});
  // 77 is neither 0 nor 0xFFFFFFFF, the two start values expected below, so a field that init
  // skips shows up.
  for (uint32_t f : {lobby::kStateWord, lobby::kNoticeCode, lobby::kSessionHandle, lobby::kCountdown, lobby::kTimer}) {
    Set32(f, 77);
  }
  Set8(lobby::kClosing, 1);
  Set32(lobby::kRequestHandleB, 4);
  // Teardown cancels a request block holding 997. Init only zeroes it: the order expected below
  // has no "cancel".
  Set32(lobby::kRequestA, 997);
  Set8(lobby::kFlagBytes, 9);  // the screens' bytes stay
  Init();
  EXPECT_EQ(int32_t(Result()), 0);
  EXPECT_EQ(order_, (std::vector<std::string>{"transport init", "messaging open", "socket", "voice setup", "event"}))
      << "mode 0's enter forgets the notice and raises event slot 2";
  EXPECT_EQ(socket_args_, std::make_pair(254u, 1000u));
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{0}));
  EXPECT_TRUE(MemberKeys().empty());
  EXPECT_EQ(U32(lobby::kPoolBitmap), 0u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U32(lobby::kMemberKeys + 4 * i), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lobby::kExpectedMembers), 0u);
  EXPECT_EQ(U32(lobby::kSessionHandle), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lobby::kSecondSessionHandle), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lobby::kRequestHandleB), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lobby::kRequestA), 0u);
  EXPECT_EQ(U32(lobby::kRoundResult), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lobby::kSelectedEntry), 0xFFFFFFFFu);
  // Both result pointers lead to areas inside the lobby itself, so they have to be set again for
  // each lobby address.
  EXPECT_EQ(U32(lobby::kQosResult), L() + lobby::kQosResultArea);
  EXPECT_EQ(U32(lobby::kProbeResult), L() + lobby::kProbeResultArea);
  EXPECT_EQ(U32(lobby::kUserIndex), 2u);
  EXPECT_EQ(U32(lobby::kLobbySocket), 33u);
  // One sum stands for three fields that each held 77; a single one left over would make it 77,
  // and all three 231.
  EXPECT_EQ(U32(lobby::kStateWord) + U32(lobby::kNoticeCode) + U32(lobby::kTimer), 0u);
  EXPECT_EQ(U8(lobby::kClosing), 0);
  EXPECT_EQ(U8(lobby::kFlagBytes), 9);
  guest::GuestVector sessions(ctx, base(), L() + lobby::kOnlineSessions, session_entry::kSize);
  // The list is empty but has room for five sessions reserved.
  EXPECT_EQ(sessions.size(), 0u);
  EXPECT_GE(sessions.capacity(), 5u);
}

// A failing step ends init at once: the order list stops at that step, its failure is the result,
// and mode 0 is not pushed. The empty stack is what shows that no mode was entered.
TEST_F(SessionTest, InitFailuresAreReportedAndLeaveNoModeToRun) {
  answers_[addr::kMessagingOpen] = kFail;
  Init();
  EXPECT_EQ(uint32_t(Result()), kFail);
  EXPECT_EQ(order_, (std::vector<std::string>{"transport init", "messaging open"}));
  EXPECT_TRUE(Stack().empty());

  // Messaging has to open again here, or init would stop before it reached the failing socket.
  answers_.clear();
  socket_ = 0xFFFFFFFFu;
  Init();
  EXPECT_EQ(uint32_t(Result()), kFail) << "a socket failure closes the lobby instead of passing as success";
  EXPECT_EQ(order_, (std::vector<std::string>{"transport init", "messaging open", "socket"}));
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(U32(lobby::kLobbySocket), 0xFFFFFFFFu);

  // Were the step run anyway, it never reads the empty stack: it enters the error mode.
  order_.clear();
  Call(addr::kLobbySessionUpdate, {L()});
  EXPECT_EQ(uint32_t(Result()), kFail);
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{1}));
}

// Each row is one step of the session under its own answers. A failing pump or connection check
// turns the result into kFail and enters mode 1, except in the states that tolerate it; otherwise
// the result is the update's own.
TEST_F(SessionTest, StepCases) {
  struct Case {
    const char* name;
    // 1 puts the error mode on the stack; any other value puts mode 3 there, so the rows with 0
    // run in a room.
    uint32_t mode;
    uint32_t pump, update;
    uint8_t ready, online, probe, own_transport, byte42;
    int32_t state;
    uint32_t result;
    // The expected connection-lost byte. It can be set without the error mode being entered, as in
    // states 19 and 20.
    uint8_t lost;
    bool error_mode_entered;
    bool update_ran;
  };
  // The 3 returned by the update tells a passed-through result from a replaced one. In state 10 a
  // failing online check or probe still gives 3 with nothing lost, while the same online failure
  // in state 9 gives kFail, the lost byte and the error mode. A user who is not ready fails even
  // in state 10; states 19 and 20 keep the 3 but set the lost byte. Only a pump failure in a room
  // skips the update.
  const Case cases[] = {
      {"all well", 0, 0, 0, 1, 1, 1, 0, 0, 5, 0, 0, false, true},
      {"update failure", 0, 0, kFail, 1, 1, 1, 0, 0, 5, kFail, 0, true, true},
      {"pump failure skips the update", 0, kFail, 0, 1, 1, 1, 0, 0, 5, kFail, 0, true, false},
      {"mode 1 runs its update despite the pump", 1, kFail, 0, 1, 1, 1, 0, 0, 5, kFail, 0, false, true},
      {"online check fails in state 10", 0, 0, 3, 1, 0, 1, 0, 0, 10, 3, 0, false, true},
      {"probe fails in state 10", 0, 0, 3, 1, 1, 0, 0, 0, 10, 3, 0, false, true},
      {"online check fails elsewhere", 0, 0, 3, 1, 0, 1, 0, 0, 9, kFail, 1, true, true},
      {"not ready in state 10", 0, 0, 3, 0, 1, 1, 0, 0, 10, kFail, 1, true, true},
      {"not ready in state 19", 0, 0, 3, 0, 1, 1, 0, 0, 19, 3, 1, false, true},
      {"not ready in state 20", 0, 0, 3, 0, 1, 1, 0, 0, 20, 3, 1, false, true},
      {"own transport asks the services byte", 0, 0, 0, 1, 0, 0, 1, 1, 5, 0, 0, false, true},
      {"own transport without the byte", 0, 0, 0, 1, 1, 1, 1, 0, 5, kFail, 1, true, true},
  };
  for (const Case& c : cases) {
    // Brings the stack back to mode 0 alone, dropping the error mode an earlier row may have
    // pushed. It runs under that row's answers, which name none of init's calls, so they still
    // answer 0.
    Init();
    guest::GuestDeque d(ctx, base(), L() + lobby::kModeStack, 4);
    // A room (mode 3) steps the session; so does the error mode.
    uint8_t be[4] = {0, 0, 0, uint8_t(c.mode == 1 ? 1 : 3)};
    // The word is laid in guest byte order, low byte last, straight into the deque. No enter
    // handler runs, so nothing but the step itself can produce a "notice enter".
    d.PushBack(be);
    Set8(lobby::kConnectionLost, 0);
    Set8(lobby::kOwnTransport, c.own_transport);
    // Set after Init, which would put the state word back to 0.
    Set32(lobby::kStateWord, uint32_t(c.state));
    Set32(lobby::kNoticeCode, 0);
    answers_ = {{addr::kLobbyMessagePump, c.pump}, {addr::kLobbySessionModeUpdate, c.update},
                {services::addr::kIsUserReady, c.ready}, {services::addr::kActiveUserOnlineReady, c.online},
                {addr::kServiceProbePoll, c.probe}, {services::addr::kNetworkLinkUp, c.byte42},
                {services::addr::kActiveUserIndex, 0}};
    // Drops the calls init made, so that "traffic" can be checked as the first call of the step.
    order_.clear();
    Call(addr::kLobbySessionUpdate, {L()});
    EXPECT_EQ(uint32_t(Result()), c.result) << c.name;
    EXPECT_EQ(U8(lobby::kConnectionLost), c.lost) << c.name;
    const bool entered = std::find(order_.begin(), order_.end(), "notice enter") != order_.end();
    EXPECT_EQ(entered, c.error_mode_entered) << c.name;
    // The error mode is on top either because this step entered it or because the row started in
    // it; in the second case it is not entered again.
    EXPECT_EQ(Stack().back() == 1, c.error_mode_entered || c.mode == 1) << c.name;
    // The error mode's update is the notice's; the room's is the session step.
    const char* update = c.mode == 1 ? "notice update" : "mode update";
    EXPECT_EQ(std::count(order_.begin(), order_.end(), update) == 1, c.update_ran) << c.name;
    EXPECT_EQ(order_.front(), "traffic") << c.name;
    // With its own transport the lobby asks neither the online check nor the probe; the services
    // byte decides in their place, as the two last rows show.
    if (c.own_transport) {
      EXPECT_EQ(std::count(order_.begin(), order_.end(), "probe"), 0) << c.name;
      EXPECT_EQ(std::count(order_.begin(), order_.end(), "online"), 0) << c.name;
    }
  }
}

// Requests are cancelled before the sessions, socket and transport they may use are closed, and
// the transport goes last.
TEST_F(SessionTest, TeardownCancelsPendingRequestsAndDeletesBothSessions) {
  Init();
  Push({.key = 1});
  Set32(lobby::kRequestE, 997);
  // Not pending, so this block must not appear among the cancelled ones.
  Set32(lobby::kRequestD, 0);
  Set32(lobby::kRequestA, 997);
  Set32(lobby::kSessionHandle, 0x40);
  Set32(lobby::kSecondSessionHandle, 0x41);
  // Each of the two running flags accounts for one "qos release" in the order below.
  Set32(lobby::kQosRunning, 1);
  Set32(lobby::kProbeRunning, 1);
  Set8(lobby::kConnectionLost, 1);
  std::vector<uint32_t> cancelled, deleted;
  // Replaces the plain recorder to keep r3, the address of the request block, since the name alone
  // would not tell E from A.
  FakeAt(guest::kCancelAsyncRequest).Does([&](PPCContext& c, uint8_t*) {
    order_.push_back("cancel");
    cancelled.push_back(uint32_t(c.r3));
  });
  FakeAt(addr::kLobbyDeleteSessionNow).Does([&](PPCContext&, uint8_t*) {
    order_.push_back("delete session");
    // The delete routine works on the handle in the first session field. Reading that field at
    // each call shows that teardown moves the second handle, 0x41, into it before deleting again.
    deleted.push_back(U32(lobby::kSessionHandle));
  });
  order_.clear();
  // The result of the messaging shutdown has to come out as the result of the whole teardown.
  answers_[addr::kMessagingShutdown] = 7;
  Call(addr::kLobbySessionTeardown, {L()});
  EXPECT_EQ(Result(), 7u);
  EXPECT_EQ(order_, (std::vector<std::string>{"cancel", "cancel", "voice shutdown", "delete session", "delete session",
                                              "close socket", "messaging shutdown", "qos release", "qos release",
                                              "transport close"}));
  EXPECT_EQ(cancelled, (std::vector<uint32_t>{L() + lobby::kRequestE, L() + lobby::kRequestA}));
  EXPECT_EQ(deleted, (std::vector<uint32_t>{0x40, 0x41}));
  EXPECT_EQ(U32(lobby::kSecondSessionHandle), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lobby::kLobbySocket), 0xFFFFFFFFu);
  EXPECT_TRUE(Stack().empty());
  EXPECT_TRUE(MemberKeys().empty());
  EXPECT_EQ(U32(lobby::kPoolBitmap), 0u);
  EXPECT_EQ(U8(lobby::kConnectionLost), 0);
  EXPECT_EQ(U32(lobby::kQosRunning) + U32(lobby::kProbeRunning), 0u);
}

// Uses up pool nodes, keys and modes, ends the session, and starts again on the same memory;
// whatever teardown and init both fail to clear would show in the second session.
TEST_F(SessionTest, ASecondStartAfterAFullEndIsClean) {
  Init();
  Push({.key = 1});
  Push({.key = 2});
  Keys({1, 2});
  FakeAt(addr::kLobbyOpenRoom).Returns(0);  // the host's room, entered without its opening
  Call(addr::kSessionModePush, {L(), 3});
  Set32(lobby::kStateWord, 12);
  Call(addr::kLobbySessionTeardown, {L()});
  Init();
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{0}));
  EXPECT_TRUE(MemberKeys().empty());
  EXPECT_EQ(U32(lobby::kListCount), 0u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U32(lobby::kMemberKeys + 4 * i), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lobby::kStateWord), 0u);
  // A bit left set in the pool's bitmap by the earlier members would send this one to a later
  // node.
  Push({.key = 3});
  EXPECT_EQ(Member(0), Node(0) + member_node::kMember) << "the pool starts over from node 0";
}

// The search flag decides whether request block A belongs to the reset. Without it the QoS done
// word is still cleared, but the pending block is neither cancelled nor zeroed.
TEST_F(SessionTest, ResetRequestsWithoutASearchLeavesRequestBlockAAlone) {
  Init();
  Set32(lobby::kRequestA, 997);
  Set32(lobby::kQosDone, 1);
  order_.clear();
  Call(addr::kLobbyResetRequests, {L()});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(U32(lobby::kRequestA), 997u);
  EXPECT_EQ(U32(lobby::kQosDone), 0u);
  EXPECT_TRUE(order_.empty());
  // Block A still holds 997 from the first half, so the flag and the running QoS are what bring on
  // the two calls.
  Set32(lobby::kSearchFlag, 1);
  Set32(lobby::kQosRunning, 1);
  Set32(lobby::kQosUnreachable, 3);
  Call(addr::kLobbyResetRequests, {L()});
  EXPECT_EQ(order_, (std::vector<std::string>{"cancel", "qos release"}));
  EXPECT_EQ(U32(lobby::kRequestA) + U32(lobby::kSearchFlag) + U32(lobby::kQosUnreachable), 0u);
}

}  // namespace
}  // namespace game::online::testing
