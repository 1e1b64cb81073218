// The Layer II decoder of codec kind 1 through real stream buffers: tool-made streams (sox, twolame)
// against mpg123, the stream headers it refuses, the front-object steps a call takes, the end of a
// stream, and one stream played through a kind-1 voice fed by its 512-byte ring.
#include <cmath>
#include <fstream>
#include <iterator>

#include "game/audio_b_base/mpeg_layouts.h"
#include "voice_test.h"

namespace game::sound_b_engine {
namespace {

// Raw Layer II frames of a sox source encoded by twolame (empty when a tool is missing).
std::vector<uint8_t> Frames(uint32_t rate, const std::string& synth, uint32_t kbps, double seconds, bool stereo = false) {
  // The -R option makes sox use fixed random numbers, so repeated runs give the same wave file.
  // twolame then encodes it as mono or plain stereo at the wanted bit rate.
  rex::testing::OracleFiles files;
  const std::string wav = files.Path("in.wav"), mp2 = files.Path("out.mp2");
  if (!rex::testing::RunCommand("sox -R -V1 -n -r " + std::to_string(rate) + " -c " + (stereo ? "2" : "1") + " -b 16 " + wav +
                                " synth " + std::to_string(seconds) + " " + synth) ||
      !rex::testing::RunCommand(std::string("twolame -m ") + (stereo ? "s" : "m") + " -b " + std::to_string(kbps) + " " +
                                wav + " " + mp2 + " >/dev/null 2>&1"))
    return {};
  std::ifstream in(mp2, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// mpg123's float output of the raw frames (empty when it is missing).
std::vector<float> Mpg123(const std::vector<uint8_t>& frames) {
  rex::testing::OracleFiles files;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // mpg123 opens it.
  std::ofstream(files.Path("in.mp2"), std::ios::binary).write(reinterpret_cast<const char*>(frames.data()), long(frames.size()));
  if (!rex::testing::RunCommand("mpg123 -q -e f32 -s " + files.Path("in.mp2") + " > " + files.Path("out.f32") + " 2>/dev/null"))
    return {};
  return files.ReadFloats("out.f32");
}

// The container: a stream header (version, channel count, rate, total), the frames, the end marker.
std::vector<uint8_t> Container(const std::vector<uint8_t>& frames, uint32_t rate, uint32_t total, uint8_t version = 6,
                               uint8_t channels = 1) {
  std::vector<uint8_t> h(32 + frames.size() + 4, 0);
  // The frames start at byte 32, four past the 28 stored at byte 3. Byte 7 holds the channel count
  // and byte 18 the version; tests alter these to make headers that are refused.
  h[0] = 0x80, h[3] = 28, h[4] = 1, h[6] = 16, h[7] = channels, h[18] = version;
  // Both numbers are stored with the high byte first: a rate of 44100 becomes 00 00 AC 44 at bytes
  // 8 to 11, and the total follows at 12 to 15.
  for (uint32_t i = 0; i < 4; ++i) h[8 + i] = uint8_t(rate >> (24 - 8 * i)), h[12 + i] = uint8_t(total >> (24 - 8 * i));
  std::copy(frames.begin(), frames.end(), h.begin() + 32);
  const uint8_t marker[4] = {0x80, 0x01, 0x00, 0x0C};
  std::copy(marker, marker + 4, h.end() - 4);
  return h;
}

// Holds one encoded mono stream together with mpg123's decoding of it. A skip in SetUp also skips
// the test body, so tests can rely on frames_ and ref_ being filled.
class MpegDecoderTest : public VoiceDecoderTest {
 protected:
  void SetUp() override {
    VoiceDecoderTest::SetUp();
    frames_ = Frames(44100, "sine 100-12000", 128, 0.2);
    if (frames_.empty()) GTEST_SKIP() << "sox or twolame missing";
    const std::vector<float> ref = Mpg123(frames_);
    if (ref.empty()) GTEST_SKIP() << "mpg123 missing";
    ref_ = ref;
    // The total covers whole 1152-sample frames less the 480 samples the decoder drops at its
    // start: 8 frames give 9216 - 480 = 8736. Output sample i therefore corresponds to ref_[i +
    // 480].
    total_ = uint32_t(ref.size() / 1152 * 1152 - 480);
  }
  uint32_t NewMpeg() {
    const uint32_t d = uint32_t(CallR(ba::decoders::kSndBMpegDecoderCreate, {allocator()}));
    // A fatal assertion cannot be used in a function that returns a value, so a failed creation is
    // only recorded here.
    EXPECT_NE(d, 0u);
    Attach(d, 1);
    Start(d);
    return d;
  }
  std::vector<float> PumpMpeg(uint32_t d, const std::vector<uint8_t>& bytes, size_t chunk) {
    return Pump(d, bytes, chunk, ba::decoders::kSndBMpegDecoderProcess)[0];
  }
  uint32_t Phase(uint32_t d) { return Word(d + audio_b_base::decoder_base::kPhase); }

  std::vector<uint8_t> frames_;
  std::vector<float> ref_;
  uint32_t total_ = 0;
};

TEST_F(MpegDecoderTest, StreamMatchesMpg123AndFinishesOnceEverythingIsRead) {
  std::vector<uint8_t> bytes = Container(frames_, 44100, total_);
  for (uint32_t i = 0; i < 37; ++i) bytes.push_back(uint8_t(i * 7));  // trailing bytes after the end marker
  const uint32_t d = NewMpeg();
  // Chunks of 1000 bytes do not line up with the frames, so the decoder has to resume in the
  // middle of one.
  const std::vector<float> got = PumpMpeg(d, bytes, 1000);
  ASSERT_EQ(got.size(), total_);
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(double(got[i]) - ref_[i + 480]));
  EXPECT_LE(worst, 1e-4);
  // The stream's length is reported exactly once, and it equals the header's total.
  EXPECT_EQ(lengths_, std::vector<uint32_t>{total_});
  EXPECT_EQ(rex::LoadF32(base(), d + audio_b_base::decoder_base::kSampleRate), 44100.0f);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kChannels), 1u);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kProduced), total_);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
  EXPECT_EQ(Phase(d), audio_b_base::decoder_base::kAllDecoded);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kCore), 0u) << "the front object goes once the decoder finishes";
  EXPECT_EQ(Readable(input_), 0u) << "the bytes after the last frame are dropped";
  EXPECT_TRUE(notices().empty());
  // A stopped decoder goes idle.
  rex::Store32(base(), d + audio_b_base::decoder_base::kEnable, 0);
  // Clearing the enable word changes nothing by itself; the run state moves from finished to idle
  // in the next process call.
  Call(ba::decoders::kSndBMpegDecoderProcess, {d, 128});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kIdle);
  Destroy(d);
}

TEST_F(MpegDecoderTest, FinishesOnlyAfterTheVoiceReadEveryOutputByte) {
  const std::vector<uint8_t> bytes = Container(frames_, 44100, total_);
  // The whole stream is written in one go below, so it has to fit into the input buffer.
  ASSERT_LE(bytes.size(), kInputBytes);
  const uint32_t d = NewMpeg();
  ASSERT_EQ(Write(bytes), bytes.size());
  rex::Store8(base(), d + audio_b_base::decoder_base::kInputEnded, 1);
  // Nothing is drained during these calls. However often the decoder is called, it must stay in
  // the running state while its output holds unread samples.
  for (int i = 0; i < 50; ++i) Call(ba::decoders::kSndBMpegDecoderProcess, {d, 4096});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kRunning) << "the output still holds samples";
  std::vector<std::vector<float>> got;
  // Each round empties the output before the call, so that the decoder can go on and at last see
  // an empty output. The limit of 200 rounds keeps a decoder that never finishes from hanging the
  // test.
  for (int i = 0; i < 200 && Word(d + audio_b_base::decoder_base::kRunState) == audio_b_base::decoder_base::kRunning; ++i) {
    Drain(got);
    Call(ba::decoders::kSndBMpegDecoderProcess, {d, 4096});
  }
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
  EXPECT_EQ(got[0].size(), total_);
  Destroy(d);
}

TEST_F(MpegDecoderTest, HeaderWaitsForTwentyBytesAndEachCallStepsCountOver96PlusOne) {
  const std::vector<uint8_t> bytes = Container(frames_, 44100, total_);
  const uint32_t d = NewMpeg();
  // One byte short of the 20 the header needs: the decoder has to leave the input unread and
  // create no front object yet.
  Write(bytes, 0, 19);
  Call(ba::decoders::kSndBMpegDecoderProcess, {d, 128});
  EXPECT_EQ(Phase(d), audio_b_base::decoder_base::kHeaderWanted);
  EXPECT_EQ(Readable(input_), 19u) << "the input is left as it was";
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kCore), 0u);
  Write(bytes, 19);
  rex::Store8(base(), d + audio_b_base::decoder_base::kInputEnded, 1);
  Call(ba::decoders::kSndBMpegDecoderProcess, {d, 0});  // the header and the front's first step (its frame start)
  ASSERT_EQ(Phase(d), audio_b_base::decoder_base::kDecoding);
  const uint32_t front = Word(d + audio_b_base::decoder_base::kCore);
  ASSERT_NE(front, 0u);
  std::vector<std::vector<float>> got;
  // A call takes count / 96 + 1 steps of 96 samples, with the division rounded down: 95 gives 1
  // step, 96 gives 2, and 192 gives 3. The five calls make 9 steps, or 864 samples, so they stay
  // inside the first 1152-sample frame.
  for (const auto& [count, steps] : {std::pair{0u, 1u}, {95u, 1u}, {96u, 2u}, {191u, 2u}, {192u, 3u}}) {
    const uint32_t before = Word(front + audio_b_base::mpeg::front::kDecodedSamples);
    Call(ba::decoders::kSndBMpegDecoderProcess, {d, count});
    EXPECT_EQ(Word(front + audio_b_base::mpeg::front::kDecodedSamples) - before, 96 * steps) << count;
    // Draining after each call keeps room in the output, so the number of steps depends on count
    // alone.
    Drain(got);
  }
  Destroy(d);
}

// Streams it cannot play: one notice (none for frames it merely skips), no samples, and the decoder
// still finishes once the input has ended.
TEST_F(MpegDecoderTest, StreamsItCannotPlayGiveNoOutputAndStillFinish) {
  const std::vector<uint8_t> good = Container(frames_, 44100, total_);
  std::vector<uint8_t> foreign = good;
  foreign[0] = 0x12;
  std::vector<uint8_t> short_offset = good;
  short_offset[3] = 10;
  std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
  // This sets the top byte of the total, making it at least 0x01000000, about 16.8 million
  // samples. The decoder must finish because its input has ended, not because the total was
  // reached.
  cut[12] = 0x01;  // a total far past the frames that are there
  const std::vector<uint8_t> stereo_frames = Frames(44100, "sine 300", 192, 0.2, true);
  // SetUp has already shown that the tools work, so an empty result here is a failure and not a
  // reason to skip.
  ASSERT_FALSE(stereo_frames.empty());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t message;  // 0: no notice
    uint32_t phase;
    bool samples;
  };
  // Header errors end in the error phase with one notice. The last two cases have a valid mono
  // header and end in the normal phase without one: stereo frames are skipped and yield no
  // samples, while the cut stream still plays what it has.
  const Case cases[] = {
      {"version 5", Container(frames_, 44100, total_, 5), ba::decoders::kMsgDecoderBadStream, audio_b_base::decoder_base::kError, false},
      {"stereo header", Container(frames_, 44100, total_, 6, 2), ba::decoders::kMsgDecoderNotMono, audio_b_base::decoder_base::kError, false},
      {"negative channel count", Container(frames_, 44100, total_, 6, 0xFF), ba::decoders::kMsgDecoderBadHeader, audio_b_base::decoder_base::kError, false},
      {"rate 0", Container(frames_, 0, total_), ba::decoders::kMsgDecoderBadHeader, audio_b_base::decoder_base::kError, false},
      {"negative total", Container(frames_, 44100, 0x80000000u), ba::decoders::kMsgDecoderBadHeader, audio_b_base::decoder_base::kError, false},
      {"another container", foreign, ba::decoders::kMsgDecoderBadStream, audio_b_base::decoder_base::kError, false},
      {"header offset below 16", short_offset, ba::decoders::kMsgDecoderBadStream, audio_b_base::decoder_base::kError, false},
      {"ten bytes", std::vector<uint8_t>(good.begin(), good.begin() + 10), ba::decoders::kMsgDecoderBadStream, audio_b_base::decoder_base::kError, false},
      {"stereo frames", Container(stereo_frames, 44100, 1 << 20), 0, audio_b_base::decoder_base::kAllDecoded, false},
      {"cut short of its total", cut, 0, audio_b_base::decoder_base::kAllDecoded, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Notices are cleared for each case, so the count of one below belongs to this stream alone.
    ClearNotices();
    const uint32_t d = NewMpeg();
    // A frame at 128 kbit/s and 44100 Hz takes about 418 bytes, so with 61-byte chunks it arrives
    // over several writes.
    const std::vector<float> got = PumpMpeg(d, c.bytes, 61);
    EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
    EXPECT_EQ(Phase(d), c.phase);
    EXPECT_EQ(!got.empty(), c.samples);
    EXPECT_EQ(Readable(input_), 0u);
    if (c.message == 0) {
      EXPECT_TRUE(notices().empty());
    } else {
      ASSERT_EQ(notices().size(), 1u);
      EXPECT_EQ(notices()[0].message, c.message);
      EXPECT_EQ(notices()[0].level, 0u);
    }
    Destroy(d);
  }
}

TEST_F(MpegDecoderTest, CreationTakesTheTablesAndDestroyGivesBackAllItHolds) {
  EXPECT_EQ(CallR(ba::decoders::kSndBMpegDecoderWorkSize, {}), 7488u);
  // The tables are shared and counted by user, so the test compares against the count found here
  // and does not assume that it starts at 0.
  const uint32_t users = Word(ba::decoders::kTableUsers);
  const uint32_t d = NewMpeg();
  EXPECT_EQ(Word(ba::decoders::kTableUsers), users + 1);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kClass), ba::decoders::kSndBMpegDecoderClass);
  Destroy(d);  // never read its header: the table reference and the memory
  EXPECT_EQ(Word(ba::decoders::kTableUsers), users);
  // One that is destroyed mid-stream releases its front object and adapters too.
  const uint32_t e = NewMpeg();
  Write(Container(frames_, 44100, total_));
  Call(ba::decoders::kSndBMpegDecoderProcess, {e, 500});
  ASSERT_NE(Word(e + audio_b_base::decoder_base::kCore), 0u);
  Destroy(e);
  EXPECT_EQ(Word(ba::decoders::kTableUsers), users);

  // This replaces the allocation routine for the rest of the test, so it has to come after the
  // decoders that need real memory. A failed creation must report once and leave the table count
  // unchanged.
  FakeAt(ba::kSndBNewMode1).Returns(0);
  ClearNotices();
  EXPECT_EQ(CallR(ba::decoders::kSndBMpegDecoderCreate, {allocator()}), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, ba::decoders::kMsgDecoderNoMemory);
  EXPECT_EQ(Word(ba::decoders::kTableUsers), users);
}

// A kind-1 voice at the mixer's rate, unit volume and send passes every sample as the decoder made it.
class MpegVoiceTest : public VoiceTest {};

// The same stream is decoded twice, first by a decoder alone with a large input and then by a
// voice fed through a small ring. The first result is compared with mpg123 within a tolerance and
// then serves as the bit-exact reference for the second.
TEST_F(MpegVoiceTest, KindOneVoiceFedByItsRingPlaysTheDecodersPcm) {
  const std::vector<uint8_t> frames = Frames(48000, "sine 200-9000", 128, 0.5);
  if (frames.empty()) GTEST_SKIP() << "sox or twolame missing";
  const std::vector<float> ref = Mpg123(frames);
  if (ref.empty()) GTEST_SKIP() << "mpg123 missing";
  const uint32_t total = uint32_t(ref.size() / 1152 * 1152 - 480);
  const std::vector<uint8_t> bytes = Container(frames, 48000, total);
  // The decoder alone, through a large input.
  const uint32_t d = uint32_t(CallR(ba::decoders::kSndBMpegDecoderCreate, {allocator()}));
  ASSERT_NE(d, 0u);
  Attach(d, 1);
  Start(d);
  const std::vector<float> alone = Pump(d, bytes, 4096, ba::decoders::kSndBMpegDecoderProcess)[0];
  ASSERT_EQ(alone.size(), total);
  double worst = 0;
  for (size_t i = 0; i < alone.size(); ++i) worst = std::max(worst, std::abs(double(alone[i]) - ref[i + 480]));
  EXPECT_LE(worst, 1e-4);
  // The decoder goes before the stream buffers it was attached to. Both are released here because
  // the voice part needs a much smaller input in their place.
  rex::CallVirtual(ctx, base(), d, audio_b_base::decoder_base::kSlotDestroy, {});
  Call(ba::kSndBObjectDestroy, {input_});
  for (uint32_t out : outputs_) Call(ba::kSndBObjectDestroy, {out});

  input_ = uint32_t(CallR(ba::kSndBStreamBufferCreate, {allocator(), 512, 144, 4}));  // a kind-1 voice's ring
  ASSERT_NE(input_, 0u);
  const uint32_t bus = NewBus(2, 128);
  const uint32_t v = Create(Config(1, 1, 48000.0f));
  ASSERT_NE(v, 0u);
  CallF(addr::kSndBVoiceSetVolume, {v}, {1.0});
  CallF(addr::kSndBVoiceSetSend, {v, 0, 0}, {1.0});
  Call(addr::kSndBVoiceStart, {v});
  std::vector<float> played;
  size_t written = 0;
  bool ended = false;
  // The 40 blocks beyond the stream's length leave 5120 frames for the silent lead and for the end
  // to be noticed.
  for (size_t b = 0; b < total / 128 + 40; ++b) {
    // Write takes only what the ring has room for and returns that number, so written marks where
    // the next block's refill continues.
    written += Write(bytes, written);
    if (written == bytes.size() && !ended) {
      // The end of input is announced once, and only after the last byte is in the ring; any
      // earlier and the rest of the stream would be lost to the voice.
      Call(addr::kSndBVoiceEndOfInput, {v});
      ended = true;
    }
    Call(addr::kSndBSendTableRender, {table_, bus});
    const auto block = Floats(Channel(bus, 0), 128);
    played.insert(played.end(), block.begin(), block.end());
  }
  ASSERT_TRUE(ended);
  // The voice plays silence until the decoder's first samples are out (it drops its first 480), then
  // every sample, then silence once the stream is out.
  const size_t lead = size_t(std::find_if(played.begin(), played.end(), [](float x) { return x != 0.0f; }) - played.begin());
  // The lead is measured, not fixed, but has to stay below 1024 frames. That also guarantees that
  // lead and stream together fit into what was played, so the resize below only adds silence.
  EXPECT_LT(lead, 1024u);
  std::vector<float> want(lead, 0.0f);
  want.insert(want.end(), alone.begin(), alone.end());
  want.resize(played.size(), 0.0f);
  ExpectBits(played, want);
  // The voice counts the stream's own samples only: neither the silent lead nor the silence
  // afterwards is included.
  EXPECT_EQ(CallR(addr::kSndBVoicePlayedFrames, {v}), total);
  EXPECT_EQ(Word(v + voice::kPlaying), 0u);
  EXPECT_TRUE(notices().empty());
  Call(addr::kSndBVoiceDestroy, {v});
}

}  // namespace
}  // namespace game::sound_b_engine
