// The four global objects built by their static initialisers from the initialiser table and torn
// down by the exit routines they register: every anchor-cache head and vector block made is freed
// again on the shared fake heap; a deleting destructor frees only with bit 0 of its flags.
#include <gtest/gtest.h>

#include "guest/containers.h"
#include "guest/startup.h"
#include "scenes_test.h"

namespace game::scenes {
namespace {

using testing::ScenesTest;

class GlobalsTest : public ScenesTest {};

TEST_F(GlobalsTest, ConstructingThenDestroyingEveryGlobalFreesEachHeadNode) {
  const size_t before = live_blocks().size();
  // Each initialiser is in its slot of the table and registers its exit routine.
  for (uint32_t slot : {scenes::addr::kMainMenuInitialiserSlot, scenes::addr::kOnlineEntryMenuInitialiserSlot,
                        scenes::addr::kEntrantListMenuInitialiserSlot, scenes::addr::kEntrantListBackdropInitialiserSlot}) {
    const uint32_t initialiser = rex::Load32(base(), guest::kObjectInitialisersFirst + 4 * (slot - 1));
    ASSERT_NE(initialiser, 0u) << slot;
    Call(initialiser);
  }
  // One head per anchor cache. Main menu: five menus' two layers, 2 + 2 + 2 + 1 + 3 transitions, two
  // dialogs. Online entry: two menus' layers, 3 transitions, its dialog. Entrant list: its layers
  // and 2 transitions; the backdrop's transition.
  const size_t made = live_blocks().size() - before;
  EXPECT_EQ(made, size_t(2 * 5 + 10 + 2) + size_t(2 * 2 + 3 + 1) + size_t(2 + 2) + 1);
  // The entrant list's rows take a block of their own, freed by its destructor.
  rex::Store32(base(), scenes::addr::kEntrantTable, 3);
  FakeAt(shell::addr::kUiMenuOpen);
  FakeAt(shell::addr::kUiTransitionInit);
  FakeAt(shell::addr::kUiTransitionSetParameter);
  FakeAt(shell::addr::kUiTransitionShow);
  FakeAt(input::addr::kInputEnablePlayers);
  FakeAt(online::addr::kMusicPlayTrack);
  Call(scenes::addr::kEntrantListMenuStart, {scenes::addr::kEntrantListMenu});
  EXPECT_NE(rex::Load32(base(), scenes::addr::kEntrantListMenu + entrant_list_menu::kEntrants), 0u);
  // The online entry menu's text on the heap.
  guest::GuestString(ctx, base(), scr::kOnlineEntryMenu + screens::online_entry_menu::kMessageText)
      .Assign("a warning longer than the inline room");
  guest::RunExitSequence(ctx, base(), false);
  EXPECT_EQ(live_blocks().size(), before);
  EXPECT_EQ(rex::Load32(base(), scenes::addr::kEntrantListMenu + entrant_list_menu::kEntrants), 0u);
}

TEST_F(GlobalsTest, DeletingDestructorsFreeOnlyWithBitZero) {
  struct Kind {
    uint32_t construct, destroy, size;
  };
  const Kind kinds[] = {{scenes::addr::kMainMenuConstruct, scenes::addr::kMainMenuDelete, screens::main_menu::kSize},
                        {scenes::addr::kOnlineEntryMenuConstruct, scenes::addr::kOnlineEntryMenuDelete, screens::online_entry_menu::kSize},
                        {scenes::addr::kEntrantListMenuConstruct, scenes::addr::kEntrantListMenuDelete, entrant_list_menu::kSize},
                        {scenes::addr::kSettingsStartMenuConstruct, scenes::addr::kSettingsStartMenuDelete, screens::settings_start_menu::kSize},
                        {scenes::addr::kOnlineMatchMenuConstruct, scenes::addr::kOnlineMatchMenuDelete, screens::online_match_menu::kSize},
                        {scenes::addr::kModeSelectMenuConstruct, scenes::addr::kModeSelectMenuDelete, screens::mode_select_menu::kSize},
                        {scenes::addr::kStartSelectMenuConstruct, scenes::addr::kStartSelectMenuDelete, screens::start_select_menu::kSize}};
  for (const Kind& k : kinds) {
    for (uint32_t flags : {0u, 1u}) {
      const size_t before = live_blocks().size();
      Call(top_level::addr::kOperatorNew, {k.size});
      const uint32_t object = uint32_t(Result());
      Call(k.construct, {object});
      Call(k.destroy, {object, flags});
      EXPECT_EQ(Result(), object);
      EXPECT_EQ(live_blocks().size(), before + (flags ? 0 : 1)) << std::hex << k.construct << " flags " << flags;
      if (!flags) Call(top_level::addr::kOperatorDelete, {object});
    }
  }
}

}  // namespace
}  // namespace game::scenes
