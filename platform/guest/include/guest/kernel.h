#pragma once
// The console's kernel and the Win32-style wrappers of its platform library, as far as the game
// uses them: physical memory with protection words, handles to mutants and events, critical
// sections in guest memory, the performance counter, thread ids, debug print and the title's end.
// The guest entry points (addresses in guest/imports.h) marshal registers onto these host functions.

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "rex/kernel.h"
#include "rex/ppc_context.h"

namespace guest {

// NT status codes the wrappers translate.
constexpr uint32_t kStatusSuccess = 0x00000000u;
constexpr uint32_t kStatusAbandonedWait0 = 0x00000080u;
constexpr uint32_t kStatusTimeout = 0x00000102u;
constexpr uint32_t kStatusInvalidHandle = 0xC0000008u;
constexpr uint32_t kStatusNoMemory = 0xC0000017u;
constexpr uint32_t kStatusObjectTypeMismatch = 0xC0000024u;
constexpr uint32_t kStatusMutantNotOwned = 0xC0000046u;

// Results of the Win32-style wait.
constexpr uint32_t kWaitObject0 = 0u;
constexpr uint32_t kWaitAbandoned = 128u;
constexpr uint32_t kWaitTimeout = 258u;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Page protection words of the memory calls.
constexpr uint32_t kPageReadOnly = 0x02u;
constexpr uint32_t kPageReadWrite = 0x04u;
constexpr uint32_t kPageNoCache = 0x200u;
constexpr uint32_t kPageWriteCombine = 0x400u;
constexpr uint32_t kMemLargePages = 0x20000000u;
constexpr uint32_t kMem16MbPages = 0x40000000u;

// ---- physical memory ----
// Allocates a physical range, at least 64 KiB aligned, whose physical address lies in [min, max];
// records the protection word. Returns the guest address (64 KiB pages window for large pages, the
// 16 MiB window for 16 MiB pages, the 4 KiB window otherwise) or 0.
uint32_t AllocatePhysicalMemory(uint32_t size, uint32_t protect, uint32_t alignment = 0x10000,
                                uint32_t min_address = 0, uint32_t max_address = 0xFFFFFFFFu);
// Frees a range this allocator handed out; false (nothing freed) for any other address.
bool FreePhysicalMemory(uint32_t address);
// The page protection of the address: the recorded word's protection bits inside a physical
// allocation, otherwise derived from the page (4 plain read-write cached, 2 read-only, plus 0x200
// uncached or 0x400 write-combined), 0 for memory that is not committed.
uint32_t QueryAddressProtect(uint32_t address);

// ---- handles ----
// Enters an object in the handle table (taking a reference) and returns its handle.
uint32_t CreateHandle(rex::system::XObject* object);
// The object behind a handle with a reference taken for the caller, or null.
rex::system::XObject* ReferenceHandle(uint32_t handle);
// Drops the table's reference. False for an unknown handle.
bool CloseHandle(uint32_t handle);
// A seam for tests: the number the next handle is given (or the first free one after it), so that a
// test reaches the wrap of the numbers without making a billion handles.
void SetNextHandleForTest(uint32_t handle);

// An object whose handle must not go before its work does: CloseHandle calls HandleClosing once the
// handle is out of the table and before it drops the table's reference (a file waits there for its
// reads in flight, so nothing lands in a buffer its owner frees next).
class HandleCloseWaiter {
 public:
  virtual void HandleClosing() = 0;

 protected:
  ~HandleCloseWaiter() = default;
};

// A reference on the object behind a handle, dropped at scope end.
template <typename T>
class HandleRef {
 public:
  explicit HandleRef(uint32_t handle) : obj_(ReferenceHandle(handle)) {}
  // Takes over a reference the caller already holds (or null).
  static HandleRef Adopt(rex::system::XObject* object) { return HandleRef(object); }
  ~HandleRef() {
    if (obj_) obj_->Release();
  }
  HandleRef(HandleRef&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
  HandleRef(const HandleRef&) = delete;
  HandleRef& operator=(const HandleRef&) = delete;
  rex::system::XObject* object() const { return obj_; }
  T* get() const {
    // Waits and releases reach mutants and events on every call: a class nothing derives from is
    // recognised by its exact type, without the search a dynamic cast makes.
    if constexpr (std::is_final_v<T>) {
      return obj_ && typeid(*obj_) == typeid(T) ? static_cast<T*>(obj_) : nullptr;
    } else {
      return dynamic_cast<T*>(obj_);
    }
  }

 private:
  explicit HandleRef(rex::system::XObject* object) : obj_(object) {}
  rex::system::XObject* obj_;
};

// ---- mutants ----
// The calling thread as a mutex's owner fields name it. A caller that takes and gives back a mutex
// within one operation reads it once for both.
struct MutexCaller {
  std::thread::id host = std::this_thread::get_id();
  rex::system::XThread* thread = rex::system::XThread::GetCurrentThread();
};

// A mutex that its owning thread may acquire again (each acquisition needs one release). When its
// owning guest thread ends without releasing, a waiter gets it with the abandoned result: the next
// one to wait, or one blocked already, which the end wakes.
//
// A mutex taken and given back over and over by one thread (a heap lock) costs a compare-exchange
// each way: while nobody waits and no other thread has touched it since, the thread that last gave it
// back (its owner word and thread kept for it) takes and releases it on an atomic word alone. Any
// other thread, a wait that must block, a timeout or a nested acquisition moves the state under the
// object's mutex first, and it comes back to the word once nobody waits.
class Mutant final : public rex::system::XObject {
 public:
  Mutant(rex::system::KernelState* kernel_state, bool initial_owner);
  ~Mutant() override;
  // Takes the mutex when the calling thread may do so on the word alone (see above); false leaves
  // everything as it was, for a full wait.
  [[gnu::always_inline]] bool TryAcquireUncontended(const MutexCaller& caller = {}) {
    uint64_t word = word_.load(std::memory_order_acquire);
    if ((word & kStateMask) != kWordFree || owner_.load(std::memory_order_relaxed) != caller.host ||
        owner_thread_.load(std::memory_order_relaxed) != caller.thread) {
      return false;
    }
    // Fails when another thread moved the state to the mutex since (a new generation).
    if (!word_.compare_exchange_strong(word, word - kWordFree + kWordHeld, std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {
      return false;
    }
    recursion_.store(1, std::memory_order_relaxed);
    return true;
  }
  // Releases one acquisition of the calling thread (its host id `self`); kStatusMutantNotOwned when
  // it holds none.
  uint32_t ReleaseMutant(int32_t* previous_count = nullptr) {
    return ReleaseMutant(std::this_thread::get_id(), previous_count);
  }
  [[gnu::always_inline]] uint32_t ReleaseMutant(std::thread::id self, int32_t* previous_count = nullptr) {
    uint64_t word = word_.load(std::memory_order_relaxed);
    if ((word & kStateMask) == kWordHeld && owner_.load(std::memory_order_relaxed) == self) {
      const int32_t depth = recursion_.load(std::memory_order_relaxed);
      if (depth > 1) {
        recursion_.store(depth - 1, std::memory_order_relaxed);
        if (previous_count) *previous_count = 1 - depth;
        return kStatusSuccess;
      }
      if (word_.compare_exchange_strong(word, word - kWordHeld + kWordFree, std::memory_order_acq_rel,
                                        std::memory_order_relaxed)) {
        if (previous_count) *previous_count = 0;
        return kStatusSuccess;
      }
    }
    return ReleaseOnMutex(self, previous_count);
  }
  // Gives back the calling thread's single acquisition on the word alone (see above); false leaves
  // everything as it was, for ReleaseMutant.
  [[gnu::always_inline]] bool TryReleaseUncontended(std::thread::id self) {
    uint64_t word = word_.load(std::memory_order_relaxed);
    return (word & kStateMask) == kWordHeld && owner_.load(std::memory_order_relaxed) == self &&
           recursion_.load(std::memory_order_relaxed) <= 1 &&
           word_.compare_exchange_strong(word, word - kWordHeld + kWordFree, std::memory_order_acq_rel,
                                         std::memory_order_relaxed);
  }
  bool OwnedByCaller();

 protected:
  bool IsSignalledLocked() const override;
  uint32_t AcquireLocked() override;
  void WaitBeginLocked() override { ToMutexLocked(); }
  void WaitEndLocked() override;
  bool PrepareToBlockLocked() override;

 private:
  // The word: a generation (bits 2 and up, moved on every return from the mutex so a stale
  // compare-exchange fails) and a state.
  static constexpr uint64_t kOnMutex = 0;   // owned_ and the fields below tell, under mutex_
  static constexpr uint64_t kWordFree = 1;  // free; owner_ / owner_thread_ name who may take it
  static constexpr uint64_t kWordHeld = 2;  // held by owner_ / owner_thread_
  static constexpr uint64_t kStateMask = 3;
  void TakeLocked();
  [[gnu::noinline]] uint32_t ReleaseOnMutex(std::thread::id self, int32_t* previous_count);
  void ToMutexLocked();
  void ToWordLocked();
  void ToWordLocked(uint64_t state);
  std::atomic<uint64_t> word_{kOnMutex};
  bool owned_ = false;  // under mutex_, while the word says kOnMutex
  // Written under mutex_ only (while the word says kOnMutex), read by the owner on the word's path.
  std::atomic<std::thread::id> owner_{};
  std::atomic<rex::system::XThread*> owner_thread_{nullptr};  // retained while it is kept here
  std::atomic<int32_t> recursion_{0};  // the owner's alone
  // The owning guest thread that wakes the blocked waiters when it ends (so they find the mutex
  // abandoned), retained; under mutex_, set while somebody waits.
  rex::system::XThread* watched_ = nullptr;
  void UnwatchLocked();
};

// Waits on a handle; timeout_us null waits forever. Returns kStatusSuccess, kStatusAbandonedWait0,
// kStatusTimeout or kStatusInvalidHandle.
uint32_t WaitForHandle(uint32_t handle, const int64_t* timeout_us);
// The Win32-style forms.
uint32_t CreateMutexObject(bool initial_owner);             // handle or 0
bool ReleaseMutexObject(uint32_t handle);
uint32_t WaitForObject(uint32_t handle, uint32_t milliseconds);  // 0, 128, 258 or 0xFFFFFFFF
uint32_t CreateEventObject(bool manual_reset, bool initial_state);  // handle or 0
bool SetEventObject(uint32_t handle);
bool ResetEventObject(uint32_t handle);
// WaitForObject and ReleaseMutexObject for a caller that takes and gives back the same few mutexes
// over and over (a lock taken around every heap operation). The calling thread remembers the object
// behind each handle it used this way and looks in the handle table again only after the table may
// have changed what a handle names (a close, a reused number, another kernel state); an object used
// this way is kept until its kernel state ends. The results are the plain forms' results.
uint32_t WaitForObjectRepeated(uint32_t handle, uint32_t milliseconds);
bool ReleaseMutexObjectRepeated(uint32_t handle);

namespace detail {
// Moves whenever a handle may stop naming the object it named (a close, a reused number, a kernel
// state made or ended); what a thread found behind a handle is good while it stands still.
extern std::atomic<uint64_t> g_handle_epoch;
}  // namespace detail

// One mutex handle as a thread keeps it beside its own record of the handle (each thread its own
// RepeatedMutex per handle it uses this way): the zero-timeout wait and the release of
// WaitForObjectRepeated and ReleaseMutexObjectRepeated with the same results, where the object found
// behind the handle and the caller's ids are used again without a look-up while the handle epoch
// stands still. Any other case — another kind of object, no object, a wait that cannot take the
// mutex on its word — goes to those forms.
class RepeatedMutex {
 public:
  [[gnu::always_inline]] uint32_t TryWait(uint32_t handle, const MutexCaller& caller) {
    if (Find(handle) && mutant_->TryAcquireUncontended(caller)) return kWaitObject0;
    return WaitForObjectRepeated(handle, 0);
  }
  [[gnu::always_inline]] bool Release(uint32_t handle, const MutexCaller& caller) {
    if (Find(handle)) return mutant_->ReleaseMutant(caller.host) == kStatusSuccess;
    return ReleaseMutexObjectRepeated(handle);
  }
  // The common cases of TryWait and Release alone: the object found before still stands behind the
  // handle, and the mutex is taken or given back on its word. False changes nothing; the caller goes
  // on with TryWait or Release then.
  [[gnu::always_inline]] bool TryTakeOnWord(uint32_t handle, const MutexCaller& caller) {
    return Kept(handle) && mutant_->TryAcquireUncontended(caller);
  }
  [[gnu::always_inline]] bool TryGiveBackOnWord(uint32_t handle, std::thread::id host) {
    return Kept(handle) && mutant_->TryReleaseUncontended(host);
  }

 private:
  // Whether what was found behind the handle still holds: no handle closed or reused since.
  [[gnu::always_inline]] bool Current(uint32_t handle) const {
    return epoch_ == detail::g_handle_epoch.load(std::memory_order_acquire) && handle_ == handle;
  }
  [[gnu::always_inline]] bool Kept(uint32_t handle) const { return Current(handle) && mutant_; }
  // Whether the handle names a mutex (then mutant_), looked up again when it may name another object.
  [[gnu::always_inline]] bool Find(uint32_t handle) {
    if (!Current(handle)) [[unlikely]] FindAgain(handle);
    return mutant_ != nullptr;
  }
  [[gnu::noinline]] void FindAgain(uint32_t handle);
  uint64_t epoch_ = 0;  // the epoch the object was found under; 0 (no epoch is 0): nothing found
  uint32_t handle_ = 0;
  Mutant* mutant_ = nullptr;  // kept until the kernel state ends; null when the handle names no mutex
};
// The stand-ins at kWaitForObject, kReleaseMutexObject and kCurrentGuestThreadId, for a module that
// runs their steps directly while they still stand at their addresses (rex::OwnFunctionsStand).
void GuestWaitForObject(PPCContext& ctx, uint8_t* base);
void GuestReleaseMutexObject(PPCContext& ctx, uint8_t* base);
void GuestCurrentGuestThreadId(PPCContext& ctx, uint8_t* base);

// ---- critical sections (28 bytes of guest memory) ----
// +16 lock count (-1 free), +20 recursion count, +24 owning thread id (0 free).
void InitializeCriticalSection(uint8_t* base, uint32_t cs);
void EnterCriticalSection(uint8_t* base, uint32_t cs);
bool TryEnterCriticalSection(uint8_t* base, uint32_t cs);
// A leave by a thread that does not own the section changes nothing.
void LeaveCriticalSection(uint8_t* base, uint32_t cs);

// ---- time, threads, text ----
// The performance counter runs at the console's time base (the fake clock in tests).
uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();
// Milliseconds since the clock started, wrapping at 32 bits.
uint32_t TickCountMs();
namespace detail {
// The id of a host thread without a guest identity, 0 until the thread first asks for it.
inline constinit thread_local uint32_t t_host_thread_id = 0;
uint32_t NewHostThreadId();
}  // namespace detail
// A nonzero id of the calling thread: its guest thread id, or for a host thread without a guest
// identity a fixed id from 2^31 + 1 on (so 0 can always mean "nobody"). Each heap lock asks several
// times, so it is read in place; a caller that has read its guest thread already
// (XThread::GetCurrentThread()) hands it in.
inline uint32_t CurrentGuestThreadId(const rex::system::XThread* self) {
  if (self && self->thread_id() != 0) return self->thread_id();
  if (const uint32_t id = detail::t_host_thread_id) return id;
  return detail::t_host_thread_id = detail::NewHostThreadId();
}
inline uint32_t CurrentGuestThreadId() { return CurrentGuestThreadId(rex::system::XThread::GetCurrentThread()); }
// The kernel's system time: 100 ns units since 1601-01-01.
uint64_t SystemTime();
// A kernel wait's timeout word (100 ns units: negative relative, otherwise an absolute system time)
// as the microseconds left to wait; a deadline not in the future is due at once.
int64_t WaitTimeoutMicroseconds(int64_t timeout);
// The kernel's debug print: one log line in category "core" (trailing line breaks dropped).
void DebugPrint(const std::string& text);

// ---- the title's end ----
enum class TitleEndKind { kTerminateTitle, kBugCheck };
// Thrown to unwind the guest code when the title ends; the runtime's entry catches it.
class TitleEnd : public std::exception {
 public:
  TitleEnd(TitleEndKind kind, uint32_t code) : kind_(kind), code_(code) {}
  TitleEndKind kind() const { return kind_; }
  uint32_t code() const { return code_; }
  const char* what() const noexcept override;

 private:
  TitleEndKind kind_;
  uint32_t code_;
};
// Records the end (so host code can see it after the unwinding) and throws TitleEnd.
[[noreturn]] void EndTitle(TitleEndKind kind, uint32_t code);
// The end recorded for this kernel state, if the title has ended.
struct TitleEndRecord {
  bool ended = false;
  TitleEndKind kind = TitleEndKind::kTerminateTitle;
  uint32_t code = 0;
};
TitleEndRecord LastTitleEnd();

}  // namespace guest
