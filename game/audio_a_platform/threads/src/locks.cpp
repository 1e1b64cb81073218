// The lock object every lock of audio library A is built from: a recursive platform critical section
// in a work area its owner provides, at the area's start rounded up to a multiple of 4.
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/thread_records.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"

namespace game::audio_a_platform {
namespace {

// SndALockCreate (r3 = work area, r4 = its size) -> the lock, or 0
void SndALockCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = uint32_t(ctx.r3), size = uint32_t(ctx.r4);
  if (area == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextLockAreaNull});
    ctx.r3 = 0;
    return;
  }
  if (size < lock_object::kAreaSize) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextLockAreaTooSmall});
    ctx.r3 = 0;
    return;
  }
  const uint32_t lock = (area + 3) & ~3u;
  rex::CallGuest(ctx, base, guest::kMemset, {lock, 0, lock_object::kSize});
  rex::CallGuest(ctx, base, guest::kRtlInitializeCriticalSection, {lock});
  ctx.r3 = lock;
}

// SndALockDestroy (r3 = lock): the platform's critical sections need no release beyond clearing.
void SndALockDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t lock = uint32_t(ctx.r3);
  if (lock == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextLockDestroyNull});
    return;
  }
  rex::CallGuest(ctx, base, guest::kMemset, {lock, 0, lock_object::kSize});
}

// SndALockEnter (r3 = lock) -> 0, or -1 for a null lock
void SndALockEnter(PPCContext& ctx, uint8_t* base) {
  const uint32_t lock = uint32_t(ctx.r3);
  if (lock == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextLockEnterNull});
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  rex::CallGuest(ctx, base, guest::kRtlEnterCriticalSection, {lock});
  ctx.r3 = 0;
}

// SndALockLeave (r3 = lock) -> 0, or -1 for a null lock
void SndALockLeave(PPCContext& ctx, uint8_t* base) {
  const uint32_t lock = uint32_t(ctx.r3);
  if (lock == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextLockLeaveNull});
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  rex::CallGuest(ctx, base, guest::kRtlLeaveCriticalSection, {lock});
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndALockCreate, SndALockCreate)
REX_GUEST_FUNCTION(addr::kSndALockDestroy, SndALockDestroy)
REX_GUEST_FUNCTION(addr::kSndALockEnter, SndALockEnter)
REX_GUEST_FUNCTION(addr::kSndALockLeave, SndALockLeave)

}  // namespace game::audio_a_platform
