#pragma once
// Guest memory: a 4 GiB reservation (plus the 4 KiB shift of the 0xE0000000 window) committed on
// demand, divided into heaps. The guest's 512 MiB of physical memory is one shared memory object
// mapped at 0x80000000, 0xA0000000, 0xC0000000 and 0xE0000000 (+0x1000), so the aliases really
// share pages; each alias heap keeps its own page states, and the physical heap below them keeps
// allocations through different aliases apart.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct PPCContext;

namespace rex::memory {

// Page protection bits, as the console's memory calls use them.
enum : uint32_t {
  kProtectNoAccess = 0,
  kProtectRead = 1u << 0,
  kProtectWrite = 1u << 1,
  kProtectNoCache = 1u << 2,
  kProtectWriteCombine = 1u << 3,
};

enum : uint32_t {
  kAllocationReserve = 1u << 0,
  kAllocationCommit = 1u << 1,
};

constexpr uint32_t kPhysicalSize = 0x20000000u;  // 512 MiB
// The top 2 GiB are four windows onto the physical memory, each of the physical size.
constexpr uint32_t kPhysicalWindows = 0x80000000u;
constexpr uint32_t kImageBase = 0x82000000u;
constexpr uint32_t kImageSize = 0x01460000u;
constexpr uint32_t kCodeBase = 0x82120000u;
constexpr uint32_t kCodeSize = 0x003DF72Cu;
// The window for data of the game that no image address places (0x100000 bytes per subsystem),
// committed at start-up.
constexpr uint32_t kOwnDataWindow = 0x7C000000u;
constexpr uint32_t kOwnDataWindowSize = 0x03000000u;

class PhysicalHeap;

struct HeapAllocationInfo {
  uint32_t base_address = 0;
  uint32_t allocation_base = 0;
  uint32_t region_size = 0;
  uint32_t state = 0;
  uint32_t protect = 0;
};

class BaseHeap {
 public:
  BaseHeap(uint8_t* membase, uint32_t heap_base, uint32_t heap_size, uint32_t page_size,
           uint32_t host_address_offset, std::string name);
  virtual ~BaseHeap() = default;

  uint32_t heap_base() const { return heap_base_; }
  uint32_t heap_size() const { return heap_size_; }
  uint32_t page_size() const { return page_size_; }
  uint32_t host_address_offset() const { return host_address_offset_; }
  const std::string& name() const { return name_; }
  bool Contains(uint32_t address) const {
    return address >= heap_base_ && uint64_t(address) < uint64_t(heap_base_) + heap_size_;
  }

  // Reserves and commits a fresh range. Returns false when no range of that size is free.
  virtual bool Alloc(uint32_t size, uint32_t alignment, uint32_t allocation_type, uint32_t protect,
                     bool top_down, uint32_t* out_address);
  // Reserves and commits the range at a fixed address (page-rounded).
  virtual bool AllocFixed(uint32_t address, uint32_t size, uint32_t alignment,
                          uint32_t allocation_type, uint32_t protect);
  // Frees the whole allocation that begins at address. Returns its size in bytes via out_size.
  virtual bool Release(uint32_t address, uint32_t* out_size = nullptr);
  // Reserves and commits exactly this range when every page of it is free.
  bool ReserveIfFree(uint32_t address, uint32_t size);
  // Changes the protection of committed pages.
  bool Protect(uint32_t address, uint32_t size, uint32_t protect);
  // Keeps the no-access pages of the reserved, uncommitted allocation that begins at `address` as
  // guard markers in a read/write host mapping (Linux's MADV_GUARD_INSTALL) instead of changing the
  // host protection of its pages: a page made no-access still faults and its bytes are dropped (it
  // reads zero once it is accessible again), and the host mapping is never split. For an allocation whose pages go back and forth between
  // read/write and no access many times over (guarded memory in tests and fuzz harnesses). The
  // heap's own view of every page is kept as before. Under AddressSanitizer the markers are the
  // sanitizer's poison, so a read of such a page is reported instead of faulting, and a page's change
  // makes no system call. False when the host has no guard markers.
  virtual bool UseGuardMarkers(uint32_t address);

  // The access bits that hold for every page of the inclusive range [first, last]; 0 when any page
  // is not committed or the range leaves the heap. Takes no lock: every guest-range check of a draw
  // or a copy goes through here.
  uint32_t QueryRangeAccess(uint32_t first, uint32_t last) const;
  bool QueryProtect(uint32_t address, uint32_t* out_protect) const;
  bool QueryRegionInfo(uint32_t address, HeapAllocationInfo* out) const;
  bool IsCommitted(uint32_t address) const;
  void set_release_hook(std::function<void(uint32_t address, uint32_t size)> hook) {
    release_hook_ = std::move(hook);
  }

 protected:
  struct PageEntry {
    uint32_t base_page = 0;      // first page of the allocation this page belongs to
    uint32_t region_pages = 0;   // pages in the allocation (set on the first page only)
    uint32_t state = 0;          // kAllocationReserve / kAllocationCommit
    uint32_t protect = 0;
  };
  bool FindFreeRange(uint32_t page_count, uint32_t alignment_pages, bool top_down,
                     uint32_t* out_first_page) const;
  bool RangeFree(uint32_t first_page, uint32_t page_count) const;
  // Enters the pages as one allocation and maps them on the host as committed; false (nothing
  // entered) when the host refuses the protection.
  bool MarkAllocated(uint32_t first_page, uint32_t page_count, uint32_t state, uint32_t protect);
  // Sets the host protection of the pages; false, logged, when the host refuses it.
  bool ApplyHostProtect(uint32_t first_page, uint32_t page_count, uint32_t protect);
  // An allocation whose no-access pages are guard markers (UseGuardMarkers). `mixed` once a page of
  // it took a protection other than read/write or no access, which only the host mapping can hold.
  struct MarkedRange {
    uint32_t first_page, page_count;
    bool mixed;
  };
  MarkedRange* MarkedRangeOf(uint32_t first_page, uint32_t page_count);
  // Refreshes the lock-free access summary of pages [first_page, first_page + page_count) from
  // their entries; called under the mutex after every change of state or protection.
  void PublishAccess(uint32_t first_page, uint32_t page_count);

  uint8_t* membase_;
  uint32_t heap_base_;
  uint32_t heap_size_;
  uint32_t page_size_;
  uint32_t page_shift_;  // page sizes are powers of two
  uint32_t host_address_offset_;
  std::string name_;
  std::vector<PageEntry> pages_;
  // Per page: kProtectRead/kProtectWrite as they hold for a committed page (write implies read),
  // 0 for a page that is not committed.
  std::unique_ptr<std::atomic<uint8_t>[]> access_;
  std::function<void(uint32_t, uint32_t)> release_hook_;
  std::vector<MarkedRange> marked_;
  mutable std::recursive_mutex mutex_;
};

// A heap in one of the physical alias windows: every allocation also takes the same physical pages
// in the parent heap, so two aliases never hand out the same memory.
class PhysicalHeap : public BaseHeap {
 public:
  PhysicalHeap(uint8_t* membase, uint32_t heap_base, uint32_t heap_size, uint32_t page_size,
               uint32_t host_address_offset, BaseHeap* parent, std::string name);
  bool Alloc(uint32_t size, uint32_t alignment, uint32_t allocation_type, uint32_t protect,
             bool top_down, uint32_t* out_address) override;
  bool AllocFixed(uint32_t address, uint32_t size, uint32_t alignment, uint32_t allocation_type,
                  uint32_t protect) override;
  bool Release(uint32_t address, uint32_t* out_size = nullptr) override;
  // Physical pages are shared by the windows: a guard marker would drop none of their bytes.
  bool UseGuardMarkers(uint32_t) override { return false; }
  // Every window sees physical memory at the low bits of its addresses (0x90000000 shows 0x10000000 on).
  uint32_t GetPhysicalAddress(uint32_t address) const { return address & (kPhysicalSize - 1); }
  BaseHeap* parent() const { return parent_; }

 private:
  BaseHeap* parent_;
  std::set<uint32_t> owned_physical_;  // physical ranges this window reserved in the parent
};

// Handlers of a range that is served by host code instead of memory (the GPU register window).
using MmioReadHandler = uint32_t (*)(PPCContext* ctx, void* context, uint32_t address);
using MmioWriteHandler = void (*)(PPCContext* ctx, void* context, uint32_t address, uint32_t value);

struct MappedRange {
  uint32_t address;
  uint32_t mask;
  uint32_t size;
  void* context;
  MmioReadHandler read;
  MmioWriteHandler write;
};

class Memory {
 public:
  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  // Reserves the address space and sets up the heaps. Returns false with a log line on failure.
  bool Initialize();

  uint8_t* virtual_membase() const { return virtual_membase_; }
  uint8_t* physical_membase() const { return physical_membase_; }

  // Host pointer of a guest address (the +0x1000 rule included).
  uint8_t* TranslateVirtual(uint32_t address) const;
  uint8_t* TranslatePhysical(uint32_t physical_address) const {
    return physical_membase_ + (physical_address & (kPhysicalSize - 1));
  }

  // The heap that holds address, or null. Inline: every guest-range check starts here.
  BaseHeap* LookupHeap(uint32_t address) const { return heap_by_block_[address >> kHeapBlockShift]; }
  BaseHeap* LookupHeapByType(bool physical, uint32_t page_size) const;
  BaseHeap* physical_heap() const { return physical_parent_.get(); }

  // Allocates committed read/write memory in the heap that holds `heap_hint`.
  uint32_t SystemHeapAlloc(uint32_t size, uint32_t alignment = 0x20);
  void SystemHeapFree(uint32_t address);

  // Ranges served by handlers. Guest loads and stores in such a range go through ReadMmio and
  // WriteMmio; code that may touch one asks MappedRangeAt first.
  bool AddVirtualMappedRange(uint32_t virtual_address, uint32_t mask, uint32_t size, void* context,
                             MmioReadHandler read_handler, MmioWriteHandler write_handler);
  const MappedRange* MappedRangeAt(uint32_t address) const;
  // Removes the range that starts at the address and serves the context (its owner is going away).
  bool RemoveVirtualMappedRange(uint32_t virtual_address, void* context);
  // Reads or writes a 32-bit value (host order) in a mapped range. False when none holds the address.
  bool ReadMmio(uint32_t address, uint32_t* out_value, PPCContext* ctx = nullptr) const;
  bool WriteMmio(uint32_t address, uint32_t value, PPCContext* ctx = nullptr) const;

  // Host byte count reserved for guest memory (4 GiB plus the shifted window's 4 KiB).
  static constexpr uint64_t kReservationSize = 0x100000000ull + 0x10000ull;

 private:
  uint8_t* virtual_membase_ = nullptr;
  uint8_t* physical_membase_ = nullptr;
  int physical_fd_ = -1;
  std::unique_ptr<BaseHeap> physical_parent_;
  std::vector<std::unique_ptr<BaseHeap>> heaps_;
  // Every heap starts and ends on a 16 MiB boundary, so one entry per 16 MiB block finds it.
  static constexpr uint32_t kHeapBlockShift = 24;
  std::array<BaseHeap*, (1u << (32 - kHeapBlockShift))> heap_by_block_{};
  mutable std::mutex mapped_mutex_;
  std::vector<MappedRange> mapped_ranges_;
};

// A ring of big-endian words in host memory: read and write offsets in bytes, reads wrap at the
// capacity.
class RingBuffer {
 public:
  RingBuffer(uint8_t* buffer, uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}
  uint8_t* buffer() const { return buffer_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t read_offset() const { return read_offset_; }
  uint32_t write_offset() const { return write_offset_; }
  void set_read_offset(uint32_t offset) { read_offset_ = Wrap(offset); }
  void set_write_offset(uint32_t offset) { write_offset_ = Wrap(offset); }
  bool empty() const { return read_offset_ == write_offset_; }
  uint32_t read_count() const {
    return write_offset_ >= read_offset_ ? write_offset_ - read_offset_
                                         : capacity_ - read_offset_ + write_offset_;
  }
  // Reads one big-endian word at the read offset and advances by 4, wrapping to 0 at the capacity.
  // Inline: a command-stream drain calls it for every word.
  uint32_t ReadAndSwap32() {
    uint32_t v;
    std::memcpy(&v, buffer_ + read_offset_, 4);
    read_offset_ += 4;
    if (read_offset_ >= capacity_) read_offset_ = 0;
    return __builtin_bswap32(v);
  }
  // The big-endian word at the read offset, without advancing.
  uint32_t PeekSwap32() const {
    uint32_t v;
    std::memcpy(&v, buffer_ + read_offset_, 4);
    return __builtin_bswap32(v);
  }
  void AdvanceRead(uint32_t bytes) { set_read_offset(read_offset_ + bytes); }

 private:
  // Offsets past the capacity wrap; the division is left for offsets more than one lap ahead.
  uint32_t Wrap(uint32_t offset) const {
    if (offset < capacity_) return offset;
    if (capacity_ == 0) return 0;
    return offset - capacity_ < capacity_ ? offset - capacity_ : offset % capacity_;
  }

  uint8_t* buffer_;
  uint32_t capacity_;
  uint32_t read_offset_ = 0;
  uint32_t write_offset_ = 0;
};

}  // namespace rex::memory
