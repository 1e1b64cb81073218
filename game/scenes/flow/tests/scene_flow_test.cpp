// The scenes' callbacks driven by the real screen manager over the laid scene and screen tables:
// the title through user selection and the profile load to the menus' scene 1; the online scene
// through the lobby and the race set-up to the entrant list; back to scene 0's title when the user is
// lost; the race on screen 22 from the entrant list to the decision for a further race.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/bridges/addresses.h"
#include "scenes_test.h"

namespace game::scenes {
namespace {

using testing::ScenesTest;

class SceneFlowTest : public ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    for (const testing::Neighbour& n : testing::CallbackNeighbours()) {
      if (n.address != scr::kScreenManagerRequestScene && n.address != scr::kScreenManagerRequestScreen) Log(n.name, n.address, n.arity);
    }
  }
  // No pad has pressed start unless a test says so.
  void NoPress() { answers_["InputFindStartPad"] = -1; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Call(scr::kScreenManagerUpdate);
  }
  int32_t Scene() { return ManagerField(screens::manager::kScene); }
  int32_t Screen() { return ManagerField(screens::manager::kScreen); }
  bool Saw(const std::string& call) { return std::find(calls_.begin(), calls_.end(), call) != calls_.end(); }
};

TEST_F(SceneFlowTest, TitleToTheMenusScene) {
  NoPress();
  Call(scr::kScreenManagerInit);
  Frames(3);
  EXPECT_EQ(Scene(), 0);
  EXPECT_EQ(Screen(), 2);  // the title waits for a start press
  EXPECT_TRUE(Saw("BroadcastSubscribe(0,MenuTitleListener,0,0)"));
  answers_["InputFindStartPad"] = 1;
  Frames(2);
  EXPECT_TRUE(Saw("ClaimActiveUser(1)"));
  EXPECT_EQ(Screen(), 4);  // user selection waits for the job
  answers_["UserSelectJobDone"] = 1;
  answers_["ActiveUserIndex"] = 1;
  answers_["IsUserReady"] = 1;
  answers_["IsUserReadyOrActive"] = 1;
  Frames(2);
  EXPECT_TRUE(Saw("ModeEnterSix()"));
  EXPECT_EQ(Screen(), 5);
  EXPECT_TRUE(Saw("OptionsLoad(0,0,-1)"));
  answers_["OptionsContentTaskIdle"] = 1;
  Frames(3);
  EXPECT_TRUE(Saw("BroadcastUnsubscribe(1,JoinRequestListener,0)"));
  EXPECT_EQ(Scene(), 1);
}

TEST_F(SceneFlowTest, OnlineSceneToTheEntrantListAndBackToTheTitleWhenTheUserIsLost) {
  answers_ = {{"ActiveUserIndex", 0}, {"IsUserReady", 1}, {"OnlineLobbyIsRegistered", 1}};
  // The race set-up (screen 20) over a lobby of two members.
  LogAll({{"OnlineLobbyRaceSettings", online::addr::kOnlineLobbyRaceSettings, 0},
          {"OnlineLobbyEntrantCount", online::addr::kOnlineLobbyEntrantCount, 1},
          {"OnlineLobbyMemberQuery", online::addr::kOnlineLobbyMemberQuery, 1},
          {"RandomStreamSeed", text_draw::addr::kRandomStreamReseed, 2},
          {"ModeSet", emu_hooks::addr::kModeSet, 1},
          {"ModeSetAuxRecord", emu_hooks::addr::kModeSetAuxRecord, 0},
          {"MachineSetRequestLatch", machine::addr::kMachineSetRequestLatch, 1},
          {"OverlayPostKind5", top_level::addr::kOverlayPostKind5, 2},
          {"ModeObjectAttach", emu_hooks::addr::kModeObjectAttach, 0},
          {"BridgeReset", bridges::addr::kBridgeReset, 0}});
  answers_["OnlineLobbyRaceSettings"] = Alloc(32);
  answers_["OnlineLobbyEntrantCount"] = 2;
  NoPress();
  Call(scr::kScreenManagerSwitch, {4, 31});
  Frames(2);
  EXPECT_EQ(Screen(), 19);  // the lobby set-up is done, the lobby start waits
  EXPECT_TRUE(Saw("LobbyRequestFill(request)"));
  EXPECT_TRUE(Saw("OnlineLobbyStart(request,header)"));
  answers_["OnlineLobbyIsActive"] = 1;
  Frames(2);
  EXPECT_EQ(Screen(), 19);  // waiting for the racing state
  answers_["OnlineLobbyStateIs10"] = 1;
  Frames(4);
  EXPECT_EQ(Screen(), 21);
  EXPECT_TRUE(Saw("ModeSet(5)"));
  EXPECT_TRUE(Saw("BridgeReset()"));
  EXPECT_TRUE(Saw("RegistryAddChild(list,listName)"));
  answers_["EmuPhaseReachedTwo"] = 1;
  Frames(5);
  EXPECT_EQ(Scene(), 4);
  EXPECT_EQ(Screen(), 21);  // the list stays while the lobby is there
  calls_.clear();
  answers_["IsUserReady"] = 0;
  Frames(4);
  EXPECT_EQ(Scene(), 0);
  EXPECT_EQ(Screen(), 2);
  EXPECT_TRUE(Saw("RegistryRequestEnd(list)"));
  // The lobby was still active when the online scene left: its clean-up ran at the menu scene's enter.
  EXPECT_TRUE(Saw("BroadcastUnsubscribe(0,TitleReturnListener,0)"));
  EXPECT_TRUE(Saw("SceneAssetsRelease()"));
}

TEST_F(SceneFlowTest, RaceScreenFromTheEntrantListToAFurtherRace) {
  // The race screen's neighbours over the callbacks' (the screen manager's requests stay real).
  FakeRaceScreenNeighbours({scr::kScreenManagerRequestScene, scr::kScreenManagerRequestScreen, scenes::addr::kLinkSlotApply});
  answers_ = {{"ActiveUserIndex", 0}, {"IsUserReady", 1}, {"OnlineLobbyIsRegistered", 1}, {"OnlineLobbyIsActive", 1},
              {"EmuPhaseReachedTwo", 1}, {"ActiveUserOnlineReady", 1}};
  NoPress();
  rex::Store32(base(), scenes::addr::kEntrantTable, 0);
  Call(scr::kScreenManagerSwitch, {4, 21});
  Frames(4);
  ASSERT_EQ(Screen(), 21);
  // The entrant list ends once the player chose to race on.
  rex::Store8(base(), scenes::addr::kRaceContinueFlag, 1);
  calls_.clear();
  Frames(3);
  ASSERT_EQ(Screen(), 22);
  EXPECT_TRUE(Saw("OnlineLobbyMarkReady()"));
  EXPECT_TRUE(Saw("BroadcastSubscribe(7,LinkPacketListener,0,0)"));
  EXPECT_EQ(rex::Load8(base(), scenes::addr::kRaceContinueFlag), 0);
  // The program suspends the machine, the assets load, the program passes phase 19, the mode object
  // goes and the countdown runs out: the enter completes and the race runs.
  answers_["MachineTaskIsSuspended"] = 1;
  answers_["ModeObjectGone"] = 1;
  Frames(8);
  EXPECT_TRUE(Saw("OnlineLobbyArmCountdown(00000000)"));
  EXPECT_TRUE(Saw("OnlineLobbySetByte3679(0)"));
  calls_.clear();
  Frames(3);
  EXPECT_EQ(Screen(), 22);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "SoundParamApplyAll()"), 3);
  // The title-return broadcast is ignored on screen 22.
  Call(scenes::addr::kTitleReturnListener, {0, 0});
  EXPECT_FALSE(Saw("MachineRestart()"));
  // The watcher sees the race end; the exit waits for the lobby, then the decision asks for a
  // further race (screen 20).
  const uint32_t event = Alloc(4);
  rex::Store8(base(), event, 30);
  rex::Store8(base(), event + 1, 20);
  Call(rex::Load32(base(), rex::Load32(base(), scenes::addr::kRaceStateWatch) + 4), {scenes::addr::kRaceStateWatch, event});
  calls_.clear();
  Frames(4);
  EXPECT_EQ(Screen(), 22);
  EXPECT_GE(std::count(calls_.begin(), calls_.end(), "OverlayPostKind2(overlay)"), 2);
  answers_["OnlineLobbyCanLeaveRace"] = 1;
  calls_.clear();
  for (int i = 0; i < 4 && Screen() != 20; ++i) Frames(1);
  EXPECT_TRUE(Saw("BroadcastUnsubscribe(10,EntrantAbsentListener,0)"));
  EXPECT_TRUE(Saw("MusicPlayTrack(17,0)"));
  EXPECT_EQ(Scene(), 4);
  EXPECT_EQ(Screen(), 20);
}

}  // namespace
}  // namespace game::scenes
