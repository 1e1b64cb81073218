#include <cmath>
#include <fstream>
#include <random>

#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {
namespace {

class ResamplerTest : public SoundBEngineTest {
 protected:
  void SetUp() override {
    SoundBEngineTest::SetUp();
    bus_ = NewBus(2, 128);
    Fresh();
  }
  void Fresh() {
    pulls_.clear();
    rates_.clear();
    cursor_ = 0;
    node_ = Alloc(resampler_node::kSize);
    Call(addr::kSndBResamplerNodeConstruct, {node_, allocator(), addr::kResamplerNodeName});
    // The source plays x on two channels from a cursor; pulls are recorded.
    LinkParent(node_, NewScripted([this](uint32_t, uint32_t bus) {
      const uint32_t n = rex::Load32(base(), bus + sound_b_processing::channel_set::kSampleCount);
      pulls_.push_back(n);
      rates_.push_back(rex::LoadF32(base(), bus + sound_b_processing::channel_set::kSingle76));
      for (uint32_t c = 0; c < channels_; ++c) {
        for (uint32_t k = 0; k < n; ++k) {
          const size_t i = cursor_ + k;
          rex::StoreF32(base(), Channel(bus, c) + 4 * k, (i < x_.size() ? x_[i] : 0.0f) * (c == 0 ? 1.0f : -1.0f));
        }
        rex::Store8(base(), bus + sound_b_processing::channel_set::kPresence + c, written_);
      }
      cursor_ += n;
      rex::Store32(base(), bus + sound_b_processing::channel_set::kChannelCount, channels_);
      if (over_report_) rex::Store32(base(), bus + sound_b_processing::channel_set::kSampleCount, n + 1);
    }));
  }
  void SetStep(float step) {
    ctx.f1 = step;
    Call(addr::kSndBResamplerNodeSetStep, {node_});
  }
  float Step() { return rex::LoadF32(base(), node_ + resampler_node::kStep); }
  float Phase() { return rex::LoadF32(base(), node_ + resampler_node::kPhase); }
  uint32_t Resample(uint32_t pull, uint32_t out, uint32_t offset) {
    ctx.f1 = 48000.0;
    Call(addr::kSndBResamplerNodeResample, {node_, bus_, 0, pull, out, offset});
    return uint32_t(Result());
  }
  std::vector<float> RenderBlock() {
    Call(addr::kSndBResamplerNodeRender, {node_, bus_});
    return Floats(Channel(bus_, 0), 128);
  }

  uint32_t node_ = 0, bus_ = 0, channels_ = 2;
  uint8_t written_ = 1;
  bool over_report_ = false;
  std::vector<float> x_;
  size_t cursor_ = 0;
  std::vector<uint32_t> pulls_;
  std::vector<float> rates_;
};

TEST_F(ResamplerTest, ConstructionPassesTheParentThrough) {
  EXPECT_EQ(rex::Load32(base(), node_), addr::kSndBResamplerNodeClass);
  EXPECT_EQ(Step(), 1.0f);
  for (uint32_t c = 0; c < 8; ++c) EXPECT_EQ(rex::Load8(base(), node_ + resampler_node::kHistoryEmpty + c), 1);
  x_ = {3.0f, 4.0f};
  const auto out = RenderBlock();
  EXPECT_EQ(pulls_, std::vector<uint32_t>{128});
  EXPECT_EQ(out[1], 4.0f);
}

TEST_F(ResamplerTest, StepSetterClampsTable) {
  struct Case { float step, want; uint32_t notice; };
  const float lo = 1.0f / 1024.0f, hi = 64.0f;
  const Case cases[] = {{lo, lo, addr::kMsgStepTooSmall}, {0.0f, lo, addr::kMsgStepTooSmall},
                        {std::nanf(""), lo, addr::kMsgStepTooSmall}, {hi, hi, 0},
                        {hi * 2.0f, hi, addr::kMsgStepTooLarge}, {1.5f, 1.5f, 0}};
  for (const Case& c : cases) {
    ClearNotices();
    SetStep(c.step);
    EXPECT_EQ(Step(), c.want) << c.step;
    if (c.notice == 0) {
      EXPECT_TRUE(notices().empty()) << c.step;
    } else {
      ASSERT_EQ(notices().size(), 1u) << c.step;
      EXPECT_EQ(notices()[0].message, c.notice);
      EXPECT_EQ(notices()[0].words, std::vector<uint32_t>{128});
    }
  }
}

TEST_F(ResamplerTest, WorkedChunks) {
  // Step 1, empty history: a b c d pulled for three outputs give 0 a b; d stays unused.
  x_ = {10.0f, 20.0f, 30.0f, 40.0f};
  EXPECT_EQ(Resample(4, 3, 0), 3u);
  EXPECT_EQ(Floats(Channel(bus_, 0), 3), (std::vector<float>{0.0f, 10.0f, 20.0f}));
  EXPECT_EQ(rex::LoadF32(base(), node_ + resampler_node::kPrevious), 20.0f);
  EXPECT_EQ(rex::LoadF32(base(), node_ + resampler_node::kCurrent), 30.0f);
  EXPECT_EQ(Phase(), 1.0f);
  EXPECT_EQ(WrittenFlag(bus_, 0), 1);
  EXPECT_EQ(Produced(bus_), 2u);
  // Step 0.5 from the history (x, y) = (2, 6) at phase 0 with nothing pulled: x, (x + y) / 2, y.
  SetStep(0.5f);
  LayWords(node_ + resampler_node::kPrevious, {Bits(2.0f)});
  LayWords(node_ + resampler_node::kCurrent, {Bits(6.0f)});
  rex::StoreF32(base(), node_ + resampler_node::kPhase, 0.0f);
  EXPECT_EQ(Resample(0, 3, 5), 3u);
  EXPECT_EQ(Floats(Channel(bus_, 0) + 20, 3), (std::vector<float>{2.0f, 4.0f, 6.0f}));
  // A parent rendering no channel: nothing produced and the phase stays.
  channels_ = 0;
  const float phase = Phase();
  EXPECT_EQ(Resample(4, 3, 0), 0u);
  EXPECT_EQ(Phase(), phase);
  // A parent that reports more frames than asked: the bus is cleared and nothing counts.
  channels_ = 2;
  over_report_ = true;
  EXPECT_EQ(Resample(4, 3, 0), 0u);
  EXPECT_EQ(clear_->count(), 1u);
}

// Each output is the serial phase sum's (1 - p) * previous + current * p, fused once, however the
// chunk is computed. `CheckChunk` runs one chunk on both channels and compares it with that loop:
// every written output, the phase and the history left, bit for bit.
struct Chunk {
  float step, phase;
  uint32_t pull, out, offset;
  bool history_empty = false;
  bool second_differs = false;  // the second channel's history state the opposite of the first's
};
class ResamplerChunkTest : public ResamplerTest {
 protected:
  void CheckChunk(const Chunk& c) {
    Fresh();
    rex::StoreF32(base(), node_ + resampler_node::kStep, c.step);  // as stored: the setter's clamp is not the subject
    rex::StoreF32(base(), node_ + resampler_node::kPhase, c.phase);
    for (uint32_t ch = 0; ch < 2; ++ch) {
      rex::StoreF32(base(), node_ + resampler_node::kPrevious + 4 * ch, 0.125f);
      rex::StoreF32(base(), node_ + resampler_node::kCurrent + 4 * ch, -0.5f);
      rex::Store8(base(), node_ + resampler_node::kHistoryEmpty + ch, EmptyAt(c, ch) ? 1 : 0);
    }
    rex::FillGuest(base(), Channel(bus_, 0), 0, 4 * 128);
    rex::FillGuest(base(), Channel(bus_, 1), 0, 4 * 128);
    // The 64 bytes past each buffer's end, which no output may reach.
    rex::FillGuest(base(), Channel(bus_, 0) + 4 * 128, 0xA5, 64);
    rex::FillGuest(base(), Channel(bus_, 1) + 4 * 128, 0xA5, 64);
    ASSERT_EQ(Resample(c.pull, c.out, c.offset), c.out);
    for (uint32_t ch = 0; ch < 2; ++ch) {
      const float sign = ch == 0 ? 1.0f : -1.0f;
      auto x = [&](uint32_t i) { return (i < x_.size() ? x_[i] : 0.0f) * sign; };
      float p = c.phase, previous = 0.125f, current = -0.5f;
      uint32_t used = 0;
      if (EmptyAt(c, ch)) {
        previous = 0.0f;
        current = c.pull > 0 ? x(0) : 0.0f;
        used = 1;
      }
      std::vector<float> want;
      for (uint32_t k = 0; k < c.out; ++k) {
        while (!(p < 1.0f) && used < c.pull) {
          p = p - 1.0f;
          previous = current;
          current = x(used++);
        }
        want.push_back(std::fmaf(1.0f - p, previous, current * p));
        p = p + c.step;
      }
      const uint32_t fit = c.offset < 128 ? std::min(c.out, 128 - c.offset) : 0;
      const auto got = Floats(Channel(bus_, ch) + 4 * c.offset, fit);
      for (uint32_t k = 0; k < fit; ++k) ASSERT_EQ(Bits(got[k]), Bits(want[k])) << "channel " << ch << " output " << k;
      // Nothing after the chunk's outputs is written.
      for (uint32_t k = std::min(c.offset + fit, 128u); k < 128; ++k) ASSERT_EQ(rex::Load32(base(), Channel(bus_, ch) + 4 * k), 0u) << k;
      for (uint32_t b = 0; b < 64; ++b) ASSERT_EQ(rex::Load8(base(), Channel(bus_, ch) + 4 * 128 + b), 0xA5) << ch;
      // The node keeps the last channel's phase (channels differ only when their histories do).
      if (ch == 1) {
        ASSERT_EQ(Bits(Phase()), Bits(p));
      }
      ASSERT_EQ(Bits(rex::LoadF32(base(), node_ + resampler_node::kPrevious + 4 * ch)), Bits(previous)) << ch;
      ASSERT_EQ(Bits(rex::LoadF32(base(), node_ + resampler_node::kCurrent + 4 * ch)), Bits(current)) << ch;
    }
  }
  static bool EmptyAt(const Chunk& c, uint32_t ch) { return ch == 0 ? c.history_empty : c.history_empty != c.second_differs; }
  void SetUp() override {
    ResamplerTest::SetUp();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    x_.resize(128);
    for (auto& v : x_) v = u(rng);
  }
};

// Steps below and above 1, phases from 1 up, input that runs out and outputs past the bus's end;
// steps whose phase comes back to an earlier value (2/3, 1/2, 1/3, 1/6), where the repeats run
// out of input at each point of the round, rounds of 8 and 16 outputs, chunks of more than 128
// outputs, a phase stuck under a step too small to move it, and a NaN phase.
TEST_F(ResamplerChunkTest, ChunksEqualTheSerialSumsBitForBit) {
  const Chunk cases[] = {
      {0.75f, 0.3f, 100, 128, 0}, {0.25f, 1.9f, 40, 128, 0}, {0.999f, 0.0f, 20, 64, 0},  // the input runs out
      {1.5f, 0.5f, 128, 80, 0},   {7.5f, 3.0f, 128, 16, 0},  {0.5f, 5.5f, 30, 50, 3},
      {0.75f, 0.0f, 90, 60, 100},  // 28 outputs fit the bus
      {2.0f / 3.0f, 0.0f, 43, 64, 64},
      {2.0f / 3.0f, 0.0f, 128, 128, 0}, {2.0f / 3.0f, 0.0f, 60, 128, 0}, {2.0f / 3.0f, 0.0f, 61, 128, 0},
      {2.0f / 3.0f, 0.0f, 62, 128, 0},  {2.0f / 3.0f, 1.0f, 128, 128, 0, true}, {2.0f / 3.0f, 0.0f, 0, 128, 0, true},
      {0.5f, 0.25f, 128, 128, 0},       {0.5f, 0.0f, 33, 128, 7},   {1.0f / 3.0f, 0.0f, 128, 128, 0},
      {1.0f / 6.0f, 0.5f, 10, 128, 0},  {1e-9f, 0.5f, 128, 128, 0}, {0.5f, std::nanf(""), 40, 64, 0},
      {0.625f, 0.0f, 128, 128, 0},      {0.625f, 0.0f, 50, 128, 0}, {0.125f, 0.25f, 9, 128, 0},  // rounds of 8
      {0.0625f, 0.0f, 128, 128, 0},     {0.1875f, 0.5f, 20, 128, 0},                            // rounds of 16
      {2.0f / 3.0f, 0.0f, 128, 300, 0}, {0.5f, 0.25f, 128, 200, 9},  // past one group of 128 outputs
      // One channel starting afresh and the other carrying its history: each takes its own frames.
      {1.5f, 0.5f, 128, 80, 0, true, true},  {1.5f, 0.5f, 128, 80, 0, false, true},
      {0.75f, 1.0f, 60, 128, 0, true, true}, {2.0f / 3.0f, 0.0f, 40, 128, 0, false, true},
  };
  for (const Chunk& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.step << " from " << c.phase << ", " << c.pull << " frames");
    CheckChunk(c);
    if (HasFatalFailure()) return;
  }
}

// Random chunks over repeating and other steps and phases on and off the steps' grids.
TEST_F(ResamplerChunkTest, RandomChunksEqualTheSerialSums) {
  std::mt19937 rng(99);
  const float steps[] = {2.0f / 3.0f, 0.5f, 1.0f / 3.0f, 0.625f, 0.1875f, 32000.0f / 44100.0f, 0.91875f};
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int n = 0; n < 400; ++n) {
    const int s = pick(rng);
    Chunk c{s < 7 ? steps[s] : 1.0f / 1024.0f + unit(rng) * (s == 9 ? 3.0f : 0.999f),
            pick(rng) < 5 ? float(pick(rng)) / 8.0f : 2.0f * unit(rng), uint32_t(rng() % 129), 1 + uint32_t(rng() % 128),
            uint32_t(rng() % 24), rng() % 4 == 0};
    SCOPED_TRACE(::testing::Message() << "case " << n << ": step " << c.step << " phase " << c.phase << " pull " << c.pull
                                    << " out " << c.out);
    CheckChunk(c);
    if (HasFatalFailure()) return;
  }
}

// Chunks met again, by this node or another, with other samples and more distinct chunks in between
// than the resampler keeps plans for: pairs that differ only in the frames they may take, the outputs
// they make, the step, the sign of a zero phase or one channel's history.
TEST_F(ResamplerChunkTest, ChunksMetAgainEqualTheSerialSums) {
  const Chunk cases[] = {
      {2.0f / 3.0f, 0.0f, 128, 128, 0}, {2.0f / 3.0f, 0.0f, 60, 128, 0},  {2.0f / 3.0f, 0.0f, 61, 128, 0},
      {2.0f / 3.0f, 0.0f, 128, 96, 0},  {2.0f / 3.0f, 0.0f, 128, 128, 0, false, true},
      {0.5f, 0.25f, 128, 128, 0},       {0.625f, 0.25f, 128, 128, 0},   {0.5f, -0.0f, 40, 64, 0},
      {0.5f, 0.0f, 40, 64, 0},          {1.5f, 0.5f, 128, 80, 0},       {2.0f / 3.0f, 1.0f / 3.0f, 128, 128, 5},
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      for (size_t j : {i, i, (i + 1) % std::size(cases), i}) {
        const Chunk& c = cases[j];
        SCOPED_TRACE(::testing::Message() << "round " << round << ": " << c.step << " from " << c.phase << ", " << c.pull
                                          << " frames, " << c.out << " outputs");
        for (auto& v : x_) v = u(rng);
        CheckChunk(c);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Also shows the mend: the chunk plan never asks for more outputs than the block still needs, so no
// output frame is lost between blocks.
TEST_F(ResamplerTest, AgreesWithNumpyInterpAcrossBlocksAndSteps) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  std::mt19937 rng(98);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (const float step : {0.25f, 0.75f, 1.5f, 2.0f, 3.125f, 7.5f}) {
    SCOPED_TRACE(step);
    Fresh();
    x_.resize(size_t(step * 128 * 6) + 512);
    for (auto& v : x_) v = u(rng);
    SetStep(step);
    std::vector<float> got;
    for (int b = 0; b < 6; ++b) {
      const auto out = RenderBlock();
      got.insert(got.end(), out.begin(), out.end());
      ASSERT_EQ(Produced(bus_), 2u);
    }
    for (float r : rates_) EXPECT_EQ(r, step * 48000.0f);
    for (uint32_t p : pulls_) EXPECT_LE(p, 128u);
    // Output j lies at source position j * step - 1 (the empty history starts from silence).
    std::vector<float> xp(x_.size() + 1), fp(x_.size() + 1), pos(got.size());
    for (size_t i = 0; i < xp.size(); ++i) {
      xp[i] = float(i) - 1.0f;
      fp[i] = i == 0 ? 0.0f : x_[i - 1];
    }
    for (size_t j = 0; j < pos.size(); ++j) pos[j] = float(j) * step - 1.0f;
    rex::testing::OracleFiles files;
    files.WriteFloats("xp.f32", xp);
    files.WriteFloats("fp.f32", fp);
    files.WriteFloats("x.f32", pos);
    ASSERT_TRUE(Oracle(files, "interp"));
    const auto want = files.ReadFloats("y.f32");
    ASSERT_EQ(want.size(), got.size());
    for (size_t j = 0; j < got.size(); ++j) ASSERT_NEAR(got[j], want[j], 1e-6) << j;
  }
}

TEST_F(ResamplerTest, ToneThroughStepPeaksAtStepTimesFrequency) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  const float f = 0.0125f, step = 1.5f;
  x_.resize(16 * 128 * 2 + 512);
  for (size_t i = 0; i < x_.size(); ++i) x_[i] = std::sin(2.0f * float(M_PI) * f * float(i));
  SetStep(step);
  std::vector<float> got;
  for (int b = 0; b < 16; ++b) {
    const auto out = RenderBlock();
    got.insert(got.end(), out.begin(), out.end());
  }
  rex::testing::OracleFiles files;
  files.WriteFloats("y.f32", got);
  ASSERT_TRUE(Oracle(files, "peak"));
  EXPECT_NEAR(std::stod(files.ReadText("peak.txt")), step * f, 1.0 / got.size());
}

TEST_F(ResamplerTest, RenderPlansBoundedChunks) {
  // Step 2, 128 outputs, history filled at phase 0: 254 source frames, at most 128 per chunk.
  x_.assign(1024, 1.0f);
  SetStep(2.0f);
  for (uint32_t c = 0; c < 8; ++c) rex::Store8(base(), node_ + resampler_node::kHistoryEmpty + c, 0);
  RenderBlock();
  uint32_t pulled = 0;
  for (uint32_t p : pulls_) pulled += p;
  EXPECT_GE(pulled, 254u);
  EXPECT_LE(pulled, 256u);
  EXPECT_EQ(WrittenFlag(bus_, 0), 1);
}

// A hook on the chunk operation put in after a render still takes every chunk of the next one.
TEST_F(ResamplerTest, AHookOnTheChunkOperationIsReachedAfterARender) {
  SetStep(1.5f);
  RenderBlock();
  auto& resample = FakeAt(addr::kSndBResamplerNodeResample).Returns(0);
  RenderBlock();
  EXPECT_EQ(resample.count(), 129u);
}

TEST_F(ResamplerTest, RenderEdgeCases) {
  // A chunk operation that never produces: the render stops after 129 chunks.
  auto& resample = FakeAt(addr::kSndBResamplerNodeResample).Returns(0);
  SetStep(1.5f);
  RenderBlock();
  EXPECT_EQ(resample.count(), 129u);
  // No frames asked: the flags are cleared and nothing is chunked.
  rex::Store8(base(), bus_ + sound_b_processing::channel_set::kPresence, 1);
  rex::Store32(base(), bus_ + sound_b_processing::channel_set::kSampleCount, 0);
  Call(addr::kSndBResamplerNodeRender, {node_, bus_});
  EXPECT_EQ(WrittenFlag(bus_, 0), 0);
  EXPECT_EQ(resample.count(), 129u);
  rex::Store32(base(), bus_ + sound_b_processing::channel_set::kSampleCount, 128);
  // A step out of range is clamped with a notice and the block produces nothing (kept: one silent
  // block); StepMax itself is accepted.
  for (const auto& [step, want] : {std::pair{64.0f, 64.0f}, std::pair{1.0f / 1024.0f, 1.0f / 1024.0f}, std::pair{100.0f, 64.0f}}) {
    ClearNotices();
    rex::StoreF32(base(), node_ + resampler_node::kStep, step);
    rex::Store32(base(), bus_ + sound_b_processing::channel_set::kChannelCount, 0);
    const size_t before = resample.count();
    Call(addr::kSndBResamplerNodeRender, {node_, bus_});
    EXPECT_EQ(Step(), want) << step;
    const bool clamped = step != 64.0f;
    EXPECT_EQ(notices().size(), clamped ? 1u : 0u) << step;
    EXPECT_EQ(resample.count() == before, clamped) << step;
    if (clamped) {
      EXPECT_EQ(Produced(bus_), 0u);
    }
  }
}

}  // namespace
}  // namespace game::sound_b_engine
