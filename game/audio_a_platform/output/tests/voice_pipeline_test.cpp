// A voice on the recording engine: its start threshold, packets, queue limit, end marker, pause,
// position, rate and routing.
#include <cmath>

#include "output_test.h"

namespace game::audio_a_platform::testing {
namespace {

// Drives one voice a step at a time against an engine that records its calls instead of playing.
// The tests put samples into the left and right rings, call Service to run one step of the voice,
// then check the buffers and calls the engine received and the fields left in the voice. Since
// work is done per step, what a call changes often shows only after the next Service. Recorded
// calls add up until ClearCalls, so later counts in a test include earlier ones.
class VoicePipelineTest : public OutputTest {
 protected:
  // The helpers assert inside their own bodies, and a fatal failure there returns only from the
  // helper; the wrappers make it end SetUp as well.
  void SetUp() override {
    OutputTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseRecordingEngine());
    voice_ = NewVoice();
    ASSERT_NE(voice_, 0u);
    left_ = NewRing();
    right_ = NewRing();
    ASSERT_NO_FATAL_FAILURE(SetSource(voice_, {left_, right_}));
  }
  void TearDown() override {
    Run(addr::kSndAVoiceDestroy, {voice_});
    OutputTest::TearDown();
  }
  void Service() { ASSERT_EQ(Run(addr::kSndAVoiceService, {voice_}), 0u); }
  int32_t State() { return VoiceS32(voice_, voice::kState); }
  // The same number of samples into both rings, right = -left.
  void ProduceBoth(size_t frames, int16_t first = 1) {
    // Frame k holds first + k on the left and -(first + k) on the right, so a swapped, lost or
    // repeated sample shows up as a wrong value or sign.
    Produce(left_, Ramp(first, frames));
    Produce(right_, Ramp(int16_t(-first), frames, -1));
  }
  std::vector<uint32_t> PacketFrames() {
    std::vector<uint32_t> out;
    // A frame is two 16-bit samples, 4 bytes, so a full packet of 2048 bytes gives 512. A buffer
    // with flags is listed as 0, which keeps an end marker apart from audio.
    for (const Queued& q : Submitted()) out.push_back(q.flags == 0 ? q.bytes / 4 : 0);
    return out;
  }

  uint32_t voice_ = 0, left_ = 0, right_ = 0;
};

TEST_F(VoicePipelineTest, AVoiceStartsOnlyOnceItsRingsHoldTheThreshold) {
  Run(addr::kSndAVoiceStart, {voice_});
  ProduceBoth(2055);  // 4110 bytes: 2 short of min(2 x 3200, 8224 / 2)
  Service();
  EXPECT_EQ(State(), voice::kStarting);
  EXPECT_TRUE(Submitted().empty());
  EXPECT_TRUE(CallsOf(guest::audio_engine::kVoiceStart).empty());

  // Starting at 2056 carries on the ramp, whose last value was 2055, so the sample checks below
  // can run straight across both writes.
  ProduceBoth(1, 2056);  // 4112 bytes
  Service();
  EXPECT_EQ(State(), voice::kPlaying);
  // 2056 frames are four packets of 512 and 8 frames over; those 8 frames are the 16 bytes left in
  // each ring.
  EXPECT_EQ(PacketFrames(), (std::vector<uint32_t>{512, 512, 512, 512}));
  EXPECT_EQ(DataIn(left_), 16) << "only whole packets before the end of the data";
  EXPECT_EQ(DataIn(right_), 16);
  const auto starts = CallsOf(guest::audio_engine::kVoiceStart);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].args[0], 0u);
  EXPECT_EQ(starts[0].args[1], rex::Load32(base(), addr::kOutputOperationSet));
  // Left and right samples interleaved, in ring order, packet after packet.
  const auto packets = Submitted();
  for (size_t p = 0; p < packets.size(); ++p) {
    EXPECT_EQ(packets[p].data, voice_ + voice::PacketSlot(uint32_t(p)));
    for (size_t k = 0; k < 512; ++k) {
      // Packet 3 ends at 1 + 1536 + 511 = 2048, so the four packets cover the ramp from 1 to 2048
      // without a gap.
      ASSERT_EQ(packets[p].samples[2 * k], int16_t(1 + 512 * p + k));
      ASSERT_EQ(packets[p].samples[2 * k + 1], int16_t(-1 - int16_t(512 * p + k)));
    }
  }
}

TEST_F(VoicePipelineTest, AtTheEndOfTheDataAVoiceStartsWithLessAndQueuesTheShortPacket) {
  Run(addr::kSndAVoiceStart, {voice_});
  // 1400 bytes per ring are far below the 4112 needed to start, so only the end of data lets the
  // voice start here. It also releases the short packet: 700 = 512 + 188.
  ProduceBoth(700);
  Run(addr::kSndAVoiceSetEndOfData, {voice_});
  Service();
  EXPECT_EQ(State(), voice::kPlaying);
  EXPECT_EQ(PacketFrames(), (std::vector<uint32_t>{512, 188}));
  EXPECT_EQ(DataIn(left_), 0);
  // The next step finds no data: the end marker, then the state stays until the engine has played
  // everything.
  ClearCalls();
  Service();
  const auto marker = Submitted();
  ASSERT_EQ(marker.size(), 1u);
  EXPECT_EQ(marker[0].flags, 64u);
  EXPECT_EQ(marker[0].bytes, 4u);
  EXPECT_EQ(marker[0].data, addr::kOutputEndFrame);
  EXPECT_EQ(marker[0].samples, (std::vector<int16_t>{0, 0}));
  EXPECT_EQ(VoiceS32(voice_, voice::kEndQueued), 1);
  EXPECT_EQ(State(), voice::kPlaying);
  // The two packets and the marker.
  PlayBuffers(3);
  Service();
  EXPECT_EQ(State(), voice::kFinished);
  EXPECT_EQ(VoiceS32(voice_, voice::kEndOfData), 0);
  EXPECT_EQ(Submitted().size(), 1u) << "one marker per start";
}

TEST_F(VoicePipelineTest, NothingIsQueuedWhileSixtyFourBuffersAre) {
  Run(addr::kSndAVoiceStart, {voice_});
  ProduceBoth(4096);
  // The rings hold eight full packets, so only the count of queued buffers can hold the voice
  // back.
  extra_queued_ = 64;
  Service();
  EXPECT_TRUE(Submitted().empty());
  EXPECT_EQ(DataIn(left_), 8192);
  extra_queued_ = 62;  // room for two
  Service();
  EXPECT_EQ(PacketFrames(), (std::vector<uint32_t>{512, 512}));
}

TEST_F(VoicePipelineTest, AMonoSourceFillsTheLeftSampleAndZeroesTheRight) {
  ASSERT_NO_FATAL_FAILURE(SetSource(voice_, {left_}));
  Run(addr::kSndAVoiceStart, {voice_});
  Produce(left_, Ramp(100, 600));
  Run(addr::kSndAVoiceSetEndOfData, {voice_});
  Service();
  const auto packets = Submitted();
  ASSERT_EQ(packets.size(), 2u);
  // The second packet holds the last 600 - 512 = 88 frames, starting at sample value 612.
  for (size_t k = 0; k < 88; ++k) {
    EXPECT_EQ(packets[1].samples[2 * k], int16_t(100 + 512 + k));
    EXPECT_EQ(packets[1].samples[2 * k + 1], 0);
  }
}

// A packet whose left ring hands out a region cut at its end: the frames of that pass are bounded by
// the shorter region, and the rest comes from the ring's start in the next pass.
TEST_F(VoicePipelineTest, APacketNeverReadsPastTheShorterRingsRegion) {
  const int32_t cut = kRingBytes + kRingOverhang - 200;  // the left ring reads from 200 bytes before its overhang ends
  // Only the left ring is moved on, so the two rings offer regions of different length. The filler
  // is zero and the ramp starts at 1, so a stale sample can't pass for a real one.
  Produce(left_, std::vector<int16_t>(size_t(cut / 2), 0));
  Consume(left_, cut);
  Run(addr::kSndAVoiceStart, {voice_});
  ProduceBoth(512, 1);
  Run(addr::kSndAVoiceSetEndOfData, {voice_});
  Service();
  const auto packets = Submitted();
  // The left region of 200 bytes covers 100 frames; the other 412 come from a later pass, yet all
  // go out as a single packet.
  ASSERT_EQ(packets.size(), 1u);
  ASSERT_EQ(packets[0].bytes, 2048u);
  for (size_t k = 0; k < 512; ++k) {
    ASSERT_EQ(packets[0].samples[2 * k], int16_t(1 + k)) << k;
    ASSERT_EQ(packets[0].samples[2 * k + 1], int16_t(-1 - int16_t(k))) << k;
  }
  EXPECT_EQ(DataIn(left_), 0);
  EXPECT_EQ(DataIn(right_), 0);
}

TEST_F(VoicePipelineTest, APausedVoiceStopsWithThePauseFlagsAndStartsAgainOnResume) {
  Run(addr::kSndAVoiceStart, {voice_});
  ProduceBoth(2056);
  Service();
  ASSERT_EQ(VoiceS32(voice_, voice::kRunning), 1);
  Run(addr::kSndAVoicePause, {voice_});
  Service();
  const auto stops = CallsOf(guest::audio_engine::kVoiceStop);
  ASSERT_EQ(stops.size(), 1u);  // the halt while starting found the voice not running
  EXPECT_EQ(stops.back().args[0], 32u);
  EXPECT_EQ(stops.back().args[1], rex::Load32(base(), addr::kOutputOperationSet));
  EXPECT_EQ(VoiceS32(voice_, voice::kRunning), 0);
  const uint32_t out = Alloc(4);
  Run(addr::kSndAVoiceIsPaused, {voice_, out});
  EXPECT_EQ(rex::Load32(base(), out), 1u);
  Service();  // stays stopped
  EXPECT_EQ(CallsOf(guest::audio_engine::kVoiceStart).size(), 1u);
  Run(addr::kSndAVoiceResume, {voice_});
  Service();
  EXPECT_EQ(CallsOf(guest::audio_engine::kVoiceStart).size(), 2u);
  EXPECT_EQ(VoiceS32(voice_, voice::kRunning), 1);
}

TEST_F(VoicePipelineTest, ThePositionCountsFromTheLastHaltAndDropsABaseAboveTheCount) {
  played_ = 10000;
  Run(addr::kSndAVoiceReset, {voice_});  // halts: the base is the played count
  EXPECT_EQ(rex::Load64(base(), voice_ + voice::kPlayedBase), 10000u);
  const uint32_t out = Alloc(8);
  played_ = 10700;
  Run(addr::kSndAVoiceGetPosition, {voice_, out});
  EXPECT_EQ(rex::Load64(base(), out), 700u);
  // The count is now below the base of 10000, and subtracting would wrap the unsigned result; the
  // base becomes 0 and the position is the count itself.
  played_ = 300;  // the engine started counting again
  Run(addr::kSndAVoiceGetPosition, {voice_, out});
  EXPECT_EQ(rex::Load64(base(), out), 300u);
  EXPECT_EQ(rex::Load64(base(), voice_ + voice::kPlayedBase), 0u);
  EXPECT_EQ(Run(addr::kSndAVoiceGetPosition, {voice_, 0}), 0u);
}

TEST_F(VoicePipelineTest, RateAndPitchSetTheFrequencyRatioOnceTheVoiceIsServiced) {
  Run(addr::kSndAVoiceSetRate, {voice_, 44100});
  RunWithFloat(addr::kSndAVoiceSetPitch, 2.0f, {voice_, 0});
  const uint32_t out = Alloc(4);
  Run(addr::kSndAVoiceGetRate, {voice_, out});
  EXPECT_EQ(rex::Load32(base(), out), 44100u);
  EXPECT_TRUE(CallsOf(guest::audio_engine::kVoiceSetFrequencyRatio).empty());
  Run(addr::kSndAVoiceStart, {voice_});
  Service();
  const auto ratios = CallsOf(guest::audio_engine::kVoiceSetFrequencyRatio);
  ASSERT_EQ(ratios.size(), 1u);
  // Pitch is a factor, not semitones: 44100 x 2 / 48000 = 1.8375.
  EXPECT_FLOAT_EQ(ratios[0].f1, 44100.0f * 2.0f / 48000.0f);
  EXPECT_EQ(ratios[0].args[1], rex::Load32(base(), addr::kOutputOperationSet));
  EXPECT_EQ(VoiceS32(voice_, voice::kAppliedRate), 44100);
  Service();
  EXPECT_EQ(CallsOf(guest::audio_engine::kVoiceSetFrequencyRatio).size(), 1u) << "unchanged: not applied again";
}

TEST_F(VoicePipelineTest, AFailedQueueIsReportedWithItsStatusAndStopsTheSubmission) {
  Run(addr::kSndAVoiceStart, {voice_});
  ProduceBoth(2056);
  submit_status_ = 0x80070057u;
  Service();
  EXPECT_EQ(VoiceS64(voice_, voice::kPacketsTaken), 0);
  // Four packets were ready but there is one report: the step gives up at the first failure.
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"voice packet could not be queued (status 80070057)"});
}

// Levels in tenths of a decibel: 0 is unity, -60 is 10^(-0.3), -960 and below silence.
TEST_F(VoicePipelineTest, LevelsBecomeGainsOnTheSourceVoice) {
  struct Case {
    float level, gain;
  };
  // The gain is 10^(level / 200), so -200 gives 0.1. At -960 it is cut to exactly 0, while -959
  // still gives about 0.000016.
  for (const Case c : {Case{0.0f, 1.0f}, Case{-60.0f, float(std::pow(10.0, -0.3))}, Case{-200.0f, 0.1f},
                       Case{-960.0f, 0.0f}, Case{-2000.0f, 0.0f}, Case{-959.0f, float(std::pow(10.0, -959.0 / 200.0))}}) {
    ClearCalls();
    RunWithFloat(addr::kSndAVoiceSetLevel, c.level, {voice_, 0});
    const auto volumes = CallsOf(guest::audio_engine::kVoiceSetVolume);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_FLOAT_EQ(volumes[0].f1, c.gain) << c.level;
    EXPECT_EQ(volumes[0].args[1], 0u);
    // The level is kept as given, even -2000, which is below the cut.
    EXPECT_EQ(VoiceF32(voice_, voice::kLevel), c.level);
  }
}

// Send levels fold to the output's channel count: on a stereo output the matrix holds the four
// stereo fold values, surround and centre at 1/sqrt(2), limited to 1.
TEST_F(VoicePipelineTest, SendLevelsAreFoldedForAStereoAndAMonoOutput) {
  const float k = float(1.0 / std::sqrt(2.0));
  // Source 0: front left 1, centre 0.5, surround right 0.25; source 1: front right 1, surround left 1.
  struct Send {
    uint32_t s, o;
    float gain;
  };
  const Send sends[] = {{0, 0, 1.0f}, {0, 2, 0.5f}, {0, 5, 0.25f}, {1, 1, 1.0f}, {1, 4, 1.0f}};
  for (uint32_t channels : {2u, 1u, 6u, 4u}) {
    device_channels_ = channels;
    ClearCalls();
    for (const Send& s : sends) {
      // Turns a gain back into a level: 0.5 becomes about -60.2.
      RunWithFloat(addr::kSndAVoiceSetSendLevel, float(200.0 * std::log10(double(s.gain))), {voice_, s.s, s.o, 0});
    }
    const auto matrices = CallsOf(guest::audio_engine::kVoiceSetOutputMatrix);
    // Each send level passes on a whole matrix, so only the last one holds all five sends.
    ASSERT_EQ(matrices.size(), std::size(sends));
    const EngineCall& m = matrices.back();
    EXPECT_EQ(m.args[2], channels);
    // Rows are output channels with two sources each: at(1, 0) is entry 2, at byte 8.
    auto at = [&](uint32_t d, uint32_t s) { return rex::LoadF32(base(), m.args[3] + 4 * (2 * d + s)); };
    // These are the sums before limiting: l0 = 1.354, r0 = 0.530, l1 = 0.707, r1 = 1.
    const float l0 = 1.0f + k * 0.0f + k * 0.5f, r0 = 0.0f + k * 0.25f + k * 0.5f;
    const float l1 = 0.0f + k * 1.0f + k * 0.0f, r1 = 1.0f + k * 0.0f + k * 0.0f;
    if (channels == 2) {
      EXPECT_FLOAT_EQ(at(0, 0), 1.0f);  // l0 limited
      EXPECT_FLOAT_EQ(at(1, 0), r0);
      EXPECT_FLOAT_EQ(at(0, 1), l1);
      EXPECT_FLOAT_EQ(at(1, 1), r1);
    } else if (channels == 1) {
      // The limit comes after averaging: (1.354 + 0.530) / 2 = 0.942. Limiting l0 first would give
      // 0.765.
      EXPECT_FLOAT_EQ(at(0, 0), std::min(0.5f * (l0 + r0), 1.0f));
      EXPECT_FLOAT_EQ(at(0, 1), std::min(0.5f * (l1 + r1), 1.0f));
    } else if (channels == 6) {
      for (const Send& s : sends) EXPECT_FLOAT_EQ(at(s.o, s.s), s.gain) << s.s << " " << s.o;
      EXPECT_EQ(at(3, 0), 0.0f);
    } else {
      // With four channels the mono fold goes to both front channels.
      EXPECT_FLOAT_EQ(at(0, 0), at(1, 0));
      EXPECT_FLOAT_EQ(at(0, 0), std::min(0.5f * (l0 + r0), 1.0f));
      EXPECT_EQ(at(2, 0), 0.0f);
      EXPECT_EQ(at(3, 1), 0.0f);
    }
  }
}

}  // namespace
}  // namespace game::audio_a_platform::testing
