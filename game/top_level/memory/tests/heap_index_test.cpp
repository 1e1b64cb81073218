// The heaps' host-side indexes: the index structure against a brute-force model, and each heap's index
// against a full walk of its guest lists after every operation of random sequences, with the placement
// each allocation gets compared with a first-fit walk of the guest lists taken just before it.
#include <algorithm>
#include <bit>
#include <map>
#include <optional>
#include <random>

#include "../src/heap_index_internal.h"
#include "memory_test_support.h"
#include "rex/guest_access.h"

namespace game::top_level::testing {
namespace {

using memory_detail::RangeIndex;
using rex::Load32;

// ---- the index structure ----

TEST(RangeIndexTest, SearchesAgreeWithABruteForceModel) {
  // Few distinct keys make many updates and misses; many keys make many leaves, split and merged.
  // Keys straddling 2^31 catch a search that compares addresses as signed numbers.
  struct Case {
    uint32_t seed, distinct, first_key;
  };
  for (const Case& c : {Case{1, 512, 0}, {2, 512, 0}, {3, 6000, 0}, {4, 6000, 0x7FFE8000u}}) {
    const uint32_t seed = c.seed, keys = c.distinct, first_key = c.first_key;
    std::mt19937 rng(seed);
    RangeIndex index;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> model;  // key -> size, payload
    auto key = [&] { return first_key + (rng() % keys) * 32; };
    for (int step = 0; step < 20000; ++step) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " step " << step);
      // Filling first, then churn, then draining: leaves split, then merge.
      const uint32_t op = step < 8000 ? rng() % 6 : step < 14000 ? rng() % 10 : 4 + rng() % 3;
      const uint32_t k = key(), size = rng() % 4 == 0 ? 0 : rng() % 5000;
      if (op < 4) {
        index.Put(k, size, k ^ 0x55);
        model[k] = {size, k ^ 0x55};
      } else if (op < 6) {
        ASSERT_EQ(index.Erase(k), model.erase(k) == 1);
      } else if (op < 7) {
        const bool present = model.count(k) != 0;
        ASSERT_EQ(index.SetSize(k, size), present);
        if (present) model[k].first = size;
      } else if (op < 8) {
        const bool present = model.count(k) != 0;
        const uint32_t to = rng() % 2 ? k + 32 * (rng() % 3) : key();  // near: in place; anywhere: moved
        ASSERT_EQ(index.Rekey(k, to, size, 7), present);
        if (present) {
          model.erase(k);
          model[to] = {size, 7};
        }
      } else if (op < 9) {
        // A range absorbing up to two entries after it (across a leaf's end now and then).
        auto at = model.find(k);
        const uint32_t count = 1 + rng() % 3;
        const bool enough = at != model.end() && uint32_t(std::distance(at, model.end())) >= count;
        ASSERT_EQ(index.Absorb(k, count, size, 9), enough);
        if (enough) {
          model.erase(std::next(at), std::next(at, count));
          at->second = {size, 9};
        }
      } else {
        // A range cut in two: the upper part lands before the next entry, or (a far key) anywhere.
        const auto at = model.find(k);
        const auto after = at == model.end() ? at : std::next(at);
        const uint32_t gap = after == model.end() ? 64 : after->first - k;
        const uint32_t upper = gap > 1 && rng() % 4 ? k + 1 + rng() % (gap - 1) : key();
        const uint32_t upper_size = rng() % 5000;
        ASSERT_EQ(index.Split(k, size, 3, {upper, upper_size, 4}), at != model.end());
        if (at != model.end()) {
          model[k] = {size, 3};
          model[upper] = {upper_size, 4};
        }
      }
      ASSERT_EQ(index.size(), model.size());

      const uint64_t need = rng() % 6000;
      std::optional<RangeIndex::Entry> first, last, lower, found, lowest, highest;
      for (auto& [mk, v] : model) {
        const RangeIndex::Entry e{mk, v.first, v.second};
        if (!lower && mk >= k) lower = e;
        if (mk == k) found = e;
        if (v.first >= need && mk >= k && !first) first = e;
        if (v.first >= need && mk <= k) last = e;
        if (v.first >= need && !lowest) lowest = e;
        if (v.first >= need) highest = e;
      }
      ASSERT_EQ(index.Find(k), found);
      ASSERT_EQ(index.LowerBound(k), lower);
      ASSERT_EQ(index.FirstFit(k, need), first);
      ASSERT_EQ(index.LastFit(k, need), last);
      // The searches from either end of the address space, which start at an end leaf.
      ASSERT_EQ(index.FirstFit(0, need), lowest);
      ASSERT_EQ(index.LastFit(0xFFFFFFFFu, need), highest);
    }
    std::vector<RangeIndex::Entry> expected;
    for (auto& [mk, v] : model) expected.push_back({mk, v.first, v.second});
    EXPECT_EQ(index.Entries(), expected);
    index.Clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.LowerBound(0));
  }
}

TEST(RangeIndexTest, JoinsAgreeWithABruteForceModel) {
  // A range joining its neighbours: it often touches the entry below or above (or both), now and
  // then across a leaf's end, and now and then an empty range at its own key. Puts and erasures
  // between the joins split and merge the leaves; in the third case the keys run past the top of the
  // address space and start again at 0. In the last two, some joining ranges are empty: one at the key
  // of an entry lies just below it, so it joins that entry as the one above.
  struct Case {
    uint32_t seed, distinct, first_key;
    bool empty_joins;
  };
  for (const Case& c : {Case{5, 300, 0, false}, {6, 6000, 0, false}, {7, 4096, 0xFFFF0000u, false},
                        {8, 300, 0, true}, {9, 4096, 0xFFFF0000u, true}}) {
    std::mt19937 rng(c.seed);
    RangeIndex index;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> model;  // key -> size, payload
    auto key = [&] { return c.first_key + (rng() % c.distinct) * 32; };
    for (int step = 0; step < 20000; ++step) {
      SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " step " << step);
      const uint32_t op = step < 9000 ? rng() % 4 : rng() % 6;
      uint32_t k = key(), size = 32 * (1 + rng() % 3);
      if (op == 0) {
        if (rng() % 8 == 0) size = 0;  // an empty range, which a range at its key joins
        index.Put(k, size, k ^ 0x55);
        model[k] = {size, k ^ 0x55};
      } else if (op >= 4) {
        ASSERT_EQ(index.Erase(k), model.erase(k) == 1);
      } else {
        // Touching the entry below, the one above, or whatever the key and size give.
        auto above = model.upper_bound(k);
        if (op == 1 && above != model.begin() && std::prev(above)->first != k) {
          const auto below = std::prev(above);
          k = below->first + below->second.first;
          above = model.upper_bound(k);
        }
        if (op == 2 && above != model.end() && above->first > k) size = above->first - k;
        if (c.empty_joins && rng() % 3 == 0) size = 0;
        const auto at_key = model.find(k);
        if (at_key != model.end() && at_key->second.first != 0) {
          if (size != 0) continue;
          above = at_key;  // it starts where the empty range ends
        }
        RangeIndex::Joined joined;
        index.Join(k, size, 11, joined);
        const auto below = above == model.begin() ? model.end() : std::prev(above);
        const bool with_below = below != model.end() && uint64_t(below->first) + below->second.first == k;
        const bool with_above = above != model.end() && uint64_t(k) + size == above->first;
        ASSERT_EQ(joined.with_below, with_below);
        ASSERT_EQ(joined.with_above, with_above);
        if (with_below) {
          ASSERT_EQ(joined.below_size, below->second.first);
        }
        if (with_above) {
          ASSERT_EQ(joined.above_size, above->second.first);
        }
        const uint32_t above_size = with_above ? above->second.first : 0;
        if (with_above) model.erase(above);
        if (with_below) {
          below->second.first += size + above_size;
        } else {
          model[k] = {size + above_size, 11};
        }
      }
      ASSERT_EQ(index.size(), model.size());
      // The bounds the joins raised lead the searches from either end to the same entries.
      const uint64_t need = 32 * (1 + rng() % 12);
      std::optional<RangeIndex::Entry> lowest, highest;
      for (auto& [mk, v] : model) {
        if (v.first < need) continue;
        if (!lowest) lowest = RangeIndex::Entry{mk, v.first, v.second};
        highest = RangeIndex::Entry{mk, v.first, v.second};
      }
      ASSERT_EQ(index.FirstFit(0, need), lowest);
      ASSERT_EQ(index.LastFit(0xFFFFFFFFu, need), highest);
    }
    std::vector<RangeIndex::Entry> expected;
    for (auto& [mk, v] : model) expected.push_back({mk, v.first, v.second});
    EXPECT_EQ(index.Entries(), expected);
  }
}

TEST(RangeIndexTest, SearchesPassLeavesWhoseLargestRangeShrankOrWent) {
  // A leaf keeps offering the size of a range that shrank or went until a search finds nothing there:
  // searches from either end must then go on to the next leaf that has one, or find nothing.
  RangeIndex index;
  for (uint32_t i = 0; i < 200; ++i) index.Put(i * 32, 32, i);
  index.Put(100 * 32, 5000, 100);
  index.SetSize(0, 9000);  // in the lowest leaf
  index.SetSize(199 * 32, 9000);  // in the highest leaf
  index.SetSize(0, 32);
  EXPECT_TRUE(index.Erase(199 * 32));
  EXPECT_EQ(index.FirstFit(0, 5000), (RangeIndex::Entry{100 * 32, 5000, 100}));
  EXPECT_EQ(index.LastFit(0xFFFFFFFFu, 5000), (RangeIndex::Entry{100 * 32, 5000, 100}));
  EXPECT_FALSE(index.FirstFit(0, 9000));
  EXPECT_FALSE(index.LastFit(0xFFFFFFFFu, 9000));
  index.SetSize(100 * 32, 32);
  EXPECT_FALSE(index.FirstFit(0, 64));
  EXPECT_FALSE(index.LastFit(0xFFFFFFFFu, 64));
  EXPECT_EQ(index.FirstFit(0, 32)->key, 0u);
  EXPECT_EQ(index.LastFit(0xFFFFFFFFu, 32)->key, 198u * 32);
  index.Put(150 * 32, 64, 7);  // grows past a bound that was lowered
  EXPECT_EQ(index.FirstFit(0, 64), (RangeIndex::Entry{150 * 32, 64, 7}));
}

TEST(RangeIndexTest, NeedsBeyondThirtyTwoBitsFindNothing) {
  RangeIndex index;
  index.Put(0x1000, 0xFFFFFFFFu);
  EXPECT_EQ(index.FirstFit(0, 0xFFFFFFFFull)->key, 0x1000u);
  EXPECT_FALSE(index.FirstFit(0, 0x100000000ull));
  EXPECT_FALSE(index.LastFit(0xFFFFFFFFu, 0x100000000ull));
}

TEST(RangeIndexTest, TheHighestKeyIsLookedUpInTheLastLeaf) {
  // The leaves' lowest keys are padded with the highest key, which a look-up of that key must not
  // count as leaves; a full leaf count (sixteen at a time) and beyond it the searched form.
  for (const uint32_t entries : {60u, 200u, 2600u}) {
    SCOPED_TRACE(entries);
    RangeIndex index;
    for (uint32_t i = 0; i < entries; ++i) index.Put(0xFFFFFFFFu - 32 * (entries - 1 - i), 64, i);
    EXPECT_EQ(index.Find(0xFFFFFFFFu), (RangeIndex::Entry{0xFFFFFFFFu, 64, entries - 1}));
    EXPECT_EQ(index.LowerBound(0xFFFFFFF0u), (RangeIndex::Entry{0xFFFFFFFFu, 64, entries - 1}));
    EXPECT_EQ(index.FirstFit(0xFFFFFFFFu, 64), (RangeIndex::Entry{0xFFFFFFFFu, 64, entries - 1}));
    EXPECT_EQ(index.LastFit(0xFFFFFFFEu, 64), (RangeIndex::Entry{0xFFFFFFDFu, 64, entries - 2}));
    EXPECT_TRUE(index.Erase(0xFFFFFFFFu));
    EXPECT_FALSE(index.Find(0xFFFFFFFFu));
    EXPECT_FALSE(index.FirstFit(0xFFFFFFFFu, 0));
  }
}

TEST(StartMapTest, AgreesWithAModelThroughGrowthAndErasure) {
  // Keys that differ below 32 share a home slot, so probe runs get long, wrap around the table's end
  // and must close up behind every erasure; the few distinct keys make many updates and misses.
  for (const auto& [seed, distinct] : {std::pair{1u, 64u}, {2u, 3000u}}) {
    const uint32_t keys = distinct;  // (a copy the lambda below may capture)
    std::mt19937 rng(seed);
    memory_detail::StartMap map;
    std::map<uint32_t, uint32_t> model;
    auto key = [&] { return rng() % 2 ? (rng() % keys) * 32 : 0xFFFFFFE0u - rng() % 96; };
    for (int step = 0; step < 30000; ++step) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " step " << step);
      const uint32_t k = key();
      // Filling first, then churn, then draining.
      const uint32_t op = step < 10000 ? rng() % 3 : step < 20000 ? rng() % 2 : 1;
      if (op == 1) {
        ASSERT_EQ(map.Erase(k), model.erase(k) == 1);
      } else {
        const uint32_t record = 0x1000 + (rng() % 1000) * 32;
        map.Put(k, record);
        model[k] = record;
      }
      ASSERT_EQ(map.size(), model.size());
      const uint32_t probe = key();
      ASSERT_EQ(map.Find(probe), model.count(probe) ? model[probe] : 0u);
    }
    std::vector<memory_detail::StartMap::Entry> expected;
    for (auto [k, r] : model) expected.push_back({k, r});
    EXPECT_EQ(map.Entries(), expected);
    map.Clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.Find(expected.empty() ? 0 : expected[0].key), 0u);
  }
}

// ---- the general heap ----

uint64_t Need(uint32_t a, uint32_t size) { return a + (uint64_t(size) + a - 1) / a * a; }

// Where first fit puts a block, from a walk of the guest free list: the header, or 0.
uint32_t ExpectedGeneralPlacement(const uint8_t* base, uint32_t heap, uint32_t size, bool odd, uint32_t alignment,
                                  uint32_t a) {
  const GeneralHeapView v = ReadGeneralHeap(base, heap);
  const uint64_t need = Need(a, size);
  std::vector<uint32_t> order = v.free_list;
  if (odd) std::reverse(order.begin(), order.end());
  for (uint32_t b : order) {
    const uint32_t n = Load32(base, b + general_heap::kNext);
    const uint64_t avail = n - b;
    if (need > avail) continue;
    if (odd) return need == avail ? b : n - uint32_t(need);
    const uint32_t align = std::has_single_bit(alignment) ? alignment : 0;
    if (need == avail) {
      if (align && (b + 32) % align) continue;
      return b;
    }
    uint64_t u = b;
    if (align) {
      u = (uint64_t(b) + align - 1) / align * align;
      if (u - b < 64) u += align;
      if (n < u + need) continue;
    }
    return u - b <= 32 ? b : uint32_t(u) - 32;
  }
  return 0;
}

class GeneralHeapIndexTest : public HeapTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(GeneralHeapIndexTest, IndexFollowsTheFreeListAndPlacementIsFirstFit) {
  constexpr uint32_t kA = 64;  // a default alignment above 32 makes the lattice coarser than a header
  const uint32_t heap = MakeGeneralHeap(1u << 20, kA);
  std::mt19937 rng(GetParam());
  std::vector<uint32_t> live;
  bool deferred = false;
  const uint32_t aligns[] = {0, 0, 0, 16, 48, 128, 1024, 8192};
  for (int step = 0; step < 2500; ++step) {
    SCOPED_TRACE(::testing::Message() << "seed " << GetParam() << " step " << step);
    const uint32_t op = rng() % 100;
    if (op < 50) {
      const bool odd = rng() % 2;
      const uint32_t alignment = aligns[rng() % 8];
      const uint32_t size = rng() % 8 ? 1 + rng() % 600 : 1 + rng() % 40000;
      const uint32_t expected = ExpectedGeneralPlacement(base(), heap, size, odd, alignment, kA);
      const uint32_t block = Run(addr::kGeneralHeapAlloc, {heap, size, odd ? 7u : 6u, 0x1234, alignment});
      ASSERT_EQ(block ? block - 32 : 0, expected);
      if (block) live.push_back(block);
    } else if (op < 85 && !live.empty()) {
      const size_t i = rng() % live.size();
      Call(addr::kGeneralHeapFree, {heap, live[i]});
      live[i] = live.back();
      live.pop_back();
    } else if (op < 90) {
      Call(deferred ? addr::kGeneralHeapFlushFrees : addr::kGeneralHeapDeferFrees, {heap});
      deferred = !deferred;
    } else if (!live.empty()) {
      // Faulty frees leave everything as it was.
      Call(addr::kGeneralHeapFree, {heap, live[rng() % live.size()] + 32});
    }
    ASSERT_EQ(memory_detail::GeneralHeapIndexMismatch(base(), heap), "");
    ASSERT_TRUE(GeneralHeapConsistent(base(), heap));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneralHeapIndexTest, ::testing::Values(5u, 17u, 123u));

TEST_F(HeapTest, GeneralHeapStepsCalledByAddressKeepTheIndex) {
  const uint32_t heap = MakeGeneralHeap(0x10000);
  std::vector<uint32_t> headers;
  for (int i = 0; i < 4; ++i) headers.push_back(Run(addr::kGeneralHeapAllocLow, {heap, 100, 0}));
  headers.push_back(Run(addr::kGeneralHeapAllocHigh, {heap, 100}));
  ASSERT_EQ(memory_detail::GeneralHeapIndexMismatch(base(), heap), "");
  // Placement leaves the marking to its caller.
  for (uint32_t h : headers) rex::Store32(base(), h + general_heap::kFlags, general_heap::kFlagAllocated);
  // A free by hand: header marked free, inserted, coalesced.
  for (uint32_t h : {headers[1], headers[2]}) {
    rex::Store32(base(), h + general_heap::kFlags, 0);
    Call(addr::kGeneralHeapInsertFree, {heap, h});
    ASSERT_EQ(memory_detail::GeneralHeapIndexMismatch(base(), heap), "");
    Call(addr::kGeneralHeapCoalesce, {heap, h});
    ASSERT_EQ(memory_detail::GeneralHeapIndexMismatch(base(), heap), "");
  }
  EXPECT_TRUE(GeneralHeapConsistent(base(), heap));
}

TEST_F(HeapTest, HeapsBuiltUnderAnotherKernelStateGetTheirIndexesFromTheirLists) {
  const uint32_t general = MakeGeneralHeap(0x10000);
  const uint32_t physical = MakePhysicalHeap(0x10000);
  const uint32_t manager = physical + physical_heap::kManager;
  const uint32_t a = Run(addr::kGeneralHeapAlloc, {general, 100, 6, 1, 0});
  const uint32_t b = Run(addr::kGeneralHeapAlloc, {general, 100, 6, 1, 0});
  const uint32_t p = Run(addr::kPhysicalHeapAlloc, {physical, 100, 2, 1, 0});
  Run(addr::kPhysicalHeapAlloc, {physical, 100, 2, 1, 0});
  Call(addr::kGeneralHeapFree, {general, a});
  Call(addr::kPhysicalHeapFree, {physical, p});

  // The guest lists stay in memory; the new kernel state keeps no indexes yet.
  rex::system::KernelState other(&memory(), &dispatcher());
  rex::system::set_kernel_state(&other);
  EXPECT_EQ(Run(addr::kGeneralHeapAlloc, {general, 100, 6, 1, 0}), a);
  EXPECT_EQ(Run(addr::kGeneralHeapAlloc, {general, 100, 6, 1, 0}), b + 160);
  EXPECT_EQ(Run(addr::kPhysicalHeapAlloc, {physical, 100, 2, 1, 0}), p);
  EXPECT_EQ(memory_detail::GeneralHeapIndexMismatch(base(), general), "");
  EXPECT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
  rex::system::set_kernel_state(&kernel());
}

// A thread keeps the indexes it found last; a kernel state made where an earlier one stood (the same
// address) must not be given the earlier one's indexes.
TEST_F(HeapTest, IndexesFoundUnderAKernelStateGoWithIt) {
  const uint32_t physical = MakePhysicalHeap(0x10000);
  const uint32_t manager = physical + physical_heap::kManager;
  const uint32_t p = Run(addr::kPhysicalHeapAlloc, {physical, 100, 2, 1, 0});
  std::optional<rex::system::KernelState> other;
  for (int round = 0; round < 2; ++round) {
    other.emplace(&memory(), &dispatcher());
    rex::system::set_kernel_state(&*other);
    const uint32_t q = Run(addr::kPhysicalHeapAlloc, {physical, 100, 2, 1, 0});
    EXPECT_EQ(q, p + 128 + 128 * round);
    EXPECT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "") << "round " << round;
    rex::system::set_kernel_state(&kernel());
    other.reset();
  }
}

// ---- the physical heap ----

// Where first fit puts a range, from a walk of the guest in-use list: the start, or 0.
uint32_t ExpectedPhysicalPlacement(const uint8_t* base, uint32_t heap, uint32_t size, bool high, uint32_t alignment) {
  size = std::max(32u, (size + 31) & ~31u);
  alignment = std::bit_ceil(std::max(alignment, 32u));
  std::vector<RangeRecord> ranges = ReadRanges(base, heap);
  if (high) std::reverse(ranges.begin(), ranges.end());
  for (const RangeRecord& r : ranges) {
    if (r.allocated) continue;
    const uint32_t pad = (alignment - r.start % alignment) % alignment;
    if (uint64_t(size) + pad > r.size) continue;
    if (!high) return r.start + pad;
    const uint64_t end = uint64_t(r.start) + r.size;
    return uint32_t((end - size) / alignment * alignment);
  }
  return 0;
}

class PhysicalHeapIndexTest : public HeapTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(PhysicalHeapIndexTest, IndexFollowsTheInUseListAndPlacementIsFirstFit) {
  const uint32_t heap = MakePhysicalHeap(4u << 20);
  const uint32_t manager = heap + physical_heap::kManager;
  std::mt19937 rng(GetParam());
  std::vector<uint32_t> live;
  const uint32_t aligns[] = {0, 0, 16, 32, 64, 4096, 65536};
  for (int step = 0; step < 2500; ++step) {
    SCOPED_TRACE(::testing::Message() << "seed " << GetParam() << " step " << step);
    const uint32_t op = rng() % 100;
    if (op < 50) {
      const bool high = rng() % 2;
      const uint32_t alignment = aligns[rng() % 7];
      const uint32_t size = rng() % 8 ? 1 + rng() % 2000 : 1 + rng() % 200000;
      const uint32_t expected = ExpectedPhysicalPlacement(base(), heap, size, high, alignment);
      const uint32_t block = Run(addr::kPhysicalHeapAlloc, {heap, size, high ? 3u : 2u, 0x99, alignment});
      ASSERT_EQ(block, expected);
      if (block) live.push_back(block);
    } else if (op < 90 && !live.empty()) {
      const size_t i = rng() % live.size();
      ASSERT_EQ(Run(addr::kPhysicalHeapFree, {heap, live[i]}), 1u);
      live[i] = live.back();
      live.pop_back();
    } else if (!live.empty()) {
      // An address inside a range frees nothing.
      const uint32_t block = live[rng() % live.size()];
      const uint32_t size = Run(addr::kPhysicalHeapBlockSize, {heap, block});
      ASSERT_NE(size, 0u);
      if (size > 32) {
        ASSERT_EQ(Run(addr::kPhysicalHeapFree, {heap, block + 32}), 0u);
      }
    }
    ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
    ASSERT_TRUE(PhysicalHeapConsistent(base(), heap));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PhysicalHeapIndexTest, ::testing::Values(5u, 17u, 123u));

TEST_F(HeapTest, RangeManagerStepsCalledByAddressKeepTheIndex) {
  const uint32_t heap = MakePhysicalHeap(0x10000);
  const uint32_t manager = heap + physical_heap::kManager;
  const uint32_t first = Load32(base(), manager + physical_heap::kInUseHead);
  // Carve both ways with alignment gaps, then merge by hand.
  const uint32_t low = Run(addr::kRangeManagerCarveLow, {manager, first, 96, 4096, 7});
  ASSERT_NE(low, 0u);
  ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
  const uint32_t last = Load32(base(), manager + physical_heap::kInUseHead + 4);
  ASSERT_NE(Run(addr::kRangeManagerCarveHigh, {manager, last, 64, 8192, 8}), 0u);
  ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
  ASSERT_EQ(Run(addr::kRangeManagerFree, {manager, low}), 1u);
  ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
  const std::vector<RangeRecord> ranges = ReadRanges(base(), heap);
  ASSERT_GE(ranges.size(), 2u);
  Run(addr::kRangeManagerMerge, {manager, ranges[0].record, ranges[1].record});
  ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
  Call(addr::kRangeListReleaseAll, {manager});
  EXPECT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
}

TEST_F(HeapTest, FreeingAnEmptyRangeMergesTheFreeRangeThatStartsWhereItDoes) {
  // A carve called by address for no bytes leaves an empty allocated range in front of the free rest,
  // both at one start (behind a free alignment gap when aligned). Its free merges it with the rest,
  // and with the gap into the gap's record: the first record from that start takes every byte.
  for (const uint32_t alignment : {0u, 4096u}) {
    SCOPED_TRACE(alignment);
    const uint32_t heap = MakePhysicalHeap(0x10000);
    const uint32_t manager = heap + physical_heap::kManager;
    const uint32_t front = Run(addr::kPhysicalHeapAlloc, {heap, 32, 2, 1, 0});
    ASSERT_NE(front, 0u);
    std::vector<RangeRecord> ranges = ReadRanges(base(), heap);
    ASSERT_EQ(ranges.size(), 2u);
    const uint32_t rest = ranges[1].start, rest_size = ranges[1].size;
    const uint32_t empty = Run(addr::kRangeManagerCarveLow, {manager, ranges[1].record, 0, alignment, 2});
    ASSERT_NE(empty, 0u);
    ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
    ranges = ReadRanges(base(), heap);
    ASSERT_EQ(ranges.size(), alignment && rest % alignment ? 4u : 3u);
    const uint32_t survivor = ranges[1].record;
    ASSERT_EQ(Run(addr::kPhysicalHeapFree, {heap, empty}), 1u);
    EXPECT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
    ranges = ReadRanges(base(), heap);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].record, survivor);
    EXPECT_EQ(ranges[1].start, rest);
    EXPECT_EQ(ranges[1].size, rest_size);
    EXPECT_FALSE(ranges[1].allocated);
    EXPECT_EQ(CountSpareRecords(base(), heap), physical_heap::kPoolRecords - 2);
    EXPECT_EQ(Run(addr::kPhysicalHeapAlloc, {heap, rest_size, 2, 1, 0}), rest);
  }
}

TEST_F(HeapTest, CarvingAnAllocatedRecordByAddressKeepsTheIndex) {
  // A carve called by address on a range that is allocated already: its start no longer maps to the
  // old record when a free piece takes it, and the allocated piece is found by a free.
  const uint32_t heap = MakePhysicalHeap(0x10000);
  const uint32_t manager = heap + physical_heap::kManager;
  for (auto [alignment, high] : {std::pair{0u, false}, {0u, true}, {4096u, false}, {4096u, true}}) {
    SCOPED_TRACE(::testing::Message() << alignment << (high ? " high" : " low"));
    const uint32_t block = Run(addr::kPhysicalHeapAlloc, {heap, 0x1000, 2, 1, 0});
    ASSERT_NE(block, 0u);
    uint32_t record = 0;
    for (const RangeRecord& r : ReadRanges(base(), heap)) record = r.start == block ? r.record : record;
    const uint32_t carved = Run(high ? addr::kRangeManagerCarveHigh : addr::kRangeManagerCarveLow,
                                {manager, record, 0x100, alignment, 2});
    ASSERT_NE(carved, 0u);
    ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
    ASSERT_EQ(Run(addr::kPhysicalHeapFree, {heap, carved}), 1u);
    ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
    // (Free ranges may now lie side by side: such a carve leaves pieces no free merged.)
  }
}

// Steps called by address that leave two records in use at one start, or starts out of order: the
// heap's own operations then act as the guest's walks do (the first record from a start is the one
// a free finds, a fit is the first range of the list that fits), and once the starts rise again the
// index holds the lists anew.
TEST_F(HeapTest, RecordsSharingAStartAreFreedAndFoundAsTheWalksFindThem) {
  const uint32_t heap = MakePhysicalHeap(0x10000);
  const uint32_t manager = heap + physical_heap::kManager;
  const auto ranges = [&] { return ReadRanges(base(), heap); };
  {
    SCOPED_TRACE("an empty allocated range carved in front of an allocated one");
    const uint32_t a = Run(addr::kPhysicalHeapAlloc, {heap, 32, 2, 1, 0});
    const uint32_t b = Run(addr::kPhysicalHeapAlloc, {heap, 32, 2, 1, 0});
    ASSERT_EQ(b, a + 32);
    ASSERT_EQ(Run(addr::kPhysicalHeapFree, {heap, a}), 1u);
    // A carve of no bytes from the high end of a's free range: an empty allocated range at b's start,
    // in front of b.
    ASSERT_EQ(Run(addr::kRangeManagerCarveHigh, {manager, ranges()[0].record, 0, 32, 2}), b);
    ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
    ASSERT_EQ(ranges().size(), 4u);
    EXPECT_EQ(Run(addr::kPhysicalHeapBlockSize, {heap, b}), 0u) << "the empty range comes first";
    // The first free takes the empty range (into a's free range); the second takes b, and every
    // range is one free range again.
    ASSERT_EQ(Run(addr::kPhysicalHeapFree, {heap, b}), 1u);
    EXPECT_EQ(ranges().size(), 3u);
    EXPECT_EQ(Run(addr::kPhysicalHeapBlockSize, {heap, b}), 32u);
    ASSERT_EQ(Run(addr::kPhysicalHeapFree, {heap, b}), 1u);
    ASSERT_EQ(ranges().size(), 1u);
    EXPECT_FALSE(ranges()[0].allocated);
    EXPECT_EQ(ranges()[0].start, a);
    EXPECT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
    EXPECT_TRUE(PhysicalHeapConsistent(base(), heap));
  }
  {
    SCOPED_TRACE("the low carve made of its steps: a split by hand, the front put in before the rest");
    const std::vector<RangeRecord> before = ranges();
    ASSERT_EQ(before.size(), 1u);
    const uint32_t whole = before[0].record, start = before[0].start, size = before[0].size;
    rex::GuestStackFrame frame(ctx, base(), physical_heap::kRecordSize);
    Call(addr::kRangeRecordSplitFront, {whole, 0x100, frame.Local()});
    Call(addr::kRangeListInsert, {0, manager, whole, frame.Local()});
    ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
    ASSERT_EQ(ranges().size(), 2u);
    EXPECT_EQ(Run(addr::kPhysicalHeapBlockSize, {heap, start + 0x100}), size - 0x100);
    // Both free ranges are found: the rest as large as it is, the front by a request that fits it.
    EXPECT_EQ(Run(addr::kPhysicalHeapAlloc, {heap, size - 0x100, 2, 1, 0}), start + 0x100);
    EXPECT_EQ(Run(addr::kPhysicalHeapAlloc, {heap, 0x100, 3, 1, 0}), start);
    EXPECT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
  }
}

// The heap's own alloc and free against the same operations made of the range manager's steps
// called by address (a walk for the fit, the general carve, the two merges), each from the same
// guest bytes under a kernel state that rebuilds its index from the lists: the control block and the
// stack below r1 must end up byte for byte the same.
class PhysicalHeapStepsTest : public HeapTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  struct Bytes {
    std::vector<uint8_t> block, stack;
    bool operator==(const Bytes&) const = default;
  };
  Bytes Take(uint32_t heap) {
    Bytes b{std::vector<uint8_t>(physical_heap::kControlBlockSize), std::vector<uint8_t>(kStackBytes)};
    rex::CopyFromGuest(base(), heap, b.block.data(), b.block.size());
    rex::CopyFromGuest(base(), StackLow(), b.stack.data(), b.stack.size());
    return b;
  }
  void Put(uint32_t heap, const Bytes& b) {
    rex::CopyToGuest(base(), heap, b.block.data(), b.block.size());
    rex::CopyToGuest(base(), StackLow(), b.stack.data(), b.stack.size());
  }
  uint32_t StackLow() const { return uint32_t(ctx.r1) - kStackBytes; }
  static constexpr uint32_t kStackBytes = 0x400;
};

TEST_P(PhysicalHeapStepsTest, AllocAndFreeLeaveTheBytesOfTheStepsCalledByAddress) {
  const uint32_t heap = MakePhysicalHeap(1u << 20);
  const uint32_t manager = heap + physical_heap::kManager, head = manager + physical_heap::kInUseHead;
  std::mt19937 rng(GetParam());
  std::vector<uint32_t> live;
  const uint32_t aligns[] = {0, 16, 32, 0, 4096};
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(::testing::Message() << "seed " << GetParam() << " step " << step);
    const bool alloc = live.empty() || (live.size() < 60 && rng() % 100 < 55);
    const uint32_t size = rng() % 4 == 0 ? 32 * (1 + rng() % 4) : 1 + rng() % 3000;
    const uint32_t alignment = aligns[rng() % 5];
    const bool high = rng() % 2 != 0;
    const size_t victim = live.empty() ? 0 : rng() % live.size();
    const Bytes before = Take(heap);

    uint32_t block = 0;
    if (alloc) {
      block = Run(addr::kPhysicalHeapAlloc, {heap, size, high ? 3u : 2u, 0x82001234u, alignment});
      ASSERT_NE(block, 0u);
    } else {
      ASSERT_EQ(Run(addr::kPhysicalHeapFree, {heap, live[victim]}), 1u);
    }
    const Bytes fast = Take(heap);

    Put(heap, before);
    std::optional<rex::system::KernelState> other(std::in_place, &memory(), &dispatcher());
    rex::system::set_kernel_state(&*other);
    if (alloc) {
      const uint32_t rounded = std::max(32u, (size + 31) & ~31u), align = std::bit_ceil(std::max(alignment, 32u));
      std::vector<RangeRecord> ranges = ReadRanges(base(), heap);
      if (high) std::reverse(ranges.begin(), ranges.end());
      uint32_t record = 0;
      for (const RangeRecord& r : ranges) {
        if (Run(addr::kRangeRecordFits, {r.record, rounded, align})) {
          record = r.record;
          break;
        }
      }
      ASSERT_NE(record, 0u);
      EXPECT_EQ(Run(high ? addr::kRangeManagerCarveHigh : addr::kRangeManagerCarveLow,
                    {manager, record, rounded, align, 0x82001234u}),
                block);
    } else {
      uint32_t record = 0;
      for (const RangeRecord& r : ReadRanges(base(), heap)) {
        if (r.start == live[victim]) record = r.record;
      }
      ASSERT_NE(record, 0u);
      rex::Store8(base(), record + physical_heap::kFlags, uint8_t(rex::Load8(base(), record + physical_heap::kFlags) & ~physical_heap::kFlagAllocated));
      const uint32_t prev = Load32(base(), record + physical_heap::kPrev);
      uint32_t survivor = record;
      if (prev != head && Run(addr::kRangeManagerMerge, {manager, prev, record})) survivor = prev;
      const uint32_t next = Load32(base(), survivor + physical_heap::kNext);
      if (next != head) Run(addr::kRangeManagerMerge, {manager, survivor, next});
    }
    const Bytes reference = Take(heap);
    rex::system::set_kernel_state(&kernel());
    other.reset();
    Put(heap, fast);
    ASSERT_TRUE(fast.stack == reference.stack) << "the stack below r1 differs";
    ASSERT_TRUE(fast.block == reference.block)
        << "first difference at control block offset 0x" << std::hex
        << std::distance(fast.block.begin(), std::mismatch(fast.block.begin(), fast.block.end(), reference.block.begin()).first);
    ASSERT_EQ(memory_detail::RangeManagerIndexMismatch(base(), manager), "");
    if (alloc) {
      live.push_back(block);
    } else {
      live.erase(live.begin() + std::ptrdiff_t(victim));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PhysicalHeapStepsTest, ::testing::Values(3u, 29u));

}  // namespace
}  // namespace game::top_level::testing
