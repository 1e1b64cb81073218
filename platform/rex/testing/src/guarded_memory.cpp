#include "rex/testing/guarded_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "rex/guest_access.h"

namespace rex::testing {

namespace {

constexpr uint32_t kKeptPages = 0x8000;          // 128 MiB of the heap
constexpr uint32_t kLargestKeptBlock = 4u << 20;
constexpr uint32_t kZeroedByFilling = 16;        // pages; larger blocks are dropped instead
// A kept page's protection as last set.
constexpr uint8_t kReserved = 0, kNoAccess = 1, kReadWrite = 2;

}  // namespace

GuardedMemory::GuardedMemory(memory::Memory& memory, uint32_t heap_address, Mapping mapping)
    : memory_(memory),
      heap_(memory.LookupHeap(heap_address)),
      physical_(dynamic_cast<memory::PhysicalHeap*>(heap_)),
      mapping_(physical_ ? Mapping::kPerBlock : mapping) {
  if (!heap_ || heap_->page_size() != 0x1000u) {
    throw std::invalid_argument("guarded memory needs a heap of 4 KiB pages");
  }
}

GuardedMemory::~GuardedMemory() {
  FreeAll();
  if (kept_ != 0) heap_->Release(kept_);
}

bool GuardedMemory::Kept(const Pages& pages) const {
  return kept_ != 0 && pages.start >= kept_ && pages.start - kept_ < kKeptPages * heap_->page_size();
}

bool GuardedMemory::Protect(uint32_t first, uint32_t count, uint8_t state) {
  const uint32_t page = heap_->page_size();
  const uint32_t protect = state == kReadWrite ? memory::kProtectRead | memory::kProtectWrite : memory::kProtectNoAccess;
  for (uint32_t p = first; p < first + count;) {
    if (kept_state_[p] == state) {
      ++p;
      continue;
    }
    uint32_t end = p + 1;
    while (end < first + count && kept_state_[end] != state) ++end;
    // Committing pages of the reservation sets their protection whatever it was.
    if (!heap_->AllocFixed(kept_ + p * page, (end - p) * page, page, memory::kAllocationCommit, protect)) return false;
    std::fill(kept_state_.begin() + p, kept_state_.begin() + end, state);
    p = end;
  }
  return true;
}

uint32_t GuardedMemory::AllocateKept(uint32_t size, uint32_t data_pages) {
  if (mapping_ != Mapping::kKeptRange || size > kLargestKeptBlock) return 0;
  const uint32_t page = heap_->page_size();
  if (kept_ == 0) {
    // Reserved only: the pages are no-access until a block takes them.
    if (!heap_->Alloc(kKeptPages * page, page, memory::kAllocationReserve, memory::kProtectNoAccess, false, &kept_)) {
      mapping_ = Mapping::kPerBlock;
      return 0;
    }
    kept_state_.assign(kKeptPages, kReserved);
    // With guard markers a page's change between read/write and no access leaves the host mapping
    // whole, and a page comes back zeroed from no access.
    markers_ = heap_->UseGuardMarkers(kept_);
  }
  // A freed block's pages of the same size first (each block stays no-access until it is handed
  // out again), then pages past the last block.
  std::vector<uint32_t>& freed = freed_[data_pages];
  const bool reuse = !freed.empty();
  const uint32_t first = reuse ? freed.back() : next_page_;
  if (!reuse && first + data_pages + 1 > kKeptPages) return 0;
  // Pages that held an earlier block may hold its bytes; pages never committed are zero, and so are
  // pages that were no-access under guard markers.
  bool dirty = false;
  for (uint32_t p = first; p < first + data_pages && !dirty; ++p) {
    dirty = markers_ ? kept_state_[p] == kReadWrite : kept_state_[p] != kReserved;
  }
  if (!Protect(first, data_pages, kReadWrite) ||
      (kept_state_[first + data_pages] == kReadWrite && !Protect(first + data_pages, 1, kNoAccess))) {
    return 0;
  }
  const uint32_t start = kept_ + first * page, guard = start + data_pages * page;
  if (dirty) {
    uint8_t* host = HostPtr(memory_.virtual_membase(), start);
    if (data_pages <= kZeroedByFilling) {
      std::memset(host, 0, size_t(data_pages) * page);
    } else {
      madvise(host, size_t(data_pages) * page, MADV_DONTNEED);
    }
  }
  if (reuse) {
    freed.pop_back();
  } else {
    next_page_ = first + data_pages + 1;
  }
  const uint32_t block = guard - size;
  Track(block, {start, guard});
  return block;
}

void GuardedMemory::Track(uint32_t block, const Pages& pages) {
  if (spare_.empty()) {
    live_[block] = pages;
    return;
  }
  std::map<uint32_t, Pages>::node_type node = std::move(spare_.back());
  spare_.pop_back();
  node.key() = block;
  node.mapped() = pages;
  live_.insert(std::move(node));
}

uint32_t GuardedMemory::Allocate(uint32_t size) {
  const uint32_t page = heap_->page_size();
  const uint64_t data_pages = (uint64_t(size) + page - 1) / page;
  const uint64_t bytes = (data_pages + 1) * page;
  if (bytes > 0xFFFFFFFFu) return 0;
  if (const uint32_t block = AllocateKept(size, uint32_t(data_pages))) return block;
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
  Track(block, {start, guard});
  return block;
}

void GuardedMemory::Release(const Pages& pages) {
  if (Kept(pages)) {
    const uint32_t page = heap_->page_size(), first = (pages.start - kept_) / page;
    const uint32_t data_pages = (pages.guard - pages.start) / page;
    if (Protect(first, data_pages, kNoAccess)) freed_[data_pages].push_back(first);
    return;
  }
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
  spare_.push_back(live_.extract(it));
  return true;
}

uint32_t GuardedMemory::Place(std::span<const uint8_t> bytes) {
  if (bytes.size() > 0xFFFFFFFFu) return 0;
  const uint32_t block = Allocate(uint32_t(bytes.size()));
  if (block != 0 && !bytes.empty()) CopyToGuest(memory_.virtual_membase(), block, bytes.data(), bytes.size());
  return block;
}

void GuardedMemory::FreeAll() {
  for (const auto& [block, pages] : live_) {
    if (!Kept(pages)) Release(pages);
  }
  while (!live_.empty()) spare_.push_back(live_.extract(live_.begin()));
  // The range's blocks go at once (one change over the pages used, guards and all), and the range
  // starts over.
  if (kept_ != 0 && next_page_ != 0 &&
      std::any_of(kept_state_.begin(), kept_state_.begin() + next_page_, [](uint8_t s) { return s != kNoAccess; })) {
    const uint32_t page = heap_->page_size();
    if (heap_->AllocFixed(kept_, next_page_ * page, page, memory::kAllocationCommit, memory::kProtectNoAccess)) {
      std::fill(kept_state_.begin(), kept_state_.begin() + next_page_, kNoAccess);
    } else {
      Protect(0, next_page_, kNoAccess);
    }
  }
  for (auto& [pages, firsts] : freed_) firsts.clear();
  next_page_ = 0;
}

}  // namespace rex::testing
