// Image data of the game's memory: the heap descriptors and the texts they name, the heap classes'
// virtual tables, the tag texts, the default tag words and the allocation hook cells.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/assets/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::top_level::addr;

void LayWords(uint8_t* base, uint32_t address, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    rex::Store32(base, address, w);
    address += 4;
  }
}

void LayHeapImageData(uint8_t* base) {
  // Texts. The three arena type names choose a general heap's arena memory (write-combined,
  // write-combined, uncached); heap 4 is named by the first of them.
  const std::pair<uint32_t, const char*> texts[] = {
      {addr::kArenaTypeNames[2], "DeviceHeap"},   {addr::kArenaTypeNames[1], "StagingHeap"},
      {addr::kArenaTypeNames[0], "StreamHeap"},   {addr::kPrimeTag, "HeapPrime"},
      {addr::kHeapNamePlatform, "PlatformHeap"},  {addr::kHeapNameGraphics, "GraphicsHeap"},
      {addr::kHeapNameGame, "GameHeap"},          {addr::kAlignedNewTag, "AlignedNew"},
      {addr::kMemAllocTag, "MemAlloc"},           {addr::kGlNewTag, "GlNew"},
      {addr::kFreeBlockTag, "free"},              {addr::kBoundaryBlockTag, "boundary"},
      {addr::kRemainderRangeTag, "rest"},         {addr::kGapRangeTag, "gap"},
  };
  for (const auto& [address, text] : texts) rex::StoreString(base, address, text);

  // Heap descriptors {index, arena size, default alignment, name}: heap 6 holds the game's bulk data
  // (the emulated machine's 37 MB among it), heap 2 the GL-style layer's buffers.
  LayWords(base, addr::kHeapDescriptors, {0, 16u << 20, 32, addr::kHeapNamePlatform,         //
                                          2, 48u << 20, 32, addr::kHeapNameGraphics,         //
                                          4, 8u << 20, 32, addr::kArenaTypeNames[0],          //
                                          6, 128u << 20, 32, addr::kHeapNameGame});

  // Virtual tables. Slots: 0 deleting destructor, 1 allocate, 2 free, 3 statistics address,
  // 4 update statistics, 5 block size, 6 integrity walk, 7/8 begin/end deferred frees, 9 arena base,
  // 10 arena size. The physical heap has no walk and no deferred frees: the shared empty routine.
  constexpr uint32_t kEmpty = game::assets::addr::kEmptyDebugMessage;
  LayWords(base, addr::kHeapBaseVtable, {addr::kHeapBaseDeletingDestruct, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  LayWords(base, addr::kGeneralHeapVtable,
           {addr::kGeneralHeapDeletingDestruct, addr::kGeneralHeapAlloc, addr::kGeneralHeapFree,
            addr::kGeneralHeapGetStats, addr::kGeneralHeapUpdateStatistics, addr::kGeneralHeapBlockSize,
            addr::kGeneralHeapCheck, addr::kGeneralHeapDeferFrees, addr::kGeneralHeapFlushFrees,
            addr::kGeneralHeapBase, addr::kGeneralHeapSize});
  LayWords(base, addr::kPhysicalHeapVtable,
           {addr::kPhysicalHeapDeletingDestruct, addr::kPhysicalHeapAlloc, addr::kPhysicalHeapFree,
            addr::kPhysicalHeapGetStats, addr::kPhysicalHeapUpdateStatistics, addr::kPhysicalHeapBlockSize, kEmpty,
            kEmpty, kEmpty, addr::kPhysicalHeapBase, addr::kPhysicalHeapSize});

  // Default tag words: aligned new, MemAlloc, the GL-style layer's new.
  rex::Store32(base, addr::kAlignedNewTagWord, addr::kAlignedNewTag);
  rex::Store32(base, addr::kMemAllocTagWord, addr::kMemAllocTag);
  rex::Store32(base, addr::kGlNewTagWord, addr::kGlNewTag);
  // Allocation hook cells: the first-use hooks.
  rex::Store32(base, addr::kAllocHookCell, addr::kAllocHookFirstUse);
  rex::Store32(base, addr::kFreeHookCell, addr::kFreeHookFirstUse);
}

}  // namespace

REX_IMAGE_DATA("heaps", LayHeapImageData)
