// Data of the emulated-program hooks and the mode state (subsystem 12). The hook list, the cue sound
// names, the mode's parameter factors and the hooks' constants and cell tables are the game image's
// own data: the headers point each into the zero-filled block, so the list is empty (installation
// patches nothing), the names are empty texts and the numbers 0 until the game's data is laid there.
// Laid here: the countdown object's virtual table and the initialisers of the mode block's statics.
#include "game/assets/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayEmuHooksData(uint8_t* base) {
  for (uint32_t word = 0; word < game::emu_hooks::image_data::kWords; ++word) {
    rex::Store32(base, game::eh::kImageDataHeader + 4 * word, game::eh::kImageDataBlock);
  }
  for (uint32_t word = 0; word < game::emu_hooks::hook_data::kWords; ++word) {
    rex::Store32(base, game::eh::kHookImageDataHeader + 4 * word, game::eh::kImageDataBlock);
  }
  uint32_t slots[game::top_level::registry_object::kSlotCount] = {};
  slots[game::top_level::registry_object::kSlotDestroy] = game::top_level::addr::kRegistryObjectDeletingDestruct;
  slots[game::top_level::registry_object::kSlotStart] = game::eh::kModeObjectStart;
  slots[game::top_level::registry_object::kSlotUpdate] = game::eh::kModeObjectUpdate;
  slots[game::top_level::registry_object::kSlotEnd] = game::eh::kModeObjectEnd;
  slots[game::top_level::registry_object::kSlotDrawA] = slots[game::top_level::registry_object::kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < game::top_level::registry_object::kSlotCount; ++i) rex::Store32(base, game::eh::kModeObjectVtable + 4 * i, slots[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::eh::kModeHolderInitialiserSlot - 1),
               game::eh::kModeHolderInitialiser);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::eh::kModeObjectInitialiserSlot - 1),
               game::eh::kModeObjectInitialiser);
}

}  // namespace

REX_IMAGE_DATA("game_emu_hooks_data", LayEmuHooksData)
