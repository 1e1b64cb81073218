// The mode-launch screens: wait until the emulated program accepts a new run, then fix the mode,
// mark the run's start, raise the machine's request latch, tell the overlay and the pending-value
// task, and move on to the game scene.
#include <array>

#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/machine/addresses.h"
#include "game/shared_store/addresses.h"
#include "rex/function_table.h"
#include "screens_internal.h"

namespace game::screens {
namespace {

constexpr int32_t kGameScene = 2;
constexpr int32_t kNoSavedStateScreen = 13;
constexpr uint32_t kPendingRun = 2;

uint32_t PendingValueTask(uint8_t* base) { return rex::Load32(base, shared_store::addr::kPromptPointer); }

// 1 when the emulated program accepts a run; otherwise the machine is let run to get there.
uint32_t MenuReady(PPCContext& ctx, uint8_t* base) {
  if (EmulatedByte(ctx, base, emu::kStateByte) >= 2) return 1;
  if (EmulatedByte(ctx, base, emu::kSubStateWord) == 2) return 1;
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
  return 0;
}

// The steps after the mode is fixed, common to every launch: the clock, the latch, the overlay kind
// given, the pending run and the game scene.
void StartRun(PPCContext& ctx, uint8_t* base, uint32_t overlay_post) {
  rex::CallGuest(ctx, base, core::addr::kSecondsClockMark, {0});
  rex::CallGuest(ctx, base, machine::addr::kMachineSetRequestLatch, {1});
  rex::CallGuest(ctx, base, overlay_post, {rex::Load32(base, addr::kOverlayPointer)});
  rex::CallGuest(ctx, base, shared_store::addr::kPendingValuePost, {PendingValueTask(base), kPendingRun});
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {kGameScene});
}

void LaunchMode(PPCContext& ctx, uint8_t* base, uint32_t mode, const std::array<uint8_t, 5>& params) {
  const uint32_t ready = MenuReady(ctx, base);
  if (ready != 0) {
    rex::GuestStackFrame frame(ctx, base, 16);
    rex::CopyToGuest(base, frame.Local(), params.data(), params.size());
    rex::CallGuest(ctx, base, emu_hooks::addr::kModeSet, {mode, frame.Local()});
    StartRun(ctx, base, top_level::addr::kOverlayPostKind4);
  }
  ctx.r3 = ready;
}

// MachineMenuReady () -> 1 when the state byte is 2 or more or the sub-state byte is 2
void MachineMenuReady(PPCContext& ctx, uint8_t* base) { ctx.r3 = MenuReady(ctx, base); }

// MachineRestartUnlessMenu () -> 1; restarts the machine outside states 2-11 unless the sub-state is 2
void MachineRestartUnlessMenu(PPCContext& ctx, uint8_t* base) {
  const uint8_t state = EmulatedByte(ctx, base, emu::kStateByte);
  if ((state < 2 || state > 11) && EmulatedByte(ctx, base, emu::kSubStateWord) != 2) {
    rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
    rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
  }
  ctx.r3 = 1;
}

// ModeOneLaunchUpdate () -> MachineMenuReady's answer
void ModeOneLaunchUpdate(PPCContext& ctx, uint8_t* base) { LaunchMode(ctx, base, 1, {0, 3, 0, 0, 0}); }

// ModeThreeLaunchUpdate () -> MachineMenuReady's answer
void ModeThreeLaunchUpdate(PPCContext& ctx, uint8_t* base) { LaunchMode(ctx, base, 3, {0, 3, 0, 0, 1}); }

// SavedModeLaunchUpdate () -> MachineMenuReady's answer; without a saved state, screen 13 instead
void SavedModeLaunchUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t ready = MenuReady(ctx, base);
  if (ready != 0) {
    if (rex::CallGuest(ctx, base, bridges::addr::kRecordingPresent) != 0) {
      rex::CallGuest(ctx, base, emu_hooks::addr::kModeRestoreSaved);
      StartRun(ctx, base, top_level::addr::kOverlayPostKind1);
    } else {
      rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind0, {rex::Load32(base, addr::kOverlayPointer)});
      rex::CallGuest(ctx, base, addr::kScreenManagerRequestScreen, {kNoSavedStateScreen});
    }
  }
  ctx.r3 = ready;
}

// LaunchScreenExit () -> 1, the machine stopped
void LaunchScreenExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {1u});
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMachineMenuReady, MachineMenuReady)
REX_GUEST_FUNCTION(addr::kMachineRestartUnlessMenu, MachineRestartUnlessMenu)
REX_GUEST_FUNCTION(addr::kModeOneLaunchUpdate, ModeOneLaunchUpdate)
REX_GUEST_FUNCTION(addr::kModeThreeLaunchUpdate, ModeThreeLaunchUpdate)
REX_GUEST_FUNCTION(addr::kSavedModeLaunchUpdate, SavedModeLaunchUpdate)
REX_GUEST_FUNCTION(addr::kLaunchScreenExit, LaunchScreenExit)

}  // namespace game::screens
