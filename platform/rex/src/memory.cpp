/*
 * Builds the guest's 32-bit address space inside one host reservation and hands it out through
 * page-table heaps. Each BaseHeap keeps a table of page states under its mutex, applies
 * protections to the host, and mirrors the access rights into atomics that are read without the
 * lock. PhysicalHeap windows view the same shared memory object; a parent heap with no mapping of
 * its own records which physical pages are taken. Memory::Initialize creates the mappings first
 * and the heaps after them. Device registers are served separately, through ranges with read and
 * write handlers.
 */
#include "rex/memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rex/logging.h"

#include "rex/sanitizers.h"
#if REX_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace rex::memory {
namespace {

int HostProtect(uint32_t protect) {
  int p = PROT_NONE;
  if (protect & kProtectRead) p |= PROT_READ;
  // Write access brings read access with it here, and PublishAccess applies the same rule to the
  // published rights.
  if (protect & kProtectWrite) p |= PROT_READ | PROT_WRITE;
  return p;
}

// Works only for a power-of-two `a`: 0x1234 aligned to 0x1000 gives 0x2000.
uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

// Guard markers (Linux 6.13 on); older headers lack the names.
#if !defined(MADV_GUARD_INSTALL) && !REX_ASAN
constexpr int MADV_GUARD_INSTALL = 102;
constexpr int MADV_GUARD_REMOVE = 103;
#endif

// Guard markers on [host, host + bytes). Under AddressSanitizer they are its poison instead, which
// costs no system call and is reported to the byte; a page whose poison is lifted is zeroed then
// (unless `zero` is false), as a page whose marker goes reads zero.
bool InstallMarkers(uint8_t* host, uint64_t bytes) {
#if REX_ASAN
  ASAN_POISON_MEMORY_REGION(host, bytes);
  return true;
#else
  // A kernel that does not know the request fails the call, and UseGuardMarkers then leaves the
  // allocation under plain host protection.
  return madvise(host, bytes, MADV_GUARD_INSTALL) == 0;
#endif
}

bool RemoveMarkers(uint8_t* host, uint64_t bytes, uint32_t page_size, bool zero) {
#if REX_ASAN
  // Each run of poisoned pages: a short one is filled, a long one dropped (it reads zero from then on).
  constexpr uint64_t kFilledPages = 16;
  for (uint64_t at = 0; zero && at < bytes;) {
    if (!__asan_address_is_poisoned(host + at)) {
      at += page_size;
      continue;
    }
    uint64_t end = at + page_size;
    while (end < bytes && __asan_address_is_poisoned(host + end)) end += page_size;
    if (end - at <= kFilledPages * page_size) {
      // The poison has to go first, or the fill itself would be reported.
      ASAN_UNPOISON_MEMORY_REGION(host + at, end - at);
      std::memset(host + at, 0, end - at);
    } else if (madvise(host + at, end - at, MADV_DONTNEED) != 0) {
      return false;
    }
    at = end;
  }
  ASAN_UNPOISON_MEMORY_REGION(host, bytes);
  return true;
#else
  (void)page_size;
  (void)zero;
  return madvise(host, bytes, MADV_GUARD_REMOVE) == 0;
#endif
}

}  // namespace

// The page size must be a power of two, since the shift is its count of trailing zero bits:
// 0x10000 gives 16. A null membase makes a heap that only keeps the table and never touches host
// memory.
BaseHeap::BaseHeap(uint8_t* membase, uint32_t heap_base, uint32_t heap_size, uint32_t page_size,
                   uint32_t host_address_offset, std::string name)
    : membase_(membase),
      heap_base_(heap_base),
      heap_size_(heap_size),
      page_size_(page_size),
      page_shift_(uint32_t(__builtin_ctz(page_size))),
      host_address_offset_(host_address_offset),
      name_(std::move(name)),
      pages_(heap_size / page_size),
      access_(new std::atomic<uint8_t>[pages_.size()]) {
  for (size_t i = 0; i < pages_.size(); ++i) access_[i].store(0, std::memory_order_relaxed);
}

// The page loops below read the tables through local pointers: in a sanitizer build every access of
// a member of this polymorphic class is checked against its dynamic type, and those checks were most
// of the time of a loop over a large block's pages.
void BaseHeap::PublishAccess(uint32_t first_page, uint32_t page_count) {
  const PageEntry* const pages = pages_.data();
  std::atomic<uint8_t>* const access = access_.get();
  for (uint32_t i = first_page; i < first_page + page_count; ++i) {
    const PageEntry& e = pages[i];
    uint32_t a = 0;
    if (e.state & kAllocationCommit) {
      a = e.protect & (kProtectRead | kProtectWrite);
      if (a & kProtectWrite) a |= kProtectRead;
    }
    access[i].store(uint8_t(a), std::memory_order_release);
  }
}

bool BaseHeap::RangeFree(uint32_t first_page, uint32_t page_count) const {
  // Added in 64 bits, so a huge count cannot wrap and pass. A range past the heap's end counts as
  // not free.
  if (uint64_t(first_page) + page_count > pages_.size()) return false;
  const PageEntry* const pages = pages_.data() + first_page;
  for (uint32_t i = 0; i < page_count; ++i) {
    if (pages[i].state != 0) return false;
  }
  return true;
}

// Searches for free pages without taking them, so the caller must hold the lock until it has
// marked the result. Alignment counts in pages from the heap's base.
bool BaseHeap::FindFreeRange(uint32_t page_count, uint32_t alignment_pages, bool top_down,
                             uint32_t* out_first_page) const {
  const uint32_t total = uint32_t(pages_.size());
  if (page_count == 0 || page_count > total) return false;
  if (alignment_pages == 0) alignment_pages = 1;
  if (!top_down) {
    uint32_t p = 0;
    while (uint64_t(p) + page_count <= total) {
      uint32_t run = 0;
      while (run < page_count && pages_[p + run].state == 0) ++run;
      if (run == page_count) {
        *out_first_page = p;
        return true;
      }
      // Every page of the allocation that stopped the run is taken: the next candidate starts past
      // it, so the search steps over allocations rather than over their pages.
      const uint32_t taken = p + run;
      // Only the first page of an allocation holds its length, so the search goes through
      // base_page to find it. If pages 0 to 2 are one allocation, the search from page 0 continues
      // at page 3.
      const PageEntry& head = pages_[pages_[taken].base_page];
      p = AlignUp(std::max(taken + 1, pages_[taken].base_page + head.region_pages), alignment_pages);
    }
  } else {
    int64_t p = int64_t(total) - page_count;
    // Lowers the highest possible start to an aligned page: with 16 pages, 3 wanted and an
    // alignment of 4, 13 becomes 12, and the next tries are 8, 4 and 0. The index is signed so
    // that it can fall below zero and end the loop.
    p -= p % alignment_pages;
    while (p >= 0) {
      if (RangeFree(uint32_t(p), page_count)) {
        *out_first_page = uint32_t(p);
        return true;
      }
      p -= alignment_pages;
    }
  }
  return false;
}

// Answers only when the whole page range lies inside one marked allocation; the pointer is good
// until marked_ next changes.
BaseHeap::MarkedRange* BaseHeap::MarkedRangeOf(uint32_t first_page, uint32_t page_count) {
  for (MarkedRange& m : marked_) {
    if (first_page >= m.first_page && uint64_t(first_page) + page_count <= uint64_t(m.first_page) + m.page_count) {
      return &m;
    }
  }
  return nullptr;
}

// Switches a reserved allocation to guard markers, so that committing its pages read/write later
// needs no change of host protection. The address must lie in the allocation's first page, and no
// page may be committed yet.
bool BaseHeap::UseGuardMarkers(uint32_t address) {
  if (!membase_ || !Contains(address)) return false;
  std::lock_guard lock(mutex_);
  const uint32_t first = (address - heap_base_) / page_size_;
  const PageEntry& head = pages_[first];
  if (head.state != kAllocationReserve || head.base_page != first || head.region_pages == 0) return false;
  const uint32_t count = head.region_pages;
  for (uint32_t i = 0; i < count; ++i) {
    if (pages_[first + i].state != kAllocationReserve) return false;
  }
  uint8_t* host = membase_ + heap_base_ + host_address_offset_ + uint64_t(first) * page_size_;
  const uint64_t bytes = uint64_t(count) * page_size_;
  // The mapping itself becomes read/write and the markers alone keep the pages closed. If they
  // cannot be installed, no access is put back and the caller keeps an ordinary reservation.
  if (mprotect(host, bytes, PROT_READ | PROT_WRITE) != 0) return false;
  if (!InstallMarkers(host, bytes)) {
    mprotect(host, bytes, PROT_NONE);
    return false;
  }
  marked_.push_back({first, count, false});
  return true;
}

bool BaseHeap::ApplyHostProtect(uint32_t first_page, uint32_t page_count, uint32_t protect) {
  // The physical parent heap has no mapping, so there is nothing to change and its bookkeeping
  // goes ahead.
  if (!membase_) return true;
  uint8_t* host = membase_ + heap_base_ + host_address_offset_ + uint64_t(first_page) * page_size_;
  if (MarkedRange* m = MarkedRangeOf(first_page, page_count)) {
    // Read/write and no access are marker changes alone. Any other protection is the host
    // mapping's, and from then on the range changes that mapping too; its no-access pages still
    // drop their bytes, as markers do.
    const uint64_t bytes = uint64_t(page_count) * page_size_;
    const int p = HostProtect(protect);
    bool ok = true;
    if (p == PROT_NONE) {
      ok = m->mixed ? madvise(host, bytes, MADV_DONTNEED) == 0 && mprotect(host, bytes, PROT_NONE) == 0
                    : InstallMarkers(host, bytes);
    } else {
      // Once set, this stays set until the allocation is released: after one mprotect the mapping
      // may no longer be read/write throughout, so markers alone could not open a page again.
      m->mixed = m->mixed || p != (PROT_READ | PROT_WRITE);
      ok = RemoveMarkers(host, bytes, page_size_, true) && (!m->mixed || mprotect(host, bytes, p) == 0);
    }
    if (ok) return true;
  } else if (mprotect(host, uint64_t(page_count) * page_size_, HostProtect(protect)) == 0) {
    return true;
  }
  // The host can refuse (ENOMEM once a process holds its most mappings): the guest must not be
  // handed pages that fault on first touch.
  LogError("core", "guest memory: the host refused to set protection {:X} on {:08X}, {} pages ({})", protect,
           heap_base_ + first_page * page_size_, page_count, std::strerror(errno));
  return false;
}

bool BaseHeap::MarkAllocated(uint32_t first_page, uint32_t page_count, uint32_t state,
                             uint32_t protect) {
  // The host is asked before the table is touched, so a refusal leaves the pages recorded as free.
  // A plain reservation skips the call, since free pages already have no access.
  if ((state & kAllocationCommit) && !ApplyHostProtect(first_page, page_count, protect)) {
    ApplyHostProtect(first_page, page_count, kProtectNoAccess);  // as free pages stand
    return false;
  }
  PageEntry* const pages = pages_.data() + first_page;
  for (uint32_t i = 0; i < page_count; ++i) {
    PageEntry& e = pages[i];
    e.base_page = first_page;
    // The length is kept on the first page alone. Release and UseGuardMarkers use a nonzero value
    // to recognise the start of an allocation.
    e.region_pages = i == 0 ? page_count : 0;
    e.state = state;
    e.protect = protect;
  }
  PublishAccess(first_page, page_count);
  return true;
}

bool BaseHeap::Alloc(uint32_t size, uint32_t alignment, uint32_t allocation_type, uint32_t protect,
                     bool top_down, uint32_t* out_address) {
  if (size == 0) return false;
  std::lock_guard lock(mutex_);
  alignment = std::max(alignment, page_size_);
  // Computed in 64 bits so that a size near 4 GiB does not wrap. With 4 KiB pages, 0x1001 bytes
  // take 2 pages.
  const uint32_t page_count = uint32_t((uint64_t(size) + page_size_ - 1) / page_size_);
  uint32_t first = 0;
  if (!FindFreeRange(page_count, alignment / page_size_, top_down, &first)) return false;
  const uint32_t state = (allocation_type & kAllocationCommit) ? (kAllocationReserve | kAllocationCommit)
                                                               : kAllocationReserve;
  if (!MarkAllocated(first, page_count, state, protect)) return false;
  *out_address = heap_base_ + first * page_size_;
  return true;
}

// Takes every page the range touches. In a heap based at 0 with 4 KiB pages, address 0x1800 and
// size 0x1000 end at 0x2800 and so cover pages 1 and 2.
bool BaseHeap::AllocFixed(uint32_t address, uint32_t size, uint32_t /*alignment*/,
                          uint32_t allocation_type, uint32_t protect) {
  if (size == 0 || !Contains(address)) return false;
  std::lock_guard lock(mutex_);
  const uint32_t first = (address - heap_base_) / page_size_;
  const uint64_t end = uint64_t(address - heap_base_) + size;
  const uint32_t last = uint32_t((end + page_size_ - 1) / page_size_);
  if (last > pages_.size()) return false;
  const uint32_t count = last - first;
  if (!RangeFree(first, count)) {
    // Committing pages of an existing reservation is allowed when the whole range is reserved.
    PageEntry* const pages = pages_.data() + first;
    for (uint32_t i = 0; i < count; ++i) {
      // A range that is partly free and partly taken is refused as a whole.
      if (pages[i].state == 0) return false;
    }
    if (allocation_type & kAllocationCommit) {
      if (!ApplyHostProtect(first, count, protect)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        // base_page and region_pages are left alone: the pages still belong to the original
        // reservation and are released with it.
        pages[i].state |= kAllocationCommit;
        pages[i].protect = protect;
      }
      PublishAccess(first, count);
    }
    // Reserving pages that are already reserved succeeds and changes nothing.
    return true;
  }
  const uint32_t state = (allocation_type & kAllocationCommit) ? (kAllocationReserve | kAllocationCommit)
                                                               : kAllocationReserve;
  return MarkAllocated(first, count, state, protect);
}

// Unlike AllocFixed, this refuses a range with any page already taken. PhysicalHeap relies on that
// to learn whether it has become the owner of the physical pages. A range past the heap's end is
// turned away by RangeFree.
bool BaseHeap::ReserveIfFree(uint32_t address, uint32_t size) {
  if (size == 0 || !Contains(address)) return false;
  std::lock_guard lock(mutex_);
  const uint32_t first = (address - heap_base_) / page_size_;
  const uint32_t count = uint32_t((uint64_t(address - heap_base_) + size + page_size_ - 1) / page_size_) - first;
  if (!RangeFree(first, count)) return false;
  return MarkAllocated(first, count, kAllocationReserve | kAllocationCommit, kProtectRead | kProtectWrite);
}

bool BaseHeap::Release(uint32_t address, uint32_t* out_size) {
  if (!Contains(address)) return false;
  std::lock_guard lock(mutex_);
  const uint32_t page = (address - heap_base_) / page_size_;
  PageEntry& head = pages_[page];
  // Only an address in the first page of an allocation is accepted, and the allocation goes as a
  // whole. Free pages and addresses further inside fail.
  if (head.state == 0 || head.base_page != page || head.region_pages == 0) return false;
  const uint32_t count = head.region_pages;
  if (membase_) {
    uint8_t* host = membase_ + heap_base_ + host_address_offset_ + uint64_t(page) * page_size_;
    // Dropping the pages gives zeroed memory to the next allocation (shared pages are dropped
    // by the physical heap when the last alias lets go).
    madvise(host, uint64_t(count) * page_size_, MADV_DONTNEED);
    // A marked allocation goes back to plain host protection, so that no marker outlives it.
    for (auto it = marked_.begin(); it != marked_.end(); ++it) {
      if (it->first_page == page) {
        // The bytes were dropped just above, so the pages need no zeroing here. The entry is
        // erased before ApplyHostProtect runs, which then finds no marked range and closes the
        // pages with mprotect.
        RemoveMarkers(host, uint64_t(count) * page_size_, page_size_, false);
        marked_.erase(it);
        break;
      }
    }
  }
  ApplyHostProtect(page, count, kProtectNoAccess);
  // Runs with the heap's lock held and before the pages are recorded as free, so they cannot be
  // handed out again until the hook has finished.
  if (release_hook_) release_hook_(heap_base_ + page * page_size_, count * page_size_);
  std::fill_n(pages_.data() + page, count, PageEntry{});
  PublishAccess(page, count);
  if (out_size) *out_size = count * page_size_;
  return true;
}

bool BaseHeap::Protect(uint32_t address, uint32_t size, uint32_t protect) {
  if (!Contains(address) || size == 0) return false;
  std::lock_guard lock(mutex_);
  const uint32_t first = (address - heap_base_) / page_size_;
  const uint64_t end = uint64_t(address - heap_base_) + size;
  // A range that runs past the heap's end is cut off there.
  const uint32_t last = uint32_t(std::min<uint64_t>((end + page_size_ - 1) / page_size_, pages_.size()));
  PageEntry* const pages = pages_.data();
  for (uint32_t i = first; i < last; ++i) {
    // All pages are checked before any is changed, so a range with an uncommitted page is refused
    // with nothing altered.
    if (!(pages[i].state & kAllocationCommit)) return false;
  }
  if (!ApplyHostProtect(first, last - first, protect)) return false;
  for (uint32_t i = first; i < last; ++i) pages[i].protect = protect;
  PublishAccess(first, last - first);
  return true;
}

// Returns the rights that all pages of the range share, without taking the lock. Both ends are
// inclusive, so a range may end at 0xFFFFFFFF. One read-only page among read/write ones leaves
// only read, and an uncommitted page gives 0 and ends the loop early.
uint32_t BaseHeap::QueryRangeAccess(uint32_t first, uint32_t last) const {
  if (last < first || !Contains(first) || !Contains(last)) return 0;
  const uint32_t p0 = (first - heap_base_) >> page_shift_;
  const uint32_t p1 = (last - heap_base_) >> page_shift_;
  const std::atomic<uint8_t>* const pages = access_.get();
  uint32_t access = kProtectRead | kProtectWrite;
  for (uint32_t p = p0; p <= p1 && access; ++p) access &= pages[p].load(std::memory_order_acquire);
  return access;
}

// Fails for pages that are free or only reserved, which is what lets IsCommitted use it as its
// test. The value is the protection as it was requested, not the published rights.
bool BaseHeap::QueryProtect(uint32_t address, uint32_t* out_protect) const {
  if (!Contains(address)) return false;
  std::lock_guard lock(mutex_);
  const PageEntry& e = pages_[(address - heap_base_) / page_size_];
  if (!(e.state & kAllocationCommit)) return false;
  *out_protect = e.protect;
  return true;
}

bool BaseHeap::QueryRegionInfo(uint32_t address, HeapAllocationInfo* out) const {
  if (!Contains(address)) return false;
  std::lock_guard lock(mutex_);
  const uint32_t page = (address - heap_base_) / page_size_;
  const PageEntry& e = pages_[page];
  *out = {};
  out->base_address = heap_base_ + page * page_size_;
  // A free page is a valid answer: true, with only base_address filled in and the rest zero.
  if (e.state == 0) return true;
  const PageEntry& head = pages_[e.base_page];
  out->allocation_base = heap_base_ + e.base_page * page_size_;
  // The size is that of the whole allocation, counted from allocation_base and not from the page
  // asked about.
  out->region_size = head.region_pages * page_size_;
  out->state = e.state;
  out->protect = e.protect;
  return true;
}

bool BaseHeap::IsCommitted(uint32_t address) const {
  uint32_t p;
  return QueryProtect(address, &p);
}

// The parent is not owned and must outlive the window.
PhysicalHeap::PhysicalHeap(uint8_t* membase, uint32_t heap_base, uint32_t heap_size,
                           uint32_t page_size, uint32_t host_address_offset, BaseHeap* parent,
                           std::string name)
    : BaseHeap(membase, heap_base, heap_size, page_size, host_address_offset, std::move(name)),
      parent_(parent) {}

// Takes the same pages in two tables: the window's own and the parent's, which stands for the
// physical memory behind every window. The lock order is window first, then parent.
bool PhysicalHeap::Alloc(uint32_t size, uint32_t alignment, uint32_t allocation_type,
                         uint32_t protect, bool top_down, uint32_t* out_address) {
  if (size == 0) return false;
  std::lock_guard lock(mutex_);
  alignment = std::max(alignment, page_size_);
  const uint32_t page_count = uint32_t((uint64_t(size) + page_size_ - 1) / page_size_);
  // The alignment in pages is also the search step, so only aligned starts are tried.
  const uint32_t step = alignment / page_size_;
  const uint32_t total = uint32_t(pages_.size());
  if (page_count > total) return false;
  // Physical address of the window's first page. Adding a page's offset in the window gives the
  // address that the parent knows it by.
  const uint32_t window_phys = heap_base_ & (kPhysicalSize - 1);
  const uint32_t bytes = page_count * page_size_;
  // A range is free when neither this window nor any other alias holds its physical pages. A range
  // the host refuses to map ends the search: the next one would be refused as well.
  bool refused = false;
  auto try_at = [&](uint32_t first) {
    if (!RangeFree(first, page_count)) return false;
    const uint32_t phys = window_phys + first * page_size_;
    if (!parent_->ReserveIfFree(phys, bytes)) return false;  // the parent maps nothing itself
    const uint32_t state = (allocation_type & kAllocationCommit) ? (kAllocationReserve | kAllocationCommit)
                                                                 : kAllocationReserve;
    if (!MarkAllocated(first, page_count, state, protect)) {
      // The parent's reservation is undone, or the physical pages would stay taken with no window
      // holding them.
      parent_->Release(phys);
      refused = true;
      return false;
    }
    // Recorded so that Release knows that this window, and not another alias, must hand the pages
    // back to the parent.
    owned_physical_.insert(phys);
    *out_address = heap_base_ + first * page_size_;
    return true;
  };
  if (!top_down) {
    for (uint32_t p = 0; uint64_t(p) + page_count <= total && !refused; p += step) {
      if (try_at(p)) return true;
    }
  } else {
    int64_t p = int64_t(total) - page_count;
    p -= p % step;
    for (; p >= 0 && !refused; p -= step) {
      if (try_at(uint32_t(p))) return true;
    }
  }
  return false;
}

bool PhysicalHeap::AllocFixed(uint32_t address, uint32_t size, uint32_t alignment,
                              uint32_t allocation_type, uint32_t protect) {
  if (size == 0 || !Contains(address)) return false;
  std::lock_guard lock(mutex_);
  // Rounded down to the window's page size, which can be larger than the parent's. With 64 KiB
  // pages, physical address 0x18000 and size 0x10000 give a start of 0x10000, an end of 0x28000
  // and 0x20000 bytes.
  const uint32_t phys = GetPhysicalAddress(address) & ~(page_size_ - 1);
  const uint64_t end = std::min<uint64_t>(uint64_t(GetPhysicalAddress(address)) + size, kPhysicalSize);
  const uint32_t bytes = AlignUp(uint32_t(end - phys), page_size_);
  // Either the physical pages are free (they become this window's), or another alias already holds
  // all of them committed (this window then views the same memory).
  const bool reserved = parent_->ReserveIfFree(phys, bytes);
  if (reserved) {
    owned_physical_.insert(phys);
  } else if (parent_->QueryRangeAccess(phys, phys + bytes - 1) == 0) {
    return false;
  }
  // The base method locks mutex_ again, so that mutex has to be recursive. The same holds for
  // Release below.
  if (BaseHeap::AllocFixed(address, size, alignment, allocation_type, protect)) return true;
  if (reserved) {  // the physical pages go back with the window's failed allocation
    owned_physical_.erase(phys);
    parent_->Release(phys);
  }
  return false;
}

bool PhysicalHeap::Release(uint32_t address, uint32_t* out_size) {
  std::lock_guard lock(mutex_);
  uint32_t size = 0;
  if (!BaseHeap::Release(address, &size)) return false;
  const uint32_t phys = GetPhysicalAddress(address);
  // Only the window that reserved the physical pages gives them back; one that merely viewed them
  // drops its own view. The parent comes second, so this window has lost access before the
  // parent's release hook discards the bytes.
  if (owned_physical_.erase(phys)) parent_->Release(phys);
  if (out_size) *out_size = size;
  return true;
}

Memory::Memory() = default;

// Heaps go before the parent they point to, and the mappings and the descriptor last. The guards
// let this clean up after an Initialize that stopped halfway.
Memory::~Memory() {
  heap_by_block_.fill(nullptr);
  heaps_.clear();
  physical_parent_.reset();
  if (virtual_membase_) munmap(virtual_membase_, kReservationSize);
  if (physical_membase_) munmap(physical_membase_, kPhysicalSize);
  if (physical_fd_ >= 0) close(physical_fd_);
}

bool Memory::Initialize() {
  // Reserves addresses only: nothing is accessible, and no swap is set aside, until a heap opens
  // pages. One reservation lets a guest address become a host address by adding a base.
  void* v = mmap(nullptr, kReservationSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (v == MAP_FAILED) {
    LogError("core", "guest memory: cannot reserve 4 GiB of address space ({})", std::strerror(errno));
    return false;
  }
  virtual_membase_ = static_cast<uint8_t*>(v);
  physical_fd_ = memfd_create("corvane-guest-physical", MFD_CLOEXEC);
  // The descriptor is already stored in the member, so the destructor closes it even if setting
  // the size fails.
  if (physical_fd_ < 0 || ftruncate(physical_fd_, kPhysicalSize) != 0) {
    LogError("core", "guest memory: cannot create the physical memory object ({})", std::strerror(errno));
    return false;
  }
  void* p = mmap(nullptr, kPhysicalSize, PROT_READ | PROT_WRITE, MAP_SHARED, physical_fd_, 0);
  if (p == MAP_FAILED) {
    LogError("core", "guest memory: cannot map physical memory ({})", std::strerror(errno));
    return false;
  }
  physical_membase_ = static_cast<uint8_t*>(p);
  // The four alias windows view the same physical pages.
  struct Window { uint32_t base; uint32_t host_offset; };
  for (Window w : {Window{0x80000000u, 0}, Window{0xA0000000u, 0}, Window{0xC0000000u, 0},
                   Window{0xE0000000u, 0x1000u}}) {
    // The E0000000 window is placed 4 KiB further on in host memory. Its heap's host offset and
    // TranslateVirtual add the same 0x1000, so guest address 0xE0000000 still reaches physical
    // address 0.
    void* at = virtual_membase_ + uint64_t(w.base) + w.host_offset;
    // MAP_FIXED replaces that part of the reservation. The window starts without access, and its
    // heap opens pages as they are committed.
    if (mmap(at, kPhysicalSize, PROT_NONE, MAP_SHARED | MAP_FIXED, physical_fd_, 0) == MAP_FAILED) {
      LogError("core", "guest memory: cannot map the {:08X} window ({})", w.base, std::strerror(errno));
      return false;
    }
  }
  physical_parent_ = std::make_unique<BaseHeap>(nullptr, 0u, kPhysicalSize, 0x1000u, 0u, "physical");
  // Freed physical pages read as zero when they are handed out again, through every alias.
  physical_parent_->set_release_hook([fd = physical_fd_](uint32_t address, uint32_t size) {
    // Punching a hole frees the pages in the shared object itself, which dropping one window's
    // view would not do. The object keeps its size.
    fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, address, size);
  });
  uint8_t* vb = virtual_membase_;
  BaseHeap* parent = physical_parent_.get();
  // The order matters: the first entry must stay the heap at address 0, which SystemHeapAlloc,
  // SystemHeapFree and the reservation below use by index.
  heaps_.push_back(std::make_unique<BaseHeap>(vb, 0x00000000u, 0x40000000u, 0x1000u, 0u, "v00000000"));
  heaps_.push_back(std::make_unique<BaseHeap>(vb, 0x40000000u, 0x3F000000u, 0x10000u, 0u, "v40000000"));
  heaps_.push_back(std::make_unique<BaseHeap>(vb, 0x7F000000u, 0x01000000u, 0x1000u, 0u, "v7F000000"));
  heaps_.push_back(std::make_unique<PhysicalHeap>(vb, 0x80000000u, 0x10000000u, 0x10000u, 0u, parent, "v80000000"));
  heaps_.push_back(std::make_unique<PhysicalHeap>(vb, 0x90000000u, 0x10000000u, 0x1000u, 0u, parent, "v90000000"));
  heaps_.push_back(std::make_unique<PhysicalHeap>(vb, 0xA0000000u, 0x20000000u, 0x10000u, 0u, parent, "vA0000000"));
  heaps_.push_back(std::make_unique<PhysicalHeap>(vb, 0xC0000000u, 0x20000000u, 0x1000000u, 0u, parent, "vC0000000"));
  heaps_.push_back(std::make_unique<PhysicalHeap>(vb, 0xE0000000u, 0x20000000u, 0x1000u, 0x1000u, parent, "vE0000000"));
  for (const auto& h : heaps_) {
    const uint64_t first = h->heap_base() >> kHeapBlockShift;
    // Heap bounds have to fall on block boundaries, because each block of the lookup table names
    // one heap. The end is computed in 64 bits since the last heap ends at 4 GiB, which 32 bits
    // would turn into 0.
    const uint64_t end = (uint64_t(h->heap_base()) + h->heap_size()) >> kHeapBlockShift;
    for (uint64_t b = first; b < end; ++b) heap_by_block_[b] = h.get();
  }
  // The lowest 64 KiB are never handed out, so no allocation looks like a null pointer.
  heaps_[0]->AllocFixed(0, 0x10000, 0x1000, kAllocationReserve, kProtectNoAccess);
  return true;
}

// Pure arithmetic: it does not tell whether the address is committed or even belongs to a heap.
uint8_t* Memory::TranslateVirtual(uint32_t address) const {
  return virtual_membase_ + address + (address >= 0xE0000000u ? 0x1000u : 0u);
}

BaseHeap* Memory::LookupHeapByType(bool physical, uint32_t page_size) const {
  for (const auto& h : heaps_) {
    const bool is_physical = dynamic_cast<PhysicalHeap*>(h.get()) != nullptr;
    // Several heaps can share a page size, and the first match wins. Passing over these two makes
    // a physical request for 64 KiB pages find the A0000000 heap and one for 4 KiB pages the
    // E0000000 heap.
    if (is_physical == physical && h->page_size() == page_size && h->heap_base() != 0x80000000u &&
        h->heap_base() != 0x90000000u)
      return h.get();
  }
  return nullptr;
}

// Returns 0 on failure, which cannot be mistaken for a result because address 0 is reserved in
// Initialize. The memory is committed read/write and searched for from the bottom up.
uint32_t Memory::SystemHeapAlloc(uint32_t size, uint32_t alignment) {
  uint32_t address = 0;
  if (!heaps_[0]->Alloc(size, alignment, kAllocationReserve | kAllocationCommit,
                        kProtectRead | kProtectWrite, false, &address)) {
    return 0;
  }
  return address;
}

void Memory::SystemHeapFree(uint32_t address) { heaps_[0]->Release(address); }

bool Memory::AddVirtualMappedRange(uint32_t virtual_address, uint32_t mask, uint32_t size,
                                   void* context, MmioReadHandler read_handler,
                                   MmioWriteHandler write_handler) {
  if (!read_handler || !write_handler || size == 0) return false;
  std::lock_guard lock(mapped_mutex_);
  for (const MappedRange& r : mapped_ranges_) {
    const uint64_t a0 = r.address, a1 = uint64_t(r.address) + r.size;
    const uint64_t b0 = virtual_address, b1 = uint64_t(virtual_address) + size;
    // Half-open ranges compared in 64 bits: a range may end exactly at 4 GiB, and one may start
    // where another ends. Any overlap is refused.
    if (a0 < b1 && b0 < a1) return false;
  }
  mapped_ranges_.push_back({virtual_address, mask, size, context, read_handler, write_handler});
  return true;
}

// Both the address and the context must match, so an owner cannot remove a range that was
// registered with another context.
bool Memory::RemoveVirtualMappedRange(uint32_t virtual_address, void* context) {
  std::lock_guard lock(mapped_mutex_);
  return std::erase_if(mapped_ranges_, [&](const MappedRange& r) {
           return r.address == virtual_address && r.context == context;
         }) != 0;
}

const MappedRange* Memory::MappedRangeAt(uint32_t address) const {
  std::lock_guard lock(mapped_mutex_);
  for (const MappedRange& r : mapped_ranges_) {
    if ((address & r.mask) == (r.address & r.mask) && address - r.address <= r.size) return &r;
  }
  return nullptr;
}

// False means that no registered range answers for the address, and out_value is then left
// untouched.
bool Memory::ReadMmio(uint32_t address, uint32_t* out_value, PPCContext* ctx) const {
  const MappedRange* r = MappedRangeAt(address);
  if (!r) return false;
  *out_value = r->read(ctx, r->context, address);
  return true;
}

bool Memory::WriteMmio(uint32_t address, uint32_t value, PPCContext* ctx) const {
  const MappedRange* r = MappedRangeAt(address);
  if (!r) return false;
  r->write(ctx, r->context, address, value);
  return true;
}

}  // namespace rex::memory
