#include "guest/kernel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "files/files_internal.h"
#include "guest/imports.h"
#include "guest/variadic.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace guest {

// The per-thread handle caches and every RepeatedMutex are good while it stands still.
std::atomic<uint64_t> detail::g_handle_epoch{1};

namespace {

using rex::system::KernelState;
using rex::system::XObject;
using rex::system::XThread;

// Handle to object, for the look-up every wait and release makes. Handles are handed out four apart
// in order, so a handle's number (without its two low bits) picks its slot directly and the table
// is probed linearly from there; closed handles leave a mark the probe steps over.
class HandleTable {
 public:
  HandleTable() : slots_(kInitialSlots) {}
  XObject* Find(uint32_t handle) const {
    for (size_t i = Home(handle);; i = (i + 1) & Mask()) {
      const Slot& s = slots_[i];
      if (s.handle == handle && s.object) return s.object;
      if (s.handle == kEmpty) return nullptr;
    }
  }
  // Sets the object of the handle; returns the one it replaces (null when the handle was free).
  XObject* Put(uint32_t handle, XObject* object) {
    if (Slot* s = SlotOf(handle)) return std::exchange(s->object, object);
    if (2 * (used_ + 1) > slots_.size()) Grow();
    size_t i = Home(handle);
    while (slots_[i].object) i = (i + 1) & Mask();
    if (slots_[i].handle == kEmpty) ++used_;
    slots_[i] = {handle, object};
    return nullptr;
  }
  // Removes the handle; returns its object, or null when it had none.
  XObject* Take(uint32_t handle) {
    Slot* s = SlotOf(handle);
    if (!s) return nullptr;
    // The handle stays as a mark that keeps later slots of a probe reachable.
    return std::exchange(s->object, nullptr);
  }
  template <typename Fn>
  void ForEach(Fn fn) const {
    for (const Slot& s : slots_) {
      if (s.object) fn(s.object);
    }
  }

 private:
  struct Slot {
    uint32_t handle = kEmpty;
    XObject* object = nullptr;  // null with a handle: a closed handle's mark
  };
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // never handed out: handles are multiples of four
  static constexpr size_t kInitialSlots = 256;
  size_t Mask() const { return slots_.size() - 1; }
  size_t Home(uint32_t handle) const { return (handle >> 2) & Mask(); }
  Slot* SlotOf(uint32_t handle) {
    for (size_t i = Home(handle);; i = (i + 1) & Mask()) {
      Slot& s = slots_[i];
      if (s.handle == handle && s.object) return &s;
      if (s.handle == kEmpty) return nullptr;
    }
  }
  // Rebuilds without the marks, twice as large when the open handles fill a quarter of it.
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    size_t live = 0;
    for (const Slot& s : old) live += s.object != nullptr;
    slots_.assign(4 * (live + 1) > old.size() ? 2 * old.size() : old.size(), Slot{});
    used_ = 0;
    for (const Slot& s : old) {
      if (!s.object) continue;
      size_t i = Home(s.handle);
      while (slots_[i].handle != kEmpty) i = (i + 1) & Mask();
      slots_[i] = s;
      ++used_;
    }
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;  // slots holding a handle, open or closed
};

void MoveHandleEpoch() { detail::g_handle_epoch.fetch_add(1, std::memory_order_acq_rel); }

// The per-process state of this module, one per kernel state.
struct KernelServices {
  explicit KernelServices(KernelState*) { MoveHandleEpoch(); }
  ~KernelServices() {
    MoveHandleEpoch();
    handles.ForEach([](XObject* obj) { obj->Release(); });
    for (XObject* obj : cached) obj->Release();
  }
  std::mutex mutex;
  // Objects some thread's handle cache points at, each holding one reference until the kernel state
  // ends, so that a cached pointer stays valid whatever happens to its handle meanwhile.
  std::vector<XObject*> cached;
  uint32_t next_handle = 0xF8000004u;
  HandleTable handles;
  struct PhysicalRange {
    uint32_t size;
    uint32_t protect;
  };
  std::map<uint32_t, PhysicalRange> physical;  // by guest address
  TitleEndRecord title_end;
};

KernelState* Kernel() {
  KernelState* ks = rex::system::kernel_state();
  if (!ks) throw std::runtime_error("guest kernel services used without a kernel state");
  return ks;
}
KernelServices& Services() { return Kernel()->Extension<KernelServices>(); }

uint32_t RexProtectFrom(uint32_t protect) {
  uint32_t p = rex::memory::kProtectRead | rex::memory::kProtectWrite;
  if (protect & kPageNoCache) p |= rex::memory::kProtectNoCache;
  if (protect & kPageWriteCombine) p |= rex::memory::kProtectWriteCombine;
  return p;
}

}  // namespace

// ---- physical memory ----

uint32_t AllocatePhysicalMemory(uint32_t size, uint32_t protect, uint32_t alignment, uint32_t min_address,
                                uint32_t max_address) {
  if (size == 0) return 0;
  rex::memory::Memory* memory = Kernel()->memory();
  const uint32_t window = (protect & kMem16MbPages) ? 0xC0000000u : (protect & kMemLargePages) ? 0xA0000000u : 0xE0000000u;
  rex::memory::BaseHeap* heap = memory->LookupHeap(window);
  if (!heap) return 0;
  if (alignment < 0x10000u) alignment = 0x10000u;
  if (alignment & (alignment - 1)) return 0;
  uint32_t address = 0;
  if (!heap->Alloc(size, alignment, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                   RexProtectFrom(protect), false, &address)) {
    return 0;
  }
  auto* physical_heap = static_cast<rex::memory::PhysicalHeap*>(heap);
  const uint32_t physical = physical_heap->GetPhysicalAddress(address);
  if (physical < min_address || uint64_t(physical) + size - 1 > max_address) {
    heap->Release(address);
    return 0;
  }
  KernelServices& s = Services();
  std::lock_guard lock(s.mutex);
  s.physical[address] = {size, protect};
  return address;
}

bool FreePhysicalMemory(uint32_t address) {
  KernelServices& s = Services();
  {
    std::lock_guard lock(s.mutex);
    if (s.physical.erase(address) == 0) return false;
  }
  rex::memory::BaseHeap* heap = Kernel()->memory()->LookupHeap(address);
  return heap && heap->Release(address);
}

uint32_t QueryAddressProtect(uint32_t address) {
  KernelServices& s = Services();
  {
    std::lock_guard lock(s.mutex);
    auto it = s.physical.upper_bound(address);
    if (it != s.physical.begin()) {
      --it;
      if (address - it->first < it->second.size) return it->second.protect & 0xFFFFu;
    }
  }
  rex::memory::BaseHeap* heap = Kernel()->memory()->LookupHeap(address);
  uint32_t p = 0;
  if (!heap || !heap->IsCommitted(address) || !heap->QueryProtect(address, &p)) return 0;
  uint32_t word = 0;
  if (p & rex::memory::kProtectWrite) {
    word = kPageReadWrite;
  } else if (p & rex::memory::kProtectRead) {
    word = kPageReadOnly;
  } else {
    return 0x01;  // no access
  }
  if (p & rex::memory::kProtectNoCache) word |= kPageNoCache;
  if (p & rex::memory::kProtectWriteCombine) word |= kPageWriteCombine;
  return word;
}

// ---- handles ----

uint32_t CreateHandle(XObject* object) {
  KernelServices& s = Services();
  std::lock_guard lock(s.mutex);
  object->Retain();
  // After the numbers have gone round, those of handles still open (and 0, which names no object)
  // are passed over.
  uint32_t handle = s.next_handle;
  while (handle == 0 || s.handles.Find(handle)) handle += 4;
  s.next_handle = handle + 4;
  s.handles.Put(handle, object);
  return handle;
}

void SetNextHandleForTest(uint32_t handle) {
  KernelServices& s = Services();
  std::lock_guard lock(s.mutex);
  s.next_handle = handle & ~3u;
}

XObject* ReferenceHandle(uint32_t handle) {
  KernelServices& s = Services();
  std::lock_guard lock(s.mutex);
  XObject* obj = s.handles.Find(handle);
  if (obj) obj->Retain();
  return obj;
}

bool CloseHandle(uint32_t handle) {
  XObject* obj = nullptr;
  {
    KernelServices& s = Services();
    std::lock_guard lock(s.mutex);
    obj = s.handles.Take(handle);
    if (!obj) return false;
    MoveHandleEpoch();
  }
  if (auto* waiter = dynamic_cast<HandleCloseWaiter*>(obj)) waiter->HandleClosing();
  obj->Release();
  return true;
}

namespace {

// Mutants are recognised by exact type, as HandleRef does.
Mutant* AsMutant(XObject* object) {
  return object && typeid(*object) == typeid(Mutant) ? static_cast<Mutant*>(object) : nullptr;
}

// The objects of the last few handles the calling thread used through the repeated forms, with the
// handle epoch each was found under.
struct CachedHandle {
  uint64_t epoch = 0;  // no epoch is 0: an empty entry
  uint32_t handle = 0;
  XObject* object = nullptr;
  Mutant* mutant = nullptr;  // the object when it is a mutex
};
constexpr size_t kCachedHandles = 8;
struct HandleCache {
  std::array<CachedHandle, kCachedHandles> entries;
  size_t next = 0;  // the entry a miss fills
  size_t last = 0;  // the entry found or filled last, looked at first
};
thread_local HandleCache t_handle_cache;

// CachedHandleEntry past the entry used last: the other entries, then the table.
[[gnu::noinline]] const CachedHandle* CachedHandleLookUp(uint32_t handle, uint64_t epoch) {
  HandleCache& cache = t_handle_cache;
  for (size_t i = 0; i < kCachedHandles; ++i) {
    const CachedHandle& c = cache.entries[i];
    if (c.handle == handle && c.epoch == epoch) {
      cache.last = i;
      return &c;
    }
  }
  XObject* obj = ReferenceHandle(handle);
  if (!obj) return nullptr;
  bool kept;
  {
    KernelServices& s = Services();
    std::lock_guard lock(s.mutex);
    kept = std::find(s.cached.begin(), s.cached.end(), obj) == s.cached.end();
    if (kept) s.cached.push_back(obj);  // the reference just taken stays with the set
  }
  if (!kept) obj->Release();  // the set holds one already
  cache.entries[cache.next] = {epoch, handle, obj, AsMutant(obj)};
  cache.last = cache.next;
  cache.next = (cache.next + 1) % kCachedHandles;
  return &cache.entries[cache.last];
}

// The entry of the object behind the handle, or null when there is none; good until the calling
// thread's next look-up. The object stays valid until the kernel state ends (no reference for the
// caller). A miss looks in the table and keeps the object in the kernel state's cached set.
const CachedHandle* CachedHandleEntry(uint32_t handle) {
  // Read before the table: a close after this read moves the epoch again, so the entry made on a
  // miss is not trusted past it.
  const uint64_t epoch = detail::g_handle_epoch.load(std::memory_order_acquire);
  const HandleCache& cache = t_handle_cache;
  if (const CachedHandle& c = cache.entries[cache.last]; c.handle == handle && c.epoch == epoch) return &c;
  return CachedHandleLookUp(handle, epoch);
}

}  // namespace

// ---- mutants ----

Mutant::Mutant(KernelState* kernel_state, bool initial_owner) : XObject(kernel_state) {
  if (initial_owner) {
    std::lock_guard lock(mutex_);
    TakeLocked();
    ToWordLocked();
  }
}

Mutant::~Mutant() {
  if (XThread* t = owner_thread_.load(std::memory_order_relaxed)) t->Release();
  if (watched_) watched_->Release();  // (its wake-up holds this object: never here while kept)
}

// A waiter about to block asks the owning guest thread to wake it at its end, since nothing else
// would: the owner's end changes the mutex's state without a release.
bool Mutant::PrepareToBlockLocked() {
  XThread* owner = owner_thread_.load(std::memory_order_relaxed);
  if (owner == watched_) return true;
  UnwatchLocked();
  if (!owner) return true;  // a host thread without a guest identity holds it: it is released or kept
  if (!owner->WakeAtEnd(this)) return false;  // the owner has just ended: the state says so now
  owner->Retain();
  watched_ = owner;
  return true;
}

void Mutant::UnwatchLocked() {
  if (!watched_) return;
  watched_->CancelWakeAtEnd(this);
  watched_->Release();
  watched_ = nullptr;
}

void Mutant::WaitEndLocked() {
  if (!HasWaitersLocked()) UnwatchLocked();
  ToWordLocked();
}

void Mutant::TakeLocked() {
  owned_ = true;
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  XThread* self = XThread::GetCurrentThread();
  if (self) self->Retain();
  if (XThread* previous = owner_thread_.exchange(self, std::memory_order_relaxed)) previous->Release();
  recursion_.store(1, std::memory_order_relaxed);
}

bool Mutant::IsSignalledLocked() const {
  const XThread* t = owner_thread_.load(std::memory_order_relaxed);
  return !owned_ || owner_.load(std::memory_order_relaxed) == std::this_thread::get_id() || (t && t->has_ended());
}

uint32_t Mutant::AcquireLocked() {
  if (owned_ && owner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    recursion_.store(recursion_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return kStatusSuccess;
  }
  const bool abandoned = owned_;  // only an ended owner lets another thread in while owned
  TakeLocked();
  return abandoned ? kStatusAbandonedWait0 : kStatusSuccess;
}

// The word's state moves to the mutex. The compare-exchange fails only when the owner has just
// taken or given the mutex back on the word; the state is read again then.
void Mutant::ToMutexLocked() {
  uint64_t word = word_.load(std::memory_order_relaxed);
  while ((word & kStateMask) != kOnMutex) {
    if (!word_.compare_exchange_weak(word, (word & ~kStateMask) | kOnMutex, std::memory_order_acq_rel,
                                     std::memory_order_relaxed)) {
      continue;
    }
    owned_ = (word & kStateMask) == kWordHeld;
    if (!owned_) {
      // Whoever gave it back last keeps no claim on it.
      owner_.store({}, std::memory_order_relaxed);
      if (XThread* t = owner_thread_.exchange(nullptr, std::memory_order_relaxed)) t->Release();
    }
    return;
  }
}

// Back to the word in the given state, under the next generation (the word says kOnMutex here, and
// no compare-exchange on the word succeeds meanwhile).
void Mutant::ToWordLocked(uint64_t state) {
  const uint64_t word = word_.load(std::memory_order_relaxed);
  word_.store(((word >> 2) + 1) << 2 | state, std::memory_order_release);
}

// A held mutex nobody waits for goes back to the word, so its owner gives it back there; a free one
// stays on the mutex until somebody takes it.
void Mutant::ToWordLocked() {
  if (owned_ && !HasWaitersLocked()) ToWordLocked(kWordHeld);
}

uint32_t Mutant::ReleaseOnMutex(std::thread::id self, int32_t* previous_count) {
  std::lock_guard lock(mutex_);
  ToMutexLocked();
  if (!owned_ || owner_.load(std::memory_order_relaxed) != self) {
    ToWordLocked();
    return kStatusMutantNotOwned;
  }
  const int32_t depth = recursion_.load(std::memory_order_relaxed);
  if (previous_count) *previous_count = 1 - depth;
  recursion_.store(depth - 1, std::memory_order_relaxed);
  if (depth > 1) {
    ToWordLocked();
    return kStatusSuccess;
  }
  owned_ = false;
  if (!HasWaitersLocked()) {
    // Nobody to wake: the releasing thread may take it again on the word.
    ToWordLocked(kWordFree);
    return kStatusSuccess;
  }
  owner_.store({}, std::memory_order_relaxed);
  if (XThread* t = owner_thread_.exchange(nullptr, std::memory_order_relaxed)) t->Release();
  NotifyLocked();
  return kStatusSuccess;
}

bool Mutant::OwnedByCaller() {
  std::lock_guard lock(mutex_);
  ToMutexLocked();
  const bool mine = owned_ && owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  ToWordLocked();
  return mine;
}

namespace {

// The wait of an object that is there, once a mutex's word path has not taken it.
uint32_t WaitOnObject(XObject* object, const int64_t* timeout_us) {
  if (timeout_us == nullptr) files::ServeQueuedRead(object);
  return object->Wait(0, 0, false, timeout_us);
}

uint32_t WaitForObjectStatus(XObject* object, const int64_t* timeout_us) {
  if (!object) return kStatusInvalidHandle;
  if (Mutant* m = AsMutant(object); m && m->TryAcquireUncontended()) return kStatusSuccess;
  return WaitOnObject(object, timeout_us);
}

uint32_t WaitResult(uint32_t status) {
  switch (status) {
    case kStatusSuccess: return kWaitObject0;
    case kStatusAbandonedWait0: return kWaitAbandoned;
    case kStatusTimeout: return kWaitTimeout;
    default: return kWaitFailed;
  }
}

uint32_t WaitMilliseconds(XObject* object, uint32_t milliseconds) {
  const int64_t timeout_us = int64_t(milliseconds) * 1000;
  return WaitResult(WaitForObjectStatus(object, milliseconds == kInfinite ? nullptr : &timeout_us));
}

uint32_t WaitOnObjectMilliseconds(XObject* object, uint32_t milliseconds) {
  const int64_t timeout_us = int64_t(milliseconds) * 1000;
  return WaitResult(WaitOnObject(object, milliseconds == kInfinite ? nullptr : &timeout_us));
}

}  // namespace

uint32_t WaitForHandle(uint32_t handle, const int64_t* timeout_us) {
  HandleRef<XObject> ref(handle);
  return WaitForObjectStatus(ref.object(), timeout_us);
}

uint32_t CreateMutexObject(bool initial_owner) {
  auto* m = new Mutant(Kernel(), initial_owner);
  const uint32_t handle = CreateHandle(m);
  m->Release();
  return handle;
}

bool ReleaseMutexObject(uint32_t handle) {
  HandleRef<Mutant> ref(handle);
  return ref.get() && ref.get()->ReleaseMutant() == kStatusSuccess;
}

uint32_t WaitForObject(uint32_t handle, uint32_t milliseconds) {
  HandleRef<XObject> ref(handle);
  return WaitMilliseconds(ref.object(), milliseconds);
}

// The cache entry tells a mutex already, so these skip the type check the plain forms make.
uint32_t WaitForObjectRepeated(uint32_t handle, uint32_t milliseconds) {
  const CachedHandle* c = CachedHandleEntry(handle);
  if (!c) return kWaitFailed;
  if (c->mutant && c->mutant->TryAcquireUncontended()) return kWaitObject0;
  return WaitOnObjectMilliseconds(c->object, milliseconds);
}

bool ReleaseMutexObjectRepeated(uint32_t handle) {
  const CachedHandle* c = CachedHandleEntry(handle);
  return c && c->mutant && c->mutant->ReleaseMutant() == kStatusSuccess;
}

void RepeatedMutex::FindAgain(uint32_t handle) {
  const CachedHandle* c = CachedHandleEntry(handle);
  // Nothing behind the handle is not kept: a handle made later may name a mutex.
  *this = {};
  if (c) {
    epoch_ = c->epoch;
    handle_ = handle;
    mutant_ = c->mutant;
  }
}

uint32_t CreateEventObject(bool manual_reset, bool initial_state) {
  auto* e = new rex::system::XEvent(Kernel(), manual_reset, initial_state);
  const uint32_t handle = CreateHandle(e);
  e->Release();
  return handle;
}

bool SetEventObject(uint32_t handle) {
  HandleRef<rex::system::XEvent> ref(handle);
  if (!ref.get()) return false;
  ref.get()->Set();
  return true;
}

bool ResetEventObject(uint32_t handle) {
  HandleRef<rex::system::XEvent> ref(handle);
  if (!ref.get()) return false;
  ref.get()->Reset();
  return true;
}

// ---- the title's end ----

const char* TitleEnd::what() const noexcept {
  return kind_ == TitleEndKind::kBugCheck ? "the title ended with a bug check" : "the title ended";
}

void EndTitle(TitleEndKind kind, uint32_t code) {
  if (KernelState* ks = rex::system::kernel_state()) {
    KernelServices& s = ks->Extension<KernelServices>();
    std::lock_guard lock(s.mutex);
    s.title_end = {true, kind, code};
  }
  if (kind == TitleEndKind::kBugCheck) {
    rex::LogError("core", "bug check {:08X}: the title stops", code);
  } else {
    rex::LogInfo("core", "the title ended");
  }
  throw TitleEnd(kind, code);
}

TitleEndRecord LastTitleEnd() {
  KernelServices& s = Services();
  std::lock_guard lock(s.mutex);
  return s.title_end;
}

}  // namespace guest
