// The block-audio frame kernels against a float32 numpy model (random tables and spectra, including
// subnormal inputs and products), plus the clears, the use counts and dequantisation's group bounds.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/audio_b_base/block_layouts.h"
#include "game/audio_b_base/testing/audio_b_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_base {
namespace {

using namespace block;

// Moves float arrays in and out of guest memory and fills the kernels' tables with random values.
// The tables sit at fixed addresses, so a test has to lay what it needs before it calls a kernel.
class BlockKernelsTest : public AudioBTest {
 protected:
  void LayFloats(uint32_t at, const std::vector<float>& v) {
    for (size_t i = 0; i < v.size(); ++i) rex::StoreF32(base(), at + uint32_t(4 * i), v[i]);
  }
  std::vector<float> Floats(uint32_t at, uint32_t n) const {
    std::vector<float> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = rex::LoadF32(base(), at + 4 * i);
    return v;
  }
  // Random tables laid at their places; answers them in the oracle's order T U W S C.
  std::vector<float> LayTables(std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-1.5f, 1.5f);
    const auto draw = [&](size_t n) {
      std::vector<float> v(n);
      for (float& x : v) x = d(rng);
      return v;
    };
    // Declarators are evaluated left to right, so a seed always gives the same tables. The sizes
    // add up to 1104 floats, and the file handed to the oracle depends on this order.
    const auto t = draw(64), u = draw(16), w = draw(128), s = draw(448), c = draw(448);
    LayFloats(addr::kBlockScaleGains, t);
    LayFloats(addr::kBlockResolutionGains, u);
    LayFloats(addr::kBlockWindow, w);
    LayFloats(addr::kBlockRotationSin, s);
    LayFloats(addr::kBlockRotationCos, c);
    std::vector<float> all;
    for (const auto* part : {&t, &u, &w, &s, &c}) all.insert(all.end(), part->begin(), part->end());
    return all;
  }
};

// Spectra with ordinary values, exact zeros, subnormals and values whose products fall subnormal.
std::vector<float> Spectrum(std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-4.0f, 4.0f);
  std::uniform_int_distribution<int> kind(0, 9);
  std::vector<float> v(kCoefficients);
  for (float& x : v) {
    switch (kind(rng)) {
      case 0: x = 0.0f; break;
      // The bit pattern lies below 0x00800000, the smallest normal float, so this is a subnormal
      // with a random sign.
      case 1: x = std::bit_cast<float>(0x00012345u) * (d(rng) < 0 ? -1.0f : 1.0f); break;
      // Magnitudes reach 8e-38, on both sides of the smallest normal float (about 1.18e-38): a
      // draw below roughly 0.59 in size gives a subnormal.
      case 2: x = 2.0e-38f * d(rng); break;
      default: x = d(rng);
    }
  }
  return v;
}

// Each seed writes one set of inputs for the Python model, runs it, and then feeds the same
// numbers to the guest kernels. The comparisons are bit for bit, so rounding and the treatment of
// subnormals have to agree too.
TEST_F(BlockKernelsTest, SynthesisAndDequantizeMatchTheFloat32Model) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    rex::testing::OracleFiles files;
    files.WriteFloats("tables.f32", LayTables(rng));
    std::vector<float> spectra;
    constexpr uint32_t kFrames = 4;
    for (uint32_t f = 0; f < kFrames; ++f) {
      const auto s = Spectrum(rng);
      spectra.insert(spectra.end(), s.begin(), s.end());
    }
    if (seed == 2) {  // a last subblock of a few near-subnormal values: products fall subnormal throughout
      std::fill(spectra.begin() + 3 * kCoefficients, spectra.end(), 0.0f);
      // The three inputs are 1.3e-38, 2.6e-38 and 2.6e-38, all still normal, but multiplying them
      // by a small enough table entry takes the product below the normal range.
      for (uint32_t i : {3u, 40u, 97u}) spectra[3 * kCoefficients + i] = 1.3e-38f * float(i % 3 + 1);
    }
    if (seed == 3)  // an all-zero subblock gives the previous overlap back
      std::fill(spectra.begin() + 2 * kCoefficients, spectra.begin() + 3 * kCoefficients, 0.0f);
    files.WriteFloats("spectra.f32", spectra);
    std::vector<uint8_t> sf(128), res(128);
    // Scale factors stay within the 64 scale gains and resolutions within the 16 resolution gains.
    // Larger scale factors have their own test below.
    for (auto& b : sf) b = uint8_t(rng() % 64);
    for (auto& b : res) b = uint8_t(rng() % 16);
    const int32_t last = int32_t(rng() % 128);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the oracle opens it.
    std::ofstream(files.Path("sf.u8"), std::ios::binary).write(reinterpret_cast<char*>(sf.data()), 128);
    std::ofstream(files.Path("res.u8"), std::ios::binary).write(reinterpret_cast<char*>(res.data()), 128);
    std::ofstream(files.Path("last.txt")) << last;
    ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + BLOCK_KERNELS_ORACLE + " " +
                                         files.folder().string()));
    const std::vector<float> want = files.ReadFloats("out.f32");
    // The model writes the four output frames followed by three more arrays: the final overlap,
    // the last output Y and the transformed spectrum.
    ASSERT_EQ(want.size(), (kFrames + 3) * kCoefficients);

    const uint32_t channel = Alloc(kCoefficients * 4, 16);
    const uint32_t area = Alloc(synthesis::kSize, 16);
    const uint32_t out = Alloc(kCoefficients * 4 + 4) + 4;  // any alignment
    // The history is cleared once per seed and not per frame, because each frame needs the overlap
    // left by the one before. Frames must therefore run in order.
    Call(addr::kSndBBlockClearHistory, {area});
    for (uint32_t f = 0; f < kFrames; ++f) {
      // The transform works in the channel buffer itself, so the spectrum is laid anew for every
      // frame. What is left there after the last frame is compared below.
      LayFloats(channel, std::vector<float>(spectra.begin() + f * kCoefficients, spectra.begin() + (f + 1) * kCoefficients));
      Call(addr::kSndBBlockSynthesize, {area, channel, out});
      const auto got = Floats(out, kCoefficients);
      for (uint32_t i = 0; i < kCoefficients; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[f * kCoefficients + i]))
            << "seed " << seed << " frame " << f << " sample " << i;
    }
    const auto tail = [&](uint32_t n) {
      return std::vector<float>(want.begin() + (kFrames + n) * kCoefficients, want.begin() + (kFrames + n + 1) * kCoefficients);
    };
    // Comparing bits tells -0 from +0 and lets equal NaNs match, which float equality would not.
    // The gains need this, since the entries past the last group keep the NaN laid in advance.
    const auto bits = [](const std::vector<float>& v) {
      std::vector<uint32_t> b;
      for (float x : v) b.push_back(std::bit_cast<uint32_t>(x));
      return b;
    };
    EXPECT_EQ(bits(Floats(area + synthesis::kOverlap, kCoefficients)), bits(tail(0))) << "overlap";
    EXPECT_EQ(bits(Floats(area + synthesis::kOutput, kCoefficients)), bits(tail(1))) << "output Y";
    EXPECT_EQ(bits(Floats(channel, kCoefficients)), bits(tail(2))) << "spectrum after the transform";

    const uint32_t sfa = Alloc(128), resa = Alloc(128), gains = Alloc(kCoefficients * 4);
    rex::CopyToGuest(base(), sfa, sf.data(), 128);
    rex::CopyToGuest(base(), resa, res.data(), 128);
    LayFloats(gains, std::vector<float>(kCoefficients, std::nanf("")));
    Call(addr::kSndBBlockDequantize, {sfa, resa, uint32_t(last), gains});
    EXPECT_EQ(bits(Floats(gains, kCoefficients)), bits(files.ReadFloats("gains.f32"))) << "gains, last " << last;
  }
}

TEST_F(BlockKernelsTest, DequantizeWritesWholeGroupsOfEightUpToLast) {
  std::mt19937 rng(7);
  LayTables(rng);
  // Room for 136 gains is one group more than the 128 that may be written, so a group too many is
  // counted instead of landing in other memory.
  const uint32_t sf = Alloc(256), res = Alloc(256), gains = Alloc(4 * 136);
  const struct {
    int32_t last;
    uint32_t written;
  } cases[] = {{-1, 0}, {0, 8}, {7, 8}, {8, 16}, {126, 128}, {127, 128}, {1000, 128}};
  // The number written is last / 8 + 1 groups, held to 16: last 8 reaches into the second group
  // and gives 16 entries, 1000 still gives 128, and -1 gives none.
  for (const auto& c : cases) {
    // The marker is a NaN with an unusual payload, which products of the finite table values do
    // not give. The count below stops at the first entry that still holds it.
    for (uint32_t i = 0; i < 136; ++i) rex::Store32(base(), gains + 4 * i, 0x7FC00001);
    Call(addr::kSndBBlockDequantize, {sf, res, uint32_t(c.last), gains});
    uint32_t written = 0;
    while (written < 136 && rex::Load32(base(), gains + 4 * written) != 0x7FC00001) ++written;
    EXPECT_EQ(written, c.written) << "last " << c.last;
  }
}

TEST_F(BlockKernelsTest, ScaleFactorsAboveTheGainTableTakeItsLastEntry) {
  // Entry 63 is the last of the table and 1000 lies just behind it. A scale factor used without
  // the limit would pick up that value or something further on, while the limited one gives 0.5 *
  // 3 = 1.5.
  LayFloats(addr::kBlockScaleGains + 4 * 63, {0.5f, 1000.0f});
  LayFloats(addr::kBlockResolutionGains, {3.0f});
  const uint32_t sf = Alloc(8), res = Alloc(8), gains = Alloc(32);
  // The scale factors run from 63 up to 252, so the first is the last valid index and the other
  // seven are past the table.
  for (uint32_t i = 0; i < 8; ++i) rex::Store8(base(), sf + i, uint8_t(63 + 27 * i));
  // Last 0 is enough to fill all eight gains, because whole groups are written.
  Call(addr::kSndBBlockDequantize, {sf, res, 0, gains});
  EXPECT_EQ(Floats(gains, 8), std::vector<float>(8, 1.5f));
}

TEST_F(BlockKernelsTest, ClearsAndUseCounts) {
  const uint32_t block = Alloc(2048, 16);
  rex::FillGuest(base(), block, 0xAB, 2048);
  // The start is deliberately off a 16-byte boundary. The clear begins exactly at block + 4, but
  // the answer is that address rounded up to 16. The bytes on either side must keep 0xAB.
  Call(addr::kSndBBlockClearAligned, {block + 4, synthesis::kReserved});
  EXPECT_EQ(uint32_t(Result()), block + 16);
  EXPECT_EQ(rex::Load8(base(), block + 3), 0xAB);
  EXPECT_EQ(rex::Load8(base(), block + 4), 0);
  EXPECT_EQ(rex::Load8(base(), block + 4 + synthesis::kReserved - 1), 0);
  EXPECT_EQ(rex::Load8(base(), block + 4 + synthesis::kReserved), 0xAB);
  // An address already on the boundary comes back unchanged, not moved on by 16.
  Call(addr::kSndBBlockClearAligned, {block, 16});
  EXPECT_EQ(uint32_t(Result()), block);

  // The pattern count belongs to the kernel as a whole: it goes up with the first start and down
  // with the last stop, so nested users share a single use.
  Call(addr::kSndBBlockKernelStart);
  Call(addr::kSndBBlockKernelStart);
  EXPECT_EQ(Word(addr::kBlockKernelUseCount), 2u);
  EXPECT_EQ(Word(addr::kBlockPatternUseCount), 1u);
  Call(addr::kSndBBlockKernelStop);
  EXPECT_EQ(Word(addr::kBlockPatternUseCount), 1u);
  Call(addr::kSndBBlockKernelStop);
  EXPECT_EQ(Word(addr::kBlockKernelUseCount), 0u);
  EXPECT_EQ(Word(addr::kBlockPatternUseCount), 0u);
}

}  // namespace
}  // namespace game::audio_b_base
