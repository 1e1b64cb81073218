/*
 * Runs the guest audio worker's code against fakes and checks what it submits, renders and sleeps.
 * The base fixture lays a worker record in guest memory and notes the size and address of each
 * buffer handed to the fake voice. Block tests install a callback, start the worker, render block
 * by block and read the floats back from the worker's own memory. The thread fixture fakes the
 * block renderer as well, so it sees only how many blocks one turn asks for and how long it
 * sleeps.
 */
#include <array>
#include <bit>

#include "game/top_level/addresses.h"
#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "guest/threads.h"
#include "rex/testing/oracle.h"
#include "sound_output_test.h"

namespace game::sound::testing {
namespace {

using rex::Load32;
using rex::Store32;

constexpr uint32_t kCallback = 0x82F30000u;
constexpr uint32_t kUser = 0x5EED0001u;

class AudioWorkerTest : public SoundOutputTest {
 protected:
  // A worker laid by hand on a fake input voice, as AudioWorkerCreate leaves it.
  uint32_t LayWorker() {
    voice_ = MakeObject("voice", {{guest::audio_engine::kVoiceSubmitBuffer, "submit"}, {guest::audio_engine::kVoiceGetState, "state"}});
    voice_[guest::audio_engine::kVoiceSubmitBuffer].Does([this](PPCContext& c, uint8_t* b) {
      // r3 holds the voice itself, so the buffer descriptor arrives in r4, with its byte count at
      // offset 4 and its data address at offset 8.
      submitted_.push_back({Load32(b, uint32_t(c.r4) + 4), Load32(b, uint32_t(c.r4) + 8)});
      c.r3 = 0;
    });
    const uint32_t worker = Alloc(worker::kSize);
    Store32(base(), worker, addr::kAudioWorkerVtable);
    Store32(base(), worker + worker::kVoice, voice_.address);
    Call(guest::kRtlInitializeCriticalSection, {worker + worker::kLock});
    return worker;
  }
  // The count given here is only what the callback returns. It fills the whole of each channel
  // buffer regardless, so a test of a short count still has samples beyond it.
  rex::testing::Fake& Callback(int32_t frames) { return RenderCallback(kCallback, frames); }
  // The index counts interleaved floats, not frames: with six channels, index 8 is position 2 of
  // frame 1.
  float BlockSample(uint32_t worker, uint32_t block, uint32_t index) {
    return rex::LoadF32(base(), worker + worker::kBlocks + block * worker::kBlockBytes + 4 * index);
  }

  struct Submitted {
    uint32_t bytes, data;
  };
  FakeObject voice_;
  std::vector<Submitted> submitted_;
};

TEST_F(AudioWorkerTest, ABlockInterleavesTheCallbacksChannelsByTheChannelOrder) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3-numpy is needed";
  const uint32_t worker = LayWorker();
  // This permutation is not its own inverse (order[0] is 3, but order[3] is 1), so applying the
  // table in the wrong direction gives different samples and fails.
  const std::array<uint32_t, 6> order = {3, 0, 5, 1, 4, 2};
  SetChannelOrder(order);
  rex::testing::Fake& callback = Callback(256);
  Call(addr::kAudioWorkerSetRenderCallback, {worker, kCallback, kUser});
  Call(addr::kAudioWorkerStart, {worker});
  Call(addr::kAudioWorkerRenderBlock, {worker});

  ASSERT_EQ(callback.count(), 1u);
  EXPECT_EQ(uint32_t(callback.calls()[0].r3), kUser);
  EXPECT_EQ(callback.calls()[0].r4, 6u);
  EXPECT_EQ(callback.calls()[0].r6, 256u);
  ASSERT_EQ(submitted_.size(), 1u);
  // One frame is 24 bytes, six channels of 4-byte floats, so a full block is 6144 bytes.
  EXPECT_EQ(submitted_[0].bytes, 256u * 24);
  EXPECT_EQ(submitted_[0].data, worker + worker::kBlocks);

  std::vector<float> channels(6 * 256);
  for (uint32_t i = 0; i < channels.size(); ++i) channels[i] = rex::LoadF32(base(), worker + worker::kChannels + 4 * i);
  rex::testing::OracleFiles files;
  files.WriteFloats("channels.f32", channels);
  const std::vector<int32_t> order_ints(order.begin(), order.end());
  files.WriteInts("order.i32", order_ints);
  ASSERT_TRUE(rex::testing::RunCommand(rex::testing::OracleCommand("audio_oracle.py") + " interleave " +
                                       files.folder().string() + " 256"));
  const std::vector<float> expected = files.ReadFloats("interleaved.f32");
  // The loop below runs to the size of the oracle's output, so a short file would otherwise pass
  // with fewer samples compared.
  ASSERT_EQ(expected.size(), 6u * 256);
  for (uint32_t i = 0; i < expected.size(); ++i) ASSERT_EQ(BlockSample(worker, 0, i), expected[i]) << i;
}

TEST_F(AudioWorkerTest, WithoutACallbackOrStoppedABlockIsAFullBlockOfZeros) {
  struct Case {
    const char* what;
    bool callback;
    bool started;
  };
  for (const Case& c : {Case{"no callback, started", false, true}, Case{"a callback, stopped", true, false}}) {
    SCOPED_TRACE(c.what);
    submitted_.clear();
    const uint32_t worker = LayWorker();
    rex::testing::Fake& callback = Callback(256);
    // Four 0x3F bytes read as a float of about 0.747, so anything left over in the buffers cannot
    // pass for silence.
    rex::FillGuest(base(), worker + worker::kChannels, 0x3F, worker::kChannelCount * worker::kChannelBytes);  // stale samples
    rex::FillGuest(base(), worker + worker::kBlocks, 0x3F, worker::kBlockBytes);
    if (c.callback) Call(addr::kAudioWorkerSetRenderCallback, {worker, kCallback, kUser});
    Call(c.started ? addr::kAudioWorkerStart : addr::kAudioWorkerStop, {worker});
    Call(addr::kAudioWorkerRenderBlock, {worker});
    EXPECT_EQ(callback.count(), 0u);
    ASSERT_EQ(submitted_.size(), 1u);
    EXPECT_EQ(submitted_[0].bytes, 256u * 24);
    for (uint32_t i = 0; i < 6 * 256; ++i) ASSERT_EQ(BlockSample(worker, 0, i), 0.0f) << i;
  }
}

// The callback's count is clamped to the channel buffers (0-256); a count of 0 queues nothing and
// still moves the block index on.
TEST_F(AudioWorkerTest, TheCallbacksFrameCountIsClampedAndTheIndexAlwaysMovesOn) {
  struct Case {
    int32_t returned;
    uint32_t queued_bytes;  // 0: nothing queued
  };
  // In order, the expected byte counts are 2400, 0, 6144, 0 and 6144. The same worker serves all
  // five cases, so the block index carries over: they use blocks 0, 1, 2, 0 and 1, and the index
  // ends at 2.
  const Case cases[] = {{100, 100 * 24}, {0, 0}, {300, 256 * 24}, {-5, 0}, {256, 256 * 24}};
  const uint32_t worker = LayWorker();
  Call(addr::kAudioWorkerSetRenderCallback, {worker, kCallback, kUser});
  Call(addr::kAudioWorkerStart, {worker});
  uint32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.returned);
    submitted_.clear();
    Callback(c.returned);
    Call(addr::kAudioWorkerRenderBlock, {worker});
    if (c.queued_bytes == 0) {
      EXPECT_TRUE(submitted_.empty());
    } else {
      ASSERT_EQ(submitted_.size(), 1u);
      EXPECT_EQ(submitted_[0].bytes, c.queued_bytes);
      EXPECT_EQ(submitted_[0].data, worker + worker::kBlocks + index * worker::kBlockBytes);
    }
    index = (index + 1) % 3;
    EXPECT_EQ(Word(worker + worker::kNextBlock), index);
  }
}

// One turn of the thread: q blocks queued, ticks as given; the thread stops after the turn.
class AudioWorkerThreadTest : public AudioWorkerTest {
 protected:
  struct Turn {
    uint32_t renders;
    std::vector<uint32_t> sleeps;
  };
  Turn RunOneTurn(uint32_t queued, std::vector<uint32_t> ticks) {
    const uint32_t worker = LayWorker();
    voice_[guest::audio_engine::kVoiceGetState].Does([worker, queued](PPCContext& c, uint8_t* b) {
      Store32(b, uint32_t(c.r4) + 4, queued);
      // The request is raised from inside the state query, after the thread has begun its turn.
      // Without it the thread function would keep looping and Run would not return.
      Store32(b, worker + worker::kStopRequest, 1);  // this turn is the last
      c.r3 = 0;
    });
    rex::testing::Fake& render = FakeAt(addr::kAudioWorkerRenderBlock);
    size_t next_tick = 0;
    // The lambda owns its copies of the ticks and of the position. A reading beyond the given
    // ticks throws from at() instead of quietly repeating a value.
    FakeAt(guest::kReadTickCount).Does([ticks, next_tick](PPCContext& c, uint8_t*) mutable {
      c.r3 = ticks.at(next_tick++);
    });
    rex::testing::Fake& sleep = FakeAt(guest::kSleepMs);
    EXPECT_EQ(Run(addr::kAudioWorkerThread, {worker}), 0u);
    Turn turn{uint32_t(render.count()), {}};
    for (const auto& call : sleep.calls()) turn.sleeps.push_back(uint32_t(call.r3));
    return turn;
  }
};

TEST_F(AudioWorkerThreadTest, RefillsThreeLessTheQueuedBlocks) {
  for (uint32_t q : {0u, 1u, 2u, 3u, 5u}) {
    // The count is unsigned, so 3 - q is taken only up to 2; for 5 it would wrap to 0xFFFFFFFE.
    EXPECT_EQ(RunOneTurn(q, {1000, 1001, 1001}).renders, q <= 2 ? 3 - q : 0) << q;
  }
}

TEST_F(AudioWorkerThreadTest, SleepsWhatIsLeftOfFourMillisecondsAndNeverAfterAWrapOrALongTurn) {
  struct Case {
    const char* what;
    std::vector<uint32_t> ticks;  // the start, then the turn's two readings
    std::vector<uint32_t> sleeps;
  };
  // The sleep is 4 less the elapsed time: 1000 to 1001 leaves 3. In the wrapped case the unsigned
  // difference from 0xFFFFFFFE to 1 is 3, which would leave 1, yet no sleep is expected.
  const Case cases[] = {
      {"a short turn", {1000, 1001, 1001}, {3}},
      {"a turn of exactly 4 ms", {1000, 1004, 1004}, {}},
      {"a long turn", {1000, 1010, 1010}, {}},
      {"the counter wrapped", {0xFFFFFFFEu, 1, 1}, {}},
      {"no time passed", {7, 7, 7}, {4}},
  };
  for (const Case& c : cases) EXPECT_EQ(RunOneTurn(3, c.ticks).sleeps, c.sleeps) << c.what;
}

}  // namespace
}  // namespace game::sound::testing
