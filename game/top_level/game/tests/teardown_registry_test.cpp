// The teardown and the frame over the real registry: an object whose end steps take several frames.
#include <map>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/input/addresses.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::top_level {
namespace {

class TeardownRegistryTest : public testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    for (uint32_t a : {assets::addr::kEmptyDebugMessage, shared_store::addr::kStubChannelSetRequestEnd,
                       assets::addr::kIdObjectSystemStop, models::addr::kCameraDestroy,
                       text_draw::addr::kFrameStageListShutdown, text_draw::addr::kDrawQueueClearAtExit,
                       addr::kOverlayRequestEnd,
                       addr::kGameAssetsShutdown, resources::addr::kResourceManagerShutdown,
                       sound::addr::kSoundLayerShutdown, models::addr::kModelSetFree,
                       graphics::addr::kTextureCacheShutdown, addr::kFrameClockCounter,
                       addr::kFrameClockResetFrameTimers, addr::kFrameClockSampleStartTimer,
                       addr::kFrameClockBeginLogic, addr::kFrameClockResetPeaks, input::addr::kInputUpdateAll,
                       resources::addr::kResourceManagerUpdate, addr::kFrameClockFlagB,
                       screens::addr::kScreenManagerUpdate, sound::addr::kSoundLayerUpdate,
                       addr::kFrameClockSampleUpdateTimer, addr::kFrameClockStartDrawTimer,
                       models::addr::kModelSetFrame, text_draw::addr::kDrawQueueClearAll, models::addr::kCameraFrame,
                       text_draw::addr::kFrameStageListRun, addr::kFrameClockPresent,
                       shell::addr::kSetUpdateCallback}) {
      FakeAt(a);
    }
    shutdown_ = &FakeAt(input::addr::kInputShutdownPads);
  }
  rex::testing::Fake* shutdown_ = nullptr;
};

// Each exiting frame: the exit callback's teardown pass, then the frame's own update pass; the object
// gets an end step in each, and the shutdown runs once, in the frame after its end completed.
TEST_F(TeardownRegistryTest, AnObjectEndingOverSeveralFramesGetsTwoEndStepsPerFrame) {
  const uint32_t slow = Made("slow");
  Made("quick");
  Update();  // both start and run
  int end_calls = 0;
  scripts_[slow].on_step = [&] {
    if (log_.back() == "end slow") scripts_[slow].end = ++end_calls >= 3;
  };
  scripts_[slow].end = false;
  TakeLog();

  std::vector<int> ends_per_frame;
  for (int frame = 0; frame < 5 && shutdown_->count() == 0; ++frame) {
    Call(addr::kGameExitCallback);
    Call(addr::kGameFrameCallback);
    int n = 0;
    for (const std::string& line : TakeLog()) n += line == "end slow";
    ends_per_frame.push_back(n);
  }
  EXPECT_EQ(ends_per_frame, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(shutdown_->count(), 1u);
  EXPECT_EQ(Count(), 0u);  // the list was cleared
}

}  // namespace
}  // namespace game::top_level
