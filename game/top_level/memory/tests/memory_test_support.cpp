/*
 * Builds guest heaps for the memory tests and checks their structure afterwards. A test either
 * lays descriptors for the guest's start-up code to read or constructs a single heap directly. The
 * two consistency checks take the forward order from the view readers and read the back links
 * straight from guest memory, so each direction is held against the other. They stop at the first
 * broken rule and report it as an assertion failure.
 */
#include "memory_test_support.h"

#include "rex/guest_access.h"

namespace game::top_level::testing {
using rex::Load32;
using rex::Load8;

// Has to run before the heaps are created, since start-up builds them once. Each name gets a
// 64-byte slot in the 0x1000-byte block, which leaves room for 64 descriptors.
void HeapTest::LayDescriptors(const std::vector<HeapDescriptor>& descriptors) {
  const uint32_t names = Alloc(0x1000);
  uint32_t i = 0;
  for (const HeapDescriptor& d : descriptors) {
    const uint32_t name = names + 64 * i;
    LayString(name, d.name);
    LayWords(addr::kHeapDescriptors + 16 * i, {d.index, d.size, d.alignment, name});
    ++i;
  }
}

void HeapTest::LaySmallDescriptors(uint32_t size) {
  LayDescriptors({{0, size, 32, "HeapZero"}, {2, size, 32, "HeapTwo"}, {4, size, 32, "HeapFour"},
                  {6, 2 * size, 32, "HeapSix"}});
}

uint32_t HeapTest::MakeGeneralHeap(uint32_t size, uint32_t alignment, const std::string& name) {
  const uint32_t desc = Alloc(0x100);
  LayString(desc + 0x40, name);
  LayWords(desc, {6, size, alignment, desc + 0x40});
  // The constructor gets the descriptor past its index word, starting at the size. The control
  // block is the same on each call, so a second heap in one test is built over the first.
  Call(addr::kGeneralHeapConstruct, {addr::kGeneralHeapBlocks, desc + 4});
  return addr::kGeneralHeapBlocks;
}

uint32_t HeapTest::MakePhysicalHeap(uint32_t size, uint32_t arena) {
  if (arena == 0) arena = AllocPhysical(size);
  const uint32_t name = Alloc(0x100);
  LayString(name, "PhysHeap");
  Call(addr::kPhysicalHeapConstruct, {addr::kPhysicalHeapBlocks, arena, size, name});
  return addr::kPhysicalHeapBlocks;
}

bool HeapTest::Filled(uint32_t address, uint8_t value, uint32_t count) {
  const uint8_t* p = rex::HostPtr(base(), address);
  for (uint32_t i = 0; i < count; ++i) {
    if (p[i] != value) return false;
  }
  return true;
}

::testing::AssertionResult GeneralHeapConsistent(const uint8_t* base, uint32_t heap) {
  const GeneralHeapView v = ReadGeneralHeap(base, heap);
  const uint32_t sentinel = heap + general_heap::kSentinel;
  // An empty heap has two boundary blocks and one free block between them, so fewer than three
  // means a broken ring.
  if (v.ring.size() < 3) return ::testing::AssertionFailure() << "ring holds " << v.ring.size() << " blocks";
  for (const GeneralBlock* b : {&v.ring.front(), &v.ring.back()}) {
    if ((b->flags & 0xA0000000u) != 0xA0000000u) {
      return ::testing::AssertionFailure() << "block " << std::hex << b->header << " should be a boundary block";
    }
  }
  std::vector<uint32_t> free_blocks;
  uint32_t prev = sentinel;
  for (size_t i = 0; i < v.ring.size(); ++i) {
    const GeneralBlock& b = v.ring[i];
    if (b.header < v.arena || b.header + 32 > v.arena + v.size) {
      return ::testing::AssertionFailure() << "block " << std::hex << b.header << " outside the arena";
    }
    if (Load32(base, b.header + general_heap::kPrev) != prev) {
      return ::testing::AssertionFailure() << "block " << std::hex << b.header << " has a wrong previous link";
    }
    // The last block links to the sentinel, not to a higher block, so it is left out of the order
    // check.
    if (i + 1 < v.ring.size() && b.next <= b.header) {
      return ::testing::AssertionFailure() << "ring does not ascend at " << std::hex << b.header;
    }
    if (!b.allocated()) {
      free_blocks.push_back(b.header);
      if (i > 0 && !v.ring[i - 1].allocated()) {
        return ::testing::AssertionFailure() << "free neighbours at " << std::hex << b.header;
      }
    } else if (Load32(base, b.header + general_heap::kNextFree) || Load32(base, b.header + general_heap::kPrevFree)) {
      return ::testing::AssertionFailure() << "allocated block " << std::hex << b.header << " has free links";
    }
    prev = b.header;
  }
  if (Load32(base, sentinel + general_heap::kPrev) != v.ring.back().header) {
    return ::testing::AssertionFailure() << "sentinel does not point back at the last block";
  }
  // Order counts too: free_blocks was gathered in ascending address order, so the free list must
  // be sorted by address, with no block missing or listed twice.
  if (v.free_list != free_blocks) return ::testing::AssertionFailure() << "free list differs from the free blocks";
  uint32_t prev_free = sentinel;
  for (uint32_t h : v.free_list) {
    if (Load32(base, h + general_heap::kPrevFree) != prev_free) {
      return ::testing::AssertionFailure() << "free block " << std::hex << h << " has a wrong previous link";
    }
    prev_free = h;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PhysicalHeapConsistent(const uint8_t* base, uint32_t heap) {
  const uint32_t manager = heap + physical_heap::kManager;
  const std::vector<RangeRecord> ranges = ReadRanges(base, heap);
  if (ranges.empty()) return ::testing::AssertionFailure() << "no ranges";
  // The ranges must tile the arena: one at 0x1000 of 0x40 bytes has to be followed by one at
  // 0x1040, up to the range end.
  uint32_t expected = Load32(base, manager + physical_heap::kRangeStart);
  uint32_t prev = manager + physical_heap::kInUseHead;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const RangeRecord& r = ranges[i];
    if (r.start != expected) return ::testing::AssertionFailure() << "gap or overlap at " << std::hex << r.start;
    // The OR tests both values at once: a size of 48 leaves 16 under the mask. A size of 0 passes
    // it, hence the next check.
    if ((r.start | r.size) & 31) return ::testing::AssertionFailure() << "range not 32-byte granular at " << std::hex << r.start;
    if (r.size == 0) return ::testing::AssertionFailure() << "empty range at " << std::hex << r.start;
    if (Load32(base, r.record + physical_heap::kPrev) != prev) return ::testing::AssertionFailure() << "wrong previous link";
    if (i > 0 && !r.allocated && !ranges[i - 1].allocated) {
      return ::testing::AssertionFailure() << "free neighbours at " << std::hex << r.start;
    }
    expected = r.start + r.size;
    prev = r.record;
  }
  if (expected != Load32(base, manager + physical_heap::kRangeEnd)) return ::testing::AssertionFailure() << "ranges end early";
  const uint32_t spare = CountSpareRecords(base, heap);
  // Each pool record is either in use or spare, so a heap with one range has kPoolRecords - 1
  // spare; a lost record makes the sum fall short.
  if (spare + ranges.size() != physical_heap::kPoolRecords) {
    return ::testing::AssertionFailure() << ranges.size() << " records in use and " << spare << " spare";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace game::top_level::testing
