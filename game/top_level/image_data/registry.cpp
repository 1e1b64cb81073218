// Virtual tables of the registry's own classes.
//
// The base class's table holds only its deleting destructor. A plain RegistryObject has no work of its
// own: its start and end steps finish at once (the shared routine that answers 1), its update asks
// to end at once (the same routine), and its draw passes are the shared empty routine.

#include "game/assets/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayRegistryVtables(uint8_t* base) {
  using namespace game::top_level::registry_object;
  rex::Store32(base, game::tl::kRegistryBaseVtable, game::tl::kRegistryObjectDeletingDestruct);
  uint32_t slots[kSlotCount] = {};
  slots[kSlotDestroy] = game::tl::kRegistryObjectDeletingDestruct;
  slots[kSlotStart] = slots[kSlotUpdate] = slots[kSlotEnd] = game::tl::kSharedReturnOne;
  slots[kSlotDrawA] = slots[kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, game::tl::kRegistryObjectVtable + 4 * i, slots[i]);
}

}  // namespace

REX_IMAGE_DATA("registry", LayRegistryVtables)
