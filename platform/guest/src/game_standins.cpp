// Game routines of the graphics start-up and frame path that the hooks wrap, until the game's own
// translated functions stand at their addresses.

#include "returning_standin.h"

namespace guest {

GUEST_RETURNING_STANDIN(0x82131088u, GraphicsDeviceSetup)
GUEST_RETURNING_STANDIN(0x82130D68u, PresentFrame)
GUEST_RETURNING_STANDIN(0x82130870u, GlInitialize)
GUEST_RETURNING_STANDIN(0x8212C7A8u, BlockPoolInit)
GUEST_RETURNING_STANDIN(0x8212C408u, GlMatrixStacksInit)
GUEST_RETURNING_STANDIN(0x82129DE0u, GlRenderStateDefaults)
GUEST_RETURNING_STANDIN(0x8212A850u, GlArrayStateDefaults)
GUEST_RETURNING_STANDIN(0x82128638u, GlSmallVertexBufferInit)
GUEST_RETURNING_STANDIN(0x8212A928u, GlScratchBlockInit)
GUEST_RETURNING_STANDIN(0x8212C7B8u, GlDeviceTableInit)
GUEST_RETURNING_STANDIN(0x8212E068u, GlScissor)
GUEST_RETURNING_STANDIN(0x8212F028u, DeviceStateBitsSet)
GUEST_RETURNING_STANDIN(0x8212F000u, DeviceStateBitsClear)
GUEST_RETURNING_STANDIN(0x8212B828u, FrameRender)
GUEST_RETURNING_STANDIN(0x8212B3C8u, SceneRender)
// The empty routine the game calls with debug-message text: it returns at once, whatever it got.
GUEST_RETURNING_STANDIN(0x82126280u, EmptyDebugMessage)

}  // namespace guest
