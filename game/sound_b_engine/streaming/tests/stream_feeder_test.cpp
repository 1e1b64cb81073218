// Stream feeders over a shared pool: windows of temporary files streamed through scripted file
// readers (reads complete a few updates later) into region queues drained at different rates.
#include <fstream>
#include <map>
#include <random>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "rex/testing/oracle.h"
#include "streaming_test.h"

namespace game::sound_b_engine {
namespace {

// Slot i sits at kReaderSlots + 4 * i, so the seven run from 0x100 to 0x118 in the window and stay
// clear of the factory at 0x140.
constexpr uint32_t kReaderSlots = kTestWindow + 0x100;  // seven slots
constexpr uint32_t kFactory = kTestWindow + 0x140;
// Registered together with the factory and checked when the factory is called, which proves that
// it is passed through unchanged.
constexpr uint32_t kUserWord = 0x5EED;

// A file reader in the test: its status, the file it opened and the read it has outstanding.
struct Reader {
  std::string name;
  uint32_t id = 0;
  // Moves from idle to 1 (busy) on an open or a read, then to done or failed once the countdown
  // runs out.
  uint32_t status = file_reader::kIdle;
  int countdown = 0;  // updates until the open or read completes
  int64_t position = 0;
  uint32_t list = 0, count = 0;
  bool reading = false;
  // These two lists gain one element for each read and are not cleared by a new open, so element 0
  // is the first read of the reader's life.
  std::vector<uint32_t> read_counts;
  std::vector<int64_t> read_bytes;
  uint32_t opens = 0;
};

// Fixture with a scripted reader behind the feeder. The factory fake creates guest objects whose
// slots lead to host Reader records. Opens and reads finish in Advance after latency_ updates, and
// the bytes then pass through pool blocks into a region queue that Drain empties. Tests steer it
// with latency_, stuck_, fail_reads_ and refuse_reader_, and must call PoolSetup before NewFeeder.
class StreamFeederTest : public StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    // The object's first word points to this table, and entry i holds the address of fake i, so a
    // call through the object's slot i enters that fake.
    const uint32_t table = Alloc(32);
    for (uint32_t i = 0; i < 7; ++i) rex::Store32(base(), table + 4 * i, kReaderSlots + 4 * i);
    FakeAt(kFactory).Does([this, table](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(rex::Load32(b, uint32_t(c.r3)), allocator());
      EXPECT_EQ(uint32_t(c.r4), kUserWord);
      if (refuse_reader_) {
        c.r3 = 0;
        return;
      }
      const uint32_t object = Alloc(16);
      rex::Store32(b, object, table);
      // The guest address is the key by which the slot fakes and ReaderOf find the host record
      // again.
      readers_[object] = Reader{};
      c.r3 = object;
    });
    auto slot = [this](uint32_t i, std::function<void(Reader&, PPCContext&, uint8_t*)> fn) {
      FakeAt(kReaderSlots + 4 * i).Does([this, fn](PPCContext& c, uint8_t* b) {
        auto it = readers_.find(uint32_t(c.r3));
        ASSERT_NE(it, readers_.end());
        fn(it->second, c, b);
      });
    };
    // A reader destroyed in the middle of a read gives back its place in the in-flight count. Its
    // record stays in the map.
    slot(file_reader::kSlotDestroy, [this](Reader& r, PPCContext&, uint8_t*) {
      if (r.reading) --in_flight_;
      ++destroyed_;
    });
    slot(file_reader::kSlotOpen, [this](Reader& r, PPCContext& c, uint8_t* b) {
      EXPECT_EQ(r.status, file_reader::kIdle);
      r.id = uint32_t(c.r4);
      r.name = rex::LoadString(b, uint32_t(c.r5), 256);
      r.status = 1;
      r.countdown = latency_;
      ++r.opens;
    });
    // A stuck reader ignores the stop and stays busy. Otherwise an outstanding read is dropped
    // without copying anything, and a failed status is kept rather than turned into idle.
    slot(file_reader::kSlotStop, [this](Reader& r, PPCContext&, uint8_t*) {
      if (stuck_) return;
      if (r.reading) --in_flight_;
      r.reading = false;
      if (r.status != file_reader::kFailed) r.status = file_reader::kIdle;
    });
    // A read may start only when the open or the previous read is done. Just the address of the
    // scatter list is kept, so its entries have to stay valid until Advance uses them.
    slot(file_reader::kSlotRead, [this](Reader& r, PPCContext& c, uint8_t*) {
      EXPECT_EQ(r.status, file_reader::kDone);
      r.list = uint32_t(c.r4);
      r.count = uint32_t(c.r5);
      r.reading = true;
      r.status = 1;
      r.countdown = latency_;
      max_in_flight_ = std::max(max_in_flight_, ++in_flight_);
      int64_t bytes = 0;
      for (uint32_t i = 0; i < r.count; ++i) bytes += Long(r.list + scatter_entry::kSize * i + scatter_entry::kLength);
      r.read_counts.push_back(r.count);
      r.read_bytes.push_back(bytes);
    });
    // Nothing else moves the position, not even a finished read, so a feeder that failed to seek
    // before its next read would get the same bytes again.
    slot(file_reader::kSlotSeek, [](Reader& r, PPCContext& c, uint8_t*) { r.position = int64_t(c.r4); });
    slot(file_reader::kSlotUpdate, [this](Reader& r, PPCContext&, uint8_t*) { Advance(r); });
    slot(file_reader::kSlotGetStatus, [](Reader& r, PPCContext& c, uint8_t*) { c.r3 = r.status; });
    // No real time passes: the clock is moved on by a million units for each millisecond asked
    // for, so bounded waits end at once and can be counted.
    FakeAt(ba::kSndBSleep).Does([this](PPCContext& c, uint8_t*) {
      ++sleeps_;
      AdvanceClock(uint64_t(c.r3) * 1000000);
    });
  }

  // A busy reader finishes after its latency: the read copies the file's bytes into the entries.
  void Advance(Reader& r) {
    // The order of the tests matters: the countdown falls only for a busy reader that is not
    // stuck. With a latency of 2 the first update brings it to 1 and returns, and the second
    // brings it to 0 and completes.
    if (r.status != 1 || stuck_ || --r.countdown > 0) return;
    if (r.reading) {
      --in_flight_;
      r.reading = false;
      if (fail_reads_) {
        r.status = file_reader::kFailed;
        return;
      }
      std::ifstream in(r.name, std::ios::binary);
      in.seekg(r.position);
      for (uint32_t i = 0; i < r.count; ++i) {
        const uint32_t at = Word(r.list + scatter_entry::kSize * i + scatter_entry::kData);
        const int64_t n = Long(r.list + scatter_entry::kSize * i + scatter_entry::kLength);
        EXPECT_EQ(n % 32, 0);
        std::vector<char> bytes(size_t(n), 0);
        in.read(bytes.data(), n);
        // A length reaching past the end of the file leaves zeros in the buffer and sets the
        // stream's error flags, which would make later operations on it fail if they were not
        // cleared.
        in.clear();
        std::memcpy(rex::HostPtr(base(), at), bytes.data(), size_t(n));
      }
    }
    r.status = file_reader::kDone;
  }

  // The fixed seed gives the same bytes on each run. A copy stays in contents_, so Window can
  // build the expected data without going through the code under test.
  std::string MakeFile(const std::string& name, size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<char> bytes(size);
    for (char& c : bytes) c = char(rng());
    const std::string path = files_.Path(name);
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // reader opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(size));
    contents_[path] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    return path;
  }
  // The window must lie inside a file made by MakeFile, since neither the path nor the range is
  // checked.
  std::vector<uint8_t> Window(const std::string& path, size_t start, size_t length) {
    const auto& all = contents_[path];
    return {all.begin() + std::ptrdiff_t(start), all.begin() + std::ptrdiff_t(start + length)};
  }

  uint32_t NewBuffer() {
    const uint32_t options = Alloc(8);
    LayWords(options, {0, 1});
    const uint32_t q = uint32_t(CallR(ba::kSndBRegionQueueCreate, {allocator(), 1, 16, options}));
    EXPECT_NE(q, 0u);
    buffers_.push_back(q);
    return q;
  }
  // The decoder's side: takes up to `budget` readable bytes, appending them to `out`.
  void Drain(uint32_t buffer, size_t budget, std::vector<uint8_t>& out) {
    // One guest region is allocated on first use and shared by all later calls, because Drain runs
    // thousands of times in some tests.
    if (region_ == 0) region_ = Alloc(8);
    const uint32_t region = region_;
    while (budget > 0) {
      Call(ba::kSndBStreamLockForRead, {buffer, region});
      const uint32_t size = Word(region + audio_b_base::region::kLength);
      if (size == 0) break;
      const uint32_t n = uint32_t(std::min<size_t>(size, budget));
      const uint8_t* p = rex::HostPtr(base(), Word(region + audio_b_base::region::kStart));
      out.insert(out.end(), p, p + n);
      Call(ba::kSndBStreamCommitRead, {buffer, region, n});
      budget -= n;
    }
  }

  // The pool and the factory are global to all feeders, and a feeder created before a pool is set
  // is refused.
  void PoolSetup(uint32_t blocks, uint32_t block_size, float per_stream, float least) {
    pool_ = NewPool(blocks, block_size, per_stream, least);
    Call(addr::kSndBStreamFeederSetPool, {pool_});
    Call(addr::kSndBStreamFeederSetReaderFactory, {kFactory, kUserWord});
  }
  // The rate is in bits per second: 64000 means 8000 bytes of stream a second.
  uint32_t NewFeeder(uint32_t buffer, float rate) {
    const uint32_t feeder = uint32_t(CallR(addr::kSndBStreamFeederCreate, {allocator(), buffer}));
    EXPECT_NE(feeder, 0u);
    ctx.f1 = rate;
    Call(addr::kSndBStreamFeederSetRate, {feeder});
    return feeder;
  }
  bool Queue(uint32_t feeder, const std::string& path, int64_t start, int64_t length, uint32_t repeat = 0) {
    const uint32_t name = Alloc(uint32_t(path.size() + 1));
    LayString(name, path);
    return CallR(addr::kSndBStreamFeederQueueRequest, {feeder, 42, name, uint64_t(start), uint64_t(length), repeat}) == 1;
  }
  uint32_t State(uint32_t feeder) { return uint32_t(CallR(addr::kSndBStreamFeederGetState, {feeder})); }
  // Indexing adds an empty record when the address is unknown, so this is meant for a feeder that
  // still has its reader.
  Reader& ReaderOf(uint32_t feeder) { return readers_[Word(feeder + stream_feeder::kReader)]; }
  // Feeders share one read slot, so after each update no more than one read may be outstanding
  // among them all, and the global word must agree with the fixture's own count. A failed
  // assertion leaves just this helper, so a caller that has to stop must check HasFatalFailure.
  void Update(uint32_t feeder) {
    Call(addr::kSndBStreamFeederUpdate, {feeder});
    ASSERT_LE(in_flight_, 1);
    ASSERT_EQ(Word(addr::kSndBReadInFlight), in_flight_ > 0 ? 1u : 0u);
  }
  // Destroying the feeders first returns their blocks, which is why the free list must then hold
  // the pool's full block count. The global pool word is cleared at the end, so it does not keep
  // pointing at a destroyed pool.
  void TearDownAll(std::initializer_list<uint32_t> feeders) {
    for (uint32_t feeder : feeders) Call(addr::kSndBStreamFeederDestroy, {feeder});
    for (uint32_t b : buffers_) Call(ba::kSndBObjectDestroy, {b});
    EXPECT_EQ(Free(pool_).size(), Word(pool_ + block_pool::kTotalBlocks));
    DestroyPool(pool_);
    Call(addr::kSndBStreamFeederSetPool, {0});
    ExpectNoLeaks();
  }

  rex::testing::OracleFiles files_;
  std::map<std::string, std::vector<uint8_t>> contents_;
  std::map<uint32_t, Reader> readers_;
  std::vector<uint32_t> buffers_;
  uint32_t pool_ = 0, region_ = 0;
  int latency_ = 2;
  int in_flight_ = 0, max_in_flight_ = 0;
  bool stuck_ = false, fail_reads_ = false, refuse_reader_ = false;
  uint32_t destroyed_ = 0, sleeps_ = 0;
};

// b finishes first; its drained queue must not stay the pool's neediest and starve a.
TEST_F(StreamFeederTest, TwoFeedersShareThePoolAndDeliverTheirFileWindowsByteForByte) {
  PoolSetup(16, 4096, 0.5f, 1.0f);
  const std::string a = MakeFile("a.bin", 300000, 1), b = MakeFile("b.bin", 200000, 2);
  const uint32_t in_a = NewBuffer(), in_b = NewBuffer();
  const uint32_t fa = NewFeeder(in_a, 64000.0f), fb = NewFeeder(in_b, 96000.0f);
  // a: two windows of a.bin, the second's start not a multiple of 32; b: a window of b.bin and one of a.bin.
  ASSERT_TRUE(Queue(fa, a, 1000, 50000));
  ASSERT_TRUE(Queue(fa, a, 123457, 40001));
  EXPECT_FALSE(Queue(fa, a, 0, 10));  // a third is refused
  ASSERT_TRUE(Queue(fb, b, 0, 70000));
  // This window ends exactly at the end of a.bin, 299000 + 1000 = 300000.
  ASSERT_TRUE(Queue(fb, a, 299000, 1000));
  for (uint32_t feeder : {fa, fb}) {
    Call(addr::kSndBStreamFeederEndOfRequests, {feeder});
    Call(addr::kSndBStreamFeederRequestStart, {feeder});
  }
  std::vector<uint8_t> got_a, got_b;
  int updates = 0;
  for (; updates < 20000 && (State(fa) != stream_feeder::kFinished || State(fb) != stream_feeder::kFinished); ++updates) {
    Call(addr::kSndBStreamFeederSchedule, {});
    Update(fa);
    Update(fb);
    if (HasFatalFailure()) return;
    // The budgets decide who ends first: b's 71000 bytes at 2500 a round need at least 29 rounds,
    // a's 90001 at 1500 need 61.
    Drain(in_a, 1500, got_a);
    Drain(in_b, 2500, got_b);
  }
  EXPECT_EQ(State(fa), stream_feeder::kFinished);
  EXPECT_EQ(State(fb), stream_feeder::kFinished);
  std::vector<uint8_t> want_a = Window(a, 1000, 50000), want_b = Window(b, 0, 70000);
  const auto a2 = Window(a, 123457, 40001), b2 = Window(a, 299000, 1000);
  want_a.insert(want_a.end(), a2.begin(), a2.end());
  want_b.insert(want_b.end(), b2.begin(), b2.end());
  EXPECT_TRUE(got_a == want_a) << got_a.size() << " of " << want_a.size();
  EXPECT_TRUE(got_b == want_b) << got_b.size() << " of " << want_b.size();
  // Exactly 1 says both that reads took place and that the two feeders' reads did not overlap.
  EXPECT_EQ(max_in_flight_, 1);
  EXPECT_EQ(ReaderOf(fa).opens, 2u);
  // The first read of each file fills up to the low water (1 s = 8000 bytes at 64 kbit/s: two
  // blocks); later reads go up to the high-water mark.
  ASSERT_FALSE(ReaderOf(fa).read_counts.empty());
  EXPECT_EQ(ReaderOf(fa).read_counts[0], 2u);
  EXPECT_GT(*std::max_element(ReaderOf(fa).read_counts.begin(), ReaderOf(fa).read_counts.end()), 2u);
  EXPECT_TRUE(notices().empty());
  TearDownAll({fa, fb});
  EXPECT_EQ(destroyed_, 2u);
}

// The user said "no more requests" before the first file was done: the second request still waits
// in the queue when the first file's bytes are all consumed, and is read before the feeder drains.
TEST_F(StreamFeederTest, AQueuedRequestIsReadBeforeTheFeederDrains) {
  PoolSetup(16, 4096, 0.5f, 1.0f);
  const std::string a = MakeFile("a.bin", 20000, 4);
  const uint32_t in = NewBuffer();
  const uint32_t feeder = NewFeeder(in, 64000.0f);
  ASSERT_TRUE(Queue(feeder, a, 0, 3000));
  // The gap between 3000 and 10000 makes the windows differ, so reading straight on through the
  // file would show in the comparison.
  ASSERT_TRUE(Queue(feeder, a, 10000, 3000));
  Call(addr::kSndBStreamFeederEndOfRequests, {feeder});
  Call(addr::kSndBStreamFeederRequestStart, {feeder});
  // With a latency of 1 an open or a read completes on the reader's next update, so the first file
  // is used up quickly.
  latency_ = 1;
  std::vector<uint8_t> got;
  std::vector<uint32_t> states;
  for (int i = 0; i < 200 && State(feeder) != stream_feeder::kFinished; ++i) {
    Call(addr::kSndBStreamFeederSchedule, {});
    Update(feeder);
    Drain(in, 1 << 20, got);  // the decoder takes everything at once
    // Only changes are recorded, so a feeder that drained too early and went back to running would
    // leave extra entries in the list.
    if (states.empty() || states.back() != State(feeder)) states.push_back(State(feeder));
  }
  EXPECT_EQ(states, (std::vector<uint32_t>{stream_feeder::kRunning, stream_feeder::kDraining, stream_feeder::kFinished}));
  EXPECT_EQ(ReaderOf(feeder).opens, 2u);
  std::vector<uint8_t> want = Window(a, 0, 3000);
  const auto second = Window(a, 10000, 3000);
  want.insert(want.end(), second.begin(), second.end());
  EXPECT_TRUE(got == want) << got.size() << " of " << want.size();
  TearDownAll({feeder});
}

TEST_F(StreamFeederTest, AReadStopsAtOneMebibyteAndRepeatsOpenTheFileAgain) {
  // 64 KiB blocks, a low water of 100 s: the first read would take every block but stops at 1 MiB.
  PoolSetup(40, 65536, 0.5f, 100.0f);
  const std::string a = MakeFile("big.bin", 3 << 20, 3);
  const uint32_t in = NewBuffer();
  // At 125000 bytes a second, 100 s of low water is 12.5 million bytes, far above the pool's 40 x
  // 65536 = 2621440. The limit on one read is therefore what stops it, at 16 blocks of 64 KiB.
  const uint32_t feeder = NewFeeder(in, 1000000.0f);
  ASSERT_TRUE(Queue(feeder, a, 0, 3 << 20));
  Call(addr::kSndBStreamFeederRequestStart, {feeder});
  latency_ = 1;
  // Nothing is drained here, so both full reads have to fit in the pool together: they take 32 of
  // its 40 blocks.
  for (int i = 0; i < 6; ++i) {
    Call(addr::kSndBStreamFeederSchedule, {});
    Update(feeder);
  }
  const Reader& r = ReaderOf(feeder);
  ASSERT_GE(r.read_bytes.size(), 2u);
  EXPECT_EQ(r.read_bytes[0], 1 << 20);
  EXPECT_EQ(r.read_counts[0], 16u);
  EXPECT_EQ(r.read_bytes[1], 1 << 20);
  Call(addr::kSndBStreamFeederStop, {feeder});
  // A running feeder does not become idle inside the stop call, so it gets a few updates to wind
  // down.
  for (int i = 0; i < 10 && State(feeder) != stream_feeder::kIdle; ++i) Update(feeder);
  ASSERT_EQ(State(feeder), stream_feeder::kIdle);
  std::vector<uint8_t> before_stop;
  Drain(in, 100 << 20, before_stop);
  Call(addr::kSndBStreamFeederUpdate, {feeder});

  // A repeating request of a short window: the same bytes again and again until the stop.
  Call(ba::kSndBRegionQueueReset, {in});
  Call(addr::kSndBBlockQueueReleaseAll, {Word(feeder + stream_feeder::kBlockQueue)});
  rex::Store32(base(), Word(feeder + stream_feeder::kBlockQueue) + block_queue::kPrevious, 0);
  ASSERT_TRUE(Queue(feeder, a, 70000, 3000, 1));
  Call(addr::kSndBStreamFeederRequestStart, {feeder});
  std::vector<uint8_t> got;
  // Five passes are 15000 bytes, which at 700 a round takes at least 22 rounds. As 700 does not
  // divide 3000, drains also straddle the seam between two passes.
  for (int i = 0; i < 400 && got.size() < 5 * 3000; ++i) {
    Call(addr::kSndBStreamFeederSchedule, {});
    Update(feeder);
    Drain(in, 700, got);
  }
  // Each pass opens the file again, so five passes and the open of the big window make six.
  EXPECT_GE(ReaderOf(feeder).opens, 6u);
  ASSERT_GE(got.size(), 5u * 3000);
  const auto window = Window(a, 70000, 3000);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_TRUE(std::equal(window.begin(), window.end(), got.begin() + std::ptrdiff_t(k * 3000))) << k;
  }
  // A repeating request does not finish by itself, so the feeder is torn down while it is still
  // running.
  EXPECT_EQ(State(feeder), stream_feeder::kRunning);
  TearDownAll({feeder});
}

TEST_F(StreamFeederTest, AFailingReaderGivesStateFourAndAStuckReaderIsReleasedAfterTheBound) {
  PoolSetup(8, 4096, 0.5f, 1.0f);
  const std::string a = MakeFile("a.bin", 100000, 4);
  const uint32_t f1 = NewFeeder(NewBuffer(), 64000.0f);
  ASSERT_TRUE(Queue(f1, a, 0, 100000));
  Call(addr::kSndBStreamFeederRequestStart, {f1});
  // This affects reads only, so the open still succeeds and the failure comes with the first read.
  fail_reads_ = true;
  for (int i = 0; i < 20 && State(f1) != stream_feeder::kFailed; ++i) {
    Call(addr::kSndBStreamFeederSchedule, {});
    Update(f1);
  }
  EXPECT_EQ(State(f1), stream_feeder::kFailed);
  // A failed feeder must stop asking for blocks and give up the shared read slot, or it would hold
  // back the other feeders on the pool.
  EXPECT_EQ(Word(Word(f1 + stream_feeder::kBlockQueue) + block_queue::kNeedsData), 0u);
  EXPECT_EQ(Word(addr::kSndBReadInFlight), 0u);
  for (int i = 0; i < 5; ++i) Update(f1);
  EXPECT_EQ(State(f1), stream_feeder::kFailed);  // until a stop or a new start
  Call(addr::kSndBStreamFeederStop, {f1});
  Update(f1);
  EXPECT_EQ(State(f1), stream_feeder::kIdle);

  // A reader that never stops: Destroy gives up after its bound of 1 ms sleeps and releases anyway.
  fail_reads_ = false;
  ASSERT_TRUE(Queue(f1, a, 0, 100000));
  Call(addr::kSndBStreamFeederRequestStart, {f1});
  for (int i = 0; i < 6; ++i) {
    Call(addr::kSndBStreamFeederSchedule, {});
    Update(f1);
  }
  stuck_ = true;
  // The reader may be between reads at this point. Forcing it busy while stuck_ disables both the
  // stop and the countdown guarantees that it never becomes idle.
  ReaderOf(f1).status = 1;
  Call(addr::kSndBStreamFeederDestroy, {f1});
  // The count covers the whole test, so equality also shows that none of the earlier updates
  // slept.
  EXPECT_EQ(sleeps_, stream_feeder::kDestroyUpdates);
  EXPECT_EQ(NoticeMessages().back(), addr::kMsgFeederStopTimeout);
  EXPECT_EQ(Word(addr::kSndBReadInFlight), 0u);
  for (uint32_t b : buffers_) Call(ba::kSndBObjectDestroy, {b});
  // The buffers are already destroyed, and clearing the list keeps TearDownAll from destroying
  // them again. It gets no feeder either, as f1 is gone too.
  buffers_.clear();
  TearDownAll({});
}

TEST_F(StreamFeederTest, CreationFailsCleanlyAndStopResetsAnIdleFeederAtOnce) {
  const uint32_t buffer = NewBuffer();
  EXPECT_EQ(CallR(addr::kSndBStreamFeederCreate, {allocator(), buffer}), 0u);  // no pool yet
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgFeederNoPool});
  PoolSetup(4, 4096, 0.5f, 1.0f);
  EXPECT_EQ(CallR(addr::kSndBStreamFeederCreate, {allocator(), 0}), 0u);
  EXPECT_EQ(int32_t(notices().back().words[0]), -2);
  // Fails each of the first three allocations in turn, so creation is cut off at three different
  // depths. Whatever was already allocated has to be released, which the leak check at the end
  // confirms.
  for (uint32_t n = 1; n <= 3; ++n) {
    FailNthAllocation(n);
    EXPECT_EQ(CallR(addr::kSndBStreamFeederCreate, {allocator(), buffer}), 0u) << n;
  }
  refuse_reader_ = true;
  EXPECT_EQ(CallR(addr::kSndBStreamFeederCreate, {allocator(), buffer}), 0u);
  EXPECT_EQ(NoticeMessages().back(), addr::kMsgFeederNoReader);
  // None of the failed attempts may leave its block queue registered with the pool, where later
  // scheduling would still find it.
  EXPECT_TRUE(Queues(pool_).empty());
  refuse_reader_ = false;

  const uint32_t feeder = NewFeeder(buffer, 64000.0f);
  // The capacity equals the pool's four blocks, and a first read of one block is enough to begin
  // with at this rate.
  EXPECT_EQ(Word(feeder + stream_feeder::kReadCapacity), 4u);
  EXPECT_EQ(Word(feeder + stream_feeder::kFirstRead), 1u);
  // A name of 300 characters is accepted but cut to 255, and the start stored with it must come
  // through unharmed.
  ASSERT_TRUE(Queue(feeder, std::string(300, 'x'), 5, 6));
  const uint32_t entry = feeder + stream_feeder::kRequests + request_queue::kEntries;
  EXPECT_EQ(rex::LoadString(base(), entry + stream_request::kName, 512), std::string(255, 'x'));
  EXPECT_EQ(Long(entry + stream_request::kStart), 5);
  Call(addr::kSndBStreamFeederEndOfRequests, {feeder});
  // No update follows, so the queued request, the end-of-requests word and the stop word must all
  // be cleared inside this call.
  Call(addr::kSndBStreamFeederStop, {feeder});  // idle: reset at once
  EXPECT_EQ(Word(feeder + stream_feeder::kRequests + request_queue::kCount), 0u);
  EXPECT_EQ(Word(feeder + stream_feeder::kEndOfRequests), 0u);
  EXPECT_EQ(Word(feeder + stream_feeder::kStop), 0u);
  TearDownAll({feeder});
}

// The feed step on its own: one block a step, at least two delivered, the byte target beyond them,
// consumed regions retiring blocks (one longer than the head block counts on into the next), and a
// consumed region with nothing delivered handed back untouched.
TEST_F(StreamFeederTest, FeedingDeliversInFileOrderAndRetiresWhatWasConsumed) {
  PoolSetup(8, 256, 0.5f, 1.0f);
  const uint32_t buffer = NewBuffer();
  const uint32_t feeder = NewFeeder(buffer, 1000.0f);  // byte target 1000 x K: below two blocks
  const uint32_t q = Word(feeder + stream_feeder::kBlockQueue);
  const uint32_t region = Alloc(8);
  // Plays the consumer handing back used bytes: side 0 of the region queue carries consumed
  // regions to the feeder, and the next feed step picks them up.
  auto side0 = [&](uint32_t start, uint32_t length) {
    LayWords(region, {start, length});
    Call(ba::kSndBStreamDeliver, {buffer, 0, region});
  };
  // Nothing delivered yet: a consumed region is handed back as it was.
  side0(0x40000000, 64);
  Call(addr::kSndBStreamFeederFeed, {feeder});
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgFeederNothingDelivered});
  EXPECT_EQ(CallR(ba::kSndBStreamAvailable, {buffer, 0}), 64u);
  // The refused region is still waiting, and the next feed would meet it again, so it is thrown
  // away first.
  Call(ba::kSndBRegionQueueReset, {buffer});
  ClearNotices();

  // Puts four blocks of 256 bytes through the loading stages by hand, without a reader. What they
  // contain does not matter, since this test looks only at counts, sizes and addresses.
  Call(addr::kSndBBlockQueueBeginRequest, {q, 0, 0, 4 * 256});
  while (const uint32_t b = uint32_t(CallR(addr::kSndBBlockQueueStartLoad, {q}))) Call(addr::kSndBBlockQueueAddLoading, {q, b});
  Call(addr::kSndBBlockQueueLoadsDone, {q});
  // The order is saved now, because feeding moves blocks off the ready list.
  const std::vector<uint32_t> blocks = List(Word(q + block_queue::kReady));
  ASSERT_EQ(blocks.size(), 4u);
  std::vector<uint32_t> delivered;
  for (int i = 0; i < 3; ++i) {
    Call(addr::kSndBStreamFeederFeed, {feeder});
    delivered.push_back(uint32_t(CallR(addr::kSndBBlockQueueDeliveredCount, {q})));
  }
  // The third step adds nothing: two blocks, 512 bytes, are already delivered, which meets both
  // the minimum of two and the low byte target.
  EXPECT_EQ(delivered, (std::vector<uint32_t>{1, 2, 2}));
  EXPECT_EQ(CallR(ba::kSndBStreamReadable, {buffer}), 512u);
  SetRate(q, 1e6f);  // now the target is above two blocks: a third goes
  Call(addr::kSndBStreamFeederFeed, {feeder});
  EXPECT_EQ(CallR(addr::kSndBBlockQueueDeliveredCount, {q}), 3u);

  // The consumer has used the first block and 100 bytes of the second, as one region.
  side0(Word(blocks[0] + data_block::kData), 256 + 100);
  Call(addr::kSndBStreamFeederFeed, {feeder});
  // The same step also delivers the fourth block, so three are delivered again after one was
  // retired.
  EXPECT_EQ(List(Word(q + block_queue::kDelivered)), (std::vector<uint32_t>{blocks[1], blocks[2], blocks[3]}));
  EXPECT_EQ(Word(blocks[1] + data_block::kDataSize), 156u);
  EXPECT_EQ(Free(pool_).front(), blocks[0]);
  // A file offset of -1 marks a block that holds no part of a file.
  EXPECT_EQ(Long(blocks[0] + data_block::kFileOffset), -1);
  EXPECT_EQ(CallR(ba::kSndBStreamAvailable, {buffer, 0}), 0u);
  EXPECT_TRUE(notices().empty());
  // The queue still holds regions that point into pool blocks, so it is emptied before the feeder
  // gives those blocks back.
  Call(ba::kSndBRegionQueueReset, {buffer});
  TearDownAll({feeder});
}

}  // namespace
}  // namespace game::sound_b_engine
