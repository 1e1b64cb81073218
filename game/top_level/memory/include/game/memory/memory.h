/*
 * Fixes the guest addresses, record offsets and entry points that the heap code and its callers
 * have to agree on. An allocation enters by index through the heap table, whose slots point to
 * control blocks held in fixed guest arrays, and each kind of heap is worked through the same set
 * of virtual slots. The general heap keeps a 32-byte header in front of each block, while the
 * physical heap describes its ranges by records in a pool inside its control block. Many constants
 * are tied by arithmetic: a record size, the offsets after it and the address of the next guest
 * object have to change together or not at all.
 */
#pragma once
// The game's memory: the allocation attribute word, the heap table and its locks, the general and
// the physical heap, operator new and delete through replaceable hooks, and physical memory and
// copy. Every function is a translated guest function, entered in the function table at its guest
// address; other modules call them there through the dispatcher.

#include <cstdint>

#include "rex/ppc_context.h"

namespace game {

// ---- Allocation attribute word and game allocation ----
inline constexpr uint32_t kMemAlignmentFromCode = 0x8219BD30u;  // (code, physical) -> bytes
// Both results are guest addresses, so 0 is the failure value to test for before the address is
// added to the host base pointer; added unchecked, it gives the start of guest memory and not a
// null pointer.
inline constexpr uint32_t kMemAlloc = 0x8219BE00u;              // (size, attributes) -> block or 0
inline constexpr uint32_t kMemFree = 0x8219BF38u;               // (block)
inline constexpr uint32_t kMemDefaultAllocParam = 0x8219C1A0u;  // () -> default tag

// ---- Physical memory and memory copy ----
inline constexpr uint32_t kPhysicalAlloc = 0x8219BF78u;  // (size, type) -> address or 0
inline constexpr uint32_t kPhysicalFree = 0x8219BFB8u;   // (address)
inline constexpr uint32_t kMemCopy = 0x8219BFC0u;        // (destination, source, count) -> destination

// ---- Operator new, operator delete and allocation hooks ----
inline constexpr uint32_t kDefaultNew = 0x8219C030u;
inline constexpr uint32_t kDefaultDelete = 0x8219C048u;
inline constexpr uint32_t kDefaultNewAligned = 0x8219C118u;
inline constexpr uint32_t kInstallDefaultAllocHooks = 0x8219C130u;
// The allocate and free hooks are set by separate calls. Replacing just one, or replacing both
// while blocks are still live, lets a block from one allocator reach the free function of another,
// so treat the two as a pair.
inline constexpr uint32_t kSetAllocHook = 0x821AA488u;
inline constexpr uint32_t kSetFreeHook = 0x821AA498u;
inline constexpr uint32_t kOperatorNew = 0x821AA4A8u;         // (size) -> block, never 0
inline constexpr uint32_t kOperatorNewNoThrow = 0x821AA530u;  // (size) -> block or 0
inline constexpr uint32_t kOperatorDelete = 0x821AA548u;      // (block)
inline constexpr uint32_t kAllocHookFirstUse = 0x821AA568u;
inline constexpr uint32_t kFreeHookFirstUse = 0x821AA5B8u;

// ---- Heap table and heap locks ----
inline constexpr uint32_t kHeapLocksInit = 0x8219C058u;
inline constexpr uint32_t kHeapLock = 0x8219C0A8u;
// The heap sizes have to stand in the descriptors before this runs. The heap benchmark first
// overwrites the word at +4 of each descriptor (192 MiB for index 2, 96 MiB for index 6, 4 MiB for
// the rest) and only then makes this call.
inline constexpr uint32_t kHeapsInit = 0x8219C1B0u;
// Indices go in pairs, such as 6 and 7 for the general heap and 2 and 3 for the physical one. An
// alignment of 0 asks for nothing special; with 4096, the benchmark accepts a block only if its
// address is a multiple of 4096.
inline constexpr uint32_t kHeapAlloc = 0x8219C230u;  // (index, size, tag, alignment) -> block or 0
// Either kind of block in a pair can be freed through the even index: the benchmark allocates with
// index 6 or 7 by turns of the slot's low bit and frees them all with 6.
inline constexpr uint32_t kHeapFree = 0x8219C2E8u;   // (index, block)
// The result 8 is one past the last table index, so test for it before using the result as an
// index. Entry 8 would be read at 0x82B3AAF4 + 8 * 4 = 0x82B3AB14, which is the kHeapsCreated byte
// and no heap pointer.
inline constexpr uint32_t kHeapIndexOf = 0x8219C370u;  // (block) -> heap index or 8
inline constexpr uint32_t kHeapPrimeConstruct = 0x8219C428u;
inline constexpr uint32_t kHeapDeferFrees = 0x8219C510u;  // (index)
inline constexpr uint32_t kHeapFlushFrees = 0x8219C588u;  // (index)
inline constexpr uint32_t kHeapMutexInit = 0x821AA350u;
inline constexpr uint32_t kHeapMutexTryAcquire = 0x821AA3A0u;
inline constexpr uint32_t kHeapMutexRelease = 0x821AA420u;
inline constexpr uint32_t kHeapCreateGeneral = 0x821BFC38u;
inline constexpr uint32_t kHeapCreatePhysical = 0x821C1120u;

// ---- General heap ----
inline constexpr uint32_t kHeapBaseDeletingDestruct = 0x821BF148u;
inline constexpr uint32_t kGeneralHeapGetStats = 0x821BF190u;
inline constexpr uint32_t kGeneralHeapBase = 0x821BF198u;
inline constexpr uint32_t kGeneralHeapSize = 0x821BF1A0u;
inline constexpr uint32_t kGeneralHeapInsertFree = 0x821BF1A8u;
inline constexpr uint32_t kGeneralHeapBlockSize = 0x821BF1F8u;
inline constexpr uint32_t kGeneralHeapDeferFrees = 0x821BF230u;
inline constexpr uint32_t kGeneralHeapCoalesce = 0x821BF240u;
inline constexpr uint32_t kGeneralHeapConstruct = 0x821BF2E0u;
inline constexpr uint32_t kGeneralHeapDeletingDestruct = 0x821BF660u;
inline constexpr uint32_t kGeneralHeapAllocLow = 0x821BF6D8u;
inline constexpr uint32_t kGeneralHeapAllocHigh = 0x821BF910u;
inline constexpr uint32_t kGeneralHeapAlloc = 0x821BFA50u;
inline constexpr uint32_t kGeneralHeapUpdateStatistics = 0x821BFB20u;
inline constexpr uint32_t kGeneralHeapCheck = 0x821BFBF8u;
inline constexpr uint32_t kGeneralHeapReleaseDeferred = 0x821C1040u;
inline constexpr uint32_t kGeneralHeapFlushFrees = 0x821C11B0u;
inline constexpr uint32_t kGeneralHeapQueueFree = 0x821C11F0u;
inline constexpr uint32_t kGeneralHeapFree = 0x821C1258u;

// ---- Physical heap ----
inline constexpr uint32_t kRangeRecordClear = 0x821BED70u;
inline constexpr uint32_t kRangeRecordFrontPad = 0x821BED98u;
inline constexpr uint32_t kRangeRecordBackPad = 0x821BEDC0u;
inline constexpr uint32_t kRangeRecordSplitFront = 0x821BEDF0u;
inline constexpr uint32_t kRangeRecordSplitBack = 0x821BEE38u;
inline constexpr uint32_t kRangeRecordCanMerge = 0x821BEE88u;
inline constexpr uint32_t kRangeRecordCountClass = 0x821BEED0u;
inline constexpr uint32_t kRangeRecordFits = 0x821BEFE8u;
inline constexpr uint32_t kRangePoolInit = 0x821BFD80u;
inline constexpr uint32_t kRangeListInsert = 0x821BFE40u;
inline constexpr uint32_t kRangeListReleaseAll = 0x821C0220u;
inline constexpr uint32_t kRangeManagerConstruct = 0x821C04C0u;
inline constexpr uint32_t kPhysicalHeapConstruct = 0x821C06C0u;
inline constexpr uint32_t kPhysicalHeapGetStats = 0x821C0798u;
inline constexpr uint32_t kPhysicalHeapBase = 0x821C07A8u;
inline constexpr uint32_t kPhysicalHeapSize = 0x821C07B0u;
inline constexpr uint32_t kRangeManagerTotals = 0x821C07B8u;
inline constexpr uint32_t kRangeManagerHistogram = 0x821C0890u;
inline constexpr uint32_t kRangeManagerCarveLow = 0x821C08F0u;
inline constexpr uint32_t kRangeManagerCarveHigh = 0x821C0A58u;
inline constexpr uint32_t kRangeManagerMerge = 0x821C0B98u;
inline constexpr uint32_t kPhysicalHeapUpdateStatistics = 0x821C0C30u;
inline constexpr uint32_t kRangeManagerAllocLow = 0x821C0CF0u;
inline constexpr uint32_t kRangeManagerAllocHigh = 0x821C0DA8u;
inline constexpr uint32_t kPhysicalHeapAlloc = 0x821C0E58u;
inline constexpr uint32_t kPhysicalHeapBlockSize = 0x821C0E80u;
inline constexpr uint32_t kRangeManagerFree = 0x821C0EC8u;
inline constexpr uint32_t kPhysicalHeapFree = 0x821C0F98u;
inline constexpr uint32_t kPhysicalHeapDeletingDestruct = 0x821C0FC0u;

// ---- Neighbours reached from here ----
inline constexpr uint32_t kGlSetAllocHooks = 0x82130478u;   // (alloc callback, free callback)
inline constexpr uint32_t kSharedEmptyFunction = 0x82126280u;

// ---- Guest data ----
// Heap table and locks.
inline constexpr uint32_t kHeapLockRecords = 0x82B3AAC8u;  // 5 x {owner thread id, mutex handle}
// Five records of 8 bytes fill 0x28 bytes, from 0x82B3AAC8 up to 0x82B3AAF0, where
// kAllocHooksInstalled begins. A sixth record would overwrite that byte and the first heap
// pointers.
inline constexpr uint32_t kHeapLockRecordCount = 5;
inline constexpr uint32_t kAllocHooksInstalled = 0x82B3AAF0u;  // u8
inline constexpr uint32_t kHeapTable = 0x82B3AAF4u;            // 8 x heap pointer
inline constexpr uint32_t kHeapsCreated = 0x82B3AB14u;         // u8
inline constexpr uint32_t kHeapPrimeObject = 0x82B3AB18u;
inline constexpr uint32_t kGeneralHeapCount = 0x82E1C0D0u;
inline constexpr uint32_t kPhysicalHeapCount = 0x82E1C0D4u;
inline constexpr uint32_t kGeneralHeapBlocks = 0x82BA82B0u;  // 64 control blocks
// 64 control blocks of 40184 bytes take 0x273E00 bytes and end at 0x82E1C0B0, just below the two
// heap counts. Raising the capacity or the block size would run over those counts.
inline constexpr uint32_t kGeneralHeapBlockCapacity = 64;
inline constexpr uint32_t kPhysicalHeapBlocks = 0x82B59FF0u;  // 1 control block
// The single block of 320160 (0x4E2A0) bytes ends at 0x82BA8290, 32 bytes before
// kGeneralHeapBlocks. A second physical heap has no room here, as its control block would lie over
// the general heaps' blocks.
inline constexpr uint32_t kPhysicalHeapBlockCapacity = 1;
// Four descriptors serve the eight table entries, one for each index pair. At 16 bytes each they
// end at 0x820722B0, where kPrimeTag starts.
inline constexpr uint32_t kHeapDescriptors = 0x82072270u;  // 4 x {index, size, alignment, name}
inline constexpr uint32_t kHeapDescriptorCount = 4;
inline constexpr uint32_t kHeapIndexNone = 8;

// Name texts that choose a general heap's arena memory type (3, 5, 7), in comparison order.
inline constexpr uint32_t kArenaTypeNames[3] = {0x82072250u, 0x82072238u, 0x82072228u};
// Runs parallel to kArenaTypeNames: a match on name i selects type i, so the second name gives 5.
// Reorder or extend both arrays together.
inline constexpr uint32_t kArenaTypes[3] = {3, 5, 7};

// Default tag words and tag texts.
inline constexpr uint32_t kAlignedNewTagWord = 0x825029CCu;
inline constexpr uint32_t kMemAllocTagWord = 0x825029D0u;
inline constexpr uint32_t kGlNewTagWord = 0x825029D4u;
inline constexpr uint32_t kPrimeTag = 0x820722B0u;
inline constexpr uint32_t kFreeBlockTag = 0x82075714u;
inline constexpr uint32_t kBoundaryBlockTag = 0x8207574Cu;
inline constexpr uint32_t kRemainderRangeTag = 0x8207578Cu;
inline constexpr uint32_t kGapRangeTag = 0x82075794u;

// Virtual tables.
inline constexpr uint32_t kHeapBaseVtable = 0x820756E8u;
inline constexpr uint32_t kGeneralHeapVtable = 0x82075720u;
inline constexpr uint32_t kPhysicalHeapVtable = 0x8207575Cu;
// Eleven 4-byte slots make 44 (0x2C) bytes. The general table therefore ends at 0x8207574C,
// exactly where kBoundaryBlockTag begins, and leaves no space for another slot.
inline constexpr uint32_t kHeapVtableSlots = 11;

// Heap virtual slots.
enum HeapSlot : uint32_t {
  // The values are word indices and not byte offsets: multiply by 4 to reach the entry, so
  // kSlotFlushFrees lies at +32 and kSlotSize at +40. One numbering serves both kinds of heap, so
  // moving a slot changes what a call reaches in each of them.
  kSlotDeletingDestruct = 0,
  kSlotAlloc = 1,
  kSlotFree = 2,
  kSlotGetStats = 3,
  kSlotUpdateStatistics = 4,
  kSlotBlockSize = 5,
  // For slots 6 to 8 this header names functions of the general heap alone; the physical heap's
  // group has no check, defer or flush function of its own.
  kSlotCheck = 6,
  kSlotDeferFrees = 7,
  kSlotFlushFrees = 8,
  kSlotBase = 9,
  kSlotSize = 10,
};

// Allocation hook cells.
inline constexpr uint32_t kAllocHookCell = 0x82502D10u;
inline constexpr uint32_t kFreeHookCell = 0x82502D14u;

// ---- General heap layout ----
namespace general_heap {
// The sum of the fixed part and the queue: 0xB8 (184) bytes plus 10000 entries of 4 bytes. It is
// also the stride of kGeneralHeapBlocks, so the second heap's block starts 40184 bytes after the
// first.
inline constexpr uint32_t kControlBlockSize = 40184;
inline constexpr uint32_t kVtable = 0x00;
// A whole 32-byte block header embedded in the control block, which is why the next field comes at
// 0x04 + 32 = 0x24. Growing the block header would push it over kSentinelAddress and the arena
// fields.
inline constexpr uint32_t kSentinel = 0x04;
inline constexpr uint32_t kSentinelAddress = 0x24;
inline constexpr uint32_t kArenaBase = 0x28;
inline constexpr uint32_t kArenaSize = 0x2C;
inline constexpr uint32_t kDefaultAlignment = 0x30;
inline constexpr uint32_t kName = 0x34;
inline constexpr uint32_t kMarker = 0x38;
inline constexpr uint32_t kSerial = 0x3C;
inline constexpr uint32_t kStats = 0x48;
inline constexpr uint32_t kDeferredMode = 0xB0;
inline constexpr uint32_t kQueueCount = 0xB4;
inline constexpr uint32_t kQueue = 0xB8;
// Counts entries, not bytes. The last one, index 9999, lies at 0xB8 + 39996 = 40180 and is the
// final word of the control block; one more would land in the vtable word of the next heap's
// block.
inline constexpr uint32_t kQueueCapacity = 10000;

// Block header, 32 bytes before the block's data.
inline constexpr uint32_t kHeaderSize = 32;
// Header offsets count from the header and not from the address a caller holds. For a block at
// 0x40001020 the header is at 0x40001000 and its flags word at 0x40001010. The kNext and kPrev
// links are separate from the kNextFree and kPrevFree links, so unlinking a block from one list
// leaves the other untouched.
inline constexpr uint32_t kNext = 0x00;
inline constexpr uint32_t kPrev = 0x04;
inline constexpr uint32_t kNextFree = 0x08;
inline constexpr uint32_t kPrevFree = 0x0C;
inline constexpr uint32_t kFlags = 0x10;
// Guest words are big-endian, so the half at +0x12 holds bits 0 to 15 of the word at +0x10.
// Storing the whole flags word therefore replaces the alignment too. The largest power of two that
// fits is 32768; 65536 would be cut to 0.
inline constexpr uint32_t kAlignment = 0x12;  // u16, the low half of the flags word
inline constexpr uint32_t kRequestedSize = 0x14;
inline constexpr uint32_t kTag = 0x18;
inline constexpr uint32_t kBlockSerial = 0x1C;

// The flag bits all lie in the upper half of the word, clear of the alignment. An allocated block
// with the odd-index flag and alignment 16 reads 0x80000000 + 0x40000000 + 16 = 0xC0000010.
inline constexpr uint32_t kFlagAllocated = 0x80000000u;
inline constexpr uint32_t kFlagOddIndex = 0x40000000u;
inline constexpr uint32_t kFlagBoundary = 0x20000000u;
inline constexpr uint32_t kFlagMarker = 0x00010000u;

// GeneralHeapStats, 64 bytes.
inline constexpr uint32_t kStatName = 0;
inline constexpr uint32_t kStatArenaSize = 4;
inline constexpr uint32_t kStatAllocatedCount = 8;
inline constexpr uint32_t kStatLargestFree = 20;
inline constexpr uint32_t kStatArenaSize2 = 24;
inline constexpr uint32_t kStatFreeCount = 28;
inline constexpr uint32_t kStatFreeTotal = 56;

// New blocks are filled over the requested size, so a caller can't expect zeroed memory, and the
// cost of a fill grows with the block. The benchmark repeats this fill and the 0xDD one on glibc
// to measure their share of the time.
inline constexpr uint8_t kNewFill = 0xCD;
inline constexpr uint8_t kFreedFill = 0xDD;
inline constexpr uint8_t kArenaFill = 0xFF;
}  // namespace general_heap

// ---- Physical heap layout ----
namespace physical_heap {
inline constexpr uint32_t kControlBlockSize = 320160;
inline constexpr uint32_t kVtable = 0x00;
inline constexpr uint32_t kArenaBase = 0x04;
inline constexpr uint32_t kArenaSize = 0x08;
// The manager is embedded, not pointed to, and its fields below count from its own start. Add 0x0C
// to reach one from the heap: kRangeStart is at 0x4E228 from the control block. kName and kStats
// already count from the control block.
inline constexpr uint32_t kManager = 0x0C;
inline constexpr uint32_t kName = 0x4E234;
inline constexpr uint32_t kStats = 0x4E238;
inline constexpr uint32_t kStatsSize = 104;

// RangeManager, from its own start.
inline constexpr uint32_t kInUseHeadAddress = 0x00;
// A list head has just the two link words of a record. Its remaining fields don't exist: kFlags
// (+8) read from this head would hit kSpareHeadAddress at 0x0C, so a walk has to stop at the head
// before it looks at flags or sizes.
inline constexpr uint32_t kInUseHead = 0x04;
inline constexpr uint32_t kSpareHeadAddress = 0x0C;
inline constexpr uint32_t kSpareHead = 0x10;
inline constexpr uint32_t kPoolAddress = 0x18;
inline constexpr uint32_t kPool = 0x1C;
// The pool takes 10000 * 32 = 320000 (0x4E200) bytes, which puts kRangeStart at 0x1C + 0x4E200 =
// 0x4E21C. It also caps how many ranges can be described at once, however much memory is left.
inline constexpr uint32_t kPoolRecords = 10000;
inline constexpr uint32_t kRangeStart = 0x4E21C;
inline constexpr uint32_t kRangeEnd = 0x4E220;
inline constexpr uint32_t kSerial = 0x4E224;

// Range record, 32 bytes.
inline constexpr uint32_t kRecordSize = 32;
inline constexpr uint32_t kNext = 0x00;
inline constexpr uint32_t kPrev = 0x04;
inline constexpr uint32_t kFlags = 0x08;  // u8, bit 7 allocated
inline constexpr uint32_t kStart = 0x0C;
inline constexpr uint32_t kSize = 0x10;
inline constexpr uint32_t kAlignment = 0x14;
inline constexpr uint32_t kTag = 0x18;
inline constexpr uint32_t kRecordSerial = 0x1C;
// Tested against the single byte at kFlags, unlike the general heap's flag of the same name, which
// is a bit of a 32-bit word. The two constants can't be exchanged.
inline constexpr uint8_t kFlagAllocated = 0x80;

// PhysicalHeapStats, 104 bytes.
inline constexpr uint32_t kStatName = 0;
inline constexpr uint32_t kStatRangeSize = 4;
inline constexpr uint32_t kStatAllocatedCount = 8;
inline constexpr uint32_t kStatAllocatedBytes = 12;
inline constexpr uint32_t kStatHighWater = 16;
inline constexpr uint32_t kStatLargestFree = 20;
inline constexpr uint32_t kStatRangeSize2 = 24;
inline constexpr uint32_t kStatFreeBytes = 48;
// Ten 4-byte counters fill the record to its end, 64 + 40 = 104. Counting from 0, free class 2 is
// entry 5 + 2 and lies at 64 + 28 = 92.
inline constexpr uint32_t kStatHistogram = 64;  // 5 allocated classes, then 5 free classes
}  // namespace physical_heap

// ---- Translated functions ----
void MemAlignmentFromCode(PPCContext& ctx, uint8_t* base);
// The C++ signature is the same for every function here: arguments and results travel in the guest
// registers of ctx, and the pointers in them are guest addresses to be resolved against base.
void MemAlloc(PPCContext& ctx, uint8_t* base);
void MemFree(PPCContext& ctx, uint8_t* base);
void MemDefaultAllocParam(PPCContext& ctx, uint8_t* base);

void PhysicalAlloc(PPCContext& ctx, uint8_t* base);
void PhysicalFree(PPCContext& ctx, uint8_t* base);
void MemCopy(PPCContext& ctx, uint8_t* base);

void DefaultNew(PPCContext& ctx, uint8_t* base);
void DefaultDelete(PPCContext& ctx, uint8_t* base);
void DefaultNewAligned(PPCContext& ctx, uint8_t* base);
void InstallDefaultAllocHooks(PPCContext& ctx, uint8_t* base);
void SetAllocHook(PPCContext& ctx, uint8_t* base);
void SetFreeHook(PPCContext& ctx, uint8_t* base);
void OperatorNew(PPCContext& ctx, uint8_t* base);
void OperatorNewNoThrow(PPCContext& ctx, uint8_t* base);
void OperatorDelete(PPCContext& ctx, uint8_t* base);
void AllocHookFirstUse(PPCContext& ctx, uint8_t* base);
void FreeHookFirstUse(PPCContext& ctx, uint8_t* base);

void HeapLocksInit(PPCContext& ctx, uint8_t* base);
void HeapLock(PPCContext& ctx, uint8_t* base);
void HeapsInit(PPCContext& ctx, uint8_t* base);
void HeapAlloc(PPCContext& ctx, uint8_t* base);
void HeapFree(PPCContext& ctx, uint8_t* base);
void HeapIndexOf(PPCContext& ctx, uint8_t* base);
void HeapPrimeConstruct(PPCContext& ctx, uint8_t* base);
void HeapDeferFrees(PPCContext& ctx, uint8_t* base);
void HeapFlushFrees(PPCContext& ctx, uint8_t* base);
void HeapMutexInit(PPCContext& ctx, uint8_t* base);
void HeapMutexTryAcquire(PPCContext& ctx, uint8_t* base);
void HeapMutexRelease(PPCContext& ctx, uint8_t* base);
void HeapCreateGeneral(PPCContext& ctx, uint8_t* base);
void HeapCreatePhysical(PPCContext& ctx, uint8_t* base);

void HeapBaseDeletingDestruct(PPCContext& ctx, uint8_t* base);
void GeneralHeapGetStats(PPCContext& ctx, uint8_t* base);
void GeneralHeapBase(PPCContext& ctx, uint8_t* base);
void GeneralHeapSize(PPCContext& ctx, uint8_t* base);
void GeneralHeapInsertFree(PPCContext& ctx, uint8_t* base);
void GeneralHeapBlockSize(PPCContext& ctx, uint8_t* base);
void GeneralHeapDeferFrees(PPCContext& ctx, uint8_t* base);
void GeneralHeapCoalesce(PPCContext& ctx, uint8_t* base);
void GeneralHeapConstruct(PPCContext& ctx, uint8_t* base);
void GeneralHeapDeletingDestruct(PPCContext& ctx, uint8_t* base);
void GeneralHeapAllocLow(PPCContext& ctx, uint8_t* base);
void GeneralHeapAllocHigh(PPCContext& ctx, uint8_t* base);
void GeneralHeapAlloc(PPCContext& ctx, uint8_t* base);
void GeneralHeapUpdateStatistics(PPCContext& ctx, uint8_t* base);
void GeneralHeapCheck(PPCContext& ctx, uint8_t* base);
void GeneralHeapReleaseDeferred(PPCContext& ctx, uint8_t* base);
void GeneralHeapFlushFrees(PPCContext& ctx, uint8_t* base);
void GeneralHeapQueueFree(PPCContext& ctx, uint8_t* base);
void GeneralHeapFree(PPCContext& ctx, uint8_t* base);

void RangeRecordClear(PPCContext& ctx, uint8_t* base);
void RangeRecordFrontPad(PPCContext& ctx, uint8_t* base);
void RangeRecordBackPad(PPCContext& ctx, uint8_t* base);
void RangeRecordSplitFront(PPCContext& ctx, uint8_t* base);
void RangeRecordSplitBack(PPCContext& ctx, uint8_t* base);
void RangeRecordCanMerge(PPCContext& ctx, uint8_t* base);
void RangeRecordCountClass(PPCContext& ctx, uint8_t* base);
void RangeRecordFits(PPCContext& ctx, uint8_t* base);
void RangePoolInit(PPCContext& ctx, uint8_t* base);
void RangeListInsert(PPCContext& ctx, uint8_t* base);
void RangeListReleaseAll(PPCContext& ctx, uint8_t* base);
void RangeManagerConstruct(PPCContext& ctx, uint8_t* base);
void PhysicalHeapConstruct(PPCContext& ctx, uint8_t* base);
void PhysicalHeapGetStats(PPCContext& ctx, uint8_t* base);
void PhysicalHeapBase(PPCContext& ctx, uint8_t* base);
void PhysicalHeapSize(PPCContext& ctx, uint8_t* base);
void RangeManagerTotals(PPCContext& ctx, uint8_t* base);
void RangeManagerHistogram(PPCContext& ctx, uint8_t* base);
void RangeManagerCarveLow(PPCContext& ctx, uint8_t* base);
void RangeManagerCarveHigh(PPCContext& ctx, uint8_t* base);
void RangeManagerMerge(PPCContext& ctx, uint8_t* base);
void PhysicalHeapUpdateStatistics(PPCContext& ctx, uint8_t* base);
void RangeManagerAllocLow(PPCContext& ctx, uint8_t* base);
void RangeManagerAllocHigh(PPCContext& ctx, uint8_t* base);
void PhysicalHeapAlloc(PPCContext& ctx, uint8_t* base);
void PhysicalHeapBlockSize(PPCContext& ctx, uint8_t* base);
void RangeManagerFree(PPCContext& ctx, uint8_t* base);
void PhysicalHeapFree(PPCContext& ctx, uint8_t* base);
// An entry point added to this list also needs an address constant above and its entry in the
// function table, since a declaration alone gives callers that go by guest address nothing to
// reach.
void PhysicalHeapDeletingDestruct(PPCContext& ctx, uint8_t* base);

}  // namespace game
