#pragma once
// The host-side indexes of the heaps: one per heap control block (per range manager for the physical
// kind), owned by the kernel state so that they live exactly as long as the guest memory they
// describe. A heap's index is made empty when the heap is built and, where a heap was built without
// one, rebuilt from a walk of its guest lists on first use.
//
// The guest structures stay the truth: every operation that changes a heap's lists changes its index
// the same way, and the checks below compare the two in debug builds and in the tests.

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "range_index_internal.h"
#include "rex/kernel.h"

namespace game::top_level::memory_detail {

// One heap's host-side index: the ranges a fit search may take (free blocks, free ranges) by address
// with their sizes, and for a range manager its allocated ranges by start address, which a free looks
// up.
struct HeapIndex {
  RangeIndex free;
  StartMap allocated;
  // A range manager's index holds one entry per start, and its order is the list's only while the
  // starts rise strictly along the in-use list. Steps called by address can break that (a record
  // inserted anywhere, an empty range beside one that starts where it does); from then on the index
  // stands aside, empty, the operations walk the list as the guest's own steps do, and the index is
  // rebuilt once a walk finds the starts rising again.
  bool aside = false;
  void Clear() {
    free.Clear();
    allocated.Clear();
    aside = false;
  }
  void StandAside() {
    Clear();
    aside = true;
  }
};

// Moves on whenever a set of heap indexes is made or destroyed, so that a look-up cached by a thread
// (below) cannot outlive the index it found.
inline std::atomic<uint64_t> heap_indexes_epoch{0};

class HeapIndexes {
 public:
  explicit HeapIndexes(rex::system::KernelState*) { heap_indexes_epoch.fetch_add(1, std::memory_order_release); }
  ~HeapIndexes() { heap_indexes_epoch.fetch_add(1, std::memory_order_release); }
  HeapIndexes(const HeapIndexes&) = delete;
  HeapIndexes& operator=(const HeapIndexes&) = delete;

  // The index kept for the heap at the address, or null when it has none yet. Lock-free: heaps on
  // different locks look up their indexes at the same time.
  HeapIndex* Find(uint32_t heap) const {
    for (uint32_t i = Home(heap), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
      const uint32_t key = keys_[i].load(std::memory_order_acquire);
      if (key == heap) return indexes_[i].get();
      if (key == 0) return nullptr;
    }
    return nullptr;
  }
  // The index of the heap at the address, made empty (created when there is none).
  HeapIndex& Reset(uint32_t heap);

 private:
  static constexpr uint32_t kSlots = 256;  // the static control blocks number 65
  static uint32_t Home(uint32_t heap) { return (heap * 0x9E3779B1u) >> 24; }

  std::mutex mutex_;
  std::array<std::atomic<uint32_t>, kSlots> keys_{};
  std::array<std::unique_ptr<HeapIndex>, kSlots> indexes_;
};

// This kernel state's heap indexes.
HeapIndexes& CurrentHeapIndexes();

// The indexes a thread found last, a few heaps' worth: every heap operation looks its index up, and
// the kernel state's extension and the table's probe cost more than the heap's own step. An entry
// holds while the kernel state and the epoch are those it was found under (an index, once made,
// stays at its address until its set is destroyed); a new entry matches nothing.
struct FoundIndex {
  const rex::system::KernelState* kernel = nullptr;
  uint64_t epoch = ~uint64_t(0);
  uint32_t key = 0;
  HeapIndex* index = nullptr;
};
inline thread_local std::array<FoundIndex, 4> found_indexes{};
inline FoundIndex& FoundIndexFor(uint32_t key) { return found_indexes[(key * 0x9E3779B1u) >> 30]; }

// The look-up behind IndexOrRebuilt when the thread has not found the index yet: finds it (or
// rebuilds it) and keeps the finding.
HeapIndex& FindIndex(uint32_t key, void (*rebuild)(HeapIndex&, const uint8_t*, uint32_t), const uint8_t* base);

// The index kept at `key`; when there is none yet (a heap built before this kernel state kept
// indexes), `rebuild` fills a new one from a walk of the heap's guest lists. Inline: every heap
// operation starts here.
inline HeapIndex& IndexOrRebuilt(uint32_t key, void (*rebuild)(HeapIndex&, const uint8_t*, uint32_t),
                                 const uint8_t* base) {
  const FoundIndex& found = FoundIndexFor(key);
  if (found.key == key && found.epoch == heap_indexes_epoch.load(std::memory_order_acquire) &&
      found.kernel == rex::system::kernel_state()) [[likely]] {
    return *found.index;
  }
  return FindIndex(key, rebuild, base);
}
// Empty when the free index at `key` holds exactly the walked entries (and, given `allocated`, its map
// of allocated ranges exactly those), else the first difference; `what` names an entry in the
// message ("free block").
std::string IndexMismatch(uint32_t key, const std::vector<RangeIndex::Entry>& walked, const char* what,
                          const std::vector<StartMap::Entry>* allocated = nullptr);

// The free-block index of a general heap and the index of a physical heap's range manager, rebuilt
// from the guest lists when the heap has none yet (the range manager's inline: every physical heap
// operation starts there).
RangeIndex& GeneralHeapIndex(const uint8_t* base, uint32_t heap);
void RebuildRangeManagerIndex(HeapIndex& index, const uint8_t* base, uint32_t manager);
inline HeapIndex& RangeManagerIndex(const uint8_t* base, uint32_t manager) {
  return IndexOrRebuilt(manager, RebuildRangeManagerIndex, base);
}

// Empty when the index agrees with a full walk of the guest lists, else what differs.
std::string GeneralHeapIndexMismatch(const uint8_t* base, uint32_t heap);
std::string RangeManagerIndexMismatch(const uint8_t* base, uint32_t manager);

}  // namespace game::top_level::memory_detail
