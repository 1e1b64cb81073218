// The platform's Direct3D 9 routines inside the image that the hooks wrap and nothing here relies on
// beyond their return: the driver and ring set-up, the device's ring and XPS machinery, the shader
// compiler's internals. The device and its resources are d3d9_device.cpp's and d3d9_resources.cpp's,
// shaders d3d9_shaders.cpp's, the compiler shader_compiler.cpp's.

#include "guest/imports.h"
#include "guest/standin.h"
#include "returning_standin.h"

namespace guest {

GUEST_RETURNING_STANDIN(kD3D_VideoModeInitialize, D3D_VideoModeInitialize)
GUEST_RETURNING_STANDIN(kD3D_DriverInitialize, D3D_DriverInitialize)
GUEST_RETURNING_STANDIN(kD3DDevice_SetRingBufferParameters, D3DDevice_SetRingBufferParameters)
GUEST_RETURNING_STANDIN(kIncrementalShaderPatchAndLoad, IncrementalShaderPatchAndLoad)
GUEST_RETURNING_STANDIN(kD3D_WorkerThread, D3D_WorkerThread)
GUEST_RETURNING_STANDIN(kD3DDevice_SynchronizeToPresentationInterval, D3DDevice_SynchronizeToPresentationInterval)
GUEST_RETURNING_STANDIN(kD3D_CDevice_BeginRingBig, D3D_CDevice_BeginRingBig)
GUEST_RETURNING_STANDIN(kShaderCompilerGateFlag, ShaderCompilerGateFlag)
GUEST_RETURNING_STANDIN(kD3D_CDevice_AddCallsToPrimaryBuffer, D3D_CDevice_AddCallsToPrimaryBuffer)
GUEST_RETURNING_STANDIN(kD3DSwapNotify, D3DSwapNotify)
GUEST_RETURNING_STANDIN(kD3DXpsPlay, D3DXpsPlay)
GUEST_RETURNING_STANDIN(kD3DXpsEnd, D3DXpsEnd)
GUEST_RETURNING_STANDIN(kD3DRingWaitPoll, D3DRingWaitPoll)
GUEST_RETURNING_STANDIN(kD3DRingRangeWait, D3DRingRangeWait)
GUEST_RETURNING_STANDIN(kD3D_CDevice_KickOff, D3D_CDevice_KickOff)

// A compiler routine the hooks wrap, not grown yet: it says so on its first call and returns with the
// registers as it found them.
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
