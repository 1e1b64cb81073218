// Voices on the platform audio engine, rendered into the fixture's capturing audio system and
// checked against numpy and scipy.
#include <cmath>
#include <fstream>
#include <numbers>

#include "rex/testing/oracle.h"
#include "output_test.h"

namespace game::audio_a_platform::testing {
namespace {

using rex::testing::OracleCommand;
using rex::testing::OracleFiles;
using rex::testing::RunCommand;

class VoiceRenderTest : public OutputTest {
 protected:
  void TearDown() override {
    if (voice_) Run(addr::kSndAVoiceDestroy, {voice_});
    if (engine_) rex::CallVirtual(ctx, base(), engine_, guest::audio_engine::kEngineRelease);
    OutputTest::TearDown();
  }
  // The engine with an output voice of `channels` channels, a voice on it and its two rings.
  void Up(uint32_t channels) {
    if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
    guest::audio_engine::SetDefaultOutputChannels(channels);
    const uint32_t out = Alloc(8);
    ASSERT_EQ(Run(guest::kAudioEngineCreate, {out, 0, 0}), 0u);
    engine_ = rex::Load32(base(), out);
    ASSERT_EQ(uint32_t(rex::CallVirtual(ctx, base(), engine_, guest::audio_engine::kEngineCreateMasteringVoice, {out + 4, 0, 48000, 0, 0, 0})),
              0u);
    device_ = rex::Load32(base(), out + 4);
    Run(addr::kSndAOutputSetEngine, {engine_});
    ASSERT_EQ(Run(addr::kSndAOutputSetDevice, {device_}), 0u);
    voice_ = NewVoice();
    ASSERT_NE(rex::Load32(base(), voice_ + voice::kPlatformVoice), 0u);
    left_ = NewRing();
    right_ = NewRing();
    ASSERT_NO_FATAL_FAILURE(SetSource(voice_, {left_, right_}));
  }
  void SendLevel(uint32_t s, uint32_t o, float level) {
    ASSERT_EQ(RunWithFloat(addr::kSndAVoiceSetSendLevel, level, {voice_, s, o, 0}), 0u);
  }
  // Puts the samples into the rings and services the voice until it has queued all of them; the
  // engine then applies what the services tagged with the module's operation set, as the library's
  // periodic service has it do.
  void Feed(const std::vector<int16_t>& l, const std::vector<int16_t>& r) {
    Produce(left_, l);
    Produce(right_, r);
    Run(addr::kSndAVoiceStart, {voice_});
    for (int i = 0; i < 4 && DataIn(left_) >= 1024; ++i) Run(addr::kSndAVoiceService, {voice_});
    Run(addr::kSndAOutputCommit);
    ASSERT_EQ(VoiceS32(voice_, voice::kRunning), 1);
    first_frame_ = audio().Frames().size();
  }
  // The first `count` samples of output channel d, over the frames pulled since the last Feed.
  std::vector<float> Channel(uint32_t d, size_t count) {
    std::vector<float> out;
    const auto frames = audio().Frames();
    for (size_t f = first_frame_; f < frames.size(); ++f) {
      const auto& frame = frames[f];
      for (uint32_t i = 0; i < guest::audio_engine::kFrameSamples && out.size() < count; ++i) out.push_back(frame[d * guest::audio_engine::kFrameSamples + i]);
    }
    return out;
  }
  static std::vector<int16_t> Tone(double hz, double rate, size_t n, double amplitude = 16000.0) {
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return out;
  }
  double Peak(const std::vector<float>& signal) {
    OracleFiles files;
    files.WriteFloats("signal.f32", signal);
    EXPECT_TRUE(RunCommand(OracleCommand("audio_oracle.py") + " peak " + files.folder().string() + " 48000"));
    return std::stod(files.ReadText("peak.txt"));
  }

  uint32_t voice_ = 0, left_ = 0, right_ = 0;
  size_t first_frame_ = 0;
};

// At 48000 Hz the engine reads every ring sample once: each output sample is the gain times the
// matrix times the ring samples over 32768.
TEST_F(VoiceRenderTest, OutputFramesAreGainTimesMatrixTimesRingSamples) {
  for (uint32_t channels : {6u, 2u}) {
    SCOPED_TRACE(channels);
    ASSERT_NO_FATAL_FAILURE(Up(channels));
    if (IsSkipped()) return;
    SendLevel(0, 0, 0.0f);
    SendLevel(0, 2, -60.0f);
    SendLevel(1, 1, -20.0f);
    SendLevel(1, 4, -100.0f);
    SendLevel(1, 3, -30.0f);
    ASSERT_EQ(RunWithFloat(addr::kSndAVoiceSetLevel, -60.0f, {voice_, 0}), 0u);
    const size_t n = 4096;
    std::vector<int16_t> l(n), r(n);
    for (size_t i = 0; i < n; ++i) {
      l[i] = int16_t((i * 7919) % 65536 - 32768);
      r[i] = int16_t((i * 104729 + 12345) % 65536 - 32768);
    }
    ASSERT_NO_FATAL_FAILURE(Feed(l, r));
    ASSERT_TRUE(audio().Pull(uint32_t(n / guest::audio_engine::kFrameSamples)));

    const float gain = float(std::pow(10.0, -0.3));
    std::vector<float> matrix(2 * channels), input(2 * n);
    for (uint32_t i = 0; i < 2 * channels; ++i) matrix[i] = gain * rex::LoadF32(base(), voice_ + voice::kOutputMatrix + 4 * i);
    for (size_t i = 0; i < n; ++i) input[2 * i] = float(l[i]) / 32768.0f, input[2 * i + 1] = float(r[i]) / 32768.0f;
    OracleFiles files;
    files.WriteFloats("matrix.f32", matrix);
    files.WriteFloats("input.f32", input);
    ASSERT_TRUE(RunCommand(OracleCommand("audio_oracle.py") + " mix " + files.folder().string() + " " +
                           std::to_string(channels)));
    const std::vector<float> expected = files.ReadFloats("numpy.f32");
    ASSERT_EQ(expected.size(), n * channels);
    for (uint32_t d = 0; d < channels; ++d) {
      const std::vector<float> got = Channel(d, n);
      for (size_t i = 0; i < n; ++i) ASSERT_NEAR(got[i], expected[i * channels + d], 1e-6) << d << " " << i;
    }
    if (channels == 6) {
      EXPECT_NE(matrix[2 * 2 + 0], 0.0f);  // the centre is sent on a six-channel output
    }
    Run(addr::kSndAVoiceDestroy, {voice_});
    voice_ = 0;
    rex::CallVirtual(ctx, base(), engine_, guest::audio_engine::kEngineRelease);
    engine_ = 0;
  }
}

// A 1 kHz tone at 44100 Hz plays at 1 kHz, and the engine's resampling stays 40 dB below the signal
// against scipy's polyphase resampler.
TEST_F(VoiceRenderTest, AToneAt44100HzIsResampledToTheOutputRate) {
  ASSERT_NO_FATAL_FAILURE(Up(2));
  if (IsSkipped()) return;
  SendLevel(0, 0, 0.0f);
  SendLevel(1, 1, 0.0f);
  Run(addr::kSndAVoiceSetRate, {voice_, 44100});
  const std::vector<int16_t> tone = Tone(1000.0, 44100.0, 8192);
  ASSERT_NO_FATAL_FAILURE(Feed(tone, tone));
  ASSERT_TRUE(audio().Pull(28));
  const size_t n = 28 * guest::audio_engine::kFrameSamples;
  const std::vector<float> out = Channel(0, n);
  EXPECT_NEAR(Peak(out), 1000.0, 48000.0 / double(n));

  OracleFiles files;
  std::vector<float> source(tone.size());
  for (size_t i = 0; i < tone.size(); ++i) source[i] = float(tone[i]) / 32768.0f;
  files.WriteFloats("source.f32", source);
  files.WriteFloats("rendered.f32", out);
  {
    std::ofstream script(files.Path("residual.py"));
    script << "import sys, numpy as np\n"
              "from scipy.signal import resample_poly\n"
              "d = sys.argv[1]\n"
              "x = np.fromfile(d + '/source.f32', dtype=np.float32).astype(np.float64)\n"
              "y = np.fromfile(d + '/rendered.f32', dtype=np.float32).astype(np.float64)\n"
              "ref = resample_poly(x, 160, 147)[:y.size]\n"
              "a, b = 512, y.size - 512\n"  // away from the reference's edges
              "e = y[a:b] - ref[a:b]\n"
              "db = 10 * np.log10(np.sum(e * e) / np.sum(ref[a:b] ** 2))\n"
              "open(d + '/residual.txt', 'w').write(f'{db:.3f}\\n')\n";
  }
  ASSERT_TRUE(RunCommand("/usr/bin/python3 " + files.Path("residual.py") + " " + files.folder().string()));
  EXPECT_LE(std::stod(files.ReadText("residual.txt")), -40.0);
}

TEST_F(VoiceRenderTest, TwelveSemitonesUpDoubleTheFrequency) {
  ASSERT_NO_FATAL_FAILURE(Up(2));
  if (IsSkipped()) return;
  SendLevel(0, 0, 0.0f);
  SendLevel(1, 1, 0.0f);
  RunWithFloat(addr::kSndAVoiceSetPitch, float(std::pow(2.0, 12.0 / 12.0)), {voice_, 0});
  const std::vector<int16_t> tone = Tone(1000.0, 48000.0, 8192);
  ASSERT_NO_FATAL_FAILURE(Feed(tone, tone));
  ASSERT_TRUE(audio().Pull(14));  // 3584 samples read 7168 of the tone
  const size_t n = 14 * guest::audio_engine::kFrameSamples;
  EXPECT_NEAR(Peak(Channel(1, n)), 2000.0, 48000.0 / double(n));
}

}  // namespace
}  // namespace game::audio_a_platform::testing
