#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <bit>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/testing/oracle.h"

namespace game::sound_b_processing {
namespace {

using rex::testing::OracleFiles;

constexpr uint32_t kFakes = 0x8FFD3000;
constexpr uint32_t kInputProcess = kFakes + 0x00;
constexpr uint32_t kN = channel_set::kBlockSamples;

// The cells the game's image fills; the values are this test's: L about -3 dB, F about -1 dB, a
// 48 kHz filter rate and a 500 Hz upper edge.
constexpr float kLevel = 0.70710677f;
constexpr float kFold = 0.8912509f;
constexpr float kRate = 48000.0f;
constexpr float kEdge = 500.0f;

struct Design {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, gain = 1;  // identity by default
};

class DownmixTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    LayUnitCells();
    LaySingle(addr::kDownmixLevel, kLevel);
    LaySingle(addr::kDownmixFold, kFold);
    LaySingle(addr::kDownmixFilterRate, kRate);
    LaySingle(addr::kDownmixFilterEdge, kEdge);
    // The filter set-up lays the design of the case, as three coefficients per side.
    design_fake_ = &FakeAt(bm::kSndBIirFilterSetBandPass).Does([this](PPCContext& ctx, uint8_t* base) {
      const uint32_t f = uint32_t(ctx.r3);
      rex::StoreF32(base, f + iir_filter::kGain, design_.gain);
      rex::Store32(base, f + iir_filter::kDenCount, 3);
      rex::Store32(base, f + iir_filter::kNumCount, 3);
      const float den[] = {1.0f, design_.a1, design_.a2}, num[] = {design_.b0, design_.b1, design_.b2};
      for (uint32_t i = 0; i < 3; ++i) {
        rex::StoreF32(base, f + iir_filter::kDen + 4 * i, den[i]);
        rex::StoreF32(base, f + iir_filter::kNum + 4 * i, num[i]);
      }
      rex::Store32(base, f + iir_filter::kWord4, 0);
      ctx.r3 = 1;
    });
    set_ = Alloc(channel_set::kSize);
    for (uint32_t i = 0; i < 16; ++i) rex::Store32(base(), set_ + 4 * i, Alloc(4 * kN));
    Shape(8, 8);
  }
  void Shape(uint32_t buffers, uint32_t channels) {
    rex::Store32(base(), set_ + channel_set::kBufferCount, buffers);
    rex::Store32(base(), set_ + channel_set::kChannelCount, channels);
    rex::Store32(base(), set_ + channel_set::kSampleCount, kN);
  }
  uint32_t Create() {
    Call(addr::kSndBDownmixCreate, {allocator(), 0x5678});
    return uint32_t(Result());
  }
  void Destroy(uint32_t router) {
    rex::CallVirtual(ctx, base(), router, 1, {1});
  }
  uint32_t Buf(uint32_t ch) const { return rex::Load32(base(), set_ + 4 * ch); }
  float Sample(uint32_t ch, uint32_t k) const { return rex::LoadF32(base(), Buf(ch) + 4 * k); }
  uint8_t Present(uint32_t ch) const { return rex::Load8(base(), set_ + channel_set::kPresence + ch); }
  // Channels 0-7 of the input: uniform noise in [-0.2, 0.2] from a fixed seed.
  std::vector<float> Noise(uint32_t channels, uint32_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-0.2f, 0.2f);
    std::vector<float> x(size_t(channels) * n);
    for (float& v : x) v = u(gen);
    return x;
  }
  void LaySet(const std::vector<float>& x, const std::array<uint8_t, 8>& present) {
    for (uint32_t ch = 0; ch < 8; ++ch) {
      for (uint32_t k = 0; k < kN; ++k) rex::StoreF32(base(), Buf(ch) + 4 * k, x[ch * kN + k]);
      rex::Store8(base(), set_ + channel_set::kPresence + ch, present[ch]);
    }
  }
  void SetMode(uint32_t router, uint32_t mode) { Call(addr::kSndBDownmixSetMode, {router, mode}); }
  float Gain(uint32_t router, uint32_t ch) const { return rex::LoadF32(base(), router + downmix::kRoutes + downmix::kRouteGain + 4 * ch); }
  int32_t Route(uint32_t router, uint32_t ch, uint32_t k) const {
    return int32_t(rex::Load32(base(), router + downmix::kRoutes + 8 * ch + 4 * k));
  }

  Design design_;
  rex::testing::Fake* design_fake_ = nullptr;
  uint32_t set_ = 0;
};

TEST_F(DownmixTest, ConstructionDesignsTheFilterOnceAndCopiesItToAllEight) {
  design_ = {0.25f, 0.0f, -0.25f, -1.5f, 0.56f, 0.5f};
  const uint32_t router = Create();
  ASSERT_NE(router, 0u);
  EXPECT_EQ(rex::Load32(base(), router), addr::kSndBDownmixClass);
  EXPECT_EQ(rex::Load32(base(), router + 4), 0x5678u);
  EXPECT_EQ(rex::Load32(base(), router + downmix::kMode), 0u);
  EXPECT_EQ(rex::Load32(base(), router + downmix::kOutputChannels), 8u);
  ASSERT_EQ(design_fake_->count(), 1u);
  const auto& call = design_fake_->calls()[0];
  EXPECT_EQ(uint32_t(call.r3), router + downmix::kFilters);
  EXPECT_EQ(call.f1, double(kRate));
  EXPECT_EQ(call.f2, 1.0);
  EXPECT_EQ(call.f3, double(kEdge));
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t f = router + downmix::kFilters + iir_filter::kSize * i;
    EXPECT_EQ(rex::Load32(base(), f), addr::kSndBFilterClass) << i;
    EXPECT_EQ(rex::LoadF32(base(), f + iir_filter::kGain), 0.5f) << i;
    EXPECT_EQ(rex::LoadF32(base(), f + iir_filter::kNum + 8), -0.25f) << i;
    EXPECT_EQ(rex::LoadF32(base(), f + iir_filter::kDen + 8), 0.56f) << i;
    EXPECT_EQ(rex::LoadF32(base(), f + iir_filter::kOutputHistory + 4), 0.0f) << i;
  }
  // Default routes: channels 4 and 5 to both front channels at their levels, the rest nowhere.
  for (uint32_t ch = 0; ch < 8; ++ch) {
    const bool both = ch == 4 || ch == 5;
    EXPECT_EQ(Route(router, ch, 0), both ? 0 : -1) << ch;
    EXPECT_EQ(Route(router, ch, 1), both ? 1 : -1) << ch;
    EXPECT_EQ(Gain(router, ch), both ? kLevel : 1.0f) << ch;
  }
  for (uint32_t w = downmix::kMainLevel; w <= downmix::kLfeLevel; w += 4) EXPECT_EQ(rex::LoadF32(base(), router + downmix::kRoutes + w), kLevel);
  Destroy(router);
  ExpectNoLeaks();

  FailNthAllocation(1);
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgDownmixNoMemory});
}

// Modes 1-9 on a set of noise with presence patterns: the values are bit for bit numpy's float32
// sums in channel order from the router's route table, the presence bytes and the channel count
// follow. Modes 4-6 copy channel 0 onto 1. The low-frequency filter is the identity here.
TEST_F(DownmixTest, ModesOneToNineFoldAsNumpyFloat32SumsInChannelOrder) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is missing";
  struct Case {
    uint32_t mode;
    std::array<uint8_t, 8> present;
    uint32_t channels;
  };
  constexpr std::array<uint8_t, 8> kAll = {1, 1, 1, 1, 1, 1, 1, 1};
  const Case cases[] = {
      {1, kAll, 1}, {2, kAll, 1}, {3, kAll, 6}, {4, kAll, 2}, {5, kAll, 2}, {6, kAll, 6}, {7, kAll, 2}, {8, kAll, 2},
      {9, kAll, 6},
      {4, {0, 1, 0, 0, 0, 0, 0, 0}, 2},  // channel 1 folds into the empty channel 0 and comes back
      {7, {0, 0, 0, 1, 0, 1, 1, 0}, 2},  // destinations empty at first: copied, then added
      {1, {0, 0, 2, 0, 0, 0, 1, 0}, 1},  // any non-zero presence counts
      {6, {0, 0, 0, 0, 0, 1, 0, 0}, 6},  // channel 5 alone, kept: nothing reaches channel 0 or 1
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    const uint32_t router = Create();
    SetMode(router, c.mode);
    Call(addr::kSndBDownmixGetMode, {router});
    EXPECT_EQ(Result(), c.mode);
    const std::vector<float> x = Noise(8, kN, seed++);
    LaySet(x, c.present);
    Shape(8, 8);
    Call(addr::kSndBDownmixProcess, {router, set_});
    EXPECT_EQ(rex::Load32(base(), set_ + channel_set::kChannelCount), c.channels);

    OracleFiles files;
    files.WriteFloats("x.f32", x);
    std::ostringstream routes, kase;
    for (uint32_t ch = 0; ch < 8; ++ch) {
      char g[32];
      std::snprintf(g, sizeof g, "%.9g", double(Gain(router, ch)));
      routes << Route(router, ch, 0) << " " << Route(router, ch, 1) << " " << g << "\n";
    }
    kase << c.mode;
    for (uint8_t p : c.present) kase << " " << int(p);
    std::FILE* f = std::fopen(files.Path("routes.txt").c_str(), "w");
    std::fputs(routes.str().c_str(), f);
    std::fclose(f);
    f = std::fopen(files.Path("case.txt").c_str(), "w");
    std::fputs(kase.str().c_str(), f);
    std::fclose(f);
    ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + RENDER_GRAPH_ORACLE + " fold " + files.folder().string()));
    const std::vector<float> y = files.ReadFloats("y.f32");
    std::istringstream presence(files.ReadText("presence.txt"));
    for (uint32_t ch = 0; ch < 8; ++ch) {
      int want = 0;
      presence >> want;
      EXPECT_EQ(Present(ch) != 0, want != 0) << ch;
      if (want == 0) continue;
      for (uint32_t k = 0; k < kN; ++k) {
        ASSERT_EQ(std::bit_cast<uint32_t>(Sample(ch, k)), std::bit_cast<uint32_t>(y[ch * kN + k])) << ch << "," << k;
      }
    }
    Destroy(router);
  }
  ExpectNoLeaks();
}

// Which input lands in which output, checked against sox's remix with the gains the route sets are
// meant to give in terms of the levels (m = p = b = c = L), written out here by hand: set 0 folds
// everything into channel 0, set 1 keeps the front pair and folds the left members into 0 and the
// right ones into 1.
TEST_F(DownmixTest, ChannelMappingAgreesWithSoxRemix) {
  if (!rex::testing::HasSox()) GTEST_SKIP() << "sox is missing";
  const float m = kLevel, p = kLevel, b = kLevel, c = kLevel, l = kLevel;
  const float mp = m * p, mcf = (m * c) * kFold, mlf = (m * l) * kFold, pbm = (p * b) * m, pb = p * b;
  auto v = [](uint32_t ch, float g) {
    char s[48];
    std::snprintf(s, sizeof s, "%uv%.9g", ch, double(g));
    return std::string(s);
  };
  auto set0 = [&](bool lfe) {
    std::string s = v(1, m) + "," + v(2, m) + "," + v(3, mp) + "," + v(4, mp) + "," + v(5, mcf) + "," + v(7, pbm) + "," + v(8, pbm);
    return lfe ? s + "," + v(6, mlf) : s;
  };
  auto set1 = [&](bool lfe, bool right) {
    std::string s = right ? v(2, 1) + "," + v(4, p) + "," + v(5, c) + "," + v(8, pb) : v(1, 1) + "," + v(3, p) + "," + v(5, c) + "," + v(7, pb);
    return lfe ? s + "," + v(6, l) : s;
  };
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> outputs;  // channels compared
    std::string remix;
  };
  const Case cases[] = {
      {1, {0}, set0(false)},
      {2, {0}, set0(true)},
      {5, {0, 1}, set0(true) + " " + set0(true)},
      {7, {0, 1}, set1(false, false) + " " + set1(false, true)},
      {8, {0, 1}, set1(true, false) + " " + set1(true, true)},
      {9, {0, 1, 5}, set1(false, false) + " " + set1(false, true) + " 0 0 0 6"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("mode " + std::to_string(k.mode));
    const uint32_t router = Create();
    SetMode(router, k.mode);
    const std::vector<float> x = Noise(8, kN, 100 + k.mode);
    LaySet(x, {1, 1, 1, 1, 1, 1, 1, 1});
    Shape(8, 8);
    Call(addr::kSndBDownmixProcess, {router, set_});
    OracleFiles files;
    std::vector<float> interleaved(8 * kN);
    for (uint32_t ch = 0; ch < 8; ++ch) {
      for (uint32_t i = 0; i < kN; ++i) interleaved[8 * i + ch] = x[ch * kN + i];
    }
    files.WriteFloats("in.f32", interleaved);
    ASSERT_TRUE(rex::testing::RunCommand("sox -R -D -t f32 -r 48000 -c 8 " + files.Path("in.f32") + " -t f32 " + files.Path("out.f32") +
                                         " remix " + k.remix + " 2>/dev/null"));
    const std::vector<float> out = files.ReadFloats("out.f32");
    const size_t outs = std::count(k.remix.begin(), k.remix.end(), ' ') + 1;
    ASSERT_EQ(out.size(), outs * kN);
    for (uint32_t ch : k.outputs) {
      EXPECT_EQ(Present(ch), 1) << ch;
      for (uint32_t i = 0; i < kN; ++i) ASSERT_NEAR(Sample(ch, i), out[outs * i + ch], 2e-6) << ch << "," << i;
    }
    Destroy(router);
  }
}

// Channel 5 alone, in mode 8 with L = 1: it is filtered and copied unscaled into channels 0 and 1,
// so channel 0 shows the filter. Twenty blocks agree with scipy's lfilter over the whole signal
// (state carried across calls), and a long run of noise measured with numpy FFTs has the magnitude
// response freqz gives for the same coefficients.
TEST_F(DownmixTest, LowFrequencyFilterAgreesWithLfilterAcrossBlocksAndWithFreqz) {
  if (!rex::testing::HasNumpy() || !rex::testing::RunCommand("/usr/bin/python3 -c 'import scipy.signal' 2>/dev/null")) {
    GTEST_SKIP() << "python3 with scipy is missing";
  }
  const std::string oracle = std::string("/usr/bin/python3 ") + RENDER_GRAPH_ORACLE;
  LaySingle(addr::kDownmixLevel, 1.0f);
  // Twenty blocks through a low-pass whose five coefficients are all non-zero (so every history
  // slot shows), the spectrum through the band-pass from 1 Hz to the edge the router designs.
  for (const uint32_t blocks : {20u, 128u}) {
    SCOPED_TRACE(blocks);
    OracleFiles design;
    ASSERT_TRUE(rex::testing::RunCommand(oracle + (blocks == 20 ? " lowpass " : " design ") + design.folder().string() +
                                         (blocks == 20 ? " 48000 400 0.8" : " 48000 1 500")));
    std::istringstream params(design.ReadText("params.txt"));
    params >> design_.b0 >> design_.b1 >> design_.b2 >> design_.a1 >> design_.a2 >> design_.gain;
    const uint32_t router = Create();
    SetMode(router, 8);
    ASSERT_EQ(Gain(router, 5), 1.0f);
    std::mt19937 gen(7 + blocks);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> x(size_t(blocks) * kN), y(x.size());
    for (float& s : x) s = noise(gen);
    for (uint32_t blk = 0; blk < blocks; ++blk) {
      std::vector<float> block(8 * kN, 0.0f);
      std::copy_n(x.begin() + blk * kN, kN, block.begin() + 5 * kN);
      LaySet(block, {0, 0, 0, 0, 0, 1, 0, 0});
      Shape(8, 8);
      Call(addr::kSndBDownmixProcess, {router, set_});
      ASSERT_EQ(Present(0), 1);
      ASSERT_EQ(Present(5), 0);
      for (uint32_t k = 0; k < kN; ++k) y[blk * kN + k] = Sample(0, k);
    }
    OracleFiles files;
    std::FILE* f = std::fopen(files.Path("params.txt").c_str(), "w");
    std::fputs(design.ReadText("params.txt").c_str(), f);
    std::fclose(f);
    files.WriteFloats("x.f32", x);
    if (blocks == 20) {
      ASSERT_TRUE(rex::testing::RunCommand(oracle + " lfe " + files.folder().string()));
      const std::vector<float> want = files.ReadFloats("y.f32");
      float peak = 0;
      for (float s : want) peak = std::max(peak, std::fabs(s));
      ASSERT_GT(peak, 0.01f);
      for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(y[i], want[i], 1e-4 * peak) << i;
    } else {
      files.WriteFloats("y.f32", y);
      ASSERT_TRUE(rex::testing::RunCommand(oracle + " spectrum " + files.folder().string()));
      std::istringstream rows(files.ReadText("spectrum.txt"));
      double freq = 0, measured = 0, reference = 0;
      int compared = 0;
      while (rows >> freq >> measured >> reference) {
        if (freq <= 0.002 || reference < 0.01) continue;  // below two bins, or below -40 dB
        EXPECT_NEAR(20 * std::log10(measured), 20 * std::log10(reference), 0.5) << freq * 48000 << " Hz";
        ++compared;
      }
      EXPECT_GT(compared, 20);
    }
    Destroy(router);
  }
}

TEST_F(DownmixTest, ModeZeroOnlyPullsTheInputAndNoInputMeansNoPull) {
  const uint32_t router = Create();
  std::array<uint8_t, 8> present = {1, 1, 1, 1, 1, 1, 1, 1};
  const std::vector<float> x = Noise(8, kN, 3);
  // The input fills the set as a real node does.
  auto& input = FakeAt(kInputProcess).Does([&](PPCContext& c, uint8_t*) { LaySet(x, present); (void)c; });
  const uint32_t node = Alloc(32);
  for (uint32_t i = 0; i < 32; i += 4) rex::Store32(base(), node + i, 0);
  rex::Store32(base(), node + tree_object::kClass, NewClass({{0, kInputProcess}}));
  rex::Store32(base(), node + tree_object::kAllocator, allocator());

  Shape(8, 7);
  Call(addr::kSndBDownmixProcess, {router, set_});  // nothing attached: nothing pulled, nothing read
  EXPECT_EQ(input.count(), 0u);
  Call(addr::kSndBTreeAttach, {node, router});
  Call(addr::kSndBDownmixProcess, {router, set_});
  ASSERT_EQ(input.count(), 1u);
  EXPECT_EQ(uint32_t(input.calls()[0].r4), set_);
  EXPECT_EQ(rex::Load32(base(), set_ + channel_set::kChannelCount), 7u);
  for (uint32_t ch = 0; ch < 8; ++ch) {
    EXPECT_EQ(Present(ch), 1);
    EXPECT_EQ(Sample(ch, 9), x[ch * kN + 9]);
  }
  // Setting mode 0 after a mode keeps the routes but folds nothing.
  SetMode(router, 7);
  SetMode(router, 0);
  EXPECT_EQ(rex::Load32(base(), router + downmix::kOutputChannels), 2u);
  Call(addr::kSndBDownmixProcess, {router, set_});
  EXPECT_EQ(rex::Load32(base(), set_ + channel_set::kChannelCount), 7u);
  EXPECT_EQ(Present(3), 1);
  Call(addr::kSndBTreeDetach, {node, router, rex::Load32(base(), router + tree_object::kReceivedHead)});
  Destroy(router);
}

TEST_F(DownmixTest, ShortSetsHighChannelsBadModesAndLookupsAreReported) {
  const uint32_t router = Create();
  // Five buffers in mode 2: channel 5 is marked empty and its filter history stays untouched.
  const uint32_t lfe = router + downmix::kFilters + 5 * iir_filter::kSize;
  design_ = {};
  SetMode(router, 2);
  LaySet(Noise(8, kN, 5), {0, 0, 0, 0, 0, 1, 0, 0});
  Shape(5, 8);
  Call(addr::kSndBDownmixProcess, {router, set_});
  EXPECT_EQ(Present(5), 0);
  EXPECT_EQ(rex::LoadF32(base(), lfe + iir_filter::kInputHistory + 4), 0.0f);

  // Present channels 8-11: a notice each for the first few, then one saying the rest go unreported,
  // then silence; the channels are left as they are.
  ClearNotices();
  Shape(16, 12);
  for (uint32_t ch = 8; ch < 12; ++ch) rex::Store8(base(), set_ + channel_set::kPresence + ch, 1);
  for (uint32_t call = 0; call < 3; ++call) Call(addr::kSndBDownmixProcess, {router, set_});
  std::vector<uint32_t> want(downmix::kChannelNoticeLimit, addr::kMsgDownmixChannelRange);
  want.push_back(addr::kMsgDownmixChannelRangeMuted);
  EXPECT_EQ(NoticeMessages(), want);
  for (uint32_t ch = 8; ch < 12; ++ch) EXPECT_EQ(Present(ch), 1);

  // Mode 10: two notices, mode 0, the default routes, the channel count of before.
  SetMode(router, 7);
  ClearNotices();
  SetMode(router, 10);
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgDownmixBadMode, addr::kMsgDownmixDefaultRoutes}));
  Call(addr::kSndBDownmixGetMode, {router});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(rex::Load32(base(), router + downmix::kOutputChannels), 2u);
  const uint32_t defaults = Alloc(downmix::kTableSize);
  Call(addr::kSndBDownmixDefaultRoutes, {defaults});
  EXPECT_EQ(std::memcmp(rex::HostPtr(base(), defaults), rex::HostPtr(base(), router + downmix::kRoutes), downmix::kTableSize), 0);

  struct Lookup {
    uint32_t ch, slot;
    int32_t want;
    uint32_t notice;
  };
  const Lookup lookups[] = {{8, 0, -1, addr::kMsgDownmixRouteChannel}, {2, 2, -1, addr::kMsgDownmixRouteSlot}, {4, 1, 1, 0}};
  for (const Lookup& l : lookups) {
    ClearNotices();
    Call(addr::kSndBDownmixGetRoute, {router + downmix::kRoutes, l.ch, l.slot});
    EXPECT_EQ(int32_t(Result()), l.want);
    EXPECT_EQ(NoticeMessages(), l.notice ? std::vector<uint32_t>{l.notice} : std::vector<uint32_t>{});
  }
  Destroy(router);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
