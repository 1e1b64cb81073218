/*
 * Calls the general heap's guest routines by address and checks the arena bytes, header words and
 * statistics they leave behind. A test builds a heap, passes data addresses to the allocate and
 * free wrappers, then reads the result through ReadGeneralHeap, which walks the ring and the free
 * list independently. Headers lie 32 bytes below data addresses, so the tests convert between the
 * two constantly. The fixed scenarios come first; after them come a twin-heap comparison, a seeded
 * random run against a map of live blocks, and digests of the raw bytes.
 */
#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>

#include "memory_test_support.h"
#include "rex/guest_access.h"
#include "guest/imports.h"
#include "guest/kernel.h"

namespace game::top_level::testing {
namespace {

using rex::Load32;

// Allocation stores this word in the block header, where the tests read it back and compare it as
// a number.
constexpr uint32_t kTag = 0x82001234u;

// Bytes a block takes in a heap of alignment a: one unit of a in front, then the size rounded up
// to a. Need(32, 1) is 64, Need(32, 40) is 96 and Need(128, 100) is 256. The sum is 64-bit so that
// a size near 2^32 does not wrap to a small need.
uint64_t Need(uint32_t a, uint32_t size) { return a + (uint64_t(size) + a - 1) / a * a; }

class GeneralHeapTest : public HeapTest {
 protected:
  // Returns the data address, or 0 when nothing fits. The parity of index picks the end of the
  // arena: the default 6 places low, 7 places high. Alignment 0 asks for no more than the heap's
  // own.
  uint32_t AllocIn(uint32_t heap, uint32_t size, uint32_t index = 6, uint32_t alignment = 0) {
    return Run(addr::kGeneralHeapAlloc, {heap, size, index, kTag, alignment});
  }
  // Takes the data address that AllocIn returned, not the header address that the ring and free
  // list views hold.
  void FreeIn(uint32_t heap, uint32_t block) { Call(addr::kGeneralHeapFree, {heap, block}); }
  // Recomputes the statistics before reading one, so a value is current even right after an
  // allocation or a free.
  uint32_t Stat(uint32_t heap, uint32_t offset) {
    Call(addr::kGeneralHeapUpdateStatistics, {heap});
    return Load32(base(), heap + general_heap::kStats + offset);
  }
};

TEST_F(GeneralHeapTest, FreshHeapIsTwoBoundaryBlocksAroundOneFreeBlockOverAnFFArena) {
  const uint32_t heap = MakeGeneralHeap(0x10000);
  const GeneralHeapView v = ReadGeneralHeap(base(), heap);
  ASSERT_EQ(v.ring.size(), 3u);
  EXPECT_EQ(v.size, 0x10000u);
  EXPECT_EQ(v.arena % 0x10000, 0u);
  EXPECT_EQ(guest::QueryAddressProtect(v.arena), 4u);  // cached: the name matches no arena type
  EXPECT_EQ(v.ring[0].header, v.arena);                         // base + A - 32
  EXPECT_EQ(v.ring[1].header, v.arena + 32);                    // base + 2A - 32
  EXPECT_EQ(v.ring[2].header, v.arena + 0x10000 - 32);
  for (int i : {0, 2}) {
    EXPECT_EQ(v.ring[i].flags, 0xA0010020u);
    EXPECT_EQ(v.ring[i].tag, addr::kBoundaryBlockTag);
  }
  EXPECT_EQ(v.ring[1].flags, 0u);
  EXPECT_EQ(v.ring[1].tag, addr::kFreeBlockTag);
  EXPECT_EQ(v.free_list, std::vector<uint32_t>{v.arena + 32});
  // Starts past the free block's 32-byte header at arena + 32 and stops at the last boundary
  // header: 64 + (0x10000 - 96) = 0x10000 - 32.
  EXPECT_TRUE(Filled(v.arena + 64, 0xFF, 0x10000 - 96));
  EXPECT_TRUE(GeneralHeapConsistent(base(), heap));

  // The two boundary blocks count as allocated, so an otherwise empty heap reports 2.
  EXPECT_EQ(Stat(heap, general_heap::kStatAllocatedCount), 2u);
  EXPECT_EQ(Stat(heap, general_heap::kStatFreeCount), 1u);
  // The arena less two 32-byte boundary blocks. The free block's own header counts as free space:
  // 65536 - 64 = 65472.
  EXPECT_EQ(Stat(heap, general_heap::kStatFreeTotal), 0x10000u - 64);
  EXPECT_EQ(Stat(heap, general_heap::kStatLargestFree), 0x10000u - 64);
  EXPECT_EQ(Stat(heap, general_heap::kStatArenaSize), 0x10000u);
  EXPECT_EQ(Stat(heap, general_heap::kStatArenaSize2), 0x10000u);
  EXPECT_EQ(rex::LoadString(base(), Stat(heap, general_heap::kStatName)), "TestHeap");
}

TEST_F(GeneralHeapTest, ArenaMemoryTypeFollowsTheHeapName) {
  struct Case {
    std::string name;
    uint32_t protect;
  };
  const Case cases[] = {{rex::LoadString(base(), addr::kArenaTypeNames[0]), 0x404u},  // write-combined
                        {rex::LoadString(base(), addr::kArenaTypeNames[1]), 0x404u},
                        {rex::LoadString(base(), addr::kArenaTypeNames[2]), 0x204u},  // uncached
                        {"SomeOtherHeap", 4u}};
  // The type names are read from guest memory, so the cases follow the strings the heap itself
  // compares with.
  for (const Case& c : cases) {
    const uint32_t heap = MakeGeneralHeap(1000, 32, c.name);
    EXPECT_EQ(Load32(base(), heap + general_heap::kArenaSize), 1024u) << c.name;  // rounded up to A
    EXPECT_EQ(guest::QueryAddressProtect(Load32(base(), heap + general_heap::kArenaBase)), c.protect) << c.name;
  }
}

TEST_F(GeneralHeapTest, EvenIndexPlacesLowOddIndexPlacesHighWithHeaderAndFills) {
  const uint32_t heap = MakeGeneralHeap(0x10000);
  const uint32_t arena = Load32(base(), heap + general_heap::kArenaBase);
  const uint32_t low = AllocIn(heap, 1, 6);
  const uint32_t high = AllocIn(heap, 40, 7);
  // The free block's header is at arena + 32, so its data begins at arena + 64.
  EXPECT_EQ(low, arena + 64);
  EXPECT_EQ(high, arena + 0x10000 - 32 - 96 + 32);  // just below the last boundary block, need = 96

  EXPECT_EQ(Load32(base(), low - 32 + general_heap::kFlags), 0x80000000u);
  EXPECT_EQ(Load32(base(), high - 32 + general_heap::kFlags), 0xC0000020u);  // odd: the default alignment's low half
  EXPECT_EQ(Load32(base(), high - 32 + general_heap::kRequestedSize), 40u);
  EXPECT_EQ(Load32(base(), high - 32 + general_heap::kTag), kTag);
  EXPECT_EQ(Load32(base(), low - 32 + general_heap::kBlockSerial), 1u);
  EXPECT_EQ(Load32(base(), high - 32 + general_heap::kBlockSerial), 2u);
  EXPECT_TRUE(Filled(low, 0xCD, 1));
  // One byte still takes a 32-byte data unit; the other 31 bytes keep the arena's initial 0xFF.
  EXPECT_TRUE(Filled(low + 1, 0xFF, 31));  // the fill covers the requested size only
  EXPECT_TRUE(Filled(high, 0xCD, 40));

  // A failed attempt still advances the serial counter.
  EXPECT_EQ(AllocIn(heap, 0x20000, 6), 0u);
  EXPECT_EQ(Load32(base(), heap + general_heap::kSerial), 3u);
  EXPECT_TRUE(GeneralHeapConsistent(base(), heap));
}

// Offsets can be read as alignments because the arena starts on a 64 KiB boundary. Four ring
// blocks mean the allocation took the front of the free block; five mean a free gap was left
// before it. For alignment 64, the free header at offset 32 rounds up to 64, which leaves too
// small a gap, so the data moves on to 128 and its header to 96. That leaves the 64 bytes from 32
// to 96 free.
TEST_F(GeneralHeapTest, AlignedLowPlacement) {
  struct Case {
    uint32_t alignment, data_offset;  // data address relative to the arena on a fresh heap
    size_t ring_blocks;
  };
  const Case cases[] = {
      {0, 64, 4},      {16, 64, 4},       {32, 64, 4},
      {48, 64, 4},     // not a power of two: no alignment beyond the heap's own
      {64, 128, 5},    // the first free block stays free, shortened to 64 bytes
      {4096, 4096, 5},
  };
  for (const Case& c : cases) {
    const uint32_t heap = MakeGeneralHeap(0x10000);
    const uint32_t arena = Load32(base(), heap + general_heap::kArenaBase);
    const uint32_t block = AllocIn(heap, 100, 6, c.alignment);
    EXPECT_EQ(block - arena, c.data_offset) << c.alignment;
    // The requested alignment is kept in the flags as given, even 48, which has no effect on
    // placement.
    EXPECT_EQ(Load32(base(), block - 32 + general_heap::kFlags), 0x80000000u | c.alignment) << c.alignment;
    const GeneralHeapView v = ReadGeneralHeap(base(), heap);
    EXPECT_EQ(v.ring.size(), c.ring_blocks) << c.alignment;
    EXPECT_TRUE(GeneralHeapConsistent(base(), heap)) << c.alignment;
  }
}

TEST_F(GeneralHeapTest, FreeFillsWithDDAndCoalescesNeighbours) {
  const uint32_t heap = MakeGeneralHeap(0x10000);
  const uint32_t a = AllocIn(heap, 64), b = AllocIn(heap, 64), c = AllocIn(heap, 64);
  FreeIn(heap, a);
  EXPECT_TRUE(Filled(a, 0xDD, 64));
  // The freed block lies between a boundary block and the allocated b, so it merges with nothing
  // and stands beside the rest of the arena.
  EXPECT_EQ(ReadGeneralHeap(base(), heap).free_list.size(), 2u);
  FreeIn(heap, b);  // absorbed by a
  EXPECT_TRUE(Filled(b, 0xDD, 64));
  // A 64-byte request takes 96 bytes, so the block after c has its header at c - 32 + 96 = c + 64.
  EXPECT_EQ(ReadGeneralHeap(base(), heap).free_list, std::vector<uint32_t>({a - 32, c + 64}));
  FreeIn(heap, c);  // a absorbs c, and c had absorbed the rest
  const GeneralHeapView v = ReadGeneralHeap(base(), heap);
  EXPECT_EQ(v.ring.size(), 3u);
  EXPECT_EQ(v.free_list, std::vector<uint32_t>{a - 32});
  EXPECT_TRUE(GeneralHeapConsistent(base(), heap));
}

TEST_F(GeneralHeapTest, FreeIgnoresEverythingThatIsNotAnAllocatedBlockStart) {
  const uint32_t heap = MakeGeneralHeap(0x10000);
  const uint32_t arena = Load32(base(), heap + general_heap::kArenaBase);
  const uint32_t a = AllocIn(heap, 64), b = AllocIn(heap, 64);
  FreeIn(heap, a);
  // Taken after a is freed, so each bad pointer is tested against a ring that holds a free block,
  // an allocated one and the remainder.
  const std::vector<GeneralBlock> before = ReadGeneralHeap(base(), heap).ring;
  const uint32_t pointers[] = {
      0,
      a,               // already free
      b + 4,           // inside a block
      arena + 0x10000, // the heap's end address: the last boundary block's data
      arena + 32,      // the first boundary block's data
      a + 32,          // inside a freed block, whose 0xDD bytes read as an allocated header
      0x40000020u,     // outside the arena
  };
  for (uint32_t p : pointers) {
    FreeIn(heap, p);
    const std::vector<GeneralBlock> after = ReadGeneralHeap(base(), heap).ring;
    // Equal lengths are required before the loop indexes both snapshots with the same i.
    ASSERT_EQ(after.size(), before.size()) << std::hex << p;
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].flags, before[i].flags) << std::hex << p;
    EXPECT_TRUE(Filled(b, 0xCD, 64)) << std::hex << p;
  }
  EXPECT_TRUE(GeneralHeapConsistent(base(), heap));
}

TEST_F(GeneralHeapTest, BlockSizeReportsRequestedSizeOrMinusOne) {
  const uint32_t heap = MakeGeneralHeap(0x10000);
  const uint32_t a = AllocIn(heap, 77);
  // A null pointer reports 0, unlike a freed block, which reports minus one.
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {heap, 0}), 0u);
  // The header keeps the caller's size, not the 128 bytes the block takes up.
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {heap, a}), 77u);
  FreeIn(heap, a);
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {heap, a}), 0xFFFFFFFFu);
}

TEST_F(GeneralHeapTest, ExactFitTakesTheWholeBlock) {
  // Default alignment 128: an aligned request fits exactly when the block's data address (32 bytes
  // past its header) is aligned.
  const uint32_t heap = MakeGeneralHeap(0x10000, 128);
  const uint32_t a = AllocIn(heap, 100);  // need 256
  // Stays allocated behind a, so that freeing a leaves a hole of exactly 256 bytes rather than one
  // merged with the rest of the arena.
  AllocIn(heap, 100);
  FreeIn(heap, a);
  const size_t blocks = ReadGeneralHeap(base(), heap).ring.size();
  // The free block of a fresh heap has its header at arena + 2 * 128 - 32, so a is at arena + 256
  // and already meets the 256 alignment.
  EXPECT_EQ(AllocIn(heap, 100, 6, 256), a);
  EXPECT_EQ(ReadGeneralHeap(base(), heap).ring.size(), blocks);  // no remainder block
  FreeIn(heap, a);
  // Need(128, 128) is also 256, so a different size fills the same hole.
  EXPECT_EQ(AllocIn(heap, 128, 6), a);  // unaligned exact fit
  EXPECT_EQ(ReadGeneralHeap(base(), heap).ring.size(), blocks);
  EXPECT_TRUE(GeneralHeapConsistent(base(), heap));
}

TEST_F(GeneralHeapTest, DeferredFreesKeepContentsUntilOneSortedRelease) {
  const uint32_t heap = MakeGeneralHeap(0x10000);
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(AllocIn(heap, 40));
  Call(addr::kGeneralHeapDeferFrees, {heap});
  // Out of order, one block twice, and a pointer into a block.
  for (uint32_t b : {blocks[4], blocks[1], blocks[2], blocks[1], blocks[5] + 8}) FreeIn(heap, b);
  // The block freed twice is queued twice, and the pointer into a block is not queued: 4, 1, 2 and
  // 1 again make four entries. The duplicate must therefore be dealt with at release.
  EXPECT_EQ(Load32(base(), heap + general_heap::kQueueCount), 4u);
  for (uint32_t b : blocks) EXPECT_TRUE(Filled(b, 0xCD, 40));
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {heap, blocks[1]}), 40u);  // still allocated

  Call(addr::kGeneralHeapFlushFrees, {heap});
  EXPECT_EQ(rex::Load8(base(), heap + general_heap::kDeferredMode), 0);
  EXPECT_EQ(Load32(base(), heap + general_heap::kQueueCount), 0u);
  EXPECT_TRUE(Filled(blocks[1], 0xCD, 40));  // released without the 0xDD fill
  EXPECT_TRUE(GeneralHeapConsistent(base(), heap));
  // Blocks 1 and 2 merged into one free block; 4 stands alone.
  EXPECT_EQ(ReadGeneralHeap(base(), heap).free_list,
            std::vector<uint32_t>({blocks[1] - 32, blocks[4] - 32, blocks[5] + 64}));
  // Each released block is handed out once only.
  EXPECT_EQ(AllocIn(heap, 40), blocks[1]);
  // Blocks 1 and 2 came back as one free block of 192 bytes. The first request cut 96 from its
  // front, and this one fits the remaining 96 exactly.
  EXPECT_EQ(AllocIn(heap, 40), blocks[2]);
  EXPECT_EQ(AllocIn(heap, 40), blocks[4]);
  EXPECT_TRUE(GeneralHeapConsistent(base(), heap));
}

TEST_F(GeneralHeapTest, FullQueueIsReleasedBeforeTheNextFreeIsQueued) {
  const uint32_t heap = MakeGeneralHeap(0x100000);
  std::vector<uint32_t> blocks;
  // Makes one block more than the queue holds. Each takes 64 bytes, and the check on the last one
  // shows that the arena was large enough for them.
  for (uint32_t i = 0; i <= general_heap::kQueueCapacity; ++i) blocks.push_back(AllocIn(heap, 1));
  ASSERT_NE(blocks.back(), 0u);
  Call(addr::kGeneralHeapDeferFrees, {heap});
  for (uint32_t i = 0; i < general_heap::kQueueCapacity; ++i) FreeIn(heap, blocks[i]);
  EXPECT_EQ(Load32(base(), heap + general_heap::kQueueCount), general_heap::kQueueCapacity);
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {heap, blocks[0]}), 1u);
  // The free that finds the queue full releases the whole queue first and is then its sole entry.
  // Block 0 therefore reads as free below, while this last block still reports its size.
  FreeIn(heap, blocks.back());
  EXPECT_EQ(Load32(base(), heap + general_heap::kQueueCount), 1u);
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {heap, blocks[0]}), 0xFFFFFFFFu);
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {heap, blocks.back()}), 1u);
  EXPECT_TRUE(GeneralHeapConsistent(base(), heap));
  Call(addr::kGeneralHeapFlushFrees, {heap});
  // Two boundary blocks and one free block: the shape of a fresh heap, so nothing stayed behind.
  EXPECT_EQ(ReadGeneralHeap(base(), heap).ring.size(), 3u);
}

TEST_F(GeneralHeapTest, ConstructionWithoutAnArenaStopsStartUp) {
  FakeAt(guest::kMmAllocatePhysicalMemoryEx).Returns(0);
  EXPECT_THROW(MakeGeneralHeap(0x10000), std::runtime_error);
  EXPECT_TRUE(Logged("heap 'TestHeap': no arena of 65536 bytes"));
  // Two 32-byte boundary blocks alone would fill these 64 bytes and leave no room for a free
  // block.
  EXPECT_THROW(MakeGeneralHeap(64, 32, "Tiny"), std::runtime_error);
  EXPECT_TRUE(Logged("heap 'Tiny': an arena of 64 bytes cannot hold blocks aligned to 32"));
}

TEST_F(GeneralHeapTest, DeletingDestructorReturnsTheArena) {
  // With both release routines faked, the control block can still be read after the destructor has
  // run.
  auto& free_memory = FakeAt(guest::kMmFreePhysicalMemory);
  auto& op_delete = FakeAt(addr::kOperatorDelete);
  const uint32_t heap = MakeGeneralHeap(0x10000);
  const uint32_t arena = Load32(base(), heap + general_heap::kArenaBase);
  EXPECT_EQ(Run(addr::kGeneralHeapDeletingDestruct, {heap, 1}), heap);
  EXPECT_EQ(free_memory.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, arena}}));
  EXPECT_EQ(op_delete.Args()[0].first, heap);
  EXPECT_EQ(Load32(base(), heap + general_heap::kArenaBase), 0u);
  // The destructor leaves the base class's vtable in the object, which shows that it ran through
  // to the base.
  EXPECT_EQ(Load32(base(), heap), addr::kHeapBaseVtable);
}

// A heap whose control block and arena lie in the 0xE0000000 window, which the host maps 4 KiB
// further on: the same sequence as on a heap below it leaves the same arena bytes, link words taken
// relative to each heap's arena (the sentinel as itself), and the same statistics.
TEST_F(GeneralHeapTest, HeapInTheHighWindowServesLikeOneBelowIt) {
  constexpr uint32_t kArena = 1u << 18;
  const uint32_t low = MakeGeneralHeap(kArena);
  const uint32_t high = AllocPhysical(general_heap::kControlBlockSize, rex::kHighWindowBase);
  const uint32_t high_arena = AllocPhysical(kArena, rex::kHighWindowBase);
  ASSERT_GE(high, rex::kHighWindowBase);
  ASSERT_GE(high_arena, rex::kHighWindowBase);
  // Set after the low heap is built, since that heap needs a real arena; from here the constructor
  // is handed the high one.
  FakeAt(guest::kMmAllocatePhysicalMemoryEx).Returns(high_arena);
  const uint32_t desc = Alloc(0x100);
  LayString(desc + 0x40, "TestHeap");
  LayWords(desc, {6, kArena, 32, desc + 0x40});
  // The constructor gets the descriptor from its second word on, so the first field it reads is
  // the arena size.
  Call(addr::kGeneralHeapConstruct, {high, desc + 4});
  ASSERT_EQ(Load32(base(), high + general_heap::kArenaBase), high_arena);

  // The arena's bytes with every ring block's links (those set) as offsets into the arena.
  auto relative = [&](uint32_t heap) {
    const uint32_t arena = Load32(base(), heap + general_heap::kArenaBase);
    const uint8_t* p = rex::HostPtr(base(), arena);
    std::vector<uint8_t> bytes(p, p + kArena);
    for (const GeneralBlock& b : ReadGeneralHeap(base(), heap).ring) {
      for (uint32_t link = 0; link < 16; link += 4) {
        const uint32_t w = Load32(base(), b.header + link);
        // A link that is not set stays zero; subtracting the arena address from it would make the
        // two heaps differ.
        if (w == 0) continue;
        // The sentinel lies in the control block, outside the arena, so its distance from the
        // arena is not the same for both heaps. One fixed marker stands for it.
        rex::StoreBE32(&bytes[b.header - arena + link], w == heap + general_heap::kSentinel ? 0xFFFFFFFFu : w - arena);
      }
    }
    return bytes;
  };
  auto stats = [&](uint32_t heap) {
    Call(addr::kGeneralHeapUpdateStatistics, {heap});
    std::vector<uint32_t> words;
    for (uint32_t offset = general_heap::kStatName + 4; offset < 64; offset += 4) {  // the name pointers differ
      words.push_back(Load32(base(), heap + general_heap::kStats + offset));
    }
    words.push_back(Load32(base(), heap + general_heap::kSerial));
    return words;
  };

  std::mt19937 rng(5);
  std::vector<uint32_t> live;  // offsets into the arenas
  const uint32_t aligns[] = {0, 0, 64, 1024};
  for (int step = 0; step < 800; ++step) {
    SCOPED_TRACE(::testing::Message() << "step " << step);
    // At 60 live blocks the run turns to freeing. The largest request, 2999 bytes, takes 3040, so
    // live blocks hold at most 182,400 of the arena's 262,144 bytes.
    if (live.empty() || (live.size() < 60 && rng() % 100 < 55)) {
      // The random values are drawn once, before either heap is called, so both get the same
      // request.
      const uint32_t index = 6 + rng() % 2, size = rng() % 3000, alignment = aligns[rng() % 4];
      const uint32_t a = AllocIn(low, size, index, alignment), b = AllocIn(high, size, index, alignment);
      ASSERT_NE(a, 0u);
      ASSERT_EQ(b - high_arena, a - Load32(base(), low + general_heap::kArenaBase));
      live.push_back(a - Load32(base(), low + general_heap::kArenaBase));
    } else {
      const size_t victim = rng() % live.size();
      FreeIn(low, Load32(base(), low + general_heap::kArenaBase) + live[victim]);
      FreeIn(high, high_arena + live[victim]);
      live.erase(live.begin() + std::ptrdiff_t(victim));
    }
    if (step % 50 == 49) {
      ASSERT_TRUE(GeneralHeapConsistent(base(), high));
      ASSERT_EQ(stats(high), stats(low));
      const std::vector<uint8_t> a = relative(high), b = relative(low);
      const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin());
      // The message is evaluated on failure alone, so x and y are not dereferenced when they stand
      // at the end.
      ASSERT_TRUE(x == a.end()) << "arena offset " << std::hex << (x - a.begin()) << ": " << int(*x) << " against " << int(*y);
    }
  }
}

// Random allocate / free / deferred-free sequences against an interval model of the live blocks,
// checked after every step.
class GeneralHeapModelTest : public GeneralHeapTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(GeneralHeapModelTest, RandomSequenceMatchesIntervalModel) {
  constexpr uint32_t kArena = 4u << 20, kA = 32;
  const uint32_t heap = MakeGeneralHeap(kArena);
  const uint32_t arena = Load32(base(), heap + general_heap::kArenaBase);
  std::mt19937 rng(GetParam());
  struct Entry {
    uint32_t size;
    // queued marks a block freed in deferred mode: the guest still counts it as allocated,
    // contents intact, until the flush.
    bool odd, queued;
  };
  std::map<uint32_t, Entry> model;  // data address -> entry
  bool deferred = false;
  std::vector<uint32_t> freed;      // addresses freed in immediate mode, for double frees
  const uint32_t aligns[] = {0, 0, 0, 16, 32, 64, 256, 4096};

  // Seventy percent of sizes are 1 to 256, a quarter 257 to 4096 and the rest 4097 to 32768. Zero
  // is not drawn.
  auto size_mix = [&] {
    const uint32_t r = rng() % 100;
    if (r < 70) return 1 + rng() % 256;
    if (r < 95) return 257 + rng() % 3840;
    return 4097 + rng() % 28672;
  };
  // Gives a random model address in the wanted state, or 0 if there is none. The map is ordered by
  // address, so one seed repeats the same choices.
  auto pick = [&](bool queued) -> uint32_t {
    std::vector<uint32_t> keys;
    for (auto& [k, e] : model) {
      if (e.queued == queued) keys.push_back(k);
    }
    return keys.empty() ? 0 : keys[rng() % keys.size()];
  };

  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(::testing::Message() << "seed " << GetParam() << " step " << step);
    const uint32_t op = rng() % 100;
    // With 150 blocks in the model, an operation below 45 falls through to the free branch, which
    // keeps the arena from filling up.
    if (op < 45 && model.size() < 150) {
      const bool odd = rng() % 2;
      const uint32_t alignment = odd ? 0 : aligns[rng() % 8];
      const uint32_t size = size_mix();
      const uint32_t block = AllocIn(heap, size, odd ? 7 : 6, alignment);
      ASSERT_NE(block, 0u);
      ASSERT_EQ(block % std::max(alignment, kA), 0u);
      ASSERT_GE(block - 32, arena);
      ASSERT_LE(uint64_t(block) + size, uint64_t(arena) + kArena);
      // Neighbours in the model must leave room for the 32-byte header between them. A live
      // address handed out again is caught too: lower_bound finds that same key, and block + size
      // exceeds block - 32.
      auto next = model.lower_bound(block);
      if (next != model.end()) {
        ASSERT_LE(uint64_t(block) + size, next->first - 32);
      }
      if (next != model.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(uint64_t(prev->first) + prev->second.size, block - 32);
      }
      ASSERT_TRUE(Filled(block, 0xCD, size));
      model[block] = {size, odd, false};
      // The address is live again, so freeing it later would be a legitimate free and not a double
      // one.
      std::erase(freed, block);
    } else if (op < 80 && !model.empty()) {
      const uint32_t block = pick(false);
      // All the blocks may be queued already; the heap is then unchanged and the step ends.
      if (block == 0) continue;
      FreeIn(heap, block);
      if (deferred) {
        model[block].queued = true;
        ASSERT_TRUE(Filled(block, 0xCD, model[block].size));
      } else {
        // The size comes from the model entry, so the fill is checked before the entry is erased.
        ASSERT_TRUE(Filled(block, 0xDD, model[block].size));
        model.erase(block);
        freed.push_back(block);
      }
    } else if (op < 88) {
      Call(deferred ? addr::kGeneralHeapFlushFrees : addr::kGeneralHeapDeferFrees, {heap});
      // The flush has now released the queued blocks. This must run before the mode flips, as
      // deferred still tells which call was made.
      if (deferred) std::erase_if(model, [](const auto& kv) { return kv.second.queued; });
      deferred = !deferred;
    } else if (op < 95) {
      // Faulty callers: a second free of a freed or queued block, a pointer into a live block.
      uint32_t p = deferred ? pick(true) : (freed.empty() ? 0 : freed[rng() % freed.size()]);
      if (p && model.count(p) && !model[p].queued) p = 0;  // reused since: a legitimate block now
      if (rng() % 2) {
        const uint32_t live = pick(false);
        // Between 4 and 32 bytes past the data address. Behind a block that takes 64 bytes, 32
        // lands on the next header, which is not a block start either.
        p = live ? live + 4 * (1 + rng() % 8) : 0;
      }
      if (p) FreeIn(heap, p);
    }

    ASSERT_TRUE(GeneralHeapConsistent(base(), heap));
    // Every block the model holds is an allocated block of exactly its placement size with the
    // caller's size and tag; nothing else is allocated.
    const GeneralHeapView v = ReadGeneralHeap(base(), heap);
    uint64_t used = 0;
    size_t allocated = 0;
    uint32_t largest = 0, free_count = 0;
    for (const GeneralBlock& b : v.ring) {
      if (b.flags & general_heap::kFlagBoundary) continue;
      if (!b.allocated()) {
        ++free_count;
        largest = std::max(largest, b.size);
        continue;
      }
      ++allocated;
      auto it = model.find(b.header + 32);
      ASSERT_NE(it, model.end()) << "unknown allocated block " << std::hex << b.header;
      ASSERT_EQ(b.requested, it->second.size);
      // The block must span exactly its need, with no leftover bytes attached: a size of 100 gives
      // 32 + 128 = 160.
      ASSERT_EQ(b.size, Need(kA, it->second.size));
      ASSERT_EQ(b.tag, kTag);
      ASSERT_EQ((b.flags & general_heap::kFlagOddIndex) != 0, it->second.odd);
      used += b.size;
    }
    // Each allocated ring block was found in the model above, so equal counts also rule out a
    // model block missing from the ring.
    ASSERT_EQ(allocated, model.size());
    Call(addr::kGeneralHeapUpdateStatistics, {heap});
    const uint32_t stats = heap + general_heap::kStats;
    // The two boundary blocks are counted by the heap but absent from the model.
    ASSERT_EQ(Load32(base(), stats + general_heap::kStatAllocatedCount), model.size() + 2);
    ASSERT_EQ(Load32(base(), stats + general_heap::kStatFreeTotal), kArena - 2 * kA - used);
    ASSERT_EQ(Load32(base(), stats + general_heap::kStatFreeCount), free_count);
    ASSERT_EQ(Load32(base(), stats + general_heap::kStatLargestFree), largest);
    if (step % 32 == 0) {
      // Rereads the contents of the live blocks at intervals, which shows a write that strayed
      // from a neighbour's header or fill.
      for (auto& [block, e] : model) ASSERT_TRUE(Filled(block, 0xCD, e.size)) << std::hex << block;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneralHeapModelTest, ::testing::Values(1u, 2u, 7u, 42u, 2024u));

// The heap's guest bytes (arena and control block) after a fixed mixed sequence, digested every 250
// steps: low, high and aligned placements, exact fits, frees that coalesce either way, deferred
// frees and faulty frees. The digests were taken from the implementation that walked the guest
// lists; any change of a header word, a link, a fill or a statistic shows here.
uint64_t DigestGuestBytes(const uint8_t* base, uint32_t address, uint32_t size, uint64_t h) {
  const uint8_t* p = rex::HostPtr(base, address);
  // Unsigned arithmetic wraps at 64 bits. Each byte is mixed into the running value, so the order
  // of the bytes matters as well as their values.
  for (uint32_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;  // FNV-1a
  return h;
}

TEST_F(GeneralHeapTest, GuestBytesOfAMixedSequenceStayAsTheyWere) {
  struct Case {
    uint32_t alignment, seed;
    uint64_t digest;
  };
  for (const Case& c : {Case{32, 11, 0xBFDAC9398B9F6E00ull}, Case{128, 12, 0x5713C408D5B5323Eull}}) {
    SCOPED_TRACE(::testing::Message() << "heap alignment " << c.alignment);
    constexpr uint32_t kArena = 1u << 20;
    const uint32_t heap = MakeGeneralHeap(kArena, c.alignment);
    const uint32_t arena = Load32(base(), heap + general_heap::kArenaBase);
    std::mt19937 rng(c.seed);
    std::vector<uint32_t> live;
    bool deferred = false;
    const uint32_t aligns[] = {0, 0, 0, 16, 64, 256, 4096, 100};
    // Carried through all twelve samples of the run, so a difference at any of them also changes
    // the final value.
    uint64_t digest = 0xCBF29CE484222325ull;
    for (int step = 0; step < 3000; ++step) {
      const uint32_t op = rng() % 100;
      if (op < 50) {
        const bool odd = rng() % 2;
        // One size in ten is drawn from 1 to 30000; the others run from 0 to 699, so empty
        // requests occur as well.
        const uint32_t size = rng() % 10 ? rng() % 700 : 1 + rng() % 30000;
        const uint32_t block = AllocIn(heap, size, odd ? 7 : 6, odd ? 0 : aligns[rng() % 8]);
        if (block) live.push_back(block);
      } else if (op < 85 && !live.empty()) {
        const size_t i = rng() % live.size();
        FreeIn(heap, live[i]);
        live[i] = live.back();
        live.pop_back();
      } else if (op < 90) {
        Call(deferred ? addr::kGeneralHeapFlushFrees : addr::kGeneralHeapDeferFrees, {heap});
        deferred = !deferred;
      } else if (!live.empty()) {
        // With offset 0 this is a real free, but the address stays in live, so a later pick frees
        // it a second time. Behind a 64-byte block, offset 64 is the next block's data address.
        FreeIn(heap, live[rng() % live.size()] + 32 * (rng() % 3));  // a pointer into a block, or a second free
      }
      if (step % 250 == 249) {
        // The statistics are refreshed first because their words are part of the bytes digested.
        // The link words are guest addresses, so the digest also depends on where the heap was
        // placed.
        Call(addr::kGeneralHeapUpdateStatistics, {heap});
        digest = DigestGuestBytes(base(), arena, kArena, digest);
        digest = DigestGuestBytes(base(), heap, general_heap::kControlBlockSize, digest);
      }
    }
    EXPECT_EQ(digest, c.digest) << std::hex << digest;
    // Gives the arena back before the next case builds its own heap.
    Call(addr::kGeneralHeapDeletingDestruct, {heap, 0});
  }
}

}  // namespace
}  // namespace game::top_level::testing
