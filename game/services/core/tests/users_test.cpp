// The active user and the user queries: every query for users -1, 0-3 and 4, claiming and enabling,
// online readiness and privileges, content permissions, presence as recorded set-context calls and
// the option lookup.
#include <array>
#include <functional>
#include <tuple>

#include "services_test.h"

namespace game::services::testing {
namespace {

// The first three ids belong to the players signed in as users 0, 1 and 2. The last is nobody
// signed in here, so it can stand for a friend or a stranger.
constexpr uint64_t kId0 = 0xA000, kId1 = 0xA001, kId2 = 0xA002, kStranger = 0xC0FFEE;

// User 0: the active player. User 1: signed in online, took part and signed out in between (excluded,
// not ready). User 2: signed in, not taking part, its exclusion bit left over (ready). User 3: out.
class UsersTest : public ServicesTest {
 protected:
  // The fourth sign-in argument becomes the flags that kUserSigninFlagsIsOne tests: 1 for user 0,
  // 3 for user 2.
  void SetUp() override {
    ServicesTest::SetUp();
    xam().SignIn(0, 1, kId0, 1).SignIn(1, 2, kId1).SignIn(2, 1, kId2, 3);
    Start();
    Play(0);
    Call(addr::kSetUserEnabled, {1, 1});
    // Written after the enable call, because enabling a user clears its exclusion bit. With users
    // 0 and 1 enabled, 0b110 makes user 1 enabled and excluded, so not ready, while user 2 is
    // excluded but not enabled and stays ready.
    SetSignin(signin_state::kExclusionMask, 0b110);
  }
  bool Ask(uint32_t address, std::initializer_list<uint64_t> args) { return CallResult(address, args) != 0; }

  // (user, context, value) of every set-context call since the last look.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> Contexts() {
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> out;
    // Starts at the first call not yet reported, so each look returns newer calls alone, in the
    // order they were made. A look whose result is dropped discards what came before.
    for (size_t i = seen_contexts_; i < set_context_->count(); ++i) {
      const auto& c = set_context_->calls()[i];
      out.emplace_back(uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5));
    }
    seen_contexts_ = set_context_->count();
    return out;
  }
  size_t seen_contexts_ = 0;
};

// Sign-extends to the full 64-bit register: -1 becomes 0xFFFFFFFFFFFFFFFF, not 0x00000000FFFFFFFF.
uint64_t U(int32_t user) { return uint64_t(int64_t(user)); }

TEST_F(UsersTest, EveryQueryForEveryUserNumber) {
  // User 3 is signed out but holds the privilege, which shows that holding it is not enough. User
  // 1 is not ready, yet its privilege still counts.
  xam().Grant(0, 254).Grant(3, 254).Grant(1, 254);
  // The remembered devices are one word per user, hence the factor 4, while the content flags on
  // the next line are one byte per user. Marking different users shows which field each flag of
  // kUserSlotState reads.
  rex::Store32(base(), addr::kSystemServices + services_record::kRememberedDevice + 4 * 1, 5);
  rex::Store8(base(), addr::kSystemServices + services_record::kDeviceHoldsContent + 2, 1);
  xam().MemberList(0, 3, {{0, 1}, {1, 1}, {2, 0}});
  Call(addr::kMemberListRefresh);

  // The order here fixes the columns of every expected row: column 0 is user -1 and column 5 is
  // user 4. The two ends lie just outside the valid range 0-3.
  const int32_t users[] = {-1, 0, 1, 2, 3, 4};
  struct Query {
    const char* name;
    std::function<bool(int32_t)> ask;
    std::array<bool, 6> expected;
  };
  // User -1 gives true in two rows, IsUserReadyOrActive and UserInMemberList, which take a
  // negative number as the active user. In the other rows it is simply an invalid user.
  const Query queries[] = {
      {"IsUserReady", [&](int32_t u) { return Ask(addr::kIsUserReady, {U(u)}); }, {0, 1, 0, 1, 0, 0}},
      {"IsUserReadyOrActive", [&](int32_t u) { return Ask(addr::kIsUserReadyOrActive, {U(u)}); }, {1, 1, 0, 1, 0, 0}},
      {"UserSigninFlagsIsOne", [&](int32_t u) { return Ask(addr::kUserSigninFlagsIsOne, {U(u)}); }, {0, 1, 0, 0, 0, 0}},
      {"UserHasPrivilege 254", [&](int32_t u) { return Ask(addr::kUserHasPrivilege, {U(u), 254}); }, {0, 1, 1, 0, 0, 0}},
      {"UserSlotState device", [&](int32_t u) { return Ask(addr::kUserSlotState, {U(u), 0}); }, {0, 0, 1, 0, 0, 0}},
      {"UserSlotState content", [&](int32_t u) { return Ask(addr::kUserSlotState, {U(u), 1}); }, {0, 0, 0, 1, 0, 0}},
      {"UserInMemberList", [&](int32_t u) { return Ask(addr::kUserInMemberList, {U(u)}); }, {1, 1, 0, 0, 0, 0}},
  };
  for (const Query& q : queries) {
    for (size_t i = 0; i < std::size(users); ++i) {
      EXPECT_EQ(q.ask(users[i]), q.expected[i]) << q.name << " for user " << users[i];
    }
  }
  EXPECT_EQ(CallInt(addr::kActiveUserIndex), 0);
  EXPECT_EQ(CallInt(addr::kActiveUserMemberCount), 3);
  EXPECT_TRUE(Ask(addr::kActiveUserSignedIn, {}));
}

// A claim takes effect when there is no valid active user. While user 0 is active, claiming 2
// changes nothing, but claiming 7 resets the active user to -1, after which claiming 2 succeeds.
TEST_F(UsersTest, ClaimingKeepsAValidActiveUserAndAnInvalidNumberClearsIt) {
  Call(addr::kClaimActiveUser, {2});
  EXPECT_EQ(CallInt(addr::kActiveUserIndex), 0);
  Call(addr::kClaimActiveUser, {7});
  EXPECT_EQ(CallInt(addr::kActiveUserIndex), -1);
  EXPECT_EQ(ActiveUser(), -1);
  EXPECT_FALSE(Ask(addr::kActiveUserSignedIn, {}));
  Call(addr::kClaimActiveUser, {2});
  EXPECT_EQ(CallInt(addr::kActiveUserIndex), 2);
  rex::Store32(base(), addr::kActiveUser, 9);  // any value of 4 or more is none
  EXPECT_EQ(CallInt(addr::kActiveUserIndex), -1);
  // The stored 9 counts as none, so the claim goes through, even though user 3 is signed out:
  // claiming does not ask for a sign-in.
  Call(addr::kClaimActiveUser, {3});
  EXPECT_EQ(CallInt(addr::kActiveUserIndex), 3);
}

// Exclusion and prompt bits are cleared on disabling as well as on enabling. kSetOtherUserEnabled
// ignores the active user and numbers out of range, while kSetUserEnabled also acts on the active
// user.
TEST_F(UsersTest, EnablingClearsTheUsersExclusionAndPromptAndRecounts) {
  SetSignin(signin_state::kPromptedMask, 0b111);
  Call(addr::kSetOtherUserEnabled, {0, 0});  // the active user: nothing
  EXPECT_EQ(Signin(signin_state::kEnabledMask), 0b011u);
  EXPECT_EQ(Signin(signin_state::kPromptedMask), 0b111u);
  Call(addr::kSetOtherUserEnabled, {9, 1});
  EXPECT_EQ(Signin(signin_state::kEnabledMask), 0b011u);
  // Read as a whole word, 0x100 would enable user 2. Its low byte is 0, so the enabled mask stays
  // 0b011, but user 2's bit still leaves the exclusion mask (0b110 to 0b010) and the prompted mask
  // (0b111 to 0b011).
  Call(addr::kSetOtherUserEnabled, {2, 0x100});  // only the low byte counts: disable
  EXPECT_EQ(Signin(signin_state::kEnabledMask), 0b011u);
  EXPECT_EQ(Signin(signin_state::kExclusionMask), 0b010u);
  EXPECT_EQ(Signin(signin_state::kPromptedMask), 0b011u);
  Call(addr::kSetOtherUserEnabled, {2, 1});
  EXPECT_EQ(Signin(signin_state::kEnabledMask), 0b111u);
  EXPECT_EQ(Signin(signin_state::kEnabledCount), 3u);
  Call(addr::kSetUserEnabled, {0, 0});  // the active user, directly
  EXPECT_EQ(Signin(signin_state::kEnabledMask), 0b110u);
  EXPECT_EQ(Signin(signin_state::kEnabledCount), 2u);
  EXPECT_EQ(Signin(signin_state::kPromptedMask), 0b010u);
}

TEST_F(UsersTest, OnlineReadinessNeedsAReadyOnlineActiveUserAndGivesTheConnectionByte) {
  rex::Store8(base(), addr::kSystemServices + services_record::kOnlineConnected, 1);
  // Granted up front, so that the later refusal of privilege 254 comes from user 1 not being ready
  // and not from a privilege it lacks.
  xam().Grant(1, 254);
  EXPECT_EQ(CallResult(addr::kActiveUserOnlineReady), 0u) << "user 0 is not online";
  // The invalid claim has to come first: user 0 is a valid active user, and claiming 1 directly
  // would leave it in place.
  Call(addr::kClaimActiveUser, {7});
  Call(addr::kClaimActiveUser, {1});
  EXPECT_EQ(CallResult(addr::kActiveUserOnlineReady), 0u) << "user 1 is not ready";
  EXPECT_FALSE(Ask(addr::kUserCanUsePrivilege254, {}));
  Call(addr::kSetUserEnabled, {1, 1});  // clears its exclusion
  EXPECT_EQ(CallResult(addr::kActiveUserOnlineReady), 1u);
  EXPECT_TRUE(Ask(addr::kUserCanUsePrivilege254, {}));
  // User 1 is still online and ready, so the 0 that follows comes from the connection byte alone.
  rex::Store8(base(), addr::kSystemServices + services_record::kOnlineConnected, 0);
  EXPECT_EQ(CallResult(addr::kActiveUserOnlineReady), 0u);
}

TEST_F(UsersTest, OnlyAnAnsweredStateThreeCounts) {
  struct Case {
    uint32_t status, state;
    bool not_three;
  };
  // The last case reports state 3 with a failure status. The state is then disregarded and the
  // answer is "not three".
  const Case cases[] = {{0, 3, false}, {0, 1, true}, {0, 2, true}, {0x80004001u, 3, true}};
  for (const Case& c : cases) {
    xam().Answer([&](rex::system::XamAnswers& a) {
      a.online_state_status = c.status;
      a.online_state = c.state;
    });
    EXPECT_EQ(Ask(addr::kOnlineStateNotThree, {}), c.not_three) << c.status << " " << c.state;
  }
}

TEST_F(UsersTest, ContentFromOtherPlayersFollowsTheSignedInUsersPrivileges) {
  struct Case {
    const char* name;
    std::vector<uint32_t> user0, user1, user2;  // privileges held
    bool friend_of_active;
    bool everyone;
    uint8_t out;
    bool allowed;
  };
  // The check returns true when every signed-in user holds 247, and its out byte is 1 when each
  // holds at least 246 or 247. With user 0 on 246, the player must be a friend. With user 1
  // holding neither, even a friend is refused.
  const Case cases[] = {
      {"all 247", {247}, {247}, {247}, false, true, 1, true},
      {"friends only, a friend", {246}, {247}, {247}, true, false, 1, true},
      {"friends only, a stranger", {246}, {247}, {247}, false, false, 1, false},
      {"one barred", {247}, {}, {247}, true, false, 0, false},
  };
  const uint32_t out = Alloc(16), player = Alloc(16);
  rex::Store64(base(), player, kStranger);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xam().SignIn(0, 1, kId0).SignIn(1, 2, kId1).SignIn(2, 1, kId2);
    const std::vector<uint32_t>* held[] = {&c.user0, &c.user1, &c.user2};
    for (uint32_t u = 0; u < 3; ++u) {
      rex::system::XamUser user = xam().state().User(u);
      user.privileges = {held[u]->begin(), held[u]->end()};
      // Emptied for each case, or the friend added in the second case would still be there when
      // the third expects a stranger.
      user.friends.clear();
      if (u == 0 && c.friend_of_active) user.friends.insert(kStranger);
      xam().state().SetUser(u, user);
    }
    // 0xEE is neither 0 nor 1, so a check that never wrote the byte would fail the comparison.
    rex::Store8(base(), out, 0xEE);
    EXPECT_EQ(Ask(addr::kUsersContentPrivilegeCheck, {out}), c.everyone);
    EXPECT_EQ(rex::Load8(base(), out), c.out);
    EXPECT_EQ(Ask(addr::kUsersContentPrivilegeCheck, {0}), c.everyone);
    EXPECT_EQ(Ask(addr::kContentFromPlayerAllowed, {player}), c.allowed);
  }
  // Nobody signed in: everyone may.
  SetSignin(signin_state::kSignedInMask, 0);
  // The platform state still has user 1 barred from the last case, so the answer of 1 must come
  // from the cleared signed-in mask.
  rex::Store8(base(), out, 0xEE);
  EXPECT_TRUE(Ask(addr::kUsersContentPrivilegeCheck, {out}));
  EXPECT_EQ(rex::Load8(base(), out), 1);
}

TEST_F(UsersTest, PresenceFollowsTheSceneAndTheMode) {
  const uint32_t manager = Alloc(64);
  int32_t mode = 0;
  uint32_t flag_c = 0, job_alive = 0;
  // The reference is kept so that the end of the test can make the same fake return no manager.
  // The other fakes capture their variables by reference, so the loop changes their answers by
  // assignment.
  auto& manager_get = FakeAt(screens::addr::kScreenManagerGet).Returns(manager);
  FakeAt(emu_hooks::addr::kGetMode).Does([&](PPCContext& c, uint8_t*) { c.r3 = uint64_t(int64_t(mode)); });
  FakeAt(emu_hooks::addr::kModeFlagC).Does([&](PPCContext& c, uint8_t*) { c.r3 = flag_c; });
  // The options set's own alive query, over a registry that knows whether the set runs.
  FakeAt(top_level::addr::kRegistryIsAlive).Does([&](PPCContext& c, uint8_t*) {
    c.r3 = uint32_t(c.r3) == hud::addr::kOptionsMenuSet ? job_alive : 0;
  });
  Contexts();

  struct Case {
    int32_t scene, mode;
    uint32_t flag_c, job_alive;
    // An empty list means that no call is made for user 0 and its earlier presence stays.
    std::vector<uint32_t> active;  // values written for user 0: presence, then the game type
  };
  // In scene 2 the mode picks the presence: 0 to 4 give 3, 4, 6, 7 and 5, while 5 and 6 give 1.
  // With the flag set, modes 0 and 4 write nothing but mode 2 still writes 6. Scene 3 gives 8
  // while the options set runs, otherwise 1.
  const Case cases[] = {
      {0, 3, 0, 0, {2}},     {1, 0, 1, 1, {2}},     {2, 0, 0, 0, {3}},     {2, 1, 0, 0, {4}},
      {2, 2, 0, 0, {6}},     {2, 3, 0, 0, {7}},     {2, 4, 0, 0, {5}},     {2, 5, 0, 0, {1}},
      {2, 6, 0, 0, {1}},     {2, 2, 1, 0, {6}},     {2, 0, 1, 0, {}},      {2, 4, 1, 0, {}},
      {3, 0, 0, 1, {8}},     {3, 0, 0, 0, {1}},     {4, 0, 0, 0, {9, 1}},  {5, 0, 0, 0, {1}},
      {-3, 0, 0, 0, {1}},
  };
  for (const Case& c : cases) {
    rex::Store32(base(), manager, uint32_t(c.scene));
    mode = c.mode;
    flag_c = c.flag_c;
    job_alive = c.job_alive;
    Call(addr::kUpdateUserContexts, {U(-1)});
    // The vectors are compared whole, so order counts and an extra call fails too. User 3 is
    // signed out and must get no call.
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected;
    if (!c.active.empty()) expected.emplace_back(0, 0x8001, c.active[0]);
    if (c.active.size() > 1) expected.emplace_back(0, 0x800A, c.active[1]);
    expected.emplace_back(1, 0x8001, 0);  // not ready
    expected.emplace_back(2, 0x8001, 0);  // not the active user
    EXPECT_EQ(Contexts(), expected) << "scene " << c.scene << " mode " << c.mode << " flag " << c.flag_c;
  }

  // A filter writes one user's context; without a screen manager the active user shows presence 1.
  Call(addr::kUpdateUserContexts, {2});
  EXPECT_EQ(Contexts(), (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{2, 0x8001, 0}}));
  manager_get.Returns(0);
  Call(addr::kUpdateUserContexts, {0});
  EXPECT_EQ(Contexts(), (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0, 0x8001, 1}}));
}

TEST_F(UsersTest, AnOptionOutsideItsRangeGivesTheDefaultsValue) {
  // The option: vtable, default index 1, lowest 2, limit 5, value table of (value, spare) pairs.
  const uint32_t option = Alloc(64), vtable = option + 32, table = Alloc(64), holder = Alloc(16);
  LayWords(option, {vtable, 1, 2, 5, table});
  // The spare word 0xDEAD would show up as the result if the lookup used the wrong offset or
  // stride.
  for (uint32_t i = 0; i < 6; ++i) LayWords(table + 8 * i, {100 + i, 0xDEAD});
  const uint32_t slot = 0x8F18F000;
  // The lookup gets the option's current index by calling the routine in the table's second slot.
  LayWords(vtable, {0, slot});
  rex::Store32(base(), holder, option);
  uint64_t index = 0;
  FakeAt(slot).Does([&](PPCContext& c, uint8_t*) { c.r3 = index; });
  // The limit is exclusive and only the index's low byte counts: 4 gives 104, 5 falls back to
  // default index 1 and gives 101, 0x303 is read as 3 and gives 103, and 0x1FF is read as 0xFF and
  // falls back. The default lies below the lowest index 2 and is used all the same.
  const std::pair<uint64_t, uint32_t> cases[] = {{2, 102}, {4, 104}, {5, 101}, {1, 101}, {0x303, 103}, {0x1FF, 101}};
  for (auto [i, value] : cases) {
    index = i;
    EXPECT_EQ(uint32_t(CallResult(addr::kSettingsCallOption, {holder})), value) << i;
  }
}

TEST_F(UsersTest, AnOptionWithoutItsImageTablesGivesItsDefaultOrZero) {
  // Without the game image an option has no operation table (vtable 0), and may have no value table:
  // the option is then at its default index, and a missing value reads 0; no option at all reads 0.
  const uint32_t option = Alloc(64), table = Alloc(64), holder = Alloc(16);
  for (uint32_t i = 0; i < 6; ++i) LayWords(table + 8 * i, {100 + i, 0xDEAD});
  rex::Store32(base(), holder, option);
  // With no operation table there is no routine to ask for an index, so default index 3 picks the
  // value 103.
  LayWords(option, {0, 3, 2, 5, table});
  EXPECT_EQ(uint32_t(CallResult(addr::kSettingsCallOption, {holder})), 103u);
  LayWords(option, {0, 3, 2, 5, 0});
  EXPECT_EQ(uint32_t(CallResult(addr::kSettingsCallOption, {holder})), 0u);
  rex::Store32(base(), holder, 0);
  EXPECT_EQ(uint32_t(CallResult(addr::kSettingsCallOption, {holder})), 0u);
}

}  // namespace
}  // namespace game::services::testing
