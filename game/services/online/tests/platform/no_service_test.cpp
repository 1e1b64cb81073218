// The online service task over the platform a run has: no online service. User 0 is signed in
// locally and never online, so a job ends in its first update; and where the user is taken as
// online, every statistics call the job makes fails with one log line (its session's calls go to
// the platform's session service) and the job ends all the same.
#include <string>
#include <vector>

#include "game/services/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/sessions.h"
#include "rex/testing/guest_test.h"

namespace game::services::testing {
namespace {

class NoServiceTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(uint32_t(c.r4)); });
    FakeAt(top_level::addr::kHeapFree);
    FakeAt(top_level::addr::kFrameClockStepCount).Returns(1);
    Call(top_level::addr::kRegistryManagerAcquire);
    Call(addr::kOnlineServiceTaskInitialiser);
    Call(addr::kSystemServicesStart);
    Call(addr::kSetUserEnabled, {0, 1});
    Call(addr::kClaimActiveUser, {0});
  }
  // Runs the job to its end; the frames it took (0: not over within 10).
  int Run() {
    for (int frame = 1; frame <= 10; ++frame) {
      Call(top_level::addr::kRegistryUpdateAll);
      guest::sessions::WaitForServiceIdle();  // the platform's session service completes on its thread
      Call(addr::kOnlineServiceTaskPoll, {success_, 0});
      if (Result() != 0) return frame;
    }
    return 0;
  }
  struct Job {
    const char* name;
    uint32_t starter;
    std::vector<uint64_t> args;  // five words
    int platform_calls;           // before the job fails
  };
  std::vector<Job> Jobs() {
    // A write fails to set the user context, creates its session, joins and starts it (the
    // platform's session service takes these), then fails to read the session's statistics; a read
    // fails to create its enumerator.
    return {{"write", addr::kStartLeaderboardWrite, {values_, 2, 0x211, 0, 0}, 2},
            {"read", addr::kStartLeaderboardRead, {0x211, 10, 0, 0, 0}, 1}};
  }
  void SetUpWords() {
    values_ = Alloc(16);
    success_ = Alloc(4);
  }
  uint32_t values_ = 0, success_ = 0;
};

TEST_F(NoServiceTest, AJobEndsInItsFirstUpdateWithoutSuccessForAUserNeverOnline) {
  SetUpWords();
  for (const Job& job : Jobs()) {
    rex::Store8(base(), success_, 0xEE);
    Call(job.starter, {job.args[0], job.args[1], job.args[2], job.args[3], job.args[4]});
    ASSERT_EQ(Result(), 1u) << job.name;
    EXPECT_NE(Run(), 0) << job.name;
    EXPECT_EQ(rex::Load8(base(), success_), 0) << job.name;
  }
}

TEST_F(NoServiceTest, EveryPlatformCallFailsWithOneLogLineAndTheJobEnds) {
  SetUpWords();
  FakeAt(addr::kActiveUserOnlineReady).Returns(1);
  for (const Job& job : Jobs()) {
    ClearLog();
    Call(job.starter, {job.args[0], job.args[1], job.args[2], job.args[3], job.args[4]});
    ASSERT_EQ(Result(), 1u) << job.name;
    EXPECT_NE(Run(), 0) << job.name;
    EXPECT_EQ(rex::Load8(base(), success_), 0) << job.name;
    int lines = 0;
    for (const std::string& text : LogTexts()) {
      lines += text.find("no statistics service") != std::string::npos;
      EXPECT_EQ(text.find("XamSessionRefObjByHandle fails"), std::string::npos) << job.name << ": " << text;
    }
    EXPECT_EQ(lines, job.platform_calls) << job.name;
  }
}

}  // namespace
}  // namespace game::services::testing
