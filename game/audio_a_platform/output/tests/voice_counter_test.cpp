// Counter-driven voices (no engine) on the fake clock: they drain their rings as data comes and
// move their position by at most a sixtieth of a second a step.
#include "output_test.h"

namespace game::audio_a_platform::testing {
namespace {

constexpr uint64_t kMs = 1'000'000;  // nanoseconds

class VoiceCounterTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    voice_ = NewVoice();
    ASSERT_NE(voice_, 0u);
    ASSERT_EQ(rex::Load32(base(), voice_ + voice::kPlatformVoice), 0u);
    left_ = NewRing();
    right_ = NewRing();
    ASSERT_NO_FATAL_FAILURE(SetSource(voice_, {left_, right_}));
    Run(addr::kSndAVoiceStart, {voice_});
  }
  void TearDown() override {
    Run(addr::kSndAVoiceDestroy, {voice_});
    OutputTest::TearDown();
  }
  void Service() { ASSERT_EQ(Run(addr::kSndAVoiceService, {voice_}), 0u); }
  void ProduceBoth(size_t frames) {
    Produce(left_, std::vector<int16_t>(frames, 7));
    Produce(right_, std::vector<int16_t>(frames, 7));
  }
  int64_t Position() {
    const uint32_t out = Alloc(8);
    Run(addr::kSndAVoiceGetPosition, {voice_, out});
    return int64_t(rex::Load64(base(), out));
  }

  uint32_t voice_ = 0, left_ = 0, right_ = 0;
};

TEST_F(VoiceCounterTest, AStepAdvancesByTheClockButAtMostASixtiethOfASecond) {
  ProduceBoth(2056);  // the start threshold, 4112 bytes
  Service();
  ASSERT_EQ(VoiceS32(voice_, voice::kState), voice::kPlaying);
  EXPECT_EQ(VoiceS64(voice_, voice::kCounterFrequency), 50'000'000);
  EXPECT_EQ(VoiceS64(voice_, voice::kPacketsTaken), 4) << "whole packets taken at once";
  EXPECT_EQ(DataIn(left_), 16);
  AdvanceClock(10 * kMs);
  Service();
  EXPECT_EQ(Position(), 480);
  AdvanceClock(5000 * kMs);  // a stall
  Service();
  EXPECT_EQ(Position(), 480 + 800);
  Service();  // no time passed
  EXPECT_EQ(Position(), 1280);
}

TEST_F(VoiceCounterTest, APausedVoiceKeepsItsPositionButStillDrainsItsRings) {
  ProduceBoth(2056);
  Service();
  AdvanceClock(10 * kMs);
  Service();
  Run(addr::kSndAVoicePause, {voice_});
  ProduceBoth(750);  // 1500 bytes more in each ring, 1516 with the rest
  AdvanceClock(10 * kMs);
  Service();
  EXPECT_EQ(Position(), 480);
  EXPECT_EQ(VoiceS64(voice_, voice::kPacketsTaken), 5) << "one packet of 1024 bytes";
  EXPECT_EQ(DataIn(left_), 1516 - 1024);
  EXPECT_EQ(DataIn(right_), 1516 - 1024);
  Run(addr::kSndAVoiceResume, {voice_});
  AdvanceClock(10 * kMs);
  Service();
  EXPECT_EQ(Position(), 960);
}

TEST_F(VoiceCounterTest, APausedStartingVoiceWaits) {
  Run(addr::kSndAVoicePause, {voice_});
  ProduceBoth(4000);
  Service();
  EXPECT_EQ(VoiceS32(voice_, voice::kState), voice::kStarting);
  EXPECT_EQ(DataIn(left_), 8000);
}

TEST_F(VoiceCounterTest, DataWrappingTheRingsEndIsTakenInFull) {
  // Move both rings' positions to 600 bytes before their ends.
  for (uint32_t ring : {left_, right_}) {
    Produce(ring, std::vector<int16_t>(size_t(kRingBytes - 600) / 2, 0));
    Consume(ring, kRingBytes - 600);
  }
  ProduceBoth(2560);  // 5120 bytes: 600 before the end, the rest from the start
  Service();
  EXPECT_EQ(VoiceS64(voice_, voice::kPacketsTaken), 5);
  EXPECT_EQ(DataIn(left_), 0);
  EXPECT_EQ(DataIn(right_), 0);
}

TEST_F(VoiceCounterTest, TheVoiceFinishesOnceThePositionHasCaughtUpWithTheDataTaken) {
  ProduceBoth(700);
  Run(addr::kSndAVoiceSetEndOfData, {voice_});
  Service();  // starts regardless of the threshold; takes one packet, 188 frames stay
  ASSERT_EQ(VoiceS32(voice_, voice::kState), voice::kPlaying);
  EXPECT_EQ(VoiceS64(voice_, voice::kPacketsTaken), 1);
  AdvanceClock(5 * kMs);
  Service();
  EXPECT_EQ(VoiceS32(voice_, voice::kState), voice::kPlaying) << "the rings still hold a part packet";
  Consume(left_, DataIn(left_));
  Consume(right_, DataIn(right_));
  Service();
  EXPECT_EQ(VoiceS32(voice_, voice::kState), voice::kPlaying) << "240 of 512 frames played";
  AdvanceClock(10 * kMs);
  Service();
  EXPECT_EQ(VoiceS32(voice_, voice::kState), voice::kFinished);
  EXPECT_EQ(VoiceS32(voice_, voice::kEndOfData), 0);
  EXPECT_EQ(Position(), 720);
}

}  // namespace
}  // namespace game::audio_a_platform::testing
