// Recording of guest draws, headless on Mesa's software Vulkan driver: a frame of 1024 small textured
// quad-list draws fed through the renderer's entry points from big-endian guest vertex data, each draw
// sampling another of eight guest textures with that texture's sampler state. The figure is the main
// thread's CPU time per recorded draw (median over frames); the reference is the same draws recorded
// straight into plume with everything they need made beforehand, measured in the same run after
// checking that both give the same frame ("x_reference": the renderer's time over the reference's).

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "kv_guest_mem/kv_guest_mem.h"
#include "kv_plume/internal.h"
#include "plume/lavapipe.h"
#include "rex/guest_access.h"
#include "rex/memory.h"
#include "rex/runtime.h"

namespace {

constexpr uint64_t kVs = 0xbbb789799b5582efull;  // POSITION0, COLOR0, TEXCOORD0 at fetch instructions 3..5
constexpr uint64_t kPs = 0x8a14b959b3267bceull;  // the colour of sampler 0
constexpr uint32_t kStride = 24;                 // x, y, z, colour, u, v
constexpr uint32_t kQuads = 1024;
constexpr uint32_t kTextures = 8;
constexpr uint32_t kTextureSize = 32;

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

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
    setenv("KV_PLUME_PERSIST", "0", 1);  // every frame starts cleared, so two frames can be compared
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
    std::vector<uint8_t> code(72);
    for (uint32_t i = 0; i < 6; ++i) LayFetch(&code[i * 12], 0x1000 + i, 0, 0, 0);
    kv_plume::RegisterShaderObject(vsObject, kVs, code.data(), uint32_t(code.size()));
    kv_plume::RegisterShaderObject(psObject, kPs, nullptr, 0);
    const uint32_t patched = Alloc(runtime, 0x40000000u, 128);
    std::copy(code.begin(), code.end(), rex::HostPtr(base, patched));
    LayFetch(rex::HostPtr(base, patched + 36), 0x1003, 57, 6, 0);  // 32_32_32_FLOAT position
    LayFetch(rex::HostPtr(base, patched + 48), 0x1004, 6, 6, 3);   // 8_8_8_8 colour
    LayFetch(rex::HostPtr(base, patched + 60), 0x1005, 37, 6, 4);  // 32_32_FLOAT texture coordinates
    kv_plume::OnVfetchPatch(vsObject, patched, 0, 0, kv_guest_mem::GuestRangeCallback, base);
    kv_plume::OnSetVertexShader(vsObject);
    kv_plume::OnSetPixelShader(psObject);

    device = Alloc(runtime, 0x40000000u, 0x8000);
    rex::Store32(base, device + 10552, 0x00010001);
    rex::Store32(base, device + 10460, 0xF);
    Alloc(runtime, 0xA0000000u, 0x1000);  // physical address 0 is no buffer
    // A grid of 32 x 32 small quads, four vertices each, in physical memory.
    const uint32_t vertices = Alloc(runtime, 0xA0000000u, kQuads * 4 * kStride);
    for (uint32_t q = 0; q < kQuads; ++q) {
      const float x0 = -1.0f + 2.0f * float(q % 32) / 32.0f, y0 = -1.0f + 2.0f * float(q / 32) / 32.0f, d = 1.5f / 32.0f;
      const float xs[4] = {x0, x0 + d, x0 + d, x0}, ys[4] = {y0, y0, y0 + d, y0 + d};
      const float us[4] = {0, 2, 2, 0}, vs[4] = {0, 0, 2, 2};
      for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t a = vertices + (q * 4 + v) * kStride;
        rex::StoreF32(base, a, xs[v]);
        rex::StoreF32(base, a + 4, ys[v]);
        rex::StoreF32(base, a + 8, 0.5f);
        rex::Store32(base, a + 12, 0xFFFFFFFFu);
        rex::StoreF32(base, a + 16, us[v]);
        rex::StoreF32(base, a + 20, vs[v]);
      }
    }
    rex::Store32(base, device + 1152 + 95 * 8, (vertices & 0x1FFFFFFFu) | 3);
    kv_plume::OnSetStreamSource(0, vertices, 0, kStride);
    // Eight 32 x 32 linear 8:8:8:8 textures, each of two colours in a checker of 4-texel squares, and
    // each with a sampler state of its own (point or linear, and an address mode).
    for (uint32_t t = 0; t < kTextures; ++t) {
      const uint32_t at = Alloc(runtime, 0xA0000000u, kTextureSize * kTextureSize * 4);
      for (uint32_t y = 0; y < kTextureSize; ++y) {
        for (uint32_t x = 0; x < kTextureSize; ++x) {
          const bool light = ((x / 4) ^ (y / 4)) & 1;
          const uint32_t colour = light ? 0xFFFFFFFFu : (0x20u * t) << 24 | (0xFFu - 0x18u * t) << 16 | 0x40u << 8 | 0xFFu;
          rex::Store32(base, at + (y * kTextureSize + x) * 4, colour);
        }
      }
      const uint32_t filter = t & 1, clamp = (t / 2) % 3;
      fetch[t][0] = 2 | clamp << 10 | clamp << 13 | 1u << 22;
      fetch[t][1] = (at & 0x1FFFFFFFu) | kv_plume::kGuestFormat8888;
      fetch[t][2] = (kTextureSize - 1) | (kTextureSize - 1) << 13;
      fetch[t][3] = 0x688u << 1 | filter << 19 | filter << 21;
    }
    const uint32_t constants = Alloc(runtime, 0x40000000u, 64);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base, constants + 4 * i, identity[i]);
    kv_plume::OnGpuBeginShaderConstantF4(false, 72, 4, constants, base);  // the transform's registers
    // The first frame files the combination; the Swap hook then builds its pipeline. The second
    // uploads the textures.
    DrawFrame();
    kv_plume::OnSwap();
    kv_plume::BuildPipelines("new combination");
    ok = kv_plume::BuildIndexBuffers();
    DrawFrame();
    kv_plume::OnSwap();
    if (!ok || !PrepareReference()) {
      ok = false;
      return;
    }
    // Both sides must give the same frame, and it must show something.
    DrawFrame();
    kv_plume::OnSwap();
    const std::vector<uint8_t> recorded = ReadBack();
    ReferenceFrame();
    kv_plume::OnSwap();
    const std::vector<uint8_t> reference = ReadBack();
    bool white = false;
    for (size_t i = 0; i + 4 <= recorded.size() && !white; i += 4) {
      white = recorded[i] == 0xFF && recorded[i + 1] == 0xFF && recorded[i + 2] == 0xFF;
    }
    same = white && recorded == reference;
  }

  // The reference: the same frame recorded straight into the frame's command list, with the vertex
  // data in host byte order in one buffer, the constants and each texture's descriptor sets made
  // beforehand from what the renderer uploaded; per draw one set bind, one vertex buffer and the draw.
  bool PrepareReference() {
    std::lock_guard lock(kv_plume::RendererMutex());
    kv_plume::State& st = kv_plume::state();
    plume::RenderDevice& dev = *st.gpu.device;
    const kv_plume::KvPlumeCombination& c = st.draw.combos[0];
    if (st.draw.comboCount != 1 || c.pipelineState != 1) return false;
    const uint32_t bytes = kQuads * 4 * kStride;
    vertexBuffer = dev.createBuffer(plume::RenderBufferDesc::UploadBuffer(bytes, plume::RenderBufferFlag::VERTEX));
    constantBuffer = dev.createBuffer(plume::RenderBufferDesc::UploadBuffer(
        8192, plume::RenderBufferFlag::CONSTANT | plume::RenderBufferFlag::DEVICE_ADDRESSABLE));
    auto* v = vertexBuffer ? static_cast<uint8_t*>(vertexBuffer->map()) : nullptr;
    auto* k = constantBuffer ? static_cast<uint8_t*>(constantBuffer->map()) : nullptr;
    if (!v || !k) return false;
    // Every attribute is made of 32-bit words the guest stored big-endian.
    const uint32_t physical = rex::Load32(base, device + 1152 + 95 * 8) & ~3u;
    const uint8_t* guest = rex::HostPtr(base, physical | 0xA0000000u);
    for (uint32_t i = 0; i < bytes; i += 4) {
      const uint32_t word = rex::LoadBE32(guest + i);
      std::memcpy(v + i, &word, 4);
    }
    std::memcpy(k, st.draw.vertexConstants, 4096);
    std::memcpy(k + 4096, st.draw.pixelConstants, 4096);
    constants[0] = constantBuffer->getDeviceAddress();
    constants[1] = constants[0] + 4096;
    for (uint32_t t = 0; t < kTextures; ++t) {
      const kv_plume::TextureFetch f = kv_plume::DecodeFetchWords(fetch[t][0], fetch[t][1], fetch[t][2], fetch[t][3]);
      const auto entry = st.textures.cache.find(kv_plume::MakeTextureKey(f));
      const auto sampler = st.textures.samplerSlots.find(SamplerKey(f));
      if (entry == st.textures.cache.end() || sampler == st.textures.samplerSlots.end()) return false;
      textureSets[t] = dev.createDescriptorSet(kv_plume::UnitTextureSetDesc());
      samplerSets[t] = dev.createDescriptorSet(kv_plume::UnitSamplerSetDesc());
      if (!textureSets[t] || !samplerSets[t]) return false;
      for (uint32_t unit = 0; unit < kv_plume::kSamplerUnits; ++unit) {
        const uint32_t slot = unit == 0 ? uint32_t(entry->second.slot) : 0;
        textureSets[t]->setTexture(unit, st.textures.heapTextures[slot].get(), plume::RenderTextureLayout::SHADER_READ);
        samplerSets[t]->setSampler(unit, unit == 0 ? st.textures.samplers[sampler->second - 1].get()
                                                   : st.textures.defaultSampler.get());
      }
    }
    return true;
  }

  // The sampler key of a fetch constant, as the renderer's sampler cache keys it.
  static uint32_t SamplerKey(const kv_plume::TextureFetch& f) {
    return (f.magFilter == 0 ? 1u : 0u) | (f.minFilter == 0 ? 2u : 0u) | (f.clampX & 7) << 2 | (f.clampY & 7) << 5;
  }

  void ReferenceFrame() {
    std::lock_guard lock(kv_plume::RendererMutex());
    kv_plume::State& st = kv_plume::state();
    const kv_plume::KvPlumeCombination& c = st.draw.combos[0];
    if (!kv_plume::BeginFrame()) return;
    plume::RenderCommandList& l = *st.frame.list;
    l.setPipeline(c.pipeline.get());
    l.setGraphicsPipelineLayout(st.draw.pipelineLayout.get());
    l.setGraphicsPushConstants(0, constants, 0, sizeof constants);
    plume::RenderViewport viewport;
    viewport.width = float(kv_plume::kFrameWidth);
    viewport.height = float(kv_plume::kFrameHeight);
    l.setViewports(viewport);
    l.setScissors(plume::RenderRect{0, 0, int32_t(kv_plume::kFrameWidth), int32_t(kv_plume::kFrameHeight)});
    plume::RenderIndexBufferView index;
    index.buffer = plume::RenderBufferReference(st.draw.quadIndices.get(), 0);
    index.size = kv_plume::kQuadIndexCount * 2;
    l.setIndexBuffer(&index);
    for (uint32_t q = 0; q < kQuads; ++q) {
      l.setGraphicsDescriptorSet(textureSets[q % kTextures].get(), 0);
      l.setGraphicsDescriptorSet(samplerSets[q % kTextures].get(), 3);
      plume::RenderVertexBufferView view;
      view.buffer = plume::RenderBufferReference(vertexBuffer.get(), uint64_t(q) * 4 * kStride);
      view.size = 4 * kStride;
      l.setVertexBuffers(0, &view, 1, c.inputSlots.data());
      l.drawIndexedInstanced(6, 1, 0, 0, 0);
    }
    st.frame.drawsRecorded += kQuads;
  }

  // The frame the last Swap read back (the renderer reads back its first eight frames).
  std::vector<uint8_t> ReadBack() {
    std::lock_guard lock(kv_plume::RendererMutex());
    plume::RenderBuffer* readback = kv_plume::state().target.readback.get();
    const auto* p = readback ? static_cast<const uint8_t*>(readback->map()) : nullptr;
    if (!p) return {};
    std::vector<uint8_t> pixels(p, p + kv_plume::kFrameBytes);
    readback->unmap();
    return pixels;
  }

  void DrawFrame() {
    for (uint32_t q = 0; q < kQuads; ++q) {
      // The game's SetTexture writes the fetch constant of sampler 0 before the draw.
      for (uint32_t i = 0; i < 4; ++i) rex::Store32(base, device + 1152 + 4 * i, fetch[q % kTextures][i]);
      kv_plume::OnDrawVertices(device, 13, q * 4, 4, base);
      kv_plume::SnapshotDrawVertices(base);
    }
  }

  rex::Runtime runtime;
  uint8_t* base = nullptr;
  SDL_Window* window = nullptr;
  uint32_t device = 0;
  uint32_t fetch[kTextures][4] = {};
  bool ok = false, same = false;
  std::unique_ptr<plume::RenderBuffer> vertexBuffer, constantBuffer;
  uint64_t constants[3] = {};
  std::unique_ptr<plume::RenderDescriptorSet> textureSets[kTextures], samplerSets[kTextures];
};

Scene& TheScene() {
  static Scene s;
  return s;
}

// Frames of 1024 draws, recorded by the renderer or straight into plume: main-thread CPU time per draw
// while the frame records, and the wall time of the Swap that submits and presents it. The renderer's
// run also reports its time per draw against the reference's, measured in the same run.
double g_referenceUsPerDraw = 0;

template <bool kReference>
void RecordTexturedDraws(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no Vulkan device");
  if (!s.same) return state.SkipWithError("the renderer's frame differs from the reference's");
  std::vector<double> perDraw;
  double swapWall = 0;
  for (auto _ : state) {
    const double c0 = ThreadCpuSeconds();
    if (kReference) {
      s.ReferenceFrame();
    } else {
      s.DrawFrame();
    }
    const double c1 = ThreadCpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    kv_plume::OnSwap();
    swapWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    perDraw.push_back(1e6 * (c1 - c0) / kQuads);
  }
  std::nth_element(perDraw.begin(), perDraw.begin() + perDraw.size() / 2, perDraw.end());
  const double median = perDraw[perDraw.size() / 2];
  state.counters["us/draw"] = median;
  state.counters["record_ms/frame"] = median * kQuads / 1e3;
  state.counters["swap_ms/frame"] = 1e3 * swapWall / double(state.iterations());
  if (kReference) {
    g_referenceUsPerDraw = median;
  } else if (g_referenceUsPerDraw > 0) {
    state.counters["x_reference"] = median / g_referenceUsPerDraw;
  }
}
// The reference first, so the renderer's run can be set against it.
BENCHMARK(RecordTexturedDraws<true>)->Name("Reference_StraightIntoPlume")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordTexturedDraws<false>)->Name("Renderer_TexturedDraws")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
