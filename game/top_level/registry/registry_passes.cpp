// The registry's per-frame walks: apply, ending passes, removal, logic steps and the draw passes.

#include "game/top_level/frame_clock.h"
#include "registry_internal.h"
#include "rex/function_table.h"

namespace game {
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
  // Run mode alone is not enough, because a start or an end request also makes the run mode
  // active; the life state has to rule those two phases out. A paused object is still drawn, with
  // its update steps held back.
  return (run == kRunActive || run == kRunPaused) && life != kLifeStarting && life != kLifeEnding;
}

void SetDrawPassActive(uint8_t* base, bool active) {
  if (const uint32_t manager = Manager(base)) Store8(base, manager + kDrawPassActive, active ? 1 : 0);
}

}  // namespace

// One call can carry an object through several phases, because each test reads the life state
// again after the step before may have changed it. If the start, update and end steps all answer
// true, the object starts, updates once and ends within this call. An object that is paused or
// suspended returns at once.
void RegistryUpdateObject(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  if (Field(base, object, kRunMode) != kRunActive) return;
  if (Field(base, object, kLifeState) == kLifeStarting && Step(ctx, base, object, kSlotStart)) {
    // Both copies are set because apply copies the next life state over the current one. With the
    // next state left at starting, the following apply would send the object back to its start
    // step.
    SetField(base, object, kNextLifeState, kLifeRunning);
    SetField(base, object, kLifeState, kLifeRunning);
  }
  if (Field(base, object, kLifeState) == kLifeRunning && Step(ctx, base, object, kSlotUpdate)) {
    // The object wants to end: its descendants end from their next apply, the object at once.
    WalkForward(base, [&](uint32_t child) {
      if (Load32(base, child + kParent) == object) {
        Invoke(ctx, base, kRegistryRequestTree, {child, uint32_t(kReqEnd)});
      }
    });
    SetField(base, object, kPendingRequest, kReqEnd);
    Invoke(ctx, base, kRegistryApplyRequest, {object});
  }
  if (Field(base, object, kLifeState) == kLifeEnding && Step(ctx, base, object, kSlotEnd)) {
    // The current states stay as they are, so the object still counts as ending until the next
    // apply copies the new ones over.
    SetField(base, object, kNextRunMode, kRunOff);
    if (Load8(base, object + kRestartFlag) != 0) {
      // The life state has to be cleared before the request, since apply ignores requests while it
      // says ending. The object leaves this call in its starting phase, with its list node
      // untouched, and the start step runs at its next update call.
      for (uint32_t off : {kLifeState, kRunMode, kNextLifeState}) Store32(base, object + off, 0);
      SetField(base, object, kPendingRequest, kReqStart);
      Invoke(ctx, base, kRegistryApplyRequest, {object});
      Store8(base, object + kRestartFlag, 0);
    } else {
      SetField(base, object, kPendingRequest, kReqNone);
      SetField(base, object, kNextLifeState, kLifeFinished);
    }
  }
}

void RegistryUpdateAll(PPCContext& ctx, uint8_t* base) {
  // Apply phase: requests posted since the last frame take effect.
  WalkForward(base, [&](uint32_t object) {
    Invoke(ctx, base, kRegistryApplyRequest, {object});
    // TimedUpdate adds to this field, and a fixed-rate object can be updated several times a
    // frame, so the sum has to begin at zero here.
    Store32(base, object + kUpdateTimeUs, 0);
  });
  // Ending passes: highest priority first, newest first within a priority.
  for (int32_t priority = kPriorityCount - 1; priority >= 0; --priority) {
    Walk(base, false, [&](uint32_t object) {
      if (Field(base, object, kPriority) == priority && Field(base, object, kLifeState) == kLifeEnding) {
        TimedUpdate(ctx, base, object);
      }
      return true;
    });
  }
  // Removal of finished objects (and of nodes whose object was destroyed while listed).
  FreeNodesWhere(ctx, base, [&](uint32_t object) {
    return object == 0 || (Field(base, object, kLifeState) != kLifeIdle && Field(base, object, kRunMode) == kRunOff);
  });
  // Logic steps of this frame: fixed-rate objects once per step, the others in the last step.
  const int32_t steps = int32_t(Invoke(ctx, base, kFrameClockStepCount));
  // With 3 steps this makes two calls for fixed-rate objects alone, then the closing call for both
  // kinds: three updates for a fixed-rate object, one for the others.
  for (int32_t i = 1; i < steps; ++i) Invoke(ctx, base, kRegistryExtraStep, {uint32_t(steps), 1});
  Invoke(ctx, base, kRegistryExtraStep, {uint32_t(steps), 0});
}

void RegistryExtraStep(PPCContext& ctx, uint8_t* base) {
  const int32_t count = int32_t(ctx.r3);
  const bool fixed_rate_only = (ctx.r4 & 0xFF) != 0;
  for (int32_t priority = 0; priority < kPriorityCount; ++priority) {
    WalkForward(base, [&](uint32_t object) {
      if (Field(base, object, kPriority) != priority || Field(base, object, kLifeState) == kLifeEnding) return;
      // With a count of 0 a fixed-rate object is left out even of the closing call, while the
      // others still get their one update.
      const bool step = Load8(base, object + kFixedRate) != 0 ? count > 0 : !fixed_rate_only;
      if (step) TimedUpdate(ctx, base, object);
    });
  }
}

void RegistryDrawPassA(PPCContext& ctx, uint8_t* base) {
  // While this flag is set, requests are neither accepted nor applied, so the draw calls cannot
  // change run modes or life states through them.
  SetDrawPassActive(base, true);
  for (int32_t priority = 0; priority < kPriorityCount; ++priority) {
    WalkForward(base, [&](uint32_t object) {
      if (Field(base, object, kPriority) != priority) return;
      rex::GuestStackFrame frame(ctx, base, 24);
      const uint32_t timer = frame.Local(0);
      const uint32_t elapsed = frame.Local(16);
      Invoke(ctx, base, neighbours::kPerfTimerStart, {timer});
      if (Drawable(base, object)) rex::CallVirtual(ctx, base, object, kSlotDrawA);
      Invoke(ctx, base, neighbours::kPerfTimerElapsedUs, {elapsed, timer});
      // The time is taken for objects that are not drawn too, so the field is overwritten each
      // pass and does not keep an old figure.
      Store32(base, object + kDrawTimeUs, uint32_t(rex::Load64(base, elapsed)));
    });
  }
  SetDrawPassActive(base, false);
}

void RegistryDrawPassB(PPCContext& ctx, uint8_t* base) {
  for (int32_t priority = 0; priority < kPriorityCount; ++priority) {
    WalkForward(base, [&](uint32_t object) {
      if (Field(base, object, kPriority) == priority && Drawable(base, object)) {
        rex::CallVirtual(ctx, base, object, kSlotDrawB);
      }
    });
  }
}

void RegistryEndAll(PPCContext& ctx, uint8_t* base) {
  WalkForward(base, [&](uint32_t object) { Invoke(ctx, base, kRegistryRequestEnd, {object}); });
}

void RegistryAnyEnding(PPCContext& ctx, uint8_t* base) {
  bool ending = false;
  // The visitor stores its finding and returns the opposite, so the walk stops at the first ending
  // object with the flag still true.
  Walk(base, true, [&](uint32_t object) { return !(ending = Field(base, object, kLifeState) == kLifeEnding); });
  ctx.r3 = ending ? 1 : 0;
}

void RegistryClearList(PPCContext& ctx, uint8_t* base) {
  // Only the list nodes are freed. The objects keep their memory and their states, and no end step
  // runs.
  FreeNodesWhere(ctx, base, [](uint32_t) { return true; });
  if (const uint32_t manager = Manager(base)) Store32(base, manager + kCount, 0);
}

REX_GUEST_FUNCTION(kRegistryUpdateAll, RegistryUpdateAll)
REX_GUEST_FUNCTION(kRegistryExtraStep, RegistryExtraStep)
REX_GUEST_FUNCTION(kRegistryUpdateObject, RegistryUpdateObject)
REX_GUEST_FUNCTION(kRegistryDrawPassA, RegistryDrawPassA)
REX_GUEST_FUNCTION(kRegistryDrawPassB, RegistryDrawPassB)
REX_GUEST_FUNCTION(kRegistryEndAll, RegistryEndAll)
REX_GUEST_FUNCTION(kRegistryAnyEnding, RegistryAnyEnding)
REX_GUEST_FUNCTION(kRegistryClearList, RegistryClearList)

}  // namespace game
