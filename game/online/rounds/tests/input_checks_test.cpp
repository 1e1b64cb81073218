// The online screens' checks over scripted pads and system services: the room's polls as tables,
// the start poll's one-shot event, the browser cursor (clamp, wrap, unmeasured entries), the room's
// input and the people view's paths.
#include "guest/imports.h"
#include "rounds_test.h"

namespace game::online::testing {
namespace {

// The latch is the first of the room bytes. The start poll sets it when it posts its event, and
// the back-or-join query that heeds a start answers 0 while it is set, so the tests write it
// directly.
constexpr uint32_t kLatch = lobby::kRoomBytes + 0;
// The limit is the second settings byte and must be stored with SetB; a word write would run over
// the settings behind it.
constexpr uint32_t kMaxPlayers = lobby::kSettings + 1;

using InputChecksTest = RoundsTest;

TEST_F(InputChecksTest, BackAndJoinChecks) {
  struct Case {
    bool b, join, latch;
    int back, back_or_join, unless_starting;
  } cases[] = {
      {false, false, false, 0, 0, 0}, {true, false, false, 1, 1, 1}, {false, true, false, 0, 1, 1},
      {true, true, true, 1, 1, 0},    {false, true, true, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.b << k.join << k.latch);
    b_ = k.b, join_ = k.join;
    SetB(kLatch, k.latch);
    EXPECT_EQ(Ask(addr::kInputBackPressed, {}), k.back);
    EXPECT_EQ(Ask(addr::kInputBackOrJoinRequest, {}), k.back_or_join);
    // Of the three queries this one takes the lobby, because it reads the latch there. The row
    // {true, true, true} gives 1, 1 and then 0: a set latch hides both the button and the join
    // request from it.
    EXPECT_EQ(Ask(addr::kInputBackOrJoinUnlessStarting, {L}), k.unless_starting);
  }
}

// The start condition is tried before the back input. With 4 of 4 players and a countdown of 900 a
// pressed B still yields 1, while 2 of 4 with 5 left yields -1. One player does not start, even
// where n equals max in the {1, 1} row. The 0xFFFFFFFF row needs an unsigned at-least comparison
// with the maximum; a signed one would see -1 and answer 0.
TEST_F(InputChecksTest, RoomInputPollStartsOnlyWithTwoOrMore) {
  struct Case {
    uint32_t n;
    uint8_t max;
    uint32_t countdown;
    bool b, join;
    int expected;
  } cases[] = {
      {1, 1, 0, false, false, 0},  {1, 4, 0, true, false, -1}, {0, 0, 0, false, true, -1},
      {4, 4, 900, true, false, 1}, {2, 4, 0, true, false, 1},  {2, 4, 5, true, false, -1},
      {3, 4, 5, false, true, -1},  {3, 4, 5, false, false, 0}, {0xFFFFFFFFu, 8, 5, false, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << k.n << " countdown " << k.countdown);
    SetB(kMaxPlayers, k.max);
    SetW(lobby::kCountdown, k.countdown);
    b_ = k.b, join_ = k.join;
    EXPECT_EQ(Ask(addr::kRoomInputPoll, {L, k.n}), k.expected);
  }
}

TEST_F(InputChecksTest, RoomStartPollFiresTheCountdownEventOnce) {
  SetW(lobby::kCountdown, 50);
  EXPECT_EQ(Ask(addr::kRoomStartPoll, {L}), 0);
  held_ = 0x100;  // another button
  EXPECT_EQ(Ask(addr::kRoomStartPoll, {L}), 0);
  EXPECT_TRUE(events_.empty());
  held_ = 0x200;
  EXPECT_EQ(Ask(addr::kRoomStartPoll, {L}), 1);
  EXPECT_EQ(events_, std::vector<uint32_t>{16});
  // With the latch set the poll goes on answering 1, so a caller may keep asking after the start;
  // just the event is held back.
  SetW(lobby::kCountdown, 0);
  EXPECT_EQ(Ask(addr::kRoomStartPoll, {L}), 1);
  EXPECT_EQ(events_.size(), 1u) << "at most once until the latch is cleared";
  // Clearing the latch re-arms the poll. No button is held any more, so the second event can come
  // only from the countdown at 0.
  SetB(kLatch, 0);
  held_ = 0;
  EXPECT_EQ(Ask(addr::kRoomStartPoll, {L}), 1) << "a run-out countdown fires too";
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(InputChecksTest, CursorClampsWrapsAndRefusesUnmeasuredEntries) {
  for (int i = 0; i < 3; ++i) Entry(lobby::kOnlineSessions);
  // Up is tested first: 0x55000 holds the bits of both 0x11000 and 0x44000, and the first row goes
  // from 0 back to 2. The clamp compares signed values, since an unsigned one would turn
  // 0xFFFFFFFF into 2 instead of leaving it as no selection. From there, down gives -1 + 1 = 0.
  struct Case {
    uint32_t selected, held;
    bool a;
    uint32_t after;
    int expected;
  } cases[] = {
      {0, 0x55000, false, 2, -1},  // up (0x11000) wraps to the end
      {0, 0x44000, false, 1, -1},  // down
      {2, 0x44000, true, 0, 0},    // wraps to the start, A chooses
      {7, 0, true, 2, 2},          // clamped to the last entry before the input is read
      {1, 0, false, 1, -1},
      {0xFFFFFFFFu, 0, true, 0xFFFFFFFFu, -1},  // no selection: nothing chosen
      {0xFFFFFFFFu, 0x44000, true, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "selected " << int32_t(k.selected) << " held " << std::hex << k.held);
    SetW(lobby::kSelectedEntry, k.selected);
    held_ = k.held, a_ = k.a;
    EXPECT_EQ(Ask(addr::kSessionListCursorPoll, {L}), k.expected);
    EXPECT_EQ(W(lobby::kSelectedEntry), k.after);
  }
  // The list shrunk under the cursor: 7 with five entries becomes 4.
  for (int i = 0; i < 2; ++i) Entry(lobby::kOnlineSessions);
  // Three entries and two more make five, so the last index is 4. The clamped value is written
  // back even though no input arrives and nothing is chosen.
  SetW(lobby::kSelectedEntry, 7);
  held_ = 0, a_ = false;
  EXPECT_EQ(Ask(addr::kSessionListCursorPoll, {L}), -1);
  EXPECT_EQ(W(lobby::kSelectedEntry), 4u);
}

TEST_F(InputChecksTest, CursorWhileTheLookupRunsAndOnTheOwnTransport) {
  Entry(lobby::kOnlineSessions, 0);          // not measured yet
  Entry(lobby::kOnlineSessions, 1, 0xFFFF);  // measured, no answer
  Entry(lobby::kOnlineSessions, 1, 30);
  a_ = true;
  SetW(lobby::kQosRunning, 1);
  // While the lookup runs, A chooses an entry only if it is measured and has an answer, which
  // holds for index 2 alone.
  for (uint32_t i : {0u, 1u, 2u}) {
    SetW(lobby::kSelectedEntry, i);
    EXPECT_EQ(Ask(addr::kSessionListCursorPoll, {L}), i == 2 ? 2 : -1) << i;
  }
  SetW(lobby::kQosRunning, 0);
  for (uint32_t i : {0u, 1u, 2u}) {
    SetW(lobby::kSelectedEntry, i);
    EXPECT_EQ(Ask(addr::kSessionListCursorPoll, {L}), int(i)) << "every entry once the lookup is over";
  }
  // The own transport reads the local list, empty here.
  SetB(lobby::kOwnTransport, 1);
  // The selection is still 2 from the loop, so -1 shows that the three online entries are not
  // consulted.
  EXPECT_EQ(Ask(addr::kSessionListCursorPoll, {L}), -1);
  Entry(lobby::kLocalSessions, 0);
  // Index 3 over one entry clamps to 0, and A chooses it in the same call. The entry is
  // unmeasured, which does not matter with the lookup over.
  SetW(lobby::kSelectedEntry, 3);
  EXPECT_EQ(Ask(addr::kSessionListCursorPoll, {L}), 0);
}

// Back and join come before A here, the reverse of the room input poll. The joined count must be
// at least the expected one, so 5 against 2 starts, and the list must hold two: 2 of 2 with one
// listed member answers 0.
TEST_F(InputChecksTest, LobbyRoomInputNeedsEveryExpectedMemberAndTwoInTheList) {
  struct Case {
    bool b, join, a;
    uint32_t joined, expected, members;
    int result;
  } cases[] = {
      {true, false, true, 4, 4, 4, -1}, {false, true, true, 1, 4, 1, -1}, {false, false, true, 3, 4, 4, 0},
      {false, false, true, 2, 2, 1, 0}, {false, false, true, 2, 2, 2, 1}, {false, false, false, 2, 2, 2, 0},
      {false, false, true, 5, 2, 3, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.joined << "/" << k.expected << " members " << k.members);
    b_ = k.b, join_ = k.join, a_ = k.a;
    SetW(lobby::kJoinedPlayers, k.joined);
    SetW(lobby::kExpectedMembers, k.expected);
    SetW(lobby::kListCount, k.members);
    EXPECT_EQ(Ask(addr::kLobbyRoomInput, {L}), k.result);
  }
}

TEST_F(InputChecksTest, PeopleViewPaths) {
  auto& idle = FakeAt(services::addr::kSystemUiRequestIdle).Returns(1);
  auto& in_list = FakeAt(services::addr::kUserInMemberList).Returns(1);
  auto& count = FakeAt(services::addr::kActiveUserMemberCount).Returns(3);
  auto& sound = FakeAt(input::addr::kUiSoundConfirm);
  auto& friends = FakeAt(services::addr::kRequestFriendsUi).Returns(1);
  auto& view = FakeAt(addr::kLateBoundSystemView).Returns(0);
  SetW(lobby::kUserIndex, 2);
  const uint32_t E = L + lobby::kRequestE;

  // Play mode or the own transport: nothing at all.
  for (uint32_t off : {lobby::kPlayModeByte, lobby::kOwnTransport}) {
    // One byte is set at a time and then reset, so each has to block the view by itself.
    SetB(off, 1);
    Call(addr::kLobbyOpenPeopleView, {L});
    SetB(off, 0);
  }
  idle.Returns(0);
  Call(addr::kLobbyOpenPeopleView, {L});
  // The sum is 0 only if none of the three was called, so a blocked press makes no sound either.
  EXPECT_EQ(sound.count() + friends.count() + view.count(), 0u);
  idle.Returns(1);

  // A party of three: the system view with a cleared block E.
  rex::Store32(base(), E + request_block::kExtendedError, 0x77);
  Call(addr::kLobbyOpenPeopleView, {L});
  ASSERT_EQ(view.count(), 1u);
  EXPECT_EQ(view.calls()[0].r3, 2u);
  EXPECT_EQ(view.calls()[0].r4, E);
  EXPECT_EQ(rex::Load32(base(), E + request_block::kExtendedError), 0u);
  EXPECT_EQ(sound.count(), 1u);
  // While block E is pending a second press does nothing.
  rex::Store32(base(), E, 997);
  Call(addr::kLobbyOpenPeopleView, {L});
  EXPECT_EQ(view.count(), 1u);
  EXPECT_EQ(sound.count(), 1u);
  // Alone in the party, or in none: the friends view.
  for (auto setup : {+[](rex::testing::Fake& l, rex::testing::Fake& c) { l.Returns(1), c.Returns(1); },
                     +[](rex::testing::Fake& l, rex::testing::Fake& c) { l.Returns(0), c.Returns(3); }}) {
    // Block E still holds 997 here, so the pending check guards the system view and not the
    // friends view. In the second setup the count is 3, yet not being in the member list is enough
    // for the friends view.
    setup(in_list, count);
    Call(addr::kLobbyOpenPeopleView, {L});
  }
  EXPECT_EQ(friends.count(), 2u);
  EXPECT_EQ(sound.count(), 3u);
  EXPECT_EQ(view.count(), 1u);
}

TEST_F(InputChecksTest, SystemViewIsMissingAndTheTimeIsTheKernels) {
  EXPECT_EQ(Ask(addr::kLateBoundSystemView, {0, L + lobby::kRequestE}), 120);
  FakeAt(guest::kKeQuerySystemTime).Does([](PPCContext& c, uint8_t* b) { rex::Store64(b, uint32_t(c.r3), 0x01D0AABBCCDDEEFFull); });
  const uint32_t out = Alloc(8);
  // The time is stored through the second argument; the 0xDEAD in the first plays no part.
  Call(addr::kStoreSystemTime, {0xDEAD, out});
  EXPECT_EQ(rex::Load64(base(), out), 0x01D0AABBCCDDEEFFull);
}

}  // namespace
}  // namespace game::online::testing
