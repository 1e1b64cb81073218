// The manager: creation and start with every allocation failing in turn, items, stops, the update
// and its entries, the bounded waits, and the walks over every unit of every manager.
#include <algorithm>

#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

class ManagerTest : public UnitsTest {};

TEST_F(ManagerTest, CreateStartsAndJoinsTheUpdateList) {
  const uint32_t m = NewManager(16);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(m + ml::kTable), ma::kSndBManagerClass);
  EXPECT_EQ(L(m + ml::kAllocator), allocator());
  EXPECT_EQ(L(m + ml::kSystem), system_);
  EXPECT_EQ(L(m + ml::kName), name_);
  EXPECT_EQ(L(m + ml::kRenderer), renderer_);
  EXPECT_EQ(L(m + ml::kItemCapacity), 16u);
  EXPECT_NE(L(m + ml::kPlayback), 0u);
  EXPECT_NE(L(m + ml::kClock), 0u);
  const uint32_t own = L(m + ml::kOwnUnit);
  ASSERT_NE(own, 0u);
  EXPECT_EQ(L(m + ml::kUnits), own + ul::kManagerLink);  // the own unit is on the unit list
  EXPECT_EQ(L(ma::kSndBUpdateList), m + ml::kUpdateLink);
  EXPECT_EQ(L(ma::kSndBUpdateList + 8), 1u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(L(L(m + ml::kItems) + 4 * i), 0u);

  V(m, mo::kDestroy, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(ma::kSndBUpdateList), 0u);
  ExpectNoLeaks();
}

TEST_F(ManagerTest, EveryFailedAllocationOfTheStartLeavesNothing) {
  namespace tx = ma::units_text;
  // manager, playback service, own unit, its bank, the bank's array, item array, clock.
  const uint32_t messages[] = {tx::kMsgManagerNoMemory, tx::kMsgPlaybackNoMemory, tx::kMsgUnitNoMemory, tx::kMsgSlotBankFailed,
                               tx::kMsgSlotBankFailed, tx::kMsgItemsNoMemory, tx::kMsgClockNoMemory};
  for (uint32_t n = 1; n <= 7; ++n) {
    ClearNotices();
    FailNthAllocation(n);
    EXPECT_EQ(NewManager(16), 0u) << n;
    EXPECT_EQ(St(), -3) << n;
    EXPECT_TRUE(live_blocks().empty()) << n;
    EXPECT_EQ(L(ma::kSndBUpdateList), 0u) << n;
    ASSERT_FALSE(notices().empty()) << n;
    EXPECT_EQ(notices()[0].message, messages[n - 1]) << n;
  }
  FailNthAllocation(1000);
  EXPECT_NE(NewManager(16), 0u);
  EXPECT_EQ(live_blocks().size(), 7u);  // the manager and what its start made
}

TEST_F(ManagerTest, NoAllocatorNoManagerNoUnit) {
  EXPECT_EQ(G(ma::kSndBCreateManager2, {0, system_, name_, 16, Status()}), 0u);
  EXPECT_EQ(St(), -3);
  EXPECT_EQ(G(ma::kSndBCreateUnit2, {0, Status()}), 0u);
  EXPECT_EQ(St(), -3);
  EXPECT_EQ(allocations(), 0u);
}

TEST_F(ManagerTest, ItemsNewestFirstFullDuplicateMissing) {
  const uint32_t m = NewManager(3);
  const uint32_t a = Alloc(400), b = Alloc(400), c = Alloc(400), d = Alloc(400);
  const auto items = [&] {
    std::vector<uint32_t> v;
    const uint32_t n = V(m, mo::kItemCount, {Status()});
    for (uint32_t i = 0; i < n; ++i) v.push_back(V(m, mo::kGetItem, {i, Status()}));
    return v;
  };
  for (uint32_t x : {a, b, c}) {
    V(m, mo::kAddItem, {x, Status()});
    EXPECT_EQ(St(), 0);
  }
  EXPECT_EQ(items(), (std::vector<uint32_t>{c, b, a}));
  ClearNotices();
  V(m, mo::kAddItem, {d, Status()});  // full
  EXPECT_EQ(St(), -1);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].words, (std::vector<uint32_t>{3}));
  V(m, mo::kRemoveItem, {b, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(items(), (std::vector<uint32_t>{c, a}));
  EXPECT_EQ(service_calls_.back().what, "end item");
  EXPECT_EQ(service_calls_.back().a, b);
  V(m, mo::kAddItem, {a, Status()});  // duplicate
  EXPECT_EQ(St(), -1);
  V(m, mo::kRemoveItem, {d, Status()});  // not registered
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(items(), (std::vector<uint32_t>{c, a}));
  // Bad indexes: the count, and -1.
  for (uint32_t i : {2u, 0xFFFFFFFFu}) {
    EXPECT_EQ(V(m, mo::kGetItem, {i, Status()}), 0u);
    EXPECT_EQ(St(), -1);
  }
  service_calls_.clear();
  V(m, mo::kRemoveAllItems, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(items(), std::vector<uint32_t>{});
  ASSERT_EQ(service_calls_.size(), 2u);
  EXPECT_EQ(service_calls_[0].a, c);
  EXPECT_EQ(service_calls_[1].a, a);
  V(m, mo::kRemoveAllItems, {Status()});  // empty: only the count
  EXPECT_EQ(service_calls_.size(), 2u);
}

TEST_F(ManagerTest, SixteenItemsThenRefused) {
  const uint32_t m = NewManager(16);
  for (uint32_t i = 0; i < 16; ++i) {
    V(m, mo::kAddItem, {Alloc(16), Status()});
    ASSERT_EQ(St(), 0);
  }
  V(m, mo::kAddItem, {Alloc(16), Status()});
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(V(m, mo::kItemCount, {Status()}), 16u);
}

TEST_F(ManagerTest, RemovingAnItemStopsTheUnitsPlayingFromIt) {
  const uint32_t m = NewManager();
  const uint32_t o = NewDataObject({{"hit", 1, "hit set"}}), other = NewDataObject({{"hit", 1, "hit set"}});
  V(m, mo::kAddItem, {o, Status()});
  V(m, mo::kAddItem, {other, Status()});
  const uint32_t u = NewUnit(m), w = NewUnit(m);
  V(u, uo::kSelectByNameIn, {Text("hit"), o, Status()});
  V(w, uo::kSelectByNameIn, {Text("hit"), other, Status()});
  V(u, uo::kPlay, {Status()});
  V(w, uo::kPlay, {Status()});
  Move(u, 0, 1);
  Move(w, 0, 1);
  const uint32_t source = L(u + ul::kSource);
  int updates = 0;
  on_process_ = [&] {
    if (++updates == 3) Move(u, 1, 0);
  };
  ClearNotices();
  V(m, mo::kRemoveItem, {o, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(State(u), 0);
  EXPECT_TRUE(sources_[source].destroyed);
  EXPECT_EQ(L(u + ul::kSource), 0u);
  EXPECT_EQ(State(w), 1);  // playing from another item
  EXPECT_NE(L(w + ul::kSource), 0u);
  ASSERT_FALSE(notices().empty());
  EXPECT_EQ(notices()[0].level, 1u);
  EXPECT_EQ(notices()[0].message, ma::units_text::kMsgItemStillPlaying);
  // Removing all items stops no unit.
  V(m, mo::kRemoveAllItems, {Status()});
  EXPECT_EQ(State(w), 1);
}

TEST_F(ManagerTest, RemovingAnItemWhosePlaybackNeverDrainsIsBounded) {
  const uint32_t m = NewManager();
  const uint32_t o = NewDataObject({{"hit", 1, "hit set"}});
  V(m, mo::kAddItem, {o, Status()});
  const uint32_t u = NewUnit(m);
  V(u, uo::kSelectByName, {Text("hit"), Status()});
  V(u, uo::kPlay, {Status()});
  Move(u, 0, 2);
  ClearNotices();
  V(m, mo::kRemoveItem, {o, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(slept_ms_, 2000u);
  uint32_t bound = 0;
  for (const auto& n : notices()) bound += n.message == ma::units_text::kMsgWaitBound;
  EXPECT_EQ(bound, 1u);
  EXPECT_EQ(State(u), 0);
  EXPECT_EQ(V(m, mo::kItemCount, {Status()}), 0u);
}

TEST_F(ManagerTest, DestroyOfAPlaybackThatNeverDrainsIsBounded) {
  const uint32_t m = NewManager();
  const uint32_t u = NewUnit(m), w = NewUnit(m);
  Move(u, 0, 1);
  Move(w, 0, 3);
  ClearNotices();
  V(m, mo::kDestroy, {Status()});
  EXPECT_EQ(slept_ms_, 2000u);
  uint32_t bound = 0;
  for (const auto& n : notices()) bound += n.message == ma::units_text::kMsgWaitBound;
  EXPECT_EQ(bound, 1u);
  ExpectNoLeaks();
}

TEST_F(ManagerTest, UpdateOrderUnderTheRenderersLocks) {
  const uint32_t m = NewManager();
  const uint32_t u = NewUnit(m);
  S(u + ul::kState, 2);  // nothing counted: the update's recompute turns it to 3
  time_ = 5000;
  events_.clear();
  V(m, mo::kUpdate, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(events_, (std::vector<std::string>{"lock", "lock all", "process", "collect", "unlock all", "unlock"}));
  EXPECT_EQ(rex::Load64(base(), L(m + ml::kClock) + 8), 5000u);
  EXPECT_EQ(State(u), 3);
}

TEST_F(ManagerTest, ReapRetiresFinishedEntriesOnceTheirTimeRunsOut) {
  const uint32_t m = NewManager();
  const uint32_t u = NewUnit(m);
  const auto entry = [&](uint32_t state, int32_t remaining) {
    const uint32_t e = Alloc(40);
    rex::FillGuest(base(), e, 0, 40);
    S(e, entry_class_);
    S(e + 16, u);
    S(e + 20, state);
    S(e + 24, uint32_t(remaining));
    Call(ma::kSndBListAppend, {m + ml::kEntries, e + 8});
    return e;
  };
  const uint32_t finished = entry(3, 100), running = entry(2, 10);
  EXPECT_EQ(G(ma::kSndBManagerFindEntry, {m, u}), running);  // newest first
  // The reap runs before the clock's tick, so each update ages the entries to the time of the one
  // before: 1000 is recorded by the second update, 1100 leaves 0 (stays), 1101 leaves -1.
  for (uint64_t t : {1000u, 1100u, 1101u}) {
    time_ = t;
    V(m, mo::kUpdate, {Status()});
  }
  EXPECT_TRUE(released_entries_.empty());
  V(m, mo::kUpdate, {Status()});
  ASSERT_EQ(released_entries_, (std::vector<uint32_t>{finished}));
  EXPECT_EQ(I(u + ul::kKind8Count), -1);
  EXPECT_EQ(L(m + ml::kEntries + 8), 1u);  // the running entry stays, though its time ran out
  Call(ma::kSndBManagerRemoveEntryOfUnit, {m, u});
  EXPECT_EQ(released_entries_.back(), running);
  EXPECT_EQ(L(m + ml::kEntries + 8), 0u);
}

TEST_F(ManagerTest, StopsBusyCountAndApply) {
  const uint32_t m = NewManager();
  const uint32_t u = NewUnit(m), w = NewUnit(m);
  EXPECT_EQ(V(m, mo::kIsBusy, {Status()}), 0u);
  for (int32_t s : {0, 3, 4}) {
    S(u + ul::kState, uint32_t(s));
    EXPECT_EQ(V(m, mo::kIsBusy, {Status()}), 0u) << s;
  }
  S(w + ul::kState, 2);
  EXPECT_EQ(V(m, mo::kIsBusy, {Status()}), 1u);
  S(w + ul::kState, 1);
  S(u + ul::kState, 1);
  service_calls_.clear();
  V(m, mo::kStopAll, {1, Status()});
  EXPECT_EQ(std::count_if(service_calls_.begin(), service_calls_.end(), [](const ServiceCall& c) { return c.what == "dispatch"; }), 3);
  service_calls_.clear();
  V(m, mo::kStopAll, {7, Status()});  // other modes stop with mode 0
  EXPECT_EQ(std::count_if(service_calls_.begin(), service_calls_.end(), [](const ServiceCall& c) { return c.what == "stop unit"; }), 3);
  service_calls_.clear();
  V(m, mo::kStop, {Status()});
  EXPECT_EQ(service_calls_.size(), 3u);  // both units and the own unit
  EXPECT_EQ(V(m, mo::kCountActive, {Status()}), 3u);
  V(m, mo::kApplyToUnits, {0x1FF, Status()});
  EXPECT_EQ(rex::Load8(base(), u + ul::kPending + pb::kByteA), 0xFFu);
  EXPECT_EQ(rex::Load8(base(), L(m + ml::kOwnUnit) + ul::kPending + pb::kByteA), 0xFFu);
}

TEST_F(ManagerTest, OwnUnitStartSelectsThenPlays) {
  const uint32_t m = NewManager();
  V(m, mo::kAddItem, {NewDataObject({{"hit", 4, "hit set"}}), Status()});
  const uint32_t own = L(m + ml::kOwnUnit);
  V(m, mo::kOwnUnitStartA, {Text("hit"), Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(State(own), 1);
  S(own + ul::kState, 0);
  V(m, mo::kOwnUnitStartB, {4, Status()});
  EXPECT_EQ(State(own), 1);
  S(own + ul::kState, 0);
  V(m, mo::kOwnUnitStartA, {Text("miss"), Status()});
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(State(own), 0);
}

// Walks: two managers, newest first, and a slot item held twice.
TEST_F(ManagerTest, WalksVisitNewerManagersFirst) {
  const uint32_t m1 = NewManager(), m2 = NewManager();
  const uint32_t o = NewDataObject({{"hit", 1, "hit set"}}, {{"wind", "speed"}});
  V(m1, mo::kAddItem, {o, Status()});
  V(m2, mo::kAddItem, {o, Status()});
  const uint32_t u1 = NewUnit(m1), u2 = NewUnit(m2), idle = NewUnit(m2);
  const uint32_t shared = MakeSource(o, Text("hit set"), allocator());
  sources_[shared].shared = 1;
  V(u1, uo::kSelectSource, {shared, Status()});
  V(u2, uo::kSelectSource, {shared, Status()});
  desc_calls_.clear();
  Call(ma::kSndBUnitsReleaseSource, {shared});
  EXPECT_EQ(L(u1 + ul::kSource), 0u);
  EXPECT_EQ(L(u2 + ul::kSource), 0u);
  EXPECT_FALSE(sources_[shared].destroyed);  // shared: only its description let go, twice
  EXPECT_EQ(desc_calls_.size(), 2u);

  // By data object: the newer manager's unit first.
  V(u1, uo::kSelectByName, {Text("hit"), Status()});
  V(u2, uo::kSelectByName, {Text("hit"), Status()});
  const uint32_t s1 = L(u1 + ul::kSource), s2 = L(u2 + ul::kSource);
  destroyed_sources_.clear();
  Call(ma::kSndBUnitsReleaseDataSources, {o});
  EXPECT_EQ(destroyed_sources_, (std::vector<uint32_t>{s2, s1}));
  EXPECT_EQ(L(idle + ul::kSource), 0u);

  // A slot item in slots 2 and 5 of one unit: detached in slot order.
  V(u2, uo::kAttachRecord, {Text("wind"), 2, Status()});
  V(u2, uo::kAttachRecord, {Text("wind"), 5, Status()});
  EXPECT_EQ(L(o + kUnitUses), 2u);
  Call(ma::kSndBUnitsReleaseSlotItem, {o});
  EXPECT_EQ(banks_[BankOf(u2)].detached, (std::vector<uint32_t>{2, 5}));
  EXPECT_TRUE(banks_[BankOf(u2)].slots.empty());
  EXPECT_EQ(L(o + kUnitUses), 0u);
  EXPECT_EQ(reads_past_bank_, 0u);

  Call(ma::kSndBManagersApplyKey, {0x77});
  EXPECT_EQ(keyed_, (std::vector<uint32_t>{L(m2 + ml::kPlayback), L(m1 + ml::kPlayback)}));
}

TEST_F(ManagerTest, WalksDoNothingWithoutManagers) {
  const uint32_t o = Alloc(400);
  Call(ma::kSndBUnitsReleaseSource, {Alloc(40)});
  Call(ma::kSndBUnitsReleaseDataSources, {o});
  Call(ma::kSndBUnitsReleaseSlotItem, {o});
  Call(ma::kSndBManagersApplyKey, {1});
  EXPECT_TRUE(keyed_.empty());
  EXPECT_TRUE(lookups_.empty());
}

}  // namespace
}  // namespace game::audio_b_modules::units
