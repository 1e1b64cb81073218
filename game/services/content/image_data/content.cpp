// Image data of the save-content task: its virtual table (deleting destructor, start, update and end
// steps, the progress drawing in the first draw pass), its object initialiser's slot, and the texts
// of its requests. The texts are values of this port; they keep the options and the snapshot
// contents apart, and a slot's file name carries the slot number.

#include "game/assets/addresses.h"
#include "game/services/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayContentImageData(uint8_t* base) {
  using namespace game::top_level::registry_object;
  uint32_t slots[kSlotCount] = {};
  slots[kSlotDestroy] = game::sv::kContentTaskDeletingDestruct;
  slots[kSlotStart] = game::sv::kContentTaskStart;
  slots[kSlotUpdate] = game::sv::kContentTaskUpdate;
  slots[kSlotEnd] = game::sv::kContentTaskEnd;
  slots[kSlotDrawA] = game::sv::kContentTaskDraw;
  slots[kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, game::sv::kContentTaskVtable + 4 * i, slots[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::sv::kContentTaskInitialiserSlot - 1),
               game::sv::kContentTaskInitialiser);

  const std::pair<uint32_t, const char*> texts[] = {
      {game::sv::kContentRootName, "save"},
      {game::sv::kOptionsFilePath, "save:\\options.dat"},
      {game::sv::kOptionsFileName, "options"},
      {game::sv::kOptionsDisplayText, "Options and profile"},
      {game::sv::kOptionsThumbnailFile, "content_options.far"},
      {game::sv::kSlotFilePath, "save:\\snapshot.dat"},
      {game::sv::kSlotBaseName, "snapshot"},
      {game::sv::kSlotFileNameFormat, "%s%u"},
      {game::sv::kSlotNamePrefix, "Snapshot - "},
      {game::sv::kSlotNameMiddle, "Machine state - "},
      {game::sv::kSlotSuffix0, "slot 1"},
      {game::sv::kSlotSuffix1, "slot 2"},
      {game::sv::kSlotSuffixOther, "slot 3"},
      {game::sv::kSlotThumbnailFile, "content_snapshot.far"},
      {game::sv::kContentTaskSaveName, "ContentTaskSave"},
      {game::sv::kContentTaskLoadName, "ContentTaskLoad"},
      {game::sv::kContentTaskChooseName, "ContentTaskDevice"},
      {game::sv::kContentBufferTag, "content file"},
      {game::sv::kOneStringFormat, "%s"},
      {game::sv::kNumberFormat, "%u"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("services_content", LayContentImageData)
