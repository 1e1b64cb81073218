#pragma once
// The Direct3D 9 call trace: which of 125 hooked guest entry points the game calls, how often, with
// which arguments and in which order around draws, and whether the hook layer intercepts at all.
// Counts, the draw-rate baseline and a summary line always; with KV_TRACE_D3D9 non-zero also
// first-call registers, argument histograms, per-draw call sequences and the full report.

#include <cstdint>

#include "kv_d3d9_trace/addresses.h"
#include "rex/ppc_context.h"

namespace kv_d3d9_trace {

// The draw call, whose calls close a per-draw call sequence.
constexpr uint32_t kDrawId = TraceIdOf(guest::kD3DDevice_DrawVertices);

// A row of the trace table, with the label the report shows ("sub_" and the address).
struct D3D9TraceEntry {
  uint64_t address;
  const char* label;
  const char* symbol;  // "" when the entry point has no known name
  uint64_t packed;     // bits 0-15 instructions, bits 16-31 static callers
};
const D3D9TraceEntry& TraceEntry(uint32_t id);

// Counts one call of the traced entry point `id` (ids above 124 are ignored).
void TraceD3D9Call(uint64_t id, const PPCContext& ctx);
// Once per guest Swap.
void OnFrame();
// Writes the report; the reason is repeated in it.
void Dump(const char* reason);

}  // namespace kv_d3d9_trace

namespace kv_d3d9_trace::testing {
// Back to the program-start state, including the once-read switch.
void ResetTrace();
uint32_t CallCount(uint32_t id);
uint32_t DrawCount();
uint64_t TotalCalls();
}  // namespace kv_d3d9_trace::testing
