/*
 * Checks the physical heap through its list of ranges, its pool of spare records and its
 * statistics, all read straight from guest memory. The tests pass a heap's address to its
 * functions directly; index 2 carves from the low end of a free range and index 3 from the high
 * end. Fixed cases pin down rounding, padding, merging and an empty pool. Random sequences then
 * compare a heap with a twin in the high window and with a std::map model, where every step must
 * leave both the range list and the statistics in agreement with the model.
 */
#include <algorithm>
#include <bit>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "memory_test_support.h"
#include "rex/guest_access.h"

namespace game::top_level::testing {
namespace {

using rex::Load32;

constexpr uint32_t kTag = 0x82004321u;

// Gives the histogram class of a range by its rounded size. Lower bounds belong to the upper
// class: 255 is class 0, 256 is class 1 and 1048576 is class 4. Allocated ranges count in buckets
// 0 to 4 and free ones in 5 to 9.
uint32_t SizeClass(uint32_t size) {
  return size < 256 ? 0 : size < 4096 ? 1 : size < 65536 ? 2 : size < 1048576 ? 3 : 4;
}

class PhysicalHeapTest : public HeapTest {
 protected:
  // The guest function takes the size before the index, the reverse of this helper's order.
  uint32_t AllocIn(uint32_t heap, uint32_t index, uint32_t size, uint32_t alignment = 0) {
    return Run(addr::kPhysicalHeapAlloc, {heap, size, index, kTag, alignment});
  }
  uint32_t FreeIn(uint32_t heap, uint32_t block) { return Run(addr::kPhysicalHeapFree, {heap, block}); }
  uint32_t Stat(uint32_t heap, uint32_t offset) { return Load32(base(), heap + physical_heap::kStats + offset); }
  uint32_t Arena(uint32_t size) { return AllocPhysical(size); }
};

TEST_F(PhysicalHeapTest, FreshHeapIsOneFreeRangeRoundedTo32Bytes) {
  const uint32_t arena = Arena(0x20000);
  // The arena is shifted by 8 on purpose, so that neither its start nor its end lies on a 32-byte
  // boundary.
  const uint32_t heap = MakePhysicalHeap(0x10000, arena + 8);
  EXPECT_EQ(Load32(base(), heap), addr::kPhysicalHeapVtable);
  EXPECT_EQ(Load32(base(), heap + physical_heap::kArenaBase), arena + 8);
  EXPECT_EQ(Load32(base(), heap + physical_heap::kArenaSize), 0x10000u);
  const auto ranges = ReadRanges(base(), heap);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].start, arena + 32);
  // The start moves up 24 bytes, from +8 to +32, and the end at +0x10008 drops to +0x10000. That
  // leaves 0xFFE8 rounded down, or 0xFFE0 bytes.
  EXPECT_EQ(ranges[0].size, (0x10000u - 24) & ~31u);
  EXPECT_FALSE(ranges[0].allocated);
  EXPECT_EQ(ranges[0].tag, 0u);
  // The single free range takes one record out of the pool.
  EXPECT_EQ(CountSpareRecords(base(), heap), physical_heap::kPoolRecords - 1);
  EXPECT_EQ(Load32(base(), heap + physical_heap::kManager + physical_heap::kRangeStart), arena + 32);
  EXPECT_EQ(Load32(base(), heap + physical_heap::kManager + physical_heap::kRangeEnd), arena + 32 + ranges[0].size);
  EXPECT_TRUE(PhysicalHeapConsistent(base(), heap));
}

TEST_F(PhysicalHeapTest, RoundingAndPlacementByIndex) {
  struct Case {
    uint32_t index, size, alignment;
    int32_t offset;  // from the range start (>= 0) or from the range end (< 0); INT32_MIN: fails
    uint32_t rounded, recorded_alignment;
  };
  // Sizes round up to 32 bytes, so 100 becomes 128. Alignments below 32 are recorded as 32, and
  // 100 becomes the next power of two, 128. Adding 31 to 0xFFFFFFF0 would wrap past zero to 15, so
  // that request must fail rather than become a tiny block; 0x20000 is simply larger than the
  // arena.
  const Case cases[] = {
      {2, 1, 0, 0, 32, 32},      {2, 100, 16, 0, 128, 32},   {2, 64, 100, 0, 64, 128},
      {3, 1, 0, -32, 32, 32},    {3, 100, 0, -128, 128, 32}, {2, 0xFFFFFFF0u, 0, INT32_MIN, 0, 0},
      {3, 0x20000, 0, INT32_MIN, 0, 0},
  };
  for (const Case& c : cases) {
    const uint32_t arena = Arena(0x10000);
    const uint32_t heap = MakePhysicalHeap(0x10000, arena);
    const uint32_t block = AllocIn(heap, c.index, c.size, c.alignment);
    if (c.offset == INT32_MIN) {
      EXPECT_EQ(block, 0u) << c.size;
      // A failed request must leave the one free range whole, with no split left behind.
      EXPECT_EQ(ReadRanges(base(), heap).size(), 1u);
      continue;
    }
    // A negative offset wraps in the unsigned sum and so counts back from the end: -128 gives
    // arena + 0xFF80.
    EXPECT_EQ(block, c.offset >= 0 ? arena + c.offset : arena + 0x10000 + c.offset) << c.size;
    for (const RangeRecord& r : ReadRanges(base(), heap)) {
      if (!r.allocated) continue;
      EXPECT_EQ(r.start, block);
      EXPECT_EQ(r.size, c.rounded);
      EXPECT_EQ(r.alignment, c.recorded_alignment);
      EXPECT_EQ(r.tag, kTag);
      // Every case builds a new heap, so its first allocation carries serial 0.
      EXPECT_EQ(r.serial, 0u);
    }
    EXPECT_TRUE(PhysicalHeapConsistent(base(), heap));
  }
}

TEST_F(PhysicalHeapTest, RecordPadsForAnyAlignmentCalledByAddress) {
  // Powers of two take a mask, anything else the division; both must give what the remainders give.
  const uint32_t record = Arena(64);
  struct Case {
    uint32_t start, size, request, alignment;
  };
  const Case cases[] = {
      {0x1000, 0x1000, 0x100, 0},    {0x1020, 0x1000, 0x100, 32},    {0x1020, 0x1000, 0x100, 4096},
      {0x1020, 0x1000, 0x40, 48},    {0x1001, 0x2000, 0x30, 3},      {0x1000, 0x1000, 0x100, 1u << 31},
      {0xFFFF0000u, 0xFFE0, 0x20, 0x10000}, {0x1000, 0x20, 0x40, 64}, {0x12340, 0x3000, 0x100, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.start << " " << c.alignment);
    rex::Store32(base(), record + physical_heap::kStart, c.start);
    rex::Store32(base(), record + physical_heap::kSize, c.size);
    uint64_t front = 0, back = 0;
    if (c.alignment) {
      // The front pad is the distance up to the next aligned address. For start 0x12340 (74560)
      // and alignment 1000 the remainder is 560, so the pad is 440. The outer modulo turns a full
      // alignment into 0 when the start is already aligned.
      front = (c.alignment - c.start % c.alignment) % c.alignment;
      const uint64_t end = uint64_t(c.start) + c.size;
      // The back pad is how far the highest fitting start must drop to be aligned. In the same
      // case the end is 86848, less 256 is 86592, which gives 592. The guard keeps the unsigned
      // subtraction from wrapping.
      if (end >= c.request) back = (end - c.request) % c.alignment;
    }
    EXPECT_EQ(Run(addr::kRangeRecordFrontPad, {record, c.alignment}), uint32_t(front));
    EXPECT_EQ(Run(addr::kRangeRecordBackPad, {record, c.request, c.alignment}), uint32_t(back));
  }
}

TEST_F(PhysicalHeapTest, AlignedCarvesLeaveGapAndRemainderRecords) {
  // Low: the range starts 32 bytes past a 4096 boundary.
  const uint32_t arena = Arena(0x10000);
  uint32_t heap = MakePhysicalHeap(0x8000, arena + 32);
  // The range begins at +32, so the first multiple of 4096 is 4064 bytes in. Those bytes become a
  // separate free range with the gap tag, and the rest after +4160 gets the remainder tag.
  EXPECT_EQ(AllocIn(heap, 2, 64, 4096), arena + 4096);
  auto ranges = ReadRanges(base(), heap);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(std::tie(ranges[0].start, ranges[0].size, ranges[0].tag),
            std::tuple(arena + 32, 4064u, addr::kGapRangeTag));
  EXPECT_FALSE(ranges[0].allocated);
  EXPECT_EQ(std::tie(ranges[1].start, ranges[1].size, ranges[1].alignment), std::tuple(arena + 4096, 64u, 4096u));
  EXPECT_EQ(std::tie(ranges[2].start, ranges[2].tag), std::tuple(arena + 4160, addr::kRemainderRangeTag));
  EXPECT_EQ(ranges[2].alignment, 0u);
  EXPECT_TRUE(PhysicalHeapConsistent(base(), heap));

  // High: the range ends 0x60 bytes past a 4096 boundary.
  heap = MakePhysicalHeap(0x8060, arena);
  // The highest start for 64 bytes is +0x8020, which aligns down to +0x8000. The block ends at
  // +0x8040, so 32 bytes up to +0x8060 are left as the gap, now above the block, while the
  // remainder lies below it.
  EXPECT_EQ(AllocIn(heap, 3, 64, 4096), arena + 0x8000);
  ranges = ReadRanges(base(), heap);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(std::tie(ranges[0].start, ranges[0].size, ranges[0].tag), std::tuple(arena, 0x8000u, addr::kRemainderRangeTag));
  EXPECT_TRUE(ranges[1].allocated);
  EXPECT_EQ(std::tie(ranges[2].start, ranges[2].size, ranges[2].tag), std::tuple(arena + 0x8040, 32u, addr::kGapRangeTag));
  EXPECT_TRUE(PhysicalHeapConsistent(base(), heap));
}

TEST_F(PhysicalHeapTest, FreeMergesNeighboursAndReturnsRecordsToThePool) {
  const uint32_t heap = MakePhysicalHeap(0x10000);
  const uint32_t a = AllocIn(heap, 2, 64), b = AllocIn(heap, 2, 64);
  EXPECT_EQ(ReadRanges(base(), heap).size(), 3u);
  EXPECT_EQ(Run(addr::kPhysicalHeapBlockSize, {heap, b}), 64u);
  EXPECT_EQ(FreeIn(heap, a), 1u);
  EXPECT_EQ(ReadRanges(base(), heap).size(), 3u);  // b is still allocated between a and the rest
  // With free space on both sides, this free joins three ranges into one and gives two records
  // back.
  EXPECT_EQ(FreeIn(heap, b), 1u);
  const auto ranges = ReadRanges(base(), heap);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].size, 0x10000u);
  EXPECT_EQ(CountSpareRecords(base(), heap), physical_heap::kPoolRecords - 1);
  EXPECT_TRUE(PhysicalHeapConsistent(base(), heap));
}

TEST_F(PhysicalHeapTest, FreeOfAnAddressThatStartsNoAllocatedRangeChangesNothing) {
  const uint32_t heap = MakePhysicalHeap(0x10000);
  const uint32_t a = AllocIn(heap, 2, 64);
  AllocIn(heap, 2, 64);
  // The address lies inside the 64-byte block but does not start it, so it must be refused.
  EXPECT_EQ(FreeIn(heap, a + 32), 0u);
  EXPECT_EQ(Run(addr::kPhysicalHeapBlockSize, {heap, a + 32}), 0u);
  EXPECT_EQ(ReadRanges(base(), heap).size(), 3u);
  EXPECT_EQ(FreeIn(heap, a), 1u);
  // The range still starts at this address but is free now, so a second free is refused as well.
  EXPECT_EQ(FreeIn(heap, a), 0u);
  EXPECT_EQ(ReadRanges(base(), heap).size(), 3u);
  EXPECT_TRUE(PhysicalHeapConsistent(base(), heap));
}

TEST_F(PhysicalHeapTest, StatisticsTotalsHighWaterAndHistogram) {
  const uint32_t heap = MakePhysicalHeap(4u << 20);
  for (uint32_t size : {100u, 1000u, 5000u, 0x200000u}) AllocIn(heap, 2, size);
  // Low placement keeps the ranges in allocation order, so the fourth one is the 2 MiB block.
  const uint32_t big = ReadRanges(base(), heap)[3].start;
  // These are the sizes after rounding: 100 to 128, 1000 to 1024 and 5000 to 5024; 0x200000 is
  // already a multiple of 32.
  const uint32_t allocated = 128 + 1024 + 5024 + 0x200000;
  Call(addr::kPhysicalHeapUpdateStatistics, {heap});
  EXPECT_EQ(rex::LoadString(base(), Stat(heap, physical_heap::kStatName)), "PhysHeap");
  EXPECT_EQ(Stat(heap, physical_heap::kStatRangeSize), 4u << 20);
  EXPECT_EQ(Stat(heap, physical_heap::kStatRangeSize2), 4u << 20);
  EXPECT_EQ(Stat(heap, physical_heap::kStatAllocatedCount), 4u);
  EXPECT_EQ(Stat(heap, physical_heap::kStatAllocatedBytes), allocated);
  EXPECT_EQ(Stat(heap, physical_heap::kStatHighWater), allocated);
  EXPECT_EQ(Stat(heap, physical_heap::kStatFreeBytes), (4u << 20) - allocated);
  EXPECT_EQ(Stat(heap, physical_heap::kStatLargestFree), (4u << 20) - allocated);
  // The four blocks fall in classes 0, 1, 2 and 4. The free rest is 2 MiB less 6176 bytes, still
  // class 4, and counts in bucket 5 + 4 = 9.
  const uint32_t expected_histogram[10] = {1, 1, 1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Stat(heap, physical_heap::kStatHistogram + 4 * i), expected_histogram[i]) << i;

  FreeIn(heap, big);
  Call(addr::kPhysicalHeapUpdateStatistics, {heap});
  EXPECT_EQ(Stat(heap, physical_heap::kStatAllocatedBytes), allocated - 0x200000);
  // The high-water mark keeps the earlier peak although the current total has dropped.
  EXPECT_EQ(Stat(heap, physical_heap::kStatHighWater), allocated);
  // Byte 16 is bucket 4, the allocated ranges of 1 MiB and more.
  EXPECT_EQ(Stat(heap, physical_heap::kStatHistogram + 16), 0u);
}

TEST_F(PhysicalHeapTest, EmptyPoolFailsAllocationsThatNeedARecordWithoutLosingTheRange) {
  // The arena is one 32-byte unit longer than the pool has records, so the records run out while
  // 64 bytes are still free.
  const uint32_t heap = MakePhysicalHeap((physical_heap::kPoolRecords + 1) * 32);
  std::vector<uint32_t> blocks;
  for (uint32_t i = 0; i + 1 < physical_heap::kPoolRecords; ++i) blocks.push_back(AllocIn(heap, 2, 32));
  ASSERT_NE(blocks.back(), 0u);
  EXPECT_EQ(CountSpareRecords(base(), heap), 0u);  // 9,999 allocated ranges and a 64-byte rest
  EXPECT_EQ(AllocIn(heap, 2, 32), 0u);             // a split needs a record
  EXPECT_EQ(AllocIn(heap, 3, 32), 0u);
  EXPECT_TRUE(PhysicalHeapConsistent(base(), heap));
  EXPECT_EQ(ReadRanges(base(), heap).back().size, 64u);
  EXPECT_NE(AllocIn(heap, 2, 64), 0u);  // an exact fit needs none
  EXPECT_EQ(FreeIn(heap, blocks[10]), 1u);
  // Block 11 lies right above block 10, which is already free. Freeing block 10 returned no
  // record, since both its neighbours were allocated.
  EXPECT_EQ(FreeIn(heap, blocks[11]), 1u);  // merges: one record back to the pool
  EXPECT_EQ(CountSpareRecords(base(), heap), 1u);
  EXPECT_TRUE(PhysicalHeapConsistent(base(), heap));
}

TEST_F(PhysicalHeapTest, DeletingDestructorEmptiesTheListsAndFreesTheObject) {
  // The fake stands in for the real delete, so the control block can still be read after the
  // destructor has run.
  auto& op_delete = FakeAt(addr::kOperatorDelete);
  const uint32_t heap = MakePhysicalHeap(0x10000);
  AllocIn(heap, 2, 64);
  // Flag 1 asks for the object itself to be freed too; the call returns the object's address.
  EXPECT_EQ(Run(addr::kPhysicalHeapDeletingDestruct, {heap, 1}), heap);
  EXPECT_EQ(Load32(base(), heap), addr::kHeapBaseVtable);
  EXPECT_TRUE(ReadRanges(base(), heap).empty());
  // The spare list is emptied along with the in-use list, so no record is reachable from either.
  EXPECT_EQ(CountSpareRecords(base(), heap), 0u);
  ASSERT_EQ(op_delete.count(), 1u);
  EXPECT_EQ(op_delete.Args()[0].first, heap);
}

// A heap whose control block (and so every record) lies in the 0xE0000000 window, which the host maps
// 4 KiB further on: the same sequence as on a heap below it leaves the same ranges, records and
// serials relative to each heap's arena and control block, read through the guest's own mapping.
TEST_F(PhysicalHeapTest, ControlBlockInTheHighWindowServesLikeOneBelowIt) {
  constexpr uint32_t kArena = 1u << 20;
  const uint32_t low = MakePhysicalHeap(kArena);
  const uint32_t high = AllocPhysical(physical_heap::kControlBlockSize, rex::kHighWindowBase);
  ASSERT_GE(high, rex::kHighWindowBase);
  const uint32_t high_arena = Arena(kArena);
  Call(addr::kPhysicalHeapConstruct, {high, high_arena, kArena, 0});
  const uint32_t low_arena = Load32(base(), low + physical_heap::kArenaBase);
  // Turns absolute addresses into offsets within a copy of the list, so that two heaps at
  // different places can be compared field by field.
  auto relative = [&](uint32_t heap, uint32_t arena) {
    std::vector<RangeRecord> ranges = ReadRanges(base(), heap);
    for (RangeRecord& r : ranges) {
      r.record -= heap;
      r.start -= arena;
    }
    return ranges;
  };
  // The fixed seed makes a failing step repeatable.
  std::mt19937 rng(7);
  std::vector<uint32_t> live;  // offsets into the arenas
  const uint32_t aligns[] = {0, 32, 0, 4096};
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(::testing::Message() << "step " << step);
    // With at most 80 live blocks of up to 5024 bytes each, about 400 KB of the 1 MiB arena is in
    // use, which is why a failed allocation counts as an error below.
    if (live.empty() || (live.size() < 80 && rng() % 100 < 55)) {
      const uint32_t index = 2 + rng() % 2, size = 1 + rng() % 5000, alignment = aligns[rng() % 4];
      const uint32_t a = AllocIn(low, index, size, alignment), b = AllocIn(high, index, size, alignment);
      ASSERT_NE(a, 0u);
      ASSERT_EQ(b - high_arena, a - low_arena);
      live.push_back(a - low_arena);
    } else {
      const size_t victim = rng() % live.size();
      ASSERT_EQ(FreeIn(low, low_arena + live[victim]), 1u);
      ASSERT_EQ(FreeIn(high, high_arena + live[victim]), 1u);
      live.erase(live.begin() + std::ptrdiff_t(victim));
    }
    ASSERT_TRUE(PhysicalHeapConsistent(base(), high));
    const std::vector<RangeRecord> a = relative(low, low_arena), b = relative(high, high_arena);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      // Comparing the record offsets as well proves that both heaps take records from their pools
      // in the same order.
      ASSERT_EQ(std::tie(a[i].record, a[i].start, a[i].size, a[i].alignment, a[i].tag, a[i].serial, a[i].allocated),
                std::tie(b[i].record, b[i].start, b[i].size, b[i].alignment, b[i].tag, b[i].serial, b[i].allocated))
          << "range " << i;
    }
  }
}

class PhysicalHeapModelTest : public PhysicalHeapTest, public ::testing::WithParamInterface<uint32_t> {};

// Applies random allocations, frees and refused frees to one heap and to a map of the blocks that
// should be live. After every step it walks the ranges, works out the statistics again and
// compares both with the guest's values.
TEST_P(PhysicalHeapModelTest, RandomSequenceMatchesIntervalModel) {
  constexpr uint32_t kArena = 8u << 20;
  const uint32_t heap = MakePhysicalHeap(kArena);
  const uint32_t start = Load32(base(), heap + physical_heap::kManager + physical_heap::kRangeStart);
  std::mt19937 rng(GetParam());
  struct Entry {
    uint32_t size, alignment;
  };
  std::map<uint32_t, Entry> model;  // start -> rounded size and alignment
  uint32_t high_water = 0;
  const uint32_t aligns[] = {0, 0, 16, 32, 64, 4096, 65536};

  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(::testing::Message() << "seed " << GetParam() << " step " << step);
    const uint32_t op = rng() % 100;
    // When 200 blocks are live, an allocation draw falls through to the free branch, so the model
    // never grows past that. A draw below 85 on an empty model that is not an allocation does
    // nothing.
    if (op < 50 && model.size() < 200) {
      const uint32_t r = rng() % 100;
      // Of the sizes, 70 % are 1 to 256 bytes, 25 % reach 8256 and 5 % reach 108191. The average
      // is about 4 KB, so 200 blocks typically need under 1 MB of the 8 MiB arena.
      const uint32_t size = r < 70 ? 1 + rng() % 256 : r < 95 ? 257 + rng() % 8000 : 8192 + rng() % 100000;
      const uint32_t alignment = aligns[rng() % 7];
      const uint32_t block = AllocIn(heap, 2 + rng() % 2, size, alignment);
      const uint32_t rounded = std::max(32u, (size + 31) & ~31u);
      const uint32_t align = std::max(32u, alignment);
      ASSERT_NE(block, 0u);
      ASSERT_EQ(block % align, 0u);
      ASSERT_GE(block, start);
      ASSERT_LE(uint64_t(block) + rounded, uint64_t(start) + kArena);
      // Finds the first live block at or above the new one. Only this neighbour and the one before
      // it can overlap, as the map is sorted by start and its blocks are disjoint. An address
      // handed out twice also fails here.
      auto next = model.lower_bound(block);
      if (next != model.end()) {
        ASSERT_LE(block + rounded, next->first);
      }
      if (next != model.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(prev->first + prev->second.size, block);
      }
      model[block] = {rounded, align};
    } else if (op < 85 && !model.empty()) {
      auto it = std::next(model.begin(), rng() % model.size());
      ASSERT_EQ(FreeIn(heap, it->first), 1u);
      model.erase(it);
    } else if (!model.empty()) {
      // A pointer into an allocated range, or a range freed before: nothing to free.
      auto it = std::next(model.begin(), rng() % model.size());
      if (it->second.size > 32) {
        // Picks a 32-byte step strictly inside the block: for 96 bytes, 96 / 32 - 1 = 2, so the
        // offset is 32 or 64. A 32-byte block has no such step and would make the modulus zero,
        // hence the other branch.
        ASSERT_EQ(FreeIn(heap, it->first + 32 * (1 + rng() % (it->second.size / 32 - 1))), 0u);
      } else {
        ASSERT_EQ(FreeIn(heap, it->first), 1u);
        ASSERT_EQ(FreeIn(heap, it->first), 0u);
        model.erase(it);
      }
    }

    ASSERT_TRUE(PhysicalHeapConsistent(base(), heap));
    uint32_t allocated_bytes = 0, free_bytes = 0, largest = 0;
    uint32_t histogram[10] = {};
    size_t allocated = 0;
    for (const RangeRecord& r : ReadRanges(base(), heap)) {
      if (r.allocated) {
        ++allocated;
        auto it = model.find(r.start);
        ASSERT_NE(it, model.end()) << "unknown allocated range " << std::hex << r.start;
        ASSERT_EQ(r.size, it->second.size);
        ASSERT_EQ(r.alignment, it->second.alignment);
        ASSERT_EQ(r.tag, kTag);
      } else {
        free_bytes += r.size;
        largest = std::max(largest, r.size);
        ++histogram[5 + SizeClass(r.size)];
      }
    }
    ASSERT_EQ(allocated, model.size());
    for (auto& [b, e] : model) {
      allocated_bytes += e.size;
      ++histogram[SizeClass(e.size)];
    }
    // A step allocates at most one block, so sampling the total once per step misses no peak.
    high_water = std::max(high_water, allocated_bytes);
    Call(addr::kPhysicalHeapUpdateStatistics, {heap});
    ASSERT_EQ(Stat(heap, physical_heap::kStatAllocatedCount), model.size());
    ASSERT_EQ(Stat(heap, physical_heap::kStatAllocatedBytes), allocated_bytes);
    ASSERT_EQ(Stat(heap, physical_heap::kStatFreeBytes), kArena - allocated_bytes);
    // The free total is checked twice, from the arena size and from the walk, so bytes that belong
    // to no range would show up.
    ASSERT_EQ(Stat(heap, physical_heap::kStatFreeBytes), free_bytes);
    ASSERT_EQ(Stat(heap, physical_heap::kStatLargestFree), largest);
    ASSERT_EQ(Stat(heap, physical_heap::kStatHighWater), high_water);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Stat(heap, physical_heap::kStatHistogram + 4 * i), histogram[i]) << i;
  }
}

// Each seed runs the 2,000 steps as its own test, on a heap of its own.
INSTANTIATE_TEST_SUITE_P(Seeds, PhysicalHeapModelTest, ::testing::Values(1u, 3u, 99u, 4096u));

}  // namespace
}  // namespace game::top_level::testing
