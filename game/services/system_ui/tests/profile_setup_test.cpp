// The profile set-up task frame by frame: a signed-in user with a table of setting values, no active
// user, the sign-in screen (signing in meanwhile or never), the sole signed-in user, and the reads and
// writes that fail.
#include <functional>
#include <string>
#include <vector>

#include "system_ui_test.h"

namespace game::services::testing {
namespace {

constexpr uint32_t kTask = addr::kProfileSetupTask;

// Each test sets up users, starts the services, claims an active user or leaves that to the task,
// and then runs the task to its end. What it did is read from the services record, the sign-in
// masks and the log.
class ProfileSetupTest : public SystemUiTest {
 protected:
  void SetUp() override {
    SystemUiTest::SetUp();
    xam().SignIn(0, 1, 0xA0);
  }
  // Runs the task from its start; the frames it took until it left the registry.
  int Run() {
    EXPECT_TRUE(CallBool(addr::kProfileSetupStart));
    const int frames = FramesUntilGone(kTask);
    EXPECT_TRUE(CallBool(addr::kProfileSetupIdle));
    EXPECT_TRUE(heap7_.empty()) << "the settings buffer is freed";
    return frames;
  }
  // The settings as the services record keeps them: a is the difficulty, b the race camera and c
  // the transmission, each a word, while the vibration is a single byte.
  struct Defaults {
    uint32_t a, b, c;
    uint8_t vibration;
    bool operator==(const Defaults&) const = default;
  };
  Defaults Settings() {
    return {Word(addr::kSystemServices + services_record::kProfileSettingA), Word(addr::kSystemServices + services_record::kProfileSettingB),
            Word(addr::kSystemServices + services_record::kProfileSettingC),
            rex::Load8(base(), addr::kSystemServices + services_record::kProfileState)};
  }
  // Fills the record with values the task would not produce, so that a field it writes can be told
  // from one it leaves alone.
  void SetSettings(const Defaults& d) {
    rex::Store32(base(), addr::kSystemServices + services_record::kProfileSettingA, d.a);
    rex::Store32(base(), addr::kSystemServices + services_record::kProfileSettingB, d.b);
    rex::Store32(base(), addr::kSystemServices + services_record::kProfileSettingC, d.c);
    rex::Store8(base(), addr::kSystemServices + services_record::kProfileState, d.vibration);
  }
  // Reads one of the sign-in masks, where user u is bit 1 << u.
  uint32_t Bits(uint32_t field) { return Signin(field); }
};

TEST_F(ProfileSetupTest, TheSettingsOfASignedInUserReachTheServicesRecord) {
  struct Case {
    const char* name;
    std::vector<rex::system::XamProfileSetting> settings;
    Defaults expected;
  };
  const uint8_t kInt = profile_settings::kTypeInt32;
  // Difficulty and camera keep 0 to 2 and fall back to 0 outside that range. Transmission 1 gives
  // 1, and 2 gives 0. Vibration is 1 for the value 3 and 0 for the other integers tried, but it
  // stays 1 when the setting is absent or has another value type, so "none" gives {0, 0, 0, 1}.
  const Case cases[] = {
      {"none", {}, {0, 0, 0, 1}},
      {"all at their highest", {{profile_settings::kDifficulty, kInt, 2}, {profile_settings::kRaceCamera, kInt, 2}, {profile_settings::kRaceTransmission, kInt, 1},
                                {profile_settings::kControllerVibration, kInt, 3}}, {2, 2, 1, 1}},
      {"ones", {{profile_settings::kDifficulty, kInt, 1}, {profile_settings::kRaceCamera, kInt, 1}, {profile_settings::kRaceTransmission, kInt, 2},
                {profile_settings::kControllerVibration, kInt, 0}}, {1, 1, 0, 0}},
      {"above two", {{profile_settings::kDifficulty, kInt, 3}, {profile_settings::kRaceCamera, kInt, 7}}, {0, 0, 0, 1}},
      {"negative", {{profile_settings::kDifficulty, kInt, -1}, {profile_settings::kControllerVibration, kInt, -3}}, {0, 0, 0, 0}},
      {"vibration other than three", {{profile_settings::kControllerVibration, kInt, 1}}, {0, 0, 0, 0}},
      {"other value types", {{profile_settings::kDifficulty, 2, 1}, {profile_settings::kControllerVibration, 7, 0}}, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    // The user is copied, changed and put back, so the sign-in made in SetUp() is kept and just
    // the settings differ between cases.
    rex::system::XamUser user = xam().state().User(0);
    user.settings = c.settings;
    xam().state().SetUser(0, user);
    Start();
    Call(addr::kClaimActiveUser, {0});
    // The device fields and the settings start out non-zero, so the zeros and defaults checked
    // below prove that the task wrote them.
    rex::Store32(base(), addr::kSystemServices + services_record::kRememberedDevice, 0x55);
    rex::Store8(base(), addr::kSystemServices + services_record::kDeviceHoldsContent, 1);
    SetSettings({9, 9, 9, 9});
    // Without this, the picture line logged by an earlier case would satisfy the check at the end
    // of this one.
    ClearLog();
    EXPECT_EQ(Run(), 7) << c.name;
    EXPECT_EQ(Settings(), c.expected) << c.name;
    EXPECT_EQ(Word(addr::kSystemServices + services_record::kRememberedDevice), 0u) << c.name;
    EXPECT_EQ(rex::Load8(base(), addr::kSystemServices + services_record::kDeviceHoldsContent), 0u) << c.name;
    EXPECT_EQ(Bits(signin_state::kEnabledMask), 1u) << c.name;
    EXPECT_EQ(Bits(signin_state::kExclusionMask), 0u) << c.name;
    EXPECT_TRUE(Logged("gamer picture written for user 0: ids 00020000 00010000")) << c.name;
  }
}

TEST_F(ProfileSetupTest, WithoutAnActiveUserUserZeroPlaysWithoutAProfile) {
  xam().SignIn(1, 1, 0xA1);  // two signed in: the sole user cannot be claimed
  Start();
  Call(addr::kClaimSoleSignedInUser);
  // With users 0 and 1 both signed in the claim changes nothing, and the task starts without an
  // active user.
  EXPECT_EQ(int32_t(Word(addr::kActiveUser)), -1);
  SetSettings({7, 7, 7, 7});
  EXPECT_EQ(Run(), 2) << "over in the first update";
  EXPECT_EQ(Word(addr::kActiveUser), 0u);
  // Each of the three masks holds 1, the bit of user 0: enabled to play, excluded from profile use
  // and marked as prompted.
  EXPECT_EQ(Bits(signin_state::kEnabledMask), 1u);
  EXPECT_EQ(Bits(signin_state::kExclusionMask), 1u);
  EXPECT_EQ(Bits(signin_state::kPromptedMask), 1u);
  EXPECT_EQ(Settings(), (Defaults{7, 7, 7, 7})) << "the profile settings are not touched";
  // User 0 is signed in, yet the exclusion bit keeps the profile from being used.
  EXPECT_FALSE(CallBool(addr::kActiveUserProfileUsable));
}

TEST_F(ProfileSetupTest, TheSoleSignedInUserIsClaimedAtTheStart) {
  // User 0 is signed out first, which leaves user 2 as the sole one. The test claims nobody, so
  // the active user checked below was set by the task itself.
  xam().SignOut(0).SignIn(2, 1, 0xA2).Setting(2, profile_settings::kDifficulty, profile_settings::kTypeInt32, 2);
  Start();
  EXPECT_EQ(Run(), 7);
  EXPECT_EQ(Word(addr::kActiveUser), 2u);
  EXPECT_EQ(Settings().a, 2u);
  EXPECT_TRUE(CallBool(addr::kActiveUserProfileUsable));
}

TEST_F(ProfileSetupTest, TheSignInScreenForAnActiveUserWithoutAProfile) {
  struct Case {
    const char* name;
    bool signs_in;
    int frames;
    uint32_t exclusion;
    uint32_t difficulty;
  };
  // Signing in leads on to the profile read and takes 12 frames. Without it the task ends after 7,
  // with user 1's bit, 2, in the exclusion mask and the difficulty at its default.
  const Case cases[] = {{"signs in meanwhile", true, 12, 0, 2}, {"never signs in", false, 7, 2, 0}};
  for (const Case& c : cases) {
    // The first case signs user 1 in, so each case signs the user out again; the difficulty of 2
    // is what a successful read would find.
    xam().SignOut(1).Setting(1, profile_settings::kDifficulty, profile_settings::kTypeInt32, 2);
    Start();
    Call(addr::kClaimActiveUser, {1});
    uint32_t screens = 0;
    // The sign-in screen: the user signs in (or not) while it is up.
    FakeAt(guest::kUiShowSignin).Does([&](PPCContext& ctx, uint8_t*) {
      ++screens;
      xam().Notify(9, 1);
      if (c.signs_in) {
        xam().SignIn(1, 1, 0xA1);
        xam().Notify(10, 0);
      }
      xam().Notify(9, 0);
      ctx.r3 = 0;
    });
    EXPECT_EQ(Run(), c.frames) << c.name;
    // The screen is asked for once, even when the user closes it without signing in.
    EXPECT_EQ(screens, 1u) << c.name;
    EXPECT_EQ(Bits(signin_state::kEnabledMask) & 2, 2u) << c.name;
    EXPECT_EQ(Bits(signin_state::kExclusionMask), c.exclusion) << c.name;
    EXPECT_EQ(Bits(signin_state::kPromptedMask), c.exclusion) << c.name;
    EXPECT_EQ(Settings().a, c.difficulty) << c.name;
    EXPECT_EQ(Signin(signin_state::kSigninUiRequested), 0u);
    // Takes user 1's enabled bit away again, so the next case has to set it anew.
    Call(addr::kSetUserEnabled, {1, 0});
  }
}

TEST_F(ProfileSetupTest, FailedReadsKeepTheDefaultsAndAFailedPictureEndsTheTask) {
  // The stored difficulty is 2, so a 0 in the record shows that the read failed, and a 2 that it
  // worked and something later went wrong.
  xam().Setting(0, profile_settings::kDifficulty, profile_settings::kTypeInt32, 2);
  struct Case {
    const char* name;
    std::function<void()> script;
    bool read_pending;  // the read stays pending; it then finishes with a negative extended error
    uint32_t difficulty;
  };
  // The real platform calls first: a fake stays in place for the rest of the test.
  const Case cases[] = {
      {"read failed", [&] { xam().Answer([](auto& a) { a.requests_finish_at_once = false; }); }, true, 0},
      {"picture refused", [&] { FakeAt(guest::kXamWriteGamerTile).Returns(1627); }, false, 2},
      {"size query refused", [&] { FakeAt(guest::kXamUserReadProfileSettings).Returns(87); }, false, 0},
      {"read refused",
       [&] {
         FakeAt(guest::kXamUserReadProfileSettings).Does([](PPCContext& ctx, uint8_t* b) {
           // A call with r8 zero asks for the size: it gets 48 at the address in r7 and status
           // 122, on which the task goes on to the read. That second call has r8 set and is
           // refused with 1627.
           if (ctx.r8 == 0) rex::Store32(b, uint32_t(ctx.r7), 48);
           ctx.r3 = ctx.r8 == 0 ? 122 : 1627;
         });
       },
       false, 0},
  };
  for (const Case& c : cases) {
    Start();
    Call(addr::kClaimActiveUser, {0});
    c.script();
    ASSERT_TRUE(CallBool(addr::kProfileSetupStart)) << c.name;
    // The frames are stepped by hand because a pending request has to be finished between them.
    // The limit of 20 makes a stuck task fail the check below and not hang the test.
    for (int frame = 0; frame < 20 && Registered(kTask); ++frame) {
      Frame();
      if (c.read_pending) xam().FinishRequests(0x8007000Eu);
    }
    EXPECT_FALSE(Registered(kTask)) << c.name;
    EXPECT_TRUE(heap7_.empty()) << c.name;
    // A refused picture does not undo the settings: the difficulty read before it stays 2.
    EXPECT_EQ(Settings(), (Defaults{c.difficulty, 0, 0, 1})) << c.name;
    // Undoes the first case's script, so the later cases do not wait on requests nobody finishes.
    xam().Answer([](auto& a) { a.requests_finish_at_once = true; });
  }
}

}  // namespace
}  // namespace game::services::testing
