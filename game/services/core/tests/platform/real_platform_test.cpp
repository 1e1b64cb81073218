// The services core over the platform as a run has it (no script): user 0 signed in locally, the
// network started without sockets, and the host's system-UI stub and sign-in hook reporting their
// views opened and closed to the system poll.
#include <thread>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "rex/chrono.h"
#include "rex/testing/guest_test.h"
#include "rex/xam_state.h"
#include "stubs/addresses.h"

namespace game::services::testing {
namespace {

class RealPlatformTest : public rex::testing::GuestTest {
 protected:
  uint32_t Signin(uint32_t field) { return rex::Load32(base(), addr::kSigninState + field); }
  int32_t Frame() {
    Call(addr::kSystemServicesPoll);
    return int32_t(rex::Load32(base(), addr::kLastPollResult));
  }
};

TEST_F(RealPlatformTest, StartUpAndPollsSignInUserZeroLocally) {
  Call(addr::kSystemServicesStart);
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(rex::Load8(base(), addr::kNetworkStartFailed), 0);
  EXPECT_EQ(Signin(signin_state::kSignedInMask), 1u);
  EXPECT_EQ(Signin(signin_state::kSignedInCount), 1u);
  EXPECT_EQ(Signin(signin_state::kOnlineMask), 0u);
  EXPECT_EQ(rex::Load64(base(), addr::kSigninState + signin_state::kUserIds), rex::system::XamState::kLocalUserId);
  EXPECT_EQ(rex::Load32(base(), addr::kSystemServices + services_record::kRegionClass), 1u);
  EXPECT_EQ(rex::Load32(base(), addr::kSystemServices + services_record::kLanguageFlag), 1u);
  EXPECT_EQ(rex::Load32(base(), addr::kSystemServices + services_record::kMemberList), 0u) << "the member list export is missing";
  Call(addr::kClaimActiveUser, {0});
  Call(addr::kSetUserEnabled, {0, 1});
  Call(addr::kIsUserReady, {0});
  EXPECT_EQ(ctx.r3, 1u);
  Call(addr::kActiveUserOnlineReady);
  EXPECT_EQ(ctx.r3, 0u) << "never online";
}

TEST_F(RealPlatformTest, TheViewsOpenedAndClosedReachTheSystemPollOneAFrame) {
  Call(addr::kSystemServicesStart);
  // A system view: its stub reports the UI up, waits 100 ms and reports it down.
  std::thread view([&] {
    PPCContext view_ctx{};
    rex::CallGuest(view_ctx, base(), stubs::addr::kXamShowAchievementsUIThunk);
  });
  rex::thread::WaitForFakeSleepers(1);
  AdvanceClock(100'000'000);
  view.join();
  EXPECT_EQ(Frame(), 2);
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 1u);
  EXPECT_EQ(Frame(), 2);
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 0u);
  EXPECT_EQ(Frame(), 0);

  // The sign-in view, through its hook: opened on request, then reported up and down.
  rex::Store32(base(), addr::kSigninState + signin_state::kSigninUiRequested, 1);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 1u);
  EXPECT_EQ(Frame(), 2);
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 1u);
  EXPECT_EQ(Frame(), 2);
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 0u);
}

}  // namespace
}  // namespace game::services::testing
