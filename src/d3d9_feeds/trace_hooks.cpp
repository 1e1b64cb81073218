// The 125 Direct3D 9 trace wrappers, nine of which feed the native renderer, and the vertex-fetch patch
// hook. Each wrapper counts its call for the trace first, then runs the body it replaced once.

#include <array>
#include <string>
#include <utility>

#include "d3d9_feeds/feeds.h"
#include "guest/imports.h"
#include "guest/standin.h"
#include "kv_d3d9_trace/kv_d3d9_trace.h"
#include "kv_plume/draw.h"
#include "rex/guest_range.h"
#include "stubs/hooks.h"

namespace d3d9_feeds {

namespace {

ResolveLinks g_resolve;

using stubs::Body;

// A trace wrapper: counts the call under the trace id of its own address, then does its work, which
// runs the body once.
template <uint32_t Address, stubs::WrapperWork Work>
void Traced(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kId = kv_d3d9_trace::TraceIdOf(Address);
  static_assert(kId < kv_d3d9_trace::kTraceCount, "a trace wrapper stands only at a traced entry point");
  kv_d3d9_trace::TraceD3D9Call(kId, ctx);
  Work(ctx, base, Body(Address));
}

void BodyOnly(PPCContext& ctx, uint8_t* base, Body body) { body(ctx, base); }

// ---- the renderer feeds ----

void SetStreamSource(PPCContext& ctx, uint8_t* base, Body body) {
  kv_plume::OnSetStreamSource(rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), rex::Low32(ctx.r7));
  body(ctx, base);
}

void InvalidateGpuCache(PPCContext& ctx, uint8_t* base, Body body) {
  if (g_resolve.onGpuCacheInvalidate) g_resolve.onGpuCacheInvalidate(rex::Low32(ctx.r4), rex::Low32(ctx.r5));
  body(ctx, base);
}

void DrawVertices(PPCContext& ctx, uint8_t* base, Body body) {
  kv_plume::OnDrawVertices(rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), base);
  body(ctx, base);
  kv_plume::SnapshotDrawVertices(base);
}

void SetPixelShader(PPCContext& ctx, uint8_t* base, Body body) {
  kv_plume::OnSetPixelShader(rex::Low32(ctx.r4));
  body(ctx, base);
}

void SetVertexShader(PPCContext& ctx, uint8_t* base, Body body) {
  kv_plume::OnSetVertexShader(rex::Low32(ctx.r4));
  body(ctx, base);
}

void SetVertexDeclaration(PPCContext& ctx, uint8_t* base, Body body) {
  kv_plume::OnSetVertexDeclaration(rex::Low32(ctx.r4));
  body(ctx, base);
}

// The guest writes the registers after the call, at the address the call returns.
void BeginShaderConstantF4(PPCContext& ctx, uint8_t* base, Body body) {
  const bool pixel = rex::Low32(ctx.r4) != 0;
  const uint32_t start = rex::Low32(ctx.r5), count = rex::Low32(ctx.r6);
  body(ctx, base);
  kv_plume::OnGpuBeginShaderConstantF4(pixel, start, count, rex::Low32(ctx.r3), base);
}

// The stencil value travels in r8.
void ClearF(PPCContext& ctx, uint8_t* base, Body body) {
  kv_plume::OnClear(rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), float(ctx.f1), rex::Low32(ctx.r8), base);
  body(ctx, base);
}

void ResolveEx(PPCContext& ctx, uint8_t* base, Body body) {
  if (g_resolve.onResolveFlags) g_resolve.onResolveFlags(rex::Low32(ctx.r4), rex::Low32(ctx.r1), float(ctx.f1), base);
  body(ctx, base);
}

struct Feed {
  uint32_t address;
  stubs::WrapperWork work;
  const char* name;
};
constexpr Feed kFeeds[] = {
    {guest::kD3DDevice_SetStreamSource, &SetStreamSource, "D3DDevice_SetStreamSourceHook"},
    {guest::kD3DDevice_InvalidateGpuCache, &InvalidateGpuCache, "D3DDevice_InvalidateGpuCacheHook"},
    {guest::kD3DDevice_DrawVertices, &DrawVertices, "D3DDevice_DrawVerticesHook"},
    {guest::kD3DDevice_SetPixelShader, &SetPixelShader, "D3DDevice_SetPixelShaderHook"},
    {guest::kD3DDevice_SetVertexShader, &SetVertexShader, "D3DDevice_SetVertexShaderHook"},
    {guest::kD3DDevice_SetVertexDeclaration, &SetVertexDeclaration, "D3DDevice_SetVertexDeclarationHook"},
    {guest::kGpuBeginShaderConstantF4, &BeginShaderConstantF4, "GpuBeginShaderConstantF4Hook"},
    {guest::kD3DDevice_ClearF, &ClearF, "D3DDevice_ClearFHook"},
    {guest::kD3DDevice_ResolveEx, &ResolveEx, "D3DDevice_ResolveExHook"},
};

static_assert([] {
  for (const Feed& f : kFeeds) {
    if (kv_d3d9_trace::TraceIdOf(f.address) == kv_d3d9_trace::kTraceCount) return false;
  }
  return true;
}(), "every feed stands at a traced entry point");

// The work of the wrapper at a traced address: its feed, or else only the body.
constexpr stubs::WrapperWork WorkAt(uint32_t address) {
  for (const Feed& f : kFeeds) {
    if (f.address == address) return f.work;
  }
  return &BodyOnly;
}
// Its name: the feed's, or else TraceHook and the trace id.
std::string NameAt(uint32_t id) {
  for (const Feed& f : kFeeds) {
    if (f.address == kv_d3d9_trace::kTracedEntryPoints[id].address) return f.name;
  }
  return "TraceHook" + std::to_string(id);
}

template <uint32_t Id>
constexpr uint32_t kTracedAddress = kv_d3d9_trace::kTracedEntryPoints[Id].address;

// One wrapper per trace id.
template <uint32_t... Ids>
bool RegisterTraceWrappers(std::integer_sequence<uint32_t, Ids...>) {
  static std::array<std::string, sizeof...(Ids)> names;
  ((names[Ids] = NameAt(Ids)), ...);
  return (stubs::RegisterHook(kTracedAddress<Ids>, &Traced<kTracedAddress<Ids>, WorkAt(kTracedAddress<Ids>)>,
                              names[Ids].c_str()) &&
          ...);
}
[[maybe_unused]] const bool g_trace_wrappers =
    RegisterTraceWrappers(std::make_integer_sequence<uint32_t, kv_d3d9_trace::kTraceCount>{});

// Beneath each wrapper, until the platform's stand-in or the translated routine stands there (either
// outranks it), a fallback for the library routine: it logs its first call and returns, so a traced
// run goes on instead of stopping at an address with no body.
template <uint32_t Address>
void TracedRoutineFallback(PPCContext&, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "TracedRoutineFallback", Address);
}
template <uint32_t... Ids>
bool RegisterTracedFallbacks(std::integer_sequence<uint32_t, Ids...>) {
  (rex::runtime::RegisterFunction({kTracedAddress<Ids>, &TracedRoutineFallback<kTracedAddress<Ids>>,
                                   "TracedRoutineFallback", rex::runtime::FunctionKind::kFallback}),
   ...);
  return true;
}
[[maybe_unused]] const bool g_traced_fallbacks =
    RegisterTracedFallbacks(std::make_integer_sequence<uint32_t, kv_d3d9_trace::kTraceCount>{});

// Not traced: the renderer reads the vertex-fetch instructions the routine patched.
void VfetchPatch(PPCContext& ctx, uint8_t* base, Body body) {
  const uint32_t shader = rex::Low32(ctx.r3), destination = rex::Low32(ctx.r4), declaration = rex::Low32(ctx.r5), variant = rex::Low32(ctx.r7);
  body(ctx, base);
  kv_plume::OnVfetchPatch(shader, destination, declaration, variant, &VfetchGuestRangeCallback, base);
}

}  // namespace

STUBS_HOOK(VfetchPatchHook, guest::kD3DVertexFetchPatch, stubs::Wrapped, &VfetchPatch)

uint8_t* GuestWordCallback(uint32_t address, uint8_t* base) { return rex::GuestRangePointer(base, address, 4); }

void SetResolveLinks(const ResolveLinks& links) { g_resolve = links; }

// Resolve links of the swap hooks' file.
const ResolveLinks& CurrentResolveLinks() { return g_resolve; }

}  // namespace d3d9_feeds
