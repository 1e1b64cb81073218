#include <atomic>

#include "corvane_debug/census.h"
#include "internal.h"
#include "kv_guest_mem/kv_guest_mem.h"
#include "rex/dispatcher.h"
#include "rex/logging.h"
#include "stubs/hooks.h"

namespace stubs {

void LogGuestCall(const char* label, uint32_t hit, const PPCContext& ctx) {
  rex::LogInfo("core", "Corvane hook {} call #{} lr={:08X} r3={:08X} r4={:08X} r5={:08X}", label, hit,
               uint32_t(ctx.lr), uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}

void RunBody(PPCContext& ctx, uint8_t* base, uint32_t address) { rex::CallReplaced(ctx, base, address); }

void CensusBefore(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t id, const char* label,
                  LogRule rule) {
  const uint32_t hit = corvane_debug::RecordHookHit(id, ctx);
  if (rule.Passes(hit)) LogGuestCall(label, hit, ctx);
  RunBody(ctx, base, address);
}

void CensusAfter(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t id, const char* label,
                 LogRule rule) {
  RunBody(ctx, base, address);
  const uint32_t hit = corvane_debug::RecordHookHit(id, ctx);
  if (rule.Passes(hit)) LogGuestCall(label, hit, ctx);
}

uint8_t* GuestRangeCallback(uint32_t address, uint32_t length, uint8_t* base) {
  return kv_guest_mem::GuestPointer(base, address, length);
}

}  // namespace stubs

namespace stubs::testing {
void ResetHooks() {
  detail::ResetSystemHooks();
  detail::ResetBootHooks();
}
}  // namespace stubs::testing
