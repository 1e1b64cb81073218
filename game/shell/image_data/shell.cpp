// Image data of the application shell: the class tables of the application object and the input
// command link, the object initialisers' slots, the volume constants, the options menu's level
// bounds, the backup block's checksum table and default block, and the shell's texts. The values
// the game data leaves open are this port's: levels 0-10 scaled by 0.1, the music in hundredths of a
// decibel (10 x 20 log10), a CRC table of the generator 0x1021.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/hud/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayAppTables(uint8_t* base) {
  const uint32_t app_slots[game::shell::app::kSlotCount] = {
      game::sh::kAppStartup,    game::sh::kAppReady,     game::sh::kAppFrameStep,    game::sh::kAppBeginFrame,
      game::sh::kAppRenderStep, game::sh::kAppEndFrame,  game::sh::kAppShutdown,     game::sh::kAppNoOperation,
      game::sh::kAppRunLoop,    game::sh::kAppDeletingDestruct};
  const uint32_t base_slots[game::shell::app::kSlotCount] = {
      game::sh::kBootGraphicsInit, game::sh::kAppReady,        game::sh::kAppBaseUpdate,  game::sh::kAppBaseBeginFrame,
      game::sh::kAppNoOperation,   game::sh::kAppBaseEndFrame, game::sh::kAppBaseShutdown, game::sh::kAppNoOperation,
      game::sh::kAppRunLoop,       game::sh::kAppBaseDeletingDestruct};
  for (uint32_t i = 0; i < game::shell::app::kSlotCount; ++i) {
    rex::Store32(base, game::sh::kAppVtable + 4 * i, app_slots[i]);
    rex::Store32(base, game::sh::kAppBaseVtable + 4 * i, base_slots[i]);
  }
  using namespace game::top_level::registry_object;
  const uint32_t link_slots[kSlotCount] = {game::sh::kInputLinkDeletingDestruct, game::sh::kInputLinkOnStart,
                                           game::sh::kInputLinkOnUpdate,         game::sh::kInputLinkOnEnd,
                                           game::sh::kInputLinkDrawNothing,      game::sh::kInputLinkDrawNothing};
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, game::sh::kInputLinkVtable + 4 * i, link_slots[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::sh::kOptionsBlockInitialiserSlot - 1),
               game::sh::kOptionsBlockInitialiser);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::sh::kInputLinkInitialiserSlot - 1),
               game::sh::kInputLinkInitialiser);
}

void LayOptionsData(uint8_t* base) {
  const float volume[4] = {0.1f, 0.0001f, 10.0f, 20.0f};  // S, T, K1, K2
  for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base, game::sh::kVolumeConstants + 4 * i, volume[i]);
  // The options menu's rows: music level, effects level, settings words 5-9, auto-save word.
  const uint32_t maxima[8] = {10, 10, 2, 2, 2, 2, 2, 1};
  for (uint32_t i = 0; i < 8; ++i) rex::Store32(base, game::hud::addr::kOptionsMenuMaxima + 4 * i, maxima[i]);
  rex::StoreString(base, game::sh::kOptionsExtensionKey, "CORVANE-OPTIONS");
  rex::StoreString(base, game::sh::kImageSectionName, "corvfile");
  rex::StoreString(base, game::sh::kInputLinkName, "InputCommandLink");
}

void LayBackupBlock(uint8_t* base) {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n << 8;
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
    rex::Store16(base, game::sh::kCrc16Table + 2 * n, uint16_t(c));
  }
  // Bytes 0-12: a tag and the checksum's place (8-9), which the block's writer fills.
  static const uint8_t kHead[13] = {'C', 'R', 'V', 'B', 'K', 'U', 'P', 1, 0, 0, 0, 0, 0};
  static const uint8_t kRest[45] = {0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 20, 28, 0, 1, 0, 1, 4, 1};
  rex::FillGuest(base, game::sh::kBackupBlock, 0, 128);
  rex::CopyToGuest(base, game::sh::kBackupBlock, kHead, sizeof kHead);
  rex::CopyToGuest(base, game::sh::kBackupBlock + 13, kRest, sizeof kRest);
}

// The class tables of the front end's building blocks. The layer classes start and update as
// persistent layers; the first draws its caption on a line, the second wraps it in a box, both in
// the first draw pass. The menu base opens in its start step, runs the shared input step as its update
// and closes in its end step. The message box draws in the first pass.
void LayFrontTables(uint8_t* base) {
  using namespace game::top_level::registry_object;
  const uint32_t layer_a[7] = {game::sh::kUiLayerNoOperation, game::sh::kUiLayerStart,        game::sh::kUiLayerUpdate,
                               game::sh::kUiLayerNoOperation, game::sh::kUiLayerDrawCaption,  game::sh::kUiLayerNoOperation,
                               game::sh::kUiLayerNoOperation};
  const uint32_t layer_b[7] = {game::sh::kUiLayerNoOperation, game::sh::kUiLayerStart,        game::sh::kUiLayerUpdate,
                               game::sh::kUiLayerNoOperation, game::sh::kUiLayerDrawTextBox,  game::sh::kUiLayerNoOperation,
                               game::sh::kUiLayerNoOperation};
  const uint32_t menu[11] = {game::sh::kUiMenuDeletingDestruct, game::sh::kUiMenuOpen,          game::sh::kUiMenuHandleInput,
                             game::sh::kUiMenuClose,            game::sh::kUiMenuNoOperation,   game::sh::kUiMenuNoOperation,
                             game::sh::kUiMenuOnMoveDefault,    game::sh::kUiMenuOnMoveDefault, game::sh::kUiMenuOnCancelDefault,
                             game::sh::kUiMenuOnConfirmDefault, game::sh::kUiMenuOpen};
  const uint32_t box[kSlotCount] = {game::sh::kUiLayerNoOperation, game::sh::kResultTaskStart, game::sh::kResultTaskUpdate,
                                    game::sh::kResultTaskEnd,      game::sh::kResultTaskDraw,  game::sh::kUiLayerNoOperation};
  for (uint32_t i = 0; i < 7; ++i) {
    rex::Store32(base, game::sh::kUiLayerVtableA + 4 * i, layer_a[i]);
    rex::Store32(base, game::sh::kUiLayerVtableB + 4 * i, layer_b[i]);
  }
  for (uint32_t i = 0; i < 11; ++i) rex::Store32(base, game::sh::kUiMenuVtable + 4 * i, menu[i]);
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, game::sh::kResultTaskVtable + 4 * i, box[i]);
}

}  // namespace

REX_IMAGE_DATA("shell_tables", LayAppTables)
REX_IMAGE_DATA("shell_front_tables", LayFrontTables)
REX_IMAGE_DATA("shell_options", LayOptionsData)
REX_IMAGE_DATA("shell_backup_block", LayBackupBlock)
