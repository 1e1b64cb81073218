#include <cmath>
#include <fstream>
#include <random>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/kernels/biquad_host.h"
#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {
namespace {

constexpr uint32_t kBlock = 130;  // 128 through the four-sample kernel, 2 through the scalar step

class FilterNodeTest : public SoundBEngineTest {
 protected:
  void SetUp() override {
    SoundBEngineTest::SetUp();
    node_ = Alloc(filter_node::kSize);
    Call(addr::kSndBFilterNodeConstruct, {node_, allocator(), addr::kFilterNodeName});
    source_ = NewScripted([this](uint32_t, uint32_t bus) {
      for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t k = 0; k < kBlock; ++k) {
          const size_t i = cursor_ + k;
          const float v = c == 2 ? 7.0f : (i < x_.size() ? x_[i] : 0.0f) * (c == 0 ? 1.0f : -0.5f);
          rex::StoreF32(base(), Channel(bus, c) + 4 * k, v);
        }
        rex::Store8(base(), bus + sound_b_processing::channel_set::kPresence + c, c == 2 ? 0 : 1);
      }
      cursor_ += kBlock;
      rex::Store32(base(), bus + sound_b_processing::channel_set::kChannelCount, 3);
    });
    LinkParent(node_, source_);
    bus_ = NewBus(3, kBlock);
  }
  uint32_t Filter(uint32_t i) { return Filter(node_, i); }
  static uint32_t Filter(uint32_t node, uint32_t i) { return node + filter_node::kFilters + channel_filter::kSize * i; }
  void LayCoefficients(uint32_t i, const float (&p)[6], const std::vector<float>& columns) {
    LayCoefficients(node_, i, p, columns);
  }
  void LayCoefficients(uint32_t node, uint32_t i, const float (&p)[6], const std::vector<float>& columns) {
    const uint32_t f = Filter(node, i);
    rex::StoreF32(base(), f + channel_filter::kB0, p[0]);
    rex::StoreF32(base(), f + channel_filter::kB1, p[1]);
    rex::StoreF32(base(), f + channel_filter::kB2, p[2]);
    rex::StoreF32(base(), f + channel_filter::kA1, p[3]);
    rex::StoreF32(base(), f + channel_filter::kA2, p[4]);
    rex::StoreF32(base(), f + channel_filter::kGain, p[5]);
    LayVector(f + channel_filter::kVectors, p[5], p[5], p[5], p[5]);
    for (uint32_t k = 0; k < 32; ++k) rex::StoreF32(base(), f + channel_filter::kVectors + 16 + 4 * k, columns[k]);
  }
  void Corners(float low, float high, uint32_t node = 0) {
    rex::StoreF32(base(), (node ? node : node_) + filter_node::kCornerLow, low);
    rex::StoreF32(base(), (node ? node : node_) + filter_node::kCornerHigh, high);
  }
  // A filter node at `at` after the scripted source, its first three filters on the same random
  // stable section, its corners set.
  uint32_t FilteringNode(uint32_t at) {
    Call(addr::kSndBFilterNodeConstruct, {at, allocator(), addr::kFilterNodeName});
    LinkParent(at, source_);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-0.1f, 0.1f);
    std::vector<float> columns(32);
    for (float& c : columns) c = u(rng);
    const float p[6] = {0.2f, 0.05f, -0.2f, -1.5f, 0.6f, 0.8f};
    for (uint32_t i = 0; i < 3; ++i) LayCoefficients(at, i, p, columns);
    Corners(100.0f, 5000.0f, at);
    return at;
  }
  // The bytes of a guest range.
  std::vector<uint8_t> Bytes(uint32_t at, uint32_t n) {
    std::vector<uint8_t> v(n);
    rex::CopyFromGuest(base(), at, v.data(), n);
    return v;
  }
  std::vector<float> Render(uint32_t channel) {
    Call(addr::kSndBFilterNodeRender, {node_, bus_});
    return Floats(Channel(bus_, channel), kBlock);
  }

  uint32_t node_ = 0, bus_ = 0, source_ = 0;
  std::vector<float> x_;
  size_t cursor_ = 0;
};

TEST_F(FilterNodeTest, ConstructionAndDelete) {
  EXPECT_EQ(rex::Load32(base(), node_), addr::kSndBFilterNodeClass);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rex::Load32(base(), Filter(i)), bp::kSndBFilterClass);
  EXPECT_EQ(rex::LoadF32(base(), node_ + filter_node::kRate), 48000.0f);
  EXPECT_EQ(rex::LoadF32(base(), node_ + filter_node::kCornerLow), 0.0f);
  EXPECT_EQ(rex::LoadF32(base(), node_ + filter_node::kCornerHigh), 0.0f);
  // Both corners 0.0 after construction: the block passes.
  x_ = {1.0f, 2.0f};
  EXPECT_EQ(Render(0)[1], 2.0f);
  // A node of its own memory goes back with the deleting destructor.
  Call(::game::audio_b_base::addr::kSndBNewMode1, {filter_node::kSize, allocator(), 0, 16});
  const uint32_t own = uint32_t(Result());
  Call(addr::kSndBFilterNodeConstruct, {own, allocator(), addr::kFilterNodeName});
  rex::Store32(base(), own + filter_node::kFilters + channel_filter::kSize * 3, 0);
  Call(addr::kSndBFilterNodeDelete, {own, 1});
  EXPECT_EQ(Result(), own);
  ExpectNoLeaks();
}

TEST_F(FilterNodeTest, AgreesWithScipyLfilterOver130SampleBlocks) {
  if (!HasScipy()) GTEST_SKIP() << "python3 with scipy is not installed";
  const float p[6] = {0.2f, 0.05f, -0.2f, -1.5f, 0.6f, 0.8f};
  std::mt19937 rng(98);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  x_.resize(4 * kBlock);
  for (auto& v : x_) v = u(rng);
  rex::testing::OracleFiles files;
  { std::ofstream(files.Path("params.txt")) << "0.2 0.05 -0.2 -1.5 0.6 0.8\n"; }
  files.WriteFloats("x.f32", x_);
  ASSERT_TRUE(Oracle(files, "biquad"));
  const auto columns = files.ReadFloats("columns.f32");
  const auto want = files.ReadFloats("y.f32");
  for (uint32_t i = 0; i < 3; ++i) LayCoefficients(i, p, columns);
  LayWords(Filter(2) + channel_filter::kX1, {Bits(0.125f), Bits(0.25f)});
  Corners(100.0f, 5000.0f);
  std::vector<float> got0, got1;
  for (int b = 0; b < 4; ++b) {
    Call(addr::kSndBFilterNodeRender, {node_, bus_});
    const auto c0 = Floats(Channel(bus_, 0), kBlock), c1 = Floats(Channel(bus_, 1), kBlock);
    got0.insert(got0.end(), c0.begin(), c0.end());
    got1.insert(got1.end(), c1.begin(), c1.end());
    // The unwritten channel keeps its samples and its history.
    EXPECT_EQ(Floats(Channel(bus_, 2), kBlock), std::vector<float>(kBlock, 7.0f));
  }
  EXPECT_EQ(rex::LoadF32(base(), Filter(2) + channel_filter::kX1), 0.125f);
  EXPECT_EQ(rex::LoadF32(base(), Filter(2) + channel_filter::kX2), 0.25f);
  ASSERT_EQ(want.size(), got0.size());
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_NEAR(got0[i], want[i], 1e-5) << i;
    ASSERT_NEAR(got1[i], -0.5f * want[i], 1e-5) << i;
  }
}

// The whole path: corners set through the corner update (the design stands in with fixed scalar
// coefficients), the kernel's vectors built from them, every channel rendered in 130-sample blocks.
TEST_F(FilterNodeTest, CornerUpdateThenRenderAgreesWithScipy) {
  if (!HasScipy()) GTEST_SKIP() << "python3 with scipy is not installed";
  auto& design = FakeAt(bm::kSndBChannelFilterDesign).Does([](PPCContext& c, uint8_t* b) {
    const uint32_t f = uint32_t(c.r3);
    const float p[6] = {0.2f, 0.05f, -0.2f, -1.5f, 0.6f, 0.8f};
    for (const auto& [at, v] : {std::pair{channel_filter::kB0, p[0]}, {channel_filter::kB1, p[1]}, {channel_filter::kB2, p[2]}, {channel_filter::kA1, p[3]}, {channel_filter::kA2, p[4]},
                                {channel_filter::kGain, p[5]}}) {
      rex::StoreF32(b, f + at, v);
    }
  });
  FakeAt(bp::kSndBFilterCopyCoefs).Does([](PPCContext& c, uint8_t* b) {
    for (const uint32_t at : {channel_filter::kGain, channel_filter::kA1, channel_filter::kA2, channel_filter::kB0, channel_filter::kB1, channel_filter::kB2}) {
      rex::Store32(b, uint32_t(c.r3) + at, rex::Load32(b, uint32_t(c.r4) + at));
    }
  });
  ctx.f1 = 100.0;
  ctx.f2 = 5000.0;
  Call(::game::audio_b_base::addr::decoders::kSndBFilterNodeSetCorners, {node_});
  ASSERT_EQ(design.count(), 1u);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  x_.resize(4 * kBlock);
  for (auto& v : x_) v = u(rng);
  rex::testing::OracleFiles files;
  { std::ofstream(files.Path("params.txt")) << "0.2 0.05 -0.2 -1.5 0.6 0.8\n"; }
  files.WriteFloats("x.f32", x_);
  ASSERT_TRUE(Oracle(files, "biquad"));
  const auto want = files.ReadFloats("y.f32");
  std::vector<float> got1;
  for (int b = 0; b < 4; ++b) {
    const auto c1 = Render(1);
    got1.insert(got1.end(), c1.begin(), c1.end());
  }
  for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got1[i], -0.5f * want[i], 1e-5) << i;
}

TEST_F(FilterNodeTest, EitherCornerAtZeroBypasses) {
  const float p[6] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  for (uint32_t i = 0; i < 2; ++i) LayCoefficients(i, p, std::vector<float>(32, 0.0f));
  x_.assign(2 * kBlock, 1.0f);
  for (const auto& [low, high] : {std::pair{0.0f, 5000.0f}, std::pair{100.0f, 0.0f}}) {
    Corners(low, high);
    EXPECT_EQ(Render(0), std::vector<float>(kBlock, 1.0f)) << low << " " << high;
  }
}

TEST_F(FilterNodeTest, IdentitySectionPassesSamplesAndHistoryFollows) {
  // b0 = 1 and gain 1, everything else 0: the kernel's columns are the identity on the block.
  std::vector<float> columns(32, 0.0f);
  for (uint32_t lane = 0; lane < 4; ++lane) columns[4 * (3 - lane) + lane] = 1.0f;  // in(lane) -> out(lane)
  const float p[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  LayCoefficients(0, p, columns);
  LayCoefficients(1, p, columns);
  Corners(100.0f, 5000.0f);
  x_.resize(kBlock);
  for (uint32_t k = 0; k < kBlock; ++k) x_[k] = float(k) * 0.5f;
  EXPECT_EQ(Render(0), x_);
  EXPECT_EQ(rex::LoadF32(base(), Filter(0) + channel_filter::kX1), x_[kBlock - 1]);
  EXPECT_EQ(rex::LoadF32(base(), Filter(0) + channel_filter::kY1), x_[kBlock - 1]);
  EXPECT_EQ(rex::LoadF32(base(), Filter(0) + channel_filter::kX2), x_[kBlock - 2]);
}

// A hook on the block kernel put in after the node has rendered through the kernel's host form still
// sees every group of every filtered channel, and the samples stay those of the host form.
TEST_F(FilterNodeTest, AHookOnTheBlockKernelSeesEveryGroupOnceInstalled) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  x_.resize(2 * kBlock);
  for (auto& v : x_) v = u(rng);
  auto render_twice = [&](uint32_t node, rex::testing::Fake** hook) {
    cursor_ = 0;
    std::vector<std::vector<uint8_t>> blocks;
    for (int b = 0; b < 2; ++b) {
      if (b == 1 && hook) {
        *hook = &FakeAt(bp::kSndBBlockBiquad).Does([](PPCContext& c, uint8_t* m) { sound_b_processing::SndBBlockBiquad(c, m); });
      }
      Call(addr::kSndBFilterNodeRender, {node, bus_});
      for (uint32_t c = 0; c < 2; ++c) blocks.push_back(Bytes(Channel(bus_, c), 4 * kBlock));
      blocks.push_back(Bytes(Filter(node, 0), 2 * channel_filter::kSize));
    }
    return blocks;
  };
  const auto plain = render_twice(FilteringNode(Alloc(filter_node::kSize)), nullptr);
  rex::testing::Fake* hook = nullptr;
  const auto hooked = render_twice(FilteringNode(Alloc(filter_node::kSize)), &hook);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->count(), 2u * (kBlock / 4));  // two written channels, 32 groups each
  EXPECT_EQ(hooked, plain);
}

// Where the kernel's host form would not give the kernel's samples (an unaligned buffer, whose groups
// the kernel writes at their aligned addresses; a buffer over its own filter record) the node calls
// the kernel at its address: the same
// bytes as with a pass-through hook there, which always sends every group through the address.
TEST_F(FilterNodeTest, BuffersTheHostFormCannotTakeGoThroughTheKernel) {
  struct Case {
    const char* what;
    int32_t buffer;  // channel 0's buffer, from its filter record (INT32_MIN: a buffer of its own)
    uint32_t shift;  // bytes past the buffer's start
  };
  const Case cases[] = {
      {"aligned, apart", INT32_MIN, 0},
      {"four bytes past alignment", INT32_MIN, 4},
      {"twelve bytes past alignment", INT32_MIN, 12},
      {"over the record's columns", int32_t(channel_filter::kVectors), 0},
      {"over the record's history", int32_t(channel_filter::kY1) - 4, 0},
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  x_.resize(kBlock);
  for (auto& v : x_) v = u(rng);
  for (const Case& c : cases) {
    std::vector<uint8_t> got[2];
    for (int hooked = 0; hooked < 2; ++hooked) {
      const uint32_t node = FilteringNode(Alloc(filter_node::kSize));
      const uint32_t own = Alloc(4 * kBlock + 32);
      const uint32_t buffer = c.buffer == INT32_MIN ? own : Filter(node, 0) + uint32_t(c.buffer);
      rex::Store32(base(), bus_, buffer + c.shift);
      rex::testing::Fake* hook = nullptr;
      if (hooked) hook = &FakeAt(bp::kSndBBlockBiquad).Does([](PPCContext& x, uint8_t* m) { sound_b_processing::SndBBlockBiquad(x, m); });
      cursor_ = 0;
      Call(addr::kSndBFilterNodeRender, {node, bus_});
      if (hook) {
        EXPECT_EQ(hook->count(), 2u * (kBlock / 4)) << c.what;
      }
      // The two filtered channels' records and samples (the node's header holds addresses).
      for (const auto& part : {Bytes(Filter(node, 0), 2 * channel_filter::kSize), Bytes(buffer, 4 * kBlock + 16),
                               Bytes(Channel(bus_, 1), 4 * kBlock)}) {
        got[hooked].insert(got[hooked].end(), part.begin(), part.end());
      }
      // The next case starts without the hook.
      if (hooked) dispatcher().SetFunction(bp::kSndBBlockBiquad, &sound_b_processing::SndBBlockBiquad);
    }
    EXPECT_TRUE(got[0] == got[1]) << c.what;
  }
}

}  // namespace
}  // namespace game::sound_b_engine
