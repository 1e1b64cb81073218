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

namespace addr = game::hud::addr;
namespace sh = game::shell::addr;

void LayTable(uint8_t* base, uint32_t table, std::initializer_list<uint32_t> slots) {
  uint32_t at = table;
  for (uint32_t slot : slots) {
    rex::Store32(base, at, slot);
    at += 4;
  }
}

void LayOptionsTables(uint8_t* base) {
  LayTable(base, addr::kOptionsMenuSetVtable,
           {addr::kOptionsMenuSetDelete, addr::kOptionsMenuSetStart, addr::kOptionsMenuSetUpdate,
            addr::kOptionsMenuSetEnd, addr::kOptionsMenuSetDraw, addr::kOptionsNoOperation});
  LayTable(base, addr::kOptionsTopMenuVtable,
           {addr::kOptionsTopMenuDelete, addr::kOptionsTopMenuStart, addr::kOptionsTopMenuUpdate,
            addr::kOptionsRowsEnd, addr::kOptionsTopMenuDraw, sh::kUiMenuNoOperation, addr::kOptionsRowsOnVertical,
            sh::kUiMenuOnMoveDefault, addr::kOptionsTopMenuOnCancel, addr::kOptionsTopMenuOnConfirm, sh::kUiMenuOpen});
  // The records chooser shares its end and vertical move with the top menu.
  LayTable(base, addr::kRecordsMenuVtable,
           {addr::kRecordsMenuDelete, addr::kRecordsMenuStart, addr::kRecordsMenuUpdate, addr::kOptionsRowsEnd,
            addr::kRecordsMenuDraw, sh::kUiMenuNoOperation, addr::kOptionsRowsOnVertical, sh::kUiMenuOnMoveDefault,
            addr::kRecordsMenuOnCancel, addr::kRecordsMenuOnConfirm, sh::kUiMenuOpen});
  LayTable(base, addr::kRecordsViewMenuVtable,
           {addr::kRecordsViewMenuDelete, addr::kRecordsViewMenuStart, addr::kRecordsViewMenuUpdate,
            addr::kRecordsViewMenuEnd, addr::kRecordsViewMenuDraw, sh::kUiMenuNoOperation,
            addr::kRecordsViewMenuOnVertical, addr::kRecordsViewMenuOnHorizontal, addr::kRecordsViewMenuOnCancel,
            sh::kUiMenuOnConfirmDefault, sh::kUiMenuOpen});
  // The profile menu shares its end with the top menu.
  LayTable(base, addr::kProfileSaveLoadMenuVtable,
           {addr::kProfileSaveLoadMenuDelete, addr::kProfileSaveLoadMenuStart, addr::kProfileSaveLoadMenuUpdate,
            addr::kOptionsRowsEnd, addr::kProfileSaveLoadMenuDraw, sh::kUiMenuNoOperation,
            addr::kProfileSaveLoadMenuOnVertical, sh::kUiMenuOnMoveDefault, addr::kProfileSaveLoadMenuOnCancel,
            addr::kProfileSaveLoadMenuOnConfirm, sh::kUiMenuOpen});
  // The page screens.
  LayTable(base, addr::kOptionsPagesMenuVtable,
           {addr::kOptionsPagesMenuDelete, addr::kOptionsPagesMenuStart, addr::kOptionsPagesMenuUpdate,
            addr::kOptionsPagesMenuEnd, addr::kOptionsPagesMenuDraw, sh::kUiMenuNoOperation, sh::kUiMenuOnMoveDefault,
            sh::kUiMenuOnMoveDefault, addr::kOptionsPagesMenuOnCancel, addr::kOptionsPagesMenuOnConfirm,
            sh::kUiMenuOpen});
  LayTable(base, addr::kOptionsAssetPagesMenuVtable,
           {addr::kOptionsAssetPagesMenuDelete, addr::kOptionsAssetPagesMenuStart,
            addr::kOptionsAssetPagesMenuUpdate, addr::kOptionsAssetPagesMenuEnd, addr::kOptionsAssetPagesMenuDraw,
            sh::kUiMenuNoOperation, sh::kUiMenuOnMoveDefault, sh::kUiMenuOnMoveDefault,
            addr::kOptionsAssetPagesMenuOnCancel, addr::kOptionsAssetPagesMenuOnConfirm, sh::kUiMenuOpen});
  LayTable(base, addr::kOptionsSettingsMenuVtable,
           {addr::kOptionsSettingsMenuDelete, addr::kOptionsSettingsMenuStart, addr::kOptionsSettingsMenuUpdate,
            addr::kOptionsSettingsMenuEnd, addr::kOptionsSettingsMenuDraw, sh::kUiMenuNoOperation,
            addr::kOptionsSettingsMenuOnVertical, addr::kOptionsSettingsMenuOnHorizontal, sh::kUiMenuOnCancelDefault,
            addr::kOptionsSettingsMenuOnConfirm, sh::kUiMenuOpen});
  LayTable(base, addr::kRangeSettingsMenuVtable,
           {addr::kRangeSettingsMenuDelete, addr::kRangeSettingsMenuStart, addr::kRangeSettingsMenuUpdate,
            addr::kRangeSettingsMenuEnd, addr::kRangeSettingsMenuDraw, sh::kUiMenuNoOperation,
            addr::kRangeSettingsMenuOnVertical, addr::kRangeSettingsMenuOnHorizontal, sh::kUiMenuOnCancelDefault,
            addr::kRangeSettingsMenuOnConfirm, sh::kUiMenuOpen});
  LayTable(base, addr::kControlConfigMenuVtable,
           {addr::kControlConfigMenuDelete, addr::kControlConfigMenuStart, addr::kControlConfigMenuUpdate,
            addr::kControlConfigMenuEnd, addr::kControlConfigMenuDraw, sh::kUiMenuNoOperation,
            addr::kControlConfigMenuOnVertical, addr::kControlConfigMenuOnHorizontal, sh::kUiMenuOnCancelDefault,
            addr::kControlConfigMenuOnConfirm, sh::kUiMenuOpen});
  static constexpr const char* kNames[8] = {"OptTop",   "OptPages", "OptPad",     "OptSet",
                                            "OptRange", "OptRecs",  "OptProfile", "OptView"};
  for (uint32_t i = 0; i < 8; ++i) rex::StoreString(base, addr::kOptionsMemberNames + 16 * i, kNames[i]);
  rex::StoreString(base, addr::kProfileDialogName, "OptLoadAsk");
  rex::StoreString(base, addr::kRangeDialogName, "OptRangeAsk");
  // The asset page's last-page lines: a 20 x 20 font, three lines 32 apart.
  static constexpr float kAssetLayout[8] = {20.0f, 20.0f, 96.0f, 480.0f, 96.0f, 512.0f, 96.0f, 544.0f};
  for (uint32_t i = 0; i < 8; ++i) rex::StoreF32(base, addr::kAssetPageTextLayout + 4 * i, kAssetLayout[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kOptionsMenuSetInitialiserSlot - 1),
               addr::kOptionsMenuSetInitialiser);
}

}  // namespace

REX_IMAGE_DATA("hud_options_tables", LayOptionsTables)
