// The machine task: the registry object that owns the emulated machine. Once started it is updated
// once per logic step (one machine frame between the two bridge steps), draws the machine's picture
// and the sprite slots in the first pass, and in the second pass pauses itself again after a
// one-frame run.

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

constexpr uint32_t kTask = addr::kMachineTask;

void MachineTaskStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, machine::addr::kMachineSetRunning);
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {task});
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotResetAll);
  rex::CallGuest(ctx, base, addr::kRegistrySetFixedRate, {task, 1});
  rex::Store8(base, task + machine_task::kRunOneFrame, 0);
  ctx.r3 = 1;
}

void MachineTaskUpdate(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, bridges::addr::kBridgeFramePre);
  rex::CallGuest(ctx, base, machine::addr::kDeviceRunFrame);
  rex::CallGuest(ctx, base, bridges::addr::kBridgeFramePost);
  rex::CallGuest(ctx, base, text_draw::addr::kListOwnerShowPending);
  ctx.r3 = 0;
}

void MachineTaskEnd(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, text_draw::addr::kListOwnerResetAll);
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotDestroyAll);
  ctx.r3 = 1;
}

void MachineTaskDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, machine::addr::kMachineDrawFrame);
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotDrawAll);
  rex::CallGuest(ctx, base, text_draw::addr::kListOwnerQueueDraw);
  rex::CallGuest(ctx, base, emu_hooks::addr::kMachineDisplayStep);
  ctx.r3 = task;
}

// Requests are refused during the first draw pass, so the pause after a one-frame run is posted here.
void MachineTaskLateDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  if ((rex::CallGuestU32(ctx, base, addr::kRegistryIsSuspended, {task}) & 0xFF) != 0) {
    rex::Store8(base, task + machine_task::kRunOneFrame, 0);
  } else if (rex::Load8(base, task + machine_task::kRunOneFrame) != 0) {
    if ((rex::CallGuestU32(ctx, base, addr::kRegistryRequestPause, {task}) & 0xFF) != 0) {
      rex::Store8(base, task + machine_task::kRunOneFrame, 0);
    }
  }
  ctx.r3 = task;
}

void MachineTaskRegister(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryAddUnder, {kTask, 0, addr::kMachineTaskName});
}

void MachineTaskSetSuspended(PPCContext& ctx, uint8_t* base) {
  const bool suspend = (ctx.r3 & 0xFF) != 0;
  ctx.r3 = rex::CallGuestU32(ctx, base, suspend ? addr::kRegistryRequestSuspend : addr::kRegistryRequestResume, {kTask});
}

void MachineTaskIsSuspended(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryIsSuspended, {kTask});
}

void MachineTaskSetPaused(PPCContext& ctx, uint8_t* base) {
  const bool pause = (ctx.r3 & 0xFF) != 0;
  ctx.r3 = rex::CallGuestU32(ctx, base, pause ? addr::kRegistryRequestPause : addr::kRegistryRequestResume, {kTask});
}

// On an active task the resume is refused, yet the mark stays, so that frame's late draw pauses it.
void MachineTaskResumeMarked(PPCContext& ctx, uint8_t* base) {
  if ((rex::CallGuestU32(ctx, base, addr::kRegistryIsSuspended, {kTask}) & 0xFF) != 0) {
    ctx.r3 = 1;
    return;
  }
  rex::Store8(base, kTask + machine_task::kRunOneFrame, 1);
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryRequestResume, {kTask});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMachineTaskStart, MachineTaskStart)
REX_GUEST_FUNCTION(addr::kMachineTaskUpdate, MachineTaskUpdate)
REX_GUEST_FUNCTION(addr::kMachineTaskEnd, MachineTaskEnd)
REX_GUEST_FUNCTION(addr::kMachineTaskDraw, MachineTaskDraw)
REX_GUEST_FUNCTION(addr::kMachineTaskLateDraw, MachineTaskLateDraw)
REX_GUEST_FUNCTION(addr::kMachineTaskRegister, MachineTaskRegister)
REX_GUEST_FUNCTION(addr::kMachineTaskSetSuspended, MachineTaskSetSuspended)
REX_GUEST_FUNCTION(addr::kMachineTaskIsSuspended, MachineTaskIsSuspended)
REX_GUEST_FUNCTION(addr::kMachineTaskSetPaused, MachineTaskSetPaused)
REX_GUEST_FUNCTION(addr::kMachineTaskResumeMarked, MachineTaskResumeMarked)

}  // namespace game::top_level
