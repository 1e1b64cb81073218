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

namespace addr = game::screens::addr;
namespace sh = game::shell::addr;
namespace m = game::shell::ui_menu;

struct MenuOps {
  uint32_t table, start, update, end, accept_row, accept_value, cancel, confirm, draw, destructor;
};

void LayMenuTables(uint8_t* base) {
  const MenuOps menus[] = {
      {addr::kSettingsStartMenuVtable, addr::kSettingsStartMenuStart, addr::kSettingsStartMenuUpdate,
       addr::kSettingsStartMenuEnd, addr::kSettingsStartMenuAcceptRow, addr::kSettingsStartMenuAcceptValue,
       addr::kSettingsStartMenuCancel, addr::kSettingsStartMenuConfirm, addr::kSettingsStartMenuDraw,
       game::scenes::addr::kSettingsStartMenuDelete},
      {addr::kModeFourSetupMenuVtable, addr::kModeFourSetupMenuStart, addr::kModeFourSetupMenuUpdate,
       addr::kModeFourSetupMenuEnd, addr::kModeFourSetupMenuAcceptRow, addr::kModeFourSetupMenuAcceptValue,
       addr::kModeFourSetupMenuCancel, addr::kModeFourSetupMenuConfirm, addr::kModeFourSetupMenuDraw,
       sh::kUiMenuDeletingDestruct},
      {addr::kStartSelectMenuVtable, game::scenes::addr::kStartSelectMenuStart, addr::kStartSelectMenuUpdate, addr::kStartSelectMenuEnd,
       addr::kStartSelectMenuAcceptRow, addr::kStartSelectMenuAcceptValue, addr::kStartSelectMenuCancel,
       addr::kStartSelectMenuConfirm, addr::kStartSelectMenuDraw, game::scenes::addr::kStartSelectMenuDelete},
      {addr::kOnlineMatchMenuVtable, addr::kOnlineMatchMenuStart, addr::kOnlineMatchMenuUpdate, addr::kOnlineMatchMenuEnd,
       addr::kOnlineMatchMenuAcceptRow, addr::kOnlineMatchMenuAcceptValue, addr::kOnlineMatchMenuCancel,
       addr::kOnlineMatchMenuConfirm, addr::kOnlineMatchMenuDraw, game::scenes::addr::kOnlineMatchMenuDelete},
      {addr::kModeSelectMenuVtable, addr::kModeSelectMenuStart, addr::kModeSelectMenuUpdate, addr::kModeSelectMenuEnd,
       addr::kModeSelectMenuAcceptRow, sh::kUiMenuOnMoveDefault, addr::kModeSelectMenuCancel,
       addr::kModeSelectMenuConfirm, addr::kModeSelectMenuDraw, game::scenes::addr::kModeSelectMenuDelete},
      {addr::kOnlineEntryMenuVtable, game::scenes::addr::kOnlineEntryMenuStart, addr::kOnlineEntryMenuUpdate, addr::kOnlineEntryMenuEnd,
       sh::kUiMenuOnMoveDefault, sh::kUiMenuOnMoveDefault, addr::kOnlineEntryMenuCancel, addr::kOnlineEntryMenuConfirm, addr::kOnlineEntryMenuDraw,
       game::scenes::addr::kOnlineEntryMenuDelete},
      {addr::kMainMenuVtable, addr::kMainMenuStart, addr::kMainMenuUpdate, addr::kMainMenuEnd, addr::kMainMenuAcceptRow,
       sh::kUiMenuOnMoveDefault, addr::kMainMenuCancel, addr::kMainMenuConfirm, addr::kMainMenuDraw, game::scenes::addr::kMainMenuDelete},
  };
  for (const MenuOps& ops : menus) {
    const uint32_t slots[m::kSlotCount] = {ops.destructor, ops.start, ops.update, ops.end,
                                           ops.draw, sh::kUiMenuNoOperation, ops.accept_row,
                                           ops.accept_value, ops.cancel, ops.confirm, sh::kUiMenuOpen};
    for (uint32_t i = 0; i < m::kSlotCount; ++i) rex::Store32(base, ops.table + 4 * i, slots[i]);
  }
  static constexpr char kPlainFormat[] = "%s";
  rex::CopyToGuest(base, addr::kMenuPlainFormat, kPlainFormat, sizeof kPlainFormat);
}

}  // namespace

REX_IMAGE_DATA("screens_menus", LayMenuTables)
