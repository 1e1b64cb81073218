// The communication checks over faked privilege, friendship and block services.
#include <gtest/gtest.h>

#include <map>

#include "../../protocol/tests/protocol_test.h"
#include "game/services/addresses.h"
#include "game/services/services_layout.h"

namespace game::online::testing {
namespace {

// Checks who the lobby may communicate with by calling the guest routines against fakes whose
// answers each case sets. The fixture builds a lobby whose user index is 1 and keeps the
// privilege, friendship and block answers in members that the fakes read at call time. One test
// drives the decision directly and counts the queries it makes; the other goes through the
// per-member check, which adds conditions on session state and play mode.
constexpr uint64_t kPlayer = 0x0009000000000042ull;

class CommunicationTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    L_ = NewLobby();
    Set32(L_, lobby::kUserIndex, 1);
    Set32(L_, lobby::kStateWord, 10);
    // Privileges are held as (user, privilege) pairs, so a case grants exactly what it lists and
    // everything else is refused.
    FakeAt(services::addr::kUserHasPrivilege).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = privileges_.count({uint32_t(c.r3), uint32_t(c.r4)}) ? 1 : 0;
    });
    // The answer goes through the r6 pointer and the status through r3, so a case can pair a
    // positive answer with a failed call, which must count as a refusal.
    friends_ = &FakeAt(guest::kXamUserAreUsersFriends).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(rex::Load64(b, uint32_t(c.r4)), kPlayer);
      EXPECT_EQ(c.r5, 1u);
      rex::Store32(b, uint32_t(c.r6), friend_answer_);
      c.r3 = friend_status_;
    });
    blocked_ = &FakeAt(guest::kUserRemoteBlockedQuery).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r4, kPlayer);
      rex::Store32(b, uint32_t(c.r5), blocked_flag_);
      c.r3 = blocked_status_;
    });
  }
  // One bit per local user: 0b10 signs in user 1 alone.
  void SignedIn(uint32_t mask) {
    rex::Store32(base(), services::addr::kSigninState + services::signin_state::kSignedInMask, mask);
  }
  uint32_t May() {
    Call(addr::kMayCommunicateWith, {L_, kPlayer});
    return uint32_t(Result());
  }

  uint32_t L_ = 0;
  std::set<std::pair<uint32_t, uint32_t>> privileges_;
  rex::testing::Fake *friends_ = nullptr, *blocked_ = nullptr;
  uint32_t friend_answer_ = 0, friend_status_ = 0, blocked_flag_ = 0, blocked_status_ = 0;
};

// The query counts pin the order as well as the result. With users 0 and 1 signed in and user 1
// holding only 251, friendship is asked first; a "no" ends the check, so the block query count
// stays 0.
TEST_F(CommunicationTest, PrivilegesFriendshipAndBlocksDecide) {
  struct Case {
    const char* what;
    uint32_t signed_in;
    std::set<std::pair<uint32_t, uint32_t>> privileges;
    uint32_t friend_answer, friend_status, blocked_flag, blocked_status;
    uint32_t allowed;
    size_t friend_queries, block_queries;
  } cases[] = {
      {"nobody signed in: only the block query", 0, {}, 0, 0, 0, 0, 1, 0, 1},
      {"nobody signed in, blocked", 0, {}, 0, 0, 1, 0, 0, 0, 1},
      {"nobody signed in, the block query fails", 0, {}, 0, 0, 0, 0x80004005u, 0, 0, 1},
      {"252 for the only user", 0b10, {{1, 252}}, 0, 0, 0, 0, 1, 0, 1},
      {"252 and 251-only: friends", 0b11, {{0, 252}, {1, 251}}, 1, 0, 0, 0, 1, 1, 1},
      {"252 and 251-only: not friends", 0b11, {{0, 252}, {1, 251}}, 0, 0, 0, 0, 0, 1, 0},
      {"251-only, the friendship query fails", 0b1, {{0, 251}}, 1, 0x80004005u, 0, 0, 0, 1, 0},
      {"neither privilege: no query at all", 0b100, {}, 1, 0, 0, 0, 0, 0, 0},
      {"a user not signed in does not count", 0b1, {{0, 252}}, 0, 0, 0, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignedIn(c.signed_in);
    privileges_ = c.privileges;
    friend_answer_ = c.friend_answer;
    friend_status_ = c.friend_status;
    blocked_flag_ = c.blocked_flag;
    blocked_status_ = c.blocked_status;
    // The fakes count across the whole table, so each case compares against its own starting
    // values.
    const size_t f0 = friends_->count(), b0 = blocked_->count();
    EXPECT_EQ(May(), c.allowed);
    EXPECT_EQ(friends_->count() - f0, c.friend_queries);
    EXPECT_EQ(blocked_->count() - b0, c.block_queries);
    // The query is made for the lobby's user index, 1, even in the row where only user 0 is signed
    // in. The guard keeps back() off an empty call list.
    if (c.friend_queries) { EXPECT_EQ(friends_->calls().back().r3, 1u); }  // the lobby's user
    if (c.block_queries) { EXPECT_EQ(blocked_->calls().back().r3, 1u); }
  }
}

TEST_F(CommunicationTest, TalkingToAMemberNeedsTheSessionFarEnough) {
  // With nobody signed in, only the block query remains, so the table isolates the state, play
  // mode and key conditions.
  SignedIn(0);
  const uint32_t m = Push(L_, {.word = 1, .key = 5});
  rex::Store64(base(), m + member::kPlayerId, kPlayer);
  struct Case {
    int32_t state;
    uint8_t play_mode;
    uint32_t block, allowed;
  } cases[] = {{4, 0, 1, 1}, {4, 1, 1, 0}, {3, 0, 1, 0}, {-1, 0, 1, 0}, {10, 1, 1, 1}, {10, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.state << " " << int(c.play_mode) << " " << c.block);
    Set32(L_, lobby::kStateWord, uint32_t(c.state));
    Set8(L_, lobby::kPlayModeByte, c.play_mode);
    Call(addr::kMayTalkToMember, {L_, c.block ? m + member::kKey : 0});
    EXPECT_EQ(uint32_t(Result()), c.allowed);
  }
  // The key is valid again and the state is 10, so this refusal tests that the block answer
  // reaches the member check.
  blocked_flag_ = 1;
  Set32(L_, lobby::kStateWord, 10);
  Call(addr::kMayTalkToMember, {L_, m + member::kKey});
  EXPECT_EQ(uint32_t(Result()), 0u);
}

}  // namespace
}  // namespace game::online::testing
