/*
 * Gives the hooks their shared log line, their census count and their place in the guest function
 * table.
 */
#include "internal.h"
#include "rex/logging.h"
#include "stubs/hooks.h"

namespace stubs {

void LogGuestCall(const char* label, uint32_t hit, const PPCContext& ctx) {
  rex::LogInfo("core", "Corvane hook {} call #{} lr={:08X} r3={:08X} r4={:08X} r5={:08X}", label, hit,
               uint32_t(ctx.lr), uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}

// Counts before asking the rule, so a hit that is not logged still uses up its number.
uint32_t CountAndLog(corvane_debug::CensusKey key, const char* label, const PPCContext& ctx, LogRule rule) {
  const uint32_t hit = corvane_debug::RecordHookHit(key, ctx);
  if (rule.Passes(hit)) LogGuestCall(label, hit, ctx);
  return hit;
}

// The result exists so that STUBS_HOOK can register from a static initializer.
bool RegisterHook(uint32_t address, rex::runtime::GuestFunction hook, const char* name) {
  rex::runtime::RegisterFunction({address, hook, name, rex::runtime::FunctionKind::kHook});
  return true;
}

}  // namespace stubs

namespace stubs::testing {
void ResetHooks() {
  detail::ResetSystemHooks();
  detail::ResetBootHooks();
}
}  // namespace stubs::testing
