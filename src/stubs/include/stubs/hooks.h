#pragma once
// Hooks: host functions that stand in the guest function table in place of guest functions. A
// wrapper runs the body it replaced exactly once (through the dispatcher's record of the replaced
// function, never through the table, where the hook itself stands); a stub never runs it and answers
// in r3. Every hook logs to the category "core".

#include <atomic>
#include <cstdint>

#include "rex/ppc_context.h"

namespace stubs {

// When a hook with a census id logs its hit: the first `first` hits, then every `every`th.
struct LogRule {
  uint32_t first;
  uint32_t every;
  constexpr bool Passes(uint32_t hit) const { return hit <= first || hit % every == 0; }
};
inline constexpr LogRule kDefaultRule{16, 1000};

// "Corvane hook {label} call #{hit} lr=.. r3=.. r4=.. r5=.." at info level.
void LogGuestCall(const char* label, uint32_t hit, const PPCContext& ctx);

// Runs the body the hook at this guest address took the place of.
void RunBody(PPCContext& ctx, uint8_t* base, uint32_t address);

// Census wrappers: record the hit before (registers at entry) or after the body (r3 the result) and
// log it when the rule lets it through.
void CensusBefore(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t id, const char* label,
                  LogRule rule = kDefaultRule);
void CensusAfter(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t id, const char* label,
                 LogRule rule = kDefaultRule);

// The guest-range reader handed to the renderer: a host pointer to `length` readable bytes at the
// guest address, or null.
uint8_t* GuestRangeCallback(uint32_t address, uint32_t length, uint8_t* base);
using GuestRangeReader = uint8_t* (*)(uint32_t address, uint32_t length, uint8_t* base);

// What the incremental-patch hook feeds after the guest's incremental patch-and-load routine ran:
// the shader object, the vertex declaration and the microcode address read at entry. The renderer
// installs its handler; without one the hook only runs the body.
using IncrementalPatchHandler = void (*)(uint32_t shader, uint32_t declaration, uint32_t microcode,
                                         GuestRangeReader reader, uint8_t* base);
void SetIncrementalPatchHandler(IncrementalPatchHandler handler);

// The common body of the system-UI stubs: warns on the first call of this stub (counter), then
// reports a system UI opened (notification 9, value 1), waits 100 ms and reports it closed (value 0).
void KvBladeOpenClose(const char* import_name, std::atomic<uint32_t>& counter);

// The boot trace's view of the ring cursors and fence slots (only while KV_TRACE_BOOT is on).
bool BootTraceOn();
void DumpRingCursors(uint8_t* base, const char* tag);

}  // namespace stubs

namespace stubs::testing {
// Back to the program-start state: every counter of the hooks and the once-read KV_TRACE_BOOT.
void ResetHooks();
// Calls so far of the system-UI stub at this guest address (0 for any other address).
uint32_t BladeCalls(uint32_t address);
}  // namespace stubs::testing
