// The global lock of audio library A: one recursive lock around every public function, alive while
// any module holds a reference on it.
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/thread_records.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"

namespace game::audio_a_core {
namespace {

using rex::Load32;
using rex::Store32;

// The library's threads read the lock word while the game's thread takes and drops references.
rex::AtomicWord32 LockWord(uint8_t* base) { return rex::AtomicWord32(base, addr::kGlobalLock); }

// SndAGlobalLockAcquire: the first reference makes the lock.
void SndAGlobalLockAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t refs = Load32(base, addr::kGlobalLockRefs) + 1;
  Store32(base, addr::kGlobalLockRefs, refs);
  if (refs != 1) return;
  const uint32_t lock = uint32_t(rex::CallGuest(ctx, base, ap::kSndALockCreate,
                                                {addr::kGlobalLockArea, audio_a_platform::lock_object::kAreaSize}));
  LockWord(base).Store(lock);
  if (lock == 0) rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextGlobalLockCreateFailed});
}

// SndAGlobalLockRelease: the last reference destroys it.
void SndAGlobalLockRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t refs = Load32(base, addr::kGlobalLockRefs) - 1;
  Store32(base, addr::kGlobalLockRefs, refs);
  const uint32_t lock = LockWord(base).Load();
  if (refs != 0 || lock == 0) return;
  rex::CallGuest(ctx, base, ap::kSndALockDestroy, {lock});
  LockWord(base).Store(0);
}

// Enters or leaves the global lock: one that cannot be (none exists) is reported and the caller
// goes on.
void GlobalLockOp(PPCContext& ctx, uint8_t* base, uint32_t lock_op, uint32_t failure_text) {
  if (int32_t(rex::CallGuest(ctx, base, lock_op, {LockWord(base).Load()})) < 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {failure_text});
  }
}

// SndALock / SndAUnlock
void SndALock(PPCContext& ctx, uint8_t* base) {
  GlobalLockOp(ctx, base, ap::kSndALockEnter, addr::kTextGlobalLockEnterFailed);
}
void SndAUnlock(PPCContext& ctx, uint8_t* base) {
  GlobalLockOp(ctx, base, ap::kSndALockLeave, addr::kTextGlobalLockLeaveFailed);
}

// SndALockQueues / SndAUnlockQueues: the same two operations under the request queues' names.
void SndALockQueues(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kSndALock); }
void SndAUnlockQueues(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kSndAUnlock); }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAGlobalLockAcquire, SndAGlobalLockAcquire)
REX_GUEST_FUNCTION(addr::kSndAGlobalLockRelease, SndAGlobalLockRelease)
REX_GUEST_FUNCTION(addr::kSndALock, SndALock)
REX_GUEST_FUNCTION(addr::kSndAUnlock, SndAUnlock)
REX_GUEST_FUNCTION(addr::kSndALockQueues, SndALockQueues)
REX_GUEST_FUNCTION(addr::kSndAUnlockQueues, SndAUnlockQueues)

}  // namespace game::audio_a_core
