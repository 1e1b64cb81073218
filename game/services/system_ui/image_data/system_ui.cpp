// Image data of the system-UI jobs, the profile set-up, the award writer and row 129's registry
// object: their virtual tables (deleting destructor, start, update and end steps, two draw passes that
// draw nothing) and their object initialisers' slots. Their registry names, the message box's fallback title and the heap tag
// of the profile settings are texts of the game's data: they stay empty here.

#include "game/assets/addresses.h"
#include "game/services/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayVtable(uint8_t* base, uint32_t vtable, uint32_t destroy, uint32_t start, uint32_t update, uint32_t end) {
  using namespace game::top_level::registry_object;
  uint32_t slots[kSlotCount] = {};
  slots[kSlotDestroy] = destroy;
  slots[kSlotStart] = start;
  slots[kSlotUpdate] = update;
  slots[kSlotEnd] = end;
  slots[kSlotDrawA] = slots[kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, vtable + 4 * i, slots[i]);
}

void LayInitialiser(uint8_t* base, uint32_t slot, uint32_t initialiser) {
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (slot - 1), initialiser);
}

void LaySystemUiImageData(uint8_t* base) {
  LayVtable(base, game::sv::kMessageBoxVtable, game::tl::kRegistryObjectDeletingDestruct, game::sv::kMessageBoxBegin,
            game::sv::kMessageBoxUpdate, game::sv::kMessageBoxEnd);
  LayVtable(base, game::sv::kProfileSetupVtable, game::tl::kRegistryObjectDeletingDestruct, game::sv::kProfileSetupBegin,
            game::sv::kProfileSetupUpdate, game::sv::kProfileSetupEnd);
  LayVtable(base, game::sv::kSystemUiRequestVtable, game::tl::kRegistryObjectDeletingDestruct, game::sv::kSystemUiRequestBegin,
            game::sv::kSystemUiRequestUpdate, game::sv::kSystemUiRequestEnd);
  LayVtable(base, game::sv::kAwardWriterVtable, game::sv::kAwardWriterDeletingDestruct, game::sv::kAwardWriterBegin,
            game::sv::kAwardWriterUpdate, game::sv::kAwardWriterEnd);
  // Row 129's registry object: no step of its class is given, so its table is the plain registry
  // object's (start, update and end finish at once).
  LayVtable(base, game::sv::kGlobalTaskCDC4Vtable, game::tl::kRegistryObjectDeletingDestruct, game::tl::kSharedReturnOne,
            game::tl::kSharedReturnOne, game::tl::kSharedReturnOne);
  LayInitialiser(base, game::sv::kMessageBoxInitialiserSlot, game::sv::kMessageBoxInitialiser);
  LayInitialiser(base, game::sv::kProfileSetupInitialiserSlot, game::sv::kProfileSetupInitialiser);
  LayInitialiser(base, game::sv::kAwardTableInitialiserSlot, game::sv::kAwardTableInitialiser);
  LayInitialiser(base, game::sv::kAwardWriterInitialiserSlot, game::sv::kAwardWriterInitialiser);
  LayInitialiser(base, game::sv::kSystemUiRequestInitialiserSlot, game::sv::kSystemUiRequestInitialiser);
}

}  // namespace

REX_IMAGE_DATA("services_system_ui", LaySystemUiImageData)
