// The ADPCM block decoder: bit-exact against a float32 numpy model on seeded constants, tables and
// streams (coefficients, outputs, history, scrambling key, consumed counts), the call's frame and
// room rules as a table of cases, and a sox tone through a small encoder that decodes back to 1 kHz.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/audio_b_base/adpcm_layouts.h"
#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_base/testing/stream_exercise.h"
#include "rex/dispatcher.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_base {
namespace {

using namespace adpcm;
using Bytes = std::vector<uint8_t>;

// Values laid into guest memory for the decoder to load. With these defaults c1 = 2c and c2 = -c *
// c, because 8192 / 4096 = 2 and -4096 / 4096 = -1, and the largest scale, 8192, becomes 1.0.
struct Constants {
  float angle = 6.2831855f;
  double root = 2.0;
  float coef1 = 8192.0f, coef2 = -4096.0f, coef_to_float = 1.0f / 4096, hist_to_float = 1.0f / 32768;
  float scale_to_float = 1.0f / 8192, bias = 0.0f;
  float nibble[16];
  Constants() {
    // Codes read as signed four-bit numbers: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    for (int i = 0; i < 16; ++i) nibble[i] = float(i < 8 ? i : i - 16);
  }
};

// With multiplier and increment at 0 a key of 0 stays 0, so by default the scale words are read as
// they stand.
struct StreamSetup {
  uint32_t cutoff = 500, rate = 16000, channels = 1;
  int16_t key = 0, multiplier = 0, increment = 0;
  int16_t first[8] = {}, second[8] = {};
};

// Limits for one decode call: samples asked for, input bytes offered and floats of room per
// channel.
struct CallSpec {
  uint32_t wanted, size, room;
};

class AdpcmDecoderTest : public AudioBTest {
 protected:
  // Has to run before State(): the coefficient and history calls read their constants at set-up
  // and leave only results in the state. The nibble table, the block scale and the bias are loaded
  // anew by each decode call.
  void Lay(const Constants& k) {
    rex::StoreF32(base(), addr::kAdpcmAngle, k.angle);
    rex::StoreF64(base(), addr::kAdpcmRoot, k.root);
    rex::StoreF32(base(), addr::kAdpcmCoef1Scale, k.coef1);
    rex::StoreF32(base(), addr::kAdpcmCoef2Scale, k.coef2);
    rex::StoreF32(base(), addr::kAdpcmCoefToFloat, k.coef_to_float);
    rex::StoreF32(base(), addr::kAdpcmHistoryToFloat, k.hist_to_float);
    rex::StoreF32(base(), addr::kAdpcmScaleToFloat, k.scale_to_float);
    rex::StoreF32(base(), addr::kAdpcmBias, k.bias);
    for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base(), addr::kSndBAdpcmNibbleTable + 4 * i, k.nibble[i]);
  }
  // The caller's protocol: clear, channels, coefficients, history; then the key words it wants.
  uint32_t State(const StreamSetup& s) {
    const uint32_t st = Alloc(state::kSize, 4);
    // Junk first, so that a field the clear call missed would show up in the results.
    rex::FillGuest(base(), st, 0x5A, state::kSize);
    Call(addr::kSndBAdpcmStateClear, {st});
    Call(addr::kSndBAdpcmSetChannels, {st, s.channels});
    Call(addr::kSndBAdpcmInitCoefficients, {st, s.cutoff, s.rate});
    for (uint32_t c = 0; c < s.channels; ++c)
      Call(addr::kSndBAdpcmSetHistory, {st, c, uint32_t(int32_t(s.first[c])), uint32_t(int32_t(s.second[c]))});
    // Written after the clear call, which zeroes the whole state and would wipe them.
    rex::Store16(base(), st + state::kKey, uint16_t(s.key));
    rex::Store16(base(), st + state::kKeyMultiplier, uint16_t(s.multiplier));
    rex::Store16(base(), st + state::kKeyIncrement, uint16_t(s.increment));
    return st;
  }
  struct Outputs {
    uint32_t table;
    std::vector<uint32_t> at;
  };
  // Per-channel output areas of `room` floats, filled with a marker, plus a word past each.
  Outputs Areas(uint32_t channels, uint32_t room) {
    // The table has eight entries whatever the channel count; those past `channels` are not set
    // here.
    Outputs o{Alloc(4 * kMaxChannels), {}};
    for (uint32_t c = 0; c < channels; ++c) {
      const uint32_t a = Alloc(4 * room + 8) + 2;  // any alignment
      // Covers room + 1 words. Together with the 2-byte shift that is 4 * room + 6 bytes, inside
      // the 4 * room + 8 allocated.
      rex::FillGuest(base(), a, 0xCC, 4 * room + 4);
      rex::Store32(base(), o.table + 4 * c, a);
      o.at.push_back(a);
    }
    return o;
  }
  uint32_t Decode(uint32_t st, uint32_t wanted, uint32_t input, uint32_t size, uint32_t consumed, uint32_t channels,
                  const Outputs& out, uint32_t room) {
    return CallR(addr::kSndBAdpcmDecode, {st, wanted, input, size, consumed, channels, out.table, room});
  }
  // Compares as raw bits, so that signed zeros and last-place differences count.
  uint32_t F(uint32_t a) const { return Word(a); }
};

// A frame stream: for each frame and channel a scale word below 0x8000 and 16 random code bytes.
Bytes Frames(std::mt19937& rng, uint32_t frames, uint32_t channels) {
  Bytes b;
  for (uint32_t i = 0; i < frames * channels; ++i) {
    const uint32_t w = rng() % 0x8000;
    b.push_back(uint8_t(w >> 8));
    b.push_back(uint8_t(w));
    for (int k = 0; k < 16; ++k) b.push_back(uint8_t(rng()));
  }
  return b;
}

// Floats go out as the decimal value of their bit pattern, so no text rounding comes between the
// model and the decoder. The file is closed on return, before the oracle is started.
void WriteParams(const rex::testing::OracleFiles& files, const Constants& k, const StreamSetup& s,
                 const std::vector<CallSpec>& calls) {
  std::ofstream p(files.Path("params.txt"));
  const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  p << "angle " << bits(k.angle) << "\nroot " << std::bit_cast<uint64_t>(k.root) << "\ncoef1 " << bits(k.coef1)
    << "\ncoef2 " << bits(k.coef2) << "\ncoefToFloat " << bits(k.coef_to_float) << "\nhistToFloat "
    << bits(k.hist_to_float) << "\nscaleToFloat " << bits(k.scale_to_float) << "\nbias " << bits(k.bias) << "\n";
  for (int i = 0; i < 16; ++i) p << "nibble" << i << " " << bits(k.nibble[i]) << "\n";
  p << "cutoff " << s.cutoff << "\nrate " << s.rate << "\nchannels " << s.channels << "\nkey " << s.key
    << "\nmultiplier " << s.multiplier << "\nincrement " << s.increment << "\n";
  // All eight channels are written whatever the stream's count, and the model's history output is
  // eight channels long as well.
  for (int c = 0; c < 8; ++c) p << "first" << c << " " << s.first[c] << "\nsecond" << c << " " << s.second[c] << "\n";
  for (const auto& c : calls) p << "call " << c.wanted << " " << c.size << " " << c.room << "\n";
}

void WriteBytes(const rex::testing::OracleFiles& files, const char* name, const Bytes& b) {
  std::ofstream(files.Path(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// `mode` is "decode" or "encode"; script and test exchange their data as files in the given
// folder.
std::string Oracle(const char* mode, const rex::testing::OracleFiles& files) {
  return std::string("/usr/bin/python3 ") + ADPCM_ORACLE + " " + mode + " " + files.folder().string();
}

// Each seed writes its constants and stream to files, lets the model decode them, then runs the
// same calls on the guest decoder and compares bits. Seed 1 has no scrambling, seeds 2 to 4 use a
// random key, seed 3 works near the subnormal range, and seed 4 adds a bias and an end word.
TEST_F(AdpcmDecoderTest, MatchesTheFloat32Model) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    Constants k;
    // Near a stable predictor (c1 = 2c, c2 = -c^2), so that outputs stay finite over the stream.
    k.angle = 6.2831855f * (1.0f + d(rng) / 8);
    k.root = 2.0 + d(rng) / 4;
    k.coef1 = 8192.0f * (1.0f + d(rng) / 16);
    k.coef2 = -4096.0f * (1.0f + d(rng) / 16);
    k.coef_to_float = 1.0f / 4096 * (1.0f + d(rng) / 64);
    k.hist_to_float = d(rng) / 32768;
    k.scale_to_float = d(rng) / 8192;
    if (seed == 3) {  // block scales and history near the smallest normal: products and sums fall subnormal
      // Scale 8192 gives about 8.2e-37, still normal, while scale 100 gives 1.0e-38, below the
      // smallest normal of about 1.18e-38, and is flushed to zero.
      k.scale_to_float = 1.0e-40f;
      k.hist_to_float = 1.0e-42f;
    }
    // The bias is added only to the history stored at the end of a block, so it shows from the
    // next block on.
    k.bias = seed == 4 ? 1.0e-3f * d(rng) : 0.0f;
    // Arbitrary values from -8 to 8 prove that the decoder looks codes up in the table and does
    // not compute them.
    for (float& v : k.nibble) v = d(rng) * 4;
    StreamSetup s;
    s.channels = 1 + rng() % kMaxChannels;
    s.rate = 8000 + rng() % 40000;
    // Below an eighth of the rate, the angle stays under 1 radian even with the constant raised by
    // a quarter.
    s.cutoff = rng() % (s.rate / 8);
    if (seed >= 2) s.key = int16_t(rng()), s.multiplier = int16_t(rng()), s.increment = int16_t(rng());
    for (uint32_t c = 0; c < 8; ++c) s.first[c] = int16_t(rng()), s.second[c] = int16_t(rng());

    const uint32_t frames = 12;
    Bytes stream = Frames(rng, frames, s.channels);
    // The middle channel is hit, so with two or more channels part of frame 9 is decoded before
    // the end word is met. Five channels, for instance, put it in block 47, channel 2.
    if (seed == 4) stream[(9 * s.channels + s.channels / 2) * kBlockBytes] = 0x80;  // an end word in frame 9
    // Two calls: a part of the stream, then the rest with more room than it fills.
    const uint32_t first_size = 5 * s.channels * kBlockBytes + 7;
    // In the first call all three limits agree on five frames: (150 + 31) >> 5, 160 >> 5, and the
    // size, whose 7 spare bytes are less than a block. The second is limited by its input: seven
    // frames are left, or four before the end word of seed 4.
    const std::vector<CallSpec> calls = {{150, first_size, 160}, {1000, uint32_t(stream.size()), 1024}};
    rex::testing::OracleFiles files;
    WriteParams(files, k, s, calls);
    WriteBytes(files, "stream.bin", stream);
    ASSERT_TRUE(rex::testing::RunCommand(Oracle("decode", files)));

    Lay(k);
    // One state serves both calls, so the second also checks the history and key that the first
    // one stored.
    const uint32_t st = State(s);
    const uint32_t input = GuardedInput(std::span<const uint8_t>(stream));
    const uint32_t consumed = Alloc(4);
    std::istringstream results(files.ReadText("results.txt"));
    const std::vector<float> want = files.ReadFloats("out.f32");
    size_t next = 0;
    uint32_t at = 0;
    for (const auto& c : calls) {
      const Outputs out = Areas(s.channels, c.room);
      // The second entry names the whole stream's size; this cuts it down to what is left behind
      // `at`.
      const uint32_t size = std::min<uint32_t>(c.size, uint32_t(stream.size()) - at);
      const uint32_t got = Decode(st, c.wanted, input + at, size, consumed, s.channels, out, c.room);
      uint32_t want_result = 0, want_consumed = 0;
      results >> want_result >> want_consumed;
      ASSERT_EQ(got, want_result) << "seed " << seed;
      ASSERT_EQ(Word(consumed), want_consumed) << "seed " << seed;
      // The model's floats lie call by call and, within a call, channel by channel, so `next` runs
      // on across both calls.
      for (uint32_t ch = 0; ch < s.channels; ++ch)
        for (uint32_t i = 0; i < got; ++i, ++next)
          ASSERT_EQ(F(out.at[ch] + 4 * i), std::bit_cast<uint32_t>(want.at(next)))
              << "seed " << seed << " channel " << ch << " sample " << i;
      // Moves by the bytes consumed, not by the bytes offered: the 7 spare bytes are offered again
      // as the start of frame 5.
      at += Word(consumed);
    }
    EXPECT_EQ(next, want.size());
    std::istringstream words(files.ReadText("state.txt"));
    // Six vectors of four floats.
    for (uint32_t i = 0; i < 24; ++i) {
      uint32_t w = 0;
      words >> w;
      EXPECT_EQ(F(st + state::kVectors + 4 * i), w) << "seed " << seed << " vector word " << i;
    }
    for (uint32_t i = 0; i < 16; ++i) {
      uint32_t w = 0;
      words >> w;
      // The word is read even when it is not compared, to keep the file position right for the key
      // that follows.
      if (i < 2 * s.channels) { EXPECT_EQ(F(st + state::kHistory + 4 * i), w) << "seed " << seed << " history " << i; }
    }
    uint32_t key = 0;
    words >> key;
    // After an end word the key is not stored, so for seed 4 this is the key left by the first
    // call.
    EXPECT_EQ(rex::Load16(base(), st + state::kKey), key) << "seed " << seed;
  }
}

TEST_F(AdpcmDecoderTest, FramesRoomAndEndWords) {
  Constants k;
  k.coef_to_float = 0.0f;  // c1 = c2 = 0: each output is S times its code's value
  Lay(k);
  std::mt19937 rng(5);
  // The smallest of the three limits decides, in whole frames. 35 bytes hold one 18-byte block, so
  // 32 samples; four channels need 72 bytes, so 71 give none; 90 mono bytes give five frames, 160
  // samples, however many are wanted. With three channels, block 7 lies in frame 2, so two frames
  // count: 64 samples and 2 * 3 * 18 = 108 bytes.
  const struct {
    const char* name;
    uint32_t channels, wanted, size, room, end_at;  // end_at: block index given a 0x8001 word, or ~0
    uint32_t result, consumed;
  } cases[] = {
      {"35 bytes", 1, 64, 35, 64, ~0u, 32, 18},
      {"wanted 1", 2, 1, 360, 64, ~0u, 32, 36},
      {"room 31", 1, 64, 360, 31, ~0u, 0, 0},
      {"end word in frame 2", 3, 200, 540, 200, 2 * 3 + 1, 64, 108},
      {"end word first", 1, 64, 360, 64, 0, 0, 0},
      {"wanted near 2^32", 1, 0xFFFFFFF0u, 90, 1024, ~0u, 160, 90},
      {"size below a frame", 4, 64, 71, 64, ~0u, 0, 0},
  };
  for (const auto& c : cases) {
    Bytes stream = Frames(rng, 10, c.channels);
    // Ten mono frames are 180 bytes, so the 360-byte mono cases are filled up with zeros, which
    // read as ordinary blocks with a scale word of 0.
    stream.resize(std::max<size_t>(stream.size(), c.size));
    if (c.end_at != ~0u) stream[c.end_at * kBlockBytes] = 0x80, stream[c.end_at * kBlockBytes + 1] = 0x01;
    StreamSetup s;
    s.channels = c.channels;
    const uint32_t st = State(s);
    // From key 0 these give 1, 4, 13, 40, 121, so the stored key tells how many blocks were
    // decoded.
    rex::Store16(base(), st + state::kKeyMultiplier, 3);
    rex::Store16(base(), st + state::kKeyIncrement, 1);
    // Exactly the size offered, not the longer stream behind it.
    const uint32_t input = GuardedInput(std::span<const uint8_t>(stream.data(), c.size));
    const uint32_t consumed = Alloc(4);
    const Outputs out = Areas(c.channels, c.room);
    EXPECT_EQ(Decode(st, c.wanted, input, c.size, consumed, c.channels, out, c.room), c.result) << c.name;
    EXPECT_EQ(Word(consumed), c.consumed) << c.name;
    // Nothing past the room; the key is stored back only when no end word stopped the call.
    for (uint32_t ch = 0; ch < c.channels; ++ch) EXPECT_EQ(Word(out.at[ch] + 4 * c.room), 0xCCCCCCCCu) << c.name;
    const uint32_t blocks = c.consumed / kBlockBytes;
    uint32_t key = 0;
    // The key moves once per block, not once per frame: one frame of two channels leaves 4. The
    // loop repeats the decoder's own step from the state's initial 0.
    for (uint32_t i = 0; i < blocks; ++i) key = (1 + 3 * key) & 0x7FFFFFFF;
    EXPECT_EQ(rex::Load16(base(), st + state::kKey), c.end_at == ~0u ? (key & 0xFFFF) : 0u) << c.name;
    if (c.end_at != ~0u && c.result != 0) {  // the cut frame: its first channel was decoded all the same
      EXPECT_NE(Word(out.at[0] + 4 * c.result), 0xCCCCCCCCu) << c.name;
      EXPECT_EQ(Word(out.at[c.channels - 1] + 4 * c.result), 0xCCCCCCCCu) << c.name;
    }
  }
}

// With no prediction, no history and a unit scale factor, each output is simply the block's scale
// times the code's value, so the scale can be read off the first sample.
TEST_F(AdpcmDecoderTest, ScaleWordsCodesAndKey) {
  Constants k;
  k.coef_to_float = 0.0f;
  k.scale_to_float = 1.0f;
  Lay(k);
  // The scale is ((word ^ key) & 0x1FFF) + 1. So 0x7FFF loses its upper bits and gives 8192 like
  // 0x1FFF, 5 ^ 3 = 6 gives 7, and key 0xFFFF, loaded as -1, flips all 13 bits of word 0 and gives
  // 8192.
  const struct {
    uint16_t word;
    int16_t key;
    float scale;
  } cases[] = {{0x1FFF, 0, 8192}, {0x0000, 0, 1}, {0x7FFF, 0, 8192}, {0x0005, 0x0003, 7}, {0x0000, int16_t(0xFFFF), 8192}};
  for (const auto& c : cases) {
    StreamSetup s;
    const uint32_t st = State(s);
    rex::Store16(base(), st + state::kKey, uint16_t(c.key));
    Bytes block = {uint8_t(c.word >> 8), uint8_t(c.word), 0x1F};
    block.resize(kBlockBytes);
    const uint32_t consumed = Alloc(4);
    const Outputs out = Areas(1, 32);
    ASSERT_EQ(Decode(st, 32, GuardedInput(std::span<const uint8_t>(block)), kBlockBytes, consumed, 1, out, 32), 32u);
    // High nibble first: 0x1F gives the values of codes 1 and 15, then code 0 for the zero bytes.
    EXPECT_EQ(rex::LoadF32(base(), out.at[0]), c.scale * 1.0f) << c.word;
    EXPECT_EQ(rex::LoadF32(base(), out.at[0] + 4), c.scale * -1.0f) << c.word;
    EXPECT_EQ(rex::LoadF32(base(), out.at[0] + 8), 0.0f) << c.word;
  }
}

TEST_F(AdpcmDecoderTest, ChannelCountsTheStateCannotHold) {
  Lay(Constants{});
  // Four frames of nine channels, so that no refusal below can come from too little input.
  const Bytes stream(9 * kBlockBytes * 4, 0);
  const uint32_t input = GuardedInput(std::span<const uint8_t>(stream));
  const uint32_t consumed = Alloc(4);
  const Outputs out = Areas(kMaxChannels, 64);
  StreamSetup s;
  const uint32_t st = State(s);
  // The caller expecting two channels from a one-channel state: one report, the consumed word untouched.
  rex::Store32(base(), consumed, 0xDEAD);
  // A count that differs from the state's is reported and returns before the consumed word is
  // written; the refusals further down do write it, as 0.
  EXPECT_EQ(Decode(st, 64, input, uint32_t(stream.size()), consumed, 2, out, 64), 0u);
  EXPECT_EQ(Word(consumed), 0xDEADu);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], addr::text::kMsgAdpcmChannels);
  // Nine channels are refused when set: the state then has none and decodes nothing.
  Call(addr::kSndBAdpcmSetChannels, {st, 9});
  EXPECT_EQ(rex::Load8(base(), st + state::kChannels), 0u);
  // Passing 0 agrees with the stored count, so the call gets past the mismatch report to the range
  // check.
  EXPECT_EQ(Decode(st, 64, input, uint32_t(stream.size()), consumed, 0, out, 64), 0u);
  EXPECT_EQ(Word(consumed), 0u);
  // A state whose count byte says nine is refused by the decoder itself.
  rex::Store8(base(), st + state::kChannels, 9);
  rex::Store32(base(), consumed, 0xDEAD);
  // Nine on both sides passes the comparison too, leaving only the decoder's own limit to stop it.
  EXPECT_EQ(Decode(st, 64, input, uint32_t(stream.size()), consumed, 9, out, 64), 0u);
  EXPECT_EQ(Word(consumed), 0u);
  // History of a channel past eight goes nowhere: the fields after the history stay.
  Call(addr::kSndBAdpcmSetHistory, {st, 8, 0x1234, 0x1234});
  EXPECT_EQ(rex::Load8(base(), st + state::kChannels), 9u);
  EXPECT_EQ(rex::Load16(base(), st + state::kKey), 0u);
}

// The oracle encodes a generated tone, the guest decodes it, and the result is judged twice: by
// its error against the tone and by where its spectrum peaks.
TEST_F(AdpcmDecoderTest, SoxToneDecodesToOneKilohertz) {
  if (!rex::testing::HasNumpy() || !rex::testing::HasSox()) GTEST_SKIP() << "python3 with numpy or sox missing";
  constexpr uint32_t kRate = 16000, kSamples = 2048;
  rex::testing::OracleFiles files;
  ASSERT_TRUE(rex::testing::RunCommand("sox -R -r 16000 -n -t raw -e floating-point -b 32 -c 1 " + files.Path("tone.f32") +
                                       " synth " + std::to_string(kSamples) + "s sine 1000 gain -6"));
  const Constants k;
  StreamSetup s;
  s.rate = kRate;
  // No decode calls are listed, as the encoder needs only the constants and the set-up.
  WriteParams(files, k, s, {});
  ASSERT_TRUE(rex::testing::RunCommand(Oracle("encode", files)));
  std::ifstream in(files.Path("stream.bin"), std::ios::binary);
  const Bytes stream((std::istreambuf_iterator<char>(in)), {});
  // 64 blocks of 18 bytes and a 4-byte end marker: 1156.
  ASSERT_EQ(stream.size(), kSamples / 32 * kBlockBytes + 4);

  Lay(k);
  const uint32_t st = State(s);
  const uint32_t consumed = Alloc(4);
  // Room for 66 frames, two more than the stream has, so the room cannot be what ends the call.
  const Outputs out = Areas(1, kSamples + 64);
  const uint32_t input = GuardedInput(std::span<const uint8_t>(stream));
  // The whole stream in one call stops at the end marker.
  EXPECT_EQ(Decode(st, kSamples + 64, input, uint32_t(stream.size()), consumed, 1, out, kSamples + 64), kSamples);
  // 1152 bytes: the end marker is not counted as consumed and is left for the caller.
  EXPECT_EQ(Word(consumed), kSamples / 32 * kBlockBytes);
  std::vector<float> decoded(kSamples);
  for (uint32_t i = 0; i < kSamples; ++i) decoded[i] = rex::LoadF32(base(), out.at[0] + 4 * i);
  files.WriteFloats("decoded.f32", decoded);
  const std::vector<float> tone = files.ReadFloats("tone.f32");
  double error = 0, power = 0;
  for (uint32_t i = 0; i < kSamples; ++i) error += std::pow(decoded[i] - tone[i], 2), power += std::pow(tone[i], 2);
  // A factor of 100 in power is 20 dB.
  EXPECT_LT(error, power / 100) << "signal-to-noise below 20 dB";
  // The Hann window keeps the tone from leaking over the spectrum. Bins are 16000 / 2048 = 7.8125
  // Hz apart, so 1000 Hz is bin 128, and the check below allows one bin either way.
  const std::string script = "import numpy as np; x = np.fromfile('" + files.Path("decoded.f32") +
                             "', dtype=np.float32); m = np.abs(np.fft.rfft(x * np.hanning(len(x)))); "
                             "open('" + files.Path("peak.txt") + "', 'w').write(str(np.argmax(m) * " +
                             std::to_string(kRate) + " / len(x)))";
  ASSERT_TRUE(rex::testing::RunCommand("/usr/bin/python3 -c \"" + script + "\""));
  EXPECT_NEAR(std::stod(files.ReadText("peak.txt")), 1000.0, double(kRate) / kSamples);
}

// Two streams back to back (version 3 mono, version 4 with `channels`), each ending in an end marker.
Bytes TwoStreams(std::mt19937& rng, uint32_t channels) {
  Bytes b;
  for (uint32_t version : {3u, 4u}) {
    const uint32_t ch = version == 3 ? 1 : channels;
    // The offset leaves out the first 4 bytes: version 3 gets a 20-byte header, version 4 the
    // history slots and 24 more bytes, which stay zero. For mono that is 52, a header of 56 bytes.
    const uint32_t hdr = version == 3 ? 16 : 24 + 4 * std::max<uint32_t>(ch, 2) + 20;
    Bytes h(hdr + 4, 0);
    // Triples of offset, value and width in bytes, written high byte first. The sample count of
    // 160 matches the five frames of 32 appended below.
    const uint32_t fields[][3] = {{0, 0x8000, 2}, {2, hdr, 2}, {5, 18, 1}, {6, 4, 1}, {7, ch, 1},
                                  {8, 16000, 4},  {12, 160, 4}, {16, 500, 2}, {18, version, 1}};
    for (const auto& f : fields)
      for (uint32_t i = 0; i < f[2]; ++i) h[f[0] + i] = uint8_t(f[1] >> (8 * (f[2] - 1 - i)));
    b.insert(b.end(), h.begin(), h.end());
    const Bytes frames = Frames(rng, 5, ch);
    b.insert(b.end(), frames.begin(), frames.end());
    // A length field of 0 makes the marker just these 4 bytes, so the next header starts right
    // behind it.
    b.insert(b.end(), {0x80, 0x01, 0x00, 0x00});
  }
  return b;
}

// Damaged streams are run through the parsers and the decoder by the shared exercise, which
// reports each broken rule through the callback given to it.
TEST_F(AdpcmDecoderTest, FlippedAndCutStreams) {
  rex::Store32(base(), addr::kNotifyCallback, 0);
  Lay(Constants{});
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) { return uint64_t(CallR(address, args)); };
  // For parsers with more than eight arguments, whose last ones travel on the stack.
  auto stacked = [&](uint32_t address, std::initializer_list<uint64_t> args) {
    return rex::CallGuestWithStack(ctx, base(), address, args);
  };
  // Blocks of exactly the size needed, with no slack.
  const auto zeros = [&](uint32_t n) { return GuardedInput(Bytes(n, 0)); };
  std::mt19937 rng(88);
  uint64_t decoded = 0;
  for (int round = 0; round < 60; ++round) {
    Bytes bytes = TwoStreams(rng, 1 + rng() % kMaxChannels);
    // Up to five single-bit flips; two may hit the same bit and cancel out.
    for (int f = int(rng() % 6); f > 0; --f) bytes[rng() % bytes.size()] ^= uint8_t(1u << (rng() % 8));
    // About a third of the rounds are cut, at times down to an empty stream.
    if (rng() % 3 == 0) bytes.resize(rng() % bytes.size());
    // Up to 299 floats; below 32 no whole frame fits and nothing can be decoded.
    const uint32_t room = uint32_t(rng() % 300);
    audio_b_base::testing::AdpcmPlaces at{};
    at.bytes = GuardedInput(bytes);
    at.size = uint32_t(bytes.size());
    at.words = zeros(64);
    at.history = zeros(32);
    at.info = zeros(info::kSize);
    at.state = zeros(state::kSize);
    at.outputs = zeros(4 * kMaxChannels);
    // At least 4 bytes, so that a room of 0 still has an address to put in the table.
    for (uint32_t c = 0; c < kMaxChannels; ++c) rex::Store32(base(), at.outputs + 4 * c, zeros(std::max(4 * room, 4u)));
    decoded += audio_b_base::testing::ExerciseAdpcmStream(base(), at, uint32_t(rng() % 400), room, call, stacked,
        [&](bool ok, const char* what) { EXPECT_TRUE(ok) << what << ", round " << round; });
  }
  // Without this the test would also pass if damage stopped all the rounds at the header.
  EXPECT_GT(decoded, 0u) << "no round got as far as decoding";
}

}  // namespace
}  // namespace game::audio_b_base
