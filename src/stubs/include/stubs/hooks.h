#pragma once
// Hooks: host functions that stand in the guest function table in place of guest functions. A
// wrapper runs the body it replaced exactly once (through the dispatcher's record of the replaced
// function, never through the table, where the hook itself stands); a stub never runs it and answers
// in r3. Every hook logs to the category "core".
//
// A hook names its guest address once: it is a template on that address, registered with
// STUBS_HOOK, and everything it does at that address (running the body with rex::CallReplaced,
// counting in the census) follows from the same constant.

#include <atomic>
#include <cstdint>

#include "corvane_debug/census.h"
#include "kv_guest_mem/guest_names.h"
#include "kv_guest_mem/kv_guest_mem.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/ppc_context.h"

namespace stubs {

// When a counting hook logs its hit: the first `first` hits, then every `every`th.
struct LogRule {
  uint32_t first;
  uint32_t every;
  constexpr bool Passes(uint32_t hit) const { return hit <= first || hit % every == 0; }
};
inline constexpr LogRule kDefaultRule{16, 1000};

// "Corvane hook {label} call #{hit} lr=.. r3=.. r4=.. r5=.." at info level.
void LogGuestCall(const char* label, uint32_t hit, const PPCContext& ctx);

// Records one census hit of the entry and logs it under the label when the rule lets the hit
// through; returns the hit number.
uint32_t CountAndLog(corvane_debug::CensusKey key, const char* label, const PPCContext& ctx,
                     LogRule rule = kDefaultRule);

// Enters a hook in the guest function table at the address (STUBS_HOOK is the usual way).
bool RegisterHook(uint32_t address, rex::runtime::GuestFunction hook, const char* name);

// The function a wrapper stands in front of, run with the wrapper's context.
class Body {
 public:
  constexpr explicit Body(uint32_t address) : address_(address) {}
  void operator()(PPCContext& ctx, uint8_t* base) const { rex::CallReplaced(ctx, base, address_); }

 private:
  uint32_t address_;
};

// A wrapper written as a plain function of the body it wraps.
using WrapperWork = void (*)(PPCContext& ctx, uint8_t* base, Body body);
template <uint32_t Address, WrapperWork Work>
void Wrapped(PPCContext& ctx, uint8_t* base) {
  Work(ctx, base, Body(Address));
}

// Runs the body and nothing else.
template <uint32_t Address>
void Forward(PPCContext& ctx, uint8_t* base) {
  rex::CallReplaced(ctx, base, Address);
}

// The label a census wrapper logs under: the one given, or else the function's sub_ name.
template <uint32_t Address, kv_guest_mem::FixedText Label>
constexpr const char* CallLabel() {
  if constexpr (sizeof(Label.text) > 1) {
    return Label.text;
  } else {
    return kv_guest_mem::SubName<Address>();
  }
}

// Census wrappers: the hit recorded and logged before the body (the registers at entry), after it
// (r3 the result), or both, under the entry and exit points of the address.
template <uint32_t Address, LogRule Rule = kDefaultRule, kv_guest_mem::FixedText Label = "">
void CensusBefore(PPCContext& ctx, uint8_t* base) {
  CountAndLog(Address, CallLabel<Address, Label>(), ctx, Rule);
  rex::CallReplaced(ctx, base, Address);
}
template <uint32_t Address, LogRule Rule = kDefaultRule, kv_guest_mem::FixedText Label = "">
void CensusAfter(PPCContext& ctx, uint8_t* base) {
  rex::CallReplaced(ctx, base, Address);
  CountAndLog(Address, CallLabel<Address, Label>(), ctx, Rule);
}
template <uint32_t Address>
void CensusAround(PPCContext& ctx, uint8_t* base) {
  using corvane_debug::CensusKey;
  using corvane_debug::CensusPoint;
  CountAndLog(CensusKey(Address, CensusPoint::kEnter), kv_guest_mem::SubName<Address, " enter">(), ctx);
  rex::CallReplaced(ctx, base, Address);
  CountAndLog(CensusKey(Address, CensusPoint::kExit), kv_guest_mem::SubName<Address, " exit">(), ctx);
}

// The guest-range reader handed to the renderer: a host pointer to `length` readable bytes at the
// guest address, or null.
using GuestRangeReader = uint8_t* (*)(uint32_t address, uint32_t length, uint8_t* base);
inline constexpr auto& GuestRangeCallback = kv_guest_mem::GuestRangeCallback;

// What the incremental-patch hook feeds after the guest's incremental patch-and-load routine ran:
// the shader object, the vertex declaration and the microcode address read at entry. The program
// installs the renderer's handler at start-up; without one the hook only runs the body.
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

// Registers Template<address, more...> as the hook named Name at the guest address.
#define STUBS_HOOK(Name, address, Template, ...)                                                   \
  namespace {                                                                                      \
  [[maybe_unused]] const bool REX_CONCAT(stubs_hook_, __LINE__) =                                  \
      ::stubs::RegisterHook(address, &Template<address __VA_OPT__(, ) __VA_ARGS__>, #Name);        \
  }

namespace stubs::testing {
// Back to the program-start state: every counter of the hooks and the once-read KV_TRACE_BOOT.
void ResetHooks();
// Calls so far of the system-UI stub at this guest address (0 for any other address).
uint32_t BladeCalls(uint32_t address);
}  // namespace stubs::testing
