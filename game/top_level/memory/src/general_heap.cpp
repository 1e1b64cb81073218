// The general heap: one arena of physical memory holding blocks with 32-byte headers, linked into an
// address-ordered ring of all blocks and an address-ordered list of the free ones. Even heap indexes
// place first-fit from the low end with an optional alignment, odd ones from the high end. Frees
// coalesce at once, or are queued while the heap is in deferred mode and returned in one sorted
// batch. New blocks are filled with 0xCD, freed blocks with 0xDD, the fresh arena with 0xFF.
//
// Every operation runs under the heap pair's lock (heap table), so nothing here locks.
#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "game/top_level/addresses.h"
#include "game/top_level/heap_layout.h"
#include "guest/containers.h"
#include "memory_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::top_level {
namespace {

namespace gh = general_heap;
using memory_detail::Arg;
using rex::Load32;
using rex::Load8;
using rex::Store32;

constexpr uint32_t kMinAlignment = 32;
constexpr uint32_t kMaxAlignment = 1u << 31;
// Every block is on the ring of all blocks and, while free, on the free list.
constexpr guest::ListLinks kRing{gh::kNext, gh::kPrev};
constexpr guest::ListLinks kFreeList{gh::kNextFree, gh::kPrevFree};
// The arena memory types that the arena type names choose (write-combined, write-combined, uncached).
constexpr uint32_t kArenaTypes[3] = {3, 5, 7};

uint32_t Sentinel(uint32_t heap) { return heap + gh::kSentinel; }
uint32_t Next(const uint8_t* base, uint32_t h) { return Load32(base, h + gh::kNext); }
uint32_t Prev(const uint8_t* base, uint32_t h) { return Load32(base, h + gh::kPrev); }
uint32_t NextFree(const uint8_t* base, uint32_t h) { return Load32(base, h + gh::kNextFree); }
uint32_t PrevFree(const uint8_t* base, uint32_t h) { return Load32(base, h + gh::kPrevFree); }
uint32_t Flags(const uint8_t* base, uint32_t h) { return Load32(base, h + gh::kFlags); }
bool IsAllocated(const uint8_t* base, uint32_t h) { return (Flags(base, h) & gh::kFlagAllocated) != 0; }

// The alignment every block's data keeps: the default alignment word, at least 32, and a power of
// two so that headers stay on one lattice and a split never leaves less than a header.
uint32_t EffectiveAlignment(const uint8_t* base, uint32_t heap) {
  const uint32_t word = Load32(base, heap + gh::kDefaultAlignment);
  return word <= kMinAlignment ? kMinAlignment : (word > kMaxAlignment ? kMaxAlignment : std::bit_ceil(word));
}

// Bytes a block of `size` takes, header included.
uint64_t Need(uint32_t a, uint32_t size) { return uint64_t(a) + ((uint64_t(size) + a - 1) / a) * a; }

void ClearHeader(uint8_t* base, uint32_t h) { rex::FillGuest(base, h, 0, gh::kHeaderSize); }

void MakeFreeHeader(uint8_t* base, uint32_t h) {
  ClearHeader(base, h);
  Store32(base, h + gh::kTag, addr::kFreeBlockTag);
}

// Ring links: a new block h goes right after `after`.
void RingInsertAfter(uint8_t* base, uint32_t after, uint32_t h) {
  guest::ListLinkBefore(base, Next(base, after), h, kRing);
}

void RingUnlink(uint8_t* base, uint32_t h) { guest::ListUnlink(base, h, kRing); }

void FreeListInsertBefore(uint8_t* base, uint32_t position, uint32_t h) {
  guest::ListLinkBefore(base, position, h, kFreeList);
}

void FreeListUnlink(uint8_t* base, uint32_t h) {
  guest::ListUnlink(base, h, kFreeList);
  Store32(base, h + gh::kNextFree, 0);
  Store32(base, h + gh::kPrevFree, 0);
}

// Takes a block out of both lists; its link words become 0 (the neighbour that absorbs it grows).
void RemoveAbsorbed(uint8_t* base, uint32_t h) {
  RingUnlink(base, h);
  FreeListUnlink(base, h);
  Store32(base, h + gh::kNext, 0);
  Store32(base, h + gh::kPrev, 0);
}

bool InArena(const uint8_t* base, uint32_t heap, uint32_t h) {
  const uint64_t arena = Load32(base, heap + gh::kArenaBase);
  const uint64_t size = Load32(base, heap + gh::kArenaSize);
  return h >= arena && uint64_t(h) + gh::kHeaderSize <= arena + size && ((h - arena) & 31) == 0;
}

// True when `h` is the header of an allocated block that a caller may free: inside the arena, not a
// boundary block, and linked into the ring between two blocks of the arena that point back at it.
// Anything else (the end address of the heap, a pointer into a block, a stray pointer, a block that
// is already free) is refused.
bool IsFreeableBlock(const uint8_t* base, uint32_t heap, uint32_t h) {
  if (!InArena(base, heap, h)) return false;
  const uint32_t flags = Flags(base, h);
  if (!(flags & gh::kFlagAllocated) || (flags & gh::kFlagBoundary)) return false;
  const uint32_t next = Next(base, h), prev = Prev(base, h);
  if (!(prev < h && h < next) || !InArena(base, heap, prev) || !InArena(base, heap, next)) return false;
  return Next(base, prev) == h && Prev(base, next) == h;
}

// Longest ring walk that can be sound: one step per 32 bytes of arena, plus the sentinel.
uint32_t WalkLimit(const uint8_t* base, uint32_t heap) {
  return Load32(base, heap + gh::kArenaSize) / 32 + 4;
}

// (this, flags) -> this. The base class only sets its table and frees itself when asked.
void HeapBaseDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t self = Arg(ctx, 0), flags = Arg(ctx, 1);
  Store32(base, self, addr::kHeapBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, addr::kOperatorDelete, {self});
  ctx.r3 = self;
}

void GeneralHeapGetStats(PPCContext& ctx, uint8_t*) { ctx.r3 = Arg(ctx, 0) + gh::kStats; }
void GeneralHeapBase(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Arg(ctx, 0) + gh::kArenaBase); }
void GeneralHeapSize(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Arg(ctx, 0) + gh::kArenaSize); }

// (this, header): links the header into the free list before the first free block not below it.
void GeneralHeapInsertFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), h = Arg(ctx, 1);
  const uint32_t sentinel = Sentinel(heap);
  uint32_t cursor = NextFree(base, sentinel);
  for (uint32_t steps = WalkLimit(base, heap); cursor != sentinel && cursor < h && steps; --steps) {
    cursor = NextFree(base, cursor);
  }
  if (cursor != h) FreeListInsertBefore(base, cursor, h);
}

// (this, block) -> requested size; 0 for null; -1 when the block is not allocated.
void GeneralHeapBlockSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), block = Arg(ctx, 1);
  if (block == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t h = block - gh::kHeaderSize;
  ctx.r3 = InArena(base, heap, h) && IsAllocated(base, h) ? Load32(base, h + gh::kRequestedSize) : 0xFFFFFFFFu;
}

void GeneralHeapDeferFrees(PPCContext& ctx, uint8_t* base) {
  rex::Store8(base, Arg(ctx, 0) + gh::kDeferredMode, 1);
}

// (this, free header) -> the surviving block: the header absorbs a free next block, then a free
// previous block absorbs the header.
void GeneralHeapCoalesce(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), h = Arg(ctx, 1);
  const uint32_t sentinel = Sentinel(heap);
  const uint32_t next = Next(base, h);
  if (next != sentinel && !IsAllocated(base, next)) RemoveAbsorbed(base, next);
  uint32_t survivor = h;
  const uint32_t prev = Prev(base, h);
  if (prev != sentinel && !IsAllocated(base, prev)) {
    RemoveAbsorbed(base, h);
    survivor = prev;
  }
  ctx.r3 = survivor;
}

// (this, descriptor + 4): builds the heap over a fresh arena.
void GeneralHeapConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), desc = Arg(ctx, 1);
  const uint32_t requested = Load32(base, desc), word = Load32(base, desc + 4), name = Load32(base, desc + 8);

  rex::FillGuest(base, heap, 0, gh::kControlBlockSize);
  Store32(base, heap + gh::kVtable, addr::kGeneralHeapVtable);
  Store32(base, heap + gh::kDefaultAlignment, word);
  Store32(base, heap + gh::kName, name);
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
  rex::FillGuest(base, arena, gh::kArenaFill, size);

  Store32(base, heap + gh::kArenaBase, arena);
  Store32(base, heap + gh::kArenaSize, size);
  const uint32_t sentinel = Sentinel(heap);
  Store32(base, heap + gh::kSentinelAddress, sentinel);
  for (uint32_t link : {gh::kNext, gh::kPrev, gh::kNextFree, gh::kPrevFree}) Store32(base, sentinel + link, sentinel);

  const uint32_t first = arena + a - 32, middle = arena + 2 * a - 32, last = arena + size - 32;
  for (uint32_t boundary : {first, last}) {
    ClearHeader(base, boundary);
    Store32(base, boundary + gh::kFlags,
            gh::kFlagAllocated | gh::kFlagBoundary | gh::kFlagMarker | (word & 0xFFFF));
    Store32(base, boundary + gh::kTag, addr::kBoundaryBlockTag);
  }
  MakeFreeHeader(base, middle);
  RingInsertAfter(base, sentinel, first);
  RingInsertAfter(base, first, middle);
  RingInsertAfter(base, middle, last);
  FreeListInsertBefore(base, sentinel, middle);
}

// (this, flags) -> this. Returns the arena to the platform.
void GeneralHeapDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), flags = Arg(ctx, 1);
  Store32(base, heap + gh::kVtable, addr::kGeneralHeapVtable);
  rex::CallGuest(ctx, base, addr::kPhysicalFree, {Load32(base, heap + gh::kArenaBase)});
  Store32(base, heap + gh::kArenaBase, 0);
  Store32(base, heap + gh::kVtable, addr::kHeapBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, addr::kOperatorDelete, {heap});
  ctx.r3 = heap;
}

// (this, size, alignment) -> header of the placed block, or 0. First fit from the lowest free block.
void GeneralHeapAllocLow(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), size = Arg(ctx, 1);
  // An alignment that is not a power of two asks for nothing beyond the heap's own alignment.
  const uint32_t alignment = std::has_single_bit(Arg(ctx, 2)) ? Arg(ctx, 2) : 0;
  const uint32_t a = EffectiveAlignment(base, heap);
  const uint64_t need = Need(a, size);
  const uint32_t sentinel = Sentinel(heap);

  uint32_t cursor = NextFree(base, sentinel);
  for (uint32_t steps = WalkLimit(base, heap); cursor != sentinel && steps; --steps) {
    const uint32_t b = cursor;
    cursor = NextFree(base, b);
    const uint32_t n = Next(base, b);
    if (n <= b) break;  // a ring that does not ascend: refuse rather than walk into it
    const uint64_t avail = n - b;
    if (need > avail) continue;

    uint32_t taken = b;
    if (need == avail) {
      // The data of b starts 32 bytes in; that address is what must be aligned.
      if (alignment && (uint64_t(b) + gh::kHeaderSize) % alignment != 0) continue;
      FreeListUnlink(base, b);
    } else {
      uint64_t u = b;
      if (alignment) {
        u = (uint64_t(b) + alignment - 1) / alignment * alignment;
        if (u - b < 64) u += alignment;
        if (uint64_t(n) < u + need) continue;
      }
      if (u - b <= 32) {
        // b itself is allocated; the rest becomes a free block in b's place in the free list.
        const uint32_t rest = b + uint32_t(need);
        MakeFreeHeader(base, rest);
        RingInsertAfter(base, b, rest);
        FreeListInsertBefore(base, b, rest);
        FreeListUnlink(base, b);
      } else {
        // b stays free, shortened; the block starts at u and the remainder after it is free.
        taken = uint32_t(u) - gh::kHeaderSize;
        const uint32_t rest = taken + uint32_t(need);
        ClearHeader(base, taken);
        RingInsertAfter(base, b, taken);
        MakeFreeHeader(base, rest);
        RingInsertAfter(base, taken, rest);
        FreeListInsertBefore(base, NextFree(base, b), rest);
      }
    }
    ctx.r3 = taken;
    return;
  }
  ctx.r3 = 0;
}

// (this, size) -> header of the placed block, or 0. First fit from the highest free block; the block
// is carved from the top of it.
void GeneralHeapAllocHigh(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), size = Arg(ctx, 1);
  const uint64_t need = Need(EffectiveAlignment(base, heap), size);
  const uint32_t sentinel = Sentinel(heap);

  uint32_t cursor = PrevFree(base, sentinel);
  for (uint32_t steps = WalkLimit(base, heap); cursor != sentinel && steps; --steps) {
    const uint32_t b = cursor;
    cursor = PrevFree(base, b);
    const uint32_t n = Next(base, b);
    if (n <= b) break;
    const uint64_t avail = n - b;
    if (need > avail) continue;
    if (need == avail) {
      FreeListUnlink(base, b);
      ctx.r3 = b;
      return;
    }
    const uint32_t taken = n - uint32_t(need);
    ClearHeader(base, taken);
    RingInsertAfter(base, b, taken);
    ctx.r3 = taken;
    return;
  }
  ctx.r3 = 0;
}

// Slot 1: (this, size, index, tag, alignment) -> block or 0.
void GeneralHeapAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), size = Arg(ctx, 1), index = Arg(ctx, 2), tag = Arg(ctx, 3),
                 alignment = Arg(ctx, 4);
  const uint32_t serial = Load32(base, heap + gh::kSerial) + 1;
  Store32(base, heap + gh::kSerial, serial);

  const bool odd = (index & 1) != 0;
  const uint32_t h = odd ? rex::CallGuest(ctx, base, addr::kGeneralHeapAllocHigh, {heap, size})
                         : rex::CallGuest(ctx, base, addr::kGeneralHeapAllocLow, {heap, size, alignment});
  if (h == 0) {
    ctx.r3 = 0;
    return;
  }
  uint32_t flags = gh::kFlagAllocated | (odd ? gh::kFlagOddIndex : 0) |
                   (Load8(base, heap + gh::kMarker) ? gh::kFlagMarker : 0);
  flags |= (odd ? Load32(base, heap + gh::kDefaultAlignment) : alignment) & 0xFFFF;
  Store32(base, h + gh::kFlags, flags);
  Store32(base, h + gh::kRequestedSize, size);
  Store32(base, h + gh::kTag, tag);
  Store32(base, h + gh::kBlockSerial, serial);
  rex::FillGuest(base, h + gh::kHeaderSize, gh::kNewFill, size);
  ctx.r3 = h + gh::kHeaderSize;
}

// Recomputes the statistics record from a walk of the ring.
void GeneralHeapUpdateStatistics(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  const uint32_t stats = heap + gh::kStats;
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
  const uint32_t arena_size = Load32(base, heap + gh::kArenaSize);
  Store32(base, stats + gh::kStatName, Load32(base, heap + gh::kName));
  Store32(base, stats + gh::kStatArenaSize, arena_size);
  Store32(base, stats + gh::kStatArenaSize2, arena_size);
  Store32(base, stats + gh::kStatAllocatedCount, allocated);
  Store32(base, stats + gh::kStatLargestFree, largest);
  Store32(base, stats + gh::kStatFreeCount, free_count);
  Store32(base, stats + gh::kStatFreeTotal, free_total);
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
void GeneralHeapReleaseDeferred(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  const uint32_t count = std::min(Load32(base, heap + gh::kQueueCount), gh::kQueueCapacity);
  if (count == 0) return;
  std::vector<uint32_t> blocks(count);
  for (uint32_t i = 0; i < count; ++i) blocks[i] = Load32(base, heap + gh::kQueue + 4 * i);
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());

  const uint32_t sentinel = Sentinel(heap);
  uint32_t cursor = NextFree(base, sentinel);
  for (uint32_t block : blocks) {
    const uint32_t h = block - gh::kHeaderSize;
    if (!IsFreeableBlock(base, heap, h)) continue;
    Store32(base, h + gh::kFlags, 0);
    Store32(base, h + gh::kTag, addr::kFreeBlockTag);
    while (cursor != sentinel && cursor < h) cursor = NextFree(base, cursor);
    FreeListInsertBefore(base, cursor, h);
    cursor = rex::CallGuest(ctx, base, addr::kGeneralHeapCoalesce, {heap, h});
  }
}

void GeneralHeapFlushFrees(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  rex::Store8(base, heap + gh::kDeferredMode, 0);
  rex::CallGuest(ctx, base, addr::kGeneralHeapReleaseDeferred, {heap});
  Store32(base, heap + gh::kQueueCount, 0);
}

// (this, block): queues a block for the next release; a full queue is released first. Only
// allocated blocks are queued.
void GeneralHeapQueueFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), block = Arg(ctx, 1);
  uint32_t count = Load32(base, heap + gh::kQueueCount);
  if (count >= gh::kQueueCapacity) {
    rex::CallGuest(ctx, base, addr::kGeneralHeapReleaseDeferred, {heap});
    count = 0;
    Store32(base, heap + gh::kQueueCount, 0);
  }
  if (!IsFreeableBlock(base, heap, block - gh::kHeaderSize)) return;
  Store32(base, heap + gh::kQueue + 4 * count, block);
  Store32(base, heap + gh::kQueueCount, count + 1);
}

// Slot 2: (this, block) -> 0.
void GeneralHeapFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), block = Arg(ctx, 1);
  ctx.r3 = 0;
  if (block == 0) return;
  if (Load8(base, heap + gh::kDeferredMode)) {
    rex::CallGuest(ctx, base, addr::kGeneralHeapQueueFree, {heap, block});
    ctx.r3 = 0;
    return;
  }
  const uint32_t h = block - gh::kHeaderSize;
  if (!IsFreeableBlock(base, heap, h)) return;
  rex::FillGuest(base, block, gh::kFreedFill, Next(base, h) - h - gh::kHeaderSize);
  Store32(base, h + gh::kFlags, 0);
  Store32(base, h + gh::kTag, addr::kFreeBlockTag);
  rex::CallGuest(ctx, base, addr::kGeneralHeapInsertFree, {heap, h});
  rex::CallGuest(ctx, base, addr::kGeneralHeapCoalesce, {heap, h});
  ctx.r3 = 0;
}

}  // namespace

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
REX_GUEST_FUNCTION(addr::kGeneralHeapAllocLow, GeneralHeapAllocLow)
REX_GUEST_FUNCTION(addr::kGeneralHeapAllocHigh, GeneralHeapAllocHigh)
REX_GUEST_FUNCTION(addr::kGeneralHeapAlloc, GeneralHeapAlloc)
REX_GUEST_FUNCTION(addr::kGeneralHeapUpdateStatistics, GeneralHeapUpdateStatistics)
REX_GUEST_FUNCTION(addr::kGeneralHeapCheck, GeneralHeapCheck)
REX_GUEST_FUNCTION(addr::kGeneralHeapReleaseDeferred, GeneralHeapReleaseDeferred)
REX_GUEST_FUNCTION(addr::kGeneralHeapFlushFrees, GeneralHeapFlushFrees)
REX_GUEST_FUNCTION(addr::kGeneralHeapQueueFree, GeneralHeapQueueFree)
REX_GUEST_FUNCTION(addr::kGeneralHeapFree, GeneralHeapFree)

}  // namespace game::top_level
