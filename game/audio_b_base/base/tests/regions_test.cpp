/*
 * Drives the library's region queues, its mirrored rings and the view that forwards to them
 * through guest calls, and compares the regions, amounts and state words they leave. Callers pass
 * a region as the guest address of a start and length pair. Acquire takes from the front of a list
 * or side, submit adds behind what is there, and give back undoes the unused tail of an
 * acquisition. The buffer calls build on these: side 0 holds room for the writer, side 1 data for
 * the reader, and a commit moves the used part across and returns the rest. Seeded runs check the
 * same rules against host models, and two threads check the locked forms.
 */
#include <cstring>
#include <deque>
#include <random>
#include <thread>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "guest/imports.h"

namespace game::audio_b_base {
namespace {

class QueueTest : public AudioBTest {
 protected:
  // Asks the library for the work size of this config before building in a block of guest memory,
  // so a change in the queue's layout needs no change here. The result is the queue's address,
  // which the other helpers take.
  uint32_t Build(uint32_t merge, uint32_t entries, uint32_t locked = 0) {
    const uint32_t config = Alloc(12);
    LayWords(config, {locked, merge, entries});
    const uint32_t size = CallR(addr::kSndBRegionQueueWorkSize, {config});
    return CallR(addr::kSndBRegionQueueBuild, {config, Alloc(size + 8), size});
  }
  void Submit(uint32_t queue, uint32_t index, uint32_t start, uint32_t length) {
    Call(addr::kSndBIfaceCall4, {queue, index, Region(start, length)});
  }
  void GiveBack(uint32_t queue, uint32_t index, uint32_t start, uint32_t length) {
    Call(addr::kSndBIfaceCall3, {queue, index, Region(start, length)});
  }
  // The output region starts with two marker values, so a call that leaves it unwritten can't pass
  // for one that answered with the empty region (0, 0).
  std::pair<uint32_t, uint32_t> Acquire(uint32_t queue, uint32_t index, uint32_t wanted) {
    const uint32_t out = Region(0xAAAA, 0xBBBB);
    Call(addr::kSndBIfaceCall2, {queue, index, wanted, out});
    return RegionAt(out);
  }
  uint32_t Amount(uint32_t queue, uint32_t index) { return CallR(addr::kSndBIfaceCall5, {queue, index}); }
  uint32_t FreeEntries(uint32_t queue) { return CallR(addr::kSndBRegionQueueFreeEntries, {queue}); }
  using R = std::pair<uint32_t, uint32_t>;
};

// The second region starts at 1000 + 100 = 1100, where the first ends, so both share one entry and
// three of four stay free. Taking 60 leaves 90 from 1060 on; giving (1000, 60) back touches that
// front and restores 150. An entry returns to the pool once its region is taken whole.
TEST_F(QueueTest, MergingQueue) {
  const uint32_t queue = Build(1, 4);
  Submit(queue, 1, 1000, 100);
  Submit(queue, 1, 1100, 50);
  EXPECT_EQ(FreeEntries(queue), 3u);
  EXPECT_EQ(Amount(queue, 1), 150u);
  EXPECT_EQ(Acquire(queue, 1, 60), R(1000, 60));
  EXPECT_EQ(Amount(queue, 1), 90u);
  GiveBack(queue, 1, 1000, 60);
  EXPECT_EQ(Acquire(queue, 1, region::kAll), R(1000, 150));
  EXPECT_EQ(FreeEntries(queue), 4u);
  EXPECT_EQ(Acquire(queue, 1, region::kAll), R(0, 0));
  // Give back joins at the front: 940 + 60 = 1000 meets the start of the waiting region, which
  // grows downwards to (940, 150).
  Submit(queue, 2, 1000, 90);
  GiveBack(queue, 2, 940, 60);
  EXPECT_EQ(Acquire(queue, 2, region::kAll), R(940, 150));
}

// Without merging, regions keep the borders they were submitted with. Touching regions take two
// entries, and a wish for 60 gets nothing from a front region of 100, because it would have to be
// cut. Even kAll hands out one region per call.
TEST_F(QueueTest, QueueWithoutMerging) {
  const uint32_t queue = Build(0, 4);
  Submit(queue, 1, 1000, 100);
  Submit(queue, 1, 1100, 50);
  EXPECT_EQ(FreeEntries(queue), 2u);
  EXPECT_EQ(Acquire(queue, 1, 60), R(0, 0));
  EXPECT_EQ(Acquire(queue, 1, region::kAll), R(1000, 100));
  EXPECT_EQ(Acquire(queue, 1, region::kAll), R(1100, 50));
  // A region that starts at address 0 or has length 0 counts as empty: both are dropped without
  // using an entry.
  Submit(queue, 2, 0, 10);
  Submit(queue, 2, 10, 0);
  EXPECT_EQ(FreeEntries(queue), 4u);
}

// Of the 100 bytes acquired for writing, the commit submits the first 30 to side 1 and gives the
// other 70 back to side 0, where they start at 5000 + 30 = 5030.
TEST_F(QueueTest, CommitsSplitTheRegionBetweenTheSides) {
  const uint32_t queue = Build(1, 4);
  Submit(queue, 0, 5000, 100);
  const uint32_t region = Region();
  Call(addr::kSndBBufferAcquireWrite, {queue, region});
  EXPECT_EQ(RegionAt(region), R(5000, 100));
  Call(addr::kSndBBufferCommitWrite, {queue, region, 30});
  EXPECT_EQ(Amount(queue, 1), 30u);
  EXPECT_EQ(Acquire(queue, 0, region::kAll), R(5030, 70));
  Call(addr::kSndBBufferAcquireRead, {queue, region});
  EXPECT_EQ(RegionAt(region), R(5000, 30));
  // A count above the region's length is cut to it: 1000 consumes just the 30 bytes there are, and
  // they become free room on side 0.
  Call(addr::kSndBBufferCommitRead, {queue, region, 1000});
  EXPECT_EQ(CallR(addr::kSndBBufferDataAmount, {queue}), 0u);
  EXPECT_EQ(Amount(queue, 0), 30u);
}

// Cutting (500, 10) at 4 gives (500, 4) and (504, 6). When nothing remains, the rest is (0, 0) and
// not an empty region at 510, while a wish for 0 keeps the start in the first part and leaves the
// whole region as the rest.
TEST_F(QueueTest, SplitTable) {
  struct Case {
    uint32_t start, length, wanted;
    R first, rest;
  };
  const Case cases[] = {{500, 10, 10, {500, 10}, {0, 0}}, {500, 10, 4, {500, 4}, {504, 6}},
                        {500, 10, region::kAll, {500, 10}, {0, 0}}, {500, 10, 0, {500, 0}, {500, 10}}};
  for (const Case& c : cases) {
    const uint32_t in = Region(c.start, c.length), rest = Region(1, 1);
    // The input region is also the output for the first part, so the split has to read start and
    // length before it overwrites them.
    Call(addr::kSndBRegionSplit, {in, c.wanted, in, rest});
    EXPECT_EQ(RegionAt(in), c.first) << c.wanted;
    EXPECT_EQ(RegionAt(rest), c.rest) << c.wanted;
  }
}

TEST_F(QueueTest, ARegionWithoutAFreeEntryIsReportedAndResetReturnsAll) {
  const uint32_t queue = Build(1, 4);
  // Lists 0 and 1 get two regions each, 10 bytes long and at least 2000 apart within a list, so
  // nothing merges and the four entries are used up.
  for (uint32_t i = 0; i < 4; ++i) Submit(queue, i % 2, 1000 * (i + 1), 10);
  EXPECT_EQ(FreeEntries(queue), 0u);
  // Lists 2 and 3 are empty, so there is no neighbour to merge with, and the shared pool has no
  // entry left. Submit and give back each report this once, and the region is not stored.
  Submit(queue, 3, 9000, 10);
  GiveBack(queue, 2, 9500, 10);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgQueueNoEntry, addr::text::kMsgQueueNoEntry}));
  EXPECT_EQ(Amount(queue, 3), 0u);
  Call(addr::kSndBIfaceCall1, {queue});
  EXPECT_EQ(FreeEntries(queue), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Amount(queue, i), 0u);
}

// An owned queue lies 8 bytes into its allocated block, whose first word names the allocator. The
// sizes with options are 72 bytes larger for the lock, and the reported heap size exceeds the
// block really taken by 88 - 8 = 80 bytes.
TEST_F(QueueTest, OwnedQueuesComeFromTheAllocatorAndGoBackToIt) {
  const uint32_t options = Alloc(8);
  LayWords(options, {1, 1});
  EXPECT_EQ(CallR(addr::kSndBRegionQueueHeapSizeEx, {1, 6, options}), 48u + 72 + 96 + 8 + 88);
  EXPECT_EQ(CallR(addr::kSndBRegionQueueHeapSize, {1, 6}), 48u + 96 + 8 + 88);
  const uint32_t queue = CallR(addr::kSndBRegionQueueCreateEx, {allocator(), 1, 6, options});
  ASSERT_NE(queue, 0u);
  EXPECT_EQ(Word(queue), addr::kOwnedQueueTable);
  EXPECT_EQ(Word(queue - 8), allocator());
  EXPECT_EQ(live_blocks().at(queue - 8), 48u + 72 + 96 + 8 + 8);
  EXPECT_NE(Word(queue + queue::kLock), 0u);
  Submit(queue, 1, 100, 5);
  EXPECT_EQ(Amount(queue, 1), 5u);
  EXPECT_EQ(FreeEntries(queue), 5u);
  Call(addr::kSndBObjectDestroy, {queue});
  EXPECT_EQ(Word(addr::kDestroyTagWord), addr::text::kLibraryId);
  ExpectNoLeaks();
  // Created without options, the queue has no lock. It is destroyed through slot 0 of its table
  // this time, which must free the block just as the direct destroy call does.
  const uint32_t plain = CallR(addr::kSndBRegionQueueNew, {allocator(), 0, 2});
  EXPECT_EQ(Word(plain + queue::kLock), 0u);
  Call(addr::kSndBIfaceCall0Tagged, {plain});
  ExpectNoLeaks();
  FailNthAllocation(1);
  EXPECT_EQ(CallR(addr::kSndBRegionQueueNew, {allocator(), 0, 2}), 0u);
  ASSERT_EQ(SeenNotices().size(), 1u);
  // A search that may only match at position 0 makes this a prefix test, so the notice can carry
  // more text behind the message.
  EXPECT_EQ(SeenNotices()[0].text.rfind(rex::LoadString(base(), addr::text::kMsgQueueNoMemory), 0), 0u);
}

// The block is already allocated when the lock creation fails. Queue and ring must both report it,
// return 0 and free that block, since the caller gets no address to free it by.
TEST_F(QueueTest, AFailedLockGivesTheOwnedBlockBack) {
  FakeAt(addr::kSndBLockCreate).Returns(0);
  const uint32_t options = Alloc(8);
  LayWords(options, {1, 1});
  EXPECT_EQ(CallR(addr::kSndBRegionQueueCreateEx, {allocator(), 1, 4, options}), 0u);
  const uint32_t config = Alloc(20);
  LayWords(config, {1, 64, 16, 8, 0});
  EXPECT_EQ(CallR(addr::kSndBRingCreate, {config, allocator(), 1}), 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgQueueLockFailed, addr::text::kMsgRingLockFailed}));
  ExpectNoLeaks();
}

// A host model of one list: regions in order, merged when they touch.
struct ModelQueue {
  bool merge;
  // One pool serves all four lists, so regions waiting in one list can leave another without an
  // entry.
  uint32_t free;
  std::deque<std::pair<uint32_t, uint32_t>> lists[4];
};

TEST_F(QueueTest, SeededRunsAgreeWithAHostModel) {
  for (uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Seeds 11 and 13 run a merging queue, seed 12 one that keeps regions apart.
    const bool merge = seed % 2 == 1;
    const uint32_t entries = 6;
    const uint32_t queue = Build(merge, entries);
    ModelQueue m{merge, entries, {}};
    for (int step = 0; step < 300; ++step) {
      const uint32_t index = rng() % 4;
      auto& list = m.lists[index];
      const uint32_t op = rng() % 3;
      // Starts are multiples of 16 from 16 to 1024 and lengths run from 1 to 32, so no region is
      // empty, and a length of 16 or 32 ends where another may start. That makes merges happen by
      // chance, for example (32, 16) followed by a start of 48.
      const uint32_t start = 16 * (1 + rng() % 64), length = 1 + rng() % 32;
      if (op == 0) {
        Submit(queue, index, start, length);
        // Merging needs no entry and is tried first, so a touching region is accepted even when
        // the pool is used up. Otherwise a region without a free entry is dropped, and the model
        // does the same.
        if (merge && !list.empty() && list.back().first + list.back().second == start) {
          list.back().second += length;
        } else if (m.free > 0) {
          --m.free;
          list.push_back({start, length});
        }
      } else if (op == 1) {
        GiveBack(queue, index, start, length);
        if (merge && !list.empty() && start + length == list.front().first) {
          list.front() = {start, list.front().second + length};
        } else if (m.free > 0) {
          --m.free;
          list.push_front({start, length});
        }
      } else {
        const uint32_t wanted = rng() % 4 == 0 ? region::kAll : rng() % 40;
        R expect{0, 0};
        if (!list.empty()) {
          // A front region no longer than the wish is taken whole and frees its entry. A longer
          // one is cut only in a merging queue: with a wish of 0 that yields the front's start
          // with length 0, while the other kind answers (0, 0).
          if (list.front().second <= wanted) {
            expect = list.front();
            list.pop_front();
            ++m.free;
          } else if (merge) {
            expect = {list.front().first, wanted};
            list.front() = {list.front().first + wanted, list.front().second - wanted};
          }
        }
        ASSERT_EQ(Acquire(queue, index, wanted), expect);
      }
      uint32_t sum = 0;
      for (const auto& e : list) sum += e.second;
      // These stop at the first difference, because once queue and model disagree the later steps
      // would only repeat the error.
      ASSERT_EQ(Amount(queue, index), sum);
      ASSERT_EQ(FreeEntries(queue), m.free);
    }
  }
}

class RingTest : public AudioBTest {
 protected:
  uint32_t Build(uint32_t size, uint32_t mirror, uint32_t locked = 0, uint32_t alignment = 16) {
    const uint32_t config = Alloc(20);
    LayWords(config, {locked, size, mirror, alignment, 0x1234});
    const uint32_t work = CallR(addr::kSndBRingWorkSize, {config});
    // The size is the sum of header, optional lock, ring, mirror and the full alignment, which
    // leaves room to round the area's start up. For 1024 and 256 bytes, unlocked and aligned to
    // 16, that is 68 + 1024 + 256 + 16 = 1364.
    EXPECT_EQ(work, 68 + (locked ? 72 : 0) + size + mirror + alignment);
    return CallR(addr::kSndBRingBuild, {config, Alloc(work + 8), work});
  }
  std::pair<uint32_t, uint32_t> Acquire(uint32_t ring, uint32_t side, uint32_t wanted) {
    const uint32_t out = Region(0xAAAA, 0xBBBB);
    Call(addr::kSndBIfaceCall2, {ring, side, wanted, out});
    return RegionAt(out);
  }
  uint32_t Area(uint32_t ring) { return Word(ring + ring::kArea); }
  using R = std::pair<uint32_t, uint32_t>;
};

// Submitting bytes at the start of the ring also copies them behind its end, so a later region
// crossing the end can be read in one piece. Of 1024 bytes acquired 1000 are committed, and the 24
// left return to the writer.
TEST_F(RingTest, TheMirrorKeepsTheFirstBytesBehindTheRing) {
  const uint32_t ring = Build(1024, 256);
  const uint32_t area = Area(ring);
  EXPECT_EQ(area % 16, 0u);
  EXPECT_EQ(Acquire(ring, 0, region::kAll), R(area, 1024));
  // Since 7 is odd, the first 256 values all differ, so a mirror copied from a slightly wrong
  // offset would be noticed.
  for (uint32_t i = 0; i < 1024; ++i) rex::Store8(base(), area + i, uint8_t(i * 7));
  const uint32_t region = Region(area, 1024);
  Call(addr::kSndBBufferCommitWrite, {ring, region, 1000});
  EXPECT_EQ(Acquire(ring, 1, region::kAll), R(area, 1000));
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(rex::Load8(base(), area + 1024 + i), uint8_t(i * 7));
  EXPECT_EQ(CallR(addr::kSndBIfaceCall5, {ring, 0}), 24u);
  // Only sides 0 and 1 exist: another side has amount 0 and yields an empty region.
  EXPECT_EQ(CallR(addr::kSndBIfaceCall5, {ring, 2}), 0u);
  EXPECT_EQ(Acquire(ring, 2, 10), R(0, 0));
}

TEST_F(RingTest, ARegionRunningIntoTheMirrorIsCopiedToTheStart) {
  const uint32_t ring = Build(1024, 256);
  const uint32_t area = Area(ring);
  // Both positions at 900, the ring empty.
  rex::Store32(base(), ring + ring::kWritePos, 900);
  // The amounts have to be set along with the positions, because equal positions alone fit an
  // empty ring as well as a full one.
  rex::Store32(base(), ring + ring::kFree, 1024);
  rex::Store32(base(), ring + ring::kData, 0);
  rex::Store32(base(), ring + ring::kReadPos, 900);
  const R got = Acquire(ring, 0, 300);
  EXPECT_EQ(got, R(area + 900, 300));
  // From 900 there are 124 bytes to the ring's end, so 300 bytes reach 176 into the mirror. The
  // position wraps to 900 + 300 - 1024 = 176.
  EXPECT_EQ(Word(ring + ring::kWritePos), 176u);
  for (uint32_t i = 0; i < 300; ++i) rex::Store8(base(), area + 900 + i, uint8_t(0x40 + i));
  Call(addr::kSndBIfaceCall4, {ring, 1, Region(got.first, got.second)});
  // The submit copied the part written into the mirror to the start of the ring, where later
  // regions expect it. Its first byte was number 124 of the region.
  for (uint32_t i = 0; i < 176; ++i) ASSERT_EQ(rex::Load8(base(), area + i), uint8_t(0x40 + 124 + i));
  EXPECT_EQ(Acquire(ring, 1, region::kAll), R(area + 900, 300));
}

// A region can go back only if it ends at the current position. (10, 20) ends at 30 while the
// position is 100, so it is ignored; (60, 40) ends at 100 and moves the position back to 60,
// leaving 1024 - 60 = 964 bytes free.
TEST_F(RingTest, GiveBackRestoresOnlyTheTailOfTheLastAcquisition) {
  const uint32_t ring = Build(1024, 256);
  const uint32_t area = Area(ring);
  EXPECT_EQ(Acquire(ring, 0, 100), R(area, 100));
  Call(addr::kSndBIfaceCall3, {ring, 0, Region(area + 10, 20)});  // not the tail
  EXPECT_EQ(Word(ring + ring::kWritePos), 100u);
  Call(addr::kSndBIfaceCall3, {ring, 0, Region(area + 60, 40)});
  EXPECT_EQ(Word(ring + ring::kWritePos), 60u);
  EXPECT_EQ(CallR(addr::kSndBIfaceCall5, {ring, 0}), 964u);
  const uint32_t other = Region(area, 4);
  Call(addr::kSndBIfaceCall3, {ring, 5, other});
  // Given to a side that doesn't exist, the region itself is emptied and the ring stays as it was.
  EXPECT_EQ(RegionAt(other), R(0, 0));
}

TEST_F(RingTest, SeededRunsAgreeWithAHostModel) {
  for (uint32_t seed : {21u, 22u, 23u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const uint32_t size = 256, mirror = 64;
    const uint32_t ring = Build(size, mirror);
    std::deque<uint8_t> model;  // bytes written and not yet read
    uint8_t next = 0;
    for (int step = 0; step < 400; ++step) {
      if (rng() % 2 == 0) {
        const uint32_t wanted = rng() % 100;
        const R w = Acquire(ring, 0, wanted);
        const uint32_t free = size - uint32_t(model.size());
        // Only an upper bound holds, because a region also ends with the mirror. At write position
        // 250 there are 6 + 64 = 70 bytes in one piece, however much is free beyond that.
        ASSERT_LE(w.second, std::min(wanted, free));
        const uint32_t written = w.second ? rng() % (w.second + 1) : 0;
        for (uint32_t i = 0; i < written; ++i) {
          rex::Store8(base(), w.first + i, next);
          model.push_back(next++);
        }
        Call(addr::kSndBBufferCommitWrite, {ring, Region(w.first, w.second), written});
      } else {
        const R rd = Acquire(ring, 1, rng() % 100);
        const uint32_t consumed = rd.second ? rng() % (rd.second + 1) : 0;
        // Every byte acquired is compared, though only some are consumed. The others go back with
        // the commit and are read again by a later step, which also checks that giving back loses
        // nothing.
        for (uint32_t i = 0; i < rd.second; ++i) ASSERT_EQ(rex::Load8(base(), rd.first + i), model[i]) << i;
        model.erase(model.begin(), model.begin() + consumed);
        Call(addr::kSndBBufferCommitRead, {ring, Region(rd.first, rd.second), consumed});
      }
      ASSERT_EQ(CallR(addr::kSndBIfaceCall5, {ring, 1}), model.size());
      ASSERT_EQ(CallR(addr::kSndBIfaceCall5, {ring, 0}), size - model.size());
      // Both positions wrap to 0 on reaching the size and so stay below it.
      ASSERT_LT(Word(ring + ring::kWritePos), size);
      ASSERT_LT(Word(ring + ring::kReadPos), size);
    }
  }
}

// The buffer calls reach a ring of the library's directly; a ring whose table is a copy elsewhere goes
// through the table. Both must leave the same words, regions, bytes and r3 after every call.
TEST_F(RingTest, BufferCallsOnARingEqualTheCallsThroughItsTable) {
  const uint32_t size = 256, mirror = 64;
  const uint32_t direct = Build(size, mirror), through = Build(size, mirror);
  const uint32_t copy = Alloc(24);
  // Copies the six slots, so the second ring runs the same operations but its table address is no
  // longer the library's own.
  for (uint32_t i = 0; i < 6; ++i) rex::Store32(base(), copy + 4 * i, Word(addr::kRingTable + 4 * i));
  rex::Store32(base(), through + ring::kTable, copy);
  const uint32_t rings[] = {direct, through};
  auto same = [&](const char* what) {
    // The area word is left out because the two rings lie at different addresses. The other words
    // from kData on have to match exactly.
    for (uint32_t f = ring::kData; f < ring::kSize; f += 4) {
      if (f != ring::kArea) {
        ASSERT_EQ(Word(direct + f), Word(through + f)) << what << " word +" << f;
      }
    }
    ASSERT_EQ(0, std::memcmp(rex::HostPtr(base(), Area(direct)), rex::HostPtr(base(), Area(through)), size + mirror)) << what;
  };
  std::mt19937 rng(5);
  uint8_t next = 0;
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    const bool write = rng() % 2 == 0;
    const uint32_t keep = rng(), fill = next;
    uint32_t r3[2] = {};
    R got[2];
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t out = Region(0xAAAA, 0xBBBB);
      Call(write ? addr::kSndBBufferAcquireWrite : addr::kSndBBufferAcquireRead, {rings[k], out});
      r3[k] = uint32_t(Result());
      got[k] = RegionAt(out);
      // Starts become offsets into each ring's own area, which makes the two results comparable.
      got[k].first -= Area(rings[k]);  // an empty region starts at the position too
    }
    ASSERT_EQ(got[0], got[1]);
    ASSERT_EQ(r3[0], direct);
    ASSERT_EQ(r3[1], through);
    same("acquire");
    // Some of the region taken (all, none or a part), written first when it is a write.
    const uint32_t n = got[0].second == 0 ? 0 : keep % 3 == 0 ? got[0].second : keep % 3 == 1 ? 0 : keep % (got[0].second + 1);
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t start = Area(rings[k]) + got[k].first;
      if (write) {
        for (uint32_t i = 0; i < n; ++i) rex::Store8(base(), start + i, uint8_t(fill + i));
      }
      Call(write ? addr::kSndBBufferCommitWrite : addr::kSndBBufferCommitRead, {rings[k], Region(start, got[k].second), n});
      r3[k] = uint32_t(Result());
    }
    // Advances only after both rings were filled from the same value, so their bytes stay equal.
    if (write) next = uint8_t(next + n);
    ASSERT_EQ(r3[0], direct);
    ASSERT_EQ(r3[1], through);
    same("commit");
    for (uint32_t side = 0; side < 3; ++side) {
      ASSERT_EQ(CallR(addr::kSndBIfaceCall5, {direct, side}), CallR(addr::kSndBIfaceCall5, {through, side}));
    }
    ASSERT_EQ(CallR(addr::kSndBBufferDataAmount, {direct}), CallR(addr::kSndBBufferDataAmount, {through}));
    if (step % 50 == 0) {
      // Regions no acquisition gave: from address 0, and one shorter than the count.
      for (uint32_t k = 0; k < 2; ++k) {
        Call(addr::kSndBBufferCommitRead, {rings[k], Region(0, 16), 4});
        Call(addr::kSndBBufferCommitWrite, {rings[k], Region(0, 16), 0});
        Call(addr::kSndBBufferCommitRead, {rings[k], Region(Area(rings[k]) + 3, 5), 9});
      }
      same("odd regions");
    }
  }
}

// A hook at one of the ring's operations sees every buffer call that would run it.
TEST_F(RingTest, AHookAtARingOperationIsCalledThroughTheBufferCalls) {
  const uint32_t ring = Build(256, 64);
  auto& acquire = FakeAt(addr::kSndBRingAcquire);
  // The data amount call and the call through slot 5 both have to land in this fake, hence the two
  // calls counted below.
  auto& amount = FakeAt(addr::kSndBRingAmount).Returns(77);
  Call(addr::kSndBBufferAcquireRead, {ring, Region()});
  Call(addr::kSndBBufferAcquireWrite, {ring, Region()});
  EXPECT_EQ(acquire.count(), 2u);
  EXPECT_EQ(CallR(addr::kSndBBufferDataAmount, {ring}), 77u);
  EXPECT_EQ(CallR(addr::kSndBIfaceCall5, {ring, 0}), 77u);
  EXPECT_EQ(amount.count(), 2u);
  // All 8 bytes of the region are committed, and they have to pass through the submit operation
  // exactly once.
  auto& submit = FakeAt(addr::kSndBRingSubmit);
  Call(addr::kSndBBufferCommitWrite, {ring, Region(Area(ring), 8), 8});
  EXPECT_EQ(submit.count(), 1u);
}

// A mirror copy runs guest code: a lock laid on the ring meanwhile is taken by the rest of the commit
// (its submit and its give back), though the ring had none when the commit began.
TEST_F(RingTest, ALockLaidDuringAMirrorCopyIsTakenByTheRestOfTheCommit) {
  const uint32_t ring = Build(256, 64);
  const uint32_t area = Area(ring);
  auto& enter = FakeAt(addr::kSndBLockEnter);
  auto& leave = FakeAt(addr::kSndBLockLeave);
  // Looked up before the fake is laid over the same address, so that the fake can still carry out
  // the real copy after setting the lock.
  const rex::runtime::GuestFunction memmove = rex::runtime::CurrentDispatcher()->Lookup(guest::kMemmove);
  FakeAt(guest::kMemmove).Does([ring, memmove](PPCContext& c, uint8_t* b) {
    rex::Store32(b, ring + ring::kLock, 0x4444);
    memmove(c, b);
  });
  EXPECT_EQ(Acquire(ring, 0, region::kAll), R(area, 256));
  Call(addr::kSndBBufferCommitWrite, {ring, Region(area, 256), 100});  // its first 64 bytes are mirrored
  // The ring had no lock during the acquire. The submit's copy lays it, so the submit's own state
  // change enters it once and the give back once more. The lock is a made up address, which is why
  // enter and leave are fakes.
  ASSERT_EQ(enter.count(), 2u);
  ASSERT_EQ(leave.count(), 2u);
  for (const auto* calls : {&enter.calls(), &leave.calls()}) {
    for (const rex::testing::FakeCall& c : *calls) EXPECT_EQ(uint32_t(c.r3), 0x4444u);
  }
  EXPECT_EQ(Word(ring + ring::kData), 100u);
  // Acquiring all 256 bytes wrapped the position to 0, and giving back the 156 unused ones moved
  // it from there back to 100.
  EXPECT_EQ(Word(ring + ring::kWritePos), 100u);
}

// The buffer calls run the ring's operations directly only while the ring's table names every one of
// them: a table word changed to another function sends the call through the table, where the other
// slots still reach the ring's own operations.
TEST_F(RingTest, ATableWordNamingAnotherFunctionSendsTheBufferCallsThroughTheTable) {
  const uint32_t ring = Build(256, 64);
  const uint32_t other = addr::kSndBRingReset;  // a function of the ring's that changes nothing here
  // The table lies outside the ring and is not this ring's alone, so its word is remembered here
  // and restored at the end.
  const uint32_t word = addr::kRingTable + 4 * region::kSlotGiveBack, kept = Word(word);
  rex::Store32(base(), word, other);
  auto& give_back = FakeAt(other);
  const uint32_t out = Region();
  Call(addr::kSndBBufferAcquireWrite, {ring, out});
  EXPECT_EQ(RegionAt(out), R(Area(ring), 256u));
  Call(addr::kSndBBufferCommitWrite, {ring, Region(Area(ring), 256), 8});
  EXPECT_EQ(give_back.count(), 1u);                      // the rest, through the changed word
  EXPECT_EQ(give_back.calls()[0].r4, 0u);                // to the writing side
  EXPECT_EQ(CallR(addr::kSndBBufferDataAmount, {ring}), 8u);  // the submit, through its own word
  EXPECT_EQ(CallR(addr::kSndBIfaceCall5, {ring, 0}), 0u);     // nothing given back
  rex::Store32(base(), word, kept);
}

// The ring sizes follow the same pattern as the queue's: the form with options adds 72 bytes for
// the lock. A ring created without naming a label gets the library's own, and all of its 1024
// bytes start out free.
TEST_F(RingTest, OwnedRingsAndHeapSizes) {
  const uint32_t options = Alloc(8);
  LayWords(options, {1, 1});
  EXPECT_EQ(CallR(addr::kSndBRingHeapSizeEx, {1024, 512, 4, options}), 68u + 72 + 1024 + 512 + 4 + 88);
  EXPECT_EQ(CallR(addr::kSndBRingHeapSize, {1024, 512, 4}), 68u + 1024 + 512 + 4 + 88);
  const uint32_t ring = CallR(addr::kSndBRingNew, {allocator(), 1024, 512, 4});
  ASSERT_NE(ring, 0u);
  EXPECT_EQ(Word(ring), addr::kOwnedRingTable);
  EXPECT_EQ(Word(ring + ring::kLabel), addr::text::kRingLabel);
  EXPECT_EQ(CallR(addr::kSndBIfaceCall5, {ring, 0}), 1024u);
  Call(addr::kSndBIfaceCall0Tagged, {ring});
  ExpectNoLeaks();
}

TEST_F(RingTest, ProducerAndConsumerOnLockedBuffers) {
  for (bool use_ring : {true, false}) {
    SCOPED_TRACE(use_ring ? "ring" : "queue");
    uint32_t buffer = 0, storage = 0;
    const uint32_t total = 20000;
    if (use_ring) {
      buffer = Build(512, 128, 1);
    } else {
      const uint32_t options = Alloc(8);
      LayWords(options, {1, 1});
      buffer = CallR(addr::kSndBRegionQueueCreateEx, {allocator(), 1, 80, options});
      storage = Alloc(4096);
      // The queue's free side holds the storage in 64 regions of 64 bytes.
      for (uint32_t i = 0; i < 64; ++i) Call(addr::kSndBIfaceCall4, {buffer, 0, Region(storage + 64 * i, 64)});
    }
    // The consumer thread only sets this flag on a mismatch, and the result is checked after both
    // threads have ended.
    std::atomic<bool> bad{false};
    std::thread producer = OnHostThread([&](PPCContext& c) {
      rex::GuestStackFrame frame(c, base(), 8);
      const uint32_t region = frame.Local();
      uint32_t sent = 0;
      while (sent < total) {
        rex::CallGuest(c, base(), addr::kSndBBufferAcquireWrite, {buffer, region});
        const uint32_t start = rex::Load32(base(), region), length = rex::Load32(base(), region + 4);
        // The last region may be longer than what is left to send. The commit then passes the
        // smaller count, and the rest returns to the free side.
        const uint32_t n = std::min(length, total - sent);
        // The pattern repeats every 251 bytes, which divides neither 512 nor 4096. Bytes left from
        // an earlier round through the buffer therefore differ from the ones expected: after 512
        // bytes the pattern is 10 further on.
        for (uint32_t i = 0; i < n; ++i) rex::Store8(base(), start + i, uint8_t((sent + i) % 251));
        sent += n;
        // An empty region means the buffer is full at the moment: there is nothing to commit, and
        // the thread yields so the consumer can make room.
        if (length != 0) rex::CallGuest(c, base(), addr::kSndBBufferCommitWrite, {buffer, region, n});
        if (n == 0) std::this_thread::yield();
      }
    });
    std::thread consumer = OnHostThread([&](PPCContext& c) {
      rex::GuestStackFrame frame(c, base(), 8);
      const uint32_t region = frame.Local();
      uint32_t got = 0;
      while (got < total) {
        rex::CallGuest(c, base(), addr::kSndBBufferAcquireRead, {buffer, region});
        const uint32_t start = rex::Load32(base(), region), length = rex::Load32(base(), region + 4);
        for (uint32_t i = 0; i < length; ++i) {
          if (rex::Load8(base(), start + i) != uint8_t((got + i) % 251)) bad = true;
        }
        got += length;
        if (length != 0) rex::CallGuest(c, base(), addr::kSndBBufferCommitRead, {buffer, region, length});
        if (length == 0) std::this_thread::yield();
      }
    });
    producer.join();
    consumer.join();
    EXPECT_FALSE(bad.load());
  }
  // A region lost for want of an entry would have been reported, so silence here shows that none
  // was.
  EXPECT_TRUE(Messages().empty());
}

class ViewTest : public AudioBTest {};

// An area of 19 bytes is refused with a message; 20 are enough, although the view here starts 4
// bytes into them. Without an inner object the view answers as an empty one does, with amount 0
// and empty regions, and reports nothing.
TEST_F(ViewTest, ForwardsByKindAndGuardsMisuse) {
  EXPECT_EQ(CallR(addr::kSndBRegionViewInit, {Alloc(32), 19}), 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgViewBadArea}));
  ClearSeen();
  const uint32_t area = Alloc(32) + 4;
  const uint32_t view = CallR(addr::kSndBRegionViewInit, {area, 20});
  ASSERT_EQ(view, area + 4);
  EXPECT_EQ(CallR(addr::kSndBRegionViewName, {view}), addr::text::kViewId);
  const uint32_t out = Region(1, 1), len = Alloc(4);
  EXPECT_EQ(CallR(addr::kSndBRegionViewAmount, {view, 1}), 0u);
  Call(addr::kSndBRegionViewAcquire, {view, 1, 10, out});
  EXPECT_EQ(RegionAt(out), std::make_pair(0u, 0u));
  EXPECT_EQ(CallR(addr::kSndBRegionViewPeek, {view, 1, 10, len}), 0u);
  EXPECT_EQ(Word(len), 0u);
  EXPECT_TRUE(Messages().empty());

  const uint32_t config = Alloc(12);
  LayWords(config, {0, 1, 4});
  const uint32_t queue = CallR(addr::kSndBRegionQueueBuild, {config, Alloc(256), 256});
  Call(addr::kSndBRegionViewSetInner, {view, queue});
  Call(addr::kSndBRegionViewSubmit, {view, 1, Region(3000, 40)});
  // Through the view's table: slot 9 amount, slot 6 acquire.
  EXPECT_EQ(uint32_t(rex::CallVirtual(ctx, base(), view, view::kSlotAmount, {1})), 40u);
  // Peek succeeds only if the whole wish can be met: 50 of 40 bytes returns 0 but still stores the
  // 40 available, while 40 returns 1. The length pointer may be null.
  EXPECT_EQ(CallR(addr::kSndBRegionViewPeek, {view, 1, 50, len}), 0u);
  EXPECT_EQ(Word(len), 40u);
  EXPECT_EQ(CallR(addr::kSndBRegionViewPeek, {view, 1, 40, 0}), 1u);
  rex::CallVirtual(ctx, base(), view, view::kSlotAcquire, {1, 10, out});
  EXPECT_EQ(RegionAt(out), std::make_pair(3000u, 10u));
  Call(addr::kSndBRegionViewGiveBack, {view, 1, out});
  EXPECT_EQ(CallR(addr::kSndBRegionViewAmount, {view, 1}), 40u);
  Call(addr::kSndBRegionViewReset, {view});
  EXPECT_EQ(CallR(addr::kSndBRegionViewAmount, {view, 1}), 0u);

  // A null view and a null region are both reported with the same message, and the amount of a
  // null view is -1 rather than 0, which keeps it apart from an empty list.
  EXPECT_EQ(int32_t(CallR(addr::kSndBRegionViewAmount, {0, 1})), -1);
  Call(addr::kSndBRegionViewSubmit, {view, 1, 0});
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgViewNull, addr::text::kMsgViewNull}));
  ClearSeen();
  // In mode 1 the unsupported call is counted as suppressed and not delivered, so it reports at a
  // level that this mode holds back.
  rex::Store32(base(), addr::kNotifyMode, 1);
  Call(addr::kSndBRegionViewUnsupported, {view});
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Word(addr::kNotifySuppressed), 1u);
  Call(addr::kSndBRegionViewClear, {view});
  EXPECT_EQ(Word(view + view::kInner), 0u);
}

}  // namespace
}  // namespace game::audio_b_base
