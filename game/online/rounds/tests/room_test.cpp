// The lobby room and the session browser over fakes: the per-frame tick (countdown held by the
// host, timer, voice table, talk indicators, rows), the voice table's renewal and its full table,
// the rows in attribute order with the selected row's buttons and the host's controls, the member
// state toggle's message, and the room's start, wait and leave decisions.
#include "game/assets/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/sound/addresses.h"
#include "rounds_test.h"

namespace game::online::testing {
namespace {

using Strings = std::vector<std::string>;
// The timer tick takes the address of the registry part, so it is called with L + kPart; the other
// lobby routines here get L itself.
constexpr uint32_t kPart = lobby::kRegistryPart;

// The lobby is real and its surroundings are faked: sounds, system views, registry, dialogs and
// the sending routine. A test lays out the lobby's words, sets the inputs, calls one routine and
// then compares the lobby's words with the fakes' call counts. The tables reuse one lobby over all
// their rows, so a row has to set whatever an earlier row may have changed.
class RoomTest : public RoundsTest {
 protected:
  void SetUp() override {
    RoundsTest::SetUp();
    Call(addr::kOnlineSessionConstruct, {L});
    FakeTransitions();
    move_ = &FakeAt(input::addr::kUiSoundMove);
    confirm_ = &FakeAt(input::addr::kUiSoundConfirm);
    cancel_ = &FakeAt(input::addr::kUiSoundCancel);
    card_ = &FakeAt(sv::kRequestGamerCardUi);
    // The faked answers read the fixture's fields at the time of the call, so a test changes them
    // by plain assignment.
    FakeAt(sv::kSystemUiRequestIdle).Does([this](PPCContext& c, uint8_t*) { c.r3 = ui_idle_; });
    people_ = &FakeAt(addr::kLobbyOpenPeopleView);
    FakeAt(tl::kRegistryContains).Does([this](PPCContext& c, uint8_t*) { c.r3 = registered_; });
    end_ = &FakeAt(tl::kRegistryRequestEnd);
    FakeAt(shell::addr::kResultTaskGetResult).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(result_); });
    pop_ = &FakeAt(sv::kJoinRequestPop);
    confirm_show_ = &FakeAt(addr::kLobbyConfirmShow);
    // A fixed time whose eight bytes all differ, so that the message test can recognise it byte by
    // byte. Like the real routine, the fake stores through the second argument.
    FakeAt(addr::kStoreSystemTime).Does([](PPCContext& c, uint8_t* b) { rex::Store64(b, uint32_t(c.r4), 0x0123456789ABCDEFull); });
    size_out_ = Alloc(4);
    // The message as it is handed to the sending routine.
    send_ = &FakeAt(addr::kLobbySendToMembers).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t message = uint32_t(c.r5);
      const uint8_t* m = rex::HostPtr(b, message);
      sent_.emplace_back(m, m + member_state_message::kSize);
      // Its size on the wire, through the message's own serialisation.
      PPCContext measure = c;
      // r1 is the guest stack pointer. Measuring runs guest code from inside a guest call, so it
      // gets a copy of the context with the stack 256 bytes lower; its frames stay off the
      // caller's, and the caller's registers stay as they are.
      measure.r1 = c.r1 - 256;
      rex::CallGuest(measure, b, addr::kNetMessageMeasure, {message, size_out_});
      wire_sizes_.push_back(rex::Load32(b, size_out_));
      c.r3 = 0;
    });
  }
  // A member entry with the given attribute word, appended to the list.
  uint32_t Member(uint32_t attribute, uint64_t player_id = 0) {
    const uint32_t rec = Alloc(member::kSize, 16);
    rex::Store32(base(), rec + member::kAttribute, attribute);
    rex::Store64(base(), rec + member::kPlayerId, player_id);
    Call(addr::kMemberListPushBack, {L + lobby::kPool, rec});
    // The node before the sentinel is the one just appended. The returned address lies inside that
    // node and not in rec, because the rows refer to members within the list.
    const uint32_t last = rex::Load32(base(), L + lobby::kListSentinel + member_node::kPrev);
    return last + member_node::kMember;
  }
  std::vector<uint32_t> Rows() const {
    // Reads only as many words as the row count says; words behind it would be leftovers.
    std::vector<uint32_t> rows;
    for (uint32_t i = 0; i < W(lobby::kRowCount); ++i) rows.push_back(W(lobby::kRowMembers + 4 * i));
    return rows;
  }
  // Signed, because -1 stands for no selected row.
  int32_t Selected() const { return int32_t(W(lobby::kSelectedRow)); }
  // An entry is a 64-bit talker identity, followed at offset 8 by a signed 32-bit count of the
  // frames it has left. An identity of 0 marks a free entry.
  uint32_t VoiceEntry(uint32_t i) const { return L + lobby::kVoiceTable + i * lobby::kVoiceEntrySize; }
  uint64_t Identity(uint32_t i) const { return rex::Load64(base(), VoiceEntry(i)); }
  int32_t VoiceValue(uint32_t i) const { return int32_t(rex::Load32(base(), VoiceEntry(i) + 8)); }

  rex::testing::Fake *move_ = nullptr, *confirm_ = nullptr, *cancel_ = nullptr, *card_ = nullptr, *people_ = nullptr,
                     *end_ = nullptr, *pop_ = nullptr, *confirm_show_ = nullptr, *send_ = nullptr;
  // The toggle test clears this vector but not wire_sizes_, so the indexes of the two drift apart
  // and the latest size is read from the back.
  std::vector<std::vector<uint8_t>> sent_;
  std::vector<uint32_t> wire_sizes_;
  uint32_t size_out_ = 0;
  // registered_ says whether the registry still holds the child view, that is, whether the view is
  // still up.
  bool ui_idle_ = true, registered_ = false;
  // The answer of a closed question: 0 for confirmed, 1 for declined. The rows without an answer
  // use -1.
  int32_t result_ = -1;
};

// The hold needs both state 4 and a non-zero toggle. The second and third row each lack one of
// them, and 50 becomes 49. The timer pays no attention to the hold: 7 becomes 6 in all three rows.
// Neither counter goes below 0.
TEST_F(RoomTest, TimerTickHoldsTheCountdownOnlyForTheHostInTheRoom) {
  struct Case {
    int32_t state;
    uint32_t toggle, countdown, timer, countdown_after, timer_after;
  } cases[] = {
      {4, 1, 50, 7, 50, 6},  // held
      {4, 0, 50, 7, 49, 6},
      {5, 1, 50, 7, 49, 6},  // held only in state 4
      {9, 1, 0, 0, 0, 0},    // both stop at 0
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    SetW(lobby::kStateWord, uint32_t(k.state));
    SetW(lobby::kStartToggle, k.toggle);
    SetW(lobby::kCountdown, k.countdown);
    SetW(lobby::kTimer, k.timer);
    Call(addr::kLobbyTimerTick, {L + kPart});
    EXPECT_EQ(W(lobby::kCountdown), k.countdown_after);
    EXPECT_EQ(W(lobby::kTimer), k.timer_after);
  }
}

TEST_F(RoomTest, TimerTickCountsTheVoiceTableDownHidesIndicatorsAndEmptiesTheRows) {
  auto& hide = FakeAt(assets::addr::kIdObjectVcall16);
  // Values at or below 0 end as 0 with the identity cleared. 0x80000000 is the trap: lowering it
  // blindly would wrap to 0x7FFFFFFF and keep that talker for a very long time. 3 and 2 go to 2
  // and 1 and keep their identity, while a 1 expires at once.
  const int32_t values[8] = {3, 1, 0, -5, int32_t(0x80000000u), 2, 0, 1};
  for (uint32_t i = 0; i < 8; ++i) {
    rex::Store64(base(), VoiceEntry(i), 0x1000 + i);
    rex::Store32(base(), VoiceEntry(i) + 8, uint32_t(values[i]));
  }
  // Indicator words of 0 are skipped. Slots 2 and 5 alone hold an object, so two hide calls are
  // expected, in table order.
  SetW(lobby::kTalkIndicators + 4 * 2, 0x72);
  SetW(lobby::kTalkIndicators + 4 * 5, 0x75);
  for (uint32_t i = 0; i < 8; ++i) SetW(lobby::kRowMembers + 4 * i, 0x100 + i);
  SetW(lobby::kRowCount, 8);
  SetW(lobby::kSelectedRow, 3);
  Call(addr::kLobbyTimerTick, {L + kPart});
  const int32_t after[8] = {2, 0, 0, 0, 0, 1, 0, 0};
  for (uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(VoiceValue(i), after[i]);
    EXPECT_EQ(Identity(i), after[i] > 0 ? 0x1000u + i : 0u);
  }
  EXPECT_EQ(hide.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x72, 1}, {0x75, 1}}));
  EXPECT_TRUE(Rows().empty());
  // The words are zeroed along with the count, so no address of a departed member stays behind in
  // the table.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(W(lobby::kRowMembers + 4 * i), 0u);
  // The tick runs every frame, so resetting the selection here would throw the cursor back each
  // time. Bringing it into range is left to the rows update.
  EXPECT_EQ(Selected(), 3) << "the selection survives";
}

TEST_F(RoomTest, VoiceTableRenewsTakesTheFirstFreeEntryAndIgnoresANinthTalker) {
  auto set = [this](uint64_t id, uint32_t frames) { Call(addr::kLobbyVoiceTableSet, {L, id, frames}); };
  set(0xAA00000001ull, 10);
  set(0xAA00000002ull, 10);
  set(0xAA00000001ull, 30);
  EXPECT_EQ(Identity(0), 0xAA00000001ull);
  EXPECT_EQ(VoiceValue(0), 30) << "renewed in place";
  EXPECT_EQ(Identity(2), 0u);
  // Two entries are in use, so identities 3 to 8 fill entries 2 to 7. The ninth then finds neither
  // itself nor a free entry and is dropped without pushing anyone out.
  for (uint64_t id = 3; id <= 8; ++id) set(0xAA00000000ull + id, 5);
  set(0xAA00000009ull, 5);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Identity(i), 0xAA00000001ull + i) << "a full table keeps what it has";
  // With one frame left this entry expires at the next tick, while the others go from 30 to 29 or
  // from 5 to 4 and stay.
  rex::Store32(base(), VoiceEntry(1) + 8, 1);
  Call(addr::kLobbyTimerTick, {L + kPart});
  EXPECT_EQ(Identity(1), 0u);
  set(0xAA00000009ull, 5);
  EXPECT_EQ(Identity(1), 0xAA00000009ull) << "an expired entry is free again";
  EXPECT_EQ(VoiceValue(1), 5);
}

TEST_F(RoomTest, RowsFollowTheAttributeWordsAndTheSelectionIsClamped) {
  // The words are given out of order on purpose. A signed comparison would see a and c as negative
  // and put them before d and b.
  const uint32_t a = Member(0x80000000u), b = Member(5), c = Member(0xFFFFFFFFu), d = Member(2);
  SetW(lobby::kSelectedRow, 7);
  Call(addr::kLobbyRowsUpdate, {L});
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{d, b, a, c})) << "unsigned ascending";
  EXPECT_EQ(Selected(), 3);
  // The member in the selected row leaves: the selection follows to the new last row.
  auto erase_last = [this] {
    // The node before the sentinel is the last in list order, which is not the last row: d was
    // added last but stands in row 0.
    const uint32_t last = rex::Load32(base(), L + lobby::kListSentinel + member_node::kPrev);
    Call(addr::kMemberListErase, {Alloc(4), L + lobby::kPool, last});
  };
  erase_last();  // d
  Call(addr::kLobbyTimerTick, {L + kPart});
  Call(addr::kLobbyRowsUpdate, {L});
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{b, a, c}));
  EXPECT_EQ(Selected(), 2);
  // A selection that is too low goes to row 0 while there are rows; -1 is kept for the empty list,
  // as checked below.
  SetW(lobby::kSelectedRow, uint32_t(-9));
  Call(addr::kLobbyRowsUpdate, {L});
  EXPECT_EQ(Selected(), 0);
  for (int i = 0; i < 3; ++i) erase_last();
  Call(addr::kLobbyRowsUpdate, {L});
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Selected(), -1);
  // The panel is shown and the card button held, so the lack of rows is what stops the gamer card.
  shown_[0] = true;
  held_ = 0x1;
  Call(addr::kLobbyRowsUpdate, {L});
  EXPECT_EQ(card_->count(), 0u) << "no rows, no gamer card";
}

TEST_F(RoomTest, TheSelectedRowsButtons) {
  const uint32_t m0 = Member(1, 0x111), m1 = Member(2, 0x222);
  Member(3, 0x333);
  // The room has 3 + 1 = 4 places, so the three members leave one free, which the people view
  // requires.
  SetW(lobby::kPublicSlots, 3);
  SetW(lobby::kPrivateSlots, 1);
  shown_[0] = true;
  // Rows do not wrap, unlike the session cursor: up on row 0 and down on row 2 stay put without a
  // sound. 0x55000 also holds the bits of down, yet the blocked move up does not turn into a move
  // down. One frame does one thing: 0x55081 adds the card and people bits to a movement, and just
  // the move from 1 to 0 happens.
  struct Case {
    const char* what;
    uint32_t held;
    int32_t selected, state;
    uint8_t own;
    bool ui_idle;
    uint32_t child;
    int32_t selected_after;
    size_t moves, cards, people;
    uint32_t card_member;
  } cases[] = {
      {"up on row 0", 0x55000, 0, 4, 0, true, 0, 0, 0, 0, 0, 0},
      {"up", 0x11000, 2, 4, 0, true, 0, 1, 1, 0, 0, 0},
      {"down", 0x44000, 1, 4, 0, true, 0, 2, 1, 0, 0, 0},
      {"down on the last row", 0x04000, 2, 4, 0, true, 0, 2, 0, 0, 0, 0},
      {"not while a view is up", 0x44000, 0, 4, 0, true, 1, 0, 0, 0, 0, 0},
      {"gamer card", 0x1, 1, 4, 0, true, 0, 1, 0, 1, 0, 1},
      {"no card on the own transport", 0x1, 1, 4, 1, true, 0, 1, 0, 0, 0, 0},
      {"no card while the system is busy", 0x1, 1, 4, 0, false, 0, 1, 0, 0, 0, 0},
      {"people view", 0x80, 0, 4, 0, true, 0, 0, 0, 0, 1, 0},
      {"people view in state 18", 0x80, 0, 18, 0, true, 0, 0, 0, 0, 1, 0},
      {"no people view in state 5", 0x80, 0, 5, 0, true, 0, 0, 0, 0, 0, 0},
      {"no people view in state 17", 0x80, 0, 17, 0, true, 0, 0, 0, 0, 0, 0},
      {"movement first", 0x55081, 1, 4, 0, true, 0, 0, 1, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The fakes count over the whole test, so each row compares differences.
    const size_t moves = move_->count(), cards = card_->count(), people = people_->count();
    held_ = k.held;
    SetW(lobby::kSelectedRow, uint32_t(k.selected));
    SetW(lobby::kStateWord, uint32_t(k.state));
    SetB(lobby::kOwnTransport, k.own);
    ui_idle_ = k.ui_idle;
    // A non-zero child view is enough to stop the row input; the block behind it stays blank.
    SetW(lobby::kChildView, k.child ? Alloc(16) : 0);
    Call(addr::kLobbyRowsUpdate, {L});
    EXPECT_EQ(Selected(), k.selected_after);
    EXPECT_EQ(move_->count() - moves, k.moves);
    EXPECT_EQ(card_->count() - cards, k.cards);
    EXPECT_EQ(people_->count() - people, k.people);
    if (k.cards != 0) {
      // The request gets the address of the player id inside the list's member, not the id's
      // value.
      EXPECT_EQ(card_->calls().back().r3, (k.card_member ? m1 : m0) + member::kPlayerId);
    }
  }
  // A full room (rows = public + private slots) opens no people view.
  Member(4);
  SetW(lobby::kChildView, 0);
  held_ = 0x80;
  const size_t people = people_->count();
  Call(addr::kLobbyRowsUpdate, {L});
  EXPECT_EQ(people_->count(), people);
}

TEST_F(RoomTest, TheHostsHoldOnTheCountdown) {
  Member(1);
  Member(2);
  shown_[0] = true;
  // With two rows, the panel shown, no view on top and no play mode, all conditions for the hold
  // are met from here on, so that the table further down can break them one by one.
  SetW(lobby::kHostFlag, 1);
  SetW(lobby::kStateWord, 4);
  SetW(lobby::kCountdown, 500);
  // Plays the rows update of one frame with the given buttons and returns the UI calls it made.
  // Clearing ui_ first keeps calls from earlier frames out of the comparison.
  auto frame = [this](uint32_t held) {
    held_ = held;
    ui_.clear();
    Call(addr::kLobbyRowsUpdate, {L});
    return ui_;
  };
  EXPECT_EQ(frame(0), Strings{"flag T3 1"});
  EXPECT_EQ(frame(0x200), Strings{"flag T3 1"});
  EXPECT_EQ(W(lobby::kStartToggle), 1u);
  // 7 tells a test for zero from an exclusive-or with 1, which would give 6 and leave the hold on.
  SetW(lobby::kStartToggle, 7);
  frame(0x200);
  EXPECT_EQ(W(lobby::kStartToggle), 0u) << "anything non-zero flips to 0";
  frame(0x200);
  // Three presses flipped 0 to 1, 7 to 0 and 0 to 1, with one confirm sound each. The toggle is
  // left at 1, which the tick below needs.
  EXPECT_EQ(confirm_->count(), 3u);
  // The countdown does not move while held.
  Call(addr::kLobbyTimerTick, {L + kPart});
  EXPECT_EQ(W(lobby::kCountdown), 500u);
  // This button drops the countdown from 500 to 0 in one step, without going through the tick,
  // which is still held.
  frame(0x100);
  EXPECT_EQ(W(lobby::kCountdown), 0u);
  EXPECT_EQ(W(lobby::kStartToggle), 1u) << "start now leaves the hold alone";
  SetW(lobby::kChildView, Alloc(16));
  // A view on top takes the banner down and swallows the press, but the hold itself stays in
  // force.
  EXPECT_EQ(frame(0x200), Strings{"flag T3 0"});
  EXPECT_EQ(W(lobby::kStartToggle), 1u) << "a view on top keeps the toggle";
  SetW(lobby::kChildView, 0);
  // Any failing condition clears the banner's flag and the toggle.
  struct Case {
    const char* what;
    uint32_t host;
    uint8_t play;
    int32_t state;
    bool one_row;
  } cases[] = {{"client", 0, 0, 4, false}, {"play mode", 1, 1, 4, false}, {"state 5", 1, 0, 5, false},
               {"one row", 1, 0, 4, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetW(lobby::kHostFlag, k.host);
    SetB(lobby::kPlayModeByte, k.play);
    SetW(lobby::kStateWord, uint32_t(k.state));
    // The erased member is not put back, so the one-row case has to stay last in the table.
    if (k.one_row) {
      Call(addr::kMemberListErase,
           {Alloc(4), L + lobby::kPool, rex::Load32(base(), L + lobby::kListSentinel + member_node::kPrev)});
    }
    // Set before every frame, so that the 0 afterwards is the update's work. The press in the same
    // frame must not switch the hold on again.
    SetW(lobby::kStartToggle, 1);
    EXPECT_EQ(frame(0x200), Strings{"flag T3 0"});
    EXPECT_EQ(W(lobby::kStartToggle), 0u);
  }
  // Nothing of this while the room panel is not fully shown.
  shown_[0] = false;
  SetW(lobby::kStartToggle, 1);
  EXPECT_EQ(frame(0x200), Strings{});
  EXPECT_EQ(W(lobby::kStartToggle), 1u);
}

TEST_F(RoomTest, MemberStateToggleSendsTheFlippedBit) {
  // The first member in the list is the local one, and the message is built from its record.
  const uint32_t local = Member(1);
  for (uint32_t i = 0; i < member::kAddressBlockSize; ++i) rex::Store8(base(), local + member::kAddressBlock + i, uint8_t(0x30 + i));
  // The progress field is three 64-bit words: the time of the last change, then the 16 bytes that
  // travel as the state block. The fill patterns differ so that a copy from a wrong offset shows.
  rex::Store64(base(), local + member::kProgress, 5);
  rex::Store64(base(), local + member::kProgress + 8, 0x1111111111111111ull);
  rex::Store64(base(), local + member::kProgress + 16, 0x2222222233333333ull);
  EXPECT_EQ(Ask(addr::kLobbyMemberStateToggle, {L}), 0) << "not pressed";
  held_ = 0x8;
  SetB(lobby::kRoundRecord + 20, 1);
  EXPECT_EQ(Ask(addr::kLobbyMemberStateToggle, {L}), 0) << "the fifth setting value turns it off";
  EXPECT_EQ(send_->count(), 0u);
  SetB(lobby::kRoundRecord + 20, 0);
  SetB(lobby::kRoundRecord + 19, 1);  // the fourth does not
  // The client goes first because its pass leaves the record unchanged, so the host's pass starts
  // from the same state block and must send the same bytes.
  for (uint32_t host : {0u, 1u}) {
    SCOPED_TRACE(host);
    SetW(lobby::kHostFlag, host);
    sent_.clear();
    EXPECT_EQ(Ask(addr::kLobbyMemberStateToggle, {L}), 1);
    ASSERT_EQ(sent_.size(), 1u);
    const auto& m = sent_[0];
    EXPECT_EQ(m[net_message::kType], member_state_message::kType);
    EXPECT_EQ(m[net_message::kForward], 0);
    // The wish to be forwarded has a field of its own in the message; the forward byte in the
    // header goes out as 0.
    EXPECT_EQ(m[member_state_message::kForwardRequest], 1);
    for (uint32_t i = 0; i < member::kAddressBlockSize; ++i) ASSERT_EQ(m[member_state_message::kAddressBlock + i], 0x30 + i);
    const uint8_t time[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_TRUE(std::equal(time, time + 8, m.begin() + member_state_message::kTimestamp));
    const uint8_t block[16] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                               0x22, 0x22, 0x22, 0x22, 0x33, 0x33, 0x33, 0x33};
    // Byte 12 of the block is the fifth byte of the third progress word. 0x33 ^ 1 = 0x32 turns
    // 0x2222222233333333 into 0x2222222232333333, and the other 15 bytes must go out unchanged.
    for (uint32_t i = 0; i < 16; ++i) ASSERT_EQ(m[member_state_message::kStateBlock + i], i == 12 ? (block[i] ^ 1) : block[i]) << i;
    EXPECT_EQ(wire_sizes_.back(), member_state_message::kWireSize);
    EXPECT_EQ(send_->calls().back().r4, 0x7FFFFFFEu) << "all members";
    EXPECT_EQ(send_->calls().back().r6, 1u) << "send flags";
    const uint64_t third = rex::Load64(base(), local + member::kProgress + 16);
    if (host) {
      // The host stores the message's time together with the new state. On a client both stay as
      // they were, so what it sends and what it holds differ for a while.
      EXPECT_EQ(rex::Load64(base(), local + member::kProgress), 0x0123456789ABCDEFull);
      EXPECT_EQ(third, 0x2222222232333333ull) << "the host takes it at once";
    } else {
      EXPECT_EQ(rex::Load64(base(), local + member::kProgress), 5u);
      EXPECT_EQ(third, 0x2222222233333333ull) << "a member waits for the host";
    }
  }
  // Each press flips once more.
  sent_.clear();
  // The host's pass left the flipped byte in the local record, so this press starts from 0x32 and
  // sends 0x33 again.
  Call(addr::kLobbyMemberStateToggle, {L});
  EXPECT_EQ(sent_.at(0)[member_state_message::kStateBlock + 12], 0x33);
}

TEST_F(RoomTest, SessionBrowserUpdate) {
  guest::GuestVector list(ctx, base(), L + lobby::kOnlineSessions, session_entry::kSize);
  for (int i = 0; i < 3; ++i) list.PushBack();
  int32_t chosen = -1, moved_to = 0;
  // The faked cursor moves the selection in the lobby and returns the choice. The browser update
  // has to compare the selection from before and after this call to know whether the move sound is
  // due, which is why a move and a choice in one frame give both sounds.
  FakeAt(addr::kSessionListCursorPoll).Does([&](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r3) + lobby::kSelectedEntry, uint32_t(moved_to));
    c.r3 = uint32_t(chosen);
  });
  struct Case {
    const char* what;
    int32_t before, after, chosen;
    uint32_t held;
    uint8_t own;
    int answer;
    size_t moves, confirms, cards;
  } cases[] = {
      {"nothing", 1, 1, -1, 0, 0, -1, 0, 0, 0},
      {"moved", 1, 2, -1, 0, 0, -1, 1, 0, 0},
      {"chosen", 2, 2, 2, 0, 0, 2, 0, 1, 0},
      {"chosen after a move", 1, 0, 0, 0, 0, 0, 1, 1, 0},
      {"host's gamer card", 1, 1, -1, 0x1, 0, -1, 0, 1, 1},
      {"no card on the own transport", 1, 1, -1, 0x1, 1, -1, 0, 0, 0},
      {"no card past the list", 3, 3, -1, 0x1, 0, -1, 0, 0, 0},
      {"no card without a selection", -1, -1, -1, 0x1, 0, -1, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const size_t moves = move_->count(), confirms = confirm_->count(), cards = card_->count();
    // This is the selection before the frame. The fake replaces it with k.after while the update
    // runs, and the gamer card goes by the later value, which must lie within 0 to 2 for the three
    // entries.
    SetW(lobby::kSelectedEntry, uint32_t(k.before));
    moved_to = k.after, chosen = k.chosen, held_ = k.held;
    SetB(lobby::kOwnTransport, k.own);
    EXPECT_EQ(Ask(addr::kLobbySessionBrowserUpdate, {L}), k.answer);
    EXPECT_EQ(move_->count() - moves, k.moves);
    EXPECT_EQ(confirm_->count() - confirms, k.confirms);
    EXPECT_EQ(card_->count() - cards, k.cards);
  }
  // The card is requested with the address of the lookup key inside entry 1, the selected session.
  EXPECT_EQ(card_->calls().at(0).r3, list.At(1) + session_entry::kLookupKey);
}

TEST_F(RoomTest, RoomUpdateDecides) {
  const uint32_t dialog = L + lobby::kDialogB;
  int32_t poll = 0;
  // The state toggle builds its message from the local member, so the list must not be empty.
  Member(1);
  auto& input = FakeAt(addr::kRoomInputPoll).Does([&](PPCContext& c, uint8_t*) { c.r3 = uint32_t(poll); });
  // A start from the poll wins even over an open view. After that, a view still registered holds
  // the answer at 0. One that has gone is cleared from kChildView, and if it was kDialogB its
  // result counts: 0 leaves, 1 drops the join request. The view at 0x1000 also ends with 0, yet
  // nothing leaves. In the confirmed row the poll's -1 neither asks again nor plays the cancel
  // sound.
  struct Case {
    const char* what;
    int32_t poll;
    uint32_t child;
    bool registered;
    int32_t result;
    uint8_t play, capacity;
    int answer;
    uint32_t view_request, child_after;
    size_t pops, shows, cancels, toggles;
  } cases[] = {
      {"wait", 0, 0, false, -1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {"start", 1, 0, false, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0},
      {"back: the question", -1, 0, false, -1, 0, 0, 0, 0, 0, 0, 1, 1, 0},
      {"back in play mode leaves", -1, 0, false, -1, 1, 0, -1, 1, 0, 0, 0, 1, 0},
      {"back in play mode at capacity: the question", -1, 0, false, -1, 1, 1, 0, 0, 0, 0, 1, 1, 0},
      {"start over a view", 1, dialog, true, -1, 0, 0, 1, 0, dialog, 0, 0, 0, 0},
      {"view up", 0, dialog, true, -1, 0, 0, 0, 0, dialog, 0, 0, 0, 0},
      {"confirmed", -1, dialog, false, 0, 0, 0, -1, 1, 0, 0, 0, 0, 0},
      {"declined drops a join request", 0, dialog, false, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {"another view left", 0, 0x1000, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  // The toggle button is held in every row, so a sent message shows which paths get as far as the
  // toggle: just the plain wait.
  held_ = 0x8;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const size_t pops = pop_->count(), shows = confirm_show_->count(), cancels = cancel_->count(),
                 toggles = send_->count();
    poll = k.poll, registered_ = k.registered, result_ = k.result;
    SetW(lobby::kChildView, k.child);
    SetW(lobby::kViewRequest, 0);
    SetB(lobby::kPlayModeByte, k.play);
    // In play mode a back press leaves at once, with -1 and a view request of 1, unless this byte
    // is set. Then the question comes up as it does outside play mode.
    SetB(lobby::kRoomBytes + 6, k.capacity);
    EXPECT_EQ(Ask(addr::kLobbyRoomUpdate, {L, 3}), k.answer);
    EXPECT_EQ(W(lobby::kViewRequest), k.view_request);
    EXPECT_EQ(W(lobby::kChildView), k.child_after);
    EXPECT_EQ(pop_->count() - pops, k.pops);
    EXPECT_EQ(confirm_show_->count() - shows, k.shows);
    EXPECT_EQ(cancel_->count() - cancels, k.cancels);
    EXPECT_EQ(send_->count() - toggles, k.toggles);
  }
  EXPECT_EQ(input.calls().at(0).r4, 3u) << "the joined players go to the poll";
}

TEST_F(RoomTest, RoomWaitUpdateDecides) {
  const uint32_t dialog = L + lobby::kDialogB;
  Member(1);
  struct Case {
    const char* what;
    bool back, join;
    uint32_t child;
    bool registered;
    int32_t result;
    uint8_t play, capacity, latch;
    // Here 1 means leave, where the room update answers -1 for the same decision.
    int answer;
    uint32_t view_request;
    // The two declined rows differ only in the join request: the pop is expected only when one is
    // pending.
    size_t pops, shows, toggles;
  } cases[] = {
      {"nothing: the toggle", false, false, 0, false, -1, 0, 0, 0, 0, 0, 0, 0, 1},
      {"back: the question", true, false, 0, false, -1, 0, 0, 0, 0, 0, 0, 1, 0},
      {"back in play mode leaves", true, false, 0, false, -1, 1, 0, 0, 1, 1, 0, 0, 0},
      {"back in play mode at capacity: the question", true, false, 0, false, -1, 1, 1, 0, 0, 0, 0, 1, 0},
      {"a join request even while starting", false, true, 0, false, -1, 0, 0, 1, 0, 0, 0, 1, 0},
      {"view up", false, false, dialog, true, -1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"confirmed", false, false, dialog, false, 0, 0, 0, 0, 1, 1, 0, 0, 0},
      {"declined without a request", false, false, dialog, false, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"declined with a request", false, true, dialog, false, 1, 0, 0, 0, 0, 0, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const size_t pops = pop_->count(), shows = confirm_show_->count(), toggles = send_->count();
    // No poll is faked here; the back and join inputs reach the update through the actual input
    // checks.
    b_ = k.back, join_ = k.join, registered_ = k.registered, result_ = k.result;
    held_ = 0x8;
    SetW(lobby::kChildView, k.child);
    SetW(lobby::kViewRequest, 0);
    SetB(lobby::kPlayModeByte, k.play);
    SetB(lobby::kRoomBytes + 6, k.capacity);
    // The latch is set in the row with the join request and the question still comes up, so this
    // update does not go by the check that falls silent while a start is under way.
    SetB(lobby::kRoomBytes + 0, k.latch);
    EXPECT_EQ(Ask(addr::kLobbyRoomWaitUpdate, {L}), k.answer);
    EXPECT_EQ(W(lobby::kViewRequest), k.view_request);
    EXPECT_EQ(pop_->count() - pops, k.pops);
    EXPECT_EQ(confirm_show_->count() - shows, k.shows);
    EXPECT_EQ(send_->count() - toggles, k.toggles);
  }
}

TEST_F(RoomTest, RoomStartUpdateAndTheRoomSound) {
  const uint32_t dialog = L + lobby::kDialogB, other = Alloc(16);
  uint32_t latch = 0;
  auto& poll = FakeAt(addr::kRoomStartPoll).Does([&](PPCContext& c, uint8_t*) { c.r3 = latch; });
  // A countdown at 0 goes straight to the poll, even under an open question, and leaves the view
  // in place. Otherwise the child view is handled first, then the toggle, then the poll. A frame
  // that waits for a view, clears one or sends the toggle answers 0 without polling, although the
  // poll would have said 1 in those rows.
  struct Case {
    const char* what;
    uint32_t countdown, child;
    bool registered;
    uint8_t room_latch;
    uint32_t held, poll_latch;
    int answer;
    uint32_t child_after;
    size_t ends, polls, toggles;
  } cases[] = {
      {"due: the poll", 0, dialog, true, 0, 0, 1, 1, dialog, 0, 1, 0},
      {"question up", 60, dialog, true, 0, 0, 1, 0, dialog, 0, 0, 0},
      {"question ended once started", 60, dialog, true, 1, 0, 1, 0, 0, 1, 0, 0},
      {"another view up", 60, other, true, 0, 0, 1, 0, other, 0, 0, 0},
      {"another view gone", 60, other, false, 0, 0, 1, 0, 0, 0, 0, 0},
      {"toggle sent", 60, 0, false, 0, 0x8, 1, 0, 0, 0, 0, 1},
      {"the poll", 60, 0, false, 0, 0, 1, 1, 0, 0, 1, 0},
      {"the poll, not yet", 60, 0, false, 0, 0, 0, 0, 0, 0, 1, 0},
  };
  Member(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const size_t ends = end_->count(), polls = poll.count(), toggles = send_->count();
    SetW(lobby::kCountdown, k.countdown);
    SetW(lobby::kChildView, k.child);
    registered_ = k.registered;
    // With this byte set an open question is ended through the registry and forgotten in the same
    // frame. With 60 left and the byte clear it stays up.
    SetB(lobby::kRoomBytes + 0, k.room_latch);
    // latch is the answer of the faked poll and has no link to the room latch set one line above.
    held_ = k.held, latch = k.poll_latch;
    EXPECT_EQ(Ask(addr::kLobbyRoomStartUpdate, {L}), k.answer);
    EXPECT_EQ(W(lobby::kChildView), k.child_after);
    EXPECT_EQ(end_->count() - ends, k.ends);
    EXPECT_EQ(poll.count() - polls, k.polls);
    EXPECT_EQ(send_->count() - toggles, k.toggles);
  }
  auto& sound = FakeAt(sound::addr::kSoundRequestByNameKind1);
  bool slot = false;
  FakeAt(addr::kOnlineLobbyLocalHasSlot).Does([&](PPCContext& c, uint8_t*) { c.r3 = slot; });
  // The sound needs both a slot for the local console and state 5; the second and third case each
  // take one of the two away.
  for (auto [has_slot, state, plays] : {std::tuple{true, 5, 1}, {false, 5, 0}, {true, 4, 0}}) {
    slot = has_slot;
    SetW(lobby::kStateWord, uint32_t(state));
    const size_t before = sound.count();
    Call(addr::kLobbyRoomSound, {L});
    EXPECT_EQ(sound.count() - before, size_t(plays)) << has_slot << state;
  }
  EXPECT_EQ(sound.calls().at(0).r3, addr::kRoomSoundName);
}

}  // namespace
}  // namespace game::online::testing
