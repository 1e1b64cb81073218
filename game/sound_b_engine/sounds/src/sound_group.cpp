// The sound group's operations over its children, the queries the child started last answers, its
// bindings with the instance list and the instance limit, and its teardown and Finish.
#include <array>

#include "rex/function_table.h"
#include "sound_internal.h"

namespace game::sound_b_engine {
namespace {

uint32_t Mode(const uint8_t* base, uint32_t group) { return rex::Load32(base, group + sound_group::kMode); }
bool Selecting(uint32_t mode) { return mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 6; }

// The argument registers r4 to r10 as they came, for operations that pass them all on.
std::array<uint64_t, 7> Arguments(const PPCContext& ctx) { return {ctx.r4, ctx.r5, ctx.r6, ctx.r7, ctx.r8, ctx.r9, ctx.r10}; }
uint64_t CallWith(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot, const std::array<uint64_t, 7>& a) {
  return rex::CallVirtual(ctx, base, object, slot, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
}

void ChildrenStartOrUpdate(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t extra) {
  for (uint32_t link = First(base, group + sound_group::kChildren); link != 0; link = Next(base, link)) {
    rex::CallVirtual(ctx, base, ChildOf(link), sound::kSlotStartOrUpdate, {Working(group), extra});
  }
}

// SndBSoundGroupStartOrUpdate (r3 group, r4 block, r5 extra) -> the start class.
void SndBSoundGroupStartOrUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), block = rex::Low32(ctx.r4), extra = rex::Low32(ctx.r5);
  const uint32_t c = rex::CallGuestU32(ctx, base, addr::kSndBSoundStartClass, {group, block});
  const uint32_t w = Working(group);
  rex::Store8(base, w + param_roles::kAccumulateSwitch, 0);
  if (c == 0) {
    ChildrenStartOrUpdate(ctx, base, group, extra);
  } else if (c == 1) {
    if (rex::CallGuestU32(ctx, base, addr::kSndBSoundIsBoundToOwner, {group}) == 1) {
      const uint32_t mode = Mode(base, group);
      if (mode < sound_group::kModeCount) {
        if (mode == 4) rex::Store8(base, w + param_roles::kAccumulateSwitch, 1);
        ChildrenStartOrUpdate(ctx, base, group, extra);
      }
    } else {
      rex::CallVirtual(ctx, base, group, sound::kSlotStart, {block});
    }
  } else if (c == 2) {
    rex::CallVirtual(ctx, base, group, sound::kSlotApply, {block});
  }
  ctx.r3 = c;
}

// SndBSoundGroupClearOwner (r3 group): every child's, then its own.
void SndBSoundGroupClearOwner(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3);
  for (uint32_t link = First(base, group + sound_group::kChildren); link != 0; link = Next(base, link)) {
    rex::CallVirtual(ctx, base, ChildOf(link), sound::kSlotClearOwner, {});
  }
  rex::Store32(base, Working(group) + param_roles::kOwnerUnit, 0);
}

// SndBSoundGroupIsActive (r3 group, ...) -> the inner controller's answer, or 1 when a child says 1.
void SndBSoundGroupIsActive(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3);
  const auto a = Arguments(ctx);
  uint32_t r = rex::Low32(CallWith(ctx, base, rex::Load32(base, group + sound::kInner), 5, a));
  for (uint32_t link = First(base, group + sound_group::kChildren); link != 0; link = Next(base, link)) {
    if (rex::Low32(CallWith(ctx, base, ChildOf(link), sound::kSlotIsActive, a)) == 1) r = 1;
  }
  ctx.r3 = r;
}

// SndBSoundGroupFindInner (r3 group, ...) -> the inner controller's answer, else the first child's.
void SndBSoundGroupFindInner(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3);
  const auto a = Arguments(ctx);
  uint32_t r = rex::Low32(CallWith(ctx, base, rex::Load32(base, group + sound::kInner), 8, a));
  for (uint32_t link = First(base, group + sound_group::kChildren); r == 0 && link != 0; link = Next(base, link)) {
    r = rex::Low32(CallWith(ctx, base, ChildOf(link), sound::kSlotFindInner, a));
  }
  ctx.r3 = r;
}

// SndBSoundGroupApplyToChildren (r3 group, r4 block).
void SndBSoundGroupApplyToChildren(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), block = rex::Low32(ctx.r4);
  for (uint32_t link = First(base, group + sound_group::kChildren); link != 0; link = Next(base, link)) {
    rex::CallVirtual(ctx, base, ChildOf(link), sound::kSlotApply, {block});
  }
}

// SndBSoundGroupGetValue (r3 group, r4 a, r5 selector) -> f1: the product (selector 0) or the sum of
// the inner controller's value and the children's.
void SndBSoundGroupGetValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), a = rex::Low32(ctx.r4), selector = rex::Low32(ctx.r5);
  rex::CallVirtual(ctx, base, rex::Load32(base, group + sound::kInner), 6, {a, selector});
  float v = float(ctx.f1);
  for (uint32_t link = First(base, group + sound_group::kChildren); link != 0; link = Next(base, link)) {
    rex::CallVirtual(ctx, base, ChildOf(link), sound::kSlotGetValue, {a, selector});
    const float w = float(ctx.f1);
    v = selector == 0 ? v * w : v + w;
  }
  ctx.f1 = double(v);
}

// SndBSoundGroupFindByKey (r3 group, r4 key) -> the group, the first child's answer, or 0.
void SndBSoundGroupFindByKey(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), key = rex::Low32(ctx.r4);
  uint32_t r = rex::Load32(base, group + sound::kKey) == key ? group : 0;
  for (uint32_t link = First(base, group + sound_group::kChildren); r == 0 && link != 0; link = Next(base, link)) {
    r = rex::Low32(rex::CallVirtual(ctx, base, ChildOf(link), sound::kSlotFindByKey, {key}));
  }
  ctx.r3 = r;
}

// SndBSoundGroupBuildEntries (r3 group, r4 unit): the group's own bound controls, then its children's.
void SndBSoundGroupBuildEntries(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), table = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, bp::kSndBBindingSetEnsureParams, {rex::Load32(base, group + sound::kInner), table});
  for (uint32_t link = First(base, group + sound_group::kChildren); link != 0; link = Next(base, link)) {
    rex::CallVirtual(ctx, base, ChildOf(link), sound::kSlotBuildEntries, {table});
  }
}

// The child started last in a selecting mode, or 0 when none or the index is past the list's end.
uint32_t LastStarted(const uint8_t* base, uint32_t group) {
  const int32_t last = int32_t(rex::Load32(base, group + sound_group::kLastStarted));
  return last < 0 ? 0 : ChildAt(base, group, uint32_t(last));
}

// SndBSoundGroupSelectedValue (r3 group) -> word.
void SndBSoundGroupSelectedValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), mode = Mode(base, group);
  uint32_t r = 0;
  if (First(base, group + sound_group::kChildren) != 0 && mode < sound_group::kModeCount) {
    if (!Selecting(mode)) {
      r = rex::Load32(base, group + sound_group::kLargestValue);
    } else if (const uint32_t child = LastStarted(base, group); child != 0) {
      r = rex::Low32(rex::CallVirtual(ctx, base, child, sound::kSlotSelectedValue, {}));
    }
  }
  ctx.r3 = r;
}

// SndBSoundGroupSelectedPair (r3 group, r4 first out, r5 second out).
void SndBSoundGroupSelectedPair(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), first = rex::Low32(ctx.r4), second = rex::Low32(ctx.r5), mode = Mode(base, group);
  const auto put = [&](uint32_t a, uint32_t b) {
    rex::Store32(base, first, a);
    rex::Store32(base, second, b);
  };
  if (First(base, group + sound_group::kChildren) == 0) return put(0, 1);
  if (mode >= sound_group::kModeCount) return;
  if (!Selecting(mode)) return put(rex::Load32(base, group + sound_group::kRatioFirst), rex::Load32(base, group + sound_group::kRatioSecond));
  if (int32_t(rex::Load32(base, group + sound_group::kLastStarted)) == -1) return put(0, 1);
  if (const uint32_t child = LastStarted(base, group); child != 0) {
    rex::CallVirtual(ctx, base, child, sound::kSlotSelectedPair, {first, second});
  }
}

// SndBSoundGroupIsSimultaneous (r3 group) -> 1 in mode 4.
void SndBSoundGroupIsSimultaneous(PPCContext& ctx, uint8_t* base) { ctx.r3 = Mode(base, rex::Low32(ctx.r3)) == 4 ? 1 : 0; }

// SndBSoundGroupResetSelection (r3 group).
void SndBSoundGroupResetSelection(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3);
  rex::Store32(base, group + sound_group::kCurrent, 0xFFFFFFFF);
  rex::Store16(base, group + sound_group::kShuffleRemaining, 0);
}

// SndBSoundGroupAcquire (r3 group, r4 unit id, r5 second key, r6 extra).
void SndBSoundGroupAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), id = rex::Low32(ctx.r4), key = rex::Low32(ctx.r5), extra = rex::Low32(ctx.r6);
  AcquireBinding(ctx, base, group, id, key);
  for (uint32_t link = First(base, group + sound_group::kInstances); link != 0; link = Next(base, link)) {
    const uint32_t record = BindingOf(link);
    if (rex::Load32(base, record + unit_binding::kSecondKey) == extra) {
      rex::Store32(base, record + unit_binding::kUseCount, rex::Load32(base, record + unit_binding::kUseCount) + 1);
      break;
    }
  }
  TellAcquire(ctx, base, group, id, key, extra);
}

// SndBSoundGroupRelease (r3 group, r4 unit id, r5 second key, r6 extra).
void SndBSoundGroupRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), id = rex::Low32(ctx.r4), key = rex::Low32(ctx.r5), extra = rex::Low32(ctx.r6);
  ReleaseBinding(ctx, base, group, id, key, 0, false);
  const uint32_t list = group + sound_group::kInstances;
  for (uint32_t link = rex::Load32(base, list + sound_b_processing::list::kLast); link != 0; link = rex::Load32(base, link + sound_b_processing::list::kNodePrevious)) {
    const uint32_t record = BindingOf(link);
    if (rex::Load32(base, record + unit_binding::kSecondKey) != extra) continue;
    int32_t count = int32_t(rex::Load32(base, record + unit_binding::kUseCount)) - 1;
    if (count < 0) count = 0;
    rex::Store32(base, record + unit_binding::kUseCount, uint32_t(count));
    if (count == 0) {
      rex::CallGuest(ctx, base, bm::kSndBListRemove, {list, link});
      rex::Store32(base, record + unit_binding::kHeld, 0);
      rex::CallVirtual(ctx, base, record, unit_binding::kSlotDelete, {1});
    }
    break;
  }
  TellRelease(ctx, base, group, id, key, extra);
}

// SndBSoundGroupEnforceLimit (r3 group, r4 voice set, r5 limit): in a selecting mode with the limit
// reached, the voices of the last record's key go to state 4.
void SndBSoundGroupEnforceLimit(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), set = rex::Low32(ctx.r4), limit = rex::Low32(ctx.r5);
  const uint32_t list = group + sound_group::kInstances, count = rex::Load32(base, list + sound_b_processing::list::kCount);
  if (!Selecting(Mode(base, group)) || count == 0 || count != limit) return;
  const uint32_t last = rex::Load32(base, list + sound_b_processing::list::kLast);
  if (last == 0) return;
  rex::CallGuest(ctx, base, bp::kSndBInstanceSetStopByKey, {set, 1, rex::Load32(base, BindingOf(last) + unit_binding::kSecondKey)});
}

// SndBSoundGroupRegisterInstance (r3 group): the limit first, then a record for the new instance.
void SndBSoundGroupRegisterInstance(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), limit = rex::Load8(base, group + sound_group::kInstanceLimit);
  if (limit == 0) return;
  const uint32_t unit = OwnerUnit(base, Working(group));
  rex::CallGuest(ctx, base, addr::kSndBSoundGroupEnforceLimit,
                 {group, rex::CallGuestU32(ctx, base, bm::kSndBUnitGetPlayback, {unit}), limit});
  const uint32_t allocator = rex::Load32(base, UnitManager(base, unit) + sound_manager::kAllocator);
  const uint32_t id = rex::CallGuestU32(ctx, base, bm::kSndBUnitId, {unit});
  const uint32_t record = rex::CallGuestU32(ctx, base, addr::kSndBUnitBindingCreate,
                                            {allocator, id, rex::Load32(base, unit + audio_b_modules::unit_layout::kStartSerial)});
  if (record != 0) rex::CallGuest(ctx, base, bm::kSndBListAppend, {group + sound_group::kInstances, record + unit_binding::kLink});
}

// Frees every instance record.
void ReleaseInstances(PPCContext& ctx, uint8_t* base, uint32_t group) {
  while (const uint32_t link = UnlinkFirst(base, group + sound_group::kInstances)) {
    rex::Store32(base, BindingOf(link) + unit_binding::kHeld, 0);
    rex::CallVirtual(ctx, base, BindingOf(link), unit_binding::kSlotDelete, {1});
  }
}

// SndBSoundGroupTeardown (r3 group): every child unlinked and torn down, the manager's record of the
// group dropped, then the group's own records and inner controller.
void SndBSoundGroupTeardown(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3);
  while (const uint32_t link = UnlinkFirst(base, group + sound_group::kChildren)) {
    rex::CallVirtual(ctx, base, ChildOf(link), sound::kSlotTeardown, {});
  }
  if (const uint32_t unit = OwnerUnit(base, Working(group)); unit != 0) {
    if (const uint32_t manager = UnitManager(base, unit); manager != 0) {
      rex::CallGuest(ctx, base, bm::kSndBManagerRemoveEntryOfUnit, {manager, group});
    }
  }
  ReleaseInstances(ctx, base, group);
  rex::CallGuest(ctx, base, addr::kSndBSoundReleaseAll, {group});
}

// SndBSoundGroupFinish (r3 group): every child unlinked and destroyed, then the group's own records
// and inner controller, so a group that fails its set-up or is destroyed leaves nothing behind.
void SndBSoundGroupFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3);
  while (const uint32_t link = UnlinkFirst(base, group + sound_group::kChildren)) {
    rex::CallGuest(ctx, base, addr::kSndBSoundDestroy, {ChildOf(link)});
  }
  ReleaseInstances(ctx, base, group);
  rex::CallGuest(ctx, base, addr::kSndBSoundReleaseAll, {group});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBSoundGroupStartOrUpdate, SndBSoundGroupStartOrUpdate)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupClearOwner, SndBSoundGroupClearOwner)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupIsActive, SndBSoundGroupIsActive)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupFindInner, SndBSoundGroupFindInner)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupApplyToChildren, SndBSoundGroupApplyToChildren)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupGetValue, SndBSoundGroupGetValue)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupFindByKey, SndBSoundGroupFindByKey)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupBuildEntries, SndBSoundGroupBuildEntries)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupSelectedValue, SndBSoundGroupSelectedValue)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupSelectedPair, SndBSoundGroupSelectedPair)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupIsSimultaneous, SndBSoundGroupIsSimultaneous)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupResetSelection, SndBSoundGroupResetSelection)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupAcquire, SndBSoundGroupAcquire)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupRelease, SndBSoundGroupRelease)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupEnforceLimit, SndBSoundGroupEnforceLimit)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupRegisterInstance, SndBSoundGroupRegisterInstance)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupTeardown, SndBSoundGroupTeardown)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupFinish, SndBSoundGroupFinish)

}  // namespace game::sound_b_engine
