// Image data of the game's memory: the heap descriptors and the texts they name, the heap classes'
// virtual tables, the tag texts, the default tag words and the allocation hook cells.
#include <cstdint>
#include <initializer_list>
#include <utility>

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
  // Texts. The names at 0x82072250, 0x82072238 and 0x82072228 choose a general heap's arena memory
  // (write-combined, write-combined, uncached); heap 4 is named by the first of them.
  const std::pair<uint32_t, const char*> texts[] = {
      {0x82072228u, "DeviceHeap"},   {0x82072238u, "StagingHeap"},  {0x82072250u, "StreamHeap"},
      {0x820722B0u, "HeapPrime"},    {0x820722C0u, "PlatformHeap"}, {0x820722D0u, "GraphicsHeap"},
      {0x820722E0u, "GameHeap"},     {0x820722F0u, "AlignedNew"},   {0x82072300u, "MemAlloc"},
      {0x82072310u, "GlNew"},        {0x82075714u, "free"},         {0x8207574Cu, "boundary"},
      {0x8207578Cu, "rest"},         {0x82075794u, "gap"},
  };
  for (const auto& [address, text] : texts) rex::StoreString(base, address, text);

  // Heap descriptors {index, arena size, default alignment, name}: heap 6 holds the game's bulk data
  // (the emulated machine's 37 MB among it), heap 2 the GL-style layer's buffers.
  LayWords(base, 0x82072270u, {0, 16u << 20, 32, 0x820722C0u,   //
                               2, 48u << 20, 32, 0x820722D0u,   //
                               4, 8u << 20, 32, 0x82072250u,    //
                               6, 128u << 20, 32, 0x820722E0u});

  // Virtual tables. Slots: 0 deleting destructor, 1 allocate, 2 free, 3 statistics address,
  // 4 update statistics, 5 block size, 6 integrity walk, 7/8 begin/end deferred frees, 9 arena base,
  // 10 arena size. The physical heap has no walk and no deferred frees: the shared empty function.
  constexpr uint32_t kEmpty = 0x82126280u;
  LayWords(base, 0x820756E8u, {0x821BF148u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  LayWords(base, 0x82075720u, {0x821BF660u, 0x821BFA50u, 0x821C1258u, 0x821BF190u, 0x821BFB20u, 0x821BF1F8u,
                               0x821BFBF8u, 0x821BF230u, 0x821C11B0u, 0x821BF198u, 0x821BF1A0u});
  LayWords(base, 0x8207575Cu, {0x821C0FC0u, 0x821C0E58u, 0x821C0F98u, 0x821C0798u, 0x821C0C30u, 0x821C0E80u,
                               kEmpty, kEmpty, kEmpty, 0x821C07A8u, 0x821C07B0u});

  // Default tag words: aligned new, MemAlloc, the GL-style layer's new.
  LayWords(base, 0x825029CCu, {0x820722F0u, 0x82072300u, 0x82072310u});
  // Allocation hook cells: the first-use hooks.
  LayWords(base, 0x82502D10u, {0x821AA568u, 0x821AA5B8u});
}

}  // namespace

REX_IMAGE_DATA("heaps", LayHeapImageData)
