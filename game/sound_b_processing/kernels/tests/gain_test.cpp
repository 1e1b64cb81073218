/*
 * Checks the scaled add, the scaled copy and the filter coefficient copy, mostly bit for bit.
 * MixAdd and Copy put the gain in f1 and the addresses and count in the integer arguments, and the
 * tests read the destination back with Floats. One test takes its wanted values from a numpy
 * script, the others carry them in tables. The two gain kernels differ in block size, 32 floats
 * against 8, and in how they treat subnormals, so buffers are sized for the larger block.
 */
#include <limits>
#include <random>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "kernels_test.h"

namespace game::sound_b_processing {
namespace {

// Below the smallest normal float, about 1.18e-38, but not zero.
constexpr float kDenormal = 1e-40f;

class GainTest : public KernelTest {
 protected:
  void MixAdd(uint32_t dst, uint32_t src, uint32_t count, double gain) {
    ctx.f1 = gain;
    Call(addr::kSndBMixScaledAdd, {dst, src, count});
  }
  void Copy(uint32_t dst, uint32_t src, uint32_t count, double gain) {
    ctx.f1 = gain;
    Call(addr::kSndBScaledCopy, {dst, src, count});
  }
};

TEST_F(GainTest, BothKernelsMatchNumpyFloat32BitForBit) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  // The fixed seed repeats the same samples on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> sample(-2.0f, 2.0f);
  std::vector<float> src(256), dst(256);
  for (auto& v : src) v = sample(rng);
  for (auto& v : dst) v = sample(rng);
  // Subnormal inputs and products that underflow, which the add kernel flushes.
  src[3] = kDenormal;
  dst[4] = -kDenormal;
  src[5] = 1e-38f;
  // Infinity times the gain stays infinite, and so does the sum, which checks that the special
  // value passes through both kernels.
  src[6] = std::numeric_limits<float>::infinity();
  const float gain = 0.0173f;
  rex::testing::OracleFiles files;
  files.WriteFloats("src.f32", src);
  files.WriteFloats("dst.f32", dst);
  // The script receives the gain as text, so this string and the constant above must name the same
  // number.
  ASSERT_TRUE(Oracle(files, "gain", "0.0173"));
  const auto want_add = files.ReadFloats("add.f32");
  const auto want_copy = files.ReadFloats("copy.f32");
  const uint32_t s = Alloc(1024), d = Alloc(1024), c = Alloc(1024);
  LayFloats(s, src);
  LayFloats(d, dst);
  MixAdd(d, s, 256, gain);
  Copy(c, s, 256, gain);
  const auto got_add = Floats(d, 256), got_copy = Floats(c, 256);
  for (size_t i = 0; i < 256; ++i) {
    // Bits are compared because float equality takes 0 and -0 as the same and fails for a NaN even
    // when the bits agree.
    EXPECT_EQ(Bits(got_add[i]), Bits(want_add[i])) << "add " << i;
    EXPECT_EQ(Bits(got_copy[i]), Bits(want_copy[i])) << "copy " << i;
  }
}

TEST_F(GainTest, SubnormalsAreFlushedByTheAddAndKeptByTheCopy) {
  struct Case {
    // Inputs, then the wanted result of each kernel. In the last row 1.5e-38 - 1.2e-38 = 3e-39:
    // both terms are normal, yet the sum is not, so the add gives 0.
    float src, dst, gain, add, copy;
  };
  const Case cases[] = {
      {kDenormal, 1.0f, 1.0f, 1.0f, kDenormal},           // a subnormal input counts as zero
      {1.0f, kDenormal, 1.0f, 1.0f, 1.0f},                // also on the destination side
      {1e-20f, 0.0f, 1e-20f, 0.0f, 1e-20f * 1e-20f},      // a product below the normal range
      {1e-30f, 0.0f, 1e-9f, 0.0f, 1e-30f * 1e-9f},        // a subnormal product: flushed, kept
      {-1e-30f, -0.0f, 1e-9f, -0.0f, -1e-30f * 1e-9f},    // the sign of a flushed zero stays
      {1.5e-38f, -1.2e-38f, 1.0f, 0.0f, 1.5e-38f},        // a subnormal sum of normal values
  };
  const uint32_t s = Alloc(128), d = Alloc(128), c = Alloc(128);
  for (const Case& k : cases) {
    // Every lane holds the same value, so one full block runs for each kernel and looking at the
    // first lane is enough.
    LayFloats(s, std::vector<float>(32, k.src));
    LayFloats(d, std::vector<float>(32, k.dst));
    MixAdd(d, s, 32, k.gain);
    Copy(c, s, 8, k.gain);
    EXPECT_EQ(Bits(Floats(d, 1)[0]), Bits(k.add)) << k.src << " " << k.dst << " " << k.gain;
    EXPECT_EQ(Bits(Floats(c, 1)[0]), Bits(k.copy)) << k.src << " " << k.gain;
  }
}

TEST_F(GainTest, CountsRoundUpToWholeBlocksAndTouchNothingElse) {
  struct Case {
    uint32_t count, add_floats, copy_floats;
  };
  // A count of 33 takes two add blocks, 64 floats, but five copy blocks, 40 floats. A count of 0
  // must write nothing.
  const Case cases[] = {{0, 0, 0}, {1, 32, 8}, {32, 32, 32}, {33, 64, 40}};
  // Leaves 32 guard floats beyond the 64 that the longest add may write.
  constexpr uint32_t kGuarded = 96;
  constexpr float kGuard = 123.0f;
  const uint32_t s = Alloc(4 * kGuarded), d = Alloc(4 * kGuarded);
  LayFloats(s, std::vector<float>(kGuarded, 1.0f));
  for (const Case& k : cases) {
    LayFloats(d, std::vector<float>(kGuarded, kGuard));
    MixAdd(d, s, k.count, 2.0);
    auto out = Floats(d, kGuarded);
    for (uint32_t i = 0; i < kGuarded; ++i) EXPECT_EQ(out[i], i < k.add_floats ? kGuard + 2.0f : kGuard) << k.count << " add " << i;
    // The guard is laid again because the add has just changed the destination.
    LayFloats(d, std::vector<float>(kGuarded, kGuard));
    Copy(d, s, k.count, 2.0);
    out = Floats(d, kGuarded);
    for (uint32_t i = 0; i < kGuarded; ++i) EXPECT_EQ(out[i], i < k.copy_floats ? 2.0f : kGuard) << k.count << " copy " << i;
  }
}

TEST_F(GainTest, CopyScalesInPlaceAndAZeroGainKeepsNaNsOfTheSource) {
  const uint32_t b = Alloc(64);
  LayFloats(b, {1, 2, 3, 4, 5, 6, 7, 8});
  Copy(b, b, 8, 0.5);
  EXPECT_EQ(Floats(b, 8), (std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4}));
  // A destination one element further on: each element is read just before the previous write lands.
  LayFloats(b, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Copy(b + 4, b, 8, 2.0);
  // Each product becomes the next source: 1 * 2 = 2 lands in element 1, 2 * 2 = 4 in element 2,
  // and so on up to 256 in element 8.
  EXPECT_EQ(Floats(b, 9), (std::vector<float>{1, 2, 4, 8, 16, 32, 64, 128, 256}));

  const uint32_t s = Alloc(128), d = Alloc(128);
  std::vector<float> src(32, 1.0f);
  src[1] = std::numeric_limits<float>::quiet_NaN();
  src[2] = std::numeric_limits<float>::infinity();
  LayFloats(s, src);
  LayFloats(d, std::vector<float>(32, 5.0f));
  // Zero times NaN and zero times infinity are both NaN. A kernel that skipped the work for a zero
  // gain would leave 5 in those places.
  MixAdd(d, s, 32, 0.0);
  const auto out = Floats(d, 3);
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_TRUE(std::isnan(out[2]));
}

TEST_F(GainTest, FilterCopyTakesGainCountsAndCoefficientsOnly) {
  const uint32_t src = Alloc(iir_filter::kSize), dst = Alloc(iir_filter::kSize);
  // The pattern marks each word of the destination, so a word the routine leaves alone can be told
  // from one it copies as zero.
  for (uint32_t i = 0; i < iir_filter::kSize; i += 4) rex::Store32(base(), dst + i, 0xA5A5A5A5);
  rex::StoreF32(base(), src + iir_filter::kGain, 0.25f);
  rex::Store32(base(), src + iir_filter::kDenCount, 3);
  // The count is 3, so the fourth value must stay behind. The numerator below goes further: with a
  // count of 0 its 7 must not arrive.
  LayFloats(src + iir_filter::kDen, {1.0f, -1.5f, 0.5f, 9.0f});
  rex::Store32(base(), src + iir_filter::kNumCount, 0);
  LayFloats(src + iir_filter::kNum, {7.0f});
  Call(addr::kSndBFilterCopyCoefs, {dst, src});
  EXPECT_EQ(Floats(dst + iir_filter::kGain, 1)[0], 0.25f);
  EXPECT_EQ(rex::Load32(base(), dst + iir_filter::kDenCount), 3u);
  EXPECT_EQ(Floats(dst + iir_filter::kDen, 3), (std::vector<float>{1.0f, -1.5f, 0.5f}));
  EXPECT_EQ(rex::Load32(base(), dst + iir_filter::kNumCount), 0u);
  for (uint32_t off : {iir_filter::kClass, iir_filter::kWord4, iir_filter::kDen + 12, iir_filter::kOutputHistory + 4, iir_filter::kNum, iir_filter::kInputHistory + 8}) {
    EXPECT_EQ(rex::Load32(base(), dst + off), 0xA5A5A5A5u) << off;
  }
}

}  // namespace
}  // namespace game::sound_b_processing
