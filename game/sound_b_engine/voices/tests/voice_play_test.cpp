// Voices played through the owner's 48 kHz send table: a 32 kHz tone keeps its frequency (numpy's
// FFT) and the set volume, the pitch moves it an octave, and the envelope, stop, release and pause
// shape the output; the decoder's length reports become loop segments.
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "voice_test.h"

namespace game::sound_b_engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// 16-bit mono samples of f(i) for i below n.
std::vector<uint8_t> Mono(uint32_t n, const std::function<double(uint32_t)>& f) {
  std::vector<uint8_t> b;
  for (uint32_t i = 0; i < n; ++i) {
    const int16_t v = int16_t(std::lround(f(i) * 32768.0));
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(uint16_t(v) >> 8));
  }
  return b;
}

class VoicePlayTest : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    bus_ = NewBus(2, 128);
  }
  // A kind-2 mono voice at 32 kHz on a fresh input, sending channel 0 to bus channel 0 at the given
  // volume.
  uint32_t NewVoice(float volume) {
    input_ = NewRing(kInputBytes);
    written_ = 0;
    ended_ = false;
    const uint32_t v = Create(Config(2, 1));
    EXPECT_NE(v, 0u);
    CallF(addr::kSndBVoiceSetVolume, {v}, {volume});
    CallF(addr::kSndBVoiceSetSend, {v, 0, 0}, {1.0});
    return v;
  }
  // Renders `blocks` blocks of the send table, feeding the voice's input before each and ending it
  // once the bytes are in; `each` runs before block b. Answers bus channel 0.
  std::vector<float> Play(uint32_t v, const std::vector<uint8_t>& bytes, size_t blocks,
                          const std::function<void(size_t)>& each = {}) {
    std::vector<float> out;
    for (size_t b = 0; b < blocks; ++b) {
      if (each) each(b);
      written_ += Write(bytes, written_);
      if (written_ == bytes.size() && !ended_) {
        Call(addr::kSndBVoiceEndOfInput, {v});
        ended_ = true;
      }
      Call(addr::kSndBSendTableRender, {table_, bus_});
      const auto block = Floats(Channel(bus_, 0), 128);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }
  double PeakHz(const std::vector<float>& y) {
    rex::testing::OracleFiles files;
    files.WriteFloats("y.f32", y);
    EXPECT_TRUE(Oracle(files, "peak"));
    return std::stod(files.ReadText("peak.txt")) * 48000.0;
  }
  static double Rms(const std::vector<float>& y, size_t from, size_t n) {
    double s = 0;
    for (size_t i = from; i < from + n; ++i) s += double(y[i]) * y[i];
    return std::sqrt(s / double(n));
  }
  static float MaxAbs(const std::vector<float>& y, size_t from, size_t n) {
    float m = 0;
    for (size_t i = from; i < from + n && i < y.size(); ++i) m = std::max(m, std::fabs(y[i]));
    return m;
  }

  uint32_t bus_ = 0;
  size_t written_ = 0;
  bool ended_ = false;
};

TEST_F(VoicePlayTest, ToneKeepsItsFrequencyAndVolumeAndPitchDoublesIt) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not available";
  for (const double pitch : {0.0, 1200.0}) {
    SCOPED_TRACE(pitch);
    const auto wav = Wave(1, 32000, Mono(32000 * 3, [](uint32_t i) { return 0.5 * std::sin(2 * kPi * 440.0 * i / 32000.0); }));
    const uint32_t v = NewVoice(0.5f);
    CallF(addr::kSndBVoiceSetPitch, {v}, {pitch});
    Call(addr::kSndBVoiceStart, {v});
    const auto y = Play(v, wav, 500);  // 64000 frames at 48 kHz
    const std::vector<float> window(y.begin() + 4000, y.begin() + 4000 + 48000);
    EXPECT_NEAR(PeakHz(window), pitch == 0 ? 440.0 : 880.0, 1.0);
    // A sine of amplitude 0.5 at volume 0.5: RMS 0.25 / sqrt 2 (linear interpolation loses a little).
    EXPECT_NEAR(Rms(window, 0, window.size()), 0.25 / std::sqrt(2.0), 0.002);
    Call(addr::kSndBVoiceDestroy, {v});
  }
}

// At the mixer's rate, unit volume and sends, with the envelope at its sustain and the filter off,
// the chain passes every sample as the decoder made it: the bus carries sox's own floats.
TEST_F(VoicePlayTest, SoxWaveThroughAVoiceEqualsSoxFloats) {
  if (!rex::testing::HasSox()) GTEST_SKIP() << "sox is not available";
  for (uint32_t channels : {1u, 2u, 5u, 8u}) {
    SCOPED_TRACE(channels);
    rex::testing::OracleFiles files;
    const std::string wav = files.Path("in.wav");
    // sox writes more than two channels as an extensible wave, which the decoder refuses: python3's
    // wave module writes a plain one.
    const std::string n = std::to_string(channels);
    ASSERT_TRUE(rex::testing::RunCommand(
        channels <= 2 ? "sox -R -V1 -n -r 48000 -c " + n + " -b 16 " + wav + " synth 0.1 whitenoise vol 0.7"
                      : "/usr/bin/python3 -c \"import wave,struct,random\nr=random.Random(" + n + ")\nw=wave.open('" + wav +
                            "','wb');w.setnchannels(" + n + ");w.setsampwidth(2);w.setframerate(48000)\n"
                            "w.writeframes(b''.join(struct.pack('<h',r.randint(-32768,32767)) for _ in range(" + n +
                            "*4000)))\nw.close()\""));
    ASSERT_TRUE(rex::testing::RunCommand("sox -R -V1 " + wav + " -t f32 " + files.Path("ref.f32")));
    const std::vector<float> ref = files.ReadFloats("ref.f32");
    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    input_ = NewRing(kInputBytes);
    written_ = 0;
    ended_ = false;
    bus_ = NewBus(8, 128);
    const uint32_t v = Create(Config(2, channels, 48000.0f));
    ASSERT_NE(v, 0u);
    CallF(addr::kSndBVoiceSetVolume, {v}, {1.0});
    for (uint32_t c = 0; c < channels; ++c) CallF(addr::kSndBVoiceSetSend, {v, c, c}, {1.0});
    Call(addr::kSndBVoiceStart, {v});
    const size_t frames = ref.size() / channels, blocks = (frames + 127) / 128;
    std::vector<std::vector<float>> got(channels);
    for (size_t b = 0; b < blocks + 2; ++b) {
      written_ += Write(bytes, written_);
      if (written_ == bytes.size() && !ended_) {
        Call(addr::kSndBVoiceEndOfInput, {v});
        ended_ = true;
      }
      Call(addr::kSndBSendTableRender, {table_, bus_});
      for (uint32_t c = 0; c < channels; ++c) {
        const auto block = Floats(Channel(bus_, c), 128);
        got[c].insert(got[c].end(), block.begin(), block.end());
      }
    }
    for (uint32_t c = 0; c < channels; ++c) {
      std::vector<float> want(frames);
      for (size_t i = 0; i < frames; ++i) want[i] = ref[i * channels + c];
      want.resize(got[c].size(), 0.0f);  // silence once the stream is out
      ExpectBits(got[c], want);
    }
    EXPECT_EQ(CallR(addr::kSndBVoicePlayedFrames, {v}), frames);
    EXPECT_EQ(Word(v + voice::kPlaying), 0u);
    EXPECT_TRUE(notices().empty());
    Call(addr::kSndBVoiceDestroy, {v});
  }
}

// The chain's nodes and the send table's mix call each other directly while their functions stand:
// pass-through stand-ins put in at those addresses part way through a play are reached for every
// block and chunk after, and the output stays what it was without them.
TEST_F(VoicePlayTest, StandInsAtTheChainsRendersAreReachedPartWayThroughAPlay) {
  const auto wav = Wave(1, 32000, Mono(32000, [](uint32_t i) { return 0.4 * std::sin(2 * kPi * 300.0 * i / 32000.0); }));
  constexpr size_t kBlocks = 24, kFrom = 8;
  const uint32_t addresses[] = {addr::kSndBSendMix, addr::kSndBPauseNodeRender, addr::kSndBResamplerNodeRender,
                                addr::kSndBEnvelopeNodeRender, addr::kSndBSourceNodeRender};
  std::map<uint32_t, rex::testing::Fake*> fakes;
  const auto play = [&](bool stand_ins) {
    const uint32_t v = NewVoice(0.7f);
    Call(addr::kSndBVoiceStart, {v});
    const auto y = Play(v, wav, kBlocks, [&](size_t b) {
      if (!stand_ins || b != kFrom) return;
      for (const uint32_t a : addresses) {
        const rex::runtime::GuestFunction body = dispatcher().Lookup(a);
        ASSERT_NE(body, nullptr);
        fakes[a] = &FakeAt(a).Does([body](PPCContext& c, uint8_t* m) { body(c, m); });
      }
    });
    Call(addr::kSndBVoiceDestroy, {v});
    return y;
  };
  const auto direct = play(false), through = play(true);
  ASSERT_EQ(direct.size(), through.size());
  for (size_t i = 0; i < direct.size(); ++i) ASSERT_EQ(std::bit_cast<uint32_t>(direct[i]), std::bit_cast<uint32_t>(through[i])) << i;
  EXPECT_GT(MaxAbs(direct, 128 * kFrom, 128 * (kBlocks - kFrom)), 0.1f);
  // One mix, pause and resampler render a block; the source and envelope once per chunk (32 kHz to
  // 48 kHz: two or three chunks a block).
  for (const uint32_t a : {addr::kSndBSendMix, addr::kSndBPauseNodeRender, addr::kSndBResamplerNodeRender}) {
    EXPECT_EQ(fakes.at(a)->count(), kBlocks - kFrom) << std::hex << a;
  }
  EXPECT_GE(fakes.at(addr::kSndBEnvelopeNodeRender)->count(), 2 * (kBlocks - kFrom));
  EXPECT_EQ(fakes.at(addr::kSndBSourceNodeRender)->count(), fakes.at(addr::kSndBEnvelopeNodeRender)->count());
}

// A constant input shows the gain the chain applies frame by frame.
TEST_F(VoicePlayTest, EnvelopeStopReleaseAndPauseShapes) {
  const auto dc = Wave(1, 32000, Mono(32000, [](uint32_t) { return 0.5; }));
  const float level = 0.5f * 0.5f;  // input x volume

  // Attack of 10 ms (320 source frames, 480 output frames) up to full level, then sustain.
  {
    const uint32_t v = NewVoice(0.5f);
    CallF(addr::kSndBVoiceSetEnvelope, {v}, {0.0, 0.01, 0.0, 0.0, 0.02, 1.0});
    Call(addr::kSndBVoiceStart, {v});
    const auto y = Play(v, dc, 8);
    for (size_t i = 1; i < 480; ++i) ASSERT_GE(y[i], y[i - 1] - 1e-6f) << i;
    EXPECT_LT(y[10], 0.02f * level + 0.01f);
    EXPECT_NEAR(y[240], 0.5f * level, 0.01f);
    for (size_t i = 490; i < y.size(); ++i) ASSERT_NEAR(y[i], level, 1e-5f) << i;
    // Release over 20 ms (960 output frames): a falling line, then silence; the voice drains.
    const auto r = Play(v, dc, 12, [&](size_t b) { if (b == 0) Call(addr::kSndBVoiceRelease, {v}); });
    for (size_t i = 1; i < 960; ++i) ASSERT_LE(r[i], r[i - 1] + 1e-6f) << i;
    EXPECT_NEAR(r[480], 0.5f * level, 0.01f);
    EXPECT_EQ(MaxAbs(r, 980, r.size() - 980), 0.0f);
    EXPECT_EQ(Word(v + voice::kPlaying), 0u);
    EXPECT_EQ(Word(status_), 0u);
    Call(addr::kSndBVoiceDestroy, {v});
  }
  // Stop: a fade of 128 source frames (192 output frames) from any stage, then silence.
  {
    const uint32_t v = NewVoice(0.5f);
    CallF(addr::kSndBVoiceSetEnvelope, {v}, {0.0, 0.0, 0.0, 0.0, 1.0, 1.0});
    Call(addr::kSndBVoiceStart, {v});
    const auto y = Play(v, dc, 10, [&](size_t b) { if (b == 4) Call(addr::kSndBVoiceStop, {v}); });
    EXPECT_NEAR(y[511], level, 1e-5f);
    EXPECT_NEAR(y[512 + 96], 0.5f * level, 0.01f);
    EXPECT_EQ(MaxAbs(y, 512 + 200, y.size() - 512 - 200), 0.0f);
    EXPECT_EQ(Word(v + voice::kEnvelope + envelope::kState), envelope::kFinished);
    EXPECT_EQ(Word(v + voice::kPlaying), 0u);
    Call(addr::kSndBVoiceDestroy, {v});
  }
  // Pause: silent blocks, the position stands still; the same sound goes on afterwards.
  {
    const uint32_t v = NewVoice(0.5f);
    Call(addr::kSndBVoiceStart, {v});
    Play(v, dc, 3);
    const uint32_t frames = uint32_t(CallR(addr::kSndBVoicePlayedFrames, {v}));
    EXPECT_GT(frames, 0u);
    Call(addr::kSndBVoiceSetPaused, {v, 1});
    const auto paused = Play(v, dc, 4);
    EXPECT_EQ(MaxAbs(paused, 0, paused.size()), 0.0f);
    EXPECT_EQ(CallR(addr::kSndBVoicePlayedFrames, {v}), frames);
    Call(addr::kSndBVoiceSetPaused, {v, 0});
    const auto after = Play(v, dc, 3);
    for (float s : after) ASSERT_NEAR(s, level, 1e-5f);
    EXPECT_GT(CallR(addr::kSndBVoicePlayedFrames, {v}), frames);
    Call(addr::kSndBVoiceDestroy, {v});
  }
}

// Two streams back to back report their lengths to the voice, which folds the play position into
// the first segment and the loop after it.
TEST_F(VoicePlayTest, LengthReportsBecomeLoopSegments) {
  auto bytes = Wave(1, 32000, Mono(100, [](uint32_t) { return 0.25; }));
  const auto second = Wave(1, 32000, Mono(50, [](uint32_t) { return -0.25; }));
  bytes.insert(bytes.end(), second.begin(), second.end());
  const uint32_t v = NewVoice(1.0f);
  Call(addr::kSndBVoiceSetSegmentCount, {v, 2});
  Call(addr::kSndBVoiceStart, {v});
  const auto y = Play(v, bytes, 4);
  EXPECT_EQ(Word(v + voice::kSegmentLength), 100u);
  EXPECT_EQ(Word(v + voice::kSegmentLength + 4), 50u);
  EXPECT_EQ(CallR(addr::kSndBVoicePlayedFrames, {v}), 150u);
  EXPECT_EQ(CallR(addr::kSndBVoiceLoopPosition, {v}), 150u);
  const uint32_t source = Word(v + voice::kSource);
  for (auto [pos, want] : {std::pair{151u, 101u}, {200u, 100u}, {175u, 125u}}) {
    rex::Store32(base(), source + source_node::kFramesRead, pos);
    EXPECT_EQ(CallR(addr::kSndBVoiceLoopPosition, {v}), want) << pos;
  }
  // Both streams were heard: the first 100 source frames positive, then negative ones.
  EXPECT_GT(y[10], 0.2f);
  EXPECT_LT(y[180], -0.2f);
  EXPECT_EQ(Word(v + voice::kPlaying), 0u);
}

}  // namespace
}  // namespace game::sound_b_engine
