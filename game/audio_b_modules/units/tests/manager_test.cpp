// The manager: creation and start with every allocation failing in turn, items, stops, the update
// and its entries, the bounded waits, and the walks over every unit of every manager.
#include <algorithm>

#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

// Adds nothing to the shared fixture, so no manager exists when a test body starts; each test
// makes its own, with the item capacity it needs.
class ManagerTest : public UnitsTest {};

TEST_F(ManagerTest, CreateStartsAndJoinsTheUpdateList) {
  const uint32_t m = NewManager(16);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(m + manager_layout::kTable), bm::kSndBManagerClass);
  EXPECT_EQ(L(m + manager_layout::kAllocator), allocator());
  EXPECT_EQ(L(m + manager_layout::kSystem), system_);
  EXPECT_EQ(L(m + manager_layout::kName), name_);
  EXPECT_EQ(L(m + manager_layout::kRenderer), renderer_);
  EXPECT_EQ(L(m + manager_layout::kItemCapacity), 16u);
  EXPECT_NE(L(m + manager_layout::kPlayback), 0u);
  EXPECT_NE(L(m + manager_layout::kClock), 0u);
  const uint32_t own = L(m + manager_layout::kOwnUnit);
  ASSERT_NE(own, 0u);
  // The unit list holds the address of the link embedded in a unit, not of the unit itself, so
  // code walking the list has to subtract the link's offset to get back to the unit. The update
  // list on the next line does the same with managers.
  EXPECT_EQ(L(m + manager_layout::kUnits), own + unit_layout::kManagerLink);  // the own unit is on the unit list
  EXPECT_EQ(L(bm::kSndBUpdateList), m + manager_layout::kUpdateLink);
  // The word at offset 8 of a list is its element count; the word at offset 0 is its first link.
  EXPECT_EQ(L(bm::kSndBUpdateList + 8), 1u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(L(L(m + manager_layout::kItems) + 4 * i), 0u);

  // Destroying has to take the manager off the global update list as well as free its blocks, or
  // the walks over all managers would follow a link into freed memory.
  V(m, manager_op::kDestroy, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(bm::kSndBUpdateList), 0u);
  ExpectNoLeaks();
}

// Each round fails one allocation later, so every partial start is undone once. With n = 6, for
// example, the manager, playback service, own unit, bank and bank array already exist when the
// item array fails, and all five must be gone afterwards.
TEST_F(ManagerTest, EveryFailedAllocationOfTheStartLeavesNothing) {
  // manager, playback service, own unit, its bank, the bank's array, item array, clock.
  const uint32_t messages[] = {bm::units_text::kMsgManagerNoMemory, bm::units_text::kMsgPlaybackNoMemory, bm::units_text::kMsgUnitNoMemory, bm::units_text::kMsgSlotBankFailed,
                               bm::units_text::kMsgSlotBankFailed, bm::units_text::kMsgItemsNoMemory, bm::units_text::kMsgClockNoMemory};
  // Entry n - 1 of the table belongs to round n. Rounds 4 and 5 expect the same message, because a
  // bank that fails itself and one whose array fails are reported alike. Only the first notice is
  // compared, so callers higher up may add their own after it.
  for (uint32_t n = 1; n <= 7; ++n) {
    ClearNotices();
    FailNthAllocation(n);
    EXPECT_EQ(NewManager(16), 0u) << n;
    EXPECT_EQ(St(), -3) << n;
    EXPECT_TRUE(live_blocks().empty()) << n;
    EXPECT_EQ(L(bm::kSndBUpdateList), 0u) << n;
    ASSERT_FALSE(notices().empty()) << n;
    EXPECT_EQ(notices()[0].message, messages[n - 1]) << n;
  }
  // Puts the failure far beyond the seven allocations a start needs, so this manager is made in
  // full and its blocks can be counted.
  FailNthAllocation(1000);
  EXPECT_NE(NewManager(16), 0u);
  EXPECT_EQ(live_blocks().size(), 7u);  // the manager and what its start made
}

// A null allocator gives the same status as a failed allocation, -3, but is refused before
// anything is requested, which the allocation count of 0 shows.
TEST_F(ManagerTest, NoAllocatorNoManagerNoUnit) {
  EXPECT_EQ(G(bm::kSndBCreateManager2, {0, system_, name_, 16, Status()}), 0u);
  EXPECT_EQ(St(), -3);
  EXPECT_EQ(G(bm::kSndBCreateUnit2, {0, Status()}), 0u);
  EXPECT_EQ(St(), -3);
  EXPECT_EQ(allocations(), 0u);
}

TEST_F(ManagerTest, ItemsNewestFirstFullDuplicateMissing) {
  const uint32_t m = NewManager(3);
  const uint32_t a = Alloc(400), b = Alloc(400), c = Alloc(400), d = Alloc(400);
  // Reads the list through the manager's own operations, which are handed the same status word as
  // the operation under test. St() therefore has to be checked before this runs, as the checks
  // below do.
  const auto items = [&] {
    std::vector<uint32_t> v;
    const uint32_t n = V(m, manager_op::kItemCount, {Status()});
    for (uint32_t i = 0; i < n; ++i) v.push_back(V(m, manager_op::kGetItem, {i, Status()}));
    return v;
  };
  for (uint32_t x : {a, b, c}) {
    V(m, manager_op::kAddItem, {x, Status()});
    EXPECT_EQ(St(), 0);
  }
  EXPECT_EQ(items(), (std::vector<uint32_t>{c, b, a}));
  ClearNotices();
  V(m, manager_op::kAddItem, {d, Status()});  // full
  EXPECT_EQ(St(), -1);
  ASSERT_EQ(notices().size(), 1u);
  // The notice for a full list carries one word, the capacity of 3.
  EXPECT_EQ(notices()[0].words, (std::vector<uint32_t>{3}));
  // Removing the middle item closes the gap, so indexes stay contiguous from 0: c, b, a becomes c,
  // a. The service is told that the item ended.
  V(m, manager_op::kRemoveItem, {b, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(items(), (std::vector<uint32_t>{c, a}));
  EXPECT_EQ(service_calls_.back().what, "end item");
  EXPECT_EQ(service_calls_.back().a, b);
  // Two of the three places are taken here, so the refusal comes from the duplicate and not from a
  // full list.
  V(m, manager_op::kAddItem, {a, Status()});  // duplicate
  EXPECT_EQ(St(), -1);
  V(m, manager_op::kRemoveItem, {d, Status()});  // not registered
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(items(), (std::vector<uint32_t>{c, a}));
  // Bad indexes: the count, and -1.
  for (uint32_t i : {2u, 0xFFFFFFFFu}) {
    // Index 2 is one past the last item. 0xFFFFFFFF would pass a signed "less than count" test as
    // -1, so this also pins the comparison as unsigned or guarded.
    EXPECT_EQ(V(m, manager_op::kGetItem, {i, Status()}), 0u);
    EXPECT_EQ(St(), -1);
  }
  service_calls_.clear();
  V(m, manager_op::kRemoveAllItems, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(items(), std::vector<uint32_t>{});
  ASSERT_EQ(service_calls_.size(), 2u);
  // The items are ended in list order, the newest first.
  EXPECT_EQ(service_calls_[0].a, c);
  EXPECT_EQ(service_calls_[1].a, a);
  V(m, manager_op::kRemoveAllItems, {Status()});  // empty: only the count
  EXPECT_EQ(service_calls_.size(), 2u);
}

TEST_F(ManagerTest, SixteenItemsThenRefused) {
  const uint32_t m = NewManager(16);
  for (uint32_t i = 0; i < 16; ++i) {
    V(m, manager_op::kAddItem, {Alloc(16), Status()});
    ASSERT_EQ(St(), 0);
  }
  V(m, manager_op::kAddItem, {Alloc(16), Status()});
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(V(m, manager_op::kItemCount, {Status()}), 16u);
}

TEST_F(ManagerTest, RemovingAnItemStopsTheUnitsPlayingFromIt) {
  const uint32_t m = NewManager();
  const uint32_t o = NewDataObject({{"hit", 1, "hit set"}}), other = NewDataObject({{"hit", 1, "hit set"}});
  V(m, manager_op::kAddItem, {o, Status()});
  V(m, manager_op::kAddItem, {other, Status()});
  const uint32_t u = NewUnit(m), w = NewUnit(m);
  // Both data objects define "hit", so the object is named explicitly; a search by name alone
  // could not put the two units on different objects.
  V(u, unit_op::kSelectByNameIn, {Text("hit"), o, Status()});
  V(w, unit_op::kSelectByNameIn, {Text("hit"), other, Status()});
  V(u, unit_op::kPlay, {Status()});
  V(w, unit_op::kPlay, {Status()});
  Move(u, 0, 1);
  Move(w, 0, 1);
  // Kept now because the unit's source field is cleared by the removal, after which the address
  // could no longer be looked up.
  const uint32_t source = L(u + unit_layout::kSource);
  int updates = 0;
  // The removal waits by running updates until the unit is idle. This hook lets the playback
  // finish in the third one, so exactly 3 updates show that the wait ends as soon as the unit has
  // drained. Only u is moved; w keeps playing.
  on_process_ = [&] {
    if (++updates == 3) Move(u, 1, 0);
  };
  ClearNotices();
  V(m, manager_op::kRemoveItem, {o, Status()});
  // The removal still succeeds: an item in use costs a level-1 notice and a wait, not a refusal.
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(State(u), 0);
  EXPECT_TRUE(sources_[source].destroyed);
  EXPECT_EQ(L(u + unit_layout::kSource), 0u);
  EXPECT_EQ(State(w), 1);  // playing from another item
  EXPECT_NE(L(w + unit_layout::kSource), 0u);
  ASSERT_FALSE(notices().empty());
  EXPECT_EQ(notices()[0].level, 1u);
  EXPECT_EQ(notices()[0].message, bm::units_text::kMsgItemStillPlaying);
  // Removing all items stops no unit.
  V(m, manager_op::kRemoveAllItems, {Status()});
  EXPECT_EQ(State(w), 1);
}

// No hook ends the playback here, so the unit would stay in state 2 for good. The wait gives up
// after 2000 ms of sleep with one notice, then the unit is forced to state 0 and the item is
// removed all the same.
TEST_F(ManagerTest, RemovingAnItemWhosePlaybackNeverDrainsIsBounded) {
  const uint32_t m = NewManager();
  const uint32_t o = NewDataObject({{"hit", 1, "hit set"}});
  V(m, manager_op::kAddItem, {o, Status()});
  const uint32_t u = NewUnit(m);
  V(u, unit_op::kSelectByName, {Text("hit"), Status()});
  V(u, unit_op::kPlay, {Status()});
  Move(u, 0, 2);
  ClearNotices();
  V(m, manager_op::kRemoveItem, {o, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(slept_ms_, 2000u);
  uint32_t bound = 0;
  // Counts just the bound's message, since other notices may be raised during the same removal.
  for (const auto& n : notices()) bound += n.message == bm::units_text::kMsgWaitBound;
  EXPECT_EQ(bound, 1u);
  EXPECT_EQ(State(u), 0);
  EXPECT_EQ(V(m, manager_op::kItemCount, {Status()}), 0u);
}

TEST_F(ManagerTest, DestroyOfAPlaybackThatNeverDrainsIsBounded) {
  const uint32_t m = NewManager();
  const uint32_t u = NewUnit(m), w = NewUnit(m);
  Move(u, 0, 1);
  Move(w, 0, 3);
  ClearNotices();
  V(m, manager_op::kDestroy, {Status()});
  // Two units are stuck, yet the total is 2000 ms and not 4000: the bound covers the whole destroy
  // rather than each unit.
  EXPECT_EQ(slept_ms_, 2000u);
  uint32_t bound = 0;
  for (const auto& n : notices()) bound += n.message == bm::units_text::kMsgWaitBound;
  EXPECT_EQ(bound, 1u);
  ExpectNoLeaks();
}

TEST_F(ManagerTest, UpdateOrderUnderTheRenderersLocks) {
  const uint32_t m = NewManager();
  const uint32_t u = NewUnit(m);
  S(u + unit_layout::kState, 2);  // nothing counted: the update's recompute turns it to 3
  time_ = 5000;
  events_.clear();
  V(m, manager_op::kUpdate, {Status()});
  EXPECT_EQ(St(), 0);
  // The locks are released in the reverse order of taking, and both processing and collecting
  // happen while the two are held.
  EXPECT_EQ(events_, (std::vector<std::string>{"lock", "lock all", "process", "collect", "unlock all", "unlock"}));
  EXPECT_EQ(rex::Load64(base(), L(m + manager_layout::kClock) + 8), 5000u);
  EXPECT_EQ(State(u), 3);
}

TEST_F(ManagerTest, ReapRetiresFinishedEntriesOnceTheirTimeRunsOut) {
  const uint32_t m = NewManager();
  const uint32_t u = NewUnit(m);
  // Builds a playback entry by hand: class table at offset 0, list link at 8, unit at 16, state at
  // 20 and remaining time at 24. The list is given the link's address, e + 8.
  const auto entry = [&](uint32_t state, int32_t remaining) {
    const uint32_t e = Alloc(40);
    rex::FillGuest(base(), e, 0, 40);
    S(e, entry_class_);
    S(e + 16, u);
    S(e + 20, state);
    S(e + 24, uint32_t(remaining));
    Call(bm::kSndBListAppend, {m + manager_layout::kEntries, e + 8});
    return e;
  };
  const uint32_t finished = entry(3, 100), running = entry(2, 10);
  EXPECT_EQ(G(bm::kSndBManagerFindEntry, {m, u}), running);  // newest first
  // The reap runs before the clock's tick, so each update ages the entries to the time of the one
  // before: 1000 is recorded by the second update, 1100 leaves 0 (stays), 1101 leaves -1.
  for (uint64_t t : {1000u, 1100u, 1101u}) {
    time_ = t;
    V(m, manager_op::kUpdate, {Status()});
  }
  // After three updates the finished entry has 100 - (1100 - 1000) = 0 left, and 0 is not yet run
  // out; an entry is retired only below zero.
  EXPECT_TRUE(released_entries_.empty());
  // The time is unchanged, but this update's reap is the first to see 1101, which takes the entry
  // to -1.
  V(m, manager_op::kUpdate, {Status()});
  ASSERT_EQ(released_entries_, (std::vector<uint32_t>{finished}));
  // Retiring an entry lowers its unit's count by one. The entries were linked by hand without
  // raising that count, so it goes from 0 to -1.
  EXPECT_EQ(I(u + unit_layout::kKind8Count), -1);
  EXPECT_EQ(L(m + manager_layout::kEntries + 8), 1u);  // the running entry stays, though its time ran out
  // Removal by unit looks at neither state nor time, so it releases the entry that the reap left
  // alone.
  Call(bm::kSndBManagerRemoveEntryOfUnit, {m, u});
  EXPECT_EQ(released_entries_.back(), running);
  EXPECT_EQ(L(m + manager_layout::kEntries + 8), 0u);
}

TEST_F(ManagerTest, StopsBusyCountAndApply) {
  const uint32_t m = NewManager();
  const uint32_t u = NewUnit(m), w = NewUnit(m);
  EXPECT_EQ(V(m, manager_op::kIsBusy, {Status()}), 0u);
  // States 0, 3 and 4 do not make a manager busy. The other units are at rest, so the answer
  // depends on u alone.
  for (int32_t s : {0, 3, 4}) {
    S(u + unit_layout::kState, uint32_t(s));
    EXPECT_EQ(V(m, manager_op::kIsBusy, {Status()}), 0u) << s;
  }
  // One unit in state 2 is enough, even with u left in state 4 by the loop.
  S(w + unit_layout::kState, 2);
  EXPECT_EQ(V(m, manager_op::kIsBusy, {Status()}), 1u);
  S(w + unit_layout::kState, 1);
  S(u + unit_layout::kState, 1);
  service_calls_.clear();
  V(m, manager_op::kStopAll, {1, Status()});
  // Three calls for two units made here: the stop also reaches the manager's own unit, although
  // nothing was started on it.
  EXPECT_EQ(std::count_if(service_calls_.begin(), service_calls_.end(), [](const ServiceCall& c) { return c.what == "dispatch"; }), 3);
  service_calls_.clear();
  V(m, manager_op::kStopAll, {7, Status()});  // other modes stop with mode 0
  EXPECT_EQ(std::count_if(service_calls_.begin(), service_calls_.end(), [](const ServiceCall& c) { return c.what == "stop unit"; }), 3);
  service_calls_.clear();
  V(m, manager_op::kStop, {Status()});
  EXPECT_EQ(service_calls_.size(), 3u);  // both units and the own unit
  EXPECT_EQ(V(m, manager_op::kCountActive, {Status()}), 3u);
  V(m, manager_op::kApplyToUnits, {0x1FF, Status()});
  // The argument 0x1FF is cut to its low byte, 0xFF, and goes into the pending block of each unit,
  // the own unit included.
  EXPECT_EQ(rex::Load8(base(), u + unit_layout::kPending + param_block::kByteA), 0xFFu);
  EXPECT_EQ(rex::Load8(base(), L(m + manager_layout::kOwnUnit) + unit_layout::kPending + param_block::kByteA), 0xFFu);
}

TEST_F(ManagerTest, OwnUnitStartSelectsThenPlays) {
  const uint32_t m = NewManager();
  V(m, manager_op::kAddItem, {NewDataObject({{"hit", 4, "hit set"}}), Status()});
  const uint32_t own = L(m + manager_layout::kOwnUnit);
  V(m, manager_op::kOwnUnitStartA, {Text("hit"), Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(State(own), 1);
  // The state is put back by hand so that the next start has to set it to 1 again for the check to
  // hold.
  S(own + unit_layout::kState, 0);
  // This form selects by the entry's number, the 4 given to "hit" above, where the other form
  // takes its name.
  V(m, manager_op::kOwnUnitStartB, {4, Status()});
  EXPECT_EQ(State(own), 1);
  S(own + unit_layout::kState, 0);
  // A failed selection ends the start before the play, so the own unit stays in state 0.
  V(m, manager_op::kOwnUnitStartA, {Text("miss"), Status()});
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(State(own), 0);
}

// Walks: two managers, newest first, and a slot item held twice.
TEST_F(ManagerTest, WalksVisitNewerManagersFirst) {
  const uint32_t m1 = NewManager(), m2 = NewManager();
  const uint32_t o = NewDataObject({{"hit", 1, "hit set"}}, {{"wind", "speed"}});
  V(m1, manager_op::kAddItem, {o, Status()});
  V(m2, manager_op::kAddItem, {o, Status()});
  const uint32_t u1 = NewUnit(m1), u2 = NewUnit(m2), idle = NewUnit(m2);
  const uint32_t shared = MakeSource(o, Text("hit set"), allocator());
  // Marked shared because two units hold this one source; letting go of it must then not destroy
  // it.
  sources_[shared].shared = 1;
  V(u1, unit_op::kSelectSource, {shared, Status()});
  V(u2, unit_op::kSelectSource, {shared, Status()});
  desc_calls_.clear();
  // A single call clears the source from the units of both managers.
  Call(bm::kSndBUnitsReleaseSource, {shared});
  EXPECT_EQ(L(u1 + unit_layout::kSource), 0u);
  EXPECT_EQ(L(u2 + unit_layout::kSource), 0u);
  EXPECT_FALSE(sources_[shared].destroyed);  // shared: only its description let go, twice
  EXPECT_EQ(desc_calls_.size(), 2u);

  // By data object: the newer manager's unit first.
  V(u1, unit_op::kSelectByName, {Text("hit"), Status()});
  V(u2, unit_op::kSelectByName, {Text("hit"), Status()});
  const uint32_t s1 = L(u1 + unit_layout::kSource), s2 = L(u2 + unit_layout::kSource);
  destroyed_sources_.clear();
  Call(bm::kSndBUnitsReleaseDataSources, {o});
  // Unlike the shared source above, each selection by name made its own source, so both are
  // destroyed. The unit without a source is passed over.
  EXPECT_EQ(destroyed_sources_, (std::vector<uint32_t>{s2, s1}));
  EXPECT_EQ(L(idle + unit_layout::kSource), 0u);

  // A slot item in slots 2 and 5 of one unit: detached in slot order.
  V(u2, unit_op::kAttachRecord, {Text("wind"), 2, Status()});
  V(u2, unit_op::kAttachRecord, {Text("wind"), 5, Status()});
  // Uses are counted per slot and not per unit: one object in two slots of u2 counts 2, and each
  // detach takes one off.
  EXPECT_EQ(L(o + kUnitUses), 2u);
  Call(bm::kSndBUnitsReleaseSlotItem, {o});
  EXPECT_EQ(banks_[BankOf(u2)].detached, (std::vector<uint32_t>{2, 5}));
  EXPECT_TRUE(banks_[BankOf(u2)].slots.empty());
  EXPECT_EQ(L(o + kUnitUses), 0u);
  EXPECT_EQ(reads_past_bank_, 0u);

  Call(bm::kSndBManagersApplyKey, {0x77});
  // The call reaches the playback service of each manager once, following the update list from the
  // newer manager to the older.
  EXPECT_EQ(keyed_, (std::vector<uint32_t>{L(m2 + manager_layout::kPlayback), L(m1 + manager_layout::kPlayback)}));
}

// With an empty update list every walk has to end at once; no playback service is reached and no
// name is looked up.
TEST_F(ManagerTest, WalksDoNothingWithoutManagers) {
  const uint32_t o = Alloc(400);
  Call(bm::kSndBUnitsReleaseSource, {Alloc(40)});
  Call(bm::kSndBUnitsReleaseDataSources, {o});
  Call(bm::kSndBUnitsReleaseSlotItem, {o});
  Call(bm::kSndBManagersApplyKey, {1});
  EXPECT_TRUE(keyed_.empty());
  EXPECT_TRUE(lookups_.empty());
}

}  // namespace
}  // namespace game::audio_b_modules::units
