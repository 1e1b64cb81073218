// The sub-module lock: one recursive lock shared by the three stream-driver kinds (ring buffers,
// memory readers, block queues), alive from the first driver module's start to the last one's stop.
// Its count is a plain word: the driver modules start and stop on the library's start-up thread.
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/thread_records.h"
#include "rex/dispatcher.h"

namespace game::audio_a_platform {
namespace {

using rex::Load32;
using rex::Store32;

void SndASubsysInit(PPCContext& ctx, uint8_t* base) {
  const int32_t starts = int32_t(Load32(base, addr::kSubsysStarts)) + 1;
  Store32(base, addr::kSubsysStarts, uint32_t(starts));
  if (starts != 1) return;
  const uint32_t lock =
      uint32_t(rex::CallGuest(ctx, base, addr::kSndALockCreate, {addr::kSubsysLockArea, lock_object::kAreaSize}));
  Store32(base, addr::kSubsysLock, lock);
  if (lock == 0) rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kTextSubsysLockCreateFailed});
}

void SndASubsysFinish(PPCContext& ctx, uint8_t* base) {
  const int32_t starts = int32_t(Load32(base, addr::kSubsysStarts)) - 1;
  Store32(base, addr::kSubsysStarts, uint32_t(starts));
  const uint32_t lock = Load32(base, addr::kSubsysLock);
  if (starts != 0 || lock == 0) return;
  rex::CallGuest(ctx, base, addr::kSndALockDestroy, {lock});
  Store32(base, addr::kSubsysLock, 0);
}

// Enter and leave keep the caller's r3: the driver operations call them around their work.
void LockOp(PPCContext& ctx, uint8_t* base, uint32_t op, uint32_t failure_text) {
  const uint64_t r3 = ctx.r3;
  if (int32_t(rex::CallGuest(ctx, base, op, {Load32(base, addr::kSubsysLock)})) < 0)
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {failure_text});
  ctx.r3 = r3;
}
void SndASubsysLock(PPCContext& ctx, uint8_t* base) {
  LockOp(ctx, base, addr::kSndALockEnter, addr::kTextSubsysLockEnterFailed);
}
void SndASubsysUnlock(PPCContext& ctx, uint8_t* base) {
  LockOp(ctx, base, addr::kSndALockLeave, addr::kTextSubsysLockLeaveFailed);
}

// SndAReportNotice2 (r3 = text): the drivers' way to the library's notices.
void SndAReportNotice2(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ac::kSndAReportNotice, {uint32_t(ctx.r3)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndASubsysInit, SndASubsysInit)
REX_GUEST_FUNCTION(addr::kSndASubsysFinish, SndASubsysFinish)
REX_GUEST_FUNCTION(addr::kSndASubsysLock, SndASubsysLock)
REX_GUEST_FUNCTION(addr::kSndASubsysUnlock, SndASubsysUnlock)
REX_GUEST_FUNCTION(addr::kSndAReportNotice2, SndAReportNotice2)

}  // namespace game::audio_a_platform
