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

namespace addr = game::services::addr;

void LayContentImageData(uint8_t* base) {
  using namespace game::top_level::registry_object;
  uint32_t slots[kSlotCount] = {};
  slots[kSlotDestroy] = addr::kContentTaskDeletingDestruct;
  slots[kSlotStart] = addr::kContentTaskStart;
  slots[kSlotUpdate] = addr::kContentTaskUpdate;
  slots[kSlotEnd] = addr::kContentTaskEnd;
  slots[kSlotDrawA] = addr::kContentTaskDraw;
  slots[kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, addr::kContentTaskVtable + 4 * i, slots[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kContentTaskInitialiserSlot - 1),
               addr::kContentTaskInitialiser);

  const std::pair<uint32_t, const char*> texts[] = {
      {addr::kContentRootName, "save"},
      {addr::kOptionsFilePath, "save:\\options.dat"},
      {addr::kOptionsFileName, "options"},
      {addr::kOptionsDisplayText, "Options and profile"},
      {addr::kOptionsThumbnailFile, "content_options.far"},
      {addr::kSlotFilePath, "save:\\snapshot.dat"},
      {addr::kSlotBaseName, "snapshot"},
      {addr::kSlotFileNameFormat, "%s%u"},
      {addr::kSlotNamePrefix, "Snapshot - "},
      {addr::kSlotNameMiddle, "Machine state - "},
      {addr::kSlotSuffix0, "slot 1"},
      {addr::kSlotSuffix1, "slot 2"},
      {addr::kSlotSuffixOther, "slot 3"},
      {addr::kSlotThumbnailFile, "content_snapshot.far"},
      {addr::kContentTaskSaveName, "ContentTaskSave"},
      {addr::kContentTaskLoadName, "ContentTaskLoad"},
      {addr::kContentTaskChooseName, "ContentTaskDevice"},
      {addr::kContentBufferTag, "content file"},
      {addr::kOneStringFormat, "%s"},
      {addr::kNumberFormat, "%u"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("services_content", LayContentImageData)
