// Join requests and party members: one announcement at a time, what holds an announcement back,
// dropping the requests of users who left, taking with and without a destination, and the member
// list with a count beyond its records.
#include <array>

#include "services_test.h"

namespace game::services::testing {
namespace {

constexpr uint32_t kInviteAccepted = 0x02000002;

// Both users are signed in and have an invitation scripted before the start-up runs, and user 0
// becomes the active user. The tests then drive the services frame by frame and judge them by the
// recorded broadcasts, the queue's count in guest memory and the answers of the guest calls.
class JoinTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    xam().SignIn(0, 2, 0xA000).SignIn(1, 2, 0xA001);
    for (uint32_t user = 0; user < 2; ++user) {
      std::array<uint8_t, 84> info{};
      // User 0's bytes run from 0x10 and user 1's from 0x20 up to 0x73, so a copied invitation
      // shows whose it was and whether a byte moved.
      for (size_t i = 0; i < info.size(); ++i) info[i] = uint8_t(0x10 * (user + 1) + i);
      xam().AcceptedInvitation(user, 0, info);
    }
    Start();
    Play(0);
  }
  // An invitation accepted by the user, handled in its own frame.
  void Accept(uint32_t user) {
    xam().Notify(kInviteAccepted, user);
    Frame();
  }
  size_t Announcements() {
    // The recorded sends add up over the whole test and popping a request does not reset them, so
    // a test with several rounds compares with an earlier total.
    size_t n = 0;
    for (uint32_t channel : Broadcasts()) n += channel == 1;
    return n;
  }
  uint32_t Queued() { return rex::Load32(base(), addr::kSystemServices + services_record::kJoinRequests + 16); }
};

TEST_F(JoinTest, TwoInvitationsAreAnnouncedOneAfterTheOther) {
  Accept(1);
  Accept(0);
  EXPECT_EQ(Queued(), 2u);
  EXPECT_EQ(Announcements(), 1u);
  EXPECT_EQ(CallInt(addr::kJoinRequestFrontUser), 1);
  Frame();
  EXPECT_EQ(Announcements(), 1u);

  // The pop removes the front request but does not announce the one behind it; that is left to the
  // next poll, which is why the front user reads -1 until then.
  Call(addr::kJoinRequestPop);
  EXPECT_EQ(CallInt(addr::kJoinRequestFrontUser), -1) << "the next one is not announced yet";
  EXPECT_FALSE(CallResult(addr::kJoinRequestPendingFor, {uint64_t(int64_t(-1))}));
  Frame();
  EXPECT_EQ(Announcements(), 2u);
  EXPECT_EQ(CallInt(addr::kJoinRequestFrontUser), 0);
  EXPECT_EQ(Queued(), 1u);
}

TEST_F(JoinTest, NothingIsAnnouncedWhileSomethingMustNotBeInterrupted) {
  struct Blocker {
    const char* name;
    std::function<void(bool)> set;
  };
  // The first three conditions are words or bytes in guest memory. The last two exist as objects
  // in the registry, which the fixture's fake answers from registered_.
  const Blocker blockers[] = {
      {"system UI shown", [&](bool on) { SetSignin(signin_state::kSystemUiShown, on); }},
      {"sign-in UI requested", [&](bool on) { SetSignin(signin_state::kSigninUiRequested, on); }},
      {"save-content job", [&](bool on) { rex::Store8(base(), addr::kContentTask + content_task::kRunning, on); }},
      {"profile set-up", [&](bool on) { on ? void(registered_.insert(addr::kProfileSetupTask)) : void(registered_.clear()); }},
      {"online service task", [&](bool on) { on ? void(registered_.insert(addr::kOnlineServiceTask)) : void(registered_.clear()); }},
  };
  for (const Blocker& b : blockers) {
    SCOPED_TRACE(b.name);
    const size_t before = Announcements();
    b.set(true);
    // The blocker is set before the invitation arrives, because a request is otherwise announced
    // in the very frame that queues it.
    Accept(0);
    Frame();
    EXPECT_EQ(Announcements(), before);
    EXPECT_EQ(Queued(), 1u);
    b.set(false);
    Frame();
    EXPECT_EQ(Announcements(), before + 1);
    // Empties the queue for the next blocker, whose round expects exactly one queued request.
    Call(addr::kJoinRequestPop);
  }
}

TEST_F(JoinTest, ARequestOfAUserWhoLeftIsDroppedWithoutAnnouncement) {
  // Holds the request in the queue unannounced, so that the user can leave before anybody hears of
  // it.
  SetSignin(signin_state::kSystemUiShown, 1);
  Accept(1);
  xam().SignOut(1);
  xam().Notify(10, 0);
  // The system UI still counts as shown in this frame, so dropping a request does not wait for the
  // conditions that hold an announcement back.
  Frame();
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(Announcements(), 0u);
  // A user number outside 0-3 never stays either.
  SetSignin(signin_state::kSystemUiShown, 0);
  xam().AcceptedInvitation(7, 0);
  Accept(7);
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(Announcements(), 0u);
}

TEST_F(JoinTest, PendingForNeedsTheAnnouncedFrontRequestsReadyUser) {
  Accept(1);
  // The front request is user 1's. Asking for 1 matches it, 0 and 2 do not, and numbers outside
  // 0-3, here -1 and 4, match whichever user is in front.
  const std::pair<int32_t, bool> cases[] = {{-1, true}, {0, false}, {1, true}, {2, false}, {4, true}};
  for (auto [user, pending] : cases) {
    EXPECT_EQ(CallResult(addr::kJoinRequestPendingFor, {uint64_t(int64_t(user))}) != 0, pending) << user;
  }
  // User 1 took part and left in between: not ready.
  Call(addr::kSetUserEnabled, {1, 1});
  // The mask holds one bit per user: 2 is bit 1, which is user 1.
  SetSignin(signin_state::kExclusionMask, 2);
  EXPECT_FALSE(CallResult(addr::kJoinRequestPendingFor, {1}));
}

TEST_F(JoinTest, TakingWithADestinationNeedsTheActiveUsersRequest) {
  const uint32_t destination = Alloc(128);
  // The fill makes writes visible: a refused take must leave the first byte at 0xEE, and a
  // successful one must leave byte 84 alone.
  rex::FillGuest(base(), destination, 0xEE, 128);
  Accept(1);
  EXPECT_FALSE(CallResult(addr::kJoinRequestTake, {destination})) << "user 0 is active";
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(rex::Load8(base(), destination), 0xEE);

  Call(addr::kClaimActiveUser, {7});
  Call(addr::kClaimActiveUser, {1});
  EXPECT_TRUE(CallResult(addr::kJoinRequestTake, {destination}));
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(Services8(services_record::kJoinPending), 0);
  for (uint32_t i = 0; i < 84; ++i) ASSERT_EQ(rex::Load8(base(), destination + i), uint8_t(0x20 + i)) << i;
  EXPECT_EQ(rex::Load8(base(), destination + 84), 0xEE) << "84 bytes, no more";
}

TEST_F(JoinTest, TakingWithoutADestinationDropsTheFrontRequest) {
  EXPECT_TRUE(CallResult(addr::kJoinRequestTake, {0})) << "also with an empty queue";
  // With the system UI up both requests stay unannounced, so the take below drops user 1's before
  // its turn and user 0's moves to the front.
  SetSignin(signin_state::kSystemUiShown, 1);
  Accept(1);
  Accept(0);
  EXPECT_TRUE(CallResult(addr::kJoinRequestTake, {0})) << "announced or not";
  EXPECT_EQ(Queued(), 1u);
  SetSignin(signin_state::kSystemUiShown, 0);
  Frame();
  EXPECT_EQ(CallInt(addr::kJoinRequestFrontUser), 0);
}

TEST_F(JoinTest, AMemberCountBeyondThirtyTwoReadsOnlyTheList) {
  // 33 members claimed; the 33rd record would lie past the list, where a stray match sits.
  std::vector<std::pair<uint32_t, uint32_t>> members(32, {3, 1});
  xam().MemberList(0, 33, members);
  Call(addr::kMemberListRefresh);
  const uint32_t past = addr::kSystemServices + services_record::kMemberList + member_list::kRecords + 32 * member_list::kRecordSize;
  // A record for the active user, laid after the refresh so that the refresh cannot replace it. A
  // search that trusted the claimed 33 would find it at index 32.
  LayWords(past + member_list::kRecordUser, {0});
  LayWords(past + member_list::kRecordFlags, {1});
  EXPECT_FALSE(CallResult(addr::kUserInMemberList, {0}));
  EXPECT_EQ(CallInt(addr::kActiveUserMemberCount), 0);

  members[5] = {0, 1};
  // Now a record inside the list matches the active user, and the claimed 40 is reported as 32.
  xam().MemberList(0, 40, members);
  Call(addr::kMemberListRefresh);
  EXPECT_TRUE(CallResult(addr::kUserInMemberList, {uint64_t(int64_t(-1))}));
  EXPECT_EQ(CallInt(addr::kActiveUserMemberCount), 32);
}

TEST_F(JoinTest, AFailedMemberListQueryLeavesAnEmptyList) {
  // A good list comes first, so the zero count after the failure must have been written by the
  // second refresh. Both refreshes return 1: the result does not tell a caller that the query
  // failed.
  xam().MemberList(0, 1, {{0, 1}});
  EXPECT_EQ(CallResult(addr::kMemberListRefresh), 1u);
  EXPECT_EQ(CallInt(addr::kActiveUserMemberCount), 1);
  xam().MemberList(0x80004001u, 1, {{0, 1}});
  EXPECT_EQ(CallResult(addr::kMemberListRefresh), 1u);
  EXPECT_EQ(Services32(services_record::kMemberList), 0u);
  EXPECT_FALSE(CallResult(addr::kUserInMemberList, {0}));
}

}  // namespace
}  // namespace game::services::testing
