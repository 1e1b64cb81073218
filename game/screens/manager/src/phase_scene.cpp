// The phase-watch scene, which runs the emulated program while asset group A loads and answers the
// program's phase changes with overlays and requests, and the asset groups with the screens that
// load group B, the mode assets and group C.
#include <array>

#include "game/assets/addresses.h"
#include "game/core/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/online/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/function_table.h"
#include "screens_internal.h"

namespace game::screens {
namespace {

// Runs one scene and three loading screens as resumable steps: each enter function keeps its
// progress in a step word in guest memory, answers 0 in r3 while it waits and 1 when finished, so
// a repeated call picks up where the last one stopped. Loading is a request, a poll until nothing
// is busy, and a release in the matching exit function. The scene's event handler and its update
// share the listener's event-seen byte: the handler sets it, and the update leaves the scene once
// it is set. Screens that depend on the emulated program let the machine run while they wait, and
// each exit function suspends it again.
constexpr uint32_t kSignInChannel = 0, kJoinChannel = 1;
constexpr uint8_t kPhaseGroupBReady = 18;  // the sub-state that ends group B's wait
constexpr uint8_t kPhaseBusy = 19;         // either state byte at 19 holds the mode-asset screen

// An asset group: asset sets and catalogue packages, requested, polled and released in order.
struct Member {
  // Chooses between two families of calls with separate key spaces: key 4 is an asset set in group
  // A but a catalogue package in group B.
  bool catalogue;
  uint32_t key;
};
using Group = std::array<Member, 4>;
constexpr Group kGroupA = {{{false, 4}, {true, 2}, {false, 11}, {true, 9}}};
constexpr Group kGroupC = {{{false, 5}, {true, 3}, {false, 12}, {true, 10}}};
// Group B's second pair follows an option, read anew at every use.
Group GroupB(PPCContext& ctx, uint8_t* base) {
  // A non-zero answer picks set 18 with package 16, otherwise set 13 with package 11. Request,
  // poll and release work out the group separately, so they name the same members only while the
  // option stays unchanged between them.
  if (rex::CallGuestU8(ctx, base, hud::addr::kOptionsSettingIsZero) != 0) return {{{false, 6}, {true, 4}, {false, 18}, {true, 16}}};
  return {{{false, 6}, {true, 4}, {false, 13}, {true, 11}}};
}

void GroupRequest(PPCContext& ctx, uint8_t* base, const Group& g) {
  for (const Member& m : g) rex::CallGuest(ctx, base, m.catalogue ? assets::addr::kAssetCatalogRequest : text_draw::addr::kAssetSetRequest, {m.key});
}
// Every member is polled, even after a busy one.
bool GroupBusy(PPCContext& ctx, uint8_t* base, const Group& g) {
  bool busy = false;
  for (const Member& m : g) {
    // The compound assignment evaluates its right side even when busy is already true; a
    // short-circuit || here would stop polling at the first busy member.
    busy |= rex::CallGuestU32(ctx, base, m.catalogue ? assets::addr::kAssetCatalogPoll : text_draw::addr::kAssetSetPoll, {m.key}) != 0;
  }
  return busy;
}
void GroupRelease(PPCContext& ctx, uint8_t* base, const Group& g) {
  for (const Member& m : g) rex::CallGuest(ctx, base, m.catalogue ? assets::addr::kAssetCatalogRelease : text_draw::addr::kAssetSetRelease, {m.key});
}

uint32_t PendingValueTask(uint8_t* base) { return rex::Load32(base, shared_store::addr::kPromptPointer); }
// This reads the scene's own listener at its fixed address; PhaseSceneEventHandler sets the same
// field through the listener pointer it is given.
uint8_t EventSeen(uint8_t* base) { return rex::Load8(base, addr::kPhaseSceneListener + scene_listener::kEventSeen); }
void SetEventSeen(uint8_t* base, uint8_t v) { rex::Store8(base, addr::kPhaseSceneListener + scene_listener::kEventSeen, v); }

// The tests run upwards, so each needs only its upper bound: 16 gives 0, 17 gives 1, 19 gives 2.
// The argument is unsigned, so 0xFFFFFFFF falls through to class 4 instead of passing as a small
// value.
uint32_t ClassOf(uint32_t phase) {
  if (phase <= 16) return 0;
  if (phase <= 18) return 1;
  if (phase <= 28) return 2;
  if (phase <= 30) return 3;
  return 4;
}

// Shared by the join handler and by PhaseSceneEnter, which calls it for a request that was already
// pending. The machine is suspended before the mode update and the restart, and scene 3 is
// requested last.
void JoinRequested(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind1, {rex::Load32(base, addr::kOverlayPointer)});
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeConditionalUpdate, {1});
  rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {3});
}

// PhaseClass (phase) -> 0 for 0-16, 1 for 17-18, 2 for 19-28, 3 for 29-30, 4 above
void PhaseClass(PPCContext& ctx, uint8_t*) { ctx.r3 = ClassOf(uint32_t(ctx.r3)); }

// AssetGroupARequest ()
void AssetGroupARequest(PPCContext& ctx, uint8_t* base) { GroupRequest(ctx, base, kGroupA); }
// AssetGroupAPoll () -> 1 while any member loads
void AssetGroupAPoll(PPCContext& ctx, uint8_t* base) { ctx.r3 = GroupBusy(ctx, base, kGroupA) ? 1 : 0; }
// AssetGroupARelease ()
void AssetGroupARelease(PPCContext& ctx, uint8_t* base) { GroupRelease(ctx, base, kGroupA); }
// AssetGroupBPoll () -> 1 while any member loads
void AssetGroupBPoll(PPCContext& ctx, uint8_t* base) { ctx.r3 = GroupBusy(ctx, base, GroupB(ctx, base)) ? 1 : 0; }

// PhaseSceneEnter () -> 1 once group A is loaded and the handlers are subscribed; the machine stays
// suspended throughout
void PhaseSceneEnter(PPCContext& ctx, uint8_t* base) {
  // Repeated on each call, not just the first, so the machine is held through all the frames spent
  // waiting for group A.
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  int32_t step = SceneStep(base);
  // A step outside 1 to 3 counts as a fresh entry. Only then is the listener added; a call that
  // resumes the wait arrives with step 2 and skips both this and the request, so neither happens
  // twice in a visit.
  if (step < 1 || step > 3) {
    rex::CallGuest(ctx, base, resources::addr::kEmuEventAddListener, {addr::kPhaseSceneListener});
    step = 1;
    SetSceneStep(base, step);
  }
  if (step == 1) {
    rex::CallGuest(ctx, base, addr::kAssetGroupARequest);
    step = 2;
    SetSceneStep(base, step);
  }
  // The local step falls through the blocks, so the first call adds the listener, requests the
  // group and polls it in one go. While a member is busy the stored step stays 2 and the next call
  // comes straight back here.
  if (step == 2) {
    if (rex::CallGuestU32(ctx, base, addr::kAssetGroupAPoll) != 0) {
      ctx.r3 = 0;
      return;
    }
    SetSceneStep(base, 3);
  }
  // The listener has been registered since step 1, so the byte is cleared only now; a value left
  // from an earlier visit or set during the load would otherwise end the scene in its first
  // update.
  SetEventSeen(base, 0);
  rex::CallGuest(ctx, base, shell::addr::kBroadcastSubscribe, {kSignInChannel, addr::kPhaseSceneSignInHandler, 0, 0});
  rex::CallGuest(ctx, base, shell::addr::kBroadcastSubscribe, {kJoinChannel, addr::kPhaseSceneJoinHandler, 0, 0});
  // A join request made before the subscription above would not reach the handler, so it is looked
  // up once here and handled the same way. The function still answers 1 in that case.
  if (rex::CallGuestU8(ctx, base, services::addr::kJoinRequestPendingFor, {uint32_t(-1)}) != 0) JoinRequested(ctx, base);
  rex::CallGuest(ctx, base, services::addr::kUpdateUserContexts, {uint32_t(-1)});
  ctx.r3 = 1;
}

// PhaseSceneUpdate () -> 1 in the first frame after the listener has seen an event
void PhaseSceneUpdate(PPCContext& ctx, uint8_t* base) {
  // Posted before the event test, so it goes out on each update, including the one that ends the
  // scene.
  rex::CallGuest(ctx, base, shared_store::addr::kPendingValuePost, {PendingValueTask(base), 2});
  if (EventSeen(base) == 0) {
    ctx.r3 = 0;
    return;
  }
  // The inner guest call runs first and its result becomes the second argument. Category and flag
  // are both handed over before kPlayTimerEnd is called below.
  rex::CallGuest(ctx, base, core::addr::kPlayTimerSetCategory, {0, rex::CallGuestU32(ctx, base, bridges::addr::kEmuReadMode501460)});
  rex::CallGuest(ctx, base, core::addr::kPlayTimerSetFlag, {0, rex::CallGuestU32(ctx, base, bridges::addr::kBridgeIsByte5010D8Set)});
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {1});
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScreen, {7});
  rex::CallGuest(ctx, base, core::addr::kPlayTimerEnd, {0});
  ctx.r3 = 1;
}

// PhaseSceneExit () -> 1
void PhaseSceneExit(PPCContext& ctx, uint8_t* base) {
  // Suspending comes first, so the emulated program is stopped while the listener, the handlers
  // and the assets are taken away.
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  rex::CallGuest(ctx, base, resources::addr::kEmuEventRemoveListener, {addr::kPhaseSceneListener});
  // Channel and handler must match the pair given to kBroadcastSubscribe in PhaseSceneEnter.
  rex::CallGuest(ctx, base, shell::addr::kBroadcastUnsubscribe, {kSignInChannel, addr::kPhaseSceneSignInHandler, 0});
  rex::CallGuest(ctx, base, shell::addr::kBroadcastUnsubscribe, {kJoinChannel, addr::kPhaseSceneJoinHandler, 0});
  // The sprite slots and key groups are cleared before group A is released.
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotResetAll);
  rex::CallGuest(ctx, base, text_draw::addr::kSpriteKeyGroupsRemoveBoth);
  rex::CallGuest(ctx, base, addr::kAssetGroupARelease);
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeEnterSix);
  ctx.r3 = 1;
}

// PhaseSceneSignInHandler (userdata, argument)
void PhaseSceneSignInHandler(PPCContext& ctx, uint8_t* base) {
  // With a zero argument the reset below always runs. With a non-zero one it runs only if the
  // active user is ready; otherwise the handler returns and the scene carries on untouched.
  if (uint32_t(ctx.r4) != 0) {
    const uint32_t user = rex::CallGuestU32(ctx, base, services::addr::kActiveUserIndex);
    if (rex::CallGuestU8(ctx, base, services::addr::kIsUserReady, {user}) == 0) return;
  }
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeConditionalUpdate, {0});
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {0});
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScreen, {2});
}

// PhaseSceneJoinHandler (userdata, argument)
void PhaseSceneJoinHandler(PPCContext& ctx, uint8_t* base) { JoinRequested(ctx, base); }

// PhaseSceneEventHandler (listener, event): overlays and requests by the classes of the old and the
// new phase
void PhaseSceneEventHandler(PPCContext& ctx, uint8_t* base) {
  // Both arguments are copied out at once, because the guest calls below reuse r3 and r4.
  const uint32_t listener = uint32_t(ctx.r3), event = uint32_t(ctx.r4);
  const uint32_t c0 = ClassOf(rex::Load8(base, event + emu_event::kE0));
  const uint32_t c1 = ClassOf(rex::Load8(base, event + emu_event::kE1));
  const uint32_t word = rex::Load32(base, event + emu_event::kWord);
  if (c0 == c1) {
    // A change inside one class matters only in class 1, for example 17 to 18. The word is tested
    // as signed, so 0xFFFFFFFF counts as -1 and posts nothing.
    if (c0 == 1 && int32_t(word) >= 0) {
      rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind5, {rex::Load32(base, addr::kOverlayPointer), word});
    }
  } else if (c0 == 0) {
    rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind2, {rex::Load32(base, addr::kOverlayPointer)});
  } else if (c0 == 2) {
    // Reached on leaving class 2, for example 28 to 29. Screen 10 is requested only when the mode
    // call answers zero.
    if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeBeforePhase19) == 0)
      rex::CallGuest(ctx, base, addr::kScreenManagerRequestScreen, {10});
  } else if (c0 == 3) {
    // Reached on leaving class 3, for example 30 to 31 or 30 back to 5. A non-zero mode or flag
    // suspends the machine and asks for scene 3; otherwise the event's own flag chooses between
    // screen 11 and a plain overlay post.
    if (rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode) != 0 || rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeFlagC) != 0) {
      rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind8, {rex::Load32(base, addr::kOverlayPointer)});
      rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
      rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {3});
    } else if (rex::Load8(base, event + emu_event::kFlag) != 0) {
      rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind6, {rex::Load32(base, addr::kOverlayPointer)});
      rex::CallGuest(ctx, base, addr::kScreenManagerRequestScreen, {11});
    } else {
      rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind2, {rex::Load32(base, addr::kOverlayPointer)});
    }
  }
  // Set for every event, even one that matched no branch above, such as a change from 17 to 19, so
  // PhaseSceneUpdate ends the scene after any event.
  rex::Store8(base, listener + scene_listener::kEventSeen, 1);
}

// GroupBScreenEnter () -> 1 at step 4
void GroupBScreenEnter(PPCContext& ctx, uint8_t* base) {
  int32_t step = ScreenStep(base);
  if (step < 1 || step > 4) {
    // When this answers non-zero on a fresh entry, the load is skipped: nothing is requested, the
    // machine runs, and the next call starts at step 3.
    if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeBeforePhase19) != 0) {
      rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
      SetScreenStep(base, 3);
      ctx.r3 = 0;
      return;
    }
    rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
    step = 1;
  }
  if (step == 1) {
    GroupRequest(ctx, base, GroupB(ctx, base));
    step = 2;
    SetScreenStep(base, step);
  }
  if (step == 2) {
    if (rex::CallGuestU32(ctx, base, addr::kAssetGroupBPoll) != 0) {
      ctx.r3 = 0;
      return;
    }
    // The machine is released only once the whole group has loaded. Control then falls into step 3
    // within the same call.
    rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
    step = 3;
    SetScreenStep(base, step);
  }
  if (step == 3) {
    // When the mode call is non-zero and the machine is suspended, screen 10 is requested and the
    // step stays 3, so this function keeps answering 0. Otherwise a sub-state of 18 stores step 4,
    // and the following call finishes.
    if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeBeforePhase19) != 0 &&
        rex::CallGuestU8(ctx, base, top_level::addr::kMachineTaskIsSuspended) != 0) {
      rex::CallGuest(ctx, base, addr::kScreenManagerRequestScreen, {10});
    } else if (EmulatedByte(ctx, base, emu::kSubStateWord) == kPhaseGroupBReady) {
      SetScreenStep(base, 4);
    }
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind0, {rex::Load32(base, addr::kOverlayPointer)});
  rex::CallGuest(ctx, base, hud::addr::kGlobalTask1B4CStart, {0});
  ctx.r3 = 1;
}

// GroupBScreenExit () -> 1
void GroupBScreenExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, hud::addr::kGlobalTask1B4CEnd);
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotResetAll);
  GroupRelease(ctx, base, GroupB(ctx, base));
  ctx.r3 = 1;
}

// The music of the mode-asset screen, by the course word.
uint32_t ModeTrack(uint32_t course) {
  // Courses 1, 2 and 3 give tracks 3, 8 and 13; 0 and anything above 3 share track 6.
  switch (course) {
    case 1: return 3;
    case 2: return 8;
    case 3: return 13;
    default: return 6;
  }
}

// ModeAssetScreenEnter () -> 1 at step 4
void ModeAssetScreenEnter(PPCContext& ctx, uint8_t* base) {
  int32_t step = ScreenStep(base);
  if (step < 1 || step > 4) {
    rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
    step = 1;
  }
  // Step 2 is stored before this call can return, so the request, the music and the entry set are
  // started once per visit.
  if (step == 1) {
    rex::CallGuest(ctx, base, text_draw::addr::kModeAssetsRequest);
    rex::CallGuest(ctx, base, online::addr::kMusicPlayTrack, {ModeTrack(rex::CallGuestU32(ctx, base, bridges::addr::kEmuReadMode501a98)), 1});
    if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeBeforePhase19) != 0) {
      // The block is copied before the publish call, the same order HoldScreenEnter uses.
      rex::CallGuest(ctx, base, bridges::addr::kEmuCopyBlockByMode);
      rex::CallGuest(ctx, base, machine::addr::kDeviceMemoryPublishIfDirty);
    }
    rex::CallGuest(ctx, base, shared_store::addr::kLoadFixedEntrySet, {rex::CallGuestU32(ctx, base, bridges::addr::kEmuReadMode501460)});
    step = 2;
    SetScreenStep(base, step);
  }
  if (step == 2) {
    // Two waits in one: the mode assets must have loaded and, when kModeBeforePhase19 is non-zero,
    // kModeObjectGone must answer non-zero as well. The machine stays suspended until both hold.
    if (rex::CallGuestU32(ctx, base, text_draw::addr::kModeAssetsPoll) != 0 ||
        (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeBeforePhase19) != 0 && rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeObjectGone) == 0)) {
      ctx.r3 = 0;
      return;
    }
    rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
    step = 3;
    SetScreenStep(base, step);
  }
  if (step == 3) {
    const bool busy = EmulatedByte(ctx, base, emu::kSubStateWord) == kPhaseBusy ||
                      EmulatedByte(ctx, base, emu::kStateByte) == kPhaseBusy;
    // The screen moves on only when neither state byte is 19 and the mode call answers zero. Step
    // 4 takes effect on the next call, since this one still answers 0.
    if (!busy && rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeBeforePhase19) == 0) SetScreenStep(base, 4);
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind0, {rex::Load32(base, addr::kOverlayPointer)});
  rex::CallGuest(ctx, base, sound::addr::kSoundParamStartAll);
  rex::CallGuest(ctx, base, bridges::addr::kPauseControllerStart);
  ctx.r3 = 1;
}

// ModeAssetScreenExit () -> 1
void ModeAssetScreenExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotResetAll);
  rex::CallGuest(ctx, base, text_draw::addr::kModeAssetsRelease);
  rex::CallGuest(ctx, base, sound::addr::kSoundParamResetAll);
  rex::CallGuest(ctx, base, bridges::addr::kPauseControllerStop);
  rex::CallGuest(ctx, base, input::addr::kPlayerVibrationStop, {0, uint32_t(-1)});
  // The float argument travels in f1, outside the integer argument list, so it is set directly
  // before the call that takes it; an earlier guest call could overwrite it.
  ctx.f1 = 0.0;
  rex::CallGuest(ctx, base, input::addr::kPlayerPadSetFloat, {0, 0});
  ctx.r3 = 1;
}

// GroupCScreenEnter () -> 1 at step 4
void GroupCScreenEnter(PPCContext& ctx, uint8_t* base) {
  int32_t step = ScreenStep(base);
  if (step < 1 || step > 4) {
    rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
    step = 1;
  }
  if (step == 1) {
    GroupRequest(ctx, base, kGroupC);
    step = 2;
    SetScreenStep(base, step);
  }
  bool done = false;
  // Unlike the other enter functions, this chain handles one step per call after the request. If
  // the group is ready at the first poll, call one stores 3, call two stores 4 and call three
  // posts the overlay and answers 1.
  if (step == 2) {
    if (!GroupBusy(ctx, base, kGroupC)) {
      rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
      SetScreenStep(base, 3);
    }
  } else if (step == 3) {
    SetScreenStep(base, 4);
  } else {
    rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind0, {rex::Load32(base, addr::kOverlayPointer)});
    done = true;
  }
  ctx.r3 = done ? 1 : 0;
}

// GroupCScreenExit () -> 1
void GroupCScreenExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotResetAll);
  GroupRelease(ctx, base, kGroupC);
  ctx.r3 = 1;
}

}  // namespace

// These entries tie the functions to the guest addresses that the code above calls, such as
// kAssetGroupAPoll, or hands out as broadcast handlers.
REX_GUEST_FUNCTION(addr::kPhaseClass, PhaseClass)
REX_GUEST_FUNCTION(addr::kAssetGroupARequest, AssetGroupARequest)
REX_GUEST_FUNCTION(addr::kAssetGroupAPoll, AssetGroupAPoll)
REX_GUEST_FUNCTION(addr::kAssetGroupARelease, AssetGroupARelease)
REX_GUEST_FUNCTION(addr::kAssetGroupBPoll, AssetGroupBPoll)
REX_GUEST_FUNCTION(addr::kPhaseSceneEnter, PhaseSceneEnter)
REX_GUEST_FUNCTION(addr::kPhaseSceneUpdate, PhaseSceneUpdate)
REX_GUEST_FUNCTION(addr::kPhaseSceneExit, PhaseSceneExit)
REX_GUEST_FUNCTION(addr::kPhaseSceneSignInHandler, PhaseSceneSignInHandler)
REX_GUEST_FUNCTION(addr::kPhaseSceneJoinHandler, PhaseSceneJoinHandler)
REX_GUEST_FUNCTION(addr::kPhaseSceneEventHandler, PhaseSceneEventHandler)
REX_GUEST_FUNCTION(addr::kGroupBScreenEnter, GroupBScreenEnter)
REX_GUEST_FUNCTION(addr::kGroupBScreenExit, GroupBScreenExit)
REX_GUEST_FUNCTION(addr::kModeAssetScreenEnter, ModeAssetScreenEnter)
REX_GUEST_FUNCTION(addr::kModeAssetScreenExit, ModeAssetScreenExit)
REX_GUEST_FUNCTION(addr::kGroupCScreenEnter, GroupCScreenEnter)
REX_GUEST_FUNCTION(addr::kGroupCScreenExit, GroupCScreenExit)

}  // namespace game::screens
