// The loop and end callbacks of a player over a real input ring or memory reader: the loop region
// rearmed at every loop end, the bytes after the loop end dropped, the source moved back, and the
// following sound found after an end block or a WAVE tag.
#include <cstring>
#include <string>

#include "steps_test.h"

namespace game::audio_a_platform::testing {
namespace {

class LoopCallbacksTest : public StepsTest {
 protected:
  void SetUp() override {
    StepsTest::SetUp();
    sound_.loop_start_sample = 1000, sound_.loop_start_byte = 4100, sound_.loop_end_sample = 9000;
    sound_.reader_state = audio_a_core::stream_reader::kData;
  }
  // An input ring of `size` bytes holding `bytes`, optionally after `skip` bytes already read.
  uint32_t Input(const std::string& bytes, int32_t size = 8192, int32_t skip = 0) {
    const uint32_t ring = NewRing(size);
    if (skip > 0) {
      Fill(ring, skip);
      const uint32_t rg = Alloc(8);
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kTake, {1, uint32_t(skip), rg});
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kCommit, {0, rg});
    }
    const uint32_t rg = Alloc(8);
    rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kTake, {0, uint32_t(bytes.size()), rg});
    uint32_t first = rex::Load32(base(), rg);
    int32_t n = int32_t(rex::Load32(base(), rg + 4));
    rex::CopyToGuest(base(), first, bytes.data(), uint32_t(n));
    rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kCommit, {1, rg});
    if (size_t(n) < bytes.size()) {  // the rest wraps to the ring's start
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kTake, {0, uint32_t(bytes.size() - size_t(n)), rg});
      rex::CopyToGuest(base(), rex::Load32(base(), rg), bytes.data() + n, rex::Load32(base(), rg + 4));
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kCommit, {1, rg});
    }
    rex::Store32(base(), player_ + audio_a_core::player::kInput, ring);
    return ring;
  }
  // The next `n` bytes waiting in the input, without consuming them.
  std::string Peek(uint32_t input, int32_t n) {
    const uint32_t rg = Alloc(8);
    rex::CallVirtual(ctx, base(), input, audio_a_core::driver::kTake, {1, uint32_t(n), rg});
    std::string s(rex::Load32(base(), rg + 4), '\0');
    rex::CopyFromGuest(base(), rex::Load32(base(), rg), s.data(), uint32_t(s.size()));
    rex::CallVirtual(ctx, base(), input, audio_a_core::driver::kGiveBack, {1, rg});
    return s;
  }
  void Loop(uint32_t flag) { rex::Store8(base(), player_ + audio_a_core::player::kLoop, uint8_t(flag)); }
  static std::string EndBlock(uint16_t length_field) {
    std::string s(size_t(length_field) + 4, '\0');
    s[0] = char(0x80), s[1] = char(0x01), s[2] = char(length_field >> 8), s[3] = char(length_field & 0xFF);
    return s;
  }
  void ExpectRearmed(uint32_t callback_calls = 0) {
    EXPECT_EQ(S32(player_ + audio_a_core::player::kLoopSamples), 8000);
    EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetLimit).back()[1]), 8000);
    EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetMarkSamples).back()[1]), 0);
    EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetMarkBytes).back()[1]), 4100);
    EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetPosition).back()[1]), 1000);
    EXPECT_EQ(Calls(ac::kSndAReaderSetLimitCallback).size(), callback_calls);
  }
};

TEST_F(LoopCallbacksTest, TheLoopStartSavesTheDecoderAndArmsTheLoopEnd) {
  Run(addr::kSndAPlayerLoopStartReached, {player_});
  EXPECT_EQ(Calls(ac::kSndAReaderGetDecoderParams).size(), 1u);
  ExpectRearmed(1);
  EXPECT_EQ(uint32_t(Calls(ac::kSndAReaderSetLimitCallback)[0][1]), addr::kSndAPlayerLoopEndReached);
  EXPECT_EQ(uint32_t(Calls(ac::kSndAReaderSetLimitCallback)[0][2]), player_);
}

TEST_F(LoopCallbacksTest, EachLoopEndDropsTheBytesAfterItRestoresTheDecoderAndCounts) {
  // After the loop end come the rest of its sector (300 bytes), the sectors read past it before the
  // loop was known (100 bytes here, dropped once), and the 4 bytes of the loop start's sector before
  // the loop start byte 4100; the ring wraps in the middle of them.
  const uint32_t input = Input(std::string(300, 'x') + std::string(100, 'o') + "abcd" + "NEXT", 4096, 4096 - 200);
  rex::Store32(base(), player_ + audio_a_core::player::kStepWords, 300);
  rex::Store32(base(), player_ + audio_a_core::player::kStepWords + 4, 100);
  Run(addr::kSndAPlayerLoopEndReached, {player_});
  EXPECT_EQ(Peek(input, 4), "NEXT");
  EXPECT_EQ(S32(player_ + audio_a_core::player::kStepWords + 4), 0);
  ExpectRearmed();
  EXPECT_EQ(Calls(ac::kSndAReaderSetDecoderParams).size(), 1u);
  EXPECT_EQ(S32(player_ + audio_a_core::player::kLoopRewinds), 1);
  EXPECT_TRUE(reports_.empty());
  // Fewer bytes waiting than lie after the loop end: reported, what is there is dropped.
  rex::Store32(base(), player_ + audio_a_core::player::kStepWords, 10);
  Run(addr::kSndAPlayerLoopEndReached, {player_});
  EXPECT_EQ(Query(input, 1), 0);
  EXPECT_EQ(reports_.size(), 1u);
  EXPECT_EQ(S32(player_ + audio_a_core::player::kLoopRewinds), 2);
}

TEST_F(LoopCallbacksTest, BytesAfterTheLoopEndNotYetReadAreDroppedWhenTheyArrive) {
  // The source still reads: of the 300 bytes after the loop end and the 4 before the loop start byte
  // in its sector only 120 wait. The loop stays at its end (no rearm, no report) until the other 184
  // have come and are dropped.
  const uint32_t input = Input(std::string(120, 'x'), 4096);
  rex::Store32(base(), player_ + audio_a_core::player::kStepWords, 300);
  source_state_ = audio_a_core::source::kRunning;
  Run(addr::kSndAPlayerLoopEndReached, {player_});
  EXPECT_EQ(Query(input, 1), 0);
  EXPECT_EQ(S32(player_ + audio_a_core::player::kPendingDrop), 184);
  EXPECT_TRUE(Calls(ac::kSndAReaderSetLimit).empty());
  EXPECT_EQ(S32(player_ + audio_a_core::player::kLoopRewinds), 0);
  const std::string rest = std::string(184, 'y') + "NEXT";
  const uint32_t rg = Alloc(8);
  rex::CallVirtual(ctx, base(), input, audio_a_core::driver::kTake, {0, uint32_t(rest.size()), rg});
  ASSERT_EQ(rex::Load32(base(), rg + 4), rest.size());
  rex::CopyToGuest(base(), rex::Load32(base(), rg), rest.data(), uint32_t(rest.size()));
  rex::CallVirtual(ctx, base(), input, audio_a_core::driver::kCommit, {1, rg});
  Run(addr::kSndAPlayerLoopEndReached, {player_});
  EXPECT_EQ(Peek(input, 4), "NEXT");
  EXPECT_EQ(S32(player_ + audio_a_core::player::kPendingDrop), 0);
  ExpectRearmed();
  EXPECT_EQ(S32(player_ + audio_a_core::player::kLoopRewinds), 1);
  EXPECT_TRUE(reports_.empty());
  // A source that has finished delivers nothing more: the shortfall is reported and the loop goes on.
  rex::Store32(base(), player_ + audio_a_core::player::kStepWords, 10);
  source_state_ = audio_a_core::source::kFinished;
  Run(addr::kSndAPlayerLoopEndReached, {player_});
  EXPECT_EQ(S32(player_ + audio_a_core::player::kPendingDrop), 0);
  EXPECT_EQ(reports_.size(), 1u);
  EXPECT_EQ(S32(player_ + audio_a_core::player::kLoopRewinds), 2);
}

TEST_F(LoopCallbacksTest, DataInMemoryIsMovedBackToTheLoopStartByte) {
  std::string data(6000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  const uint32_t memory = Alloc(uint32_t(data.size()));
  rex::CopyToGuest(base(), memory, data.data(), uint32_t(data.size()));
  const uint32_t reader = Run(ac::kSndAMemReaderOpen, {memory, uint32_t(data.size())});
  ASSERT_NE(reader, 0u);
  rex::Store32(base(), player_ + audio_a_core::player::kInput, reader);
  rex::Store8(base(), player_ + audio_a_core::player::kSourceKind, audio_a_core::player::kMemory);
  Peek(reader, 0);
  const uint32_t rg = Alloc(8);
  rex::CallVirtual(ctx, base(), reader, audio_a_core::driver::kTake, {1, 5000, rg});  // the reader has read on
  Run(addr::kSndAPlayerLoopEndReached, {player_});
  EXPECT_EQ(Query(reader, 1), 6000 - 4100);
  EXPECT_EQ(Peek(reader, 8), data.substr(4100, 8));
  ExpectRearmed();
  // With the stop check on, data in memory stops looping instead.
  rex::Store8(base(), player_ + audio_a_core::player::kStopCheckOff, 0);
  Run(addr::kSndAPlayerLoopEndReached, {player_});
  EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetLimit).back()[1]), -1);
  EXPECT_EQ(S32(player_ + audio_a_core::player::kLoopRewinds), 1);
}

TEST_F(LoopCallbacksTest, TheSourceEndMovesTheSourceBackToTheLoopStartsSector) {
  sound_.loop_start_byte = 3 * 2048 + 5;
  Run(addr::kSndAPlayerSourceEndReached, {player_});
  ASSERT_EQ(CallsTo(ac::kSndASourceSetPositionLocked).size(), 1u);
  EXPECT_EQ(int32_t(CallsTo(ac::kSndASourceSetPositionLocked)[0].b), 3);
  EXPECT_TRUE(CallsTo(ac::kSndASourceSetEndLocked).empty());
  rex::Store8(base(), player_ + audio_a_core::player::kSourceKind, 4);
  Run(addr::kSndAPlayerSourceEndReached, {player_});
  EXPECT_EQ(int32_t(CallsTo(ac::kSndASourceSetEndLocked).at(0).b), 0x7FFFFFFF);
}

TEST_F(LoopCallbacksTest, WithoutTheLoopFlagTheSoundEndDoesNothing) {
  const uint32_t input = Input(EndBlock(12) + std::string(8, '\0') + std::string("\x80\x00more", 6));
  Loop(0);
  Run(addr::kSndAPlayerSoundEndReached, {player_});
  EXPECT_EQ(Query(input, 1), 16 + 8 + 6);
  EXPECT_TRUE(Calls(ac::kSndAReaderStop).empty());
}

TEST_F(LoopCallbacksTest, ALoopingPlayerGoesOnWithTheHeaderAfterTheEndBlock) {
  const std::string next = std::string("\x80\x00", 2) + "header-of-the-next-sound";
  const uint32_t input = Input(EndBlock(12) + std::string(10, '\0') + next);
  Loop(1);
  rex::Store32(base(), reader_ + audio_a_core::stream_reader::kDeliveredSamples, 777);
  rex::Store32(base(), player_ + audio_a_core::player::kFollowOnSamples, 23);
  rex::Store32(base(), player_ + audio_a_core::player::kSamplesPerTick, 2432);
  sound_.total = 5555;
  Run(addr::kSndAPlayerSoundEndReached, {player_});
  EXPECT_EQ(Peek(input, int32_t(next.size())), next);
  EXPECT_EQ(S32(player_ + audio_a_core::player::kFollowOnSamples), 800);
  EXPECT_EQ(Calls(ac::kSndAReaderStop).size(), 1u);
  EXPECT_EQ(Calls(ac::kSndAReaderReset).size(), 1u);
  EXPECT_EQ(Calls(ac::kSndAReaderService).size(), 1u);
  EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetStepSize).at(0)[1]), 2432);
  EXPECT_EQ(int32_t(Calls(ac::kSndAReaderSetLimit).at(0)[1]), 5555);
  EXPECT_TRUE(Calls(ac::kSndASetPlayerLoop).empty());
}

TEST_F(LoopCallbacksTest, AHeaderFoundOnlyAfterTheRingsWrapDropsAllBeforeIt) {
  // The end block and padding fill the ring's end; the next header lies past the wrap.
  const std::string next = std::string("\x80\x00", 2) + "next";
  const std::string stream = EndBlock(12) + std::string(100, '\0') + next;
  const uint32_t input = Input(stream, 4096, 4096 - 50);
  Loop(1);
  Run(addr::kSndAPlayerSoundEndReached, {player_});
  EXPECT_EQ(Query(input, 1), int32_t(next.size()));
  EXPECT_EQ(Peek(input, int32_t(next.size())), next);
}

TEST_F(LoopCallbacksTest, NoEndBlockNoFollowingSoundOrAnUnreadableHeaderEndsTheLooping) {
  auto check = [&](const std::string& stream, int8_t reader_state_after, size_t service_calls) -> int32_t {
    calls_.clear();
    const uint32_t input = Input(stream);
    sound_.reader_state = reader_state_after;
    Loop(1);
    Run(addr::kSndAPlayerSoundEndReached, {player_});
    EXPECT_EQ(Calls(ac::kSndASetPlayerLoop).size(), 1u) << stream.size();
    if (!Calls(ac::kSndASetPlayerLoop).empty()) { EXPECT_EQ(Calls(ac::kSndASetPlayerLoop)[0][1], 0u); }
    EXPECT_EQ(Calls(ac::kSndAReaderService).size(), service_calls);
    return Query(input, 1);
  };
  EXPECT_EQ(check(std::string(40, 'a'), audio_a_core::stream_reader::kData, 0), 40);                  // no end block: unchanged
  EXPECT_EQ(check(EndBlock(12) + std::string(20, '\0'), audio_a_core::stream_reader::kData, 0), 36);  // nothing after it
  EXPECT_EQ(check(EndBlock(12) + std::string("\x80\x00junk", 6), audio_a_core::stream_reader::kHeaderFailed, 1), 6);
}

TEST_F(LoopCallbacksTest, AfterAWaveSoundTheNextRiffTagStartsTheFollowingSound) {
  sound_.format = audio_a_core::sound_info::kFormatWave;
  // The tag search as the readers provide it: the first "RIFF" in the bytes.
  FakeAt(addr::kSndAFindFormatTag).Does([](PPCContext& c, uint8_t* b) {
    const uint32_t data = uint32_t(c.r3);
    const int32_t n = int32_t(uint32_t(c.r4));
    for (int32_t i = 0; i + 4 <= n; ++i) {
      if (std::memcmp(b + data + uint32_t(i), "RIFF", 4) == 0) {
        rex::Store16(b, uint32_t(c.r5), uint16_t(i));
        c.r3 = 0;
        return;
      }
    }
    rex::Store16(b, uint32_t(c.r5), 0);
    c.r3 = uint64_t(int64_t(-1));
  });
  const uint32_t input = Input("trailing chunk bytes RIFF....WAVEfmt ");
  Loop(1);
  Run(addr::kSndAPlayerSoundEndReached, {player_});
  EXPECT_EQ(Peek(input, 8), "RIFF....");
  EXPECT_EQ(Calls(ac::kSndAReaderService).size(), 1u);
}

}  // namespace
}  // namespace game::audio_a_platform::testing
