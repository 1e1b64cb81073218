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

#include "game/top_level/addresses.h"
#include "game/top_level/heap_layout.h"
#include "guest/containers.h"
#include "heap_index_internal.h"
#include "memory_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::top_level {
namespace {

namespace gh = general_heap;
using memory_detail::Arg;
using memory_detail::Field;
using memory_detail::Fields;
using memory_detail::LinkBefore;
using memory_detail::RangeIndex;
using memory_detail::SetField;
using memory_detail::Unlink;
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

uint32_t Next(const uint8_t* base, uint32_t h) { return Field(base, h, gh::kNext); }
uint32_t Prev(const uint8_t* base, uint32_t h) { return Field(base, h, gh::kPrev); }
uint32_t NextFree(const uint8_t* base, uint32_t h) { return Field(base, h, gh::kNextFree); }
uint32_t Flags(const uint8_t* base, uint32_t h) { return Field(base, h, gh::kFlags); }
bool IsAllocated(const uint8_t* base, uint32_t h) { return (Flags(base, h) & gh::kFlagAllocated) != 0; }

// Consecutive big-endian words of a header from `offset` on, written in one store (the bytes of one
// 32-bit store each).
template <size_t N>
void StoreWords(uint8_t* base, uint32_t h, uint32_t offset, const std::array<uint32_t, N>& words) {
  std::array<uint32_t, N> swapped;
  for (size_t i = 0; i < N; ++i) swapped[i] = rex::ByteSwap32(words[i]);
  std::memcpy(Fields(base, h) + offset, swapped.data(), sizeof(swapped));
}

// The alignment every block's data keeps: the default alignment word, at least 32, and a power of
// two so that headers stay on one lattice and a split never leaves less than a header.
uint32_t EffectiveAlignment(const uint8_t* base, uint32_t heap) {
  const uint32_t word = Field(base, heap, gh::kDefaultAlignment);
  return word <= kMinAlignment ? kMinAlignment : (word > kMaxAlignment ? kMaxAlignment : std::bit_ceil(word));
}

// Bytes a block of `size` takes, header included. `a` is the heap's alignment, a power of two, so the
// rounding is a mask rather than a division.
uint64_t Need(uint32_t a, uint32_t size) { return uint64_t(a) + ((uint64_t(size) + a - 1) & ~(uint64_t(a) - 1)); }

void ClearHeader(uint8_t* base, uint32_t h) { rex::FillGuest(base, h, 0, gh::kHeaderSize); }

void MakeFreeHeader(uint8_t* base, uint32_t h) {
  ClearHeader(base, h);
  SetField(base, h, gh::kTag, addr::kFreeBlockTag);
}

// Ring links: a new block h goes right after `after`.
void RingInsertAfter(uint8_t* base, uint32_t after, uint32_t h) {
  LinkBefore(base, Next(base, after), h, kRing);
}

// A new header h put into the ring before `next` (after the block `prev` that next points back at),
// written whole in one store: its links, and the flags, requested size, tag and serial word. The
// bytes are those of a cleared header filled in word by word.
struct NewHeader {
  uint32_t next_free = 0, prev_free = 0, tag = 0;
};
void PlaceHeader(uint8_t* base, uint32_t prev, uint32_t next, uint32_t h, const NewHeader& w) {
  static_assert(gh::kNext == 0 && gh::kPrev == 4 && gh::kNextFree == 8 && gh::kPrevFree == 12 &&
                gh::kTag == 24 && gh::kHeaderSize == 32);
  StoreWords<8>(base, h, gh::kNext, {next, prev, w.next_free, w.prev_free, 0, 0, w.tag, 0});
  SetField(base, prev, gh::kNext, h);
  SetField(base, next, gh::kPrev, h);
}

void RingUnlink(uint8_t* base, uint32_t h) { Unlink(base, h, kRing); }

// The index holds each free block's size, header included: the distance to the next block.
void IndexSize(RangeIndex& index, const uint8_t* base, uint32_t h) { index.Put(h, Next(base, h) - h); }

// Links h into the free list before `position` (the list's own link step, h's two words in one store).
void FreeListLinkBefore(uint8_t* base, uint32_t position, uint32_t h) {
  const uint32_t before = Field(base, position, gh::kPrevFree);
  StoreWords<2>(base, h, gh::kNextFree, {position, before});
  SetField(base, before, gh::kNextFree, h);
  SetField(base, position, gh::kPrevFree, h);
}

// Links a free block (already on the ring) into the free list and the index.
void FreeListInsertBefore(RangeIndex& index, uint8_t* base, uint32_t position, uint32_t h) {
  FreeListLinkBefore(base, position, h);
  IndexSize(index, base, h);
}

// Takes a block out of the free list (and out of the index, when given one: a caller that changes
// several blocks at once may index the outcome itself).
void FreeListUnlink(RangeIndex* index, uint8_t* base, uint32_t h) {
  Unlink(base, h, kFreeList);
  SetField(base, h, gh::kNextFree, 0);
  SetField(base, h, gh::kPrevFree, 0);
  if (index) index->Erase(h);
}

// Takes a block out of both lists; its four link words become 0 (the neighbour that absorbs it grows).
void RemoveAbsorbed(RangeIndex* index, uint8_t* base, uint32_t h) {
  RingUnlink(base, h);
  Unlink(base, h, kFreeList);
  StoreWords<4>(base, h, gh::kNext, {0, 0, 0, 0});
  if (index) index->Erase(h);
}

// The heap's arena, read once by an operation that checks several headers against it.
struct Arena {
  uint32_t start, size;
  bool Holds(uint32_t h) const {
    return h >= start && uint64_t(h) + gh::kHeaderSize <= uint64_t(start) + size && ((h - start) & 31) == 0;
  }
};
Arena ArenaOf(const uint8_t* base, uint32_t heap) {
  return {Field(base, heap, gh::kArenaBase), Field(base, heap, gh::kArenaSize)};
}

bool InArena(const uint8_t* base, uint32_t heap, uint32_t h) { return ArenaOf(base, heap).Holds(h); }

// A block's neighbours in the ring.
struct Neighbours {
  uint32_t prev, next;
};

// True when `h` is the header of an allocated block that a caller may free: inside the arena, not a
// boundary block, and linked into the ring between two blocks of the arena that point back at it.
// Anything else (the end address of the heap, a pointer into a block, a stray pointer, a block that
// is already free) is refused. The neighbours it checked are left in `around`.
bool IsFreeableBlock(const uint8_t* base, uint32_t heap, uint32_t h, Neighbours& around) {
  const Arena arena = ArenaOf(base, heap);
  if (!arena.Holds(h)) return false;
  const uint8_t* header = Fields(base, h);
  const uint32_t flags = rex::LoadBE32(header + gh::kFlags);
  if (!(flags & gh::kFlagAllocated) || (flags & gh::kFlagBoundary)) return false;
  const uint32_t next = rex::LoadBE32(header + gh::kNext), prev = rex::LoadBE32(header + gh::kPrev);
  if (!(prev < h && h < next) || !arena.Holds(prev) || !arena.Holds(next)) return false;
  around = {prev, next};
  return Next(base, prev) == h && Prev(base, next) == h;
}
bool IsFreeableBlock(const uint8_t* base, uint32_t heap, uint32_t h) {
  Neighbours around;
  return IsFreeableBlock(base, heap, h, around);
}

// Longest ring walk that can be sound: one step per 32 bytes of arena, plus the sentinel.
uint32_t WalkLimit(const uint8_t* base, uint32_t heap) {
  return Field(base, heap, gh::kArenaSize) / 32 + 4;
}

// The free of a header marked free, whose ring neighbours are `around`: inserted into the free list
// and coalesced, as InsertFree and Coalesce do one after the other. Free neighbours in the ring are
// its neighbours in the free list, so only a block between two allocated ones asks the index for its
// place; the index then learns the outcome in one or two steps.
void FreeAndCoalesce(RangeIndex& index, uint8_t* base, uint32_t heap, uint32_t h, Neighbours around) {
  const uint32_t sentinel = Sentinel(heap);
  const uint32_t prev = around.prev, next = around.next;
  const bool prev_free = prev != sentinel && !IsAllocated(base, prev);
  const bool next_free = next != sentinel && !IsAllocated(base, next);
  uint32_t position;
  if (next_free) {
    position = next;
  } else if (prev_free) {
    position = NextFree(base, prev);
  } else {
    const auto at = index.LowerBound(h);
    position = at ? at->key : sentinel;
  }
  FreeListLinkBefore(base, position, h);
  if (next_free) RemoveAbsorbed(nullptr, base, next);
  if (prev_free) {
    RemoveAbsorbed(nullptr, base, h);
    if (next_free) {
      index.Absorb(prev, 2, Next(base, prev) - prev);  // prev and next are neighbours in the index
    } else {
      IndexSize(index, base, prev);
    }
  } else if (next_free) {
    index.Rekey(next, h, Next(base, h) - h);  // h takes next's place: nothing lies between them
  } else {
    IndexSize(index, base, h);
  }
}

// Debug builds compare the index with a walk of the free list after every operation that changes it.
void CheckIndex([[maybe_unused]] const uint8_t* base, [[maybe_unused]] uint32_t heap) {
#ifndef NDEBUG
  const std::string mismatch = memory_detail::GeneralHeapIndexMismatch(base, heap);
  if (!mismatch.empty()) rex::LogError("core", "general heap {:08X}: {}", heap, mismatch);
  assert(mismatch.empty());
#endif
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
  const uint32_t h = block - gh::kHeaderSize;
  ctx.r3 = InArena(base, heap, h) && IsAllocated(base, h) ? Field(base, h, gh::kRequestedSize) : 0xFFFFFFFFu;
}

void GeneralHeapDeferFrees(PPCContext& ctx, uint8_t* base) {
  rex::Store8(base, Arg(ctx, 0) + gh::kDeferredMode, 1);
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

  rex::FillGuest(base, heap, 0, gh::kControlBlockSize);
  SetField(base, heap, gh::kVtable, addr::kGeneralHeapVtable);
  SetField(base, heap, gh::kDefaultAlignment, word);
  SetField(base, heap, gh::kName, name);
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

  SetField(base, heap, gh::kArenaBase, arena);
  SetField(base, heap, gh::kArenaSize, size);
  const uint32_t sentinel = Sentinel(heap);
  SetField(base, heap, gh::kSentinelAddress, sentinel);
  for (uint32_t link : {gh::kNext, gh::kPrev, gh::kNextFree, gh::kPrevFree}) Store32(base, sentinel + link, sentinel);

  const uint32_t first = arena + a - 32, middle = arena + 2 * a - 32, last = arena + size - 32;
  for (uint32_t boundary : {first, last}) {
    ClearHeader(base, boundary);
    Store32(base, boundary + gh::kFlags,
            gh::kFlagAllocated | gh::kFlagBoundary | gh::kFlagMarker | (word & 0xFFFF));
    SetField(base, boundary, gh::kTag, addr::kBoundaryBlockTag);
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
  SetField(base, heap, gh::kVtable, addr::kGeneralHeapVtable);
  rex::CallGuest(ctx, base, addr::kPhysicalFree, {Field(base, heap, gh::kArenaBase)});
  SetField(base, heap, gh::kArenaBase, 0);
  SetField(base, heap, gh::kVtable, addr::kHeapBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, addr::kOperatorDelete, {heap});
  ctx.r3 = heap;
}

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
      if (alignment && ((uint64_t(b) + gh::kHeaderSize) & (alignment - 1)) != 0) continue;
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
        const uint32_t next_free = NextFree(base, b), prev_free = Field(base, b, gh::kPrevFree);
        PlaceHeader(base, Prev(base, n), n, rest, {next_free, prev_free, addr::kFreeBlockTag});
        SetField(base, prev_free, gh::kNextFree, rest);
        SetField(base, next_free, gh::kPrevFree, rest);
        StoreWords<2>(base, b, gh::kNextFree, {0, 0});
        index.Rekey(b, rest, n - rest);  // nothing lies between b and its rest
      } else {
        // b stays free, shortened; the block starts at u and the remainder after it is free.
        taken = uint32_t(u) - gh::kHeaderSize;
        const uint32_t rest = taken + uint32_t(need);
        const uint32_t next_free = NextFree(base, b), before = Field(base, next_free, gh::kPrevFree);
        PlaceHeader(base, Prev(base, n), n, taken, {});
        PlaceHeader(base, taken, n, rest, {next_free, before, addr::kFreeBlockTag});
        SetField(base, before, gh::kNextFree, rest);
        SetField(base, next_free, gh::kPrevFree, rest);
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
  const uint32_t serial = Field(base, heap, gh::kSerial) + 1;
  SetField(base, heap, gh::kSerial, serial);

  const bool odd = (index & 1) != 0;
  RangeIndex& free_index = memory_detail::GeneralHeapIndex(base, heap);
  const uint32_t h = odd ? AllocHigh(free_index, base, heap, size) : AllocLow(free_index, base, heap, size, alignment);
  CheckIndex(base, heap);
  if (h == 0) {
    ctx.r3 = 0;
    return;
  }
  uint32_t flags = gh::kFlagAllocated | (odd ? gh::kFlagOddIndex : 0) |
                   (Load8(base, heap + gh::kMarker) ? gh::kFlagMarker : 0);
  flags |= (odd ? Field(base, heap, gh::kDefaultAlignment) : alignment) & 0xFFFF;
  static_assert(gh::kRequestedSize == gh::kFlags + 4 && gh::kTag == gh::kFlags + 8 &&
                gh::kBlockSerial == gh::kFlags + 12);
  StoreWords<4>(base, h, gh::kFlags, {flags, size, tag, serial});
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
  const uint32_t arena_size = Field(base, heap, gh::kArenaSize);
  SetField(base, stats, gh::kStatName, Field(base, heap, gh::kName));
  SetField(base, stats, gh::kStatArenaSize, arena_size);
  SetField(base, stats, gh::kStatArenaSize2, arena_size);
  SetField(base, stats, gh::kStatAllocatedCount, allocated);
  SetField(base, stats, gh::kStatLargestFree, largest);
  SetField(base, stats, gh::kStatFreeCount, free_count);
  SetField(base, stats, gh::kStatFreeTotal, free_total);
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
  const uint32_t count = std::min(Field(base, heap, gh::kQueueCount), gh::kQueueCapacity);
  if (count == 0) return;
  std::vector<uint32_t> blocks(count);
  for (uint32_t i = 0; i < count; ++i) blocks[i] = Load32(base, heap + gh::kQueue + 4 * i);
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());

  // The blocks come in ascending order, so each one's place in the free list is the first free block
  // not below it; the index finds it where the list would be walked forward.
  RangeIndex& index = memory_detail::GeneralHeapIndex(base, heap);
  for (uint32_t block : blocks) {
    const uint32_t h = block - gh::kHeaderSize;
    if (!IsFreeableBlock(base, heap, h)) continue;
    SetField(base, h, gh::kFlags, 0);
    SetField(base, h, gh::kTag, addr::kFreeBlockTag);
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
  rex::Store8(base, heap + gh::kDeferredMode, 0);
  ReleaseDeferred(base, heap);
  SetField(base, heap, gh::kQueueCount, 0);
  CheckIndex(base, heap);
}

// Queues a block for the next release; a full queue is released first. Only allocated blocks are
// queued.
void QueueFree(uint8_t* base, uint32_t heap, uint32_t block) {
  uint32_t count = Field(base, heap, gh::kQueueCount);
  if (count >= gh::kQueueCapacity) {
    ReleaseDeferred(base, heap);
    count = 0;
    SetField(base, heap, gh::kQueueCount, 0);
  }
  if (!IsFreeableBlock(base, heap, block - gh::kHeaderSize)) return;
  Store32(base, heap + gh::kQueue + 4 * count, block);
  SetField(base, heap, gh::kQueueCount, count + 1);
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
  if (Load8(base, heap + gh::kDeferredMode)) {
    QueueFree(base, heap, block);
    return;
  }
  const uint32_t h = block - gh::kHeaderSize;
  Neighbours around;
  if (!IsFreeableBlock(base, heap, h, around)) return;
  rex::FillGuest(base, block, gh::kFreedFill, around.next - h - gh::kHeaderSize);
  SetField(base, h, gh::kFlags, 0);
  SetField(base, h, gh::kTag, addr::kFreeBlockTag);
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
