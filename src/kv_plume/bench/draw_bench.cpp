// Guest draws recorded and presented per second, headless on Mesa's software Vulkan driver: a frame of
// many small quad-list draws fed through the renderer's entry points, from big-endian guest vertex data.
// The counters split each frame's time into recording (the draws) and submission (the Swap: submit,
// wait, blit, present).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "kv_guest_mem/kv_guest_mem.h"
#include "kv_plume/internal.h"
#include "plume/lavapipe.h"
#include "rex/guest_access.h"
#include "rex/memory.h"
#include "rex/runtime.h"

namespace {

constexpr uint64_t kVs = 0xe73ecaec5e171ff2ull, kPs = 0x4efe789579c5eb31ull;
constexpr uint32_t kStride = 16;

uint32_t Alloc(rex::Runtime& rt, uint32_t heapBase, uint32_t size) {
  uint32_t address = 0;
  rt.memory()->LookupHeap(heapBase)->Alloc(size, 0x1000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                                          rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &address);
  return address;
}

// One vertex-fetch instruction: fetch constant 95, the format, stride and offset in words.
void LayFetch(uint8_t* p, uint32_t opcode, uint32_t format, uint32_t stride, uint32_t offset) {
  rex::StoreBE32(p, opcode | 31u << 20 | 2u << 25);
  rex::StoreBE32(p + 4, 0x688 | format << 16);
  rex::StoreBE32(p + 8, stride | offset << 8);
}

struct Scene {
  Scene() {
    plume::testing::UseLavapipe();
    rex::LogConfig quiet;
    quiet.level = "off";
    rex::ConfigureLogging(quiet);
    if (!runtime.Setup(rex::PPCImageInfo{})) return;
    base = runtime.base();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_SHOWN);
    kv_plume::SetHostWindow(window);
    if (!kv_plume::Init()) return;
    kv_plume::OnShaderCreated(kVs, true);
    kv_plume::OnShaderCreated(kPs, false);
    const uint32_t vsObject = Alloc(runtime, 0x40000000u, 256), psObject = vsObject + 128;
    std::vector<uint8_t> code(60);
    for (uint32_t i = 0; i < 5; ++i) LayFetch(&code[i * 12], 0x1000 + i, 0, 0, 0);
    kv_plume::RegisterShaderObject(vsObject, kVs, code.data(), 60);
    kv_plume::RegisterShaderObject(psObject, kPs, nullptr, 0);
    const uint32_t patched = Alloc(runtime, 0x40000000u, 64);
    std::copy(code.begin(), code.end(), rex::HostPtr(base, patched));
    LayFetch(rex::HostPtr(base, patched + 36), 0x1003, 57, 4, 0);
    LayFetch(rex::HostPtr(base, patched + 48), 0x1004, 6, 4, 3);
    kv_plume::OnVfetchPatch(vsObject, patched, 0, 0, kv_guest_mem::GuestRangeCallback, base);
    kv_plume::OnSetVertexShader(vsObject);
    kv_plume::OnSetPixelShader(psObject);

    device = Alloc(runtime, 0x40000000u, 0x8000);
    rex::Store32(base, device + 10552, 0x00010001);
    rex::Store32(base, device + 10460, 0xF);
    // A grid of 32 x 32 small quads, four vertices each, in physical memory.
    Alloc(runtime, 0xA0000000u, 0x1000);
    const uint32_t vertices = Alloc(runtime, 0xA0000000u, kQuads * 4 * kStride);
    for (uint32_t q = 0; q < kQuads; ++q) {
      const float x0 = -1.0f + 2.0f * float(q % 32) / 32.0f, y0 = -1.0f + 2.0f * float(q / 32) / 32.0f, d = 1.5f / 32.0f;
      const float xs[4] = {x0, x0 + d, x0 + d, x0}, ys[4] = {y0, y0, y0 + d, y0 + d};
      for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t a = vertices + (q * 4 + v) * kStride;
        rex::StoreF32(base, a, xs[v]);
        rex::StoreF32(base, a + 4, ys[v]);
        rex::StoreF32(base, a + 8, 0.5f);
        rex::Store32(base, a + 12, 0xFF000000u | q * 2654435761u >> 8);
      }
    }
    rex::Store32(base, device + 1152 + 95 * 8, (vertices & 0x1FFFFFFFu) | 3);
    kv_plume::OnSetStreamSource(0, vertices, 0, kStride);
    const uint32_t constants = Alloc(runtime, 0x40000000u, 64);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base, constants + 4 * i, identity[i]);
    kv_plume::OnGpuBeginShaderConstantF4(false, 0, 4, constants, base);
    // The first frame files the combination; the Swap hook then builds its pipeline.
    DrawFrame();
    kv_plume::OnSwap();
    kv_plume::BuildPipelines("new combination");
    ok = kv_plume::BuildIndexBuffers();
  }

  void DrawFrame() {
    for (uint32_t q = 0; q < kQuads; ++q) {
      kv_plume::OnDrawVertices(device, 13, q * 4, 4, base);
      kv_plume::SnapshotDrawVertices(base);
    }
  }

  static constexpr uint32_t kQuads = 1024;
  rex::Runtime runtime;
  uint8_t* base = nullptr;
  SDL_Window* window = nullptr;
  uint32_t device = 0;
  bool ok = false;
};

Scene& TheScene() {
  static Scene s;
  return s;
}

void BM_ManySmallDraws(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no Vulkan device");
  using Clock = std::chrono::steady_clock;
  double recordS = 0, submitS = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    s.DrawFrame();
    const auto t1 = Clock::now();
    kv_plume::OnSwap();
    const auto t2 = Clock::now();
    recordS += std::chrono::duration<double>(t1 - t0).count();
    submitS += std::chrono::duration<double>(t2 - t1).count();
  }
  const double total = recordS + submitS;
  state.counters["draws/s"] = benchmark::Counter(double(state.iterations()) * Scene::kQuads, benchmark::Counter::kIsRate);
  state.counters["record%"] = total > 0 ? 100.0 * recordS / total : 0;
  state.counters["submit%"] = total > 0 ? 100.0 * submitS / total : 0;
}
BENCHMARK(BM_ManySmallDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
