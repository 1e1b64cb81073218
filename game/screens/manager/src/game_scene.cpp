// The game scene: the emulated program runs with its mode assets, its events reach the scene's
// listener, a press of A (or a waiting join request) leaves to scene 3, and a sign-in change sends
// the player back to scene 0, screen 2.
#include "game/graphics/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/function_table.h"
#include "screens_internal.h"

namespace game::screens {
namespace {

// Enter subscribes on this channel and exit unsubscribes from it, so both must use the same value.
constexpr uint32_t kSignInChannel = 0;

// GameSceneEnter () -> 1 once the assets are loaded, the machine stopped and the pending-value task
// started (steps 0-4 in the scene's step word)
void GameSceneEnter(PPCContext& ctx, uint8_t* base) {
  // A step outside 1 to 4 means a fresh entry. A stored 2, 3 or 4 resumes at that stage on a later
  // call, so the listener and the sign-in handler are registered once per entry.
  int32_t step = SceneStep(base);
  if (step < 1 || step > 4) {
    rex::CallGuest(ctx, base, resources::addr::kEmuEventAddListener, {addr::kGameSceneListener});
    rex::CallGuest(ctx, base, shell::addr::kBroadcastSubscribe,
                   {kSignInChannel, addr::kGameSceneSignInHandler, 0, 0});
    rex::CallGuest(ctx, base, services::addr::kUpdateUserContexts, {uint32_t(-1)});
    // Coming from scene 6, the machine task is resumed first and the machine then restarted; from
    // other scenes its state is kept.
    if (rex::Load32(base, ManagerField(manager::kPreviousScene)) == 6) {
      rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
      rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
    }
    if (EmulatedByte(ctx, base, emu::kStateByte) <= 1)
      rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
    // Step 1 stays local: the same call falls through to the asset request and stores 2, so a wait
    // never resumes at the registrations.
    step = 1;
  }
  if (step == 1) {
    rex::CallGuest(ctx, base, text_draw::addr::kModeAssetsRequest);
    step = 2;
    SetSceneStep(base, step);
  }
  if (step == 2) {
    // A poll result of 1 means still loading. Returning 0 with step 2 stored repeats only the poll
    // on the next call, not the request.
    if (rex::CallGuestU32(ctx, base, text_draw::addr::kModeAssetsPoll) == 1) {
      ctx.r3 = 0;
      return;
    }
    step = 3;
    SetSceneStep(base, step);
  }
  if (step == 3) {
    // The wait ends once the machine task is suspended, which GameSceneEventHandler does for an
    // event with e0 of 2 and e1 of 0 or 1.
    if (rex::CallGuestU32(ctx, base, top_level::addr::kMachineTaskIsSuspended) == 0) {
      ctx.r3 = 0;
      return;
    }
    SetSceneStep(base, 4);
  }
  rex::CallGuest(ctx, base, top_level::addr::kRegistryAddChild,
                 {rex::Load32(base, shared_store::addr::kPromptPointer), addr::kPendingValueTaskName});
  ctx.r3 = 1;
}

// GameSceneUpdate () -> 0: the scene ends only on request
void GameSceneUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = rex::Load32(base, shared_store::addr::kPromptPointer);
  rex::CallGuest(ctx, base, shared_store::addr::kPendingValuePost, {task, 1});
  // While the next scene is 0, which the sign-in handler requests, no press or join request can
  // ask for scene 3.
  if (rex::CallGuestU32(ctx, base, top_level::addr::kFrameClockFlagC) == 0 &&
      rex::Load32(base, ManagerField(manager::kNextScene)) != 0 &&
      (rex::CallGuestU32(ctx, base, resources::addr::kHookScreenFlag) & 0xFF) != 0) {
    // The input queries answer with a signed number: 0 or more counts as a press, a negative one
    // as none. The join request is asked about only when both are negative.
    bool leave = int32_t(rex::CallGuestU32(ctx, base, input::addr::kInputPlayerPressedA)) >= 0 ||
                 int32_t(rex::CallGuestU32(ctx, base, input::addr::kInputPlayerPressing, {0x200, 0})) >= 0;
    if (!leave) leave = (rex::CallGuestU32(ctx, base, services::addr::kJoinRequestPendingFor, {uint32_t(-1)}) & 0xFF) != 0;
    if (leave) {
      rex::CallGuest(ctx, base, input::addr::kUiSoundConfirm);
      // This 0 follows the 1 posted at the top of the same call, so the task's last posted value
      // on leaving is 0.
      rex::CallGuest(ctx, base, shared_store::addr::kPendingValuePost, {task, 0});
      rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {3});
    }
  }
  ctx.r3 = 0;
}

// GameSceneExit () -> 1, everything the enter registered undone
void GameSceneExit(PPCContext& ctx, uint8_t* base) {
  // The machine task is suspended before its listener is removed and its assets are released.
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  rex::CallGuest(ctx, base, resources::addr::kEmuEventRemoveListener, {addr::kGameSceneListener});
  rex::CallGuest(ctx, base, shell::addr::kBroadcastUnsubscribe, {kSignInChannel, addr::kGameSceneSignInHandler, 0});
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotResetAll);
  rex::CallGuest(ctx, base, text_draw::addr::kSpriteKeyGroupsRemoveBoth);
  rex::CallGuest(ctx, base, text_draw::addr::kModeAssetsRelease);
  // Two loads: the pointer gives the address of a word, and that word's value is what gets passed
  // on.
  const uint32_t word = rex::Load32(base, addr::kSceneSharedWordPointer);
  rex::CallGuest(ctx, base, graphics::addr::kSharedWordSet, {rex::Load32(base, word)});
  ctx.r3 = 1;
}

// GameSceneSignInHandler (userdata, argument): back to scene 0, screen 2 when the sign-in changed
void GameSceneSignInHandler(PPCContext& ctx, uint8_t* base) {
  const uint32_t argument = uint32_t(ctx.r4);
  // A zero argument returns to scene 0 unconditionally. With a nonzero one, a ready active user is
  // sent back, and one that is not ready leaves the scene running.
  if (argument != 0) {
    const uint32_t user = rex::CallGuestU32(ctx, base, services::addr::kActiveUserIndex);
    if ((rex::CallGuestU32(ctx, base, services::addr::kIsUserReady, {user}) & 0xFF) == 0) return;
  }
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
  rex::CallGuest(ctx, base, bridges::addr::kStateRecordC17CReset);
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {0});
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScreen, {2});
}

// GameSceneEventHandler (listener, event)
void GameSceneEventHandler(PPCContext& ctx, uint8_t* base) {
  const uint32_t listener = uint32_t(ctx.r3), event = uint32_t(ctx.r4);
  const uint8_t e0 = rex::Load8(base, event + emu_event::kE0), e1 = rex::Load8(base, event + emu_event::kE1);
  // For example, e0 = 2 with e1 = 1 suspends the machine and writes the rankings, while e0 = 3
  // with e1 = 1 does nothing. With e1 = 2, e0 is ignored and a nonzero e2 or e3 sets eventSeen.
  if (e1 <= 1) {
    if (e0 == 2) {
      rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
      rex::CallGuest(ctx, base, hud::addr::kRecordsWriteProfileRankings);
    }
  } else if (rex::Load8(base, event + emu_event::kE2) != 0 || rex::Load8(base, event + emu_event::kE3) != 0) {
    rex::Store8(base, listener + scene_listener::kEventSeen, 1);
  }
}

}  // namespace

// Binds the functions to their guest addresses. The sign-in handler is handed to the broadcast
// calls as such an address, not as a C++ pointer.
REX_GUEST_FUNCTION(addr::kGameSceneEnter, GameSceneEnter)
REX_GUEST_FUNCTION(addr::kGameSceneUpdate, GameSceneUpdate)
REX_GUEST_FUNCTION(addr::kGameSceneExit, GameSceneExit)
REX_GUEST_FUNCTION(addr::kGameSceneSignInHandler, GameSceneSignInHandler)
REX_GUEST_FUNCTION(addr::kGameSceneEventHandler, GameSceneEventHandler)

}  // namespace game::screens
