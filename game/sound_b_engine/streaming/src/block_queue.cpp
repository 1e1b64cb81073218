// Stream block queues: one stream's blocks borrowed from the shared pool, from the start of their load
// through the ready list to the consumer and back, with the request window, the data rate and the
// need for more data. One thread drives a pool and all of its queues; nothing here takes a lock.
#include <algorithm>

#include "game/audio_b_base/layouts.h"
#include "rex/function_table.h"
#include "streaming_internal.h"

namespace game::sound_b_engine {
namespace {

using namespace streaming;

uint32_t Pool(const uint8_t* base, uint32_t queue) { return L(base, queue + block_queue::kPool); }
float Rate(const uint8_t* base, uint32_t queue) { return rex::LoadF32(base, queue + block_queue::kRate); }
void GiveBack(PPCContext& ctx, uint8_t* base, uint32_t queue, uint32_t block) {
  S64(base, block + data_block::kFileOffset, -1);
  rex::CallGuest(ctx, base, addr::kSndBBlockPoolRelease, {Pool(base, queue), block});
}

// Seconds of data that `bytes` last at the queue's rate (0.0 without data, unbounded without a rate).
float Seconds(const uint8_t* base, uint32_t queue, int64_t bytes) {
  if (bytes == 0) return 0.0f;
  const float rate = Rate(base, queue);
  if (rate == 0.0f) return rex::LoadF32(base, addr::kUnboundedSeconds);
  return float(bytes * 8) / rate;
}
int64_t HeldBytes(const uint8_t* base, uint32_t queue) {
  return ListBytes(base, L(base, queue + block_queue::kReady)) + ListBytes(base, L(base, queue + block_queue::kPrevious)) +
         ListBytes(base, L(base, queue + block_queue::kDelivered));
}

void LoadsDone(uint8_t* base, uint32_t queue) {
  if (const uint32_t loading = L(base, queue + block_queue::kLoading); loading != 0) ListAppend(base, queue + block_queue::kReady, loading);
  S(base, queue + block_queue::kLoading, 0);
  S(base, queue + block_queue::kLoadPending, 0);
}

uint32_t TakeNext(uint8_t* base, uint32_t queue) {
  if (const uint32_t b = ListTakeFirst(base, queue + block_queue::kPrevious); b != 0) return b;
  const uint32_t b = ListTakeFirst(base, queue + block_queue::kReady);
  if (b != 0) {
    S64(base, queue + block_queue::kPosition, L64(base, queue + block_queue::kPosition) + int32_t(L(base, b + data_block::kDataSize)));
  }
  return b;
}

bool EndLoaded(const uint8_t* base, uint32_t queue) {
  const int64_t loaded = L64(base, queue + block_queue::kPosition) - L64(base, queue + block_queue::kRequestStart) +
                         ListBytes(base, L(base, queue + block_queue::kReady));
  return loaded >= L64(base, queue + block_queue::kRequestLength);
}

// SndBBlockQueueCreate (r3 pool) -> queue or 0. No pool (what the pool's creator answers for a size it
// refuses) is an argument report and 0.
void SndBBlockQueueCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3);
  if (pool == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode,
                   {0, addr::kMsgBlockQueueNoPool, uint64_t(int64_t(::game::audio_b_base::kCodeArgument))});
    ctx.r3 = 0;
    return;
  }
  const uint32_t allocator = L(base, pool + block_pool::kAllocator);
  const uint32_t queue = rex::CallGuestU32(ctx, base, ba::kSndBNew, {block_queue::kSize, allocator, 2, addr::kSndBBlockQueueTag, 4});
  if (queue == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBlockQueueNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  S(base, queue + block_queue::kNext, 0);
  S(base, queue + block_queue::kAllocator, allocator);
  S(base, queue + block_queue::kPool, pool);
  rex::CallGuest(ctx, base, addr::kSndBBlockPoolAddQueue, {pool, queue});
  for (uint32_t f : {block_queue::kReady, block_queue::kPrevious, block_queue::kLoading, block_queue::kDelivered, block_queue::kRequestId, block_queue::kLoadPending, block_queue::kPinned,
                     block_queue::kNeedsData}) {
    S(base, queue + f, 0);
  }
  rex::StoreF32(base, queue + block_queue::kRate, 0.0f);
  for (uint32_t f : {block_queue::kRequestStart, block_queue::kRequestLength, block_queue::kPosition}) S64(base, queue + f, 0);
  rex::StoreF32(base, queue + block_queue::kHighWater, 0.0f);
  ctx.r3 = queue;
}

void ReleaseAll(PPCContext& ctx, uint8_t* base, uint32_t queue) {
  LoadsDone(base, queue);
  while (const uint32_t b = TakeNext(base, queue)) GiveBack(ctx, base, queue, b);
  while (const uint32_t b = ListTakeFirst(base, queue + block_queue::kDelivered)) GiveBack(ctx, base, queue, b);
}

// SndBBlockQueueReleaseAll (r3 queue): every block back to the pool.
void SndBBlockQueueReleaseAll(PPCContext& ctx, uint8_t* base) { ReleaseAll(ctx, base, rex::Low32(ctx.r3)); }

// SndBBlockQueueDestroy (r3 queue): blocks back, off the pool's list, the record freed.
void SndBBlockQueueDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  ReleaseAll(ctx, base, queue);
  rex::CallGuest(ctx, base, addr::kSndBBlockPoolRemoveQueue, {Pool(base, queue), queue});
  rex::CallGuest(ctx, base, ba::kSndBDelete, {queue, block_queue::kSize});
}

// SndBBlockQueueBeginRequest (r3 queue, r4 identifier, r5 start, r6 length) -> 1, or 0 while the
// previous request's blocks still wait.
void SndBBlockQueueBeginRequest(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  if (L(base, queue + block_queue::kPrevious) != 0) {
    ctx.r3 = 0;
    return;
  }
  S(base, queue + block_queue::kPrevious, L(base, queue + block_queue::kReady));
  S(base, queue + block_queue::kReady, 0);
  S(base, queue + block_queue::kRequestId, rex::Low32(ctx.r4));
  S64(base, queue + block_queue::kRequestStart, int64_t(ctx.r5));
  S64(base, queue + block_queue::kRequestLength, int64_t(ctx.r6));
  S64(base, queue + block_queue::kPosition, int64_t(ctx.r5));
  ctx.r3 = 1;
}

void SndBBlockQueueSetOwner(PPCContext& ctx, uint8_t* base) { S(base, rex::Low32(ctx.r3) + block_queue::kOwner, rex::Low32(ctx.r4)); }

// SndBBlockQueueSetRate (r3 queue, f1 rate): stores the rate and rebalances the pool. A queue that
// would become the 129th rated one is refused with a notice and keeps its rate.
void SndBBlockQueueSetRate(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  const float rate = float(ctx.f1);
  const uint32_t pool = Pool(base, queue);
  if (rate != 0.0f && Rate(base, queue) == 0.0f &&
      rex::CallGuestU32(ctx, base, addr::kSndBBlockPoolCountRated, {pool}) >= block_pool::kMaxRated) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgBlockPoolTooManyRated});
    return;
  }
  rex::StoreF32(base, queue + block_queue::kRate, rate);
  rex::CallGuest(ctx, base, addr::kSndBBlockPoolRebalance, {pool});
}

void SndBBlockQueueHasRate(PPCContext& ctx, uint8_t* base) { ctx.r3 = Rate(base, rex::Low32(ctx.r3)) == 0.0f ? 0 : 1; }
void SndBBlockQueueNeedsData(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3) + block_queue::kNeedsData); }

// SndBBlockQueueBufferedSeconds (r3 queue) -> f1: ready, previous and delivered data; also kept.
void SndBBlockQueueBufferedSeconds(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  const float s = Seconds(base, queue, HeldBytes(base, queue));
  rex::StoreF32(base, queue + block_queue::kLastBuffered, s);
  ctx.f1 = s;
}

// SndBBlockQueueTotalSeconds (r3 queue) -> f1: as above with the loading blocks too; nothing kept.
void SndBBlockQueueTotalSeconds(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  ctx.f1 = Seconds(base, queue, HeldBytes(base, queue) + ListBytes(base, L(base, queue + block_queue::kLoading)));
}

// SndBBlockQueueUpdateNeed (r3 queue): on below the pool's low water, off above the high-water mark or
// once the request's end is loaded. A queue whose request is loaded to its end does not switch on
// again: it has nothing left to read, and as the pool's neediest queue it would keep every other
// stream from reading while its consumer drains it.
void SndBBlockQueueUpdateNeed(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  const float low = CallF(ctx, base, addr::kSndBBlockPoolLowWater, {Pool(base, queue), 1});
  const float held = CallF(ctx, base, addr::kSndBBlockQueueBufferedSeconds, {queue});
  if (L(base, queue + block_queue::kNeedsData) == 1) {
    if (held > rex::LoadF32(base, queue + block_queue::kHighWater) || EndLoaded(base, queue)) S(base, queue + block_queue::kNeedsData, 0);
  } else if (held < low && !EndLoaded(base, queue)) {
    S(base, queue + block_queue::kNeedsData, 1);
  }
}

void SndBBlockQueueEndLoaded(PPCContext& ctx, uint8_t* base) { ctx.r3 = EndLoaded(base, rex::Low32(ctx.r3)) ? 1 : 0; }

// SndBBlockQueueAllConsumed (r3 queue) -> 1 when the consumer has taken and given back the whole request.
void SndBBlockQueueAllConsumed(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  const int64_t done = L64(base, queue + block_queue::kPosition) - L64(base, queue + block_queue::kRequestStart) -
                       ListBytes(base, L(base, queue + block_queue::kDelivered));
  ctx.r3 = done >= L64(base, queue + block_queue::kRequestLength) ? 1 : 0;
}

// SndBBlockQueueStartLoad (r3 queue) -> a block to load the request's next bytes into, or 0. The bytes
// left are counted in 64 bits, so windows past 2 GiB and offsets beyond the window end give no block.
void SndBBlockQueueStartLoad(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  const uint32_t block = rex::CallGuestU32(ctx, base, addr::kSndBBlockPoolAcquire, {Pool(base, queue), queue});
  if (block == 0) {
    ctx.r3 = 0;
    return;
  }
  const int64_t offset = L64(base, queue + block_queue::kPosition) + ListBytes(base, L(base, queue + block_queue::kReady)) +
                         ListBytes(base, L(base, queue + block_queue::kLoading));
  S64(base, block + data_block::kFileOffset, offset);
  const int64_t remaining = L64(base, queue + block_queue::kRequestStart) + L64(base, queue + block_queue::kRequestLength) - offset;
  if (remaining <= 0) {
    GiveBack(ctx, base, queue, block);
    ctx.r3 = 0;
    return;
  }
  const int32_t capacity = int32_t(L(base, block + data_block::kCapacity));
  S(base, block + data_block::kDataSize, uint32_t(int32_t(std::min<int64_t>(capacity, remaining))));
  S(base, queue + block_queue::kLoadPending, 1);
  ctx.r3 = block;
}

void Append(PPCContext& ctx, uint8_t* base, uint32_t queue, uint32_t list, uint32_t block) {
  if (block == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgBlockQueueNullBlock});
    return;
  }
  ListAppend(base, queue + list, block);
}
void SndBBlockQueueAddLoading(PPCContext& ctx, uint8_t* base) { Append(ctx, base, rex::Low32(ctx.r3), block_queue::kLoading, rex::Low32(ctx.r4)); }
void SndBBlockQueueAddDelivered(PPCContext& ctx, uint8_t* base) { Append(ctx, base, rex::Low32(ctx.r3), block_queue::kDelivered, rex::Low32(ctx.r4)); }
void SndBBlockQueueLoadsDone(PPCContext& ctx, uint8_t* base) { LoadsDone(base, rex::Low32(ctx.r3)); }
void SndBBlockQueueTakeNext(PPCContext& ctx, uint8_t* base) { ctx.r3 = TakeNext(base, rex::Low32(ctx.r3)); }
void SndBBlockQueueTakeDelivered(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ListTakeFirst(base, rex::Low32(ctx.r3) + block_queue::kDelivered);
}
void SndBBlockQueueReturnBlock(PPCContext& ctx, uint8_t* base) { GiveBack(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)); }

// SndBBlockQueueStealLast (r3 queue) -> the last ready block, cut off, or 0 with fewer than two ready
// blocks or while pinned. The position stays: the stolen bytes are loaded again later.
void SndBBlockQueueStealLast(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  const uint32_t first = L(base, queue + block_queue::kReady);
  if (first == 0 || L(base, first + data_block::kNext) == 0 || L(base, queue + block_queue::kPinned) == 1) {
    ctx.r3 = 0;
    return;
  }
  uint32_t before = first;
  while (L(base, L(base, before + data_block::kNext) + data_block::kNext) != 0) before = L(base, before + data_block::kNext);
  const uint32_t last = L(base, before + data_block::kNext);
  S(base, before + data_block::kNext, 0);
  ctx.r3 = last;
}

void SndBBlockQueueReadyBytes(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint64_t(ListBytes(base, L(base, rex::Low32(ctx.r3) + block_queue::kReady))); }
void SndBBlockQueuePreviousBytes(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(ListBytes(base, L(base, rex::Low32(ctx.r3) + block_queue::kPrevious)));
}
void SndBBlockQueueDeliveredBytes(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(ListBytes(base, L(base, rex::Low32(ctx.r3) + block_queue::kDelivered)));
}
void SndBBlockQueueDeliveredCount(PPCContext& ctx, uint8_t* base) { ctx.r3 = ListCount(base, L(base, rex::Low32(ctx.r3) + block_queue::kDelivered)); }
void SndBNextOf(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3)); }
void SndBSetNext(PPCContext& ctx, uint8_t* base) { S(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)); }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBBlockQueueCreate, SndBBlockQueueCreate)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueDestroy, SndBBlockQueueDestroy)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueReleaseAll, SndBBlockQueueReleaseAll)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueBeginRequest, SndBBlockQueueBeginRequest)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueSetOwner, SndBBlockQueueSetOwner)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueSetRate, SndBBlockQueueSetRate)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueHasRate, SndBBlockQueueHasRate)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueNeedsData, SndBBlockQueueNeedsData)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueBufferedSeconds, SndBBlockQueueBufferedSeconds)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueTotalSeconds, SndBBlockQueueTotalSeconds)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueUpdateNeed, SndBBlockQueueUpdateNeed)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueEndLoaded, SndBBlockQueueEndLoaded)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueAllConsumed, SndBBlockQueueAllConsumed)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueStartLoad, SndBBlockQueueStartLoad)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueAddLoading, SndBBlockQueueAddLoading)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueLoadsDone, SndBBlockQueueLoadsDone)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueTakeNext, SndBBlockQueueTakeNext)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueAddDelivered, SndBBlockQueueAddDelivered)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueTakeDelivered, SndBBlockQueueTakeDelivered)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueReturnBlock, SndBBlockQueueReturnBlock)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueStealLast, SndBBlockQueueStealLast)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueReadyBytes, SndBBlockQueueReadyBytes)
REX_GUEST_FUNCTION(addr::kSndBBlockQueuePreviousBytes, SndBBlockQueuePreviousBytes)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueDeliveredBytes, SndBBlockQueueDeliveredBytes)
REX_GUEST_FUNCTION(addr::kSndBBlockQueueDeliveredCount, SndBBlockQueueDeliveredCount)
REX_GUEST_FUNCTION(addr::kSndBNextOf, SndBNextOf)
REX_GUEST_FUNCTION(addr::kSndBSetNext, SndBSetNext)

}  // namespace game::sound_b_engine
