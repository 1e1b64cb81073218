// The shared routine that answers 1: class tables name it for steps that have nothing to do and
// are done at once.
#include <atomic>

#include "game/top_level/addresses.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::top_level {
namespace {

void SharedReturnOne(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }

// The game's first top-level callback is not built yet: it says so once and installs nothing, so the
// run loop ends after its first update step.
void GamePreInitCallback(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  if (!noted.exchange(true, std::memory_order_relaxed)) {
    rex::LogWarn("core", "GamePreInitCallback ({:08X}) is not built yet; a stand-in returns without effect",
                 addr::kGamePreInitCallback);
  }
  ctx.r3 = 0;
}
REX_GUEST_STANDIN(addr::kGamePreInitCallback, GamePreInitCallback)

}  // namespace

REX_GUEST_FUNCTION(addr::kSharedReturnOne, SharedReturnOne)

}  // namespace game::top_level
