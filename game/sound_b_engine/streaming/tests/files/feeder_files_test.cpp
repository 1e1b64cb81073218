// Stream feeders end to end on the file system: the streaming set-up's pool and file reader, two
// feeders reading windows of files in the game data folder through loaders on kicked servers into
// region queues drained at different rates, then everything torn down.
#include "game/audio_b_files/testing/files_test.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/streaming_layouts.h"

namespace game::sound_b_engine {
namespace {

// Fixture for whole streams: SetUp starts the file system before the streaming set-up, and each
// test destroys its feeders and buffers itself. NewBuffer makes the queue a feeder writes to,
// Queue hands the feeder a file window, and Drain plays the consumer at the other end.
class FeederFilesTest : public ::game::audio_b_files::testing::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_EQ(StartFs(kKickedConfig), 0);
    Call(be::kSndBStreamingStart, {allocator()});
    ASSERT_NE(Word(be::kSndBBlockPoolRef), 0u);
    ClearSeen();
  }
  uint32_t NewBuffer() {
    const uint32_t options = Alloc(8);
    LayWords(options, {0, 1});
    return uint32_t(CallR(ba::kSndBRegionQueueCreate, {allocator(), 1, 16, options}));
  }
  // Each lock yields one contiguous region, so a budget may take several rounds. Only the n bytes
  // taken are committed, which leaves the rest of a longer region for the next call, and a zero
  // length means nothing is readable yet.
  void Drain(uint32_t buffer, size_t budget, std::string& out) {
    const uint32_t region = Alloc(8);
    while (budget > 0) {
      Call(ba::kSndBStreamLockForRead, {buffer, region});
      const uint32_t size = Word(region + audio_b_base::region::kLength);
      if (size == 0) break;
      const uint32_t n = uint32_t(std::min<size_t>(size, budget));
      out += GuestBytes(Word(region + audio_b_base::region::kStart), n);
      Call(ba::kSndBStreamCommitRead, {buffer, region, n});
      budget -= n;
    }
  }
  bool Queue(uint32_t feeder, const std::string& name, int64_t start, int64_t length) {
    return CallR(be::kSndBStreamFeederQueueRequest, {feeder, 0, Text(name), uint64_t(start), uint64_t(length), 0}) == 1;
  }
  uint32_t State(uint32_t feeder) { return uint32_t(CallR(be::kSndBStreamFeederGetState, {feeder})); }
};

TEST_F(FeederFilesTest, TwoFeedersReadFileWindowsThroughTheFileSystemByteForByte) {
  const std::string a = Bytes(400000, 11), b = Bytes(150001, 12);
  HostWrite(root_ / "game/a.bin", a);
  HostWrite(root_ / "game/b.bin", b);
  const uint32_t in_a = NewBuffer(), in_b = NewBuffer();
  const uint32_t fa_ = uint32_t(CallR(be::kSndBStreamFeederCreate, {allocator(), in_a}));
  const uint32_t fb_ = uint32_t(CallR(be::kSndBStreamFeederCreate, {allocator(), in_b}));
  ASSERT_NE(fa_, 0u);
  ASSERT_NE(fb_, 0u);
  // The rate travels in the floating-point register, outside the argument list, so it has to be
  // set right before the call.
  ctx.f1 = 256000.0;
  Call(be::kSndBStreamFeederSetRate, {fa_});
  ctx.f1 = 96000.0;
  Call(be::kSndBStreamFeederSetRate, {fb_});
  // The first window starts at 333, which is 13 past a multiple of 32. The second ends exactly at
  // the end of b.bin, 100000 + 50001 = 150001, and the other feeder reads that same file through a
  // forward-slash path.
  ASSERT_TRUE(Queue(fa_, "game:\\a.bin", 333, 250000));
  ASSERT_TRUE(Queue(fa_, "game:\\b.bin", 100000, 50001));
  ASSERT_TRUE(Queue(fb_, "game:/b.bin", 0, 150001));
  for (uint32_t feeder : {fa_, fb_}) {
    Call(be::kSndBStreamFeederEndOfRequests, {feeder});
    Call(be::kSndBStreamFeederRequestStart, {feeder});
  }
  std::string got_a, got_b;
  // The round limit turns a stalled feeder into failed expectations instead of a hang. At 3000
  // bytes a round the first stream's 300001 bytes need at least 101 rounds, and the second's
  // 150001 at 1100 need 137.
  for (int i = 0; i < 100000 && (State(fa_) != stream_feeder::kFinished || State(fb_) != stream_feeder::kFinished); ++i) {
    Call(be::kSndBStreamFeederSchedule, {});
    Call(be::kSndBStreamFeederUpdate, {fa_});
    Call(be::kSndBStreamFeederUpdate, {fb_});
    Call(bf::kSndBFsKickAllServers);
    Drain(in_a, 3000, got_a);
    Drain(in_b, 1100, got_b);
  }
  EXPECT_EQ(State(fa_), stream_feeder::kFinished);
  EXPECT_EQ(State(fb_), stream_feeder::kFinished);
  // Comparing inside EXPECT_TRUE keeps hundreds of kilobytes out of a failure message, which shows
  // just the size received.
  EXPECT_TRUE(got_a == a.substr(333, 250000) + b.substr(100000, 50001)) << got_a.size();
  EXPECT_TRUE(got_b == b) << got_b.size();
  EXPECT_TRUE(Texts().empty()) << Texts()[0];
  // Feeders go before the queues they write to, and both before the streaming set-up that owns the
  // pool.
  Call(be::kSndBStreamFeederDestroy, {fa_});
  Call(be::kSndBStreamFeederDestroy, {fb_});
  Call(ba::kSndBObjectDestroy, {in_a});
  Call(ba::kSndBObjectDestroy, {in_b});
  Call(be::kSndBStreamingFinish);
  EXPECT_EQ(Word(be::kSndBBlockPoolRef), 0u);
  EXPECT_EQ(Word(be::kSndBReaderFactory), 0u);
  ExpectNoLeaks();
}

// A file that is not there fails the reader: the feeder reports state 4.
TEST_F(FeederFilesTest, AMissingFileFailsTheFeeder) {
  const uint32_t in = NewBuffer();
  const uint32_t feeder = uint32_t(CallR(be::kSndBStreamFeederCreate, {allocator(), in}));
  ASSERT_NE(feeder, 0u);
  ctx.f1 = 64000.0;
  Call(be::kSndBStreamFeederSetRate, {feeder});
  // Queueing succeeds although the file does not exist, because the failure shows up in the state
  // during later updates.
  ASSERT_TRUE(Queue(feeder, "game:\\missing.bin", 0, 1000));
  Call(be::kSndBStreamFeederRequestStart, {feeder});
  for (int i = 0; i < 10000 && State(feeder) != stream_feeder::kFailed; ++i) {
    Call(be::kSndBStreamFeederSchedule, {});
    Call(be::kSndBStreamFeederUpdate, {feeder});
    Call(bf::kSndBFsKickAllServers);
  }
  EXPECT_EQ(State(feeder), stream_feeder::kFailed);
  Call(be::kSndBStreamFeederDestroy, {feeder});
  Call(ba::kSndBObjectDestroy, {in});
  Call(be::kSndBStreamingFinish);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_engine
