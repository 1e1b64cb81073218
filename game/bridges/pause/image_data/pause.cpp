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

namespace addr = game::bridges::addr;
namespace sh = game::shell::addr;
namespace ro = game::top_level::registry_object;
namespace m = game::shell::ui_menu;

void LayPauseTables(uint8_t* base) {
  uint32_t controller[ro::kSlotCount] = {};
  controller[ro::kSlotDestroy] = addr::kPauseControllerDeletingDestruct;
  controller[ro::kSlotStart] = addr::kPauseControllerStartStep;
  controller[ro::kSlotUpdate] = addr::kPauseControllerUpdateStep;
  controller[ro::kSlotEnd] = addr::kPauseControllerEndStep;
  controller[ro::kSlotDrawA] = addr::kPauseControllerDraw;
  controller[ro::kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < ro::kSlotCount; ++i) rex::Store32(base, addr::kPauseControllerVtable + 4 * i, controller[i]);

  // The menu base class's table with the pause menu's own operations. Its start step is the pause
  // menu's open, which opens the base menu itself, so the items of the pause's kind are set up when
  // the registry starts the menu.
  const uint32_t menu[m::kSlotCount] = {
      sh::kUiMenuDeletingDestruct, addr::kPauseMenuOpen,        addr::kPauseMenuUpdate,   sh::kUiMenuClose,
      addr::kPauseMenuDraw,        sh::kUiMenuNoOperation,      addr::kPauseMenuAcceptMove, sh::kUiMenuOnMoveDefault,
      sh::kUiMenuOnCancelDefault,  addr::kPauseMenuConfirm,     addr::kPauseMenuOpen};
  for (uint32_t i = 0; i < m::kSlotCount; ++i) rex::Store32(base, addr::kPauseMenuVtable + 4 * i, menu[i]);

  rex::Store32(base, addr::kStartupClassVtable, addr::kStartupClassDestroy);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kPauseControllerInitialiserSlot - 1),
               addr::kPauseControllerInitialiser);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kStartupStringTempInitialiserSlot - 1),
               addr::kStartupStringTempInitialiser);
}

}  // namespace

REX_IMAGE_DATA("bridges_pause", LayPauseTables)
