// The disc-error screen over the platform a run has and the host's title launch: the thread shows the
// screen for the active user (or any user) and the title launch then ends the process with status 0.
#include "game/services/addresses.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace game::services::testing {
namespace {

using DiscErrorDeathTest = rex::testing::GuestTest;

TEST_F(DiscErrorDeathTest, TheThreadShowsTheScreenAndTheTitleLaunchEndsTheProgram) {
  const std::pair<uint32_t, const char*> cases[] = {{2, "disc error for user 2"}, {0xFFFFFFFFu, "disc error for user 255"}};
  for (const auto& [active, screen] : cases) {
    rex::Store32(base(), addr::kActiveUser, active);
    EXPECT_EXIT(
        {
          Call(addr::kStartDiscErrorUiThread);
          Call(guest::kWaitForObject, {Result(), 0xFFFFFFFFu});
        },
        ::testing::ExitedWithCode(0),
        std::string(screen) + ": The disc could not be read\\. The game will end\\.(.|\n)*"
                              "Corvane requested title launch/exit path=''; closing PC port");
  }
}

}  // namespace
}  // namespace game::services::testing
