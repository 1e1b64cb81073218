// The general heap's allocation: first fit from the lowest free block with the alignment asked for,
// or from the highest, over the free list's index, and the allocation entry that picks between them
// (general_heap.cpp has the blocks and lists these work on).
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "game/top_level/heap_addresses.h"
#include "game/top_level/heap_layout.h"
#include "guest/containers.h"
#include "heap_index_internal.h"
#include "general_heap_internal.h"
#include "memory_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"


namespace game::top_level {

using namespace general_heap_detail;

namespace {

// Header of a block of `size` placed first-fit from the lowest free block, or 0. An alignment that is
// not a power of two asks for nothing beyond the heap's own alignment.
uint32_t AllocLow(RangeIndex& index, uint8_t* base, uint32_t heap, uint32_t size, uint32_t alignment) {
  if ((alignment & (alignment - 1)) != 0) alignment = 0;  // (not std::has_single_bit: a library call here)
  const uint64_t need = Need(EffectiveAlignment(base, heap), size);

  // The index offers the free blocks large enough in address order; an alignment may still turn
  // one down, and the search goes on above it.
  uint32_t from = 0;
  for (uint32_t steps = WalkLimit(base, heap); steps; --steps) {
    const auto fit = index.FirstFit(from, need);
    if (!fit) return 0;
    const uint32_t b = fit->key;
    const uint32_t n = Next(base, b);
    if (n <= b) return 0;  // a ring that does not ascend: refuse rather than walk into it
    const uint64_t avail = n - b;
    from = b + 1;
    if (need > avail) continue;

    uint32_t taken = b;
    if (need == avail) {
      // The data of b starts 32 bytes in; that address is what must be aligned.
      if (alignment && ((uint64_t(b) + general_heap::kHeaderSize) & (alignment - 1)) != 0) continue;
      FreeListUnlink(&index, base, b);
    } else {
      uint64_t u = b;
      if (alignment) {
        u = (uint64_t(b) + alignment - 1) & ~(uint64_t(alignment) - 1);
        if (u - b < 64) u += alignment;
        if (uint64_t(n) < u + need) continue;
      }
      if (u - b <= 32) {
        // b itself is allocated; the rest becomes a free block in b's place in the free list.
        const uint32_t rest = b + uint32_t(need);
        const uint32_t next_free = NextFree(base, b), prev_free = Field(base, b, general_heap::kPrevFree);
        PlaceHeader(base, Prev(base, n), n, rest, {next_free, prev_free, addr::kFreeBlockTag});
        SetField(base, prev_free, general_heap::kNextFree, rest);
        SetField(base, next_free, general_heap::kPrevFree, rest);
        StoreWords<2>(base, b, general_heap::kNextFree, {0, 0});
        index.Rekey(b, rest, n - rest);  // nothing lies between b and its rest
      } else {
        // b stays free, shortened; the block starts at u and the remainder after it is free.
        taken = uint32_t(u) - general_heap::kHeaderSize;
        const uint32_t rest = taken + uint32_t(need);
        const uint32_t next_free = NextFree(base, b), before = Field(base, next_free, general_heap::kPrevFree);
        PlaceHeader(base, Prev(base, n), n, taken, {});
        PlaceHeader(base, taken, n, rest, {next_free, before, addr::kFreeBlockTag});
        SetField(base, before, general_heap::kNextFree, rest);
        SetField(base, next_free, general_heap::kPrevFree, rest);
        index.Split(b, taken - b, 0, {rest, n - rest, 0});  // rest lies between b and the next free block
      }
    }
    return taken;
  }
  return 0;
}

// Header of a block of `size` placed first-fit from the highest free block and carved from its top,
// or 0.
uint32_t AllocHigh(RangeIndex& index, uint8_t* base, uint32_t heap, uint32_t size) {
  const uint64_t need = Need(EffectiveAlignment(base, heap), size);
  const auto fit = index.LastFit(0xFFFFFFFFu, need);
  if (!fit) return 0;
  const uint32_t b = fit->key;
  const uint32_t n = Next(base, b);
  if (n <= b || need > uint64_t(n - b)) return 0;
  if (need == n - b) {
    FreeListUnlink(&index, base, b);
    return b;
  }
  const uint32_t taken = n - uint32_t(need);
  PlaceHeader(base, Prev(base, n), n, taken, {});
  IndexSize(index, base, b);
  return taken;
}

// (this, size, alignment) -> header of the placed block, or 0.
void GeneralHeapAllocLow(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  ctx.r3 = AllocLow(memory_detail::GeneralHeapIndex(base, heap), base, heap, Arg(ctx, 1), Arg(ctx, 2));
  CheckIndex(base, heap);
}

// (this, size) -> header of the placed block, or 0.
void GeneralHeapAllocHigh(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  ctx.r3 = AllocHigh(memory_detail::GeneralHeapIndex(base, heap), base, heap, Arg(ctx, 1));
  CheckIndex(base, heap);
}

// Slot 1: (this, size, index, tag, alignment) -> block or 0.
void GeneralHeapAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), size = Arg(ctx, 1), index = Arg(ctx, 2), tag = Arg(ctx, 3),
                 alignment = Arg(ctx, 4);
  const uint32_t serial = Field(base, heap, general_heap::kSerial) + 1;
  SetField(base, heap, general_heap::kSerial, serial);

  const bool odd = (index & 1) != 0;
  RangeIndex& free_index = memory_detail::GeneralHeapIndex(base, heap);
  const uint32_t h = odd ? AllocHigh(free_index, base, heap, size) : AllocLow(free_index, base, heap, size, alignment);
  CheckIndex(base, heap);
  if (h == 0) {
    ctx.r3 = 0;
    return;
  }
  uint32_t flags = general_heap::kFlagAllocated | (odd ? general_heap::kFlagOddIndex : 0) |
                   (Load8(base, heap + general_heap::kMarker) ? general_heap::kFlagMarker : 0);
  flags |= (odd ? Field(base, heap, general_heap::kDefaultAlignment) : alignment) & 0xFFFF;
  static_assert(general_heap::kRequestedSize == general_heap::kFlags + 4 && general_heap::kTag == general_heap::kFlags + 8 &&
                general_heap::kBlockSerial == general_heap::kFlags + 12);
  StoreWords<4>(base, h, general_heap::kFlags, {flags, size, tag, serial});
  rex::FillGuest(base, h + general_heap::kHeaderSize, general_heap::kNewFill, size);
  ctx.r3 = h + general_heap::kHeaderSize;
}


}  // namespace

REX_GUEST_FUNCTION(addr::kGeneralHeapAllocLow, GeneralHeapAllocLow)
REX_GUEST_FUNCTION(addr::kGeneralHeapAllocHigh, GeneralHeapAllocHigh)
REX_GUEST_FUNCTION(addr::kGeneralHeapAlloc, GeneralHeapAlloc)

}  // namespace game::top_level
