// The 125 Direct3D 9 trace wrappers, nine of which feed the native renderer, and the vertex-fetch patch
// hook. Each wrapper counts its call for the trace first, then runs the body it replaced once.

#include <array>
#include <string>
#include <utility>

#include "d3d9_feeds/feeds.h"
#include "kv_d3d9_trace/kv_d3d9_trace.h"
#include "kv_guest_mem/kv_guest_mem.h"
#include "kv_plume/draw.h"
#include "rex/function_table.h"
#include "stubs/hooks.h"

namespace d3d9_feeds {

namespace {

ResolveLinks g_resolve;

uint32_t Reg(uint64_t r) { return uint32_t(r); }

uint32_t Address(uint32_t id) { return uint32_t(kv_d3d9_trace::TraceEntry(id).address); }

void Traced(uint32_t id, PPCContext& ctx) { kv_d3d9_trace::TraceD3D9Call(id, ctx); }

template <uint32_t Id>
void TraceHook(PPCContext& ctx, uint8_t* base) {
  Traced(Id, ctx);
  stubs::RunBody(ctx, base, Address(Id));
}

// The trace ids whose wrapper feeds the renderer; every other id gets a plain wrapper.
constexpr uint32_t kFeedIds[] = {30, 38, 39, 51, 52, 53, 90, 102, 105};

constexpr bool IsFeed(uint32_t id) {
  for (uint32_t f : kFeedIds) {
    if (f == id) return true;
  }
  return false;
}

template <size_t... Ids>
bool RegisterPlainWrappers(std::index_sequence<Ids...>) {
  static std::array<std::string, sizeof...(Ids)> names;
  ((IsFeed(Ids) ? void() : (names[Ids] = "TraceHook" + std::to_string(Ids),
                            rex::runtime::RegisterFunction({Address(Ids), &TraceHook<Ids>, names[Ids].c_str(),
                                                            rex::runtime::FunctionKind::kHook}))),
   ...);
  return true;
}
const bool g_plainWrappers = RegisterPlainWrappers(std::make_index_sequence<kv_d3d9_trace::kTraceCount>{});

}  // namespace

uint8_t* VfetchGuestRangeCallback(uint32_t address, uint32_t length, uint8_t* base) {
  return kv_guest_mem::GuestPointer(base, address, length);
}

uint8_t* GuestWordCallback(uint32_t address, uint8_t* base) { return kv_guest_mem::GuestPointer(base, address, 4); }

void SetResolveLinks(const ResolveLinks& links) { g_resolve = links; }

void D3DDevice_SetStreamSourceHook(PPCContext& ctx, uint8_t* base) {
  Traced(30, ctx);
  kv_plume::OnSetStreamSource(Reg(ctx.r4), Reg(ctx.r5), Reg(ctx.r6), Reg(ctx.r7));
  stubs::RunBody(ctx, base, Address(30));
}
REX_GUEST_HOOK(0x8221F490u, D3DDevice_SetStreamSourceHook)

void D3DDevice_InvalidateGpuCacheHook(PPCContext& ctx, uint8_t* base) {
  Traced(38, ctx);
  if (g_resolve.onGpuCacheInvalidate) g_resolve.onGpuCacheInvalidate(Reg(ctx.r4), Reg(ctx.r5));
  stubs::RunBody(ctx, base, Address(38));
}
REX_GUEST_HOOK(0x82221818u, D3DDevice_InvalidateGpuCacheHook)

void D3DDevice_DrawVerticesHook(PPCContext& ctx, uint8_t* base) {
  Traced(39, ctx);
  kv_plume::OnDrawVertices(Reg(ctx.r3), Reg(ctx.r4), Reg(ctx.r5), Reg(ctx.r6), base);
  stubs::RunBody(ctx, base, Address(39));
  kv_plume::SnapshotDrawVertices(base);
}
REX_GUEST_HOOK(0x82221918u, D3DDevice_DrawVerticesHook)

void D3DDevice_SetPixelShaderHook(PPCContext& ctx, uint8_t* base) {
  Traced(51, ctx);
  kv_plume::OnSetPixelShader(Reg(ctx.r4));
  stubs::RunBody(ctx, base, Address(51));
}
REX_GUEST_HOOK(0x82223A10u, D3DDevice_SetPixelShaderHook)

void D3DDevice_SetVertexShaderHook(PPCContext& ctx, uint8_t* base) {
  Traced(52, ctx);
  kv_plume::OnSetVertexShader(Reg(ctx.r4));
  stubs::RunBody(ctx, base, Address(52));
}
REX_GUEST_HOOK(0x82223BD0u, D3DDevice_SetVertexShaderHook)

void D3DDevice_SetVertexDeclarationHook(PPCContext& ctx, uint8_t* base) {
  Traced(53, ctx);
  kv_plume::OnSetVertexDeclaration(Reg(ctx.r4));
  stubs::RunBody(ctx, base, Address(53));
}
REX_GUEST_HOOK(0x82223DA0u, D3DDevice_SetVertexDeclarationHook)

// The guest writes the registers after the call, at the address the call returns.
void GpuBeginShaderConstantF4Hook(PPCContext& ctx, uint8_t* base) {
  Traced(90, ctx);
  const bool pixel = Reg(ctx.r4) != 0;
  const uint32_t start = Reg(ctx.r5), count = Reg(ctx.r6);
  stubs::RunBody(ctx, base, Address(90));
  kv_plume::OnGpuBeginShaderConstantF4(pixel, start, count, Reg(ctx.r3), base);
}
REX_GUEST_HOOK(0x822298B0u, GpuBeginShaderConstantF4Hook)

// The stencil value travels in r8.
void D3DDevice_ClearFHook(PPCContext& ctx, uint8_t* base) {
  Traced(102, ctx);
  kv_plume::OnClear(Reg(ctx.r4), Reg(ctx.r5), Reg(ctx.r6), float(ctx.f1), Reg(ctx.r8), base);
  stubs::RunBody(ctx, base, Address(102));
}
REX_GUEST_HOOK(0x8222C390u, D3DDevice_ClearFHook)

void D3DDevice_ResolveExHook(PPCContext& ctx, uint8_t* base) {
  Traced(105, ctx);
  if (g_resolve.onResolveFlags) g_resolve.onResolveFlags(Reg(ctx.r4), Reg(ctx.r1), float(ctx.f1), base);
  stubs::RunBody(ctx, base, Address(105));
}
REX_GUEST_HOOK(0x8222DA70u, D3DDevice_ResolveExHook)

// Not traced: the renderer reads the vertex-fetch instructions the routine patched.
void VfetchPatchHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t shader = Reg(ctx.r3), destination = Reg(ctx.r4), declaration = Reg(ctx.r5), variant = Reg(ctx.r7);
  stubs::RunBody(ctx, base, 0x82231BF8u);
  kv_plume::OnVfetchPatch(shader, destination, declaration, variant, &VfetchGuestRangeCallback, base);
}
REX_GUEST_HOOK(0x82231BF8u, VfetchPatchHook)

// Resolve links of the swap hooks' file.
const ResolveLinks& CurrentResolveLinks() { return g_resolve; }

}  // namespace d3d9_feeds
