// The teardown step with one and with three members: remote members wait for the timer, then go
// one by one with their platform removal; the local user leaves, the delete starts and is polled.
#include <gtest/gtest.h>

#include <vector>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/top_level/addresses.h"
#include "guest/imports.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {
namespace {

// Runs the lobby's teardown step against a lobby and member list built by hand, with fakes in
// place of the platform's session requests. SetUp installs the fakes and fills the lobby at L_,
// Members links the list, and Step runs one step and returns its answer: 0 while the teardown goes
// on, 1 once it is done. Members has to run before the first Step, since nothing else links the
// list.
class TeardownTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(addr::kServiceProbeStart).Returns(0);
    FakeAt(addr::kVoiceTalkerRemove);
    // The request gets a pointer to the player id in r5, so the id is read during the call and
    // kept in order in removed_.
    remove_ = &FakeAt(guest::kSessionRequestRemoveRemote).Does([this](PPCContext& c, uint8_t* b) {
      removed_.push_back(rex::Load64(b, uint32_t(c.r5)));
      c.r3 = 0;
    });
    leave_ = &FakeAt(guest::kSessionRequestRemoveLocal).Returns(0);
    delete_ = &FakeAt(guest::kSessionRequestDelete).Returns(997);
    FakeAt(guest::kCloseObjectHandle).Returns(1);
    erase_ = &FakeAt(addr::kMemberListErase).Does([this](PPCContext& c, uint8_t* b) {
      // L_ is read when the fake is called, which is why SetUp may assign it after installing this
      // fake.
      EXPECT_EQ(uint32_t(c.r4), L_ + lobby::kPool);
      // A node starts with its next link and has the previous one at +4. The fake unlinks the
      // node, lowers the count and stores the following node through r3 for the caller's walk.
      const uint32_t node = uint32_t(c.r5), next = rex::Load32(b, node), prev = rex::Load32(b, node + 4);
      rex::Store32(b, prev, next);
      rex::Store32(b, next + 4, prev);
      rex::Store32(b, L_ + lobby::kListCount, rex::Load32(b, L_ + lobby::kListCount) - 1);
      rex::Store32(b, uint32_t(c.r3), next);
    });
    L_ = Alloc(lobby::kSize);
    rex::Store32(base(), L_ + lobby::kSessionHandle, 0x1234);
    rex::Store32(base(), L_ + lobby::kUserIndex, 2);
  }
  // Links members: the first local, the others remote with one player each.
  void Members(uint32_t n) {
    const uint32_t sentinel = L_ + lobby::kListSentinel;
    uint32_t prev = sentinel;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t node = Alloc(member_node::kSize);
      // User 2 matches the lobby's kUserIndex from SetUp, which marks the first member as the
      // local one.
      rex::Store32(base(), node + member_node::kMember + member::kLocalUser, i == 0 ? 2 : 0xFFFFFFFF);
      rex::Store8(base(), node + member_node::kMember + member::kPlayerCount, 1);
      rex::Store64(base(), node + member_node::kMember + member::kPlayerId, 0x900 + i);
      rex::Store32(base(), prev, node);
      rex::Store32(base(), node + 4, prev);
      prev = node;
    }
    // Closes the ring through the sentinel in both directions.
    rex::Store32(base(), prev, sentinel);
    rex::Store32(base(), sentinel + 4, prev);
    rex::Store32(base(), L_ + lobby::kListCount, n);
    // Remote players only, so n must be at least 1; three members give 2.
    rex::Store32(base(), L_ + lobby::kJoinedPlayers, n - 1);
  }
  uint32_t Step() {
    Call(addr::kLobbyTeardownStep, {L_});
    return uint32_t(Result());
  }

  rex::testing::Fake *remove_ = nullptr, *leave_ = nullptr, *delete_ = nullptr, *erase_ = nullptr;
  std::vector<uint64_t> removed_;
  uint32_t L_ = 0;
};

TEST_F(TeardownTest, OneMemberLeavesAndDeletesAtOnce) {
  Members(1);
  rex::Store32(base(), L_ + lobby::kTimer, 50);  // no remote members: the timer does not matter
  EXPECT_EQ(Step(), 0u);
  ASSERT_EQ(leave_->count(), 1u);
  EXPECT_EQ(leave_->calls()[0].r4, 1u);
  EXPECT_EQ(rex::Load32(base(), uint32_t(leave_->calls()[0].r5)), 2u);
  EXPECT_EQ(delete_->count(), 1u);
  EXPECT_EQ(rex::Load32(base(), L_ + lobby::kStateWord), 20u);
  // The delete is a fake, so the test itself moves the request word from pending to finished.
  rex::Store32(base(), L_ + lobby::kRequestB, 997);
  EXPECT_EQ(Step(), 0u);  // still deleting
  rex::Store32(base(), L_ + lobby::kRequestB, 0);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(rex::Load32(base(), L_ + lobby::kSessionHandle), 0xFFFFFFFFu);
}

TEST_F(TeardownTest, ThreeMembersWaitForTheTimerThenTheRemoteOnesGo) {
  Members(3);
  rex::Store32(base(), L_ + lobby::kTimer, 5);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(remove_->count(), 0u);
  EXPECT_EQ(delete_->count(), 0u);
  rex::Store32(base(), L_ + lobby::kTimer, 0);
  EXPECT_EQ(Step(), 0u);
  ASSERT_EQ(remove_->count(), 2u);
  // Ids count up from 0x900 for the local member, so only the two remote ones appear, in list
  // order.
  EXPECT_EQ(removed_, (std::vector<uint64_t>{0x901, 0x902}));
  EXPECT_EQ(erase_->count(), 2u);
  EXPECT_EQ(rex::Load32(base(), L_ + lobby::kListCount), 1u);
  EXPECT_EQ(rex::Load32(base(), L_ + lobby::kJoinedPlayers), 0u);
  EXPECT_EQ(leave_->count(), 1u);
  EXPECT_EQ(delete_->count(), 1u);
  EXPECT_EQ(rex::Load32(base(), L_ + lobby::kStateWord), 20u);
}

}  // namespace
}  // namespace game::online::testing
