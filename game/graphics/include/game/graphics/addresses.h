#pragma once
// Guest addresses of the GL-style graphics layer (subsystem 8) that other subsystems and the host's
// hooks call. Its routines are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::graphics::addr {

// Device set-up and the frame.
constexpr uint32_t kGraphicsDeviceSetup = 0x82131088;
constexpr uint32_t kPresentFrame = 0x82130D68;
constexpr uint32_t kFrameRender = 0x8212B828;
constexpr uint32_t kSceneRender = 0x8212B3C8;
constexpr uint32_t kDeviceStateBitsSet = 0x8212F028;
constexpr uint32_t kDeviceStateBitsClear = 0x8212F000;
constexpr uint32_t kMainShaderSetup = 0x8212F990;
constexpr uint32_t kTextureCacheReset = 0x82202020;

// The layer's start-up and its sub-initialisers.
constexpr uint32_t kGlInitialize = 0x82130870;
constexpr uint32_t kBlockPoolInit = 0x8212C7A8;
constexpr uint32_t kGlMatrixStacksInit = 0x8212C408;
constexpr uint32_t kGlRenderStateDefaults = 0x82129DE0;
constexpr uint32_t kGlArrayStateDefaults = 0x8212A850;
constexpr uint32_t kGlSmallVertexBufferInit = 0x82128638;
constexpr uint32_t kGlDefaultShadersInit = 0x8212AD80;
constexpr uint32_t kGlScratchBlockInit = 0x8212A928;
constexpr uint32_t kGlDeviceTableInit = 0x8212C7B8;
constexpr uint32_t kGlScissor = 0x8212E068;

// (allocation callback, free callback): the layer's allocator.
constexpr uint32_t kGlSetAllocHooks = 0x82130478;

// No image address fixes these; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F080000;
constexpr uint32_t kGlSwapBuffers = kWindow + 0x0;  // presents the frame

}  // namespace game::graphics::addr
