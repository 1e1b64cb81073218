// The three library threads: thread 1 runs group 2 on every 1/60-second tick and resumes thread 3,
// thread 2 runs group 4 on every tick, thread 3 runs group 6 once per resume. They are created
// suspended, configured, then resumed in order; a stop wakes each one and waits for it in rounds.
//
// A thread that does not end within the rounds may still be running a step: it keeps its handle and
// a registry reference of its own (so its group locks stay), and a later start, once the thread has
// ended, closes the handle and drops that reference; until then a start is refused. A start that
// fails gives its thread reference back, so a later stop cannot drop the registry twice.
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/service_records.h"
#include "game/audio_a_platform/addresses.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/threads.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"

namespace game::audio_a_core {
namespace {

using rex::Load32;
using rex::Store32;

constexpr uint32_t kStopRounds = 30;
constexpr uint32_t kStopRoundMs = 1000;
constexpr int32_t kStopPriority = 2;

struct ThreadKind {
  uint32_t body;
  uint32_t stack;
};
constexpr ThreadKind kThreads[library_thread::kCount] = {
    {addr::kSndAServerThread, 0x3000}, {addr::kSndAServerThread2, 0x3000}, {addr::kSndAWorkerThread, 0x10000}};

uint32_t Record(uint32_t index) { return addr::kLibraryThreads + index * library_thread::kSize; }
// Words a library thread and the thread starting or stopping it both touch.
rex::AtomicWord32 Word(uint8_t* base, uint32_t index, uint32_t field) {
  return rex::AtomicWord32(base, Record(index) + field);
}
int32_t Configured(uint8_t* base, uint32_t offset) { return int32_t(Load32(base, addr::kThreadConfig + offset)); }
uint32_t Named(uint32_t first_text, uint32_t index) { return first_text + index * addr::kTextStride; }

// Settles the threads a stop gave up on. Answers false while one of them still runs (it is resumed,
// in case it suspended itself after the stop's last resume).
bool SettleAbandonedThreads(PPCContext& ctx, uint8_t* base) {
  bool settled = true;
  for (uint32_t i = 0; i < library_thread::kCount; ++i) {
    if (Load32(base, Record(i) + library_thread::kAbandoned) == 0) continue;
    const uint32_t handle = Word(base, i, library_thread::kHandle).Load();
    if (Word(base, i, library_thread::kEnded).Load() == 0) {
      rex::CallGuest(ctx, base, guest::kResumeGuestThread, {handle});
      settled = false;
      continue;
    }
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
    Word(base, i, library_thread::kHandle).Store(0);
    Store32(base, Record(i) + library_thread::kId, 0);
    Store32(base, Record(i) + library_thread::kAbandoned, 0);
    rex::CallGuest(ctx, base, addr::kSndARegistryFinish);
  }
  return settled;
}

// SndAStartThreads (r3 = thread mode, r4 = configuration or 0) -> 1, or 0 after a report
void SndAStartThreads(PPCContext& ctx, uint8_t* base) {
  const int32_t mode = int32_t(uint32_t(ctx.r3));
  const uint32_t config = uint32_t(ctx.r4);
  if (rex::AtomicWord32(base, addr::kThreadsStarted).Exchange(1) != 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextThreadsAlreadyStarted});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndAGlobalLockAcquire);
  rex::CallGuest(ctx, base, addr::kSndASetServiceMode,
                 {uint32_t(mode == thread_mode::kNoThreads ? service_mode::kAllGroups : service_mode::kGameGroupOnly)});
  Store32(base, addr::kThreadMode, uint32_t(mode));
  if (thread_mode::UsesLibraryThreads(mode)) {
    rex::CallGuest(ctx, base, addr::kSndAThreadsAcquire, {config});  // its outcome is reported, not answered
  } else if (mode != thread_mode::kNoThreads) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextUnknownThreadMode});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = 1;
}

// SndAStopThreads -> 1, or 0 after a report
void SndAStopThreads(PPCContext& ctx, uint8_t* base) {
  if (rex::AtomicWord32(base, addr::kThreadsStarted).Exchange(0) == 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextThreadsNotStarted});
    ctx.r3 = 0;
    return;
  }
  const int32_t mode = int32_t(Load32(base, addr::kThreadMode));
  uint32_t result = 1;
  if (thread_mode::UsesLibraryThreads(mode)) {
    rex::CallGuest(ctx, base, addr::kSndAThreadsRelease);
  } else if (mode != thread_mode::kNoThreads) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextUnknownThreadMode});
    result = 0;
  }
  rex::CallGuest(ctx, base, addr::kSndASetServiceMode, {uint32_t(service_mode::kAutomatic)});
  rex::CallGuest(ctx, base, addr::kSndAGlobalLockRelease);
  ctx.r3 = result;
}

// SndAThreadsAcquire (r3 = configuration or 0) -> 0, or -1 when the threads could not be started
void SndAThreadsAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = uint32_t(ctx.r3);
  rex::AtomicWord32 refs(base, addr::kThreadRefs);
  ctx.r3 = 0;
  if (refs.FetchAdd(1) + 1 != 1) return;
  if (!SettleAbandonedThreads(ctx, base)) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextThreadStillRunning});
    refs.FetchAdd(uint32_t(-1));
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  for (uint32_t i = 0; i < library_thread::kCount; ++i) {
    Word(base, i, library_thread::kStop).Store(0);
    Word(base, i, library_thread::kEnded).Store(0);
  }
  rex::CallGuest(ctx, base, addr::kSndARegistryInit);
  rex::CallGuest(ctx, base, addr::kSndASetTestAndSet, {addr::kSndAAtomicTestAndSet});
  rex::CallGuest(ctx, base, guest::kMemcpy,
                 {addr::kThreadConfig, config != 0 ? config : addr::kDefaultThreadConfig, thread_config::kSize});

  int32_t result = int32_t(rex::CallGuest(ctx, base, addr::kSndAThreadsCreate));
  if (result >= 0) result = int32_t(rex::CallGuest(ctx, base, addr::kSndAThreadsSetPriorities));
  if (result < 0) {
    rex::CallGuest(ctx, base, addr::kSndAThreadsStopAll);
    rex::CallGuest(ctx, base, addr::kSndARegistryFinish);
    refs.FetchAdd(uint32_t(-1));
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  rex::CallGuest(ctx, base, ap::kSndAPlatSetWorkerPriority, {uint32_t(Configured(base, thread_config::Priority(1)))});
  for (uint32_t i = 0; i < library_thread::kCount; ++i) {
    const uint32_t processor = uint32_t(Configured(base, thread_config::Processor(i)));
    const uint32_t handle = Word(base, i, library_thread::kHandle).Load();
    if (uint32_t(rex::CallGuest(ctx, base, guest::kSetGuestThreadProcessor, {handle, processor})) ==
        guest::kThreadCallFailed) {
      rex::CallGuest(ctx, base, addr::kSndAPlatformError, {uint32_t(Named(addr::kTextThreadProcessorFailed, i))});
    }
  }
  rex::CallGuest(ctx, base, ap::kSndAPlatSetWorkerProcessor,
                 {uint32_t(Configured(base, thread_config::Processor(1)))});
  for (uint32_t i = 0; i < library_thread::kCount; ++i) {
    rex::CallGuest(ctx, base, guest::kResumeGuestThread, {Word(base, i, library_thread::kHandle).Load()});
  }
  ctx.r3 = 0;
}

// SndAThreadsRelease: the last reference stops the threads and drops theirs on the registry. With no
// reference held (a start that failed) there is nothing to release.
void SndAThreadsRelease(PPCContext& ctx, uint8_t* base) {
  rex::AtomicWord32 refs(base, addr::kThreadRefs);
  uint32_t held = refs.Load();
  do {
    if (int32_t(held) <= 0) return;
  } while (!refs.CompareExchange(held, held - 1));
  if (held - 1 != 0) return;
  rex::CallGuest(ctx, base, addr::kSndAThreadsStopAll);
  rex::CallGuest(ctx, base, addr::kSndARegistryFinish);
}

// SndAThreadsCreate -> 0, or -1 at the first thread that cannot be created
void SndAThreadsCreate(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < library_thread::kCount; ++i) {
    const uint32_t handle = uint32_t(rex::CallGuest(
        ctx, base, guest::kCreateGuestThread,
        {0, kThreads[i].stack, kThreads[i].body, 0, guest::kCreateThreadSuspended, Record(i) + library_thread::kId}));
    Word(base, i, library_thread::kHandle).Store(handle);
    if (handle == 0) {
      rex::CallGuest(ctx, base, addr::kSndAPlatformError, {uint32_t(Named(addr::kTextThreadCreateFailed, i))});
      ctx.r3 = uint64_t(int64_t(-1));
      return;
    }
  }
  ctx.r3 = 0;
}

// SndAThreadsSetPriorities -> 0, or minus the number of threads whose priority could not be set
void SndAThreadsSetPriorities(PPCContext& ctx, uint8_t* base) {
  int32_t failures = 0;
  for (uint32_t i = 0; i < library_thread::kCount; ++i) {
    const uint32_t handle = Word(base, i, library_thread::kHandle).Load();
    if (handle == 0) continue;
    const uint32_t priority = uint32_t(Configured(base, thread_config::Priority(i)));
    if (rex::CallGuest(ctx, base, guest::kSetGuestThreadPriority, {handle, priority}) == 0) {
      rex::CallGuest(ctx, base, addr::kSndAPlatformError, {uint32_t(Named(addr::kTextThreadPriorityFailed, i))});
      ++failures;
    }
  }
  ctx.r3 = uint64_t(int64_t(-failures));
}

// SndAThreadsStopAll -> 0, or minus the number of threads that did not end
void SndAThreadsStopAll(PPCContext& ctx, uint8_t* base) {
  int32_t result = 0;
  for (uint32_t i = 0; i < library_thread::kCount; ++i) {
    const uint32_t handle = Word(base, i, library_thread::kHandle).Load();
    if (handle == 0 || Load32(base, Record(i) + library_thread::kAbandoned) != 0) continue;
    bool ended = false;
    for (uint32_t round = 0; round < kStopRounds && !ended; ++round) {
      Word(base, i, library_thread::kStop).Store(1);
      rex::CallGuest(ctx, base, guest::kSetGuestThreadPriority, {handle, uint32_t(kStopPriority)});
      rex::CallGuest(ctx, base, guest::kResumeGuestThread, {handle});  // wakes thread 3 from its own suspension
      ended = rex::CallGuest(ctx, base, guest::kWaitForObject, {handle, kStopRoundMs}) != guest::kWaitTimeout;
    }
    if (!ended) {
      rex::CallGuest(ctx, base, addr::kSndAPlatformError, {uint32_t(Named(addr::kTextThreadDidNotEnd, i))});
      rex::CallGuest(ctx, base, addr::kSndARegistryInit);  // the thread's own reference
      Store32(base, Record(i) + library_thread::kAbandoned, 1);
      --result;
      continue;
    }
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
    Word(base, i, library_thread::kHandle).Store(0);
    Store32(base, Record(i) + library_thread::kId, 0);
  }
  ctx.r3 = uint64_t(int64_t(result));
}

// ---- the thread bodies: each sets its ended word just before it returns 0 ----

bool Stopping(uint8_t* base, uint32_t index) { return Word(base, index, library_thread::kStop).Load() != 0; }

// SndAServerThread (r3 = 0): thread 1
void SndAServerThread(PPCContext& ctx, uint8_t* base) {
  while (!Stopping(base, 0)) {
    rex::CallGuest(ctx, base, addr::kSndAWaitNextTick);
    rex::CallGuest(ctx, base, addr::kSndARunGroup, {2});
    rex::CallGuest(ctx, base, guest::kResumeGuestThread, {Word(base, 2, library_thread::kHandle).Load()});
  }
  Word(base, 0, library_thread::kEnded).Store(1);
  ctx.r3 = 0;
}

// SndAServerThread2 (r3 = 0): thread 2
void SndAServerThread2(PPCContext& ctx, uint8_t* base) {
  while (!Stopping(base, 1)) {
    rex::CallGuest(ctx, base, addr::kSndAWaitNextTick);
    rex::CallGuest(ctx, base, addr::kSndARunGroup, {4});
  }
  Word(base, 1, library_thread::kEnded).Store(1);
  ctx.r3 = 0;
}

// SndAWorkerThread (r3 = 0): thread 3. A resume that arrives while it runs is lost; it runs again
// at the next tick. A stop that arrived while it ran ends it before it suspends itself.
void SndAWorkerThread(PPCContext& ctx, uint8_t* base) {
  while (!Stopping(base, 2)) {
    rex::CallGuest(ctx, base, addr::kSndARunGroup, {6});
    if (Stopping(base, 2)) break;
    rex::CallGuest(ctx, base, guest::kSuspendGuestThread, {Word(base, 2, library_thread::kHandle).Load()});
  }
  Word(base, 2, library_thread::kEnded).Store(1);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAStartThreads, SndAStartThreads)
REX_GUEST_FUNCTION(addr::kSndAStopThreads, SndAStopThreads)
REX_GUEST_FUNCTION(addr::kSndAThreadsAcquire, SndAThreadsAcquire)
REX_GUEST_FUNCTION(addr::kSndAThreadsRelease, SndAThreadsRelease)
REX_GUEST_FUNCTION(addr::kSndAThreadsCreate, SndAThreadsCreate)
REX_GUEST_FUNCTION(addr::kSndAThreadsSetPriorities, SndAThreadsSetPriorities)
REX_GUEST_FUNCTION(addr::kSndAThreadsStopAll, SndAThreadsStopAll)
REX_GUEST_FUNCTION(addr::kSndAServerThread, SndAServerThread)
REX_GUEST_FUNCTION(addr::kSndAServerThread2, SndAServerThread2)
REX_GUEST_FUNCTION(addr::kSndAWorkerThread, SndAWorkerThread)

}  // namespace game::audio_a_core
