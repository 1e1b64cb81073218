// Stream block queues: requests, loads, the consumer's path and the need for data, and seeded random
// operation sequences against a host model of block ownership.
#include <algorithm>
#include <map>
#include <random>

#include "streaming_test.h"

namespace game::sound_b_engine {
namespace {

using BlockQueueTest = StreamingTest;

// Follows blocks around their whole circle: StartLoad takes one from the pool and stamps it with
// offset and size, AddLoading and LoadsDone bring it to the ready list, TakeNext and AddDelivered
// pass it to the consumer, and TakeDelivered with ReturnBlock frees it again. A new request sets
// the ready blocks aside as the previous list, which is consumed first. The fixed scenarios check
// sizes, positions and buffered time by hand-worked numbers. The random test repeats each guest
// call on host vectors and compares all lists, in order, after every operation.
constexpr uint32_t kBlock = 256;

TEST_F(BlockQueueTest, RequestsLoadInBlocksAndTheLastBlockHoldsWhatIsLeft) {
  const uint32_t pool = NewPool(8, kBlock);
  const uint32_t q = NewQueue(pool, 8000.0f);
  // A request of 0 bytes gives the acquired block straight back.
  Call(addr::kSndBBlockQueueBeginRequest, {q, 7, 100, 0});
  EXPECT_EQ(CallR(addr::kSndBBlockQueueStartLoad, {q}), 0u);
  EXPECT_EQ(Free(pool).size(), 8u);
  // An empty request counts as loaded from the start: 0 bytes reached out of 0.
  EXPECT_EQ(CallR(addr::kSndBBlockQueueEndLoaded, {q}), 1u);
  // 600 bytes from offset 1000: 256, 256, 88, then nothing.
  Call(addr::kSndBBlockQueueBeginRequest, {q, 7, 1000, 600});
  std::vector<std::pair<int64_t, uint32_t>> got;
  while (const uint32_t b = uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {q}))) {
    got.emplace_back(Long(b + data_block::kFileOffset), Word(b + data_block::kDataSize));
    // The next offset counts the loading bytes, so without this call each round would hand out
    // offset 1000 again.
    Call(addr::kSndBBlockQueueAddLoading, {q, b});
  }
  EXPECT_EQ(got, (std::vector<std::pair<int64_t, uint32_t>>{{1000, 256}, {1256, 256}, {1512, 88}}));
  // Three blocks are out. The fourth call also acquired one, found no bytes left and gave it back.
  EXPECT_EQ(Free(pool).size(), 5u);
  EXPECT_EQ(Word(q + block_queue::kLoadPending), 1u);
  EXPECT_EQ(CallR(addr::kSndBBlockQueueEndLoaded, {q}), 0u);  // loading bytes are not loaded yet
  Call(addr::kSndBBlockQueueLoadsDone, {q});
  EXPECT_EQ(Word(q + block_queue::kLoadPending), 0u);
  EXPECT_EQ(CallR(addr::kSndBBlockQueueReadyBytes, {q}), 600u);
  EXPECT_EQ(CallR(addr::kSndBBlockQueueEndLoaded, {q}), 1u);
  // Null blocks are refused with a notice.
  Call(addr::kSndBBlockQueueAddLoading, {q, 0});
  Call(addr::kSndBBlockQueueAddDelivered, {q, 0});
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgBlockQueueNullBlock, addr::kMsgBlockQueueNullBlock}));
}

TEST_F(BlockQueueTest, APoolThatWasRefusedGivesNoQueueButAnArgumentReport) {
  ctx.f1 = 1.0;
  ctx.f2 = 1.0;
  const uint32_t pool = uint32_t(CallR(addr::kSndBBlockPoolCreate, {allocator(), 4, 48}));  // not a multiple of 32
  ASSERT_EQ(pool, 0u);
  ClearNotices();
  const uint32_t calls = allocations();
  EXPECT_EQ(CallR(addr::kSndBBlockQueueCreate, {pool}), 0u);
  // The pool is checked before memory is asked for, so the refusal has nothing to undo.
  EXPECT_EQ(allocations(), calls);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_TRUE(notices()[0].report);
  EXPECT_EQ(notices()[0].message, addr::kMsgBlockQueueNoPool);
  EXPECT_EQ(int32_t(notices()[0].words.at(0)), -2);
  ExpectNoLeaks();
}

TEST_F(BlockQueueTest, WindowsBeyondTwoGibibytesCountInSixtyFourBits) {
  const uint32_t pool = NewPool(2, kBlock);
  const uint32_t q = NewQueue(pool, 8000.0f);
  struct Case {
    int64_t start, length;
    uint32_t size;
  };
  // Each case breaks a different 32-bit shortcut. A length of 0xC0000000 is negative as a signed
  // number and would leave nothing to load; a start of 0x100000000 would be cut to 0; and
  // 0x7FFFFF00 + 0x200 = 0x80000100 carries the end past the signed limit although the start is
  // below it.
  for (const Case& c : {Case{0, 0xC0000000ll, kBlock}, Case{0x1'0000'0000ll, 100, 100}, Case{0x7FFFFF00ll, 0x200, kBlock}}) {
    // Each round leaves a block on the loading list. Without giving it back, the pool of two would
    // be empty in the third round.
    Call(addr::kSndBBlockQueueReleaseAll, {q});
    rex::Store32(base(), q + block_queue::kPrevious, 0);
    Call(addr::kSndBBlockQueueBeginRequest, {q, 1, uint64_t(c.start), uint64_t(c.length)});
    const uint32_t b = uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {q}));
    ASSERT_NE(b, 0u) << c.start;
    EXPECT_EQ(Long(b + data_block::kFileOffset), c.start);
    EXPECT_EQ(Word(b + data_block::kDataSize), c.size) << c.start;
    Call(addr::kSndBBlockQueueAddLoading, {q, b});
  }
}

TEST_F(BlockQueueTest, TheConsumerTakesThePreviousRequestFirstAndOnlyCurrentBlocksMoveThePosition) {
  const uint32_t pool = NewPool(6, kBlock);
  const uint32_t q = NewQueue(pool, 8000.0f);
  auto load_all = [&] {
    while (const uint32_t b = uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {q}))) Call(addr::kSndBBlockQueueAddLoading, {q, b});
    Call(addr::kSndBBlockQueueLoadsDone, {q});
  };
  Call(addr::kSndBBlockQueueBeginRequest, {q, 1, 0, 300});
  load_all();
  const std::vector<uint32_t> first = List(Word(q + block_queue::kReady));
  ASSERT_EQ(first.size(), 2u);
  // The two blocks of the first request, 256 and 44 bytes, move to the previous list, which leaves
  // the ready list free for the new one.
  EXPECT_EQ(CallR(addr::kSndBBlockQueueBeginRequest, {q, 2, 5000, 512}), 1u);
  EXPECT_EQ(List(Word(q + block_queue::kPrevious)), first);
  EXPECT_EQ(CallR(addr::kSndBBlockQueueBeginRequest, {q, 3, 0, 1}), 0u);  // the old blocks still wait
  EXPECT_EQ(Word(q + block_queue::kRequestId), 2u);
  load_all();
  const std::vector<uint32_t> second = List(Word(q + block_queue::kReady));
  ASSERT_EQ(second.size(), 2u);
  std::vector<uint32_t> taken;
  std::vector<int64_t> positions;
  while (const uint32_t b = uint32_t(CallR(addr::kSndBBlockQueueTakeNext, {q}))) {
    EXPECT_EQ(Word(b + data_block::kNext), 0u);
    taken.push_back(b);
    // BeginRequest has already set the position to 5000, so the two previous blocks leave it
    // alone; each current block then adds its size, giving 5256 and 5512.
    positions.push_back(Long(q + block_queue::kPosition));
    Call(addr::kSndBBlockQueueAddDelivered, {q, b});
  }
  EXPECT_EQ(taken, (std::vector<uint32_t>{first[0], first[1], second[0], second[1]}));
  EXPECT_EQ(positions, (std::vector<int64_t>{5000, 5000, 5256, 5512}));
  EXPECT_EQ(CallR(addr::kSndBBlockQueueDeliveredCount, {q}), 4u);
  EXPECT_EQ(CallR(addr::kSndBBlockQueueDeliveredBytes, {q}), 300u + 512u);
  // All consumed once the delivered blocks are given back.
  EXPECT_EQ(CallR(addr::kSndBBlockQueueAllConsumed, {q}), 0u);
  while (const uint32_t b = uint32_t(CallR(addr::kSndBBlockQueueTakeDelivered, {q}))) Call(addr::kSndBBlockQueueReturnBlock, {q, b});
  EXPECT_EQ(CallR(addr::kSndBBlockQueueAllConsumed, {q}), 1u);
  EXPECT_EQ(Free(pool).size(), 6u);
  for (uint32_t b : Free(pool)) EXPECT_EQ(Long(b + data_block::kFileOffset), -1);
}

TEST_F(BlockQueueTest, BufferedSecondsStealingAndTheNeedHysteresis) {
  const uint32_t pool = NewPool(8, kBlock, 1.0f, 0.5f);
  const uint32_t q = NewQueue(pool);
  // Having no data is tested before having no rate, so an empty queue answers 0 and not FLT_MAX.
  EXPECT_EQ(CallF(addr::kSndBBlockQueueBufferedSeconds, {q}), 0.0f);
  Call(addr::kSndBBlockQueueBeginRequest, {q, 1, 0, 10 * kBlock});
  const uint32_t one = uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {q}));
  Call(addr::kSndBBlockQueueAddLoading, {q, one});
  EXPECT_EQ(CallF(addr::kSndBBlockQueueBufferedSeconds, {q}), 0.0f);  // loading blocks do not count
  // The total, unlike the buffered time, includes loading blocks; with data but no rate it has no
  // finite answer.
  EXPECT_EQ(CallF(addr::kSndBBlockQueueTotalSeconds, {q}), FLT_MAX);
  Call(addr::kSndBBlockQueueLoadsDone, {q});
  EXPECT_EQ(CallF(addr::kSndBBlockQueueBufferedSeconds, {q}), FLT_MAX);  // data without a rate
  EXPECT_EQ(Single(q + block_queue::kLastBuffered), FLT_MAX);
  EXPECT_EQ(CallR(addr::kSndBBlockQueueHasRate, {q}), 0u);
  EXPECT_EQ(CallR(addr::kSndBBlockQueueStealLast, {q}), 0u);  // one ready block
  SetRate(q, 2048.0f);  // 256 bytes a second
  EXPECT_EQ(CallF(addr::kSndBBlockQueueBufferedSeconds, {q}), 1.0f);
  SetRate(q, std::nanf(""));
  // NaN is unequal to 0 but not greater than 0, so this tells a test for "not zero" from a test
  // for "positive".
  EXPECT_EQ(CallR(addr::kSndBBlockQueueHasRate, {q}), 1u);
  SetRate(q, 2048.0f);

  // The only rated queue: low water max(1 x 1.0, 0.5) = 1 s; 8 blocks give a mark of 6.5 blocks.
  EXPECT_EQ(Single(q + block_queue::kHighWater), 6.5f);
  std::vector<int> needs;
  auto step = [&] {
    Call(addr::kSndBBlockQueueUpdateNeed, {q});
    needs.push_back(int(Word(q + block_queue::kNeedsData)));
  };
  step();  // 1 s is not below 1 s
  const uint32_t first = uint32_t(CallR(addr::kSndBBlockQueueTakeNext, {q}));
  // Delivered blocks still count as buffered time, so the block has to go all the way back to the
  // pool before the queue reaches 0 s.
  Call(addr::kSndBBlockQueueAddDelivered, {q, first});
  Call(addr::kSndBBlockQueueReturnBlock, {q, uint32_t(CallR(addr::kSndBBlockQueueTakeDelivered, {q}))});
  step();  // 0 s: on
  // The position is 256, so seven blocks reach byte 2048 of 2560. The request's end is not loaded,
  // and it is the high-water mark that ends the need at 7 s.
  for (int i = 0; i < 7; ++i) {
    Call(addr::kSndBBlockQueueAddLoading, {q, uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {q}))});
    Call(addr::kSndBBlockQueueLoadsDone, {q});
    step();  // stays on up to 6.5 s, off at 7
  }
  rex::Store32(base(), q + block_queue::kPinned, 1);
  EXPECT_EQ(CallR(addr::kSndBBlockQueueStealLast, {q}), 0u);
  rex::Store32(base(), q + block_queue::kPinned, 0);
  const std::vector<uint32_t> ready = List(Word(q + block_queue::kReady));
  EXPECT_EQ(CallR(addr::kSndBBlockQueueStealLast, {q}), ready.back());
  EXPECT_EQ(List(Word(q + block_queue::kReady)), std::vector<uint32_t>(ready.begin(), ready.end() - 1));
  // A stolen block is on no list any more; whoever took it must release it or the pool loses it.
  Call(addr::kSndBBlockPoolRelease, {pool, ready.back()});
  step();  // 6 s, between the marks: stays off
  // The request's end loaded also ends the need.
  rex::Store32(base(), q + block_queue::kNeedsData, 1);
  // Position 256 plus six ready blocks reaches 1792, beyond the new length of 1536. The 6 s held
  // are still under the 6.5 s mark, so the mark cannot be what ends the need.
  rex::Store64(base(), q + block_queue::kRequestLength, 6 * kBlock);
  step();
  EXPECT_EQ(needs, (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
}

// ---- seeded random operations against a model of block ownership ----

struct ModelQueue {
  uint32_t at = 0;
  // Each vector runs in the guest list's order, with the front as the block taken next.
  std::vector<uint32_t> ready, previous, loading, delivered;
  // position is the file offset of the first ready byte. It moves when ready blocks are taken or
  // released, not when blocks are loaded.
  int64_t start = 0, length = 0, position = 0;
  float rate = 0.0f;
  uint32_t pinned = 0;
};

class BlockQueueModelTest : public StreamingTest {
 protected:
  int64_t Bytes(const std::vector<uint32_t>& list) {
    int64_t n = 0;
    for (uint32_t b : list) n += size_[b];
    return n;
  }
  float Seconds(const ModelQueue& m) {
    // Loading blocks are left out because their data is not there yet. Three full blocks at 512
    // give 192 x 8 / 512 = 3 s.
    const int64_t bytes = Bytes(m.ready) + Bytes(m.previous) + Bytes(m.delivered);
    if (bytes == 0) return 0.0f;
    if (m.rate == 0.0f) return FLT_MAX;
    return float(bytes * 8) / m.rate;
  }
  // What the pool's acquire should hand the requester (0 for none), changing the model.
  uint32_t ExpectAcquire(ModelQueue& requester) {
    if (!free_.empty()) {
      const uint32_t b = free_.front();
      free_.erase(free_.begin());
      return b;
    }
    float best = 0.0f;
    ModelQueue* candidate = nullptr;
    for (ModelQueue* m : order_) {
      // The strict comparison gives ties to the queue earlier in the pool's list, for example two
      // unrated queues that both hold data at FLT_MAX. Starting from 0 keeps empty queues out.
      if (Seconds(*m) > best && m->pinned == 0) {
        candidate = m;
        best = Seconds(*m);
      }
    }
    // Only the fullest queue is considered: if it is the requester or has fewer than two ready
    // blocks, the answer is 0 and no runner-up is tried. Its time may come from previous or
    // delivered blocks, which cannot be given.
    if (candidate == nullptr || candidate == &requester || candidate->ready.size() < 2 || candidate->pinned == 1) return 0;
    const uint32_t b = candidate->ready.back();
    candidate->ready.pop_back();
    return b;
  }
  // The free list is last in, first out, so a returned block is the next one acquired.
  void GiveBack(uint32_t b) { free_.insert(free_.begin(), b); }
  void Check(const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(Free(pool_), free_);
    size_t held = free_.size();
    for (const ModelQueue& m : queues_) {
      ASSERT_EQ(List(Word(m.at + block_queue::kReady)), m.ready);
      ASSERT_EQ(List(Word(m.at + block_queue::kPrevious)), m.previous);
      ASSERT_EQ(List(Word(m.at + block_queue::kLoading)), m.loading);
      ASSERT_EQ(List(Word(m.at + block_queue::kDelivered)), m.delivered);
      ASSERT_EQ(Long(m.at + block_queue::kPosition), m.position);
      held += m.ready.size() + m.previous.size() + m.loading.size() + m.delivered.size();
      for (const auto* list : {&m.ready, &m.previous, &m.loading, &m.delivered}) {
        for (uint32_t b : *list) ASSERT_EQ(Word(b + data_block::kDataSize), uint32_t(size_[b]));
      }
    }
    ASSERT_EQ(held, kBlocks);  // every block in exactly one place (the lists compare in full)
  }

  // Few enough for three queues to empty the free list, which is what brings the donor search into
  // play.
  static constexpr size_t kBlocks = 7;
  uint32_t pool_ = 0;
  std::vector<uint32_t> free_;
  std::vector<ModelQueue> queues_;
  // Points into queues_, so that vector must keep its size while these pointers are in use.
  std::vector<ModelQueue*> order_;  // the pool's list order
  std::map<uint32_t, int64_t> size_;
};

TEST_F(BlockQueueModelTest, RandomOperationSequencesKeepEveryBlockWhereTheModelSays) {
  uint32_t loads = 0, steals = 0;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // The output of mt19937 is fixed by the standard, while the library's distributions are not,
    // so the plain remainder gives the same sequence for a seed everywhere.
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    pool_ = NewPool(kBlocks, 64);
    free_ = Free(pool_);
    queues_.assign(3, {});
    order_.clear();
    for (ModelQueue& m : queues_) {
      m.at = NewQueue(pool_);
      order_.insert(order_.begin(), &m);
    }
    const float rates[] = {0.0f, 512.0f, 1024.0f, 4096.0f};
    for (int op = 0; op < 600; ++op) {
      ModelQueue& m = queues_[pick(3)];
      switch (pick(9)) {
        case 0: {
          // One start in four is a multiple of 2 GiB, up to 14 GiB, to reach offsets beyond 32
          // bits.
          const int64_t start = pick(4) == 0 ? int64_t(pick(8)) << 31 : int64_t(pick(5000));
          const int64_t length = pick(5) == 0 ? 0 : int64_t(pick(700));
          const bool ok = m.previous.empty();
          ASSERT_EQ(CallR(addr::kSndBBlockQueueBeginRequest, {m.at, 9, uint64_t(start), uint64_t(length)}), ok ? 1u : 0u);
          if (ok) {
            m.previous = m.ready;
            m.ready.clear();
            m.start = start;
            m.length = length;
            m.position = start;
          }
          break;
        }
        case 1:
        case 2: {
          const size_t free_before = free_.size();
          // The model moves first, because a steal changes the donor's list as well as the
          // requester's.
          uint32_t want = ExpectAcquire(m);
          if (want != 0) {
            // With start 1000, length 100 and one block of 64 loading, the offset is 1064 and 36
            // bytes remain, so the next block holds 36.
            const int64_t offset = m.position + Bytes(m.ready) + Bytes(m.loading);
            const int64_t remaining = m.start + m.length - offset;
            if (remaining <= 0) {
              // The block is acquired before the end of the request is noticed. One taken from a
              // donor therefore ends up on the free list, not back with the donor.
              GiveBack(want);
              want = 0;
            } else {
              size_[want] = std::min<int64_t>(64, remaining);
              m.loading.push_back(want);
            }
          }
          const uint32_t got = uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {m.at}));
          ASSERT_EQ(got, want);
          loads += got != 0 ? 1 : 0;
          steals += got != 0 && free_before == 0 ? 1 : 0;
          if (got != 0) Call(addr::kSndBBlockQueueAddLoading, {m.at, got});
          break;
        }
        case 3:
          Call(addr::kSndBBlockQueueLoadsDone, {m.at});
          // Loaded blocks go behind the ready ones, which keeps the list in file order.
          m.ready.insert(m.ready.end(), m.loading.begin(), m.loading.end());
          m.loading.clear();
          break;
        case 4: {
          uint32_t want = 0;
          if (!m.previous.empty()) {
            want = m.previous.front();
            m.previous.erase(m.previous.begin());
          } else if (!m.ready.empty()) {
            want = m.ready.front();
            m.ready.erase(m.ready.begin());
            m.position += size_[want];
          }
          const uint32_t got = uint32_t(CallR(addr::kSndBBlockQueueTakeNext, {m.at}));
          ASSERT_EQ(got, want);
          if (got != 0) {
            Call(addr::kSndBBlockQueueAddDelivered, {m.at, got});
            m.delivered.push_back(got);
          }
          break;
        }
        case 5: {
          const uint32_t got = uint32_t(CallR(addr::kSndBBlockQueueTakeDelivered, {m.at}));
          ASSERT_EQ(got, m.delivered.empty() ? 0u : m.delivered.front());
          if (got != 0) {
            m.delivered.erase(m.delivered.begin());
            Call(addr::kSndBBlockQueueReturnBlock, {m.at, got});
            GiveBack(got);
          }
          break;
        }
        case 6:
          m.rate = rates[pick(4)];
          SetRate(m.at, m.rate);
          break;
        case 7:
          if (pick(4) == 0) {
            Call(addr::kSndBBlockQueueReleaseAll, {m.at});
            // The order of these steps decides the order of the free list, which Check compares:
            // loading joins ready, then previous, ready and delivered go back one by one. The
            // ready blocks also move the position, as if they had been consumed.
            m.ready.insert(m.ready.end(), m.loading.begin(), m.loading.end());
            m.loading.clear();
            for (uint32_t b : m.previous) GiveBack(b);
            for (uint32_t b : m.ready) GiveBack(b), m.position += size_[b];
            for (uint32_t b : m.delivered) GiveBack(b);
            m.previous.clear();
            m.ready.clear();
            m.delivered.clear();
          } else {
            m.pinned ^= 1;
            rex::Store32(base(), m.at + block_queue::kPinned, m.pinned);
          }
          break;
        default:
          ASSERT_EQ(CallF(addr::kSndBBlockQueueBufferedSeconds, {m.at}), Seconds(m));
          // Loading bytes do not count towards the end, only what was taken or is ready.
          ASSERT_EQ(CallR(addr::kSndBBlockQueueEndLoaded, {m.at}), m.position - m.start + Bytes(m.ready) >= m.length ? 1u : 0u);
          break;
      }
      Check("op " + std::to_string(op));
      // A failed ASSERT inside Check leaves only Check, so the test has to stop here itself.
      if (HasFatalFailure()) return;
    }
    for (ModelQueue& m : queues_) DestroyQueue(m.at);
    // Destroying a queue gives back whatever it still held; only the number is compared, not the
    // order.
    EXPECT_EQ(Free(pool_).size(), kBlocks);
    DestroyPool(pool_);
    ExpectNoLeaks();
    EXPECT_TRUE(notices().empty());
  }
  // The sequences reach the donor path, not only the free list.
  EXPECT_GT(loads, 1000u);
  EXPECT_GT(steals, 20u);
}

}  // namespace
}  // namespace game::sound_b_engine
