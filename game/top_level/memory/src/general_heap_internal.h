#pragma once
// The general heap's block helpers shared by its files: a block header's fields and its places in
// the ring and the free list, the free list's index kept in step with them, the arena and the
// freeing and coalescing of a block (general_heap.cpp).
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <string>

#include "game/top_level/heap_layout.h"
#include "guest/containers.h"
#include "heap_index_internal.h"
#include "memory_internal.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::top_level::general_heap_detail {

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
constexpr guest::ListLinks kRing{general_heap::kNext, general_heap::kPrev};
constexpr guest::ListLinks kFreeList{general_heap::kNextFree, general_heap::kPrevFree};
// The arena memory types that the arena type names choose (write-combined, write-combined, uncached).
constexpr uint32_t kArenaTypes[3] = {3, 5, 7};

inline uint32_t Sentinel(uint32_t heap) { return heap + general_heap::kSentinel; }

inline uint32_t Next(const uint8_t* base, uint32_t h) { return Field(base, h, general_heap::kNext); }
inline uint32_t Prev(const uint8_t* base, uint32_t h) { return Field(base, h, general_heap::kPrev); }
inline uint32_t NextFree(const uint8_t* base, uint32_t h) { return Field(base, h, general_heap::kNextFree); }
inline uint32_t Flags(const uint8_t* base, uint32_t h) { return Field(base, h, general_heap::kFlags); }
inline bool IsAllocated(const uint8_t* base, uint32_t h) { return (Flags(base, h) & general_heap::kFlagAllocated) != 0; }

// Consecutive big-endian words of a header from `offset` on, written in one store (the bytes of one
// 32-bit store each).
template <size_t N>
inline void StoreWords(uint8_t* base, uint32_t h, uint32_t offset, const std::array<uint32_t, N>& words) {
  std::array<uint32_t, N> swapped;
  for (size_t i = 0; i < N; ++i) swapped[i] = rex::ByteSwap32(words[i]);
  std::memcpy(Fields(base, h) + offset, swapped.data(), sizeof(swapped));
}

// The alignment every block's data keeps: the default alignment word, at least 32, and a power of
// two so that headers stay on one lattice and a split never leaves less than a header.
inline uint32_t EffectiveAlignment(const uint8_t* base, uint32_t heap) {
  const uint32_t word = Field(base, heap, general_heap::kDefaultAlignment);
  return word <= kMinAlignment ? kMinAlignment : (word > kMaxAlignment ? kMaxAlignment : std::bit_ceil(word));
}

// Bytes a block of `size` takes, header included. `a` is the heap's alignment, a power of two, so the
// rounding is a mask rather than a division.
inline uint64_t Need(uint32_t a, uint32_t size) { return uint64_t(a) + ((uint64_t(size) + a - 1) & ~(uint64_t(a) - 1)); }

inline void ClearHeader(uint8_t* base, uint32_t h) { rex::FillGuest(base, h, 0, general_heap::kHeaderSize); }

inline void MakeFreeHeader(uint8_t* base, uint32_t h) {
  ClearHeader(base, h);
  SetField(base, h, general_heap::kTag, addr::kFreeBlockTag);
}

// Ring links: a new block h goes right after `after`.
inline void RingInsertAfter(uint8_t* base, uint32_t after, uint32_t h) {
  LinkBefore(base, Next(base, after), h, kRing);
}

// A new header h put into the ring before `next` (after the block `prev` that next points back at),
// written whole in one store: its links, and the flags, requested size, tag and serial word. The
// bytes are those of a cleared header filled in word by word.
struct NewHeader {
  uint32_t next_free = 0, prev_free = 0, tag = 0;
};
inline void PlaceHeader(uint8_t* base, uint32_t prev, uint32_t next, uint32_t h, const NewHeader& w) {
  static_assert(general_heap::kNext == 0 && general_heap::kPrev == 4 && general_heap::kNextFree == 8 && general_heap::kPrevFree == 12 &&
                general_heap::kTag == 24 && general_heap::kHeaderSize == 32);
  StoreWords<8>(base, h, general_heap::kNext, {next, prev, w.next_free, w.prev_free, 0, 0, w.tag, 0});
  SetField(base, prev, general_heap::kNext, h);
  SetField(base, next, general_heap::kPrev, h);
}

inline void RingUnlink(uint8_t* base, uint32_t h) { Unlink(base, h, kRing); }

// The index holds each free block's size, header included: the distance to the next block.
inline void IndexSize(RangeIndex& index, const uint8_t* base, uint32_t h) { index.Put(h, Next(base, h) - h); }

// Links h into the free list before `position` (the list's own link step, h's two words in one store).
inline void FreeListLinkBefore(uint8_t* base, uint32_t position, uint32_t h) {
  const uint32_t before = Field(base, position, general_heap::kPrevFree);
  StoreWords<2>(base, h, general_heap::kNextFree, {position, before});
  SetField(base, before, general_heap::kNextFree, h);
  SetField(base, position, general_heap::kPrevFree, h);
}

// Links a free block (already on the ring) into the free list and the index.
inline void FreeListInsertBefore(RangeIndex& index, uint8_t* base, uint32_t position, uint32_t h) {
  FreeListLinkBefore(base, position, h);
  IndexSize(index, base, h);
}

// Takes a block out of the free list (and out of the index, when given one: a caller that changes
// several blocks at once may index the outcome itself).
inline void FreeListUnlink(RangeIndex* index, uint8_t* base, uint32_t h) {
  Unlink(base, h, kFreeList);
  SetField(base, h, general_heap::kNextFree, 0);
  SetField(base, h, general_heap::kPrevFree, 0);
  if (index) index->Erase(h);
}

// Takes a block out of both lists; its four link words become 0 (the neighbour that absorbs it grows).
inline void RemoveAbsorbed(RangeIndex* index, uint8_t* base, uint32_t h) {
  RingUnlink(base, h);
  Unlink(base, h, kFreeList);
  StoreWords<4>(base, h, general_heap::kNext, {0, 0, 0, 0});
  if (index) index->Erase(h);
}

// The heap's arena, read once by an operation that checks several headers against it.
struct Arena {
  uint32_t start, size;
  bool Holds(uint32_t h) const {
    return h >= start && uint64_t(h) + general_heap::kHeaderSize <= uint64_t(start) + size && ((h - start) & 31) == 0;
  }
};
inline Arena ArenaOf(const uint8_t* base, uint32_t heap) {
  return {Field(base, heap, general_heap::kArenaBase), Field(base, heap, general_heap::kArenaSize)};
}

inline bool InArena(const uint8_t* base, uint32_t heap, uint32_t h) { return ArenaOf(base, heap).Holds(h); }

// A block's neighbours in the ring.
struct Neighbours {
  uint32_t prev, next;
};

// True when `h` is the header of an allocated block that a caller may free: inside the arena, not a
// boundary block, and linked into the ring between two blocks of the arena that point back at it.
// Anything else (the end address of the heap, a pointer into a block, a stray pointer, a block that
// is already free) is refused. The neighbours it checked are left in `around`.
inline bool IsFreeableBlock(const uint8_t* base, uint32_t heap, uint32_t h, Neighbours& around) {
  const Arena arena = ArenaOf(base, heap);
  if (!arena.Holds(h)) return false;
  const uint8_t* header = Fields(base, h);
  const uint32_t flags = rex::LoadBE32(header + general_heap::kFlags);
  if (!(flags & general_heap::kFlagAllocated) || (flags & general_heap::kFlagBoundary)) return false;
  const uint32_t next = rex::LoadBE32(header + general_heap::kNext), prev = rex::LoadBE32(header + general_heap::kPrev);
  if (!(prev < h && h < next) || !arena.Holds(prev) || !arena.Holds(next)) return false;
  around = {prev, next};
  return Next(base, prev) == h && Prev(base, next) == h;
}
inline bool IsFreeableBlock(const uint8_t* base, uint32_t heap, uint32_t h) {
  Neighbours around;
  return IsFreeableBlock(base, heap, h, around);
}

// Longest ring walk that can be sound: one step per 32 bytes of arena, plus the sentinel.
inline uint32_t WalkLimit(const uint8_t* base, uint32_t heap) {
  return Field(base, heap, general_heap::kArenaSize) / 32 + 4;
}

// The free of a header marked free, whose ring neighbours are `around`: inserted into the free list
// and coalesced, as InsertFree and Coalesce do one after the other. Free neighbours in the ring are
// its neighbours in the free list, so only a block between two allocated ones asks the index for its
// place; the index then learns the outcome in one or two steps.
inline void FreeAndCoalesce(RangeIndex& index, uint8_t* base, uint32_t heap, uint32_t h, Neighbours around) {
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
inline void CheckIndex([[maybe_unused]] const uint8_t* base, [[maybe_unused]] uint32_t heap) {
#ifndef NDEBUG
  const std::string mismatch = memory_detail::GeneralHeapIndexMismatch(base, heap);
  if (!mismatch.empty()) rex::LogError("core", "general heap {:08X}: {}", heap, mismatch);
  assert(mismatch.empty());
#endif
}


}  // namespace game::top_level::general_heap_detail
