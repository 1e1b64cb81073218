// The sound group's start: the start decision, then the selection mode chooses which children start
// with the group's working block — all of them (modes 0 and 4, under one output-group handle), one
// at random (1), in turn (2), at random without an immediate repeat (3), in shuffled passes (5) or in
// a timed sequence that loops back over its last children (6).
#include "rex/function_table.h"
#include "sound_internal.h"

namespace game::sound_b_engine {
namespace {

// The child starts from the group's own working block, so the register call on the group comes
// first and the child then sees that block. StartAll calls the start slot directly and does not
// register.
void StartChild(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t child) {
  rex::CallGuest(ctx, base, addr::kSndBSoundGroupRegisterInstance, {group});
  rex::CallVirtual(ctx, base, child, sound::kSlotStart, {Working(group)});
}

// Modes 0 and 4: every child under one handle of the owner unit's output group.
void StartAll(PPCContext& ctx, uint8_t* base, uint32_t group) {
  const uint32_t w = Working(group);
  const uint32_t output = rex::CallGuestU32(ctx, base, bm::kSndBUnitOutputGroup, {OwnerUnit(base, w)});
  uint32_t created = 0;
  // A handle that came in with the caller's block is reused, and created stays 0 for it. Only a
  // handle acquired here is therefore released below. If none can be acquired, the children still
  // start, with 0 in the block.
  if (rex::Load32(base, w + param_roles::kGroupHandle) == 0) {
    const uint32_t handle = rex::CallGuestU32(ctx, base, addr::kSndBOutputGroupAcquireHandle, {output});
    if (handle == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgGroupHandleFailed});
    } else {
      rex::Store32(base, w + param_roles::kGroupHandle, handle);
      created = handle;
    }
  }
  // The handle must be in the working block before this walk, because that block is what each
  // child receives.
  for (uint32_t link = First(base, group + sound_group::kChildren); link != 0; link = Next(base, link)) {
    rex::CallVirtual(ctx, base, ChildOf(link), sound::kSlotStart, {w});
  }
  if (created != 0 && rex::CallGuestU32(ctx, base, addr::kSndBOutputGroupReleaseHandle, {output, created}) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgGroupHandleRelease});
  }
}

// Modes 1 and 3: the chosen position is stored in both indices whether or not a child is there.
void StartAt(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t position) {
  // ChildAt gives 0 for a position past the end of the list, and then nothing starts.
  if (const uint32_t child = ChildAt(base, group, position); child != 0) StartChild(ctx, base, group, child);
  rex::Store32(base, group + sound_group::kCurrent, position);
  rex::Store32(base, group + sound_group::kLastStarted, position);
}

uint32_t RandomPosition(PPCContext& ctx, uint8_t* base, uint32_t n) {
  const int32_t r = DrawRandom(ctx, base, rex::CallGuestU32(ctx, base, addr::kSndBGetRandomSource));
  // An n of 0 must not reach the remainder, so the raw draw is returned instead. With n = 3, a
  // draw of 7 gives position 1.
  return n == 0 ? uint32_t(r) : uint32_t(SignedRemainder(r, int32_t(n)));
}

void StartRandomNoRepeat(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t n) {
  const int32_t c = int32_t(rex::Load32(base, group + sound_group::kCurrent));
  uint32_t position;
  // With two children the only choice is the other one, so no number is drawn: c = 0 gives
  // 0xFFFFFFFF & 1 = 1, and c = 1 gives 0.
  if (n == 2 && c != -1) {
    // A current index of -1 means no earlier choice to avoid. It is excluded here and takes the
    // plain draw below, as does a group with a single child, where a repeat cannot be avoided.
    position = uint32_t(c - 1) & 1;
  } else if (c == -1 || n < 2) {
    position = RandomPosition(ctx, base, n);
  } else {
    const int32_t r = DrawRandom(ctx, base, rex::CallGuestU32(ctx, base, addr::kSndBGetRandomSource));
    // For a draw of 0 or more this steps 1 to n - 1 places on from c and wraps, so it cannot land
    // on c again. With n = 5, c = 3 and r = 6 the remainder is 2, and (3 + 1 + 2) % 5 = 1.
    position = (uint32_t(c) + 1 + uint32_t(SignedRemainder(r, int32_t(n - 1)))) % n;
  }
  StartAt(ctx, base, group, position);
}

void StartSequential(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t n) {
  const int32_t c = int32_t(rex::Load32(base, group + sound_group::kCurrent));
  uint32_t next = c == -1 ? 0 : uint32_t(c) + 1;
  // Wraps after the last child: with n = 3 and c = 2, next is 3 and becomes 0.
  if (next >= n) next = 0;
  // The index advances even if no child is found there, so the turn moves on; unlike in StartAt,
  // the last started index changes only when a child starts.
  rex::Store32(base, group + sound_group::kCurrent, next);
  if (const uint32_t child = ChildAt(base, group, next); child != 0) {
    StartChild(ctx, base, group, child);
    rex::Store32(base, group + sound_group::kLastStarted, next);
  }
}

// Moves every child, in order, to a temporary list, then back one at a time from a random position.
void Reshuffle(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t n) {
  const uint32_t source = rex::CallGuestU32(ctx, base, addr::kSndBGetRandomSource);
  rex::GuestStackFrame frame(ctx, base, 12);
  const uint32_t temp = frame.Local();
  // Three zero words make an empty list header (first, last, count), which the appends below rely
  // on.
  for (uint32_t i = 0; i < 3; ++i) rex::Store32(base, temp + 4 * i, 0);
  while (const uint32_t link = UnlinkFirst(base, group + sound_group::kChildren)) {
    rex::CallGuest(ctx, base, bp::kSndBListAppend2, {temp, link});
  }
  while (First(base, temp) != 0) {
    const int32_t r = DrawRandom(ctx, base, source);
    const uint16_t m = rex::Load16(base, group + sound_group::kShuffleRemaining);
    // The remaining count is 0 on entry and grows by one per child put back, so k is the number
    // still in the temporary list. For n = 3, k runs 3, 2, 1 and the count ends at 3, ready for
    // StartShuffled to use up.
    const int32_t k = int32_t(n) - int32_t(m);
    rex::Store16(base, group + sound_group::kShuffleRemaining, uint16_t(m + 1));
    // r - (r / k) * k positions in (r itself when k is 0); a walk never leaves the list.
    uint32_t link = First(base, temp);
    for (int32_t steps = k == 0 ? r : SignedRemainder(r, k); steps > 0 && Next(base, link) != 0; --steps) {
      link = Next(base, link);
    }
    // Unlink clears the link's own pointers, so it can join the group's list again. The new order
    // is lasting: stored positions refer to it from now on.
    Unlink(base, temp, link);
    rex::CallGuest(ctx, base, bp::kSndBListAppend2, {group + sound_group::kChildren, link});
  }
}

void StartShuffled(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t n) {
  if (rex::Load16(base, group + sound_group::kShuffleRemaining) == 0) Reshuffle(ctx, base, group, n);
  // Read as signed, so only a positive count starts a child.
  const int16_t m = int16_t(rex::Load16(base, group + sound_group::kShuffleRemaining));
  if (m > 0) {
    // Counts up while m counts down: with n = 4, m = 4 gives position 0 and m = 1 gives position
    // 3.
    const uint32_t position = n - uint32_t(m);
    if (const uint32_t child = ChildAt(base, group, position); child != 0) StartChild(ctx, base, group, child);
    rex::Store16(base, group + sound_group::kShuffleRemaining, uint16_t(m - 1));
    rex::Store32(base, group + sound_group::kCurrent, position);
    rex::Store32(base, group + sound_group::kLastStarted, position);
  }
  // Without repeat, a used-up pass must not stay at 0, since 0 is what triggers a reshuffle on the
  // next start.
  if (rex::Load8(base, group + sound_group::kShuffleRepeat) == 0 && rex::Load16(base, group + sound_group::kShuffleRemaining) == 0) {
    rex::Store16(base, group + sound_group::kShuffleRemaining, sound_group::kShuffleDone);
  }
}

void StartTimedSequence(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t n) {
  const uint32_t manager = UnitManager(base, OwnerUnit(base, Working(group)));
  const uint32_t count = rex::Load32(base, group + sound_group::kWindow) * timer_record::kCountPerWindow;
  uint32_t index;
  // The first start creates the timer record and links it to the manager with the group as owner.
  // Later starts look it up by group and only reset its remaining count; they create no new one.
  // If creation fails, the first child still starts.
  if (int32_t(rex::Load32(base, group + sound_group::kCurrent)) == -1) {
    index = 0;
    const uint32_t record =
        rex::CallGuest(ctx, base, bp::kSndBTimedEventCreate, {rex::Load32(base, group + sound::kAllocator), timer_record::kSequenceKind});
    if (record == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgGroupTimerFailed});
    } else {
      rex::CallGuest(ctx, base, bp::kSndBTimedEventSetRemaining, {record, count});
      rex::Store32(base, record + timer_record::kOwner, group);
      rex::CallGuest(ctx, base, bm::kSndBListAppend, {manager + sound_manager::kEntries, record + timer_record::kLink});
    }
  } else {
    index = rex::Load32(base, group + sound_group::kCurrent) + 1;
    if (const uint32_t record = rex::CallGuestU32(ctx, base, bm::kSndBManagerFindEntry, {manager, group}); record != 0) {
      rex::CallGuest(ctx, base, bp::kSndBTimedEventSetRemaining, {record, count});
    }
  }
  if (index >= n) {
    // Goes back kLoopBack + 1 places from the end. With n = 5 and a loop-back of 1, index 5
    // becomes 3, so children 3 and 4 keep alternating; with 4 it becomes 0 and the whole sequence
    // repeats.
    const uint32_t loop = uint32_t(rex::Load8(base, group + sound_group::kLoopBack)) + 1;
    index = index > loop ? index - loop : 0;
  }
  rex::Store32(base, group + sound_group::kCurrent, index);
  if (const uint32_t child = ChildAt(base, group, index); child != 0) {
    StartChild(ctx, base, group, child);
    rex::Store32(base, group + sound_group::kLastStarted, index);
  }
}

// SndBSoundGroupStart (r3 group, r4 block) -> 0 when the group does not play, else 1.
void SndBSoundGroupStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3);
  // The decision must run first even for an empty group: it copies the caller's block into the
  // working block and merges it, and the modes below read the result.
  if (rex::CallGuestU32(ctx, base, addr::kSndBSoundStartDecision, {group, ctx.r4}) == 0 ||
      First(base, group + sound_group::kChildren) == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t w = Working(group), n = rex::Load16(base, group + sound_group::kChildCount);
  // The copied block may carry the caller's switch, so it is cleared for all modes before mode 4
  // sets it.
  rex::Store8(base, w + param_roles::kAccumulateSwitch, 0);
  switch (rex::Load32(base, group + sound_group::kMode)) {
    case 4: rex::Store8(base, w + param_roles::kAccumulateSwitch, 1); [[fallthrough]];
    case 0: StartAll(ctx, base, group); break;
    case 1: StartAt(ctx, base, group, n == 0 ? 0 : RandomPosition(ctx, base, n)); break;
    case 2: StartSequential(ctx, base, group, n); break;
    case 3: StartRandomNoRepeat(ctx, base, group, n); break;
    case 5: StartShuffled(ctx, base, group, n); break;
    case 6: StartTimedSequence(ctx, base, group, n); break;
    default: break;
  }
  // The result is 1 even when the chosen position held no child.
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBSoundGroupStart, SndBSoundGroupStart)

}  // namespace game::sound_b_engine
