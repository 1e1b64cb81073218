// The general heap: one arena of physical memory holding blocks with 32-byte headers, linked into an
// address-ordered ring of all blocks and an address-ordered list of the free ones. Even heap indexes
// place first-fit from the low end with an optional alignment, odd ones from the high end. Frees
// coalesce at once, or are queued while the heap is in deferred mode and returned in one sorted
// batch. New blocks are filled with 0xCD, freed blocks with 0xDD, the fresh arena with 0xFF.
//
// Every operation runs under the heap pair's lock (heap table), so nothing here locks.
//
// Beside the guest lists the heap keeps a host-side index of its free blocks by address with their
// sizes (heap_index_internal.h): first-fit from either end and the free list's insertion point are
// searches of that index, never walks of the list, and the placement is the one the walks give.
#include <algorithm>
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

// (this, flags) -> this. The base class only sets its table and frees itself when asked.
void HeapBaseDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t self = Arg(ctx, 0), flags = Arg(ctx, 1);
  Store32(base, self, addr::kHeapBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, addr::kOperatorDelete, {self});
  ctx.r3 = self;
}

void GeneralHeapGetStats(PPCContext& ctx, uint8_t*) { ctx.r3 = Arg(ctx, 0) + general_heap::kStats; }
void GeneralHeapBase(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Arg(ctx, 0) + general_heap::kArenaBase); }
void GeneralHeapSize(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Arg(ctx, 0) + general_heap::kArenaSize); }

// Links the header into the free list before the first free block not below it (the sentinel when
// there is none); nothing changes when that block is the header itself.
void InsertFree(RangeIndex& index, uint8_t* base, uint32_t heap, uint32_t h) {
  const auto at = index.LowerBound(h);
  const uint32_t cursor = at ? at->key : Sentinel(heap);
  if (cursor != h) FreeListInsertBefore(index, base, cursor, h);
}

// (this, header).
void GeneralHeapInsertFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  InsertFree(memory_detail::GeneralHeapIndex(base, heap), base, heap, Arg(ctx, 1));
  CheckIndex(base, heap);
}

// (this, block) -> requested size; 0 for null; -1 when the block is not allocated.
void GeneralHeapBlockSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), block = Arg(ctx, 1);
  if (block == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t h = block - general_heap::kHeaderSize;
  ctx.r3 = InArena(base, heap, h) && IsAllocated(base, h) ? Field(base, h, general_heap::kRequestedSize) : 0xFFFFFFFFu;
}

void GeneralHeapDeferFrees(PPCContext& ctx, uint8_t* base) {
  rex::Store8(base, Arg(ctx, 0) + general_heap::kDeferredMode, 1);
}

// The header (free, on both lists) absorbs a free next block, then a free previous block absorbs the
// header. Returns the surviving block.
uint32_t Coalesce(RangeIndex& index, uint8_t* base, uint32_t heap, uint32_t h) {
  const uint32_t sentinel = Sentinel(heap);
  const uint32_t next = Next(base, h);
  if (next != sentinel && !IsAllocated(base, next)) {
    RemoveAbsorbed(&index, base, next);
    IndexSize(index, base, h);
  }
  const uint32_t prev = Prev(base, h);
  if (prev != sentinel && !IsAllocated(base, prev)) {
    RemoveAbsorbed(&index, base, h);
    IndexSize(index, base, prev);
    return prev;
  }
  return h;
}

// (this, free header) -> the surviving block.
void GeneralHeapCoalesce(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  ctx.r3 = Coalesce(memory_detail::GeneralHeapIndex(base, heap), base, heap, Arg(ctx, 1));
  CheckIndex(base, heap);
}

// (this, descriptor + 4): builds the heap over a fresh arena.
void GeneralHeapConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), desc = Arg(ctx, 1);
  const uint32_t requested = Load32(base, desc), word = Load32(base, desc + 4), name = Load32(base, desc + 8);

  rex::FillGuest(base, heap, 0, general_heap::kControlBlockSize);
  SetField(base, heap, general_heap::kVtable, addr::kGeneralHeapVtable);
  SetField(base, heap, general_heap::kDefaultAlignment, word);
  SetField(base, heap, general_heap::kName, name);
  const std::string name_text = memory_detail::HeapNameText(base, name);

  const uint32_t a = EffectiveAlignment(base, heap);
  const uint64_t rounded = (uint64_t(requested) + a - 1) / a * a;
  if (rounded < 3ull * a || rounded > 0xFFFFFFFFull) {
    memory_detail::FailHeapStartup(
        fmt::format("heap '{}': an arena of {} bytes cannot hold blocks aligned to {}", name_text, requested, a));
  }
  const uint32_t size = uint32_t(rounded);

  uint32_t type = 0;
  for (int i = 0; i < 3; ++i) {
    if (name && rex::LoadString(base, addr::kArenaTypeNames[i], 256) == name_text) {
      type = kArenaTypes[i];
      break;
    }
  }
  const uint32_t arena = rex::CallGuest(ctx, base, addr::kPhysicalAlloc, {size, type});
  if (arena == 0) memory_detail::FailHeapStartup(fmt::format("heap '{}': no arena of {} bytes", name_text, size));
  rex::FillGuest(base, arena, general_heap::kArenaFill, size);

  SetField(base, heap, general_heap::kArenaBase, arena);
  SetField(base, heap, general_heap::kArenaSize, size);
  const uint32_t sentinel = Sentinel(heap);
  SetField(base, heap, general_heap::kSentinelAddress, sentinel);
  for (uint32_t link : {general_heap::kNext, general_heap::kPrev, general_heap::kNextFree, general_heap::kPrevFree}) Store32(base, sentinel + link, sentinel);

  const uint32_t first = arena + a - 32, middle = arena + 2 * a - 32, last = arena + size - 32;
  for (uint32_t boundary : {first, last}) {
    ClearHeader(base, boundary);
    Store32(base, boundary + general_heap::kFlags,
            general_heap::kFlagAllocated | general_heap::kFlagBoundary | general_heap::kFlagMarker | (word & 0xFFFF));
    SetField(base, boundary, general_heap::kTag, addr::kBoundaryBlockTag);
  }
  MakeFreeHeader(base, middle);
  RingInsertAfter(base, sentinel, first);
  RingInsertAfter(base, first, middle);
  RingInsertAfter(base, middle, last);
  FreeListInsertBefore(memory_detail::CurrentHeapIndexes().Reset(heap).free, base, sentinel, middle);
  CheckIndex(base, heap);
}

// (this, flags) -> this. Returns the arena to the platform.
void GeneralHeapDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), flags = Arg(ctx, 1);
  SetField(base, heap, general_heap::kVtable, addr::kGeneralHeapVtable);
  rex::CallGuest(ctx, base, addr::kPhysicalFree, {Field(base, heap, general_heap::kArenaBase)});
  SetField(base, heap, general_heap::kArenaBase, 0);
  SetField(base, heap, general_heap::kVtable, addr::kHeapBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, addr::kOperatorDelete, {heap});
  ctx.r3 = heap;
}

// Recomputes the statistics record from a walk of the ring.
void GeneralHeapUpdateStatistics(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  const uint32_t stats = heap + general_heap::kStats;
  rex::FillGuest(base, stats + 24, 0, 40);
  const uint32_t sentinel = Sentinel(heap);
  uint32_t allocated = 0, free_count = 0, free_total = 0, largest = 0;
  uint32_t h = Next(base, sentinel);
  for (uint32_t steps = WalkLimit(base, heap); h != sentinel && h != 0 && steps; --steps) {
    const uint32_t next = Next(base, h);
    if (IsAllocated(base, h)) {
      ++allocated;
    } else {
      const uint32_t size = next - h;
      ++free_count;
      free_total += size;
      largest = std::max(largest, size);
    }
    h = next;
  }
  const uint32_t arena_size = Field(base, heap, general_heap::kArenaSize);
  SetField(base, stats, general_heap::kStatName, Field(base, heap, general_heap::kName));
  SetField(base, stats, general_heap::kStatArenaSize, arena_size);
  SetField(base, stats, general_heap::kStatArenaSize2, arena_size);
  SetField(base, stats, general_heap::kStatAllocatedCount, allocated);
  SetField(base, stats, general_heap::kStatLargestFree, largest);
  SetField(base, stats, general_heap::kStatFreeCount, free_count);
  SetField(base, stats, general_heap::kStatFreeTotal, free_total);
}

// Integrity walk: follows the ring back to the sentinel (bounded); changes nothing.
void GeneralHeapCheck(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  const uint32_t sentinel = Sentinel(heap);
  uint32_t h = Next(base, sentinel);
  for (uint32_t steps = WalkLimit(base, heap); h != sentinel && h != 0 && steps; --steps) h = Next(base, h);
}

// Returns every queued block in one pass: sorted by address, each linked into the free list and
// coalesced. A pointer queued twice, or no longer an allocated block, is skipped.
void ReleaseDeferred(uint8_t* base, uint32_t heap) {
  const uint32_t count = std::min(Field(base, heap, general_heap::kQueueCount), general_heap::kQueueCapacity);
  if (count == 0) return;
  std::vector<uint32_t> blocks(count);
  for (uint32_t i = 0; i < count; ++i) blocks[i] = Load32(base, heap + general_heap::kQueue + 4 * i);
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());

  // The blocks come in ascending order, so each one's place in the free list is the first free block
  // not below it; the index finds it where the list would be walked forward.
  RangeIndex& index = memory_detail::GeneralHeapIndex(base, heap);
  for (uint32_t block : blocks) {
    const uint32_t h = block - general_heap::kHeaderSize;
    if (!IsFreeableBlock(base, heap, h)) continue;
    SetField(base, h, general_heap::kFlags, 0);
    SetField(base, h, general_heap::kTag, addr::kFreeBlockTag);
    const auto at = index.LowerBound(h);
    FreeListInsertBefore(index, base, at ? at->key : Sentinel(heap), h);
    Coalesce(index, base, heap, h);
  }
}

void GeneralHeapReleaseDeferred(PPCContext& ctx, uint8_t* base) {
  ReleaseDeferred(base, Arg(ctx, 0));
  CheckIndex(base, Arg(ctx, 0));
}

void GeneralHeapFlushFrees(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  rex::Store8(base, heap + general_heap::kDeferredMode, 0);
  ReleaseDeferred(base, heap);
  SetField(base, heap, general_heap::kQueueCount, 0);
  CheckIndex(base, heap);
}

// Queues a block for the next release; a full queue is released first. Only allocated blocks are
// queued.
void QueueFree(uint8_t* base, uint32_t heap, uint32_t block) {
  uint32_t count = Field(base, heap, general_heap::kQueueCount);
  if (count >= general_heap::kQueueCapacity) {
    ReleaseDeferred(base, heap);
    count = 0;
    SetField(base, heap, general_heap::kQueueCount, 0);
  }
  if (!IsFreeableBlock(base, heap, block - general_heap::kHeaderSize)) return;
  Store32(base, heap + general_heap::kQueue + 4 * count, block);
  SetField(base, heap, general_heap::kQueueCount, count + 1);
}

// (this, block).
void GeneralHeapQueueFree(PPCContext& ctx, uint8_t* base) {
  QueueFree(base, Arg(ctx, 0), Arg(ctx, 1));
  CheckIndex(base, Arg(ctx, 0));
}

// Slot 2: (this, block) -> 0.
void GeneralHeapFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), block = Arg(ctx, 1);
  ctx.r3 = 0;
  if (block == 0) return;
  if (Load8(base, heap + general_heap::kDeferredMode)) {
    QueueFree(base, heap, block);
    return;
  }
  const uint32_t h = block - general_heap::kHeaderSize;
  Neighbours around;
  if (!IsFreeableBlock(base, heap, h, around)) return;
  rex::FillGuest(base, block, general_heap::kFreedFill, around.next - h - general_heap::kHeaderSize);
  SetField(base, h, general_heap::kFlags, 0);
  SetField(base, h, general_heap::kTag, addr::kFreeBlockTag);
  FreeAndCoalesce(memory_detail::GeneralHeapIndex(base, heap), base, heap, h, around);
  CheckIndex(base, heap);
}

}  // namespace

namespace memory_detail {

namespace {

// The free list as the guest holds it: each block with its size, in list order.
std::vector<RangeIndex::Entry> WalkFreeList(const uint8_t* base, uint32_t heap) {
  std::vector<RangeIndex::Entry> blocks;
  const uint32_t sentinel = Sentinel(heap);
  uint32_t h = NextFree(base, sentinel);
  for (uint32_t steps = WalkLimit(base, heap); h != sentinel && h != 0 && steps; --steps) {
    blocks.push_back({h, Next(base, h) - h, 0});
    h = NextFree(base, h);
  }
  return blocks;
}

void RebuildFromFreeList(HeapIndex& index, const uint8_t* base, uint32_t heap) {
  for (const RangeIndex::Entry& e : WalkFreeList(base, heap)) index.free.Put(e.key, e.size, e.payload);
}

}  // namespace

RangeIndex& GeneralHeapIndex(const uint8_t* base, uint32_t heap) {
  return IndexOrRebuilt(heap, RebuildFromFreeList, base).free;
}

std::string GeneralHeapIndexMismatch(const uint8_t* base, uint32_t heap) {
  return IndexMismatch(heap, WalkFreeList(base, heap), "free block");
}

}  // namespace memory_detail

// Inside the module the heap's own steps (placement, free-list insertion, coalescing, the deferred
// queue) are called directly: they keep the free-block index in step with the lists, and no hook or
// test stands in for them. Their addresses still lead to the same bodies for any other caller. The
// platform's physical memory and OperatorDelete are reached by address.
REX_GUEST_FUNCTION(addr::kHeapBaseDeletingDestruct, HeapBaseDeletingDestruct)
REX_GUEST_FUNCTION(addr::kGeneralHeapGetStats, GeneralHeapGetStats)
REX_GUEST_FUNCTION(addr::kGeneralHeapBase, GeneralHeapBase)
REX_GUEST_FUNCTION(addr::kGeneralHeapSize, GeneralHeapSize)
REX_GUEST_FUNCTION(addr::kGeneralHeapInsertFree, GeneralHeapInsertFree)
REX_GUEST_FUNCTION(addr::kGeneralHeapBlockSize, GeneralHeapBlockSize)
REX_GUEST_FUNCTION(addr::kGeneralHeapDeferFrees, GeneralHeapDeferFrees)
REX_GUEST_FUNCTION(addr::kGeneralHeapCoalesce, GeneralHeapCoalesce)
REX_GUEST_FUNCTION(addr::kGeneralHeapConstruct, GeneralHeapConstruct)
REX_GUEST_FUNCTION(addr::kGeneralHeapDeletingDestruct, GeneralHeapDeletingDestruct)
REX_GUEST_FUNCTION(addr::kGeneralHeapUpdateStatistics, GeneralHeapUpdateStatistics)
REX_GUEST_FUNCTION(addr::kGeneralHeapCheck, GeneralHeapCheck)
REX_GUEST_FUNCTION(addr::kGeneralHeapReleaseDeferred, GeneralHeapReleaseDeferred)
REX_GUEST_FUNCTION(addr::kGeneralHeapFlushFrees, GeneralHeapFlushFrees)
REX_GUEST_FUNCTION(addr::kGeneralHeapQueueFree, GeneralHeapQueueFree)
REX_GUEST_FUNCTION(addr::kGeneralHeapFree, GeneralHeapFree)

}  // namespace game::top_level
