// The registry's per-frame walks: apply, ending passes, removal, logic steps and the draw passes.

#include "registry_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::top_level {
namespace {

using namespace registry_detail;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Starting and ending objects, and suspended or finished ones, are not drawn.
bool Drawable(const uint8_t* base, uint32_t object) {
  const int32_t run = Field(base, object, kRunMode);
  const int32_t life = Field(base, object, kLifeState);
  // Suspending hides an object while pausing does not; that is the difference between the two
  // modes here. Life states are checked as well, since starting and ending objects normally have
  // an active run mode.
  return (run == kRunActive || run == kRunPaused) && life != kLifeStarting && life != kLifeEnding;
}

void SetDrawPassActive(uint8_t* base, bool active) {
  if (const uint32_t manager = Manager(base)) Store8(base, manager + kDrawPassActive, active ? 1 : 0);
}

void RegistryUpdateObject(PPCContext& ctx, uint8_t* base) {
  // The object is taken out of r3 before anything is called, because the virtual steps return
  // their answers in that register.
  const uint32_t object = uint32_t(ctx.r3);
  if (Field(base, object, kRunMode) != kRunActive) return;
  // The three tests run in this order so that a phase finished in this call leads straight into
  // the next. An object whose start step answers true gets its first update now, not a frame
  // later.
  if (Field(base, object, kLifeState) == kLifeStarting && Answered(rex::CallVirtual(ctx, base, object, kSlotStart))) {
    // Apply copies the next life state over the current one in each frame, so both have to move to
    // running together. Otherwise the object would fall back to starting.
    SetField(base, object, kNextLifeState, kLifeRunning);
    SetField(base, object, kLifeState, kLifeRunning);
  }
  if (Field(base, object, kLifeState) == kLifeRunning && Answered(rex::CallVirtual(ctx, base, object, kSlotUpdate))) {
    // The object wants to end: its descendants end from their next apply, the object at once.
    WalkForward(ctx, base, [&](uint32_t child) {
      if (Load32(base, child + kParent) == object) {
        rex::CallGuest(ctx, base, addr::kRegistryRequestTree, {child, uint32_t(kReqEnd)});
      }
    });
    SetField(base, object, kPendingRequest, kReqEnd);
    // The object is running here, so apply accepts the request and makes it ending at once. The
    // test below then sees the new state and the end step runs in this same call.
    rex::CallGuest(ctx, base, addr::kRegistryApplyRequest, {object});
  }
  if (Field(base, object, kLifeState) == kLifeEnding && Answered(rex::CallVirtual(ctx, base, object, kSlotEnd))) {
    SetField(base, object, kNextRunMode, kRunOff);
    if (Load8(base, object + kRestartFlag) != 0) {
      // Apply refuses requests in the ending state, so the states are reset before the start
      // request. The node stays listed, and since the run mode is active again, the removal does
      // not pick it.
      for (uint32_t off : {kLifeState, kRunMode, kNextLifeState}) Store32(base, object + off, 0);
      SetField(base, object, kPendingRequest, kReqStart);
      rex::CallGuest(ctx, base, addr::kRegistryApplyRequest, {object});
      Store8(base, object + kRestartFlag, 0);
    } else {
      // The object remains in its ending state for now. The next frame's apply makes it finished
      // and off, and the removal in that frame frees its node.
      SetField(base, object, kPendingRequest, kReqNone);
      SetField(base, object, kNextLifeState, kLifeFinished);
    }
  }
}

void RegistryUpdateAll(PPCContext& ctx, uint8_t* base) {
  // Apply phase: requests posted since the last frame take effect.
  WalkForward(ctx, base, [&](uint32_t object) {
    rex::CallGuest(ctx, base, addr::kRegistryApplyRequest, {object});
    Store32(base, object + kUpdateTimeUs, 0);
  });
  // Ending passes: highest priority first, newest first within a priority.
  for (int32_t priority = kPriorityCount - 1; priority >= 0; --priority) {
    // New nodes go to the end of the list, so walking backwards ends objects in the reverse of the
    // order in which they were added.
    Walk(ctx, base, false, [&](uint32_t object) {
      if (Field(base, object, kPriority) == priority && Field(base, object, kLifeState) == kLifeEnding) {
        TimedUpdate(ctx, base, object);
      }
      return true;
    });
  }
  // Removal of finished objects (and of nodes whose object was destroyed while listed).
  FreeNodesWhere(ctx, base, [&](uint32_t object) {
    // An idle object may have its run mode off without having ended, so that mode alone does not
    // remove it.
    return object == 0 || (Field(base, object, kLifeState) != kLifeIdle && Field(base, object, kRunMode) == kRunOff);
  });
  // Logic steps of this frame: fixed-rate objects once per step, the others in the last step.
  const int32_t steps = int32_t(rex::CallGuest(ctx, base, addr::kFrameClockStepCount));
  // For 1 step the loop is skipped and one call serves both kinds. For 0 steps the closing call
  // still comes, with a count of 0 that holds back the fixed-rate objects.
  for (int32_t i = 1; i < steps; ++i) rex::CallGuest(ctx, base, addr::kRegistryExtraStep, {uint32_t(steps), 1});
  rex::CallGuest(ctx, base, addr::kRegistryExtraStep, {uint32_t(steps), 0});
}

void RegistryExtraStep(PPCContext& ctx, uint8_t* base) {
  const int32_t count = int32_t(ctx.r3);
  const bool fixed_rate_only = (ctx.r4 & 0xFF) != 0;
  // The whole list is walked once per priority, lowest first. An object added during the pass for
  // priority 2 is reached in this step if its priority is 2 or higher; with priority 1 it waits
  // for a later step.
  for (int32_t priority = 0; priority < kPriorityCount; ++priority) {
    WalkForward(ctx, base, [&](uint32_t object) {
      // Ending objects had their call in the ending passes of RegistryUpdateAll. Skipping them
      // keeps the end step from running again after it has completed.
      if (Field(base, object, kPriority) != priority || Field(base, object, kLifeState) == kLifeEnding) return;
      const bool step = Load8(base, object + kFixedRate) != 0 ? count > 0 : !fixed_rate_only;
      if (step) TimedUpdate(ctx, base, object);
    });
  }
}

void RegistryDrawPassA(PPCContext& ctx, uint8_t* base) {
  SetDrawPassActive(base, true);
  for (int32_t priority = 0; priority < kPriorityCount; ++priority) {
    WalkForward(ctx, base, [&](uint32_t object) {
      if (Field(base, object, kPriority) != priority) return;
      rex::GuestStackFrame frame(ctx, base, 24);
      const uint32_t timer = frame.Local(0);
      const uint32_t elapsed = frame.Local(16);
      rex::CallGuest(ctx, base, core::addr::kPerfTimerStart, {timer});
      if (Drawable(base, object)) rex::CallVirtual(ctx, base, object, kSlotDrawA);
      rex::CallGuest(ctx, base, core::addr::kPerfTimerElapsedUs, {elapsed, timer});
      // This is stored and not added up, unlike the update time, because the pass visits an object
      // once, under its own priority.
      Store32(base, object + kDrawTimeUs, uint32_t(rex::Load64(base, elapsed)));
    });
  }
  // The flag has to be cleared again, or requests would go on being refused and left pending after
  // the pass.
  SetDrawPassActive(base, false);
}

void RegistryDrawPassB(PPCContext& ctx, uint8_t* base) {
  // This pass neither sets the draw pass flag nor takes times, so requests made from its draw
  // calls are accepted.
  for (int32_t priority = 0; priority < kPriorityCount; ++priority) {
    WalkForward(ctx, base, [&](uint32_t object) {
      if (Field(base, object, kPriority) == priority && Drawable(base, object)) {
        rex::CallVirtual(ctx, base, object, kSlotDrawB);
      }
    });
  }
}

void RegistryEndAll(PPCContext& ctx, uint8_t* base) {
  // The requests are only posted here and the objects stay listed; ending begins with the next
  // apply. A child may be asked twice, through its parent and by this walk, which writes the same
  // pending value again.
  WalkForward(ctx, base, [&](uint32_t object) { rex::CallGuest(ctx, base, addr::kRegistryRequestEnd, {object}); });
}

void RegistryAnyEnding(PPCContext& ctx, uint8_t* base) {
  bool ending = false;
  // The walk stops at the first ending object, so a later one cannot overwrite the result. With no
  // manager or an empty list the answer is 0.
  Walk(ctx, base, true, [&](uint32_t object) { return !(ending = Field(base, object, kLifeState) == kLifeEnding); });
  ctx.r3 = ending ? 1 : 0;
}

void RegistryClearList(PPCContext& ctx, uint8_t* base) {
  // The objects are not asked to end first, so their end steps do not run. RegistryEndAll is the
  // call that posts those requests.
  if (const uint32_t manager = Manager(base)) Nodes(ctx, base, manager).Clear();
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRegistryUpdateAll, RegistryUpdateAll)
REX_GUEST_FUNCTION(addr::kRegistryExtraStep, RegistryExtraStep)
REX_GUEST_FUNCTION(addr::kRegistryUpdateObject, RegistryUpdateObject)
REX_GUEST_FUNCTION(addr::kRegistryDrawPassA, RegistryDrawPassA)
REX_GUEST_FUNCTION(addr::kRegistryDrawPassB, RegistryDrawPassB)
REX_GUEST_FUNCTION(addr::kRegistryEndAll, RegistryEndAll)
REX_GUEST_FUNCTION(addr::kRegistryAnyEnding, RegistryAnyEnding)
REX_GUEST_FUNCTION(addr::kRegistryClearList, RegistryClearList)

}  // namespace game::top_level
