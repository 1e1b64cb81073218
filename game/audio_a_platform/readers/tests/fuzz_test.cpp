// Seeded mutations of the fixture files and of hand-made headers through both entries, the format
// recognition with its open steps and the decode step with its converters, and of random blocks
// through the block decoders; every input ends where a committed page meets one that is not, so a
// read past what was handed over faults.
#include <gtest/gtest.h>

#include <random>

#include "readers_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {
namespace {

// Feeds damaged input to the readers and decoders and relies on a page fault to expose a read past
// the end. OpenAndConvert follows the platform layer's order: set the output fields, recognise,
// attach the query and notify callbacks, set the input, mark it ready, run the decode step. The
// fake callbacks grant a fixed room and collect what is reported into notified_, which is cleared
// before each decode. The block decoders are called directly, without a description.
class ReadersFuzzTest : public ReadersTest {
 protected:
  void SetUp() override {
    ReadersTest::SetUp();
    // Two planes of kRoom samples at two bytes each take 2048 bytes, with 64 to spare.
    out_ = Alloc(2 * 2 * kRoom + 64);
    // The answer is the same for each query: 0, 512 and 0, stored through the pointers in r4, r5
    // and r6.
    FakeAt(kQuery).Does([](PPCContext& x, uint8_t* b) {
      rex::Store32(b, uint32_t(x.r4), 0);
      rex::Store32(b, uint32_t(x.r5), kRoom);
      rex::Store32(b, uint32_t(x.r6), 0);
    });
    FakeAt(kNotify).Does([this](PPCContext& x, uint8_t*) { notified_.emplace_back(int32_t(x.r4), int32_t(x.r5)); });
  }
  // Recognises and, when it opens, converts the bytes as the platform layer would.
  void OpenAndConvert(const std::vector<uint8_t>& bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0x80 && bytes[1] == 0x00) return;  // the block format's own reader
    const uint32_t data = GuardedInput(bytes);
    const uint32_t info = Info();
    rex::Store32(base(), info + audio_a_core::sound_info::kOutputBase, out_);
    rex::Store32(base(), info + audio_a_core::sound_info::kRingSamples, kRoom);
    rex::Store32(base(), info + audio_a_core::sound_info::kRingSpanSamples, kRoom);
    const int32_t offset = RunS(addr::kSndAInfoRecognise, {info, data, bytes.size()});
    // Zero means a refused header and -1 an unknown one. An offset can also lie beyond the input:
    // a 44-byte paged header with three pages opens at 48, and 44 - 48 would wrap to a huge length
    // in the call that sets the input.
    if (offset <= 0 || size_t(offset) > bytes.size()) return;
    rex::Store32(base(), info + audio_a_core::sound_info::kProvider, kQuery);
    rex::Store32(base(), info + audio_a_core::sound_info::kConsumer, kNotify);
    Run(addr::kSndAInfoSetInput, {info, data + uint32_t(offset), bytes.size() - size_t(offset)});
    Run(addr::kSndAInfoMarkInputReady, {info});
    notified_.clear();
    Run(addr::kSndAInfoDecodeStep, {info});
    // A failed ASSERT leaves just this helper, so a caller that wants to stop has to ask
    // HasFatalFailure.
    ASSERT_LE(notified_.size(), 1u);
    if (!notified_.empty()) {
      // The converter may not report more input than the bytes that follow the header.
      EXPECT_LE(notified_[0].first, int32_t(bytes.size()) - offset);
      EXPECT_GE(notified_[0].second, 0);
      converted_ += notified_[0].second > 0;
    }
  }

  static constexpr int32_t kRoom = 512;
  uint32_t out_ = 0;
  int converted_ = 0;  // inputs that opened and gave samples
  std::vector<std::pair<int32_t, int32_t>> notified_;
};

std::vector<uint8_t> Mutate(std::vector<uint8_t> v, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  const int edits = std::uniform_int_distribution<int>(1, 6)(rng);
  // The emptiness check matters after a cut to length zero, since v.size() - 1 would otherwise
  // wrap.
  for (int e = 0; e < edits && !v.empty(); ++e) {
    // Edits fall within the first 81 bytes, or within the whole input if that is shorter, so they
    // mostly hit header fields.
    const size_t at = std::uniform_int_distribution<size_t>(0, std::min<size_t>(v.size() - 1, 80))(rng);
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
      case 0: v[at] = uint8_t(byte(rng)); break;
      case 1: v[at] = 0xFF; break;
      case 2: v[at] ^= uint8_t(1u << std::uniform_int_distribution<int>(0, 7)(rng)); break;
      // The new length runs from 0 to the present one, so this edit can cut inside any field or
      // change nothing.
      default: v.resize(std::uniform_int_distribution<size_t>(0, v.size())(rng)); break;
    }
  }
  return v;
}

TEST_F(ReadersFuzzTest, MutatedHeadersOpenAndConvertWithinTheirBytes) {
  // Seeds: short files of every format the recognition hands to these readers.
  const std::vector<std::vector<uint8_t>> seeds = {
      {'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0, 0, 64, 0, 0, 0, 3, 0, 0, 0x56, 0x22, 0, 0, 0, 2},
      {'F', 'O', 'R', 'M', 0, 0, 0, 62, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 2, 0, 0, 0, 8, 0, 16,
       0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0, 'S', 'S', 'N', 'D', 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0},
      {'P', 'A', 'G', 'E', 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x56, 0x22, 0, 0, 0, 0},
      {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x22, 0x56,
       0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 64, 0, 0, 0},
  };
  // The fixed seed repeats the same inputs on each run with the same standard library, so a
  // reported round can be reproduced.
  std::mt19937 rng(8383);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const auto& seed : seeds) {
    for (int round = 0; round < 400; ++round) {
      auto v = Mutate(seed, rng);
      // Some sample bytes after the header.
      for (int i = std::uniform_int_distribution<int>(0, 200)(rng); i > 0; --i) v.push_back(uint8_t(byte(rng)));
      SCOPED_TRACE(round);
      OpenAndConvert(v);
      if (HasFatalFailure()) return;
    }
  }
  // The mutations keep enough headers intact for the converters to run.
  EXPECT_GT(converted_, 200);
}

TEST_F(ReadersFuzzTest, EveryPrefixOfEveryHeaderIsSafe) {
  const std::vector<std::vector<uint8_t>> seeds = {
      {'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0, 0, 64, 0, 0, 0, 1, 0, 0, 0x56, 0x22, 0, 0, 0, 1, 1, 2, 3, 4},
      {'F', 'O', 'R', 'M', 0, 0, 0, 62, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 1, 0, 0, 0, 8, 0, 8,
       0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0, 'S', 'S', 'N', 'D', 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2},
  };
  for (const auto& seed : seeds) {
    // Both ends are included. The 28-byte Sun seed gives 29 inputs; the one of 24 bytes opens with
    // no sample bytes left, which is still a valid call.
    for (size_t n = 0; n <= seed.size(); ++n) {
      SCOPED_TRACE(n);
      OpenAndConvert(std::vector<uint8_t>(seed.begin(), seed.begin() + long(n)));
    }
  }
}

TEST_F(ReadersFuzzTest, RandomBlocksDecodeWithinTheirBytes) {
  std::mt19937 rng(1883);
  std::uniform_int_distribution<int> byte(0, 255), word(-32768, 32767);
  // The pair decoder's second output starts at byte 4096, halfway through this buffer.
  const uint32_t out = Alloc(64 * 64 * 2), words = Alloc(32);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> v(size_t(std::uniform_int_distribution<int>(0, 40 * 18)(rng)));
    for (uint8_t& b : v) b = uint8_t(byte(rng));
    const uint32_t in = GuardedInput(v);
    // A block is 18 bytes and a remainder is not counted: 25 bytes are one block.
    const uint32_t blocks = uint32_t(v.size() / 18);
    for (int i = 0; i < 6; ++i) rex::Store16(base(), words + 2 * uint32_t(i), uint16_t(word(rng)));
    const uint32_t c1 = uint32_t(word(rng)), c2 = uint32_t(word(rng)), mul = uint32_t(word(rng));
    const int32_t mono = RunStack(addr::kSndABlockDecodeMono, {in, blocks, out, words, c1, c2, words + 8, mul, 1});
    EXPECT_GE(mono, 0);
    EXPECT_LE(mono, int32_t(blocks));
    const int32_t pairs = RunStack(addr::kSndABlockDecodePairs,
                                   {in, blocks, out, words, out + 64 * 64, words + 4, c1, c2, words + 8, mul, 1});
    EXPECT_GE(pairs, 0);
    // Pairs are decoded whole, so an odd block count is rounded down, for example from 7 to 6.
    EXPECT_LE(pairs, int32_t(blocks & ~1u));
    EXPECT_EQ(pairs % 2, 0);
  }
}

}  // namespace
}  // namespace game::audio_a_platform::testing
