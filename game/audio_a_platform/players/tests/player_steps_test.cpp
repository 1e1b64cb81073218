// The player step frame by frame over scripted reader, source, queue and voice states, with real
// channel rings.
#include <tuple>

#include "steps_test.h"

namespace game::audio_a_platform::testing {
namespace {

// Drives the player step one call at a time and checks the state it leaves behind and the calls it
// makes on the reader, source, output and voice. Each test scripts the answers the step will get,
// such as the reader state, the source state, the queue state and the buffered sample count, then
// steps and reads the player record. The normal path is opening, buffering, playing, draining,
// ended, and a failure leads to the failed state instead. Recorded calls add up across steps
// within a test, so a count covers every step since the last clear.
class PlayerStepsTest : public StepsTest {};

// A tick is rate / ticks samples, here 48000 / 60 = 800. A looping sound takes three ticks and a
// one-shot one and a half, and the result goes up to a multiple of two blocks. With 32 samples per
// block a pair is 64: 2400 / 64 = 37.5 gives 38 pairs or 2432, and 1200 / 64 = 18.75 gives 19
// pairs or 1216.
TEST_F(PlayerStepsTest, StepSizeIsThreeOrOneAndAHalfTicksRoundedUpToTheNextPairOfBlocks) {
  struct Case {
    int32_t rate, ticks, loop, format, samples_per_block, expected;
  };
  const Case cases[] = {
      {48000, 60, 1, 0, 32, 2432},  // 2400 is whole: one pair more
      {48000, 60, 0, 0, 32, 1216},
      {48000, 60, 0, 10, 32, 832},  // format 10 is not scaled
      {48000, 60, 1, 10, 32, 832},
      {48000, 0, 1, 0, 32, 64},     // no ticks: one pair
      {44100, 60, 0, 1, 1, 1104},   // 735 x 1.5 = 1102 -> 1104
      {44100, 60, 0, 1, 0, 0},      // no block size: 0
  };
  for (const Case& c : cases) {
    // The step size is worked out only while opening, and the step below leaves the player
    // buffering, so each row has to put it back.
    SetState(audio_a_core::player::kOpening);
    sound_.rate = c.rate, sound_.loop = c.loop, sound_.format = c.format, sound_.samples_per_block = c.samples_per_block;
    sound_.reader_state = audio_a_core::stream_reader::kData;
    rex::Store32(base(), player_ + audio_a_core::player::kTicksPerSecond, uint32_t(c.ticks));
    calls_.clear();
    Step();
    EXPECT_EQ(S32(player_ + audio_a_core::player::kSamplesPerTick), c.expected) << c.rate << " " << c.ticks << " " << c.format;
    ASSERT_EQ(Calls(ac::kSndAReaderSetStepSize).size(), 1u);
    EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetStepSize)[0][1]), c.expected);
    EXPECT_EQ(State(), audio_a_core::player::kBuffering);
  }
}

// The source reads whole sectors of 2048 bytes, so its end is the loop end byte rounded up to a
// sector. The bytes read beyond the loop end are kept in the first step word, because the loop end
// callback must drop them. For 10241 that is 6 sectors or 12288 bytes, which leaves 2047 to drop;
// 10240 fills 5 sectors exactly and leaves none.
TEST_F(PlayerStepsTest, ALoopingNamedFileEndsItsSourceAtTheSectorAfterTheLoopEnd) {
  for (auto [end_byte, end_sector, after] : {std::tuple{10240, 5, 0}, {10241, 6, 2047}, {2047, 1, 1}}) {
    SetState(audio_a_core::player::kOpening);
    sound_ = {};
    sound_.reader_state = audio_a_core::stream_reader::kData, sound_.loop = 1, sound_.loop_end_byte = end_byte, sound_.loop_start_sample = 500;
    source_calls_.clear();
    calls_.clear();
    Step();
    EXPECT_EQ(S32(player_ + audio_a_core::player::kEndSector), end_sector) << end_byte;
    EXPECT_EQ(S32(player_ + audio_a_core::player::kStepWords), after) << end_byte;
    ASSERT_EQ(CallsTo(ac::kSndASourceSetEndLocked).size(), 1u);
    EXPECT_EQ(int32_t(CallsTo(ac::kSndASourceSetEndLocked)[0].b), end_sector);
    const auto callback = CallsTo(ac::kSndASourceSetEndCallback).at(0);
    EXPECT_EQ(uint32_t(callback.b), addr::kSndAPlayerSourceEndReached);
    EXPECT_EQ(uint32_t(callback.c), player_);
    // The first limit is the loop start, not the loop end. Its callback runs when the reader gets
    // there, and that callback then arms the loop end.
    EXPECT_EQ(S32(player_ + audio_a_core::player::kLoopSamples), 500);
    EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetLimit).at(0)[1]), 500);
    const auto& limit_callback = Calls(ac::kSndAReaderSetLimitCallback).at(0);
    EXPECT_EQ(uint32_t(limit_callback[1]), addr::kSndAPlayerLoopStartReached);
    EXPECT_EQ(uint32_t(limit_callback[2]), player_);
  }
}

TEST_F(PlayerStepsTest, WithoutALoopTheReaderRunsToTheSoundsEndAndTheSourceToTheFilesEnd) {
  sound_.reader_state = audio_a_core::stream_reader::kData, sound_.total = 4321, sound_.channels = 1;
  // Negative values go in as 16 bits and must come out of the step sign-extended; read as
  // unsigned, -7 would arrive as 65529.
  rex::Store16(base(), player_ + audio_a_core::player::kChannelPosition, uint16_t(int16_t(-7)));
  rex::Store16(base(), player_ + audio_a_core::player::kVolume, uint16_t(int16_t(-30)));
  pitch_[0] = 2;
  Step();
  // With no loop there is no sector to stop at, so the largest int32 stands for no limit.
  EXPECT_EQ(int32_t(CallsTo(ac::kSndASourceSetEndLocked).at(0).b), 0x7FFFFFFF);
  EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetLimit).at(0)[1]), 4321);
  EXPECT_EQ(uint32_t(Calls(ac::kSndAReaderSetLimitCallback).at(0)[1]), addr::kSndAPlayerSoundEndReached);
  EXPECT_EQ(int32_t(Calls(ac::kSndAOutputSetRate).at(0)[1]), 48000);
  EXPECT_EQ(int32_t(Calls(ac::kSndAOutputSetChannelCount).at(0)[1]), 1);
  EXPECT_EQ(int32_t(Calls(ac::kSndASetPlayerVolume).at(0)[1]), -30);
  EXPECT_EQ(int32_t(Calls(ac::kSndASetPlayerPitch).at(0)[1]), 2);
  // A mono sound sets only channel 0's position.
  ASSERT_EQ(Calls(ac::kSndASetChannelPosition).size(), 1u);
  EXPECT_EQ(int32_t(Calls(ac::kSndASetChannelPosition)[0][2]), -7);
  EXPECT_EQ(Calls(ac::kSndAOutputResetIf).at(0)[1], 1u);
}

// Walks one player through its whole life. The order matters, since each block starts from the
// state the block before it left.
TEST_F(PlayerStepsTest, APlayerGoesFromOpeningThroughBufferingAndPlayingToEnded) {
  rex::Store8(base(), player_ + audio_a_core::player::kReadRequested, 1);
  rex::Store32(base(), player_ + audio_a_core::player::kReadName, 0x12340000);
  rex::Store32(base(), player_ + audio_a_core::player::kReadSectors, 0x7FFFFFFF);
  source_state_ = 2;  // the previous read still runs: the step waits
  Step();
  EXPECT_TRUE(Calls(ac::kSndAPlayerStartNamedRead).empty());
  source_state_ = 1;
  Step();
  ASSERT_EQ(Calls(ac::kSndAPlayerStartNamedRead).size(), 1u);
  EXPECT_EQ(uint32_t(Calls(ac::kSndAPlayerStartNamedRead)[0][1]), 0x12340000u);
  EXPECT_EQ(int32_t(Calls(ac::kSndAPlayerStartNamedRead)[0][4]), 0x7FFFFFFF);
  // The request flag is cleared once the read has started; if it stayed set, a later step would
  // start the same read again.
  EXPECT_EQ(U8(player_ + audio_a_core::player::kReadRequested), 0);
  EXPECT_EQ(State(), audio_a_core::player::kOpening);  // the header is not read yet

  sound_.reader_state = audio_a_core::stream_reader::kData;
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kBuffering);
  buffered_ = 1215;  // one short of a step
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kBuffering);
  EXPECT_TRUE(Calls(ac::kSndAOutputStartOrStop).empty());
  // Exactly one step's worth is enough. The voice is started in the same step that changes the
  // state to playing.
  buffered_ = 1216;
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kPlaying);
  EXPECT_EQ(U8(player_ + audio_a_core::player::kStarted), 1);
  ASSERT_EQ(Calls(ac::kSndAOutputStartOrStop).size(), 1u);
  EXPECT_EQ(Calls(ac::kSndAOutputStartOrStop)[0][1], 1u);

  Step();
  EXPECT_EQ(State(), audio_a_core::player::kPlaying);
  sound_.reader_state = audio_a_core::stream_reader::kFinished;
  // Only the second ring is filled, so the step must look at every channel and not just the first.
  // The reader is told of the end of data already, while the player goes on playing.
  Fill(rings_[1], 64);  // one channel still holds a packet's worth
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kPlaying);
  EXPECT_EQ(Calls(ac::kSndAOutputSetEndOfData).size(), 1u);
  // The ring is emptied first, as 63 bytes on top of the 64 would make 127. With 63 bytes no ring
  // holds a full packet of 64, and the player may drain.
  rex::CallVirtual(ctx, base(), rings_[1], audio_a_core::driver::kReset);
  Fill(rings_[1], 63);
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kDraining);
  // Draining lasts as long as the voice is still active; only a voice state of 0 ends the player.
  voice_state_ = 2;
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kDraining);
  voice_state_ = 0;
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kEnded);
  EXPECT_EQ(int16_t(rex::Load16(base(), player_ + audio_a_core::player::kErrorCode)), 0);
}

TEST_F(PlayerStepsTest, AFailedHeaderSourceOrQueueFailsThePlayer) {
  struct Case {
    int8_t state, reader_state;
    int32_t source_state, queue_state;
  };
  // The first row fails through the header alone. The others fail through a source state of 4, a
  // queue state of 3 or both, and the third shows that even an ended player can still fail.
  for (const Case& c : {Case{audio_a_core::player::kOpening, audio_a_core::stream_reader::kHeaderFailed, 1, 0}, Case{audio_a_core::player::kPlaying, audio_a_core::stream_reader::kData, 4, 0},
                        Case{audio_a_core::player::kEnded, audio_a_core::stream_reader::kFinished, 1, 3}, Case{audio_a_core::player::kBuffering, audio_a_core::stream_reader::kData, 4, 3}}) {
    SetState(c.state);
    // Cleared for each row, so that a -1 left by the row before can't pass for one set by this
    // step.
    rex::Store16(base(), player_ + audio_a_core::player::kErrorCode, 0);
    sound_.reader_state = c.reader_state, source_state_ = c.source_state, queue_state_ = c.queue_state;
    Step();
    EXPECT_EQ(State(), audio_a_core::player::kFailed) << int(c.state);
    // The header failure alone leaves the error code; a source or queue failure sets it.
    EXPECT_EQ(int16_t(rex::Load16(base(), player_ + audio_a_core::player::kErrorCode)), c.source_state == 4 || c.queue_state == 3 ? -1 : 0);
  }
}

// The report names the sound's channel count and then the player's, 3/2. The player is stopped
// before any output is set up, which is why no rate is set.
TEST_F(PlayerStepsTest, ASoundWithMoreChannelsThanThePlayerIsReportedAndStopsIt) {
  sound_.reader_state = audio_a_core::stream_reader::kData, sound_.channels = 3;
  Step();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("3/2"), std::string::npos) << reports_[0];
  ASSERT_EQ(Calls(ac::kSndAStopPlayback).size(), 1u);
  EXPECT_EQ(uint32_t(Calls(ac::kSndAStopPlayback)[0][0]), player_);
  EXPECT_TRUE(Calls(ac::kSndAOutputSetRate).empty());
}

TEST_F(PlayerStepsTest, AReaderThatEndsEarlyStartsTheVoiceAndWritesSilenceIntoEachRing) {
  SetState(audio_a_core::player::kBuffering);
  // The test skips the opening step that would work this out, so the step size is stored by hand.
  rex::Store32(base(), player_ + audio_a_core::player::kSamplesPerTick, 1216);
  sound_.reader_state = audio_a_core::stream_reader::kFinished;
  // Far below the 1216 needed, so only the finished reader can be what starts the voice.
  buffered_ = 10;
  // Garbage where the silence goes, so the zeros show.
  for (uint32_t ring : rings_) {
    const uint32_t buffer = rex::Load32(base(), ring + audio_a_core::ring::kBuffer);
    rex::FillGuest(base(), buffer, 0xAA, audio_a_core::player::kChannelRingBytes);
  }
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kPlaying);
  EXPECT_EQ(Calls(ac::kSndAOutputStartOrStop).size(), 1u);
  for (uint32_t ring : rings_) {
    // Two steps of 1216 samples at two bytes each make 4864 bytes of silence in each ring.
    EXPECT_EQ(Query(ring, 1), 2 * 1216 * 2);
    const uint32_t buffer = rex::Load32(base(), ring + audio_a_core::ring::kBuffer);
    for (uint32_t i = 0; i < 2 * 1216 * 2; ++i) ASSERT_EQ(U8(buffer + i), 0) << i;
    // The first byte after the silence keeps its garbage, which shows that the step wrote no
    // further than it committed.
    EXPECT_EQ(U8(buffer + 2 * 1216 * 2), 0xAA);
  }
}

// The two holds act at different points. A held start marks the player as started but keeps it
// buffering; a held output lets it go on to playing without starting the voice.
TEST_F(PlayerStepsTest, HeldOutputsAndHeldStartsChangeWhatBufferingStarts) {
  SetState(audio_a_core::player::kBuffering);
  buffered_ = 100000;
  rex::Store8(base(), player_ + audio_a_core::player::kHoldStart, 1);
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kBuffering);
  EXPECT_EQ(U8(player_ + audio_a_core::player::kStarted), 1);
  rex::Store8(base(), player_ + audio_a_core::player::kHoldStart, 0);
  rex::Store8(base(), player_ + audio_a_core::player::kOutputHeld, 1);
  Step();
  EXPECT_EQ(State(), audio_a_core::player::kPlaying);
  // Covers both steps, as the recorded calls were not cleared between them.
  EXPECT_TRUE(Calls(ac::kSndAOutputStartOrStop).empty());
}

TEST_F(PlayerStepsTest, TheInputEndReachesTheReadersHookForMemoryDataAndAFinishedSource) {
  SetState(audio_a_core::player::kPlaying);
  sound_.reader_state = audio_a_core::stream_reader::kData;
  Step();
  EXPECT_TRUE(Calls(ac::kSndAReaderRunHook3).empty());
  source_state_ = 3;
  Step();
  EXPECT_EQ(Calls(ac::kSndAReaderRunHook3).size(), 1u);
  // The source is put back to 1 so that the memory kind alone can cause the next hook call.
  source_state_ = 1;
  rex::Store8(base(), player_ + audio_a_core::player::kSourceKind, audio_a_core::player::kMemory);
  Step();
  EXPECT_EQ(Calls(ac::kSndAReaderRunHook3).size(), 2u);
  // An idle player does no step work: the count stays at 2 although its data is still in memory.
  SetState(audio_a_core::player::kIdle);
  Step();
  EXPECT_EQ(Calls(ac::kSndAReaderRunHook3).size(), 2u);
}

TEST_F(PlayerStepsTest, ANullPlayerIsReported) {
  Run(addr::kSndAPlayerStep, {0});
  EXPECT_EQ(reports_.size(), 1u);
}

}  // namespace
}  // namespace game::audio_a_platform::testing
