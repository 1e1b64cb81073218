// The play task's state load over the real save-content task: a state saved to a slot file in a
// temporary user-data folder is read back over several frames into the task's 1 MB buffer and reaches
// the state loader byte for byte.
#include <algorithm>
#include <random>
#include <vector>

#include "../../../services/content/tests/content_test.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/play_hud_layout.h"
#include "game/machine/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"

namespace game::hud {
namespace {

class PlayHudContentTest : public services::testing::ContentTaskTest {};

TEST_F(PlayHudContentTest, SavedStateReachesTheStateLoaderUnchanged) {
  Remember(guest::content::kDevice);
  std::mt19937 gen(61);
  std::vector<uint8_t> state(70001);
  for (auto& b : state) b = uint8_t(gen());
  Call(sv::kContentTaskSaveSlot, {0, Bytes(state), state.size(), 1});
  ASSERT_NE(RunJob(), 0);

  for (uint32_t f : {tl::kMachineTaskSetPaused, resources::addr::kSpriteSlotsSendWordLower, sound::addr::kSoundStreamSetPaused,
                     input::addr::kUiSoundConfirm, tl::kOverlayPostKind4, screens::addr::kScreenManagerRequestScene,
                     screens::addr::kScreenManagerRequestScreen, shell::addr::kResultTaskInit, shell::addr::kUiLayerReset}) {
    FakeAt(f);
  }
  FakeAt(input::addr::kInputPlayerPressedB).Returns(uint32_t(-1));
  FakeAt(input::addr::kInputPlayerHolding).Returns(0);
  FakeAt(emu_hooks::addr::kGetMode).Returns(1);
  FakeAt(machine::addr::kWorkRamRead8).Does([](PPCContext& c, uint8_t* b) { rex::Store8(b, uint32_t(c.r3), 1); });
  std::vector<uint8_t> loaded;
  FakeAt(bridges::addr::kStateBlobLoad).Does([&](PPCContext& c, uint8_t* b) {
    const uint8_t* p = rex::HostPtr(b, uint32_t(c.r4));
    loaded.assign(p, p + uint32_t(c.r3));
    c.r3 = 1;
  });
  const uint32_t task = addr::kPlayHudTask;
  Call(addr::kPlayHudTaskStartStep, {task});
  rex::Store32(base(), task + play_hud::kPhase, 1);
  Call(addr::kPlayHudTaskUpdate, {task});
  ASSERT_EQ(rex::Load8(base(), task + play_hud::kLoading), 1);
  uint32_t result = 0;
  int frames = 0;
  for (; frames < 100 && result == 0; ++frames) {
    Frame();
    AdvanceClock(100'000'000);
    Call(addr::kPlayHudTaskUpdate, {task});
    result = uint32_t(Result());
  }
  ASSERT_EQ(result, 1u);
  EXPECT_GT(frames, 1);  // the read took frames of its own
  EXPECT_EQ(loaded, state);
  EXPECT_EQ(std::count(heap_sizes_.begin(), heap_sizes_.end(), play_hud::kBufferSize), 1);  // the task's buffer, once
}

}  // namespace
}  // namespace game::hud
