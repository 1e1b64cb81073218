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
      {game::tl::kArenaTypeNames[2], "DeviceHeap"},   {game::tl::kArenaTypeNames[1], "StagingHeap"},
      {game::tl::kArenaTypeNames[0], "StreamHeap"},   {game::tl::kPrimeTag, "HeapPrime"},
      {game::tl::kHeapNamePlatform, "PlatformHeap"},  {game::tl::kHeapNameGraphics, "GraphicsHeap"},
      {game::tl::kHeapNameGame, "GameHeap"},          {game::tl::kAlignedNewTag, "AlignedNew"},
      {game::tl::kMemAllocTag, "MemAlloc"},           {game::tl::kGlNewTag, "GlNew"},
      {game::tl::kFreeBlockTag, "free"},              {game::tl::kBoundaryBlockTag, "boundary"},
      {game::tl::kRemainderRangeTag, "rest"},         {game::tl::kGapRangeTag, "gap"},
  };
  for (const auto& [address, text] : texts) rex::StoreString(base, address, text);

  // Heap descriptors {index, arena size, default alignment, name}: heap 6 holds the game's bulk data
  // (the emulated machine's 37 MB among it), heap 2 the GL-style layer's buffers.
  LayWords(base, game::tl::kHeapDescriptors, {0, 16u << 20, 32, game::tl::kHeapNamePlatform,         //
                                          2, 48u << 20, 32, game::tl::kHeapNameGraphics,         //
                                          4, 8u << 20, 32, game::tl::kArenaTypeNames[0],          //
                                          6, 128u << 20, 32, game::tl::kHeapNameGame});

  // Virtual tables. Slots: 0 deleting destructor, 1 allocate, 2 free, 3 statistics address,
  // 4 update statistics, 5 block size, 6 integrity walk, 7/8 begin/end deferred frees, 9 arena base,
  // 10 arena size. The physical heap has no walk and no deferred frees: the shared empty routine.
  constexpr uint32_t kEmpty = game::assets::addr::kEmptyDebugMessage;
  LayWords(base, game::tl::kHeapBaseVtable, {game::tl::kHeapBaseDeletingDestruct, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  LayWords(base, game::tl::kGeneralHeapVtable,
           {game::tl::kGeneralHeapDeletingDestruct, game::tl::kGeneralHeapAlloc, game::tl::kGeneralHeapFree,
            game::tl::kGeneralHeapGetStats, game::tl::kGeneralHeapUpdateStatistics, game::tl::kGeneralHeapBlockSize,
            game::tl::kGeneralHeapCheck, game::tl::kGeneralHeapDeferFrees, game::tl::kGeneralHeapFlushFrees,
            game::tl::kGeneralHeapBase, game::tl::kGeneralHeapSize});
  LayWords(base, game::tl::kPhysicalHeapVtable,
           {game::tl::kPhysicalHeapDeletingDestruct, game::tl::kPhysicalHeapAlloc, game::tl::kPhysicalHeapFree,
            game::tl::kPhysicalHeapGetStats, game::tl::kPhysicalHeapUpdateStatistics, game::tl::kPhysicalHeapBlockSize, kEmpty,
            kEmpty, kEmpty, game::tl::kPhysicalHeapBase, game::tl::kPhysicalHeapSize});

  // Default tag words: aligned new, MemAlloc, the GL-style layer's new.
  rex::Store32(base, game::tl::kAlignedNewTagWord, game::tl::kAlignedNewTag);
  rex::Store32(base, game::tl::kMemAllocTagWord, game::tl::kMemAllocTag);
  rex::Store32(base, game::tl::kGlNewTagWord, game::tl::kGlNewTag);
  // Allocation hook cells: the first-use hooks.
  rex::Store32(base, game::tl::kAllocHookCell, game::tl::kAllocHookFirstUse);
  rex::Store32(base, game::tl::kFreeHookCell, game::tl::kFreeHookFirstUse);
}

}  // namespace

REX_IMAGE_DATA("heaps", LayHeapImageData)
