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

}  // namespace

REX_IMAGE_DATA("resources_files", LayFileSlotData)
