#pragma once
// The renderer on lavapipe together with a guest runtime: fetch constants laid into a guest device, the
// texture heap driven through EnsureTexture, and a small pass that samples one heap texture with one
// sampler of the heap into an image read back from the GPU.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "renderer_fixture.h"

namespace kv_plume {
extern const uint8_t kSampleHeapVs[];
extern const size_t kSampleHeapVs_size;
extern const uint8_t kSampleHeapPs[];
extern const size_t kSampleHeapPs_size;
}  // namespace kv_plume

namespace kv_plume::testing {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

class HeapTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    setenv("KV_PLUME_WINDOW", "0", 1);
  }
  void TearDown() override {
    {
      std::lock_guard lock(RendererMutex());
      pass_.reset();
    }
    RendererTest::TearDown();
  }

  // Brings the renderer and its frame target up and gives it a captured device.
  void BringUp() {
    ASSERT_TRUE(Init());
    std::lock_guard lock(RendererMutex());
    ASSERT_TRUE(EnsureOffscreen());
    device_ = Alloc(0x1000);
    state().draw.device = device_;
    AllocPhysical(0x1000);  // physical address 0 is no texture's base
  }

  uint32_t Physical(uint32_t size) { return AllocPhysical(size, 0xA0000000u) & 0x1FFFFFFFu; }
  uint8_t* PhysicalHost(uint32_t p) { return At(p | 0xA0000000u); }

  void Bind(uint32_t sampler, const FetchFields& fields) { LayFetch(device_ + 1152 + 24 * sampler, fields); }
  int32_t Ensure(uint32_t sampler, TextureFetch* out = nullptr) {
    std::lock_guard lock(RendererMutex());
    TextureFetch f;
    const int32_t slot = EnsureTexture(sampler, base(), f);
    if (out) *out = f;
    return slot;
  }
  uint32_t Sampler(const FetchFields& fields) {
    std::lock_guard lock(RendererMutex());
    const std::array<uint32_t, 6> w = EncodeFetch(fields);
    return EnsureSampler(DecodeFetchWords(w[0], w[1], w[2], w[3]));
  }

  // A w x h 8:8:8:8 texture in linear guest memory, texel (x, y) = colour(x, y) in guest byte order.
  template <typename F>
  uint32_t LinearTexture(uint32_t w, uint32_t h, F colour) {
    const uint32_t P = (w + 31) & ~31u;
    const uint32_t p = Physical(P * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const Rgba c = colour(x, y);
        uint8_t* t = PhysicalHost(p) + (size_t(y) * P + x) * 4;
        t[0] = c.r, t[1] = c.g, t[2] = c.b, t[3] = c.a;
      }
    }
    return p;
  }

  // Samples heap texture `slot` with sampler `sampler` over a w x h image, texture coordinates from
  // uv0 at the top left corner to uv0 + uvSize at the bottom right; R8G8B8A8 rows, top first.
  std::vector<Rgba> Sample(int32_t slot, uint32_t sampler, uint32_t w, uint32_t h, float u0 = 0, float v0 = 0,
                           float du = 1, float dv = 1);

  int64_t Uploads() {
    std::lock_guard lock(RendererMutex());
    return state().textures.uploads;
  }

  uint32_t device_ = 0;

 private:
  struct Pass {
    std::unique_ptr<plume::RenderShader> vs, ps;
    std::unique_ptr<plume::RenderPipelineLayout> layout;
    std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<plume::RenderPipeline>> pipelines;  // by slots
    std::unique_ptr<plume::RenderCommandList> list;
    std::unique_ptr<plume::RenderCommandFence> fence;
  };
  std::unique_ptr<Pass> pass_;
};

inline std::vector<Rgba> HeapTest::Sample(int32_t slot, uint32_t sampler, uint32_t w, uint32_t h, float u0, float v0,
                                          float du, float dv) {
  using namespace plume;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  RenderDevice& dev = *s.gpu.device;
  if (!pass_) {
    pass_ = std::make_unique<Pass>();
    Pass& p = *pass_;
    p.vs = dev.createShader(kSampleHeapVs, kSampleHeapVs_size, "main_vs", RenderShaderFormat::SPIRV);
    p.ps = dev.createShader(kSampleHeapPs, kSampleHeapPs_size, "main_ps", RenderShaderFormat::SPIRV);
    RenderPipelineLayoutDesc layout;
    layout.descriptorSetDescs = {HeapTextureSetDesc(), HeapSamplerSetDesc()};
    layout.pushConstantRanges.push_back({0, 0, 0, 24, RenderShaderStageFlag::ALL});
    p.layout = dev.createPipelineLayout(layout);
    p.list = s.gpu.queue->createCommandList();
    p.fence = dev.createCommandFence();
  }
  Pass& p = *pass_;
  std::unique_ptr<RenderPipeline>& pipeline = p.pipelines[{uint32_t(slot), sampler}];
  if (!pipeline) {
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = p.layout.get();
    desc.vertexShader = p.vs.get();
    desc.pixelShader = p.ps.get();
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    desc.renderTargetCount = 1;
    desc.specConstants = {{0, sampler}, {1, uint32_t(slot)}};
    pipeline = dev.createGraphicsPipeline(desc);
  }
  EXPECT_TRUE(pipeline);
  std::unique_ptr<RenderTexture> target =
      dev.createTexture(RenderTextureDesc::Texture2D(w, h, 1, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
  RenderFramebufferDesc fb;
  fb.colorAttachments.push_back(target.get());
  std::unique_ptr<RenderFramebuffer> framebuffer = dev.createFramebuffer(fb);
  std::unique_ptr<RenderBuffer> readback = dev.createBuffer(RenderBufferDesc::ReadbackBuffer(uint64_t(w) * h * 4));
  struct {
    float uv[4];
    uint32_t slot, sampler;
  } params{{u0, v0, du, dv}, uint32_t(slot), sampler};
  RenderCommandList& l = *p.list;
  l.begin();
  l.barriers(RenderBarrierStage::GRAPHICS, {target.get(), RenderTextureLayout::COLOR_WRITE});
  l.setFramebuffer(framebuffer.get());
  l.setPipeline(pipeline.get());
  l.setGraphicsPipelineLayout(p.layout.get());
  l.setGraphicsDescriptorSet(s.textures.textureSet.get(), 0);
  l.setGraphicsDescriptorSet(s.textures.samplerSet.get(), 1);
  l.setGraphicsPushConstants(0, &params, 0, sizeof params);
  RenderViewport viewport;
  viewport.width = float(w);
  viewport.height = float(h);
  l.setViewports(viewport);
  l.setScissors(RenderRect{0, 0, int32_t(w), int32_t(h)});
  l.drawInstanced(3, 1, 0, 0);
  l.barriers(RenderBarrierStage::COPY, {target.get(), RenderTextureLayout::COPY_SOURCE});
  l.copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM, w, h, 1, w),
                      RenderTextureCopyLocation::Subresource(target.get()));
  l.end();
  s.gpu.queue->executeCommandLists(&l, p.fence.get());
  s.gpu.queue->waitForCommandFence(p.fence.get());
  std::vector<Rgba> pixels(size_t(w) * h);
  std::memcpy(pixels.data(), readback->map(), pixels.size() * 4);
  readback->unmap();
  return pixels;
}

}  // namespace kv_plume::testing
