// The heap table: four heaps behind eight heap indexes (even: place low, odd: place high), created
// once from the image's four heap descriptors, and one lock per heap pair over a platform mutex.
// Heaps are shared by every guest thread; each front-end operation holds the pair's lock around
// the heap's own virtual operation and nothing else.
#include <array>
#include <atomic>
#include <bit>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "game/top_level/heap_addresses.h"
#include "game/top_level/heap_layout.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "memory_internal.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::top_level {
namespace {

using memory_detail::Arg;
using rex::Load32;
using rex::Store32;

constexpr uint32_t kLockedIndexLimit = 2 * kHeapLockRecordCount;  // indexes 0-9 have a lock record

// The owner word of a lock record is read by threads that do not hold the lock (to detect a nested
// acquire), so it is accessed atomically.
uint32_t LoadOwner(uint8_t* base, uint32_t record) {
  return rex::AtomicWord32(base, record).Load(std::memory_order_acquire);
}
void StoreOwner(uint8_t* base, uint32_t record, uint32_t id) {
  rex::AtomicWord32(base, record).Store(id, std::memory_order_release);
}

uint32_t LockRecord(uint32_t index) { return addr::kHeapLockRecords + kHeapLockRecordSize * (index / 2); }
// The created flag is tested by every caller before the heaps are used, from any thread.
rex::AtomicByte CreatedFlag(uint8_t* base) { return rex::AtomicByte(base, addr::kHeapsCreated); }
bool HeapsCreated(uint8_t* base) { return CreatedFlag(base).Load(std::memory_order_acquire) != 0; }
uint32_t HeapAt(uint8_t* base, uint32_t index, bool created) {
  return index < kHeapTableEntries && created ? Load32(base, addr::kHeapTable + 4 * index) : 0;
}
uint32_t HeapAt(uint8_t* base, uint32_t index) { return HeapAt(base, index, HeapsCreated(base)); }

// Whether the heaps exist once the call that creates them has run where they did not.
bool EnsureHeaps(PPCContext& ctx, uint8_t* base) {
  if (HeapsCreated(base)) [[likely]] return true;
  rex::CallGuest(ctx, base, addr::kHeapsInit);
  return HeapsCreated(base);
}

// The steps of the lock path, each a guest function: reached through the dispatcher, or run
// directly (Direct, below) while every one of them stands at its address.
struct ThroughDispatcher {
  static uint32_t ThreadId(PPCContext& ctx, uint8_t* base) {
    return uint32_t(rex::CallGuest(ctx, base, guest::kCurrentGuestThreadId));
  }
  static uint32_t Wait(PPCContext& ctx, uint8_t* base, uint32_t handle) {
    return uint32_t(rex::CallGuest(ctx, base, guest::kWaitForObject, {handle, 0}));
  }
  static uint32_t ReleaseMutex(PPCContext& ctx, uint8_t* base, uint32_t handle) {
    return uint32_t(rex::CallGuest(ctx, base, guest::kReleaseMutexObject, {handle}));
  }
  static uint32_t TryAcquire(PPCContext& ctx, uint8_t* base, uint32_t record) {
    return uint32_t(rex::CallGuest(ctx, base, addr::kHeapMutexTryAcquire, {record}));
  }
  static uint32_t Release(PPCContext& ctx, uint8_t* base, uint32_t record) {
    return uint32_t(rex::CallGuest(ctx, base, addr::kHeapMutexRelease, {record}));
  }
  static void Lock(PPCContext& ctx, uint8_t* base, uint32_t index, bool acquire) {
    rex::CallGuest(ctx, base, addr::kHeapLock, {index, acquire ? 1u : 0u});
  }
};

// (record) -> 0 when the caller now holds the lock, -1 otherwise. The platform mutex is recursive
// for its owner, so a successful wait by the thread that already holds the lock is given back at
// once. An abandoned mutex is owned by the waiter like a plain acquisition.
template <typename Calls>
[[gnu::always_inline]] inline uint32_t MutexTryAcquire(Calls& calls, PPCContext& ctx, uint8_t* base, uint32_t record) {
  const uint32_t handle = Load32(base, record + 4);
  const uint32_t wait = calls.Wait(ctx, base, handle);
  if (wait != guest::kWaitObject0 && wait != guest::kWaitAbandoned) return 0xFFFFFFFFu;
  const uint32_t self = calls.ThreadId(ctx, base);
  if (LoadOwner(base, record) == self) {
    calls.ReleaseMutex(ctx, base, handle);
    return 0xFFFFFFFFu;
  }
  StoreOwner(base, record, self);
  return 0;
}

// (record) -> 0 when released, -1 when the caller does not hold the lock or the release failed.
template <typename Calls>
[[gnu::always_inline]] inline uint32_t MutexRelease(Calls& calls, PPCContext& ctx, uint8_t* base, uint32_t record) {
  if (LoadOwner(base, record) != calls.ThreadId(ctx, base)) return 0xFFFFFFFFu;
  StoreOwner(base, record, 0);
  return calls.ReleaseMutex(ctx, base, Load32(base, record + 4)) ? 0 : 0xFFFFFFFFu;
}

// The lock path's faults, out of its way.
[[gnu::cold, gnu::noinline]] void LogNoLock(uint32_t index) {
  rex::LogError("core", "heap lock: heap index {} has no lock", index);
}
[[gnu::cold, gnu::noinline]] void LogNoMutex(uint32_t index) {
  rex::LogError("core", "heap lock {}: no mutex (the heaps are not created yet)", index / 2);
}
[[gnu::cold, gnu::noinline, noreturn]] void FailNestedLock(uint32_t index, uint32_t self) {
  const std::string text = fmt::format("heap lock {}: thread {:08X} already holds it", index / 2, self);
  rex::LogError("core", "{}", text);
  throw std::logic_error(text);
}

// Takes the lock of a pair (busy retry of zero-timeout waits); the index has a lock record.
template <typename Calls>
[[gnu::always_inline]] inline void Acquire(Calls& calls, PPCContext& ctx, uint8_t* base, uint32_t index) {
  const uint32_t record = LockRecord(index);
  if (Load32(base, record + 4) == 0) [[unlikely]] {
    // Before the heaps are created the pair has no mutex, and waiting on none would never end.
    // There is no heap to protect then either.
    LogNoMutex(index);
    return;
  }
  const uint32_t self = calls.ThreadId(ctx, base);
  // The lock is not re-entrant: waiting here would never end.
  if (LoadOwner(base, record) == self) [[unlikely]] FailNestedLock(index, self);
  while (calls.TryAcquire(ctx, base, record) != 0) std::this_thread::yield();
}

// (index, acquire): takes or releases the lock of the index's pair.
template <typename Calls>
void Lock(Calls& calls, PPCContext& ctx, uint8_t* base, uint32_t index, bool acquire) {
  if (index >= kLockedIndexLimit) [[unlikely]] {
    LogNoLock(index);
    return;
  }
  if (acquire) {
    Acquire(calls, ctx, base, index);
  } else {
    calls.Release(ctx, base, LockRecord(index));
  }
}

void HeapLock(PPCContext& ctx, uint8_t* base) {
  ThroughDispatcher calls;
  Lock(calls, ctx, base, Arg(ctx, 0), (Arg(ctx, 1) & 0xFF) != 0);
}
void HeapMutexTryAcquire(PPCContext& ctx, uint8_t* base) {
  ThroughDispatcher calls;
  ctx.r3 = MutexTryAcquire(calls, ctx, base, Arg(ctx, 0));
}
void HeapMutexRelease(PPCContext& ctx, uint8_t* base) {
  ThroughDispatcher calls;
  ctx.r3 = MutexRelease(calls, ctx, base, Arg(ctx, 0));
}

// What each thread keeps for the direct lock path: the mutex object behind each pair's handle, found
// again once the handle may name another, and its host thread's id (which never changes; asked of
// the C library on the thread's first operation only). The id is kept as its bits, since it has no
// constant initial value; all-zero bits mean "not asked yet" (a thread whose id had them would only
// ask every time).
struct ThreadLocks {
  std::array<guest::RepeatedMutex, kHeapLockRecordCount> pairs{};
  std::array<unsigned char, sizeof(std::thread::id)> host{};
};
constinit thread_local ThreadLocks t_locks{};

[[gnu::always_inline]] inline std::thread::id HostId() {
  auto& host = t_locks.host;
  if (host == decltype(t_locks.host){}) [[unlikely]] host = std::bit_cast<decltype(t_locks.host)>(std::this_thread::get_id());
  return std::bit_cast<std::thread::id>(host);
}
// The id as kept, for the steps on a mutex's word only: before the thread asked for it, it names no
// thread, and the word of a mutex always names the thread that may take or give it back there, so
// those steps fail and the full ones (which ask) follow.
[[gnu::always_inline]] inline std::thread::id KeptHostId() { return std::bit_cast<std::thread::id>(t_locks.host); }

// The lock path's steps without the dispatcher, for an index that has a lock record, with the
// calling thread's guest thread id read once for the operation: the platform's wait and release
// work on the mutex object the thread found behind the pair's handle before (guest::RepeatedMutex).
class Direct {
 public:
  Direct(uint32_t index, uint32_t self) : mutex_(t_locks.pairs[index / 2]), self_(self) {}
  uint32_t ThreadId(PPCContext&, uint8_t*) const { return self_; }
  uint32_t Wait(PPCContext&, uint8_t*, uint32_t handle) {
    const guest::MutexCaller caller{HostId(), rex::system::XThread::GetCurrentThread()};
    rex::system::XThread::HonourSuspension(caller.thread);  // as the platform's wait does
    return mutex_.TryWait(handle, caller);
  }
  uint32_t ReleaseMutex(PPCContext&, uint8_t*, uint32_t handle) { return mutex_.Release(handle, {HostId()}) ? 1 : 0; }
  uint32_t TryAcquire(PPCContext& ctx, uint8_t* base, uint32_t record) { return MutexTryAcquire(*this, ctx, base, record); }

 private:
  guest::RepeatedMutex& mutex_;
  const uint32_t self_;
};

// Every heap operation takes and gives back its pair's lock, so the lock path runs its own steps
// directly while no hook or fake stands at any of them (tests fake the mutex steps and the thread
// id); otherwise each step goes through the dispatcher. Looked at again for the unlock.
constexpr rex::OwnFunction kLockPath[] = {{addr::kHeapLock, &HeapLock},
                                          {addr::kHeapMutexTryAcquire, &HeapMutexTryAcquire},
                                          {addr::kHeapMutexRelease, &HeapMutexRelease},
                                          {guest::kWaitForObject, &guest::GuestWaitForObject},
                                          {guest::kReleaseMutexObject, &guest::GuestReleaseMutexObject},
                                          {guest::kCurrentGuestThreadId, &guest::GuestCurrentGuestThreadId}};

[[gnu::cold, gnu::noinline]] void LockThroughDispatcher(PPCContext& ctx, uint8_t* base, uint32_t index, bool acquire) {
  ThroughDispatcher::Lock(ctx, base, index, acquire);
}

// The direct path's steps past its common case, out of its way. A lock whose first zero-timeout wait
// already took the mutex (owner word and all checks but the second owner check passed) goes on with
// that check's outcome: it gives the mutex back and retries. They read the caller's guest thread id
// again (the same id), so that the common case keeps only the owner word's form of it.
uint32_t CallerId() { return guest::CurrentGuestThreadId(rex::system::XThread::GetCurrentThread()); }
[[gnu::cold, gnu::noinline]] void AcquireDirect(PPCContext& ctx, uint8_t* base, uint32_t index) {
  Direct direct(index, CallerId());
  Acquire(direct, ctx, base, index);
}
[[gnu::cold, gnu::noinline]] void RetryAcquireDirect(PPCContext& ctx, uint8_t* base, uint32_t index, uint32_t handle) {
  Direct direct(index, CallerId());
  direct.ReleaseMutex(ctx, base, handle);
  do {
    std::this_thread::yield();
  } while (direct.TryAcquire(ctx, base, LockRecord(index)) != 0);
}
[[gnu::cold, gnu::noinline]] void ReleaseMutexDirect(uint32_t index, uint32_t handle) {
  t_locks.pairs[index / 2].Release(handle, {HostId()});
}

// Holds the lock of an index's pair for one heap operation; released also when the operation fails.
// The index has a lock record (every caller has checked it). On the direct path the common case — the
// pair's mutex free for this thread on its word, behind the handle the thread found it under before
// — runs straight through here; every other case goes on with the steps above, which give it the
// same outcome as the steps through the dispatcher.
class PairLock {
 public:
  [[gnu::always_inline]] PairLock(PPCContext& ctx, uint8_t* base, uint32_t index)
      : ctx_(ctx), base_(base), index_(index), thread_(rex::system::XThread::GetCurrentThread()),
        self_word_(rex::ByteSwap32(guest::CurrentGuestThreadId(thread_))) {
    if (rex::OwnFunctionsStand<kLockPath>()) [[likely]] {
      TakeDirect();
    } else {
      LockThroughDispatcher(ctx_, base_, index_, true);
    }
  }
  // For a caller that has just found the lock path standing: takes the lock on the direct path,
  // which leaves the context's registers as they were.
  struct Standing {};
  [[gnu::always_inline]] PairLock(PPCContext& ctx, uint8_t* base, uint32_t index, Standing)
      : ctx_(ctx), base_(base), index_(index), thread_(rex::system::XThread::GetCurrentThread()),
        self_word_(rex::ByteSwap32(guest::CurrentGuestThreadId(thread_))) {
    TakeDirect();
  }
  [[gnu::always_inline]] ~PairLock() {
    try {
      if (rex::OwnFunctionsStand<kLockPath>()) [[likely]] {
        GiveBack();
      } else {
        LockThroughDispatcher(ctx_, base_, index_, false);
      }
    } catch (const std::exception& e) {
      rex::LogError("core", "heap lock {}: release failed: {}", index_ / 2, e.what());
    }
  }
  PairLock(const PairLock&) = delete;
  PairLock& operator=(const PairLock&) = delete;

 private:
  [[gnu::always_inline]] void TakeDirect() {
    if (!TakeOnWord()) [[unlikely]] AcquireDirect(ctx_, base_, index_);
  }
  // Acquire's steps while each goes the common way; false before the first step that does not (the
  // steps before it changed nothing).
  [[gnu::always_inline]] bool TakeOnWord() {
    uint8_t* const record = Record();
    const uint32_t handle = rex::LoadBE32(record + 4);
    if (handle == 0 || OwnerIs(record, self_word_)) [[unlikely]] return false;
    rex::system::XThread::HonourSuspension(thread_);
    if (!t_locks.pairs[index_ / 2].TryTakeOnWord(handle, {KeptHostId(), thread_})) [[unlikely]] return false;
    if (OwnerIs(record, self_word_)) [[unlikely]] {
      RetryAcquireDirect(ctx_, base_, index_, handle);
      return true;
    }
    OwnerWord(record).store(self_word_, std::memory_order_release);
    return true;
  }
  // MutexRelease's steps, the platform's release on the word where it can be.
  [[gnu::always_inline]] void GiveBack() {
    uint8_t* const record = Record();
    if (!OwnerIs(record, self_word_)) [[unlikely]] return;
    OwnerWord(record).store(0, std::memory_order_release);
    const uint32_t handle = rex::LoadBE32(record + 4);
    if (!t_locks.pairs[index_ / 2].TryGiveBackOnWord(handle, KeptHostId())) [[unlikely]] ReleaseMutexDirect(index_, handle);
  }
  // The pair's lock record through one host pointer (the records lie in the image's data, below the
  // high window), its owner word as the guest keeps it: the caller's id is swapped once for the
  // straight path's compares and its store.
  uint8_t* Record() const { return base_ + LockRecord(index_); }
  static std::atomic_ref<uint32_t> OwnerWord(uint8_t* record) {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(record));
  }
  static bool OwnerIs(uint8_t* record, uint32_t word) {
    return OwnerWord(record).load(std::memory_order_acquire) == word;
  }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t index_;
  rex::system::XThread* thread_;
  uint32_t self_word_;  // the caller's guest thread id as the owner word holds it
};

// Creates the five lock records' mutexes; a lock that cannot exist stops start-up.
void HeapLocksInit(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < kHeapLockRecordCount; ++i) {
    if (rex::CallGuest(ctx, base, addr::kHeapMutexInit, {addr::kHeapLockRecords + kHeapLockRecordSize * i}) != 0) {
      memory_detail::FailHeapStartup(fmt::format("heap lock {}: the platform could not create its mutex", i));
    }
  }
}

// Creates the heaps from the four descriptors, then the locks. Runs once.
void HeapsInit(PPCContext& ctx, uint8_t* base) {
  if (HeapsCreated(base)) return;
  // The first use normally happens during static initialisation on the main thread; the host mutex
  // only keeps two early callers on different threads from building the heaps twice.
  static std::mutex init_mutex;
  std::lock_guard guard(init_mutex);
  if (HeapsCreated(base)) return;
  for (uint32_t i = 0; i < kHeapDescriptorCount; ++i) {
    const uint32_t desc = addr::kHeapDescriptors + kHeapDescriptorSize * i;
    const uint32_t index = Load32(base, desc);
    if (index > 6 || (index & 1)) {
      rex::LogError("core", "heap descriptor {}: heap index {} is not 0, 2, 4 or 6", i, index);
      continue;
    }
    const uint32_t heap = rex::CallGuest(ctx, base, index == 2 ? addr::kHeapCreatePhysical : addr::kHeapCreateGeneral, {desc + 4});
    Store32(base, addr::kHeapTable + 4 * index, heap);
    Store32(base, addr::kHeapTable + 4 * (index + 1), heap);
  }
  rex::CallGuest(ctx, base, addr::kHeapLocksInit);
  CreatedFlag(base).Store(1, std::memory_order_release);
}

// The usual front-end operation: the heaps created, an index with a lock record and the lock path
// standing. Its direct lock leaves the argument registers as the caller set them, so they are read
// where they are used rather than kept across the lock.
[[gnu::always_inline]] inline bool UsualOperation(uint8_t* base, uint32_t index) {
  return index < kLockedIndexLimit && HeapsCreated(base) && rex::OwnFunctionsStand<kLockPath>();
}

// (index, size, tag, alignment) -> block or 0: any case but the usual one.
[[gnu::cold, gnu::noinline]] void HeapAllocFull(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = Arg(ctx, 0), tag = Arg(ctx, 2), alignment = Arg(ctx, 3);
  const uint32_t size = Arg(ctx, 1) ? Arg(ctx, 1) : 4;
  const bool created = EnsureHeaps(ctx, base);
  uint32_t block = 0;
  if (index < kLockedIndexLimit) {
    PairLock lock(ctx, base, index);
    if (const uint32_t heap = HeapAt(base, index, created)) block = rex::CallVirtual(ctx, base, heap, kSlotAlloc, {size, index, tag, alignment});
  }
  ctx.r3 = block;
}

// (index, size, tag, alignment) -> block or 0.
void HeapAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = Arg(ctx, 0);
  if (!UsualOperation(base, index)) [[unlikely]] return HeapAllocFull(ctx, base);
  uint32_t block = 0;
  {
    PairLock lock(ctx, base, index, PairLock::Standing{});
    if (const uint32_t heap = HeapAt(base, index, true)) {
      const uint32_t size = Arg(ctx, 1) ? Arg(ctx, 1) : 4;
      block = rex::CallVirtual(ctx, base, heap, kSlotAlloc, {size, index, Arg(ctx, 2), Arg(ctx, 3)});
    }
  }
  ctx.r3 = block;
}

// (index, block): any case but the usual one.
[[gnu::cold, gnu::noinline]] void HeapFreeFull(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = Arg(ctx, 0), block = Arg(ctx, 1);
  const bool created = EnsureHeaps(ctx, base);
  if (index >= kLockedIndexLimit) return;
  PairLock lock(ctx, base, index);
  if (const uint32_t heap = HeapAt(base, index, created)) rex::CallVirtual(ctx, base, heap, kSlotFree, {block});
}

// (index, block).
void HeapFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = Arg(ctx, 0);
  if (!UsualOperation(base, index)) [[unlikely]] return HeapFreeFull(ctx, base);
  PairLock lock(ctx, base, index, PairLock::Standing{});
  if (const uint32_t heap = HeapAt(base, index, true)) rex::CallVirtual(ctx, base, heap, kSlotFree, {Arg(ctx, 1)});
}

// (block) -> the even index of the heap whose arena holds the block, or 8. The arena's end address
// belongs to no heap. Takes no lock: the ranges never change after start-up.
void HeapIndexOf(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 0);
  uint32_t found = kHeapIndexNone;
  if (block != 0 && HeapsCreated(base)) {
    for (uint32_t i = 0; i < kHeapDescriptorCount && found == kHeapIndexNone; ++i) {
      const uint32_t index = Load32(base, addr::kHeapDescriptors + kHeapDescriptorSize * i);
      const uint32_t heap = HeapAt(base, index);
      if (!heap) continue;
      const uint64_t arena = rex::CallVirtual(ctx, base, heap, kSlotBase);
      const uint64_t size = rex::CallVirtual(ctx, base, heap, kSlotSize);
      if (block >= arena && block < arena + size) found = index;
    }
  }
  ctx.r3 = found;
}

void CallSlotLocked(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint32_t index = Arg(ctx, 0);
  if (index >= kLockedIndexLimit) return;
  PairLock lock(ctx, base, index);
  if (const uint32_t heap = HeapAt(base, index)) rex::CallVirtual(ctx, base, heap, slot);
}

void HeapDeferFrees(PPCContext& ctx, uint8_t* base) { CallSlotLocked(ctx, base, kSlotDeferFrees); }
void HeapFlushFrees(PPCContext& ctx, uint8_t* base) { CallSlotLocked(ctx, base, kSlotFlushFrees); }

// (this) -> this. Makes sure the heaps exist and heap 6 has served one block before the static
// initialisers that follow run.
void HeapPrimeConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t self = Arg(ctx, 0);
  EnsureHeaps(ctx, base);
  if (const uint32_t heap = HeapAt(base, 6)) {
    uint32_t block;
    {
      PairLock lock(ctx, base, 6);
      block = rex::CallVirtual(ctx, base, heap, kSlotAlloc, {4096, 6, addr::kPrimeTag, 0});
    }
    PairLock lock(ctx, base, 6);
    rex::CallVirtual(ctx, base, heap, kSlotFree, {block});
  }
  ctx.r3 = self;
}

// (record) -> 0, or -1 when the platform cannot create the mutex.
void HeapMutexInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = Arg(ctx, 0);
  StoreOwner(base, record, 0);
  const uint32_t handle = rex::CallGuest(ctx, base, guest::kCreateMutexObject, {0, 0, 0});
  Store32(base, record + 4, handle);
  ctx.r3 = handle ? 0 : 0xFFFFFFFFu;
}

// (descriptor + 4) -> heap: the next general control block.
void HeapCreateGeneral(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = Arg(ctx, 0);
  const uint32_t count = Load32(base, addr::kGeneralHeapCount);
  if (count >= kGeneralHeapBlockCapacity) {
    memory_detail::FailHeapStartup(fmt::format("heap '{}': all {} general heap control blocks are in use",
                                        memory_detail::HeapNameText(base, Load32(base, desc + 8)), count));
  }
  const uint32_t heap = addr::kGeneralHeapBlocks + count * general_heap::kControlBlockSize;
  rex::CallGuest(ctx, base, addr::kGeneralHeapConstruct, {heap, desc});
  Store32(base, addr::kGeneralHeapCount, count + 1);
  ctx.r3 = heap;
}

// (descriptor + 4) -> heap: the next physical control block over a write-combined arena.
void HeapCreatePhysical(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = Arg(ctx, 0);
  const uint32_t size = Load32(base, desc), name = Load32(base, desc + 8);
  const uint32_t count = Load32(base, addr::kPhysicalHeapCount);
  if (count >= kPhysicalHeapBlockCapacity) {
    memory_detail::FailHeapStartup(fmt::format("heap '{}': all {} physical heap control blocks are in use",
                                        memory_detail::HeapNameText(base, name), count));
  }
  const uint32_t arena = rex::CallGuest(ctx, base, addr::kPhysicalAlloc, {size, 3});
  if (arena == 0) {
    memory_detail::FailHeapStartup(fmt::format("heap '{}': no arena of {} bytes", memory_detail::HeapNameText(base, name), size));
  }
  const uint32_t heap = addr::kPhysicalHeapBlocks + count * physical_heap::kControlBlockSize;
  rex::CallGuest(ctx, base, addr::kPhysicalHeapConstruct, {heap, arena, size, name});
  Store32(base, addr::kPhysicalHeapCount, count + 1);
  ctx.r3 = heap;
}

}  // namespace

// The lock path (HeapLock, HeapMutexTryAcquire, HeapMutexRelease and the platform's wait, release and
// thread id) runs directly from the front-end operations while all of its steps stand (kLockPath);
// everything else, and the lock path under any hook or fake, goes through the dispatcher.
REX_GUEST_FUNCTION(addr::kHeapLocksInit, HeapLocksInit)
REX_GUEST_FUNCTION(addr::kHeapLock, HeapLock)
REX_GUEST_FUNCTION(addr::kHeapsInit, HeapsInit)
REX_GUEST_FUNCTION(addr::kHeapAlloc, HeapAlloc)
REX_GUEST_FUNCTION(addr::kHeapFree, HeapFree)
REX_GUEST_FUNCTION(addr::kHeapIndexOf, HeapIndexOf)
REX_GUEST_FUNCTION(addr::kHeapPrimeConstruct, HeapPrimeConstruct)
REX_GUEST_FUNCTION(addr::kHeapDeferFrees, HeapDeferFrees)
REX_GUEST_FUNCTION(addr::kHeapFlushFrees, HeapFlushFrees)
REX_GUEST_FUNCTION(addr::kHeapMutexInit, HeapMutexInit)
REX_GUEST_FUNCTION(addr::kHeapMutexTryAcquire, HeapMutexTryAcquire)
REX_GUEST_FUNCTION(addr::kHeapMutexRelease, HeapMutexRelease)
REX_GUEST_FUNCTION(addr::kHeapCreateGeneral, HeapCreateGeneral)
REX_GUEST_FUNCTION(addr::kHeapCreatePhysical, HeapCreatePhysical)

}  // namespace game::top_level
