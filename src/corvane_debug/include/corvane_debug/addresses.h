#pragma once
// Game routines that the hooks stand at and the hook census counts, by their owners' names: the
// GL-style graphics layer's start-up and frame routines, the shared empty debug-message routine and
// the title launch the system services leave through.

#include <cstdint>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/services/addresses.h"

namespace corvane_debug::game {

using ::game::assets::addr::kEmptyDebugMessage;
using ::game::graphics::addr::kBlockPoolInit;
using ::game::graphics::addr::kDeviceStateBitsClear;
using ::game::graphics::addr::kDeviceStateBitsSet;
using ::game::graphics::addr::kFrameRender;
using ::game::graphics::addr::kGlArrayStateDefaults;
using ::game::graphics::addr::kGlBootShadersInit;
using ::game::graphics::addr::kGlDeviceTableInit;
using ::game::graphics::addr::kGlInitialize;
using ::game::graphics::addr::kGlMatrixStacksInit;
using ::game::graphics::addr::kGlRenderStateDefaults;
using ::game::graphics::addr::kGlScissor;
using ::game::graphics::addr::kGlScratchBlockInit;
using ::game::graphics::addr::kGlSmallVertexBufferInit;
using ::game::graphics::addr::kGraphicsDeviceSetup;
using ::game::graphics::addr::kMainShaderSetup;
using ::game::graphics::addr::kPresentFrame;
using ::game::graphics::addr::kSceneRender;
using ::game::services::addr::kLaunchTitle;

}  // namespace corvane_debug::game
