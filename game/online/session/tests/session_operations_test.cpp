// The session operations: the begin's local member and its choice between joining, hosting and
// browsing (with the wait for the network address bounded), the search's start and stop on either
// transport, and the room's opening.
#include <algorithm>
#include <cstring>
#include <optional>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "guest/imports.h"
#include "rex/testing/fake_xam.h"
#include "session_fixture.h"

namespace game::online::testing {
namespace {

// Drives the lobby's begin, search start and stop, and room opening on a lobby in guest memory,
// then checks the words, member and entry lists, pushed modes and raised events they leave behind.
// The shared setup signs in user 2, marks the link up and scripts the address call, so a begin
// succeeds unless a test changes one of these. Table-driven tests make a new lobby for each row,
// but the fakes and the mode and event records outlive a row. Their counts are therefore compared
// as differences, and the records are cleared just before the routine runs.
class SessionOperationsTest : public SessionFixture {
 protected:
  void SetUp() override {
    // The base setup has to come first: it makes the fake heap and the event table whose address
    // NewLobby stores into the lobby.
    SessionFixture::SetUp();
    RecordModes();
    xam_.emplace();
    // The user index matches the lobby's user index word set below; this id and name are what the
    // begin must copy into the local member.
    xam_->SignIn(2, 2, 0x0009000000000ABCull).Name(2, "Racer");
    // The services record's own link-up byte, through its reader.
    Unfake(services::addr::kNetworkLinkUp);
    SetLinkUp(1);
    signed_in_ = &FakeAt(services::addr::kActiveUserSignedIn).Returns(1);
    online_ = &FakeAt(services::addr::kActiveUserOnlineReady).Returns(1);
    // The fake fills 36 bytes, 0xA0 to 0xC3, and answers non-zero. An answer of 0 means the
    // address is not there yet, and the begin then asks again.
    address_ = &FakeAt(guest::kNetXNetGetTitleXnAddr).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 36; ++i) rex::Store8(b, uint32_t(c.r3) + i, uint8_t(0xA0 + i));
      c.r3 = 4;
    });
    L_ = NewLobby();
    SetW(L_, lobby::kUserIndex, 2);
    // The next key doubles as a check on order: the new member must get 7 and the counter must
    // then stand at 8.
    SetW(L_, lobby::kNextMemberKey, 7);
    SetB(L_, lobby::kSettings + 1, 6);
    // Sixteen distinct bytes, 0x30 to 0x3F, which the begin must copy to the member's area eight
    // bytes past its progress value.
    for (uint32_t i = 0; i < 16; ++i) SetB(L_, lobby::kMemberExtra + i, uint8_t(0x30 + i));
  }
  // Held as an optional so that it is built in SetUp, after the base fixture's own setup, and not
  // together with the test object.
  std::optional<rex::testing::FakeXam> xam_;
  void SetLinkUp(uint8_t up) { rex::Store8(base(), services::addr::kSystemServices + services::services_record::kLinkUp, up); }
  rex::testing::Fake *signed_in_ = nullptr, *online_ = nullptr, *address_ = nullptr;
  uint32_t L_ = 0;
};

// A lobby that has not begun takes the host path here, and the whole local member is checked field
// by field.
TEST_F(SessionOperationsTest, BeginBuildsTheLocalMemberAndHosts) {
  SetB(L_, lobby::kHostChoice, 1);
  SetB(L_, lobby::kInvitationChoice, 1);
  ASSERT_EQ(Run(addr::kLobbyBeginSession, {L_}), 0u);
  ASSERT_EQ(W(L_, lobby::kListCount), 1u);
  const uint32_t m = FirstMember(L_);
  EXPECT_EQ(rex::Load32(base(), m + member::kPeerConnection), 0u);
  for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(rex::Load8(base(), m + member::kAddressBlock + i), 0xA0 + i) << i;
  EXPECT_EQ(rex::Load32(base(), m + member::kLinkWord), 1u);  // the platform's link word
  // The two figures are or-ed together, so one comparison with 0 proves both are zero. A joining
  // member takes them from the chosen entry instead.
  EXPECT_EQ(rex::Load16(base(), m + member::kFigure1) | rex::Load16(base(), m + member::kFigure2), 0);
  EXPECT_EQ(rex::Load8(base(), m + member::kPlayerCount), 1);
  EXPECT_EQ(rex::Load32(base(), m + member::kKey), 7u);
  EXPECT_EQ(rex::Load32(base(), m + member::kLocalUser), 0xFFFFFFFFu);
  EXPECT_EQ(rex::Load8(base(), m + member::kFlagByte), 2);
  EXPECT_EQ(rex::Load64(base(), m + member::kPlayerId), 0x0009000000000ABCull);
  EXPECT_EQ(rex::LoadWString(base(), m + member::kName, 16), u"Racer");
  EXPECT_EQ(rex::Load32(base(), m + member::kPrivateSlot), 1u);
  EXPECT_EQ(rex::Load32(base(), m + member::kAttribute), 7u);
  EXPECT_EQ(rex::Load64(base(), m + member::kProgress), 0u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(rex::Load8(base(), m + member::kProgress + 8 + i), 0x30 + i) << i;
  EXPECT_EQ(rex::Load32(base(), m + member::kTrailing), 5u);
  EXPECT_EQ(W(L_, lobby::kBegun), 1u);
  EXPECT_EQ(W(L_, lobby::kNextMemberKey), 8u);
  EXPECT_EQ(W(L_, lobby::kJoinedPlayers), 1u);
  // The two choice bytes set before the call must come out as the lobby's host and invitation
  // words.
  EXPECT_EQ(W(L_, lobby::kHostFlag), 1u);
  EXPECT_EQ(W(L_, lobby::kInvitationFlag), 1u);
  EXPECT_EQ(modes_, (decltype(modes_){{"push", 2}}));
}

// Each row starts with three members, so the final count tells the paths apart: 1 means the list
// was rebuilt around the local member, 0 that it was emptied before a failure, and 3 that it was
// left alone.
TEST_F(SessionOperationsTest, BeginChoosesByItsFlags) {
  struct Case {
    const char* name;
    uint32_t begun, notice;
    // Signed so that a row can say -1, which is stored as 0xFFFFFFFF, the word for no selection.
    int32_t selected;
    uint32_t entries;
    uint8_t own, host, quick;
    // The first of these is the link-up byte; the other two are the answers of the signed-in and
    // online-ready fakes.
    uint64_t byte42, signed_in, online;
    uint32_t result;
    std::vector<std::pair<std::string, uint32_t>> modes;
    uint8_t closing;
    uint32_t members;  // list count afterwards (3 before)
  };
  // Without the own transport a first begin needs the online answer; with it, the link-up byte and
  // the signed-in answer decide, and an online answer of 0 does no harm. Once begun, a notice
  // pushes mode 1. Otherwise the selection must index the list: with two entries, 1 joins, while 2
  // and -1 set the closing byte and push nothing.
  const Case cases[] = {
      {"client browses", 0, 0, -1, 0, 0, 0, 0, 1, 1, 1, 0, {{"push", 4}}, 0, 1},
      {"quick match browses even as host", 0, 0, -1, 0, 0, 1, 1, 1, 1, 1, 0, {{"push", 4}}, 0, 1},
      {"not online", 0, 0, -1, 0, 0, 1, 0, 1, 1, 0, kFail, {}, 0, 0},
      {"own transport signed in", 0, 0, -1, 0, 1, 1, 0, 1, 1, 0, 0, {{"push", 2}}, 0, 1},
      {"own transport, no local services", 0, 0, -1, 0, 1, 1, 0, 0, 1, 1, kFail, {}, 0, 0},
      {"own transport, not signed in", 0, 0, -1, 0, 1, 1, 0, 1, 0, 1, kFail, {}, 0, 0},
      {"begun with a notice", 1, 7, 0, 1, 0, 0, 0, 1, 1, 1, 0, {{"push", 1}}, 0, 3},
      {"begun, nothing selected", 1, 0, -1, 2, 0, 0, 0, 1, 1, 1, 0, {}, 1, 3},
      {"begun, selection past the list", 1, 0, 2, 2, 0, 0, 0, 1, 1, 1, 0, {}, 1, 3},
      {"begun, a listed selection joins", 1, 0, 1, 2, 0, 1, 0, 1, 1, 1, 0, {{"push", 2}}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t L = NewLobby();
    SetW(L, lobby::kUserIndex, 2);
    SetW(L, lobby::kBegun, c.begun);
    SetW(L, lobby::kNoticeCode, c.notice);
    SetW(L, lobby::kSelectedEntry, uint32_t(c.selected));
    // The tags 0x10 and 0x20 give each entry different information bytes.
    for (uint32_t i = 0; i < c.entries; ++i) Entry(L, uint8_t(0x10 * (i + 1)));
    for (uint32_t k = 0; k < 3; ++k) Member(L, 100 + k);
    SetB(L, lobby::kOwnTransport, c.own);
    SetB(L, lobby::kHostChoice, c.host);
    SetB(L, lobby::kQuickMatch, c.quick);
    SetLinkUp(uint8_t(c.byte42));
    // These fakes are shared by the rows, so both answers are set again each time and none carries
    // over from the row before.
    signed_in_->Returns(c.signed_in);
    online_->Returns(c.online);
    modes_.clear();
    EXPECT_EQ(Run(addr::kLobbyBeginSession, {L}), c.result);
    EXPECT_EQ(modes_, c.modes);
    EXPECT_EQ(B(L, lobby::kClosing), c.closing);
    EXPECT_EQ(W(L, lobby::kListCount), c.members);
  }
}

// Two entries are listed and the second is selected, so a begin that took the first one, or
// default values, would fail the comparisons.
TEST_F(SessionOperationsTest, BeginJoiningTakesTheChosenEntry) {
  SetW(L_, lobby::kBegun, 1);
  SetB(L_, lobby::kHostChoice, 1);
  Entry(L_, 0x10);
  const uint32_t chosen = Entry(L_, 0x40, 0x1234, 0x5678);
  // Entry gives each entry 5 public and 2 private slots; 3 and 4 mark this one out.
  rex::Store32(base(), chosen + session_entry::kPublicSlots, 3);
  rex::Store32(base(), chosen + session_entry::kPrivateSlots, 4);
  SetW(L_, lobby::kSelectedEntry, 1);
  ASSERT_EQ(Run(addr::kLobbyBeginSession, {L_}), 0u);
  // All 60 information bytes must arrive: 0x40 up to 0x7B.
  for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(B(L_, lobby::kSessionInfo + i), 0x40 + i) << i;
  EXPECT_EQ(W(L_, lobby::kPublicSlots), 3u);
  EXPECT_EQ(W(L_, lobby::kPrivateSlots), 4u);
  EXPECT_EQ(rex::Load16(base(), FirstMember(L_) + member::kFigure1), 0x1234);
  EXPECT_EQ(rex::Load16(base(), FirstMember(L_) + member::kFigure2), 0x5678);
  EXPECT_EQ(ListSize(L_), 0u);  // the requests were reset
  // The host choice byte was 1, yet joining a listed session leaves the host word at 0.
  EXPECT_EQ(W(L_, lobby::kHostFlag), 0u);
  EXPECT_EQ(W(L_, lobby::kSelectedEntry), 0xFFFFFFFFu);
  EXPECT_EQ(modes_, (decltype(modes_){{"push", 2}}));
}

// The network stack that never reports an address: the begin gives up at its deadline instead of
// spinning for ever, says so once, and begins nothing.
TEST_F(SessionOperationsTest, BeginGivesUpWhenNoAddressComes) {
  uint32_t now = 0xFFFFFF00u;  // the deadline holds across the tick counter's wrap
  // Each read answers the current value and then moves it on by 100: 0xFFFFFF00, 0xFFFFFF64,
  // 0xFFFFFFC8, 0x0000002C. The unsigned difference from the start is still 300 at the fourth
  // read, and it reaches 2000 at the 21st.
  auto& tick = FakeAt(guest::kReadTickCount).Does([&](PPCContext& c, uint8_t*) {
    c.r3 = now;
    now += 100;
  });
  address_->Does([](PPCContext& c, uint8_t*) { c.r3 = 0; });
  EXPECT_EQ(Run(addr::kLobbyBeginSession, {L_}), kFail);
  EXPECT_TRUE(Logged("lobby: no network address after 2000 ms; the session is not begun"));
  EXPECT_EQ(tick.count(), 21u);  // the start, then one look per attempt until 2000 ms passed
  // A failed begin must leave the key counter, the begun word and the member list as they were,
  // which is also why the same lobby can be begun again below.
  EXPECT_EQ(W(L_, lobby::kBegun), 0u);
  EXPECT_EQ(W(L_, lobby::kNextMemberKey), 7u);
  EXPECT_EQ(W(L_, lobby::kListCount), 0u);
  EXPECT_TRUE(modes_.empty());
  // An address that comes on the third attempt is taken.
  int attempts = 0;
  // r3 carries the buffer address in and the answer out, so the store has to come before r3 is
  // overwritten. Three attempts stay far below the 2000 ms limit.
  address_->Does([&](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r3), 0xC0C0C0C0u);
    c.r3 = ++attempts < 3 ? 0 : 4;
  });
  EXPECT_EQ(Run(addr::kLobbyBeginSession, {L_}), 0u);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(rex::Load32(base(), FirstMember(L_) + member::kAddressBlock), 0xC0C0C0C0u);
}

// Each row starts a search and then stops it on the same lobby, with the request that should carry
// it chosen by the transport, invitation and quick-match settings.
TEST_F(SessionOperationsTest, StartAndStopSearchOnEitherTransport) {
  auto& lan = FakeAt(addr::kTransportStartSearch).Returns(0);
  auto& by_request = FakeAt(addr::kLobbyFindJoinRequestSession).Returns(0);
  auto& search = FakeAt(addr::kLobbySearchSessions).Returns(0);
  auto& close = FakeAt(addr::kTransportClose).Returns(0xFFFFFFFFu);
  struct Case {
    const char* name;
    uint8_t own, quick;
    uint32_t invitation;
    // The fake that this row expects to be called, exactly once.
    rex::testing::Fake* request;
    uint32_t answer, result, state, event7;
  };
  // An expected state of 9 is the value put there beforehand, so it means untouched. Only an
  // answer of 0 moves the state to 1; 997 is handed back like an error, with no state change and
  // no event 7.
  const Case cases[] = {
      {"own transport", 1, 0, 0, &lan, 0, 0, 1, 1},
      {"own transport fails", 1, 0, 0, &lan, 0xFFFFFFFBu, 0xFFFFFFFBu, 9, 0},
      {"invitation: no event", 0, 0, 1, &by_request, 0, 0, 1, 0},
      {"invitation pending", 0, 0, 1, &by_request, 997, 997, 9, 0},
      {"search", 0, 0, 0, &search, 0, 0, 1, 1},
      {"quick-match search: no event", 0, 1, 0, &search, 0, 0, 1, 0},
      {"search fails", 0, 0, 0, &search, kFail, kFail, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t L = NewLobby();
    SetB(L, lobby::kOwnTransport, c.own);
    SetB(L, lobby::kQuickMatch, c.quick);
    SetW(L, lobby::kInvitationFlag, c.invitation);
    SetW(L, lobby::kStateWord, 9);
    // A leftover entry that the start must clear, in the failing rows too.
    Entry(L, 1);
    const size_t before = c.request->count();
    c.request->Returns(c.answer);
    events_.clear();
    EXPECT_EQ(Run(addr::kLobbyStartSearch, {L}), c.result);
    EXPECT_EQ(c.request->count() - before, 1u);
    EXPECT_EQ(W(L, lobby::kStateWord), c.state);
    EXPECT_EQ(W(L, lobby::kSelectedEntry), 0u);
    EXPECT_EQ(ListSize(L), 0u);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), 7u), long(c.event7));
    // Stopping: the transport's close answers with the own transport, 0 without.
    EXPECT_EQ(Run(addr::kLobbyStopSearch, {L}), c.own ? 0xFFFFFFFFu : 0u);
    EXPECT_EQ(W(L, lobby::kSelectedEntry), 0xFFFFFFFFu);
  }
  // Both own-transport rows reach the close, including the one whose search failed to start.
  EXPECT_EQ(close.count(), 2u);
}

// The rows vary the settings and the answer of each call in turn, to show how far the room's
// opening gets before it returns.
TEST_F(SessionOperationsTest, OpenRoomResetsTheRoomAndKeepsSearchingAsAsked) {
  auto& join = FakeAt(addr::kLobbyJoinLocalUser).Returns(0);
  auto& host = FakeAt(addr::kTransportStartHost).Returns(0);
  auto& flag = FakeAt(addr::kMessagingSetFlag).Returns(0);
  auto& search = FakeAt(addr::kLobbySearchSessions).Returns(0);
  struct Case {
    const char* name;
    uint8_t own, keep, quick;
    uint32_t invitation, join_r, host_r, flag_r, search_r;
    uint32_t result, state, timer;
    std::vector<uint32_t> events;
    uint32_t hosts, searches;
  };
  // A failed join, host start or flag call returns its own error with state 9 and timer 77
  // untouched. A failed search comes later: its error is returned too, but the state is already 3
  // and the timer 0, and no event is raised. Quick match starts no search here; it sets the timer
  // to 1200 and raises event 5.
  const Case cases[] = {
      {"platform room", 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, {9}, 0, 0},
      {"own transport answers searches", 1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, {9}, 1, 0},
      {"keep searching", 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, {7}, 0, 1},
      {"keep searching, search fails", 0, 1, 0, 0, 0, 0, 0, kFail, kFail, 3, 0, {}, 0, 1},
      {"keep searching by quick match", 0, 1, 1, 0, 0, 0, 0, 0, 0, 3, 1200, {5}, 0, 0},
      {"invited: no search", 0, 1, 0, 1, 0, 0, 0, 0, 0, 3, 0, {7}, 0, 0},
      {"own transport keeps no search", 1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, {7}, 1, 0},
      {"local join fails", 0, 0, 0, 0, 0x80150001u, 0, 0, 0, 0x80150001u, 9, 77, {}, 0, 0},
      {"host start fails", 1, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 9, 77, {}, 1, 0},
      {"flag fails", 0, 0, 0, 0, 0, 0, kFail, 0, kFail, 9, 77, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t L = NewLobby();
    Member(L, 3);
    SetB(L, lobby::kOwnTransport, c.own);
    SetB(L, lobby::kKeepSearching, c.keep);
    SetB(L, lobby::kQuickMatch, c.quick);
    SetW(L, lobby::kInvitationFlag, c.invitation);
    // State 9, timer 77 and two expected members are markers that differ from what a successful
    // opening leaves: 3, 0 or 1200, and 0.
    SetW(L, lobby::kStateWord, 9);
    SetW(L, lobby::kTimer, 77);
    SetW(L, lobby::kExpectedMembers, 2);
    join.Returns(c.join_r);
    host.Returns(c.host_r);
    flag.Returns(c.flag_r);
    search.Returns(c.search_r);
    const size_t hosts = host.count(), searches = search.count();
    // Cleared after the lobby is prepared, because the event list is compared whole, in order.
    events_.clear();
    EXPECT_EQ(Run(addr::kLobbyOpenRoom, {L}), c.result);
    EXPECT_EQ(W(L, lobby::kStateWord), c.state);
    EXPECT_EQ(W(L, lobby::kTimer), c.timer);
    EXPECT_EQ(events_, c.events);
    EXPECT_EQ(host.count() - hosts, c.hosts);
    EXPECT_EQ(search.count() - searches, c.searches);
    // State 3 also covers the row whose search failed, so the reset is checked there as well.
    if (c.state == 3) {
      EXPECT_EQ(W(L, lobby::kExpectedMembers), 0u);
      EXPECT_EQ(W(L, lobby::kMemberKeys), 0xFFFFFFFFu);
    }
  }
  // The host start carries the first member's players and name, the information and the settings.
  const auto& call = host.calls()[0];
  EXPECT_EQ(call.r4, 1u);
  // The lobby of that call is out of scope here, so the two pointer arguments are checked by their
  // distance, which must equal that between the settings and the session information.
  EXPECT_EQ(call.r7 - call.r6, lobby::kSettings - lobby::kSessionInfo);
  EXPECT_EQ(flag.calls()[0].r4, 1u);
}

}  // namespace
}  // namespace game::online::testing
