// The play heads-up task as the program holds it: built by its initialiser with the image's class
// table, registered by its start, run by the registry until its end request, and destroyed at exit
// with both element maps' heads.
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/play_hud_layout.h"
#include "game/input/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/startup.h"

namespace game::hud {
namespace {

class PlayHudRegistryTest : public top_level::testing::RegistryTest {};

TEST_F(PlayHudRegistryTest, InitialiserStartEndAndExit) {
  const uint32_t slot = rex::Load32(base(), guest::kObjectInitialisersFirst + 4 * (addr::kPlayHudTaskInitialiserSlot - 1));
  ASSERT_EQ(slot, addr::kPlayHudTaskInitialiser);
  const uint32_t table[] = {addr::kPlayHudTaskDeletingDestruct, addr::kPlayHudTaskStartStep, addr::kPlayHudTaskUpdate,
                            addr::kPlayHudTaskEndStep, addr::kPlayHudTaskDraw};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(rex::Load32(base(), addr::kPlayHudTaskVtable + 4 * i), table[i]) << i;

  std::vector<uint32_t> exits;
  FakeAt(guest::kRegisterAtExit).Does([&](PPCContext& c, uint8_t*) { exits.push_back(uint32_t(c.r3)); });
  const size_t before = live_blocks().size();
  Call(slot);
  EXPECT_EQ(exits, std::vector<uint32_t>{addr::kPlayHudTaskExit});
  EXPECT_EQ(live_blocks().size(), before + 2);  // the two element maps' heads
  EXPECT_EQ(rex::Load32(base(), addr::kPlayHudTask), addr::kPlayHudTaskVtable);

  for (uint32_t a : {shell::addr::kResultTaskInit, shell::addr::kUiLayerReset, shell::addr::kUiLayerEnd,
                     input::addr::kInputEnablePlayers}) {
    FakeAt(a);
  }
  FakeAt(input::addr::kInputPlayerPressedB).Returns(uint32_t(-1));
  FakeAt(emu_hooks::addr::kGetMode).Returns(0);
  LayString(addr::kPlayHudTaskName, "PlayHud");
  Call(addr::kGlobalTask1B4CStart, {1});
  ASSERT_EQ(Result(), addr::kPlayHudTask);
  Update();
  Update();
  Call(tl::kRegistryIsAlive, {addr::kPlayHudTask});
  EXPECT_EQ(Result() & 0xFF, 1u);
  Call(addr::kGlobalTask1B4CSetWord, {3});
  EXPECT_EQ(rex::Load32(base(), addr::kPlayHudTask + play_hud::kPhase), 3u);
  Call(addr::kGlobalTask1B4CEnd);
  EXPECT_EQ(Result(), 1u);
  Update();
  Update();
  Call(tl::kRegistryIsAlive, {addr::kPlayHudTask});
  EXPECT_EQ(Result() & 0xFF, 0u);
  Call(addr::kGlobalTask1B4CSetWord, {5});  // ignored once the task is gone
  EXPECT_EQ(rex::Load32(base(), addr::kPlayHudTask + play_hud::kPhase), 3u);

  Call(addr::kPlayHudTaskExit);
  EXPECT_EQ(live_blocks().size(), before);
}

}  // namespace
}  // namespace game::hud
