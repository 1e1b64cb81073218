// Platform worker threads: a thread with a one-request mailbox, in an 84-byte record its owner
// provides. Every operation but the body runs under the worker-thread module's lock; the record's own
// lock is held only while a request is handed over or run, so the thread and a finishing caller never
// both run one request. Waits for the thread to start and to end are bounded: a thread that does
// neither in time is reported and its record is left for a later destroy.
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/thread_records.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/threads.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"

namespace game::audio_a_platform {
namespace {

using rex::Load32;
using rex::Store32;

// Rounds of 10 ms the creator waits for the thread to begin, and a destroy for it to end.
constexpr uint32_t kStartWaitRounds = 500;
constexpr uint32_t kEndWaitRounds = 500;
constexpr uint32_t kPollMs = 10;

// Words the thread and the callers both touch outside a shared lock.
rex::AtomicWord32 Word(uint8_t* base, uint32_t record, uint32_t field) { return rex::AtomicWord32(base, record + field); }

// Holds the worker-thread module's lock for a scope; a failed enter or leave is reported and the
// operation goes on. The caller's result in r3 survives the leave.
class ModuleHold {
 public:
  ModuleHold(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base), lock_(Load32(base, addr::kPlatThreadModuleLock)) {
    if (int32_t(rex::CallGuest(ctx_, base_, addr::kSndALockEnter, {lock_})) < 0) {
      rex::CallGuest(ctx_, base_, ac::kSndAPlatformError, {addr::kTextLayerLockEnterFailed});
    }
  }
  ~ModuleHold() {
    const uint64_t result = ctx_.r3;
    if (int32_t(rex::CallGuest(ctx_, base_, addr::kSndALockLeave, {lock_})) < 0) {
      rex::CallGuest(ctx_, base_, ac::kSndAPlatformError, {addr::kTextLayerLockLeaveFailed});
    }
    ctx_.r3 = result;
  }
  ModuleHold(const ModuleHold&) = delete;
  ModuleHold& operator=(const ModuleHold&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t lock_;
};

// A null or not ready record is reported; the caller refuses the operation.
bool Refused(PPCContext& ctx, uint8_t* base, uint32_t record) {
  if (record != 0 && Load32(base, record + plat_thread::kValid) != 0) return false;
  rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextWorkerInvalid});
  return true;
}

// Runs the pending request under the record's lock unless someone else already has.
void RunPendingRequest(PPCContext& ctx, uint8_t* base, uint32_t record) {
  const uint32_t lock = Load32(base, record + plat_thread::kLock);
  rex::CallGuest(ctx, base, addr::kSndALockEnter, {lock});
  if (Word(base, record, plat_thread::kPending).Load() == 1) {
    if (const uint32_t fn = Load32(base, record + plat_thread::kRequestFn)) {
      rex::CallGuest(ctx, base, fn, {Load32(base, record + plat_thread::kRequestUser)});
    }
    Word(base, record, plat_thread::kPending).Store(0);
  }
  rex::CallGuest(ctx, base, addr::kSndALockLeave, {lock});
}

// SndAPlatThreadBody (r3 = record) -> 0
void SndAPlatThreadBody(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  Word(base, record, plat_thread::kStarted).Store(1);
  for (;;) {
    const uint32_t event = Word(base, record, plat_thread::kWakeEvent).Load();
    rex::CallGuest(ctx, base, guest::kWaitForObject, {event, guest::kInfinite});
    rex::CallGuest(ctx, base, guest::kResetEventObject, {event});
    if (Word(base, record, plat_thread::kStop).Load() != 0) break;
    const uint32_t wanted = Word(base, record, plat_thread::kWantedProcessor).Load();
    if (Word(base, record, plat_thread::kProcessor).Load() != wanted) {
      const uint32_t moved = uint32_t(rex::CallGuest(ctx, base, guest::kSetGuestThreadProcessor,
                                                     {Word(base, record, plat_thread::kThread).Load(), wanted}));
      if (moved != guest::kThreadCallFailed) Word(base, record, plat_thread::kProcessor).Store(wanted);
    }
    RunPendingRequest(ctx, base, record);
  }
  ctx.r3 = 0;
}

// SndAPlatThreadCreate (r3 = work area, r4 = its size) -> the record, or 0
void SndAPlatThreadCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = uint32_t(ctx.r3), size = uint32_t(ctx.r4);
  ModuleHold hold(ctx, base);
  if (area == 0 || size < plat_thread::kAreaSize) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextWorkerAreaBad});
    ctx.r3 = 0;
    return;
  }
  const uint32_t record = (area + 3) & ~3u;
  rex::CallGuest(ctx, base, guest::kMemset, {record, 0, plat_thread::kSize});
  const uint32_t event = uint32_t(rex::CallGuest(ctx, base, guest::kCreateEventObject, {0, 1, 0, 0}));
  if (event == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextWorkerEventFailed});
    ctx.r3 = 0;
    return;
  }
  Word(base, record, plat_thread::kWakeEvent).Store(event);
  const uint32_t lock =
      uint32_t(rex::CallGuest(ctx, base, addr::kSndALockCreate, {record + plat_thread::kLockArea, lock_object::kAreaSize}));
  if (lock == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextWorkerLockFailed});
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {event});
    ctx.r3 = 0;
    return;
  }
  Store32(base, record + plat_thread::kLock, lock);
  const uint32_t thread =
      uint32_t(rex::CallGuest(ctx, base, guest::kCreateGuestThread, {0, 0, addr::kSndAPlatThreadBody, record, 0, 0}));
  if (thread == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextWorkerThreadFailed});
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {event});
    rex::CallGuest(ctx, base, addr::kSndALockDestroy, {lock});
    ctx.r3 = 0;
    return;
  }
  Word(base, record, plat_thread::kThread).Store(thread);
  for (uint32_t round = 0; Word(base, record, plat_thread::kStarted).Load() == 0; ++round) {
    if (round == kStartWaitRounds) {
      // It may still begin: told to stop and woken, it then ends at once. The record is not ready.
      rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextWorkerDidNotStart});
      Word(base, record, plat_thread::kStop).Store(1);
      rex::CallGuest(ctx, base, guest::kSetEventObject, {Word(base, record, plat_thread::kWakeEvent).Load()});
      ctx.r3 = 0;
      return;
    }
    rex::CallGuest(ctx, base, guest::kSleepMs, {kPollMs});
  }
  Store32(base, record + plat_thread::kPriority, uint32_t(rex::CallGuest(ctx, base, guest::kGetGuestThreadPriority, {thread})));
  Word(base, record, plat_thread::kProcessor).Store(uint32_t(-1));
  Word(base, record, plat_thread::kWantedProcessor).Store(uint32_t(-1));
  Store32(base, record + plat_thread::kValid, 1);
  ctx.r3 = record;
}

// SndAPlatThreadPost (r3 = record, r4 = function, r5 = user word) -> the request id, or -1
void SndAPlatThreadPost(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), fn = uint32_t(ctx.r4), user = uint32_t(ctx.r5);
  ModuleHold hold(ctx, base);
  if (Refused(ctx, base, record)) {
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  if (Word(base, record, plat_thread::kPending).Load() != 0) {  // one request at a time; the caller retries
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  const uint32_t lock = Load32(base, record + plat_thread::kLock);
  rex::CallGuest(ctx, base, addr::kSndALockEnter, {lock});
  Store32(base, record + plat_thread::kRequestFn, fn);
  Store32(base, record + plat_thread::kRequestUser, user);
  Word(base, record, plat_thread::kPending).Store(1);
  int32_t id = int32_t(Load32(base, record + plat_thread::kRequestId));
  id = id >= plat_thread::kLastRequestId ? 1 : id + 1;
  Store32(base, record + plat_thread::kRequestId, uint32_t(id));
  rex::CallGuest(ctx, base, addr::kSndALockLeave, {lock});
  rex::CallGuest(ctx, base, guest::kSetEventObject, {Word(base, record, plat_thread::kWakeEvent).Load()});
  ctx.r3 = uint64_t(int64_t(id));
}

// SndAPlatThreadKick (r3 = record) -> pending (1 or 0), or -1
void SndAPlatThreadKick(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  ModuleHold hold(ctx, base);
  if (Refused(ctx, base, record)) {
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  const uint32_t pending = Word(base, record, plat_thread::kPending).Load();
  if (pending == 1) rex::CallGuest(ctx, base, guest::kSetEventObject, {Word(base, record, plat_thread::kWakeEvent).Load()});
  ctx.r3 = pending;
}

// SndAPlatThreadIsDone (r3 = record, r4 = id) -> 1 when that request no longer waits or runs, else 0
void SndAPlatThreadIsDone(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), id = uint32_t(ctx.r4);
  ModuleHold hold(ctx, base);
  if (Refused(ctx, base, record)) {
    ctx.r3 = 0;
    return;
  }
  if (Load32(base, record + plat_thread::kRequestId) == id && Word(base, record, plat_thread::kPending).Load() != 0) {
    rex::CallGuest(ctx, base, guest::kSetEventObject, {Word(base, record, plat_thread::kWakeEvent).Load()});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = 1;
}

// SndAPlatThreadFinish (r3 = record, r4 = id): makes sure the request has run, on the calling thread
// when the worker has not taken it up. Runs inside the caller's hold of the module lock.
void SndAPlatThreadFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), id = uint32_t(ctx.r4);
  if (Refused(ctx, base, record)) return;
  if (Load32(base, record + plat_thread::kRequestId) != id || Word(base, record, plat_thread::kPending).Load() == 0) return;
  rex::CallGuest(ctx, base, guest::kSetEventObject, {Word(base, record, plat_thread::kWakeEvent).Load()});
  if (Word(base, record, plat_thread::kPending).Load() == 1)
    rex::CallGuest(ctx, base, guest::kSetEventObject, {Word(base, record, plat_thread::kWakeEvent).Load()});
  if (Word(base, record, plat_thread::kPending).Load() != 0) RunPendingRequest(ctx, base, record);
}

// SndAPlatThreadFinishLocked (r3 = record, r4 = id)
void SndAPlatThreadFinishLocked(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), id = uint32_t(ctx.r4);
  ModuleHold hold(ctx, base);
  rex::CallGuest(ctx, base, addr::kSndAPlatThreadFinish, {record, id});
}

// SndAPlatThreadSetPriority (r3 = record, r4 = priority)
void SndAPlatThreadSetPriority(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), priority = uint32_t(ctx.r4);
  ModuleHold hold(ctx, base);
  if (Refused(ctx, base, record)) return;
  if (priority == Load32(base, record + plat_thread::kPriority)) return;
  const uint32_t thread = Word(base, record, plat_thread::kThread).Load();
  rex::CallGuest(ctx, base, guest::kSetGuestThreadPriority, {thread, priority});
  Store32(base, record + plat_thread::kPriority, uint32_t(rex::CallGuest(ctx, base, guest::kGetGuestThreadPriority, {thread})));
}

// SndAPlatThreadSetProcessor (r3 = record, r4 = processor): the thread moves itself when it next wakes.
void SndAPlatThreadSetProcessor(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), processor = uint32_t(ctx.r4);
  ModuleHold hold(ctx, base);
  if (Refused(ctx, base, record)) return;
  if (processor == Word(base, record, plat_thread::kProcessor).Load()) return;
  Word(base, record, plat_thread::kWantedProcessor).Store(processor);
  rex::CallGuest(ctx, base, guest::kSetEventObject, {Word(base, record, plat_thread::kWakeEvent).Load()});
  rex::CallGuest(ctx, base, guest::kSleepMs, {kPollMs});
}

// SndAPlatThreadDestroy (r3 = record)
void SndAPlatThreadDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  ModuleHold hold(ctx, base);
  if (record == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextWorkerDestroyNull});
    return;
  }
  if (Word(base, record, plat_thread::kPending).Load() != 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatThreadFinish, {record, Load32(base, record + plat_thread::kRequestId)});
  }
  const uint32_t thread = Word(base, record, plat_thread::kThread).Load();
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t exit_code = frame.Local(0);
  for (uint32_t round = 1;; ++round) {
    Word(base, record, plat_thread::kStop).Store(1);
    rex::CallGuest(ctx, base, guest::kSetEventObject, {Word(base, record, plat_thread::kWakeEvent).Load()});
    Store32(base, exit_code, 0);
    if (rex::CallGuest(ctx, base, guest::kGetGuestThreadExitCode, {thread, exit_code}) == 0 ||
        Load32(base, exit_code) != guest::kStillActive) {
      break;
    }
    if (round == kEndWaitRounds) {
      // Still running: its record, event and lock stay as they are (told to stop, it ends by
      // itself), no longer usable; a later destroy finishes the work.
      rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextWorkerDidNotEnd});
      Store32(base, record + plat_thread::kValid, 0);
      return;
    }
    rex::CallGuest(ctx, base, guest::kSleepMs, {kPollMs});
  }
  rex::CallGuest(ctx, base, guest::kWaitForObject, {thread, guest::kInfinite});
  const uint32_t event = Word(base, record, plat_thread::kWakeEvent).Load();
  rex::CallGuest(ctx, base, guest::kResetEventObject, {event});
  if (event != 0) {
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {event});
    Word(base, record, plat_thread::kWakeEvent).Store(0);
  }
  if (const uint32_t lock = Load32(base, record + plat_thread::kLock)) {
    rex::CallGuest(ctx, base, addr::kSndALockDestroy, {lock});
    Store32(base, record + plat_thread::kLock, 0);
  }
  if (thread != 0) {
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {thread});
    Word(base, record, plat_thread::kThread).Store(0);
  }
  rex::CallGuest(ctx, base, guest::kMemset, {record, 0, plat_thread::kSize});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAPlatThreadCreate, SndAPlatThreadCreate)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadPost, SndAPlatThreadPost)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadKick, SndAPlatThreadKick)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadIsDone, SndAPlatThreadIsDone)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadFinishLocked, SndAPlatThreadFinishLocked)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadFinish, SndAPlatThreadFinish)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadSetPriority, SndAPlatThreadSetPriority)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadSetProcessor, SndAPlatThreadSetProcessor)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadDestroy, SndAPlatThreadDestroy)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadBody, SndAPlatThreadBody)

}  // namespace game::audio_a_platform
