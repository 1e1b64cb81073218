// Data of the file slots: the configuration record the platform worker starts from. Its values are
// this port's: the I/O thread as a hint on hardware thread 1 at normal priority.
#include <cstdint>

#include "game/resources/addresses.h"
#include "guest/files.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::resources::addr;
namespace wc = guest::files::worker_config;

void LayFileSlotData(uint8_t* base) {
  rex::FillGuest(base, addr::kPlatformWorkerConfig, 0, wc::kSize);
  rex::Store32(base, addr::kPlatformWorkerConfig + wc::kRecordSize, wc::kSize);
  rex::Store32(base, addr::kPlatformWorkerConfig + wc::kHardwareThread, 1);
  rex::Store32(base, addr::kPlatformWorkerConfig + wc::kPriority, 0);
}

// The resource manager's texts. A name beginning "hd_" is first looked for below "high/".
void LayResourceTexts(uint8_t* base) {
  rex::StoreString(base, addr::kResourcePrefixP, "hd_");
  rex::StoreString(base, addr::kResourcePrefixQ, "high/");
  rex::StoreString(base, addr::kResourceSeparator, "\\");
  rex::StoreString(base, addr::kResourceLabelSource, "resource source name");
  rex::StoreString(base, addr::kResourceLabelName, "resource name");
  rex::StoreString(base, addr::kResourceLabelPath, "resource path");
  rex::StoreString(base, addr::kResourceLabelStaging, "resource staging");
  rex::StoreString(base, addr::kResourceLabelInflate, "resource inflate");
  rex::StoreString(base, addr::kResourceTextWait, "resource: blocking wait in the game loop\n");
  rex::StoreString(base, addr::kResourceTextBadHeader, "resource: not an archive: %s\n");
  rex::StoreString(base, addr::kResourceTextNoMember, "resource: member not found: %s\n");
  rex::StoreString(base, addr::kResourceTextNoAudioHandle, "resource: audio data handle not opened: %s\n");
}

}  // namespace

REX_IMAGE_DATA("resources_files", LayFileSlotData)
REX_IMAGE_DATA("resources_texts", LayResourceTexts)
