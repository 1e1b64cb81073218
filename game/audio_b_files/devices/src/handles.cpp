// The handle pool both devices take their handles from, and the handle operations they share.
#include "devices_internal.h"
#include "guest/imports.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// The work-size query and the pool creation both take this value. If they differed, the size check
// in init would measure another pool than the one it creates. Taking the larger of the two sizes
// lets a block hold a whole record.
uint32_t PoolBlockSize() { return file_handle::kRecordSize > file_handle::kMinPoolBlock ? file_handle::kRecordSize : file_handle::kMinPoolBlock; }

void SndBHandleSize(PPCContext& ctx, uint8_t*) { ctx.r3 = file_handle::kRecordSize; }

void SndBHandlePoolWorkSize(PPCContext& ctx, uint8_t* base) {
  // The count is taken as signed: 0xFFFFFFFF is -1 and answers 0 bytes, without asking the pool
  // for billions of blocks.
  const int32_t count = int32_t(rex::Low32(ctx.r3));
  ctx.r3 = count <= 0 ? 0 : rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolWorkSize, {PoolBlockSize(), uint32_t(count)});
}

void SndBHandlePoolFinish(PPCContext& ctx, uint8_t* base) {
  if (rex::Load32(base, addr::kHandlePoolStarted) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelError, addr::text::kMsgHandlePoolNotStarted, 0, 0, 0});
    return;
  }
  // The pool can be null although the started flag is set: init sets the flag first and may then
  // refuse the area or be given none.
  if (const uint32_t pool = rex::Load32(base, addr::kHandlePool); pool != 0) {
    rex::CallGuest(ctx, base, addr::kSndBFixedPoolDestroy, {pool});
  }
  // With the pool word cleared, alloc answers 0 and free does nothing; with the flag cleared, init
  // may run again.
  rex::Store32(base, addr::kHandlePool, 0);
  rex::Store32(base, addr::kHandlePoolStarted, 0);
}

void SndBHandlePoolInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = rex::Low32(ctx.r3), area = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  if (rex::Load32(base, addr::kHandlePoolStarted) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelError, addr::text::kMsgHandlePoolStarted, 0, 0, 0});
    return;
  }
  // Set before the size check because the refusal below goes through finish, which would otherwise
  // report a pool that was not started.
  rex::Store32(base, addr::kHandlePoolStarted, 1);
  const uint32_t needed = rex::CallGuestU32(ctx, base, addr::kSndBHandlePoolWorkSize, {count});
  // Both sides are signed, so a size of 0x80000000 or more counts as negative and is refused even
  // when 0 bytes are needed.
  if (int32_t(size) < int32_t(needed)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::text::kMsgHandlePoolSmall, Signed(audio_b_base::kCodeNoMemory)});
    rex::CallGuest(ctx, base, addr::kSndBHandlePoolFinish);
    return;
  }
  // Without an area the pool stays null but started, and every later alloc answers 0.
  if (area != 0 && int32_t(size) > 0) {
    rex::CallGuest(ctx, base, guest::kMemset, {area, 0, size});
    rex::Store32(base, addr::kHandlePool,
                 rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolCreate, {PoolBlockSize(), count, area, size}));
  }
}

// Answers 0 when there is no pool. The openers zero the word at r3 beforehand and compare it
// afterwards with the block size they need.
void SndBHandleAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t stride_out = rex::Low32(ctx.r3);
  const uint32_t pool = rex::Load32(base, addr::kHandlePool);
  ctx.r3 = pool == 0 ? 0 : rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolAlloc, {pool, stride_out});
}

void SndBHandleFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = rex::Low32(ctx.r3);
  if (const uint32_t pool = rex::Load32(base, addr::kHandlePool); pool != 0) {
    rex::CallGuest(ctx, base, addr::kSndBFixedPoolFree, {pool, handle});
  }
}

// Shared body of the three getters: copies one 64-bit field of the handle in r3 to the address in
// r4. Neither address is checked for null.
void Field64(PPCContext& ctx, uint8_t* base, uint32_t field) {
  rex::Store64(base, rex::Low32(ctx.r4), rex::Load64(base, rex::Low32(ctx.r3) + field));
  ctx.r3 = 0;
}
void SndBHandleGetSize(PPCContext& ctx, uint8_t* base) { Field64(ctx, base, file_handle::kSize); }
void SndBHandleGetReadCount(PPCContext& ctx, uint8_t* base) { Field64(ctx, base, file_handle::kReadCount); }
void SndBHandleGetWriteCount(PPCContext& ctx, uint8_t* base) { Field64(ctx, base, file_handle::kWriteCount); }

// Both devices finish every transfer inside the call.
void SndBHandleDone(PPCContext& ctx, uint8_t* base) {
  // The handle in r3 is not looked at.
  rex::Store32(base, rex::Low32(ctx.r4), 1);
  ctx.r3 = 0;
}

}  // namespace

// Binds each body to its guest address. The devices and the bodies here call one another through
// these addresses, not by C++ name.
REX_GUEST_FUNCTION(addr::kSndBHandleSize, SndBHandleSize)
REX_GUEST_FUNCTION(addr::kSndBHandlePoolWorkSize, SndBHandlePoolWorkSize)
REX_GUEST_FUNCTION(addr::kSndBHandlePoolInit, SndBHandlePoolInit)
REX_GUEST_FUNCTION(addr::kSndBHandlePoolFinish, SndBHandlePoolFinish)
REX_GUEST_FUNCTION(addr::kSndBHandleAlloc, SndBHandleAlloc)
REX_GUEST_FUNCTION(addr::kSndBHandleFree, SndBHandleFree)
REX_GUEST_FUNCTION(addr::kSndBHandleGetSize, SndBHandleGetSize)
REX_GUEST_FUNCTION(addr::kSndBHandleGetReadCount, SndBHandleGetReadCount)
REX_GUEST_FUNCTION(addr::kSndBHandleGetWriteCount, SndBHandleGetWriteCount)
REX_GUEST_FUNCTION(addr::kSndBHandleDone, SndBHandleDone)

}  // namespace game::audio_b_files
