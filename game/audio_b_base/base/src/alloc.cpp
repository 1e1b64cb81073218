// Start-up of audio library B's base services, the allocator interface's slot calls and object
// allocation with the allocator kept in a trailing word.
#include "base_internal.h"
#include "guest/imports.h"

namespace game::audio_b_base {
namespace {

using namespace internal;

// SndBBaseInit: counts the start; the first one creates the global lock in its static area. The
// count is a plain word: start-up and shutdown run on one thread.
void SndBBaseInit(PPCContext& ctx, uint8_t* base) {
  const int32_t count = S(rex::Load32(base, addr::kBaseReferenceCount)) + 1;
  rex::Store32(base, addr::kBaseReferenceCount, uint32_t(count));
  if (count != 1) return;
  rex::Store32(base, addr::kBaseIdentification, addr::text::kLibraryId);
  const uint32_t lock = uint32_t(
      rex::CallGuest(ctx, base, addr::kSndBLockCreate, {addr::kBaseLockArea, addr::kBaseLockAreaSize}));
  rex::Store32(base, addr::kBaseGlobalLock, lock);
  if (lock == 0) rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgGlobalLockFailed});
}

void SndBBaseFinish(PPCContext& ctx, uint8_t* base) {
  const int32_t count = S(rex::Load32(base, addr::kBaseReferenceCount)) - 1;
  rex::Store32(base, addr::kBaseReferenceCount, uint32_t(count));
  const uint32_t lock = rex::Load32(base, addr::kBaseGlobalLock);
  if (count != 0 || lock == 0) return;
  rex::CallGuest(ctx, base, addr::kSndBLockDestroy, {lock});
  rex::Store32(base, addr::kBaseGlobalLock, 0);
}

// Calls slot `slot` of the allocator with r3.. unchanged, or reports `missing` and answers 0. Without an
// allocator there is no operation table to read: an argument report and 0, nothing allocated or freed.
void CallSlot(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t missing) {
  const uint32_t allocator = rex::Low32(ctx.r3);
  if (allocator == 0) {
    rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, addr::text::kMsgNoAllocator, Signed(kCodeArgument)});
    ctx.r3 = 0;
    return;
  }
  const uint32_t fn = rex::Load32(base, rex::Load32(base, allocator) + 4 * slot);
  if (fn == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify, {0, missing, 0, 0, 0});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, fn);
}

void SndBAllocSlot0(PPCContext& ctx, uint8_t* base) {
  CallSlot(ctx, base, addr::kAllocatorSlotAllocate, addr::text::kMsgSlot0Missing);
}
void SndBAllocSlot1(PPCContext& ctx, uint8_t* base) {
  CallSlot(ctx, base, addr::kAllocatorSlotAllocate2, addr::text::kMsgSlot1Missing);
}
void SndBAllocatorFree(PPCContext& ctx, uint8_t* base) {
  CallSlot(ctx, base, addr::kAllocatorSlotRelease, addr::text::kMsgReleaseMissing);
}

// SndBAllocByMode(allocator, size, tag, alignment, mode).
void SndBAllocByMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t mode = rex::Low32(ctx.r7);
  if (mode == 1 || mode == 2) {
    rex::CallGuest(ctx, base, mode == 1 ? addr::kSndBAllocSlot0 : addr::kSndBAllocSlot1,
                   {ctx.r3, ctx.r4, ctx.r5, ctx.r6});
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgBadMode});
  ctx.r3 = 0;
}

// SndBNew(size, allocator, mode, tag, alignment): size + 4 zeroed bytes, the allocator at +size. Without
// an allocator there is no operation table to call: an argument report and 0, like the library's other
// null arguments.
void SndBNew(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = rex::Low32(ctx.r3), allocator = rex::Low32(ctx.r4), mode = rex::Low32(ctx.r5), tag = rex::Low32(ctx.r6), alignment = rex::Low32(ctx.r7);
  if (allocator == 0) {
    rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, addr::text::kMsgNewNoAllocator, Signed(kCodeArgument)});
    ctx.r3 = 0;
    return;
  }
  const uint32_t block =
      uint32_t(rex::CallGuest(ctx, base, addr::kSndBAllocByMode, {allocator, size + 4, tag, alignment, mode}));
  if (block != 0) {
    rex::CallGuest(ctx, base, guest::kMemset, {block, 0, size + 4});
    rex::Store32(base, block + size, allocator);
  }
  ctx.r3 = block;
}

void SndBNewMode1(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBNew, {ctx.r3, ctx.r4, 1, ctx.r5, ctx.r6});
}

// SndBDelete(object, size) -> the release operation's result. A block whose word behind it holds no
// allocator cannot be given back to anyone: an argument report and 0, and the block stays.
void SndBDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4);
  const uint32_t allocator = rex::Load32(base, object + size);
  if (allocator == 0) {
    rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, addr::text::kMsgDeleteNoAllocator, Signed(kCodeArgument)});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBAllocatorFree, {allocator, object});
}

uint32_t LockWorkSize(int32_t alignment) { return alignment < 8 ? 44u : uint32_t(alignment) + 36u; }
void SndBLockWorkSize(PPCContext& ctx, uint8_t*) { ctx.r3 = LockWorkSize(S(ctx.r3)); }
void SndBLockWorkSizeExtra(PPCContext& ctx, uint8_t*) { ctx.r3 = LockWorkSize(S(ctx.r3)) + 4; }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBBaseInit, SndBBaseInit)
REX_GUEST_FUNCTION(addr::kSndBBaseFinish, SndBBaseFinish)
REX_GUEST_FUNCTION(addr::kSndBAllocSlot0, SndBAllocSlot0)
REX_GUEST_FUNCTION(addr::kSndBAllocSlot1, SndBAllocSlot1)
REX_GUEST_FUNCTION(addr::kSndBAllocatorFree, SndBAllocatorFree)
REX_GUEST_FUNCTION(addr::kSndBAllocByMode, SndBAllocByMode)
REX_GUEST_FUNCTION(addr::kSndBNew, SndBNew)
REX_GUEST_FUNCTION(addr::kSndBNewMode1, SndBNewMode1)
REX_GUEST_FUNCTION(addr::kSndBDelete, SndBDelete)
REX_GUEST_FUNCTION(addr::kSndBLockWorkSize, SndBLockWorkSize)
REX_GUEST_FUNCTION(addr::kSndBLockWorkSizeExtra, SndBLockWorkSizeExtra)

}  // namespace game::audio_b_base
