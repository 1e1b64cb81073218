#include "guest/standin.h"

#include <mutex>
#include <vector>

#include "rex/kernel.h"
#include "rex/logging.h"

namespace guest {
namespace {

// The stand-ins that logged under a kernel state: their flags are cleared when it ends, so that each
// run of the runtime (each test's) logs a stand-in's first call again.
struct NotedStandIns {
  explicit NotedStandIns(rex::system::KernelState*) {}
  ~NotedStandIns() {
    for (std::atomic<bool>* noted : flags) noted->store(false, std::memory_order_relaxed);
  }
  std::mutex mutex;
  std::vector<std::atomic<bool>*> flags;
};

}  // namespace

void NoteStandIn(std::atomic<bool>& noted, const char* name, uint32_t address) {
  if (noted.exchange(true, std::memory_order_relaxed)) return;
  if (rex::system::KernelState* ks = rex::system::kernel_state()) {
    NotedStandIns& n = ks->Extension<NotedStandIns>();
    std::lock_guard lock(n.mutex);
    n.flags.push_back(&noted);
  }
  rex::LogWarn("core", "{} ({:08X}) is not built yet; a stand-in returns without effect", name, address);
}

}  // namespace guest
