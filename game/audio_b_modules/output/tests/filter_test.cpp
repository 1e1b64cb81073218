// Filter coefficients: the design's clamps, a refused design, and the four-sample block form run by
// the processing side's block biquad against scipy's lfilter.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>

#include "output_fixture.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_modules::output {
namespace {

// Each test scripts a biquad in next_, runs the coefficient preparation on a guest record and
// checks what it left there. A fake band-pass design stands in for the real one: it copies next_
// into the design record and notes its three arguments in seen_. Because the fake reads next_ when
// it is called, next_ has to be set before Prepare. The last test also filters audio with the
// prepared record.
struct Biquad {
  double b0, b1, b2, a1, a2, gain;
  // Term counts as the design reports them. Six initialisers leave both at 3, a second-order
  // section; the refusal test sets them to 9.
  uint32_t den = 3, num = 3;
};

class FilterTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    coefs_ = Alloc(sound_b_processing::biquad_block::kSize, 16);
    // The design writes the scripted biquad and notes the arguments it was given.
    FakeAt(bp::kSndBDesignBandPass).Does([this](PPCContext& c, uint8_t* b) {
      seen_ = {c.f1, c.f2, c.f3};
      const uint32_t d = uint32_t(c.r3);
      rex::StoreF64(b, d + sound_b_processing::filter_design::kGain, next_.gain);
      rex::Store32(b, d + sound_b_processing::filter_design::kDenCount, next_.den);
      rex::Store32(b, d + sound_b_processing::filter_design::kNumCount, next_.num);
      // The leading denominator term is 1, so a1 and a2 carry the signs of the denominator: y[n] =
      // b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
      const double den[3] = {1.0, next_.a1, next_.a2}, num[3] = {next_.b0, next_.b1, next_.b2};
      // Three terms are written whatever the counts say, so a count of 9 reaches the preparation
      // without the fake writing past the third term.
      for (uint32_t i = 0; i < 3; ++i) {
        rex::StoreF64(b, d + sound_b_processing::filter_design::kDen + 8 * i, den[i]);
        rex::StoreF64(b, d + sound_b_processing::filter_design::kNum + 8 * i, num[i]);
      }
      // The fake reports success each time, so a 0 from Prepare comes from the preparation's own
      // check.
      c.r3 = 1;
    });
  }
  uint32_t Prepare(float rate, float shape, float frequency) {
    ctx.f1 = rate;
    ctx.f2 = shape;
    ctx.f3 = frequency;
    Call(bm::kSndBFilterCoefsPrepare, {coefs_});
    return uint32_t(Result());
  }
  // Reads four consecutive floats, one vector's worth, starting at a byte offset in the record.
  std::array<float, 4> Lanes(uint32_t offset) {
    return {rex::LoadF32(base(), coefs_ + offset), rex::LoadF32(base(), coefs_ + offset + 4),
            rex::LoadF32(base(), coefs_ + offset + 8), rex::LoadF32(base(), coefs_ + offset + 12)};
  }

  uint32_t coefs_ = 0;
  Biquad next_{1, 0, 0, 0, 0, 1};
  std::array<double, 3> seen_{};
};

// A shape of 0.5 is raised to 1. A frequency of 30000 is past 21600 and becomes 21599, one below
// the limit, while exactly 21600 passes unchanged.
TEST_F(FilterTest, TheDesignsArgumentsAreClampedToItsRange) {
  struct Case {
    float shape, frequency, want_shape, want_frequency;
  };
  // rate 48000 × factor 0.45 = 21600.
  for (const Case& c : {Case{0.5f, 1000.0f, 1.0f, 1000.0f}, Case{3.0f, 30000.0f, 3.0f, 21599.0f},
                        Case{2.0f, 21600.0f, 2.0f, 21600.0f}}) {
    EXPECT_EQ(Prepare(kRate, c.shape, c.frequency), 1u);
    EXPECT_EQ(seen_[0], kRate);
    EXPECT_EQ(float(seen_[1]), c.want_shape);
    EXPECT_EQ(float(seen_[2]), c.want_frequency);
  }
}

TEST_F(FilterTest, TheBlockFormsVectorsForKnownSections) {
  // With y[n] = x[n], input k reaches only output k, so the four input columns form the identity
  // and the columns for earlier samples are zero.
  next_ = {1, 0, 0, 0, 0, 1};
  ASSERT_EQ(Prepare(kRate, 1.0f, 100.0f), 1u);
  EXPECT_EQ(Lanes(sound_b_processing::biquad_block::kColumnIn0), (std::array<float, 4>{1, 0, 0, 0}));
  EXPECT_EQ(Lanes(sound_b_processing::biquad_block::kColumnIn1), (std::array<float, 4>{0, 1, 0, 0}));
  EXPECT_EQ(Lanes(sound_b_processing::biquad_block::kColumnIn2), (std::array<float, 4>{0, 0, 1, 0}));
  EXPECT_EQ(Lanes(sound_b_processing::biquad_block::kColumnIn3), (std::array<float, 4>{0, 0, 0, 1}));
  for (uint32_t v : {sound_b_processing::biquad_block::kColumnXp1, sound_b_processing::biquad_block::kColumnXp2, sound_b_processing::biquad_block::kColumnYp1, sound_b_processing::biquad_block::kColumnYp2}) {
    EXPECT_EQ(Lanes(v), (std::array<float, 4>{0, 0, 0, 0}));
  }
  next_ = {1, 0, 0, -1.0, 0.25, 2};
  ASSERT_EQ(Prepare(kRate, 1.0f, 100.0f), 1u);
  // Lane i is what a previous output of 1 adds to output i: 1, then 1 - 0.25 = 0.75, 0.75 - 0.25 =
  // 0.5 and 0.5 - 0.1875 = 0.3125. The gain of 2 is not folded in; it has its own vector.
  EXPECT_EQ(Lanes(sound_b_processing::biquad_block::kColumnYp1), (std::array<float, 4>{1, 0.75f, 0.5f, 0.3125f}));
  EXPECT_EQ(Lanes(sound_b_processing::biquad_block::kGain), (std::array<float, 4>{2, 2, 2, 2}));
  EXPECT_EQ(rex::Load32(base(), coefs_ + sound_b_processing::iir_filter::kWord4), 0u);
}

// More terms than the record holds: refused before anything is stored, the earlier design whole.
TEST_F(FilterTest, ARefusedDesignKeepsTheEarlierOne) {
  next_ = {0.5, 0.25, 0.125, -0.5, 0.25, 3};
  ASSERT_EQ(Prepare(kRate, 1.0f, 100.0f), 1u);
  std::vector<uint32_t> before;
  // The dump starts at offset 4, so index 0 of before is the word that the loop below marks with
  // 0x77.
  for (uint32_t w = 4; w < sound_b_processing::biquad_block::kSize; w += 4) before.push_back(rex::Load32(base(), coefs_ + w));
  for (const auto& [den, num] : {std::pair{9u, 3u}, std::pair{3u, 9u}}) {
    // Coefficients of 9 differ from the earlier design's, so a partial store would show in the
    // dump.
    next_ = {9, 9, 9, 9, 9, 9, den, num};
    rex::Store32(base(), coefs_ + sound_b_processing::iir_filter::kWord4, 0x77);
    before[0] = 0x77;
    EXPECT_EQ(Prepare(kRate, 1.0f, 100.0f), 0u);
    std::vector<uint32_t> after;
    for (uint32_t w = 4; w < sound_b_processing::biquad_block::kSize; w += 4) after.push_back(rex::Load32(base(), coefs_ + w));
    EXPECT_EQ(after, before);
  }
}

// Random stable sections run in four-sample blocks through the block biquad against lfilter.
TEST_F(FilterTest, RandomBiquadsInFourSampleBlocksMatchLfilter) {
  std::mt19937 rng(94);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    // Poles inside the unit circle: a1 = -2 r cos t, a2 = r².
    const double r = 0.3 + 0.65 * (u(rng) + 1) / 2, t = 3.0 * (u(rng) + 1) / 2;
    next_ = {u(rng), u(rng), u(rng), -2 * r * std::cos(t), r * r, 0.5 + (u(rng) + 1) / 2};
    // lfilter starts from zero history, so nothing of the section before may remain in the record.
    rex::FillGuest(base(), coefs_, 0, sound_b_processing::biquad_block::kSize);
    ASSERT_EQ(Prepare(kRate, 1.0f, 100.0f), 1u);
    std::vector<float> x(64);
    for (float& v : x) v = float(u(rng));
    std::vector<float> y;
    const uint32_t out = Alloc(16, 16);
    for (uint32_t s = 0; s < 64; s += 4) {
      for (uint32_t i = 0; i < 4; ++i) ctx.v1.u32[i] = std::bit_cast<uint32_t>(x[s + i]);
      Call(bp::kSndBBlockBiquad, {out, coefs_});
      for (uint32_t i = 0; i < 4; ++i) y.push_back(rex::LoadF32(base(), out + 4 * i));
    }
    rex::testing::OracleFiles files;
    // The oracle gets the coefficients as stored in single precision, not the doubles of next_, so
    // their rounding doesn't count as a filter error. The order is b0, b1, b2, a1, a2, gain.
    const float c[6] = {rex::LoadF32(base(), coefs_ + sound_b_processing::iir_filter::kNum), rex::LoadF32(base(), coefs_ + sound_b_processing::iir_filter::kNum + 4),
                        rex::LoadF32(base(), coefs_ + sound_b_processing::iir_filter::kNum + 8), rex::LoadF32(base(), coefs_ + sound_b_processing::iir_filter::kDen + 4),
                        rex::LoadF32(base(), coefs_ + sound_b_processing::iir_filter::kDen + 8), rex::LoadF32(base(), coefs_ + sound_b_processing::iir_filter::kGain)};
    files.WriteFloats("coef.f32", c);
    files.WriteFloats("x.f32", x);
    // The skip leaves the whole test, so without scipy the remaining sections are not run either.
    if (!rex::testing::RunCommand("/usr/bin/python3 -c 'import scipy.signal' 2>/dev/null")) GTEST_SKIP() << "no scipy";
    ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + OUTPUT_ORACLE + " biquad " + files.folder().string()));
    const std::vector<float> want = files.ReadFloats("y.f32");
    // The bound is absolute near zero and grows with the signal: 2e-5 at 0, 4e-5 at 1.
    for (uint32_t i = 0; i < 64; ++i) ASSERT_NEAR(y[i], want[i], 2e-5 * (1 + std::fabs(want[i]))) << i;
  }
}

}  // namespace
}  // namespace game::audio_b_modules::output
