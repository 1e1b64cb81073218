#pragma once
// Game routines that the hooks stand at and the hook census counts: the GL-style graphics layer's
// start-up and frame routines, the shared empty debug-message routine and the title launch. They
// belong to the game's subsystems and are named here until those subsystems' address headers exist.

#include <cstdint>

namespace corvane_debug::game {

constexpr uint32_t kGraphicsDeviceSetup = 0x82131088u;
constexpr uint32_t kPresentFrame = 0x82130D68u;
constexpr uint32_t kGlInitialize = 0x82130870u;
constexpr uint32_t kBlockPoolInit = 0x8212C7A8u;
constexpr uint32_t kGlMatrixStacksInit = 0x8212C408u;
constexpr uint32_t kGlRenderStateDefaults = 0x82129DE0u;
constexpr uint32_t kGlArrayStateDefaults = 0x8212A850u;
constexpr uint32_t kGlSmallVertexBufferInit = 0x82128638u;
constexpr uint32_t kGlDefaultShadersInit = 0x8212AD80u;
constexpr uint32_t kGlScratchBlockInit = 0x8212A928u;
constexpr uint32_t kGlDeviceTableInit = 0x8212C7B8u;
constexpr uint32_t kGlScissor = 0x8212E068u;
constexpr uint32_t kDeviceStateBitsSet = 0x8212F028u;
constexpr uint32_t kDeviceStateBitsClear = 0x8212F000u;
constexpr uint32_t kMainShaderSetup = 0x8212F990u;
constexpr uint32_t kFrameRender = 0x8212B828u;
constexpr uint32_t kSceneRender = 0x8212B3C8u;
constexpr uint32_t kEmptyDebugMessage = 0x82126280u;
constexpr uint32_t kLaunchTitle = 0x822105D8u;

}  // namespace corvane_debug::game
