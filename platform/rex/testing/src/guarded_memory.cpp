#include "rex/testing/guarded_memory.h"

#include <sys/mman.h>

#include <stdexcept>

#include "rex/guest_access.h"

namespace rex::testing {

GuardedMemory::GuardedMemory(memory::Memory& memory, uint32_t heap_address)
    : memory_(memory),
      heap_(memory.LookupHeap(heap_address)),
      physical_(dynamic_cast<memory::PhysicalHeap*>(heap_)) {
  if (!heap_ || heap_->page_size() != 0x1000u) {
    throw std::invalid_argument("guarded memory needs a heap of 4 KiB pages");
  }
}

GuardedMemory::~GuardedMemory() { FreeAll(); }

uint32_t GuardedMemory::Allocate(uint32_t size) {
  const uint32_t page = heap_->page_size();
  const uint64_t data_pages = (uint64_t(size) + page - 1) / page;
  const uint64_t bytes = (data_pages + 1) * page;
  if (bytes > 0xFFFFFFFFu) return 0;
  uint32_t start = 0;
  const uint32_t rw = memory::kProtectRead | memory::kProtectWrite;
  if (physical_) {
    if (!heap_->Alloc(uint32_t(bytes), page, memory::kAllocationReserve | memory::kAllocationCommit, rw, false,
                      &start)) {
      return 0;
    }
    const uint32_t guard = start + uint32_t(data_pages) * page;
    heap_->Protect(guard, page, memory::kProtectNoAccess);
    const uint32_t physical = physical_->GetPhysicalAddress(guard);
    physical_->parent()->Protect(physical, page, memory::kProtectNoAccess);
    mprotect(memory_.physical_membase() + physical, page, PROT_NONE);
  } else {
    // Reserved pages are no-access on the host until committed, so only the data pages are
    // committed and the guard stays a reserved page: one protection change instead of two.
    if (!heap_->Alloc(uint32_t(bytes), page, memory::kAllocationReserve, rw, false, &start)) return 0;
    if (data_pages != 0 &&
        !heap_->AllocFixed(start, uint32_t(data_pages) * page, page, memory::kAllocationCommit, rw)) {
      heap_->Release(start);
      return 0;
    }
  }
  const uint32_t guard = start + uint32_t(data_pages) * page;
  const uint32_t block = guard - size;
  live_[block] = {start, guard};
  return block;
}

void GuardedMemory::Release(const Pages& pages) {
  if (physical_) {
    // The host's view of physical memory is readable everywhere but at live guards.
    mprotect(memory_.physical_membase() + physical_->GetPhysicalAddress(pages.guard), heap_->page_size(),
             PROT_READ | PROT_WRITE);
  }
  heap_->Release(pages.start);
}

bool GuardedMemory::Free(uint32_t block) {
  auto it = live_.find(block);
  if (it == live_.end()) return false;
  Release(it->second);
  live_.erase(it);
  return true;
}

uint32_t GuardedMemory::Place(std::span<const uint8_t> bytes) {
  if (bytes.size() > 0xFFFFFFFFu) return 0;
  const uint32_t block = Allocate(uint32_t(bytes.size()));
  if (block != 0 && !bytes.empty()) CopyToGuest(memory_.virtual_membase(), block, bytes.data(), bytes.size());
  return block;
}

void GuardedMemory::FreeAll() {
  for (const auto& [block, pages] : live_) Release(pages);
  live_.clear();
}

}  // namespace rex::testing
