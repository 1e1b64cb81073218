// The race screen: its enter brings the emulated machine from the entrant list into the linked race
// in seven steps (handing the machine to the emulated program and back at each wait), its update
// drives the link exchange and watches the program for the race's end, and its exit tears it all
// down once the lobby lets the race be left.
#include <algorithm>
#include <array>
#include <utility>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/online/addresses.h"
#include "game/resources/addresses.h"
#include "game/scenes/race_link_layout.h"
#include "game/scenes/scenes_layout.h"
#include "game/services/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/function_table.h"
#include "scenes_internal.h"

namespace game::scenes {
namespace {

// The listeners the screen holds, in the order of their subscription (and of their removal).
constexpr std::array<std::pair<uint32_t, uint32_t>, 5> kListeners = {{
    {7, mc::kBankedRamRowDraw},
    {8, mc::kBankedRamRowDraw},
    {5, scenes::addr::kEntrantReadyListener},
    {9, scenes::addr::kRaceResultListener},
    {10, scenes::addr::kEntrantAbsentListener},
}};

uint32_t Component(uint8_t* base) { return rex::Load32(base, shared_store::addr::kPromptPointer); }
void SetStep(uint8_t* base, int32_t step) { SetManagerWord(base, screens::manager::kScreenStep, step); }

uint32_t EntrantAt(uint32_t i) { return scenes::addr::kEntrantTable + entrant_table::kRecords + entrant_record::kSize * i; }
uint32_t EntrantCount(uint8_t* base) {
  return std::min<uint32_t>(rex::Load32(base, scenes::addr::kEntrantTable + entrant_table::kCount), entrant_table::kCapacity);
}

// The race music, by the emulated program's course code.
uint32_t RaceTrack(PPCContext& ctx, uint8_t* base) {
  switch (rex::CallGuestU32(ctx, base, bridges::addr::kEmuReadMode501a98)) {
    case 1: return 3;
    case 2: return 8;
    default: return 6;
  }
}

void StopPad(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, input::addr::kPlayerVibrationStop, {0, uint32_t(-1)});
  ctx.f1 = 0.0;
  rex::CallGuest(ctx, base, input::addr::kPlayerPadSetFloat, {0, 0});
}

// An entrant that has not reported ready and is still a member holds step 6.
bool EntrantStillComing(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < EntrantCount(base); ++i) {
    if (rex::Load8(base, EntrantAt(i) + entrant_record::kReady) != 0) continue;
    if (rex::CallGuestU32(ctx, base, on::kOnlineLobbyMemberQuery, {i, 0, 0, 0, 0, 0}) != 0) return true;
  }
  return false;
}

// The enter's steps; a completed step falls through to the next unless it hands the machine over.
uint32_t EnterSteps(PPCContext& ctx, uint8_t* base) {
  uint32_t step = uint32_t(ManagerWord(base, screens::manager::kScreenStep));
  if (step == 0 || step > 7) {
    rex::Store8(base, scenes::addr::kRaceStateWatch + race_watch::kChanged, 0);
    rex::CallGuest(ctx, base, resources::addr::kEmuEventAddListener, {scenes::addr::kRaceStateWatch});
    for (auto [channel, listener] : kListeners) rex::CallGuest(ctx, base, sh::kBroadcastSubscribe, {channel, listener, 0, 0});
    rex::CallGuest(ctx, base, mc::kBankedRamClear);
    rex::CallGuest(ctx, base, mc::kBankedRamVisitBank, {scenes::addr::kLinkSlotsToBank});
    rex::Store32(base, scenes::addr::kRaceFrameCounter, 0);
    rex::Store8(base, scenes::addr::kRaceContinueFlag, 0);
    rex::CallGuest(ctx, base, tl::kMachineTaskSetSuspended, {0});
    SetStep(base, 1);
    return 0;
  }
  if (step == 1) {
    if (rex::CallGuestU8(ctx, base, tl::kMachineTaskIsSuspended) == 0) return 0;
    step = 2;
    SetStep(base, 2);
  }
  if (step == 2) {
    rex::CallGuest(ctx, base, text_draw::addr::kModeAssetsRequest);
    rex::CallGuest(ctx, base, on::kMusicPlayTrack, {RaceTrack(ctx, base), 1});
    if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeBeforePhase19) != 0) {
      rex::CallGuest(ctx, base, bridges::addr::kEmuCopyBlockByMode);
      rex::CallGuest(ctx, base, mc::kDeviceMemoryPublishIfDirty);
    }
    rex::CallGuest(ctx, base, shared_store::addr::kLoadFixedEntrySet, {rex::CallGuestU32(ctx, base, bridges::addr::kEmuReadMode501460)});
    step = 3;
    SetStep(base, 3);
  }
  if (step == 3) {
    if (rex::CallGuestU8(ctx, base, text_draw::addr::kModeAssetsPoll) != 0) return 0;
    rex::CallGuest(ctx, base, tl::kMachineTaskSetSuspended, {0});
    step = 4;
    SetStep(base, 4);
  }
  if (step == 4) {
    if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeBeforePhase19) != 0) return 0;
    rex::CallGuest(ctx, base, tl::kMachineTaskSetSuspended, {1});
    step = 5;
    SetStep(base, 5);
  }
  if (step == 5) {
    if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeObjectGone) == 0) return 0;
    rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {scenes::addr::kEntrantListBackdrop});
    // The lobby announces the local slot as the first byte of a word; the other machines' ready
    // listeners read that byte.
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t slot = frame.Local();
    rex::Store32(base, slot, 0);
    rex::Store8(base, slot, uint8_t(rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {link_config::kLocalSlot})));
    rex::CallGuest(ctx, base, on::kOnlineLobbyAnnounce, {slot});
    SetStep(base, 6);
    return 0;
  }
  if (step == 6) {
    if (EntrantStillComing(ctx, base)) return 0;
    if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyTakeAllowance) != 0) return 0;
    rex::CallGuest(ctx, base, on::kOnlineLobbySetInPlaySent, {0});
    rex::CallGuest(ctx, base, tl::kMachineTaskSetSuspended, {0});
    SetStep(base, 7);
    return 0;
  }
  rex::CallGuest(ctx, base, tl::kOverlayPostKind0, {rex::Load32(base, scr::kOverlayPointer)});
  rex::CallGuest(ctx, base, shared_store::addr::kPendingValuePost, {Component(base), 2});
  rex::CallGuest(ctx, base, sound::addr::kSoundParamStartAll);
  rex::CallGuest(ctx, base, on::kMusicPlayTrack, {RaceTrack(ctx, base), 0});
  for (uint32_t i = 0; i < EntrantCount(base); ++i) {
    if (rex::Load8(base, EntrantAt(i) + entrant_record::kAbsent) != 0) rex::CallGuest(ctx, base, scenes::addr::kLinkSlotApply, {i + 1});
  }
  return 1;
}

// RaceScreenEnter () -> 1 once step 7 has completed
void RaceScreenEnter(PPCContext& ctx, uint8_t* base) { ctx.r3 = EnterSteps(ctx, base); }

// RaceScreenUpdate () -> 1 once the lobby is gone or the watcher has seen the race end
void RaceScreenUpdate(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, mc::kBankedRamVisitBank, {scenes::addr::kLinkBankExchange});
  rex::Store32(base, scenes::addr::kRaceFrameCounter, rex::Load32(base, scenes::addr::kRaceFrameCounter) + 1);
  rex::CallGuest(ctx, base, sound::addr::kSoundParamApplyAll);
  if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) == 0) {
    ctx.r3 = 1;
    return;
  }
  if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyHasNotice) != 0) {
    rex::CallGuest(ctx, base, tl::kMachineTaskSetPaused, {1});
    rex::CallGuest(ctx, base, resources::addr::kSpriteSlotsSendWordUpper, {1});
    rex::CallGuest(ctx, base, sound::addr::kSoundCategorySetPaused, {2, 1});
    rex::CallGuest(ctx, base, sound::addr::kSoundCategorySetPaused, {3, 1});
    StopPad(ctx, base);
  }
  ctx.r3 = rex::Load8(base, scenes::addr::kRaceStateWatch + race_watch::kChanged);
}

// RaceScreenExit () -> 1 once torn down; 0 while the lobby holds the race
void RaceScreenExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kMachineTaskSetSuspended, {1});
  if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) != 0 && rex::CallGuestU8(ctx, base, on::kOnlineLobbyLeaveAllowed) == 0) {
    rex::CallGuest(ctx, base, tl::kOverlayPostKind2, {rex::Load32(base, scr::kOverlayPointer)});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, resources::addr::kEmuEventRemoveListener, {scenes::addr::kRaceStateWatch});
  for (auto [channel, listener] : kListeners) rex::CallGuest(ctx, base, sh::kBroadcastUnsubscribe, {channel, listener, 0});
  rex::CallGuest(ctx, base, shared_store::addr::kPendingValuePost, {Component(base), 0});
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotResetAll);
  rex::CallGuest(ctx, base, text_draw::addr::kSpriteKeyGroupsRemoveBoth);
  rex::CallGuest(ctx, base, text_draw::addr::kModeAssetsRelease);
  rex::CallGuest(ctx, base, sound::addr::kSoundParamResetAll);
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeEnterSix);
  StopPad(ctx, base);
  rex::CallGuest(ctx, base, input::addr::kPlayerPadHookCall, {0, 0});
  const uint32_t user = rex::CallGuestU32(ctx, base, services::addr::kActiveUserIndex);
  if (rex::CallGuestU8(ctx, base, services::addr::kIsUserReady, {user}) == 0) {
    rex::CallGuest(ctx, base, mc::kMachineRestart);
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScene, {0});
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScreen, {2});
  }
  rex::CallGuest(ctx, base, tl::kOverlayPostKind0, {rex::Load32(base, scr::kOverlayPointer)});
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(scenes::addr::kRaceScreenEnter, RaceScreenEnter)
REX_GUEST_FUNCTION(scenes::addr::kRaceScreenUpdate, RaceScreenUpdate)
REX_GUEST_FUNCTION(scenes::addr::kRaceScreenExit, RaceScreenExit)

}  // namespace game::scenes
