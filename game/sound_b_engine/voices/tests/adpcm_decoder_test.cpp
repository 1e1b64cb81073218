// The ADPCM decoder's steps with a scripted block decoder: exact totals, streams one after the other,
// the 18/19 trailing-byte rule, a header split over two steps and headers it cannot play; and one
// stream through the real block decoder against the tone it was encoded from.
#include <bit>
#include <fstream>
#include <iterator>

#include "game/audio_b_base/adpcm_layouts.h"
#include "game/sound_b_engine/testing/voice_decoder_test.h"

namespace game::sound_b_engine {
namespace {

using Bytes = std::vector<uint8_t>;

// A 20-byte stream header: channels, rate and total samples as given, 18-byte blocks of 32 samples.
Bytes Header(uint32_t channels, uint32_t rate, uint32_t total) {
  // The fields written below leave one byte of the 20 unset, the last, which stays 0.
  Bytes b(20, 0);
  // Stores the value with its high byte first, so a rate of 32000 in four bytes becomes 00 00 7D
  // 00.
  auto put = [&](size_t at, uint32_t v, int n) { for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * (n - 1 - i))); };
  put(0, 0x8000, 2); put(2, 16, 2); put(4, 3, 1); put(5, 18, 1); put(6, 4, 1); put(7, channels, 1);
  put(8, rate, 4); put(12, total, 4); put(16, 500, 2); put(18, 3, 1);
  return b;
}
// A block per channel whose first byte the scripted decoder writes out as every sample's value.
Bytes Blocks(uint32_t channels, std::initializer_list<uint8_t> values) {
  Bytes b;
  for (uint8_t v : values) {
    // Blocks alternate between channels, and channel c carries v + c so that a mix-up of channels
    // shows. Blocks(2, {10, 20}) gives first bytes 10, 11, 20, 21, in 72 bytes.
    for (uint32_t c = 0; c < channels; ++c) {
      b.push_back(uint8_t(v + c));
      // Filler up to the 18 bytes of a block; the scripted decoder reads the first byte alone.
      b.insert(b.end(), 17, 0x33);
    }
  }
  return b;
}
// At 16 bytes this is shorter than one 18-byte block.
const Bytes kEnd = {0x80, 0x01, 0x00, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Expands (value, count) pairs into the samples expected: {10, 32}, {20, 8} becomes 40 floats.
std::vector<float> Runs(std::initializer_list<std::pair<float, size_t>> runs) {
  std::vector<float> v;
  for (auto [value, n] : runs) v.insert(v.end(), n, value);
  return v;
}

// Puts a predictable block decoder under the ADPCM decoder, so these tests check the handling of
// headers, totals and leftovers without any decoding arithmetic.
class AdpcmDecoderTest : public VoiceDecoderTest {
 protected:
  void SetUp() override {
    VoiceDecoderTest::SetUp();
    // Whole blocks while input and room last, up to the first that reaches the count wanted.
    decode_ = &FakeAt(ba::kSndBAdpcmCoreDecode).Does([](PPCContext& c, uint8_t* b) {
      // The rest of the call's contract: r7 is where the consumed byte count goes, r9 an array of
      // one output pointer per channel, and r10 the room in samples per channel.
      const uint32_t wanted = uint32_t(c.r4), input = uint32_t(c.r5), size = uint32_t(c.r6), channels = uint32_t(c.r8);
      const uint32_t outs = uint32_t(c.r9), room = uint32_t(c.r10);
      uint32_t blocks = 0;
      // A count that is not a multiple of 32 is overshot: 40 wanted takes two blocks and yields 64
      // samples, which leaves the surplus 24 for the caller to cut. A block set that is not
      // complete for every channel is not touched.
      while (blocks * 32 < wanted && (blocks + 1) * 18 * channels <= size && (blocks + 1) * 32 <= room) {
        for (uint32_t ch = 0; ch < channels; ++ch) {
          // With two channels, block 1 of channel 1 is the fourth in the input, at byte (1 * 2 +
          // 1) * 18 = 54.
          const float v = float(rex::Load8(b, input + (blocks * channels + ch) * 18));
          for (uint32_t k = 0; k < 32; ++k) rex::StoreF32(b, rex::Load32(b, outs + 4 * ch) + 4 * (blocks * 32 + k), v);
        }
        ++blocks;
      }
      // Consumed bytes count all channels, while the result in r3 counts samples per channel: two
      // stereo blocks report 72 bytes and 64 samples.
      rex::Store32(b, uint32_t(c.r7), blocks * 18 * channels);
      c.r3 = blocks * 32;
    });
  }
  // Creates a decoder whose work pointer must lead into the object itself, then attaches fresh
  // streams. Attach also empties lengths_, so each decoder's reports start from none. The caller
  // still has to call Start.
  uint32_t NewAdpcm(uint32_t outputs) {
    const uint32_t d = uint32_t(CallR(addr::kSndBAdpcmDecoderCreate, {allocator()}));
    EXPECT_NE(d, 0u);
    EXPECT_EQ(Word(d + adpcm_decoder::kWorkPointer), d + adpcm_decoder::kWork);
    Attach(d, outputs);
    return d;
  }
  // Pump runs the PCM decoder's Process unless told otherwise, so the ADPCM one has to be passed
  // here.
  std::vector<std::vector<float>> Run(uint32_t d, const Bytes& bytes, size_t chunk) {
    return Pump(d, bytes, chunk, addr::kSndBAdpcmDecoderProcess);
  }
  // Kept so that a test can check how often the block decoder was reached.
  rex::testing::Fake* decode_ = nullptr;
};

TEST_F(AdpcmDecoderTest, ExactTotalsOverStreamsOneAfterAnother) {
  // 40 of two blocks' 64 samples, then a one-channel stream of its whole block.
  const Bytes input = Cat({Header(2, 32000, 40), Blocks(2, {10, 20}), kEnd, Header(1, 22050, 32), Blocks(1, {50}), kEnd});
  // Pieces of 7 bytes split both the 20-byte headers and the 18-byte blocks; 1000 takes the whole
  // 162-byte input in one write.
  for (size_t chunk : {size_t(7), size_t(1000)}) {
    SCOPED_TRACE(chunk);
    const uint32_t d = NewAdpcm(2);
    Start(d);
    const auto got = Run(d, input, chunk);
    // One report per stream, in samples per channel.
    EXPECT_EQ(lengths_, (std::vector<uint32_t>{40, 32}));
    // The second block gives only 8 of its 32 samples, since 32 + 8 reaches the total of 40; the
    // next stream follows with no gap.
    ExpectBits(got[0], Runs({{10, 32}, {20, 8}, {50, 32}}));
    // The one-channel stream adds nothing to the second output, not even silence, so it ends at 40
    // samples while the first has 72.
    ExpectBits(got[1], Runs({{11, 32}, {21, 8}}));
    // Rate and channel count are those of the stream read last.
    EXPECT_EQ(rex::LoadF32(base(), d + audio_b_base::decoder_base::kSampleRate), 22050.0f);
    EXPECT_EQ(Word(d + audio_b_base::decoder_base::kChannels), 1u);
    EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
    // An end block that was still arriving when the last samples were out stays as padding.
    EXPECT_LE(Readable(input_), adpcm_decoder::kTrailingBytes);
    EXPECT_TRUE(notices().empty());
    Destroy(d);
  }
}

TEST_F(AdpcmDecoderTest, TrailingBytesAfterTheLastSamples) {
  // Without an end block: 18 further bytes finish the decoder, 19 keep it running.
  for (uint32_t extra : {18u, 19u}) {
    SCOPED_TRACE(extra);
    const uint32_t d = NewAdpcm(1);
    Start(d);
    // The input is not marked as ended here, so the number of bytes left over is what separates
    // the two outcomes.
    Write(Cat({Header(1, 32000, 32), Blocks(1, {7}), Bytes(extra, 0x44)}));
    Call(addr::kSndBAdpcmDecoderProcess, {d, 128});
    EXPECT_EQ(Word(d + audio_b_base::decoder_base::kProduced), 32u);
    EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), extra == 18 ? audio_b_base::decoder_base::kFinished : audio_b_base::decoder_base::kRunning);
    // The trailing bytes stay in the input in both cases; they are counted, not consumed.
    EXPECT_EQ(Readable(input_), extra);
    Destroy(d);
  }
  // A finished decoder runs again once 19 bytes are there.
  const uint32_t d = NewAdpcm(1);
  Start(d);
  Write(Cat({Header(1, 32000, 32), Blocks(1, {7}), kEnd}));
  Call(addr::kSndBAdpcmDecoderProcess, {d, 128});
  Call(addr::kSndBAdpcmDecoderProcess, {d, 128});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kRunning);  // the input has not ended
  // Set by hand, because the decoder is still running at this point and the restart has to begin
  // from a finished one.
  rex::Store32(base(), d + audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kFinished);
  Write(Bytes(18, 0x80));
  Call(addr::kSndBAdpcmDecoderProcess, {d, 128});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
  // The one byte that brings the 18 waiting to 19.
  Write({0x00});
  // A single step, so the state is read straight after the restart.
  Call(addr::kSndBAdpcmDecoderStep, {d, 128});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kRunning);
  Destroy(d);
}

TEST_F(AdpcmDecoderTest, AHeaderSplitOverTwoStepsIsReadWhenWhole) {
  const uint32_t d = NewAdpcm(2);
  Start(d);
  const Bytes header = Header(2, 48000, 32);
  // The cut at 11 bytes falls inside the rate field, which takes bytes 8 to 11.
  Write(Bytes(header.begin(), header.begin() + 11));
  Call(addr::kSndBAdpcmDecoderStep, {d, 128});
  EXPECT_EQ(Word(d + adpcm_decoder::kHeaderRead), 0u);
  // An incomplete header is left in the input whole, so the next step can read all 20 bytes
  // together.
  EXPECT_EQ(Readable(input_), 11u);
  EXPECT_TRUE(lengths_.empty());
  // The 9 missing header bytes and one block for each channel, enough for the 32 samples
  // announced.
  Write(Cat({Bytes(header.begin() + 11, header.end()), Blocks(2, {1})}));
  Call(addr::kSndBAdpcmDecoderStep, {d, 128});
  EXPECT_EQ(Word(d + adpcm_decoder::kHeaderRead), 1u);
  EXPECT_EQ(lengths_, std::vector<uint32_t>{32});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kProduced), 32u);
  EXPECT_TRUE(notices().empty());
  Destroy(d);
}

TEST_F(AdpcmDecoderTest, StreamsItCannotPlayAreReportedAndDropped) {
  Bytes not_adpcm = Header(1, 32000, 32);
  // Changes the first two bytes from 0x8000 to 0x8007, which is enough for the header to be
  // refused.
  not_adpcm[1] = 0x07;
  Bytes cut = Header(1, 8000, 32);
  // One byte short of a header. Pump marks the input as ended after the last byte, so this is an
  // error here and not a wait for more, as it is for a split header.
  cut.resize(19);
  struct Case { const char* name; Bytes bytes; uint32_t outputs; };
  // The channel counts cover zero, one more than the 8 output slots, and a count within those
  // slots but above the outputs attached.
  const Case cases[] = {
      {"0 channels", Cat({Header(0, 32000, 32), Blocks(1, {1})}), 2},
      {"9 channels", Cat({Header(9, 32000, 32), Blocks(1, {1})}), 8},
      {"3 channels into 2 outputs", Cat({Header(3, 32000, 32), Blocks(3, {1})}), 2},
      {"no stream header", Cat({not_adpcm, Blocks(1, {1})}), 2},
      {"a header cut short by the end of input", cut, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNotices();
    const uint32_t d = NewAdpcm(c.outputs);
    Start(d);
    const auto got = Run(d, c.bytes, 64);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].message, addr::kMsgAdpcmBadStream);
    EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
    // The refused stream's bytes are thrown away, so none are left for the next stream to trip
    // over.
    EXPECT_EQ(Readable(input_), 0u);
    for (const auto& g : got) EXPECT_TRUE(g.empty());
    // The count runs on over all cases, so it also shows that no earlier case reached the block
    // decoder.
    EXPECT_EQ(decode_->count(), 0u);
    Destroy(d);
  }
}

TEST_F(AdpcmDecoderTest, StopNullInputAndFailedCreation) {
  const uint32_t d = NewAdpcm(1);
  Start(d);
  // Clearing the enable word after Start makes Process go idle before it reads anything: the 20
  // header bytes are all still there below.
  rex::Store32(base(), d + audio_b_base::decoder_base::kEnable, 0);
  Write(Header(1, 8000, 32));
  Call(addr::kSndBAdpcmDecoderProcess, {d, 128});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kIdle);
  EXPECT_EQ(Readable(input_), 20u);
  const uint32_t in = input_;
  // Only the decoder's pointer is cleared. The fixture's input_ still names the ring, and Destroy
  // needs it to free the ring and pass its leak check.
  rex::Store32(base(), d + audio_b_base::decoder_base::kInput, 0);
  rex::Store32(base(), d + audio_b_base::decoder_base::kEnable, 1);
  rex::Store32(base(), d + audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kRunning);
  Call(addr::kSndBAdpcmDecoderProcess, {d, 128});
  // Without an input stream, Process returns and leaves the run state as it was.
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kRunning);
  input_ = in;
  Destroy(d);
  // The first allocation inside Create fails, which must give a null result and exactly one
  // notice.
  FailNthAllocation(1);
  EXPECT_EQ(CallR(addr::kSndBAdpcmDecoderCreate, {allocator()}), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, addr::kMsgAdpcmDecoderNoMemory);
}


// The real block decoder: a sox tone encoded by the block decoder's python model (against the
// decoder's own recursion), behind a stream header, decodes back to the tone above a 30 dB signal-to-noise floor.
class AdpcmRealCoreTest : public VoiceDecoderTest {};

// The fixture installs no fake for the block decoder, so the calls reach the real one. The same
// constants go into guest memory and into a parameter file for the python encoder, because both
// sides must compute with equal values.
TEST_F(AdpcmRealCoreTest, OneStreamWithinItsSignalToNoiseFloor) {
  if (!rex::testing::HasNumpy() || !rex::testing::HasSox()) GTEST_SKIP() << "python3 with numpy or sox missing";
  constexpr uint32_t kRate = 16000, kSamples = 4096;
  rex::testing::OracleFiles files;
  ASSERT_TRUE(rex::testing::RunCommand("sox -R -r 16000 -n -t raw -e floating-point -b 32 -c 1 " + files.Path("tone.f32") +
                                       " synth " + std::to_string(kSamples) + "s sine 1000 gain -6"));
  // The decoder's constants (game data the tests lay) and a stream set-up without key or history.
  const std::pair<uint32_t, float> constants[] = {
      {ba::kAdpcmAngle, 6.2831855f},       {ba::kAdpcmCoef1Scale, 8192.0f},         {ba::kAdpcmCoef2Scale, -4096.0f},
      {ba::kAdpcmCoefToFloat, 1.0f / 4096}, {ba::kAdpcmHistoryToFloat, 1.0f / 32768}, {ba::kAdpcmScaleToFloat, 1.0f / 8192},
      {ba::kAdpcmBias, 0.0f}};
  std::ofstream params(files.Path("params.txt"));
  // Paired with constants[] by index, so the two lists must keep the same order.
  const char* names[] = {"angle", "coef1", "coef2", "coefToFloat", "histToFloat", "scaleToFloat", "bias"};
  for (size_t i = 0; i < std::size(constants); ++i) {
    rex::StoreF32(base(), constants[i].first, constants[i].second);
    // Written as bit patterns, so the encoder gets exactly the same float and no decimal rounding.
    params << names[i] << " " << std::bit_cast<uint32_t>(constants[i].second) << "\n";
  }
  rex::StoreF64(base(), ba::kAdpcmRoot, 2.0);
  params << "root " << std::bit_cast<uint64_t>(2.0) << "\n";
  for (int i = 0; i < 16; ++i) {
    // Reads a nibble as a signed four-bit number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    const float v = float(i < 8 ? i : i - 16);
    rex::StoreF32(base(), ba::kSndBAdpcmNibbleTable + 4 * i, v);
    params << "nibble" << i << " " << std::bit_cast<uint32_t>(v) << "\n";
  }
  // The cutoff and rate must agree with the stream header built below, where Header writes the
  // same 500.
  params << "cutoff 500\nrate " << kRate << "\nchannels 1\nkey 0\nmultiplier 0\nincrement 0\n";
  for (int c = 0; c < 8; ++c) params << "first" << c << " 0\nsecond" << c << " 0\n";
  // Closing flushes the file before the encoder opens it.
  params.close();
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + ADPCM_ORACLE + " encode " + files.folder().string()));
  std::ifstream in(files.Path("stream.bin"), std::ios::binary);
  const Bytes blocks((std::istreambuf_iterator<char>(in)), {});
  // 4096 samples are 128 blocks of 18 bytes, so at least 2304 bytes.
  ASSERT_GE(blocks.size(), kSamples / 32 * 18);

  const uint32_t d = uint32_t(CallR(addr::kSndBAdpcmDecoderCreate, {allocator()}));
  ASSERT_NE(d, 0u);
  Attach(d, 1);
  Start(d);
  // 37 is one more than two blocks, so the pieces keep cutting blocks at different places.
  const auto got = Pump(d, Cat({Header(1, kRate, kSamples), blocks}), 37, addr::kSndBAdpcmDecoderProcess);
  EXPECT_EQ(lengths_, std::vector<uint32_t>{kSamples});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
  EXPECT_TRUE(notices().empty());
  // An assertion, since the loop below indexes the output up to kSamples.
  ASSERT_EQ(got[0].size(), kSamples);
  const std::vector<float> tone = files.ReadFloats("tone.f32");
  double error = 0, power = 0;
  // Sums the squared error and the squared tone; 30 dB means the tone's power is 1000 times that
  // of the error.
  for (uint32_t i = 0; i < kSamples; ++i) error += std::pow(got[0][i] - tone[i], 2), power += std::pow(tone[i], 2);
  EXPECT_GT(10 * std::log10(power / error), 30.0);  // 39 dB here
  Destroy(d);
}

}  // namespace
}  // namespace game::sound_b_engine
