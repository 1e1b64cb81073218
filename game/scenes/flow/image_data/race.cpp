// Image data of the online race: the race-state watcher's static object (its vtable word) and its
// virtual table, which the image holds at no address we know, screen 20's enter (the race set-up,
// which finishes in its one call) and screen 22's three callbacks, the race. The race time's scale
// is game data and is not laid here.
#include <cstdint>

#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayRaceData(uint8_t* base) {
  rex::Store32(base, game::scenes::addr::kRaceStateWatchVtable + 0, game::scenes::addr::kRaceStateWatchDelete);
  rex::Store32(base, game::scenes::addr::kRaceStateWatchVtable + 4, game::scenes::addr::kRaceStateWatchOnEvent);
  rex::Store32(base, game::scenes::addr::kRaceStateWatch, game::scenes::addr::kRaceStateWatchVtable);
  rex::Store32(base, game::scr::kScreenTable + 20 * game::screens::screen_row::kSize + game::screens::screen_row::kEnter, game::scenes::addr::kRaceSetup);
  const uint32_t race = game::scr::kScreenTable + 22 * game::screens::screen_row::kSize;
  rex::Store32(base, race + game::screens::screen_row::kEnter, game::scenes::addr::kRaceScreenEnter);
  rex::Store32(base, race + game::screens::screen_row::kUpdate, game::scenes::addr::kRaceScreenUpdate);
  rex::Store32(base, race + game::screens::screen_row::kExit, game::scenes::addr::kRaceScreenExit);
}

}  // namespace

REX_IMAGE_DATA("scenes_race", LayRaceData)
