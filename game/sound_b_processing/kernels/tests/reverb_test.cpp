/*
 * Tests the reverb from the inside out: the four-sample biquad, the filtered comb, then the
 * network of pre-delay, all-pass stages and combs. Samples travel in blocks of four lanes through
 * v1, and the records in guest memory carry rings, write indices and filter history from one call
 * to the next. That is why call order matters and why tests that repeat a run reset this state
 * first. The biquad is checked against scipy, against a scalar model, and against a host form that
 * works on a whole run of blocks in place.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/kernels/biquad_host.h"
#include "game/sound_b_processing/layouts.h"
#include "kernels_test.h"

namespace game::sound_b_processing {
namespace {

// Lane i receives the bits of argument i, the earliest sample in lane 0. Copying bits keeps the
// sign of a zero and the payload of a NaN.
PPCVectorRegister Block(float a, float b, float c, float d) {
  PPCVectorRegister r;
  const float v[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) r.u32[i] = std::bit_cast<uint32_t>(v[i]);
  return r;
}

class ReverbTest : public KernelTest {
 protected:
  // A delay record's header over a fresh ring of `length` floats (a power of two).
  void LayDelay(uint32_t record, uint32_t length, uint32_t delay) {
    // The length is in floats, the allocation in bytes. With a power of two, length - 1 works as a
    // wrap mask: for 16 floats the mask is 15 and index 16 comes back to 0.
    const uint32_t ring = Alloc(4 * length);
    LayWords(record + delay_line::kRing, {ring});
    LayWords(record + delay_line::kDelay, {delay});
    LayWords(record + delay_line::kWriteIndex, {0});
    LayWords(record + delay_line::kMask, {length - 1});
  }
  // A biquad whose output is its input (the column of lane j has 1 in lane j).
  void LayPassThroughBiquad(uint32_t state) {
    // Lays only the gain and the four input columns. The output equals the input only while the
    // four history columns of the record are zero.
    LayVector(state + biquad_block::kGain, 1, 1, 1, 1);
    LayVector(state + biquad_block::kColumnIn0, 1, 0, 0, 0);
    LayVector(state + biquad_block::kColumnIn1, 0, 1, 0, 0);
    LayVector(state + biquad_block::kColumnIn2, 0, 0, 1, 0);
    LayVector(state + biquad_block::kColumnIn3, 0, 0, 0, 1);
  }
  // Runs one block of four samples. The routine updates the history inside state, so successive
  // calls continue one signal.
  std::vector<float> Biquad(uint32_t out, uint32_t state, PPCVectorRegister in) {
    ctx.v1 = in;
    Call(addr::kSndBBlockBiquad, {out, state});
    EXPECT_EQ(Result(), out);
    return Floats(out, 4);
  }
  // Runs one block through the comb and moves its ring on, so the n-th call stands for block n of
  // the signal.
  std::vector<float> Comb(uint32_t out, uint32_t comb, PPCVectorRegister in) {
    ctx.v1 = in;
    Call(addr::kSndBFilteredCombStep, {out, comb});
    EXPECT_EQ(Result(), out);
    return Floats(out, 4);
  }
};

TEST_F(ReverbTest, BlockBiquadMatchesLfilterOverAThousandBlocks) {
  if (!HasScipy()) GTEST_SKIP() << "python3 with scipy is not installed";
  constexpr size_t kBlocks = 1000;
  // A resonant low-pass section (poles at radius 0.95).
  const double b0 = 0.0675, b1 = 0.135, b2 = 0.0675, a1 = -1.1430, a2 = 0.4128, g = 0.8;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  std::vector<float> x(4 * kBlocks);
  // The same samples go to scipy, to the host form and to the routine, so all three can be
  // compared at every lane.
  for (auto& v : x) v = sample(rng);
  rex::testing::OracleFiles files;
  files.WriteFloats("x.f32", x);
  // The stream's default six significant digits hold each of these constants in full.
  std::ofstream(files.Path("params.txt")) << b0 << " " << b1 << " " << b2 << " " << a1 << " " << a2 << " " << g << "\n";
  ASSERT_TRUE(Oracle(files, "biquad"));
  const auto columns = files.ReadFloats("columns.f32");
  const auto want = files.ReadFloats("y.f32");
  // Eight columns of four lanes each.
  ASSERT_EQ(columns.size(), 32u);
  const uint32_t state = Alloc(biquad_block::kSize), out = Alloc(16);
  for (uint32_t k = 0; k < 8; ++k) {
    // The columns lie 16 bytes apart beginning with in3, in the order that the scalar section
    // further down spells out.
    LayFloats(state + biquad_block::kColumnIn3 + 16 * k, {columns[4 * k], columns[4 * k + 1], columns[4 * k + 2], columns[4 * k + 3]});
  }
  LayVector(state + biquad_block::kGain, float(g), float(g), float(g), float(g));
  float peak = 0;
  // The loudest wanted sample sets the scale of the tolerance against scipy, so quiet samples are
  // not held to an error relative to themselves.
  for (float v : want) peak = std::max(peak, std::abs(v));
  // The host form over the same samples in place, in runs of 1 to 37 groups, on a copy of the section.
  const uint32_t host_state = Alloc(biquad_block::kSize), samples = Alloc(4 * uint32_t(x.size()));
  // The copy is taken before either form has run, so both start with the same columns, gain and
  // history.
  rex::CopyToGuest(base(), host_state, rex::HostPtr(base(), state), biquad_block::kSize);
  LayFloats(samples, x);
  // Run lengths go 1, 2, up to 37 and start over, so the history is handed across calls at many
  // different places. The last run is cut to what is left: at group 979 the length would be 24,
  // and 21 groups remain.
  for (uint32_t g = 0, run = 1; g < kBlocks; g += run, run = run % 37 + 1) {
    BiquadBlocksInPlace(rex::HostPtr(base(), host_state), rex::HostPtr(base(), samples + 16 * g),
                        std::min<uint32_t>(run, kBlocks - g));
  }
  const auto host = Floats(samples, x.size());
  for (size_t n = 0; n < kBlocks; ++n) {
    const auto y = Biquad(out, state, Block(x[4 * n], x[4 * n + 1], x[4 * n + 2], x[4 * n + 3]));
    for (size_t j = 0; j < 4; ++j) {
      // The scipy result is only close, because the two do their sums differently. The host form
      // must give exactly the bits of the routine.
      ASSERT_NEAR(y[j], want[4 * n + j], 1e-5 * peak) << "block " << n << " lane " << j;
      ASSERT_EQ(std::bit_cast<uint32_t>(host[4 * n + j]), std::bit_cast<uint32_t>(y[j])) << "block " << n << " lane " << j;
    }
  }
}

// The section in single precision, lane by lane, in the kernel's order: the sum over the columns for
// in3, in2, in1, in0, xp1, xp2, yp1, yp2, then the gain.
struct ScalarSection {
  // xp1 and xp2 are the last and next-to-last input samples, yp1 and yp2 the same for the output
  // before the gain.
  float column[8][4], gain[4], xp1, xp2, yp1, yp2;
  void Block(const float in[4], float out[4]) {
    // The inputs are copied before anything is written, so out may be the same array as in.
    const float x[8] = {in[3], in[2], in[1], in[0], xp1, xp2, yp1, yp2};
    float s[4];
    for (int l = 0; l < 4; ++l) {
      // The sum starts from the first product and not from 0, since adding -0 to 0 would lose the
      // sign when every product is -0. The additions then run in a fixed order because float
      // rounding depends on it.
      s[l] = column[0][l] * x[0];
      for (int k = 1; k < 8; ++k) s[l] = s[l] + column[k][l] * x[k];
    }
    xp1 = x[0];
    xp2 = x[1];
    // The history takes s and not out: feeding back samples that already carry the gain would
    // apply it again on every pass through the loop.
    yp1 = s[3];
    yp2 = s[2];
    for (int l = 0; l < 4; ++l) out[l] = s[l] * gain[l];
  }
};

// Random stable sections (columns below 1/4, gains, history and samples across several magnitudes,
// some tiny enough for subnormal products) and random blocks: the routine at its address and the host
// form both give the scalar section's samples and history bit for bit, for runs of 0 to 64 groups.
TEST_F(ReverbTest, BlockBiquadAndItsHostFormFollowTheScalarSectionBitForBit) {
  // The seed makes a failing section come back on the next run.
  std::mt19937 rng(98);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-3, 3);
  std::bernoulli_distribution tiny(0.05);
  // Usually a magnitude below 8. One in twenty draws is scaled by 2^-126 instead, which puts it
  // below the normal range.
  auto value = [&] { return std::ldexp(mantissa(rng), tiny(rng) ? -126 : exponent(rng)); };
  // The division maps exponents -3 to 3 onto 0, 1 or 2, so the scale is 2^-2, 2^-3 or 2^-4 and the
  // magnitude stays below 1/4.
  auto coefficient = [&] { return std::ldexp(mantissa(rng), tiny(rng) ? -126 : -2 - (exponent(rng) + 3) / 3); };
  const uint32_t routine_state = Alloc(biquad_block::kSize), host_state = Alloc(biquad_block::kSize), out = Alloc(16);
  const uint32_t samples = Alloc(4 * 4 * 64);
  // Zero groups checks that the host form then leaves the history as it was. The repeated 64s give
  // more random sections of full length.
  for (const uint32_t groups : {0u, 1u, 2u, 3u, 7u, 64u, 64u, 64u, 64u, 64u, 64u, 64u, 64u}) {
    ScalarSection model;
    for (auto& column : model.column) {
      for (float& c : column) c = coefficient();
    }
    for (float& g : model.gain) g = value();
    // The history starts with random values too, so the four history columns count from the first
    // block on.
    model.xp1 = value(), model.xp2 = value(), model.yp1 = value(), model.yp2 = value();
    for (uint32_t k = 0; k < 8; ++k) {
      const float* c = model.column[k];
      LayVector(routine_state + biquad_block::kColumnIn3 + 16 * k, c[0], c[1], c[2], c[3]);
    }
    LayVector(routine_state + biquad_block::kGain, model.gain[0], model.gain[1], model.gain[2], model.gain[3]);
    LayFloats(routine_state + biquad_block::kYp1, {model.yp1, model.yp2});
    LayFloats(routine_state + biquad_block::kXp1, {model.xp1, model.xp2});
    // Taken after the columns, gain and history are laid and before any block is run, so the two
    // states begin equal.
    rex::CopyToGuest(base(), host_state, rex::HostPtr(base(), routine_state), biquad_block::kSize);
    std::vector<float> x(4 * groups), want(4 * groups);
    for (float& v : x) v = value();
    LayFloats(samples, x);
    for (uint32_t g = 0; g < groups; ++g) model.Block(&x[4 * g], &want[4 * g]);
    // This overwrites the samples in guest memory. The routine below is therefore fed from x,
    // which still holds the input.
    BiquadBlocksInPlace(rex::HostPtr(base(), host_state), rex::HostPtr(base(), samples), groups);
    const auto host = Floats(samples, x.size());
    for (uint32_t g = 0; g < groups; ++g) {
      const auto y = Biquad(out, routine_state, Block(x[4 * g], x[4 * g + 1], x[4 * g + 2], x[4 * g + 3]));
      for (uint32_t j = 0; j < 4; ++j) {
        const uint32_t bits = std::bit_cast<uint32_t>(want[4 * g + j]);
        ASSERT_EQ(std::bit_cast<uint32_t>(y[j]), bits) << groups << " groups: routine, group " << g << " lane " << j;
        ASSERT_EQ(std::bit_cast<uint32_t>(host[4 * g + j]), bits) << groups << " groups: host form, group " << g << " lane " << j;
      }
    }
    // Comparing the history as well catches a wrong value that would only be heard in a later
    // block.
    const std::vector<uint32_t> history = {std::bit_cast<uint32_t>(model.yp1), std::bit_cast<uint32_t>(model.yp2),
                                           std::bit_cast<uint32_t>(model.xp1), std::bit_cast<uint32_t>(model.xp2)};
    for (const uint32_t state : {routine_state, host_state}) {
      EXPECT_EQ((std::vector<uint32_t>{rex::Load32(base(), state + biquad_block::kYp1), rex::Load32(base(), state + biquad_block::kYp2),
                                       rex::Load32(base(), state + biquad_block::kXp1), rex::Load32(base(), state + biquad_block::kXp2)}),
                history)
          << groups << " groups, state " << (state == host_state ? "of the host form" : "of the routine");
    }
  }
}

TEST_F(ReverbTest, BiquadStateTakesLanesThreeAndTwoBeforeTheGain) {
  const uint32_t state = Alloc(biquad_block::kSize), out = Alloc(16);
  // Only the in0 column is laid, so with in0 = 2 the sums are 2, 4, 6, 8 and the gain of 10 turns
  // them into 20 to 80. The output history keeps 8 and 6 from before the gain, and the input
  // history keeps 9 and 7.
  LayVector(state + biquad_block::kColumnIn0, 1, 2, 3, 4);
  LayVector(state + biquad_block::kGain, 10, 10, 10, 10);
  EXPECT_EQ(Biquad(out, state, Block(2, 5, 7, 9)), (std::vector<float>{20, 40, 60, 80}));
  EXPECT_EQ(Floats(state + biquad_block::kYp1, 2), (std::vector<float>{8, 6}));  // yp1, yp2
  EXPECT_EQ(Floats(state + biquad_block::kXp1, 2), (std::vector<float>{9, 7}));  // xp1, xp2
}

TEST_F(ReverbTest, CombDelaysRoundUpToWholeBlocksAndZeroMeansTheRing) {
  struct Case {
    uint32_t delay, blocks;
  };
  // The ring holds 16 floats, four blocks. A delay of 5 rounds up to two blocks; a delay of 0
  // reads the block about to be overwritten, the oldest in the ring, and so acts like 16.
  const Case cases[] = {{1, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {0, 4}, {16, 4}};
  const uint32_t comb = Alloc(filtered_comb::kSize), out = Alloc(16);
  for (const Case& c : cases) {
    // Clears the feedback, the filter and the old ring address, so each case starts from silence
    // with a fresh ring.
    rex::FillGuest(base(), comb, 0, filtered_comb::kSize);
    LayDelay(comb, 16, c.delay);  // feedback 0: the ring holds the input blocks
    // Ten blocks go more than twice round the four-block ring, so the wrap of the write index is
    // covered.
    for (uint32_t n = 0; n < 10; ++n) {
      const float v = float(n + 1);
      const auto got = Comb(out, comb, Block(v, v, v, v));
      // Block n carries the value n + 1, so the output tells which block was read: with a delay of
      // two blocks, step 5 gives 4.
      const float want = n >= c.blocks ? float(n + 1 - c.blocks) : 0.0f;
      EXPECT_EQ(got, std::vector<float>(4, want)) << "delay " << c.delay << " block " << n;
    }
  }
}

TEST_F(ReverbTest, CombFeedsTheFilteredDelayedBlockBack) {
  const uint32_t comb = Alloc(filtered_comb::kSize), out = Alloc(16);
  // A delay of one block makes the loop visible at each step.
  LayDelay(comb, 16, 4);
  LayVector(comb + filtered_comb::kFeedback, 0.5f, 0.5f, 0.5f, 0.5f);
  LayPassThroughBiquad(comb + filtered_comb::kBiquad);
  std::vector<float> outs;
  outs.push_back(Comb(out, comb, Block(1, 2, 3, 4))[0]);
  for (int n = 0; n < 3; ++n) outs.push_back(Comb(out, comb, Block(0, 0, 0, 0))[0]);
  // The first call reads a silent ring. The second reads the 1, writes half of it back, and each
  // later call finds half of the previous value.
  EXPECT_EQ(outs, (std::vector<float>{0, 1, 0.5f, 0.25f}));
}

// A whole reverb: every ring 64 floats long.
class ReverbNetworkTest : public ReverbTest {
 protected:
  void SetUp() override {
    ReverbTest::SetUp();
    // One record holds the pre-delay, the all-pass stages and the combs; their rings are allocated
    // separately by LayDelay.
    reverb_ = Alloc(4096);
    outs_ = Alloc(64);
    LayDelay(reverb_ + reverb::kPreDelay, 64, 8);
    // Each stage is delayed one block more than the one before, 4 floats, then 8, then 12, so no
    // two stages of a kind have the same delay.
    for (uint32_t k = 0; k < reverb::kAllpassCount; ++k) LayDelay(Allpass(k), 64, 4 * (k + 1));
    for (uint32_t k = 0; k < reverb::kCombCount; ++k) {
      LayDelay(CombAt(k), 64, 4 * (k + 1));
      LayPassThroughBiquad(CombAt(k) + filtered_comb::kBiquad);
    }
    // With both input factors at 1 the signal enters at its own level unless a test lays other
    // values.
    LayVector(addr::kReverbInputScale, 1, 1, 1, 1);
    LayVector(reverb_ + reverb::kInputGain, 1, 1, 1, 1);
  }
  // k counts from 0 here and in CombAt, so what the notes below call comb 3 is CombAt(2).
  uint32_t Allpass(uint32_t k) { return reverb_ + reverb::kAllpasses + allpass_stage::kSize * k; }
  uint32_t CombAt(uint32_t k) { return reverb_ + reverb::kCombs + filtered_comb::kSize * k; }
  // Every all-pass passes its input through unchanged (g = a = 0, b = 1, Z = 0).
  void TransparentAllpasses() {
    // Sets only the input gain. The stage is transparent as long as its feedback and delayed gain
    // are still zero.
    for (uint32_t k = 0; k < reverb::kAllpassCount; ++k) LayVector(Allpass(k) + allpass_stage::kInputGain, 1, 1, 1, 1);
  }
  // The four output channels' lanes, channel after channel.
  std::vector<float> Step(PPCVectorRegister in) {
    ctx.v1 = in;
    // Each output channel has 16 bytes in outs_, so lane j of channel c is element 4 * c + j of
    // the returned vector.
    Call(addr::kSndBReverbBlock, {reverb_, reverb_, outs_, outs_ + 16, outs_ + 32, outs_ + 48});
    return Floats(outs_, 16);
  }
  uint32_t reverb_ = 0, outs_ = 0;
};

TEST_F(ReverbNetworkTest, EachCombReachesLeftAndRightWithItsOwnWeights) {
  TransparentAllpasses();
  LayVector(addr::kReverbInputScale, 2, 2, 2, 2);     // the input is scaled by P times V: 6
  LayVector(reverb_ + reverb::kInputGain, 3, 3, 3, 3);
  const uint32_t weights[10] = {addr::kReverbMix5570, addr::kReverbMix5580, addr::kReverbMix5590, addr::kReverbMix55A0,
                                addr::kReverbMix55B0, addr::kReverbMix55C0, addr::kReverbMix55D0, addr::kReverbMix55E0,
                                addr::kReverbMix55F0, addr::kReverbMix5600};
  // The weights run from 2 to 11, all different and none equal to 1, the factor of the unweighted
  // comb, so a swapped cell changes the result.
  for (uint32_t i = 0; i < 10; ++i) LayVector(weights[i], float(i + 2), float(i + 2), float(i + 2), float(i + 2));
  // Turns a cell's address back into the weight laid there: the first cell gives 2, the one 16
  // bytes on gives 3.
  auto w = [](uint32_t cell) { return float((cell - addr::kReverbMix5570) / 16 + 2); };
  struct Case {
    uint32_t comb;
    float left, right;
  };
  const Case cases[] = {
      {0, w(addr::kReverbMix5580), w(addr::kReverbMix55B0)}, {1, w(addr::kReverbMix55E0), w(addr::kReverbMix55F0)},
      {2, 1.0f, 1.0f},                                       {3, w(addr::kReverbMix55D0), w(addr::kReverbMix5600)},
      {4, w(addr::kReverbMix55B0), w(addr::kReverbMix5580)}, {5, w(addr::kReverbMix55A0), w(addr::kReverbMix5590)},
      {6, w(addr::kReverbMix5590), w(addr::kReverbMix55A0)}, {7, w(addr::kReverbMix55C0), w(addr::kReverbMix5570)},
      {8, w(addr::kReverbMix5570), w(addr::kReverbMix55C0)},
  };
  for (const Case& c : cases) {
    // Only this comb's delay line carries signal: the others read from rings that stay silent.
    for (uint32_t k = 0; k < reverb::kCombCount; ++k) {
      // 256 bytes is the whole ring of 64 floats. What the previous case left in it would
      // otherwise be heard again.
      rex::FillGuest(base(), rex::Load32(base(), CombAt(k) + delay_line::kRing), 0, 256);
      LayWords(CombAt(k) + delay_line::kWriteIndex, {0});
      // Delay 8 is two blocks. Delay 0 means the full ring, sixteen blocks, which the six steps
      // below never reach.
      LayWords(CombAt(k) + delay_line::kDelay, {k == c.comb ? 8u : 0u});
    }
    rex::FillGuest(base(), rex::Load32(base(), reverb_ + reverb::kPreDelay + delay_line::kRing), 0, 256);
    LayWords(reverb_ + reverb::kPreDelay + delay_line::kWriteIndex, {0});
    // Only the indices are reset here. Old samples in these rings are not heard because the
    // transparent stages give them no weight.
    for (uint32_t k = 0; k < reverb::kAllpassCount; ++k) LayWords(Allpass(k) + delay_line::kWriteIndex, {0});
    // Impulse block at step 0: pre-delay 2 blocks, all-passes pass through, comb delay 2 blocks.
    for (uint32_t n = 0; n < 6; ++n) {
      const auto out = Step(n == 0 ? Block(1, 1, 1, 1) : Block(0, 0, 0, 0));
      const bool hit = n == 4;
      // For comb 0 the left channel must give 6 * 3 = 18 and the right 6 * 6 = 36 at step 4. With
      // no feedback in the combs, each other step is silent.
      EXPECT_EQ(out[0], hit ? 6 * c.left : 0.0f) << "comb " << c.comb << " step " << n;
      EXPECT_EQ(out[4], hit ? 6 * c.right : 0.0f) << "comb " << c.comb << " step " << n;
    }
  }
}

TEST_F(ReverbNetworkTest, TheAddendJoinsEveryAllPassOutput) {
  TransparentAllpasses();
  LayVector(addr::kReverbAllpassAddend, 0.5f, 0.5f, 0.5f, 0.5f);
  rex::FillGuest(base(), addr::kReverbMix5570, 0, 16 * 10);  // only comb 3, unweighted, is heard
  // One block of delay, so what enters the comb at one step is heard at the next.
  LayWords(CombAt(2) + delay_line::kDelay, {4});
  // The addend has already entered the comb in this step, but the output still comes from the
  // silent ring.
  EXPECT_EQ(Step(Block(0, 0, 0, 0))[0], 0.0f);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(Step(Block(0, 0, 0, 0))[0], 2.5f) << n;  // five stages, 0.5 each
}

TEST_F(ReverbNetworkTest, ChannelsTwoAndThreeAreExactNegations) {
  TransparentAllpasses();
  // Comb 3 (unweighted) reads a ring laid with zeros of both signs and a NaN.
  const uint32_t ring = rex::Load32(base(), CombAt(2) + delay_line::kRing);
  // Delay 0 reads the block at the write index, which is still 0, so the four values laid at the
  // start of the ring come out at the first step.
  LayWords(CombAt(2) + delay_line::kDelay, {0});
  LayFloats(ring, {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), 1.5f});
  rex::FillGuest(base(), addr::kReverbMix5570, 0, 16 * 10);
  const auto out = Step(Block(0, 0, 0, 0));
  EXPECT_TRUE(std::isnan(out[2]));
  for (int j = 0; j < 4; ++j) {
    // The pairs are crossed: channel 2 negates channel 1 and channel 3 negates channel 0. Flipping
    // the sign bit also holds for zeros and the NaN, where 0 - x would turn +0 into +0 and not -0.
    EXPECT_EQ(Bits(out[8 + j]), Bits(out[4 + j]) ^ 0x80000000u) << j;
    EXPECT_EQ(Bits(out[12 + j]), Bits(out[j]) ^ 0x80000000u) << j;
  }
}

TEST_F(ReverbNetworkTest, IsLinearWithoutTheAddendAndBoundedForGainsBelowOne) {
  std::mt19937 rng(11);
  // Magnitudes up to 0.7 keep each feedback loop below 1, which the decay check at the end needs.
  std::uniform_real_distribution<float> coef(-0.7f, 0.7f);
  auto lay_random = [&](uint32_t at) { LayVector(at, coef(rng), coef(rng), coef(rng), coef(rng)); };
  for (uint32_t k = 0; k < reverb::kAllpassCount; ++k) {
    lay_random(Allpass(k) + allpass_stage::kFeedback);
    lay_random(Allpass(k) + allpass_stage::kDelayedGain);
    lay_random(Allpass(k) + allpass_stage::kInputGain);
  }
  for (uint32_t k = 0; k < reverb::kCombCount; ++k) lay_random(CombAt(k) + filtered_comb::kFeedback);
  for (uint32_t i = 0; i < 10; ++i) lay_random(addr::kReverbMix5570 + 16 * i);
  // Linearity: run x1, x2 and x1 + x2 from the same state (the rings start silent each time).
  auto reset = [&] {
    rex::FillGuest(base(), rex::Load32(base(), reverb_ + reverb::kPreDelay + delay_line::kRing), 0, 256);
    LayWords(reverb_ + reverb::kPreDelay + delay_line::kWriteIndex, {0});
    for (uint32_t k = 0; k < reverb::kAllpassCount; ++k) {
      rex::FillGuest(base(), rex::Load32(base(), Allpass(k) + delay_line::kRing), 0, 256);
      LayWords(Allpass(k) + delay_line::kWriteIndex, {0});
    }
    for (uint32_t k = 0; k < reverb::kCombCount; ++k) {
      rex::FillGuest(base(), rex::Load32(base(), CombAt(k) + delay_line::kRing), 0, 256);
      LayWords(CombAt(k) + delay_line::kWriteIndex, {0});
      for (uint32_t off : {biquad_block::kXp1, biquad_block::kXp2, biquad_block::kYp1, biquad_block::kYp2}) LayWords(CombAt(k) + filtered_comb::kBiquad + off, {0});
    }
  };
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  std::vector<PPCVectorRegister> x1, x2, sum;
  for (int n = 0; n < 64; ++n) {
    const float a[4] = {sample(rng), sample(rng), sample(rng), sample(rng)};
    const float b[4] = {sample(rng), sample(rng), sample(rng), sample(rng)};
    x1.push_back(Block(a[0], a[1], a[2], a[3]));
    x2.push_back(Block(b[0], b[1], b[2], b[3]));
    // The sum is already rounded to float here, and the network rounds again at each step, so the
    // outputs are compared with a tolerance.
    sum.push_back(Block(a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]));
  }
  auto run = [&](const std::vector<PPCVectorRegister>& in) {
    // Starting each run from silence is what makes the three comparable; samples left over from x1
    // would otherwise add to the output for x2.
    reset();
    std::vector<float> all;
    for (const auto& block : in) {
      const auto out = Step(block);
      // Joins the 16 values of each step, so element i means the same step, channel and lane in
      // all three runs.
      all.insert(all.end(), out.begin(), out.end());
    }
    return all;
  };
  const auto y1 = run(x1), y2 = run(x2), ys = run(sum);
  for (size_t i = 0; i < ys.size(); ++i) ASSERT_NEAR(ys[i], y1[i] + y2[i], 1e-4f) << i;

  // Bounded: an impulse and then silence for a long time.
  reset();
  float peak = 0, tail = 0;
  // 4000 blocks give the loops time to die out: a comb that repeats every 9 blocks goes round
  // about 444 times, each time at 0.7 or less.
  for (int n = 0; n < 4000; ++n) {
    const auto out = Step(n == 0 ? Block(1, 1, 1, 1) : Block(0, 0, 0, 0));
    for (float v : out) {
      ASSERT_TRUE(std::isfinite(v)) << n;
      peak = std::max(peak, std::abs(v));
      // Keeps the loudest sample of the last 100 blocks, which must have fallen below 1e-3
      // although the peak may go as high as 100.
      if (n >= 3900) tail = std::max(tail, std::abs(v));
    }
  }
  EXPECT_LT(peak, 100.0f);
  EXPECT_LT(tail, 1e-3f);
}

}  // namespace
}  // namespace game::sound_b_processing
