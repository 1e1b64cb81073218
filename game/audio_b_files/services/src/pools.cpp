// The file layer's memory tools: memory hooks (an installed allocate and release function with a
// count of allocations out) and fixed-block pools built in a caller's work area.
#include "guest/imports.h"
#include "services_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// Hands out memory in two independent ways. The hooks record starts zeroed, with no functions and
// nothing out; an allocate and a release function are then installed, and a count of successful
// allocations guards against swapping them midway. A pool is sized, created in the caller's area,
// used and destroyed: its header with the lock comes first, then the blocks, then one flag byte
// per block, 1 while the block is out. Allocation and release change flags and counters under the
// pool's lock.
void SndBMemHooksInit(PPCContext& ctx, uint8_t* base) {
  rex::FillGuest(base, rex::Low32(ctx.r3), 0, mem_hooks::kSize);
}

// The functions may only change while no allocation is out.
void SetHook(PPCContext& ctx, uint8_t* base, uint32_t function_offset) {
  const uint32_t hooks = rex::Low32(ctx.r3), function = rex::Low32(ctx.r4), user = rex::Low32(ctx.r5);
  // A block must go back through the release function that matches its allocation, so a change is
  // refused and the old pair stays. The release function therefore has to be installed before the
  // first allocation.
  if (rex::Load32(base, hooks + mem_hooks::kOutstanding) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgHooksBusy});
    return;
  }
  rex::Store32(base, hooks + function_offset, function);
  // The user value sits directly after its function; the allocate and free calls read it there and
  // pass it as the first argument.
  rex::Store32(base, hooks + function_offset + 4, user);
}
void SndBMemHooksSetAlloc(PPCContext& ctx, uint8_t* base) { SetHook(ctx, base, mem_hooks::kAlloc); }
void SndBMemHooksSetFree(PPCContext& ctx, uint8_t* base) { SetHook(ctx, base, mem_hooks::kFree); }

// Only allocations that succeeded count as out: a failed one has nothing to release, and counting
// it would lock the hooks for good.
void SndBMemHooksAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t hooks = rex::Low32(ctx.r3);
  const int32_t size = S(ctx.r4);
  // The size is taken as signed, so 0x80000000 and above is refused. Zero is passed on to the
  // installed function.
  if (size < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgHooksNegativeSize});
    ctx.r3 = 0;
    return;
  }
  const uint32_t function = rex::Load32(base, hooks + mem_hooks::kAlloc);
  if (function == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgHooksNoAlloc});
    ctx.r3 = 0;
    return;
  }
  const uint32_t user = rex::Load32(base, hooks + mem_hooks::kAllocUser);
  const uint32_t block = rex::CallGuestU32(ctx, base, function, {user, uint32_t(size)});
  if (block != 0) {
    rex::Store32(base, hooks + mem_hooks::kOutstanding, rex::Load32(base, hooks + mem_hooks::kOutstanding) + 1);
  }
  ctx.r3 = block;
}

void SndBMemHooksFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t hooks = rex::Low32(ctx.r3), block = rex::Low32(ctx.r4);
  const uint32_t function = rex::Load32(base, hooks + mem_hooks::kFree);
  // Without a release function the block stays out and the count is unchanged.
  if (function == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgHooksNoFree});
    return;
  }
  rex::CallGuest(ctx, base, function, {rex::Load32(base, hooks + mem_hooks::kFreeUser), block});
  rex::Store32(base, hooks + mem_hooks::kOutstanding, rex::Load32(base, hooks + mem_hooks::kOutstanding) - 1);
}

// 8 x (ceil(s/8) x n + ceil(n/8) + 14), in 64 bits so that large sizes cannot wrap to a small area.
uint64_t PoolWorkSize(uint32_t block_size, uint32_t count) {
  // For 10 blocks of 20 bytes: 3 x 10 + 2 + 14 = 46 units, or 368 bytes. That is 240 for blocks,
  // 16 for flags and 112 for the header and the alignment of the area.
  return 8 * ((uint64_t(block_size) + 7) / 8 * count + (uint64_t(count) + 7) / 8 + 14);
}

void SndBFixedPoolWorkSize(PPCContext& ctx, uint8_t* base) {
  const uint64_t size = PoolWorkSize(rex::Low32(ctx.r3), rex::Low32(ctx.r4));
  if (size > fixed_pool::kMaxWorkSize) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgPoolBadSize});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = size;
}

// The area must be at least as large as SndBFixedPoolWorkSize gives for the same two sizes. The
// result is the pool's address, or 0 on failure.
void SndBFixedPoolCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t block_size = rex::Low32(ctx.r3), count = rex::Low32(ctx.r4), area = rex::Low32(ctx.r5), area_size = rex::Low32(ctx.r6);
  if (PoolWorkSize(block_size, count) > fixed_pool::kMaxWorkSize) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgPoolBadSize});
    ctx.r3 = 0;
    return;
  }
  // This clearing is what makes all blocks free and sets the in-use and peak counts to 0; nothing
  // below writes them.
  rex::CallGuest(ctx, base, guest::kMemset, {area, 0, area_size});
  // An area at 0x1003 gives a pool at 0x1008, so the caller must keep its own area address apart
  // from the pool's.
  const uint32_t pool = (area + 7) & ~7u;
  // The lock is built inside the pool's header and lives only as long as the area does.
  const uint32_t lock =
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBLockCreate, {pool + fixed_pool::kLockArea, fixed_pool::kLockAreaSize});
  rex::Store32(base, pool + fixed_pool::kLock, lock);
  if (lock == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgPoolLockFailed});
    ctx.r3 = 0;
    return;
  }
  const uint32_t stride = (block_size + 7) & ~7u;
  const uint32_t first = pool + fixed_pool::kHeaderSize;
  rex::Store32(base, pool + fixed_pool::kCount, count);
  rex::Store32(base, pool + fixed_pool::kStride, stride);
  rex::Store32(base, pool + fixed_pool::kFirstBlock, first);
  // The flags follow the last block: with 10 blocks of 20 bytes the stride is 24, and they start
  // 240 bytes after the first block.
  rex::Store32(base, pool + fixed_pool::kFlags, first + stride * count);
  ctx.r3 = pool;
}

// Holds the layout words that Create writes and no later call changes. The in-use and peak counts
// are left out because they move with each allocation and release.
struct PoolView {
  uint32_t stride, count, first, flags;
};
PoolView View(const uint8_t* base, uint32_t pool) {
  return {rex::Load32(base, pool + fixed_pool::kStride), rex::Load32(base, pool + fixed_pool::kCount),
          rex::Load32(base, pool + fixed_pool::kFirstBlock), rex::Load32(base, pool + fixed_pool::kFlags)};
}

// Takes the free block with the lowest index, searching from the start each time, and returns 0
// when none is free.
void SndBFixedPoolAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), stride_out = rex::Low32(ctx.r4);
  const uint32_t lock = rex::Load32(base, pool + fixed_pool::kLock);
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBLockEnter, {lock});
  const PoolView v = View(base, pool);
  uint32_t block = 0;
  for (uint32_t i = 0; i < v.count; ++i) {
    if (rex::Load8(base, v.flags + i) != 0) continue;
    rex::Store8(base, v.flags + i, 1);
    block = v.first + i * v.stride;
    // Cleared over the whole stride, so a reused block does not show its former contents.
    rex::FillGuest(base, block, 0, v.stride);
    const uint32_t in_use = rex::Load32(base, pool + fixed_pool::kInUse) + 1;
    rex::Store32(base, pool + fixed_pool::kInUse, in_use);
    if (rex::Load32(base, pool + fixed_pool::kPeak) < in_use) rex::Store32(base, pool + fixed_pool::kPeak, in_use);
    // Written only on success; a caller that gets 0 finds its variable unchanged.
    if (stride_out != 0) rex::Store32(base, stride_out, v.stride);
    break;
  }
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBLockLeave, {lock});
  // Set after the lock is left, because guest calls use r3 themselves.
  ctx.r3 = block;
}

void SndBFixedPoolFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), block = rex::Low32(ctx.r4);
  const uint32_t lock = rex::Load32(base, pool + fixed_pool::kLock);
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBLockEnter, {lock});
  const PoolView v = View(base, pool);
  const uint32_t distance = block - v.first;
  // Accepts only the exact start of a block. With stride 24 and 10 blocks, distance 48 is block 2,
  // while 50 and 240 are refused. The zero test protects the division for a pool of empty blocks.
  const bool block_start = block >= v.first && v.stride != 0 && distance % v.stride == 0 && distance / v.stride < v.count;
  // A block that is already free fails this test, so a second release is reported and does not
  // lower the count again.
  if (block_start && rex::Load8(base, v.flags + distance / v.stride) == 1) {
    rex::Store8(base, v.flags + distance / v.stride, 0);
    rex::Store32(base, pool + fixed_pool::kInUse, rex::Load32(base, pool + fixed_pool::kInUse) - 1);
  } else {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgPoolBadFree});
  }
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBLockLeave, {lock});
}

void SndBFixedPoolGet(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), index = rex::Low32(ctx.r4);
  const PoolView v = View(base, pool);
  if (index >= v.count) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::text::kMsgPoolBadIndex, uint64_t(int64_t(-2))});
    ctx.r3 = 0;
    return;
  }
  // A free block gives 0 just as a bad index does, but only the bad index is reported.
  ctx.r3 = rex::Load8(base, v.flags + index) == 1 ? v.first + index * v.stride : 0;
}

// Blocks still out are only reported: their owners may hold them past the pool's end, and the
// work area stays the caller's.
void SndBFixedPoolDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3);
  const PoolView v = View(base, pool);
  // Stops at the first block still out, so there is one message however many remain.
  for (uint32_t i = 0; i < v.count; ++i) {
    if (rex::Load8(base, v.flags + i) != 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgPoolInUseAtDestroy});
      break;
    }
  }
  const uint32_t lock = rex::Load32(base, pool + fixed_pool::kLock);
  if (lock != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBLockDestroy, {lock});
    // Zeroed so that a repeated destroy does not destroy the lock twice.
    rex::Store32(base, pool + fixed_pool::kLock, 0);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBMemHooksInit, SndBMemHooksInit)
REX_GUEST_FUNCTION(addr::kSndBMemHooksSetAlloc, SndBMemHooksSetAlloc)
REX_GUEST_FUNCTION(addr::kSndBMemHooksSetFree, SndBMemHooksSetFree)
REX_GUEST_FUNCTION(addr::kSndBMemHooksAlloc, SndBMemHooksAlloc)
REX_GUEST_FUNCTION(addr::kSndBMemHooksFree, SndBMemHooksFree)
REX_GUEST_FUNCTION(addr::kSndBFixedPoolWorkSize, SndBFixedPoolWorkSize)
REX_GUEST_FUNCTION(addr::kSndBFixedPoolCreate, SndBFixedPoolCreate)
REX_GUEST_FUNCTION(addr::kSndBFixedPoolDestroy, SndBFixedPoolDestroy)
REX_GUEST_FUNCTION(addr::kSndBFixedPoolGet, SndBFixedPoolGet)
REX_GUEST_FUNCTION(addr::kSndBFixedPoolAlloc, SndBFixedPoolAlloc)
REX_GUEST_FUNCTION(addr::kSndBFixedPoolFree, SndBFixedPoolFree)

}  // namespace game::audio_b_files
