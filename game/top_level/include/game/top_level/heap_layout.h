#pragma once
// Record layouts of the game's heaps: the heap table's counts, the heap classes' virtual slots, and
// the general and the physical heap's control blocks, block headers, range records and statistics.

#include <cstdint>

namespace game::top_level {

// The heap table.
constexpr uint32_t kHeapTableEntries = 8;
constexpr uint32_t kHeapIndexNone = 8;  // HeapIndexOf's answer for a block of no heap
constexpr uint32_t kHeapLockRecordCount = 5;
constexpr uint32_t kHeapLockRecordSize = 8;
constexpr uint32_t kHeapDescriptorCount = 4;
constexpr uint32_t kHeapDescriptorSize = 16;
constexpr uint32_t kGeneralHeapBlockCapacity = 64;
constexpr uint32_t kPhysicalHeapBlockCapacity = 1;
constexpr uint32_t kHeapVtableSlots = 11;

// Heap virtual slots.
enum HeapSlot : uint32_t {
  kSlotDeletingDestruct = 0,
  kSlotAlloc = 1,
  kSlotFree = 2,
  kSlotGetStats = 3,
  kSlotUpdateStatistics = 4,
  kSlotBlockSize = 5,
  kSlotCheck = 6,
  kSlotDeferFrees = 7,
  kSlotFlushFrees = 8,
  kSlotBase = 9,
  kSlotSize = 10,
};

// ---- General heap layout ----
namespace general_heap {
constexpr uint32_t kControlBlockSize = 40184;
constexpr uint32_t kVtable = 0x00;
constexpr uint32_t kSentinel = 0x04;
constexpr uint32_t kSentinelAddress = 0x24;
constexpr uint32_t kArenaBase = 0x28;
constexpr uint32_t kArenaSize = 0x2C;
constexpr uint32_t kDefaultAlignment = 0x30;
constexpr uint32_t kName = 0x34;
constexpr uint32_t kMarker = 0x38;
constexpr uint32_t kSerial = 0x3C;
constexpr uint32_t kStats = 0x48;
constexpr uint32_t kDeferredMode = 0xB0;
constexpr uint32_t kQueueCount = 0xB4;
constexpr uint32_t kQueue = 0xB8;
constexpr uint32_t kQueueCapacity = 10000;

// Block header, 32 bytes before the block's data.
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kNext = 0x00;
constexpr uint32_t kPrev = 0x04;
constexpr uint32_t kNextFree = 0x08;
constexpr uint32_t kPrevFree = 0x0C;
constexpr uint32_t kFlags = 0x10;
constexpr uint32_t kAlignment = 0x12;  // u16, the low half of the flags word
constexpr uint32_t kRequestedSize = 0x14;
constexpr uint32_t kTag = 0x18;
constexpr uint32_t kBlockSerial = 0x1C;

constexpr uint32_t kFlagAllocated = 1u << 31;
constexpr uint32_t kFlagOddIndex = 1u << 30;
constexpr uint32_t kFlagBoundary = 0x20000000u;
constexpr uint32_t kFlagMarker = 0x00010000u;

// GeneralHeapStats, 64 bytes.
constexpr uint32_t kStatName = 0;
constexpr uint32_t kStatArenaSize = 4;
constexpr uint32_t kStatAllocatedCount = 8;
constexpr uint32_t kStatLargestFree = 20;
constexpr uint32_t kStatArenaSize2 = 24;
constexpr uint32_t kStatFreeCount = 28;
constexpr uint32_t kStatFreeTotal = 56;

constexpr uint8_t kNewFill = 0xCD;
constexpr uint8_t kFreedFill = 0xDD;
constexpr uint8_t kArenaFill = 0xFF;
}  // namespace general_heap

// ---- Physical heap layout ----
namespace physical_heap {
constexpr uint32_t kControlBlockSize = 320160;
constexpr uint32_t kVtable = 0x00;
constexpr uint32_t kArenaBase = 0x04;
constexpr uint32_t kArenaSize = 0x08;
constexpr uint32_t kManager = 0x0C;
constexpr uint32_t kName = 0x4E234;
constexpr uint32_t kStats = 0x4E238;
constexpr uint32_t kStatsSize = 104;

// RangeManager, from its own start.
constexpr uint32_t kInUseHeadAddress = 0x00;
constexpr uint32_t kInUseHead = 0x04;
constexpr uint32_t kSpareHeadAddress = 0x0C;
constexpr uint32_t kSpareHead = 0x10;
constexpr uint32_t kPoolAddress = 0x18;
constexpr uint32_t kPool = 0x1C;
constexpr uint32_t kPoolRecords = 10000;
constexpr uint32_t kRangeStart = 0x4E21C;
constexpr uint32_t kRangeEnd = 0x4E220;
constexpr uint32_t kSerial = 0x4E224;

// Range record, 32 bytes.
constexpr uint32_t kRecordSize = 32;
constexpr uint32_t kNext = 0x00;
constexpr uint32_t kPrev = 0x04;
constexpr uint32_t kFlags = 0x08;  // u8, bit 7 allocated
constexpr uint32_t kStart = 0x0C;
constexpr uint32_t kSize = 0x10;
constexpr uint32_t kAlignment = 0x14;
constexpr uint32_t kTag = 0x18;
constexpr uint32_t kRecordSerial = 0x1C;
constexpr uint8_t kFlagAllocated = 0x80;

// PhysicalHeapStats, 104 bytes.
constexpr uint32_t kStatName = 0;
constexpr uint32_t kStatRangeSize = 4;
constexpr uint32_t kStatAllocatedCount = 8;
constexpr uint32_t kStatAllocatedBytes = 12;
constexpr uint32_t kStatHighWater = 16;
constexpr uint32_t kStatLargestFree = 20;
constexpr uint32_t kStatRangeSize2 = 24;
constexpr uint32_t kStatFreeBytes = 48;
constexpr uint32_t kStatHistogram = 64;  // 5 allocated classes, then 5 free classes
}  // namespace physical_heap

}  // namespace game::top_level
