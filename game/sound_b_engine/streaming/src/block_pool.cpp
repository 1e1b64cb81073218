// The shared block pool: equal-sized data blocks lent to the streams' block queues, shares of blocks
// in proportion to the queues' data rates (each queue's high-water mark), the low-water time, and a
// block taken back from the fullest queue when none is free. Also the pool's making and the library's
// settings the stream feeders use. One thread drives the pool and its queues; no locks.
#include <cstring>

#include "rex/function_table.h"
#include "streaming_internal.h"

namespace game::sound_b_engine {
namespace {

using namespace streaming;

float F(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }
float Buffered(PPCContext& ctx, uint8_t* base, uint32_t queue) {
  return CallF(ctx, base, addr::kSndBBlockQueueBufferedSeconds, {queue});
}
uint32_t CountRated(PPCContext& ctx, uint8_t* base, uint32_t pool) {
  uint32_t n = 0;
  for (uint32_t qu = L(base, pool + block_pool::kQueues); qu != 0; qu = L(base, qu + block_queue::kNext))
    n += rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueHasRate, {qu}) == 1 ? 1 : 0;
  return n;
}

// SndBBlockPoolAcquire (r3 pool, r4 requesting queue) -> a free block, one taken back from the queue
// holding the most seconds, or 0.
void SndBBlockPoolAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), requester = rex::Low32(ctx.r4);
  if (const uint32_t b = ListTakeFirst(base, pool + block_pool::kFree); b != 0) {
    ctx.r3 = b;
    return;
  }
  float best = 0.0f;
  uint32_t candidate = 0;
  for (uint32_t qu = L(base, pool + block_pool::kQueues); qu != 0; qu = L(base, qu + block_queue::kNext)) {
    if (Buffered(ctx, base, qu) > best && L(base, qu + block_queue::kPinned) == 0) {
      candidate = qu;
      best = Buffered(ctx, base, qu);
    }
  }
  ctx.r3 = candidate == 0 || candidate == requester
               ? 0
               : rex::CallGuest(ctx, base, addr::kSndBBlockQueueStealLast, {candidate});
}

// SndBBlockPoolRelease (r3 pool, r4 block): the block back into the free list. A block still linked
// into a list, or whose marker was overwritten, is reported and kept out of the free list: handing it
// out again would corrupt the list it still sits in or data that overran into it.
void SndBBlockPoolRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), block = rex::Low32(ctx.r4);
  bool refused = false;
  if (L(base, block + data_block::kNext) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBlockPoolLinked, uint64_t(int64_t(-1))});
    refused = true;
  }
  const uint8_t* marker = rex::HostPtr(base, L(base, block + data_block::kData) - data_block::kMarkerLead);
  if (std::memcmp(marker, rex::HostPtr(base, addr::kBlockMarker), 4) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBlockPoolMarker, uint64_t(int64_t(-1))});
    refused = true;
  }
  if (refused) {
    S(base, pool + block_pool::kRefused, L(base, pool + block_pool::kRefused) + 1);
    return;
  }
  S(base, block + data_block::kNext, L(base, pool + block_pool::kFree));
  S(base, pool + block_pool::kFree, block);
}

// SndBBlockPoolAddQueue (r3 pool, r4 queue): linked first, then a rebalance.
void SndBBlockPoolAddQueue(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), queue = rex::Low32(ctx.r4);
  S(base, queue + block_queue::kNext, L(base, pool + block_pool::kQueues));
  S(base, pool + block_pool::kQueues, queue);
  rex::CallGuest(ctx, base, addr::kSndBBlockPoolRebalance, {pool});
}

// SndBBlockPoolRemoveQueue (r3 pool, r4 queue).
void SndBBlockPoolRemoveQueue(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), queue = rex::Low32(ctx.r4);
  uint32_t at = pool + block_pool::kQueues;
  if (L(base, at) == 0) return;
  while (L(base, at) != 0 && L(base, at) != queue) at = L(base, at) + block_queue::kNext;
  const bool found = L(base, at) == queue;
  if (found) S(base, at, L(base, queue + block_queue::kNext));
  S(base, queue + block_queue::kNext, 0);
  if (!found) rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBlockPoolNotFound, uint64_t(int64_t(-1))});
  rex::CallGuest(ctx, base, addr::kSndBBlockPoolRebalance, {pool});
}

void SndBBlockPoolCountRated(PPCContext& ctx, uint8_t* base) { ctx.r3 = CountRated(ctx, base, rex::Low32(ctx.r3)); }

// SndBBlockPoolRebalance (r3 pool): the blocks shared out in proportion to the rated queues' rates,
// left-over blocks one by one to the queue whose share lasts the shortest; each share gives its
// queue's high-water mark.
void SndBBlockPoolRebalance(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3);
  const int32_t total = int32_t(L(base, pool + block_pool::kTotalBlocks));
  if (total <= 0) return;
  const uint32_t n = CountRated(ctx, base, pool);
  uint32_t queues[block_pool::kMaxRated];
  int32_t shares[block_pool::kMaxRated];
  float sum = 0.0f;
  uint32_t found = 0;
  for (uint32_t qu = L(base, pool + block_pool::kQueues); qu != 0 && found < n; qu = L(base, qu + block_queue::kNext)) {
    if (rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueHasRate, {qu}) != 1) continue;
    if (found == block_pool::kMaxRated) break;  // the rates' setter keeps a 129th rated queue from arising
    queues[found] = qu;
    shares[found] = 0;
    sum = sum + F(base, qu + block_queue::kRate);
    ++found;
  }
  if (found < n) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgBlockPoolFewerRated});
    return;
  }
  const int32_t block_size = int32_t(L(base, pool + block_pool::kBlockSize));
  const float byte_rate = F(base, addr::kPoolByteRateFactor), unbounded = F(base, addr::kUnboundedSeconds);
  auto rate_bytes = [&](uint32_t i) { return F(base, queues[i] + block_queue::kRate) * byte_rate; };
  if (n >= 1) {
    const float scale = F(base, addr::kPoolShareScale) / sum;
    int64_t given = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const float part = F(base, queues[i] + block_queue::kRate) * scale;
      shares[i] = TruncI32(part * float(total));
      given += shares[i];
    }
    int64_t remaining = int64_t(total) - given;
    // Negative shares (negative or NaN rates) would leave billions of passes: such a spread is no
    // division of this pool's blocks and keeps the marks as they were.
    if (remaining > total) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgBlockPoolFewerRated});
      return;
    }
    for (; remaining > 0; --remaining) {
      float least = unbounded;
      uint32_t winner = 0;
      for (uint32_t i = 0; i < n; ++i) {
        const float time = float(int32_t(uint32_t(shares[i]) * uint32_t(block_size))) / rate_bytes(i);
        if (time < least) {
          least = time;
          winner = i;
        }
      }
      ++shares[winner];
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (shares[i] <= 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, addr::kMsgBlockPoolNoShare});
      continue;
    }
    float mark = 0.0f;
    if (shares[i] >= 2) {
      const int32_t bytes = int32_t(uint32_t(shares[i] - 2) * uint32_t(block_size) + uint32_t(block_size / 2));
      mark = float(bytes) / rate_bytes(i);
    }
    rex::StoreF32(base, queues[i] + block_queue::kHighWater, mark);
  }
}

// SndBBlockPoolFindNeediest (r3 pool): the rated queue needing data that holds the fewest seconds.
void SndBBlockPoolFindNeediest(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3);
  float best = F(base, addr::kUnboundedSeconds);
  uint32_t result = 0;
  for (uint32_t qu = L(base, pool + block_pool::kQueues); qu != 0; qu = L(base, qu + block_queue::kNext)) {
    if (rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueHasRate, {qu}) != 1) continue;
    const float s = Buffered(ctx, base, qu);
    if (rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueNeedsData, {qu}) == 1 && s < best) {
      result = qu;
      best = s;
    }
  }
  S(base, pool + block_pool::kNeediest, result);
}

// SndBBlockPoolLowWater (r3 pool, r4 streams factor) -> f1 seconds.
void SndBBlockPoolLowWater(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3);
  const int32_t k = int32_t(rex::Low32(ctx.r4));
  const float t = float(CountRated(ctx, base, pool)) * F(base, pool + block_pool::kSecondsPerStream) * float(k);
  const float least = F(base, pool + block_pool::kMinLowWater);
  ctx.f1 = t > least ? t : least;
}

// SndBBlockPoolCreate (r3 allocator, r4 blocks, r5 block size, f1 seconds per stream, f2 minimum low
// water) -> pool or 0. The block size is a multiple of 32 (a read rounds each block's bytes up to 32);
// each data area is 32-byte aligned behind 32 bytes that hold the marker.
void SndBBlockPoolCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), count = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  const float per_stream = float(ctx.f1), least = float(ctx.f2);
  const uint64_t area_bytes = uint64_t(count) * (block_pool::kAreaLead + uint64_t(size)) + block_pool::kAreaAlignment;
  if (count == 0 || size == 0 || size % 32 != 0 || int32_t(count) < 0 || int32_t(size) < 0 ||
      uint64_t(count) * data_block::kSize > 0x7FFFFFFF || area_bytes > 0x7FFFFFFF) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBlockPoolNoMemory, uint64_t(int64_t(-2))});
    ctx.r3 = 0;
    return;
  }
  const uint32_t pool = rex::CallGuestU32(ctx, base, ba::kSndBNew, {block_pool::kSize, allocator, 2, addr::kSndBBlockPoolTag, 4});
  const uint32_t blocks = pool == 0 ? 0
      : rex::CallGuestU32(ctx, base, ba::kSndBAllocByMode, {allocator, count * data_block::kSize, addr::kSndBBlockPoolTag, 8, 2});
  const uint32_t area = blocks == 0 ? 0
      : rex::CallGuestU32(ctx, base, ba::kSndBAllocByMode, {allocator, area_bytes, addr::kSndBBlockPoolTag, 32, 2});
  if (area == 0) {
    if (blocks != 0) rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, blocks});
    if (pool != 0) rex::CallGuest(ctx, base, ba::kSndBDelete, {pool, block_pool::kSize});
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBlockPoolNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  S(base, pool + block_pool::kAllocator, allocator);
  S(base, pool + block_pool::kTotalBlocks, count);
  S(base, pool + block_pool::kBlockSize, size);
  rex::StoreF32(base, pool + block_pool::kSecondsPerStream, per_stream);
  rex::StoreF32(base, pool + block_pool::kMinLowWater, least);
  S(base, pool + block_pool::kBlocks, blocks);
  S(base, pool + block_pool::kArea, area);
  const uint32_t first = (area + block_pool::kAreaAlignment - 1) & ~(block_pool::kAreaAlignment - 1);
  uint32_t free_list = 0;
  for (uint32_t i = count; i-- > 0;) {
    const uint32_t b = blocks + i * data_block::kSize;
    const uint32_t data = first + i * (block_pool::kAreaLead + size) + block_pool::kAreaLead;
    rex::FillGuest(base, b, 0, data_block::kSize);
    S(base, b + data_block::kNext, free_list);
    S64(base, b + data_block::kFileOffset, -1);
    S(base, b + data_block::kCapacity, size);
    S(base, b + data_block::kData, data);
    std::memcpy(rex::HostPtr(base, data - data_block::kMarkerLead), rex::HostPtr(base, addr::kBlockMarker), 4);
    free_list = b;
  }
  S(base, pool + block_pool::kFree, free_list);
  ctx.r3 = pool;
}

// SndBBlockPoolDestroy (r3 pool): its memory back. A pool that queues still use stays (a notice):
// their blocks would point into freed memory. The library's reference is cleared when it names it.
void SndBBlockPoolDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3);
  if (pool == 0) return;
  if (L(base, pool + block_pool::kQueues) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgBlockPoolBusy});
    return;
  }
  if (L(base, addr::kSndBBlockPoolRef) == pool) S(base, addr::kSndBBlockPoolRef, 0);
  const uint32_t allocator = L(base, pool + block_pool::kAllocator);
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, L(base, pool + block_pool::kArea)});
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, L(base, pool + block_pool::kBlocks)});
  rex::CallGuest(ctx, base, ba::kSndBDelete, {pool, block_pool::kSize});
}

// SndBStreamFeederSetPool (r3 pool or 0): the pool the stream feeders borrow from.
void SndBStreamFeederSetPool(PPCContext& ctx, uint8_t* base) { S(base, addr::kSndBBlockPoolRef, rex::Low32(ctx.r3)); }

// SndBStreamFeederSetReaderFactory (r3 factory or 0, r4 user word).
void SndBStreamFeederSetReaderFactory(PPCContext& ctx, uint8_t* base) {
  S(base, addr::kSndBReaderFactory, rex::Low32(ctx.r3));
  S(base, addr::kSndBReaderFactoryUser, rex::Low32(ctx.r4));
}

// SndBStreamFeederSchedule (): names the neediest queue of the library's pool, when there is one.
void SndBStreamFeederSchedule(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t pool = L(base, addr::kSndBBlockPoolRef); pool != 0) {
    rex::CallGuest(ctx, base, addr::kSndBBlockPoolFindNeediest, {pool});
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBBlockPoolAcquire, SndBBlockPoolAcquire)
REX_GUEST_FUNCTION(addr::kSndBBlockPoolRelease, SndBBlockPoolRelease)
REX_GUEST_FUNCTION(addr::kSndBBlockPoolAddQueue, SndBBlockPoolAddQueue)
REX_GUEST_FUNCTION(addr::kSndBBlockPoolRemoveQueue, SndBBlockPoolRemoveQueue)
REX_GUEST_FUNCTION(addr::kSndBBlockPoolCountRated, SndBBlockPoolCountRated)
REX_GUEST_FUNCTION(addr::kSndBBlockPoolRebalance, SndBBlockPoolRebalance)
REX_GUEST_FUNCTION(addr::kSndBBlockPoolFindNeediest, SndBBlockPoolFindNeediest)
REX_GUEST_FUNCTION(addr::kSndBBlockPoolLowWater, SndBBlockPoolLowWater)
REX_GUEST_FUNCTION(addr::kSndBBlockPoolCreate, SndBBlockPoolCreate)
REX_GUEST_FUNCTION(addr::kSndBBlockPoolDestroy, SndBBlockPoolDestroy)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederSetPool, SndBStreamFeederSetPool)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederSetReaderFactory, SndBStreamFeederSetReaderFactory)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederSchedule, SndBStreamFeederSchedule)

}  // namespace game::sound_b_engine
