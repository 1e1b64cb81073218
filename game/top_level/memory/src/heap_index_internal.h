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

namespace rex::system {
class KernelState;
}

namespace game::top_level::memory_detail {

// One heap's host-side index: the ranges a fit search may take (free blocks, free ranges) by address
// with their sizes, and for a range manager its allocated ranges by start address, which a free looks
// up.
struct HeapIndex {
  RangeIndex free;
  StartMap allocated;
  void Clear() {
    free.Clear();
    allocated.Clear();
  }
};

class HeapIndexes {
 public:
  explicit HeapIndexes(rex::system::KernelState*) {}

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

// A new index at `key`, filled by `rebuild` from a walk of the heap's guest lists.
HeapIndex& RebuiltIndex(uint32_t key, void (*rebuild)(HeapIndex&, const uint8_t*, uint32_t), const uint8_t* base);

// The index kept at `key`; when there is none yet (a heap built before this kernel state kept
// indexes), `rebuild` fills a new one from a walk of the heap's guest lists. Inline: every heap
// operation starts here.
inline HeapIndex& IndexOrRebuilt(uint32_t key, void (*rebuild)(HeapIndex&, const uint8_t*, uint32_t),
                                 const uint8_t* base) {
  if (HeapIndex* index = CurrentHeapIndexes().Find(key)) [[likely]] return *index;
  return RebuiltIndex(key, rebuild, base);
}
// Empty when the free index at `key` holds exactly the walked entries (and, given `allocated`, its map
// of allocated ranges exactly those), else the first difference; `what` names an entry in the
// message ("free block").
std::string IndexMismatch(uint32_t key, const std::vector<RangeIndex::Entry>& walked, const char* what,
                          const std::vector<StartMap::Entry>* allocated = nullptr);

// The free-block index of a general heap and the index of a physical heap's range manager, rebuilt
// from the guest lists when the heap has none yet.
RangeIndex& GeneralHeapIndex(const uint8_t* base, uint32_t heap);
HeapIndex& RangeManagerIndex(const uint8_t* base, uint32_t manager);

// Empty when the index agrees with a full walk of the guest lists, else what differs.
std::string GeneralHeapIndexMismatch(const uint8_t* base, uint32_t heap);
std::string RangeManagerIndexMismatch(const uint8_t* base, uint32_t manager);

}  // namespace game::top_level::memory_detail
