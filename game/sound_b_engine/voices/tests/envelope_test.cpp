/*
 * Drives the envelope node block by block and checks its gains, its state and its clock. A
 * scripted parent fills the channels with 1.0, so the samples that come out of a render are the
 * gains themselves. Tests set the segment lengths in frames and the sustain level, start the
 * envelope and render; release and stop are issued between blocks. Expected values come from
 * linear ramps worked by hand or, in the random test, from a model run outside the process.
 */
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {
namespace {

class EnvelopeTest : public SoundBEngineTest {
 protected:
  void SetUp() override {
    SoundBEngineTest::SetUp();
    FakeAt(bp::kSndBScaledCopy).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t n = (uint32_t(c.r5) + 7) & ~7u;
      for (uint32_t k = 0; k < n; ++k) rex::StoreF32(b, uint32_t(c.r3) + 4 * k, rex::LoadF32(b, uint32_t(c.r4) + 4 * k) * float(c.f1));
    });
    Fresh();
  }
  // A newly constructed node after the scripted source.
  void Fresh() {
    node_ = Alloc(envelope::kSize);
    Call(addr::kSndBEnvelopeNodeConstruct, {node_, allocator(), addr::kEnvelopeNodeName});
    // The source: `channels_` channels of 1.0, each written.
    LinkParent(node_, NewScripted([this](uint32_t, uint32_t bus) {
      // channels_ is read when the block is rendered, not when the source is made, so a test can
      // change it between blocks; 0 gives a block in which nothing is produced.
      for (uint32_t c = 0; c < channels_; ++c) {
        const uint32_t buf = Channel(bus, c);
        for (uint32_t k = 0; k < rex::Load32(base(), bus + sound_b_processing::channel_set::kSampleCount); ++k) rex::StoreF32(base(), buf + 4 * k, 1.0f);
        rex::Store8(base(), bus + sound_b_processing::channel_set::kPresence + c, 1);
      }
      rex::Store32(base(), bus + sound_b_processing::channel_set::kChannelCount, channels_);
    }));
    // Fresh runs once per case in the random test, but the bus is made only the first time and
    // then shared by each new node. It is made for 512 frames, which is the ceiling for Render.
    if (bus_ == 0) bus_ = NewBus(2, 512);
  }
  // The sustain level travels in f1 and has to be there before the call; the lengths follow the
  // node as integers in the order delay, attack, hold, decay, release.
  void Params(uint32_t d, uint32_t a, uint32_t h, uint32_t dc, uint32_t r, float s) {
    ctx.f1 = s;
    Call(addr::kSndBEnvelopeNodeSetParams, {node_, d, a, h, dc, r});
  }
  void Op(uint32_t address) { Call(address, {node_}); }
  // Renders n frames; returns channel 0.
  std::vector<float> Render(uint32_t n) {
    // The count goes on the bus before the call because the scripted source reads it there to know
    // how many samples to fill.
    rex::Store32(base(), bus_ + sound_b_processing::channel_set::kSampleCount, n);
    Call(addr::kSndBEnvelopeNodeRender, {node_, bus_});
    return Floats(Channel(bus_, 0), n);
  }
  uint32_t State() {
    Op(addr::kSndBEnvelopeNodeState);
    return uint32_t(Result());
  }
  float Level() { return rex::LoadF32(base(), node_ + envelope::kLevel); }
  uint32_t Time() { return rex::Load32(base(), node_ + envelope::kTime); }

  uint32_t node_ = 0, bus_ = 0, channels_ = 1;
};

TEST_F(EnvelopeTest, ConstructionDefaults) {
  EXPECT_EQ(rex::Load32(base(), node_), addr::kSndBEnvelopeNodeClass);
  EXPECT_EQ(rex::Load32(base(), node_ + node::kName), addr::kEnvelopeNodeName);
  EXPECT_EQ(rex::Load32(base(), node_ + node::kAllocator), allocator());
  EXPECT_EQ(Level(), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), node_ + envelope::kSustain), 1.0f);
  EXPECT_EQ(State(), envelope::kIdle);
  EXPECT_EQ(rex::Load32(base(), node_ + envelope::kCurrentTable), 0u);
  // At the default level the block passes unchanged.
  EXPECT_EQ(Render(128), std::vector<float>(128, 1.0f));
}

// The sustain level is at least 0.001 in each case, so no envelope ends by itself and only the
// release can bring it to the finished state.
TEST_F(EnvelopeTest, AgreesWithAPiecewiseLinearModelOverRandomParametersAndBlockSplits) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  std::mt19937 rng(980);
  auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
  struct Case { uint32_t d, a, h, dc, r; float s; uint32_t release_after; std::vector<uint32_t> blocks; };
  std::vector<Case> cases;
  std::ostringstream text;
  for (int n = 0; n < 24; ++n) {
    Case c{pick(0, 300), pick(0, 700), pick(0, 200), pick(0, 900), pick(0, 600), float(pick(1, 1000)) / 1000.0f, 0, {}};
    uint32_t total = 0;
    while (total < c.d + c.a + c.h + c.dc + 300) {
      c.blocks.push_back(n % 3 == 0 ? 128 : pick(1, 300));
      total += c.blocks.back();
    }
    // The release comes just before the block with this index. The index may equal the present
    // block count, which is still valid because the loop below adds at least one block.
    c.release_after = pick(1, uint32_t(c.blocks.size()));
    // Enough blocks after the release for it to end.
    for (uint32_t after = 0; after < c.r + 300; after += c.blocks.back()) c.blocks.push_back(n % 3 == 0 ? 128 : pick(1, 300));
    text.precision(9);
    // The order must match what the model reads: the sustain level stands before the release
    // length here, unlike in Case. Nine digits are enough to carry a float through text unchanged.
    text << c.d << " " << c.a << " " << c.h << " " << c.dc << " " << c.s << " " << c.r << " " << c.release_after << " "
         << c.blocks.size();
    for (uint32_t b : c.blocks) text << " " << b;
    text << "\n";
    cases.push_back(c);
  }
  rex::testing::OracleFiles files;
  { std::ofstream(files.Path("cases.txt")) << text.str(); }
  ASSERT_TRUE(Oracle(files, "envelope"));
  const auto want = files.ReadFloats("gains.f32");
  size_t at = 0;
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(n);
    Fresh();
    Params(c.d, c.a, c.h, c.dc, c.r, c.s);
    Op(addr::kSndBEnvelopeNodeStart);
    int bad = 0;
    for (size_t b = 0; b < c.blocks.size(); ++b) {
      if (b == c.release_after) Op(addr::kSndBEnvelopeNodeRelease);
      const auto got = Render(c.blocks[b]);
      for (uint32_t k = 0; k < c.blocks[b]; ++k, ++at) {
        ASSERT_LT(at, want.size());
        // The model marks frames of a block that carries nothing with NaN. The loop header still
        // advances at on this path, which keeps the two sequences aligned.
        if (std::isnan(want[at])) {
          if (WrittenFlag(bus_, 0) != 0 && bad++ < 3) ADD_FAILURE() << "block " << b << " should carry nothing";
          continue;
        }
        // For floats of the same sign the difference of the bit patterns counts the representable
        // steps between them, so one step of rounding difference is accepted.
        const int32_t ulps = std::abs(int32_t(Bits(got[k])) - int32_t(Bits(want[at])));
        if (ulps > 1 && bad++ < 3) ADD_FAILURE() << "block " << b << " frame " << k << ": " << got[k] << " vs " << want[at];
      }
    }
    EXPECT_EQ(State(), envelope::kFinished);
  }
  EXPECT_EQ(at, want.size());
}

TEST_F(EnvelopeTest, BlockSplitsGiveTheSameGainsBitForBit) {
  std::vector<float> whole, split;
  Params(100, 300, 50, 400, 0, 0.3f);
  Op(addr::kSndBEnvelopeNodeStart);
  for (int i = 0; i < 8; ++i) {
    auto b = Render(128);
    whole.insert(whole.end(), b.begin(), b.end());
  }
  Fresh();
  Params(100, 300, 50, 400, 0, 0.3f);
  Op(addr::kSndBEnvelopeNodeStart);
  // The sizes add up to the same 1024 frames as eight blocks of 128. The cuts fall at 1, 100, 101,
  // 356, 656, 663 and 1024: one lands on the end of the delay at 100, and the 300-frame block
  // spans the ends of both attack (400) and hold (450).
  for (uint32_t n : {1u, 99u, 1u, 255u, 300u, 7u, 361u}) {
    auto b = Render(n);
    split.insert(split.end(), b.begin(), b.end());
  }
  ASSERT_EQ(whole.size(), split.size());
  for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(Bits(whole[i]), Bits(split[i])) << i;
}

TEST_F(EnvelopeTest, StateTable) {
  // Zero-length segments pass at once: the first block plays at the sustain level.
  Params(0, 0, 0, 0, 0, 0.5f);
  // Start only enters the delay, even when its length is 0; the segments are passed during the
  // next render.
  Op(addr::kSndBEnvelopeNodeStart);
  EXPECT_EQ(State(), envelope::kDelaying);
  EXPECT_EQ(Render(128), std::vector<float>(128, 0.5f));
  EXPECT_EQ(State(), envelope::kSustaining);
  EXPECT_EQ(rex::Load32(base(), node_ + envelope::kCurrentTable), 0u);
  Op(addr::kSndBEnvelopeNodeStart);  // only from idle
  EXPECT_EQ(State(), envelope::kSustaining);
  // A release of length 0 drops to silence at the next render; the block after carries nothing.
  Op(addr::kSndBEnvelopeNodeRelease);
  EXPECT_EQ(State(), envelope::kReleasing);
  EXPECT_EQ(Render(128), std::vector<float>(128, 0.0f));
  EXPECT_EQ(State(), envelope::kFinished);
  Render(128);
  EXPECT_EQ(WrittenFlag(bus_, 0), 0);
  Op(addr::kSndBEnvelopeNodeRelease);
  Op(addr::kSndBEnvelopeNodeStop);
  EXPECT_EQ(State(), envelope::kFinished);

  // A silent sustain ends the envelope after the decay.
  Fresh();
  // Attack and decay end at frame 20, well inside the 128-frame block, so a single render is
  // enough to finish.
  Params(0, 10, 0, 10, 0, 0.0f);
  Op(addr::kSndBEnvelopeNodeStart);
  Render(128);
  EXPECT_EQ(State(), envelope::kFinished);
}

TEST_F(EnvelopeTest, ReleaseMidAttackStartsFromTheLevelReached) {
  // After 128 of 256 attack frames the level is 0.5. The 64-frame release then scales that level:
  // frame 32 gives 0.5 * (1 - 32/64) = 0.25, and frame 64 gives 0.
  Params(0, 256, 0, 0, 64, 1.0f);
  Op(addr::kSndBEnvelopeNodeStart);
  Render(128);
  EXPECT_EQ(State(), envelope::kAttacking);
  EXPECT_EQ(Level(), 0.5f);
  Op(addr::kSndBEnvelopeNodeRelease);
  const auto out = Render(128);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[32], 0.25f);
  EXPECT_EQ(out[64], 0.0f);
  EXPECT_EQ(State(), envelope::kFinished);
}

TEST_F(EnvelopeTest, StopDuringReleaseFadesFromTheCurrentLevelIn128Frames) {
  Params(0, 0, 0, 0, 1000, 0.8f);
  Op(addr::kSndBEnvelopeNodeStart);
  Render(64);
  Op(addr::kSndBEnvelopeNodeRelease);
  Render(100);
  const float l = Level();
  EXPECT_NEAR(l, 0.8f * (1.0f - 100.0f / 1000.0f), 1e-6f);
  // The release has reached about 0.8 * 0.9 = 0.72 here. Stop must keep that level as the start of
  // its own ramp, or the output would jump.
  Op(addr::kSndBEnvelopeNodeStop);
  EXPECT_EQ(State(), envelope::kQuickFade);
  EXPECT_EQ(Level(), l);
  const auto out = Render(256);
  EXPECT_EQ(out[0], l);
  EXPECT_NEAR(out[64], l * 0.5f, 1e-7f);
  EXPECT_EQ(out[128], 0.0f);
  EXPECT_EQ(State(), envelope::kFinished);
}

TEST_F(EnvelopeTest, OneBlockCrossingTwoSegmentEndsUsesThreeSegments) {
  // The delay covers frames 0 to 39, the attack 40 to 79, and the decay starts at 80, so frame 100
  // is 20 frames into it: 1 - 0.5 * 20/1000 = 0.99.
  Params(40, 40, 0, 1000, 0, 0.5f);
  Op(addr::kSndBEnvelopeNodeStart);
  const auto out = Render(128);
  EXPECT_EQ(out[39], 0.0f);                 // delay
  EXPECT_EQ(out[60], 0.5f);                 // attack, half way
  EXPECT_NEAR(out[100], 1.0f - 0.5f * 20.0f / 1000.0f, 1e-6f);  // decay
  EXPECT_EQ(State(), envelope::kDecaying);
}

TEST_F(EnvelopeTest, TimeStandsStillWithoutProducedChannels) {
  Params(0, 1000, 0, 0, 0, 1.0f);
  Op(addr::kSndBEnvelopeNodeStart);
  Render(128);
  channels_ = 0;
  Render(128);
  Render(128);
  EXPECT_EQ(Time(), 128u);
  // The attack resumes at frame 128, giving 0.128. With two channels both get the same gains and
  // the clock moves on by 128 once, not once per channel.
  channels_ = 2;
  const auto out = Render(128);
  EXPECT_EQ(out[0], 128.0f / 1000.0f);
  EXPECT_EQ(Floats(Channel(bus_, 1), 128), out);
  EXPECT_EQ(Time(), 256u);
}

TEST_F(EnvelopeTest, ScaleCopyTailsAndKernelSplit) {
  auto& kernel = FakeAt(bp::kSndBScaledCopy);
  const uint32_t src = Alloc(4 * 80), dst = Alloc(4 * 80);
  std::vector<float> x(80);
  for (uint32_t k = 0; k < 80; ++k) x[k] = float(k) - 40.5f;
  SetFloats(src, x);
  ctx.f1 = 0.3;
  // Of 70 samples the kernel takes 64 and the last 6 are scaled singly. Sample 70 has to stay 0:
  // its source is 29.5, so a kernel call rounded up to 72 would show there.
  Call(addr::kSndBScaleCopy, {dst, src, 70});
  ASSERT_EQ(kernel.count(), 1u);
  EXPECT_EQ(kernel.calls()[0].r5, 64u);
  const auto out = Floats(dst, 80);
  for (uint32_t k = 64; k < 70; ++k) EXPECT_EQ(out[k], x[k] * 0.3f);
  EXPECT_EQ(out[70], 0.0f);
  // 31 samples do not reach the kernel at all, so its call count stays at 1.
  Call(addr::kSndBScaleCopy, {dst, src, 31});
  EXPECT_EQ(kernel.count(), 1u);
}

}  // namespace
}  // namespace game::sound_b_engine
