#pragma once
// Kernel objects and guest threads.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rex/dispatcher.h"
#include "rex/memory.h"
#include "rex/ppc_context.h"

namespace rex::system {

// Status codes in the console's style.
constexpr uint32_t X_STATUS_SUCCESS = 0x00000000u;
constexpr uint32_t X_STATUS_ABANDONED_WAIT_0 = 0x00000080u;
constexpr uint32_t X_STATUS_TIMEOUT = 0x00000102u;
constexpr uint32_t X_STATUS_UNSUCCESSFUL = 0xC0000001u;
constexpr uint32_t X_STATUS_INVALID_PARAMETER = 0xC000000Du;
constexpr uint32_t X_STATUS_NO_MEMORY = 0xC0000017u;

class XThread;
class KernelState;
class IAudioSystem;  // rex/audio/audio_system.h

// Reference-counted kernel object. Created with one reference held by the creator.
class XObject {
 public:
  explicit XObject(KernelState* kernel_state);
  virtual ~XObject() = default;
  XObject(const XObject&) = delete;
  XObject& operator=(const XObject&) = delete;

  KernelState* kernel_state() const { return kernel_state_; }
  void Retain() { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; the object is deleted with the last one.
  void Release();
  int32_t ref_count() const { return ref_count_.load(); }

  // Waits until the object is signalled. timeout_us: null waits forever. Returns X_STATUS_SUCCESS,
  // X_STATUS_ABANDONED_WAIT_0 or X_STATUS_TIMEOUT. The caller holds a reference for the wait.
  uint32_t Wait(uint32_t wait_reason, uint32_t processor_mode, bool alertable,
                const int64_t* timeout_us);
  // Wakes the threads blocked on the object to look at its state again (a state that changed
  // elsewhere: the guest thread that owned it has ended).
  void WakeWaiters() {
    std::lock_guard lock(mutex_);
    NotifyLocked();
  }
  // The number of threads in a wait on the object that found it not signalled (tests wait for them
  // to block before they act).
  int Waiters() {
    std::lock_guard lock(mutex_);
    return waiters_;
  }

 protected:
  // Signalled-state protocol under the object's mutex: IsSignalled is asked before a wait and
  // Acquire is called once a waiter is satisfied (auto-reset objects consume the signal).
  virtual bool IsSignalledLocked() const = 0;
  virtual uint32_t AcquireLocked() { return X_STATUS_SUCCESS; }
  // Called under the object's mutex when a wait begins and when it ends (however it ends), for an
  // object that keeps part of its state outside the mutex while nobody waits.
  virtual void WaitBeginLocked() {}
  virtual void WaitEndLocked() {}
  // Called under the object's mutex each time a wait is about to block, the object not signalled,
  // for an object whose state another thread's end changes (it asks that thread to wake it). False
  // makes the wait look at the state again first.
  virtual bool PrepareToBlockLocked() { return true; }
  bool HasWaitersLocked() const { return waiters_ != 0; }
  // Wakes the waiters; an object nobody waits on (a mutex taken and given back without contention)
  // skips the wake-up call.
  void NotifyLocked() {
    if (waiters_) cv_.notify_all();
  }
  std::mutex mutex_;

 private:
  KernelState* kernel_state_;
  std::atomic<int32_t> ref_count_{1};
  uint32_t WaitLocked(std::unique_lock<std::mutex>& lock, const int64_t* timeout_us);
  std::condition_variable cv_;
  int waiters_ = 0;  // under mutex_
};

class XEvent : public XObject {
 public:
  XEvent(KernelState* kernel_state, bool manual_reset, bool initial_state);
  void Set();
  void Reset();
  void Pulse();
  bool IsSignalled();

 protected:
  bool IsSignalledLocked() const override { return signalled_; }
  uint32_t AcquireLocked() override {
    if (!manual_reset_) signalled_ = false;
    return X_STATUS_SUCCESS;
  }

 private:
  bool manual_reset_;
  bool signalled_;
};

class XSemaphore : public XObject {
 public:
  XSemaphore(KernelState* kernel_state, int32_t initial_count, int32_t maximum_count);
  // Adds to the count; false (count unchanged) when it would pass the maximum.
  bool Release(int32_t count, int32_t* previous_count = nullptr);
  using XObject::Release;

 protected:
  bool IsSignalledLocked() const override { return count_ > 0; }
  uint32_t AcquireLocked() override {
    --count_;
    return X_STATUS_SUCCESS;
  }

 private:
  int32_t count_;
  int32_t maximum_;
};

// The context and stack a guest thread runs on.
class ThreadState {
 public:
  ThreadState(KernelState* kernel_state, uint32_t stack_size, uint32_t thread_id);
  ~ThreadState();
  // Gives the guest stack back. A thread does this itself before it reports its end, so nothing of
  // it touches guest memory once a waiter may tear the runtime down.
  void ReleaseStack();
  PPCContext* context() { return &context_; }
  uint32_t stack_base() const { return stack_base_; }   // lowest address
  uint32_t stack_limit() const { return stack_base_ + stack_size_; }
  uint32_t stack_size() const { return stack_size_; }
  uint32_t thread_id() const { return thread_id_; }

 private:
  KernelState* kernel_state_;
  PPCContext context_;
  uint32_t stack_base_ = 0;
  uint32_t stack_size_;
  uint32_t thread_id_;
};

// Thrown on a guest thread to end it with an exit code (the platform's end-thread call); the
// thread's body catches it. It is no std::exception, so nothing on the way mistakes it for an error.
class ThreadExit {
 public:
  explicit ThreadExit(uint32_t code) : code_(code) {}
  uint32_t code() const { return code_; }

 private:
  uint32_t code_;
};

namespace detail {
// The calling host thread's guest thread, or null. Read on every wait and thread-id query (each heap
// lock asks several times). The runtime library is loaded with the program, never opened later, so
// its thread-local lives in the static block and any module reads it without a lookup call.
__attribute__((tls_model("initial-exec"))) extern constinit thread_local XThread* t_current_thread;
}  // namespace detail

// A guest thread. It owns a host thread, a guest stack and a nonzero thread id, and is signalled
// when it ends.
class XThread : public XObject {
 public:
  struct CreationParams {
    uint32_t stack_size = 64 * 1024;
    uint32_t creation_flags = 0;  // bit 0: created suspended
    uint32_t start_address = 0;   // guest function to run
    uint32_t start_context = 0;   // handed in r3
  };
  static constexpr uint32_t kCreateSuspended = 1;

  XThread(KernelState* kernel_state, const CreationParams& params, std::string name = {});
  ~XThread() override;

  // Starts the host thread (held at the start while suspended). Returns X_STATUS_SUCCESS.
  uint32_t Create();
  // Suspension is counted: the thread runs while its count is 0. Resume lowers the count by one (not
  // below 0) and Suspend raises it; both return the count before the call. A thread that suspends
  // itself stops at once; one that another thread suspends stops at its next HonourSuspension (the
  // platform's sleeps and waits make that call), since a host thread cannot be stopped from outside.
  uint32_t Resume();
  uint32_t Suspend();
  uint32_t suspend_count();
  // Stops the calling guest thread while its suspend count is above 0 (no-op on other threads).
  static void HonourSuspension() { HonourSuspension(detail::t_current_thread); }
  // The same for a caller that has read its own thread already (GetCurrentThread(), null for none).
  static void HonourSuspension(XThread* self) {
    // A thread nobody suspended passes without the lock; a suspension that races with this read is
    // honoured at the next wait, as one made just after it would be.
    if (self && self->suspend_count_.load(std::memory_order_acquire) != 0) self->WaitWhileSuspended();
  }
  // Blocks until the thread has ended (no-op for a thread never created).
  void Join();
  // Has the object's waiters woken when this thread ends (an object whose state the end changes, a
  // mutex it holds), holding a reference on the object until then or until CancelWakeAtEnd. False
  // when the thread has ended already: nothing is kept then.
  bool WakeAtEnd(XObject* object);
  // Takes back one WakeAtEnd of the object (nothing when the end has woken it already).
  void CancelWakeAtEnd(XObject* object);

  static XThread* GetCurrentThread() { return detail::t_current_thread; }
  static uint32_t GetCurrentThreadId() {
    const XThread* self = detail::t_current_thread;
    return self ? self->thread_id() : 0;
  }

  uint32_t thread_id() const { return thread_state_->thread_id(); }
  ThreadState* thread_state() const { return thread_state_.get(); }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  uint8_t active_cpu() const { return active_cpu_.load(); }
  void SetActiveCpu(uint8_t cpu) { active_cpu_.store(cpu > 5 ? 5 : cpu); }
  // The platform's priority of the thread (a hint; the host schedules as it likes).
  int32_t priority() const { return priority_.load(); }
  void set_priority(int32_t priority) { priority_.store(priority); }
  bool running() const { return running_.load(); }
  bool has_ended() const { return ended_.load(); }
  uint32_t exit_code() const { return exit_code_; }
  // An error that ended the thread (an unknown guest address, an uncaught guest exception).
  const std::string& failure() const { return failure_; }

 protected:
  bool IsSignalledLocked() const override { return ended_.load(); }
  // The thread's work; the base runs the guest start function.
  virtual uint32_t Execute();
  void RunBody();
  void WaitWhileSuspended();

  CreationParams params_;
  std::unique_ptr<ThreadState> thread_state_;
  std::string name_;
  std::thread host_thread_;
  std::atomic<uint8_t> active_cpu_{0};
  std::atomic<int32_t> priority_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> ended_{false};
  std::mutex suspend_mutex_;
  std::condition_variable suspend_cv_;
  // Changed under suspend_mutex_; read without it first by HonourSuspension, which every wait makes.
  std::atomic<uint32_t> suspend_count_{0};
  uint32_t exit_code_ = 0;
  std::string failure_;
  std::vector<XObject*> wake_at_end_;  // under mutex_, each with a reference
};

// A host thread with a guest identity (a thread id, a guest stack, a context for interrupts).
class XHostThread : public XThread {
 public:
  XHostThread(KernelState* kernel_state, uint32_t stack_size, uint32_t creation_flags,
              std::function<int()> host_fn);

 protected:
  uint32_t Execute() override;

 private:
  std::function<int()> host_fn_;
};

// Process-wide kernel state: guest memory, the dispatcher, thread ids, notification listeners.
class KernelState {
 public:
  KernelState(memory::Memory* memory, runtime::FunctionDispatcher* dispatcher);
  ~KernelState();

  memory::Memory* memory() const { return memory_; }
  runtime::FunctionDispatcher* function_dispatcher() const { return dispatcher_; }
  uint32_t AllocateThreadId() { return next_thread_id_.fetch_add(1); }

  // The application's audio system, which serves the guest's audio render clients; null when the
  // program has none. The application sets it once the runtime is up and clears it before the
  // system shuts down.
  IAudioSystem* audio_system() const { return audio_system_.load(std::memory_order_acquire); }
  void set_audio_system(IAudioSystem* audio_system) { audio_system_.store(audio_system, std::memory_order_release); }

  // Delivers a system notification to every listener. Returns the number of listeners reached.
  using NotificationListener = std::function<void(uint32_t id, uint32_t value)>;
  int AddNotificationListener(NotificationListener listener);
  void RemoveNotificationListener(int token);
  size_t BroadcastNotification(uint32_t id, uint32_t value);

  // Process-wide state of a module built on the kernel (handle tables, physical ranges, exit lists):
  // one T per kernel state, made on first use and destroyed with the kernel state.
  // Guest calls reach these on every operation, so a made extension is found without the lock.
  template <typename T>
  T& Extension() {
    static const size_t id = NewExtensionId();
    if (id < kFastExtensions) {
      if (void* made = fast_extensions_[id].load(std::memory_order_acquire)) return *static_cast<T*>(made);
    }
    std::lock_guard lock(extensions_mutex_);
    auto& slot = extensions_[id];
    if (!slot) slot = std::make_shared<T>(this);
    if (id < kFastExtensions) fast_extensions_[id].store(slot.get(), std::memory_order_release);
    return *static_cast<T*>(slot.get());
  }

 private:
  memory::Memory* memory_;
  runtime::FunctionDispatcher* dispatcher_;
  std::atomic<uint32_t> next_thread_id_{1};
  std::atomic<IAudioSystem*> audio_system_{nullptr};
  std::mutex listeners_mutex_;
  int next_listener_token_ = 1;
  std::vector<std::pair<int, NotificationListener>> listeners_;
  static size_t NewExtensionId();
  static constexpr size_t kFastExtensions = 64;
  std::mutex extensions_mutex_;
  std::unordered_map<size_t, std::shared_ptr<void>> extensions_;
  std::array<std::atomic<void*>, kFastExtensions> fast_extensions_{};
};

// The process's kernel state (the runtime that set it up last). Heaps and handle tables read it on
// every operation, so it is an exported variable read inline rather than a call into the runtime library.
extern std::atomic<KernelState*> g_kernel_state;
inline KernelState* kernel_state() { return g_kernel_state.load(std::memory_order_acquire); }
void set_kernel_state(KernelState* state);

}  // namespace rex::system

namespace rex::thread {

// A counting semaphore for host code (the audio frame semaphore).
class Semaphore {
 public:
  Semaphore(int32_t initial, int32_t maximum) : count_(initial), maximum_(maximum) {}
  bool Release(int32_t count = 1);
  void Wait();
  bool TryWait();
  int32_t count() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  int32_t count_;
  int32_t maximum_;
};

}  // namespace rex::thread
