// The system object's render as the game's audio worker calls it (6 outputs of 256 frames) through
// the whole output path: source, mix bus, effect graph (the reverb on the processing side's block
// step), output filter and insert point; and the block kernel's add of 128 floats beside a plain host
// loop. The render's first four outputs are checked against the source tone first, the add against
// the host loop; the real-time factor at 48 kHz and the ratio of the add to the loop are printed.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kOutputs = 6, kFrames = 256;
constexpr double kRate = 48000.0;

// The bench's own routines: an arena allocator interface, the tone source, and stand-ins for the
// worker threads, the port table and the source list, which the render does not use.
constexpr uint32_t kBenchWindow = 0x8FFB8000;
constexpr uint32_t kAllocate = kBenchWindow + 0x00;
constexpr uint32_t kRelease = kBenchWindow + 0x04;
constexpr uint32_t kToneRender = kBenchWindow + 0x08;
constexpr uint32_t kToneRelease = kBenchWindow + 0x0C;

uint32_t g_next = 0, g_end = 0;
uint64_t g_played = 0;

// 1 kHz at 48 kHz repeats every 48 samples: one period, so the source costs the render no sine.
struct Period {
  float v[48];
  Period() {
    for (uint32_t i = 0; i < 48; ++i) v[i] = float(std::sin(2.0 * std::numbers::pi * double(i) / 48.0));
  }
};
const Period kPeriod;
float Tone(uint64_t n) { return kPeriod.v[n % 48]; }

// (allocator, size, tag, alignment) -> block: an arena that never reuses.
void Allocate(PPCContext& ctx, uint8_t* base) {
  const uint32_t align = std::max<uint32_t>(16, uint32_t(ctx.r6));
  const uint32_t block = (g_next + align - 1) & ~(align - 1);
  const uint32_t size = uint32_t(ctx.r4);
  if (size > g_end - block) {
    ctx.r3 = 0;
    return;
  }
  g_next = block + ((size + 15) & ~15u);
  rex::FillGuest(base, block, 0, size);
  ctx.r3 = block;
}
void Release(PPCContext&, uint8_t*) {}
void AllocSlot1(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallVirtual(ctx, base, uint32_t(ctx.r3), game::ba::kAllocatorSlotAllocate2, {ctx.r4, ctx.r5, ctx.r6});
}
void AllocatorFree(PPCContext&, uint8_t*) {}
void NewRecord16(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::CallGuest(ctx, base, game::ba::kSndBNewMode1, {16, ctx.r3, 0, 4}); }
void Nothing(PPCContext&, uint8_t*) {}
// Reports and notices go to stderr: a bench that cannot start says why.
void Report(PPCContext& ctx, uint8_t* base) {
  std::fprintf(stderr, "report: %s (%d)\n", reinterpret_cast<const char*>(rex::HostPtr(base, uint32_t(ctx.r4))), int32_t(ctx.r5));
}

uint32_t g_tone_class = 0;
uint32_t g_table_class = 0;
void PortTableCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(rex::CallGuest(ctx, base, game::ba::kSndBNewMode1, {28, ctx.r3, 0, 4}));
  rex::Store32(base, t, g_table_class);
  ctx.r3 = t;
}
void NoLock(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }
// The check's reverb step: its input to each of its four outputs.
void PassReverb(PPCContext& ctx, uint8_t* base) {
  const uint64_t outs[4] = {ctx.r5, ctx.r6, ctx.r7, ctx.r8};
  for (uint64_t out : outs) {
    for (uint32_t i = 0; i < 4; ++i) rex::Store32(base, uint32_t(out) + 4 * i, ctx.v1.u32[i]);
  }
}

void CreateSources(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  const uint32_t n = uint32_t(rex::CallGuest(ctx, base, game::ba::kSndBNewMode1, {32, rex::Load32(base, e + 4), 0, 4}));
  rex::Store32(base, n, g_tone_class);
  rex::Store32(base, n + 0x18, rex::Load32(base, e + 4));
  ctx.r3 = n;
}
void ToneRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r4);
  const uint32_t ch = rex::Load32(base, set + 4 * 8);
  for (uint32_t i = 0; i < 128; ++i) rex::StoreF32(base, ch + 4 * i, Tone(g_played + i));
  g_played += 128;
  rex::Store8(base, set + game::sound_b_processing::channel_set::kPresence + 8, 1);
  rex::Store32(base, set + game::sound_b_processing::channel_set::kChannelCount, 9);
}

struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t system = 0, table = 0, status = 0;
  uint32_t outputs[kOutputs] = {};

  uint8_t* base() { return runtime.base(); }

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    uint32_t arena = 0;
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(32 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    g_next = arena + (1 << 20);
    g_end = arena + (32 << 20);
    auto& d = *runtime.dispatcher();
    d.SetFunction(kAllocate, Allocate);
    d.SetFunction(kRelease, Release);
    d.SetFunction(kToneRender, ToneRender);
    d.SetFunction(kToneRelease, Nothing);
    d.SetFunction(game::ba::kSndBAllocSlot1, AllocSlot1);
    d.SetFunction(game::ba::kSndBAllocatorFree, AllocatorFree);
    d.SetFunction(game::bp::kSndBProcessDriverCreate, NewRecord16);
    d.SetFunction(game::bp::kSndBProcessDriverDestroy, Nothing);
    d.SetFunction(game::be::kSndBSourceListCreate, NewRecord16);
    d.SetFunction(game::be::kSndBSourceListMix, Nothing);
    d.SetFunction(game::be::kSndBSourceListRelease, Nothing);
    d.SetFunction(game::bp::kSndBEngineCreateSources, CreateSources);
    d.SetFunction(game::bp::kSndBVoiceManagerCreate, PortTableCreate);
    d.SetFunction(game::bp::kSndBVoiceManagerReleasePools, Nothing);
    d.SetFunction(game::bp::kSndBLookupTable72, NoLock);
    d.SetFunction(game::ba::kSndBReportCode, Report);
    d.SetFunction(game::ba::kSndBNotify0, Report);
    // The design's cells and the frequency limit, as the game's image has them in kind.
    rex::StoreF64(base(), game::bp::kDesignZero, 0.0);
    rex::StoreF64(base(), game::bp::kDesignOne, 1.0);
    rex::StoreF64(base(), game::bp::kDesignMinusOne, -1.0);
    rex::StoreF64(base(), game::bp::kDesignBilinear, 2.0);
    rex::StoreF64(base(), game::bp::kDesignPrewarp, std::numbers::pi);
    rex::StoreF64(base(), game::bp::kDesignToAngular, 2.0 * std::numbers::pi);
    rex::StoreF64(base(), game::bp::kDesignDiscFactor, 4.0);
    rex::StoreF64(base(), game::bp::kDesignHalf, 0.5);
    rex::StoreF64(base(), game::bp::kDesignNegHalf, -0.5);
    rex::StoreF32(base(), game::bm::kFrequencyLimit, 0.45f);
    rex::StoreF32(base(), game::bp::kDownmixFilterRate, 48000.0f);
    rex::StoreF32(base(), game::bp::kDownmixFilterEdge, 120.0f);
    const uint32_t cls = Bytes(16);
    rex::Store32(base(), cls + 4 * game::ba::kAllocatorSlotAllocate, kAllocate);
    rex::Store32(base(), cls + 4 * game::ba::kAllocatorSlotAllocate2, kAllocate);
    rex::Store32(base(), cls + 4 * game::ba::kAllocatorSlotRelease, kRelease);
    const uint32_t allocator = Bytes(16);
    rex::Store32(base(), allocator, cls);
    g_table_class = Bytes(16);
    rex::Store32(base(), g_table_class, kToneRelease);
    g_tone_class = Bytes(16);
    rex::Store32(base(), g_tone_class, kToneRender);
    rex::Store32(base(), g_tone_class + 8, kToneRelease);
    status = Bytes(4);
    ctx.f1 = kRate;
    system = uint32_t(rex::CallGuest(ctx, base(), game::bm::kSndBCreateSystem, {allocator, status, 0, 128}));
    if (system == 0) {
      std::fprintf(stderr, "the system did not start (status %d)\n", int32_t(rex::Load32(base(), status)));
      std::abort();
    }
    table = Bytes(4 * kOutputs);
    for (uint32_t j = 0; j < kOutputs; ++j) {
      outputs[j] = Bytes(4 * kFrames);
      rex::Store32(base(), table + 4 * j, outputs[j]);
    }
  }
  uint32_t Bytes(uint32_t n) {
    const uint32_t at = g_next;
    g_next += (n + 15) & ~15u;
    return at;
  }
  void Render() {
    const uint32_t fn = rex::Load32(base(), rex::Load32(base(), system) + 4 * 3);  // the render the worker calls
    rex::CallGuest(ctx, base(), fn, {system, kOutputs, kFrames, table, status});
  }
  float Out(uint32_t j, uint32_t i) { return rex::LoadF32(base(), outputs[j] + 4 * i); }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

double g_render_ns = 0, g_add_ns = 0, g_loop_ns = 0;

void BM_SystemRender(benchmark::State& st) {
  Bench& b = TheBench();
  for (auto _ : st) b.Render();
  st.counters["frames_per_s"] = benchmark::Counter(double(st.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

uint32_t g_dst = 0, g_src = 0;
void BM_MixAdd(benchmark::State& st) {
  Bench& b = TheBench();
  for (auto _ : st) rex::CallGuest(b.ctx, b.base(), game::bm::kSndBMixAdd, {g_dst, g_src, 128});
}
void BM_HostLoop(benchmark::State& st) {
  std::vector<float> dst(128, 0.5f), src(128, 0.25f);
  for (auto _ : st) {
    for (uint32_t i = 0; i < 128; ++i) dst[i] += src[i];
    benchmark::DoNotOptimize(dst.data());
  }
}

BENCHMARK(BM_SystemRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixAdd)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_HostLoop)->Unit(benchmark::kNanosecond);

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double ns = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
      const std::string name = run.benchmark_name();
      if (name.find("SystemRender") != std::string::npos) g_render_ns = ns;
      if (name.find("MixAdd") != std::string::npos) g_add_ns = ns;
      if (name.find("HostLoop") != std::string::npos) g_loop_ns = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Both sides' output first: with a reverb step that passes its input on, the render's outputs 0-3
// carry the tone and 4-5 are silent (the timing then runs the real step); the add gives the host
// loop's sums.
bool SameOutput() {
  Bench& b = TheBench();
  const uint64_t start = g_played;
  const rex::runtime::GuestFunction step = b.runtime.dispatcher()->SetFunction(game::bp::kSndBReverbBlock, PassReverb);
  b.Render();
  b.runtime.dispatcher()->SetFunction(game::bp::kSndBReverbBlock, step);
  for (uint32_t i = 0; i < kFrames; ++i) {
    for (uint32_t j = 0; j < kOutputs; ++j) {
      const float want = j < 4 ? Tone(start + i) : 0.0f;
      if (b.Out(j, i) != want) {
        std::fprintf(stderr, "output %u frame %u: %.9g, the tone %.9g\n", j, i, b.Out(j, i), want);
        return false;
      }
    }
  }
  g_dst = b.Bytes(512);
  g_src = b.Bytes(512);
  std::vector<float> dst(128), src(128);
  for (uint32_t i = 0; i < 128; ++i) {
    dst[i] = 0.5f + 0.01f * float(i);
    src[i] = -0.25f + 0.003f * float(i);
    rex::StoreF32(b.base(), g_dst + 4 * i, dst[i]);
    rex::StoreF32(b.base(), g_src + 4 * i, src[i]);
    dst[i] += src[i];
  }
  rex::CallGuest(b.ctx, b.base(), game::bm::kSndBMixAdd, {g_dst, g_src, 128});
  for (uint32_t i = 0; i < 128; ++i) {
    if (rex::LoadF32(b.base(), g_dst + 4 * i) != dst[i]) {
      std::fprintf(stderr, "add %u: %.9g, host %.9g\n", i, rex::LoadF32(b.base(), g_dst + 4 * i), dst[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!SameOutput()) return 1;
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (g_render_ns > 0) {
    const double real_ns = kFrames / kRate * 1e9;
    std::printf("system render, 6 outputs x 256 frames at 48 kHz: %.0f frames/s, %.1fx real time (floor 100x)\n",
                kFrames / (g_render_ns * 1e-9), real_ns / g_render_ns);
  }
  if (g_add_ns > 0 && g_loop_ns > 0) {
    std::printf("block add of 128 floats: host loop time / add time = %.2f (floor 0.5)\n", g_loop_ns / g_add_ns);
  }
  return 0;
}
