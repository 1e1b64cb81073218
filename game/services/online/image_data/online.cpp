// Image data of the online service task: its virtual table (deleting destructor, start, update and
// end steps, two draw passes that draw nothing), its object initialiser's slot, and its texts: the
// registry names of its three jobs, the heap tag of its blocks and the item names of its storage
// paths (values of this port).

#include <utility>

#include "game/assets/addresses.h"
#include "game/services/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayOnlineImageData(uint8_t* base) {
  using namespace game::top_level::registry_object;
  uint32_t slots[kSlotCount] = {};
  slots[kSlotDestroy] = game::top_level::addr::kRegistryObjectDeletingDestruct;
  slots[kSlotStart] = game::sv::kOnlineServiceTaskBegin;
  slots[kSlotUpdate] = game::sv::kOnlineServiceTaskUpdate;
  slots[kSlotEnd] = game::sv::kOnlineServiceTaskEnd;
  slots[kSlotDrawA] = slots[kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, game::sv::kOnlineServiceTaskVtable + 4 * i, slots[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::sv::kOnlineServiceTaskInitialiserSlot - 1),
               game::sv::kOnlineServiceTaskInitialiser);

  const std::pair<uint32_t, const char*> texts[] = {
      {game::sv::kOnlineReadName, "OnlineStatsRead"},
      {game::sv::kOnlineDownloadName, "OnlineDataRead"},
      {game::sv::kOnlineWriteName, "OnlineStatsWrite"},
      {game::sv::kOnlineHeapTag, "online"},
      {game::sv::kOnlineUploadItem, "attachment"},
      {game::sv::kOnlineDownloadItem, "attachment"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("services_online", LayOnlineImageData)
