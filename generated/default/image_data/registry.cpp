// Virtual tables of the registry's own classes.
//
// The base class's table holds only its deleting destructor. A plain RegistryObject has no work of its
// own: its start and end steps finish at once (the shared function that returns 1), its update asks
// to end at once (the same function), and its draw passes are the shared empty function.

#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kBaseVtable = 0x82078398;
constexpr uint32_t kObjectVtable = 0x820783BC;
constexpr uint32_t kDeletingDestruct = 0x821FE9D0;
constexpr uint32_t kReturnOne = 0x824007E0;
constexpr uint32_t kEmptyFunction = 0x82126280;

void LayRegistryVtables(uint8_t* base) {
  rex::Store32(base, kBaseVtable, kDeletingDestruct);
  const uint32_t slots[6] = {kDeletingDestruct, kReturnOne, kReturnOne, kReturnOne, kEmptyFunction, kEmptyFunction};
  for (uint32_t i = 0; i < 6; ++i) rex::Store32(base, kObjectVtable + 4 * i, slots[i]);
}

}  // namespace

REX_IMAGE_DATA("registry", LayRegistryVtables)
