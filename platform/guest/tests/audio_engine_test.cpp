/*
 * Drives the guest audio engine through its object interface, as a game would, and checks the
 * samples that reach the output device. The fixture makes an engine and its output voice, builds
 * format, buffer and matrix records in guest memory, and calls engine and voice methods by slot
 * number. Most tests queue blocks on an input voice, start it, pull device frames by hand from the
 * capturing audio system and compare them with expected values or with sox and numpy. One test
 * swaps in SDL's disk back end and reads the signal back from its file. An output voice attaches
 * to the kernel's current audio system, so a test that swaps systems does so before making the
 * voice and puts the capturing one back afterwards.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "rex/audio/sdl_audio_driver.h"
#include "rex/testing/guest_test.h"
#include "rex/testing/oracle.h"

namespace {

using rex::testing::GuestTest;
using namespace guest;
using namespace guest::audio_engine;

// Samples per channel in one device frame. The state test's played count of 256 after one pull
// shows the size the worked numbers here use.
constexpr uint32_t kFrame = kFrameSamples;

// Holds the guest objects a test works on and the helpers that lay out their records. Helpers that
// use ASSERT return only from themselves on failure, so tests wrap Up in ASSERT_NO_FATAL_FAILURE
// to stop as well.
class AudioEngineTest : public GuestTest {
 protected:
  // The engine goes before the base fixture takes down the kernel and audio system it runs on.
  // engine_ stays 0 in a test that never called Up or has released the engine itself, and nothing
  // is released then.
  void TearDown() override {
    if (engine_) Virtual(engine_, kEngineRelease, {});
    GuestTest::TearDown();
  }

  // Integer arguments go in the list, and the one floating-point argument (a volume, a ratio) goes
  // in f1. f1 is set on every call, so a value from an earlier call cannot leak into the next.
  uint32_t Virtual(uint32_t object, uint32_t slot, std::initializer_list<uint64_t> args, double f1 = 0.0) {
    ctx.f1 = f1;
    return uint32_t(rex::CallVirtual(ctx, base(), object, slot, args));
  }
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }

  // An engine and its output voice with the given channel count.
  void Up(uint32_t output_channels = 6) {
    // The channel count is a default that the engine picks up, not an argument of the calls below,
    // so it has to be set before them.
    if (output_channels != kDefaultOutputChannels) SetDefaultOutputChannels(output_channels);
    // Two result words: the engine is written to the first, the output voice to the second.
    const uint32_t out = Alloc(8);
    Call(kAudioEngineCreate, {out, 0, 0x30});
    ASSERT_EQ(Result(), kOk);
    engine_ = Word(out);
    ASSERT_EQ(Virtual(engine_, kEngineCreateMasteringVoice, {out + 4, 0, kOutputRate, 0, 0, 0}), kOk);
    output_ = Word(out + 4);
  }

  // A format record: the plain form, or the extensible one with the sub-format of `tag`.
  uint32_t Format(uint16_t tag, uint32_t channels, uint32_t rate, uint32_t bits, bool extensible = false,
                  int32_t block_align = -1) {
    // Forty bytes hold the longer, extensible form; the plain one uses only the front of it.
    const uint32_t f = Alloc(40);
    // In the extensible form the tag field only says "extensible", and the real sample type is
    // named by the sub-format id written below.
    rex::Store16(base(), f + kFormatTag, extensible ? kTagExtensible : tag);
    rex::Store16(base(), f + kFormatChannels, uint16_t(channels));
    rex::Store32(base(), f + kFormatRate, rate);
    // A negative block_align asks for the matching size, for example 2 channels of 16 bits give 4
    // bytes. A test passes its own value, such as 6, to get a record that contradicts itself.
    rex::Store16(base(), f + kFormatBlockAlign, uint16_t(block_align >= 0 ? uint32_t(block_align) : channels * bits / 8));
    rex::Store16(base(), f + kFormatBits, uint16_t(bits));
    if (extensible) {
      rex::Store16(base(), f + kFormatExtraSize, kExtensibleExtraSize);
      // Any tag other than PCM selects the float id here.
      const auto& id = tag == kTagPcm ? kSubFormatPcm : kSubFormatFloat;
      rex::CopyToGuest(base(), f + kFormatSubFormat, id.data(), id.size());
    }
    return f;
  }
  uint32_t CreateInput(uint32_t format, uint32_t* voice, float max_ratio = 2.0f, uint32_t callback = 0) {
    const uint32_t out = Alloc(4);
    // The maximum frequency ratio travels in f1. The voice word is read back whatever the status,
    // so callers that expect a refusal look at the status only.
    const uint32_t status = Virtual(engine_, kEngineCreateSourceVoice, {out, format, 0, 0, callback, 0, 0}, max_ratio);
    *voice = Word(out);
    return status;
  }
  uint32_t Input(uint32_t format) {
    uint32_t voice = 0;
    EXPECT_EQ(CreateInput(format, &voice), kOk);
    return voice;
  }
  // Queues one block. The flags word is not written here, so a test that needs the end-of-stream
  // flag builds its own record. The context comes back from GetState while the block is at the
  // head of the queue.
  uint32_t Submit(uint32_t voice, uint32_t data, uint32_t bytes, uint32_t context = 0) {
    const uint32_t record = Alloc(kBufferRecordSize);
    rex::Store32(base(), record + kBufferBytes, bytes);
    rex::Store32(base(), record + kBufferData, data);
    rex::Store32(base(), record + kBufferContext, context);
    return Virtual(voice, kVoiceSubmitBuffer, {record, 0});
  }
  // Samples are interleaved, one per channel for each frame, and the size passed on is in bytes: 4
  // for each float.
  uint32_t QueueFloats(uint32_t voice, const std::vector<float>& samples, uint32_t context = 0) {
    const uint32_t data = Alloc(uint32_t(samples.size() * 4));
    for (size_t i = 0; i < samples.size(); ++i) rex::StoreF32(base(), data + uint32_t(4 * i), samples[i]);
    return Submit(voice, data, uint32_t(samples.size() * 4), context);
  }
  uint32_t QueuePcm(uint32_t voice, const std::vector<int16_t>& samples, uint32_t context = 0) {
    const uint32_t data = Alloc(uint32_t(samples.size() * 2));
    for (size_t i = 0; i < samples.size(); ++i) rex::Store16(base(), data + uint32_t(2 * i), uint16_t(samples[i]));
    return Submit(voice, data, uint32_t(samples.size() * 2), context);
  }
  struct State {
    uint32_t context, queued;
    uint64_t played;
  };
  // Polled in loops, so the record is taken once: an allocation per poll runs the heap dry on a slow machine.
  State GetState(uint32_t voice) {
    // One record serves every voice, since each call overwrites it and the values are copied out
    // before returning.
    if (!state_out_) state_out_ = Alloc(kStateSize);
    const uint32_t out = state_out_;
    EXPECT_EQ(Virtual(voice, kVoiceGetState, {out, 0}), kOk);
    // The record holds the context at offset 0, the queued count at 4 and the 64-bit count of
    // played frames at 8.
    return {Word(out), Word(out + 4), rex::Load64(base(), out + 8)};
  }
  // Output channel `channel` of every frame captured so far, one after another.
  std::vector<float> Channel(uint32_t channel) {
    std::vector<float> out;
    for (const auto& frame : audio().Frames()) {
      // Captured frames are planar: all samples of channel 0, then all of channel 1, and so on.
      // With 256 samples per channel, channel 2 is samples 512 to 767 of each frame.
      out.insert(out.end(), frame.begin() + channel * kFrame, frame.begin() + (channel + 1) * kFrame);
    }
    return out;
  }

  // 0 means not made yet in all three; TearDown and GetState rely on it.
  uint32_t engine_ = 0, output_ = 0, state_out_ = 0;
};

TEST_F(AudioEngineTest, SixChannelsMixDownToTwoAsSoxRemixAndNumpyDo) {
  if (!rex::testing::HasSox() || !rex::testing::HasNumpy()) GTEST_SKIP() << "sox and python3-numpy are needed";
  ASSERT_NO_FATAL_FAILURE(Up(2));
  const uint32_t voice = Input(Format(kTagFloat, 6, kOutputRate, 32, /*extensible=*/true));
  // One row of six source gains for each destination, so the gain from source s to destination d
  // is m[6 * d + s].
  const float m[12] = {0.9f, 0.0f, 0.5f, 0.25f, 0.6f, 0.0f,  // left
                       0.0f, 0.8f, 0.5f, 0.25f, 0.0f, 0.7f};  // right
  const uint32_t matrix = Alloc(48);
  for (uint32_t i = 0; i < 12; ++i) rex::StoreF32(base(), matrix + 4 * i, m[i]);
  ASSERT_EQ(Virtual(voice, kVoiceSetOutputMatrix, {output_, 6, 2, matrix, 0}), kOk);
  std::mt19937 random(38);
  // The gains of either row add up to 2.25, so inputs within 0.15 mix to at most 0.3375. Nothing
  // nears full scale, where clipping in one of the three mixers would hide or fake a difference.
  std::uniform_real_distribution<float> sample(-0.15f, 0.15f);
  std::vector<float> input(4 * kFrame * 6);
  for (float& x : input) x = sample(random);
  // One block per device frame, all queued before the start, so the four pulls use up exactly the
  // input and no turn is starved.
  for (uint32_t b = 0; b < 4; ++b) {
    ASSERT_EQ(QueueFloats(voice, {input.begin() + b * kFrame * 6, input.begin() + (b + 1) * kFrame * 6}), kOk);
  }
  ASSERT_EQ(Virtual(voice, kVoiceStart, {0, 0}), kOk);
  ASSERT_TRUE(audio().Pull(4));

  rex::testing::OracleFiles files;
  files.WriteFloats("input.f32", input);
  files.WriteFloats("matrix.f32", m);
  // Raw float files have no header, so rate and channel count are spelled out. With -m, remix
  // applies the gains as given and does no scaling of its own.
  std::string remix = "sox -R -t f32 -r 48000 -c 6 " + files.Path("input.f32") + " -t f32 " + files.Path("sox.f32") +
                      " remix -m";
  for (uint32_t d = 0; d < 2; ++d) {
    std::string spec;
    for (uint32_t s = 0; s < 6; ++s) {
      // Leaving an input out equals a gain of 0. sox counts channels from 1, so the left row
      // becomes 1v0.900000,3v0.500000,4v0.250000,5v0.600000.
      if (m[6 * d + s] == 0.0f) continue;
      spec += (spec.empty() ? "" : ",") + std::to_string(s + 1) + "v" + std::to_string(m[6 * d + s]);
    }
    remix += " " + spec;
  }
  ASSERT_TRUE(rex::testing::RunCommand(remix));
  ASSERT_TRUE(rex::testing::RunCommand(rex::testing::OracleCommand("audio_oracle.py") + " mix " +
                                       files.folder().string() + " 2"));
  const std::vector<float> by_sox = files.ReadFloats("sox.f32"), by_numpy = files.ReadFloats("numpy.f32");
  // The sizes are checked first because the loop below indexes both results without bounds checks.
  ASSERT_EQ(by_sox.size(), 4 * kFrame * 2);
  ASSERT_EQ(by_numpy.size(), 4 * kFrame * 2);
  const std::vector<float> left = Channel(0), right = Channel(1);
  // The oracles write interleaved stereo while Channel gives one channel at a time, hence index 2
  // * i against i.
  for (uint32_t i = 0; i < 4 * kFrame; ++i) {
    EXPECT_NEAR(left[i], by_sox[2 * i], 1e-6) << i;
    EXPECT_NEAR(right[i], by_sox[2 * i + 1], 1e-6) << i;
    EXPECT_NEAR(left[i], by_numpy[2 * i], 1e-6) << i;
    EXPECT_NEAR(right[i], by_numpy[2 * i + 1], 1e-6) << i;
  }
  for (uint32_t c = 2; c < 6; ++c) {
    for (float x : Channel(c)) ASSERT_EQ(x, 0.0f) << "a two-channel output leaves channel " << c << " silent";
  }
}

TEST_F(AudioEngineTest, AOneKilohertzSixteenBitToneAtRatioOneHalfPeaksAtFiveHundredHertz) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3-numpy is needed";
  ASSERT_NO_FATAL_FAILURE(Up());
  const uint32_t voice = Input(Format(kTagPcm, 1, kOutputRate, 16));
  // At ratio 0.5 each output sample moves half an input frame on, so the 1000 Hz tone takes twice
  // as long and sounds at 500 Hz.
  ASSERT_EQ(Virtual(voice, kVoiceSetFrequencyRatio, {0, 0}, 0.5), kOk);
  std::vector<int16_t> tone(2048);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(std::lround(12000.0 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000.0)));
  // The 16 pulls use up only the first block. The further ones keep the voice fed: the last output
  // sample lies at input position 2047.5 and needs the first sample of the second block.
  for (uint32_t b = 0; b < 4; ++b) ASSERT_EQ(QueuePcm(voice, tone), kOk);
  ASSERT_EQ(Virtual(voice, kVoiceStart, {0, 0}), kOk);
  ASSERT_TRUE(audio().Pull(16));  // 4096 output samples from 2048 input frames
  const std::vector<float> out = Channel(0);
  rex::testing::OracleFiles files;
  files.WriteFloats("signal.f32", out);
  ASSERT_TRUE(rex::testing::RunCommand(rex::testing::OracleCommand("audio_oracle.py") + " peak " +
                                       files.folder().string() + " 48000"));
  // The tolerance is the spacing of the spectrum's lines: 48000 / 4096, about 11.7 Hz.
  EXPECT_NEAR(std::stod(files.ReadText("peak.txt")), 500.0, 48000.0 / double(out.size()));
  // The tone is the recorded one, every second sample interpolated halfway.
  EXPECT_FLOAT_EQ(out[2], float(tone[1]) / 32768.0f);
  // Output sample 3 lies at input position 1.5, so it is the mean of samples 1 and 2; sample 2
  // lies exactly on input sample 1.
  EXPECT_FLOAT_EQ(out[3], (float(tone[1]) + float(tone[2])) / 2 / 32768.0f);
  for (uint32_t c = 1; c < 6; ++c) EXPECT_EQ(Channel(c)[100], 0.0f) << "a mono voice plays on channel 0";
}

TEST_F(AudioEngineTest, TwoVoicesSumAndAStarvedVoiceGivesZeros) {
  ASSERT_NO_FATAL_FAILURE(Up());
  const uint32_t a = Input(Format(kTagFloat, 2, kOutputRate, 32));
  const uint32_t b = Input(Format(kTagFloat, 2, kOutputRate, 32));
  // Voice a has a full frame of 256 stereo samples and voice b only 100, so b runs dry in the
  // middle of the first frame while a plays on.
  std::vector<float> sa(2 * kFrame), sb(2 * 100);
  for (uint32_t i = 0; i < sa.size(); ++i) sa[i] = 0.001f * float(i) - 0.2f;
  for (uint32_t i = 0; i < sb.size(); ++i) sb[i] = 0.3f - 0.002f * float(i);
  ASSERT_EQ(QueueFloats(a, sa), kOk);
  ASSERT_EQ(QueueFloats(b, sb), kOk);
  ASSERT_EQ(Virtual(a, kVoiceStart, {0, 0}), kOk);
  ASSERT_EQ(Virtual(b, kVoiceStart, {0, 0}), kOk);
  ASSERT_TRUE(audio().Pull(2));
  const std::vector<float> left = Channel(0), right = Channel(1);
  for (uint32_t i = 0; i < kFrame; ++i) {
    const float ea = i < 100 ? sa[2 * i] + sb[2 * i] : sa[2 * i];
    // Equality is exact: at the default volume and ratio, samples pass through unchanged and the
    // mix is one float addition.
    EXPECT_EQ(left[i], ea) << i;
    EXPECT_EQ(right[i], i < 100 ? sa[2 * i + 1] + sb[2 * i + 1] : sa[2 * i + 1]) << i;
  }
  // The second pull still succeeds with both queues empty; the engine delivers a frame of silence.
  for (uint32_t i = kFrame; i < 2 * kFrame; ++i) ASSERT_EQ(left[i], 0.0f) << "both starved at " << i;
}

TEST_F(AudioEngineTest, StateCountsQueuedBlocksAndPlayedFramesOfASixteenBitStereoVoice) {
  ASSERT_NO_FATAL_FAILURE(Up());
  const uint32_t voice = Input(Format(kTagPcm, 2, kOutputRate, 16, /*extensible=*/true));
  // Two sources onto six destinations: left to front left and centre, right to front right and back.
  const float m[12] = {1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.75f};
  // Each pair in m is one destination, left gain first: channel 2 takes half of both sources,
  // channel 3 nothing, channel 4 a quarter of the left and channel 5 three quarters of the right.
  const uint32_t matrix = Alloc(48);
  for (uint32_t i = 0; i < 12; ++i) rex::StoreF32(base(), matrix + 4 * i, m[i]);
  // The destination may be given as 0 instead of the output voice's address.
  ASSERT_EQ(Virtual(voice, kVoiceSetOutputMatrix, {0, 2, 6, matrix, 0}), kOk);
  std::vector<int16_t> block(2 * kFrame);
  for (uint32_t i = 0; i < kFrame; ++i) {
    // With i up to 255 the left side reaches 25500, within 16 bits. The two sides differ in sign
    // and slope, so swapped channels would show.
    block[2 * i] = int16_t(100 * i);
    block[2 * i + 1] = int16_t(-50 * int32_t(i));
  }
  for (uint32_t n = 0; n < 3; ++n) ASSERT_EQ(QueuePcm(voice, block, 0x1000 + n), kOk);
  State s = GetState(voice);
  EXPECT_EQ(s.queued, 3u);
  EXPECT_EQ(s.played, 0u);
  EXPECT_EQ(s.context, 0x1000u);
  ASSERT_TRUE(audio().Pull(1));
  EXPECT_EQ(Channel(0), std::vector<float>(kFrame, 0.0f)) << "a voice not started plays nothing";
  s = GetState(voice);
  // Pulling a voice that is not started must not use up its queue.
  EXPECT_EQ(s.queued, 3u);

  ASSERT_EQ(Virtual(voice, kVoiceStart, {0, 0}), kOk);
  ASSERT_TRUE(audio().Pull(1));
  s = GetState(voice);
  EXPECT_EQ(s.queued, 2u);
  EXPECT_EQ(s.played, 256u);
  // The context has moved on to the second block because the first was played whole and left the
  // queue.
  EXPECT_EQ(s.context, 0x1001u);
  const float l = float(block[2 * 7]) / 32768.0f, r = float(block[2 * 7 + 1]) / 32768.0f;
  for (uint32_t d = 0; d < 6; ++d) {
    // The offset kFrame skips the silent frame captured before the start. Sample 7 is 700 on the
    // left and -350 on the right, so channel 2, for example, gets 175 / 32768.
    EXPECT_FLOAT_EQ(Channel(d)[kFrame + 7], m[2 * d] * l + m[2 * d + 1] * r) << d;
  }
  ASSERT_EQ(Virtual(voice, kVoiceSetFrequencyRatio, {0, 0}, 0.5), kOk);
  ASSERT_TRUE(audio().Pull(1));
  s = GetState(voice);
  EXPECT_EQ(s.queued, 2u);
  // A frame of 256 outputs at ratio 0.5 uses 128 input frames: 256 + 128 = 384. The second block
  // is half played and therefore still counts as queued.
  EXPECT_EQ(s.played, 384u);
  // A flush also drops the half-played block, even though the voice is running, and leaves the
  // played count as it was.
  ASSERT_EQ(Virtual(voice, kVoiceFlushBuffers, {}), kOk);
  s = GetState(voice);
  EXPECT_EQ(s.queued, 0u);
  EXPECT_EQ(s.played, 384u);
}

// Changes made with an operation set wait for the engine to commit that set (0 commits every set);
// those made with 0 apply at once. A set's changes apply in the order they were made.
TEST_F(AudioEngineTest, ChangesOfAnOperationSetWaitForItsCommit) {
  ASSERT_NO_FATAL_FAILURE(Up(2));
  const uint32_t voice = Input(Format(kTagFloat, 1, kOutputRate, 32));
  // Constant samples make every captured value read directly as the volume in force. The pulls
  // below use up four of the eight frames' worth, so a 0 always means stopped or muted, never
  // starved.
  ASSERT_EQ(QueueFloats(voice, std::vector<float>(8 * kFrame, 0.5f)), kOk);
  auto pull = [&] {
    // Remembers where the next captured frame will land, so that the value comes from this pull
    // and not from an earlier one.
    const size_t before = audio().Frames().size();
    EXPECT_TRUE(audio().Pull(1));
    return audio().Frames().at(before)[7];  // a sample of the left channel
  };
  auto commit = [&](uint32_t set) { EXPECT_EQ(Virtual(engine_, kEngineCommitChanges, {set}), kOk); };

  ASSERT_EQ(Virtual(voice, kVoiceStart, {0, 7}), kOk);
  EXPECT_EQ(pull(), 0.0f) << "the start waits for set 7";
  commit(3);
  EXPECT_EQ(pull(), 0.0f) << "another set's commit leaves it waiting";
  commit(7);
  EXPECT_EQ(pull(), 0.5f);

  ASSERT_EQ(Virtual(voice, kVoiceSetVolume, {0, 7}, 0.25), kOk);
  // The two changes go into different sets, 7 and 9, so the commit of all sets has to reach both.
  ASSERT_EQ(Virtual(voice, kVoiceSetFrequencyRatio, {0, 9}, 0.5), kOk);
  EXPECT_EQ(pull(), 0.5f);
  EXPECT_EQ(GetState(voice).played, 2u * kFrame) << "the ratio still 1";
  commit(kCommitAll);
  // 0.5 at volume 0.25 gives 0.125.
  EXPECT_EQ(pull(), 0.125f);
  EXPECT_EQ(GetState(voice).played, 2u * kFrame + kFrame / 2) << "both sets applied";

  ASSERT_EQ(Virtual(voice, kVoiceSetVolume, {0, kCommitNow}, 1.0), kOk);
  EXPECT_EQ(pull(), 0.5f) << "set 0 applies at once";

  // Within a set, the last change made wins; a stop that lets effects ring on stops at once.
  ASSERT_EQ(Virtual(voice, kVoiceStop, {kStopPlayTails, 5}), kOk);
  ASSERT_EQ(Virtual(voice, kVoiceStart, {0, 5}), kOk);
  ASSERT_EQ(Virtual(voice, kVoiceStop, {kStopPlayTails, 5}), kOk);
  // The voice is still running, since none of the three changes has been committed.
  EXPECT_EQ(pull(), 0.5f);
  commit(5);
  // Stop, start, stop ends in a stop. Applied in another order, with the start last, the voice
  // would still be heard.
  EXPECT_EQ(pull(), 0.0f);

  // A matrix waits too; a voice destroyed before its commit takes its changes with it.
  const uint32_t matrix = Alloc(8);
  // One source to two destinations: gain 0 to the left, 1 to the right.
  rex::StoreF32(base(), matrix, 0.0f);
  rex::StoreF32(base(), matrix + 4, 1.0f);
  ASSERT_EQ(Virtual(voice, kVoiceSetOutputMatrix, {0, 1, 2, matrix, 4}), kOk);
  ASSERT_EQ(Virtual(voice, kVoiceStart, {0, 4}), kOk);
  commit(4);
  const size_t before = audio().Frames().size();
  ASSERT_TRUE(audio().Pull(1));
  EXPECT_EQ(audio().Frames().at(before)[7], 0.0f);
  EXPECT_EQ(audio().Frames().at(before)[kFrame + 7], 0.5f) << "the matrix sends it right";
  // Leaves a stop waiting in set 6 and then destroys the voice, so the commit below has to succeed
  // with the voice gone.
  ASSERT_EQ(Virtual(voice, kVoiceStop, {0, 6}), kOk);
  ASSERT_EQ(Virtual(voice, kVoiceDestroy, {}), kOk);
  commit(6);
  EXPECT_EQ(Virtual(engine_, kEngineCommitChanges, {kCommitAll}), kOk);
}

// A block flagged as the end of the stream ends it once played: the count of frames played starts
// again, whatever follows keeps playing.
TEST_F(AudioEngineTest, TheEndOfAStreamStartsThePlayedCountAgain) {
  ASSERT_NO_FATAL_FAILURE(Up(2));
  const uint32_t voice = Input(Format(kTagFloat, 1, kOutputRate, 32));
  // Builds its own buffer record because Submit has no way to pass flags.
  auto queue = [&](float value, uint32_t frames, uint32_t flags) {
    const uint32_t data = Alloc(4 * frames), record = Alloc(kBufferRecordSize);
    for (uint32_t i = 0; i < frames; ++i) rex::StoreF32(base(), data + 4 * i, value);
    rex::Store32(base(), record + kBufferFlags, flags);
    rex::Store32(base(), record + kBufferBytes, 4 * frames);
    rex::Store32(base(), record + kBufferData, data);
    return Virtual(voice, kVoiceSubmitBuffer, {record, 0});
  };
  // The first block reaches 16 samples into the second device frame, so the stream ends in the
  // middle of a frame and not on its edge.
  ASSERT_EQ(queue(0.25f, kFrame + 16, 0), kOk);
  ASSERT_EQ(queue(0.5f, 1, kBufferEndOfStream), kOk);  // the one-frame marker of a stream's end
  ASSERT_EQ(queue(0.75f, 2 * kFrame, 0), kOk);
  ASSERT_EQ(Virtual(voice, kVoiceStart, {0, 0}), kOk);
  ASSERT_TRUE(audio().Pull(1));
  EXPECT_EQ(GetState(voice).played, uint64_t(kFrame));
  ASSERT_TRUE(audio().Pull(1));
  State s = GetState(voice);
  EXPECT_EQ(s.queued, 1u);
  // The second frame takes the last 16 samples of the first block, the marker and 239 of the third
  // block. Counting restarts after the marker, so 256 - 17 = 239.
  EXPECT_EQ(s.played, uint64_t(kFrame - 17)) << "counted from the end of the stream";
  const auto frames = audio().Frames();
  EXPECT_EQ(frames.back()[15], 0.25f);
  EXPECT_EQ(frames.back()[16], 0.5f);
  EXPECT_EQ(frames.back()[17], 0.75f) << "the next stream plays on";
}

TEST_F(AudioEngineTest, RefusesWhatItCannotPlay) {
  ASSERT_NO_FATAL_FAILURE(Up());
  struct FormatCase {
    const char* what;
    uint32_t format;
  };
  // Each record breaks one rule and is otherwise playable, so a refusal points to that rule.
  const FormatCase formats[] = {
      {"8-bit PCM", Format(kTagPcm, 2, kOutputRate, 8)},
      {"16-bit float", Format(kTagFloat, 2, kOutputRate, 16)},
      {"seven channels", Format(kTagFloat, 7, kOutputRate, 32)},
      {"no channels", Format(kTagFloat, 0, kOutputRate, 32)},
      {"a rate below 1000", Format(kTagPcm, 1, 999, 16)},
      {"a block size that is no frame", Format(kTagPcm, 2, kOutputRate, 16, false, 6)},
      {"an unknown tag", Format(0x0002, 1, kOutputRate, 16)},
  };
  uint32_t voice = 0;
  for (const auto& c : formats) EXPECT_EQ(CreateInput(c.format, &voice), kInvalidArg) << c.what;
  const uint32_t mono = Format(kTagFloat, 1, kOutputRate, 32);
  EXPECT_EQ(CreateInput(mono, &voice, 0.0f), kInvalidArg) << "a maximum ratio of 0";
  // A callback is answered with "not implemented" rather than "invalid argument": the request is
  // well formed but not supported.
  EXPECT_EQ(CreateInput(mono, &voice, 2.0f, 0x82000000u), kNotImplemented) << "a voice callback";

  voice = Input(mono);
  const uint32_t data = Alloc(8);
  // A frame of this mono float voice is 4 bytes, so 3 bytes hold none.
  EXPECT_EQ(Submit(voice, data, 3), kInvalidArg) << "less than one frame";
  EXPECT_EQ(Submit(voice, 0x30000000u, 8), kInvalidArg) << "data that is not there";
  // The voice is never started, so nothing leaves the queue while it fills to its limit of 64.
  for (uint32_t n = 0; n < kMaxQueuedBuffers; ++n) ASSERT_EQ(Submit(voice, data, 8), kOk);
  EXPECT_EQ(Submit(voice, data, 8), kInvalidCall) << "a 65th block";
  // The refused block must not have been counted.
  EXPECT_EQ(GetState(voice).queued, kMaxQueuedBuffers);

  // NaN needs its own case because every ordering comparison with it is false, so a bare test for
  // "0 or less" would let it through.
  for (double ratio : {0.0, -1.0, double(NAN)}) {
    EXPECT_EQ(Virtual(voice, kVoiceSetFrequencyRatio, {0, 0}, ratio), kInvalidArg) << ratio;
  }
  const uint32_t matrix = Alloc(48);
  // The voice has one channel and the output six, so only a 1 by 6 matrix fits. The first two
  // calls get one dimension wrong each, the third names an input voice as destination.
  EXPECT_EQ(Virtual(voice, kVoiceSetOutputMatrix, {output_, 2, 6, matrix, 0}), kInvalidArg) << "two sources";
  EXPECT_EQ(Virtual(voice, kVoiceSetOutputMatrix, {output_, 1, 2, matrix, 0}), kInvalidArg) << "two destinations";
  EXPECT_EQ(Virtual(voice, kVoiceSetOutputMatrix, {voice, 1, 6, matrix, 0}), kInvalidArg) << "another destination";
  EXPECT_EQ(Virtual(voice, 23, {}), kNotImplemented) << "a slot the engine does not provide";
  const uint32_t out = Alloc(4);
  EXPECT_EQ(Virtual(engine_, kEngineCreateMasteringVoice, {out, 0, kOutputRate, 0, 0, 0}), kInvalidCall)
      << "a second output voice";
}

TEST_F(AudioEngineTest, WithoutAnAudioSystemNoOutputVoiceIsMadeAndNothingStaysAllocated) {
  // Counts what the engine takes from malloc and gives back, which makes a leak on the failure
  // path visible.
  rex::testing::FakeHeap& heap = UseFakeHeap(kMalloc, kFree);
  kernel().set_audio_system(nullptr);
  const uint32_t out = Alloc(8);
  Call(kAudioEngineCreate, {out, 0, 0x30});
  ASSERT_EQ(Result(), kOk);
  // Kept in a local and not in engine_, because the test releases the engine itself and TearDown
  // would release it again.
  const uint32_t engine = Word(out);
  EXPECT_EQ(Virtual(engine, kEngineCreateMasteringVoice, {out + 4, 0, kOutputRate, 0, 0, 0}),
            rex::system::X_STATUS_UNSUCCESSFUL);
  // Whatever the failed call allocated on its way has been freed again.
  EXPECT_EQ(heap.live_blocks().size(), 1u) << "only the engine";
  EXPECT_EQ(Virtual(engine, kEngineRelease, {}), 0u);
  EXPECT_TRUE(heap.live_blocks().empty());
  kernel().set_audio_system(&audio());
}

// SDL's disk back end writes what it plays to a file: past the zeros of the start and of any
// starved turn, that is the signal the engine rendered.
TEST_F(AudioEngineTest, SdlDiskBackEndPlaysTheRenderedSignal) {
  rex::testing::OracleFiles files;
  const std::string path = files.Path("disk.raw");
  // SDL picks its back end and output file from the environment when its audio starts, so these
  // are set before the system is created.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  auto sdl = rex::audio::sdl::SDLAudioSystem::Create(&dispatcher());
  sdl->Setup(&kernel());
  kernel().set_audio_system(sdl.get());
  // However the test ends, the engine goes and the capturing system is back before the SDL one is
  // destroyed: a failed assertion must fail the test, not leave the kernel with a dangling system.
  auto restore_now = [this, system = sdl.get()] {
    if (engine_) Virtual(engine_, kEngineRelease, {});
    // Cleared so that TearDown does not release the engine a second time.
    engine_ = 0;
    system->Shutdown();
    kernel().set_audio_system(&audio());
  };
  // Used as a scope guard: the pointer is only there to be non-null so that the deleter runs, and
  // the fixture is not deleted. Declared after sdl, it is destroyed first, while the SDL system
  // still exists.
  std::unique_ptr<void, std::function<void(void*)>> restore(this, [&](void*) { restore_now(); });
  ASSERT_NO_FATAL_FAILURE(Up());

  // A tone that is never 0, on a six-channel voice (channel c at 1/(c + 1) of it).
  const uint32_t voice = Input(Format(kTagFloat, 6, kOutputRate, 32));
  constexpr uint32_t kBlocks = 8;
  std::vector<float> tone(kBlocks * kFrame);
  // The tone stays between 0.05 and 0.45, so a 0 in the file can only be silence.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.25f + 0.2f * float(std::sin(2 * M_PI * 440.0 * double(i) / 48000.0));
  for (uint32_t b = 0; b < kBlocks; ++b) {
    std::vector<float> block(kFrame * 6);
    for (uint32_t i = 0; i < kFrame; ++i) {
      for (uint32_t c = 0; c < 6; ++c) block[6 * i + c] = tone[b * kFrame + i] / float(c + 1);
    }
    ASSERT_EQ(QueueFloats(voice, block), kOk);
  }
  ASSERT_EQ(Virtual(voice, kVoiceStart, {0, 0}), kOk);
  // Once the voice has played out, the back end takes a few more turns to write what it holds. SDL's
  // device thread plays in real time and the engine renders a frame each time it takes one, so each
  // look waits for the next render round (which also leaves the engine's lock to the audio worker).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Gives up at the deadline or when waiting for a round fails. The loops then end and the checks
  // after them decide, so a stalled device cannot hang the test.
  auto running = [&] { return std::chrono::steady_clock::now() < deadline && WaitForRenderRound(); };
  while (GetState(voice).queued != 0 && running()) {
  }
  ASSERT_EQ(GetState(voice).queued, 0u);
  const uintmax_t written = std::filesystem::file_size(path);
  // A sample frame is 24 bytes (six floats), so this waits for 16 more device frames of output
  // after the queue ran empty.
  while (std::filesystem::file_size(path) < written + 16 * kFrame * 24 && running()) {
  }
  // Runs the guard early: the engine and the SDL system are shut down before the file is read, so
  // it no longer grows.
  restore.reset();

  const std::vector<float> raw = files.ReadFloats("disk.raw");
  ASSERT_EQ(raw.size() % 6, 0u);
  std::vector<std::vector<float>> played(6);
  for (size_t f = 0; f < raw.size() / 6; ++f) {
    if (raw[6 * f] == 0.0f) continue;  // silence of the start, of starved turns and of the end
    for (uint32_t c = 0; c < 6; ++c) played[c].push_back(raw[6 * f + c]);
  }
  // Exactly as many sounding frames as were queued: none lost, none played twice.
  ASSERT_EQ(played[0].size(), tone.size());
  for (uint32_t c = 0; c < 6; ++c) {
    // Exact equality holds because the expected value repeats the division that made the input,
    // and the engine passes it on at unit gain.
    for (size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(played[c][i], tone[i] / float(c + 1)) << c << " " << i;
  }
}

}  // namespace
