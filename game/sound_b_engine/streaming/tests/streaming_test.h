/*
 * Puts a thin layer over guest calls to the pool and queue routines and reads their structures
 * straight from guest memory. A test makes a pool, creates queues from the pool's address, and
 * walks the linked lists to see their state. Addresses are 32-bit guest addresses, with 0 ending a
 * list, and pools and queues last until the test calls the destroy helpers.
 */
#pragma once
// What the streaming tests share: a block pool made through its creation routine, queues on it, and
// readers of the queues' lists.

#include <cfloat>
#include <vector>

#include "game/sound_b_engine/streaming_layouts.h"
#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {

class StreamingTest : public SoundBEngineTest {
 protected:
  uint64_t CallR(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return Result();
  }
  float CallF(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return float(ctx.f1);
  }
  uint32_t Word(uint32_t at) { return rex::Load32(base(), at); }
  float Single(uint32_t at) { return rex::LoadF32(base(), at); }
  int64_t Long(uint32_t at) { return int64_t(rex::Load64(base(), at)); }

  uint32_t NewPool(uint32_t blocks, uint32_t size, float per_stream = 2.0f, float least = 5.0f) {
    // The two floats travel in f1 and f2, apart from the integer arguments, so they must be set
    // before the call.
    ctx.f1 = per_stream;
    ctx.f2 = least;
    const uint32_t pool = uint32_t(CallR(addr::kSndBBlockPoolCreate, {allocator(), blocks, size}));
    EXPECT_NE(pool, 0u);
    return pool;
  }
  uint32_t NewQueue(uint32_t pool, float rate = 0.0f) {
    const uint32_t q = uint32_t(CallR(addr::kSndBBlockQueueCreate, {pool}));
    EXPECT_NE(q, 0u);
    // Zero makes no call, so the queue keeps the rate its creation gave it.
    if (rate != 0.0f) SetRate(q, rate);
    return q;
  }
  void SetRate(uint32_t queue, float rate) {
    ctx.f1 = rate;
    Call(addr::kSndBBlockQueueSetRate, {queue});
  }
  std::vector<uint32_t> List(uint32_t first) {
    std::vector<uint32_t> v;
    // The size cap ends the walk if the links form a loop, giving a long wrong list instead of a
    // hang.
    for (uint32_t b = first; b != 0 && v.size() < 100000; b = Word(b + data_block::kNext)) v.push_back(b);
    return v;
  }
  std::vector<uint32_t> Free(uint32_t pool) { return List(Word(pool + block_pool::kFree)); }
  std::vector<uint32_t> Queues(uint32_t pool) {
    std::vector<uint32_t> v;
    for (uint32_t q = Word(pool + block_pool::kQueues); q != 0 && v.size() < 1000; q = Word(q + block_queue::kNext)) v.push_back(q);
    return v;
  }
  uint32_t BlockAt(uint32_t pool, uint32_t i) { return Word(pool + block_pool::kBlocks) + data_block::kSize * i; }
  void DestroyQueue(uint32_t q) { Call(addr::kSndBBlockQueueDestroy, {q}); }
  void DestroyPool(uint32_t pool) { Call(addr::kSndBBlockPoolDestroy, {pool}); }
};

}  // namespace game::sound_b_engine
