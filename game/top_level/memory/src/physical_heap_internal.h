#pragma once
// The physical heap's record helpers shared by its files: a range record's fields and its place in
// the in-use and spare lists, the index kept in step with them, and the pads, splits and fits of a
// range (physical_heap.cpp).
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

#include "game/top_level/heap_layout.h"
#include "guest/containers.h"
#include "heap_index_internal.h"
#include "memory_internal.h"
#include "rex/guest_access.h"

namespace game::top_level::physical_heap_detail {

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
constexpr uint32_t kWalkLimit = physical_heap::kPoolRecords + 1;
// The in-use and spare lists run through every record's first two words.
constexpr guest::ListLinks kRecordLinks{physical_heap::kNext, physical_heap::kPrev};

inline uint32_t InUseHead(uint32_t manager) { return manager + physical_heap::kInUseHead; }
inline uint32_t SpareHead(uint32_t manager) { return manager + physical_heap::kSpareHead; }
inline void SetFlags(uint8_t* base, uint32_t r, uint8_t flags) { Fields(base, r)[physical_heap::kFlags] = flags; }

inline uint32_t Next(const uint8_t* base, uint32_t r) { return Field(base, r, physical_heap::kNext); }
inline uint32_t Start(const uint8_t* base, uint32_t r) { return Field(base, r, physical_heap::kStart); }
inline uint32_t Size(const uint8_t* base, uint32_t r) { return Field(base, r, physical_heap::kSize); }
inline bool IsAllocated(const uint8_t* base, uint32_t r) { return (Fields(base, r)[physical_heap::kFlags] & physical_heap::kFlagAllocated) != 0; }

inline void ResetHead(uint8_t* base, uint32_t head) {
  SetField(base, head, physical_heap::kNext, head);
  SetField(base, head, physical_heap::kPrev, head);
}

// A record in use is indexed by its start: while free with its size among the ranges a fit search
// may take, while allocated in the map a free looks it up in. A start that the index gives another
// record already makes the index stand aside.
inline void IndexRecord(HeapIndex& index, const uint8_t* base, uint32_t r) {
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
inline void CheckIndex([[maybe_unused]] const uint8_t* base, [[maybe_unused]] uint32_t manager) {
#ifndef NDEBUG
  const std::string mismatch = memory_detail::RangeManagerIndexMismatch(base, manager);
  if (!mismatch.empty()) rex::LogError("core", "range manager {:08X}: {}", manager, mismatch);
  assert(mismatch.empty());
#endif
}

// Whether the starts rise strictly along the in-use list, which the index needs.
inline bool StartsRise(const uint8_t* base, uint32_t manager) {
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
inline void Settle(HeapIndex& index, const uint8_t* base, uint32_t manager) {
  if (index.aside && StartsRise(base, manager)) {
    index.Clear();
    memory_detail::RebuildRangeManagerIndex(index, base, manager);
  }
  CheckIndex(base, manager);
}
inline void Settle(const uint8_t* base, uint32_t manager) { Settle(memory_detail::RangeManagerIndex(base, manager), base, manager); }

// True when the spare list holds at least n records.
inline bool SpareAvailable(const uint8_t* base, uint32_t manager, uint32_t n) {
  const uint32_t head = SpareHead(manager);
  uint32_t r = Next(base, head);
  for (; n && r != head; --n) r = Next(base, r);
  return n == 0;
}

inline void SetFreePiece(uint8_t* base, uint32_t r, uint32_t tag) {
  SetFlags(base, r, 0);
  SetField(base, r, physical_heap::kAlignment, 0);
  SetField(base, r, physical_heap::kTag, tag);
}

// Marks a record allocated with the next serial number; returns its start.
inline uint32_t MarkAllocated(uint8_t* base, uint32_t manager, uint32_t r, uint32_t alignment, uint32_t tag) {
  const uint32_t serial = Load32(base, manager + physical_heap::kSerial);
  Store32(base, manager + physical_heap::kSerial, serial + 1);
  SetFlags(base, r, physical_heap::kFlagAllocated);
  SetField(base, r, physical_heap::kAlignment, alignment);
  SetField(base, r, physical_heap::kTag, tag);
  SetField(base, r, physical_heap::kRecordSerial, serial);
  return Start(base, r);
}

// Size rounded up to 32 bytes (at least 32) and alignment of at least 32, a power of two so that
// every start stays a multiple of 32. False when the request cannot be represented.
inline bool NormaliseRequest(uint32_t& size, uint32_t& alignment) {
  const uint64_t rounded = std::max<uint64_t>((uint64_t(size) + kGranule - 1) / kGranule * kGranule, kGranule);
  if (rounded > 0xFFFFFFFFull || alignment > kMaxAlignment) return false;
  size = uint32_t(rounded);
  alignment = std::bit_ceil(std::max(alignment, kGranule));
  return true;
}



// (std::has_single_bit needs a population count, a library call on baseline x86-64.)
inline bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Bytes from a range's start to the next multiple of the alignment.
inline uint32_t FrontPadAt(uint32_t start, uint32_t alignment) {
  if (PowerOfTwo(alignment)) return (0u - start) & (alignment - 1);  // every normalised request
  return alignment ? uint32_t((alignment - start % alignment) % alignment) : 0;
}
inline uint32_t FrontPad(const uint8_t* base, uint32_t r, uint32_t alignment) {
  return FrontPadAt(Start(base, r), alignment);
}

// Bytes above the highest aligned start in a range at which size bytes still fit.
inline uint32_t BackPadAt(uint32_t start, uint32_t total, uint32_t size, uint32_t alignment) {
  const uint64_t end = uint64_t(start) + total;
  if (alignment == 0 || end < size) return 0;
  const uint64_t placed = PowerOfTwo(alignment) ? (end - size) & ~(uint64_t(alignment) - 1)
                                                : (end - size) / alignment * alignment;
  return uint32_t(end - (placed + size));
}
inline uint32_t BackPad(const uint8_t* base, uint32_t r, uint32_t size, uint32_t alignment) {
  return BackPadAt(Start(base, r), Size(base, r), size, alignment);
}

// Copies a record's range (flags to serial, 24 bytes) to another record; the links stay.
inline void CopyRange(uint8_t* base, uint32_t from, uint32_t to) {
  uint8_t range[physical_heap::kRecordSize - physical_heap::kFlags];
  std::memcpy(range, Fields(base, from) + physical_heap::kFlags, sizeof(range));
  std::memcpy(Fields(base, to) + physical_heap::kFlags, range, sizeof(range));
}

// out receives the first n bytes of the record's range; the record keeps the rest.
inline void SplitFront(uint8_t* base, uint32_t r, uint32_t n, uint32_t out) {
  CopyRange(base, r, out);
  SetField(base, out, physical_heap::kSize, n);
  SetField(base, r, physical_heap::kStart, Start(base, r) + n);
  SetField(base, r, physical_heap::kSize, Size(base, r) - n);
}

// The record keeps its last n bytes; out receives the part below them.
inline void SplitBack(uint8_t* base, uint32_t r, uint32_t n, uint32_t out) {
  CopyRange(base, r, out);
  const uint32_t below = Size(base, r) - n;
  SetField(base, out, physical_heap::kSize, below);
  SetField(base, r, physical_heap::kStart, Start(base, r) + below);
  SetField(base, r, physical_heap::kSize, n);
}

inline bool CanMerge(const uint8_t* base, uint32_t a, uint32_t b) {
  return !IsAllocated(base, a) && !IsAllocated(base, b) && uint64_t(Start(base, a)) + Size(base, a) == Start(base, b);
}

// A range large enough for size bytes after aligning its start.
inline bool FitsAt(uint32_t start, uint32_t total, uint32_t size, uint32_t alignment) {
  return uint64_t(size) + FrontPadAt(start, alignment) <= total;
}
// Free and large enough for size bytes after aligning its start.
inline bool Fits(const uint8_t* base, uint32_t r, uint32_t size, uint32_t alignment) {
  return !IsAllocated(base, r) && FitsAt(Start(base, r), Size(base, r), size, alignment);
}

// Takes the first spare record, copies the range into it and links it before position; returns the
// record, or the in-use list's head when there is no spare record. The record is indexed unless the
// caller (a carve, which re-indexes every record it touches at once) passes no index.
inline uint32_t ListInsert(HeapIndex* index, uint8_t* base, uint32_t manager, uint32_t position, uint32_t range) {
  const uint32_t spare_head = SpareHead(manager);
  const uint32_t r = Next(base, spare_head);
  if (r == spare_head) return InUseHead(manager);
  CopyRange(base, range, r);
  Unlink(base, r, kRecordLinks);
  LinkBefore(base, position, r, kRecordLinks);
  if (index) IndexRecord(*index, base, r);
  return r;
}

// Every record in use goes to the spare list.
inline void ReleaseAll(uint8_t* base, uint32_t manager) {
  const uint32_t head = InUseHead(manager), spare = SpareHead(manager);
  for (uint32_t steps = kWalkLimit; Next(base, head) != head && steps; --steps) {
    const uint32_t r = Next(base, head);
    Unlink(base, r, kRecordLinks);
    LinkBefore(base, spare, r, kRecordLinks);
  }
  memory_detail::RangeManagerIndex(base, manager).Clear();
}

}  // namespace game::top_level::physical_heap_detail
