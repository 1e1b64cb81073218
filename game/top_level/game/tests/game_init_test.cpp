/*
 * Runs the game's init and teardown routines with the routines they call replaced by fakes, and
 * checks which ran and in what order. SetUp gives each fake a label, the fakes append their labels
 * to the shared events_ list, and a test compares that list with the expected one. Teardown is
 * called repeatedly, as a frame loop would: it answers 1 while objects are still ending and 0 once
 * the shutdown has run. A test that looks at one call at a time must therefore empty events_
 * between calls.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "game/top_level/registry_layout.h"
#include "game_fixture.h"
#include "guest/containers.h"

namespace game::top_level {
namespace {

using Events = std::vector<std::string>;

// The expected lists compare the labels given here, not the address constants, so a label and the
// lists that name it must change together. Some labels differ from their constant:
// kSceneLightingInit is recorded as "GlobalBlockA4B8Init".
class GameInitTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // One address serves many call sites, so "empty" appears five times in the init list and nine
    // times in the shutdown list. Dropping or adding one such call fails the comparison.
    Record(assets::addr::kEmptyDebugMessage, "empty");
    // Initialisation.
    Record(text_draw::addr::kShaderProgramsReset, "DataComponentsReset");
    Record(text_draw::addr::kShaderProgramsLoad, "GpuProgramsLoad");
    Record(input::addr::kInputSystemInit, "InputSystemInit");
    Record(addr::kSharedReturnOne, "return1", 1);
    Record(graphics::addr::kTextureCacheInit, "TextureCacheCreate");
    Record(models::addr::kModelSetLoad, "ModelSetLoad");
    Record(sound::addr::kSoundLayerInit, "SoundLayerInit");
    Record(shell::addr::kApplyVolumeOptions, "ApplyVolumeOptions");
    // The pointer is kept because InitRunsItsStepsInOrderAndClearsSwitchE reads the argument of
    // this call. It has to stay valid while the later Record calls add more fakes.
    resource_init_ = &Record(resources::addr::kResourceManagerAudioInit, "ResourceManagerInit");
    Record(addr::kGameAssetsInit, "GameAssetsInit");
    Record(machine::addr::kSettingsInit, "SettingsInit");
    Record(models::addr::kCameraCreate, "CameraCreate");
    Record(shared_store::addr::kSceneLightingInit, "GlobalBlockA4B8Init");
    Record(shared_store::addr::kStubChannelSetRegister, "GlobalTaskA3DCStart");
    Record(assets::addr::kIdObjectSystemStart, "IdObjectSystemStart");
    Record(screens::addr::kScreenManagerInit, "ScreenManagerInit");
    Record(addr::kStartupSequenceReset, "StartupSequenceReset");
    Record(addr::kOverlayRegister, "OverlayRegister");
    Record(text_draw::addr::kFrameStageListInit, "DisplayObjectCreate");
    // Teardown.
    Record(addr::kRegistryEndAll, "RegistryEndAll");
    Record(addr::kRegistryUpdateAll, "RegistryUpdateAll");
    any_ending_ = &Record(addr::kRegistryAnyEnding, "RegistryAnyEnding");
    Record(shared_store::addr::kStubChannelSetRequestEnd, "GlobalTaskA3DCEnd");
    Record(addr::kRegistryClearList, "RegistryClearList");
    Record(assets::addr::kIdObjectSystemStop, "IdObjectSystemStop");
    Record(models::addr::kCameraDestroy, "CameraDestroy");
    Record(text_draw::addr::kFrameStageListShutdown, "DisplayObjectDestroy");
    Record(text_draw::addr::kDrawQueueClearAtExit, "DrawQueueClearAtExit");
    Record(addr::kOverlayRequestEnd, "OverlayRequestEnd");
    Record(addr::kGameAssetsShutdown, "GameAssetsShutdown");
    Record(resources::addr::kResourceManagerShutdown, "ResourceManagerShutdown");
    Record(sound::addr::kSoundLayerShutdown, "SoundLayerShutdown");
    Record(models::addr::kModelSetFree, "ModelSetFree");
    Record(graphics::addr::kTextureCacheShutdown, "TextureCacheDestroy");
    Record(input::addr::kInputShutdownPads, "InputShutdownPads");
  }

  // AnyEnding answers the next of these results, then 0.
  void EndingAnswers(std::vector<uint64_t> answers) {
    // The handler outlives this function, so it owns the answers and its own index; mutable lets
    // the index advance from call to call. It adds the label itself, which keeps each pass equal
    // to kPasses.
    any_ending_->Does([this, answers, i = size_t(0)](PPCContext& c, uint8_t*) mutable {
      events_.push_back("RegistryAnyEnding");
      c.r3 = i < answers.size() ? answers[i++] : 0;
    });
  }

  // 1 means the teardown wants another call, 0 means it has completed.
  uint32_t Teardown() {
    Call(addr::kGameTeardown);
    return uint32_t(Result());
  }

  // What follows the last registry pass, in order, and only in the call that returns 0.
  static Events ShutdownSteps() {
    return {"GlobalTaskA3DCEnd", "RegistryClearList", "empty", "IdObjectSystemStop", "empty", "CameraDestroy",
            "DisplayObjectDestroy", "DrawQueueClearAtExit", "OverlayRequestEnd", "GameAssetsShutdown",
            "ResourceManagerShutdown", "SoundLayerShutdown", "ModelSetFree", "empty", "empty", "empty", "empty",
            "TextureCacheDestroy", "InputShutdownPads", "empty", "empty", "empty"};
  }
  // Takes its first list by value, so the constant kPasses is copied and not changed.
  static Events Join(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // The registry pass that every teardown call begins with, including the one that completes.
  const Events kPasses = {"RegistryEndAll", "RegistryUpdateAll", "RegistryAnyEnding"};

  rex::testing::Fake* resource_init_ = nullptr;
  rex::testing::Fake* any_ending_ = nullptr;
};

TEST_F(GameInitTest, InitRunsItsStepsInOrderAndClearsSwitchE) {
  // Starts from 1 so that the check for 0 below proves init cleared the switch.
  rex::Store8(base(), addr::kGameContext + game_context::kSwitchE, 1);
  Call(addr::kGameInit);
  EXPECT_EQ(events_, (Events{"DataComponentsReset", "GpuProgramsLoad", "InputSystemInit", "return1",
                             "TextureCacheCreate", "empty", "empty", "empty", "empty", "ModelSetLoad",
                             "SoundLayerInit", "ApplyVolumeOptions", "ResourceManagerInit", "GameAssetsInit",
                             "SettingsInit", "CameraCreate", "GlobalBlockA4B8Init", "GlobalTaskA3DCStart",
                             "IdObjectSystemStart", "ScreenManagerInit", "empty", "StartupSequenceReset",
                             "OverlayRegister", "DisplayObjectCreate"}));
  // An ASSERT, not an EXPECT: with no recorded call, calls()[0] on the next line would read past
  // an empty list.
  ASSERT_EQ(resource_init_->count(), 1u);
  EXPECT_EQ(resource_init_->calls()[0].r3, 0u);  // the resource manager's start-up argument
  EXPECT_EQ(rex::Load8(base(), addr::kGameContext + game_context::kSwitchE), 0);
  EXPECT_EQ(Result(), 0u);
}

TEST_F(GameInitTest, TeardownWaitsWhileAnObjectIsEndingThenShutsDownOnce) {
  // Only the low byte of the answer counts: 0x100 means nothing is ending.
  EndingAnswers({1, 0x101, 0x100});
  EXPECT_EQ(Teardown(), 1u);
  EXPECT_EQ(events_, kPasses);
  events_.clear();
  EXPECT_EQ(Teardown(), 1u);
  EXPECT_EQ(events_, kPasses);
  events_.clear();
  EXPECT_EQ(Teardown(), 0u);
  EXPECT_EQ(events_, Join(kPasses, ShutdownSteps()));
}

TEST_F(GameInitTest, TeardownWithNothingEndingCompletesInItsFirstCall) {
  EXPECT_EQ(Teardown(), 0u);
  EXPECT_EQ(events_, Join(kPasses, ShutdownSteps()));
}

// An object that never finishes ending: after the bound the teardown names it and completes, and the
// next exit waits afresh.
TEST_F(GameInitTest, TeardownThatNeverCompletesGivesUpAfterItsBoundNamingTheObject) {
  // Lays a registry manager with a real guest list, because the teardown reads names and life
  // states from it when it gives up.
  const uint32_t manager = Alloc(registry_manager::kSize);
  guest::GuestList list(ctx, base(), manager + registry_manager::kList, registry_manager::kNodeSize);
  list.Construct();
  auto add = [&](const char* name, int32_t life) {
    const uint32_t object = Alloc(registry_object::kSize);
    rex::Store32(base(), object + registry_object::kLifeState, uint32_t(life));
    LayString(object + registry_object::kName, name);
    rex::Store32(base(), list.PushBack() + registry_manager::kNodeObject, object);
  };
  add("stuck task", kLifeEnding);
  // Still in the list but not ending, so the log must not name it.
  add("running task", kLifeRunning);
  add("slow task", kLifeEnding);
  // The walk over the list has to pass over a null object without reading a name from it.
  rex::Store32(base(), list.PushBack() + registry_manager::kNodeObject, 0);  // a destroyed object's node
  rex::Store32(base(), addr::kRegistryManagerPointer, manager);
  // Answers 1 for good and records no event, so events_ holds no "RegistryAnyEnding" in this test.
  any_ending_->Returns(1).Does([](PPCContext& c, uint8_t*) { c.r3 = 1; });

  // Only calls that answer 1 are counted: 599 wait and the 600th completes. The cap of 10000 ends
  // the loop if the bound is ever lost.
  uint32_t calls = 0;
  while (Teardown() == 1 && calls < 10000) ++calls;
  EXPECT_EQ(calls, 599u);
  EXPECT_TRUE(Logged("GameTeardown: \"stuck task\" is still ending after 600 frames; the teardown goes on without it"));
  EXPECT_TRUE(Logged("GameTeardown: \"slow task\" is still ending after 600 frames; the teardown goes on without it"));
  for (const std::string& text : LogTexts()) EXPECT_EQ(text.find("running task"), std::string::npos) << text;
  // Counted over all 600 calls, so the shutdown neither ran early during the wait nor ran twice.
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "InputShutdownPads"), 1);

  // Drops the two give-up messages, so the emptiness check sees only what the next call logs.
  ClearLog();
  EXPECT_EQ(Teardown(), 1u);  // the count starts again
  EXPECT_TRUE(LogTexts().empty());
}

}  // namespace
}  // namespace game::top_level
