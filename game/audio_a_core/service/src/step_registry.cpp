// The step registry: eight groups of six periodic steps, each group under its own recursive lock, run
// group by group by the library threads or the per-frame service; and the test-and-set primitive
// that guards the source service.
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/service_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/thread_records.h"
#include "guest/imports.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"

namespace game::audio_a_core {
namespace {

using rex::Load32;
using rex::Store32;

bool GroupInRange(int32_t group) { return group >= 0 && group < step_registry::kGroups; }
bool SlotInRange(int32_t slot) { return slot >= 0 && slot < step_registry::kSlots; }
uint32_t Slot(int32_t group, int32_t slot) { return addr::kSteps + uint32_t(group * step_registry::kSlots + slot) * step_registry::kSlotSize; }
uint32_t GroupLockWord(int32_t group) { return addr::kGroupLocks + 4 * uint32_t(group); }

void FillSlot(uint8_t* base, uint32_t slot, uint32_t fn, uint32_t user, uint32_t name) {
  Store32(base, slot + step_registry::kFunction, fn);
  Store32(base, slot + step_registry::kUserWord, user);
  Store32(base, slot + step_registry::kName, name != 0 ? name : addr::kTextDefaultStepName);
}

// SndARegistryClear: every slot, every lock pointer and the test-and-set routine.
void SndARegistryClear(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, guest::kMemset, {addr::kSteps, 0, step_registry::kGroups * step_registry::kSlots * step_registry::kSlotSize});
  rex::CallGuest(ctx, base, guest::kMemset, {addr::kGroupLocks, 0, 4 * step_registry::kGroups});
  rex::AtomicWord32(base, addr::kTestAndSetFn).Store(0);
}

// SndARegistryInit: the first reference clears the registry and makes the group locks. When one cannot
// be made no reference is taken (the locks made so far stay).
void SndARegistryInit(PPCContext& ctx, uint8_t* base) {
  const int32_t refs = int32_t(Load32(base, addr::kRegistryRefs));
  if (refs == 0) {
    rex::CallGuest(ctx, base, addr::kSndARegistryClear);
    for (int32_t g = 0; g < step_registry::kGroups; ++g) {
      const uint32_t area = addr::kGroupLockAreas + uint32_t(g) * audio_a_platform::lock_object::kAreaSize;
      const uint32_t lock = uint32_t(
          rex::CallGuest(ctx, base, ap::kSndALockCreate, {area, audio_a_platform::lock_object::kAreaSize}));
      Store32(base, GroupLockWord(g), lock);
      if (lock == 0) {
        rex::CallGuest(ctx, base, addr::kSndAReportNotice, {addr::kTextGroupLockCreateFailed});
        return;
      }
    }
  }
  Store32(base, addr::kRegistryRefs, uint32_t(refs + 1));
}

// SndARegistryFinish: the last reference destroys the group locks and clears the registry.
void SndARegistryFinish(PPCContext& ctx, uint8_t* base) {
  const int32_t refs = int32_t(Load32(base, addr::kRegistryRefs)) - 1;
  Store32(base, addr::kRegistryRefs, uint32_t(refs));
  if (refs != 0) return;
  for (int32_t g = 0; g < step_registry::kGroups; ++g) {
    rex::CallGuest(ctx, base, ap::kSndALockDestroy, {Load32(base, GroupLockWord(g))});
  }
  rex::CallGuest(ctx, base, addr::kSndARegistryClear);
}

// Enters or leaves a group's lock; a failure is reported and the caller goes on.
void GroupLockOp(PPCContext& ctx, uint8_t* base, uint32_t lock_op, uint32_t failure_text) {
  const int32_t group = int32_t(uint32_t(ctx.r3));
  if (!GroupInRange(group)) {
    rex::CallGuest(ctx, base, addr::kSndAReportNotice, {addr::kTextStepGroupOutOfRange});
    return;
  }
  if (int32_t(rex::CallGuest(ctx, base, lock_op, {Load32(base, GroupLockWord(group))})) < 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {failure_text});
  }
}

// SndAGroupLock / SndAGroupUnlock (r3 = group)
void SndAGroupLock(PPCContext& ctx, uint8_t* base) {
  GroupLockOp(ctx, base, ap::kSndALockEnter, addr::kTextGroupLockEnterFailed);
}
void SndAGroupUnlock(PPCContext& ctx, uint8_t* base) {
  GroupLockOp(ctx, base, ap::kSndALockLeave, addr::kTextGroupLockLeaveFailed);
}

// SndARegisterStep (r3 = group, r4 = function, r5 = user word, r6 = name or 0) -> the slot, or -1
void SndARegisterStep(PPCContext& ctx, uint8_t* base) {
  const int32_t group = int32_t(uint32_t(ctx.r3));
  const uint32_t fn = uint32_t(ctx.r4), user = uint32_t(ctx.r5), name = uint32_t(ctx.r6);
  if (!GroupInRange(group)) {
    rex::CallGuest(ctx, base, addr::kSndAReportNotice, {addr::kTextStepGroupOutOfRange});
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndAGroupLock, {uint32_t(group)});
  int32_t taken = -1;
  for (int32_t s = 0; s < step_registry::kSlots && taken < 0; ++s) {
    if (Load32(base, Slot(group, s) + step_registry::kFunction) == 0) {
      FillSlot(base, Slot(group, s), fn, user, name);
      taken = s;
    }
  }
  rex::CallGuest(ctx, base, addr::kSndAGroupUnlock, {uint32_t(group)});
  if (taken < 0) rex::CallGuest(ctx, base, addr::kSndAReportNotice, {addr::kTextStepGroupFull});
  ctx.r3 = uint64_t(int64_t(taken));
}

// True when the group and the slot name a step; otherwise false, with the notice for the slot or,
// when the slot is in range, for the group.
bool StepInRange(PPCContext& ctx, uint8_t* base, int32_t group, int32_t slot) {
  const uint32_t notice = !SlotInRange(slot)     ? addr::kTextStepSlotOutOfRange
                          : !GroupInRange(group) ? addr::kTextStepGroupOutOfRange
                                                 : 0;
  if (notice != 0) rex::CallGuest(ctx, base, addr::kSndAReportNotice, {notice});
  return notice == 0;
}

// SndARegisterStepAt (r3 = group, r4 = slot, r5 = function, r6 = user word, r7 = name or 0): a taken
// slot is reported and replaced all the same.
void SndARegisterStepAt(PPCContext& ctx, uint8_t* base) {
  const int32_t group = int32_t(uint32_t(ctx.r3)), slot = int32_t(uint32_t(ctx.r4));
  const uint32_t fn = uint32_t(ctx.r5), user = uint32_t(ctx.r6), name = uint32_t(ctx.r7);
  if (!StepInRange(ctx, base, group, slot)) return;
  rex::CallGuest(ctx, base, addr::kSndAGroupLock, {uint32_t(group)});
  if (Load32(base, Slot(group, slot) + step_registry::kFunction) != 0)
    rex::CallGuest(ctx, base, addr::kSndAReportNotice, {addr::kTextStepSlotTaken});
  FillSlot(base, Slot(group, slot), fn, user, name);
  rex::CallGuest(ctx, base, addr::kSndAGroupUnlock, {uint32_t(group)});
}

// SndAUnregisterStep (r3 = group, r4 = slot)
void SndAUnregisterStep(PPCContext& ctx, uint8_t* base) {
  const int32_t group = int32_t(uint32_t(ctx.r3)), slot = int32_t(uint32_t(ctx.r4));
  if (!StepInRange(ctx, base, group, slot)) return;
  rex::CallGuest(ctx, base, addr::kSndAGroupLock, {uint32_t(group)});
  rex::CallGuest(ctx, base, guest::kMemset, {Slot(group, slot), 0, step_registry::kSlotSize});
  rex::CallGuest(ctx, base, addr::kSndAGroupUnlock, {uint32_t(group)});
}

// SndARunGroup (r3 = group) -> the OR of its steps' results (0 for an empty group)
void SndARunGroup(PPCContext& ctx, uint8_t* base) {
  const int32_t group = int32_t(uint32_t(ctx.r3));
  rex::CallGuest(ctx, base, addr::kSndAGroupLock, {uint32_t(group)});
  uint32_t result = 0;
  if (GroupInRange(group)) {
    for (int32_t s = 0; s < step_registry::kSlots; ++s) {
      const uint32_t slot = Slot(group, s);
      if (const uint32_t fn = Load32(base, slot + step_registry::kFunction)) {
        result |= uint32_t(rex::CallGuest(ctx, base, fn, {Load32(base, slot + step_registry::kUserWord)}));
      }
    }
  }
  rex::CallGuest(ctx, base, addr::kSndAGroupUnlock, {uint32_t(group)});
  ctx.r3 = uint64_t(int64_t(int32_t(result)));
}

template <int32_t Group>
void SndARunGroupN(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndARunGroup, {uint32_t(Group)});
}

// SndASetTestAndSet (r3 = function) -> 1 when installed, 0 when one already was
void SndASetTestAndSet(PPCContext& ctx, uint8_t* base) {
  uint32_t none = 0;
  ctx.r3 = rex::AtomicWord32(base, addr::kTestAndSetFn).CompareExchange(none, uint32_t(ctx.r3)) ? 1 : 0;
}

// SndATestAndSet (r3 = word) -> 1 when the caller now owns the word, else 0. Without an installed
// routine (no library threads) every step runs on one thread and the plain form is enough.
void SndATestAndSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t word = uint32_t(ctx.r3);
  if (const uint32_t fn = rex::AtomicWord32(base, addr::kTestAndSetFn).Load()) {
    ctx.r3 = uint32_t(rex::CallGuest(ctx, base, fn, {word}));
    return;
  }
  const uint32_t old = Load32(base, word);
  Store32(base, word, 1);
  ctx.r3 = old != 1 ? 1 : 0;
}

// SndAAtomicTestAndSet (r3 = word) -> 1 when the word was 0, else 0
void SndAAtomicTestAndSet(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::AtomicWord32(base, uint32_t(ctx.r3)).Exchange(1) == 0 ? 1 : 0;
}

// SndARegistryEnter / SndARegistryLeave (r3 = token), SndAEnable1 / SndAEnable1b: the bracket the
// platform layer's device callbacks place around their work does nothing in this system.
void SndARegistryBracket(PPCContext&, uint8_t*) {}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndARegistryInit, SndARegistryInit)
REX_GUEST_FUNCTION(addr::kSndARegistryFinish, SndARegistryFinish)
REX_GUEST_FUNCTION(addr::kSndARegistryClear, SndARegistryClear)
REX_GUEST_FUNCTION(addr::kSndARegisterStep, SndARegisterStep)
REX_GUEST_FUNCTION(addr::kSndARegisterStepAt, SndARegisterStepAt)
REX_GUEST_FUNCTION(addr::kSndAUnregisterStep, SndAUnregisterStep)
REX_GUEST_FUNCTION(addr::kSndARunGroup, SndARunGroup)
REX_GUEST_FUNCTION(addr::kSndARunGroup0 + 0x00, SndARunGroupN<0>)
REX_GUEST_FUNCTION(addr::kSndARunGroup0 + 0x04, SndARunGroupN<1>)
REX_GUEST_FUNCTION(addr::kSndARunGroup0 + 0x08, SndARunGroupN<2>)
REX_GUEST_FUNCTION(addr::kSndARunGroup0 + 0x0C, SndARunGroupN<3>)
REX_GUEST_FUNCTION(addr::kSndARunGroup0 + 0x10, SndARunGroupN<4>)
REX_GUEST_FUNCTION(addr::kSndARunGroup0 + 0x14, SndARunGroupN<5>)
REX_GUEST_FUNCTION(addr::kSndARunGroup0 + 0x18, SndARunGroupN<6>)
REX_GUEST_FUNCTION(addr::kSndARunGroup0 + 0x1C, SndARunGroupN<7>)
REX_GUEST_FUNCTION(addr::kSndAGroupLock, SndAGroupLock)
REX_GUEST_FUNCTION(addr::kSndAGroupUnlock, SndAGroupUnlock)
REX_GUEST_FUNCTION(addr::kSndASetTestAndSet, SndASetTestAndSet)
REX_GUEST_FUNCTION(addr::kSndATestAndSet, SndATestAndSet)
REX_GUEST_FUNCTION(addr::kSndAAtomicTestAndSet, SndAAtomicTestAndSet)
REX_GUEST_FUNCTION(addr::kSndARegistryEnter, SndARegistryBracket)
REX_GUEST_FUNCTION(addr::kSndARegistryLeave, SndARegistryBracket)
REX_GUEST_FUNCTION(addr::kSndAEnable1, SndARegistryBracket)
REX_GUEST_FUNCTION(addr::kSndAEnable1b, SndARegistryBracket)

}  // namespace game::audio_a_core
