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

namespace addr = game::emu_hooks::addr;
namespace image_data = game::emu_hooks::image_data;
namespace ro = game::top_level::registry_object;

void LayEmuHooksData(uint8_t* base) {
  for (uint32_t word = 0; word < image_data::kWords; ++word) {
    rex::Store32(base, addr::kImageDataHeader + 4 * word, addr::kImageDataBlock);
  }
  for (uint32_t word = 0; word < game::emu_hooks::hook_data::kWords; ++word) {
    rex::Store32(base, addr::kHookImageDataHeader + 4 * word, addr::kImageDataBlock);
  }
  uint32_t slots[ro::kSlotCount] = {};
  slots[ro::kSlotDestroy] = game::top_level::addr::kRegistryObjectDeletingDestruct;
  slots[ro::kSlotStart] = addr::kModeObjectStart;
  slots[ro::kSlotUpdate] = addr::kModeObjectUpdate;
  slots[ro::kSlotEnd] = addr::kModeObjectEnd;
  slots[ro::kSlotDrawA] = slots[ro::kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < ro::kSlotCount; ++i) rex::Store32(base, addr::kModeObjectVtable + 4 * i, slots[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kModeHolderInitialiserSlot - 1),
               addr::kModeHolderInitialiser);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kModeObjectInitialiserSlot - 1),
               addr::kModeObjectInitialiser);
}

}  // namespace

REX_IMAGE_DATA("game_emu_hooks_data", LayEmuHooksData)
