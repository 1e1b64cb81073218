// Window, swap chain and frame target: everything that exists to show the 1280 x 720 frame target,
// scaled and letterboxed, in a window; and the opening of a renderer frame.

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kv_plume/internal.h"

namespace kv_plume {

using namespace plume;

namespace {

constexpr const char* kWindowTitle = "Corvane -- plume native renderer";
SDL_Window* g_ownWindow = nullptr;

// The renderer's own window is never closed by the user: a close request only hides it.
int WindowProc(void*, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE && g_ownWindow &&
      event->window.windowID == SDL_GetWindowID(g_ownWindow)) {
    SDL_HideWindow(g_ownWindow);
  }
  return 0;
}

bool NoDisplayDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

RenderSamplerDesc ClampedLinearSampler() {
  RenderSamplerDesc d;
  d.addressU = d.addressV = d.addressW = RenderTextureAddressMode::CLAMP;
  return d;
}

}  // namespace

void SetHostWindow(void* handle) {
  std::lock_guard lock(RendererMutex());
  State& s = state();
  if (!handle || s.window) return;
  s.window = handle;
  s.appWindow = true;
  s.windowAttempted = true;
  Warn("plume: presenting into the application's window ({}), not a second one", handle);
}

bool EnsureWindow() {
  State& s = state();
  if (s.window) return true;
  if (s.windowAttempted) return false;
  s.windowAttempted = true;
  if (const char* v = std::getenv("KV_PLUME_WINDOW"); v && v[0] == '0') {
    Warn("plume: KV_PLUME_WINDOW=0 -- composing headless, no window");
    return false;
  }
  SDL_Window* window = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
    const uint32_t flags = SDL_WINDOW_SHOWN;
    window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(kFrameWidth),
                              int(kFrameHeight), flags | (NoDisplayDriver() ? 0 : SDL_WINDOW_VULKAN));
  }
  if (!window) {
    Warn("plume: CreateWindowExW failed ({}), composing headless", SDL_GetError());
    return false;
  }
  g_ownWindow = window;
  SDL_AddEventWatch(WindowProc, nullptr);
  s.window = window;
  return true;
}

void PumpWindowMessages() {
  State& s = state();
  if (!s.window || s.appWindow || !g_ownWindow) return;
  SDL_PumpEvents();
  SDL_Event events[32];
  while (SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
  }
}

void ReleaseWindow() {
  State& s = state();
  if (!s.appWindow && g_ownWindow) {
    SDL_DelEventWatch(WindowProc, nullptr);
    SDL_DestroyWindow(g_ownWindow);
    g_ownWindow = nullptr;
  }
  s.window = nullptr;
  s.appWindow = false;
}

bool TrySwapchain(const char* reason) {
  State& s = state();
  if (s.swapChain) return true;
  if (!EnsureWindow()) return false;
  std::unique_ptr<RenderSwapChain> chain = s.queue->createSwapChain(s.window, 2, RenderFormat::B8G8R8A8_UNORM, 2);
  const bool made = chain != nullptr;
  if (chain && chain->isEmpty()) chain->resize();
  if (!chain || chain->isEmpty()) {
    chain.reset();
    if (!s.swapUnavailableLogged) {
      s.swapUnavailableLogged = true;
      Warn("plume: swapchain not available yet ({}) -- {}. Composing headless and retrying; if this never resolves "
           "the window never got a size.",
           reason, made ? "the window has no size yet (0x0)" : "the surface could not be created");
    }
    return false;
  }
  s.swapChain = std::move(chain);
  if (!s.acquireSemaphore) s.acquireSemaphore = s.device->createCommandSemaphore();
  if (!s.presentSemaphore) s.presentSemaphore = s.device->createCommandSemaphore();
  s.swapChain->setVsyncEnabled(false);
  RebuildSwapchainFramebuffers();
  Warn("plume: swapchain ready ({}) -- {}x{} for a {}x{} frame, 2 buffers, vsync off", reason,
       s.swapChain->getWidth(), s.swapChain->getHeight(), kFrameWidth, kFrameHeight);
  return true;
}

void RebuildSwapchainFramebuffers() {
  State& s = state();
  s.swapFramebuffers.clear();
  if (!s.swapChain) return;
  for (uint32_t i = 0; i < s.swapChain->getTextureCount(); ++i) {
    RenderFramebufferDesc desc;
    desc.colorAttachments.push_back(s.swapChain->getTexture(i));
    s.swapFramebuffers.push_back(s.device->createFramebuffer(desc));
  }
}

bool EnsureSwapchainSized() {
  State& s = state();
  if (!s.swapChain) return false;
  if (!s.swapChain->needsResize()) return true;
  WaitForSubmittedFramesLocked();
  s.swapFramebuffers.clear();
  s.swapChain->resize();
  RebuildSwapchainFramebuffers();
  Warn("plume: swapchain resized to {}x{} (frame is {}x{})", s.swapChain->getWidth(), s.swapChain->getHeight(),
       kFrameWidth, kFrameHeight);
  return !s.swapChain->needsResize() && !s.swapChain->isEmpty();
}

void RetrySwapchain() {
  State& s = state();
  if (!SwitchOn() || !s.ready || s.swapChain) return;
  const uint32_t n = ++s.swapRetries;
  if (s.offscreenState == 1) {
    std::lock_guard lock(RendererMutex());
    if (!s.ready) return;  // torn down between the check and the lock
    if (n % 300 == 0) s.swapUnavailableLogged = false;
    TrySwapchain("swap hook");
    if (n % 300 == 0 && !s.swapChain) {
      Warn("plume: swapchain retry #{} -- window {}, create still failing", n, EnsureWindow() ? "FOUND" : "NOT FOUND");
    }
  } else if (n % 300 == 0) {
    Warn("plume: swapchain retry #{} still waiting -- offscreen state {} not ready", n, s.offscreenState);
  }
}

RenderDescriptorSetDesc HeapTextureSetDesc() {
  RenderDescriptorSetDesc textures;
  textures.descriptorRanges.push_back({RenderDescriptorRangeType::TEXTURE, 1, 0});
  textures.lastRangeIsBoundless = true;
  textures.boundlessRangeSize = kHeapTextures;
  return textures;
}

RenderDescriptorSetDesc HeapSamplerSetDesc() {
  RenderDescriptorSetDesc samplers;
  samplers.descriptorRanges.push_back({RenderDescriptorRangeType::SAMPLER, 1, 0});
  samplers.lastRangeIsBoundless = true;
  samplers.boundlessRangeSize = kHeapSamplers;
  return samplers;
}

void WaitForSubmittedFramesLocked() {
  State& s = state();
  if (s.framePending) {
    s.queue->waitForCommandFence(s.frameFence.get());
    s.framePending = false;
  }
  if (s.altFramePending) {
    s.queue->waitForCommandFence(s.altFrameFence.get());
    s.altFramePending = false;
  }
}

bool EnsureOffscreen() {
  State& s = state();
  if (s.offscreenState != 0) return s.offscreenState == 1;
  s.offscreenState = 2;
  RenderDevice& dev = *s.device;

  s.queue = dev.createCommandQueue(RenderCommandListType::DIRECT);
  if (s.queue) {
    s.frameList = s.queue->createCommandList();
    s.uploadList = s.queue->createCommandList();
  }
  s.frameFence = dev.createCommandFence();
  s.uploadFence = dev.createCommandFence();
  if (s.queue) s.altFrameList = s.queue->createCommandList();
  s.altFrameFence = dev.createCommandFence();
  if (!s.queue || !s.frameList || !s.uploadList || !s.frameFence || !s.uploadFence || !s.altFrameList ||
      !s.altFrameFence) {
    Warn("plume: frame setup failed -- queue={} list={} upload={} fences={}/{} alt list={} alt fence={}",
         bool(s.queue), bool(s.frameList), bool(s.uploadList), bool(s.frameFence), bool(s.uploadFence),
         bool(s.altFrameList), bool(s.altFrameFence));
    return false;
  }

  s.colorTarget = dev.createTexture(
      RenderTextureDesc::Texture2D(kFrameWidth, kFrameHeight, 1, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
  s.depthTarget = dev.createTexture(
      RenderTextureDesc::Texture2D(kFrameWidth, kFrameHeight, 1, RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET));
  if (!s.colorTarget || !s.depthTarget) {
    Warn("plume: offscreen targets failed -- color={} depth={}", bool(s.colorTarget), bool(s.depthTarget));
    return false;
  }
  if (s.sw.gpuLoop) {
    s.resolveMirror =
        dev.createTexture(RenderTextureDesc::Texture2D(kFrameWidth, kFrameHeight, 1, RenderFormat::B8G8R8A8_UNORM));
    if (!s.resolveMirror) Warn("plume: resolve mirror failed -- resolve destinations will re-upload");
  }
  RenderFramebufferDesc fb;
  fb.colorAttachments.push_back(s.colorTarget.get());
  fb.depthAttachment = s.depthTarget.get();
  s.framebuffer = dev.createFramebuffer(fb);
  if (!s.framebuffer) {
    Warn("plume: createFramebuffer failed");
    return false;
  }
  s.readback = dev.createBuffer(RenderBufferDesc::ReadbackBuffer(kFrameBytes));
  if (!s.readback) {
    Warn("plume: readback buffer failed");
    return false;
  }

  s.textureSet = dev.createDescriptorSet(HeapTextureSetDesc());
  s.samplerSet = dev.createDescriptorSet(HeapSamplerSetDesc());
  s.defaultSampler = dev.createSampler(RenderSamplerDesc{});
  if (!s.textureSet || !s.samplerSet || !s.defaultSampler) {
    Warn("plume: descriptor sets/sampler failed -- textures={} samplers={} sampler={}", bool(s.textureSet),
         bool(s.samplerSet), bool(s.defaultSampler));
    return false;
  }
  s.samplerSet->setSampler(0, s.defaultSampler.get());

  // The magenta and green control checker.
  std::unique_ptr<RenderTexture> checker =
      dev.createTexture(RenderTextureDesc::Texture2D(2, 2, 1, RenderFormat::R8G8B8A8_UNORM));
  std::unique_ptr<RenderBuffer> staging = dev.createBuffer(RenderBufferDesc::UploadBuffer(512));
  uint8_t* mapped = staging ? static_cast<uint8_t*>(staging->map()) : nullptr;
  if (checker && mapped) {
    const uint8_t rows[2][8] = {{255, 0, 255, 255, 0, 255, 0, 255}, {0, 255, 0, 255, 255, 0, 255, 255}};
    std::memcpy(mapped, rows[0], 8);
    std::memcpy(mapped + 256, rows[1], 8);
    staging->unmap();
    RenderCommandList& l = *s.uploadList;
    l.begin();
    l.barriers(RenderBarrierStage::COPY, {checker.get(), RenderTextureLayout::COPY_DEST});
    l.copyTextureRegion(RenderTextureCopyLocation::Subresource(checker.get()),
                        RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, 2, 2, 1, 64));
    l.barriers(RenderBarrierStage::GRAPHICS, {checker.get(), RenderTextureLayout::SHADER_READ});
    l.end();
    s.queue->executeCommandLists(&l, s.uploadFence.get());
    s.queue->waitForCommandFence(s.uploadFence.get());
    staging.reset();
    const char* control = std::getenv("KV_PLUME_TEXCONTROL");
    const uint32_t count = control && control[0] == '1' ? kHeapTextures : 1;
    for (uint32_t i = 0; i < count; ++i) s.textureSet->setTexture(i, checker.get(), RenderTextureLayout::SHADER_READ);
    s.textureControl = count > 1;
    s.heapTextures.insert(s.heapTextures.begin(), std::move(checker));
    Warn("plume: control checker in {} heap slot(s){}", count,
         s.textureControl ? " -- KV_PLUME_TEXCONTROL: guest textures are NOT uploaded, so a black frame cannot be "
                            "blamed on texture binding"
                          : " (slot 0)");
  }

  if (!BuildBlit()) Warn("plume: present blit unavailable -- the window will not be updated");
  TrySwapchain("first frame");
  s.offscreenState = 1;
  Warn("plume: frame target ready -- {}x{} format {} + depth, readback, {}", kFrameWidth, kFrameHeight,
       uint32_t(RenderFormat::B8G8R8A8_UNORM), s.swapChain ? "presenting to a window" : "headless");
  return true;
}

std::unique_ptr<RenderShader> CreateEmbeddedShader(const uint8_t* spirv, size_t spirvSize, const char* entry) {
  State& s = state();
  const auto format = RenderShaderFormat(s.shaderFormat);
  if (s.shaderFormat == 2) return s.device->createShader(spirv, spirvSize, entry, format);
  return s.device->createShader(kDxilPlaceholder, sizeof kDxilPlaceholder, entry, format);
}

bool BuildBlit() {
  State& s = state();
  if (s.blitPipeline) return true;
  RenderDevice& dev = *s.device;
  const bool spirv = s.shaderFormat == 2;
  s.blitVs = CreateEmbeddedShader(kBlitVsSpirv, kBlitVsSpirv_size, "main_vs");
  s.blitPs = CreateEmbeddedShader(kBlitPsSpirv, kBlitPsSpirv_size, "main_ps");
  if (!s.blitVs || !s.blitPs) {
    Warn("plume: blit shaders failed to load as {} (vs={} ps={})", spirv ? "SPIR-V" : "DXIL", bool(s.blitVs),
         bool(s.blitPs));
    return false;
  }
  RenderDescriptorSetDesc textureSet, samplerSet;
  textureSet.descriptorRanges.push_back({RenderDescriptorRangeType::TEXTURE, 1, 0});
  samplerSet.descriptorRanges.push_back({RenderDescriptorRangeType::SAMPLER, 1, 0});
  RenderPipelineLayoutDesc layout;
  layout.descriptorSetDescs = {textureSet, samplerSet};
  s.blitLayout = dev.createPipelineLayout(layout);
  s.blitTextureSet = dev.createDescriptorSet(textureSet);
  s.blitSamplerSet = dev.createDescriptorSet(samplerSet);
  s.blitSampler = dev.createSampler(ClampedLinearSampler());
  if (!s.blitLayout || !s.blitTextureSet || !s.blitSamplerSet || !s.blitSampler) {
    Warn("plume: blit layout/sets/sampler failed");
    return false;
  }
  s.blitSamplerSet->setSampler(0, s.blitSampler.get());
  s.blitTextureSet->setTexture(0, s.colorTarget.get(), RenderTextureLayout::SHADER_READ);

  RenderGraphicsPipelineDesc p;
  p.pipelineLayout = s.blitLayout.get();
  p.vertexShader = s.blitVs.get();
  p.pixelShader = s.blitPs.get();
  p.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
  p.cullMode = RenderCullMode::NONE;
  p.renderTargetFormat[0] = RenderFormat::B8G8R8A8_UNORM;
  p.renderTargetCount = 1;
  s.blitPipeline = dev.createGraphicsPipeline(p);
  if (!s.blitPipeline) {
    Warn("plume: blit pipeline creation failed");
    return false;
  }
  Warn("plume: present blit ready -- the frame is DRAWN into the backbuffer, so the window may be any size");
  return true;
}

Letterbox FitFrame(float w, float h) {
  const float scale = std::min(h / float(kFrameHeight), w / float(kFrameWidth));
  const float vw = float(kFrameWidth) * scale, vh = float(kFrameHeight) * scale;
  return {(w - vw) / 2.0f, (h - vh) / 2.0f, vw, vh};
}

bool RecordBlit(RenderCommandList* list, RenderTexture* texture, uint32_t index, RenderTextureLayout colorLayout) {
  State& s = state();
  if (!list || !texture || !s.blitPipeline || index >= s.swapFramebuffers.size() || !s.swapFramebuffers[index]) {
    return false;
  }
  const float W = float(s.swapChain->getWidth()), H = float(s.swapChain->getHeight());
  const Letterbox box = FitFrame(W, H);
  list->barriers(RenderBarrierStage::GRAPHICS, {s.colorTarget.get(), RenderTextureLayout::SHADER_READ});
  list->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::COLOR_WRITE});
  list->setFramebuffer(s.swapFramebuffers[index].get());
  list->clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
  list->setPipeline(s.blitPipeline.get());
  list->setGraphicsPipelineLayout(s.blitLayout.get());
  list->setGraphicsDescriptorSet(s.blitTextureSet.get(), 0);
  list->setGraphicsDescriptorSet(s.blitSamplerSet.get(), 1);
  RenderViewport viewport;
  viewport.x = box.x;
  viewport.width = box.width;
  if (s.shaderFormat == 2) {
    viewport.y = box.y + box.height;  // flipped: SPIR-V's clip space has y down
    viewport.height = -box.height;
  } else {
    viewport.y = box.y;
    viewport.height = box.height;
  }
  list->setViewports(viewport);
  list->setScissors(RenderRect{int32_t(box.x), int32_t(box.y), int32_t(box.x + box.width), int32_t(box.y + box.height)});
  list->drawInstanced(3, 1, 0, 0);

  if (s.imguiDrawer && BuildImGuiPass()) {
    if (s.frameUiCallback) s.frameUiCallback();
    s.overlayList = list;
    s.overlayWidth = s.swapChain->getWidth();
    s.overlayHeight = s.swapChain->getHeight();
    rex::ui::AppUIDrawContext context(nullptr, s.overlayWidth, s.overlayHeight);
    s.imguiDrawer->Draw(context);
    s.overlayList = nullptr;
  }

  list->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::PRESENT});
  list->barriers(RenderBarrierStage::ALL, {s.colorTarget.get(), colorLayout});
  return true;
}

bool BeginFrame() {
  State& s = state();
  if (s.frameOpen) return true;
  if (!EnsureOffscreen()) return false;
  ArenaReset();
  RenderCommandList& l = *s.frameList;
  l.begin();
  l.barriers(RenderBarrierStage::GRAPHICS, {{s.colorTarget.get(), RenderTextureLayout::COLOR_WRITE},
                                            {s.depthTarget.get(), RenderTextureLayout::DEPTH_WRITE}});
  l.setFramebuffer(s.framebuffer.get());
  if (s.sw.persist && s.targetInitialised) {
    if (s.pendingClear.flags) ApplyGuestClear(s.pendingClear.flags);
    s.pendingClear.flags = 0;
  } else {
    l.clearColor(0, RenderColor{16.0f / 255.0f, 16.0f / 255.0f, 24.0f / 255.0f, 1.0f});
    l.clearDepthStencil(true, true, 1.0f, 0);
    s.targetInitialised = true;
    s.pendingClear.flags = 0;
  }
  s.frameOpen = true;
  s.drawsRecorded = 0;
  s.drawsSkipped = 0;
  return true;
}

void ApplyGuestClear(uint32_t flags) {
  State& s = state();
  const PendingClear& c = s.pendingClear;
  if (flags & 0xF) s.frameList->clearColor(0, RenderColor{c.color[0], c.color[1], c.color[2], c.color[3]});
  if (flags & 0x30) s.frameList->clearDepthStencil((flags & 0x10) != 0, (flags & 0x20) != 0, c.depth, c.stencil);
}

bool MeshDumpDue() {
  const State& s = state();
  if (!s.sw.meshDump) return false;
  const uint32_t f = s.frameNumber + 1;
  if (uint32_t(s.sw.meshFrames) - 1u < s.meshFramesDumped) return false;
  if (f < uint32_t(s.sw.meshFrom)) return false;
  return f % uint32_t(s.sw.meshEvery) == 0;
}

void Step(const char* text) {
  if (!state().firstDrawTrace) return;
  Warn("plume: offscreen step -- {}", text);
  std::fprintf(stderr, "[plume step] %s\n", text);
  std::fflush(stderr);
}

}  // namespace kv_plume
