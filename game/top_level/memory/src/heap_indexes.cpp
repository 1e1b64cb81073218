/*
 * Keeps the table that leads from a heap's address to its host-side index, and compares an index
 * with a walk of the guest lists. A look-up that misses the thread's cache goes to the kernel
 * state's table, builds an index from the guest lists if the heap has none, and caches the result.
 * Slots are claimed under a mutex but read without it, and are not given back while the table
 * lives.
 */
#include <algorithm>
#include <stdexcept>

#include "heap_index_internal.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace game::top_level::memory_detail {

HeapIndex& HeapIndexes::Reset(uint32_t heap) {
  std::lock_guard lock(mutex_);
  for (uint32_t i = Home(heap), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
    // Relaxed is enough here, since keys are stored only under the mutex held above.
    const uint32_t key = keys_[i].load(std::memory_order_relaxed);
    if (key == heap) {
      // Emptied in place rather than replaced, because threads may have cached this index's
      // address.
      indexes_[i]->Clear();
      return *indexes_[i];
    }
    if (key == 0) {
      indexes_[i] = std::make_unique<HeapIndex>();
      // Stored after the index, with release, so that a lock-free Find that sees the key also sees
      // the pointer.
      keys_[i].store(heap, std::memory_order_release);
      return *indexes_[i];
    }
  }
  rex::LogError("core", "heap at {:08X}: no room for its index ({} heaps have one)", heap, kSlots);
  throw std::runtime_error("no room for another heap index");
}

HeapIndex& FindIndex(uint32_t key, void (*rebuild)(HeapIndex&, const uint8_t*, uint32_t), const uint8_t* base) {
  // Read before the look-up: if a set is made or destroyed meanwhile, the cached entry carries the
  // older epoch and simply misses next time.
  const uint64_t epoch = heap_indexes_epoch.load(std::memory_order_acquire);
  HeapIndexes& indexes = CurrentHeapIndexes();
  HeapIndex* index = indexes.Find(key);
  if (!index) {
    // A heap built before this kernel state kept indexes: a new one from a walk of its guest lists.
    index = &indexes.Reset(key);
    rebuild(*index, base, key);
  }
  FoundIndexFor(key) = {rex::system::kernel_state(), epoch, key, index};
  return *index;
}

std::string IndexMismatch(uint32_t key, const std::vector<RangeIndex::Entry>& walked, const char* what,
                          const std::vector<StartMap::Entry>* allocated) {
  const HeapIndex* index = CurrentHeapIndexes().Find(key);
  // Find alone, with no rebuild: an index freshly filled from the lists would hide the difference
  // sought.
  if (!index) return "no index";
  if (allocated) {
    const std::vector<StartMap::Entry> mapped = index->allocated.Entries();
    for (size_t i = 0; i < std::max(allocated->size(), mapped.size()); ++i) {
      if (i >= allocated->size()) return fmt::format("the index maps {:08X} to no allocated {}", mapped[i].key, what);
      const StartMap::Entry& w = (*allocated)[i];
      if (i >= mapped.size() || !(mapped[i] == w)) {
        return fmt::format("allocated {} {:08X} (record {:08X}) is not mapped so", what, w.key, w.record);
      }
    }
  }
  const std::vector<RangeIndex::Entry> indexed = index->free.Entries();
  // Runs to the longer length, so a surplus on either side shows: with three walked and two
  // indexed entries that agree, i = 2 reports the third as missing.
  for (size_t i = 0; i < std::max(walked.size(), indexed.size()); ++i) {
    if (i >= walked.size()) return fmt::format("the index holds {:08X} past the lists' last {}", indexed[i].key, what);
    if (i >= indexed.size()) return fmt::format("{} {:08X} is missing from the index", what, walked[i].key);
    if (!(walked[i] == indexed[i])) {
      return fmt::format("{} {:08X} offering {} bytes (record {:08X}); the index: {:08X} offering {} (record {:08X})",
                         what, walked[i].key, walked[i].size, walked[i].payload, indexed[i].key, indexed[i].size,
                         indexed[i].payload);
    }
  }
  return {};
}

HeapIndexes& CurrentHeapIndexes() {
  rex::system::KernelState* ks = rex::system::kernel_state();
  if (!ks) throw std::runtime_error("heaps used without a kernel state");
  return ks->Extension<HeapIndexes>();
}

}  // namespace game::top_level::memory_detail
