// The layer's routines that the top level and the host's hooks reach before the layer is built.
#include "game/graphics/addresses.h"
#include "guest/standin.h"

namespace game::graphics {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kGraphicsDeviceSetup, GraphicsDeviceSetup)
GUEST_NEIGHBOUR_STANDIN(addr::kPresentFrame, PresentFrame)
GUEST_NEIGHBOUR_STANDIN(addr::kFrameRender, FrameRender)
GUEST_NEIGHBOUR_STANDIN(addr::kSceneRender, SceneRender)
GUEST_NEIGHBOUR_STANDIN(addr::kDeviceStateBitsSet, DeviceStateBitsSet)
GUEST_NEIGHBOUR_STANDIN(addr::kDeviceStateBitsClear, DeviceStateBitsClear)
GUEST_NEIGHBOUR_STANDIN(addr::kGlInitialize, GlInitialize)
GUEST_NEIGHBOUR_STANDIN(addr::kBlockPoolInit, BlockPoolInit)
GUEST_NEIGHBOUR_STANDIN(addr::kGlMatrixStacksInit, GlMatrixStacksInit)
GUEST_NEIGHBOUR_STANDIN(addr::kGlRenderStateDefaults, GlRenderStateDefaults)
GUEST_NEIGHBOUR_STANDIN(addr::kGlArrayStateDefaults, GlArrayStateDefaults)
GUEST_NEIGHBOUR_STANDIN(addr::kGlSmallVertexBufferInit, GlSmallVertexBufferInit)
GUEST_NEIGHBOUR_STANDIN(addr::kGlScratchBlockInit, GlScratchBlockInit)
GUEST_NEIGHBOUR_STANDIN(addr::kGlDeviceTableInit, GlDeviceTableInit)
GUEST_NEIGHBOUR_STANDIN(addr::kGlScissor, GlScissor)
GUEST_NEIGHBOUR_STANDIN(addr::kGlSetAllocHooks, GlSetAllocHooks)
GUEST_NEIGHBOUR_STANDIN(addr::kGlSwapBuffers, GlSwapBuffers)
GUEST_NEIGHBOUR_STANDIN(addr::kMainShaderSetup, MainShaderSetup)
GUEST_NEIGHBOUR_STANDIN(addr::kTextureCacheReset, TextureCacheReset)

}  // namespace
}  // namespace game::graphics
