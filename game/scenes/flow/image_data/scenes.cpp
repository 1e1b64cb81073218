// Image data of the front end's scenes: the entrant list menu's and backdrop's virtual tables, the
// destructor slots of the menu family's tables, the initialisers of the four global objects, and the
// rows of the scene and screen tables that the scenes' callbacks fill.
//
// Rows chosen here (the image's own rows are its data): scene 0, the menu scene, runs the title
// (screen 2), user selection (4) and the profile load (5); scene 4, the online scene, runs the lobby
// set-up (18), the lobby start and wait (19), the race set-up (20, its enter laid in race.cpp),
// the entrant list (21), the race (22, likewise) and the decision after it (23). Layout floats, digit keys, formats and registry names are game data
// and are not laid here.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayTables(uint8_t* base) {
  const uint32_t menu[game::shell::ui_menu::kSlotCount] = {game::scenes::addr::kEntrantListMenuDelete, game::scenes::addr::kEntrantListMenuStart,
                                        game::scenes::addr::kEntrantListMenuUpdate, game::scenes::addr::kEntrantListMenuEnd,
                                        game::scenes::addr::kEntrantListMenuDraw,   game::scenes::addr::kEntrantListNoOperation,
                                        game::scenes::addr::kEntrantListMoveSlot,   game::sh::kUiMenuOnMoveDefault,
                                        game::sh::kUiMenuOnCancelDefault,   game::scenes::addr::kEntrantListConfirmSlot,
                                        game::sh::kUiMenuOpen};
  for (uint32_t i = 0; i < game::shell::ui_menu::kSlotCount; ++i) rex::Store32(base, game::scenes::addr::kEntrantListMenuVtable + 4 * i, menu[i]);
  const uint32_t backdrop[] = {game::scenes::addr::kEntrantListBackdropDelete, game::scenes::addr::kEntrantListBackdropStart,
                               game::scenes::addr::kEntrantListBackdropUpdate, game::scenes::addr::kEntrantListBackdropEnd,
                               game::scenes::addr::kEntrantListNoOperation,    game::scenes::addr::kEntrantListNoOperation};
  for (uint32_t i = 0; i < 6; ++i) rex::Store32(base, game::scenes::addr::kEntrantListBackdropVtable + 4 * i, backdrop[i]);
  for (auto [slot, initialiser] : {std::pair{game::scenes::addr::kMainMenuInitialiserSlot, game::scenes::addr::kMainMenuInitialiser},
                                   std::pair{game::scenes::addr::kOnlineEntryMenuInitialiserSlot, game::scenes::addr::kOnlineEntryMenuInitialiser},
                                   std::pair{game::scenes::addr::kEntrantListMenuInitialiserSlot, game::scenes::addr::kEntrantListMenuInitialiser},
                                   std::pair{game::scenes::addr::kEntrantListBackdropInitialiserSlot, game::scenes::addr::kEntrantListBackdropInitialiser}}) {
    rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (slot - 1), initialiser);
  }
}

uint32_t SceneRow(uint32_t id) { return game::scr::kSceneTable + id * game::screens::scene_row::kSize; }
uint32_t ScreenRow(uint32_t id) { return game::scr::kScreenTable + id * game::screens::screen_row::kSize; }

void LayScene(uint8_t* base, uint32_t id, uint32_t enter, uint32_t update, uint32_t exit) {
  const uint32_t row = SceneRow(id);
  rex::Store32(base, row + game::screens::scene_row::kEnter, enter);
  rex::Store32(base, row + game::screens::scene_row::kUpdate, update);
  rex::Store32(base, row + game::screens::scene_row::kExit, exit);
}
void LayScreen(uint8_t* base, uint32_t id, uint32_t enter, uint32_t update, uint32_t exit) {
  const uint32_t row = ScreenRow(id);
  rex::Store32(base, row + game::screens::screen_row::kEnter, enter);
  rex::Store32(base, row + game::screens::screen_row::kUpdate, update);
  rex::Store32(base, row + game::screens::screen_row::kExit, exit);
}

// The function words of the rows; the screen manager's image data lays their ids and lists.
void LaySceneRows(uint8_t* base) {
  LayScene(base, 0, game::scenes::addr::kMenuSceneEnter, 0, game::scenes::addr::kMenuSceneExit);
  LayScreen(base, 0, game::scenes::addr::kGlobalTask3154Enter, game::scenes::addr::kGlobalTask3154Update, game::scenes::addr::kGlobalTask3154Exit);
  LayScreen(base, 2, game::scenes::addr::kTitleScreenEnter, game::scenes::addr::kTitleScreenUpdate, game::scenes::addr::kTitleScreenExit);
  LayScreen(base, 4, game::scenes::addr::kUserSelectEnter, game::scenes::addr::kUserSelectUpdate, 0);
  LayScreen(base, 5, game::scenes::addr::kProfileLoadEnter, game::scenes::addr::kProfileLoadUpdate, 0);
  LayScene(base, 4, game::scenes::addr::kOnlineSceneEnter, 0, game::scenes::addr::kOnlineSceneExit);
  LayScreen(base, 18, game::scenes::addr::kLobbySetupEnter, game::scenes::addr::kLobbySetupUpdate, 0);
  LayScreen(base, 19, game::scenes::addr::kLobbyStartEnter, game::scenes::addr::kLobbyWaitUpdate, 0);
  LayScreen(base, 21, game::scenes::addr::kEntrantListEnter, game::scenes::addr::kEntrantListUpdate, 0);
  LayScreen(base, 23, 0, game::scenes::addr::kPostRaceUpdate, 0);
}

}  // namespace

REX_IMAGE_DATA("scenes_tables", LayTables)
REX_IMAGE_DATA("scene_rows", LaySceneRows)
