// Sign-in state and notifications, frame by frame through the scripted platform and the fake clock:
// sign-out messages, the all-out wait, result bits, the overlay words, the online listener's
// notifications and the end after a failed network start.
#include <array>

#include "guest/containers.h"
#include "services_test.h"

namespace game::services::testing {
namespace {

// kId0 and kId1 belong to the users in places 0 and 1. kOtherId is a different profile that signs
// in at place 0.
constexpr uint64_t kId0 = 0xA000, kId1 = 0xA001, kOtherId = 0xBBBB;

class SigninTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Moves the clock on before anything is timed. kAllOutTime reads 0 when no wait is running, so
    // the time at which a wait starts should be clearly different from 0.
    AdvanceMs(10'000);
    // User 0 is signed in on the platform but the services are not started, so each test can
    // change the script before its own start-up reads it.
    xam().SignIn(0, 1, kId0);
  }
  // The message box started last: the services' box for a user, no title, one button, flags 1.
  Box LastBox() {
    // There must be a box already: back() on an empty vector is undefined, so a test asserts the
    // count before calling this.
    const Box box = boxes_.back();
    EXPECT_EQ(box.object, addr::kSystemMessageBox);
    EXPECT_EQ(box.title, 0u);
    EXPECT_EQ(box.count, 1u);
    EXPECT_EQ(box.flags, 1u);
    return box;
  }
};

TEST_F(SigninTest, ASignedOutPlayerIsToldOnceWithTheTextForTheNumberOfPlayers) {
  struct Case {
    bool second_player;
    const char* text;
    std::vector<uint32_t> broadcasts;
  };
  // With nobody else playing the text is T641 and channel 0 is sent to. With user 1 still playing
  // it is T640 and nothing is broadcast.
  const Case cases[] = {{false, "T641", {0}}, {true, "T640", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    xam().SignIn(0, 1, kId0).SignIn(1, 1, kId1);
    Start();
    Play(0);
    if (c.second_player) Call(addr::kSetUserEnabled, {1, 1});
    // The fakes keep their calls across both rows, so each row measures from the counts it finds
    // here.
    const size_t boxes = message_box_->count(), broadcasts = broadcast_->count();

    xam().SignOut(0);
    xam().Notify(10, 0);
    EXPECT_EQ(Frame(), 1);
    ASSERT_EQ(message_box_->count(), boxes + 1);
    const Box box = LastBox();
    EXPECT_EQ(box.user, 0u);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.button, "T660");
    EXPECT_EQ(Signin(signin_state::kMessagePending), 1u);
    EXPECT_EQ(Signin(signin_state::kPromptedMask) & 1, 1u);
    const std::vector<uint32_t> sent = Broadcasts();
    EXPECT_EQ(std::vector<uint32_t>(sent.begin() + long(broadcasts), sent.end()), c.broadcasts);

    // While the box is up nothing more happens; once it has gone the message is not repeated.
    registered_.insert(addr::kSystemMessageBox);
    Frame();
    EXPECT_EQ(Signin(signin_state::kMessagePending), 1u);
    registered_.clear();
    Frame();
    Frame();
    EXPECT_EQ(Signin(signin_state::kMessagePending), 0u);
    EXPECT_EQ(message_box_->count(), boxes + 1);
    // Takes both players out again, so that the second row does not inherit the first one's
    // players.
    Call(addr::kSetUserEnabled, {0, 0});
    Call(addr::kSetUserEnabled, {1, 0});
  }
}

// The first frame notes the time and saves the mask but excludes nobody yet. At 999 ms nothing has
// changed; at exactly 1000 ms the wait ends, the saved user 0 goes into the exclusion mask and the
// recorded id is cleared.
TEST_F(SigninTest, EverybodyOutForOneSecondExcludesThePlayers) {
  Start();
  Play(0);
  xam().SignOut(0);
  xam().Notify(10, 0);
  EXPECT_EQ(Frame(), 1);
  EXPECT_NE(Signin(signin_state::kAllOutTime), 0u);
  EXPECT_EQ(Signin(signin_state::kSavedMask), 1u);
  EXPECT_EQ(Signin(signin_state::kExclusionMask), 0u);
  AdvanceMs(999);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(Signin(signin_state::kExclusionMask), 0u);
  AdvanceMs(1);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(Signin(signin_state::kExclusionMask), 1u);
  EXPECT_EQ(Signin(signin_state::kAllOutTime), 0u);
  EXPECT_EQ(UserId(0), 0u);
  EXPECT_EQ(message_box_->count(), 1u) << "the sign-out message starts in the same frame";
}

// Coming back after 400 ms ends the wait for either profile. What differs is the exclusion mask:
// the same id leaves it at 0, while another id in the same place sets bit 0, because the player
// who was there has not returned.
TEST_F(SigninTest, AReturnWithinTheSecondKeepsThePlaceOnlyForTheSameProfile) {
  for (uint64_t returning : {kId0, kOtherId}) {
    SCOPED_TRACE(returning);
    xam().SignIn(0, 1, kId0);
    Start();
    Play(0);
    xam().SignOut(0);
    xam().Notify(10, 0);
    Frame();
    AdvanceMs(400);
    xam().SignIn(0, 1, returning);
    xam().Notify(10, 0);
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(Signin(signin_state::kAllOutTime), 0u);
    EXPECT_EQ(Signin(signin_state::kSignedInMask), 1u);
    EXPECT_EQ(UserId(0), returning);
    // Well past the second that was being waited for, so a wait still running would end in the
    // next frame and show up in its result.
    AdvanceMs(2000);
    EXPECT_EQ(Frame(), 0) << "the wait was called off";
    EXPECT_EQ(Signin(signin_state::kExclusionMask), returning == kId0 ? 0u : 1u);
    Call(addr::kSetUserEnabled, {0, 0});
  }
}

TEST_F(SigninTest, SigninChangeAndTheEndOfTheWaitGiveOneAndTheUiNotificationThree) {
  struct Case {
    uint32_t id;
    int32_t result;
    size_t context_updates;
  };
  // The results are bits. The end of the wait gives 1, and a sign-in change shares that bit, so
  // together they still give 1. The UI notification adds 2, making 3, and in that case the
  // contexts are not updated.
  const Case cases[] = {{10, 1, 1}, {9, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    xam().SignIn(0, 1, kId0);
    Start();
    xam().SignOut(0);
    xam().Notify(10, 0);
    Frame();
    // Installed after the sign-out frame, so the count covers the frame under test alone.
    auto& contexts = FakeAt(addr::kUpdateUserContexts);
    // Exactly the length of the wait, so it ends in the same frame that handles the notification
    // below.
    AdvanceMs(1000);
    xam().Notify(c.id, 0);
    EXPECT_EQ(Frame(), c.result);
    EXPECT_EQ(contexts.count(), c.context_updates);
  }
}

// The opening and the closing are queued together but seen in two frames. Handling both at once
// would leave the shown word at 0 and nobody would notice that the UI had been up.
TEST_F(SigninTest, OnlyOneNotificationOfAListenerPerFrame) {
  Start();
  xam().Notify(9, 1);
  xam().Notify(9, 0);
  EXPECT_EQ(Frame(), 2);
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 1u);
  EXPECT_EQ(Frame(), 2);
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 0u);
  EXPECT_EQ(Frame(), 0);
}

TEST_F(SigninTest, ProfileChangesCountOnlyForExactlyTheActiveUsersBit) {
  xam().SignIn(1, 1, kId1);
  Start();
  for (uint32_t param : {1u, 2u, 3u}) {
    xam().Notify(14, param);
    EXPECT_EQ(Frame(), 0) << "no active user";
  }
  Play(1);
  // The parameter is a mask of users, and active user 1 is bit value 2. The values 3 and 6 contain
  // that bit together with another one and are still ignored; 2 alone gives result 8.
  const std::pair<uint32_t, int32_t> cases[] = {{2, 8}, {3, 0}, {1, 0}, {6, 0}};
  for (auto [param, result] : cases) {
    xam().Notify(14, param);
    EXPECT_EQ(Frame(), result) << param;
  }
}

TEST_F(SigninTest, OnlineOnlyCountsOnlineUsersButRecordsTheOthersIds) {
  xam().SignIn(1, 2, kId1);
  // The third argument is 1 here and 0 in the next test. With it set, user 0, who is signed in but
  // not online, stays out of the signed-in mask and the count, leaving mask 2 and count 1.
  Call(addr::kSigninListenerInit, {1, 1, 1, 1});
  EXPECT_EQ(Signin(signin_state::kSignedInMask), 2u);
  EXPECT_EQ(Signin(signin_state::kOnlineMask), 2u);
  EXPECT_EQ(Signin(signin_state::kSignedInCount), 1u);
  EXPECT_EQ(UserId(0), kId0) << "not enabled: its id is still recorded";
  EXPECT_EQ(UserId(1), kId1);
  EXPECT_EQ(ActiveUser(), -1);
}

TEST_F(SigninTest, AUserThePlatformNoLongerKnowsLeavesTheMasksAndTheCount) {
  xam().SignIn(1, 2, kId1);
  // The fake writes an id for both users but reports an error for user 1. The id expected to be 0
  // below shows that the output of a failed query is not kept.
  FakeAt(guest::kUserGetSigninInfo).Does([](PPCContext& c, uint8_t* b) {
    const uint32_t user = uint32_t(c.r3);
    rex::Store64(b, uint32_t(c.r5), kId0 + user);
    c.r3 = user == 1 ? 1317 : 0;
  });
  Call(addr::kSigninListenerInit, {1, 1, 0, 1});
  EXPECT_EQ(Signin(signin_state::kSignedInMask), 1u);
  EXPECT_EQ(Signin(signin_state::kOnlineMask), 0u);
  EXPECT_EQ(Signin(signin_state::kSignedInCount), 1u) << "recounted from the mask";
  EXPECT_EQ(UserId(1), 0u);
}

TEST_F(SigninTest, ASystemOverlayHoldsBackTheSignoutMessageAndTheSigninUi) {
  Start();
  Play(0);
  // Setting the bit directly brings about the need for a message without a sign-out and its wait,
  // so user 0 remains signed in.
  rex::Store32(base(), addr::kSigninState + signin_state::kExclusionMask, 1);  // user 0 must be told
  SetSignin(signin_state::kSigninUiRequested, 1);
  auto& signin_ui = FakeAt(guest::kUiShowSignin).Returns(0);

  xam().Notify(9, 1);
  EXPECT_EQ(Frame(), 2);
  Frame();
  EXPECT_EQ(message_box_->count(), 0u);
  EXPECT_EQ(signin_ui.count(), 0u);
  EXPECT_EQ(Signin(signin_state::kSigninUiRequested), 1u);

  xam().Notify(9, 0);
  // The closing is handled early enough in the frame for the message to start in the same one. The
  // sign-in UI stays requested until a frame without a box.
  Frame();
  EXPECT_EQ(message_box_->count(), 1u) << "the message goes first";
  EXPECT_EQ(signin_ui.count(), 0u);
  // registered_ was never given the box, so the registry already reports it gone.
  Frame();  // the box has gone: the sign-in UI opens
  ASSERT_EQ(signin_ui.count(), 1u);
  EXPECT_EQ(signin_ui.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
  EXPECT_EQ(Signin(signin_state::kSigninUiRequested), 0u);
  // A successful opening marks the UI as shown at once, without waiting for the platform's
  // notification.
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 1u);
}

TEST_F(SigninTest, TheSigninUiAsksForOnlineProfilesAndAFailureIsNotRepeated) {
  Start();
  SetSignin(signin_state::kOnlineOnly, 1);
  SetSignin(signin_state::kSigninUiRequested, 1);
  // A non-zero status means that the UI did not open. The request is used up all the same: two
  // frames give one call, and the shown word stays 0. The second argument is 2 because of the
  // online-only setting, where the test above gets 0.
  auto& signin_ui = FakeAt(guest::kUiShowSignin).Returns(5);
  Frame();
  Frame();
  EXPECT_EQ(signin_ui.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}}));
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 0u);
}

// Starts each test with one member and one queued, announced invitation for user 0, so the tests
// can check what a later notification keeps or removes.
class OnlineListenerTest : public SigninTest {
 protected:
  void SetUp() override {
    SigninTest::SetUp();
    Start();
    invitation_.fill(0x5A);
    xam().AcceptedInvitation(0, 0, invitation_).MemberList(0, 1, {{0, 1}});
    // Two notifications need two frames. Their order matters as well: the member list is refreshed
    // first, which puts the broadcast on channel 2 ahead of the one on channel 1.
    xam().Notify(0x0E040002, 0);
    xam().Notify(0x02000002, 0);
    Frame();
    Frame();
  }
  uint32_t Queued() { return rex::Load32(base(), addr::kSystemServices + services_record::kJoinRequests + 16); }
  uint32_t Members() { return Services32(services_record::kMemberList); }
  std::array<uint8_t, 84> invitation_{};
};

TEST_F(OnlineListenerTest, AnAcceptedInvitationIsQueuedWithItsInformation) {
  ASSERT_EQ(Queued(), 1u);
  // The deque wrapper finds the front element from the queue's own state, so the test does not
  // assume where in guest memory the elements lie.
  guest::GuestDeque queue(ctx, base(), addr::kSystemServices + services_record::kJoinRequests, join_request::kSize);
  EXPECT_EQ(rex::Load32(base(), queue.At(0)), 0u);
  std::array<uint8_t, 84> stored{};
  rex::CopyFromGuest(base(), queue.At(0) + join_request::kInvitation, stored.data(), stored.size());
  EXPECT_EQ(stored, invitation_);
  // An invitation the platform cannot report is dropped.
  xam().AcceptedInvitation(1, 0x80070490u);
  xam().Notify(0x02000002, 1);
  Frame();
  // The one request left is the one from SetUp; nothing was added for user 1.
  EXPECT_EQ(Queued(), 1u);
}

TEST_F(OnlineListenerTest, OnlyAnEstablishedConnectionKeepsTheJoinRequestsAndTheMembers) {
  EXPECT_EQ(Members(), 1u);
  EXPECT_EQ(Broadcasts(), (std::vector<uint32_t>{2, 1})) << "party changed, then the join announced";
  xam().Notify(0x02000001, 0x001510F0);
  Frame();
  EXPECT_EQ(Services8(services_record::kOnlineConnected), 1);
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(Members(), 1u);
  // Any connected state has to be established first, as above, for this change to show: it clears
  // the flag, the queue, the pending announcement and the member list together.
  xam().Notify(0x02000001, 0x80151000);
  Frame();
  EXPECT_EQ(Services8(services_record::kOnlineConnected), 0);
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(Services8(services_record::kJoinPending), 0);
  EXPECT_EQ(Members(), 0u);
}

TEST_F(OnlineListenerTest, LinkAndMusicFollowTheirNotifications) {
  struct Case {
    uint32_t id, param;
    uint32_t media_status, media_state;
    uint8_t link, music;
  };
  // The rows depend on their order: the link goes to 0 and then to 1 in the first two, and the
  // rest expect it to stay at 1. In the 0x0A000003 rows states 1 and 2 count as music playing, but
  // a failed status gives 0 even with state 2.
  const Case cases[] = {
      {0x02000003, 0, 0, 0, 0, 0},          {0x02000003, 7, 0, 0, 1, 0},
      {0x0A000001, 1, 0, 0, 1, 1},          {0x0A000001, 0, 0, 0, 1, 0},
      {0x0A000003, 0, 0, 1, 1, 1},          {0x0A000003, 0, 0, 2, 1, 1},
      {0x0A000003, 0, 0, 0, 1, 0},          {0x0A000003, 0, 0x80004001u, 2, 1, 0},
      {0x0A000003, 1, 0, 2, 1, 0},  // not asked: the controller is not the system's
  };
  for (const Case& c : cases) {
    // Set to 1 before each row, so that an expected 0 must have been written by the notification.
    rex::Store8(base(), addr::kSystemServices + services_record::kSystemMusic, 1);
    xam().Answer([&](rex::system::XamAnswers& a) {
      a.media_state_status = c.media_status;
      a.media_state = c.media_state;
    });
    xam().Notify(c.id, c.param);
    Frame();
    EXPECT_EQ(Services8(services_record::kLinkUp), c.link) << std::hex << c.id << " " << c.param;
    const bool music_untouched = c.id == 0x02000003;
    EXPECT_EQ(Services8(services_record::kSystemMusic), music_untouched ? 1 : c.music) << std::hex << c.id << " " << c.param;
  }
}

TEST_F(SigninTest, AFailedNetworkStartEndsTheGameWhenTheBuildSaysSo) {
  struct Case {
    uint8_t exit_on_failure, game_started;
    size_t exits, cleared_callbacks;
  };
  // The build's flag decides whether anything happens. If it is set, a started game is asked to
  // exit, while one not yet started has its update callback cleared instead.
  const Case cases[] = {{1, 1, 1, 0}, {1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 0}};
  Start();
  // The failure is set after a successful start-up, so the poll runs with its listeners in place
  // and the flag is the one thing that differs.
  rex::Store8(base(), addr::kNetworkStartFailed, 1);
  for (const Case& c : cases) {
    rex::Store8(base(), addr::kExitOnNetworkFailure, c.exit_on_failure);
    rex::Store8(base(), addr::kGameStarted, c.game_started);
    // Each row runs a single frame and compares differences, because the fakes keep counting over
    // all four rows.
    const size_t exits = request_exit_->count(), callbacks = update_callback_->count();
    Frame();
    EXPECT_EQ(request_exit_->count() - exits, c.exits);
    EXPECT_EQ(update_callback_->count() - callbacks, c.cleared_callbacks);
    if (c.cleared_callbacks) {
      EXPECT_EQ(uint32_t(update_callback_->calls().back().r3), 0u);
    }
  }
}

}  // namespace
}  // namespace game::services::testing
