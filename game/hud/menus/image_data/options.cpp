// Image data of the options menu set: its class table, the tables of its members, the registry names
// of the members and dialogs and the set's initialiser. Page kinds, selector tables, button codes,
// largest values, scales, floats and texts are game data and are not laid here.
#include <cstdint>
#include <initializer_list>

#include "game/hud/addresses.h"
#include "game/shell/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

// Fills guest memory with the function tables of the options menu set and its menus, then with
// name strings, eight layout floats and the set's initialiser entry. LayOptionsTables hands each
// table's address and its routines to LayTable, which stores them as consecutive 32-bit words, so
// a routine's place in the list is its slot number. The set's table has six slots and each menu
// table has eleven. Adding, dropping or swapping an entry shifts the slots after it.
// REX_IMAGE_DATA at the end registers LayOptionsTables under a name.
void LayTable(uint8_t* base, uint32_t table, std::initializer_list<uint32_t> slots) {
  uint32_t at = table;
  for (uint32_t slot : slots) {
    // Slot n lands at table + 4 * n, so the last of eleven entries is stored at table + 40.
    rex::Store32(base, at, slot);
    at += 4;
  }
}

void LayOptionsTables(uint8_t* base) {
  // This table stops after slot 5: the set has no move, cancel, confirm or open slots as its menus
  // do. Slot 5 holds the routine with the empty body.
  LayTable(base, game::hu::kOptionsMenuSetVtable,
           {game::hu::kOptionsMenuSetDelete, game::hu::kOptionsMenuSetStart, game::hu::kOptionsMenuSetUpdate,
            game::hu::kOptionsMenuSetEnd, game::hu::kOptionsMenuSetDraw, game::hu::kOptionsNoOperation});
  // The slot order is the same for all menu tables here: 0 to 4 are delete, start, update, end and
  // draw, 5 does nothing, 6 and 7 take vertical and horizontal moves, 8 is cancel, 9 confirm and
  // 10 open. The top menu leaves slot 7 at the menu base's default.
  LayTable(base, game::hu::kOptionsTopMenuVtable,
           {game::hu::kOptionsTopMenuDelete, game::hu::kOptionsTopMenuStart, game::hu::kOptionsTopMenuUpdate,
            game::hu::kOptionsRowsEnd, game::hu::kOptionsTopMenuDraw, game::sh::kUiMenuNoOperation, game::hu::kOptionsRowsOnVertical,
            game::sh::kUiMenuOnMoveDefault, game::hu::kOptionsTopMenuOnCancel, game::hu::kOptionsTopMenuOnConfirm, game::sh::kUiMenuOpen});
  // The records chooser shares its end and vertical move with the top menu.
  LayTable(base, game::hu::kRecordsMenuVtable,
           {game::hu::kRecordsMenuDelete, game::hu::kRecordsMenuStart, game::hu::kRecordsMenuUpdate, game::hu::kOptionsRowsEnd,
            game::hu::kRecordsMenuDraw, game::sh::kUiMenuNoOperation, game::hu::kOptionsRowsOnVertical, game::sh::kUiMenuOnMoveDefault,
            game::hu::kRecordsMenuOnCancel, game::hu::kRecordsMenuOnConfirm, game::sh::kUiMenuOpen});
  // This menu has its own handlers for both moves, and it is the one table here that leaves
  // confirm, slot 9, at the base's default.
  LayTable(base, game::hu::kRecordsViewMenuVtable,
           {game::hu::kRecordsViewMenuDelete, game::hu::kRecordsViewMenuStart, game::hu::kRecordsViewMenuUpdate,
            game::hu::kRecordsViewMenuEnd, game::hu::kRecordsViewMenuDraw, game::sh::kUiMenuNoOperation,
            game::hu::kRecordsViewMenuOnVertical, game::hu::kRecordsViewMenuOnHorizontal, game::hu::kRecordsViewMenuOnCancel,
            game::sh::kUiMenuOnConfirmDefault, game::sh::kUiMenuOpen});
  // The profile menu shares its end with the top menu.
  LayTable(base, game::hu::kProfileSaveLoadMenuVtable,
           {game::hu::kProfileSaveLoadMenuDelete, game::hu::kProfileSaveLoadMenuStart, game::hu::kProfileSaveLoadMenuUpdate,
            game::hu::kOptionsRowsEnd, game::hu::kProfileSaveLoadMenuDraw, game::sh::kUiMenuNoOperation,
            game::hu::kProfileSaveLoadMenuOnVertical, game::sh::kUiMenuOnMoveDefault, game::hu::kProfileSaveLoadMenuOnCancel,
            game::hu::kProfileSaveLoadMenuOnConfirm, game::sh::kUiMenuOpen});
  // The page screens.
  LayTable(base, game::hu::kOptionsPagesMenuVtable,
           {game::hu::kOptionsPagesMenuDelete, game::hu::kOptionsPagesMenuStart, game::hu::kOptionsPagesMenuUpdate,
            game::hu::kOptionsPagesMenuEnd, game::hu::kOptionsPagesMenuDraw, game::sh::kUiMenuNoOperation, game::sh::kUiMenuOnMoveDefault,
            game::sh::kUiMenuOnMoveDefault, game::hu::kOptionsPagesMenuOnCancel, game::hu::kOptionsPagesMenuOnConfirm,
            game::sh::kUiMenuOpen});
  // Both move slots stay at the default, as in the table above, but cancel and confirm are this
  // menu's own.
  LayTable(base, game::hu::kOptionsAssetPagesMenuVtable,
           {game::hu::kOptionsAssetPagesMenuDelete, game::hu::kOptionsAssetPagesMenuStart,
            game::hu::kOptionsAssetPagesMenuUpdate, game::hu::kOptionsAssetPagesMenuEnd, game::hu::kOptionsAssetPagesMenuDraw,
            game::sh::kUiMenuNoOperation, game::sh::kUiMenuOnMoveDefault, game::sh::kUiMenuOnMoveDefault,
            game::hu::kOptionsAssetPagesMenuOnCancel, game::hu::kOptionsAssetPagesMenuOnConfirm, game::sh::kUiMenuOpen});
  // The settings, range and control tables share one pattern: own handlers for both moves and for
  // confirm, with cancel left at the base's default.
  LayTable(base, game::hu::kOptionsSettingsMenuVtable,
           {game::hu::kOptionsSettingsMenuDelete, game::hu::kOptionsSettingsMenuStart, game::hu::kOptionsSettingsMenuUpdate,
            game::hu::kOptionsSettingsMenuEnd, game::hu::kOptionsSettingsMenuDraw, game::sh::kUiMenuNoOperation,
            game::hu::kOptionsSettingsMenuOnVertical, game::hu::kOptionsSettingsMenuOnHorizontal, game::sh::kUiMenuOnCancelDefault,
            game::hu::kOptionsSettingsMenuOnConfirm, game::sh::kUiMenuOpen});
  LayTable(base, game::hu::kRangeSettingsMenuVtable,
           {game::hu::kRangeSettingsMenuDelete, game::hu::kRangeSettingsMenuStart, game::hu::kRangeSettingsMenuUpdate,
            game::hu::kRangeSettingsMenuEnd, game::hu::kRangeSettingsMenuDraw, game::sh::kUiMenuNoOperation,
            game::hu::kRangeSettingsMenuOnVertical, game::hu::kRangeSettingsMenuOnHorizontal, game::sh::kUiMenuOnCancelDefault,
            game::hu::kRangeSettingsMenuOnConfirm, game::sh::kUiMenuOpen});
  LayTable(base, game::hu::kControlConfigMenuVtable,
           {game::hu::kControlConfigMenuDelete, game::hu::kControlConfigMenuStart, game::hu::kControlConfigMenuUpdate,
            game::hu::kControlConfigMenuEnd, game::hu::kControlConfigMenuDraw, game::sh::kUiMenuNoOperation,
            game::hu::kControlConfigMenuOnVertical, game::hu::kControlConfigMenuOnHorizontal, game::sh::kUiMenuOnCancelDefault,
            game::hu::kControlConfigMenuOnConfirm, game::sh::kUiMenuOpen});
  // The order is part of the data, since a name's index fixes its address: "OptProfile" has index
  // 6 and goes to kOptionsMemberNames + 96.
  static constexpr const char* kNames[8] = {"OptTop",   "OptPages", "OptPad",     "OptSet",
                                            "OptRange", "OptRecs",  "OptProfile", "OptView"};
  // Each name has a 16-byte field. The longest, "OptProfile", takes 11 bytes with its terminator,
  // so a new name may have at most 15 characters before it reaches the next field.
  for (uint32_t i = 0; i < 8; ++i) rex::StoreString(base, game::hu::kOptionsMemberNames + 16 * i, kNames[i]);
  rex::StoreString(base, game::hu::kProfileDialogName, "OptLoadAsk");
  rex::StoreString(base, game::hu::kRangeDialogName, "OptRangeAsk");
  // The asset page's last-page lines: a 20 x 20 font, three lines 32 apart.
  static constexpr float kAssetLayout[8] = {20.0f, 20.0f, 96.0f, 480.0f, 96.0f, 512.0f, 96.0f, 544.0f};
  // After the two font sizes the values are x and y pairs: (96, 480), (96, 512) and (96, 544).
  for (uint32_t i = 0; i < 8; ++i) rex::StoreF32(base, game::hu::kAssetPageTextLayout + 4 * i, kAssetLayout[i]);
  // Initialiser slots are counted from 1, hence the subtraction: slot 1 is the first word of the
  // table and slot 3 is at byte 8.
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::hu::kOptionsMenuSetInitialiserSlot - 1),
               game::hu::kOptionsMenuSetInitialiser);
}

}  // namespace

REX_IMAGE_DATA("hud_options_tables", LayOptionsTables)
