// The block ADPCM decoders against an independent python3/numpy encoder and decoder of the format:
// encoded tones and random blocks, one channel, two kept apart and two mixed, random scramble words,
// bit for bit; and the format's own worked vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "game/support/testing/oracle.h"
#include "readers_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {
namespace {

class BlockDecodeTest : public ReadersTest {
 protected:
  struct Job {
    std::string mode = "mono";
    int32_t c1 = 0, c2 = 0;
    int16_t state = 0, mul = 0, inc = 0;
    int16_t hist[4] = {};  // left newest, left older, right newest, right older
    int32_t blocks = 0;
    std::vector<uint8_t> input;
  };
  struct Outcome {
    int32_t result = 0;
    int16_t state = 0;
    int16_t hist[4] = {};
    std::vector<uint8_t> left, right;
  };

  // Runs the decoder the job's mode names, through the guest entries.
  Outcome Decode(const Job& j, uint32_t decoder = 0) {
    const uint32_t in = Bytes(j.input);
    const uint32_t outs = Alloc(uint32_t(2 * 64 * std::max(j.blocks, 1) + 64));
    const uint32_t words = Alloc(32);
    for (int i = 0; i < 4; ++i) rex::Store16(base(), words + 2 * uint32_t(i), uint16_t(j.hist[i]));
    rex::Store16(base(), words + 8, uint16_t(j.state));
    const uint32_t half = uint32_t(64 * std::max(j.blocks, 1));
    Outcome o;
    if (j.mode == "mono") {
      o.result = RunStack(decoder != 0 ? decoder : addr::kSndABlockDecodeMono,
                          {in, uint32_t(j.blocks), outs, words, uint32_t(j.c1), uint32_t(j.c2), words + 8,
                           uint32_t(j.mul), uint32_t(j.inc)});
    } else {
      const uint32_t d = decoder != 0 ? decoder : j.mode == "stereo" ? addr::kSndABlockDecodeStereo : addr::kSndABlockDecodeMixed;
      o.result = RunStack(d, {in, uint32_t(j.blocks), outs, words, outs + half, words + 4, uint32_t(j.c1),
                              uint32_t(j.c2), words + 8, uint32_t(j.mul), uint32_t(j.inc)});
    }
    o.state = SH(words + 8);
    for (int i = 0; i < 4; ++i) o.hist[i] = SH(words + 2 * uint32_t(i));
    const size_t written = 64 * size_t(std::max(o.result, 0)) / (j.mode == "mono" ? 1 : 2);
    o.left = Read(outs, written);
    if (j.mode != "mono") o.right = Read(outs + half, written);
    return o;
  }
};

TEST_F(BlockDecodeTest, MatchesTheReferenceDecoderBitForBit) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  std::mt19937 rng(83);
  std::uniform_int_distribution<int> word(-32768, 32767);
  struct Coefficients {
    int32_t c1, c2;
  };
  // The defaults (cutoff 500 at 44100 Hz), a gentle and a sharp filter, and the extremes, whose
  // prediction sum wraps in 32 bits.
  int16_t dc1 = 0, dc2 = 0;
  {
    const uint32_t out = Alloc(4);
    Call(addr::kSndAPredictorCoefficients, {500, 44100, out, out + 2});
    dc1 = SH(out), dc2 = SH(out + 2);
  }
  const Coefficients coefficients[] = {{dc1, dc2}, {4096, 0}, {7600, -3600}, {-32768, -32768}, {32767, 32767}};
  std::ostringstream requests;
  std::vector<Job> jobs;
  int seed = 0;
  for (const char* mode : {"mono", "stereo", "mixed"}) {
    for (const char* source : {"tone", "random", "end"}) {
      for (const Coefficients& c : coefficients) {
        for (int32_t blocks : {0, 1, 2, 7, 24}) {
          Job j;
          j.mode = mode;
          j.c1 = c.c1, j.c2 = c.c2;
          j.state = int16_t(word(rng) & 0x7FFF), j.mul = int16_t(word(rng)), j.inc = int16_t(word(rng));
          const bool random_history = std::string(source) != "tone";
          for (int16_t& h : j.hist) h = random_history ? int16_t(word(rng)) : 0;
          j.blocks = blocks;
          requests << mode << ' ' << ++seed << ' ' << j.c1 << ' ' << j.c2 << ' ' << j.state << ' ' << j.mul << ' '
                   << j.inc << ' ' << j.hist[0] << ' ' << j.hist[1] << ' ' << j.hist[2] << ' ' << j.hist[3] << ' '
                   << blocks << ' ' << source << '\n';
          jobs.push_back(j);
        }
      }
    }
  }
  const auto r = support::testing::RunTool(
      rex::testing::OracleCommand("block_adpcm.py"), requests.str());
  ASSERT_TRUE(r.ok);
  std::istringstream lines(r.out);
  for (Job& j : jobs) {
    SCOPED_TRACE(j.mode + " blocks " + std::to_string(j.blocks) + " c1 " + std::to_string(j.c1));
    Outcome want;
    std::string input, left, right;
    ASSERT_TRUE(bool(lines >> want.result >> want.state >> want.hist[0] >> want.hist[1] >> want.hist[2] >>
                     want.hist[3] >> input >> left >> right));
    j.input = FromHex(input);
    const Outcome got = Decode(j);
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.state, want.state);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.hist[i], want.hist[i]) << "history word " << i;
    EXPECT_EQ(got.left, FromHex(left));
    if (j.mode != "mono") {
      EXPECT_EQ(got.right, FromHex(right));
    }
  }
}

// One block of header h then 16 code bytes.
std::vector<uint8_t> Block(uint16_t header, std::initializer_list<uint8_t> codes = {}) {
  std::vector<uint8_t> b(18, 0);
  b[0] = uint8_t(header >> 8);
  b[1] = uint8_t(header);
  std::copy_n(codes.begin(), std::min<size_t>(codes.size(), 16), b.begin() + 2);
  return b;
}

TEST_F(BlockDecodeTest, WorkedVectors) {
  // Code 0x70 at scale 8192 (low 13 bits the complement of the state's): 57344 clamps to 32767, the
  // low nibble 0 gives 0.
  Job j;
  j.state = 0x1234;
  j.blocks = 1;
  j.input = Block(uint16_t(~0x1234 & 0x1FFF), {0x70});
  Outcome o = Decode(j);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(int16_t(o.left[0] << 8 | o.left[1]), 32767);
  EXPECT_EQ(int16_t(o.left[2] << 8 | o.left[3]), 0);
  // Bits 13 and 14 of the header do not change the scale: equal low bits give scale 1, and with
  // c1 = 4096 a zero code carries the history on.
  j.c1 = 4096;
  j.hist[0] = 100;
  j.input = Block(uint16_t(0x6000 | 0x1234), {0x00});
  o = Decode(j);
  EXPECT_EQ(int16_t(o.left[0] << 8 | o.left[1]), 100);
  EXPECT_EQ(int16_t(o.left[2] << 8 | o.left[3]), 100);
  // The state keeps 15 bits and is never negative.
  j.mul = -1, j.inc = -1;
  j.state = 5;
  o = Decode(j);
  EXPECT_EQ(o.state, int16_t((5 * -1 - 1) & 0x7FFF));
}

TEST_F(BlockDecodeTest, EndMarkers) {
  // A first header with the top bit: nothing decoded, the history not rewritten.
  Job j;
  j.blocks = 3;
  j.hist[0] = 11, j.hist[1] = 22;
  j.input = Block(0x8000);
  j.input.resize(54, 0);
  const uint32_t in = Bytes(j.input), out = Alloc(256), words = Alloc(16);
  rex::FillGuest(base(), out, 0xAB, 256);
  rex::Store16(base(), words, 0xBEEF);
  EXPECT_EQ(RunStack(addr::kSndABlockDecodeMono, {in, 3, out, words, 4096, 0, words + 8, 3, 1}), 0);
  EXPECT_EQ(H(words), 0xBEEFu);
  EXPECT_EQ(W(out), 0xABABABABu);
  // Two channels whose third pair has an end-marked right block: 4 decoded, the state stepped five
  // times.
  Job p;
  p.mode = "stereo";
  p.blocks = 8;
  p.state = 1, p.mul = 3, p.inc = 1;
  for (int k = 0; k < 8; ++k) {
    const auto b = Block(k == 5 ? 0x8000 : 0);
    p.input.insert(p.input.end(), b.begin(), b.end());
  }
  const Outcome o = Decode(p);
  EXPECT_EQ(o.result, 4);
  int16_t state = 1;
  for (int i = 0; i < 5; ++i) state = int16_t((state * 3 + 1) & 0x7FFF);
  EXPECT_EQ(o.state, state);
}

// An unpaired last block is not decoded, so it is not counted: three blocks decode one pair.
TEST_F(BlockDecodeTest, AnUnpairedBlockIsNotCounted) {
  for (const char* mode : {"stereo", "mixed"}) {
    Job j;
    j.mode = mode;
    j.blocks = 3;
    j.input.resize(54, 0);
    EXPECT_EQ(Decode(j).result, 2) << mode;
  }
}

TEST_F(BlockDecodeTest, MixingRoundsTowardZeroAndClamps) {
  struct Case {
    int16_t left, right, mixed;
  };
  // With c1 = 4096 and zero codes each channel repeats its history.
  for (const Case& c : {Case{32767, 32767, 32767}, Case{5, 0, 3}, Case{-5, 0, -3}, Case{-32768, -32768, -32768}}) {
    Job j;
    j.mode = "mixed";
    j.c1 = 4096;
    j.blocks = 2;
    j.hist[0] = c.left, j.hist[2] = c.right;
    j.input.resize(36, 0);
    const Outcome o = Decode(j);
    ASSERT_EQ(o.result, 2);
    EXPECT_EQ(int16_t(o.left[0] << 8 | o.left[1]), c.mixed);
    EXPECT_EQ(o.left, o.right);
  }
}

TEST_F(BlockDecodeTest, PairsFollowTheStereoSwitch) {
  Job j;
  j.mode = "stereo";
  j.c1 = 4096;
  j.blocks = 2;
  j.hist[0] = 1000, j.hist[2] = 0;
  j.input.resize(36, 0);
  EXPECT_EQ(Decode(j, addr::kSndABlockDecodePairs).right[1], 0);  // kept apart by default
  rex::Store32(base(), addr::kSndABlockStereoOutput, 0);
  EXPECT_EQ(Decode(j, addr::kSndABlockDecodePairs).right[1], uint8_t(700 & 0xFF));
}

// Blocks that do not lie in memory are refused, not read.
TEST_F(BlockDecodeTest, ReadsNoMoreThanItsBlocks) {
  const std::vector<uint8_t> two_blocks(36, 0);
  const uint32_t in = GuardedInput(two_blocks), out = Alloc(512), words = Alloc(16);
  EXPECT_EQ(RunStack(addr::kSndABlockDecodeMono, {in, 2, out, words, 0, 0, words + 8, 0, 0}), 2);
  EXPECT_EQ(RunStack(addr::kSndABlockDecodeMono, {in, 3, out, words, 0, 0, words + 8, 0, 0}), 0);
  EXPECT_EQ(RunStack(addr::kSndABlockDecodeStereo, {in, 2, out, words, out + 256, words + 4, 0, 0, words + 8, 0, 0}), 2);
  EXPECT_EQ(RunStack(addr::kSndABlockDecodeStereo, {in, 4, out, words, out + 256, words + 4, 0, 0, words + 8, 0, 0}), 0);
}

}  // namespace
}  // namespace game::audio_a_platform::testing
