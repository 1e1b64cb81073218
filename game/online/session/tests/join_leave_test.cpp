// The mode handlers of creating, joining and leaving: the create poll (pending, client, host with
// and without its quality listen), the join step (local join failures, the address translation's
// codes, the request on its connection), abandoning, and the two handlers that run the teardown
// until the lobby closes.
#include <algorithm>

#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "session_fixture.h"

namespace game::online::testing {
namespace {

// Drives the lobby's mode handlers on a lobby laid in guest memory, with platform calls and
// neighbouring handlers replaced by fakes that count calls and keep their arguments. A test writes
// the lobby's words, runs a handler, then checks its result, the words it left behind and the
// events it raised, recorded by slot number in events_. Fake counts run on through a whole test,
// so the table tests take them before and after each row and compare the difference.
class JoinLeaveTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // Installed for every test, because the create poll and the abandon both release the probe.
    // The pointer is kept so that rows can compare counts.
    release_ = &FakeAt(guest::kNetXNetQosRelease).Returns(0);
    L_ = NewLobby();
  }
  // Replaces the mode stack's contents. Modes are given bottom first, so the last one is the mode
  // on top.
  void Stack(std::vector<uint32_t> modes) {
    guest::GuestDeque d(ctx, base(), L_ + lobby::kModeStack, 4);
    while (d.size() != 0) d.PopBack();
    for (uint32_t m : modes) {
      uint8_t be[4];
      // PushBack takes the raw bytes of an element, so the word must already be in guest order.
      // Stored in little-endian host order, mode 4 would read back as 0x04000000.
      rex::StoreBE32(be, m);
      d.PushBack(be);
    }
  }
  // Reads the stack in the same order as the setter takes it, bottom first, so both can use the
  // same literal lists.
  std::vector<uint32_t> Stack() {
    guest::GuestDeque d(ctx, base(), L_ + lobby::kModeStack, 4);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < d.size(); ++i) out.push_back(rex::Load32(base(), d.At(i)));
    return out;
  }
  rex::testing::Fake* release_ = nullptr;
  uint32_t L_ = 0;
};

TEST_F(JoinLeaveTest, CreatePollEntersTheRoomOrTheJoinOnceTheCreateIsDone) {
  RecordModes();
  auto& listen = FakeAt(guest::kNetXNetQosListen).Returns(0);
  auto& outcome = FakeAt(guest::kOverlappedExtendedError).Returns(0);
  // Status is the create request's first word and outcome_r the extended error asked for once it
  // is no longer pending. The last two fields are the calls expected from this row alone.
  struct Case {
    const char* name;
    uint32_t status, host, listen_flag, listen_r, outcome_r;
    uint32_t result;
    std::vector<std::pair<std::string, uint32_t>> modes;
    uint32_t listens, released;
  };
  // The last three host rows separate the failures. With the flag clear, a listen answering 5
  // gives kFail and no mode, yet the probe is already released. With the flag set, the same 5 does
  // no harm and mode 3 is still pushed. A failed create returns its own code before any listen,
  // although its status word is 0.
  const Case cases[] = {
      {"pending, probe running", 997, 1, 0, 0, 0, 0, {}, 0, 0},
      {"client enters the join without a listen", 0, 0, 0, 0, 0, 0, {{"push", 5}}, 0, 1},
      {"host listens and enters its room", 0, 1, 0, 0, 0, 0, {{"push", 3}}, 1, 1},
      {"host that cannot listen", 0, 1, 0, 5, 0, kFail, {}, 1, 1},
      {"host already listening", 0, 1, 1, 5, 0, 0, {{"push", 3}}, 1, 1},
      {"the create failed", 0, 1, 0, 0, 0x80150005u, 0x80150005u, {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh lobby for each row, since the poll changes the listen flag and the probe word that
    // the next row sets up.
    const uint32_t L = NewLobby();
    SetW(L, lobby::kRequestA, c.status);
    SetW(L, lobby::kHostFlag, c.host);
    SetW(L, lobby::kListenFlag, c.listen_flag);
    SetW(L, lobby::kProbeRunning, 1);
    listen.Returns(c.listen_r);
    outcome.Returns(c.outcome_r);
    modes_.clear();
    const size_t listens = listen.count(), releases = release_->count();
    EXPECT_EQ(Run(addr::kLobbyCreatePoll, {L}), c.result);
    EXPECT_EQ(modes_, c.modes);
    EXPECT_EQ(listen.count() - listens, c.listens);
    EXPECT_EQ(release_->count() - releases, c.released);
    // The word must fall together with the release: 1 - 1 = 0 once released, and still 1 while the
    // create is pending.
    EXPECT_EQ(W(L, lobby::kProbeRunning), 1 - c.released);
    if (c.listens) {
      EXPECT_EQ(listen.calls().back().r3, L + lobby::kSessionInfo);
      EXPECT_EQ(listen.calls().back().r6, 0x10000u);
      EXPECT_EQ(listen.calls().back().r7, 9u);
      // A failed listen must leave a clear flag clear, while a flag that was already set stays set
      // whatever the listen answers.
      EXPECT_EQ(W(L, lobby::kListenFlag), c.listen_r == 0 || c.listen_flag ? 1u : 0u);
    }
  }
  // The role's create: the host word is the host flag.
  auto& create = FakeAt(addr::kLobbyCreateSession).Returns(0x80150009u);
  SetW(L_, lobby::kHostFlag, 1);
  // The wrapper hands back the create's code unchanged, so a failure word reaches the caller as it
  // is.
  EXPECT_EQ(Run(addr::kLobbyCreateSessionAsRole, {L_}), 0x80150009u);
  EXPECT_EQ(create.calls()[0].r4, 1u);
}

// One lobby goes through the failures in the order the handler meets them: local join,
// translation, then connect. Host entries from earlier attempts stay in the list, so the later
// counts and the lookup of the newest entry depend on this order.
TEST_F(JoinLeaveTest, JoinHostAddsTheLocalUserAndConnectsWithItsRequest) {
  const uint32_t local = Member(L_, 4);
  rex::Store32(base(), local + member::kPrivateSlot, 1);
  rex::Store32(base(), local + member::kAddressBlock, 0xAAAA0001u);
  SetW(L_, lobby::kSessionHandle, 0x1234);
  SetW(L_, lobby::kUserIndex, 1);
  // Differs from the local member's 0xAAAA0001 so that the address seen by the connect can only
  // have come from the session info.
  rex::Store32(base(), L_ + lobby::kSessionInfo + 8, 0xBBBB0002u);
  auto& add = FakeAt(guest::kSessionRequestAddLocal).Returns(0);
  auto& talker = FakeAt(addr::kVoiceLocalTalkerAdd);
  FakeAt(guest::kOverlappedExtendedError).Returns(0x80150001u);
  uint32_t translation = 0;
  // Copies the address from r3 to r5 even when it answers with an error. The answer is captured by
  // reference, so assigning translation changes the next call.
  auto& translate = FakeAt(guest::kNetXNetXnAddrToInAddr).Does([&](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r5), rex::Load32(b, uint32_t(c.r3)));
    c.r3 = translation;
  });
  std::vector<uint8_t> payload;
  uint32_t word = 0, port = 0;
  // The address, port and payload are copied out during the call, because the request's bytes are
  // freed before the handler returns and could not be read afterwards.
  auto& connect = FakeAt(addr::kMessagingConnect).Does([&](PPCContext& c, uint8_t* b) {
    word = rex::Load32(b, uint32_t(c.r4));
    port = rex::Load16(b, uint32_t(c.r4) + 4);
    for (uint32_t i = 0; i < uint32_t(c.r6); ++i) payload.push_back(rex::Load8(b, uint32_t(c.r5) + i));
    c.r3 = 0;
  });
  // The local join fails: no host entry, the last error.
  add.Returns(5);
  EXPECT_EQ(Run(addr::kLobbyJoinHost, {L_}), 0x80150001u);
  // Only the local member is listed: the host entry is appended after the local join succeeds, so
  // a failure there leaves nothing to undo.
  EXPECT_EQ(W(L_, lobby::kListCount), 1u);
  EXPECT_EQ(translate.count(), 0u);
  add.Returns(0);
  // The translation's codes: a positive one in the system's facility, a failure word unchanged.
  const std::pair<uint32_t, uint32_t> codes[] = {{5, 0x80070005u}, {0x80004005u, 0x80004005u}};
  for (auto [code, result] : codes) {
    translation = code;
    EXPECT_EQ(Run(addr::kLobbyJoinHost, {L_}), result) << code;
  }
  EXPECT_EQ(W(L_, lobby::kListCount), 3u);  // each attempt appended a host entry
  EXPECT_EQ(connect.count(), 0u);
  EXPECT_EQ(rex::Load32(base(), uint32_t(add.calls().back().r6)), 1u);  // the private-slot flag
  EXPECT_EQ(talker.count(), 2u);  // only the local joins that succeeded

  translation = 0;
  const size_t live = heap_->live_blocks().size();
  events_.clear();
  EXPECT_EQ(Run(addr::kLobbyJoinHost, {L_}), 0u);
  ASSERT_EQ(connect.count(), 1u);
  EXPECT_EQ(word, 0xBBBB0002u);
  EXPECT_EQ(port, 1001u);
  // The payload: a member table (type 0, forward 0, flags 0) of one entry, the local member's.
  ASSERT_GT(payload.size(), 6u);
  EXPECT_EQ(payload[0], 0);
  EXPECT_EQ(payload[1], 0);
  // The entry just appended is the list's last, reached through the sentinel's previous link.
  // Entries of the failed attempts lie before it.
  const uint32_t host = rex::Load32(base(), L_ + lobby::kListSentinel + member_node::kPrev) + member_node::kMember;
  EXPECT_EQ(connect.calls()[0].r7, host);
  EXPECT_EQ(connect.calls()[0].r8, host + member::kPeerConnection);
  // Slot 5 is raised once, and only for a connect that succeeded.
  EXPECT_EQ(events_, (std::vector<uint32_t>{5}));
  EXPECT_EQ(heap_->live_blocks().size(), live);  // the request's bytes are freed
  // A failed connect raises nothing.
  connect.Does([](PPCContext& c, uint8_t*) { c.r3 = 0x80154000u; });
  events_.clear();
  EXPECT_EQ(Run(addr::kLobbyJoinHost, {L_}), 0x80154000u);
  EXPECT_TRUE(events_.empty());
}

TEST_F(JoinLeaveTest, AbandonCancelsReleasesAndDropsTheRemoteMembers) {
  auto& ready = FakeAt(services::addr::kIsUserReady).Returns(1);
  auto& online = FakeAt(services::addr::kActiveUserOnlineReady).Returns(1);
  FakeAt(services::addr::kActiveUserIndex).Returns(0);
  auto& cancel = FakeAt(guest::kCancelAsyncRequest).Returns(0);
  // Writes 240 into the timer so that the order shows. The rows with a session expect 120, which
  // means the handler writes the timer after the drop; the other way round 240 would remain.
  auto& drop = FakeAt(addr::kLobbyDropRemoteMembers).Does([this](PPCContext& c, uint8_t*) {
    SetW(uint32_t(c.r3), lobby::kTimer, 240);
    c.r3 = 0;
  });
  struct Case {
    const char* name;
    uint64_t ready, online;
    uint8_t quiet;
    uint32_t status, handle;
    uint32_t leave_event, cancels, drops, timer;
  };
  // The quiet flag hides the leave only when the user is ready and online, as the first two rows
  // show by raising the event despite it. Status 997 alone decides the cancel. Handle 0xFFFFFFFF
  // means no session, so nothing is dropped and the timer keeps its 50.
  const Case cases[] = {
      {"user gone: the leave is shown", 0, 1, 1, 997, 0x1234, 1, 1, 1, 120},
      {"offline user: the leave is shown", 1, 0, 1, 0, 0xFFFFFFFFu, 1, 0, 0, 50},
      {"quiet leave", 1, 1, 1, 0, 0x1234, 0, 0, 1, 120},
      {"confirmed leave", 2, 0, 0, 997, 0xFFFFFFFFu, 1, 1, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t L = NewLobby();
    ready.Returns(c.ready);
    online.Returns(c.online);
    SetB(L, lobby::kQuietLeave, c.quiet);
    SetW(L, lobby::kRequestA, c.status);
    // A marker in the request block that a cancel has to clear; the check below runs only for rows
    // that cancel.
    SetW(L, lobby::kRequestA + 24, 0x77);
    SetW(L, lobby::kSessionHandle, c.handle);
    SetW(L, lobby::kProbeRunning, 1);
    SetW(L, lobby::kTimer, 50);
    const size_t cancels = cancel.count(), drops = drop.count(), releases = release_->count();
    events_.clear();
    EXPECT_EQ(Run(addr::kLobbyAbandonSession, {L}), 0u);
    // Only slot 0 is counted, so other events raised on the way do not matter here.
    EXPECT_EQ(std::count(events_.begin(), events_.end(), 0u), long(c.leave_event));
    EXPECT_EQ(cancel.count() - cancels, c.cancels);
    if (c.cancels) {
      EXPECT_EQ(W(L, lobby::kRequestA + 24), 0u);
    }
    EXPECT_EQ(drop.count() - drops, c.drops);
    EXPECT_EQ(W(L, lobby::kTimer), c.timer);
    // The probe is released in each row, with or without a session or a pending request.
    EXPECT_EQ(release_->count() - releases, 1u);
    EXPECT_EQ(W(L, lobby::kProbeRunning), 0u);
  }
}

TEST_F(JoinLeaveTest, FinishLeaveTearsDownThenWaitsForTheConfirmation) {
  // The faked step leaves the session handle alone, so the test itself writes 0xFFFFFFFF below to
  // move on to the confirmation.
  auto& step = FakeAt(addr::kLobbyTeardownStep).Returns(1);
  SetW(L_, lobby::kSessionHandle, 0x1234);
  SetW(L_, lobby::kStateWord, 19);
  EXPECT_EQ(Run(addr::kLobbyFinishLeave, {L_}), 0u);
  EXPECT_EQ(step.count(), 1u);
  EXPECT_EQ(B(L_, lobby::kClosing), 0);
  // No session left: the confirmation (slot 1) is asked each frame until it answers.
  SetW(L_, lobby::kSessionHandle, 0xFFFFFFFFu);
  // The notice and the error text are seeded to show when they are cleared: they must survive the
  // waiting calls and go only when the leave finishes.
  SetW(L_, lobby::kNoticeCode, 8);
  rex::Store16(base(), L_ + lobby::kErrorText, u'E');
  events_.clear();
  EXPECT_EQ(Run(addr::kLobbyFinishLeave, {L_}), 0u);
  EXPECT_EQ(events_, (std::vector<uint32_t>{1}));
  EXPECT_EQ(B(L_, lobby::kClosing), 0);
  EXPECT_EQ(W(L_, lobby::kNoticeCode), 8u);
  answers_[1] = 0x100;  // only the low byte counts
  EXPECT_EQ(Run(addr::kLobbyFinishLeave, {L_}), 0u);
  EXPECT_EQ(B(L_, lobby::kClosing), 0);
  answers_[1] = 1;
  events_.clear();
  EXPECT_EQ(Run(addr::kLobbyFinishLeave, {L_}), 0u);
  // Slot 2 follows slot 1 in the same call, once the answer is yes.
  EXPECT_EQ(events_, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(B(L_, lobby::kClosing), 1);
  EXPECT_EQ(W(L_, lobby::kNoticeCode), 0u);
  EXPECT_EQ(rex::Load16(base(), L_ + lobby::kErrorText), 0);
  // A quiet leave finishes in one call once no session remains.
  const uint32_t M = NewLobby();
  SetB(M, lobby::kQuietLeave, 1);
  // With no answer left, a question to slot 1 would keep the lobby open, so closing here shows
  // that a quiet leave does not ask.
  answers_.clear();
  events_.clear();
  EXPECT_EQ(Run(addr::kLobbyFinishLeave, {M}), 0u);
  EXPECT_EQ(events_, (std::vector<uint32_t>{2}));
  EXPECT_EQ(B(M, lobby::kClosing), 1);
  // The flag is used up by the leave it applied to.
  EXPECT_EQ(B(M, lobby::kQuietLeave), 0);
}

// Through the game's own event table: the shown leave closes the panels (it does not reach the
// lobby's destructor) and the leave finishes once they are idle.
TEST_F(JoinLeaveTest, ALeaveThroughTheGamesTableClosesThePanelsAndWaitsForThem) {
  FakeAt(services::addr::kIsUserReady).Returns(1);
  FakeAt(services::addr::kActiveUserOnlineReady).Returns(1);
  FakeAt(services::addr::kActiveUserIndex).Returns(0);
  FakeAt(guest::kCancelAsyncRequest).Returns(0);
  FakeAt(addr::kLobbyDropRemoteMembers).Returns(0);
  FakeAt(addr::kLobbyTeardownStep).Returns(1);
  auto& destroy = FakeAt(addr::kOnlineLobbyDelete);
  auto& close = FakeAt(addr::kLobbyCloseAll);
  bool idle = false;
  // Reads idle at each call, so the test can let the panels come to rest between two frames.
  FakeAt(shell::addr::kUiTransitionIsIdle).Does([&](PPCContext& c, uint8_t*) { c.r3 = idle; });
  const uint32_t L = NewLobby();
  // Replaces the fixture's event table with the game's, so the events reach the real handlers
  // instead of being recorded.
  rex::Store32(base(), L, addr::kOnlineLobbyVtable);
  // A quiet leave with a ready, online user would raise no event and the panels would not be
  // closed.
  SetB(L, lobby::kQuietLeave, 0);
  SetW(L, lobby::kSessionHandle, 0xFFFFFFFFu);
  EXPECT_EQ(Run(addr::kLobbyAbandonSession, {L}), 0u);
  ASSERT_EQ(close.count(), 1u);
  EXPECT_EQ(close.calls()[0].r3, L);
  EXPECT_EQ(destroy.count(), 0u);
  EXPECT_EQ(Run(addr::kLobbyFinishLeave, {L}), 0u);
  EXPECT_EQ(B(L, lobby::kClosing), 0) << "a panel still moves";
  idle = true;
  EXPECT_EQ(Run(addr::kLobbyFinishLeave, {L}), 0u);
  EXPECT_EQ(B(L, lobby::kClosing), 1);
}

TEST_F(JoinLeaveTest, UnwindLeavesEveryModeOnceTheSessionIsDeleted) {
  auto& step = FakeAt(addr::kLobbyTeardownStep).Returns(0);
  // Mode 2 is on top and mode 0 at the bottom.
  Stack({0, 4, 2});
  EXPECT_EQ(Run(addr::kLobbyUnwindModes, {L_}), 0u);
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{0, 4, 2}));  // the delete still runs
  step.Returns(1);
  EXPECT_EQ(Run(addr::kLobbyUnwindModes, {L_}), 0u);
  // Modes 2 and 4 are popped in one call and the unwinding stops at mode 0, which stays and keeps
  // the lobby open.
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{0}));
  EXPECT_EQ(B(L_, lobby::kClosing), 0);
  EXPECT_EQ(Run(addr::kLobbyUnwindModes, {L_}), 0u);  // mode 0 on top: nothing
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{0}));
  EXPECT_EQ(B(L_, lobby::kClosing), 0);
  // No mode 0 lies beneath, so the unwinding empties the stack, and the empty stack is what closes
  // the lobby.
  Stack({3, 6});
  EXPECT_EQ(Run(addr::kLobbyUnwindModes, {L_}), 0u);
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(B(L_, lobby::kClosing), 1);
}

}  // namespace
}  // namespace game::online::testing
