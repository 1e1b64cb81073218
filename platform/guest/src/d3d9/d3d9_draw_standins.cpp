// The platform's Direct3D 9 routines of the draw path that the renderer feeds wrap. What the renderer
// reads of their work lives in the device: a stream source becomes the stream's vertex fetch constant
// (device + 1152, 8 bytes each, stream s at constant 95 - s), shader constants are written by the
// caller at the address GpuBeginShaderConstantF4 returns, and a draw first patches the vertex shader's
// live microcode for the declaration and strides in force and reports that patch through the
// vertex-fetch patch routine (whose hook hands the renderer the layout).

#include <algorithm>

#include "d3d9_internal.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "guest/shader_compiler.h"
#include "returning_standin.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "shader_internal.h"

namespace guest {

namespace {

using d3d9::Arg;
using d3d9::Device;
namespace sc = shader_container;

constexpr uint32_t kFetchConstants = 96;

uint32_t StreamStride(const uint8_t* d, uint32_t stream) {
  return rex::LoadBE32(d + kD3DDeviceStreamStridesOffset + 4 * stream);
}

// The declaration's elements: each one names its stream, offset and type (the end marker excluded).
struct Element {
  uint32_t stream, offset, type;
  uint8_t usage, usage_index;
};
std::vector<Element> DeclarationElements(uint8_t* base, uint32_t declaration) {
  std::vector<Element> out;
  uint8_t* h = d3d9::Header(base, declaration, kD3DKindVertexDeclaration);
  if (!h) return out;
  const uint32_t count = std::min(rex::LoadBE32(h + kD3DResourceHeightOffset), kMaxVertexElements - 1);
  const uint32_t list = rex::LoadBE32(h + kD3DResourceDataOffset);
  if (!rex::GuestRangePointer(base, list, count * kVertexElementSize)) return out;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = list + i * kVertexElementSize;
    out.push_back({rex::Load16(base, e + kVertexElementStream), rex::Load16(base, e + kVertexElementOffset),
                   rex::Load32(base, e + kVertexElementType), rex::Load8(base, e + kVertexElementUsage),
                   rex::Load8(base, e + kVertexElementUsageIndex)});
  }
  return out;
}

// Rewrites the fetch instruction of each of the shader's inputs from the declaration's element of the
// same usage: format (the type's low six bits), stride and offset in words, and the stream's fetch
// constant. Inputs the declaration lacks keep their placeholder.
void PatchFetches(uint8_t* base, const shaders::ContainerView& v, uint32_t microcode, const std::vector<Element>& elements,
                  const uint32_t (&strides)[kD3DStreamCount]) {
  for (uint32_t k = 0; k < v.inputs; ++k) {
    const uint32_t input = v.Input(k);
    const uint8_t usage = rex::Load8(base, input + sc::kInputUsage), index = rex::Load8(base, input + sc::kInputUsageIndex);
    const uint32_t instruction = rex::Load16(base, input + sc::kInputInstruction);
    if (uint64_t(instruction + 1) * sc::kInstructionBytes > v.microcode_bytes) continue;
    auto e = std::find_if(elements.begin(), elements.end(), [&](const Element& el) {
      return el.usage == usage && el.usage_index == index && el.type != kVertexElementEndType && el.stream < kD3DStreamCount;
    });
    if (e == elements.end()) continue;
    const uint32_t at = microcode + instruction * sc::kInstructionBytes;
    const uint32_t fetch_constant = kFetchConstants - 1 - e->stream;
    const uint32_t w0 = rex::Load32(base, at) & ~(0x1Fu << 20 | 0x3u << 25);
    rex::Store32(base, at, w0 | (fetch_constant / 3) << 20 | (fetch_constant % 3) << 25);
    rex::Store32(base, at + 4, (rex::Load32(base, at + 4) & ~(0x3Fu << 16)) | (e->type & 0x3F) << 16);
    rex::Store32(base, at + 8, ((strides[e->stream] / 4) & 0xFF) | ((e->offset / 4) & 0x7FFFFF) << 8);
  }
}

// Before a draw: when the vertex shader, the declaration in force (the device's, else the one bound to
// the shader) or the strides changed since the last patch, the shader's live microcode is patched
// and the patch reported through the vertex-fetch patch routine.
void PatchForDraw(PPCContext& ctx, uint8_t* base, uint32_t device) {
  uint8_t* d = Device(base, device);
  if (!d) return;
  const uint32_t shader = rex::LoadBE32(d + kD3DDeviceVertexShaderOffset);
  uint8_t* s = d3d9::Header(base, shader, kD3DKindVertexShader);
  if (!s) return;
  uint32_t declaration = rex::LoadBE32(d + kD3DDeviceDeclarationOffset);
  uint32_t strides[kD3DStreamCount];
  for (uint32_t i = 0; i < kD3DStreamCount; ++i) strides[i] = StreamStride(d, i);
  if (declaration == 0) {
    declaration = rex::LoadBE32(s + kD3DShaderBoundDeclarationOffset);
    strides[0] = rex::LoadBE32(s + kD3DShaderBoundStrideOffset);
  }
  if (declaration == 0) return;
  bool same = rex::LoadBE32(d + kD3DDevicePatchedShaderOffset) == shader &&
              rex::LoadBE32(d + kD3DDevicePatchedDeclarationOffset) == declaration;
  for (uint32_t i = 0; i < kD3DStreamCount && same; ++i) {
    same = rex::LoadBE32(d + kD3DDevicePatchedStridesOffset + 4 * i) == strides[i];
  }
  if (same) return;
  rex::StoreBE32(d + kD3DDevicePatchedShaderOffset, shader);
  rex::StoreBE32(d + kD3DDevicePatchedDeclarationOffset, declaration);
  for (uint32_t i = 0; i < kD3DStreamCount; ++i) rex::StoreBE32(d + kD3DDevicePatchedStridesOffset + 4 * i, strides[i]);

  shaders::ContainerView v;
  if (!shaders::ReadContainer(base, rex::LoadBE32(s + kD3DResourceDataOffset), &v) || !v.ours) return;
  const uint32_t microcode = rex::LoadBE32(s + kD3DShaderMicrocodeOffset);
  PatchFetches(base, v, microcode, DeclarationElements(base, declaration), strides);
  constexpr uint32_t kVariant = 0;
  rex::CallGuest(ctx, base, kD3DVertexFetchPatch, {shader, microcode, declaration, 0, kVariant});
}

}  // namespace

// r3 device, r4 stream, r5 vertex buffer or 0, r6 offset, r7 stride: the stream's fetch constant holds
// the physical address of the buffer's data at the offset (0 without a buffer).
void D3DDevice_SetStreamSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = Arg(ctx, 0), stream = Arg(ctx, 1), buffer = Arg(ctx, 2), offset = Arg(ctx, 3);
  uint8_t* d = Device(base, device);
  if (!d || stream >= kD3DStreamCount) return;
  rex::StoreBE32(d + kD3DDeviceStreamStridesOffset + 4 * stream, Arg(ctx, 4));
  const uint8_t* h = d3d9::Header(base, buffer, kD3DKindVertexBuffer);
  const uint32_t data = h ? rex::LoadBE32(h + kD3DResourceDataOffset) + offset : 0;
  rex::StoreBE32(d + kD3DVertexFetchOffset + (kFetchConstants - 1 - stream) * 8, data ? ((data & 0x1FFFFFFFu) & ~3u) | 3u : 0);
}
REX_GUEST_STANDIN(kD3DDevice_SetStreamSource, D3DDevice_SetStreamSource)

// r3 device, r4 pixel (non-zero) or vertex constants, r5 start register, r6 count: the registers go
// to the device's constant block; returns where the caller writes them, 0 past register 255.
void GpuBeginShaderConstantF4(PPCContext& ctx, uint8_t*) {
  const uint32_t device = uint32_t(ctx.r3), start = uint32_t(ctx.r5), count = uint32_t(ctx.r6);
  const uint32_t block = device + kD3DConstantBlockOffset + (ctx.r4 ? 4096u : 0u);
  const bool fits = start < 256 && count <= 256 - start;
  ctx.r3 = fits && rex::GuestRangeAccessible(block + start * 16, std::max(count, 1u) * 16, rex::memory::kProtectWrite)
               ? block + start * 16
               : 0;
}
REX_GUEST_STANDIN(kGpuBeginShaderConstantF4, GpuBeginShaderConstantF4)

// (device, value): the value goes to the device word at Offset.
template <uint32_t Offset>
void StoreDrawState(PPCContext& ctx, uint8_t* base) {
  if (uint8_t* d = Device(base, Arg(ctx, 0))) rex::StoreBE32(d + Offset, Arg(ctx, 1));
}
REX_GUEST_STANDIN(kD3DDevice_SetVertexShader, StoreDrawState<kD3DDeviceVertexShaderOffset>)
REX_GUEST_STANDIN(kD3DDevice_SetPixelShader, StoreDrawState<kD3DDevicePixelShaderOffset>)
REX_GUEST_STANDIN(kD3DDevice_SetVertexDeclaration, StoreDrawState<kD3DDeviceDeclarationOffset>)
REX_GUEST_STANDIN(kD3DSetPrimitiveResetEnable, StoreDrawState<kD3DDevicePrimitiveResetOffset>)

// r3 device, r4 primitive type, r5 start vertex, r6 vertex count.
void D3DDevice_DrawVertices(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = Arg(ctx, 0);
  PatchForDraw(ctx, base, device);
}
REX_GUEST_STANDIN(kD3DDevice_DrawVertices, D3DDevice_DrawVertices)

GUEST_RETURNING_STANDIN(kD3DDevice_InvalidateGpuCache, D3DDevice_InvalidateGpuCache)
GUEST_RETURNING_STANDIN(kD3DDevice_ClearF, D3DDevice_ClearF)
GUEST_RETURNING_STANDIN(kD3DDevice_ResolveEx, D3DDevice_ResolveEx)
GUEST_RETURNING_STANDIN(kD3DVertexFetchPatch, D3DVertexFetchPatch)

}  // namespace guest
