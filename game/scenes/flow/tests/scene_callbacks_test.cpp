// The scene and screen callbacks and the listeners as tables: (state, request bytes, answers) ->
// (calls in order, state, result), every neighbour a logging fake.
#include <gtest/gtest.h>

#include "scenes_test.h"

namespace game::scenes {
namespace {

using testing::CallbackNeighbours;
using testing::ScenesTest;

// A marker in the result column that tells Run to skip the result check. Run compares only the low
// byte of the result, so a case cannot use this column to expect a real 0xFF.
constexpr uint32_t kAnyResult = 0xFF;

// One row of a table, filled by position, so the order of the fields matters. The first seven are
// given in each row and the rest have defaults. A row that needs a late field must spell out the
// ones before it: the online scene rows end in {}, 31, 0, true just to reach scene_state.
struct Case {
  const char* label;
  uint32_t function;
  int32_t state;  // the scene's or the screen's state word before
  std::map<std::string, int64_t> answers;
  std::vector<std::string> calls;
  int32_t state_after;
  uint32_t result;  // kAnyResult: not read (listeners)
  // Offset into the lobby request -> value. Run zeroes the request bytes first, so an offset that
  // is not listed here is 0 when the callback starts.
  std::map<uint32_t, uint8_t> request = {};  // lobby request bytes before
  // Written to the manager's screen word before the call. The listener cases set it to 4, 5 or 22,
  // because what a listener does depends on the screen it is called on.
  int32_t screen = 31;
  // Passed as the second argument of the call. The menu title cases use 0 for a null argument and
  // 0x100 for one that is not null.
  uint32_t argument = 0;  // a listener's argument pointer
  // Picks the word that Run both seeds with state and compares with state_after. The online
  // scene's enter keeps its progress in the scene's word, so its rows set this.
  bool scene_state = false;  // the scene's state word instead of the screen's
};

class SceneCallbacksTest : public ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    LogAll(CallbackNeighbours());
  }
  // Runs one row: answers and memory are laid first, then one call is made, then the log, the
  // state word and the result are compared. Memory that the row does not describe, such as the
  // race counter and the continue flag, keeps its value from the row before, so tests that depend
  // on it set it before each Run.
  void Run(const Case& c) {
    SCOPED_TRACE(c.label);
    // The whole map is replaced, so no answer leaks in from the row before. A neighbour without an
    // answer reads as 0, and many rows use that to say "not active", "not ready" or "not busy".
    answers_ = c.answers;
    calls_.clear();
    // Offsets 0 to 33 are cleared before the row's own bytes go in; the other way round would wipe
    // them. +33, the local-network byte, is the last one covered.
    for (uint32_t f = 0; f < 34; ++f) SetRequest(f, 0);
    for (auto [field, v] : c.request) SetRequest(field, v);
    const uint32_t field = c.scene_state ? screens::manager::kSceneStep : screens::manager::kScreenStep;
    SetManager(field, c.state);
    SetManager(screens::manager::kScreen, c.screen);
    Call(c.function, {0, c.argument});
    // The lists must match exactly, so a row also proves which neighbours are not called and that
    // nothing is called out of order.
    EXPECT_EQ(TakeCalls(), c.calls);
    EXPECT_EQ(ManagerField(field), c.state_after);
    if (c.result != kAnyResult) {
      // Only the low byte counts as the result; whatever the callback leaves in the higher bits is
      // ignored.
      EXPECT_EQ(Result() & 0xFF, c.result);
    }
  }
};

const std::vector<std::string> kSubscribe = {"BroadcastSubscribe(0,TitleReturnListener,0,0)"};

// One call can pass through several states: 0 subscribes, 1 requests the assets, 2 polls them and
// 3 is done. From 0 with SceneAssetsBusy at 1 the call stops in 2 with result 0; with the answer
// at 0 the same call reaches 3 with result 1. The suspend call comes first in every row, even in
// state 3.
TEST_F(SceneCallbacksTest, OnlineSceneEnterByState) {
  const std::vector<Case> cases = {
      {"state 0 runs through to the wait", scenes::addr::kOnlineSceneEnter, 0, {{"SceneAssetsBusy", 1}},
       {"MachineTaskSetSuspended(1)", "BroadcastSubscribe(0,TitleReturnListener,0,0)", "SceneAssetsRequest()",
        "SceneAssetsBusy()"}, 2, 0, {}, 31, 0, true},
      {"state 0 with the assets loaded finishes", scenes::addr::kOnlineSceneEnter, 0, {},
       {"MachineTaskSetSuspended(1)", "BroadcastSubscribe(0,TitleReturnListener,0,0)", "SceneAssetsRequest()",
        "SceneAssetsBusy()"}, 3, 1, {}, 31, 0, true},
      {"state 1 requests", scenes::addr::kOnlineSceneEnter, 1, {{"SceneAssetsBusy", 1}},
       {"MachineTaskSetSuspended(1)", "SceneAssetsRequest()", "SceneAssetsBusy()"}, 2, 0, {}, 31, 0, true},
      {"state 2 waits", scenes::addr::kOnlineSceneEnter, 2, {{"SceneAssetsBusy", 1}},
       {"MachineTaskSetSuspended(1)", "SceneAssetsBusy()"}, 2, 0, {}, 31, 0, true},
      {"state 3 is done, no second subscription", scenes::addr::kOnlineSceneEnter, 3, {}, {"MachineTaskSetSuspended(1)"}, 3, 1,
       {}, 31, 0, true},
      {"a state above 3 restarts", scenes::addr::kOnlineSceneEnter, 4, {},
       {"MachineTaskSetSuspended(1)", "BroadcastSubscribe(0,TitleReturnListener,0,0)", "SceneAssetsRequest()",
        "SceneAssetsBusy()"}, 3, 1, {}, 31, 0, true},
  };
  for (const Case& c : cases) {
    // Both are set to nonzero values before each row, so that a clear can be seen. Run does not
    // touch them.
    rex::Store32(base(), scenes::addr::kRaceFrameCounter, 77);
    rex::Store8(base(), scenes::addr::kRaceContinueFlag, 1);
    Run(c);
    // Only a start from the beginning has to clear the counter and the flag, and state 4 counts as
    // one. For states 1 to 3 the two values are not checked.
    if (c.state == 0 || c.state > 3) {
      EXPECT_EQ(rex::Load32(base(), scenes::addr::kRaceFrameCounter), 0u);
      EXPECT_EQ(rex::Load8(base(), scenes::addr::kRaceContinueFlag), 0u);
    }
  }
}

// The start has two states. State 0 returns 1 at once if a lobby is active; otherwise it starts
// one, moves to 1 and returns 0. State 1 only polls until the lobby is active. The wait asks
// whether the lobby is active before it asks for state 10, and a lost lobby requests scene 3 but
// still returns 0.
TEST_F(SceneCallbacksTest, LobbyCallbacks) {
  const std::vector<Case> cases = {
      {"lobby set-up", scenes::addr::kLobbySetupEnter, 0, {},
       {"LobbyRequestFill(request)", "RegistryAddUnder(backdrop,0,backdropName)", "OverlayPostKind0(overlay)",
        "UpdateUserContexts(-1)", "MusicPlayTrack(17,0)"}, 0, 1},
      {"start: already active", scenes::addr::kLobbyStartEnter, 0, {{"OnlineLobbyIsActive", 1}}, {"OnlineLobbyIsActive()"}, 0, 1},
      {"start after an invitation (+31)", scenes::addr::kLobbyStartEnter, 0, {},
       {"OnlineLobbyIsActive()", "OnlineLobbyStart(request,header)"}, 1, 0,
       {{lobby_request::kJoinRequest, 1}, {lobby_request::kAfterInvite, 9}, {lobby_request::kRestart, 9}, {lobby_request::kSearchB, 9}, {lobby_request::kSearchA, 9},
        {lobby_request::kLocalNetwork, 1}}},
      {"start of a local-network game (+33)", scenes::addr::kLobbyStartEnter, 0, {},
       {"OnlineLobbyIsActive()", "OnlineLobbyStart(request,header)"}, 1, 0,
       {{lobby_request::kLocalNetwork, 1}, {lobby_request::kAfterInvite, 9}, {lobby_request::kRestart, 9}, {lobby_request::kSearchB, 9}, {lobby_request::kSearchA, 9}}},
      {"start waits for the lobby", scenes::addr::kLobbyStartEnter, 1, {}, {"OnlineLobbyIsActive()"}, 1, 0},
      {"start sees the lobby", scenes::addr::kLobbyStartEnter, 1, {{"OnlineLobbyIsActive", 1}}, {"OnlineLobbyIsActive()"}, 1, 1},
      {"wait: racing", scenes::addr::kLobbyWaitUpdate, 0, {{"OnlineLobbyIsActive", 1}, {"OnlineLobbyStateIs10", 1}},
       {"OnlineLobbyIsActive()", "OnlineLobbyStateIs10()", "SoundStreamStop(0)"}, 0, 1},
      {"wait: not yet", scenes::addr::kLobbyWaitUpdate, 0, {{"OnlineLobbyIsActive", 1}},
       {"OnlineLobbyIsActive()", "OnlineLobbyStateIs10()"}, 0, 0},
      {"wait: the lobby is gone", scenes::addr::kLobbyWaitUpdate, 0, {}, {"OnlineLobbyIsActive()", "ScreenManagerRequestScene(3)"}, 0,
       0},
  };
  for (const Case& c : cases) {
    Run(c);
    if (c.function == scenes::addr::kLobbySetupEnter) {
      EXPECT_EQ(rex::Load32(base(), scenes::addr::kLobbySessionHeader + 8), 20110826u);
      EXPECT_EQ(rex::Load32(base(), scenes::addr::kLobbySessionHeader + 12), 0u);
    }
  }
  // The bytes the two restarts clear: +28 only after an invitation; +32, +2, +3 in both.
  SetRequest(lobby_request::kJoinRequest, 1);
  // 9 serves as a mark: a byte the start clears reads 0 afterwards and one it leaves alone still
  // reads 9. kNoFurtherRace is marked as well, to show that the start after an invitation does not
  // touch it.
  for (uint32_t f : {lobby_request::kAfterInvite, lobby_request::kRestart, lobby_request::kSearchB, lobby_request::kSearchA, lobby_request::kNoFurtherRace}) SetRequest(f, 9);
  SetManager(screens::manager::kScreenStep, 0);
  // The answers are still the empty map of the last row, so OnlineLobbyIsActive reads 0 and the
  // call goes on to start a lobby. With an answer of 1 it would take the "already active" way out.
  Call(scenes::addr::kLobbyStartEnter);
  for (uint32_t f : {lobby_request::kAfterInvite, lobby_request::kRestart, lobby_request::kSearchB, lobby_request::kSearchA}) EXPECT_EQ(rex::Load8(base(), scenes::addr::kLobbyRequest + f), 0) << f;
  EXPECT_EQ(rex::Load8(base(), scenes::addr::kLobbyRequest + lobby_request::kNoFurtherRace), 9);
  // The invitation byte goes back to 0, so that the local-network byte alone selects the second
  // start.
  SetRequest(lobby_request::kJoinRequest, 0);
  SetRequest(lobby_request::kLocalNetwork, 1);
  for (uint32_t f : {lobby_request::kAfterInvite, lobby_request::kRestart, lobby_request::kSearchB, lobby_request::kSearchA}) SetRequest(f, 9);
  // The first start left the step at 1, where the callback only polls for the lobby. Without this
  // reset the second call would not start anything and the marks would stay at 9.
  SetManager(screens::manager::kScreenStep, 0);
  Call(scenes::addr::kLobbyStartEnter);
  // This byte tells the two starts apart: 0 after an invitation, still 9 for a local-network game.
  EXPECT_EQ(rex::Load8(base(), scenes::addr::kLobbyRequest + lobby_request::kAfterInvite), 9);
  for (uint32_t f : {lobby_request::kRestart, lobby_request::kSearchB, lobby_request::kSearchA}) EXPECT_EQ(rex::Load8(base(), scenes::addr::kLobbyRequest + f), 0) << f;
}

// The enter takes one state per call: the call that reaches phase 2 suspends the machine and moves
// to 2 but still returns 0, and only the next call returns 1. The update tests its conditions in
// the order (a) to (e), and the first that holds ends the list and returns 1. Only (e) leaves the
// list up and returns 0.
TEST_F(SceneCallbacksTest, EntrantListScreen) {
  const std::vector<std::string> ready = {"ActiveUserIndex()", "IsUserReady(1)"};
  // Puts the user check in front of a row's own calls, since each update row begins with it.
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> out = ready;
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  const std::map<std::string, int64_t> user = {{"ActiveUserIndex", 1}, {"IsUserReady", 1}};
  // Adds the ready user to a row's answers. insert keeps keys that are already there, so an answer
  // given by the row itself would win over the one in user.
  auto plus = [&](std::map<std::string, int64_t> more) {
    more.insert(user.begin(), user.end());
    return more;
  };
  // The logs show the priority. (a) answers only ActiveUserIndex, so IsUserReady(1) reads 0 and
  // the lobby is never asked. (b) goes on to a further race without asking whether the lobby is
  // registered. (c) stops there, before OnlineLobbyByte805.
  const std::vector<Case> cases = {
      {"enter registers both", scenes::addr::kEntrantListEnter, 0, {},
       {"RegistryAddUnder(backdrop,0,backdropName)", "RegistryAddChild(list,listName)", "EmuRestartOutsidePhases2To11()"}, 1, 0},
      {"enter waits for phase 2", scenes::addr::kEntrantListEnter, 1, {}, {"EmuPhaseReachedTwo()"}, 1, 0},
      {"enter reaches phase 2", scenes::addr::kEntrantListEnter, 1, {{"EmuPhaseReachedTwo", 1}},
       {"EmuPhaseReachedTwo()", "MachineTaskSetSuspended(1)"}, 2, 0},
      {"enter done", scenes::addr::kEntrantListEnter, 2, {}, {}, 2, 1},
      {"(a) the user is lost", scenes::addr::kEntrantListUpdate, 0, {{"ActiveUserIndex", 1}},
       with({"ScreenManagerRequestScene(0)", "ScreenManagerRequestScreen(2)", "RegistryRequestEnd(list)"}), 0, 1},
      {"(b) a further race", scenes::addr::kEntrantListUpdate, 0, user,
       with({"OnlineLobbyMarkReady()", "RegistryRequestEnd(list)"}), 0, 1},
      {"(c) no lobby", scenes::addr::kEntrantListUpdate, 0, user, with({"OnlineLobbyIsRegistered()", "RegistryRequestEnd(list)"}), 0, 1},
      {"(d) the connection is lost", scenes::addr::kEntrantListUpdate, 0, plus({{"OnlineLobbyIsRegistered", 1}, {"OnlineLobbyByte805", 1}}),
       with({"OnlineLobbyIsRegistered()", "OnlineLobbyByte805()", "ScreenManagerRequestScene(3)", "RegistryRequestEnd(list)"}),
       0, 1},
      {"(e) waits", scenes::addr::kEntrantListUpdate, 0, plus({{"OnlineLobbyIsRegistered", 1}}),
       with({"OnlineLobbyIsRegistered()", "OnlineLobbyByte805()"}), 0, 0},
  };
  for (const Case& c : cases) {
    // The label does work here: a row whose label begins with "(b)" runs with the continue flag at
    // 1, the others with 0. Renaming that label would turn the row into case (c).
    rex::Store8(base(), scenes::addr::kRaceContinueFlag, std::string(c.label).rfind("(b)", 0) == 0 ? 1 : 0);
    Run(c);
  }
}

// While the list is alive the update asks nothing else and returns 0. After that it needs an
// active lobby and an eligible user: ActiveUserOnlineReady normally, ActiveUserIndex with
// IsUserReady when the local-network byte is set. If both hold, it goes to screen 20, otherwise to
// scene 3.
TEST_F(SceneCallbacksTest, AfterTheRace) {
  // OnlineLobbyEndUnlessBusy moves with the reason for stopping. With +30 set it comes before the
  // eligibility question, for a user no longer eligible it comes after it, and with no active
  // lobby it is not called at all.
  const std::vector<Case> cases = {
      {"the standings are still shown", scenes::addr::kPostRaceUpdate, 0, {{"RegistryIsAlive", 1}}, {"RegistryIsAlive(list)"}, 0, 0},
      {"online, going on", scenes::addr::kPostRaceUpdate, 0, {{"OnlineLobbyIsActive", 1}, {"ActiveUserOnlineReady", 1}},
       {"RegistryIsAlive(list)", "OnlineLobbyIsActive()", "ActiveUserOnlineReady()", "MusicPlayTrack(17,0)",
        "ScreenManagerRequestScreen(20)"}, 0, 1},
      {"online, the player stops (+30)", scenes::addr::kPostRaceUpdate, 0, {{"OnlineLobbyIsActive", 1}, {"ActiveUserOnlineReady", 1}},
       {"RegistryIsAlive(list)", "OnlineLobbyIsActive()", "OnlineLobbyEndUnlessBusy()", "ActiveUserOnlineReady()",
        "ScreenManagerRequestScene(3)"}, 0, 1, {{lobby_request::kNoFurtherRace, 1}}},
      {"the lobby is gone", scenes::addr::kPostRaceUpdate, 0, {{"ActiveUserOnlineReady", 1}},
       {"RegistryIsAlive(list)", "OnlineLobbyIsActive()", "ActiveUserOnlineReady()", "ScreenManagerRequestScene(3)"}, 0, 1},
      {"no longer eligible", scenes::addr::kPostRaceUpdate, 0, {{"OnlineLobbyIsActive", 1}},
       {"RegistryIsAlive(list)", "OnlineLobbyIsActive()", "ActiveUserOnlineReady()", "OnlineLobbyEndUnlessBusy()",
        "ScreenManagerRequestScene(3)"}, 0, 1},
      {"local network asks the user", scenes::addr::kPostRaceUpdate, 0, {{"OnlineLobbyIsActive", 1}, {"ActiveUserIndex", 2}, {"IsUserReady", 1}},
       {"RegistryIsAlive(list)", "OnlineLobbyIsActive()", "ActiveUserIndex()", "IsUserReady(2)", "MusicPlayTrack(17,0)",
        "ScreenManagerRequestScreen(20)"}, 0, 1, {{lobby_request::kLocalNetwork, 1}}},
      {"continue predicate", scenes::addr::kRaceContinuePredicate, 0, {}, {}, 0, 1},
      {"continue predicate with +30", scenes::addr::kRaceContinuePredicate, 0, {}, {}, 0, 0, {{lobby_request::kNoFurtherRace, 1}}},
  };
  for (const Case& c : cases) {
    // Starts at 1 so that a clear shows. The update must leave 0 unless it goes on to screen 20,
    // and that includes the frame that only waits for the standings.
    rex::Store8(base(), scenes::addr::kRaceContinueFlag, 1);
    Run(c);
    // The size test comes first because the two predicate rows make no calls, and back() on an
    // empty vector is undefined.
    const bool going_on = c.calls.size() > 0 && c.calls.back() == "ScreenManagerRequestScreen(20)";
    if (c.function == scenes::addr::kPostRaceUpdate) {
      EXPECT_EQ(rex::Load8(base(), scenes::addr::kRaceContinueFlag), going_on ? 1 : 0) << c.label;
    }
  }
}

// None of these callbacks moves the step word; each row starts and ends at 0, and progress shows
// only in the result and the calls.
TEST_F(SceneCallbacksTest, TitleUserSelectAndProfile) {
  const std::vector<std::string> enter = {"OverlayPostKind7(overlay)", "RegistryAddChild(component,titleName)",
                                          "ClaimActiveUser(-1)", "SetOtherUserEnabled(0,0)", "SetOtherUserEnabled(1,0)",
                                          "SetOtherUserEnabled(2,0)", "SetOtherUserEnabled(3,0)"};
  // The title asks about a join request before it looks for a start press. A pending request whose
  // front user is -1 waits without looking at the pads, and -1 from InputFindStartPad waits as
  // well. In the user select, -1 from ActiveUserIndex skips IsUserReady and resets the options and
  // the front end, while a user who is not ready goes to screen 2. Both return 1.
  const std::vector<Case> cases = {
      {"title enter", scenes::addr::kTitleScreenEnter, 0, {}, enter, 0, 1},
      {"title by join request: no start sound", scenes::addr::kTitleScreenUpdate, 0, {{"JoinRequestPendingFor", 1}, {"JoinRequestFrontUser", 2}},
       {"PendingValuePost(component,3)", "JoinRequestPendingFor(-1)", "JoinRequestFrontUser()", "ClaimActiveUser(2)",
        "InputBindPadsToPlayers(0)"}, 0, 1},
      {"a join request without a user waits", scenes::addr::kTitleScreenUpdate, 0, {{"JoinRequestPendingFor", 1}, {"JoinRequestFrontUser", -1}},
       {"PendingValuePost(component,3)", "JoinRequestPendingFor(-1)", "JoinRequestFrontUser()"}, 0, 0},
      {"title by start press", scenes::addr::kTitleScreenUpdate, 0, {{"InputFindStartPad", 3}},
       {"PendingValuePost(component,3)", "JoinRequestPendingFor(-1)", "InputFindStartPad()", "SoundRequestByName(0,startSound)",
        "ClaimActiveUser(3)", "InputBindPadsToPlayers(0)"}, 0, 1},
      {"title waits", scenes::addr::kTitleScreenUpdate, 0, {{"InputFindStartPad", -1}},
       {"PendingValuePost(component,3)", "JoinRequestPendingFor(-1)", "InputFindStartPad()"}, 0, 0},
      {"title exit", scenes::addr::kTitleScreenExit, 0, {}, {"RegistryRequestEnd(component)"}, 0, 1},
      {"user select enter", scenes::addr::kUserSelectEnter, 0, {}, {"OverlayPostKind1(overlay)", "UserSelectJobStart()"}, 0, 1},
      {"user select waits for the job", scenes::addr::kUserSelectUpdate, 0, {}, {"UserSelectJobDone()"}, 0, 0},
      {"user select without a user", scenes::addr::kUserSelectUpdate, 0, {{"UserSelectJobDone", 1}, {"ActiveUserIndex", -1}},
       {"UserSelectJobDone()", "ActiveUserIndex()", "UpdateUserContexts(-1)", "InputBindPadsToPlayers(0)",
        "OptionsResetForActiveUser()", "FrontEndStateReset()", "ModeEnterSix()"}, 0, 1},
      {"user select with a user not ready", scenes::addr::kUserSelectUpdate, 0, {{"UserSelectJobDone", 1}, {"ActiveUserIndex", 1}},
       {"UserSelectJobDone()", "ActiveUserIndex()", "IsUserReady(1)", "ScreenManagerRequestScreen(2)"}, 0, 1},
      {"profile load", scenes::addr::kProfileLoadEnter, 0, {{"IsUserReadyOrActive", 1}},
       {"OverlayPostKind1(overlay)", "IsUserReadyOrActive(-1)", "OptionsLoad(0,0,-1)"}, 0, 1},
      {"profile load without a user", scenes::addr::kProfileLoadEnter, 0, {}, {"OverlayPostKind1(overlay)", "IsUserReadyOrActive(-1)"}, 0, 1},
      {"profile wait", scenes::addr::kProfileLoadUpdate, 0, {}, {"OptionsContentTaskIdle()"}, 0, 0},
      {"menu scene enter", scenes::addr::kMenuSceneEnter, 0, {},
       {"BroadcastSubscribe(0,MenuTitleListener,0,0)", "BroadcastSubscribe(1,JoinRequestListener,0,0)",
        "SharedWordSet(12648430)"}, 0, 1},
      {"menu scene exit", scenes::addr::kMenuSceneExit, 0, {},
       {"BroadcastUnsubscribe(0,MenuTitleListener,0)", "BroadcastUnsubscribe(1,JoinRequestListener,0)",
        "ScreenManagerRequestScene(1)"}, 0, 1},
      {"task 3154 runs", scenes::addr::kGlobalTask3154Update, 0, {{"RegistryIsAlive", 1}}, {"RegistryIsAlive(task3154)"}, 0, 0},
      {"task 3154 exit", scenes::addr::kGlobalTask3154Exit, 0, {}, {"RegistryRequestEnd(task3154)", "SharedWordSet(48879)"}, 0, 1},
      {"task 322C enter", scenes::addr::kGlobalTask322CEnter, 0, {}, {"RegistryAddChild(task322C,name322C)"}, 0, 1},
      {"task 322C done", scenes::addr::kGlobalTask322CUpdate, 0, {}, {"RegistryIsAlive(task322C)"}, 0, 1},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(SceneCallbacksTest, AnImageWithoutTheWordPointersSetsTheSharedWordToZero) {
  // Both pointers are image data; a game image without them leaves them 0, read as a word of 0.
  rex::Store32(base(), top_level::addr::kTextColourPointer, 0);
  rex::Store32(base(), top_level::addr::kSharedWordDefaultPointer, 0);
  // The same two callbacks as in the test before, where they passed 12648430 and 48879. Here both
  // must pass 0, with their other calls unchanged.
  const std::vector<Case> cases = {
      {"menu scene enter", scenes::addr::kMenuSceneEnter, 0, {},
       {"BroadcastSubscribe(0,MenuTitleListener,0,0)", "BroadcastSubscribe(1,JoinRequestListener,0,0)",
        "SharedWordSet(0)"}, 0, 1},
      {"task 3154 exit", scenes::addr::kGlobalTask3154Exit, 0, {}, {"RegistryRequestEnd(task3154)", "SharedWordSet(0)"}, 0, 1},
  };
  for (const Case& c : cases) Run(c);
}

// Screen 22 silences all three listeners: they ask nothing and request nothing. Elsewhere the menu
// title listener goes to screen 2 at once on a null argument, but otherwise only for a ready user.
// The join request listener goes to screen 5 while a request is pending, unless it is already
// there, and from 5 back to 2 once the request is gone.
TEST_F(SceneCallbacksTest, ListenersOnScreens) {
  const std::vector<Case> cases = {
      {"title return on screen 4", scenes::addr::kTitleReturnListener, 0, {},
       {"MachineRestart()", "ScreenManagerRequestScene(0)", "ScreenManagerRequestScreen(2)"}, 0, kAnyResult, {}, 4},
      {"title return ignored on screen 22", scenes::addr::kTitleReturnListener, 0, {}, {}, 0, kAnyResult, {}, 22},
      {"menu title, null argument, no user", scenes::addr::kMenuTitleListener, 0, {}, {"ScreenManagerRequestScreen(2)"}, 0, kAnyResult, {}, 5},
      {"menu title, argument, ready user", scenes::addr::kMenuTitleListener, 0, {{"IsUserReady", 1}},
       {"ActiveUserIndex()", "IsUserReady(0)", "ScreenManagerRequestScreen(2)"}, 0, kAnyResult, {}, 4, 0x100},
      {"menu title, argument, no ready user", scenes::addr::kMenuTitleListener, 0, {}, {"ActiveUserIndex()", "IsUserReady(0)"}, 0, kAnyResult,
       {}, 4, 0x100},
      {"menu title on screen 22", scenes::addr::kMenuTitleListener, 0, {}, {}, 0, kAnyResult, {}, 22},
      {"join request on screen 4", scenes::addr::kJoinRequestListener, 0, {{"JoinRequestPendingFor", 1}},
       {"ActiveUserIndex()", "JoinRequestPendingFor(0)", "ScreenManagerRequestScreen(5)"}, 0, kAnyResult, {}, 4},
      {"join request on screen 5 stays", scenes::addr::kJoinRequestListener, 0, {{"JoinRequestPendingFor", 1}},
       {"ActiveUserIndex()", "JoinRequestPendingFor(0)"}, 0, kAnyResult, {}, 5},
      {"join request gone on screen 5", scenes::addr::kJoinRequestListener, 0, {},
       {"ActiveUserIndex()", "JoinRequestPendingFor(0)", "ScreenManagerRequestScreen(2)"}, 0, kAnyResult, {}, 5},
      {"join request on screen 22", scenes::addr::kJoinRequestListener, 0, {}, {}, 0, kAnyResult, {}, 22},
  };
  for (Case c : cases) {
    ctx.r3 = 0;
    Run(c);
  }
}

// The online scene's exit with the lobby still active owes its clean-up; the backdrop's update
// settles it once the lobby has ended, the next scene enter at the latest.
TEST_F(SceneCallbacksTest, OnlineExitWithAnActiveLobbyOwesTheCleanUp) {
  // The same three calls in the same order, whether the exit, the backdrop's update or the next
  // scene enter makes them.
  const std::vector<std::string> cleanup = {"BroadcastUnsubscribe(0,TitleReturnListener,0)", "RegistryRequestEnd(backdrop)",
                                            "SceneAssetsRelease()"};
  answers_ = {{"OnlineLobbyIsActive", 1}};
  // The exit reports that it is finished although its clean-up is still to come, so the scene
  // change does not wait for the lobby.
  Call(scenes::addr::kOnlineSceneExit);
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"MachineTaskSetSuspended(1)", "OnlineLobbyIsActive()"}));
  FakeAt(shell::addr::kUiTransitionUpdate);
  Call(scenes::addr::kEntrantListBackdropUpdate, {scenes::addr::kEntrantListBackdrop});
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"OnlineLobbyIsActive()"});  // still active: still owed
  // With no answers left OnlineLobbyIsActive reads 0: the lobby has ended, and the next backdrop
  // update may settle the debt.
  answers_.clear();
  Call(scenes::addr::kEntrantListBackdropUpdate, {scenes::addr::kEntrantListBackdrop});
  std::vector<std::string> expected = {"OnlineLobbyIsActive()"};
  expected.insert(expected.end(), cleanup.begin(), cleanup.end());
  EXPECT_EQ(TakeCalls(), expected);
  Call(scenes::addr::kEntrantListBackdropUpdate, {scenes::addr::kEntrantListBackdrop});
  // With nothing owed the update does not even ask about the lobby, so the log is empty and not
  // just free of clean-up calls.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});  // settled once

  // Owed again, settled by the next scene enter, once.
  answers_ = {{"OnlineLobbyIsActive", 1}};
  Call(scenes::addr::kOnlineSceneExit);
  // Drops the exit's own two calls, so that the next log begins with the scene enter.
  TakeCalls();
  // The lobby still answers 1 here. The enter does not ask about it and settles the debt before
  // its own subscriptions; unlike the backdrop's update, it cannot put the clean-up off any
  // further.
  Call(scenes::addr::kMenuSceneEnter);
  std::vector<std::string> calls = TakeCalls();
  // An ASSERT, because the next line takes begin() + 3, which would run past the end of a shorter
  // list.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3), cleanup);
  Call(scenes::addr::kMenuSceneEnter);
  // The first enter makes six calls, the three of the clean-up and its own three: two
  // subscriptions and the shared word.
  EXPECT_EQ(TakeCalls().size(), 3u);  // settled once: only the menu scene's own calls
  // Without a lobby the exit tidies up at once and stops the music.
  answers_.clear();
  Call(scenes::addr::kOnlineSceneExit);
  expected = {"MachineTaskSetSuspended(1)", "OnlineLobbyIsActive()"};
  expected.insert(expected.end(), cleanup.begin(), cleanup.end());
  // The stop comes after the clean-up and belongs to this direct way out only. Neither the exit
  // that owes its clean-up nor the backdrop update that settles it logs a stop.
  expected.push_back("SoundStreamStop(0)");
  EXPECT_EQ(TakeCalls(), expected);
}

}  // namespace
}  // namespace game::scenes
