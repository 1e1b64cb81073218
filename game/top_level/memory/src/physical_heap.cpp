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

namespace ph = physical_heap;
using memory_detail::Arg;
using memory_detail::Field;
using memory_detail::Fields;
using memory_detail::HeapIndex;
using memory_detail::LinkBefore;
using memory_detail::RangeIndex;
using memory_detail::SetField;
using memory_detail::Unlink;
using rex::Load32;
using rex::Store32;

constexpr uint32_t kGranule = 32;
constexpr uint32_t kMaxAlignment = 1u << 31;
constexpr uint32_t kWalkLimit = ph::kPoolRecords + 1;
// The in-use and spare lists run through every record's first two words.
constexpr guest::ListLinks kRecordLinks{ph::kNext, ph::kPrev};

uint32_t InUseHead(uint32_t manager) { return manager + ph::kInUseHead; }
uint32_t SpareHead(uint32_t manager) { return manager + ph::kSpareHead; }
void SetFlags(uint8_t* base, uint32_t r, uint8_t flags) { Fields(base, r)[ph::kFlags] = flags; }

uint32_t Next(const uint8_t* base, uint32_t r) { return Field(base, r, ph::kNext); }
uint32_t Start(const uint8_t* base, uint32_t r) { return Field(base, r, ph::kStart); }
uint32_t Size(const uint8_t* base, uint32_t r) { return Field(base, r, ph::kSize); }
bool IsAllocated(const uint8_t* base, uint32_t r) { return (Fields(base, r)[ph::kFlags] & ph::kFlagAllocated) != 0; }

void ResetHead(uint8_t* base, uint32_t head) {
  SetField(base, head, ph::kNext, head);
  SetField(base, head, ph::kPrev, head);
}

// A record in use is indexed by its start: while free with its size among the ranges a fit search
// may take, while allocated in the map a free looks it up in. A start that the index gives another
// record already makes the index stand aside.
void IndexRecord(HeapIndex& index, const uint8_t* base, uint32_t r) {
  if (index.aside) return;
  const uint32_t start = Start(base, r);
  const uint32_t mapped = index.allocated.Find(start);
  const auto free = index.free.Find(start);
  if ((mapped != 0 && mapped != r) || (free && free->payload != r)) return index.StandAside();
  if (IsAllocated(base, r)) {
    index.free.Erase(start);
    index.allocated.Put(start, r);
  } else {
    index.allocated.Erase(start);
    index.free.Put(start, Size(base, r), r);
  }
}

// Debug builds compare the index with a walk of the in-use list after every operation that changes
// either.
void CheckIndex([[maybe_unused]] const uint8_t* base, [[maybe_unused]] uint32_t manager) {
#ifndef NDEBUG
  const std::string mismatch = memory_detail::RangeManagerIndexMismatch(base, manager);
  if (!mismatch.empty()) rex::LogError("core", "range manager {:08X}: {}", manager, mismatch);
  assert(mismatch.empty());
#endif
}

// Whether the starts rise strictly along the in-use list, which the index needs.
bool StartsRise(const uint8_t* base, uint32_t manager) {
  const uint32_t head = InUseHead(manager);
  uint32_t r = Next(base, head);
  for (uint32_t steps = kWalkLimit, previous = 0, first = 1; r != head && r != 0 && steps;
       --steps, first = 0, r = Next(base, r)) {
    const uint32_t start = Start(base, r);
    if (!first && start <= previous) return false;
    previous = start;
  }
  return true;
}

// An index that stands aside is rebuilt from the list at the end of the operation after which the
// starts rise again; the debug check follows.
void Settle(HeapIndex& index, const uint8_t* base, uint32_t manager) {
  if (index.aside && StartsRise(base, manager)) {
    index.Clear();
    memory_detail::RebuildRangeManagerIndex(index, base, manager);
  }
  CheckIndex(base, manager);
}
void Settle(const uint8_t* base, uint32_t manager) { Settle(memory_detail::RangeManagerIndex(base, manager), base, manager); }

// True when the spare list holds at least n records.
bool SpareAvailable(const uint8_t* base, uint32_t manager, uint32_t n) {
  const uint32_t head = SpareHead(manager);
  uint32_t r = Next(base, head);
  for (; n && r != head; --n) r = Next(base, r);
  return n == 0;
}

void SetFreePiece(uint8_t* base, uint32_t r, uint32_t tag) {
  SetFlags(base, r, 0);
  SetField(base, r, ph::kAlignment, 0);
  SetField(base, r, ph::kTag, tag);
}

// Marks a record allocated with the next serial number; returns its start.
uint32_t MarkAllocated(uint8_t* base, uint32_t manager, uint32_t r, uint32_t alignment, uint32_t tag) {
  const uint32_t serial = Load32(base, manager + ph::kSerial);
  Store32(base, manager + ph::kSerial, serial + 1);
  SetFlags(base, r, ph::kFlagAllocated);
  SetField(base, r, ph::kAlignment, alignment);
  SetField(base, r, ph::kTag, tag);
  SetField(base, r, ph::kRecordSerial, serial);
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

// ---- range records ----

// (std::has_single_bit needs a population count, a library call on baseline x86-64.)
bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Bytes from a range's start to the next multiple of the alignment.
uint32_t FrontPadAt(uint32_t start, uint32_t alignment) {
  if (PowerOfTwo(alignment)) return (0u - start) & (alignment - 1);  // every normalised request
  return alignment ? uint32_t((alignment - start % alignment) % alignment) : 0;
}
uint32_t FrontPad(const uint8_t* base, uint32_t r, uint32_t alignment) {
  return FrontPadAt(Start(base, r), alignment);
}

// Bytes above the highest aligned start in a range at which size bytes still fit.
uint32_t BackPadAt(uint32_t start, uint32_t total, uint32_t size, uint32_t alignment) {
  const uint64_t end = uint64_t(start) + total;
  if (alignment == 0 || end < size) return 0;
  const uint64_t placed = PowerOfTwo(alignment) ? (end - size) & ~(uint64_t(alignment) - 1)
                                                : (end - size) / alignment * alignment;
  return uint32_t(end - (placed + size));
}
uint32_t BackPad(const uint8_t* base, uint32_t r, uint32_t size, uint32_t alignment) {
  return BackPadAt(Start(base, r), Size(base, r), size, alignment);
}

// Copies a record's range (flags to serial, 24 bytes) to another record; the links stay.
void CopyRange(uint8_t* base, uint32_t from, uint32_t to) {
  uint8_t range[ph::kRecordSize - ph::kFlags];
  std::memcpy(range, Fields(base, from) + ph::kFlags, sizeof(range));
  std::memcpy(Fields(base, to) + ph::kFlags, range, sizeof(range));
}

// out receives the first n bytes of the record's range; the record keeps the rest.
void SplitFront(uint8_t* base, uint32_t r, uint32_t n, uint32_t out) {
  CopyRange(base, r, out);
  SetField(base, out, ph::kSize, n);
  SetField(base, r, ph::kStart, Start(base, r) + n);
  SetField(base, r, ph::kSize, Size(base, r) - n);
}

// The record keeps its last n bytes; out receives the part below them.
void SplitBack(uint8_t* base, uint32_t r, uint32_t n, uint32_t out) {
  CopyRange(base, r, out);
  const uint32_t below = Size(base, r) - n;
  SetField(base, out, ph::kSize, below);
  SetField(base, r, ph::kStart, Start(base, r) + below);
  SetField(base, r, ph::kSize, n);
}

bool CanMerge(const uint8_t* base, uint32_t a, uint32_t b) {
  return !IsAllocated(base, a) && !IsAllocated(base, b) && uint64_t(Start(base, a)) + Size(base, a) == Start(base, b);
}

// A range large enough for size bytes after aligning its start.
bool FitsAt(uint32_t start, uint32_t total, uint32_t size, uint32_t alignment) {
  return uint64_t(size) + FrontPadAt(start, alignment) <= total;
}
// Free and large enough for size bytes after aligning its start.
bool Fits(const uint8_t* base, uint32_t r, uint32_t size, uint32_t alignment) {
  return !IsAllocated(base, r) && FitsAt(Start(base, r), Size(base, r), size, alignment);
}

// (record): clears the range (flags to serial); the links stay.
void RangeRecordClear(PPCContext& ctx, uint8_t* base) { rex::FillGuest(base, Arg(ctx, 0) + ph::kFlags, 0, 24); }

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
  const uint32_t pool = manager + ph::kPool, head = SpareHead(manager);
  for (uint32_t i = 0; i < ph::kPoolRecords; ++i) {
    const uint32_t r = pool + i * ph::kRecordSize;
    rex::FillGuest(base, r, 0, ph::kRecordSize);
    LinkBefore(base, head, r, kRecordLinks);
  }
}

void RangePoolInit(PPCContext& ctx, uint8_t* base) { PoolInit(base, Arg(ctx, 0)); }

// Takes the first spare record, copies the range into it and links it before position; returns the
// record, or the in-use list's head when there is no spare record. The record is indexed unless the
// caller (a carve, which re-indexes every record it touches at once) passes no index.
uint32_t ListInsert(HeapIndex* index, uint8_t* base, uint32_t manager, uint32_t position, uint32_t range) {
  const uint32_t spare_head = SpareHead(manager);
  const uint32_t r = Next(base, spare_head);
  if (r == spare_head) return InUseHead(manager);
  CopyRange(base, range, r);
  Unlink(base, r, kRecordLinks);
  LinkBefore(base, position, r, kRecordLinks);
  if (index) IndexRecord(*index, base, r);
  return r;
}

// (out, manager, position, range) -> the new record, also stored at out.
// A record put anywhere: its start must lie strictly between its neighbours' for the index to hold.
void RangeListInsert(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = Arg(ctx, 0), manager = Arg(ctx, 1);
  HeapIndex& index = memory_detail::RangeManagerIndex(base, manager);
  const uint32_t r = ListInsert(&index, base, manager, Arg(ctx, 2), Arg(ctx, 3));
  const uint32_t head = InUseHead(manager);
  if (r != head && !index.aside) {
    const uint32_t prev = Field(base, r, ph::kPrev), next = Next(base, r), start = Start(base, r);
    if ((prev != head && Start(base, prev) >= start) || (next != head && Start(base, next) <= start)) index.StandAside();
  }
  if (out) Store32(base, out, r);
  ctx.r3 = r;
  Settle(index, base, manager);
}

// Every record in use goes to the spare list.
void ReleaseAll(uint8_t* base, uint32_t manager) {
  const uint32_t head = InUseHead(manager), spare = SpareHead(manager);
  for (uint32_t steps = kWalkLimit; Next(base, head) != head && steps; --steps) {
    const uint32_t r = Next(base, head);
    Unlink(base, r, kRecordLinks);
    LinkBefore(base, spare, r, kRecordLinks);
  }
  memory_detail::RangeManagerIndex(base, manager).Clear();
}

void RangeListReleaseAll(PPCContext& ctx, uint8_t* base) {
  ReleaseAll(base, Arg(ctx, 0));
  Settle(base, Arg(ctx, 0));
}

// (manager, arena, size): one free range over the arena, moved up to 32 bytes and cut to 32.
void RangeManagerConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), arena = Arg(ctx, 1), size = Arg(ctx, 2);
  HeapIndex& index = memory_detail::CurrentHeapIndexes().Reset(manager);
  Store32(base, manager + ph::kInUseHeadAddress, InUseHead(manager));
  ResetHead(base, InUseHead(manager));
  Store32(base, manager + ph::kSpareHeadAddress, SpareHead(manager));
  ResetHead(base, SpareHead(manager));
  Store32(base, manager + ph::kPoolAddress, manager + ph::kPool);
  PoolInit(base, manager);
  Store32(base, manager + ph::kSerial, 0);
  ReleaseAll(base, manager);

  const uint64_t start = (uint64_t(arena) + kGranule - 1) / kGranule * kGranule;
  const uint64_t end = uint64_t(arena) + size;
  const uint32_t usable = end > start ? uint32_t(end - start) & ~(kGranule - 1) : 0;

  rex::GuestStackFrame frame(ctx, base, ph::kRecordSize);
  const uint32_t range = frame.Local();
  rex::FillGuest(base, range, 0, ph::kRecordSize);
  SetField(base, range, ph::kStart, uint32_t(start));
  SetField(base, range, ph::kSize, usable);
  ListInsert(&index, base, manager, InUseHead(manager), range);
  Store32(base, manager + ph::kRangeStart, uint32_t(start));
  Store32(base, manager + ph::kRangeEnd, uint32_t(start) + usable);
  CheckIndex(base, manager);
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
  for (uint32_t steps = kWalkLimit; r != head && steps; --steps, r = Next(base, r)) CountClass(base, r, histogram);
}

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
  rex::GuestStackFrame frame(ctx, base, ph::kRecordSize);
  const uint32_t piece = frame.Local();
  uint32_t gap = 0;
  if (pad) {
    SplitFront(base, r, pad, piece);
    SetFreePiece(base, piece, addr::kGapRangeTag);
    SetField(base, piece, ph::kRecordSerial, 0);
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
  rex::GuestStackFrame frame(ctx, base, ph::kRecordSize);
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
    SetField(base, piece, ph::kRecordSerial, 0);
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
    rex::GuestStackFrame frame(ctx, base, ph::kRecordSize);
    MarkAllocated(base, manager, r, alignment, tag);
    index.allocated.Put(start, r);
    index.free.Erase(start);
    return start;
  }
  const uint32_t spare_head = SpareHead(manager), spare = Next(base, spare_head);
  if (spare == spare_head) return 0;
  rex::GuestStackFrame frame(ctx, base, ph::kRecordSize);
  const uint32_t piece = frame.Local();
  // The piece cut off, as the stack record and then the spare record receive it: each copies the
  // record's range and then takes the piece's own fields (stored in place rather than built in a
  // buffer and copied, which would make the copies wait on the buffer's narrower stores).
  const uint32_t below = total - size;
  uint8_t* const copies[] = {rex::HostPtr(base, piece) + ph::kFlags, Fields(base, spare) + ph::kFlags};
  for (uint8_t* range : copies) {
    std::memcpy(range, fields + ph::kFlags, ph::kRecordSize - ph::kFlags);
    rex::StoreBE32(range + (ph::kSize - ph::kFlags), high ? below : size);
    if (high) {
      range[0] = 0;
      rex::StoreBE32(range + (ph::kAlignment - ph::kFlags), 0);
      rex::StoreBE32(range + (ph::kTag - ph::kFlags), addr::kRemainderRangeTag);
      rex::StoreBE32(range + (ph::kRecordSerial - ph::kFlags), 0);
    }
  }
  SetField(base, r, ph::kStart, start + (high ? below : size));
  SetField(base, r, ph::kSize, high ? size : below);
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
  SetField(base, a, ph::kSize, Size(base, a) + Size(base, b));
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

// ---- allocation and free ----

// The first range from the lowest (or the highest) that fits, found by a walk of the list, carved:
// the search while the index stands aside.
uint32_t AllocByWalk(PPCContext& ctx, HeapIndex& index, uint8_t* base, uint32_t manager, uint32_t size,
                     uint32_t tag, uint32_t alignment, bool high) {
  const uint32_t head = InUseHead(manager);
  uint32_t r = high ? Field(base, head, ph::kPrev) : Next(base, head);
  for (uint32_t steps = kWalkLimit; r != head && r != 0 && steps; --steps) {
    if (Fits(base, r, size, alignment)) {
      return high ? CarveHigh(ctx, index, base, manager, r, size, alignment, tag)
                  : CarveLow(ctx, index, base, manager, r, size, alignment, tag);
    }
    r = high ? Field(base, r, ph::kPrev) : Next(base, r);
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
  const uint32_t manager = Arg(ctx, 0) + ph::kManager, size = Arg(ctx, 1), index = Arg(ctx, 2), tag = Arg(ctx, 3),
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
  const uint32_t r = FindByStart(base, Arg(ctx, 0) + ph::kManager, Arg(ctx, 1));
  ctx.r3 = r ? Size(base, r) : 0;
}

// b's record (free, contiguous after the free a) returns to the spare list and a's record takes
// the bytes: Merge's guest steps, on sizes known already.
void Absorbed(uint8_t* base, uint32_t manager, uint32_t a, uint32_t b, uint32_t size) {
  SetField(base, a, ph::kSize, size);
  Unlink(base, b, kRecordLinks);
  LinkBefore(base, SpareHead(manager), b, kRecordLinks);
}

// The free while the index stands aside, as its steps go: the first record in the list that starts
// at the block, when allocated, is marked free and merged into the one before it, then the survivor
// with the one after it.
uint32_t FreeByWalk(uint8_t* base, uint32_t manager, uint32_t block) {
  const uint32_t r = FirstFromStart(base, manager, block);
  if (!r || !IsAllocated(base, r)) return 0;
  SetFlags(base, r, uint8_t(Fields(base, r)[ph::kFlags] & ~ph::kFlagAllocated));
  const uint32_t head = InUseHead(manager), prev = Field(base, r, ph::kPrev);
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
  if (!(fields[ph::kFlags] & ph::kFlagAllocated)) return 0;
  index.allocated.EraseAt(slot);
  fields[ph::kFlags] = uint8_t(fields[ph::kFlags] & ~ph::kFlagAllocated);
  const uint32_t size = rex::LoadBE32(fields + ph::kSize);
  RangeIndex::Joined joined;
  index.free.Join(block, size, r, joined);  // the map's key is the record's start
  const uint32_t prev = rex::LoadBE32(fields + ph::kPrev), next = rex::LoadBE32(fields + ph::kNext);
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
  const uint32_t manager = Arg(ctx, 0) + ph::kManager;
  ctx.r3 = FreeRange(base, manager, Arg(ctx, 1));
  CheckIndex(base, manager);
}

// (this, flags) -> this. The arena stays with the platform.
void PhysicalHeapDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t heap = Arg(ctx, 0), flags = Arg(ctx, 1);
  const uint32_t manager = heap + ph::kManager;
  ReleaseAll(base, manager);
  ResetHead(base, InUseHead(manager));
  ResetHead(base, SpareHead(manager));
  Store32(base, heap + ph::kVtable, addr::kHeapBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, addr::kOperatorDelete, {heap});
  ctx.r3 = heap;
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
