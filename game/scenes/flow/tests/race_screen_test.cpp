// The race screen frame by frame: the enter's seven steps over their waits (each frame's calls,
// state word and result), the update's link exchange and end conditions, and the exit that waits
// for the lobby before it tears down. The watcher, the ready listener, the bank visit and the link
// exchange are the real ones; every other neighbour is a logging fake.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/bridges/addresses.h"
#include "game/scenes/race_link_layout.h"
#include "scenes_test.h"

namespace game::scenes {
namespace {

class RaceScreenTest : public testing::ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    FakeRaceScreenNeighbours();
  }
  uint32_t Entrant(uint32_t i) { return scenes::addr::kEntrantTable + entrant_table::kRecords + entrant_record::kSize * i; }
  void Entrants(uint32_t count, std::initializer_list<std::pair<uint8_t, uint8_t>> ready_absent = {}) {
    rex::Store32(base(), scenes::addr::kEntrantTable + entrant_table::kCount, count);
    uint32_t i = 0;
    for (auto [ready, absent] : ready_absent) {
      rex::Store8(base(), Entrant(i) + entrant_record::kReady, ready);
      rex::Store8(base(), Entrant(i) + entrant_record::kAbsent, absent);
      ++i;
    }
  }
  uint8_t* Ram(uint32_t emulated) { return rex::HostPtr(base(), mc::kWorkRam + (emulated - 0x500000)); }
  uint8_t Changed() { return rex::Load8(base(), scenes::addr::kRaceStateWatch + race_watch::kChanged); }

  struct Frame {
    const char* label;
    std::map<std::string, int64_t> answers;  // changes to the answers before the frame
    std::vector<std::string> calls;
    int32_t state_after;
    uint32_t result;
  };
  void Play(uint32_t function, const std::vector<Frame>& frames) {
    for (const Frame& f : frames) {
      SCOPED_TRACE(f.label);
      for (const auto& [k, v] : f.answers) answers_[k] = v;
      calls_.clear();
      Call(function);
      EXPECT_EQ(TakeCalls(), f.calls);
      EXPECT_EQ(ManagerField(screens::manager::kScreenStep), f.state_after);
      EXPECT_EQ(uint32_t(Result()), f.result);
    }
  }
};

const std::vector<std::string> kSubscriptions = {
    "BroadcastSubscribe(7,LinkPacketListener,0,0)",      "BroadcastSubscribe(8,LinkPacketListener,0,0)",
    "BroadcastSubscribe(5,EntrantReadyListener,0,0)",    "BroadcastSubscribe(9,RaceResultListener,0,0)",
    "BroadcastSubscribe(10,EntrantAbsentListener,0,0)"};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(RaceScreenTest, EnterStepsFrameByFrameOverTheirWaits) {
  // Three entrants: 0 ready, 1 still to report, 2 absent (it left during the set-up).
  Entrants(3, {{1, 0}, {0, 0}, {0, 1}});
  Ram(link_config::kLocalSlot)[0] = 3;
  rex::Store8(base(), scenes::addr::kRaceStateWatch + race_watch::kChanged, 1);
  rex::Store32(base(), scenes::addr::kRaceFrameCounter, 99);
  rex::Store8(base(), scenes::addr::kRaceContinueFlag, 1);
  SetManager(screens::manager::kScreenStep, 0);
  // The bank visit and the slot blocks' copy are real: the bank shows the blocks afterwards.
  Ram(link_config::kBlocks)[0] = 0x11;
  const std::vector<std::string> step7 = {"OverlayPostKind0(overlay)", "PendingValuePost(component,2)", "SoundParamStartAll()",
                                          "EmuReadMode501a98()", "MusicPlayTrack(8,0)", "LinkSlotApply(3)"};
  Play(scenes::addr::kRaceScreenEnter,
       {{"step 0: watcher, listeners, bank, machine resumed", {},
         Join({{"EmuEventAddListener(watch)"}, kSubscriptions, {"BankedRamReset()", "MachineTaskSetSuspended(0)"}}), 1, 0},
        {"step 1 waits for the program to suspend the machine", {}, {"MachineTaskIsSuspended()"}, 1, 0},
        {"step 1 -> 2 -> 3: assets, music, the mode's block, the entry set; still loading",
         {{"MachineTaskIsSuspended", 1}, {"EmuReadMode501a98", 2}, {"ModeBeforePhase19", 1}, {"ModeAssetsPoll", 1},
          {"EmuReadMode501460", 1}},
         {"MachineTaskIsSuspended()", "ModeAssetsRequest()", "EmuReadMode501a98()", "MusicPlayTrack(8,1)",
          "ModeBeforePhase19()", "EmuCopyBlockByMode()", "DeviceMemoryPublishIfDirty()", "EmuReadMode501460()",
          "LoadFixedEntrySet(1)", "ModeAssetsPoll()"},
         3, 0},
        {"step 3 waits for the assets", {}, {"ModeAssetsPoll()"}, 3, 0},
        {"step 3 -> 4: the machine runs up to phase 19", {{"ModeAssetsPoll", 0}},
         {"ModeAssetsPoll()", "MachineTaskSetSuspended(0)", "ModeBeforePhase19()"}, 4, 0},
        {"step 4 waits", {}, {"ModeBeforePhase19()"}, 4, 0},
        {"step 4 -> 5: suspended, waiting for the mode object", {{"ModeBeforePhase19", 0}},
         {"ModeBeforePhase19()", "MachineTaskSetSuspended(1)", "ModeObjectGone()"}, 5, 0},
        {"step 5 waits", {}, {"ModeObjectGone()"}, 5, 0},
        {"step 5: the backdrop ends, the countdown is armed with the local slot", {{"ModeObjectGone", 1}},
         {"ModeObjectGone()", "RegistryRequestEnd(backdrop)", "OnlineLobbyArmCountdown(03000000)"}, 6, 0},
        {"step 6: entrant 1 is still a member and not ready", {{"OnlineLobbyMemberQuery(1)", 1}},
         {"OnlineLobbyMemberQuery(1)"}, 6, 0}});
  // Entrant 1 reports ready through the real listener; entrant 2 has left (answers 0).
  const uint32_t argument = Alloc(4);
  rex::Store8(base(), argument, 2);
  Call(scenes::addr::kEntrantReadyListener, {0, argument});
  Play(scenes::addr::kRaceScreenEnter,
       {{"step 6: everyone ready or gone; the countdown runs", {{"OnlineLobbyCountdownStep", 1}},
         {"OnlineLobbyMemberQuery(2)", "OnlineLobbyCountdownStep()"}, 6, 0},
        {"step 6: the countdown still runs", {}, {"OnlineLobbyMemberQuery(2)", "OnlineLobbyCountdownStep()"}, 6, 0},
        {"step 6 -> 7: the countdown ran out", {{"OnlineLobbyCountdownStep", 0}},
         {"OnlineLobbyMemberQuery(2)", "OnlineLobbyCountdownStep()", "OnlineLobbySetByte3679(0)",
          "MachineTaskSetSuspended(0)"},
         7, 0},
        {"step 7: posts, plays and applies the absent slot", {}, step7, 7, 1},
        {"step 7 again: the state stays", {}, step7, 7, 1}});
  EXPECT_EQ(Changed(), 0);
  EXPECT_EQ(rex::Load32(base(), scenes::addr::kRaceFrameCounter), 0u);
  EXPECT_EQ(rex::Load8(base(), scenes::addr::kRaceContinueFlag), 0);
  // The slot blocks entered the bank as the records of machines 1 to 8.
  EXPECT_EQ(rex::Load8(base(), mc::kBankedRam + link_record::kRecords + link_record::kSize), 0x11);
}

TEST_F(RaceScreenTest, EnterEdgeCases) {
  // Any state above 7 (or negative as an unsigned word) starts at step 0.
  for (int32_t state : {8, 100, -1}) {
    SCOPED_TRACE(state);
    SetManager(screens::manager::kScreenStep, state);
    calls_.clear();
    Call(scenes::addr::kRaceScreenEnter);
    EXPECT_EQ(TakeCalls().front(), "EmuEventAddListener(watch)");
    EXPECT_EQ(ManagerField(screens::manager::kScreenStep), 1);
  }
  // The race music by the course code, at step 2 (0 and 3 take the default).
  for (auto [code, track] : std::vector<std::pair<int, int>>{{1, 3}, {2, 8}, {0, 6}, {3, 6}}) {
    answers_ = {{"MachineTaskIsSuspended", 1}, {"ModeAssetsPoll", 1}, {"EmuReadMode501a98", code}};
    SetManager(screens::manager::kScreenStep, 1);
    calls_.clear();
    Call(scenes::addr::kRaceScreenEnter);
    const auto calls = TakeCalls();
    EXPECT_EQ(calls[3], "MusicPlayTrack(" + std::to_string(track) + ",1)") << code;
    EXPECT_EQ(calls[4], "ModeBeforePhase19()");
    EXPECT_EQ(calls[5], "EmuReadMode501460()");  // no block copy outside the phases before 19
  }
  // Step 6 with an empty table only waits for the countdown; step 7 with nobody absent only posts
  // and plays. An emulated count of 200 queries no further than the eight records.
  answers_ = {{"OnlineLobbyCountdownStep", 1}};
  SetManager(screens::manager::kScreenStep, 6);
  Entrants(0);
  Play(scenes::addr::kRaceScreenEnter, {{"empty table", {}, {"OnlineLobbyCountdownStep()"}, 6, 0}});
  SetManager(screens::manager::kScreenStep, 6);
  Entrants(200, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 1}});
  answers_ = {{"OnlineLobbyMemberQuery(7)", 1}};
  Play(scenes::addr::kRaceScreenEnter, {{"count bounded by the table", {}, {"OnlineLobbyMemberQuery(7)"}, 6, 0}});
  SetManager(screens::manager::kScreenStep, 7);
  Entrants(2, {{1, 0}, {1, 0}});
  answers_ = {};
  Play(scenes::addr::kRaceScreenEnter,
       {{"nobody absent", {},
         {"OverlayPostKind0(overlay)", "PendingValuePost(component,2)", "SoundParamStartAll()", "EmuReadMode501a98()",
          "MusicPlayTrack(6,0)"},
         7, 1}});
}

TEST_F(RaceScreenTest, UpdateExchangesLinkDataAndFinishesOnTheWatcherOrWithoutTheLobby) {
  // A race of two machines, this one in slot 1: the real exchange packs record 0 every frame.
  Ram(link_config::kMachineCount)[0] = 2;
  Ram(link_config::kLocalSlot)[0] = 1;
  rex::Store32(base(), scenes::addr::kRaceFrameCounter, 0);
  rex::Store8(base(), scenes::addr::kRaceStateWatch + race_watch::kChanged, 0);
  SetManager(screens::manager::kScreenStep, 7);
  std::vector<std::string> posts_and_sends;
  answers_ = {{"OnlineLobbyIsActive", 1}};
  for (int frame = 0; frame < 9; ++frame) {
    calls_.clear();
    Call(scenes::addr::kRaceScreenUpdate);
    EXPECT_EQ(Result(), 0u) << frame;
    for (const std::string& c : TakeCalls()) {
      if (c.rfind("OnlineLobbyPostLinkPacket", 0) == 0 || c.rfind("OnlineLobbySendLinkMessage", 0) == 0) {
        posts_and_sends.push_back(std::to_string(frame) + ":" + c.substr(0, c.find('(')));
      }
    }
  }
  // The counter moves on after the exchange: the first frame posts and sends.
  EXPECT_EQ(posts_and_sends, (std::vector<std::string>{"0:OnlineLobbyPostLinkPacket", "0:OnlineLobbySendLinkMessage",
                                                       "4:OnlineLobbyPostLinkPacket", "8:OnlineLobbyPostLinkPacket"}));
  EXPECT_EQ(rex::Load32(base(), scenes::addr::kRaceFrameCounter), 9u);

  const std::vector<std::string> head = {"SoundParamApplyAll()", "OnlineLobbyIsActive()"};
  rex::Store32(base(), scenes::addr::kRaceFrameCounter, 1);  // no packet in these frames
  Play(scenes::addr::kRaceScreenUpdate,
       {{"racing", {}, Join({head, {"OnlineLobbyHasWord780()"}}), 7, 0},
        {"a notice pauses the machine, the sprites, the sounds and the pad", {{"OnlineLobbyHasWord780", 1}},
         Join({head,
               {"OnlineLobbyHasWord780()", "MachineTaskSetPaused(1)", "SpriteSlotsVcall15Range(1)",
                "SoundCategorySetPaused(2,1)", "SoundCategorySetPaused(3,1)", "PlayerVibration(0,-1)",
                "PlayerPadSetFloat(0,0.000000)"}}),
         7, 0},
        {"the lobby is gone: finished at once", {{"OnlineLobbyIsActive", 0}}, head, 7, 1}});
  // The watcher through its laid table: equal classes change nothing, 30 after 20 ends the race.
  const uint32_t event = Alloc(4);
  const uint32_t on_event = rex::Load32(base(), rex::Load32(base(), scenes::addr::kRaceStateWatch) + 4);
  answers_ = {{"OnlineLobbyIsActive", 1}};
  for (auto [first, second, result] : std::vector<std::tuple<uint8_t, uint8_t, uint32_t>>{{17, 18, 0}, {20, 29, 0}, {30, 20, 1}}) {
    rex::Store8(base(), event, first);
    rex::Store8(base(), event + 1, second);
    Call(on_event, {scenes::addr::kRaceStateWatch, event});
    rex::Store32(base(), scenes::addr::kRaceFrameCounter, 1);
    Play(scenes::addr::kRaceScreenUpdate, {{"after an event", {}, Join({head, {"OnlineLobbyHasWord780()"}}), 7, result}});
  }
}

TEST_F(RaceScreenTest, ExitWaitsForTheLobbyThenTearsDown) {
  SetManager(screens::manager::kScreenStep, 7);
  const std::vector<std::string> teardown = Join(
      {{"MachineTaskSetSuspended(1)", "OnlineLobbyIsActive()", "OnlineLobbyCanLeaveRace()", "EmuEventRemoveListener(watch)",
        "BroadcastUnsubscribe(7,LinkPacketListener,0)", "BroadcastUnsubscribe(8,LinkPacketListener,0)",
        "BroadcastUnsubscribe(5,EntrantReadyListener,0)", "BroadcastUnsubscribe(9,RaceResultListener,0)",
        "BroadcastUnsubscribe(10,EntrantAbsentListener,0)", "PendingValuePost(component,0)", "SpriteSlotResetAll()",
        "ListOwnerCompactBoth()", "ModeAssetsRelease()", "SoundParamResetAll()", "ModeEnterSix()",
        "PlayerVibration(0,-1)", "PlayerPadSetFloat(0,0.000000)", "PlayerPadHookCall(0,0)", "ActiveUserIndex()",
        "IsUserReady(1)"}});
  const std::vector<std::string> wait = {"MachineTaskSetSuspended(1)", "OnlineLobbyIsActive()", "OnlineLobbyCanLeaveRace()",
                                         "OverlayPostKind2(overlay)"};
  Play(scenes::addr::kRaceScreenExit,
       {{"the lobby holds the race", {{"OnlineLobbyIsActive", 1}, {"ActiveUserIndex", 1}, {"IsUserReady", 1}}, wait, 7, 0},
        {"still held: overlay kind 2 again", {}, wait, 7, 0},
        {"free to leave; the user is still there", {{"OnlineLobbyCanLeaveRace", 1}},
         Join({teardown, {"OverlayPostKind0(overlay)"}}), 7, 1}});
  // Without a lobby the leave test is not asked; a lost user restarts the machine to the title.
  std::vector<std::string> lost = teardown;
  lost.erase(lost.begin() + 2);
  lost.insert(lost.end(), {"MachineRestart()", "ScreenManagerRequestScene(0)", "ScreenManagerRequestScreen(2)",
                           "OverlayPostKind0(overlay)"});
  Play(scenes::addr::kRaceScreenExit, {{"no lobby, user lost", {{"OnlineLobbyIsActive", 0}, {"IsUserReady", 0}}, lost, 7, 1}});
}

}  // namespace
}  // namespace game::scenes
