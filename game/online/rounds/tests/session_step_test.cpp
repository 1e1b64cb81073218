// The session step over fakes of its collaborators: per-state tables of what each state does with
// its conditions (the requests it starts, the messages it sends, the events and channels it raises,
// where the state word goes), the leave request, the census's pruning and the score write's
// completion with a failure.
#include <cstring>
#include <deque>

#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/imports.h"
#include "rounds_test.h"

namespace game::online::testing {
namespace {

// The HRESULT E_FAIL, which the step returns for a state it does not handle and for a round set-up
// it cannot complete.
constexpr uint32_t kFail = 0x80004005u;
// Single flag bytes that sit side by side in the lobby's room bytes; the tests set them to play
// the part of whatever raises them.
constexpr uint32_t kAnnounced = lobby::kRoomBytes + 1, kRoundOver = lobby::kRoomBytes + 2, kReady = lobby::kRoomBytes + 3,
                   kLeave = lobby::kRoomBytes + 4, kAbort = lobby::kRoomBytes + 5;

// A message as the step handed it to a send function. A fixed 200 bytes are copied from the
// message's start whatever its real length, so indexes into bytes are message offsets, and
// multi-byte fields are read big-endian.
struct Sent {
  uint8_t type, forward;
  uint32_t connection;  // 0: to the members
  std::vector<uint8_t> bytes;
};

// Runs the real session step on a constructed lobby whose collaborators are fakes. Table slots
// land in events_, calls in calls_, messages in sent_ and broadcasts in channels_, so a test sets
// the state word and conditions, takes one step and compares the logs and the lobby's fields.
class SessionStepTest : public RoundsTest {
 protected:
  void SetUp() override {
    RoundsTest::SetUp();
    Call(addr::kOnlineSessionConstruct, {L});
    // Comes after the construct call, so the events go to the recording fakes whatever table
    // pointer that call left in the lobby.
    rex::Store32(base(), L + lobby::kVtable, table_);
    SetW(lobby::kSessionHandle, 1);
    SetW(lobby::kSelectedEntry, 0xFFFFFFFFu);
    // The switch is logged and nothing else happens, so after a "switch 7" the state word still
    // shows what the step itself left there.
    FakeAt(addr::kSessionModeSwitch).Does([this](PPCContext& c, uint8_t*) { calls_.push_back("switch " + std::to_string(c.r4)); });
    for (auto [fn, name] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {addr::kLobbyResetRequests, "reset"}, {addr::kLobbySearchSessions, "search"},
             {addr::kLobbySearchStep, "search step"}, {addr::kLobbyRegisterSession, "register"},
             {addr::kLobbyBeginRound, "begin"}, {addr::kLobbyEndRound, "end"},
             {addr::kLobbyRankAfterRound, "rank"}, {addr::kLobbyAnnounceLocalMember, "announce"},
             {addr::kLobbyHostRegather, "regather"}, {guest::kNetXNetQosRelease, "release"},
             {input::addr::kUiSoundConfirm, "sound"}}) {
      // The init capture gives each fake its own copy of the name. The fake answers 0 unless
      // results_ holds another value under that name.
      FakeAt(fn).Does([this, name = std::string(name)](PPCContext& c, uint8_t*) {
        calls_.push_back(name);
        c.r3 = results_.count(name) ? results_[name] : 0;
      });
    }
    // The fake does not touch the member list, so a drop in the list count after "remove" is the
    // step's own work. members_ keeps the address of a removed member.
    FakeAt(addr::kLobbySessionRemoveRemote).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("remove " + std::to_string(rex::Load32(b, uint32_t(c.r4) + member::kKey)));
      c.r3 = 0;
    });
    FakeAt(addr::kLobbyWriteScore).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("write " + std::to_string(rex::Load32(b, uint32_t(c.r4))));
      // r4 points at the key inside the member, so taking off the key's offset gives the member's
      // start. The three stores leave what a started write leaves: this member finished, a score
      // pending and request D at 997, which the step treats as still running.
      rex::Store8(b, uint32_t(c.r4) - member::kKey + member::kFinishedByte, 1);
      rex::Store8(b, L + lobby::kScorePending, 1);
      rex::Store32(b, L + lobby::kRequestD, 997);
      c.r3 = 0;
    });
    FakeAt(addr::kMessagingCloseConnection).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("close " + std::to_string(c.r4));
      c.r3 = 0;
    });
    // The slot order: the keys of the list in list order.
    FakeAt(addr::kLobbySlotListOrder).Does([this](PPCContext&, uint8_t* b) {
      uint32_t k = 0;
      // Writes one key for each added member and leaves the later slots as they were.
      for (uint32_t m : members_) rex::Store32(b, L + lobby::kMemberKeys + 4 * k++, rex::Load32(b, m + member::kKey));
    });
    auto send = [this](uint32_t message, uint32_t connection) {
      Sent s{rex::Load8(base(), message + 4), rex::Load8(base(), message + 5), connection, std::vector<uint8_t>(200)};
      rex::CopyFromGuest(base(), message, s.bytes.data(), s.bytes.size());
      sent_.push_back(s);
    };
    // Connection 0 in the log marks a message to the members, while the single-connection fake
    // below records the connection it was given.
    FakeAt(addr::kLobbySendToMembers).Does([this, send](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r4), 0x7FFFFFFEu);
      EXPECT_EQ(uint32_t(c.r6), 1u);
      send(uint32_t(c.r5), 0);
      c.r3 = send_result_;
    });
    FakeAt(addr::kLobbySendToConnection).Does([this, send](PPCContext& c, uint8_t*) {
      send(uint32_t(c.r6), uint32_t(c.r5));
      c.r3 = send_result_;
    });
    FakeAt(shell::addr::kBroadcastSend).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t ch = uint32_t(c.r3);
      // Channel 10 passes a pointer to a byte, which is read at once; for the other channels the
      // argument itself is logged, so a pointer shows up as an address.
      channels_.push_back({ch, ch == 10 ? rex::Load8(b, uint32_t(c.r4)) : uint32_t(c.r4)});
    });
    FakeAt(guest::kOverlappedExtendedError).Does([this](PPCContext& c, uint8_t*) {
      // Outcomes are keyed by the guest address of the request, such as L + lobby::kRequestD, and
      // a request without an entry counts as succeeded.
      c.r3 = outcome_.count(uint32_t(c.r3)) ? outcome_[uint32_t(c.r3)] : 0;
    });
    FakeAt(guest::kNetXNetQosListen).Returns(0);
    FakeAt(addr::kTransportPump).Returns(0);
    FakeAt(text_draw::addr::kRandomStreamNext).Does([this](PPCContext& c, uint8_t*) { c.r3 = random_; });
  }
  uint32_t AddMember(uint32_t key, uint32_t connection = 0) {
    const uint32_t rec = Alloc(member::kSize, 16);
    rex::Store32(base(), rec + member::kKey, key);
    rex::Store32(base(), rec + member::kLocalUser, 0xFFFFFFFFu);
    rex::Store32(base(), rec + member::kPeerConnection, connection);
    Call(addr::kMemberListPushBack, {L + lobby::kPool, rec});
    // The new node is the one before the sentinel. The returned address is the member inside that
    // node, not rec, so later writes through it reach the member the step walks over.
    const uint32_t m = rex::Load32(base(), L + lobby::kListSentinel + member_node::kPrev) + member_node::kMember;
    members_.push_back(m);
    return m;
  }
  void SetMB(uint32_t m, uint32_t off, uint8_t v) { rex::Store8(base(), m + off, v); }
  uint8_t MB(uint32_t m, uint32_t off) const { return rex::Load8(base(), m + off); }
  // Members with keys 1..n, the first local; listed in slot order when `listed`.
  void Room(uint32_t n, bool listed) {
    // The first member has connection 0 and the others 100 plus their key, so "close 102" in a log
    // means the member with key 2.
    for (uint32_t k = 1; k <= n; ++k) AddMember(k, k == 1 ? 0 : 100 + k);
    // For n = 2 and listed, the eight slots hold 1, 2 and then 0xFFFFFFFF, the mark of an empty
    // slot. Unlisted, all eight are empty.
    for (uint32_t k = 0; k < 8; ++k) SetW(lobby::kMemberKeys + 4 * k, listed && k < n ? k + 1 : 0xFFFFFFFFu);
    if (listed) SetW(lobby::kExpectedMembers, n);
    SetW(lobby::kJoinedPlayers, n);
  }
  int32_t StepIn(int32_t state) {
    SetW(lobby::kStateWord, uint32_t(state));
    return Step();
  }
  // The logs are emptied first, so a test sees one step at a time. Lobby fields such as the timer,
  // the flags and the state word carry over from step to step.
  int32_t Step() {
    events_.clear(), calls_.clear(), sent_.clear(), channels_.clear();
    return Ask(addr::kLobbySessionStep, {L});
  }
  int32_t State() const { return int32_t(W(lobby::kStateWord)); }
  // The events of the state work (after the frame's 28 and 29).
  std::vector<uint32_t> StateEvents() const {
    std::vector<uint32_t> e = events_;
    // Drops the pair only when it leads the log, so a step that ended before the frame events
    // shows up unchanged.
    if (e.size() >= 2 && e[0] == 28 && e[1] == 29) e.erase(e.begin(), e.begin() + 2);
    return e;
  }

  std::vector<uint32_t> members_;
  std::vector<std::string> calls_;
  std::map<std::string, uint32_t> results_;
  std::map<uint32_t, uint32_t> outcome_;
  std::vector<Sent> sent_;
  std::vector<std::pair<uint32_t, uint32_t>> channels_;
  uint32_t send_result_ = 0, random_ = 0;
};

using V = std::vector<uint32_t>;
using S = std::vector<std::string>;

TEST_F(SessionStepTest, StatesOutsideTheMachineFailAfterTheFrameEvents) {
  Room(2, true);
  // States on both sides of the handled range, a negative one included; the failure must leave the
  // state word as it was.
  for (int32_t state : {0, 1, 2, 19, 20, -1, 99}) {
    EXPECT_EQ(uint32_t(StepIn(state)), kFail) << state;
    EXPECT_EQ(State(), state);
    EXPECT_EQ(events_, (V{28, 29}));
  }
  // Outside state 10 the in-play buffer's bytes are cleared every frame.
  SetB(lobby::kInPlayPending, 1);
  SetB(lobby::kInPlaySent, 1);
  StepIn(19);
  // The bytes are added as ints, so the sum is 0 only when both are cleared.
  EXPECT_EQ(B(lobby::kInPlayPending) + B(lobby::kInPlaySent), 0);
}

TEST_F(SessionStepTest, LeaveRequestWaitsForPendingRequests) {
  Room(2, true);
  SetB(kLeave, 1);
  // Two ways to be busy: request A still running with no score pending, then request A done but a
  // score write pending on request D.
  for (auto [a, score] : {std::pair{997u, 0}, std::pair{0u, 1}}) {
    SetW(lobby::kRequestA, a);
    SetB(lobby::kScorePending, uint8_t(score));
    rex::Store32(base(), L + lobby::kRequestD, 997);
    EXPECT_EQ(StepIn(19), 0) << "no state work, not even the failure of an unknown state";
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(B(lobby::kQuietLeave), 0);
  }
  // Request D still holds 997 here, yet the leave goes ahead: that request counts only while a
  // score is pending.
  SetB(lobby::kScorePending, 0);
  EXPECT_EQ(StepIn(5), 0);
  EXPECT_EQ(calls_, S{"switch 7"});
  EXPECT_EQ(B(lobby::kQuietLeave), 1);
  EXPECT_EQ(State(), 5);
}

TEST_F(SessionStepTest, CreatedSessionOpensTheRoom) {
  // Slot 21 supplies the countdown for the opened room, which the loop checks below.
  answers_[21] = 3600;
  // A host that has stopped searching opens the room alone, while a guest needs a second player or
  // leaves with notice 1. Events 8 and 20 appear in the host's rows, and 6 and 9 drop out in play
  // mode.
  struct Case {
    bool host, keep, play;
    uint32_t joined;
    int32_t state;
    V events;
    S calls;
    uint32_t notice;
  } cases[] = {
      {true, false, false, 1, 4, {8, 6, 9, 20, 21}, {"reset"}, 0},
      {true, false, true, 1, 4, {8, 20, 21}, {"reset"}, 0},
      {false, false, false, 2, 4, {21, 6, 9}, {}, 0},
      {false, false, true, 3, 4, {21}, {}, 0},
      {false, false, false, 1, 3, {}, {"switch 7"}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "host " << k.host << " play " << k.play << " joined " << k.joined);
    SetW(lobby::kHostFlag, k.host);
    SetB(lobby::kKeepSearching, k.keep);
    SetB(lobby::kPlayModeByte, k.play);
    SetW(lobby::kJoinedPlayers, k.joined);
    // Cleared for each row, so a countdown or notice left by the row before cannot satisfy the
    // checks.
    SetW(lobby::kCountdown, 0);
    SetW(lobby::kNoticeCode, 0);
    StepIn(3);
    EXPECT_EQ(State(), k.state);
    EXPECT_EQ(StateEvents(), k.events);
    EXPECT_EQ(calls_, k.calls);
    EXPECT_EQ(W(lobby::kNoticeCode), k.notice);
    if (k.state == 4) {
      EXPECT_EQ(W(lobby::kCountdown), 3600u);
    }
  }
}

TEST_F(SessionStepTest, LoneHostBrowsesAndChoosesAutomatically) {
  AddMember(1);
  SetW(lobby::kHostFlag, 1);
  SetB(lobby::kKeepSearching, 1);
  SetB(lobby::kQuickMatch, 1);
  // No selection, timer running: only the back check.
  SetW(lobby::kTimer, 5);
  StepIn(3);
  EXPECT_EQ(StateEvents(), V{19});
  EXPECT_TRUE(calls_.empty());
  // Timer out: a new search with entry 0 selected.
  SetW(lobby::kTimer, 0);
  StepIn(3);
  EXPECT_EQ(W(lobby::kSelectedEntry), 0u);
  EXPECT_EQ(calls_, (S{"reset", "search"}));
  // Three entries, all unreachable: retry.
  for (int i = 0; i < 3; ++i) Entry(lobby::kOnlineSessions);
  // Three entries minus three unreachable leaves nothing to draw from, so the selection is dropped
  // and the timer restarts at 1800 for the next search.
  SetW(lobby::kQosUnreachable, 3);
  StepIn(3);
  EXPECT_EQ(calls_, S{"reset"});
  EXPECT_EQ(W(lobby::kSelectedEntry), 0xFFFFFFFFu);
  EXPECT_EQ(W(lobby::kTimer), 1800u);
  EXPECT_EQ(State(), 3);
  // Four entries, one unreachable: the draw modulo three.
  Entry(lobby::kOnlineSessions);
  SetW(lobby::kQosUnreachable, 1);
  SetW(lobby::kSelectedEntry, 0);
  // Four entries minus one unreachable leaves three candidates, and 5 % 3 = 2 becomes the selected
  // entry.
  random_ = 5;
  StepIn(3);
  EXPECT_EQ(W(lobby::kSelectedEntry), 2u);
  EXPECT_EQ(StateEvents(), (V{8, 10}));
  EXPECT_EQ(calls_, S{"switch 7"});
  // A join request from the system ends the browsing.
  FakeAt(services::addr::kJoinRequestPendingFor).Returns(1);
  StepIn(3);
  EXPECT_EQ(StateEvents(), V{3});
  EXPECT_EQ(calls_, (S{"reset", "switch 7"}));
  // A remote member in the list: the room opens.
  FakeAt(services::addr::kJoinRequestPendingFor).Returns(0);
  AddMember(2, 55);
  StepIn(3);
  EXPECT_EQ(State(), 4);
}

TEST_F(SessionStepTest, HostStartsTheRoundSetUp) {
  SetW(lobby::kHostFlag, 1);
  AddMember(7);
  // The joined count says two while the list holds one member, which is the mismatch the first
  // step must fail on.
  SetW(lobby::kJoinedPlayers, 2);
  answers_[22] = 1;
  // A single member in the list: the start fails with the expected members already set.
  EXPECT_EQ(uint32_t(StepIn(4)), kFail);
  EXPECT_EQ(State(), 4);
  EXPECT_EQ(W(lobby::kExpectedMembers), 2u);
  EXPECT_TRUE(sent_.empty());
  // The failed start left the state at 4, so with a second member the same start can simply run
  // again.
  AddMember(9, 42);
  answers_[22] = 0;
  StepIn(4);
  EXPECT_EQ(State(), 4) << "the host waits while slot 22 answers 0";
  // Any non-zero answer lets the host go on, not just 1.
  answers_[22] = 5;
  EXPECT_EQ(StepIn(4), 0);
  EXPECT_EQ(State(), 5);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].type, 3);
  EXPECT_EQ(sent_[0].forward, 0);
  // The slot message has its count at byte 12 and the keys from byte 16 on, four bytes each, in
  // list order.
  EXPECT_EQ(sent_[0].bytes[12], 2);
  EXPECT_EQ(rex::LoadBE32(&sent_[0].bytes[16]), 7u);
  EXPECT_EQ(rex::LoadBE32(&sent_[0].bytes[20]), 9u);
  // The host does not wait for its own message; it marks itself as having the keys while sending
  // them.
  EXPECT_EQ(MB(members_[0], member::kKeysByte), 1);
  EXPECT_EQ(W(lobby::kCountdown), 1800u);
  EXPECT_EQ(W(lobby::kTimer), 600u);
  // Members still marked from the last round: wait for the timer, then leave with notice 3.
  SetMB(members_[1], member::kReadyByte, 1);
  // With a member still marked, a running timer means waiting in state 4. The same step with the
  // timer at 0 gives up.
  SetW(lobby::kTimer, 1);
  StepIn(4);
  EXPECT_EQ(State(), 4);
  EXPECT_TRUE(calls_.empty());
  SetW(lobby::kTimer, 0);
  StepIn(4);
  EXPECT_EQ(calls_, S{"switch 7"});
  EXPECT_EQ(W(lobby::kNoticeCode), 3u);
}

TEST_F(SessionStepTest, SlotListOutSendsTheNonceOnlyFromTheHostInPlayMode) {
  Room(2, true);
  // Both members hold the keys and are announced, so the host and play flags alone decide each
  // row.
  SetMB(members_[0], member::kKeysByte, 1);
  SetMB(members_[1], member::kKeysByte, 1);
  SetMB(members_[0], member::kAnnouncedByte, 1);
  SetMB(members_[1], member::kAnnouncedByte, 1);
  SetB(kAnnounced, 1);
  rex::Store64(base(), L + lobby::kNonce, 0x0102030405060708ull);
  SetW(lobby::kTimer, 50);
  struct Case {
    bool host, play;
    int32_t state;
    size_t sent;
  } cases[] = {{false, true, 5, 0}, {false, false, 5, 0}, {true, false, 8, 0}, {true, true, 6, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "host " << k.host << " play " << k.play);
    SetW(lobby::kHostFlag, k.host);
    SetB(lobby::kPlayModeByte, k.play);
    StepIn(5);
    EXPECT_EQ(State(), k.state);
    ASSERT_EQ(sent_.size(), k.sent);
    if (k.sent) {
      EXPECT_EQ(sent_[0].type, 8);
      EXPECT_EQ(sent_[0].forward, 255);
      EXPECT_EQ(rex::LoadBE64(&sent_[0].bytes[12]), 0x0102030405060708ull);
    }
    // Moving on restarts the timer at 600, well above the 50 set before the loop.
    if (k.state != 5) {
      EXPECT_EQ(W(lobby::kTimer), 600u);
    }
  }
  // One listed member not announced: the host waits.
  SetMB(members_[1], member::kAnnouncedByte, 0);
  StepIn(5);
  EXPECT_EQ(State(), 5);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(SessionStepTest, RoundSetUpNeedsAMemberForEverySlotKey) {
  SetW(lobby::kHostFlag, 1);
  // Two members under key 1 count as two listed members, but slot 2's key 3 names no member.
  AddMember(1);
  AddMember(1, 55);
  for (uint32_t m : members_) SetMB(m, member::kAnnouncedByte, 1);
  SetW(lobby::kMemberKeys + 0, 1);
  SetW(lobby::kMemberKeys + 4, 3);
  // Matches the two listed members, so the count check passes and the failure comes from looking
  // up key 3.
  SetW(lobby::kExpectedMembers, 2);
  SetW(lobby::kTimer, 10);
  EXPECT_EQ(uint32_t(StepIn(8)), kFail);
  EXPECT_EQ(State(), 8);
  EXPECT_TRUE(sent_.empty());
  // Slot 26 is asked for the round record before the slots are filled in, so the event is raised
  // even though the set-up then fails and sends nothing.
  EXPECT_EQ(StateEvents(), V{26});
  // A missing listed member or a run-out timer regathers without play mode, leaves with it.
  SetW(lobby::kTimer, 0);
  StepIn(8);
  EXPECT_EQ(calls_, S{"regather"});
  // The timer is still 0, so play mode is the one difference between regathering and leaving.
  SetB(lobby::kPlayModeByte, 1);
  StepIn(8);
  EXPECT_EQ(calls_, S{"switch 7"});
  EXPECT_EQ(W(lobby::kNoticeCode), 3u);
}

TEST_F(SessionStepTest, RoundStartCarriesTheRecordAndTheSlots) {
  SetW(lobby::kHostFlag, 1);
  Room(2, true);
  for (uint32_t m : members_) {
    SetMB(m, member::kAnnouncedByte, 1);
    // Gives each member its own 64-bit figure, 0xAA01 and 0xAA02, so a mix-up of the slots would
    // show in the message.
    rex::Store64(base(), m + member::kProgress + 8, 0xAA00 + rex::Load32(base(), m + member::kKey));
  }
  SetW(lobby::kTimer, 10);
  // Replaces the fixture's fake for slot 26, so it has to log the event itself. The word it writes
  // at record offset 4 must turn up in the message, which proves the message is built after the
  // slot has run.
  FakeAt(kEventHandlers + 4 * 26).Does([this](PPCContext& c, uint8_t* b) {
    events_.push_back(26);
    EXPECT_EQ(uint32_t(c.r4), L + lobby::kRoundRecord);
    rex::Store32(b, uint32_t(c.r4) + 4, 0xC0FFEE);
  });
  EXPECT_EQ(StepIn(8), 0);
  EXPECT_EQ(State(), 9);
  EXPECT_EQ(StateEvents(), (V{26, 3}));
  ASSERT_EQ(sent_.size(), 1u);
  const auto& m = sent_[0].bytes;
  EXPECT_EQ(sent_[0].type, 10);
  EXPECT_EQ(rex::LoadBE32(&m[16]), 0xC0FFEEu);
  EXPECT_EQ(m[36], 2);
  // The slots start at byte 40 and take 20 bytes each: keys at 40 and 60, the 64-bit figures at 44
  // and 64.
  EXPECT_EQ(rex::LoadBE32(&m[40]), 1u);
  EXPECT_EQ(rex::LoadBE64(&m[44]), 0xAA01u);
  EXPECT_EQ(rex::LoadBE32(&m[60]), 2u);
  EXPECT_EQ(rex::LoadBE64(&m[64]), 0xAA02u);
  // The round begins when slot 4 says so: scores cleared, trailing words set, channel 3.
  answers_[4] = 1;
  // A score from an earlier round, there to show that the start clears it.
  rex::Store32(base(), members_[1] + member::kScore, 77);
  StepIn(9);
  EXPECT_EQ(calls_, S{"begin"});
  EXPECT_EQ(rex::Load32(base(), members_[1] + member::kScore), 0u);
  EXPECT_EQ(rex::Load32(base(), members_[1] + member::kTrailing), 1u);
  EXPECT_EQ(channels_, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 0}}));
}

TEST_F(SessionStepTest, BrokenRoundAndUnlistedMemberRemoval) {
  Room(2, true);
  // Connection 0 sends key 9 down the direct removal path; the listed member with connection 102
  // takes the other path below.
  const uint32_t stranger = AddMember(9);  // not in the slot list, no connection
  SetMB(stranger, member::kInPlayByte, 1);
  SetB(kRoundOver, 1);
  SetW(lobby::kTimer, 0);
  StepIn(10);
  EXPECT_EQ(calls_, S{"remove 9"});
  EXPECT_EQ(channels_, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 0}}));
  EXPECT_EQ(W(lobby::kListCount), 2u);
  EXPECT_EQ(State(), 13);
  EXPECT_EQ(W(lobby::kTimer), 240u);
  // The removal lowers the listed count too (as the census does for every removal), which leaves
  // fewer than two listed: notice 5 rather than 4.
  EXPECT_EQ(W(lobby::kNoticeCode), 5u);
  EXPECT_EQ(MB(members_[1], member::kInPlayByte), 1) << "every member after the first in play";
  // A listed member whose connection is open is closed instead, and stays.
  SetMB(members_[1], member::kFinishedByte, 1);
  // Closing a connection does not take the member off the list, so the count stays at 2 while its
  // in-play byte is cleared.
  StepIn(13);
  EXPECT_EQ(calls_.front(), "close 102");
  EXPECT_EQ(MB(members_[1], member::kInPlayByte), 0);
  EXPECT_EQ(W(lobby::kListCount), 2u);
}

TEST_F(SessionStepTest, FewerThanTwoListedEndsTheRoundWithNotice5) {
  Room(2, true);
  // Emptying the second slot leaves one listed member. Both are still in the member list and the
  // timer has time left, so the listed count alone ends the round.
  SetW(lobby::kMemberKeys + 4, 0xFFFFFFFFu);
  SetW(lobby::kExpectedMembers, 1);
  SetW(lobby::kTimer, 30);
  StepIn(10);
  EXPECT_EQ(State(), 13);
  EXPECT_EQ(W(lobby::kNoticeCode), 5u);
  EXPECT_EQ(B(kRoundOver), 1);
}

TEST_F(SessionStepTest, ScoresOnTheOwnTransportAndWithoutPlayMode) {
  Room(3, true);
  SetB(lobby::kOwnTransport, 1);
  // One member is finished per frame in list order, so three members take three frames, and the
  // fourth step finds none left and ends the round.
  for (int frame = 0; frame < 3; ++frame) {
    StepIn(11);
    EXPECT_TRUE(calls_.empty()) << "no score request on the own transport";
    EXPECT_EQ(MB(members_[frame], member::kFinishedByte), 1);
  }
  StepIn(11);
  EXPECT_EQ(calls_, S{"end"});
  EXPECT_EQ(State(), 15);
  // Without play mode only the local member's score is written.
  for (uint32_t m : members_) SetMB(m, member::kFinishedByte, 0);
  SetB(lobby::kOwnTransport, 0);
  StepIn(11);
  EXPECT_EQ(calls_, S{"write 1"});
  EXPECT_EQ(State(), 12);
}

TEST_F(SessionStepTest, AFailedScoreWriteGoesOn) {
  Room(2, true);
  SetB(lobby::kPlayModeByte, 1);
  // Writes the first member's score. The fake leaves the request at 997, which holds state 12 in
  // the next step.
  StepIn(11);
  ASSERT_EQ(calls_, S{"write 1"});
  ASSERT_EQ(State(), 12);
  StepIn(12);
  EXPECT_EQ(State(), 12) << "waits while the write runs";
  // The failure comes first, for member 1, and the step goes on to write member 2. The second pass
  // completes that write with success, and with nobody left the round ends.
  for (uint32_t outcome : {0x8007139Fu, 0u}) {
    SCOPED_TRACE(outcome);
    outcome_[L + lobby::kRequestD] = outcome;
    // Any value other than 997 would not hold the step; the error itself comes from outcome_, not
    // from this word.
    SetW(lobby::kRequestD, 0);
    // Empties the log so that the check below sees this pass alone.
    ClearLog();
    StepIn(12);
    EXPECT_EQ(State(), 11);
    EXPECT_EQ(B(lobby::kScorePending), 0);
    EXPECT_EQ(Logged("lobby: a score write failed (state 12); going on with the next member"), outcome != 0);
    StepIn(11);
    if (outcome != 0) {
      EXPECT_EQ(calls_, S{"write 2"});
      EXPECT_EQ(State(), 12);
    } else {
      EXPECT_EQ(calls_, S{"end"});
      EXPECT_EQ(State(), 15);
    }
  }
  // After a broken round: channel 11 with the round result, then back to 13 with 240.
  SetW(lobby::kRoundResult, 3);
  StepIn(14);
  // The channel is handed the address of the round result, and the step leaves that word at all
  // ones.
  EXPECT_EQ(channels_, (std::vector<std::pair<uint32_t, uint32_t>>{{11, L + lobby::kRoundResult}}));
  EXPECT_EQ(W(lobby::kRoundResult), 0xFFFFFFFFu);
  EXPECT_EQ(State(), 13);
  EXPECT_EQ(W(lobby::kTimer), 240u);
}

TEST_F(SessionStepTest, EndOfRoundReopensOrStops) {
  Room(2, true);
  SetW(lobby::kHostFlag, 1);
  SetB(lobby::kRoundEnded, 1);
  // The ended flag is set, but a request still at 997 keeps the step in state 15.
  SetW(lobby::kRequestA, 997);
  StepIn(15);
  EXPECT_EQ(State(), 15);
  SetW(lobby::kRequestA, 0);
  StepIn(15);
  EXPECT_EQ(calls_, S{"rank"});
  EXPECT_EQ(channels_, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 0}}));
  EXPECT_EQ(State(), 18);
  EXPECT_EQ(W(lobby::kListenFlag), 1u);
  // The flag is used up by the step that acts on it.
  EXPECT_EQ(B(lobby::kRoundEnded), 0);
  // A failed end returns its code.
  outcome_[L + lobby::kRequestA] = 0x80070057u;
  EXPECT_EQ(uint32_t(StepIn(16)), 0x80070057u);
  EXPECT_EQ(State(), 16);
  // Without this the failure would be returned again before the abort could be seen.
  outcome_.clear();
  // Aborted: state 17, then the fixed text, notice 8 and mode 1.
  SetB(kAbort, 1);
  // The abort takes two steps: this one moves to 17, and the next sets the text and notice and
  // switches the mode.
  StepIn(16);
  EXPECT_EQ(State(), 17);
  StepIn(17);
  EXPECT_EQ(calls_, S{"switch 1"});
  EXPECT_EQ(W(lobby::kNoticeCode), 8u);
  EXPECT_FALSE(rex::LoadWString(base(), L + lobby::kErrorText, 256).empty());
  // The room after the round regathers once everyone is ready.
  SetB(kAbort, 0);
  SetB(kReady, 1);
  // The room's ready flag alone is not enough while the members' own ready bytes are 0.
  StepIn(18);
  EXPECT_TRUE(calls_.empty());
  for (uint32_t m : members_) SetMB(m, member::kReadyByte, 1);
  StepIn(18);
  EXPECT_EQ(calls_, S{"regather"});
}

TEST_F(SessionStepTest, ModeUpdatePumpsTheOwnTransportFirst) {
  Room(2, true);
  SetB(lobby::kOwnTransport, 1);
  // The pump fails with the same value an unknown state returns, so the result cannot tell them
  // apart. The empty event log shows that the update stopped before the step ran.
  auto& pump = FakeAt(addr::kTransportPump).Returns(0x80004005u);
  SetW(lobby::kStateWord, 19);
  EXPECT_EQ(uint32_t(Ask(addr::kLobbySessionModeUpdate, {L})), 0x80004005u);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(pump.calls()[0].r3, L + lobby::kTransport);
  pump.Returns(0);
  // With the pump answering 0, the step runs: state 19 fails again, but this time after events 28
  // and 29.
  EXPECT_EQ(uint32_t(Ask(addr::kLobbySessionModeUpdate, {L})), kFail);
  EXPECT_EQ(events_, (V{28, 29}));
}

}  // namespace
}  // namespace game::online::testing
