// Image data of the bridges (subsystem 14): the pause controller's and the pause menu's virtual
// tables, the start-up class's table, and the initialiser slots of the pause controller and of the
// start-up text copy. The registry names, texts, formats and floats the pause controller reads are
// the game image's own data and are not laid here.
#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayPauseTables(uint8_t* base) {
  uint32_t controller[game::top_level::registry_object::kSlotCount] = {};
  controller[game::top_level::registry_object::kSlotDestroy] = game::br::kPauseControllerDeletingDestruct;
  controller[game::top_level::registry_object::kSlotStart] = game::br::kPauseControllerStartStep;
  controller[game::top_level::registry_object::kSlotUpdate] = game::br::kPauseControllerUpdateStep;
  controller[game::top_level::registry_object::kSlotEnd] = game::br::kPauseControllerEndStep;
  controller[game::top_level::registry_object::kSlotDrawA] = game::br::kPauseControllerDraw;
  controller[game::top_level::registry_object::kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < game::top_level::registry_object::kSlotCount; ++i) rex::Store32(base, game::br::kPauseControllerVtable + 4 * i, controller[i]);

  // The menu base class's table with the pause menu's own operations. Its start step is the pause
  // menu's open, which opens the base menu itself, so the items of the pause's kind are set up when
  // the registry starts the menu.
  const uint32_t menu[game::shell::ui_menu::kSlotCount] = {
      game::sh::kUiMenuDeletingDestruct, game::br::kPauseMenuOpen,        game::br::kPauseMenuUpdate,   game::sh::kUiMenuClose,
      game::br::kPauseMenuDraw,        game::sh::kUiMenuNoOperation,      game::br::kPauseMenuAcceptMove, game::sh::kUiMenuOnMoveDefault,
      game::sh::kUiMenuOnCancelDefault,  game::br::kPauseMenuConfirm,     game::br::kPauseMenuOpen};
  for (uint32_t i = 0; i < game::shell::ui_menu::kSlotCount; ++i) rex::Store32(base, game::br::kPauseMenuVtable + 4 * i, menu[i]);

  rex::Store32(base, game::br::kStartupClassVtable, game::br::kStartupClassDestroy);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::br::kPauseControllerInitialiserSlot - 1),
               game::br::kPauseControllerInitialiser);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::br::kStartupStringTempInitialiserSlot - 1),
               game::br::kStartupStringTempInitialiser);
}

}  // namespace

REX_IMAGE_DATA("bridges_pause", LayPauseTables)
