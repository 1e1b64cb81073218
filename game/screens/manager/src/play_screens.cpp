// The machine-driven screens: the hold screen runs the emulated program out of its excluded states
// and holds until the first display object is gone; the play screen runs it until the game scene's
// listener has seen an event; the wait screen waits for the second display object or the status
// flag; and a screen update that applies the sound parameters.
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/machine/addresses.h"
#include "game/online/addresses.h"
#include "game/resources/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/sound/addresses.h"
#include "rex/function_table.h"
#include "screens_internal.h"

namespace game::screens {
namespace {

constexpr uint32_t kHoldMusicTrack = 7;

uint32_t PendingValueTask(uint8_t* base) { return rex::Load32(base, shared_store::addr::kPromptPointer); }

// HoldScreenEnter () -> 1 at step 3
void HoldScreenEnter(PPCContext& ctx, uint8_t* base) {
  const uint8_t state = EmulatedByte(ctx, base, emu::kStateByte), sub = EmulatedByte(ctx, base, emu::kSubStateWord);
  const bool ready = state != 8 && state != 30 && sub != 8 && sub != 10;
  bool done = false;
  switch (ScreenStep(base)) {
    case 1:
      if (ready) {
        rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
        SetScreenStep(base, 2);
      }
      break;
    case 2:
      rex::CallGuest(ctx, base, bridges::addr::kEmuCopyBlockByMode);
      rex::CallGuest(ctx, base, machine::addr::kDeviceMemoryPublishIfDirty);
      rex::CallGuest(ctx, base, shared_store::addr::kLoadFixedEntrySet, {rex::CallGuestU32(ctx, base, bridges::addr::kEmuReadMode501460)});
      rex::CallGuest(ctx, base, online::addr::kMusicPlayTrack, {kHoldMusicTrack, 1});
      SetScreenStep(base, 3);
      break;
    case 3:
      done = true;
      break;
    default:
      rex::CallGuest(ctx, base, graphics::addr::kGlEnterSuspendMode);
      rex::CallGuest(ctx, base, core::addr::kSecondsClockUpdate);
      if (ready) {
        SetScreenStep(base, 2);
      } else {
        rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
        SetScreenStep(base, 1);
      }
      break;
  }
  ctx.r3 = done ? 1 : 0;
}

// HoldScreenUpdate () -> 1 once the first display sequence (GlobalTask30E0) is gone
void HoldScreenUpdate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = (rex::CallGuestU32(ctx, base, top_level::addr::kGlobalTask30E0Alive) & 0xFF) == 0 ? 1 : 0;
}

// HoldScreenExit () -> 1
void HoldScreenExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kGlobalTask30E0Stop);
  rex::CallGuest(ctx, base, graphics::addr::kGlLeaveSuspendMode);
  ctx.r3 = 1;
}

// PlayScreenEnter () -> 1 at step 2
void PlayScreenEnter(PPCContext& ctx, uint8_t* base) {
  int32_t step = ScreenStep(base);
  if (step != 1 && step != 2) {
    const uint32_t word = rex::Load32(base, addr::kSceneSharedWordPointer);
    rex::CallGuest(ctx, base, graphics::addr::kSharedWordSet, {rex::Load32(base, word)});
    rex::CallGuest(ctx, base, core::addr::kSecondsClockUpdate);
    rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
    step = 1;
    SetScreenStep(base, step);
  }
  if (step == 1) {
    if (EmulatedByte(ctx, base, emu::kSubStateWord) != 2 && EmulatedByte(ctx, base, emu::kStateByte) != 2) {
      SetScreenStep(base, 2);
    }
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind0, {rex::Load32(base, addr::kOverlayPointer)});
  rex::Store8(base, addr::kGameSceneListener + scene_listener::kEventSeen, 0);
  ctx.r3 = 1;
}

// PlayScreenUpdate () -> 1 once the game scene's listener has seen an event
void PlayScreenUpdate(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
  const bool seen = rex::Load8(base, addr::kGameSceneListener + scene_listener::kEventSeen) != 0;
  if (seen) rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind3, {rex::Load32(base, addr::kOverlayPointer)});
  ctx.r3 = seen ? 1 : 0;
}

// PlayScreenExit () -> 1; the music goes on only into the game scene
void PlayScreenExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  rex::CallGuest(ctx, base, bridges::addr::kEmuSetFlag82502534, {1});
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotResetAll);
  if (rex::Load32(base, ManagerField(manager::kNextScene)) != 2) rex::CallGuest(ctx, base, sound::addr::kSoundStreamStop, {0});
  ctx.r3 = 1;
}

// WaitScreenEnter () -> 1
void WaitScreenEnter(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, core::addr::kSecondsClockUpdate);
  ctx.r3 = 1;
}

// WaitScreenUpdate () -> 1 once the second display sequence (GlobalTask3088) is gone or the status
// flag is set
void WaitScreenUpdate(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, shared_store::addr::kPendingFlagSet, {PendingValueTask(base), 0});
  bool done = (rex::CallGuestU32(ctx, base, top_level::addr::kGlobalTask3088Alive) & 0xFF) == 0;
  for (uint32_t player : {0u, 1u}) {
    const uint32_t record = rex::CallGuestU32(ctx, base, sound::addr::kStatusRecordForIndex, {player, 0});
    if (rex::Load8(base, record + sound::addr::kStatusRecordFlag) != 0) done = true;
  }
  ctx.r3 = done ? 1 : 0;
}

// WaitScreenExit () -> 1
void WaitScreenExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, shared_store::addr::kPendingFlagSet, {PendingValueTask(base), 1});
  rex::CallGuest(ctx, base, top_level::addr::kGlobalTask3088Stop);
  ctx.r3 = 1;
}

// SoundParamScreenUpdate () -> 0
void SoundParamScreenUpdate(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sound::addr::kSoundParamApplyAll);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kHoldScreenEnter, HoldScreenEnter)
REX_GUEST_FUNCTION(addr::kHoldScreenUpdate, HoldScreenUpdate)
REX_GUEST_FUNCTION(addr::kHoldScreenExit, HoldScreenExit)
REX_GUEST_FUNCTION(addr::kPlayScreenEnter, PlayScreenEnter)
REX_GUEST_FUNCTION(addr::kPlayScreenUpdate, PlayScreenUpdate)
REX_GUEST_FUNCTION(addr::kPlayScreenExit, PlayScreenExit)
REX_GUEST_FUNCTION(addr::kWaitScreenEnter, WaitScreenEnter)
REX_GUEST_FUNCTION(addr::kWaitScreenUpdate, WaitScreenUpdate)
REX_GUEST_FUNCTION(addr::kWaitScreenExit, WaitScreenExit)
REX_GUEST_FUNCTION(addr::kSoundParamScreenUpdate, SoundParamScreenUpdate)

}  // namespace game::screens
