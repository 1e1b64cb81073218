// The platform's Direct3D 9 routines of the draw path that the renderer feeds wrap. What the renderer
// reads of their work lives in the device: a stream source becomes the stream's vertex fetch constant
// (device + 1152, 8 bytes each, stream s at constant 95 - s), and shader constants are written by the
// caller at the address GpuBeginShaderConstantF4 returns.

#include <algorithm>

#include "guest/d3d9.h"
#include "guest/imports.h"
#include "returning_standin.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace guest {

// r3 device, r4 stream, r5 vertex data (guest address), r6 offset, r7 stride.
void D3DDevice_SetStreamSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = uint32_t(ctx.r3), stream = uint32_t(ctx.r4);
  if (stream > 15) return;
  const uint32_t slot = device + kD3DVertexFetchOffset + (95 - stream) * 8;
  if (!rex::GuestRangeAccessible(slot, 8, rex::memory::kProtectWrite)) return;
  const uint32_t data = uint32_t(ctx.r5) + uint32_t(ctx.r6);
  rex::Store32(base, slot, ((data & 0x1FFFFFFFu) & ~3u) | 3u);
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

GUEST_RETURNING_STANDIN(kD3DDevice_InvalidateGpuCache, D3DDevice_InvalidateGpuCache)
GUEST_RETURNING_STANDIN(kD3DDevice_DrawVertices, D3DDevice_DrawVertices)
GUEST_RETURNING_STANDIN(kD3DDevice_SetPixelShader, D3DDevice_SetPixelShader)
GUEST_RETURNING_STANDIN(kD3DDevice_SetVertexShader, D3DDevice_SetVertexShader)
GUEST_RETURNING_STANDIN(kD3DDevice_SetVertexDeclaration, D3DDevice_SetVertexDeclaration)
GUEST_RETURNING_STANDIN(kD3DDevice_ClearF, D3DDevice_ClearF)
GUEST_RETURNING_STANDIN(kD3DDevice_ResolveEx, D3DDevice_ResolveEx)
GUEST_RETURNING_STANDIN(kD3DVertexFetchPatch, D3DVertexFetchPatch)

}  // namespace guest
