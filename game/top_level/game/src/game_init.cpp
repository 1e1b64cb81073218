// The game's initialisation, in one fixed order in the first frame, and its teardown, tried once a
// frame after an exit request until no registry object is still ending.

#include <string>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "game/top_level/registry_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::top_level {
namespace {

using rex::CallGuest;

// The shared empty routine: it does nothing, but the host's census counts each call.
void Empty(PPCContext& ctx, uint8_t* base) { CallGuest(ctx, base, assets::addr::kEmptyDebugMessage); }

void GameInit(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, text_draw::addr::kShaderProgramsReset);
  CallGuest(ctx, base, text_draw::addr::kShaderProgramsLoad);
  CallGuest(ctx, base, input::addr::kInputSystemInit);
  CallGuest(ctx, base, addr::kSharedReturnOne);
  CallGuest(ctx, base, graphics::addr::kTextureCacheInit);
  for (int i = 0; i < 4; ++i) Empty(ctx, base);
  CallGuest(ctx, base, models::addr::kModelSetLoad);
  CallGuest(ctx, base, sound::addr::kSoundLayerInit);
  CallGuest(ctx, base, shell::addr::kApplyVolumeOptions);
  CallGuest(ctx, base, resources::addr::kResourceManagerAudioInit, {0});
  CallGuest(ctx, base, addr::kGameAssetsInit);
  CallGuest(ctx, base, machine::addr::kSettingsInit);
  CallGuest(ctx, base, models::addr::kCameraCreate);
  CallGuest(ctx, base, shared_store::addr::kSceneLightingInit);
  CallGuest(ctx, base, shared_store::addr::kStubChannelSetRegister);
  CallGuest(ctx, base, assets::addr::kIdObjectSystemStart);
  CallGuest(ctx, base, screens::addr::kScreenManagerInit);
  Empty(ctx, base);
  CallGuest(ctx, base, addr::kStartupSequenceReset);
  CallGuest(ctx, base, addr::kOverlayRegister);
  CallGuest(ctx, base, text_draw::addr::kFrameStageListInit);
  rex::Store8(base, addr::kGameContext + game_context::kSwitchE, 0);
  ctx.r3 = 0;
}

// A registry object that never finishes its end steps would hold the game in its exit for ever.
// After this many frames of waiting (ten seconds at 60 frames a second) the teardown names the
// objects still ending and goes on without them.
constexpr uint32_t kTeardownFrameBound = 600;
// The registry list is guest data: a walk over it stops after this many nodes.
constexpr uint32_t kMaxListedObjects = 4096;

void LogObjectsStillEnding(PPCContext& ctx, uint8_t* base, uint32_t frames) {
  using namespace registry_manager;
  using namespace registry_object;
  const uint32_t manager = rex::Load32(base, addr::kRegistryManagerPointer);
  if (manager == 0) return;
  const guest::GuestList nodes(ctx, base, manager + kList, kNodeSize);
  uint32_t seen = 0;
  for (uint32_t node = nodes.Begin(); node != nodes.End() && seen < kMaxListedObjects;
       node = nodes.Next(node), ++seen) {
    const uint32_t object = rex::Load32(base, node + kNodeObject);
    if (object == 0 || int32_t(rex::Load32(base, object + kLifeState)) != kLifeEnding) continue;
    rex::LogWarn("core", "GameTeardown: \"{}\" is still ending after {} frames; the teardown goes on without it",
                 rex::LoadString(base, object + kName, kNameSize - 1), frames);
  }
}

// -> 1 when it must be called again in the next frame, 0 when the teardown is complete
void GameTeardown(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kRegistryEndAll);
  CallGuest(ctx, base, addr::kRegistryUpdateAll);
  if ((CallGuest(ctx, base, addr::kRegistryAnyEnding) & 0xFF) != 0) {
    const uint32_t waited = rex::Load32(base, addr::kTeardownFramesWaited) + 1;
    if (waited < kTeardownFrameBound) {
      rex::Store32(base, addr::kTeardownFramesWaited, waited);
      ctx.r3 = 1;
      return;
    }
    LogObjectsStillEnding(ctx, base, waited);
  }
  rex::Store32(base, addr::kTeardownFramesWaited, 0);

  CallGuest(ctx, base, shared_store::addr::kStubChannelSetRequestEnd);
  CallGuest(ctx, base, addr::kRegistryClearList);
  Empty(ctx, base);
  CallGuest(ctx, base, assets::addr::kIdObjectSystemStop);
  Empty(ctx, base);
  CallGuest(ctx, base, models::addr::kCameraDestroy);
  CallGuest(ctx, base, text_draw::addr::kFrameStageListShutdown);
  // The draw queue's teardown entry: the commands still filed are destroyed here, since the exit
  // thunk that frees the lists' storage does not destroy what they hold.
  CallGuest(ctx, base, text_draw::addr::kDrawQueueClearAtExit);
  CallGuest(ctx, base, addr::kOverlayRequestEnd);
  CallGuest(ctx, base, addr::kGameAssetsShutdown);
  CallGuest(ctx, base, resources::addr::kResourceManagerShutdown);
  CallGuest(ctx, base, sound::addr::kSoundLayerShutdown);
  CallGuest(ctx, base, models::addr::kModelSetFree);
  for (int i = 0; i < 4; ++i) Empty(ctx, base);
  CallGuest(ctx, base, graphics::addr::kTextureCacheShutdown);
  CallGuest(ctx, base, input::addr::kInputShutdownPads);
  for (int i = 0; i < 3; ++i) Empty(ctx, base);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGameInit, GameInit)
REX_GUEST_FUNCTION(addr::kGameTeardown, GameTeardown)

}  // namespace game::top_level
