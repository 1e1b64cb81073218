// The physical heap: one arena of write-combined memory that the heap never touches. Every range
// of the arena, free or allocated, is a 32-byte record from a pool of 10,000 inside the control
// block; the records in use form one address-ordered list of contiguous ranges. Allocation is first
// fit from the low end (even index) or the high end (odd index); freeing merges free neighbours and
// returns the merged records to the pool.
//
// Every operation runs under the heap pair's lock (heap table), so nothing here locks.
//
// Beside the in-use list the range manager keeps a host-side index (heap_index_internal.h): its free
// ranges by start address with their sizes, which first fit from either end searches, and its
// allocated ranges by start address, where a free finds its record; neither walks the list. The
// records, their order and the placement stay exactly those of the walks.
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

// (record): clears the range (flags to serial); the links stay.
void RangeRecordClear(PPCContext& ctx, uint8_t* base) { rex::FillGuest(base, Arg(ctx, 0) + physical_heap::kFlags, 0, 24); }

// (record, alignment) -> bytes from the start to the next multiple of the alignment.
void RangeRecordFrontPad(PPCContext& ctx, uint8_t* base) { ctx.r3 = FrontPad(base, Arg(ctx, 0), Arg(ctx, 1)); }

// (record, size, alignment) -> bytes above the highest aligned start at which size bytes still fit.
void RangeRecordBackPad(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = BackPad(base, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2));
}

// (record, n, out) -> out.
void RangeRecordSplitFront(PPCContext& ctx, uint8_t* base) {
  SplitFront(base, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2));
  ctx.r3 = Arg(ctx, 2);
}

// (record, n, out) -> out.
void RangeRecordSplitBack(PPCContext& ctx, uint8_t* base) {
  SplitBack(base, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2));
  ctx.r3 = Arg(ctx, 2);
}

// (a, b) -> 1 when both are free and a ends where b starts.
void RangeRecordCanMerge(PPCContext& ctx, uint8_t* base) { ctx.r3 = CanMerge(base, Arg(ctx, 0), Arg(ctx, 1)); }

// Counts the range in its size class (allocated classes first, then free).
void CountClass(uint8_t* base, uint32_t r, uint32_t histogram) {
  const uint32_t size = Size(base, r);
  const uint32_t cls = size < 256 ? 0 : size < 4096 ? 1 : size < 65536 ? 2 : size < 1048576 ? 3 : 4;
  const uint32_t counter = histogram + 4 * ((IsAllocated(base, r) ? 0 : 5) + cls);
  Store32(base, counter, Load32(base, counter) + 1);
}

// (record, histogram).
void RangeRecordCountClass(PPCContext& ctx, uint8_t* base) { CountClass(base, Arg(ctx, 0), Arg(ctx, 1)); }

// (record, size, alignment) -> 1 when the range is free and holds size bytes after aligning.
void RangeRecordFits(PPCContext& ctx, uint8_t* base) { ctx.r3 = Fits(base, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2)); }

// ---- the range manager's lists ----

// Links the pool's records, in address order, at the tail of the spare list.
void PoolInit(uint8_t* base, uint32_t manager) {
  const uint32_t pool = manager + physical_heap::kPool, head = SpareHead(manager);
  for (uint32_t i = 0; i < physical_heap::kPoolRecords; ++i) {
    const uint32_t r = pool + i * physical_heap::kRecordSize;
    rex::FillGuest(base, r, 0, physical_heap::kRecordSize);
    LinkBefore(base, head, r, kRecordLinks);
  }
}

void RangePoolInit(PPCContext& ctx, uint8_t* base) { PoolInit(base, Arg(ctx, 0)); }


// (out, manager, position, range) -> the new record, also stored at out.
// A record put anywhere: its start must lie strictly between its neighbours' for the index to hold.
void RangeListInsert(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = Arg(ctx, 0), manager = Arg(ctx, 1);
  HeapIndex& index = memory_detail::RangeManagerIndex(base, manager);
  const uint32_t r = ListInsert(&index, base, manager, Arg(ctx, 2), Arg(ctx, 3));
  const uint32_t head = InUseHead(manager);
  if (r != head && !index.aside) {
    const uint32_t prev = Field(base, r, physical_heap::kPrev), next = Next(base, r), start = Start(base, r);
    if ((prev != head && Start(base, prev) >= start) || (next != head && Start(base, next) <= start)) index.StandAside();
  }
  if (out) Store32(base, out, r);
  ctx.r3 = r;
  Settle(index, base, manager);
}


void RangeListReleaseAll(PPCContext& ctx, uint8_t* base) {
  ReleaseAll(base, Arg(ctx, 0));
  Settle(base, Arg(ctx, 0));
}

// (manager, arena, size): one free range over the arena, moved up to 32 bytes and cut to 32.
void RangeManagerConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), arena = Arg(ctx, 1), size = Arg(ctx, 2);
  HeapIndex& index = memory_detail::CurrentHeapIndexes().Reset(manager);
  Store32(base, manager + physical_heap::kInUseHeadAddress, InUseHead(manager));
  ResetHead(base, InUseHead(manager));
  Store32(base, manager + physical_heap::kSpareHeadAddress, SpareHead(manager));
  ResetHead(base, SpareHead(manager));
  Store32(base, manager + physical_heap::kPoolAddress, manager + physical_heap::kPool);
  PoolInit(base, manager);
  Store32(base, manager + physical_heap::kSerial, 0);
  ReleaseAll(base, manager);

  const uint64_t start = (uint64_t(arena) + kGranule - 1) / kGranule * kGranule;
  const uint64_t end = uint64_t(arena) + size;
  const uint32_t usable = end > start ? uint32_t(end - start) & ~(kGranule - 1) : 0;

  rex::GuestStackFrame frame(ctx, base, physical_heap::kRecordSize);
  const uint32_t range = frame.Local();
  rex::FillGuest(base, range, 0, physical_heap::kRecordSize);
  SetField(base, range, physical_heap::kStart, uint32_t(start));
  SetField(base, range, physical_heap::kSize, usable);
  ListInsert(&index, base, manager, InUseHead(manager), range);
  Store32(base, manager + physical_heap::kRangeStart, uint32_t(start));
  Store32(base, manager + physical_heap::kRangeEnd, uint32_t(start) + usable);
  CheckIndex(base, manager);
}

// (this, arena, size, name) -> this.
void PhysicalHeapConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), arena = Arg(ctx, 1), size = Arg(ctx, 2), name = Arg(ctx, 3);
  Store32(base, heap + physical_heap::kArenaBase, arena);
  Store32(base, heap + physical_heap::kArenaSize, size);
  Store32(base, heap + physical_heap::kVtable, addr::kPhysicalHeapVtable);
  rex::CallGuest(ctx, base, addr::kRangeManagerConstruct, {heap + physical_heap::kManager, arena, size});
  Store32(base, heap + physical_heap::kName, name);
  rex::FillGuest(base, heap + physical_heap::kStats, 0, physical_heap::kStatsSize);
  ctx.r3 = heap;
}

void PhysicalHeapGetStats(PPCContext& ctx, uint8_t*) { ctx.r3 = Arg(ctx, 0) + physical_heap::kStats; }
void PhysicalHeapBase(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Arg(ctx, 0) + physical_heap::kArenaBase); }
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
  for (uint32_t steps = kWalkLimit; r != head && steps; --steps, r = Next(base, r)) CountClass(base, r, histogram);
}


}  // namespace

namespace memory_detail {

namespace {

// The in-use list as the guest holds it: the free ranges' index entries in list order, and the
// allocated ranges' starts with their records.
void WalkInUse(const uint8_t* base, uint32_t manager, std::vector<RangeIndex::Entry>& free,
               std::vector<StartMap::Entry>& allocated) {
  const uint32_t head = InUseHead(manager);
  uint32_t r = Next(base, head);
  for (uint32_t steps = kWalkLimit; r != head && r != 0 && steps; --steps, r = Next(base, r)) {
    if (IsAllocated(base, r)) {
      allocated.push_back({Start(base, r), r});
    } else {
      free.push_back({Start(base, r), Size(base, r), r});
    }
  }
}

}  // namespace

void RebuildRangeManagerIndex(HeapIndex& index, const uint8_t* base, uint32_t manager) {
  if (!StartsRise(base, manager)) return index.StandAside();
  std::vector<RangeIndex::Entry> free;
  std::vector<StartMap::Entry> allocated;
  WalkInUse(base, manager, free, allocated);
  for (const RangeIndex::Entry& e : free) index.free.Put(e.key, e.size, e.payload);
  for (const StartMap::Entry& e : allocated) index.allocated.Put(e.key, e.record);
}

std::string RangeManagerIndexMismatch(const uint8_t* base, uint32_t manager) {
  if (const HeapIndex* index = CurrentHeapIndexes().Find(manager); index && index->aside) {
    if (StartsRise(base, manager)) return "the index stands aside though the starts rise along the list";
    if (index->free.size() != 0 || index->allocated.size() != 0) return "the index stands aside but holds entries";
    return {};
  }
  std::vector<RangeIndex::Entry> free;
  std::vector<StartMap::Entry> allocated;
  WalkInUse(base, manager, free, allocated);
  std::sort(allocated.begin(), allocated.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return IndexMismatch(manager, free, "range", &allocated);
}

}  // namespace memory_detail

// Inside the module the range manager's own steps (record helpers, list insertion and release,
// carving, merging, the searches and the free) are called directly: they keep the range index in step
// with the in-use list, and no hook or test stands in for them. Their addresses still lead to the same
// bodies for any other caller. The statistics walks, the range manager's construction and
// OperatorDelete are reached by address.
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

}  // namespace game::top_level
