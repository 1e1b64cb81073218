// The physical heap: one arena of write-combined memory that the heap never touches. Every range
// of the arena, free or allocated, is a 32-byte record from a pool of 10,000 inside the control
// block; the records in use form one address-ordered list of contiguous ranges. Allocation is first
// fit from the low end (even index) or the high end (odd index); freeing merges free neighbours and
// returns the merged records to the pool.
//
// Every operation runs under the heap pair's lock (heap table), so nothing here locks.
#include <algorithm>
#include <bit>

#include "game/top_level/addresses.h"
#include "game/top_level/heap_layout.h"
#include "guest/containers.h"
#include "memory_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

namespace ph = physical_heap;
using memory_detail::Arg;
using rex::Load32;
using rex::Load8;
using rex::Store32;

constexpr uint32_t kGranule = 32;
constexpr uint32_t kMaxAlignment = 1u << 31;
constexpr guest::ListLinks kRecordLinks{ph::kNext, ph::kPrev};
constexpr uint32_t kWalkLimit = ph::kPoolRecords + 1;

uint32_t InUseHead(uint32_t manager) { return manager + ph::kInUseHead; }
uint32_t SpareHead(uint32_t manager) { return manager + ph::kSpareHead; }
uint32_t Next(const uint8_t* base, uint32_t r) { return Load32(base, r + ph::kNext); }
uint32_t Prev(const uint8_t* base, uint32_t r) { return Load32(base, r + ph::kPrev); }
uint32_t Start(const uint8_t* base, uint32_t r) { return Load32(base, r + ph::kStart); }
uint32_t Size(const uint8_t* base, uint32_t r) { return Load32(base, r + ph::kSize); }
bool IsAllocated(const uint8_t* base, uint32_t r) { return (Load8(base, r + ph::kFlags) & ph::kFlagAllocated) != 0; }

void Unlink(uint8_t* base, uint32_t r) { guest::ListUnlink(base, r, kRecordLinks); }

void LinkBefore(uint8_t* base, uint32_t position, uint32_t r) {
  guest::ListLinkBefore(base, position, r, kRecordLinks);
}

void ResetHead(uint8_t* base, uint32_t head) {
  Store32(base, head + ph::kNext, head);
  Store32(base, head + ph::kPrev, head);
}

// True when the spare list holds at least n records.
bool SpareAvailable(const uint8_t* base, uint32_t manager, uint32_t n) {
  const uint32_t head = SpareHead(manager);
  uint32_t r = Next(base, head);
  for (; n && r != head; --n) r = Next(base, r);
  return n == 0;
}

void SetFreePiece(uint8_t* base, uint32_t r, uint32_t tag) {
  rex::Store8(base, r + ph::kFlags, 0);
  Store32(base, r + ph::kAlignment, 0);
  Store32(base, r + ph::kTag, tag);
}

// Marks a record allocated with the next serial number; returns its start.
uint32_t MarkAllocated(uint8_t* base, uint32_t manager, uint32_t r, uint32_t alignment, uint32_t tag) {
  const uint32_t serial = Load32(base, manager + ph::kSerial);
  Store32(base, manager + ph::kSerial, serial + 1);
  rex::Store8(base, r + ph::kFlags, ph::kFlagAllocated);
  Store32(base, r + ph::kAlignment, alignment);
  Store32(base, r + ph::kTag, tag);
  Store32(base, r + ph::kRecordSerial, serial);
  return Start(base, r);
}

// Size rounded up to 32 bytes (at least 32) and alignment of at least 32, a power of two so that
// every start stays a multiple of 32. False when the request cannot be represented.
bool NormaliseRequest(uint32_t& size, uint32_t& alignment) {
  const uint64_t rounded = std::max<uint64_t>((uint64_t(size) + kGranule - 1) / kGranule * kGranule, kGranule);
  if (rounded > 0xFFFFFFFFull || alignment > kMaxAlignment) return false;
  size = uint32_t(rounded);
  alignment = std::bit_ceil(std::max(alignment, kGranule));
  return true;
}

// Walks the in-use list from the low (forward) or high end for the first range that fits, and
// carves it.
uint32_t AllocFrom(PPCContext& ctx, uint8_t* base, uint32_t manager, bool high) {
  uint32_t size = Arg(ctx, 1), tag = Arg(ctx, 2), alignment = Arg(ctx, 3);
  if (!NormaliseRequest(size, alignment)) return 0;
  const uint32_t head = InUseHead(manager);
  uint32_t r = high ? Prev(base, head) : Next(base, head);
  for (uint32_t steps = kWalkLimit; r != head && steps; --steps) {
    if (rex::CallGuest(ctx, base, addr::kRangeRecordFits, {r, size, alignment}) & 0xFF) {
      return rex::CallGuest(ctx, base, high ? addr::kRangeManagerCarveHigh : addr::kRangeManagerCarveLow,
                    {manager, r, size, alignment, tag});
    }
    r = high ? Prev(base, r) : Next(base, r);
  }
  return 0;
}

uint32_t FindByStart(const uint8_t* base, uint32_t manager, uint32_t start) {
  const uint32_t head = InUseHead(manager);
  uint32_t r = Next(base, head);
  for (uint32_t steps = kWalkLimit; r != head && steps; --steps, r = Next(base, r)) {
    if (Start(base, r) == start) return r;
  }
  return 0;
}

// (record): clears the range (flags to serial); the links stay.
void RangeRecordClear(PPCContext& ctx, uint8_t* base) { rex::FillGuest(base, Arg(ctx, 0) + ph::kFlags, 0, 24); }

// (record, alignment) -> bytes from the start to the next multiple of the alignment.
void RangeRecordFrontPad(PPCContext& ctx, uint8_t* base) {
  const uint32_t start = Start(base, Arg(ctx, 0)), alignment = Arg(ctx, 1);
  ctx.r3 = alignment ? uint32_t((alignment - start % alignment) % alignment) : 0;
}

// (record, size, alignment) -> bytes above the highest aligned start at which size bytes still fit.
void RangeRecordBackPad(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = Arg(ctx, 0), size = Arg(ctx, 1), alignment = Arg(ctx, 2);
  const uint64_t end = uint64_t(Start(base, r)) + Size(base, r);
  if (alignment == 0 || end < size) {
    ctx.r3 = 0;
    return;
  }
  const uint64_t placed = (end - size) / alignment * alignment;
  ctx.r3 = uint32_t(end - (placed + size));
}

// (record, n, out): out receives the first n bytes of the record's range; the record keeps the rest.
void RangeRecordSplitFront(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = Arg(ctx, 0), n = Arg(ctx, 1), out = Arg(ctx, 2);
  uint8_t range[24];
  rex::CopyFromGuest(base, r + ph::kFlags, range, sizeof(range));
  rex::CopyToGuest(base, out + ph::kFlags, range, sizeof(range));
  Store32(base, out + ph::kSize, n);
  Store32(base, r + ph::kStart, Start(base, r) + n);
  Store32(base, r + ph::kSize, Size(base, r) - n);
  ctx.r3 = out;
}

// (record, n, out): the record keeps its last n bytes; out receives the part below them.
void RangeRecordSplitBack(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = Arg(ctx, 0), n = Arg(ctx, 1), out = Arg(ctx, 2);
  uint8_t range[24];
  rex::CopyFromGuest(base, r + ph::kFlags, range, sizeof(range));
  rex::CopyToGuest(base, out + ph::kFlags, range, sizeof(range));
  const uint32_t below = Size(base, r) - n;
  Store32(base, out + ph::kSize, below);
  Store32(base, r + ph::kStart, Start(base, r) + below);
  Store32(base, r + ph::kSize, n);
  ctx.r3 = out;
}

// (a, b) -> 1 when both are free and a ends where b starts.
void RangeRecordCanMerge(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = Arg(ctx, 0), b = Arg(ctx, 1);
  ctx.r3 = !IsAllocated(base, a) && !IsAllocated(base, b) &&
           uint64_t(Start(base, a)) + Size(base, a) == Start(base, b);
}

// (record, histogram): counts the range in its size class (allocated classes first, then free).
void RangeRecordCountClass(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = Arg(ctx, 0), histogram = Arg(ctx, 1);
  const uint32_t size = Size(base, r);
  const uint32_t cls = size < 256 ? 0 : size < 4096 ? 1 : size < 65536 ? 2 : size < 1048576 ? 3 : 4;
  const uint32_t counter = histogram + 4 * ((IsAllocated(base, r) ? 0 : 5) + cls);
  Store32(base, counter, Load32(base, counter) + 1);
}

// (record, size, alignment) -> 1 when the range is free and holds size bytes after aligning.
void RangeRecordFits(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = Arg(ctx, 0), size = Arg(ctx, 1), alignment = Arg(ctx, 2);
  if (IsAllocated(base, r)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t pad = rex::CallGuest(ctx, base, addr::kRangeRecordFrontPad, {r, alignment});
  ctx.r3 = uint64_t(size) + pad <= Size(base, r);
}

// (manager): links the pool's records, in address order, at the tail of the spare list.
void RangePoolInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  const uint32_t pool = manager + ph::kPool, head = SpareHead(manager);
  for (uint32_t i = 0; i < ph::kPoolRecords; ++i) {
    const uint32_t r = pool + i * ph::kRecordSize;
    rex::FillGuest(base, r, 0, ph::kRecordSize);
    LinkBefore(base, head, r);
  }
}

// (out, manager, position, range) -> the new record, also stored at out: takes the first spare
// record, copies the range into it and links it before position. With no spare record the result
// is the in-use list's head.
void RangeListInsert(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = Arg(ctx, 0), manager = Arg(ctx, 1), position = Arg(ctx, 2), range = Arg(ctx, 3);
  const uint32_t spare_head = SpareHead(manager);
  uint32_t r = Next(base, spare_head);
  if (r == spare_head) {
    r = InUseHead(manager);
  } else {
    uint8_t bytes[24];
    rex::CopyFromGuest(base, range + ph::kFlags, bytes, sizeof(bytes));
    rex::CopyToGuest(base, r + ph::kFlags, bytes, sizeof(bytes));
    Unlink(base, r);
    LinkBefore(base, position, r);
  }
  if (out) Store32(base, out, r);
  ctx.r3 = r;
}

// (manager): every record in use goes to the spare list.
void RangeListReleaseAll(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  const uint32_t head = InUseHead(manager), spare = SpareHead(manager);
  for (uint32_t steps = kWalkLimit; Next(base, head) != head && steps; --steps) {
    const uint32_t r = Next(base, head);
    Unlink(base, r);
    LinkBefore(base, spare, r);
  }
}

// (manager, arena, size): one free range over the arena, moved up to 32 bytes and cut to 32.
void RangeManagerConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), arena = Arg(ctx, 1), size = Arg(ctx, 2);
  Store32(base, manager + ph::kInUseHeadAddress, InUseHead(manager));
  ResetHead(base, InUseHead(manager));
  Store32(base, manager + ph::kSpareHeadAddress, SpareHead(manager));
  ResetHead(base, SpareHead(manager));
  Store32(base, manager + ph::kPoolAddress, manager + ph::kPool);
  rex::CallGuest(ctx, base, addr::kRangePoolInit, {manager});
  Store32(base, manager + ph::kSerial, 0);
  rex::CallGuest(ctx, base, addr::kRangeListReleaseAll, {manager});

  const uint64_t start = (uint64_t(arena) + kGranule - 1) / kGranule * kGranule;
  const uint64_t end = uint64_t(arena) + size;
  const uint32_t usable = end > start ? uint32_t(end - start) & ~(kGranule - 1) : 0;

  rex::GuestStackFrame frame(ctx, base, ph::kRecordSize);
  const uint32_t range = frame.Local();
  rex::FillGuest(base, range, 0, ph::kRecordSize);
  Store32(base, range + ph::kStart, uint32_t(start));
  Store32(base, range + ph::kSize, usable);
  rex::CallGuest(ctx, base, addr::kRangeListInsert, {0, manager, InUseHead(manager), range});
  Store32(base, manager + ph::kRangeStart, uint32_t(start));
  Store32(base, manager + ph::kRangeEnd, uint32_t(start) + usable);
}

// (this, arena, size, name) -> this.
void PhysicalHeapConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), arena = Arg(ctx, 1), size = Arg(ctx, 2), name = Arg(ctx, 3);
  Store32(base, heap + ph::kArenaBase, arena);
  Store32(base, heap + ph::kArenaSize, size);
  Store32(base, heap + ph::kVtable, addr::kPhysicalHeapVtable);
  rex::CallGuest(ctx, base, addr::kRangeManagerConstruct, {heap + ph::kManager, arena, size});
  Store32(base, heap + ph::kName, name);
  rex::FillGuest(base, heap + ph::kStats, 0, ph::kStatsSize);
  ctx.r3 = heap;
}

void PhysicalHeapGetStats(PPCContext& ctx, uint8_t*) { ctx.r3 = Arg(ctx, 0) + ph::kStats; }
void PhysicalHeapBase(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Arg(ctx, 0) + ph::kArenaBase); }
// Slot 10; the word at +8 is also a range's size when given a record's range (record + 8).
void PhysicalHeapSize(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Arg(ctx, 0) + 8); }

// (manager, out): out = {allocated ranges, allocated bytes, free bytes, largest free range}.
void RangeManagerTotals(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), out = Arg(ctx, 1);
  uint32_t count = 0, allocated = 0, free_bytes = 0, largest = 0;
  const uint32_t head = InUseHead(manager);
  uint32_t r = Next(base, head);
  for (uint32_t steps = kWalkLimit; r != head && steps; --steps, r = Next(base, r)) {
    const uint32_t size = Size(base, r);
    if (IsAllocated(base, r)) {
      ++count;
      allocated += size;
    } else {
      free_bytes += size;
      largest = std::max(largest, size);
    }
  }
  Store32(base, out, count);
  Store32(base, out + 4, allocated);
  Store32(base, out + 8, free_bytes);
  Store32(base, out + 12, largest);
}

// (manager, histogram): clears the ten counters and classifies every range.
void RangeManagerHistogram(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), histogram = Arg(ctx, 1);
  rex::FillGuest(base, histogram, 0, 40);
  const uint32_t head = InUseHead(manager);
  uint32_t r = Next(base, head);
  for (uint32_t steps = kWalkLimit; r != head && steps; --steps, r = Next(base, r)) {
    rex::CallGuest(ctx, base, addr::kRangeRecordCountClass, {r, histogram});
  }
}

// (manager, record, size, alignment, tag) -> start, or 0 when the pool cannot supply the records a
// split needs (checked before anything changes). An alignment gap in front becomes a free record;
// the allocation takes the low end of what is left and the rest stays free.
void RangeManagerCarveLow(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), r = Arg(ctx, 1), size = Arg(ctx, 2), alignment = Arg(ctx, 3),
                 tag = Arg(ctx, 4);
  const uint32_t pad = rex::CallGuest(ctx, base, addr::kRangeRecordFrontPad, {r, alignment});
  const bool remainder = Size(base, r) - pad > size;
  if (!SpareAvailable(base, manager, (pad ? 1 : 0) + (remainder ? 1 : 0))) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, ph::kRecordSize);
  const uint32_t piece = frame.Local();
  if (pad) {
    rex::CallGuest(ctx, base, addr::kRangeRecordSplitFront, {r, pad, piece});
    SetFreePiece(base, piece, addr::kGapRangeTag);
    Store32(base, piece + ph::kRecordSerial, 0);
    rex::CallGuest(ctx, base, addr::kRangeListInsert, {0, manager, r, piece});
  }
  uint32_t taken = r;
  if (remainder) {
    rex::CallGuest(ctx, base, addr::kRangeRecordSplitFront, {r, size, piece});
    taken = rex::CallGuest(ctx, base, addr::kRangeListInsert, {0, manager, r, piece});
    SetFreePiece(base, r, addr::kRemainderRangeTag);
  }
  ctx.r3 = MarkAllocated(base, manager, taken, alignment, tag);
}

// (manager, record, size, alignment, tag) -> start, or 0 as for the low carve. The allocation takes
// the highest aligned place; the bytes above it stay a free gap, those below a free remainder.
void RangeManagerCarveHigh(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), r = Arg(ctx, 1), size = Arg(ctx, 2), alignment = Arg(ctx, 3),
                 tag = Arg(ctx, 4);
  const uint32_t gap = rex::CallGuest(ctx, base, addr::kRangeRecordBackPad, {r, size, alignment});
  const bool remainder = Size(base, r) - gap > size;
  if (!SpareAvailable(base, manager, (gap ? 1 : 0) + (remainder ? 1 : 0))) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, ph::kRecordSize);
  const uint32_t piece = frame.Local();
  uint32_t taken = r;
  if (gap) {
    rex::CallGuest(ctx, base, addr::kRangeRecordSplitBack, {r, gap, piece});
    taken = rex::CallGuest(ctx, base, addr::kRangeListInsert, {0, manager, r, piece});
    SetFreePiece(base, r, addr::kGapRangeTag);
  }
  if (remainder) {
    rex::CallGuest(ctx, base, addr::kRangeRecordSplitBack, {taken, size, piece});
    SetFreePiece(base, piece, addr::kRemainderRangeTag);
    Store32(base, piece + ph::kRecordSerial, 0);
    rex::CallGuest(ctx, base, addr::kRangeListInsert, {0, manager, taken, piece});
  }
  ctx.r3 = MarkAllocated(base, manager, taken, alignment, tag);
}

// (manager, a, b) -> 1 when a absorbed b (b's record returns to the spare list), else 0.
void RangeManagerMerge(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), a = Arg(ctx, 1), b = Arg(ctx, 2);
  if (!(rex::CallGuest(ctx, base, addr::kRangeRecordCanMerge, {a, b}) & 0xFF)) {
    ctx.r3 = 0;
    return;
  }
  Store32(base, a + ph::kSize, Size(base, a) + Size(base, b));
  Unlink(base, b);
  LinkBefore(base, SpareHead(manager), b);
  ctx.r3 = 1;
}

// (this): recomputes the statistics record: totals, a high-water mark of the allocated bytes, and
// the size histogram.
void PhysicalHeapUpdateStatistics(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0);
  const uint32_t manager = heap + ph::kManager, stats = heap + ph::kStats;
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
  rex::CallGuest(ctx, base, addr::kRangeManagerHistogram, {manager, stats + ph::kStatHistogram});
  const uint32_t range = Load32(base, manager + ph::kRangeEnd) - Load32(base, manager + ph::kRangeStart);
  const uint32_t high_water = std::max(Load32(base, stats + ph::kStatHighWater), allocated);
  rex::FillGuest(base, stats, 0, ph::kStatHistogram);
  Store32(base, stats + ph::kStatName, Load32(base, heap + ph::kName));
  Store32(base, stats + ph::kStatRangeSize, range);
  Store32(base, stats + ph::kStatAllocatedCount, count);
  Store32(base, stats + ph::kStatAllocatedBytes, allocated);
  Store32(base, stats + ph::kStatHighWater, high_water);
  Store32(base, stats + ph::kStatLargestFree, largest);
  Store32(base, stats + ph::kStatRangeSize2, range);
  Store32(base, stats + ph::kStatFreeBytes, free_bytes);
}

// (manager, size, tag, alignment) -> start or 0: first fit from the lowest range.
void RangeManagerAllocLow(PPCContext& ctx, uint8_t* base) { ctx.r3 = AllocFrom(ctx, base, Arg(ctx, 0), false); }
// (manager, size, tag, alignment) -> start or 0: first fit from the highest range.
void RangeManagerAllocHigh(PPCContext& ctx, uint8_t* base) { ctx.r3 = AllocFrom(ctx, base, Arg(ctx, 0), true); }

// Slot 1: (this, size, index, tag, alignment) -> block or 0.
void PhysicalHeapAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), size = Arg(ctx, 1), index = Arg(ctx, 2), tag = Arg(ctx, 3),
                 alignment = Arg(ctx, 4);
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, (index & 1) ? addr::kRangeManagerAllocHigh : addr::kRangeManagerAllocLow,
                  {heap + ph::kManager, size, tag, alignment}));
}

// (this, block) -> the (rounded) size of the range that starts at the block, 0 when none does.
void PhysicalHeapBlockSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = FindByStart(base, Arg(ctx, 0) + ph::kManager, Arg(ctx, 1));
  ctx.r3 = r ? Size(base, r) : 0;
}

// (manager, block) -> 1 when an allocated range started at the block and is now free (merged with
// free neighbours), 0 when no allocated range starts there.
void RangeManagerFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), block = Arg(ctx, 1);
  const uint32_t r = FindByStart(base, manager, block);
  if (r == 0 || !IsAllocated(base, r)) {
    ctx.r3 = 0;
    return;
  }
  rex::Store8(base, r + ph::kFlags, uint8_t(Load8(base, r + ph::kFlags) & ~ph::kFlagAllocated));
  const uint32_t head = InUseHead(manager), prev = Prev(base, r);
  uint32_t survivor = r;
  if (prev != head && (rex::CallGuest(ctx, base, addr::kRangeManagerMerge, {manager, prev, r}) & 0xFF)) survivor = prev;
  if (Next(base, survivor) != head)
    rex::CallGuest(ctx, base, addr::kRangeManagerMerge, {manager, survivor, Next(base, survivor)});
  ctx.r3 = 1;
}

// Slot 2: (this, block) -> 1 when a block was freed, 0 when the address starts no allocated range.
void PhysicalHeapFree(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, addr::kRangeManagerFree, {Arg(ctx, 0) + ph::kManager, Arg(ctx, 1)}));
}

// (this, flags) -> this. The arena stays with the platform.
void PhysicalHeapDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), flags = Arg(ctx, 1);
  const uint32_t manager = heap + ph::kManager;
  rex::CallGuest(ctx, base, addr::kRangeListReleaseAll, {manager});
  ResetHead(base, InUseHead(manager));
  ResetHead(base, SpareHead(manager));
  Store32(base, heap + ph::kVtable, addr::kHeapBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, addr::kOperatorDelete, {heap});
  ctx.r3 = heap;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRangeRecordClear, RangeRecordClear)
REX_GUEST_FUNCTION(addr::kRangeRecordFrontPad, RangeRecordFrontPad)
REX_GUEST_FUNCTION(addr::kRangeRecordBackPad, RangeRecordBackPad)
REX_GUEST_FUNCTION(addr::kRangeRecordSplitFront, RangeRecordSplitFront)
REX_GUEST_FUNCTION(addr::kRangeRecordSplitBack, RangeRecordSplitBack)
REX_GUEST_FUNCTION(addr::kRangeRecordCanMerge, RangeRecordCanMerge)
REX_GUEST_FUNCTION(addr::kRangeRecordCountClass, RangeRecordCountClass)
REX_GUEST_FUNCTION(addr::kRangeRecordFits, RangeRecordFits)
REX_GUEST_FUNCTION(addr::kRangePoolInit, RangePoolInit)
REX_GUEST_FUNCTION(addr::kRangeListInsert, RangeListInsert)
REX_GUEST_FUNCTION(addr::kRangeListReleaseAll, RangeListReleaseAll)
REX_GUEST_FUNCTION(addr::kRangeManagerConstruct, RangeManagerConstruct)
REX_GUEST_FUNCTION(addr::kPhysicalHeapConstruct, PhysicalHeapConstruct)
REX_GUEST_FUNCTION(addr::kPhysicalHeapGetStats, PhysicalHeapGetStats)
REX_GUEST_FUNCTION(addr::kPhysicalHeapBase, PhysicalHeapBase)
REX_GUEST_FUNCTION(addr::kPhysicalHeapSize, PhysicalHeapSize)
REX_GUEST_FUNCTION(addr::kRangeManagerTotals, RangeManagerTotals)
REX_GUEST_FUNCTION(addr::kRangeManagerHistogram, RangeManagerHistogram)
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
