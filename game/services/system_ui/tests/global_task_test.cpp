// Row 129's registry object: its construction over the real registry base, the fields it clears and
// the ones it leaves, and a class table whose steps are all registered routines.
#include <cstdint>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/registry_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::services::testing {
namespace {

class GlobalTaskTest : public rex::testing::GuestTest {};

TEST_F(GlobalTaskTest, ConstructionBuildsTheBaseSetsTheClassAndClearsItsOwnFields) {
  constexpr uint32_t kObject = addr::kGlobalTaskCDC4, kSpan = 324;  // up to the next object of the image
  rex::FillGuest(base(), kObject, 0xAB, kSpan);
  Call(addr::kGlobalTaskCDC4Construct, {kObject});
  EXPECT_EQ(Result(), kObject);
  EXPECT_EQ(rex::Load32(base(), kObject + top_level::registry_object::kVtable), addr::kGlobalTaskCDC4Vtable);
  EXPECT_EQ(rex::Load32(base(), kObject + top_level::registry_object::kPriority), uint32_t(top_level::registry_object::kDefaultPriority)) << "the registry base is built";
  EXPECT_EQ(rex::Load32(base(), kObject + top_level::registry_object::kLifeState), 0u);
  for (uint32_t off = global_task_cdc4::kFields; off < global_task_cdc4::kFieldsEnd; ++off) {
    ASSERT_EQ(rex::Load8(base(), kObject + off), 0u) << "+" << off;
  }
  EXPECT_EQ(rex::Load8(base(), kObject + global_task_cdc4::kFieldsEnd), 0xABu) << "nothing past the 129-byte block";
  // Its class table names a routine in every registry slot, so the registry can run and delete it.
  for (uint32_t slot = 0; slot < top_level::registry_object::kSlotCount; ++slot) {
    const uint32_t fn = rex::Load32(base(), addr::kGlobalTaskCDC4Vtable + 4 * slot);
    EXPECT_NE(dispatcher().Lookup(fn), nullptr) << "slot " << slot;
  }
  // The exit thunk's destruction leaves the base class behind.
  Call(top_level::addr::kRegistryObjectDestruct, {kObject});
  EXPECT_EQ(rex::Load32(base(), kObject + top_level::registry_object::kVtable), top_level::addr::kRegistryBaseVtable);
}

}  // namespace
}  // namespace game::services::testing
