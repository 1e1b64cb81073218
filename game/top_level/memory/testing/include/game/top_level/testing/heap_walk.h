#pragma once
// Independent readers of the game's heaps in guest memory: a general heap's ring and free list, a
// physical heap's ranges, and a walk over the heap table listing every live block by heap, tag and
// serial, for tests that check what a run left allocated.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/top_level/addresses.h"
#include "game/top_level/heap_layout.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::top_level::testing {

// ---- The general heap's layout ----
struct GeneralBlock {
  uint32_t header, next, size, flags, requested, tag, serial;
  bool allocated() const { return flags & 0x80000000u; }
};
struct GeneralHeapView {
  std::vector<GeneralBlock> ring;      // sentinel excluded, in ring order
  std::vector<uint32_t> free_list;     // headers, in list order
  uint32_t arena = 0, size = 0;
};

// ---- The physical heap's layout ----
struct RangeRecord {
  uint32_t record, start, size, alignment, tag, serial;
  bool allocated;
};

using rex::Load32;
using rex::Load8;

inline GeneralHeapView ReadGeneralHeap(const uint8_t* base, uint32_t heap) {
  GeneralHeapView view;
  view.arena = Load32(base, heap + general_heap::kArenaBase);
  view.size = Load32(base, heap + general_heap::kArenaSize);
  const uint32_t sentinel = heap + general_heap::kSentinel;
  const size_t limit = view.size / 32 + 4;
  // A link that leaves readable memory ends the walk (a damaged or given-back heap).
  for (uint32_t h = Load32(base, sentinel); h != sentinel && view.ring.size() < limit && rex::GuestRangeAccessible(h, 32);
       h = Load32(base, h)) {
    const uint32_t next = Load32(base, h);
    view.ring.push_back({h, next, next - h, Load32(base, h + general_heap::kFlags), Load32(base, h + general_heap::kRequestedSize),
                         Load32(base, h + general_heap::kTag), Load32(base, h + general_heap::kBlockSerial)});
  }
  for (uint32_t h = Load32(base, sentinel + general_heap::kNextFree);
       h != sentinel && view.free_list.size() < limit && rex::GuestRangeAccessible(h, 32);
       h = Load32(base, h + general_heap::kNextFree)) {
    view.free_list.push_back(h);
  }
  return view;
}

inline std::vector<RangeRecord> ReadRanges(const uint8_t* base, uint32_t heap) {
  std::vector<RangeRecord> out;
  const uint32_t head = heap + physical_heap::kManager + physical_heap::kInUseHead;
  for (uint32_t r = Load32(base, head); r != head && out.size() <= physical_heap::kPoolRecords && rex::GuestRangeAccessible(r, 32);
       r = Load32(base, r)) {
    out.push_back({r, Load32(base, r + physical_heap::kStart), Load32(base, r + physical_heap::kSize), Load32(base, r + physical_heap::kAlignment),
                   Load32(base, r + physical_heap::kTag), Load32(base, r + physical_heap::kRecordSerial),
                   (Load8(base, r + physical_heap::kFlags) & 0x80) != 0});
  }
  return out;
}

inline uint32_t CountSpareRecords(const uint8_t* base, uint32_t heap) {
  const uint32_t head = heap + physical_heap::kManager + physical_heap::kSpareHead;
  uint32_t n = 0;
  for (uint32_t r = Load32(base, head); r != head && n <= physical_heap::kPoolRecords; r = Load32(base, r)) ++n;
  return n;
}

// ---- Every live block of the heap table's heaps ----
struct LiveBlock {
  uint32_t heap;       // index in the heap table
  uint32_t address;    // the block header (general) or the range start (physical)
  uint32_t size;       // bytes asked for (general) or the range's size (physical)
  uint32_t tag;        // the tag word: the address of the tag's text
  uint32_t serial;
  bool operator<(const LiveBlock& o) const {
    return heap != o.heap ? heap < o.heap : address != o.address ? address < o.address : serial < o.serial;
  }
  bool operator==(const LiveBlock& o) const { return heap == o.heap && address == o.address && serial == o.serial; }
};

// The tag's text, or its word in hexadecimal when it names no readable text.
inline std::string TagText(const uint8_t* base, uint32_t tag) {
  std::string text;
  for (uint32_t k = 0; tag != 0 && k < 64 && rex::GuestRangeAccessible(tag + k, 1); ++k) {
    const char c = char(rex::Load8(base, tag + k));
    if (c == 0) break;
    text.push_back(c);
  }
  if (!text.empty()) return text;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", tag);
  return hex;
}

// The allocated blocks of every general and physical heap in the heap table (the general heaps'
// boundary blocks left out), in heap and address order; a heap listed under several indexes is
// walked once, under its first.
inline std::vector<LiveBlock> LiveBlocks(const uint8_t* base) {
  std::vector<LiveBlock> out;
  std::vector<uint32_t> walked;
  for (uint32_t i = 0; i < kHeapTableEntries; ++i) {
    const uint32_t heap = Load32(base, addr::kHeapTable + 4 * i);
    if (heap == 0 || !rex::GuestRangeAccessible(heap, 4)) continue;
    if (std::find(walked.begin(), walked.end(), heap) != walked.end()) continue;
    walked.push_back(heap);
    const uint32_t vtable = Load32(base, heap);
    // A heap whose control block is no longer readable (memory given back at the title's end) has
    // nothing to list.
    if (!rex::GuestRangeAccessible(heap, vtable == addr::kGeneralHeapVtable ? general_heap::kControlBlockSize : 4)) {
      continue;
    }
    if (vtable == addr::kGeneralHeapVtable) {
      for (const GeneralBlock& b : ReadGeneralHeap(base, heap).ring) {
        if (b.allocated() && (b.flags & general_heap::kFlagBoundary) == 0) out.push_back({i, b.header, b.requested, b.tag, b.serial});
      }
    } else if (vtable == addr::kPhysicalHeapVtable) {
      for (const RangeRecord& r : ReadRanges(base, heap)) {
        if (r.allocated) out.push_back({i, r.start, r.size, r.tag, r.serial});
      }
    }
  }
  return out;
}

}  // namespace game::top_level::testing
