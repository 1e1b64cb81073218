// Memory readers and block queues: their takes, give-backs and commits, refused sides, the split and
// merge of block queues, and their pools.
#include "streams_test.h"

namespace game::audio_a_core::testing {
namespace {

using rex::Load32;
using Region = std::pair<uint32_t, int32_t>;
using Events = std::vector<std::pair<uint32_t, int32_t>>;

// Follows one position through the reader. Side 1 serves the bytes, and an exhausted reader still
// returns its end address with length 0, whereas a refused side gives a null pointer.
TEST_F(StreamsTest, MemoryReaderHandsOutItsBytesOnSideOne) {
  const uint32_t mem = Alloc(100);
  const uint32_t m = Run(addr::kSndAMemReaderOpen, {mem, 100});
  Op(m, driver::kSetEventCallback, {kEventFn, 5});
  EXPECT_EQ(Take(m, 1, 60), (Region{mem, 60}));
  EXPECT_EQ(Take(m, 1, 60), (Region{mem + 60, 40}));
  EXPECT_EQ(Take(m, 1, 60), (Region{mem + 100, 0}));
  EXPECT_EQ(Query(m, 1), 0);

  // The position goes from 100 back to 80. The region is exactly what lies between them, so no
  // event is raised.
  GiveBack(m, 1, mem + 80, 20);  // the tail of the last take
  EXPECT_EQ(Query(m, 1), 20);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(Take(m, 1, 20), (Region{mem + 80, 20}));
  // The position again drops by 20 to 80, whatever address was given: the next take starts at mem
  // + 80, not mem + 60. The mismatch shows only as the event.
  GiveBack(m, 1, mem + 60, 20);  // instead of the tail: the position still moves, with the event
  EXPECT_EQ(Query(m, 1), 20);
  EXPECT_EQ(Take(m, 1, 1), (Region{mem + 80, 1}));
  EXPECT_EQ(TakeEvents(), (Events{{5, -3}}));
  // With 81 bytes taken, a give-back of 500 stops at position 0. The address is then the right
  // one, so this raises no event.
  GiveBack(m, 1, mem, 500);  // more than was taken: clamped to the start and the size
  EXPECT_EQ(Query(m, 1), 100);
  EXPECT_EQ(Take(m, 1, 10), (Region{mem, 10}));
  EXPECT_TRUE(TakeEvents().empty());

  EXPECT_EQ(Take(m, 0, 10), (Region{0, 0}));
  EXPECT_EQ(Query(m, 0), 0);
  // For a peek the first value is a yes or no, not a pointer. Asking for 0 bytes is met even on
  // side 0, while 95 is refused below with 90 left.
  EXPECT_EQ(Peek(m, 0, 0), (Region{1, 0}));
  EXPECT_EQ(Peek(m, 1, 95), (Region{0, 90}));
  Commit(m, 1, mem, 10);  // nothing: the reader is read-only
  EXPECT_EQ(Query(m, 1), 90);
  EXPECT_TRUE(TakeEvents().empty());
  // Side 0 was silent for take, query and peek, but a give-back on it raises the event, as does a
  // take on side 2.
  GiveBack(m, 0, mem, 4);
  EXPECT_EQ(Take(m, 2, 4), (Region{0, 0}));
  EXPECT_EQ(TakeEvents().size(), 2u);
  Op(m, driver::kReset, {});
  EXPECT_EQ(Query(m, 1), 100);
  EXPECT_TRUE(TakeSink().empty());
}

// A full pool is refused silently, while misuse of a reader is reported. These readers keep the
// default event callback, so a bad side ends up as text in the sink. The bytes at 0x1000 are not
// read here.
TEST_F(StreamsTest, MemoryReaderPoolAndRefusals) {
  std::vector<uint32_t> readers;
  for (uint32_t i = 0; i < mem_reader::kCount; ++i) readers.push_back(Run(addr::kSndAMemReaderOpen, {0x1000, 10}));
  EXPECT_NE(readers.back(), 0u);
  EXPECT_EQ(Run(addr::kSndAMemReaderOpen, {0x1000, 10}), 0u) << "the 49th";
  EXPECT_TRUE(TakeSink().empty());
  Query(readers[0], 3);  // the default event's notice
  Run(addr::kSndAMemReaderQuery, {0, 1});
  Op(readers[0], driver::kClose, {});
  Run(addr::kSndAMemReaderTake, {readers[0], 1, 4, NewRegion()});
  EXPECT_EQ(TakeSink(), (std::vector<std::string>{TextAt(addr::kTextMemReaderEvent), "memory reader query: null handle",
                                                 "memory reader take: handle not open"}));
}

class BlockQueueTest : public StreamsTest {
 protected:
  // Nothing in the library opens a block queue: this lays one as an owner would.
  uint32_t OpenQueue(uint8_t split, int32_t blocks) {
    const uint32_t q = addr::kBlockQueues;
    rex::FillGuest(base(), q, 0, block_queue::kBytes);
    rex::Store32(base(), q + stream_handle::kDriver, addr::kBlockQueueDriver);
    rex::Store8(base(), q + stream_handle::kOpen, 1);
    rex::Store32(base(), q + stream_handle::kName, addr::kTextBlockQueueName);
    rex::Store8(base(), q + block_queue::kSplit, split);
    rex::Store32(base(), q + block_queue::kBlocks, Alloc(uint32_t(blocks) * block::kBytes));
    rex::Store32(base(), q + block_queue::kBlockCount, uint32_t(blocks));
    rex::Store32(base(), q + block_queue::kEventFn, kEventFn);
    rex::Store32(base(), q + block_queue::kEventUser, 9);
    // The reset comes last because it frees the descriptors, and so needs the array and count
    // stored above.
    Op(q, driver::kReset, {});
    return q;
  }
  // Just a number to the tests: they compare addresses and never touch memory there.
  static constexpr uint32_t p = 0x40000000;
};

TEST_F(BlockQueueTest, SplittingQueuesMergeTouchingRegions) {
  const uint32_t q = OpenQueue(1, 4);
  Commit(q, 2, p, 100);
  Commit(q, 2, p + 100, 50);
  EXPECT_EQ(Query(q, 2), 150);
  // A take draws on the head region alone, so getting 120 bytes proves that the 100 and the 50
  // became one region. What stays is (p + 120, 30).
  EXPECT_EQ(Take(q, 2, 120), (Region{p, 120}));
  EXPECT_EQ(Query(q, 2), 30);
  // The returned bytes end at p + 120, where the head begins, so they join it from the front: 40 +
  // 30 = 70.
  GiveBack(q, 2, p + 80, 40);
  EXPECT_EQ(Peek(q, 2, 70), (Region{1, 70})) << "one head of (p + 80, 70)";
  // A peek reports the head's full length, not the amount asked for.
  EXPECT_EQ(Peek(q, 2, 10), (Region{1, 70}));
  EXPECT_EQ(Take(q, 2, 70), (Region{p + 80, 70}));
  EXPECT_EQ(Take(q, 2, 70), (Region{0, 0}));
  EXPECT_TRUE(TakeEvents().empty());
}

// Without splitting, touching regions stay apart. A take gives the head whole when it is no longer
// than the request, so 120 gets the 100, and otherwise gives nothing and leaves the head queued.
TEST_F(BlockQueueTest, WholeRegionQueuesHandOutOnlyWholeRegions) {
  const uint32_t q = OpenQueue(0, 4);
  Commit(q, 2, p, 100);
  Commit(q, 2, p + 100, 50);
  EXPECT_EQ(Take(q, 2, 120), (Region{p, 100}));
  EXPECT_EQ(Take(q, 2, 20), (Region{0, 0})) << "the head holds 50";
  // The yes or no follows the same rule: 49 is too little for a head of 50, and 50 is enough.
  EXPECT_EQ(Peek(q, 2, 49), (Region{0, 50}));
  EXPECT_EQ(Peek(q, 2, 50), (Region{1, 50}));
  EXPECT_EQ(Peek(q, 1, 50), (Region{0, 0}));
  EXPECT_EQ(Query(q, 0), 0);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(BlockQueueTest, NoFreeDescriptorOrABadSideRaisesTheEvent) {
  const uint32_t q = OpenQueue(1, 2);
  Commit(q, 2, p, 10);
  Commit(q, 2, p + 100, 10);
  Commit(q, 2, p + 200, 10);  // touches nothing, and both descriptors are queued
  EXPECT_EQ(TakeEvents(), (Events{{9, -3}}));
  EXPECT_EQ(Query(q, 2), 20);
  // Side 1 is empty, yet its give-back fails too: the sides draw on one shared set of descriptors,
  // and both are queued on side 2.
  GiveBack(q, 1, p + 300, 5);
  EXPECT_EQ(TakeEvents(), (Events{{9, -3}}));
  const uint32_t region = NewRegion(p, 10);
  // Goes through Op with a region of its own, so that the region can be read back afterwards.
  Op(q, driver::kCommit, {uint32_t(-1), region});
  EXPECT_EQ(RegionAt(region), (Region{p, 10})) << "commit leaves a refused region as it is";
  EXPECT_EQ(Take(q, 4, 10), (Region{0, 0}));
  EXPECT_EQ(Query(q, 4), 0);
  // One event each from the commit on side -1, the take on side 4 and the query on side 4.
  EXPECT_EQ(TakeEvents().size(), 3u);
  // Taking a region frees its descriptor for the next commit; a reset frees them all.
  EXPECT_EQ(Take(q, 2, 10), (Region{p, 10}));
  // The descriptor freed from side 2 now serves side 0, so it is not tied to a side.
  Commit(q, 0, p + 200, 10);
  EXPECT_TRUE(TakeEvents().empty());
  Op(q, driver::kReset, {});
  EXPECT_EQ(Query(q, 0) + Query(q, 2), 0);
  Op(q, driver::kClose, {});
  // A closed queue answers 0 and reports to the sink instead of through its event callback.
  EXPECT_EQ(Run(addr::kSndABlockQueueQuery, {q, 0}), 0u);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"block queue query: handle not open"});
}

}  // namespace
}  // namespace game::audio_a_core::testing
