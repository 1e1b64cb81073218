// The shared block pool: rate-proportional shares and their high-water marks, the low-water time,
// donors when the pool runs dry, refused releases and the rated-queue limit.
#include "streaming_test.h"

namespace game::sound_b_engine {
namespace {

// Drives the block pool through its guest entry points and compares guest memory with values
// worked out by hand. Giving a queue a rate redistributes the pool's blocks and rewrites the
// high-water marks, which the tests read straight from the queues' fields. Blocks pass from the
// free list through a queue's loading list to its ready list, from where another queue can take
// one. List order matters: a new queue heads the pool's list, and a tie over a left-over block
// goes to the earlier queue.
constexpr uint32_t kBlock = 4096;

class BlockPoolTest : public StreamingTest {
 protected:
  // Three queues whose list order is rates 32768, 32768, 65536 (a new queue is linked first).
  std::vector<uint32_t> ThreeRated(uint32_t pool) {
    std::vector<uint32_t> in_list_order;
    for (float rate : {65536.0f, 32768.0f, 32768.0f}) in_list_order.insert(in_list_order.begin(), NewQueue(pool, rate));
    return in_list_order;
  }
};

// A share of s blocks gives the time (s - 2) blocks and a half last at the queue's byte rate.
float Mark(int32_t share, float rate) {
  // Below two blocks the formula would turn negative: one block gives -4096 + 2048 = -2048 bytes.
  if (share < 2) return 0.0f;
  // Rates are in bits a second, so an eighth is bytes. Four blocks at 65536 give (2 x 4096 + 2048)
  // / 8192 = 1.25 s, two blocks at 32768 give 2048 / 4096 = 0.5 s.
  return float(int32_t((share - 2) * int32_t(kBlock) + int32_t(kBlock) / 2)) / (rate * 0.125f);
}

TEST_F(BlockPoolTest, SharesFollowTheRatesAndLeftOversGoToTheShortestShare) {
  struct Case {
    uint32_t blocks;
    std::vector<int32_t> shares;
  };
  // The rates stand 1 : 1 : 2. Eight blocks divide evenly; nine give 2.25, 2.25 and 4.5, cut to 2,
  // 2 and 4, and the ninth goes to the first of the two tied slow queues.
  for (const Case& c : {Case{8, {2, 2, 4}}, Case{9, {3, 2, 4}}}) {
    SCOPED_TRACE(c.blocks);
    const uint32_t pool = NewPool(c.blocks, kBlock);
    const std::vector<uint32_t> qs = ThreeRated(pool);
    ASSERT_EQ(Queues(pool), qs);
    const float rates[] = {32768.0f, 32768.0f, 65536.0f};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Single(qs[i] + block_queue::kHighWater), Mark(c.shares[i], rates[i])) << i;
    EXPECT_TRUE(notices().empty());
    for (uint32_t q : qs) DestroyQueue(q);
    DestroyPool(pool);
  }
  ExpectNoLeaks();
}

TEST_F(BlockPoolTest, SharesOfTwoGiveHalfABlockAndSmallerSharesNothing) {
  // Two blocks over three equal rates: shares 1, 1 and 0. Then four blocks over two: 2 and 2.
  const uint32_t pool = NewPool(2, kBlock);
  const uint32_t c = NewQueue(pool), b = NewQueue(pool), a = NewQueue(pool);
  SetRate(c, 32768.0f);
  SetRate(b, 32768.0f);
  // A share of one block already gives a mark of 0, so a value that no share here produces is
  // planted; otherwise a kept mark would look like a rewritten one.
  rex::StoreF32(base(), c + block_queue::kHighWater, 7.0f);
  SetRate(a, 32768.0f);
  EXPECT_EQ(Single(a + block_queue::kHighWater), 0.0f);
  EXPECT_EQ(Single(b + block_queue::kHighWater), 0.0f);
  EXPECT_EQ(Single(c + block_queue::kHighWater), 7.0f);  // no share: the old mark stays, with a level-1 notice
  ASSERT_FALSE(notices().empty());
  EXPECT_EQ(notices().back().level, 1u);
  EXPECT_EQ(notices().back().message, addr::kMsgBlockPoolNoShare);

  const uint32_t pool4 = NewPool(4, kBlock);
  // Alone, d would have all four blocks, worth 2.5 s. Giving e a rate cuts both to two blocks,
  // 2048 / 4096 = 0.5 s.
  const uint32_t d = NewQueue(pool4, 32768.0f), e = NewQueue(pool4, 32768.0f);
  EXPECT_EQ(Single(d + block_queue::kHighWater), 0.5f);
  EXPECT_EQ(Single(e + block_queue::kHighWater), 0.5f);
}

TEST_F(BlockPoolTest, LowWaterGrowsWithTheRatedStreamsAboveTheMinimum) {
  // 2.0 is the time per rated queue and 5.0 the minimum; the call's second argument is a further
  // factor. Two rated queues give max(2 x 1 x 2.0, 5.0) = 5, with factor 3 they give 12, and a
  // third queue lifts the factor 1 result to 6.
  const uint32_t pool = NewPool(8, kBlock, 2.0f, 5.0f);
  EXPECT_EQ(CallF(addr::kSndBBlockPoolLowWater, {pool, 1}), 5.0f);
  const uint32_t a = NewQueue(pool, 1000.0f), b = NewQueue(pool, 1000.0f);
  NewQueue(pool);  // unrated: does not count
  EXPECT_EQ(CallF(addr::kSndBBlockPoolLowWater, {pool, 1}), 5.0f);
  EXPECT_EQ(CallF(addr::kSndBBlockPoolLowWater, {pool, 3}), 12.0f);
  NewQueue(pool, 1000.0f);
  EXPECT_EQ(CallF(addr::kSndBBlockPoolLowWater, {pool, 1}), 6.0f);
  SetRate(a, 0.0f);
  SetRate(b, 0.0f);
  EXPECT_EQ(CallF(addr::kSndBBlockPoolLowWater, {pool, 1}), 5.0f);
}

TEST_F(BlockPoolTest, AcquireTakesBackFromTheFullestOtherQueueOnly) {
  const uint32_t pool = NewPool(4, kBlock);
  const uint32_t a = NewQueue(pool, 8192.0f), b = NewQueue(pool, 8192.0f);
  Call(addr::kSndBBlockQueueBeginRequest, {a, 1, 0, 1u << 20});
  Call(addr::kSndBBlockQueueBeginRequest, {b, 2, 0, 1u << 20});
  // Each block must join the loading list before the next StartLoad, which counts it when choosing
  // the file offset. LoadsDone then makes the blocks ready, the state a donor gives from.
  auto load = [&](uint32_t q, int n) {
    for (int i = 0; i < n; ++i) {
      const uint32_t blk = uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {q}));
      ASSERT_NE(blk, 0u);
      Call(addr::kSndBBlockQueueAddLoading, {q, blk});
    }
    Call(addr::kSndBBlockQueueLoadsDone, {q});
  };
  load(a, 3);
  load(b, 1);
  ASSERT_TRUE(Free(pool).empty());
  // a holds the most: asking for itself gives nothing, although b could not give either.
  EXPECT_EQ(CallR(addr::kSndBBlockQueueStartLoad, {a}), 0u);
  // b asks: a's last ready block moves to b, loaded again later by a.
  const std::vector<uint32_t> before = List(Word(a + block_queue::kReady));
  const uint32_t got = uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {b}));
  EXPECT_EQ(got, before.back());
  EXPECT_EQ(List(Word(a + block_queue::kReady)), std::vector<uint32_t>(before.begin(), before.end() - 1));
  // The block held a's bytes from 8192 and is now stamped for b, whose single block covers 0 to
  // 4095.
  EXPECT_EQ(Long(got + data_block::kFileOffset), int64_t(kBlock));
  // Pinned queues give nothing.
  Call(addr::kSndBBlockQueueAddLoading, {b, got});
  Call(addr::kSndBBlockQueueLoadsDone, {b});
  // Both queues hold two ready blocks by now, enough to give one, so it is the pins that leave the
  // pool without a donor.
  rex::Store32(base(), a + block_queue::kPinned, 1);
  rex::Store32(base(), b + block_queue::kPinned, 1);
  EXPECT_EQ(CallR(addr::kSndBBlockPoolAcquire, {pool, 0}), 0u);
}

TEST_F(BlockPoolTest, ReleaseRefusesLinkedBlocksAndOverwrittenMarkers) {
  const uint32_t pool = NewPool(3, kBlock);
  const uint32_t b0 = uint32_t(CallR(addr::kSndBBlockPoolAcquire, {pool, 0}));
  const uint32_t b1 = uint32_t(CallR(addr::kSndBBlockPoolAcquire, {pool, 0}));
  const uint32_t b2 = uint32_t(CallR(addr::kSndBBlockPoolAcquire, {pool, 0}));
  EXPECT_EQ(b0, BlockAt(pool, 0));
  rex::Store32(base(), b0 + data_block::kNext, b1);                        // still linked
  // The marker word sits 32 bytes before the data; one changed byte in it is enough for a refusal.
  rex::Store8(base(), Word(b1 + data_block::kData) - 32 + 3, 0);           // marker overrun
  Call(addr::kSndBBlockPoolRelease, {pool, b0});
  Call(addr::kSndBBlockPoolRelease, {pool, b1});
  Call(addr::kSndBBlockPoolRelease, {pool, b2});
  EXPECT_EQ(Free(pool), std::vector<uint32_t>{b2});
  EXPECT_EQ(Word(pool + block_pool::kRefused), 2u);
  ASSERT_EQ(notices().size(), 2u);
  for (const sound_b_processing::testing::Notice& n : notices()) {
    EXPECT_TRUE(n.report);
    EXPECT_EQ(int32_t(n.words[0]), -1);
  }
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgBlockPoolLinked, addr::kMsgBlockPoolMarker}));
}

TEST_F(BlockPoolTest, QueuesComeAndGoAndThe129thRatedQueueIsRefused) {
  const uint32_t pool = NewPool(256, 64);
  const uint32_t only = NewQueue(pool, 1000.0f);
  DestroyQueue(only);
  EXPECT_TRUE(Queues(pool).empty());
  Call(addr::kSndBBlockPoolRemoveQueue, {pool, Alloc(block_queue::kSize)});  // not in the list: nothing happens
  EXPECT_TRUE(notices().empty());
  const uint32_t stranger = Alloc(block_queue::kSize);
  const uint32_t kept = NewQueue(pool);
  Call(addr::kSndBBlockPoolRemoveQueue, {pool, stranger});
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgBlockPoolNotFound});
  EXPECT_EQ(Queues(pool), std::vector<uint32_t>{kept});
  ClearNotices();

  std::vector<uint32_t> rated;
  // kept is in the list but has no rate, so all 128 places are still open. Its own request below
  // is then the 129th and leaves its rate at 0.
  for (int i = 0; i < 128; ++i) rated.push_back(NewQueue(pool, 1000.0f + float(i)));
  EXPECT_EQ(CallR(addr::kSndBBlockPoolCountRated, {pool}), 128u);
  SetRate(kept, 500.0f);
  EXPECT_EQ(Single(kept + block_queue::kRate), 0.0f);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgBlockPoolTooManyRated});
  SetRate(rated[0], 2000.0f);  // a rated queue may still change its rate
  EXPECT_EQ(Single(rated[0] + block_queue::kRate), 2000.0f);
  // Setting a rate to 0 frees that queue's place, which kept can then take; the count stays at
  // 128.
  SetRate(rated[1], 0.0f);
  SetRate(kept, 500.0f);
  EXPECT_EQ(Single(kept + block_queue::kRate), 500.0f);
  EXPECT_EQ(CallR(addr::kSndBBlockPoolCountRated, {pool}), 128u);
  // Shares of 256 blocks over 128 rated queues: every rated queue got its mark.
  EXPECT_GT(Single(rated[5] + block_queue::kHighWater), 0.0f);
}

TEST_F(BlockPoolTest, NeediestIsTheRatedNeedyQueueWithTheFewestSeconds) {
  const uint32_t pool = NewPool(8, kBlock);
  const uint32_t a = NewQueue(pool, 8192.0f), b = NewQueue(pool, 8192.0f), c = NewQueue(pool);
  for (uint32_t q : {a, b, c}) rex::Store32(base(), q + block_queue::kNeedsData, 1);
  Call(addr::kSndBBlockQueueBeginRequest, {b, 0, 0, 1u << 20});
  Call(addr::kSndBBlockQueueAddLoading, {b, uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {b}))});
  // b now holds 4096 x 8 / 8192 = 4 s against 0 s for a.
  Call(addr::kSndBBlockQueueLoadsDone, {b});
  Call(addr::kSndBBlockPoolFindNeediest, {pool});
  EXPECT_EQ(Word(pool + block_pool::kNeediest), a);  // c (no rate) is left out, b holds more
  rex::Store32(base(), a + block_queue::kNeedsData, 0);
  Call(addr::kSndBStreamFeederSetPool, {pool});
  Call(addr::kSndBStreamFeederSchedule, {});
  EXPECT_EQ(Word(pool + block_pool::kNeediest), b);
  rex::Store32(base(), b + block_queue::kNeedsData, 0);
  Call(addr::kSndBStreamFeederSchedule, {});
  EXPECT_EQ(Word(pool + block_pool::kNeediest), 0u);
}

TEST_F(BlockPoolTest, CreationChecksItsSizesAndLeavesNothingWhenMemoryRunsOut) {
  // 0 is empty and 48 is not a multiple of 32. 0x80000000 is such a multiple, but has the sign bit
  // of a 32-bit number set.
  for (uint32_t size : {0u, 48u, 0x80000000u}) {
    // The two times travel in f1 and f2, apart from the integer arguments, and are set again for
    // each call because a call may overwrite these registers.
    ctx.f1 = 1.0;
    ctx.f2 = 1.0;
    EXPECT_EQ(CallR(addr::kSndBBlockPoolCreate, {allocator(), 4, size}), 0u) << size;
  }
  // Creation makes at least three allocations; whichever fails, those made before it must be given
  // back.
  for (uint32_t n = 1; n <= 3; ++n) {
    FailNthAllocation(n);
    ctx.f1 = 1.0;
    ctx.f2 = 1.0;
    EXPECT_EQ(CallR(addr::kSndBBlockPoolCreate, {allocator(), 4, 64}), 0u);
    ExpectNoLeaks();
  }
  const uint32_t pool = NewPool(5, 96);
  const std::vector<uint32_t> free = Free(pool);
  ASSERT_EQ(free.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t b = free[i];
    EXPECT_EQ(b, BlockAt(pool, i));
    EXPECT_EQ(Word(b + data_block::kData) % 32, 0u);
    EXPECT_EQ(Word(b + data_block::kCapacity), 96u);
    EXPECT_EQ(Long(b + data_block::kFileOffset), -1);
    EXPECT_EQ(Word(Word(b + data_block::kData) - 32), Word(addr::kBlockMarker));
    if (i > 0) {
      // Neighbouring data areas lie at least 96 + 32 = 128 bytes apart, which leaves room for the
      // next block's marker.
      EXPECT_GE(Word(b + data_block::kData), Word(free[i - 1] + data_block::kData) + 96 + 32);
    }
  }
  const uint32_t q = NewQueue(pool);
  DestroyPool(pool);  // still used: stays
  EXPECT_EQ(NoticeMessages().back(), addr::kMsgBlockPoolBusy);
  DestroyQueue(q);
  // Registering the pool first lets the test see that destroying it also clears the shared
  // reference, which would otherwise keep a freed address.
  Call(addr::kSndBStreamFeederSetPool, {pool});
  DestroyPool(pool);
  EXPECT_EQ(Word(addr::kSndBBlockPoolRef), 0u);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_engine
