/*
 * Lets a test run a guest scene or screen function and check what it did: the calls it made, in
 * order, the step word it left and the value it returned. The base SetUp lays the pointer words
 * and the fakes of the launch screens; UseSceneNeighbours and UsePhaseNeighbours add wider sets on
 * request, the second including the first. The named fakes append text to calls_ and take their
 * answers from answers_, so a test adjusts the answers, runs the function and then takes the
 * calls. Work RAM is shared state: SetState writes the very bytes the function reads back through
 * the bridge.
 */
#pragma once
// The fixture of the scene and screen functions: the machine's real work RAM (reached through the
// real bridge), and every neighbour they call a recording fake.

#include <array>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/online/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "screens_test.h"

namespace game::screens::testing {

using Calls = std::vector<std::string>;

constexpr uint32_t kOverlay = top_level::addr::kOverlayObject;
// An arbitrary value that is easy to spot in the call list: a launch that posts it shows up as
// "pending(77,2)".
constexpr uint32_t kPendingTask = 77;

// SetUp alone is enough for the hand-over, ready, restart and launch functions. Tests of the
// scenes, play screens or asset screens must call one of the Use functions before their first Run.
class MachineScreensTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // Points the real bridge at the same block that Ram() computes addresses in; if the two
    // differed, the bytes written by SetState would not be the ones the function reads.
    LayWords(machine::addr::kWorkRamPointerWord, {machine::addr::kWorkRam});
    LayWords(addr::kOverlayPointer, {kOverlay});
    LayWords(shared_store::addr::kPromptPointer, {kPendingTask});
    // The third argument is how many registers, from r3 on, go into the recorded text, and the
    // fourth is the default answer. So "suspend" with 1 records "suspend(0)", "pending" with 2
    // records "pending(77,2)" and "overlay0" without a count records its bare name.
    Neighbour(tl::kMachineTaskSetSuspended, "suspend", 1);
    overlay0_ = &Neighbour(tl::kOverlayPostKind0, "overlay0");
    Neighbour(tl::kOverlayPostKind1, "overlay1");
    Neighbour(tl::kOverlayPostKind3, "overlay3");
    Neighbour(tl::kOverlayPostKind4, "overlay4");
    Neighbour(shell::addr::kCreditsRollStart, "creditsRoll", 1);
    Neighbour(core::addr::kSecondsClockMark, "clockMark", 1);
    Neighbour(machine::addr::kMachineSetRequestLatch, "latch", 1);
    Neighbour(machine::addr::kMachineRestart, "restart");
    Neighbour(shared_store::addr::kPendingValuePost, "pending", 2);
    Neighbour(bridges::addr::kRecordingPresent, "hasState", 0, 1);
    Neighbour(emu_hooks::addr::kModeRestoreSaved, "modeResume");
    // The second argument is a pointer, so the fake records the five bytes behind it instead of
    // the address. Mode 1 with the bytes 0, 3, 0, 0, 0 gives "modeSet(1:0,3,0,0,0)". They are read
    // during the call, while the caller's buffer still holds them.
    FakeAt(emu_hooks::addr::kModeSet).Does([this](PPCContext& c, uint8_t* b) {
      std::string call = "modeSet(" + std::to_string(uint32_t(c.r3)) + ":";
      for (uint32_t i = 0; i < 5; ++i) call += (i ? "," : "") + std::to_string(rex::Load8(b, uint32_t(c.r4) + i));
      calls_.push_back(call + ")");
    });
  }

  // The neighbours of the game scene and the play screens; answers: the assets are loaded, the
  // machine is suspended, nobody presses anything, no join request, both display objects gone.
  void UseSceneNeighbours() {
    // Two steps of indirection: the pointer word leads to the shared word, which holds 0x1234.
    // Arguments are recorded in decimal, so this value would appear as 4660 in a call.
    LayWords(addr::kSceneSharedWordPointer, {addr::kSceneSharedWord});
    LayWords(addr::kSceneSharedWord, {0x1234});
    Neighbour(resources::addr::kEmuEventAddListener, "addListener");
    Neighbour(resources::addr::kEmuEventRemoveListener, "removeListener");
    Neighbour(shell::addr::kBroadcastSubscribe, "subscribe", 1);
    Neighbour(shell::addr::kBroadcastUnsubscribe, "unsubscribe", 1);
    Neighbour(services::addr::kUpdateUserContexts, "userContexts");
    Neighbour(text_draw::addr::kModeAssetsRequest, "assetsRequest");
    Neighbour(text_draw::addr::kModeAssetsPoll, "assetsPoll", 0, 0);
    Neighbour(text_draw::addr::kModeAssetsRelease, "assetsRelease");
    Neighbour(tl::kMachineTaskIsSuspended, "isSuspended", 0, 1);
    add_child_ = &Neighbour(tl::kRegistryAddChild, "addChild");
    Neighbour(tl::kFrameClockFlagC, "frameFlagC", 0, 0);
    Neighbour(resources::addr::kHookScreenFlag, "screenFlag", 0, 1);
    // The answer is a player index, so "nobody" has to be 0xFFFFFFFF, which is -1 when read as
    // signed. A default of 0 would mean that player 0 is pressing.
    Neighbour(input::addr::kInputPlayerPressedA, "pressedA", 0, 0xFFFFFFFF);
    Neighbour(input::addr::kInputPlayerPressing, "pressing", 2, 0xFFFFFFFF);
    Neighbour(services::addr::kJoinRequestPendingFor, "joinPending", 1, 0);
    Neighbour(input::addr::kUiSoundConfirm, "confirm");
    Neighbour(resources::addr::kSpriteSlotResetAll, "spriteReset");
    Neighbour(text_draw::addr::kSpriteKeyGroupsRemoveBoth, "keyGroupsOff");
    Neighbour(graphics::addr::kSharedWordSet, "sharedWord", 1);
    Neighbour(services::addr::kActiveUserIndex, "activeUser", 0, 2);
    Neighbour(services::addr::kIsUserReady, "userReady", 1, 1);
    Neighbour(bridges::addr::kStateRecordC17CReset, "stateReset");
    Neighbour(hud::addr::kRecordsWriteProfileRankings, "rankings");
    Neighbour(graphics::addr::kGlEnterSuspendMode, "glEnter");
    Neighbour(graphics::addr::kGlLeaveSuspendMode, "glLeave");
    Neighbour(core::addr::kSecondsClockUpdate, "clockUpdate");
    Neighbour(bridges::addr::kEmuCopyBlockByMode, "copyBlock");
    Neighbour(machine::addr::kDeviceMemoryPublishIfDirty, "publish");
    Neighbour(bridges::addr::kEmuReadMode501460, "readMode", 0, 2);
    Neighbour(shared_store::addr::kLoadFixedEntrySet, "entrySet", 1);
    Neighbour(online::addr::kMusicPlayTrack, "music", 2);
    Neighbour(tl::kGlobalTask30E0Alive, "aAlive", 0, 0);
    Neighbour(tl::kGlobalTask30E0Stop, "aEnd");
    Neighbour(tl::kGlobalTask3088Alive, "bAlive", 0, 0);
    Neighbour(tl::kGlobalTask3088Stop, "bEnd");
    Neighbour(bridges::addr::kEmuSetFlag82502534, "startedFlag", 1);
    Neighbour(sound::addr::kSoundStreamStop, "streamStop", 1);
    Neighbour(shared_store::addr::kPendingFlagSet, "pendingFlag", 2);
    Neighbour(sound::addr::kSoundParamApplyAll, "soundApply");
    status_record_ = Alloc(16);
    // Answers with the guest address of a real 16-byte record instead of a value from answers_, so
    // a test can set the record's contents through status_record_ before the run and read them
    // afterwards.
    FakeAt(sound::addr::kStatusRecordForIndex).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("statusRecord(" + std::to_string(uint32_t(c.r3)) + ")");
      c.r3 = status_record_;
    });
  }

  // A neighbour recorded with its first argument, "name(r3)", answering answers_["name(r3)"] (0
  // unless the test says otherwise): per-key answers for the asset groups' members.
  void KeyedNeighbour(uint32_t at, const std::string& name) {
    // The argument is part of the key: Answer("setPoll(3)", 1) makes member 3 report 1 while the
    // other members still report 0. The name is captured by value because the fake outlives this
    // call.
    FakeAt(at).Does([this, name](PPCContext& c, uint8_t*) {
      const std::string call = name + "(" + std::to_string(uint32_t(c.r3)) + ")";
      calls_.push_back(call);
      auto a = answers_.find(call);
      c.r3 = a == answers_.end() ? 0 : a->second;
    });
  }
  // The phase-watch scene's and the asset screens' neighbours besides the scene neighbours.
  void UsePhaseNeighbours() {
    UseSceneNeighbours();
    // A minimal guest object: its first word points to the vtable, and the event handler is the
    // second entry, at offset 4. The first entry stays 0, so only the handler can be called
    // through it.
    LayWords(addr::kPhaseSceneListener, {addr::kPhaseSceneListenerVtable});
    LayWords(addr::kPhaseSceneListenerVtable, {0, addr::kPhaseSceneEventHandler});
    KeyedNeighbour(text_draw::addr::kAssetSetRequest, "setReq");
    KeyedNeighbour(text_draw::addr::kAssetSetPoll, "setPoll");
    KeyedNeighbour(text_draw::addr::kAssetSetRelease, "setRel");
    KeyedNeighbour(assets::addr::kAssetCatalogRequest, "catReq");
    KeyedNeighbour(assets::addr::kAssetCatalogPoll, "catPoll");
    KeyedNeighbour(assets::addr::kAssetCatalogRelease, "catRel");
    Neighbour(hud::addr::kOptionsSettingIsZero, "optionZero", 0, 1);
    Neighbour(emu_hooks::addr::kModeBeforePhase19, "before19", 0, 0);
    Neighbour(emu_hooks::addr::kModeObjectGone, "objectGone", 0, 1);
    Neighbour(emu_hooks::addr::kGetMode, "getMode", 0, 0);
    Neighbour(emu_hooks::addr::kModeFlagC, "modeFlagC", 0, 0);
    Neighbour(emu_hooks::addr::kModeEnterSix, "modeSix");
    Neighbour(emu_hooks::addr::kModeConditionalUpdate, "modeCond", 1);
    Neighbour(core::addr::kPlayTimerSetCategory, "timerCategory", 2);
    Neighbour(core::addr::kPlayTimerSetFlag, "timerFlag", 2);
    Neighbour(core::addr::kPlayTimerEnd, "timerEnd", 1);
    Neighbour(bridges::addr::kBridgeIsByte5010D8Set, "flag5010D8", 0, 1);
    Neighbour(bridges::addr::kEmuReadMode501a98, "course", 0, 0);
    Neighbour(tl::kOverlayPostKind2, "overlay2");
    Neighbour(tl::kOverlayPostKind6, "overlay6");
    Neighbour(tl::kOverlayPostKind8, "overlay8");
    // Written out because the argument of interest is r4, which a one-argument Neighbour would not
    // record. It is printed as signed, so 0xFFFFFFFF reads "overlay5(-1)".
    FakeAt(tl::kOverlayPostKind5).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("overlay5(" + std::to_string(int32_t(c.r4)) + ")");
    });
    Neighbour(hud::addr::kGlobalTask1B4CStart, "hudStart", 1);
    Neighbour(hud::addr::kGlobalTask1B4CEnd, "hudEnd");
    Neighbour(sound::addr::kSoundParamStartAll, "soundStart");
    Neighbour(sound::addr::kSoundParamResetAll, "soundReset");
    Neighbour(bridges::addr::kPauseControllerStart, "pauseStart");
    Neighbour(bridges::addr::kPauseControllerStop, "pauseStop");
    Neighbour(input::addr::kPlayerVibrationStop, "vibStop", 2);
    pad_float_ = &Neighbour(input::addr::kPlayerPadSetFloat, "padFloat", 2);
  }

  // Turns an emulated address into its guest address; 0x5010A4 becomes kWorkRam + 0x10A4. The
  // address must be 0x500000 or higher, since the unsigned subtraction would wrap below that.
  uint32_t Ram(uint32_t emulated) { return machine::addr::kWorkRam + (emulated - 0x500000); }
  // Writes single bytes, so the other three bytes of the word at 0x5010A4 keep what they held. The
  // sub-state is that word's low byte in little-endian order.
  void SetState(uint8_t state, uint8_t sub) {
    rex::Store8(base(), Ram(0x5010A0), state);
    rex::Store8(base(), Ram(0x5010A4), sub);
  }
  // Returns the word at 0x5010A4 in memory order, without a byte swap, so a test sees the
  // machine's own order: command 15 reads {15, 0, 0, 0}.
  std::array<uint8_t, 4> CommandBytes() {
    std::array<uint8_t, 4> bytes;
    rex::CopyFromGuest(base(), Ram(0x5010A4), bytes.data(), 4);
    return bytes;
  }
  uint32_t Run(uint32_t function) {
    Call(function);
    return uint32_t(Result());
  }

  // Kept for tests that look at a fake's raw registers, such as overlay0_->calls().at(0).r3.
  // add_child_ and status_record_ stay empty until UseSceneNeighbours has run, and pad_float_
  // until UsePhaseNeighbours has.
  rex::testing::Fake* overlay0_ = nullptr;
  rex::testing::Fake* add_child_ = nullptr;
  uint32_t status_record_ = 0;
  rex::testing::Fake* pad_float_ = nullptr;
};

// One call of a scene or screen function.
struct Row {
  const char* name;
  int32_t step;                             // the step word before
  uint8_t state, sub;                       // emulated 0x5010A0 and 0x5010A4
  // Laid over the defaults for this row only; a neighbour that is not named here keeps its default
  // answer.
  std::map<std::string, uint32_t> answers;  // neighbours' answers for this row
  // The complete list in order: an extra, missing or swapped call fails the row.
  Calls calls;
  int32_t step_after;
  uint32_t result;
};

class SceneFunctionsTest : public MachineScreensTest {
 protected:
  void SetUp() override {
    MachineScreensTest::SetUp();
    UseSceneNeighbours();
  }
  // Runs the rows in order on one fixture. The step word, the state bytes and the answers are set
  // afresh for each row, but other manager fields and guest memory carry over, so a row can depend
  // on what an earlier one left there.
  void RunRows(uint32_t function, uint32_t step_field, const std::vector<Row>& rows) {
    // Copied on entry, so answers the test set before calling RunRows count as defaults too.
    const std::map<std::string, uint32_t> defaults = answers_;
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      answers_ = defaults;
      for (const auto& [k, v] : r.answers) answers_[k] = v;
      SetField(step_field, r.step);
      SetState(r.state, r.sub);
      EXPECT_EQ(Run(function), r.result);
      // Taking the calls also empties the list, so the next row starts with none.
      EXPECT_EQ(TakeCalls(), r.calls);
      EXPECT_EQ(Field(step_field), r.step_after);
    }
  }
  // The listener's own byte in guest memory, which shows whether an event reached it without going
  // through the call list.
  uint8_t EventSeen() { return rex::Load8(base(), addr::kGameSceneListener + scene_listener::kEventSeen); }
};

}  // namespace game::screens::testing
