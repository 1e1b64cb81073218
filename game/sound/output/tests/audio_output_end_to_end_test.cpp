// The worker on its own guest thread, through the platform audio engine, into the fixture's capturing
// audio system: frames render only when pulled, and the worker's turns follow the fake clock.
#include "guest/audio_engine.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "sound_output_test.h"

namespace game::sound::testing {
namespace {

constexpr uint32_t kCallback = 0x82F30000u;
constexpr uint64_t kTurn = 4'000'000;  // the worker's 4 ms, in nanoseconds

class AudioOutputEndToEndTest : public SoundOutputTest {
 protected:
  void TearDown() override {
    if (worker_) StopWorker();
    Call(addr::kAudioEngineReleaseIfHeld);
    SoundOutputTest::TearDown();
  }
  // The engine and a worker whose thread has taken its first turn and sleeps.
  void Up() {
    ASSERT_EQ(Run(addr::kAudioEngineAcquire), 1u);
    worker_ = Run(addr::kAudioWorkerCreate);
    ASSERT_NE(worker_, 0u);
    rex::thread::WaitForFakeSleepers(1);
  }
  // Lets the thread take one more turn and waits until it sleeps again.
  void NextTurn() {
    AdvanceClock(kTurn);
    rex::thread::WaitForFakeSleepers(1);
  }
  void StopWorker() {
    // The thread sleeps on the fake clock: the stop request first, then the turn that sees it.
    rex::AtomicWord32(base(), worker_ + worker::kStopRequest).Store(1);
    AdvanceClock(kTurn);
    Call(addr::kAudioWorkerRelease, {worker_});
    worker_ = 0;
  }
  std::vector<float> Frame(size_t index) { return audio().Frames().at(index); }

  uint32_t worker_ = 0;
};

TEST_F(AudioOutputEndToEndTest, TheThreadKeepsTheVoiceFedWithTheCallbacksChannelsInChannelOrder) {
  const std::array<uint32_t, 6> order = {2, 5, 0, 4, 1, 3};
  SetChannelOrder(order);
  ASSERT_NO_FATAL_FAILURE(Up());
  EXPECT_EQ(audio().live_drivers(), 1u);
  // Three blocks from the thread's first turn and the one queued before the voice started: silence.
  ASSERT_TRUE(audio().Pull(4));
  for (size_t f = 0; f < 4; ++f) {
    for (float x : Frame(f)) ASSERT_EQ(x, 0.0f) << "frame " << f;
  }

  RenderCallback(kCallback, 256);
  Call(addr::kAudioWorkerSetRenderCallback, {worker_, kCallback, 0x1234});
  Call(addr::kAudioWorkerStart, {worker_});
  NextTurn();  // the queue ran dry: three blocks from the callback
  ASSERT_TRUE(audio().Pull(3));
  for (size_t f = 4; f < 7; ++f) {
    const std::vector<float> frame = Frame(f);
    for (uint32_t k = 0; k < 6; ++k) {
      for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(frame[k * 256 + i], Sample(order[k], i)) << f << " " << k << " " << i;
    }
  }
  // A pull past what is queued is starvation: zeros.
  ASSERT_TRUE(audio().Pull(1));
  for (float x : Frame(7)) ASSERT_EQ(x, 0.0f);

  Call(addr::kAudioWorkerStop, {worker_});
  NextTurn();
  ASSERT_TRUE(audio().Pull(3));
  for (float x : Frame(8)) ASSERT_EQ(x, 0.0f) << "stopped: silence again";
  StopWorker();
  Call(addr::kAudioEngineRelease);
  EXPECT_EQ(audio().live_drivers(), 0u) << "the last release takes the output voice away";
}

TEST_F(AudioOutputEndToEndTest, ATwoChannelOutputHearsTheSixChannelsThroughTheLevelMatrix) {
  guest::audio_engine::SetDefaultOutputChannels(2);
  ASSERT_NO_FATAL_FAILURE(Up());
  EXPECT_EQ(Word(addr::kOutputVoiceDetails + 4), 2u);
  RenderCallback(kCallback, 256);
  Call(addr::kAudioWorkerSetRenderCallback, {worker_, kCallback, 0});
  Call(addr::kAudioWorkerStart, {worker_});
  ASSERT_TRUE(audio().Pull(4));
  NextTurn();
  ASSERT_TRUE(audio().Pull(1));
  const std::vector<float> frame = Frame(4);
  float m[12];
  for (uint32_t i = 0; i < 12; ++i) m[i] = rex::LoadF32(base(), addr::kAudioLevelMatrix + 4 * i);
  for (uint32_t d = 0; d < 2; ++d) {
    for (uint32_t i = 0; i < 256; i += 51) {
      float expected = 0.0f;
      for (uint32_t s = 0; s < 6; ++s) expected += m[6 * d + s] * Sample(s, i);
      EXPECT_FLOAT_EQ(frame[d * 256 + i], expected) << d << " " << i;
    }
  }
  for (uint32_t i = 2 * 256; i < 6 * 256; ++i) ASSERT_EQ(frame[i], 0.0f);
}

}  // namespace
}  // namespace game::sound::testing
