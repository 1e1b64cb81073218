// The system object rendered by the game's audio output worker on its own thread into the capturing
// audio system: the worker pulls 6 x 256 frames a turn through the sound callback forwarder.
#include <gtest/gtest.h>

#include <string>

#include "../output_fixture.h"
#include "game/sound/addresses.h"
#include "game/sound/output_records.h"
#include "game/text_draw/addresses.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_modules::output {
namespace {

constexpr uint64_t kTurn = 4'000'000;  // the worker's 4 ms, in nanoseconds

class WorkerEndToEndTest : public OutputTest {
 protected:
  void TearDown() override {
    if (worker_ != 0) {
      rex::AtomicWord32(base(), worker_ + sound::worker::kStopRequest).Store(1);
      AdvanceClock(kTurn);
      Call(snd::kAudioWorkerRelease, {worker_});
    }
    Call(snd::kAudioEngineReleaseIfHeld);
    OutputTest::TearDown();
  }
  uint32_t worker_ = 0;
};

TEST_F(WorkerEndToEndTest, TheWorkerPlaysTheToneOnOutputsZeroToThree) {
  const uint32_t status = Alloc(4);
  ctx.f1 = kRate;
  Call(bm::kSndBCreateSystem, {allocator(), status, 0, 128});
  const uint32_t system = uint32_t(Result());
  ASSERT_NE(system, 0u);
  for (uint32_t k = 0; k < 6; ++k) rex::Store32(base(), snd::kAudioChannelOrder + 4 * k, k);
  Call(snd::kAudioEngineAcquire);
  ASSERT_EQ(Result(), 1u);
  Call(snd::kAudioWorkerCreate);
  worker_ = uint32_t(Result());
  ASSERT_NE(worker_, 0u);
  rex::thread::WaitForFakeSleepers(1);
  Call(snd::kAudioWorkerSetRenderCallback, {worker_, text_draw::addr::kSoundRenderCallback, system});
  Call(snd::kAudioWorkerStart, {worker_});
  // The blocks queued before the start are silence; the next turn renders through the system.
  ASSERT_TRUE(audio().Pull(4));
  AdvanceClock(kTurn);
  rex::thread::WaitForFakeSleepers(1);
  ASSERT_TRUE(audio().Pull(1));
  const std::vector<float> frame = audio().Frames().at(4);
  ASSERT_GE(played_, 256u);
  // The frame pulled is the first one the system rendered: samples 0-255 of the tone.
  rex::testing::OracleFiles files;
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + OUTPUT_ORACLE + " tone " + files.folder().string() + " 256"));
  const std::vector<float> tone = files.ReadFloats("y.f32");
  for (uint32_t k = 0; k < 6; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      ASSERT_NEAR(frame[k * 256 + i], k < 4 ? tone[i] : 0.0f, 1e-7f) << "output " << k << " frame " << i;
    }
  }
}

}  // namespace
}  // namespace game::audio_b_modules::output
