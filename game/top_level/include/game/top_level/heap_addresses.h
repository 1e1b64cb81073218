#pragma once
// Guest addresses of the game's memory: game allocation, physical memory, operator new and delete
// with the allocation hooks, the heap table and locks, the general and physical heaps, and their
// image data. What almost every subsystem allocates through, apart from the top level's
// orchestrators (addresses.h).

#include <cstdint>

namespace game::top_level::addr {

// ---- Memory: allocation attribute word and game allocation ----
constexpr uint32_t kMemAlignmentFromCode = 0x8219BD30;  // (code, physical) -> bytes
constexpr uint32_t kMemAlloc = 0x8219BE00;              // (size, attributes) -> block or 0
constexpr uint32_t kMemFree = 0x8219BF38;               // (block)
constexpr uint32_t kMemDefaultAllocParam = 0x8219C1A0;  // () -> default tag

// ---- Memory: physical memory and memory copy ----
constexpr uint32_t kPhysicalAlloc = 0x8219BF78;  // (size, type) -> address or 0
constexpr uint32_t kPhysicalFree = 0x8219BFB8;   // (address)
constexpr uint32_t kMemCopy = 0x8219BFC0;        // (destination, source, count) -> destination

// ---- Memory: operator new, operator delete and the allocation hooks ----
constexpr uint32_t kDefaultNew = 0x8219C030;
constexpr uint32_t kDefaultDelete = 0x8219C048;
constexpr uint32_t kDefaultNewAligned = 0x8219C118;
constexpr uint32_t kInstallDefaultAllocHooks = 0x8219C130;
constexpr uint32_t kSetAllocHook = 0x821AA488;
constexpr uint32_t kSetFreeHook = 0x821AA498;
constexpr uint32_t kOperatorNew = 0x821AA4A8;         // (size) -> block, never 0
constexpr uint32_t kOperatorNewNoThrow = 0x821AA530;  // (size) -> block or 0
constexpr uint32_t kOperatorDelete = 0x821AA548;      // (block); 0 does nothing
constexpr uint32_t kAllocHookFirstUse = 0x821AA568;
constexpr uint32_t kFreeHookFirstUse = 0x821AA5B8;

// ---- Memory: heap table and heap locks ----
constexpr uint32_t kHeapLocksInit = 0x8219C058;
constexpr uint32_t kHeapLock = 0x8219C0A8;
constexpr uint32_t kHeapsInit = 0x8219C1B0;
constexpr uint32_t kHeapAlloc = 0x8219C230;    // (index, size, tag, alignment) -> block or 0
constexpr uint32_t kHeapFree = 0x8219C2E8;     // (index, block)
constexpr uint32_t kHeapIndexOf = 0x8219C370;  // (block) -> heap index or 8
constexpr uint32_t kHeapPrimeConstruct = 0x8219C428;
constexpr uint32_t kHeapDeferFrees = 0x8219C510;  // (index)
constexpr uint32_t kHeapFlushFrees = 0x8219C588;  // (index)
constexpr uint32_t kHeapMutexInit = 0x821AA350;
constexpr uint32_t kHeapMutexTryAcquire = 0x821AA3A0;
constexpr uint32_t kHeapMutexRelease = 0x821AA420;
constexpr uint32_t kHeapCreateGeneral = 0x821BFC38;
constexpr uint32_t kHeapCreatePhysical = 0x821C1120;

// ---- Memory: general heap ----
constexpr uint32_t kHeapBaseDeletingDestruct = 0x821BF148;
constexpr uint32_t kGeneralHeapGetStats = 0x821BF190;
constexpr uint32_t kGeneralHeapBase = 0x821BF198;
constexpr uint32_t kGeneralHeapSize = 0x821BF1A0;
constexpr uint32_t kGeneralHeapInsertFree = 0x821BF1A8;
constexpr uint32_t kGeneralHeapBlockSize = 0x821BF1F8;
constexpr uint32_t kGeneralHeapDeferFrees = 0x821BF230;
constexpr uint32_t kGeneralHeapCoalesce = 0x821BF240;
constexpr uint32_t kGeneralHeapConstruct = 0x821BF2E0;
constexpr uint32_t kGeneralHeapDeletingDestruct = 0x821BF660;
constexpr uint32_t kGeneralHeapAllocLow = 0x821BF6D8;
constexpr uint32_t kGeneralHeapAllocHigh = 0x821BF910;
constexpr uint32_t kGeneralHeapAlloc = 0x821BFA50;
constexpr uint32_t kGeneralHeapUpdateStatistics = 0x821BFB20;
constexpr uint32_t kGeneralHeapCheck = 0x821BFBF8;
constexpr uint32_t kGeneralHeapReleaseDeferred = 0x821C1040;
constexpr uint32_t kGeneralHeapFlushFrees = 0x821C11B0;
constexpr uint32_t kGeneralHeapQueueFree = 0x821C11F0;
constexpr uint32_t kGeneralHeapFree = 0x821C1258;

// ---- Memory: physical heap ----
constexpr uint32_t kRangeRecordClear = 0x821BED70;
constexpr uint32_t kRangeRecordFrontPad = 0x821BED98;
constexpr uint32_t kRangeRecordBackPad = 0x821BEDC0;
constexpr uint32_t kRangeRecordSplitFront = 0x821BEDF0;
constexpr uint32_t kRangeRecordSplitBack = 0x821BEE38;
constexpr uint32_t kRangeRecordCanMerge = 0x821BEE88;
constexpr uint32_t kRangeRecordCountClass = 0x821BEED0;
constexpr uint32_t kRangeRecordFits = 0x821BEFE8;
constexpr uint32_t kRangePoolInit = 0x821BFD80;
constexpr uint32_t kRangeListInsert = 0x821BFE40;
constexpr uint32_t kRangeListReleaseAll = 0x821C0220;
constexpr uint32_t kRangeManagerConstruct = 0x821C04C0;
constexpr uint32_t kPhysicalHeapConstruct = 0x821C06C0;
constexpr uint32_t kPhysicalHeapGetStats = 0x821C0798;
constexpr uint32_t kPhysicalHeapBase = 0x821C07A8;
constexpr uint32_t kPhysicalHeapSize = 0x821C07B0;
constexpr uint32_t kRangeManagerTotals = 0x821C07B8;
constexpr uint32_t kRangeManagerHistogram = 0x821C0890;
constexpr uint32_t kRangeManagerCarveLow = 0x821C08F0;
constexpr uint32_t kRangeManagerCarveHigh = 0x821C0A58;
constexpr uint32_t kRangeManagerMerge = 0x821C0B98;
constexpr uint32_t kPhysicalHeapUpdateStatistics = 0x821C0C30;
constexpr uint32_t kRangeManagerAllocLow = 0x821C0CF0;
constexpr uint32_t kRangeManagerAllocHigh = 0x821C0DA8;
constexpr uint32_t kPhysicalHeapAlloc = 0x821C0E58;
constexpr uint32_t kPhysicalHeapBlockSize = 0x821C0E80;
constexpr uint32_t kRangeManagerFree = 0x821C0EC8;
constexpr uint32_t kPhysicalHeapFree = 0x821C0F98;
constexpr uint32_t kPhysicalHeapDeletingDestruct = 0x821C0FC0;

// ---- Data of the image: memory ----
constexpr uint32_t kHeapLockRecords = 0x82B3AAC8;     // 5 x {owner thread id, mutex handle}
constexpr uint32_t kAllocHooksInstalled = 0x82B3AAF0;  // u8
constexpr uint32_t kHeapTable = 0x82B3AAF4;            // 8 x heap pointer
constexpr uint32_t kHeapsCreated = 0x82B3AB14;         // u8
constexpr uint32_t kHeapPrimeObject = 0x82B3AB18;
constexpr uint32_t kGeneralHeapCount = 0x82E1C0D0;
constexpr uint32_t kPhysicalHeapCount = 0x82E1C0D4;
constexpr uint32_t kGeneralHeapBlocks = 0x82BA82B0;   // 64 control blocks
constexpr uint32_t kPhysicalHeapBlocks = 0x82B59FF0;  // 1 control block
constexpr uint32_t kHeapDescriptors = 0x82072270;     // 4 x {index, size, alignment, name}
// Name texts that choose a general heap's arena memory type, in comparison order.
constexpr uint32_t kArenaTypeNames[3] = {0x82072250, 0x82072238, 0x82072228};
// Heap names of the descriptors (heap 4 is named by kArenaTypeNames[0]).
constexpr uint32_t kHeapNamePlatform = 0x820722C0;
constexpr uint32_t kHeapNameGraphics = 0x820722D0;
constexpr uint32_t kHeapNameGame = 0x820722E0;
// Default tag words, and the tag texts.
constexpr uint32_t kAlignedNewTagWord = 0x825029CC;
constexpr uint32_t kMemAllocTagWord = 0x825029D0;
constexpr uint32_t kGlNewTagWord = 0x825029D4;
constexpr uint32_t kAlignedNewTag = 0x820722F0;
constexpr uint32_t kMemAllocTag = 0x82072300;
constexpr uint32_t kGlNewTag = 0x82072310;
constexpr uint32_t kPrimeTag = 0x820722B0;
constexpr uint32_t kFreeBlockTag = 0x82075714;
constexpr uint32_t kBoundaryBlockTag = 0x8207574C;
constexpr uint32_t kRemainderRangeTag = 0x8207578C;
constexpr uint32_t kGapRangeTag = 0x82075794;
// Virtual tables of the heap classes.
constexpr uint32_t kHeapBaseVtable = 0x820756E8;
constexpr uint32_t kGeneralHeapVtable = 0x82075720;
constexpr uint32_t kPhysicalHeapVtable = 0x8207575C;
// The two allocation hook cells: the allocate hook, then the free hook.
constexpr uint32_t kAllocHookCell = 0x82502D10;
constexpr uint32_t kFreeHookCell = 0x82502D14;

}  // namespace game::top_level::addr

namespace game {
// The top level's short name, as its addresses.h gives it (a file that includes only this
// part of the book names it the same way).
namespace tl = top_level::addr;
}  // namespace game
