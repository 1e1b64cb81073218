#include <stdexcept>

#include "heap_index_internal.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace game::top_level::memory_detail {

RangeIndex& HeapIndexes::Reset(uint32_t heap) {
  std::lock_guard lock(mutex_);
  for (uint32_t i = Home(heap), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
    const uint32_t key = keys_[i].load(std::memory_order_relaxed);
    if (key == heap) {
      indexes_[i]->Clear();
      return *indexes_[i];
    }
    if (key == 0) {
      indexes_[i] = std::make_unique<RangeIndex>();
      keys_[i].store(heap, std::memory_order_release);
      return *indexes_[i];
    }
  }
  rex::LogError("core", "heap at {:08X}: no room for its index ({} heaps have one)", heap, kSlots);
  throw std::runtime_error("no room for another heap index");
}

HeapIndexes& CurrentHeapIndexes() {
  rex::system::KernelState* ks = rex::system::kernel_state();
  if (!ks) throw std::runtime_error("heaps used without a kernel state");
  return ks->Extension<HeapIndexes>();
}

}  // namespace game::top_level::memory_detail
