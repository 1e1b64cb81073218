#include <fstream>
#include <cmath>
#include <random>

#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {
namespace {

constexpr uint32_t kN = 128;

class SendMixTest : public SoundBEngineTest {
 protected:
  // A send over a scripted source that produces `produced` channels; channel c holds `value(c, k)` and
  // its written flag is `written[c]`.
  uint32_t NewSend(uint32_t produced, std::vector<uint8_t> written, std::function<float(uint32_t, uint32_t)> value) {
    const uint32_t source = NewScripted([=, this](uint32_t, uint32_t request) {
      for (uint32_t c = 0; c < 8; ++c) {
        const uint32_t b = Channel(request, c);
        for (uint32_t k = 0; k < kN; ++k) rex::StoreF32(base(), b + 4 * k, value(c, k));
        rex::Store8(base(), request + sound_b_processing::channel_set::kPresence + c, c < written.size() ? written[c] : 0);
      }
      rex::Store32(base(), request + sound_b_processing::channel_set::kChannelCount, produced);
      seen_rate_ = rex::LoadF32(base(), request + sound_b_processing::channel_set::kSingle76);
      seen_samples_ = rex::Load32(base(), request + sound_b_processing::channel_set::kSampleCount);
    });
    const uint32_t s = Alloc(send::kSize);
    rex::Store32(base(), s + send::kSource, source);
    return s;
  }
  void SetGains(uint32_t s, float gain, float applied_gain) {
    rex::StoreF32(base(), s + send::kGain, gain);
    rex::StoreF32(base(), s + send::kAppliedGain, applied_gain);
  }
  uint32_t Target(uint32_t s, uint32_t ch, uint32_t o) { return s + send::kTarget + 4 * (8 * ch + o); }
  uint32_t Applied(uint32_t s, uint32_t ch, uint32_t o) { return s + send::kApplied + 4 * (8 * ch + o); }
  void Mix(uint32_t bus, uint32_t s) { Call(addr::kSndBSendMix, {bus, s}); }

  float seen_rate_ = 0.0f;
  uint32_t seen_samples_ = 0;
};

TEST_F(SendMixTest, RampAndScaledAddsAgreeWithNumpy) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  std::mt19937 rng(98);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  struct Case { float start, end; uint32_t n; };
  const Case cases[] = {{0.0f, 1.0f, 128}, {1.0f, 0.0f, 128}, {0.25f, -0.75f, 64}, {2.0f, 0.5f, 8}, {-0.3f, 0.9f, 128}};
  rex::testing::OracleFiles ramp, scaled;
  std::string ramp_cases, scaled_cases;
  std::vector<float> x, y0, got_ramp, got_scaled;
  for (const Case& c : cases) {
    const uint32_t in = Alloc(4 * c.n), out = Alloc(4 * c.n), out2 = Alloc(4 * c.n);
    std::vector<float> xi(c.n), yi(c.n);
    for (auto& v : xi) v = u(rng);
    for (auto& v : yi) v = u(rng);
    SetFloats(in, xi);
    SetFloats(out, yi);
    SetFloats(out2, yi);
    ctx.f1 = c.end;
    ctx.f2 = c.start;
    Call(addr::kSndBMixRamp, {out, in, c.n});
    auto r = Floats(out, c.n);
    got_ramp.insert(got_ramp.end(), r.begin(), r.end());
    ctx.f1 = c.end;
    Call(bp::kSndBMixScaledAdd, {out2, in, c.n});
    auto s = Floats(out2, c.n);
    got_scaled.insert(got_scaled.end(), s.begin(), s.end());
    x.insert(x.end(), xi.begin(), xi.end());
    y0.insert(y0.end(), yi.begin(), yi.end());
    ramp_cases += std::to_string(c.start) + " " + std::to_string(c.end) + " " + std::to_string(c.n) + "\n";
    scaled_cases += std::to_string(c.end) + " " + std::to_string(c.n) + "\n";
  }
  for (auto* f : {&ramp, &scaled}) {
    f->WriteFloats("x.f32", x);
    f->WriteFloats("y0.f32", y0);
  }
  { std::ofstream(ramp.Path("cases.txt")) << ramp_cases; }
  { std::ofstream(scaled.Path("cases.txt")) << scaled_cases; }
  ASSERT_TRUE(Oracle(ramp, "ramp"));
  ASSERT_TRUE(Oracle(scaled, "scaled"));
  const auto want_ramp = ramp.ReadFloats("y.f32"), want_scaled = scaled.ReadFloats("y.f32");
  ASSERT_EQ(want_ramp.size(), got_ramp.size());
  for (size_t i = 0; i < got_ramp.size(); ++i) {
    EXPECT_NEAR(got_ramp[i], want_ramp[i], 1e-6 * std::max(1.0, std::fabs(double(want_ramp[i])))) << i;
    EXPECT_NEAR(got_scaled[i], want_scaled[i], 1e-6 * std::max(1.0, std::fabs(double(want_scaled[i])))) << i;
  }
}

TEST_F(SendMixTest, RampWorkedCases) {
  const uint32_t in = Alloc(4 * kN), out = Alloc(4 * kN);
  SetFloats(in, std::vector<float>(kN, 1.0f));
  ctx.f1 = 1.0;
  ctx.f2 = 0.0;
  Call(addr::kSndBMixRamp, {out, in, kN});
  for (uint32_t j = 0; j < kN; ++j) EXPECT_EQ(rex::LoadF32(base(), out + 4 * j), float(j) / 128.0f) << j;
  SetFloats(out, std::vector<float>(kN, 0.0f));
  ctx.f1 = 0.0;
  ctx.f2 = 1.0;
  Call(addr::kSndBMixRamp, {out, in, kN});
  EXPECT_EQ(rex::LoadF32(base(), out), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), out + 4 * (kN - 1)), 1.0f / 128.0f);
  // n = 0 touches nothing.
  SetFloats(out, {7.0f});
  Call(addr::kSndBMixRamp, {out, in, 0});
  EXPECT_EQ(rex::LoadF32(base(), out), 7.0f);
}

// One source channel (written or not) into a two-channel bus: which kernel runs for column 0 and what
// the applied gain of the column becomes.
TEST_F(SendMixTest, EdgeCaseTable) {
  enum Kernel { kNone, kAdd, kScaled, kRamp };
  struct Row {
    const char* what;
    float gain, applied_gain, target, applied;
    uint8_t written;
    Kernel kernel;
    float applied_after;
  };
  const float nan = std::nanf("");
  const Row rows[] = {
      {"unchanged unit gains: plain add", 1.0f, 1.0f, 1.0f, 1.0f, 1, kAdd, 1.0f},
      {"unchanged half entry: scaled add", 1.0f, 1.0f, 0.5f, 0.5f, 1, kScaled, 0.5f},
      {"unchanged silence inside the skip band", 1.0f, 1.0f, 0.0f, 0.0f, 1, kNone, 0.0f},
      {"unchanged gain just past the band is mixed", 1.0f, 1.0f, 2e-5f, 2e-5f, 1, kScaled, 2e-5f},
      {"master gain 1 -> 0 ramps", 0.0f, 1.0f, 1.0f, 1.0f, 1, kRamp, 1.0f},
      {"entry changed ramps and reaches the target", 1.0f, 1.0f, 0.25f, 1.0f, 1, kRamp, 0.25f},
      {"a NaN gain counts as changed", nan, 1.0f, 1.0f, 1.0f, 1, kRamp, 1.0f},
      {"silent source channel jumps to the target", 1.0f, 1.0f, 0.25f, 1.0f, 0, kNone, 0.25f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const uint32_t s = NewSend(1, {r.written}, [](uint32_t, uint32_t k) { return 1.0f + float(k); });
    SetGains(s, r.gain, r.applied_gain);
    rex::StoreF32(base(), Target(s, 0, 0), r.target);
    rex::StoreF32(base(), Applied(s, 0, 0), r.applied);
    const uint32_t bus = NewBus(2, kN, 0.5f);
    const size_t adds = add_->count(), scaleds = scaled_->count();
    auto& ramp = FakeAt(addr::kSndBMixRamp);
    Mix(bus, s);
    const Kernel ran = add_->count() > adds ? kAdd : scaled_->count() > scaleds ? kScaled : ramp.count() ? kRamp : kNone;
    EXPECT_EQ(ran, r.kernel);
    EXPECT_EQ(rex::LoadF32(base(), Applied(s, 0, 0)), r.applied_after);
    EXPECT_EQ(WrittenFlag(bus, 0), r.kernel == kNone ? 0 : 1);
    if (!std::isnan(r.gain)) {
      EXPECT_EQ(rex::LoadF32(base(), s + send::kAppliedGain), r.gain);
    }
    if (r.kernel == kRamp) {
      EXPECT_EQ(ramp.calls()[0].r5, kN);
      EXPECT_EQ(float(ramp.calls()[0].f2), r.applied_gain * r.applied);
    }
  }
}

TEST_F(SendMixTest, MasterFadeEndsAtOneOver128AndNextBlockIsSkipped) {
  const uint32_t s = NewSend(2, {1, 1}, [](uint32_t, uint32_t) { return 1.0f; });
  SetGains(s, 0.0f, 1.0f);
  for (uint32_t ch = 0; ch < 2; ++ch) {
    rex::StoreF32(base(), Target(s, ch, ch), 1.0f);
    rex::StoreF32(base(), Applied(s, ch, ch), 1.0f);
  }
  const uint32_t bus = NewBus(2, kN);
  Mix(bus, s);
  EXPECT_EQ(seen_rate_, 48000.0f);
  EXPECT_EQ(seen_samples_, kN);
  for (uint32_t o = 0; o < 2; ++o) {
    const auto out = Floats(Channel(bus, o), kN);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[kN - 1], 1.0f / 128.0f);
  }
  EXPECT_EQ(rex::LoadF32(base(), s + send::kAppliedGain), 0.0f);
  const uint32_t bus2 = NewBus(2, kN, 3.0f);
  Mix(bus2, s);
  EXPECT_EQ(Floats(Channel(bus2, 0), kN), std::vector<float>(kN, 3.0f));
  EXPECT_EQ(WrittenFlag(bus2, 0), 0);
}

TEST_F(SendMixTest, NothingProducedLeavesBusAndSendAlone) {
  const uint32_t s = NewSend(0, {1}, [](uint32_t, uint32_t) { return 1.0f; });
  SetGains(s, 0.5f, 1.0f);
  rex::StoreF32(base(), Target(s, 0, 0), 0.25f);
  rex::StoreF32(base(), Applied(s, 0, 0), 1.0f);
  const uint32_t bus = NewBus(2, kN, 2.0f);
  Mix(bus, s);
  EXPECT_EQ(Floats(Channel(bus, 0), kN), std::vector<float>(kN, 2.0f));
  EXPECT_EQ(rex::LoadF32(base(), s + send::kAppliedGain), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), Applied(s, 0, 0)), 1.0f);
}

TEST_F(SendMixTest, NarrowBusSkipsColumnsAndExtrasWithoutTouchingTheirGains) {
  const uint32_t s = NewSend(1, {1}, [](uint32_t, uint32_t) { return 1.0f; });
  SetGains(s, 1.0f, 1.0f);
  for (uint32_t o = 0; o < 8; ++o) rex::StoreF32(base(), Target(s, 0, o), 0.5f);
  for (uint32_t k = 0; k < 8; ++k) rex::StoreF32(base(), s + send::kTargetExtra + 4 * k, 0.5f);
  const uint32_t bus = NewBus(2, kN);
  Mix(bus, s);
  for (uint32_t o = 0; o < 8; ++o) EXPECT_EQ(rex::LoadF32(base(), Applied(s, 0, o)), o < 2 ? 0.5f : 0.0f) << o;
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(rex::LoadF32(base(), s + send::kAppliedExtra + 4 * k), 0.0f) << k;
}

TEST_F(SendMixTest, ExtraChannelsFollowSourceChannelZero) {
  const uint32_t s = NewSend(2, {1, 1}, [](uint32_t c, uint32_t) { return c == 0 ? 1.0f : 100.0f; });
  SetGains(s, 1.0f, 1.0f);
  rex::StoreF32(base(), s + send::kTargetExtra + 4 * 0, 0.5f);   // bus 8: ramps 0 -> 0.5
  rex::StoreF32(base(), s + send::kTargetExtra + 4 * 1, 0.25f);  // bus 9: unchanged 0.25, scaled add
  rex::StoreF32(base(), s + send::kAppliedExtra + 4 * 1, 0.25f);
  rex::StoreF32(base(), s + send::kTargetExtra + 4 * 2, -0.5f);  // bus 10: both below the band's top
  const uint32_t bus = NewBus(16, kN);
  Mix(bus, s);
  const auto b8 = Floats(Channel(bus, 8), kN);
  EXPECT_EQ(b8[0], 0.0f);
  EXPECT_EQ(b8[64], 0.25f);
  EXPECT_EQ(Floats(Channel(bus, 9), kN), std::vector<float>(kN, 0.25f));
  EXPECT_EQ(Floats(Channel(bus, 10), kN), std::vector<float>(kN, 0.0f));
  EXPECT_EQ(rex::LoadF32(base(), s + send::kAppliedExtra), 0.5f);
  EXPECT_EQ(rex::LoadF32(base(), s + send::kAppliedExtra + 8), 0.0f);
  EXPECT_EQ(WrittenFlag(bus, 8) + WrittenFlag(bus, 9) + WrittenFlag(bus, 10), 2);
}

// Mended: a source reporting more than eight channels is taken as eight; a bus block longer than the
// request's 128 samples moves only those (the kernels never read past the request's buffers).
TEST_F(SendMixTest, OversizedReportsAreBounded) {
  const uint32_t s = NewSend(12, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, [](uint32_t, uint32_t) { return 1.0f; });
  SetGains(s, 1.0f, 1.0f);
  for (uint32_t ch = 0; ch < 8; ++ch) {
    rex::StoreF32(base(), Target(s, ch, 0), 1.0f);
    rex::StoreF32(base(), Applied(s, ch, 0), 1.0f);
  }
  const uint32_t bus = NewBus(1, 256);
  Mix(bus, s);
  ASSERT_EQ(add_->count(), 8u);
  for (const auto& c : add_->calls()) EXPECT_EQ(c.r5, 128u);
  const auto out = Floats(Channel(bus, 0), 256);
  EXPECT_EQ(out[127], 8.0f);
  EXPECT_EQ(out[128], 0.0f);
}

// The mix gathers its ramps and runs them itself while the ramp routine stands at its address. Through
// the address one ramp at a time (as when a hook stands there) it must leave the same bus samples,
// written flags and send record, bit for bit, over random sends: ramps, constant and unit gains,
// skipped and NaN entries, silent source channels, short and empty blocks, missing and shared bus
// buffers (which the gathering must not reorder).
TEST_F(SendMixTest, GatheredRampsMatchRampsThroughTheAddress) {
  struct Case { uint32_t n, produced; bool shared; };
  const Case cases[] = {{128, 8, false}, {128, 5, false}, {100, 8, false}, {37, 3, false},
                        {1, 8, false},   {0, 8, false},   {128, 8, true}};
  constexpr int kSeeds = 4;
  struct Result { std::vector<uint32_t> words; };
  // Lays one random send and bus from a seed, mixes them and returns every word the mix may write.
  const auto run = [&](const Case& c, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> source(8 * kN);
    for (auto& v : source) v = u(rng);
    std::vector<uint8_t> written(8);
    for (auto& w : written) w = rng() % 5 != 0;
    const uint32_t s = NewSend(c.produced, written, [source](uint32_t ch, uint32_t k) { return source[kN * ch + k]; });
    const float nan = std::nanf("");
    // Master gains mostly unchanged (so that entries decide) or moving; a NaN now and then.
    const float masters[] = {1.0f, 1.0f, 0.9f, 0.4f};
    const float master = rng() % 40 == 0 ? nan : masters[rng() % 4];
    SetGains(s, master, rng() % 2 ? master : masters[rng() % 4]);
    // Entries: unchanged (constant, unit, inside the skip band), changed, or (rarely) NaN.
    const auto entry = [&](uint32_t target, uint32_t applied) {
      const float v = u(rng);
      const uint32_t kind = rng() % 60;
      if (kind < 10) {
        rex::StoreF32(base(), target, v);
        rex::StoreF32(base(), applied, v);
      } else if (kind < 20) {
        rex::StoreF32(base(), target, 1.0f);
        rex::StoreF32(base(), applied, 1.0f);
      } else if (kind < 28) {
        rex::StoreF32(base(), target, 0.0f);
        rex::StoreF32(base(), applied, 0.0f);
      } else {
        rex::StoreF32(base(), target, kind == 59 ? nan : v);
        rex::StoreF32(base(), applied, u(rng));
      }
    };
    for (uint32_t ch = 0; ch < 8; ++ch) {
      for (uint32_t o = 0; o < 8; ++o) entry(Target(s, ch, o), Applied(s, ch, o));
    }
    for (uint32_t k = 0; k < 8; ++k) entry(s + send::kTargetExtra + 4 * k, s + send::kAppliedExtra + 4 * k);
    const uint32_t bus = NewBus(16, c.n);
    for (uint32_t o = 0; o < 16; ++o) {
      std::vector<float> fill(c.n);
      for (auto& v : fill) v = u(rng);
      SetFloats(Channel(bus, o), fill);
    }
    rex::Store32(base(), bus + 4 * (3 + rng() % 10), 0);  // one bus channel without a buffer
    if (c.shared) rex::Store32(base(), bus + 4 * 1, Channel(bus, 0));
    Mix(bus, s);
    Result r;
    for (uint32_t o = 0; o < 16; ++o) {
      const uint32_t b = Channel(bus, o);
      for (uint32_t k = 0; b != 0 && k < c.n; ++k) r.words.push_back(rex::Load32(base(), b + 4 * k));
    }
    for (uint32_t i = 0; i < 16; ++i) r.words.push_back(WrittenFlag(bus, i));
    for (uint32_t i = send::kGain; i < send::kSize; i += 4) r.words.push_back(rex::Load32(base(), s + i));
    return r;
  };
  std::vector<Result> gathered;
  for (const Case& c : cases) {
    for (int seed = 0; seed < kSeeds; ++seed) gathered.push_back(run(c, 98 + seed));
  }
  const rex::runtime::GuestFunction routine = dispatcher().Lookup(addr::kSndBMixRamp);
  auto& through = FakeAt(addr::kSndBMixRamp).Does([routine](PPCContext& c, uint8_t* b) { routine(c, b); });
  size_t i = 0;
  for (const Case& c : cases) {
    for (int seed = 0; seed < kSeeds; ++seed, ++i) {
      SCOPED_TRACE(::testing::Message() << "n " << c.n << ", produced " << c.produced << ", shared " << c.shared << ", seed " << seed);
      const Result r = run(c, 98 + seed);
      ASSERT_EQ(r.words.size(), gathered[i].words.size());
      for (size_t w = 0; w < r.words.size(); ++w) ASSERT_EQ(r.words[w], gathered[i].words[w]) << "word " << w;
    }
  }
  EXPECT_GT(through.count(), 100u);
}

// Every gain ramping: each bus sample is carried through its ramps in source-channel order, the gain
// and the sum each one fused single-precision step, bit for bit as a plain host loop does it (with
// silent source channels and a bus channel without buffer left out, and bus channels 8-15 fed from
// source channel 0). The tree is built without contracted multiply-adds, so only the fused steps
// written out here are fused.
void MixModel(std::vector<std::vector<float>>& bus, const std::vector<float>& x, const std::vector<uint8_t>& live,
              const float* target, const float* applied, float gain, float applied_gain, uint32_t n) {
  const auto ramp = [&](std::vector<float>& y, const float* in, float t, float a) {
    const float start = applied_gain * a, end = gain * t;
    const float step = (end - start) / float(n);
    for (uint32_t i = 0; i < n; ++i) y[i] = std::fmaf(in[i], std::fmaf(float(i), step, start), y[i]);
  };
  for (uint32_t o = 0; o < 16; ++o) {
    if (bus[o].empty()) continue;
    for (uint32_t ch = 0; ch < (o < 8 ? 8u : 1u); ++ch) {
      if (!live[ch]) continue;
      const uint32_t entry = o < 8 ? 8 * ch + o : 64 + (o - 8);
      ramp(bus[o], x.data() + kN * ch, target[entry], applied[entry]);
    }
  }
}

TEST_F(SendMixTest, RampsAreFusedStepsPerSampleInSourceChannelOrder) {
  struct Case { uint32_t n; uint32_t silent; };
  const Case cases[] = {{128, 8}, {128, 6}, {100, 6}, {16, 3}, {7, 0}};
  std::mt19937 rng(1998);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << ", silent source channel " << c.silent);
    std::vector<float> x(8 * kN);
    for (auto& v : x) v = u(rng);
    std::vector<uint8_t> live(8, 1);
    if (c.silent < 8) live[c.silent] = 0;
    const uint32_t s = NewSend(8, live, [x](uint32_t ch, uint32_t k) { return x[kN * ch + k]; });
    SetGains(s, 0.9f, 0.4f);
    // (Extra-row gains positive: one that starts and ends below the skip band's top is skipped.)
    float target[72], applied[72];
    for (uint32_t e = 0; e < 72; ++e) {
      target[e] = e < 64 ? u(rng) : 0.05f + std::fabs(u(rng));
      applied[e] = e < 64 ? u(rng) : 0.05f + std::fabs(u(rng));
      const uint32_t t = e < 64 ? Target(s, e / 8, e % 8) : s + send::kTargetExtra + 4 * (e - 64);
      const uint32_t a = e < 64 ? Applied(s, e / 8, e % 8) : s + send::kAppliedExtra + 4 * (e - 64);
      rex::StoreF32(base(), t, target[e]);
      rex::StoreF32(base(), a, applied[e]);
    }
    const uint32_t bus = NewBus(16, c.n);
    rex::Store32(base(), bus + 4 * 11, 0);
    std::vector<std::vector<float>> want(16);
    for (uint32_t o = 0; o < 16; ++o) {
      if (Channel(bus, o) == 0) continue;
      want[o].resize(c.n);
      for (auto& v : want[o]) v = u(rng);
      SetFloats(Channel(bus, o), want[o]);
    }
    MixModel(want, x, live, target, applied, 0.9f, 0.4f, c.n);
    Mix(bus, s);
    for (uint32_t o = 0; o < 16; ++o) {
      const std::vector<float> got = want[o].empty() ? std::vector<float>{} : Floats(Channel(bus, o), c.n);
      for (uint32_t i = 0; i < want[o].size(); ++i) {
        ASSERT_EQ(Bits(got[i]), Bits(want[o][i])) << "bus channel " << o << ", sample " << i;
      }
    }
    for (uint32_t e = 0; e < 64; ++e) EXPECT_EQ(rex::LoadF32(base(), Applied(s, e / 8, e % 8)), target[e]);
  }
}

// Guest code that runs during the mix (here a hook on the plain add) may rewrite the send's rows: the
// entries after it are read as they are then.
TEST_F(SendMixTest, EntriesAfterGuestCodeAreReadAgain) {
  const uint32_t s = NewSend(1, {1}, [](uint32_t, uint32_t) { return 1.0f; });
  SetGains(s, 1.0f, 1.0f);
  rex::StoreF32(base(), Target(s, 0, 0), 1.0f);  // unit gain: the plain add
  rex::StoreF32(base(), Applied(s, 0, 0), 1.0f);
  rex::StoreF32(base(), Target(s, 0, 1), 0.25f);  // a ramp 1 -> 0.25, until the hook makes it 0.5 -> 0.5
  rex::StoreF32(base(), Applied(s, 0, 1), 1.0f);
  FakeAt(bm::kSndBMixAdd).Does([&](PPCContext&, uint8_t*) {
    rex::StoreF32(base(), Target(s, 0, 1), 0.5f);
    rex::StoreF32(base(), Applied(s, 0, 1), 0.5f);
  });
  const uint32_t bus = NewBus(2, kN);
  Mix(bus, s);
  ASSERT_EQ(scaled_->count(), 1u);
  EXPECT_EQ(float(scaled_->calls()[0].f1), 0.5f);
}

// The request a source renders into is laid whole over whatever the stack held: eight 512-byte
// buffers from the first 16-byte boundary past the record, the other eight words 0, the counts and
// rate, no written flags; its buffer words are 0 again after the mix.
TEST_F(SendMixTest, TheRequestIsLaidWholeOverOldStackBytes) {
  uint32_t request = 0;
  std::vector<uint32_t> words;
  const uint32_t source = NewScripted([&](uint32_t, uint32_t r) {
    request = r;
    for (uint32_t i = 0; i < sound_b_processing::channel_set::kSize / 4; ++i) words.push_back(rex::Load32(base(), r + 4 * i));
  });
  const uint32_t s = Alloc(send::kSize);
  rex::Store32(base(), s + send::kSource, source);
  rex::FillGuest(base(), uint32_t(ctx.r1) - 0x2000, 0xA5, 0x2000);
  Mix(NewBus(1, kN), s);
  ASSERT_EQ(words.size(), sound_b_processing::channel_set::kSize / 4);
  const uint32_t buffers = (request + sound_b_processing::channel_set::kSize + 15) & ~15u;
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(words[k], k < 8 ? buffers + 512 * k : 0u) << k;
  EXPECT_EQ(words[sound_b_processing::channel_set::kBufferCount / 4], 8u);
  EXPECT_EQ(words[sound_b_processing::channel_set::kChannelCount / 4], 0u);
  EXPECT_EQ(words[sound_b_processing::channel_set::kSampleCount / 4], kN);
  EXPECT_EQ(words[sound_b_processing::channel_set::kSingle76 / 4], rex::Load32(base(), addr::kSendRequestParam));
  for (uint32_t i = sound_b_processing::channel_set::kPresence / 4; i < sound_b_processing::channel_set::kSize / 4; ++i) EXPECT_EQ(words[i], 0u) << i;
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(rex::Load32(base(), request + 4 * k), 0u) << k;
}

TEST_F(SendMixTest, OutputLayoutRows) {
  const uint32_t row = Alloc(8);
  struct Case { uint32_t layout, variant; std::vector<uint8_t> want; };
  const Case cases[] = {
      {1, 0, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1, 1, {0, 0, 0, 0, 0, 0, 0, 0}},  // the table's second row
      {2, 0, {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {8, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    Call(addr::kSndBOutputLayoutRow, {c.layout, row, c.variant});
    std::vector<uint8_t> got(8);
    for (uint32_t i = 0; i < 8; ++i) got[i] = rex::Load8(base(), row + i);
    EXPECT_EQ(got, c.want) << c.layout << "/" << c.variant;
  }
  EXPECT_TRUE(notices().empty());
  // Mended: layouts outside 1..8 (or a third variant) read no row past the table.
  for (const auto& [layout, variant] : {std::pair{0u, 0u}, std::pair{9u, 0u}, std::pair{2u, 2u}}) {
    LayWords(row, {0x01010101, 0x01010101});
    Call(addr::kSndBOutputLayoutRow, {layout, row, variant});
    EXPECT_EQ(rex::Load32(base(), row), 0xFFFFFFFFu);
    EXPECT_EQ(rex::Load32(base(), row + 4), 0xFFFFFFFFu);
  }
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>(3, addr::kMsgLayoutRange));
}

}  // namespace
}  // namespace game::sound_b_engine
