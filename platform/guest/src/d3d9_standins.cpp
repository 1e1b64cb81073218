// The platform's Direct3D 9 routines inside the image that the hooks wrap: the driver and ring
// set-up, the device's ring, present and interrupt machinery, resource creation and render-state
// setters of the boot path.

#include "guest/imports.h"
#include "guest/standin.h"
#include "returning_standin.h"

namespace guest {

GUEST_RETURNING_STANDIN(kD3D_VideoModeInitialize, D3D_VideoModeInitialize)
GUEST_RETURNING_STANDIN(kD3D_DriverInitialize, D3D_DriverInitialize)
GUEST_RETURNING_STANDIN(kD3DDevice_SetRingBufferParameters, D3DDevice_SetRingBufferParameters)
GUEST_RETURNING_STANDIN(kD3DDevice_EndTiling, D3DDevice_EndTiling)
GUEST_RETURNING_STANDIN(kIncrementalShaderPatchAndLoad, IncrementalShaderPatchAndLoad)
GUEST_RETURNING_STANDIN(kD3D_WorkerThread, D3D_WorkerThread)
GUEST_RETURNING_STANDIN(kD3DDevice_SynchronizeToPresentationInterval, D3DDevice_SynchronizeToPresentationInterval)
GUEST_RETURNING_STANDIN(kD3D_CDevice_BeginRingBig, D3D_CDevice_BeginRingBig)
GUEST_RETURNING_STANDIN(kD3DDeviceInitialization, D3DDeviceInitialization)
GUEST_RETURNING_STANDIN(kD3DDevice_SetRenderState_PresentInterval, D3DDevice_SetRenderState_PresentInterval)
GUEST_RETURNING_STANDIN(kD3DDeviceRenderStateB, D3DDeviceRenderStateB)
GUEST_RETURNING_STANDIN(kD3DDevice_SetRenderState_HalfPixelOffset, D3DDevice_SetRenderState_HalfPixelOffset)
GUEST_RETURNING_STANDIN(kD3DDeviceBackbuffer, D3DDeviceBackbuffer)
GUEST_RETURNING_STANDIN(kD3DDeviceSceneSetup, D3DDeviceSceneSetup)
GUEST_RETURNING_STANDIN(kD3DDevice_SetShaderGPRAllocation, D3DDevice_SetShaderGPRAllocation)
GUEST_RETURNING_STANDIN(kShaderCompilerGateFlag, ShaderCompilerGateFlag)
GUEST_RETURNING_STANDIN(kD3DDevice_CreateSurface, D3DDevice_CreateSurface)
GUEST_RETURNING_STANDIN(kD3DDevice_CreateTexture, D3DDevice_CreateTexture)
GUEST_RETURNING_STANDIN(kD3DBootBind, D3DBootBind)
GUEST_RETURNING_STANDIN(kD3DDevice_SetDepthStencilSurface, D3DDevice_SetDepthStencilSurface)
GUEST_RETURNING_STANDIN(kD3DResourceAllocA, D3DResourceAllocA)
GUEST_RETURNING_STANDIN(kD3DResourceClearA, D3DResourceClearA)
GUEST_RETURNING_STANDIN(kD3DResourceUnlockA, D3DResourceUnlockA)
GUEST_RETURNING_STANDIN(kD3DResourceAllocB, D3DResourceAllocB)
GUEST_RETURNING_STANDIN(kD3DResourceClearB, D3DResourceClearB)
GUEST_RETURNING_STANDIN(kD3DResourceUnlockB, D3DResourceUnlockB)
GUEST_RETURNING_STANDIN(kShaderProfileVertex, ShaderProfileVertex)
GUEST_RETURNING_STANDIN(kShaderProfilePixel, ShaderProfilePixel)
GUEST_RETURNING_STANDIN(kD3D_CDevice_AddCallsToPrimaryBuffer, D3D_CDevice_AddCallsToPrimaryBuffer)
GUEST_RETURNING_STANDIN(kD3DSwapNotify, D3DSwapNotify)
GUEST_RETURNING_STANDIN(kD3D_InterruptCallback, D3D_InterruptCallback)
GUEST_RETURNING_STANDIN(kD3DXpsPlay, D3DXpsPlay)
GUEST_RETURNING_STANDIN(kD3DXpsEnd, D3DXpsEnd)
GUEST_RETURNING_STANDIN(kD3DPresentWait, D3DPresentWait)
GUEST_RETURNING_STANDIN(kD3DRingWaitPoll, D3DRingWaitPoll)
GUEST_RETURNING_STANDIN(kD3DRingRangeWait, D3DRingRangeWait)
GUEST_RETURNING_STANDIN(kD3D_CDevice_KickOff, D3D_CDevice_KickOff)

// Creation and compiler routines the hooks wrap, not grown yet: each says so on its first call and
// returns with the registers as it found them (a creation returns its first argument).
GUEST_NEIGHBOUR_STANDIN(kCreateVertexDeclaration, CreateVertexDeclaration)
GUEST_NEIGHBOUR_STANDIN(kD3DDevice_CreateVertexShader, D3DDevice_CreateVertexShader)
GUEST_NEIGHBOUR_STANDIN(kD3DDevice_CreatePixelShader, D3DDevice_CreatePixelShader)
GUEST_NEIGHBOUR_STANDIN(kCompileShaderText, CompileShaderText)
GUEST_NEIGHBOUR_STANDIN(kShaderCompilerErrorEntry, ShaderCompilerErrorEntry)

// setjmp, until the run time has one: it always reports the first return (0), so the code after it
// takes its ordinary path.
void CrtSetjmp(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  NoteStandIn(noted, "CrtSetjmp", kCrtSetjmp);
  ctx.r3 = 0;
}
REX_GUEST_STANDIN(kCrtSetjmp, CrtSetjmp)

}  // namespace guest
