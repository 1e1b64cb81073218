// System-UI requests frame by frame: every request type and the view it opens, the card check and
// its refusal box, no active user, the requesters' tests and refusals, a view whose UI never comes up,
// and the overlay query.
#include <string>
#include <tuple>

#include "system_ui_test.h"

namespace game::services::testing {
namespace {

// The three ids cover the outcomes of the card check: kOwnId is user 0 itself, kFriendId is on its
// friends list, and kStrangerId is neither.
constexpr uint64_t kOwnId = 0xE0000000000000A1ull, kFriendId = 0xE0000000000000B2ull, kStrangerId = 0xE0000000000000C3ull;

class RequestTest : public SystemUiTest {
 protected:
  void SetUp() override {
    SystemUiTest::SetUp();
    // User 0 and its friend must be in the fake platform before Start(), which runs the services'
    // start-up on the users already signed in; Play(0) can then make that user active.
    xam().SignIn(0, 2, kOwnId).Befriend(0, kFriendId);
    Start();
    Play(0);
    SetOnline(true);
    player_ = Alloc(8);
  }
  void SetOnline(bool on) { rex::Store8(base(), addr::kSystemServices + services_record::kOnlineConnected, on ? 1 : 0); }
  // Registers the request with a type of any number, as a requester does for its own.
  void Register(uint32_t type, uint64_t player = 0) {
    // Adding the request directly skips the requesters' own tests, so a type no requester would
    // send, such as 8, can run. Type and player must be stored before the next Frame(). A failed
    // assert here leaves only this helper, not the calling test.
    ASSERT_TRUE(CallBool(top_level::addr::kRegistryAddChild, {addr::kSystemUiRequest, addr::kSystemUiRequestName}));
    rex::Store32(base(), addr::kSystemUiRequest + system_ui_request::kType, type);
    rex::Store64(base(), addr::kSystemUiRequest + system_ui_request::kPlayerId, player);
  }
  bool RequestCard(uint64_t player) {
    // The requester takes the guest address of the 64-bit id, not the id itself, hence the block
    // allocated in SetUp.
    rex::Store64(base(), player_, player);
    return CallBool(addr::kRequestGamerCardUi, {player_});
  }
  bool Idle() { return CallBool(addr::kSystemUiRequestIdle); }
  // A text of the box (ASCII only).
  std::string BoxText(uint32_t field) {
    // A text pointer of 0 gives an empty string instead of a read at guest address 0.
    const uint32_t text = Word(addr::kSystemMessageBox + field);
    const std::u16string wide = text ? rex::LoadWString(base(), text) : u"";
    return std::string(wide.begin(), wide.end());
  }

  uint32_t player_ = 0;
};

TEST_F(RequestTest, EveryTypeOpensItsViewAndEndsOnceTheUiWentOrAtOnceWhenTheViewDoesNotOpen) {
  struct Case {
    uint32_t type;
    uint32_t view;  // 0: no view of the table is called
    uint64_t second;
    int frames;     // until the request left the registry
  };
  const Case cases[] = {
      {0, guest::kXamShowGamerCardUIForXUID, kOwnId, 4},
      {1, guest::kXamShowPlayerReviewUI, kStrangerId, 4},
      {2, guest::kXamShowAchievementsUI, 0, 4},
      {3, guest::kXamShowFriendsUI, 0, 4},
      {4, guest::kXamShowGameInviteUI, 0, 4},
      {5, 0, 0, 3},  // export 773: missing, 120
      {6, 0, 0, 3},  // export 779: missing, 120
      {7, guest::kXamShowQuickChatUI, 0, 4},
      {8, 0, 0, 3},  // no such type
  };
  for (const Case& c : cases) {
    // The recorded calls pile up across cases, and the size check below expects this case's call
    // alone.
    views_.clear();
    Register(c.type, c.type <= 1 ? c.second : 0);
    EXPECT_EQ(FramesUntilGone(addr::kSystemUiRequest), c.frames) << c.type;
    if (c.view == 0) {
      EXPECT_TRUE(views_.empty()) << c.type;
      continue;
    }
    // This has to be an assert, because the lines after it index views_[0].
    ASSERT_EQ(views_.size(), 1u) << c.type;
    EXPECT_EQ(views_[0].view, c.view) << c.type;
    EXPECT_EQ(views_[0].user, 0u) << c.type;
    if (c.type <= 1) { EXPECT_EQ(views_[0].second, c.second) << c.type; }
    EXPECT_EQ(Signin(signin_state::kSystemUiShown), 0u);
  }
}

TEST_F(RequestTest, AViewWaitsForItsUiToComeUpThenGo) {
  // The first frame's update calls the view after that frame's poll, so the word still reads 0.
  // The fake queues 9/1 and 9/0 together; the second poll shows 1, the third 0, and the fourth
  // frame's update drops the request.
  ASSERT_TRUE(CallBool(addr::kRequestAchievementsUi));
  // frame: UI-shown word after the poll, request still registered after the update
  const std::pair<uint32_t, bool> frames[] = {{0, true}, {1, true}, {0, true}, {0, false}};
  for (const auto& [shown, registered] : frames) {
    Frame();
    EXPECT_EQ(Signin(signin_state::kSystemUiShown), shown);
    EXPECT_EQ(Registered(addr::kSystemUiRequest), registered);
  }
  EXPECT_TRUE(Idle());
}

TEST_F(RequestTest, TheCardCheck) {
  struct Case {
    const char* name;
    uint64_t player;
    std::vector<uint32_t> privileges;
    bool view;  // the card is shown; else the refusal box
  };
  const Case cases[] = {
      {"own card, no privileges", kOwnId, {}, true},
      {"anybody's card", kStrangerId, {249}, true},
      {"a friend's card", kFriendId, {248}, true},
      {"a stranger with friends' cards only", kStrangerId, {248}, false},
      {"a friend without the privilege", kFriendId, {}, false},
  };
  for (const Case& c : cases) {
    xam().SignIn(0, 2, kOwnId);
    // The user is a copy that takes effect only through SetUser. Its privileges are replaced
    // whole, so none carries over from the case before.
    rex::system::XamUser user = xam().state().User(0);
    user.privileges = {c.privileges.begin(), c.privileges.end()};
    xam().state().SetUser(0, user);
    views_.clear();
    ASSERT_TRUE(RequestCard(c.player)) << c.name;
    // This frame counts too: with the three expected below it makes the four that a view takes in
    // the type table.
    Frame();
    EXPECT_EQ(views_.size(), c.view ? 1u : 0u) << c.name;
    EXPECT_EQ(Registered(addr::kSystemMessageBox), !c.view) << c.name;
    if (!c.view) {
      // The fixture's text lookup answers "T" and the id, in slot id % 256. Ids 696, 660 and 200
      // fall in slots 184, 148 and 200, so none overwrites another.
      EXPECT_EQ(BoxText(message_box::kText), "T696") << c.name;
      EXPECT_EQ(BoxText(message_box::kButtons), "T660") << c.name;
      EXPECT_EQ(BoxText(message_box::kTitle), "T200") << c.name;
      EXPECT_EQ(Word(addr::kSystemMessageBox + message_box::kButtonCount), 1u);
      EXPECT_EQ(Word(addr::kSystemMessageBox + message_box::kFlags), 1u);
    }
    // The request waits for the box (or the view) to come up and go.
    EXPECT_EQ(FramesUntilGone(addr::kSystemUiRequest), 3) << c.name;
    EXPECT_FALSE(Registered(addr::kSystemMessageBox)) << c.name;
  }
}

TEST_F(RequestTest, ACardRefusedWhileAnotherBoxIsRegisteredEndsTheRequest) {
  ASSERT_TRUE(CallBool(addr::kMessageBoxStart, {addr::kSystemMessageBox, 0, 0, Text(1), 0, 0, 0, 0}));
  SetSignin(signin_state::kSystemUiShown, 1);  // another system UI is up: the box cannot come up
  ASSERT_TRUE(RequestCard(kStrangerId));
  // Three frames is also what a request that opens nothing takes, so this one does not wait for
  // the other box.
  EXPECT_EQ(FramesUntilGone(addr::kSystemUiRequest), 3);
  EXPECT_TRUE(views_.empty());
}

TEST_F(RequestTest, RequestersTestTheActiveUserAndRefuseWhileARequestRuns) {
  SetOnline(false);
  EXPECT_FALSE(RequestCard(kOwnId));
  EXPECT_FALSE(CallBool(addr::kRequestFriendsUi));
  EXPECT_FALSE(CallBool(addr::kRequestLateBoundViewUi));
  EXPECT_TRUE(Idle());
  ASSERT_TRUE(CallBool(addr::kRequestAchievementsUi)) << "needs a ready user only";
  // Back online, the refusals that follow can come only from the running achievements request.
  SetOnline(true);
  EXPECT_FALSE(RequestCard(kFriendId));
  EXPECT_FALSE(CallBool(addr::kRequestFriendsUi));
  // Type 2 is the achievements request; an accepted friends request would have left 3 here.
  EXPECT_EQ(Word(addr::kSystemUiRequest + system_ui_request::kType), 2u) << "a refused requester leaves the running request alone";
  EXPECT_FALSE(Idle());
  EXPECT_EQ(FramesUntilGone(addr::kSystemUiRequest), 4);
  EXPECT_TRUE(CallBool(addr::kRequestLateBoundViewUi));
  EXPECT_EQ(Word(addr::kSystemUiRequest + system_ui_request::kType), 6u);
}

TEST_F(RequestTest, WithNoActiveUserEveryRequestEndsInItsStartStep) {
  for (uint32_t type = 0; type < 8; ++type) {
    rex::Store32(base(), addr::kActiveUser, 0xFFFFFFFFu);
    // With an active user, type 0 with kOwnId would open the card, so its ending without a view
    // comes from the missing user.
    Register(type, kOwnId);
    EXPECT_EQ(FramesUntilGone(addr::kSystemUiRequest), 3) << type;
  }
  // views_ is not cleared in the loop, so this one check covers all eight types.
  EXPECT_TRUE(views_.empty());
  EXPECT_FALSE(Registered(addr::kSystemMessageBox));
}

TEST_F(RequestTest, AViewWhoseUiNeverComesUpEndsAfterTwoSeconds) {
  view_ = View::kNeverComes;
  ASSERT_TRUE(CallBool(addr::kRequestFriendsUi));
  Frame();
  AdvanceMs(1999);
  // A view that came up would be gone after these three frames, four in all, so only the time
  // limit can still end the request.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(Idle()) << "still waiting before two seconds";
  // This brings the wait to exactly 2000 ms, the limit itself.
  AdvanceMs(1);
  Frame();
  Frame();
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(Logged("the system view of request type 3 never came up; the request ends after 2000 ms"));
  view_ = View::kComes;
  EXPECT_TRUE(CallBool(addr::kRequestFriendsUi)) << "the next request is taken";
}

TEST_F(RequestTest, BusyWhileEitherOverlayWordIsSet) {
  const std::tuple<uint32_t, uint32_t, bool> cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
  for (auto [shown, requested, busy] : cases) {
    // Both words are written for each row and no Frame() runs in between, so the poll cannot
    // change them before the query.
    SetSignin(signin_state::kSystemUiShown, shown);
    SetSignin(signin_state::kSigninUiRequested, requested);
    EXPECT_EQ(CallBool(addr::kSystemUiBusy), busy) << shown << requested;
  }
}

}  // namespace
}  // namespace game::services::testing
