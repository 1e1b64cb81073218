// Transform-point and rotate commands per second through CoproWrite (a command word and its
// parameters, each through the dispatcher, the handler found in the command table, the results
// flushed to the result buffer), beside the same single-precision arithmetic called directly on a
// host matrix in the same run. Both sides first run once on the same inputs and must give the same
// words; the counters give each side's commands per second and the ratio of their times.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "game/coprocessor/addresses.h"
#include "game/coprocessor/state_layout.h"
#include "game/machine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

// Commands in one batch, and so in one timed call per side. The input vectors, the result vectors
// and Report's totals all depend on this one count.
constexpr uint32_t kCommands = 4096;
// Indices into the command table, whose entries the constructor fills. They must stay below 256,
// because an idle CoproAcceptWord keeps only the low 8 bits of a command word.
constexpr uint32_t kLoad = 7, kRotateY = 21, kTransformPoint = 26;

using Matrix = std::array<float, 12>;

// Computed in double and rounded once to single. Angle 0x4000 is a quarter turn and gives 1.0.
float Sine(uint32_t angle) { return float(std::sin(2 * std::numbers::pi * (angle & 0xFFFF) / 65536.0)); }

struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;
  Matrix start{};
  std::vector<std::array<float, 3>> points;
  std::vector<uint32_t> angles;
  std::vector<float> sine;  // the host side's copy of the angle table

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    auto* heap = runtime.memory()->LookupHeap(0x40000000u);
    uint32_t stack = 0;
    heap->Alloc(0x40000, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                rex::memory::kProtectRead | rex::memory::kProtectWrite, true, &stack);
    // The stack grows downward, so r1 starts near the top of the 0x40000 bytes, with 0x100 left
    // above it.
    ctx.r1 = stack + 0x40000 - 0x100;
    const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> entries[] = {
        {kLoad, {game::cop::kCoproMatrixLoad, 12}},
        {kRotateY, {game::cop::kCoproMatrixRotateY, 1}},
        {kTransformPoint, {game::cop::kCoproTransformPoint, 3}},
    };
    for (const auto& [n, entry] : entries) {
      // The handler address goes at offset 0 and the parameter count at offset 4. Begin reads
      // both, and a wrong count would make later words land in the wrong command.
      rex::Store32(base(), game::cop::kCommandTable + game::coprocessor::command_entry::kSize * n, entry.first);
      rex::Store32(base(), game::cop::kCommandTable + game::coprocessor::command_entry::kSize * n + 4, entry.second);
    }
    for (uint32_t a = 0; a < 65536; ++a) {
      sine.push_back(Sine(a));
      // The guest table and the host copy receive the same float, so a mismatch in the rotation
      // check cannot come from the sines.
      rex::StoreF32(base(), game::cop::kAngleTable + 4 * a, sine.back());
    }
    Reset();
    // The fixed seed repeats the same inputs on every run with a given standard library.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    for (float& v : start) v = value(rng);
    for (uint32_t i = 0; i < kCommands; ++i) {
      points.push_back({value(rng), value(rng), value(rng)});
      angles.push_back(rng() & 0xFFFF);
    }
  }
  uint8_t* base() { return runtime.base(); }
  // Leaves the interface idle with both queues empty, so the next word is read as a command
  // number. It also clears the data RAM, which is why LoadStart follows it in each benchmark.
  void Reset() {
    rex::CallGuest(ctx, base(), game::cop::kCoproReset,
                   {game::machine::addr::kMachineSharedMemory, game::machine::addr::kCoproOutputBuffer});
  }
  // The answer is 0xFFFFFFFF while parameters are still due, otherwise the number of result bytes
  // flushed, such as 12 for three words.
  uint32_t Write(uint32_t word) { return uint32_t(rex::CallGuest(ctx, base(), game::cop::kCoproWrite, {word})); }
  void LoadStart() {
    Write(kLoad);
    for (float v : start) Write(std::bit_cast<uint32_t>(v));
  }
  Matrix GuestMatrix() {
    Matrix m;
    // The current matrix need not begin at matrix word 0, so its first word is looked up.
    const uint32_t c = rex::Load32(base(), game::cop::kCoproState + game::coprocessor::state::kDataRam + 4 * game::coprocessor::data::kCurrentMatrix);
    for (uint32_t k = 0; k < 12; ++k) {
      m[k] = rex::LoadF32(base(), game::cop::kCoproState + game::coprocessor::state::kDataRam + 4 * (game::coprocessor::data::kMatrixWord0 + c + k));
    }
    return m;
  }
};

// Built on first use and never destroyed, so the runtime is set up once for both benchmarks.
Bench& Shared() {
  static Bench* bench = new Bench();
  return *bench;
}

// The commands through the guest: each point's three results are kept.
void GuestTransforms(Bench& b, std::vector<float>& out) {
  for (uint32_t i = 0; i < kCommands; ++i) {
    b.Write(kTransformPoint);
    for (float v : b.points[i]) b.Write(std::bit_cast<uint32_t>(v));
    // Each flush writes from the start of the result buffer again, so the three words must be read
    // before the next command.
    for (uint32_t k = 0; k < 3; ++k) out[3 * i + k] = rex::LoadF32(b.base(), game::machine::addr::kCoproOutputBuffer + 4 * k);
  }
}
void GuestRotations(Bench& b) {
  for (uint32_t i = 0; i < kCommands; ++i) {
    b.Write(kRotateY);
    b.Write(b.angles[i]);
  }
}

// The same arithmetic called directly.
void DirectTransforms(const Bench& b, const Matrix& m, std::vector<float>& out) {
  for (uint32_t i = 0; i < kCommands; ++i) {
    const auto& [px, py, pz] = b.points[i];
    // The nesting fixes the rounding order: py * m[3] is rounded first, then each fused step, then
    // the sum with m[9]. Regrouping could change the last bit and fail the comparison.
    out[3 * i + 0] = std::fmaf(px, m[0], std::fmaf(pz, m[6], py * m[3])) + m[9];
    out[3 * i + 1] = std::fmaf(px, m[1], std::fmaf(pz, m[7], py * m[4])) + m[10];
    out[3 * i + 2] = std::fmaf(px, m[2], std::fmaf(pz, m[8], m[5] * py)) + m[11];
  }
}
void DirectRotations(const Bench& b, Matrix& m) {
  for (uint32_t i = 0; i < kCommands; ++i) {
    // The cosine is the sine a quarter turn ahead, wrapped at 16 bits: 0xF000 + 0x4000 becomes
    // 0x3000.
    const float s = b.sine[b.angles[i]], k = b.sine[(b.angles[i] + 0x4000) & 0xFFFF];
    for (uint32_t r = 0; r < 3; ++r) {
      // Both old values are held because each of the two stores below needs them.
      const float z = m[6 + r], x = m[r];
      m[6 + r] = std::fmaf(z, k, -(x * s));
      m[r] = std::fmaf(z, s, k * x);
    }
  }
}

template <typename F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The library's own timing covers both sides together, so the rates come from the separate sums. A
// guest time of 4 s against 1 s gives a ratio of 4.
void Report(benchmark::State& state, double guest, double direct) {
  const double n = double(state.iterations()) * kCommands;
  state.SetItemsProcessed(int64_t(n));
  state.counters["copro_commands_per_s"] = n / guest;
  state.counters["direct_per_s"] = n / direct;
  state.counters["copro_time_ratio"] = guest / direct;
}

void BM_TransformPoint(benchmark::State& state) {
  Bench& b = Shared();
  b.Reset();
  b.LoadStart();
  std::vector<float> guest(3 * kCommands), direct(3 * kCommands);
  GuestTransforms(b, guest);
  DirectTransforms(b, b.start, direct);
  // Compares bits, so +0.0 and -0.0 count as different.
  if (std::memcmp(guest.data(), direct.data(), guest.size() * sizeof(float)) != 0) {
    state.SkipWithError("the command and the direct arithmetic gave different words");
    return;
  }
  double guest_s = 0, direct_s = 0;
  for (auto _ : state) {
    guest_s += Seconds([&] { GuestTransforms(b, guest); });
    direct_s += Seconds([&] { DirectTransforms(b, b.start, direct); });
    benchmark::DoNotOptimize(direct.data());
  }
  Report(state, guest_s, direct_s);
}

void BM_RotateY(benchmark::State& state) {
  Bench& b = Shared();
  b.Reset();
  b.LoadStart();
  Matrix direct = b.start;
  GuestRotations(b);
  DirectRotations(b, direct);
  // Checked after one batch from the same start, so a rounding difference in an early rotation can
  // carry through to here.
  if (std::memcmp(b.GuestMatrix().data(), direct.data(), sizeof(Matrix)) != 0) {
    state.SkipWithError("the command and the direct arithmetic gave different matrices");
    return;
  }
  double guest_s = 0, direct_s = 0;
  // Neither matrix is reloaded between iterations; both keep turning from where the last batch
  // left them.
  for (auto _ : state) {
    guest_s += Seconds([&] { GuestRotations(b); });
    direct_s += Seconds([&] { DirectRotations(b, direct); });
    benchmark::DoNotOptimize(direct.data());
  }
  Report(state, guest_s, direct_s);
}

BENCHMARK(BM_TransformPoint);
BENCHMARK(BM_RotateY);

}  // namespace

BENCHMARK_MAIN();
