// Library B's manager: its items, its units, its playback entries, the per-frame update, and the
// walks over every unit of every manager that let go of a source or data object going away.
#include "units_internal.h"

namespace game::audio_b_modules::units {
namespace {

// Runs a manager from creation to its end. SndBCreateManager constructs it, starts it and then
// links it into kSndBUpdateList; SndBManagerDestroy unlinks it, finishes it and frees it. Between
// the two, SndBManagerUpdate moves playback on, retires entries and recomputes unit states, and
// the waits in finishing and item removal depend on it to see units become idle. Items sit in an
// array of fixed capacity, units and entries on linked lists inside the manager. The last
// functions follow the shared update list to reach the units of each linked manager.
uint32_t Items(const uint8_t* base, uint32_t m) { return L(base, m + manager_layout::kItems); }
uint32_t ItemCount(const uint8_t* base, uint32_t m) {
  // The count never passes the capacity, even in a record a caller has corrupted.
  const uint32_t n = L(base, m + manager_layout::kItemCount), cap = L(base, m + manager_layout::kItemCapacity);
  // A stored count of 9 with capacity 8 reads as 8, so loops up to this count stay inside the item
  // array.
  return n < cap ? n : cap;
}

// Reads the next link before the call, so fn may unlink the unit it gets, as a release can. The
// unit after it must stay linked until the walk reaches it.
template <typename F>
void ForEachUnit(const uint8_t* base, uint32_t m, F fn) {
  for (uint32_t node = Newest(base, m + manager_layout::kUnits); node != 0;) {
    const uint32_t next = Older(base, node);
    fn(UnitOfLink(node));
    node = next;
  }
}

// Active means state 1 or 2; SndBManagerIsBusy and the wait in SndBManagerRemoveItem both rest on
// this test. The state query also gets the status word, so status may change with each test.
bool Active(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t status) {
  const int32_t s = int32_t(rex::Low32(rex::CallVirtual(ctx, base, unit, unit_op::kGetState, {status})));
  return s == 1 || s == 2;
}

// SndBCreateManager (r3 allocator, r4 system, r5 name, r6 capacity, r7 status) -> manager or 0.
void SndBCreateManager(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), system = rex::Low32(ctx.r4), name = rex::Low32(ctx.r5), capacity = rex::Low32(ctx.r6), status = rex::Low32(ctx.r7);
  SetStatus(base, status, 0);
  // Without an allocator (the game's sound start-up found none) nothing can be had.
  uint32_t m = allocator == 0 ? 0 : rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {manager_layout::kSize, allocator, addr::kTagManager, 4});
  if (m != 0) m = rex::CallGuestU32(ctx, base, addr::kSndBManagerConstruct, {m, allocator, system, name, capacity});
  if (m == 0) {
    SetStatus(base, status, kNoMemory);
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, bm::units_text::kMsgManagerNoMemory, uint64_t(int64_t(kNoMemory))});
    ctx.r3 = 0;
    return;
  }
  // A manager goes on the update list once it has started, so the walks over that list do not meet
  // one without a playback service or item array. On failure SndBManagerStart has already run
  // SndBManagerFinish, which leaves just the delete below.
  if (rex::CallGuestU32(ctx, base, addr::kSndBManagerStart, {m, status}) == 1) {
    rex::CallGuest(ctx, base, addr::kSndBListAppend, {addr::kSndBUpdateList, m + manager_layout::kUpdateLink});
    ctx.r3 = m;
    return;
  }
  rex::CallVirtual(ctx, base, m, manager_op::kDelete, {1});
  ctx.r3 = 0;
}

// A second address for the same work: no arguments are listed, so r3 to r7 go on as the caller set
// them.
void SndBCreateManager2(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kSndBCreateManager); }

// SndBManagerConstruct (r3 storage, r4 allocator, r5 system, r6 name, r7 capacity) -> manager.
void SndBManagerConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), system = rex::Low32(ctx.r5);
  // Clearing the whole record gives an item count of 0 and null members, the values
  // SndBManagerFinish tests for when a start breaks off halfway.
  rex::FillGuest(base, m, 0, manager_layout::kSize);
  S(base, m + manager_layout::kAllocator, rex::Low32(ctx.r4));
  S(base, m + manager_layout::kSystem, system);
  S(base, m + manager_layout::kName, rex::Low32(ctx.r6));
  S(base, m + manager_layout::kItemCapacity, rex::Low32(ctx.r7));
  S(base, m + manager_layout::kTable, addr::kSndBManagerClass);
  // This guest call comes after the register arguments have been stored, since it reuses those
  // registers. Without a system the renderer is 0, and SndBManagerUpdate then skips the locks.
  const uint32_t renderer = system != 0 ? rex::Low32(rex::CallVirtual(ctx, base, system, kSystemSlotRenderer)) : 0;
  S(base, m + manager_layout::kRenderer, renderer);
  ctx.r3 = m;
}

// SndBManagerStart (r3 manager, r4 status) -> 1 started, 0 failed (the manager finished).
void SndBManagerStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), status = rex::Low32(ctx.r4), allocator = L(base, m + manager_layout::kAllocator);
  SetStatus(base, status, 0);
  // Undoes the partial start through SndBManagerFinish. A message of 0 is for a callee that got
  // the status word itself, as SndBCreateUnit does; then neither status nor report is written
  // here.
  auto fail = [&](uint32_t message) {
    if (message != 0) {
      SetStatus(base, status, kNoMemory);
      rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, uint64_t(int64_t(kNoMemory))});
    }
    rex::CallGuest(ctx, base, addr::kSndBManagerFinish, {m});
    ctx.r3 = 0;
  };
  const uint32_t playback = rex::CallGuestU32(ctx, base, bp::kSndBPlaybackCreate, {m});
  // Each result is stored before it is tested, so SndBManagerFinish finds either a real object or
  // 0 in the field.
  S(base, m + manager_layout::kPlayback, playback);
  if (playback == 0) return fail(bm::units_text::kMsgPlaybackNoMemory);
  const uint32_t own = rex::CallGuestU32(ctx, base, addr::kSndBCreateUnit, {m, status});
  S(base, m + manager_layout::kOwnUnit, own);
  if (own == 0) return fail(0);
  // An array whose size would not fit a word cannot be had.
  const uint32_t capacity = L(base, m + manager_layout::kItemCapacity);
  const uint32_t items =
      capacity > 0x3FFFFFFFu ? 0 : rex::CallGuestU32(ctx, base, ba::kSndBAllocSlot0, {allocator, capacity * 4, addr::kTagItems, 4});
  S(base, m + manager_layout::kItems, items);
  if (items == 0) return fail(bm::units_text::kMsgItemsNoMemory);
  for (uint32_t i = 0; i < capacity; ++i) S(base, items + 4 * i, 0);
  const uint32_t clock = rex::CallGuestU32(ctx, base, bp::kSndBManagerClockCreate, {allocator});
  S(base, m + manager_layout::kClock, clock);
  if (clock == 0) return fail(bm::units_text::kMsgClockNoMemory);
  ctx.r3 = 1;
}

// SndBManagerFinish (r3 manager): stops and waits for the units, then lets go of everything the
// start made. Safe on a partly started manager. A playback that never drains is waited for a bounded
// time, then its units are stopped by force.
void SndBManagerFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t st = frame.Local();
  rex::CallVirtual(ctx, base, m, manager_op::kStopAll, {1, st});
  // Each pass updates the manager, because that is where unit states are recomputed, and then
  // sleeps. After kWaitPasses passes the own unit and the listed ones are settled by force. A
  // manager without units is not busy, so a start that failed early leaves the loop at once.
  for (uint32_t pass = 0; rex::Low32(rex::CallVirtual(ctx, base, m, manager_op::kIsBusy, {st})) == 1; ++pass) {
    if (pass == kWaitPasses) {
      NoteWaitBound(ctx, base);
      if (const uint32_t own = L(base, m + manager_layout::kOwnUnit); own != 0) ForceSettle(ctx, base, own);
      ForEachUnit(base, m, [&](uint32_t unit) { ForceSettle(ctx, base, unit); });
      break;
    }
    rex::CallVirtual(ctx, base, m, manager_op::kUpdate, {st});
    rex::CallGuest(ctx, base, ba::kSndBSleep, {1});
  }
  // From here on each member is tested before it is let go of, so one that the start never made is
  // passed over, and setting it to 0 keeps it from being freed twice.
  if (const uint32_t items = Items(base, m); items != 0) {
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {L(base, m + manager_layout::kAllocator), items});
    S(base, m + manager_layout::kItems, 0);
  }
  if (const uint32_t own = L(base, m + manager_layout::kOwnUnit); own != 0) {
    rex::CallVirtual(ctx, base, own, unit_op::kRelease, {st});
    S(base, m + manager_layout::kOwnUnit, 0);
  }
  // Units are released while the playback service still exists; the service goes after them and
  // the clock last.
  ForEachUnit(base, m, [&](uint32_t unit) { rex::CallVirtual(ctx, base, unit, unit_op::kRelease, {st}); });
  if (const uint32_t playback = L(base, m + manager_layout::kPlayback); playback != 0) {
    rex::CallGuest(ctx, base, bp::kSndBPlaybackDestroy, {playback});
    S(base, m + manager_layout::kPlayback, 0);
  }
  if (const uint32_t clock = L(base, m + manager_layout::kClock); clock != 0) {
    rex::CallVirtual(ctx, base, clock, 0);
    S(base, m + manager_layout::kClock, 0);
  }
}

// SndBManagerDestroy (r3 manager, r4 status).
void SndBManagerDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r4), 0);
  // Unlinked first, so the walks over the update list can no longer reach this manager while it is
  // taken apart. After the delete with flag 1 its address must not be used.
  rex::CallGuest(ctx, base, addr::kSndBListRemove, {addr::kSndBUpdateList, m + manager_layout::kUpdateLink});
  rex::CallGuest(ctx, base, addr::kSndBManagerFinish, {m});
  rex::CallVirtual(ctx, base, m, manager_op::kDelete, {1});
}

// SndBManagerUpdate (r3 manager, r4 status): once a frame, under the renderer's locks.
void SndBManagerUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r4), 0);
  const uint32_t renderer = L(base, m + manager_layout::kRenderer);
  if (renderer != 0) {
    // The two locks are taken in this order and given back in the opposite one, around processing,
    // collecting and reaping. Without a renderer, processing and reaping run unlocked and there is
    // nothing to collect.
    rex::CallGuest(ctx, base, addr::kSndBRendererLock, {renderer});
    rex::CallGuest(ctx, base, addr::kSndBRendererLockAll, {renderer});
  }
  rex::CallGuest(ctx, base, bp::kSndBPlaybackProcess, {L(base, m + manager_layout::kPlayback)});
  if (renderer != 0) rex::CallGuest(ctx, base, bp::kSndBCollectFinished, {L(base, renderer + kRendererPortTable)});
  rex::CallGuest(ctx, base, addr::kSndBManagerReapEntries, {m});
  if (renderer != 0) {
    rex::CallGuest(ctx, base, addr::kSndBRendererUnlockAll, {renderer});
    rex::CallGuest(ctx, base, addr::kSndBRendererUnlock, {renderer});
  }
  if (const uint32_t system = L(base, m + manager_layout::kSystem); system != 0) {
    const uint32_t clock = rex::Low32(rex::CallVirtual(ctx, base, system + kSystemCore, kCoreSlotSampleClock));
    const uint64_t time = rex::CallGuest(ctx, base, bp::kSndBTimeOf, {clock});
    // The tick comes after the reaping, which has read this clock already, so the new time counts
    // for entries from the next update on.
    rex::CallGuest(ctx, base, bp::kSndBClockTick, {L(base, m + manager_layout::kClock), time});
  }
  // States are recomputed last, after playback was processed and finished entries left the list.
  ForEachUnit(base, m, [&](uint32_t unit) { rex::CallGuest(ctx, base, addr::kSndBUnitRecomputeState, {unit}); });
}

// SndBManagerReapEntries (r3 manager): retires finished entries whose time ran out.
void SndBManagerReapEntries(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), list = m + manager_layout::kEntries;
  if (Newest(base, list) == 0) return;
  const uint64_t now = rex::CallGuest(ctx, base, bp::kSndBClockNow, {L(base, m + manager_layout::kClock)});
  for (uint32_t node = Newest(base, list); node != 0;) {
    // The link lies kLink bytes into the entry, so the entry's address is the node minus kLink.
    // The next node is read now because this one may be gone by the end of the pass.
    const uint32_t next = Older(base, node), entry = node - playback_entry::kLink;
    const int32_t remaining = int32_t(rex::CallGuestU32(ctx, base, bp::kSndBEntryElapse, {entry, now}));
    // Both conditions must hold: an entry with a remaining time of exactly 0 stays for now, and so
    // does one below 0 that has not reached kFinished. The value is signed, so 0xFFFFFFFF is -1
    // and counts as run out.
    if (remaining < 0 && L(base, entry + playback_entry::kState) == playback_entry::kFinished) {
      if (const uint32_t unit = L(base, entry + playback_entry::kUnit); unit != 0) S(base, unit + unit_layout::kKind8Count, 0xFFFFFFFFu);
      // The entry leaves the list before its slot 0 is called, as the link is part of the entry's
      // own memory.
      rex::CallGuest(ctx, base, addr::kSndBListRemove, {list, node});
      rex::CallVirtual(ctx, base, entry, 0);
    }
    node = next;
  }
}

// SndBManagerAddItem (r3 manager, r4 item, r5 status): the newest item goes to the front.
void SndBManagerAddItem(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), item = rex::Low32(ctx.r4), status = rex::Low32(ctx.r5);
  SetStatus(base, status, 0);
  const uint32_t count = ItemCount(base, m), cap = L(base, m + manager_layout::kItemCapacity), items = Items(base, m);
  if (count >= cap || items == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::units_text::kMsgItemsFull, uint32_t(cap)});
    SetStatus(base, status, kRefused);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (L(base, items + 4 * i) == item) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgItemDuplicate});
      SetStatus(base, status, kRefused);
      return;
    }
  }
  // Shifts from the back so no item is overwritten before it is copied: adding C to [A, B] moves B
  // to place 2 and A to place 1, then C goes to place 0, giving [C, A, B]. The extra place exists
  // because count < cap was tested above.
  for (uint32_t i = count; i > 0; --i) S(base, items + 4 * i, L(base, items + 4 * (i - 1)));
  S(base, items, item);
  S(base, m + manager_layout::kItemCount, count + 1);
}

// SndBManagerRemoveItem (r3 manager, r4 item, r5 status): units playing from the item are stopped and
// the manager updated until they are idle (a bounded wait), then the item leaves the array.
void SndBManagerRemoveItem(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), item = rex::Low32(ctx.r4), status = rex::Low32(ctx.r5);
  SetStatus(base, status, 0);
  // Units come first and the array after: a unit whose source belongs to the item is brought to
  // rest and releases its source, even if the item then turns out not to be registered.
  ForEachUnit(base, m, [&](uint32_t unit) {
    if (rex::Low32(rex::CallVirtual(ctx, base, unit, unit_op::kSourceOwner, {status})) != item) return;
    if (Active(ctx, base, unit, status)) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, bm::units_text::kMsgItemStillPlaying});
      rex::CallVirtual(ctx, base, unit, unit_op::kStop, {1, status});
      // The pass count starts anew for each unit. The break leaves just this wait, so the source
      // is also released after a forced stop.
      for (uint32_t pass = 0; Active(ctx, base, unit, status); ++pass) {
        if (pass == kWaitPasses) {
          NoteWaitBound(ctx, base);
          ForceSettle(ctx, base, unit);
          break;
        }
        rex::CallVirtual(ctx, base, m, manager_op::kUpdate, {status});
        rex::CallGuest(ctx, base, ba::kSndBSleep, {1});
      }
    }
    rex::CallVirtual(ctx, base, unit, unit_op::kReleaseSource, {status});
  });
  const uint32_t count = ItemCount(base, m), items = Items(base, m);
  uint32_t at = 0;
  while (at < count && L(base, items + 4 * at) != item) ++at;
  // An empty array gives at == count == 0 and is refused here as well.
  if (at == count) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgItemNotRegistered});
    SetStatus(base, status, kRefused);
    return;
  }
  S(base, items + 4 * at, 0);
  S(base, m + manager_layout::kItemCount, count - 1);
  // Removing A from [A, B, C] closes the gap to [B, C, C], and the next line clears the old last
  // place, giving [B, C, 0] with count 2.
  for (uint32_t i = at; i + 1 < count; ++i) S(base, items + 4 * i, L(base, items + 4 * (i + 1)));
  if (count > 0) S(base, items + 4 * (count - 1), 0);
  rex::CallGuest(ctx, base, bp::kSndBPlaybackEndItem, {L(base, m + manager_layout::kPlayback), item});
}

// SndBManagerRemoveAllItems (r3 manager, r4 status): no unit is stopped.
void SndBManagerRemoveAllItems(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r4), 0);
  const uint32_t items = Items(base, m);
  // The stored count stays as it was until the loop is done, so each registered item is passed to
  // the playback service before its place is cleared. Units are not asked to release their sources
  // here.
  for (uint32_t i = 0; i < ItemCount(base, m); ++i) {
    rex::CallGuest(ctx, base, bp::kSndBPlaybackEndItem, {L(base, m + manager_layout::kPlayback), L(base, items + 4 * i)});
    S(base, items + 4 * i, 0);
  }
  S(base, m + manager_layout::kItemCount, 0);
}

// SndBManagerGetItem (r3 manager, r4 index, r5 status) -> item or 0.
void SndBManagerGetItem(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), index = rex::Low32(ctx.r4), status = rex::Low32(ctx.r5);
  SetStatus(base, status, 0);
  // The index is unsigned, so -1 is refused as 0xFFFFFFFF. Callers must be ready for 0, as
  // SndBUnitAttachRecord is.
  if (index < ItemCount(base, m)) {
    ctx.r3 = L(base, Items(base, m) + 4 * index);
    return;
  }
  rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::units_text::kMsgItemIndex, uint32_t(index)});
  SetStatus(base, status, kRefused);
  ctx.r3 = 0;
}

void SndBManagerItemCount(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r4), 0);
  ctx.r3 = ItemCount(base, rex::Low32(ctx.r3));
}

// SndBManagerOwnUnitStartA/B (r3 manager, r4 argument, r5 status): select on the own unit, then play.
void OwnUnitStart(PPCContext& ctx, uint8_t* base, uint32_t select_slot) {
  const uint32_t m = rex::Low32(ctx.r3), argument = rex::Low32(ctx.r4), status = rex::Low32(ctx.r5);
  const uint32_t own = L(base, m + manager_layout::kOwnUnit);
  if (own == 0) {
    SetStatus(base, status, kRefused);
    return;
  }
  rex::CallVirtual(ctx, base, own, select_slot, {argument, status});
  // The status word links the two steps: the select leaves its result there, and play is called
  // only if it is 0.
  if (StatusOf(base, status) == 0) rex::CallVirtual(ctx, base, own, unit_op::kPlay, {status});
}
void SndBManagerOwnUnitStartA(PPCContext& ctx, uint8_t* base) { OwnUnitStart(ctx, base, unit_op::kSelectByName); }
void SndBManagerOwnUnitStartB(PPCContext& ctx, uint8_t* base) { OwnUnitStart(ctx, base, unit_op::kSelectById); }

void SndBManagerStop(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r4), 0);
  rex::CallVirtual(ctx, base, rex::Low32(ctx.r3), manager_op::kStopAll, {0, ctx.r4});
}

// SndBManagerStopAll (r3 manager, r4 mode, r5 status): every unit stops with mode 1 or 0.
void SndBManagerStopAll(PPCContext& ctx, uint8_t* base) {
  // Just the value 1 counts as mode 1; a mode of 2 stops the units with 0.
  const uint32_t m = rex::Low32(ctx.r3), mode = rex::Low32(ctx.r4) == 1 ? 1 : 0, status = rex::Low32(ctx.r5);
  SetStatus(base, status, 0);
  ForEachUnit(base, m, [&](uint32_t unit) { rex::CallVirtual(ctx, base, unit, unit_op::kStop, {mode, status}); });
}

// SndBManagerIsBusy (r3 manager, r4 status) -> 1 while any unit is in state 1 or 2.
void SndBManagerIsBusy(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), status = rex::Low32(ctx.r4);
  SetStatus(base, status, 0);
  bool busy = false;
  if (const uint32_t own = L(base, m + manager_layout::kOwnUnit); own != 0) busy = Active(ctx, base, own, status);
  for (uint32_t node = Newest(base, m + manager_layout::kUnits); node != 0 && !busy; node = Older(base, node)) {
    busy = Active(ctx, base, UnitOfLink(node), status);
  }
  ctx.r3 = busy ? 1 : 0;
}

// Takes the number from the playback service and not from unit states, so it is a different
// measure from SndBManagerIsBusy.
void SndBManagerCountActive(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r4), 0);
  ctx.r3 = rex::CallGuest(ctx, base, bp::kSndBPlaybackCountActive, {L(base, rex::Low32(ctx.r3) + manager_layout::kPlayback)});
}

// SndBManagerApplyToUnits (r3 manager, r4 value, r5 status): the byte setter on every unit.
void SndBManagerApplyToUnits(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), value = rex::Low32(ctx.r4), status = rex::Low32(ctx.r5);
  SetStatus(base, status, 0);
  ForEachUnit(base, m, [&](uint32_t unit) { rex::CallVirtual(ctx, base, unit, unit_op::kSetByteA, {value, status}); });
}

// SndBManagerAttachUnit / SndBManagerDetachUnit (r3 manager, r4 unit). A null unit is not linked.
void SndBManagerAttachUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), unit = rex::Low32(ctx.r4);
  if (unit != 0) rex::CallGuest(ctx, base, addr::kSndBListAppend, {m + manager_layout::kUnits, unit + unit_layout::kManagerLink});
}
// A null unit is passed on as link 0; adding kManagerLink to it would make a small false address.
void SndBManagerDetachUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3), unit = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, addr::kSndBListRemove, {m + manager_layout::kUnits, unit != 0 ? unit + unit_layout::kManagerLink : 0});
}

// Gives the newest entry whose unit field matches. SndBManagerReapEntries allows for entries with
// 0 there, so a search for unit 0 can find one of those.
uint32_t FindEntry(const uint8_t* base, uint32_t m, uint32_t unit) {
  for (uint32_t node = Newest(base, m + manager_layout::kEntries); node != 0; node = Older(base, node)) {
    if (L(base, node - playback_entry::kLink + playback_entry::kUnit) == unit) return node - playback_entry::kLink;
  }
  return 0;
}
void SndBManagerFindEntry(PPCContext& ctx, uint8_t* base) { ctx.r3 = FindEntry(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)); }
// Takes out one entry, the newest; older entries for the same unit stay. The order is unlink, then
// slot 0, as in the reaping.
void SndBManagerRemoveEntryOfUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = rex::Low32(ctx.r3);
  if (const uint32_t entry = FindEntry(base, m, rex::Low32(ctx.r4)); entry != 0) {
    rex::CallGuest(ctx, base, addr::kSndBListRemove, {m + manager_layout::kEntries, entry + playback_entry::kLink});
    rex::CallVirtual(ctx, base, entry, 0);
  }
}

// SndBManagerDelete / SndBManagerBaseDelete (r3 object, r4 flags) -> object.
void DeleteAs(PPCContext& ctx, uint8_t* base, uint32_t size) {
  const uint32_t object = rex::Low32(ctx.r3), flags = rex::Low32(ctx.r4);
  // The object is turned back to its base class first and then freed if bit 0 is set: flags 1
  // frees, flags 2 does not. The address is returned either way, so after a free it must not be
  // read through.
  S(base, object, addr::kSndBManagerBaseClass);
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}
void SndBManagerDelete(PPCContext& ctx, uint8_t* base) { DeleteAs(ctx, base, manager_layout::kSize); }
void SndBManagerBaseDelete(PPCContext& ctx, uint8_t* base) { DeleteAs(ctx, base, manager_layout::kBaseSize); }

// ---- walks over every unit of every manager, managers and units newest first ----
template <typename F>
void ForEveryUnit(const uint8_t* base, F fn) {
  // The next manager is read after fn has run on the units of this one, so fn must leave the
  // managers linked; unlinking the unit it was given is fine.
  for (uint32_t node = Newest(base, addr::kSndBUpdateList); node != 0; node = Older(base, node)) {
    ForEachUnit(base, ManagerOfLink(node), fn);
  }
}

// SndBUnitsReleaseSource (r3 source): every unit playing it releases its source.
void SndBUnitsReleaseSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t source = rex::Low32(ctx.r3);
  // The caller passes no status address, so a word on the guest stack takes the status of the
  // release.
  rex::GuestStackFrame frame(ctx, base, 16);
  ForEveryUnit(base, [&](uint32_t unit) {
    if (rex::CallGuestU32(ctx, base, addr::kSndBUnitHasSource, {unit, source}) == 1) {
      rex::CallVirtual(ctx, base, unit, unit_op::kReleaseSource, {frame.Local()});
    }
  });
}

// SndBUnitsReleaseDataSources (r3 data object): every unit whose source plays from it releases it.
void SndBUnitsReleaseDataSources(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 16);
  ForEveryUnit(base, [&](uint32_t unit) {
    // Asks who owns the source instead of which source it is, so units playing different sources
    // of one data object let go together.
    if (rex::CallGuestU32(ctx, base, addr::kSndBUnitSourceOwnedBy, {unit, object}) == 1) {
      rex::CallVirtual(ctx, base, unit, unit_op::kReleaseSource, {frame.Local()});
    }
  });
}

// SndBUnitsReleaseSlotItem (r3 data object): every slot that holds it is detached.
void SndBUnitsReleaseSlotItem(PPCContext& ctx, uint8_t* base) {
  const uint32_t item = rex::Low32(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 16);
  ForEveryUnit(base, [&](uint32_t unit) {
    // Bank and slot count are read again in each turn because a detach runs guest code in between.
    // The walk goes on after a hit: an item held in slots 1 and 3 is detached twice, and its use
    // count drops by 2.
    for (uint32_t i = 0;; ++i) {
      const uint32_t bank = BankOf(base, unit);
      if (bank == 0 || i >= L(base, bank + slot_bank_op::kSlotCount)) break;
      const uint32_t held = rex::CallGuestU32(ctx, base, bp::kSndBArrayEntryAt, {bank, i});
      // The test for 0 keeps a null item from matching empty slots.
      if (held != 0 && held == item) rex::CallVirtual(ctx, base, unit, unit_op::kDetachSlot, {i, frame.Local()});
    }
  });
}

// SndBManagersApplyKey (r3 key): every manager's playback service acts on the key.
void SndBManagersApplyKey(PPCContext& ctx, uint8_t* base) {
  const uint32_t key = rex::Low32(ctx.r3);
  for (uint32_t node = Newest(base, addr::kSndBUpdateList); node != 0; node = Older(base, node)) {
    rex::CallGuest(ctx, base, bp::kSndBPlaybackApplyKey, {L(base, ManagerOfLink(node) + manager_layout::kPlayback), key});
  }
}

}  // namespace

// CallGuest and CallVirtual work with guest addresses, and these lines make the addresses lead to
// the functions above, which have internal linkage.
REX_GUEST_FUNCTION(addr::kSndBCreateManager, SndBCreateManager)
REX_GUEST_FUNCTION(addr::kSndBCreateManager2, SndBCreateManager2)
REX_GUEST_FUNCTION(addr::kSndBManagerConstruct, SndBManagerConstruct)
REX_GUEST_FUNCTION(addr::kSndBManagerStart, SndBManagerStart)
REX_GUEST_FUNCTION(addr::kSndBManagerFinish, SndBManagerFinish)
REX_GUEST_FUNCTION(addr::kSndBManagerDestroy, SndBManagerDestroy)
REX_GUEST_FUNCTION(addr::kSndBManagerUpdate, SndBManagerUpdate)
REX_GUEST_FUNCTION(addr::kSndBManagerReapEntries, SndBManagerReapEntries)
REX_GUEST_FUNCTION(addr::kSndBManagerAddItem, SndBManagerAddItem)
REX_GUEST_FUNCTION(addr::kSndBManagerRemoveItem, SndBManagerRemoveItem)
REX_GUEST_FUNCTION(addr::kSndBManagerRemoveAllItems, SndBManagerRemoveAllItems)
REX_GUEST_FUNCTION(addr::kSndBManagerGetItem, SndBManagerGetItem)
REX_GUEST_FUNCTION(addr::kSndBManagerItemCount, SndBManagerItemCount)
REX_GUEST_FUNCTION(addr::kSndBManagerOwnUnitStartA, SndBManagerOwnUnitStartA)
REX_GUEST_FUNCTION(addr::kSndBManagerOwnUnitStartB, SndBManagerOwnUnitStartB)
REX_GUEST_FUNCTION(addr::kSndBManagerStop, SndBManagerStop)
REX_GUEST_FUNCTION(addr::kSndBManagerStopAll, SndBManagerStopAll)
REX_GUEST_FUNCTION(addr::kSndBManagerIsBusy, SndBManagerIsBusy)
REX_GUEST_FUNCTION(addr::kSndBManagerCountActive, SndBManagerCountActive)
REX_GUEST_FUNCTION(addr::kSndBManagerApplyToUnits, SndBManagerApplyToUnits)
REX_GUEST_FUNCTION(addr::kSndBManagerAttachUnit, SndBManagerAttachUnit)
REX_GUEST_FUNCTION(addr::kSndBManagerDetachUnit, SndBManagerDetachUnit)
REX_GUEST_FUNCTION(addr::kSndBManagerFindEntry, SndBManagerFindEntry)
REX_GUEST_FUNCTION(addr::kSndBManagerRemoveEntryOfUnit, SndBManagerRemoveEntryOfUnit)
REX_GUEST_FUNCTION(addr::kSndBManagerDelete, SndBManagerDelete)
REX_GUEST_FUNCTION(addr::kSndBManagerBaseDelete, SndBManagerBaseDelete)
REX_GUEST_FUNCTION(addr::kSndBUnitsReleaseSource, SndBUnitsReleaseSource)
REX_GUEST_FUNCTION(addr::kSndBUnitsReleaseDataSources, SndBUnitsReleaseDataSources)
REX_GUEST_FUNCTION(addr::kSndBUnitsReleaseSlotItem, SndBUnitsReleaseSlotItem)
REX_GUEST_FUNCTION(addr::kSndBManagersApplyKey, SndBManagersApplyKey)

}  // namespace game::audio_b_modules::units
