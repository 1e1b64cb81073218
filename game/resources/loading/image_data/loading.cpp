// Data of the file slots: the configuration record the platform worker starts from. Its values are
// this port's: the I/O thread as a hint on hardware thread 1 at normal priority.
#include <cstdint>

#include "game/resources/addresses.h"
#include "guest/files.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayFileSlotData(uint8_t* base) {
  rex::FillGuest(base, game::res::kPlatformWorkerConfig, 0, guest::files::worker_config::kSize);
  rex::Store32(base, game::res::kPlatformWorkerConfig + guest::files::worker_config::kRecordSize, guest::files::worker_config::kSize);
  rex::Store32(base, game::res::kPlatformWorkerConfig + guest::files::worker_config::kHardwareThread, 1);
  rex::Store32(base, game::res::kPlatformWorkerConfig + guest::files::worker_config::kPriority, 0);
}

// The resource manager's texts. A name beginning "hd_" is first looked for below "high/".
void LayResourceTexts(uint8_t* base) {
  rex::StoreString(base, game::res::kResourcePrefixP, "hd_");
  rex::StoreString(base, game::res::kResourcePrefixQ, "high/");
  rex::StoreString(base, game::res::kResourceSeparator, "\\");
  rex::StoreString(base, game::res::kResourceLabelSource, "resource source name");
  rex::StoreString(base, game::res::kResourceLabelName, "resource name");
  rex::StoreString(base, game::res::kResourceLabelPath, "resource path");
  rex::StoreString(base, game::res::kResourceLabelStaging, "resource staging");
  rex::StoreString(base, game::res::kResourceLabelInflate, "resource inflate");
  rex::StoreString(base, game::res::kResourceTextWait, "resource: blocking wait in the game loop\n");
  rex::StoreString(base, game::res::kResourceTextBadHeader, "resource: not an archive: %s\n");
  rex::StoreString(base, game::res::kResourceTextNoMember, "resource: member not found: %s\n");
  rex::StoreString(base, game::res::kResourceTextNoAudioHandle, "resource: audio data handle not opened: %s\n");
}

}  // namespace

REX_IMAGE_DATA("resources_files", LayFileSlotData)
REX_IMAGE_DATA("resources_texts", LayResourceTexts)
