// Image data of the front end's menus: their seven virtual tables in the menu base's slot order,
// each menu's draw operation in the first draw pass's slot, and the plain one-string format of the
// draw operations. The value maxima, the defaults, the registry names and the draw operations'
// layout constants are the game image's own data and are not laid here. The destructor slots hold
// the menus' deleting destructors (the mode-four setup menu, which has none of its own, the menu
// base's).
#include <cstdint>

#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

struct MenuOps {
  uint32_t table, start, update, end, accept_row, accept_value, cancel, confirm, draw, destructor;
};

void LayMenuTables(uint8_t* base) {
  const MenuOps menus[] = {
      {game::scr::kSettingsStartMenuVtable, game::scr::kSettingsStartMenuStart, game::scr::kSettingsStartMenuUpdate,
       game::scr::kSettingsStartMenuEnd, game::scr::kSettingsStartMenuAcceptRow, game::scr::kSettingsStartMenuAcceptValue,
       game::scr::kSettingsStartMenuCancel, game::scr::kSettingsStartMenuConfirm, game::scr::kSettingsStartMenuDraw,
       game::scenes::addr::kSettingsStartMenuDelete},
      {game::scr::kModeFourSetupMenuVtable, game::scr::kModeFourSetupMenuStart, game::scr::kModeFourSetupMenuUpdate,
       game::scr::kModeFourSetupMenuEnd, game::scr::kModeFourSetupMenuAcceptRow, game::scr::kModeFourSetupMenuAcceptValue,
       game::scr::kModeFourSetupMenuCancel, game::scr::kModeFourSetupMenuConfirm, game::scr::kModeFourSetupMenuDraw,
       game::sh::kUiMenuDeletingDestruct},
      {game::scr::kStartSelectMenuVtable, game::scenes::addr::kStartSelectMenuStart, game::scr::kStartSelectMenuUpdate, game::scr::kStartSelectMenuEnd,
       game::scr::kStartSelectMenuAcceptRow, game::scr::kStartSelectMenuAcceptValue, game::scr::kStartSelectMenuCancel,
       game::scr::kStartSelectMenuConfirm, game::scr::kStartSelectMenuDraw, game::scenes::addr::kStartSelectMenuDelete},
      {game::scr::kOnlineMatchMenuVtable, game::scr::kOnlineMatchMenuStart, game::scr::kOnlineMatchMenuUpdate, game::scr::kOnlineMatchMenuEnd,
       game::scr::kOnlineMatchMenuAcceptRow, game::scr::kOnlineMatchMenuAcceptValue, game::scr::kOnlineMatchMenuCancel,
       game::scr::kOnlineMatchMenuConfirm, game::scr::kOnlineMatchMenuDraw, game::scenes::addr::kOnlineMatchMenuDelete},
      {game::scr::kModeSelectMenuVtable, game::scr::kModeSelectMenuStart, game::scr::kModeSelectMenuUpdate, game::scr::kModeSelectMenuEnd,
       game::scr::kModeSelectMenuAcceptRow, game::sh::kUiMenuOnMoveDefault, game::scr::kModeSelectMenuCancel,
       game::scr::kModeSelectMenuConfirm, game::scr::kModeSelectMenuDraw, game::scenes::addr::kModeSelectMenuDelete},
      {game::scr::kOnlineEntryMenuVtable, game::scenes::addr::kOnlineEntryMenuStart, game::scr::kOnlineEntryMenuUpdate, game::scr::kOnlineEntryMenuEnd,
       game::sh::kUiMenuOnMoveDefault, game::sh::kUiMenuOnMoveDefault, game::scr::kOnlineEntryMenuCancel, game::scr::kOnlineEntryMenuConfirm, game::scr::kOnlineEntryMenuDraw,
       game::scenes::addr::kOnlineEntryMenuDelete},
      {game::scr::kMainMenuVtable, game::scr::kMainMenuStart, game::scr::kMainMenuUpdate, game::scr::kMainMenuEnd, game::scr::kMainMenuAcceptRow,
       game::sh::kUiMenuOnMoveDefault, game::scr::kMainMenuCancel, game::scr::kMainMenuConfirm, game::scr::kMainMenuDraw, game::scenes::addr::kMainMenuDelete},
  };
  for (const MenuOps& ops : menus) {
    const uint32_t slots[game::shell::ui_menu::kSlotCount] = {ops.destructor, ops.start, ops.update, ops.end,
                                           ops.draw, game::sh::kUiMenuNoOperation, ops.accept_row,
                                           ops.accept_value, ops.cancel, ops.confirm, game::sh::kUiMenuOpen};
    for (uint32_t i = 0; i < game::shell::ui_menu::kSlotCount; ++i) rex::Store32(base, ops.table + 4 * i, slots[i]);
  }
  static constexpr char kPlainFormat[] = "%s";
  rex::CopyToGuest(base, game::scr::kMenuPlainFormat, kPlainFormat, sizeof kPlainFormat);
}

}  // namespace

REX_IMAGE_DATA("screens_menus", LayMenuTables)
