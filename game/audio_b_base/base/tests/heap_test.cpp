/*
 * Checks the guest heap that carves one area into a doubly linked list of blocks, with placement 1
 * taking from the front and placement 2 from the back of the general block. The tests allocate and
 * free through the fixture's helpers, then walk the list with ExpectConsistent, which recomputes
 * the layout and the byte count from the raw block fields. Fixed sizes pin the exact arithmetic,
 * seeded runs look for broken invariants, and the last tests use the heap through its operation
 * table, from several threads, and with a repeated release.
 */
#include <map>
#include <random>
#include <thread>

#include "game/audio_b_base/testing/audio_b_test.h"

namespace game::audio_b_base {
namespace {

class HeapTest : public AudioBTest {
 protected:
  // A heap over `size` bytes at an 8-aligned address plus `misalign`.
  uint32_t NewHeap(uint32_t size, uint32_t misalign = 0) {
    // The 16 spare bytes keep a shifted area inside the allocation.
    const uint32_t area = Alloc(size + 16, 16) + misalign;
    return CallR(addr::kSndBHeapCreate, {area, size});
  }
  // Answers the data address, or 0 when the request is refused. The size is sign-extended so that
  // a negative request such as -1 reaches the guest as negative.
  uint32_t Place(uint32_t heap, uint32_t placement, int32_t size, uint32_t alignment = 8, uint32_t tag = 0) {
    return CallR(addr::kSndBHeapAllocate, {heap, placement, uint64_t(int64_t(size)), tag, alignment});
  }
  int32_t Free(uint32_t heap, uint32_t data) { return int32_t(CallR(addr::kSndBHeapFree, {heap, data})); }
  int32_t InUse(uint32_t heap) { return SWord(heap + heap::kInUse); }
  // Counts free blocks and blocks in use alike, so 1 means that everything has merged back.
  uint32_t Blocks(uint32_t heap) {
    uint32_t n = 0;
    for (uint32_t b = Word(heap + heap::kFirst); b != 0; b = Word(b + heap::kNext)) ++n;
    return n;
  }
  // The bytes from this block's header to the next one. The sum is signed because the capacity of
  // the last block may be negative.
  int32_t Extent(uint32_t b) {
    return int32_t(heap::kBlockHeader + rex::Load16(base(), b + heap::kPadding) + rex::Load16(base(), b + heap::kTrail)) +
           SWord(b + heap::kBlockSize);
  }
  // The heap's invariants: blocks in address order, linked both ways, 8-aligned, each extent reaching
  // the next header (the last the end of the area), the data offset word in front of every data, and
  // the bytes in use equal to the header, the slack and the extents of the blocks in use.
  void ExpectConsistent(uint32_t heap) {
    const uint32_t first = Word(heap + heap::kFirst);
    // Starts with everything in front of the first block: the 24-byte heap header plus any
    // alignment slack.
    int32_t in_use = int32_t(first - heap);
    uint32_t prev = 0;
    for (uint32_t b = first; b != 0; prev = b, b = Word(b + heap::kNext)) {
      ASSERT_EQ(b % 8, 0u);
      ASSERT_EQ(Word(b + heap::kPrev), prev);
      const uint32_t end = Word(b + heap::kNext) != 0 ? Word(b + heap::kNext) : heap + Word(heap + heap::kTotal);
      ASSERT_EQ(int64_t(b) + Extent(b), int64_t(end)) << "block at " << b - heap;
      const uint32_t data = b + heap::kBlockHeader + rex::Load16(base(), b + heap::kPadding);
      // The word before the data holds the distance back to the block header, 28 + 4 = 32 with the
      // usual padding, so the header can be found from a data address alone.
      ASSERT_EQ(Word(data - 4), data - b);
      if (rex::Load8(base(), b + heap::kBlockInUse)) in_use += Extent(b);
    }
    ASSERT_EQ(Word(heap + heap::kLast), prev);
    ASSERT_EQ(InUse(heap), in_use);
  }
};

TEST_F(HeapTest, AThousandByteHeap) {
  const uint32_t heap = NewHeap(1000);
  // The heap header takes 24 bytes. The block header of 28 and a padding of 4 then bring the data
  // to an 8-aligned address, leaving 1000 - 24 - 28 - 4 = 944.
  const uint32_t b0 = heap + 24;
  EXPECT_EQ(Word(heap + heap::kFirst), b0);
  EXPECT_EQ(rex::Load16(base(), b0 + heap::kPadding), 4u);
  EXPECT_EQ(SWord(b0 + heap::kBlockSize), 944);
  EXPECT_EQ(InUse(heap), 24);
  EXPECT_EQ(Word(heap), addr::kHeapTable);

  // Data starts at 24 + 32 = 56 and ends at 156; a trail of 4 brings the next header to 160. The
  // general block keeps 1000 - 160 - 32 = 808.
  const uint32_t front = Place(heap, 1, 100);
  EXPECT_EQ(front, heap + 56);
  EXPECT_EQ(rex::Load16(base(), b0 + heap::kTrail), 4u);
  EXPECT_EQ(Word(b0 + heap::kNext), heap + 160);
  EXPECT_EQ(SWord(heap + 160 + heap::kBlockSize), 808);
  EXPECT_EQ(InUse(heap), 160);
  ExpectConsistent(heap);

  const uint32_t back = Place(heap, 2, 64);
  ASSERT_NE(back, 0u);
  EXPECT_EQ(back + 64, heap + 1000);  // from the end of the general block
  ExpectConsistent(heap);
  EXPECT_EQ(Free(heap, front), 100);
  EXPECT_EQ(Free(heap, back), 64);
  ExpectConsistent(heap);
  EXPECT_EQ(Blocks(heap), 1u);
  EXPECT_EQ(SWord(b0 + heap::kBlockSize), 944);
  EXPECT_EQ(InUse(heap), 24);
  // The peak outlives the frees: 160 in use after the front block, then 64 bytes of data with 28
  // of header and 4 of padding, 256 in all.
  EXPECT_EQ(SWord(heap + heap::kPeak), 160 + 64 + 28 + 4);
}

TEST_F(HeapTest, FreeingInTheOtherOrderAlsoEndsWithOneGeneralBlock) {
  const uint32_t heap = NewHeap(1000);
  const uint32_t front = Place(heap, 1, 100), back = Place(heap, 2, 64);
  EXPECT_EQ(Free(heap, back), 64);
  EXPECT_EQ(Free(heap, front), 100);
  ExpectConsistent(heap);
  EXPECT_EQ(Blocks(heap), 1u);
  EXPECT_EQ(SWord(heap + 24 + heap::kBlockSize), 944);
  EXPECT_EQ(rex::Load8(base(), heap + 24 + heap::kKind), heap::kKindGeneral);
}

TEST_F(HeapTest, TheGeneralBlockIsNeverHandedOutWhole) {
  struct Case {
    int32_t size;
    bool placed;
  };
  // A request must leave room for the 32 bytes in front of the remaining general block's data, so
  // 944 - 32 = 912 is the largest that fits. It leaves a general block of capacity 0.
  const Case cases[] = {{944, false}, {913, false}, {912, true}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const uint32_t heap = NewHeap(1000);
    EXPECT_EQ(Place(heap, 1, c.size) != 0, c.placed);
    if (c.placed) { EXPECT_EQ(SWord(Word(heap + heap::kLast) + heap::kBlockSize), 0); }
    ExpectConsistent(heap);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(HeapTest, AnUnalignedEndLeavesANegativeRemainderThatTakesNothing) {
  const uint32_t heap = NewHeap(1003);
  // 1003 - 24 - 28 - 4 = 947: the largest front request leaves a general block of capacity -5..-7.
  const uint32_t p = Place(heap, 1, 915);
  ASSERT_NE(p, 0u);
  const int32_t rest = SWord(Word(heap + heap::kLast) + heap::kBlockSize);
  EXPECT_LT(rest, 0);
  EXPECT_GE(rest, -7);
  EXPECT_EQ(Place(heap, 1, 1), 0u);
  ExpectConsistent(heap);
}

TEST_F(HeapTest, AFreedFrontBlockServesOnlyTheSameRequest) {
  const uint32_t heap = NewHeap(1000);
  // The second block stays in use behind the first, so the freed one cannot merge with the general
  // block and keeps its front kind.
  const uint32_t a = Place(heap, 1, 40), b = Place(heap, 1, 40);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(Free(heap, a), 40);
  EXPECT_EQ(rex::Load8(base(), a - 32 + heap::kKind), heap::kKindFront);
  // The larger request must come from elsewhere, and the freed block is still there for the next
  // request of 40.
  EXPECT_NE(Place(heap, 1, 48), a);
  EXPECT_EQ(Place(heap, 1, 40), a);
  ExpectConsistent(heap);
}

TEST_F(HeapTest, BackPlacementHonoursItsAlignmentAndRefusesUnusableOnes) {
  const uint32_t heap = NewHeap(1000);
  const uint32_t a = Place(heap, 2, 10, 64);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a % 64, 0u);
  // A rounding unit that is no multiple of 8 would leave headers unaligned: refused.
  EXPECT_EQ(Place(heap, 2, 10, 12), 0u);
  // Front placement accepts the same alignment of 12.
  EXPECT_NE(Place(heap, 1, 10, 12), 0u);
  ExpectConsistent(heap);
}

TEST_F(HeapTest, PlacementsAndAddressesItCannotServe) {
  const uint32_t heap = NewHeap(1000);
  EXPECT_EQ(Place(heap, 3, 10), 0u);
  EXPECT_EQ(Place(heap, 7, 10), 0u);
  EXPECT_EQ(Free(heap, 0), 0);
  EXPECT_EQ(Free(heap, heap + 2000), 0);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgPlacement3, addr::text::kMsgBadPlacement,
                                               addr::text::kMsgFreeNull, addr::text::kMsgFreeOutside}));
  // 24 bytes would hold the heap header but no block, so creation answers 0.
  EXPECT_EQ(CallR(addr::kSndBHeapCreate, {Alloc(32), 24}), 0u);
}

TEST_F(HeapTest, ReleaseAllReturnsTheWholeArea) {
  const uint32_t heap = NewHeap(4096);
  for (int i = 0; i < 6; ++i) {
    // Alternates front and back placement, so that blocks of both kinds have to be given up.
    ASSERT_NE(Place(heap, 1 + i % 2, 50 + 10 * i), 0u);
  }
  Call(addr::kSndBHeapReleaseAll, {heap});
  ExpectConsistent(heap);
  EXPECT_EQ(Blocks(heap), 1u);
  EXPECT_EQ(InUse(heap), 24);
  EXPECT_EQ(rex::Load8(base(), Word(heap + heap::kFirst) + heap::kKind), heap::kKindGeneral);
  EXPECT_EQ(SWord(heap + 24 + heap::kBlockSize), 4096 - 24 - 32);
}

TEST_F(HeapTest, SeededRunsKeepTheInvariantsAndTheData) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // The sizes 8193 to 8197 vary how the area ends, and odd seeds also shift its start by 4.
    const uint32_t heap = NewHeap(8192 + seed, seed % 2 ? 4 : 0);
    std::map<uint32_t, std::pair<int32_t, uint8_t>> live;  // data -> size, fill byte
    for (int step = 0; step < 400; ++step) {
      if (live.empty() || rng() % 3 != 0) {
        const uint32_t placement = 1 + rng() % 2;
        const int32_t size = int32_t(rng() % 200);
        const uint32_t alignment = std::array<uint32_t, 4>{4, 8, 16, 64}[rng() % 4];
        const uint32_t data = Place(heap, placement, size, alignment);
        // A full heap may refuse a request; that is no failure, and the step is skipped.
        if (data == 0) continue;
        // Alignments below 8 are raised to 8, so a request for 4 still gets 8-aligned data.
        ASSERT_EQ(data % std::max(alignment, 8u), 0u);
        ASSERT_GE(data, heap + 24);
        ASSERT_LE(uint64_t(data) + size, uint64_t(heap) + Word(heap + heap::kTotal));
        const uint8_t fill = uint8_t(rng());
        rex::FillGuest(base(), data, fill, size);
        live[data] = {size, fill};
      } else {
        auto it = live.begin();
        std::advance(it, rng() % live.size());
        ASSERT_EQ(Free(heap, it->first), it->second.first);
        live.erase(it);
      }
      ExpectConsistent(heap);
      // Rereading the fill of all live blocks after each step shows whether a list update or
      // another block's data has overwritten them.
      for (const auto& [data, sf] : live) {
        for (int32_t i = 0; i < sf.first; i += 7) ASSERT_EQ(rex::Load8(base(), data + i), sf.second);
      }
    }
    // Live blocks never overlap.
    uint64_t end = 0;
    // The map is ordered by address, so comparing each block with the end of the one before is
    // enough.
    for (const auto& [data, sf] : live) {
      ASSERT_GE(data, end);
      end = uint64_t(data) + sf.first;
    }
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(HeapTest, TableOperationsRunUnderTheGlobalLockOrReport) {
  const uint32_t heap = NewHeap(2048);
  // The heap begins with its operation table and can therefore serve as the allocator itself. The
  // 20 bytes plus the allocator word make 24, which is what the delete answers.
  const uint32_t block = CallR(addr::kSndBNew, {20, heap, 2, 0, 8});
  ASSERT_NE(block, 0u);
  EXPECT_EQ(Word(block + 20), heap);
  EXPECT_EQ(CallR(addr::kSndBDelete, {block, 20}), 24u);
  EXPECT_TRUE(Messages().empty());
  // Undoes the fixture's only start, so the global lock is gone. The allocation below still
  // succeeds, but both its enter and its leave are reported.
  Call(addr::kSndBBaseFinish);
  ASSERT_EQ(Word(addr::kBaseGlobalLock), 0u);
  EXPECT_NE(CallR(addr::kSndBNewMode1, {20, heap, 0, 8}), 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgNoGlobalLockEnter, addr::text::kMsgNoGlobalLockLeave}));
}

TEST_F(HeapTest, FourThreadsShareOneHeap) {
  const uint32_t heap = NewHeap(64 * 1024);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.push_back(OnHostThread([&, t](PPCContext& c) {
      std::mt19937 rng(t + 1);
      std::vector<std::pair<uint32_t, uint32_t>> mine;
      for (int k = 0; k < 300; ++k) {
        if (mine.size() < 8 && rng() % 2 == 0) {
          const uint32_t size = 8 + rng() % 64;
          // Picks one of two allocation entries 4 bytes apart at random. Their arguments are
          // ordered as in an allocator slot, with the size straight after the heap.
          const uint32_t data = uint32_t(rex::CallGuest(c, base(), addr::kSndBHeapAllocSlot0 + 4 * (rng() % 2),
                                                        {heap, size, 0, 8}));
          if (data == 0) continue;
          rex::FillGuest(base(), data, uint8_t(t + 1), size);
          mine.push_back({data, size});
        } else if (!mine.empty()) {
          const auto [data, size] = mine.back();
          mine.pop_back();
          for (uint32_t i = 0; i < size; ++i) {
            // The fill is the thread's own number, so a block handed to two threads at once can
            // show up as a foreign byte.
            if (rex::Load8(base(), data + i) != uint8_t(t + 1)) ++failures;
          }
          rex::CallGuest(c, base(), addr::kSndBHeapReleaseSlot, {heap, data});
        }
      }
      // What is still held must go back, or the bytes in use would not return to 24.
      for (const auto& [data, size] : mine) rex::CallGuest(c, base(), addr::kSndBHeapReleaseSlot, {heap, data});
    }));
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  ExpectConsistent(heap);
  EXPECT_EQ(InUse(heap), 24);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(HeapTest, ASecondReleaseOfOneBlockIsCaughtInDebugBuilds) {
  const uint32_t heap = NewHeap(1000);
  const uint32_t data = Place(heap, 1, 100);
  Free(heap, data);
  // In a debug build the second free runs in a child process that must die with this text; with
  // NDEBUG defined it runs in place and no death is expected.
  EXPECT_DEBUG_DEATH(Free(heap, data), "released twice");
}

}  // namespace
}  // namespace game::audio_b_base
