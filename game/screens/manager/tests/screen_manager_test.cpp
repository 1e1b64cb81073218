// The screen manager frame by frame: which scene and screen functions run in each frame, in which
// order, and what the record holds afterwards.
#include <functional>

#include "screens_test.h"

namespace game::screens::testing {
namespace {

using Calls = std::vector<std::string>;

// One frame: what the test changes before it, the calls it must see, and the current scene and
// screen after it.
struct Frame {
  std::function<void()> before;
  Calls calls;
  int32_t scene, screen;
};

class ScreenManagerTest : public ScreensTest {
 protected:
  // Scene 0 "s" lists screens 2 "a" and 4 "b" and is followed by scene 1 "t", which lists screen 6
  // "c" and is followed by scene 0. Scene 3 "u" lists 2, 5 "d" and 7 "e"; scene 7 "v" lists 6 and is
  // followed by scene 3. Scene updates answer false (they end only on request).
  void LayFrontEnd() {
    LayScene(0, 0, "sE", "sU", "sX", {2, 4}, 1);
    LayScene(1, 1, "tE", "tU", "tX", {6}, 0);
    LayScene(2, 3, "uE", "uU", "uX", {2, 5, 7}, 0);
    LayScene(3, 7, "vE", "vU", "vX", {6}, 3);
    for (const char* s : {"sU", "tU", "uU", "vU"}) Answer(s, 0);
    LayScreen(0, 2, "a");
    LayScreen(1, 4, "b", 1);
    LayScreen(2, 5, "d");
    LayScreen(3, 6, "c");
    LayScreen(4, 7, "e");
  }
  void Init() { Call(addr::kScreenManagerInit); }
  void Update() { Call(addr::kScreenManagerUpdate); }
  void RequestScene(int32_t id) { Call(addr::kScreenManagerRequestScene, {uint32_t(id)}); }
  void RequestScreen(int32_t id) { Call(addr::kScreenManagerRequestScreen, {uint32_t(id)}); }

  void RunFrames(const std::vector<Frame>& frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      if (frames[i].before) frames[i].before();
      Update();
      EXPECT_EQ(TakeCalls(), frames[i].calls);
      EXPECT_EQ(Field(manager::kScene), frames[i].scene);
      EXPECT_EQ(Field(manager::kScreen), frames[i].screen);
    }
  }
};

TEST_F(ScreenManagerTest, InitMakesSceneZeroCurrentWithItsFirstScreen) {
  LayFrontEnd();
  SetField(manager::kScene, 5);
  SetField(manager::kSceneStep, 9);
  SetField(manager::kScreenStep, 9);
  Init();
  EXPECT_EQ(Field(manager::kScene), 0);
  EXPECT_EQ(Field(manager::kPreviousScene), 5);
  EXPECT_EQ(Field(manager::kNextScene), 1);
  EXPECT_EQ(Field(manager::kScreen), 2);
  EXPECT_EQ(Field(manager::kNextScreen), 4);
  EXPECT_EQ(Field(manager::kScenePhase), 0);
  EXPECT_EQ(Field(manager::kScreenPhase), 0);
  EXPECT_EQ(Field(manager::kSceneStep), 0);
  EXPECT_EQ(Field(manager::kScreenStep), 0);
  EXPECT_TRUE(TakeCalls().empty());
}

// Screens that finish at once run their three functions in one call and give way at the start of
// the next frame; when the list runs out the scene's exit runs in that frame and the successor
// scene follows.
TEST_F(ScreenManagerTest, ScreensFollowTheListAndTheSuccessorSceneFollowsTheList) {
  LayFrontEnd();
  Init();
  RunFrames({
      {nullptr, {"sE", "sU", "aE", "aU", "aX"}, 0, 2},
      {nullptr, {"sU", "bE", "bU", "bX", "sX"}, 0, 4},
      {nullptr, {"tE", "tU", "cE", "cU", "cX", "tX"}, 1, 6},
      {nullptr, {"sE", "sU", "aE", "aU", "aX"}, 0, 2},
  });
  EXPECT_EQ(Field(manager::kPreviousScene), 1);
  EXPECT_EQ(Field(manager::kNextScene), 1);
  EXPECT_EQ(Field(manager::kNextScreen), 4);
  EXPECT_EQ(Byte(manager::kScreenChangePending), 1);
  EXPECT_EQ(Byte(manager::kSceneChangePending), 0);
}

// An exit that answers false is called again every frame, and the screen's exit with it.
TEST_F(ScreenManagerTest, ExitsRunEveryFrameUntilTheyReturnTrue) {
  LayFrontEnd();
  Init();
  RunFrames({
      {nullptr, {"sE", "sU", "aE", "aU", "aX"}, 0, 2},
      {[&] { Answer("sX", 0); }, {"sU", "bE", "bU", "bX", "sX"}, 0, 4},
      {nullptr, {"bX", "sX"}, 0, 4},
      {[&] { Answer("sX", 1); }, {"bX", "sX"}, 0, 4},
      {nullptr, {"tE", "tU", "cE", "cU", "cX", "tX"}, 1, 6},
  });
}

// While the screen exits on a scene request, the scene's update keeps running; in the frame where
// the screen's exit completes, the scene's exit follows at once.
TEST_F(ScreenManagerTest, SceneUpdatesWhileItsScreenExits) {
  LayFrontEnd();
  Answer("aU", 0);
  Answer("aX", 0);
  Init();
  RunFrames({
      {nullptr, {"sE", "sU", "aE", "aU"}, 0, 2},
      {[&] { RequestScene(3); }, {"sU", "aX"}, 0, 2},
      {nullptr, {"sU", "aX"}, 0, 2},
      {[&] { Answer("aX", 1); }, {"sU", "aX", "sX"}, 0, 2},
      {nullptr, {"uE", "uU", "aE", "aU"}, 3, 2},
  });
  EXPECT_EQ(Field(manager::kScenePhase), 1);
  EXPECT_EQ(Field(manager::kNextScreen), 5);
}

// A scene whose enter keeps answering false holds the front end: no screen runs and a pending
// change waits; once it enters, the screen goes straight to its exit.
TEST_F(ScreenManagerTest, AStuckSceneEnterHoldsEverything) {
  LayFrontEnd();
  Answer("sE", 0);
  Init();
  RunFrames({
      {nullptr, {"sE"}, 0, 2},
      {[&] { RequestScene(1); }, {"sE"}, 0, 2},
      {nullptr, {"sE"}, 0, 2},
      {[&] { Answer("sE", 1); }, {"sE", "sU", "aX", "sX"}, 0, 2},
      {nullptr, {"tE", "tU", "cE", "cU", "cX", "tX"}, 1, 6},
  });
}

// Which screen a scene change lands on: a scene request followed by a screen request picks that
// screen of the new scene; a scene request alone takes its first screen.
TEST_F(ScreenManagerTest, SceneChangeLandsOnTheRequestedScreen) {
  struct Case {
    const char* name;
    int32_t screen;  // -1: no screen request
    int32_t expect_screen, expect_next_screen;
  };
  for (const Case& c : {Case{"scene then screen", 5, 5, 7}, Case{"scene alone", -1, 2, 5},
                        Case{"last of the list", 7, 7, 31}}) {
    SCOPED_TRACE(c.name);
    rex::FillGuest(base(), addr::kScreenManager, 0, manager::kSize);
    LayFrontEnd();
    Init();
    Update();
    RequestScene(3);
    if (c.screen >= 0) RequestScreen(c.screen);
    Update();  // the screen and the scene exit
    TakeCalls();
    Update();  // the switch
    EXPECT_EQ(Field(manager::kScene), 3);
    EXPECT_EQ(Field(manager::kScreen), c.expect_screen);
    EXPECT_EQ(Field(manager::kNextScreen), c.expect_next_screen);
    EXPECT_EQ(Field(manager::kPreviousScene), 0);
    EXPECT_EQ(Field(manager::kNextScene), 0);
  }
}

// A screen request before the scene request is cleared by it.
TEST_F(ScreenManagerTest, ASceneRequestClearsAnEarlierScreenRequest) {
  LayFrontEnd();
  Init();
  RequestScreen(4);
  EXPECT_EQ(Byte(manager::kScreenChangePending), 1);
  EXPECT_EQ(Field(manager::kNextScreen), 4);
  RequestScene(3);
  EXPECT_EQ(Byte(manager::kScreenChangePending), 0);
  EXPECT_EQ(Byte(manager::kSceneChangePending), 1);
  EXPECT_EQ(Field(manager::kNextScene), 3);
}

// A pending change to scene 7 wins over every later request until it has taken effect.
TEST_F(ScreenManagerTest, APendingChangeToSceneSevenIsNeverOverridden) {
  LayFrontEnd();
  Init();
  Update();
  RequestScene(7);
  for (int32_t id : {0, 1, 3, 7}) {
    RequestScene(id);
    EXPECT_EQ(Field(manager::kNextScene), 7) << id;
  }
  Update();  // exits
  Update();  // the switch to 7
  EXPECT_EQ(Field(manager::kScene), 7);
  EXPECT_EQ(Field(manager::kNextScene), 3);
  RequestScene(1);
  EXPECT_EQ(Field(manager::kNextScene), 1);
  // Scene 7 not pending (only named): a request overrides it.
  SetField(manager::kNextScene, 7);
  rex::Store8(base(), addr::kScreenManager + manager::kSceneChangePending, 0);
  RequestScene(0);
  EXPECT_EQ(Field(manager::kNextScene), 0);
}

// Missing functions: a screen's count as complete, a scene's enter as complete, its update and
// exit as not complete.
TEST_F(ScreenManagerTest, MissingFunctionsCountAsTheirPhaseRequires) {
  LayScene(0, 0, "", "", "sX", {2, 4}, 1);
  LayScene(1, 1, "", "tU", "", {2}, 0);
  const uint32_t row = addr::kScreenTable;
  LayWords(row, {2, 0, 0, 0, 0});
  LayScreen(1, 4, "b");
  Init();
  RunFrames({
      {nullptr, {}, 0, 2},  // screen 2 without functions finishes at once
      {nullptr, {"bE", "bU", "bX", "sX"}, 0, 4},
      {nullptr, {"tU"}, 1, 2},
  });
  // Scene 1 has no exit: its list ran out, but the change never completes.
  for (int i = 0; i < 3; ++i) Update();
  EXPECT_EQ(Field(manager::kScene), 1);
  EXPECT_EQ(Byte(manager::kSceneChangePending), 1);
  EXPECT_EQ(Byte(manager::kSceneExitDone), 0);
}

// A screen outside the scene's list leaves no current screen. It counts as exited, so a later scene
// change (or screen change) still takes effect; the id is logged once, at the switch.
TEST_F(ScreenManagerTest, AnUnlistedScreenDoesNotBlockLaterChanges) {
  LayFrontEnd();
  Init();
  Update();
  RequestScreen(6);  // scene 0 lists 2 and 4 only
  TakeCalls();
  ClearLog();
  // a's exit completed in frame 1, so the switch comes at once.
  RunFrames({
      {nullptr, {"sU"}, 0, 31},
      {nullptr, {"sU"}, 0, 31},
  });
  Call(addr::kScreenManagerScreenFlag);
  EXPECT_EQ(Result(), 1u);
  int logged = 0;
  for (const std::string& line : LogTexts()) logged += line.find("screen 6") != std::string::npos;
  EXPECT_EQ(logged, 1);
  RequestScene(1);
  RunFrames({
      {nullptr, {"sU", "sX"}, 0, 31},
      {nullptr, {"tE", "tU", "cE", "cU", "cX", "tX"}, 1, 6},
  });
}

TEST_F(ScreenManagerTest, AScreenRequestLeadsOutOfAnUnlistedScreen) {
  LayFrontEnd();
  Init();
  Update();
  RequestScreen(9);
  Update();
  ASSERT_EQ(Field(manager::kScreen), 31);
  TakeCalls();
  RequestScreen(4);
  Update();
  EXPECT_EQ(Field(manager::kScreen), 4);
  EXPECT_EQ(TakeCalls(), (Calls{"sU", "bE", "bU", "bX", "sX"}));
}

// The freeze flag of the current screen's row; 1 without a row.
TEST_F(ScreenManagerTest, ScreenFlagReadsTheCurrentRow) {
  LayFrontEnd();
  for (auto [screen, flag] : {std::pair{2, 0u}, {4, 1u}, {31, 1u}, {12, 1u}}) {
    SetField(manager::kScreen, screen);
    Call(addr::kScreenManagerScreenFlag);
    EXPECT_EQ(Result(), flag) << screen;
  }
}

TEST_F(ScreenManagerTest, AccessorsReportTheRecord) {
  Call(addr::kScreenManagerGet);
  EXPECT_EQ(Result(), addr::kScreenManager);
  for (auto [scene, one] : {std::pair{1, 1u}, {0, 0u}, {2, 0u}}) {
    SetField(manager::kScene, scene);
    Call(addr::kScreenManagerSceneIsOne);
    EXPECT_EQ(Result(), one) << scene;
  }
}

// A screen of phase 3 or more is never called; one without a row is not either.
TEST_F(ScreenManagerTest, RunScreenCallsNothingOutsideItsPhases) {
  LayFrontEnd();
  Init();
  SetField(manager::kScreenPhase, 3);
  Call(addr::kScreenManagerRunScreen, {addr::kScreenManager});
  EXPECT_EQ(Result(), 0u);
  SetField(manager::kScreenPhase, 0);
  SetField(manager::kScreen, 12);
  Call(addr::kScreenManagerRunScreen, {addr::kScreenManager});
  EXPECT_EQ(Result(), 0u);
  EXPECT_TRUE(TakeCalls().empty());
  // Only the low byte of a function's answer counts.
  SetField(manager::kScreen, 2);
  Answer("aE", 0x100);
  Call(addr::kScreenManagerRunScreen, {addr::kScreenManager});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(TakeCalls(), Calls{"aE"});
}

}  // namespace
}  // namespace game::screens::testing
