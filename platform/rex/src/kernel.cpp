/*
 * Implements the waitable kernel objects, the guest threads that run on host threads, and the
 * state they share. Every wait goes through XObject::WaitLocked, which blocks on the object's own
 * mutex and condition variable until a setter such as XEvent::Set calls NotifyLocked. An XThread
 * is itself such an object: Create starts RunBody, which runs the guest function, marks the thread
 * ended and wakes its waiters. Objects are reference counted, and a running thread holds a
 * reference to itself. Listeners, interrupts, a host-side semaphore and shutdown hooks complete
 * the set.
 */
#include "rex/kernel.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "rex/logging.h"
#include "rex/shutdown_hooks.h"

namespace rex::system {

std::atomic<KernelState*> g_kernel_state{nullptr};

constinit thread_local XThread* detail::t_current_thread = nullptr;
using detail::t_current_thread;

void set_kernel_state(KernelState* state) { g_kernel_state.store(state, std::memory_order_release); }

// Only uniqueness matters here, so relaxed ordering is enough.
size_t KernelState::NewExtensionId() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

XObject::XObject(KernelState* kernel_state) : kernel_state_(kernel_state) {}

void XObject::Release() {
  // The count before the subtraction is compared, so exactly one caller sees 1 and deletes. After
  // this call the caller must not touch the object unless it holds another reference.
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// The begin and end hooks run under the same lock as the wait and on every outcome, a timeout
// included.
uint32_t XObject::Wait(uint32_t /*wait_reason*/, uint32_t /*processor_mode*/, bool /*alertable*/,
                       const int64_t* timeout_us) {
  std::unique_lock lock(mutex_);
  WaitBeginLocked();
  const uint32_t status = WaitLocked(lock, timeout_us);
  WaitEndLocked();
  return status;
}

uint32_t XObject::WaitLocked(std::unique_lock<std::mutex>& lock, const int64_t* timeout_us) {
  // A signalled object needs no deadline: the clock is read only when the wait may block.
  if (IsSignalledLocked()) return AcquireLocked();
  // A zero or negative timeout is a poll: it never blocks and never counts as a waiter.
  if (timeout_us && *timeout_us <= 0) return X_STATUS_TIMEOUT;
  const auto deadline = timeout_us ? std::chrono::steady_clock::now() + std::chrono::microseconds(*timeout_us)
                                   : std::chrono::steady_clock::time_point::max();
  ++waiters_;
  bool signalled = false;
  for (;;) {
    if (IsSignalledLocked()) {
      signalled = true;
      break;
    }
    // A false answer means the state must be looked at again before sleeping, so the loop restarts
    // without blocking.
    if (!PrepareToBlockLocked()) continue;
    if (!timeout_us) {
      cv_.wait(lock);
    } else if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // The object may have been signalled just as the deadline passed. A last look under the lock
      // keeps that from being reported as a timeout.
      signalled = IsSignalledLocked();
      break;
    }
  }
  --waiters_;
  return signalled ? AcquireLocked() : X_STATUS_TIMEOUT;
}

XEvent::XEvent(KernelState* kernel_state, bool manual_reset, bool initial_state)
    : XObject(kernel_state), manual_reset_(manual_reset), signalled_(initial_state) {}

void XEvent::Set() {
  std::lock_guard lock(mutex_);
  signalled_ = true;
  NotifyLocked();
}
void XEvent::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}
void XEvent::Pulse() {
  std::lock_guard lock(mutex_);
  signalled_ = true;
  NotifyLocked();
  signalled_ = false;
}
bool XEvent::IsSignalled() {
  std::lock_guard lock(mutex_);
  return signalled_;
}

XSemaphore::XSemaphore(KernelState* kernel_state, int32_t initial_count, int32_t maximum_count)
    : XObject(kernel_state), count_(initial_count), maximum_(maximum_count) {}

bool XSemaphore::Release(int32_t count, int32_t* previous_count) {
  std::lock_guard lock(mutex_);
  // The previous count is written even when the release is then refused.
  if (previous_count) *previous_count = count_;
  // Written as a subtraction so that the sum cannot overflow. With a maximum of 5 and a count of
  // 3, releasing 3 is refused since 3 > 2, and nothing is added.
  if (count <= 0 || count_ > maximum_ - count) return false;
  count_ += count;
  NotifyLocked();
  return true;
}

// Rounds the stack size up to whole 64 KiB pages: 0x10001 becomes 0x20000. If no stack can be
// allocated, the base and r1 stay 0.
ThreadState::ThreadState(KernelState* kernel_state, uint32_t stack_size, uint32_t thread_id)
    : kernel_state_(kernel_state), stack_size_((stack_size + 0xFFFF) & ~0xFFFFu), thread_id_(thread_id) {
  if (kernel_state_ && kernel_state_->memory()) {
    // Stacks live at the top of the 64 KiB-page heap, as the console places them.
    memory::BaseHeap* heap = kernel_state_->memory()->LookupHeap(0x40000000u);
    uint32_t address = 0;
    if (heap && heap->Alloc(stack_size_, 0x10000, memory::kAllocationReserve | memory::kAllocationCommit,
                            memory::kProtectRead | memory::kProtectWrite, true, &address)) {
      stack_base_ = address;
    }
  }
  // r1 starts below the top with room for the first frame's back chain; r13 is the thread id.
  context_.r1 = stack_base_ ? stack_base_ + stack_size_ - 0x100 : 0;
  context_.r13 = thread_id_;
}

ThreadState::~ThreadState() { ReleaseStack(); }

// Clearing the base makes a second call harmless. RunBody calls this when the thread ends, and the
// destructor calls it again.
void ThreadState::ReleaseStack() {
  if (stack_base_ && kernel_state_ && kernel_state_->memory()) {
    if (memory::BaseHeap* heap = kernel_state_->memory()->LookupHeap(stack_base_)) heap->Release(stack_base_);
  }
  stack_base_ = 0;
}

XThread::XThread(KernelState* kernel_state, const CreationParams& params, std::string name)
    : XObject(kernel_state),
      params_(params),
      thread_state_(std::make_unique<ThreadState>(kernel_state, params.stack_size, kernel_state->AllocateThreadId())),
      name_(std::move(name)) {
  thread_state_->context()->thread = this;
}

XThread::~XThread() {
  if (host_thread_.joinable()) {
    // The last reference can be dropped by the thread itself at the end of RunBody. A thread
    // cannot join itself, so the handle is detached in that case.
    if (host_thread_.get_id() == std::this_thread::get_id()) {
      host_thread_.detach();
    } else {
      {
        std::lock_guard lock(suspend_mutex_);
        suspend_count_ = 0;
      }
      suspend_cv_.notify_all();
      host_thread_.join();
    }
  }
}

// The suspend count, the reference and running_ are set before the host thread exists, so RunBody
// finds them in place from its first step.
uint32_t XThread::Create() {
  suspend_count_ = (params_.creation_flags & kCreateSuspended) != 0 ? 1 : 0;
  Retain();  // the running thread holds a reference until it ends
  running_ = true;
  host_thread_ = std::thread([this] { RunBody(); });
  return X_STATUS_SUCCESS;
}

uint32_t XThread::Resume() {
  uint32_t previous = 0;
  {
    std::lock_guard lock(suspend_mutex_);
    previous = suspend_count_;
    // Stops at zero, so resuming a thread that is not suspended changes nothing and returns 0.
    if (suspend_count_ > 0) --suspend_count_;
  }
  suspend_cv_.notify_all();
  return previous;
}

uint32_t XThread::Suspend() {
  std::unique_lock lock(suspend_mutex_);
  const uint32_t previous = suspend_count_++;
  // Only a thread that suspends itself stops here. For another thread the count is merely raised,
  // and that thread stops when it next reaches WaitWhileSuspended.
  if (t_current_thread == this) suspend_cv_.wait(lock, [&] { return suspend_count_ == 0; });
  return previous;
}

uint32_t XThread::suspend_count() {
  std::lock_guard lock(suspend_mutex_);
  return suspend_count_;
}

void XThread::WaitWhileSuspended() {
  std::unique_lock lock(suspend_mutex_);
  suspend_cv_.wait(lock, [&] { return suspend_count_ == 0; });
}

// ended_ is tested under the lock that RunBody holds while it sets the flag and takes the list. An
// object is therefore either listed in time to be woken, or refused so that the caller knows the
// thread has ended.
bool XThread::WakeAtEnd(XObject* object) {
  std::lock_guard lock(mutex_);
  if (ended_.load()) return false;
  object->Retain();
  wake_at_end_.push_back(object);
  return true;
}

void XThread::CancelWakeAtEnd(XObject* object) {
  XObject* kept = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find(wake_at_end_.begin(), wake_at_end_.end(), object);
    if (it == wake_at_end_.end()) return;
    kept = *it;
    wake_at_end_.erase(it);
  }
  kept->Release();  // never the last reference: the waiter that cancels holds one
}

void XThread::Join() {
  if (host_thread_.joinable() && host_thread_.get_id() != std::this_thread::get_id()) host_thread_.join();
}

void XThread::RunBody() {
  {
    std::unique_lock lock(suspend_mutex_);
    suspend_cv_.wait(lock, [&] { return suspend_count_ == 0; });
  }
  t_current_thread = this;
  try {
    // The exit code is stored before ended_ is set, so a waiter that sees the thread ended finds
    // the code in place.
    exit_code_ = Execute();
  } catch (const ThreadExit& end) {
    exit_code_ = end.code();
  } catch (const std::exception& e) {
    failure_ = e.what();
    LogError("cpu", "guest thread {:08X} ({}) ended: {}", thread_id(), name_, e.what());
    exit_code_ = X_STATUS_UNSUCCESSFUL;
  }
  t_current_thread = nullptr;
  thread_state_->ReleaseStack();
  std::vector<XObject*> wake;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    running_ = false;
    wake.swap(wake_at_end_);
    NotifyLocked();
  }
  // Outside the thread's own lock: a waiter asks for the wake-up under its object's lock.
  for (XObject* object : wake) {
    object->WakeWaiters();
    object->Release();
  }
  // This may delete the thread object, so nothing may follow it.
  Release();
}

// The start context goes in as the first argument in r3, and the low 32 bits of r3 on return are
// the exit code.
uint32_t XThread::Execute() {
  PPCContext& ctx = *thread_state_->context();
  ctx.r3 = params_.start_context;
  kernel_state()->function_dispatcher()->Call(ctx, params_.start_address);
  return uint32_t(ctx.r3);
}

// A stack size of 0 becomes 64 KiB. The start address and context are 0 because Execute is
// overridden and never uses them.
XHostThread::XHostThread(KernelState* kernel_state, uint32_t stack_size, uint32_t creation_flags,
                         std::function<int()> host_fn)
    : XThread(kernel_state, CreationParams{stack_size ? stack_size : 64 * 1024, creation_flags, 0, 0}),
      host_fn_(std::move(host_fn)) {}

uint32_t XHostThread::Execute() { return uint32_t(host_fn_()); }

KernelState::KernelState(memory::Memory* memory, runtime::FunctionDispatcher* dispatcher)
    : memory_(memory), dispatcher_(dispatcher) {}

KernelState::~KernelState() {
  // Clears the global pointer only if it still points here, so a newer state that has replaced
  // this one is left alone.
  if (kernel_state() == this) set_kernel_state(nullptr);
}

int KernelState::AddNotificationListener(NotificationListener listener) {
  std::lock_guard lock(listeners_mutex_);
  const int token = next_listener_token_++;
  listeners_.emplace_back(token, std::move(listener));
  return token;
}

void KernelState::RemoveNotificationListener(int token) {
  std::lock_guard lock(listeners_mutex_);
  std::erase_if(listeners_, [&](const auto& p) { return p.first == token; });
}

// Listeners are called from a copy and without the lock, so they may add or remove listeners
// themselves. One removed during a broadcast can still get that notification.
size_t KernelState::BroadcastNotification(uint32_t id, uint32_t value) {
  std::vector<NotificationListener> copy;
  {
    std::lock_guard lock(listeners_mutex_);
    for (auto& [t, l] : listeners_) copy.push_back(l);
  }
  for (auto& l : copy) l(id, value);
  return copy.size();
}

}  // namespace rex::system

namespace rex::runtime {

uint32_t FunctionDispatcher::ExecuteInterrupt(system::ThreadState* thread_state, uint32_t address,
                                              const uint64_t* args, size_t arg_count) {
  // An interrupt runs on its own copy of the context, below the thread's current stack pointer, so
  // it can arrive while the thread is inside guest code.
  PPCContext ctx = *thread_state->context();
  // Leaves 0x200 bytes under the interrupted frame and rounds down to 16: 0x7000F0F8 becomes
  // 0x7000EEF0.
  ctx.r1 = (ctx.r1 - 0x200) & ~uint64_t(15);
  // Arguments go to r3 to r10; any beyond the eighth are dropped.
  for (size_t i = 0; i < arg_count && i < 8; ++i) ctx.gpr(3 + unsigned(i)) = args[i];
  Call(ctx, address);
  return uint32_t(ctx.r3);
}

}  // namespace rex::runtime

namespace rex::thread {

bool Semaphore::Release(int32_t count) {
  {
    std::lock_guard lock(mutex_);
    if (count <= 0 || count_ > maximum_ - count) return false;
    count_ += count;
  }
  cv_.notify_all();
  return true;
}
void Semaphore::Wait() {
  std::unique_lock lock(mutex_);
  // The predicate is checked again after each wake-up. Release wakes all waiters, and those that
  // find the count used up go back to sleep.
  cv_.wait(lock, [&] { return count_ > 0; });
  --count_;
}
bool Semaphore::TryWait() {
  std::lock_guard lock(mutex_);
  if (count_ <= 0) return false;
  --count_;
  return true;
}
int32_t Semaphore::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace rex::thread


namespace rex::system {
namespace {

struct ShutdownHooks {
  explicit ShutdownHooks(KernelState*) {}
  std::mutex mutex;
  std::vector<std::function<void()>> hooks;
};

}  // namespace

// The hook list is created with the first use of the extension and belongs to the kernel state, so
// each kernel has its own.
void AddShutdownHook(KernelState& kernel, std::function<void()> hook) {
  ShutdownHooks& h = kernel.Extension<ShutdownHooks>();
  std::lock_guard lock(h.mutex);
  h.hooks.push_back(std::move(hook));
}

void RunShutdownHooks(KernelState& kernel) {
  ShutdownHooks& h = kernel.Extension<ShutdownHooks>();
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(h.mutex);
    // Taking the list out lets a hook add another without deadlock; that one waits for the next
    // call. It also means that no hook runs twice.
    hooks.swap(h.hooks);
  }
  // Last added runs first, so a hook can still rely on what was set up before it.
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

}  // namespace rex::system
