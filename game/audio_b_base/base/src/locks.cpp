// Audio library B's recursive lock: the platform's critical section plus the owner's thread id and a
// recursion depth, built 8-aligned in a caller's work area, with guarded wrappers of the platform's
// critical-section calls.
#include "base_internal.h"
#include "guest/imports.h"

namespace game::audio_b_base {
namespace {

using namespace internal;

// The guarded wrappers: 0 for a null pointer, else the platform call and 1 (there is no fault to
// catch on this platform).
void Guarded(PPCContext& ctx, uint8_t* base, uint32_t platform_call) {
  const uint32_t cs = rex::Low32(ctx.r3);
  if (cs == 0) {
    ctx.r3 = 0;
    return;
  }
  if (platform_call != 0) rex::CallGuest(ctx, base, platform_call, {cs});
  ctx.r3 = 1;
}
void SndBCsInit(PPCContext& ctx, uint8_t* base) { Guarded(ctx, base, guest::kRtlInitializeCriticalSection); }
void SndBCsDelete(PPCContext& ctx, uint8_t* base) { Guarded(ctx, base, 0); }
void SndBCsEnter(PPCContext& ctx, uint8_t* base) { Guarded(ctx, base, guest::kRtlEnterCriticalSection); }
void SndBCsLeave(PPCContext& ctx, uint8_t* base) { Guarded(ctx, base, guest::kRtlLeaveCriticalSection); }

// SndBLockCreate(area, size) -> lock (area rounded up to 8) or 0.
void SndBLockCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, guest::kMemset, {area, 0, size});
  const uint32_t lock = AlignUp8(area);
  if (rex::CallGuest(ctx, base, addr::kSndBCsInit, {lock}) == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgCsInitFailed});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = lock;
}

void SndBLockDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t lock = rex::Low32(ctx.r3);
  if (S(rex::Load32(base, lock + lock::kDepth)) > 0)
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgLockHeldAtDestroy});
  if (rex::CallGuest(ctx, base, addr::kSndBCsDelete, {lock}) == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgCsDeleteFailed});
    return;
  }
  rex::CallGuest(ctx, base, guest::kMemset, {lock, 0, lock::kSize});
}

void SndBLockEnter(PPCContext& ctx, uint8_t* base) {
  const uint32_t lock = rex::Low32(ctx.r3);
  if (rex::CallGuest(ctx, base, addr::kSndBCsEnter, {lock}) == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgCsEnterFailed});
    return;
  }
  const int32_t depth = S(rex::Load32(base, lock + lock::kDepth));
  rex::Store32(base, lock + lock::kDepth, uint32_t(depth + 1));
  if (depth == 0) {
    rex::Store32(base, lock + lock::kOwner, uint32_t(rex::CallGuest(ctx, base, guest::kCurrentGuestThreadId)));
  }
}

// A leave at depth 0 is the caller's error: reported, the depth stays 0 and the section is not left.
void SndBLockLeave(PPCContext& ctx, uint8_t* base) {
  const uint32_t lock = rex::Low32(ctx.r3);
  const int32_t depth = S(rex::Load32(base, lock + lock::kDepth));
  if (depth <= 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgLeaveNotHeld});
    return;
  }
  rex::Store32(base, lock + lock::kDepth, uint32_t(depth - 1));
  if (depth == 1) rex::Store32(base, lock + lock::kOwner, 0);
  if (rex::CallGuest(ctx, base, addr::kSndBCsLeave, {lock}) == 0)
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgCsLeaveFailed});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBCsInit, SndBCsInit)
REX_GUEST_FUNCTION(addr::kSndBCsDelete, SndBCsDelete)
REX_GUEST_FUNCTION(addr::kSndBCsEnter, SndBCsEnter)
REX_GUEST_FUNCTION(addr::kSndBCsLeave, SndBCsLeave)
REX_GUEST_FUNCTION(addr::kSndBLockCreate, SndBLockCreate)
REX_GUEST_FUNCTION(addr::kSndBLockCreate2, SndBLockCreate)
REX_GUEST_FUNCTION(addr::kSndBLockDestroy, SndBLockDestroy)
REX_GUEST_FUNCTION(addr::kSndBLockEnter, SndBLockEnter)
REX_GUEST_FUNCTION(addr::kSndBLockLeave, SndBLockLeave)

}  // namespace game::audio_b_base
