/*
 * Guest code creates, suspends, resumes, prioritises, places and ends threads through these
 * functions, which act on the kernel's XThread objects. The wrappers in the later part take their
 * arguments from guest registers, call the plain C++ functions and put any result back in r3.
 * Calls that take a handle resolve it through ThreadFromHandle and hold the reference until they
 * return. Thread names are separate state, a mutex-guarded map kept with the kernel: the exception
 * call fills it and GuestThreadName reads it.
 */
#include "guest/threads.h"

#include <mutex>
#include <unordered_map>

#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"

namespace guest {
namespace {

using rex::system::XThread;

// The thread behind a handle (the calling thread for the pseudo-handle), with a reference held.
HandleRef<XThread> ThreadFromHandle(uint32_t handle) {
  if (handle == kCurrentThreadHandle) {
    XThread* self = XThread::GetCurrentThread();
    // Adopt takes over a reference without adding one, so this Retain supplies the one the
    // HandleRef gives up at its end. Without it each use of the pseudo-handle would cost the
    // running thread a reference.
    if (self) self->Retain();
    return HandleRef<XThread>::Adopt(self);
  }
  return HandleRef<XThread>(handle);
}

}  // namespace

uint32_t CreateGuestThread(uint8_t* base, uint32_t stack_size, uint32_t start, uint32_t parameter, uint32_t flags,
                           uint32_t thread_id_out) {
  if (stack_size > kMaximumThreadStack) return 0;
  rex::system::KernelState* kernel = rex::system::kernel_state();
  if (!kernel) return 0;
  XThread::CreationParams params;
  // Zero asks for the default size; a size above the maximum was already refused with handle 0
  // before anything was allocated.
  params.stack_size = stack_size ? stack_size : kDefaultThreadStack;
  // Only the suspended bit is passed on; other flag bits are dropped.
  params.creation_flags = (flags & kCreateThreadSuspended) ? XThread::kCreateSuspended : 0;
  params.start_address = start;
  params.start_context = parameter;
  auto* thread = new XThread(kernel, params, "Guest thread");
  const uint32_t handle = CreateHandle(thread);
  // Stored before Create, so the guest's word is filled by the time the new thread can run. An
  // address of 0 means the id is not wanted.
  if (thread_id_out) rex::Store32(base, thread_id_out, thread->thread_id());
  thread->Create();
  thread->Release();  // the handle table and the running thread hold it now
  return handle;
}

uint32_t ResumeGuestThread(uint32_t handle) {
  HandleRef<XThread> ref = ThreadFromHandle(handle);
  return ref.get() ? ref.get()->Resume() : kThreadCallFailed;
}

uint32_t SuspendGuestThread(uint32_t handle) {
  HandleRef<XThread> ref = ThreadFromHandle(handle);
  return ref.get() ? ref.get()->Suspend() : kThreadCallFailed;
}

bool SetGuestThreadPriority(uint32_t handle, int32_t priority) {
  HandleRef<XThread> ref = ThreadFromHandle(handle);
  // A priority outside the range is refused, not clamped, and the thread keeps the one it had.
  if (!ref.get() || priority < kLowestPriority || priority > kHighestPriority) return false;
  ref.get()->set_priority(priority);
  return true;
}

int32_t GetGuestThreadPriority(uint32_t handle) {
  HandleRef<XThread> ref = ThreadFromHandle(handle);
  return ref.get() ? ref.get()->priority() : kPriorityErrorReturn;
}

uint32_t SetGuestThreadProcessor(uint32_t handle, int32_t processor) {
  HandleRef<XThread> ref = ThreadFromHandle(handle);
  if (!ref.get() || processor < 0 || uint32_t(processor) >= kHardwareThreads) return kThreadCallFailed;
  // Read before the move, because the caller is answered with the processor the thread was on.
  const uint32_t previous = ref.get()->active_cpu();
  ref.get()->SetActiveCpu(uint8_t(processor));
  return previous;
}

uint32_t CurrentProcessorNumber() {
  XThread* self = XThread::GetCurrentThread();
  return self ? self->active_cpu() : 0;
}

// Ends the calling thread by a C++ exception: control does not come back to the caller, and
// destructors run as the stack unwinds. A catch-all handler on the way that does not rethrow would
// keep the thread alive.
void EndGuestThread(uint32_t exit_code) { throw rex::system::ThreadExit(exit_code); }

// A handle without a thread gives false and leaves *exit_code untouched; a thread still running
// counts as success and answers kStillActive.
bool GetGuestThreadExitCode(uint32_t handle, uint32_t* exit_code) {
  HandleRef<XThread> ref = ThreadFromHandle(handle);
  if (!ref.get()) return false;
  *exit_code = ref.get()->has_ended() ? ref.get()->exit_code() : kStillActive;
  return true;
}

namespace {

// Names given through the naming exception, by thread id.
struct ThreadNames {
  explicit ThreadNames(rex::system::KernelState*) {}
  std::mutex mutex;
  std::unordered_map<uint32_t, std::string> names;
};
// Null while there is no kernel; a lookup then answers an empty name and a new name is dropped.
ThreadNames* Names() {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  return kernel ? &kernel->Extension<ThreadNames>() : nullptr;
}

}  // namespace

std::string GuestThreadName(uint32_t thread_id) {
  ThreadNames* n = Names();
  if (!n) return {};
  std::lock_guard lock(n->mutex);
  auto it = n->names.find(thread_id);
  // The text is copied while the lock is held, since a later naming of the same id replaces the
  // stored string.
  return it == n->names.end() ? std::string() : it->second;
}

namespace {

// The debugger's exception call: the naming exception records the name (thread id -1 names the
// caller); any exception continues, as it does without a debugger attached.
void GuestRaiseGuestException(PPCContext& ctx, uint8_t* base) {
  const uint32_t code = uint32_t(ctx.r3), count = uint32_t(ctx.r5), args = uint32_t(ctx.r6);
  // Three words are read, the record type at 0, the name's address at 4 and the thread id at 8,
  // hence the count of 3 and the 12 bytes.
  if (code != kThreadNameException || count < 3 || !rex::GuestRangeAccessible(args, 12)) return;
  if (rex::Load32(base, args) != kThreadNameRecordType) return;
  const uint32_t name = rex::Load32(base, args + 4);
  uint32_t id = rex::Load32(base, args + 8);
  if (name == 0 || !rex::GuestRangeAccessible(name, 1)) return;
  if (id == 0xFFFFFFFFu) id = XThread::GetCurrentThreadId();
  std::string text;
  // Each byte is checked before it is read, so a name that reaches the end of accessible memory
  // without a terminator is cut there. Longer names are cut to kThreadNameMaxLength bytes.
  for (uint32_t i = 0; i < kThreadNameMaxLength && rex::GuestRangeAccessible(name + i, 1); ++i) {
    const char c = char(rex::Load8(base, name + i));
    if (c == 0) break;
    text.push_back(c);
  }
  if (ThreadNames* n = Names()) {
    std::lock_guard lock(n->mutex);
    n->names[id] = std::move(text);
  }
}

void GuestCreateGuestThread(PPCContext& ctx, uint8_t* base) {
  // r3 security attributes (none are kept), r4 stack size, r5 start, r6 parameter, r7 flags, r8 id out.
  ctx.r3 = CreateGuestThread(base, uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7),
                             uint32_t(ctx.r8));
}
void GuestResumeGuestThread(PPCContext& ctx, uint8_t*) { ctx.r3 = ResumeGuestThread(uint32_t(ctx.r3)); }
void GuestSuspendGuestThread(PPCContext& ctx, uint8_t*) { ctx.r3 = SuspendGuestThread(uint32_t(ctx.r3)); }
void GuestSetGuestThreadPriority(PPCContext& ctx, uint8_t*) {
  // The low 32 bits are taken as signed: r4 = 0xFFFFFFFE asks for priority -2.
  ctx.r3 = SetGuestThreadPriority(uint32_t(ctx.r3), int32_t(uint32_t(ctx.r4))) ? 1 : 0;
}
void GuestGetGuestThreadPriority(PPCContext& ctx, uint8_t*) {
  ctx.r3 = uint32_t(GetGuestThreadPriority(uint32_t(ctx.r3)));
}
void GuestSetGuestThreadProcessor(PPCContext& ctx, uint8_t*) {
  ctx.r3 = SetGuestThreadProcessor(uint32_t(ctx.r3), int32_t(uint32_t(ctx.r4)));
}
void GuestCurrentProcessorNumber(PPCContext& ctx, uint8_t*) { ctx.r3 = CurrentProcessorNumber(); }
void GuestEndGuestThread(PPCContext& ctx, uint8_t*) { EndGuestThread(uint32_t(ctx.r3)); }
void GuestGetGuestThreadExitCode(PPCContext& ctx, uint8_t* base) {
  uint32_t code = 0;
  const uint32_t out = uint32_t(ctx.r4);
  const bool ok = GetGuestThreadExitCode(uint32_t(ctx.r3), &code);
  // The guest's word is written only on success and only when an address was given.
  if (ok && out) rex::Store32(base, out, code);
  ctx.r3 = ok ? 1 : 0;
}

}  // namespace
}  // namespace guest

using namespace guest;
REX_GUEST_STANDIN(kCreateGuestThread, GuestCreateGuestThread)
REX_GUEST_STANDIN(kResumeGuestThread, GuestResumeGuestThread)
REX_GUEST_STANDIN(kSuspendGuestThread, GuestSuspendGuestThread)
REX_GUEST_STANDIN(kSetGuestThreadPriority, GuestSetGuestThreadPriority)
REX_GUEST_STANDIN(kGetGuestThreadPriority, GuestGetGuestThreadPriority)
REX_GUEST_STANDIN(kSetGuestThreadProcessor, GuestSetGuestThreadProcessor)
REX_GUEST_STANDIN(kCurrentProcessorNumber, GuestCurrentProcessorNumber)
REX_GUEST_STANDIN(kEndGuestThread, GuestEndGuestThread)
REX_GUEST_STANDIN(kGetGuestThreadExitCode, GuestGetGuestThreadExitCode)
REX_GUEST_STANDIN(kRaiseGuestException, GuestRaiseGuestException)
