// Image data of the front end's menus: their seven virtual tables in the menu base's slot order.
// The value maxima, the defaults and the registry names are the game image's own data and are not
// laid here. The draw slots keep the menu base's empty draw until the menus' draw operations are
// built; the destructor slots hold the menu base's, as the menus are global objects that are never
// deleted.
#include <cstdint>

#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::screens::addr;
namespace sh = game::shell::addr;
namespace m = game::shell::ui_menu;

struct MenuOps {
  uint32_t table, start, update, end, accept_row, accept_value, cancel, confirm;
};

void LayMenuTables(uint8_t* base) {
  const MenuOps menus[] = {
      {addr::kSettingsStartMenuVtable, addr::kSettingsStartMenuStart, addr::kSettingsStartMenuUpdate,
       addr::kSettingsStartMenuEnd, addr::kSettingsStartMenuAcceptRow, addr::kSettingsStartMenuAcceptValue,
       addr::kSettingsStartMenuCancel, addr::kSettingsStartMenuConfirm},
      {addr::kModeFourSetupMenuVtable, addr::kModeFourSetupMenuStart, addr::kModeFourSetupMenuUpdate,
       addr::kModeFourSetupMenuEnd, addr::kModeFourSetupMenuAcceptRow, addr::kModeFourSetupMenuAcceptValue,
       addr::kModeFourSetupMenuCancel, addr::kModeFourSetupMenuConfirm},
      {addr::kStartSelectMenuVtable, addr::kStartSelectMenuStart, addr::kStartSelectMenuUpdate, addr::kStartSelectMenuEnd,
       addr::kStartSelectMenuAcceptRow, addr::kStartSelectMenuAcceptValue, addr::kStartSelectMenuCancel,
       addr::kStartSelectMenuConfirm},
      {addr::kOnlineMatchMenuVtable, addr::kOnlineMatchMenuStart, addr::kOnlineMatchMenuUpdate, addr::kOnlineMatchMenuEnd,
       addr::kOnlineMatchMenuAcceptRow, addr::kOnlineMatchMenuAcceptValue, addr::kOnlineMatchMenuCancel,
       addr::kOnlineMatchMenuConfirm},
      {addr::kModeSelectMenuVtable, addr::kModeSelectMenuStart, addr::kModeSelectMenuUpdate, addr::kModeSelectMenuEnd,
       addr::kModeSelectMenuAcceptRow, sh::kUiMenuOnMoveDefault, addr::kModeSelectMenuCancel,
       addr::kModeSelectMenuConfirm},
      {addr::kOnlineEntryMenuVtable, addr::kOnlineEntryMenuStart, addr::kOnlineEntryMenuUpdate, addr::kOnlineEntryMenuEnd,
       sh::kUiMenuOnMoveDefault, sh::kUiMenuOnMoveDefault, addr::kOnlineEntryMenuCancel, addr::kOnlineEntryMenuConfirm},
      {addr::kMainMenuVtable, addr::kMainMenuStart, addr::kMainMenuUpdate, addr::kMainMenuEnd, addr::kMainMenuAcceptRow,
       sh::kUiMenuOnMoveDefault, addr::kMainMenuCancel, addr::kMainMenuConfirm},
  };
  for (const MenuOps& ops : menus) {
    const uint32_t slots[m::kSlotCount] = {sh::kUiMenuDeletingDestruct, ops.start, ops.update, ops.end,
                                           sh::kUiMenuNoOperation, sh::kUiMenuNoOperation, ops.accept_row,
                                           ops.accept_value, ops.cancel, ops.confirm, sh::kUiMenuOpen};
    for (uint32_t i = 0; i < m::kSlotCount; ++i) rex::Store32(base, ops.table + 4 * i, slots[i]);
  }
}

}  // namespace

REX_IMAGE_DATA("screens_menus", LayMenuTables)
