// Audio library B's worker threads (a work/idle/wake loop with start and end functions), the raw
// platform thread beneath them, thread naming, manual-reset events and sleep. The words the two sides
// of a thread poll (started, running, finished, stop) are accessed atomically.
#include "base_internal.h"
#include "guest/imports.h"
#include "guest/threads.h"
#include "rex/atomic_word.h"

namespace game::audio_b_base {
namespace {

using namespace internal;

rex::AtomicWord32 Flag(uint8_t* base, uint32_t at) { return rex::AtomicWord32(base, at); }
// Makes a callback optional: address 0 is skipped. The callback's result is dropped, so the worker
// calls its work function directly.
void CallIfSet(PPCContext& ctx, uint8_t* base, uint32_t fn, uint32_t argument) {
  if (fn != 0) rex::CallGuest(ctx, base, fn, {argument});
}

// SndBThreadCreate(area, size, params by value in r5-r10, two words per register) -> thread or 0.
void SndBThreadCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4);
  // The parameters are copied out of the registers before the first guest call, which reuses those
  // registers for its own arguments.
  uint64_t params[6];
  for (int i = 0; i < 6; ++i) params[i] = ctx.gpr(5 + i);
  // Clears the area before the parameters go in. The running, finished and stop words must start
  // at 0, or the loop could end before its first round.
  rex::CallGuest(ctx, base, guest::kMemset, {area, 0, size});
  const uint32_t thread = AlignUp8(area);
  // Each register carries two 32-bit words, the high one at the lower address, so r6 fills offsets
  // 8 and 12. Together the six registers fill the first 48 bytes of the record.
  for (uint32_t i = 0; i < 6; ++i) rex::Store64(base, thread + 8 * i, params[i]);
  // The raw thread's area lies directly behind the worker's record, so the caller's area must hold
  // both. The record has to be complete by now, because SndBThreadMain may read it before this
  // call returns.
  const uint32_t raw = uint32_t(rex::CallGuest(
      ctx, base, addr::kSndBRawThreadCreate,
      {thread + thread::kRecordSize, thread::kRawAreaSize, rex::Load32(base, thread + thread::kStack), addr::kSndBThreadMain, thread,
       rex::Load32(base, thread + thread::kName)}));
  rex::Store32(base, thread + thread::kRaw, raw);
  ctx.r3 = raw != 0 ? thread : 0;
}

// SndBThreadMain(thread): the worker's body on its own thread.
void SndBThreadMain(PPCContext& ctx, uint8_t* base) {
  const uint32_t th = rex::Low32(ctx.r3);
  Flag(base, th + thread::kRunning).Store(1);
  CallIfSet(ctx, base, rex::Load32(base, th + thread::kStart), rex::Load32(base, th + thread::kStartArg));
  auto stop = Flag(base, th + thread::kStop);
  // Starting from 0 makes the idle function run once before the first piece of work.
  uint32_t last = 0;
  for (;;) {
    if (stop.Load() != 0) break;
    // Idle runs only after work has returned 0. If work returns 1, 1, 0, it is called again at
    // once twice, and idle comes before the fourth call.
    if (last == 0) CallIfSet(ctx, base, rex::Load32(base, th + thread::kIdle), rex::Load32(base, th + thread::kIdleArg));
    // Idle may have slept until SndBThreadStop woke it, so the stop word is read again; otherwise
    // one more piece of work would run after the stop.
    if (stop.Load() != 0) break;
    const uint32_t work = rex::Load32(base, th + thread::kWork);
    // Without a work function `last` stays 0, so idle runs on every round.
    if (work != 0) last = uint32_t(rex::CallGuest(ctx, base, work, {rex::Load32(base, th + thread::kWorkArg)}));
  }
  CallIfSet(ctx, base, rex::Load32(base, th + thread::kEnd), rex::Load32(base, th + thread::kEndArg));
  // Must be the last use of the record: once this word is 1, SndBThreadStop goes on to tear the
  // thread down.
  Flag(base, th + thread::kFinished).Store(1);
}

// Asks the worker to end, waits until it has, then frees the raw thread and clears the record. It
// must be called from another thread, since the worker cannot set its finished word while waiting
// here, and once per created thread, since the cleared record no longer says finished.
void SndBThreadStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t th = rex::Low32(ctx.r3);
  for (;;) {
    Flag(base, th + thread::kStop).Store(1);
    if (Flag(base, th + thread::kFinished).Load() == 1) break;
    // The wake is repeated on every round. One that arrives before the worker starts to wait, or
    // that is swallowed by the reset in SndBEventWait, is made up for by the next.
    CallIfSet(ctx, base, rex::Load32(base, th + thread::kWake), rex::Load32(base, th + thread::kWakeArg));
    rex::CallGuest(ctx, base, addr::kSndBSleep, {thread::kStopPollMs});
  }
  const uint32_t raw = rex::Load32(base, th + thread::kRaw);
  if (raw != 0) {
    // Waits for the platform thread to exit, so the record below is cleared only after the worker
    // has left it.
    rex::CallGuest(ctx, base, addr::kSndBRawThreadDestroy, {raw});
    rex::Store32(base, th + thread::kRaw, 0);
  }
  rex::CallGuest(ctx, base, guest::kMemset, {th, 0, thread::kRecordSize});
}

// Runs the wake function on the caller's thread, and does nothing when none was given.
void SndBThreadWake(PPCContext& ctx, uint8_t* base) {
  const uint32_t th = rex::Low32(ctx.r3);
  CallIfSet(ctx, base, rex::Load32(base, th + thread::kWake), rex::Load32(base, th + thread::kWakeArg));
}
void SndBThreadSetPriority(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBRawThreadSetPriority, {rex::Load32(base, rex::Low32(ctx.r3) + thread::kRaw), ctx.r4});
}
void SndBThreadSetAffinity(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBRawThreadSetProcessor, {rex::Load32(base, rex::Low32(ctx.r3) + thread::kRaw), ctx.r4});
}

// SndBRawThreadCreate(area, size, stack size, entry, argument, name) -> raw thread or 0; returns once
// the new thread runs.
void SndBRawThreadCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4), stack = rex::Low32(ctx.r5), entry = rex::Low32(ctx.r6), argument = rex::Low32(ctx.r7),
                 name = rex::Low32(ctx.r8);
  rex::CallGuest(ctx, base, guest::kMemset, {area, 0, size});
  const uint32_t raw = AlignUp8(area);
  rex::Store32(base, raw + thread::kRawEntry, entry);
  rex::Store32(base, raw + thread::kRawArgument, argument);
  rex::Store32(base, raw + thread::kRawName, name);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t id_out = frame.Local();
  rex::Store32(base, id_out, 0);
  // The entry, argument and name are stored before this call because the new thread may start
  // reading them before the handle comes back.
  const uint32_t handle =
      uint32_t(rex::CallGuest(ctx, base, guest::kCreateGuestThread, {0, stack, addr::kSndBRawThreadEntry, raw, 0, id_out}));
  rex::Store32(base, raw + thread::kRawHandle, handle);
  if (handle == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgThreadFailed});
    // With a handle of 0 there is nothing to wait for or close, so this only clears the record.
    rex::CallGuest(ctx, base, addr::kSndBRawThreadDestroy, {raw});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBSetThreadName, {rex::Load32(base, id_out), name});
  while (Flag(base, raw + thread::kRawStarted).Load() == 0) rex::CallGuest(ctx, base, guest::kSleepMs, {thread::kStopPollMs});
  // By now the new thread has recorded its priority and processor, so a later call to change
  // either compares against real values.
  ctx.r3 = raw;
}

void SndBRawThreadEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t raw = rex::Low32(ctx.r3);
  rex::Store32(base, raw + thread::kRawPriority, uint32_t(rex::CallGuest(ctx, base, guest::kGetGuestThreadPriority,
                                                                    {guest::kCurrentThreadHandle})));
  rex::Store32(base, raw + thread::kRawProcessor, uint32_t(rex::CallGuest(ctx, base, guest::kCurrentProcessorNumber)));
  const uint32_t entry = rex::Load32(base, raw + thread::kRawEntry), argument = rex::Load32(base, raw + thread::kRawArgument);
  // Set only after priority and processor are stored. If it came earlier, the creator could change
  // one of them and then have its record overwritten from here.
  Flag(base, raw + thread::kRawStarted).Store(1);
  CallIfSet(ctx, base, entry, argument);
  ctx.r3 = 0;
}

void SndBRawThreadDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t raw = rex::Low32(ctx.r3);
  const uint32_t handle = rex::Load32(base, raw + thread::kRawHandle);
  if (handle != 0) {
    // Waits without a time limit, so the record is cleared only after the thread has exited. A raw
    // thread must not destroy itself, as it would wait for its own end.
    rex::CallGuest(ctx, base, guest::kWaitForObject, {handle, 0xFFFFFFFFu});
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
    rex::Store32(base, raw + thread::kRawHandle, 0);
  }
  rex::CallGuest(ctx, base, guest::kMemset, {raw, 0, thread::kRawSize});
}

void SndBRawThreadSetPriority(PPCContext& ctx, uint8_t* base) {
  const uint32_t raw = rex::Low32(ctx.r3);
  const int32_t priority = S(ctx.r4);
  // The recorded priority saves a platform call when nothing would change. It is updated only on
  // success, so a failed change is tried again the next time.
  if (S(rex::Load32(base, raw + thread::kRawPriority)) == priority) return;
  if (rex::CallGuest(ctx, base, guest::kSetGuestThreadPriority, {rex::Load32(base, raw + thread::kRawHandle), Signed(priority)}) != 0) {
    rex::Store32(base, raw + thread::kRawPriority, uint32_t(priority));
  }
}

void SndBRawThreadSetProcessor(PPCContext& ctx, uint8_t* base) {
  const uint32_t raw = rex::Low32(ctx.r3);
  const int32_t processor = S(ctx.r4);
  if (S(rex::Load32(base, raw + thread::kRawProcessor)) == processor) return;
  const uint32_t handle = rex::Load32(base, raw + thread::kRawHandle);
  // The thread is held still while its processor changes. This must be called from another thread,
  // because one that suspends itself never reaches the resume.
  rex::CallGuest(ctx, base, guest::kSuspendGuestThread, {handle});
  // Failure is a value of its own here, not 0 as with the priority call, so a result of 0 counts
  // as success.
  if (uint32_t(rex::CallGuest(ctx, base, guest::kSetGuestThreadProcessor, {handle, Signed(processor)})) !=
      guest::kThreadCallFailed) {
    rex::Store32(base, raw + thread::kRawProcessor, uint32_t(processor));
  }
  // Runs whether or not the change succeeded, or the thread would stay suspended.
  rex::CallGuest(ctx, base, guest::kResumeGuestThread, {handle});
}

// SndBSetThreadName(id, name): the debugger's naming exception, which the platform continues.
void SndBSetThreadName(PPCContext& ctx, uint8_t* base) {
  const uint32_t id = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4);
  if (name == 0) return;
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t record = frame.Local();
  // Four words of 4 bytes fill the 16-byte frame, matching the count of 4 passed to the exception
  // call.
  rex::Store32(base, record + 0, thread::kNameRecordType);
  rex::Store32(base, record + 4, name);
  rex::Store32(base, record + 8, id);
  rex::Store32(base, record + 12, 0);
  rex::CallGuest(ctx, base, guest::kRaiseGuestException, {thread::kNameException, 0, 4, record});
}

void SndBEventCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, guest::kMemset, {area, 0, size});
  const uint32_t event = AlignUp8(area);
  // The second argument asks for a manual-reset event and the third for one that starts
  // unsignalled. SndBEventWait depends on the first of these and does the reset itself.
  const uint32_t handle = uint32_t(rex::CallGuest(ctx, base, guest::kCreateEventObject, {0, 1, 0, 0}));
  rex::Store32(base, event, handle);
  if (handle == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgEventFailed});
    rex::CallGuest(ctx, base, addr::kSndBEventDestroy, {event});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = event;
}

void SndBEventDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t event = rex::Low32(ctx.r3);
  const uint32_t handle = rex::Load32(base, event);
  if (handle != 0) rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
  // Clearing the word makes a second destroy harmless, since a handle of 0 is not closed again.
  rex::Store32(base, event, 0);
}

// A signal that arrives between the wake-up and the reset is lost (the workers' wake protocol
// tolerates it: they poll again after every idle call).
void SndBEventWait(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = rex::Load32(base, rex::Low32(ctx.r3));
  rex::CallGuest(ctx, base, guest::kWaitForObject, {handle, 0xFFFFFFFFu});
  // The event stays signalled after a wait, so without this reset the next wait would return at
  // once.
  rex::CallGuest(ctx, base, guest::kResetEventObject, {handle});
}

// The signal lasts until a wait resets it, so one given before the wait begins still counts, and
// several given before the same wait count as one.
void SndBEventSignal(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, guest::kSetEventObject, {rex::Load32(base, rex::Low32(ctx.r3))});
}

void SndBSleep(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, guest::kSleepMs, {rex::Low32(ctx.r3)}); }

}  // namespace

// SndBThreadMain and SndBRawThreadEntry need addresses of their own because the create calls pass
// those addresses as the place where a new thread starts.
REX_GUEST_FUNCTION(addr::kSndBThreadCreate, SndBThreadCreate)
REX_GUEST_FUNCTION(addr::kSndBThreadMain, SndBThreadMain)
REX_GUEST_FUNCTION(addr::kSndBThreadStop, SndBThreadStop)
REX_GUEST_FUNCTION(addr::kSndBThreadWake, SndBThreadWake)
REX_GUEST_FUNCTION(addr::kSndBThreadSetPriority, SndBThreadSetPriority)
REX_GUEST_FUNCTION(addr::kSndBThreadSetAffinity, SndBThreadSetAffinity)
REX_GUEST_FUNCTION(addr::kSndBRawThreadCreate, SndBRawThreadCreate)
REX_GUEST_FUNCTION(addr::kSndBRawThreadEntry, SndBRawThreadEntry)
REX_GUEST_FUNCTION(addr::kSndBRawThreadDestroy, SndBRawThreadDestroy)
REX_GUEST_FUNCTION(addr::kSndBRawThreadSetPriority, SndBRawThreadSetPriority)
REX_GUEST_FUNCTION(addr::kSndBRawThreadSetProcessor, SndBRawThreadSetProcessor)
REX_GUEST_FUNCTION(addr::kSndBSetThreadName, SndBSetThreadName)
REX_GUEST_FUNCTION(addr::kSndBEventCreate, SndBEventCreate)
REX_GUEST_FUNCTION(addr::kSndBEventDestroy, SndBEventDestroy)
REX_GUEST_FUNCTION(addr::kSndBEventWait, SndBEventWait)
REX_GUEST_FUNCTION(addr::kSndBEventSignal, SndBEventSignal)
REX_GUEST_FUNCTION(addr::kSndBSleep, SndBSleep)

}  // namespace game::audio_b_base
