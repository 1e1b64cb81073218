// 64 voices rendered into 8 output channels, one 128-sample block at a time, as the library's voice
// path does it through the dispatcher: a prepared source block through the block biquad, an envelope
// gain from a curve applied with the scaled copy, the pan gains in output order and the scaled add
// into each channel. Beside it, a plain C++ loop of the same arithmetic on host arrays. Both are
// checked to give the same channels first; the real-time factor at 48 kHz and the ratio of the two
// are printed at the end.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

namespace addr = game::sound_b_processing::addr;
namespace bq = game::sound_b_processing::biquad_block;
namespace cv = game::sound_b_processing::curve;
namespace sl = game::sound_b_processing::speaker_layout;

constexpr uint32_t kVoices = 64;
constexpr uint32_t kBlock = 128;
constexpr uint32_t kChannels = 8;
constexpr uint32_t kSourceBlocks = 16;  // each voice cycles through this much prepared source
constexpr double kRate = 48000.0;

// Biquad columns of a low-pass section (b = 0.0675, 0.135, 0.0675; a = 1, -1.143, 0.4128), lane by
// lane for in3, in2, in1, in0, xp1, xp2, yp1, yp2.
struct Columns {
  float c[8][4];
};
Columns MakeColumns() {
  const double b0 = 0.0675, b1 = 0.135, b2 = 0.0675, a1 = -1.143, a2 = 0.4128;
  Columns out{};
  for (int var = 0; var < 8; ++var) {
    double x[6] = {}, y[6] = {};  // x[0] = xp2, x[1] = xp1, x[2..5] = in0..in3; y likewise
    if (var < 4) x[2 + (3 - var)] = 1;
    if (var == 4) x[1] = 1;
    if (var == 5) x[0] = 1;
    if (var == 6) y[1] = 1;
    if (var == 7) y[0] = 1;
    for (int n = 0; n < 4; ++n) y[n + 2] = b0 * x[n + 2] + b1 * x[n + 1] + b2 * x[n] - a1 * y[n + 1] - a2 * y[n];
    for (int j = 0; j < 4; ++j) out.c[var][j] = float(y[j + 2]);
  }
  return out;
}

struct VoiceSetup {
  float azimuth, focus, envelope_x;
};

struct Scene {
  Columns columns = MakeColumns();
  std::vector<std::vector<float>> source;  // per voice, kSourceBlocks * kBlock samples
  std::vector<VoiceSetup> voices;
  float curve[4][2] = {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.6f, 0.5f}, {1.0f, 0.0f}};
  float angles[8] = {0, -2.0f, -0.5f, 0.5f, 2.0f, 0, 0, 0};
  Scene() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> s(-1.0f, 1.0f), u(0.0f, 1.0f);
    source.assign(kVoices, std::vector<float>(kSourceBlocks * kBlock));
    for (auto& v : source) {
      for (auto& x : v) x = s(rng);
    }
    for (uint32_t i = 0; i < kVoices; ++i) voices.push_back({s(rng) * 3.0f, u(rng), u(rng)});
  }
};

// The voice path through the dispatcher on guest memory.
struct GuestPath {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, next = 0;
  uint32_t source[kVoices] = {}, state[kVoices] = {}, curve_at = 0, layout = 0, work = 0, filtered = 0, gains = 0;
  uint32_t channels = 0;
  uint32_t block_index = 0;
  const Scene& scene;

  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t at = next;
    next += (n + 15) & ~15u;
    return at;
  }

  explicit GuestPath(const Scene& s) : scene(s) {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(16 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    // Constants of the pan law (radians; cos/sin over a quarter turn) and the start-up layout.
    rex::StoreF32(base(), addr::kZeroF, 0.0f);
    rex::StoreF32(base(), addr::kOneF, 1.0f);
    rex::StoreF32(base(), addr::kMinusOneF, -1.0f);
    rex::StoreF32(base(), addr::kPanHalf, std::numbers::pi_v<float>);
    rex::StoreF32(base(), addr::kPanTurn, 2 * std::numbers::pi_v<float>);
    rex::StoreF64(base(), addr::kPanTurnDouble, 2 * std::numbers::pi);
    rex::StoreF32(base(), addr::kPanLow, -std::numbers::pi_v<float>);
    rex::StoreF32(base(), addr::kPanMid, 0.5f);
    rex::StoreF32(base(), addr::kPanQ, 1.0f);
    rex::StoreF32(base(), addr::kPanQNeg, -1.0f);
    rex::StoreF32(base(), addr::kPanPhase, std::numbers::pi_v<float> / 4);
    layout = Bytes(sl::kSize);
    rex::Store32(base(), layout + sl::kCount, 4);
    rex::Store32(base(), layout + sl::kFirst, 1);
    for (uint32_t i = 0; i < 8; ++i) rex::StoreF32(base(), layout + sl::kAngles + 4 * i, scene.angles[i]);
    curve_at = Bytes(cv::kSize);
    const uint32_t points = Bytes(32);
    for (uint32_t i = 0; i < 4; ++i) {
      rex::StoreF32(base(), points + 8 * i, scene.curve[i][0]);
      rex::StoreF32(base(), points + 8 * i + 4, scene.curve[i][1]);
    }
    rex::Store32(base(), curve_at + cv::kPointCount, 4);
    rex::Store32(base(), curve_at + cv::kPoints, points);
    for (uint32_t v = 0; v < kVoices; ++v) {
      source[v] = Bytes(4 * kSourceBlocks * kBlock);
      for (uint32_t i = 0; i < kSourceBlocks * kBlock; ++i) rex::StoreF32(base(), source[v] + 4 * i, scene.source[v][i]);
      state[v] = Bytes(bq::kSize);
      for (uint32_t k = 0; k < 8; ++k) {
        for (uint32_t j = 0; j < 4; ++j) rex::StoreF32(base(), state[v] + bq::kColumnIn3 + 16 * k + 4 * j, scene.columns.c[k][j]);
      }
      for (uint32_t j = 0; j < 4; ++j) rex::StoreF32(base(), state[v] + bq::kGain + 4 * j, 1.0f);
    }
    filtered = Bytes(4 * kBlock);
    work = Bytes(4 * kBlock);
    gains = Bytes(32);
    channels = Bytes(4 * kBlock * kChannels);
  }

  void RenderBlock() {
    uint8_t* b = base();
    rex::FillGuest(b, channels, 0, 4 * kBlock * kChannels);
    const uint32_t offset = 4 * kBlock * (block_index++ % kSourceBlocks);
    for (uint32_t v = 0; v < kVoices; ++v) {
      const uint8_t* src = rex::HostPtr(b, source[v] + offset);
      for (uint32_t i = 0; i < kBlock; i += 4) {
        for (uint32_t j = 0; j < 4; ++j) ctx.v1.u32[j] = rex::LoadBE32(src + 4 * (i + j));
        rex::CallGuest(ctx, b, addr::kSndBBlockBiquad, {filtered + 4 * i, state[v]});
      }
      ctx.f1 = scene.voices[v].envelope_x;
      rex::CallGuest(ctx, b, addr::kSndBCurveEval, {curve_at});
      rex::CallGuest(ctx, b, addr::kSndBScaledCopy, {work, filtered, kBlock});  // f1 holds the envelope
      ctx.f1 = scene.voices[v].azimuth;
      ctx.f2 = scene.voices[v].focus;
      rex::CallGuest(ctx, b, addr::kSndBPanGainsToOutputs, {layout, 0, 0, gains});
      for (uint32_t c = 0; c < kChannels; ++c) {
        ctx.f1 = rex::LoadF32(b, gains + 4 * c);
        rex::CallGuest(ctx, b, addr::kSndBMixScaledAdd, {channels + 4 * kBlock * c, work, kBlock});
      }
    }
  }
  std::vector<float> Channels() {
    std::vector<float> out(kBlock * kChannels);
    for (uint32_t i = 0; i < out.size(); ++i) out[i] = rex::LoadF32(base(), channels + 4 * i);
    return out;
  }
};

// The same arithmetic as a plain loop on host arrays.
struct PlainPath {
  const Scene& scene;
  struct State {
    float xp1 = 0, xp2 = 0, yp1 = 0, yp2 = 0;
  };
  std::vector<State> states = std::vector<State>(kVoices);
  std::vector<float> channels = std::vector<float>(kBlock * kChannels);
  uint32_t block_index = 0;
  explicit PlainPath(const Scene& s) : scene(s) {}

  float Envelope(float x) const {
    const auto& p = scene.curve;
    if (!(x > p[0][0])) return p[0][1];
    if (!(x < p[3][0])) return p[3][1];
    int i = 1;
    while (i < 3 && p[i][0] < x) ++i;
    const float t = (x - p[i - 1][0]) / (p[i][0] - p[i - 1][0]);
    return std::fmaf(p[i][1] - p[i - 1][1], t, p[i - 1][1]);
  }
  void Pan(float azimuth, float focus, float out[8]) const {
    float g[8] = {}, l[8] = {};
    const float pi = std::numbers::pi_v<float>, turn = 2 * pi;
    const float eq = float(std::sqrt(double(1.0f / 4.0f)));
    const float base_weight = 1.0f - focus;
    float a = float(std::fmod(double(azimuth), 2 * std::numbers::pi));
    if (a < -pi) a = a + turn;
    if (a > pi) a = a - turn;
    const float* ang = scene.angles;
    int lo = 4, hi = 1;
    float offset = a - ang[4], span = (ang[1] - ang[4]) + turn;
    if (offset < 0.0f) offset = offset + turn;
    for (int i = 1; i < 4; ++i) {
      if (ang[i] <= a && a < ang[i + 1]) {
        lo = i, hi = i + 1, offset = a - ang[i], span = ang[i + 1] - ang[i];
        break;
      }
    }
    const float half = span * 0.5f;
    float x = (offset - half) / half;
    x = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    const float t = (x + 1.0f) * (pi / 4);
    g[lo] = float(std::cos(double(t)));
    g[hi] = float(std::sin(double(t)));
    for (int j = 1; j <= 4; ++j) l[j] = std::fmaf(g[j], focus, base_weight * eq);
    const int from[8] = {2, 3, 1, 4, -1, -1, 0, 5};
    for (int i = 0; i < 8; ++i) out[i] = from[i] < 0 ? 0.0f : l[from[i]];
  }
  void RenderBlock() {
    std::fill(channels.begin(), channels.end(), 0.0f);
    const uint32_t offset = kBlock * (block_index++ % kSourceBlocks);
    float filtered[kBlock], work[kBlock], gains[8];
    const auto& c = scene.columns.c;
    for (uint32_t v = 0; v < kVoices; ++v) {
      const float* src = scene.source[v].data() + offset;
      State& st = states[v];
      for (uint32_t i = 0; i < kBlock; i += 4) {
        const float in[4] = {src[i], src[i + 1], src[i + 2], src[i + 3]};
        for (int j = 0; j < 4; ++j) {
          float s = c[0][j] * in[3];
          s = s + c[1][j] * in[2];
          s = s + c[2][j] * in[1];
          s = s + c[3][j] * in[0];
          s = s + c[4][j] * st.xp1;
          s = s + c[5][j] * st.xp2;
          s = s + c[6][j] * st.yp1;
          s = s + c[7][j] * st.yp2;
          filtered[i + j] = s * 1.0f;
        }
        st.xp1 = in[3], st.xp2 = in[2], st.yp1 = filtered[i + 3], st.yp2 = filtered[i + 2];
      }
      const float env = Envelope(scene.voices[v].envelope_x);
      for (uint32_t i = 0; i < kBlock; ++i) work[i] = filtered[i] * env;
      Pan(scene.voices[v].azimuth, scene.voices[v].focus, gains);
      for (uint32_t ch = 0; ch < kChannels; ++ch) {
        float* out = channels.data() + kBlock * ch;
        for (uint32_t i = 0; i < kBlock; ++i) out[i] = guest::VectorAdd(guest::VectorMultiply(work[i], gains[ch]), out[i]);
      }
    }
  }
};

const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

double g_guest_ns = 0, g_plain_ns = 0;

void BM_GuestVoicePath(benchmark::State& st) {
  GuestPath path(TheScene());
  for (auto _ : st) path.RenderBlock();
  st.counters["blocks_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlainVoicePath(benchmark::State& st) {
  PlainPath path(TheScene());
  for (auto _ : st) {
    path.RenderBlock();
    benchmark::DoNotOptimize(path.channels.data());
  }
  st.counters["blocks_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_GuestVoicePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVoicePath)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per block to print the figures after the run.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double ns = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
      if (run.benchmark_name().find("Guest") != std::string::npos) g_guest_ns = ns;
      if (run.benchmark_name().find("Plain") != std::string::npos) g_plain_ns = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

bool SameChannels() {
  GuestPath guest_path(TheScene());
  PlainPath plain(TheScene());
  for (int n = 0; n < 20; ++n) {
    guest_path.RenderBlock();
    plain.RenderBlock();
    const auto g = guest_path.Channels();
    for (size_t i = 0; i < g.size(); ++i) {
      if (std::bit_cast<uint32_t>(g[i]) != std::bit_cast<uint32_t>(plain.channels[i])) {
        std::fprintf(stderr, "block %d sample %zu: guest %.9g, plain %.9g\n", n, i, g[i], plain.channels[i]);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!SameChannels()) {
    std::fprintf(stderr, "the guest path and the plain loop disagree\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double block_ns = kBlock / kRate * 1e9;
  if (g_guest_ns > 0 && g_plain_ns > 0) {
    std::printf("64 voices, 8 channels, 128-sample blocks at 48 kHz: guest path %.1fx real time, plain loop %.1fx; "
                "guest path / plain loop time = %.2f\n",
                block_ns / g_guest_ns, block_ns / g_plain_ns, g_guest_ns / g_plain_ns);
  }
  return 0;
}
