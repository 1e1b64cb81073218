#include "guest/standin.h"

#include "rex/logging.h"

namespace guest {

void NoteStandIn(std::atomic<bool>& noted, const char* name, uint32_t address) {
  if (noted.exchange(true, std::memory_order_relaxed)) return;
  rex::LogWarn("core", "{} ({:08X}) is not built yet; a stand-in returns without effect", name, address);
}

}  // namespace guest
