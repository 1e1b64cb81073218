// The lobby's view taken down: on clear fields only the six transitions are reset; set fields are
// released, ended or queued in order and cleared, and a second call finds nothing more to do.
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "scenes_test.h"

namespace game::scenes {
namespace {

class LobbyViewResetTest : public testing::ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    LogAll({{"UiTransitionReset", shell::addr::kUiTransitionReset, 1},
            {"IdHandleRelease", shell::addr::kIdHandleRelease, 1},
            {"RegistryRequestEnd", top_level::addr::kRegistryRequestEnd, 1},
            {"IdObjectQueueDestroy", assets::addr::kIdObjectQueueDestroy, 1}});
  }
  std::string Arg(uint32_t v) const override {
    if (v >= lobby_ && v < lobby_ + 7000) return "L+" + std::to_string(v - lobby_);
    return ScenesTest::Arg(v);
  }
  std::vector<std::string> Transitions() const {
    std::vector<std::string> t;
    for (uint32_t k = 0; k < 6; ++k) t.push_back("UiTransitionReset(L+" + std::to_string(5852 + 60 * k) + ")");
    return t;
  }
  uint32_t lobby_ = online::addr::kOnlineLobby;
};

TEST_F(LobbyViewResetTest, ClearFieldsOnlyResetTheTransitions) {
  std::memset(rex::HostPtr(base(), lobby_ + online::lobby::kWaitIcon), 0, 44);
  Call(hud::addr::kLobbyViewReset, {lobby_});
  auto want = Transitions();
  want.push_back("IdHandleRelease(L+6212)");
  EXPECT_EQ(TakeCalls(), want);
}

TEST_F(LobbyViewResetTest, SetFieldsAreReleasedEndedQueuedAndCleared) {
  rex::Store32(base(), lobby_ + online::lobby::kWaitIcon, 77);
  rex::Store32(base(), lobby_ + online::lobby::kChildView, 0x40001000);
  rex::Store32(base(), lobby_ + online::lobby::kViewRequest, 0xABCD);  // not the view's to touch
  const uint32_t ids[8] = {11, 0, 13, 0, 0, 16, 0, 18};
  for (uint32_t k = 0; k < 8; ++k) rex::Store32(base(), lobby_ + online::lobby::kTalkIndicators + 4 * k, ids[k]);
  rex::Store32(base(), lobby_ + online::lobby::kStatusLatch, 0x5151);
  Call(hud::addr::kLobbyViewReset, {lobby_});
  auto want = Transitions();
  for (const char* l : {"IdHandleRelease(L+6212)", "RegistryRequestEnd(1073745920)", "IdObjectQueueDestroy(11)",
                        "IdObjectQueueDestroy(13)", "IdObjectQueueDestroy(16)", "IdObjectQueueDestroy(18)"}) {
    want.push_back(l);
  }
  EXPECT_EQ(TakeCalls(), want);
  EXPECT_EQ(rex::Load32(base(), lobby_ + online::lobby::kChildView), 0u);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(rex::Load32(base(), lobby_ + online::lobby::kTalkIndicators + 4 * k), 0u);
  EXPECT_EQ(rex::Load32(base(), lobby_ + online::lobby::kViewRequest), 0xABCDu);
  EXPECT_EQ(rex::Load32(base(), lobby_ + online::lobby::kStatusLatch), 0x5151u);
  // Again: the child and the ids are gone; the holder is the release's to clear.
  Call(hud::addr::kLobbyViewReset, {lobby_});
  want = Transitions();
  want.push_back("IdHandleRelease(L+6212)");
  EXPECT_EQ(TakeCalls(), want);
}

}  // namespace
}  // namespace game::scenes
