// The physical heap's carving, merging, allocation and free: first fit from either end of the
// arena over the range index, and the free that merges free neighbours (physical_heap.cpp has the
// records and lists these work on).
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "game/top_level/heap_addresses.h"
#include "game/top_level/heap_layout.h"
#include "guest/containers.h"
#include "heap_index_internal.h"
#include "memory_internal.h"
#include "physical_heap_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::top_level {

using namespace physical_heap_detail;

namespace {

// ---- carving and merging ----

// A carve cuts the record that started at `old` into up to three records in address order. The first
// free piece takes over the old free entry in place (no other free range lies inside the old one),
// further free pieces are added, and the allocated piece is mapped by its start. A record that was
// allocated already (a carve called by address) leaves its mapping.
void IndexCarved(HeapIndex& index, const uint8_t* base, uint32_t old, bool was_allocated,
                 std::initializer_list<uint32_t> records) {
  if (index.aside) return;
  // An empty piece (a carve of no bytes called by address) starts where its neighbour does.
  for (uint32_t r : records) {
    if (r && Size(base, r) == 0) return index.StandAside();
  }
  if (was_allocated) index.allocated.Erase(old);
  bool reused = false;
  for (uint32_t r : records) {
    if (!r) continue;
    const uint32_t start = Start(base, r);
    if (IsAllocated(base, r)) {
      index.allocated.Put(start, r);
    } else if (!reused && !was_allocated) {
      index.free.Rekey(old, start, Size(base, r), r);
      reused = true;
    } else {
      index.free.Put(start, Size(base, r), r);
    }
  }
  if (!reused && !was_allocated) index.free.Erase(old);
}

// Start of size bytes carved from the low end of the free record r, or 0 when the pool cannot supply
// the records a split needs (checked before anything changes). An alignment gap in front becomes a
// free record; the allocation takes the low end of what is left and the rest stays free.
uint32_t CarveLow(PPCContext& ctx, HeapIndex& index, uint8_t* base, uint32_t manager, uint32_t r, uint32_t size,
                  uint32_t alignment, uint32_t tag) {
  const uint32_t old = Start(base, r);
  const bool was_allocated = IsAllocated(base, r);
  const uint32_t pad = FrontPad(base, r, alignment);
  const bool remainder = Size(base, r) - pad > size;
  if (!SpareAvailable(base, manager, (pad ? 1 : 0) + (remainder ? 1 : 0))) return 0;
  rex::GuestStackFrame frame(ctx, base, physical_heap::kRecordSize);
  const uint32_t piece = frame.Local();
  uint32_t gap = 0;
  if (pad) {
    SplitFront(base, r, pad, piece);
    SetFreePiece(base, piece, addr::kGapRangeTag);
    SetField(base, piece, physical_heap::kRecordSerial, 0);
    gap = ListInsert(nullptr, base, manager, r, piece);
  }
  uint32_t taken = r;
  if (remainder) {
    SplitFront(base, r, size, piece);
    taken = ListInsert(nullptr, base, manager, r, piece);
    SetFreePiece(base, r, addr::kRemainderRangeTag);
  }
  const uint32_t start = MarkAllocated(base, manager, taken, alignment, tag);
  IndexCarved(index, base, old, was_allocated, {gap, taken, taken != r ? r : 0});
  return start;
}

// Start of size bytes carved from the high end of the free record r, or 0 as for the low carve. The
// allocation takes the highest aligned place; the bytes above it stay a free gap, those below a free
// remainder.
uint32_t CarveHigh(PPCContext& ctx, HeapIndex& index, uint8_t* base, uint32_t manager, uint32_t r, uint32_t size,
                   uint32_t alignment, uint32_t tag) {
  const uint32_t old = Start(base, r);
  const bool was_allocated = IsAllocated(base, r);
  const uint32_t gap = BackPad(base, r, size, alignment);
  const bool remainder = Size(base, r) - gap > size;
  if (!SpareAvailable(base, manager, (gap ? 1 : 0) + (remainder ? 1 : 0))) return 0;
  rex::GuestStackFrame frame(ctx, base, physical_heap::kRecordSize);
  const uint32_t piece = frame.Local();
  uint32_t taken = r;
  if (gap) {
    SplitBack(base, r, gap, piece);
    taken = ListInsert(nullptr, base, manager, r, piece);
    SetFreePiece(base, r, addr::kGapRangeTag);
  }
  uint32_t below = 0;
  if (remainder) {
    SplitBack(base, taken, size, piece);
    SetFreePiece(base, piece, addr::kRemainderRangeTag);
    SetField(base, piece, physical_heap::kRecordSerial, 0);
    below = ListInsert(nullptr, base, manager, taken, piece);
  }
  const uint32_t start = MarkAllocated(base, manager, taken, alignment, tag);
  IndexCarved(index, base, old, was_allocated, {below, taken, taken != r ? r : 0});
  return start;
}

// The usual carve: the end the fit is taken from needs no alignment gap (every start and size is a
// multiple of 32, so any request aligned to 32 or less), so at most one piece is cut. Low, the
// allocation takes a spare record and the rest keeps the free record; high, the remainder below
// takes the spare record and the allocation keeps the free one; an exact fit takes the record whole.
// The guest steps and the index's changes are exactly those of CarveLow and CarveHigh for that shape,
// with the record's fields read once (its start and total size come from its index entry, and so does
// the start handed back).
uint32_t CarveUnpadded(PPCContext& ctx, HeapIndex& index, uint8_t* base, uint32_t manager, uint32_t r, uint32_t start,
                       uint32_t total, uint32_t size, uint32_t alignment, uint32_t tag, bool high) {
  const uint8_t* fields = Fields(base, r);
  if (total == size) {
    rex::GuestStackFrame frame(ctx, base, physical_heap::kRecordSize);
    MarkAllocated(base, manager, r, alignment, tag);
    index.allocated.Put(start, r);
    index.free.Erase(start);
    return start;
  }
  const uint32_t spare_head = SpareHead(manager), spare = Next(base, spare_head);
  if (spare == spare_head) return 0;
  rex::GuestStackFrame frame(ctx, base, physical_heap::kRecordSize);
  const uint32_t piece = frame.Local();
  // The piece cut off, as the stack record and then the spare record receive it: each copies the
  // record's range and then takes the piece's own fields (stored in place rather than built in a
  // buffer and copied, which would make the copies wait on the buffer's narrower stores).
  const uint32_t below = total - size;
  uint8_t* const copies[] = {rex::HostPtr(base, piece) + physical_heap::kFlags, Fields(base, spare) + physical_heap::kFlags};
  for (uint8_t* range : copies) {
    std::memcpy(range, fields + physical_heap::kFlags, physical_heap::kRecordSize - physical_heap::kFlags);
    rex::StoreBE32(range + (physical_heap::kSize - physical_heap::kFlags), high ? below : size);
    if (high) {
      range[0] = 0;
      rex::StoreBE32(range + (physical_heap::kAlignment - physical_heap::kFlags), 0);
      rex::StoreBE32(range + (physical_heap::kTag - physical_heap::kFlags), addr::kRemainderRangeTag);
      rex::StoreBE32(range + (physical_heap::kRecordSerial - physical_heap::kFlags), 0);
    }
  }
  SetField(base, r, physical_heap::kStart, start + (high ? below : size));
  SetField(base, r, physical_heap::kSize, high ? size : below);
  Unlink(base, spare, kRecordLinks);
  LinkBefore(base, r, spare, kRecordLinks);
  if (high) {
    MarkAllocated(base, manager, r, alignment, tag);
    const uint32_t placed = start + below;
    index.free.Rekey(start, start, below, spare);
    index.allocated.Put(placed, r);
    return placed;
  }
  SetFreePiece(base, r, addr::kRemainderRangeTag);
  MarkAllocated(base, manager, spare, alignment, tag);
  index.allocated.Put(start, spare);
  index.free.Rekey(start, start + size, below, r);
  return start;
}

// (manager, record, size, alignment, tag) -> start, or 0.
void RangeManagerCarveLow(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  ctx.r3 = CarveLow(ctx, memory_detail::RangeManagerIndex(base, manager), base, manager, Arg(ctx, 1), Arg(ctx, 2),
                    Arg(ctx, 3), Arg(ctx, 4));
  Settle(base, manager);
}

// (manager, record, size, alignment, tag) -> start, or 0.
void RangeManagerCarveHigh(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  ctx.r3 = CarveHigh(ctx, memory_detail::RangeManagerIndex(base, manager), base, manager, Arg(ctx, 1), Arg(ctx, 2),
                     Arg(ctx, 3), Arg(ctx, 4));
  Settle(base, manager);
}

// a absorbs b when both are free and contiguous (b's record returns to the spare list). With an
// index, b's entry goes and a's is updated; a caller merging twice may pass none and index once.
bool Merge(HeapIndex* index, uint8_t* base, uint32_t manager, uint32_t a, uint32_t b) {
  if (!CanMerge(base, a, b)) return false;
  if (index && index->aside) index = nullptr;
  if (index) index->free.Erase(Start(base, b));
  SetField(base, a, physical_heap::kSize, Size(base, a) + Size(base, b));
  Unlink(base, b, kRecordLinks);
  LinkBefore(base, SpareHead(manager), b, kRecordLinks);
  if (index) IndexRecord(*index, base, a);
  return true;
}

// (manager, a, b) -> 1 when a absorbed b, else 0.
void RangeManagerMerge(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  ctx.r3 = Merge(&memory_detail::RangeManagerIndex(base, manager), base, manager, Arg(ctx, 1), Arg(ctx, 2));
  Settle(base, manager);
}

// (this): recomputes the statistics record: totals, a high-water mark of the allocated bytes, and
// the size histogram.
void PhysicalHeapUpdateStatistics(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  const uint32_t manager = heap + physical_heap::kManager, stats = heap + physical_heap::kStats;
  uint32_t count, allocated, free_bytes, largest;
  {
    rex::GuestStackFrame frame(ctx, base, 16);
    const uint32_t totals = frame.Local();
    rex::CallGuest(ctx, base, addr::kRangeManagerTotals, {manager, totals});
    count = Load32(base, totals);
    allocated = Load32(base, totals + 4);
    free_bytes = Load32(base, totals + 8);
    largest = Load32(base, totals + 12);
  }
  rex::CallGuest(ctx, base, addr::kRangeManagerHistogram, {manager, stats + physical_heap::kStatHistogram});
  const uint32_t range = Load32(base, manager + physical_heap::kRangeEnd) - Load32(base, manager + physical_heap::kRangeStart);
  const uint32_t high_water = std::max(Load32(base, stats + physical_heap::kStatHighWater), allocated);
  rex::FillGuest(base, stats, 0, physical_heap::kStatHistogram);
  Store32(base, stats + physical_heap::kStatName, Load32(base, heap + physical_heap::kName));
  Store32(base, stats + physical_heap::kStatRangeSize, range);
  Store32(base, stats + physical_heap::kStatAllocatedCount, count);
  Store32(base, stats + physical_heap::kStatAllocatedBytes, allocated);
  Store32(base, stats + physical_heap::kStatHighWater, high_water);
  Store32(base, stats + physical_heap::kStatLargestFree, largest);
  Store32(base, stats + physical_heap::kStatRangeSize2, range);
  Store32(base, stats + physical_heap::kStatFreeBytes, free_bytes);
}

// ---- allocation and free ----

// The first range from the lowest (or the highest) that fits, found by a walk of the list, carved:
// the search while the index stands aside.
uint32_t AllocByWalk(PPCContext& ctx, HeapIndex& index, uint8_t* base, uint32_t manager, uint32_t size,
                     uint32_t tag, uint32_t alignment, bool high) {
  const uint32_t head = InUseHead(manager);
  uint32_t r = high ? Field(base, head, physical_heap::kPrev) : Next(base, head);
  for (uint32_t steps = kWalkLimit; r != head && r != 0 && steps; --steps) {
    if (Fits(base, r, size, alignment)) {
      return high ? CarveHigh(ctx, index, base, manager, r, size, alignment, tag)
                  : CarveLow(ctx, index, base, manager, r, size, alignment, tag);
    }
    r = high ? Field(base, r, physical_heap::kPrev) : Next(base, r);
  }
  return 0;
}

// First fit from the lowest (or, for `high`, the highest) range: the index offers the free ranges of
// at least `size` bytes in address order, and the first that still fits after aligning is carved.
uint32_t AllocFrom(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t size, uint32_t tag, uint32_t alignment,
                   bool high) {
  if (!NormaliseRequest(size, alignment)) return 0;
  HeapIndex& index = memory_detail::RangeManagerIndex(base, manager);
  if (index.aside) [[unlikely]] {
    const uint32_t start = AllocByWalk(ctx, index, base, manager, size, tag, alignment, high);
    Settle(index, base, manager);
    return start;
  }
  uint32_t from = 0, to = 0xFFFFFFFFu;
  RangeIndex::Entry fit;
  for (uint32_t steps = kWalkLimit; steps; --steps) {
    if (!(high ? index.free.LastFit(to, size, fit) : index.free.FirstFit(from, size, fit))) return 0;
    // The entry holds the free range's start and size as its record does: the choice needs no read
    // of the record, whose line the carve then loads while the spare record's loads are under way.
    if (FitsAt(fit.key, fit.size, size, alignment)) {
      const uint32_t r = fit.payload;
      if ((high ? BackPadAt(fit.key, fit.size, size, alignment) : FrontPadAt(fit.key, alignment)) == 0) {
        return CarveUnpadded(ctx, index, base, manager, r, fit.key, fit.size, size, alignment, tag, high);
      }
      return high ? CarveHigh(ctx, index, base, manager, r, size, alignment, tag)
                  : CarveLow(ctx, index, base, manager, r, size, alignment, tag);
    }
    if (high ? fit.key == 0 : fit.key == 0xFFFFFFFFu) return 0;
    to = fit.key - 1;
    from = fit.key + 1;
  }
  return 0;
}

// (manager, size, tag, alignment) -> start or 0: first fit from the lowest range.
void RangeManagerAllocLow(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  ctx.r3 = AllocFrom(ctx, base, manager, Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3), false);
  CheckIndex(base, manager);
}
// (manager, size, tag, alignment) -> start or 0: first fit from the highest range.
void RangeManagerAllocHigh(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  ctx.r3 = AllocFrom(ctx, base, manager, Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3), true);
  CheckIndex(base, manager);
}

// Slot 1: (this, size, index, tag, alignment) -> block or 0.
void PhysicalHeapAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0) + physical_heap::kManager, size = Arg(ctx, 1), index = Arg(ctx, 2), tag = Arg(ctx, 3),
                 alignment = Arg(ctx, 4);
  ctx.r3 = AllocFrom(ctx, base, manager, size, tag, alignment, (index & 1) != 0);
  CheckIndex(base, manager);
}

// The first record in the list that starts at the address, or 0, by a walk.
uint32_t FirstFromStart(const uint8_t* base, uint32_t manager, uint32_t start) {
  const uint32_t head = InUseHead(manager);
  uint32_t r = Next(base, head);
  for (uint32_t steps = kWalkLimit; r != head && r != 0 && steps; --steps, r = Next(base, r)) {
    if (Start(base, r) == start) return r;
  }
  return 0;
}

// The record in use that starts at the address, or 0.
uint32_t FindByStart(const uint8_t* base, uint32_t manager, uint32_t start) {
  const HeapIndex& index = memory_detail::RangeManagerIndex(base, manager);
  if (index.aside) [[unlikely]] return FirstFromStart(base, manager, start);
  if (const uint32_t r = index.allocated.Find(start)) return r;
  const auto e = index.free.Find(start);
  return e ? e->payload : 0;
}

// (this, block) -> the (rounded) size of the range that starts at the block, 0 when none does.
void PhysicalHeapBlockSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = FindByStart(base, Arg(ctx, 0) + physical_heap::kManager, Arg(ctx, 1));
  ctx.r3 = r ? Size(base, r) : 0;
}

// b's record (free, contiguous after the free a) returns to the spare list and a's record takes
// the bytes: Merge's guest steps, on sizes known already.
void Absorbed(uint8_t* base, uint32_t manager, uint32_t a, uint32_t b, uint32_t size) {
  SetField(base, a, physical_heap::kSize, size);
  Unlink(base, b, kRecordLinks);
  LinkBefore(base, SpareHead(manager), b, kRecordLinks);
}

// The free while the index stands aside, as its steps go: the first record in the list that starts
// at the block, when allocated, is marked free and merged into the one before it, then the survivor
// with the one after it.
uint32_t FreeByWalk(uint8_t* base, uint32_t manager, uint32_t block) {
  const uint32_t r = FirstFromStart(base, manager, block);
  if (!r || !IsAllocated(base, r)) return 0;
  SetFlags(base, r, uint8_t(Fields(base, r)[physical_heap::kFlags] & ~physical_heap::kFlagAllocated));
  const uint32_t head = InUseHead(manager), prev = Field(base, r, physical_heap::kPrev);
  uint32_t survivor = r;
  if (prev != head && Merge(nullptr, base, manager, prev, r)) survivor = prev;
  const uint32_t next = Next(base, survivor);
  if (next != head) Merge(nullptr, base, manager, survivor, next);
  return 1;
}

// 1 when an allocated range started at the block and is now free (merged with free neighbours), 0
// when no allocated range starts there. The guest steps are those of clearing the flag and merging
// into the previous range and then the next one. Whether each merge happens comes from the free
// index: a neighbour in the list is free and contiguous exactly when the index holds a free range
// that ends at the block or starts at its end. So the neighbours' records are written but not read
// (the next one's links are, when it merges), and the index's look-up, which needs only the block's
// address, runs while the freed record's line is on its way.
uint32_t FreeRange(uint8_t* base, uint32_t manager, uint32_t block) {
  HeapIndex& index = memory_detail::RangeManagerIndex(base, manager);
  if (index.aside) [[unlikely]] {
    const uint32_t freed = FreeByWalk(base, manager, block);
    Settle(index, base, manager);
    return freed;
  }
  const size_t slot = index.allocated.SlotOf(block);
  if (slot == memory_detail::StartMap::kNoSlot) return 0;
  const uint32_t r = index.allocated.RecordAt(slot);
  uint8_t* fields = Fields(base, r);
  if (!(fields[physical_heap::kFlags] & physical_heap::kFlagAllocated)) return 0;
  index.allocated.EraseAt(slot);
  fields[physical_heap::kFlags] = uint8_t(fields[physical_heap::kFlags] & ~physical_heap::kFlagAllocated);
  const uint32_t size = rex::LoadBE32(fields + physical_heap::kSize);
  RangeIndex::Joined joined;
  index.free.Join(block, size, r, joined);  // the map's key is the record's start
  const uint32_t prev = rex::LoadBE32(fields + physical_heap::kPrev), next = rex::LoadBE32(fields + physical_heap::kNext);
  uint32_t survivor = r, survivor_size = size;
  if (joined.with_below) {
    survivor = prev;
    survivor_size += joined.below_size;
    Absorbed(base, manager, prev, r, survivor_size);
  }
  if (joined.with_above) Absorbed(base, manager, survivor, next, survivor_size + joined.above_size);
  return 1;
}

// (manager, block) -> 1 when freed, else 0.
void RangeManagerFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  ctx.r3 = FreeRange(base, manager, Arg(ctx, 1));
  CheckIndex(base, manager);
}

// Slot 2: (this, block) -> 1 when a block was freed, 0 when the address starts no allocated range.
void PhysicalHeapFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0) + physical_heap::kManager;
  ctx.r3 = FreeRange(base, manager, Arg(ctx, 1));
  CheckIndex(base, manager);
}

// (this, flags) -> this. The arena stays with the platform.
void PhysicalHeapDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), flags = Arg(ctx, 1);
  const uint32_t manager = heap + physical_heap::kManager;
  ReleaseAll(base, manager);
  ResetHead(base, InUseHead(manager));
  ResetHead(base, SpareHead(manager));
  Store32(base, heap + physical_heap::kVtable, addr::kHeapBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, addr::kOperatorDelete, {heap});
  ctx.r3 = heap;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRangeManagerCarveLow, RangeManagerCarveLow)
REX_GUEST_FUNCTION(addr::kRangeManagerCarveHigh, RangeManagerCarveHigh)
REX_GUEST_FUNCTION(addr::kRangeManagerMerge, RangeManagerMerge)
REX_GUEST_FUNCTION(addr::kPhysicalHeapUpdateStatistics, PhysicalHeapUpdateStatistics)
REX_GUEST_FUNCTION(addr::kRangeManagerAllocLow, RangeManagerAllocLow)
REX_GUEST_FUNCTION(addr::kRangeManagerAllocHigh, RangeManagerAllocHigh)
REX_GUEST_FUNCTION(addr::kPhysicalHeapAlloc, PhysicalHeapAlloc)
REX_GUEST_FUNCTION(addr::kPhysicalHeapBlockSize, PhysicalHeapBlockSize)
REX_GUEST_FUNCTION(addr::kRangeManagerFree, RangeManagerFree)
REX_GUEST_FUNCTION(addr::kPhysicalHeapFree, PhysicalHeapFree)
REX_GUEST_FUNCTION(addr::kPhysicalHeapDeletingDestruct, PhysicalHeapDeletingDestruct)

}  // namespace game::top_level
