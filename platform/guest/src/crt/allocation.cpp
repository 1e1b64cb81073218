#include "guest/allocation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#include <sys/mman.h>

#include "guest/exceptions.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace guest {
namespace {

constexpr uint32_t kArenaSize = 0x100000u;
constexpr uint32_t kGranule = 16;
constexpr uint32_t kLargestBlock = 0x10000000u;
// Freed blocks up to this size wait in one list per size, found by index; larger ones by a search.
constexpr uint32_t kSmallestSearchedSize = 4096;

// The live blocks of kSmallestSearchedSize bytes or more and their rounded sizes, in one open-addressed
// table that allocates no node per block. Block 0 is never handed out and marks an empty slot; a
// removal shifts the entries after it back, so no tombstones build up.
class LiveBlocks {
 public:
  uint32_t size() const { return count_; }
  bool Contains(uint32_t block) const { return block != 0 && !slots_.empty() && slots_[Find(block)].block == block; }
  void Insert(uint32_t block, uint32_t rounded) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    Slot& s = slots_[Find(block)];
    if (s.block != block) ++count_;
    s = {block, rounded};
  }
  // The block's rounded size, removed from the table; 0 when it is not live.
  uint32_t Take(uint32_t block) {
    if (block == 0 || slots_.empty()) return 0;  // 0 would find an empty slot
    size_t hole = Find(block);
    if (slots_[hole].block != block) return 0;
    const uint32_t rounded = slots_[hole].rounded;
    for (size_t next = (hole + 1) & mask(); slots_[next].block != 0; next = (next + 1) & mask()) {
      // An entry may fill the hole when its home slot does not lie after the hole (cyclically).
      const size_t home = Home(slots_[next].block);
      if (((next - home) & mask()) >= ((next - hole) & mask())) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = {};
    --count_;
    return rounded;
  }

 private:
  struct Slot {
    uint32_t block = 0, rounded = 0;
  };
  size_t mask() const { return slots_.size() - 1; }
  size_t Home(uint32_t block) const { return size_t((block >> 4) * 0x9E3779B1u) & mask(); }
  size_t Find(uint32_t block) const {
    size_t i = Home(block);
    while (slots_[i].block != 0 && slots_[i].block != block) i = (i + 1) & mask();
    return i;
  }
  void Grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 256 : 2 * slots_.size()));
    for (const Slot& s : old) {
      if (s.block != 0) slots_[Find(s.block)] = s;
    }
  }
  std::vector<Slot> slots_;
  uint32_t count_ = 0;
};

// The live blocks of fewer than kSmallestSearchedSize bytes, by address: one byte per 16-byte granule
// of the 32-bit space holding the block's rounded size in granules (0: no live block starts there), so
// that a block's entry lies at an address made from the block's alone, with no table to look up first.
// The bytes are reserved without access and made usable a MiB of the space at a time, with the first
// block in it. Blocks handed out one after another are neighbours here as they are in memory, so the
// frees of a run of them touch the same few cache lines.
class SmallBlocks {
 public:
  static_assert(kSmallestSearchedSize / kGranule - 1 <= 0xFF, "a rounded size in granules fits a byte");
  SmallBlocks() {
    void* entries = mmap(nullptr, kEntriesSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    entries_ = entries == MAP_FAILED ? nullptr : static_cast<uint8_t*>(entries);
  }
  ~SmallBlocks() {
    if (entries_) munmap(entries_, kEntriesSize);
  }
  SmallBlocks(const SmallBlocks&) = delete;
  SmallBlocks& operator=(const SmallBlocks&) = delete;

  uint32_t size() const { return count_; }
  bool Contains(uint32_t block) const { return LiveEntry(block) != nullptr; }
  // Makes the entries of the MiB that `block` lies in usable; false when that fails.
  bool Cover(uint32_t block) {
    if (covered_[block >> kRegionShift]) [[likely]] return true;
    return CoverRegion(block >> kRegionShift);
  }
  // A block that is not live (fresh from an arena or from a free list) in a covered MiB: its entry is
  // only written, never read, so that an entry out of the cache does not hold the allocation up.
  void Insert(uint32_t block, uint32_t granules) {
    ++count_;  // first: a byte store may alias the count, which would then be read again after it
    entries_[block / kGranule] = uint8_t(granules);
  }
  // The block's rounded size, removed from the table; 0 when no small block starting there is live.
  uint32_t Take(uint32_t block) {
    uint8_t* entry = LiveEntry(block);
    if (entry == nullptr) return 0;
    const uint32_t rounded = uint32_t(*entry) * kGranule;
    Remove(entry);
    return rounded;
  }
  // The entry of a live block starting there (its rounded size in granules), or null. The entry's
  // address needs no load, so its read goes ahead while the MiB's cover is checked.
  uint8_t* LiveEntry(uint32_t block) const {
    if (block % kGranule != 0 || !covered_[block >> kRegionShift]) return nullptr;  // never a block's start
    uint8_t* entry = entries_ + block / kGranule;
    return *entry != 0 ? entry : nullptr;
  }
  void Remove(uint8_t* live_entry) {
    --count_;
    *live_entry = 0;
  }
  // For a caller that cleared n live entries itself.
  void Removed(uint32_t n) { count_ -= n; }

 private:
  static constexpr size_t kEntriesSize = (size_t(1) << 32) / kGranule;
  static constexpr uint32_t kRegionShift = 20;
  static constexpr size_t kRegionEntries = (size_t(1) << kRegionShift) / kGranule;
  static constexpr size_t kRegions = (size_t(1) << 32) >> kRegionShift;
  [[gnu::noinline]] bool CoverRegion(uint32_t region) {
    if (!entries_ ||
        mprotect(entries_ + region * kRegionEntries, kRegionEntries, PROT_READ | PROT_WRITE) != 0) [[unlikely]] {
      return false;
    }
    covered_[region] = true;
    return true;
  }
  uint8_t* entries_;
  uint32_t count_ = 0;
  std::array<bool, kRegions> covered_{};
};

// The freed blocks of one rounded size, the last freed on top. Its room grows out of line, so that a
// push with room left and a pop need no more registers than their pointer and count.
class FreeStack {
 public:
  bool empty() const { return size_ == 0; }
  bool HasRoom() const { return size_ < capacity_; }
  uint32_t Pop() { return blocks_[--size_]; }
  void PushWithRoom(uint32_t block) { blocks_[size_++] = block; }
  // Several pushes with room: the caller writes up to Room() blocks from Top() on, then says how many.
  uint32_t Room() const { return capacity_ - size_; }
  uint32_t* Top() { return blocks_.get() + size_; }
  void Pushed(uint32_t n) { size_ += n; }
  void Push(uint32_t block) {
    if (!HasRoom()) [[unlikely]] Grow();
    PushWithRoom(block);
  }

 private:
  [[gnu::noinline]] void Grow() {
    capacity_ = capacity_ == 0 ? 16 : 2 * capacity_;
    auto grown = std::make_unique_for_overwrite<uint32_t[]>(capacity_);
    std::copy_n(blocks_.get(), size_, grown.get());
    blocks_ = std::move(grown);
  }
  std::unique_ptr<uint32_t[]> blocks_;
  uint32_t size_ = 0, capacity_ = 0;
};

// Every running thread of the process passes a full memory barrier before this returns (false when
// the system cannot do that; asked once).
bool EveryThreadFenceAvailable() {
#if defined(__linux__)
  static const bool registered = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  return registered;
#else
  return false;
#endif
}
void EveryThreadFence() {
#if defined(__linux__)
  if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) [[unlikely]] std::abort();
#endif
}

// Tells the threads apart: the address of a thread-local object. Threads alive at once have distinct
// addresses; a new thread may get the address of one that ended and so become the owner of the
// heaps that one made. That is sound: only the owner takes the plain path, the ended thread left it
// before it ended, and the library orders an ended thread's writes before the reuse of its
// thread-local storage by a new thread.
constinit thread_local char t_thread_mark = 0;
const void* ThisThread() { return &t_thread_mark; }

// The heap's lock, taken by every allocation and free. Nearly always one thread uses a heap, the one
// that made it (its owner): it takes and gives back the lock with plain stores, saying in busy_ that
// it is inside and then checking that no other thread has asked in (revoked_). The first other thread
// to take the lock sets revoked_, makes every running thread pass a full barrier (so that either the
// owner's check sees the request or the request sees the owner inside) and waits for the owner to
// leave; from then on every thread, the owner too, takes the lock word. Where that barrier is not
// available no thread owns a heap.
// The orderings: the owner's relaxed busy_ store and revoked_ load are kept in order only against the
// compiler; against the requester's revoked_ store and busy_ loads they are ordered by the barrier it
// makes every thread pass. The owner's release of busy_ on leaving pairs with the requester's acquire
// load of it, so what the owner did inside comes before everything done under the lock word.
// The lock word: 0 free, 1 held, 2 held while another thread waits. A thread that finds it held marks
// it and sleeps on the word until the holder, seeing the mark, wakes one sleeper.
class HeapLock {
 public:
  HeapLock() : owner_(EveryThreadFenceAvailable() ? ThisThread() : nullptr) {}
  bool OwnedByThisThread() const { return owner_ != nullptr && owner_ == ThisThread(); }

  // The owner's plain path on its own: true when the lock is taken (give it back with GivePlain),
  // false when another thread has asked in and the lock word must be taken instead.
  bool TakePlain() {
    busy_.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the other threads' barrier orders the rest
    if (!revoked_.load(std::memory_order_relaxed)) [[likely]] return true;
    busy_.store(false, std::memory_order_release);
    return false;
  }
  void GivePlain() { busy_.store(false, std::memory_order_release); }

  // Held while it lives; `owner` tells whether the calling thread is the lock's owner.
  class Held {
   public:
    Held(HeapLock& lock, bool owner) : lock_(lock), plain_(owner && lock.TakePlain()) {
      if (!plain_) lock_.TakeWord();
    }
    ~Held() {
      if (plain_) [[likely]] {
        lock_.GivePlain();
      } else {
        lock_.GiveWord();
      }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    HeapLock& lock_;
    const bool plain_;
  };

 private:
  [[gnu::noinline]] void TakeWord() {
    uint32_t expected = 0;
    if (!word_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
      while (word_.exchange(2, std::memory_order_acquire) != 0) word_.wait(2, std::memory_order_relaxed);
    }
    if (owner_ != nullptr && !revoked_.load(std::memory_order_relaxed)) [[unlikely]] {
      revoked_.store(true, std::memory_order_relaxed);
      EveryThreadFence();
      while (busy_.load(std::memory_order_acquire)) std::this_thread::yield();
    }
  }
  void GiveWord() {
    if (word_.exchange(0, std::memory_order_release) == 2) [[unlikely]] word_.notify_one();
  }
  const void* const owner_;
  std::atomic<bool> busy_{false};     // written by the owner only
  std::atomic<bool> revoked_{false};  // set once, under the lock word
  std::atomic<uint32_t> word_{0};
};

// Moves whenever a default heap is destroyed, so that no thread keeps finding a heap that is gone.
std::atomic<uint64_t> g_heaps_destroyed{0};

struct DefaultHeap {
  explicit DefaultHeap(rex::system::KernelState* ks) : kernel(ks) {}
  ~DefaultHeap() { g_heaps_destroyed.fetch_add(1, std::memory_order_acq_rel); }
  DefaultHeap(const DefaultHeap&) = delete;
  DefaultHeap& operator=(const DefaultHeap&) = delete;
  rex::system::KernelState* kernel;
  HeapLock mutex;
  uint32_t arena_next = 0, arena_end = 0;
  SmallBlocks live_small;  // blocks under kSmallestSearchedSize bytes
  LiveBlocks live_large;   // the others
  // Freed blocks by rounded size, reused last freed first.
  std::array<FreeStack, kSmallestSearchedSize / kGranule> free_small;  // [rounded / 16 - 1]
  std::map<uint32_t, FreeStack> free_large;

  FreeStack* FreeList(uint32_t rounded, bool make) {
    if (rounded < kSmallestSearchedSize) [[likely]] return &free_small[rounded / kGranule - 1];
    return LargeFreeList(rounded, make);
  }
  // The large blocks' paths stay out of line, so that the small ones' need few registers.
  [[gnu::noinline]] FreeStack* LargeFreeList(uint32_t rounded, bool make) {
    if (make) return &free_large[rounded];
    auto it = free_large.find(rounded);
    return it == free_large.end() ? nullptr : &it->second;
  }
  [[gnu::noinline]] void InsertLarge(uint32_t block, uint32_t rounded) { live_large.Insert(block, rounded); }
  [[gnu::noinline]] uint32_t TakeLarge(uint32_t block) { return live_large.Take(block); }

  // The owner's common cases, whole under the plain lock and without a call, so that they need only
  // scratch registers: a small block freed before handed out again, and a live small block freed
  // with room left in its size's stack. Each returns 0 or false, having changed nothing, for the
  // general path to take over (the other sizes, a block the heap did not hand out, another thread
  // that has asked in).
  [[gnu::always_inline]] uint32_t TryAllocateOwned(uint32_t size) {
    if (size - 1 >= kSmallestSearchedSize - kGranule) [[unlikely]] return 0;  // 0, or not a small block
    const uint32_t granules = (size + kGranule - 1) / kGranule;
    if (!mutex.TakePlain()) [[unlikely]] return 0;
    uint32_t block = 0;
    if (FreeStack& list = free_small[granules - 1]; !list.empty()) [[likely]] {
      block = list.Pop();
      live_small.Insert(block, granules);
    }
    mutex.GivePlain();
    return block;
  }
  // The common case of a free, with the plain lock held, for blocks one after another: each a live
  // small block onto its free list while that has room. The number freed from the start, stopping at
  // the first the common case does not cover, which stays as it was. Blocks of one size that follow
  // each other go onto their stack together (the same pushes, in the same order).
  [[gnu::always_inline]] size_t FreeSmallHeld(const uint32_t* blocks, size_t count) {
    size_t freed = 0;
    while (freed < count) {
      uint8_t* entry = live_small.LiveEntry(blocks[freed]);
      if (entry == nullptr) [[unlikely]] break;
      const uint8_t granules = *entry;
      FreeStack& list = free_small[size_t(granules) - 1];
      const uint32_t room = list.Room();
      if (room == 0) [[unlikely]] break;
      uint32_t* top = list.Top();
      uint32_t pushed = 0;
      do {
        top[pushed++] = blocks[freed++];
        *entry = 0;
      } while (pushed < room && freed < count && (entry = live_small.LiveEntry(blocks[freed])) != nullptr &&
               *entry == granules);
      list.Pushed(pushed);
      live_small.Removed(pushed);
    }
    return freed;
  }
  [[gnu::always_inline]] bool TryFreeOwned(uint32_t block) {
    if (!mutex.TakePlain()) [[unlikely]] return false;
    const bool freed = FreeSmallHeld(&block, 1) == 1;
    mutex.GivePlain();
    return freed;
  }
  // TryFreeOwned for blocks one after another under one taking of the plain lock.
  size_t TryFreeOwnedRun(const uint32_t* blocks, size_t count) {
    if (!mutex.TakePlain()) [[unlikely]] return 0;
    const size_t freed = FreeSmallHeld(blocks, count);
    mutex.GivePlain();
    return freed;
  }

  // `owner`: whether the calling thread owns the lock.
  uint32_t Allocate(uint32_t size, bool owner) {
    if (size > kLargestBlock) return 0;
    const uint32_t rounded = size == 0 ? kGranule : (size + kGranule - 1) & ~(kGranule - 1);
    HeapLock::Held held(mutex, owner);
    // The common case, a small block freed before, needs few registers; the rest is out of line.
    if (rounded < kSmallestSearchedSize) [[likely]] {
      if (FreeStack& list = free_small[rounded / kGranule - 1]; !list.empty()) [[likely]] {
        const uint32_t block = list.Pop();
        live_small.Insert(block, rounded / kGranule);
        return block;
      }
    }
    return AllocateHeld(rounded);
  }

  // The rest of an allocation, with the lock held.
  [[gnu::noinline]] uint32_t AllocateHeld(uint32_t rounded) {
    uint32_t block = 0;
    if (FreeStack* list = FreeList(rounded, false); list && !list->empty()) {
      block = list->Pop();
    } else {
      if (arena_end - arena_next < rounded && !NewArena(rounded)) [[unlikely]] return 0;
      if (rounded < kSmallestSearchedSize && !live_small.Cover(arena_next)) [[unlikely]] return 0;
      block = arena_next;
      arena_next += rounded;
    }
    if (rounded < kSmallestSearchedSize) [[likely]] {
      live_small.Insert(block, rounded / kGranule);
    } else {
      InsertLarge(block, rounded);
    }
    return block;
  }

  // Off the common path: a new arena for blocks from now on (the rest of the old one is left).
  [[gnu::noinline]] bool NewArena(uint32_t rounded) {
    const uint32_t arena = std::max(kArenaSize, (rounded + 0xFFFFu) & ~0xFFFFu);
    rex::memory::BaseHeap* heap = kernel->memory()->LookupHeap(0x40000000u);
    uint32_t address = 0;
    if (!heap || !heap->Alloc(arena, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                              rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &address)) {
      return false;
    }
    arena_next = address;
    arena_end = address + arena;
    return true;
  }

  bool Contains(uint32_t block) const { return live_small.Contains(block) || live_large.Contains(block); }
  uint32_t LiveCount() const { return live_small.size() + live_large.size(); }

  void Free(uint32_t block, bool owner) {
    HeapLock::Held held(mutex, owner);
    uint32_t rounded = live_small.Take(block);
    if (rounded == 0) [[unlikely]] rounded = TakeLarge(block);
    if (rounded == 0) [[unlikely]] return NoteUnknownFree(block);
    FreeList(rounded, true)->Push(block);
  }
  [[gnu::noinline]] static void NoteUnknownFree(uint32_t block) {
    rex::LogError("core", "free of {:08X}, which the run-time heap did not hand out", block);
  }
};

// Each thread remembers the heap it used last, its kernel state and whether it owns the heap's lock:
// every allocation and free asks, and the kernel state's extension look-up costs more than the check.
// A destroyed heap, or a kernel state made again at the same address, sends the next call to the
// extension again.
struct HeapRef {
  DefaultHeap* heap;
  bool owner;
};
struct LastHeap {
  rex::system::KernelState* kernel = nullptr;
  HeapRef ref = {nullptr, false};
  uint64_t destroyed = ~uint64_t(0);  // matches no count: the first call looks
  DefaultHeap* owned = nullptr;       // the heap when this thread owns its lock, else null
};
// Read on every allocation and free. The guest library is linked into programs, never into a library
// opened later, so the thread-local lives in the static block: its reads are no call, and the common
// cases keep the caller's arguments in their registers.
[[gnu::tls_model("initial-exec")]] constinit thread_local LastHeap t_last_heap;

[[gnu::noinline]] HeapRef FindHeap(rex::system::KernelState* kernel) {
  // The count is read first: a heap destroyed during the look-up moves it again.
  const uint64_t destroyed = g_heaps_destroyed.load(std::memory_order_acquire);
  DefaultHeap& heap = kernel->Extension<DefaultHeap>();
  const bool owner = heap.mutex.OwnedByThisThread();
  t_last_heap = {kernel, {&heap, owner}, destroyed, owner ? &heap : nullptr};
  return t_last_heap.ref;
}

HeapRef Heap() {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  const LastHeap& last = t_last_heap;
  if (last.kernel == kernel && last.destroyed == g_heaps_destroyed.load(std::memory_order_acquire)) [[likely]] {
    return last.ref;
  }
  return FindHeap(kernel);
}

// The heap this thread used last when it is still the current one and the thread owns it, else null
// (without looking further: the caller then takes the general path).
[[gnu::always_inline]] inline DefaultHeap* OwnedLastHeap() {
  const LastHeap& last = t_last_heap;
  const bool current = last.kernel == rex::system::kernel_state() &&
                       last.destroyed == g_heaps_destroyed.load(std::memory_order_acquire);
  return current ? last.owned : nullptr;
}

// ---- the process heap: one heap with a fixed handle over the default heap ----
constexpr uint32_t kProcessHeapHandle = 0x00DE0001u;
constexpr uint32_t kHeapZeroMemory = 8;

void ProcessHeapGet(PPCContext& ctx, uint8_t*) { ctx.r3 = kProcessHeapHandle; }

// (heap, flags, size) -> block or 0
void ProcessHeapAllocate(PPCContext& ctx, uint8_t* base) {
  const uint32_t flags = uint32_t(ctx.r4), size = uint32_t(ctx.r5);
  if (uint32_t(ctx.r3) != kProcessHeapHandle) {
    ctx.r3 = 0;
    return;
  }
  const HeapRef h = Heap();
  const uint32_t block = h.heap->Allocate(size, h.owner);
  if (block && (flags & kHeapZeroMemory)) rex::FillGuest(base, block, 0, size);
  ctx.r3 = block;
}

// (heap, flags, block) -> 1 freed, 0 a block this heap did not hand out
void ProcessHeapFree(PPCContext& ctx, uint8_t*) {
  const uint32_t block = uint32_t(ctx.r5);
  const HeapRef h = Heap();
  bool known = false;
  if (uint32_t(ctx.r3) == kProcessHeapHandle) {
    HeapLock::Held held(h.heap->mutex, h.owner);
    known = h.heap->Contains(block);
  }
  if (known) h.heap->Free(block, h.owner);
  ctx.r3 = known ? 1 : 0;
}

}  // namespace

namespace {
// The general paths of DefaultHeapAllocate and DefaultHeapFree, taken when the owner's common case
// does not apply.
[[gnu::noinline]] uint32_t AllocateInDefaultHeap(uint32_t size) {
  const HeapRef h = Heap();
  return h.heap->Allocate(size, h.owner);
}
[[gnu::noinline]] void FreeInDefaultHeap(uint32_t block) {
  const HeapRef h = Heap();
  h.heap->Free(block, h.owner);
}
}  // namespace

uint32_t DefaultHeapAllocate(uint32_t size) {
  if (DefaultHeap* heap = OwnedLastHeap()) [[likely]] {
    if (const uint32_t block = heap->TryAllocateOwned(size)) [[likely]] return block;
  }
  return AllocateInDefaultHeap(size);
}
void DefaultHeapFree(uint32_t block) {
  if (DefaultHeap* heap = OwnedLastHeap()) [[likely]] {
    if (heap->TryFreeOwned(block)) [[likely]] return;
  }
  FreeInDefaultHeap(block);
}
uint32_t DefaultHeapLiveBlocks() {
  const HeapRef h = Heap();
  HeapLock::Held held(h.heap->mutex, h.owner);
  return h.heap->LiveCount();
}

// The game's own operators, over the default heap until the game's allocator stands at their
// addresses.
void OperatorNew(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = DefaultHeapAllocate(uint32_t(ctx.r3));
  if (!block) ThrowAllocationFailure(ctx, base);
  ctx.r3 = block;
}
void OperatorNewNoThrow(PPCContext& ctx, uint8_t*) { ctx.r3 = DefaultHeapAllocate(uint32_t(ctx.r3)); }
void OperatorDelete(PPCContext& ctx, uint8_t*) {
  if (uint32_t(ctx.r3)) DefaultHeapFree(uint32_t(ctx.r3));
}

namespace {
// Where the game's operator new and delete stand, as the game named them at start. A program or test
// that links no owner of those addresses names none (0): the library's default operators then serve
// it directly, as they serve a program until the game's own routines stand there. While both default
// operators stand at their addresses, the common cases ask the heap directly; a hook or fake put at
// either address moves the dispatcher's stamp, and the next call looks again.
constinit rex::OwnFunction g_default_operators[] = {{0, &OperatorNew}, {0, &OperatorDelete}};
uint32_t OperatorNewAddress() { return g_default_operators[0].address; }
uint32_t OperatorDeleteAddress() { return g_default_operators[1].address; }

// The full calls, off the common path (their copy of the caller's context needs a large frame).
[[gnu::noinline]] uint32_t GuestNewThroughCall(PPCContext& ctx, uint8_t* base, uint32_t size) {
  PPCContext c = ctx;  // the caller's registers stay as they are
  const uint32_t block = uint32_t(rex::CallGuest(c, base, OperatorNewAddress(), {size}));
  if (!block) ThrowAllocationFailure(ctx, base);  // a replaced OperatorNew must not hand out 0
  return block;
}
[[gnu::noinline]] void GuestDeleteThroughCall(PPCContext& ctx, uint8_t* base, uint32_t block) {
  PPCContext c = ctx;
  rex::CallGuest(c, base, OperatorDeleteAddress(), {block});
}

bool DefaultOperatorsStood() { return rex::OwnFunctionsStood<g_default_operators>(); }
bool DefaultOperatorsStand() { return rex::OwnFunctionsStand<g_default_operators>(); }
bool OperatorNewStands() {
  return !OperatorNewAddress() || rex::runtime::CurrentDispatcher()->Lookup(OperatorNewAddress()) == &OperatorNew;
}
bool OperatorDeleteStands() {
  return !OperatorDeleteAddress() ||
         rex::runtime::CurrentDispatcher()->Lookup(OperatorDeleteAddress()) == &OperatorDelete;
}

// Everything but the owner's common case, out of line so that the common case runs in scratch
// registers and leaves with a jump here.
[[gnu::noinline]] uint32_t GuestNewGeneral(PPCContext& ctx, uint8_t* base, uint32_t size) {
  if (DefaultOperatorsStand() || OperatorNewStands()) [[likely]] {
    if (const uint32_t block = AllocateInDefaultHeap(size)) [[likely]] return block;
  }
  if (!OperatorNewAddress()) ThrowAllocationFailure(ctx, base);  // the default heap had none
  return GuestNewThroughCall(ctx, base, size);
}
[[gnu::noinline]] void GuestDeleteGeneral(PPCContext& ctx, uint8_t* base, uint32_t block) {
  if (DefaultOperatorsStand() || OperatorDeleteStands()) [[likely]] return FreeInDefaultHeap(block);
  GuestDeleteThroughCall(ctx, base, block);
}
}  // namespace

// While the default stand-in serves OperatorNew and OperatorDelete, a call could only change r3: the
// heap is asked directly, without a copy of the caller's context. A failure takes the full call to
// throw.
uint32_t GuestNew(PPCContext& ctx, uint8_t* base, uint32_t size) {
  if (DefaultOperatorsStood()) [[likely]] {
    if (DefaultHeap* heap = OwnedLastHeap()) [[likely]] {
      if (const uint32_t block = heap->TryAllocateOwned(size)) [[likely]] return block;
    }
  }
  return GuestNewGeneral(ctx, base, size);
}

void NameAllocatorOperators(uint32_t new_address, uint32_t delete_address) {
  g_default_operators[0].address = new_address;
  g_default_operators[1].address = delete_address;
}

bool DefaultHeapServesDelete() { return DefaultOperatorsStand() || OperatorDeleteStands(); }

void DefaultHeapFreeEach(const uint32_t* blocks, size_t count) {
  size_t freed = 0;
  if (DefaultHeap* heap = OwnedLastHeap()) [[likely]] freed = heap->TryFreeOwnedRun(blocks, count);
  for (; freed < count; ++freed) DefaultHeapFree(blocks[freed]);
}

void GuestDelete(PPCContext& ctx, uint8_t* base, uint32_t block) {
  if (!block) return;
  if (DefaultOperatorsStood()) [[likely]] {
    if (DefaultHeap* heap = OwnedLastHeap()) [[likely]] {
      if (heap->TryFreeOwned(block)) [[likely]] return;
    }
  }
  GuestDeleteGeneral(ctx, base, block);
}

}  // namespace guest

REX_GUEST_STANDIN(guest::kProcessHeapGet, guest::ProcessHeapGet)
REX_GUEST_STANDIN(guest::kProcessHeapAllocate, guest::ProcessHeapAllocate)
REX_GUEST_STANDIN(guest::kProcessHeapFree, guest::ProcessHeapFree)
