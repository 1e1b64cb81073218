// The frame target: the queue and command lists, the 1280 x 720 colour and depth targets with their
// read-back, the texture heap's descriptor sets with the control checker, all made on the first frame;
// and the opening of a renderer frame with the guest's clears.

#include <cstdio>
#include <cstring>

#include "kv_plume/internal.h"
#include "rex/env.h"

namespace kv_plume {

using namespace plume;

namespace {

// The queue, the upload list and fence, and the two frame lists and fences.
bool CreateSubmission(State& s) {
  RenderDevice& dev = *s.gpu.device;
  DeviceState& gpu = s.gpu;
  FrameState& f = s.frame;
  gpu.queue = dev.createCommandQueue(RenderCommandListType::DIRECT);
  if (gpu.queue) {
    // Command lists come from the queue. Without one they stay null, and the single check below
    // reports everything that is lacking together.
    f.list = gpu.queue->createCommandList();
    gpu.uploadList = gpu.queue->createCommandList();
  }
  f.fence = dev.createCommandFence();
  gpu.uploadFence = dev.createCommandFence();
  // The second list and fence let EndFrame hand one list to the GPU and go on with the other.
  if (gpu.queue) f.altList = gpu.queue->createCommandList();
  f.altFence = dev.createCommandFence();
  if (gpu.queue && f.list && gpu.uploadList && f.fence && gpu.uploadFence && f.altList && f.altFence) return true;
  Warn("plume: frame setup failed -- queue={} list={} upload={} fences={}/{} alt list={} alt fence={}",
       bool(gpu.queue), bool(f.list), bool(gpu.uploadList), bool(f.fence), bool(gpu.uploadFence), bool(f.altList),
       bool(f.altFence));
  return false;
}

// The colour and depth targets, the resolve mirror, the framebuffer and the read-back buffer.
bool CreateTarget(State& s) {
  RenderDevice& dev = *s.gpu.device;
  FrameTarget& t = s.target;
  // The same format as the read-back footprint in EndFrame, so the frame is copied out without
  // conversion.
  t.color = dev.createTexture(RenderTextureDesc::Texture2D(kFrameWidth, kFrameHeight, 1, RenderFormat::B8G8R8A8_UNORM,
                                                           RenderTextureFlag::RENDER_TARGET));
  t.depth = dev.createTexture(RenderTextureDesc::Texture2D(kFrameWidth, kFrameHeight, 1, RenderFormat::D32_FLOAT,
                                                           RenderTextureFlag::DEPTH_TARGET));
  if (!t.color || !t.depth) {
    Warn("plume: offscreen targets failed -- color={} depth={}", bool(t.color), bool(t.depth));
    return false;
  }
  // The mirror is made like the target: the two trade images at a resolve.
  if (s.sw.gpuLoop) {
    s.textures.resolveMirror = dev.createTexture(RenderTextureDesc::Texture2D(
        kFrameWidth, kFrameHeight, 1, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
    // Not fatal: with a null mirror EndFrame neither copies nor trades at a resolve.
    if (!s.textures.resolveMirror) Warn("plume: resolve mirror failed -- resolve destinations will re-upload");
  }
  // Both framebuffers share the one depth target, so trading the colour images leaves the depth
  // contents where they are.
  auto framebuffer = [&](RenderTexture* color) {
    RenderFramebufferDesc fb;
    fb.colorAttachments.push_back(color);
    fb.depthAttachment = t.depth.get();
    return dev.createFramebuffer(fb);
  };
  t.framebuffer = framebuffer(t.color.get());
  if (!t.framebuffer) {
    Warn("plume: createFramebuffer failed");
    return false;
  }
  // Without one the mirror keeps its image, and each resolve copies the frame into it.
  if (s.textures.resolveMirror) t.mirrorFramebuffer = framebuffer(s.textures.resolveMirror.get());
  t.readback = dev.createBuffer(RenderBufferDesc::ReadbackBuffer(kFrameBytes));
  if (!t.readback) {
    Warn("plume: readback buffer failed");
    return false;
  }
  return true;
}

// Makes the texture and sampler sets of the heap and puts a default sampler in sampler slot 0. If
// any of the three cannot be made, the frame target as a whole fails.
bool CreateHeapSets(State& s) {
  RenderDevice& dev = *s.gpu.device;
  TextureHeapState& t = s.textures;
  t.textureSet = dev.createDescriptorSet(HeapTextureSetDesc());
  t.samplerSet = dev.createDescriptorSet(HeapSamplerSetDesc());
  t.defaultSampler = dev.createSampler(RenderSamplerDesc{});
  if (!t.textureSet || !t.samplerSet || !t.defaultSampler) {
    Warn("plume: descriptor sets/sampler failed -- textures={} samplers={} sampler={}", bool(t.textureSet),
         bool(t.samplerSet), bool(t.defaultSampler));
    return false;
  }
  t.samplerSet->setSampler(0, t.defaultSampler.get());
  return true;
}

// The magenta and green control checker, in heap slot 0 (in every slot with KV_PLUME_TEXCONTROL); a
// checker that cannot be made leaves the heap empty.
void PlaceControlChecker(State& s) {
  RenderDevice& dev = *s.gpu.device;
  TextureHeapState& t = s.textures;
  std::unique_ptr<RenderTexture> checker =
      dev.createTexture(RenderTextureDesc::Texture2D(2, 2, 1, RenderFormat::R8G8B8A8_UNORM));
  // Room for two rows 256 bytes apart. The footprint below gives a row length of 64 pixels, and 64
  // times 4 bytes is 256, which is why the second row is written at offset 256 although a row
  // holds only 8 bytes.
  std::unique_ptr<RenderBuffer> staging = dev.createBuffer(RenderBufferDesc::UploadBuffer(512));
  uint8_t* mapped = staging ? static_cast<uint8_t*>(staging->map()) : nullptr;
  if (!checker || !mapped) return;
  const uint8_t rows[2][8] = {{255, 0, 255, 255, 0, 255, 0, 255}, {0, 255, 0, 255, 255, 0, 255, 255}};
  std::memcpy(mapped, rows[0], 8);
  std::memcpy(mapped + 256, rows[1], 8);
  staging->unmap();
  RenderCommandList& l = *s.gpu.uploadList;
  l.begin();
  l.barriers(RenderBarrierStage::COPY, {checker.get(), RenderTextureLayout::COPY_DEST});
  l.copyTextureRegion(RenderTextureCopyLocation::Subresource(checker.get()),
                      RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, 2, 2, 1,
                                                                 64));
  l.barriers(RenderBarrierStage::GRAPHICS, {checker.get(), RenderTextureLayout::SHADER_READ});
  l.end();
  s.gpu.queue->executeCommandLists(&l, s.gpu.uploadFence.get());
  // The copy reads the staging buffer on the GPU, so the buffer may be released only after this
  // wait.
  s.gpu.queue->waitForCommandFence(s.gpu.uploadFence.get());
  staging.reset();
  // A value starting with 1 fills the whole heap with the checker.
  const uint32_t count = rex::env::StartsWith("KV_PLUME_TEXCONTROL", '1') ? kHeapTextures : 1;
  for (uint32_t i = 0; i < count; ++i) SetHeapTexture(i, checker.get());
  t.textureControl = count > 1;
  // The heap was given plain pointers, so the checker is kept alive here, at the front of the
  // list. The move empties `checker`, so it has to follow the loop above.
  t.heapTextures.insert(t.heapTextures.begin(), std::move(checker));
  Warn("plume: control checker in {} heap slot(s){}", count,
       t.textureControl ? " -- KV_PLUME_TEXCONTROL: guest textures are NOT uploaded, so a black frame cannot be "
                          "blamed on texture binding"
                        : " (slot 0)");
}

}  // namespace

// Describes a set with a single range of the given type. A heap size of zero leaves it at one
// descriptor; any other size makes the range boundless with that many.
RenderDescriptorSetDesc DescriptorSetDesc(RenderDescriptorRangeType type, uint32_t heapSize) {
  RenderDescriptorSetDesc desc;
  desc.descriptorRanges.push_back({type, 1, 0});
  if (heapSize != 0) {
    desc.lastRangeIsBoundless = true;
    desc.boundlessRangeSize = heapSize;
  }
  return desc;
}

RenderDescriptorSetDesc HeapTextureSetDesc() {
  return DescriptorSetDesc(RenderDescriptorRangeType::TEXTURE, kHeapTextures);
}

RenderDescriptorSetDesc HeapSamplerSetDesc() {
  return DescriptorSetDesc(RenderDescriptorRangeType::SAMPLER, kHeapSamplers);
}

// One descriptor per sampler unit, in a range of fixed size, unlike the boundless heap sets above.
RenderDescriptorSetDesc UnitTextureSetDesc() {
  RenderDescriptorSetDesc desc;
  desc.descriptorRanges.push_back({RenderDescriptorRangeType::TEXTURE, kSamplerUnits, 0});
  return desc;
}

RenderDescriptorSetDesc UnitSamplerSetDesc() {
  RenderDescriptorSetDesc desc;
  desc.descriptorRanges.push_back({RenderDescriptorRangeType::SAMPLER, kSamplerUnits, 0});
  return desc;
}

// Waits for both frame lists, so on return the GPU has finished every frame submitted through
// them. Clearing the flags keeps EndFrame from waiting for the same submissions again.
void WaitForSubmittedFramesLocked() {
  State& s = state();
  FrameState& f = s.frame;
  if (f.pending) {
    s.gpu.queue->waitForCommandFence(f.fence.get());
    f.pending = false;
  }
  if (f.altPending) {
    s.gpu.queue->waitForCommandFence(f.altFence.get());
    f.altPending = false;
  }
}

// Makes everything a frame needs, once. offscreenState is 0 before the first try, 1 when ready and
// 2 after a failure.
bool EnsureOffscreen() {
  State& s = state();
  FrameTarget& t = s.target;
  if (t.offscreenState != 0) return t.offscreenState == 1;
  // Marked as failed before the work starts, so an early return below leaves it so and later
  // frames do not try again. Only reaching the end turns it into 1.
  t.offscreenState = 2;
  if (!CreateSubmission(s) || !CreateTarget(s) || !CreateHeapSets(s)) return false;
  PlaceControlChecker(s);
  // Neither a missing blit nor a missing window stops the renderer; frames are still drawn and can
  // be read back.
  if (!BuildBlit()) Warn("plume: present blit unavailable -- the window will not be updated");
  TrySwapchain("first frame");
  t.offscreenState = 1;
  Warn("plume: frame target ready -- {}x{} format {} + depth, readback, {}", kFrameWidth, kFrameHeight,
       uint32_t(RenderFormat::B8G8R8A8_UNORM), s.swap.chain ? "presenting to a window" : "headless");
  return true;
}

// Opens a frame, or does nothing when one is open. False means the frame target could not be made,
// and nothing was recorded.
bool BeginFrame() {
  State& s = state();
  FrameState& f = s.frame;
  FrameTarget& t = s.target;
  if (f.open) return true;
  if (!EnsureOffscreen()) return false;
  ArenaReset();
  ForgetFrameBindings();
  ForgetUnitBindings();
  RenderCommandList& l = *f.list;
  // EndFrame has normally begun this list already. The first frame finds it unbegun.
  if (!f.listBegun) l.begin();
  f.listBegun = false;
  // The last frame left the colour image in another layout, and after a trade it is a different
  // image altogether, so the layout is set anew for each frame.
  l.barriers(RenderBarrierStage::GRAPHICS, {{t.color.get(), RenderTextureLayout::COLOR_WRITE},
                                            {t.depth.get(), RenderTextureLayout::DEPTH_WRITE}});
  l.setFramebuffer(t.framebuffer.get());
  // With persist on, the target keeps its contents from frame to frame, and only a new target gets
  // this clear; with persist off, every frame starts from it.
  if (!s.sw.persist || !t.initialised) {
    l.clearColor(0, RenderColor{16.0f / 255.0f, 16.0f / 255.0f, 24.0f / 255.0f, 1.0f});
    l.clearDepthStencil(true, true, 1.0f, 0);
    t.initialised = true;
    // The clear replaces the whole picture: the mirror no longer matches it, there is nothing to
    // copy back, and a depth clear still waiting is overtaken by the one just recorded.
    t.matchesMirror = false;
    t.inMirror = false;
    t.depthClearWaiting = false;
  }
  // A guest clear that came while no frame was open: on the first frame too, over the renderer's own
  // clear (which gives the new target defined contents), so the guest's first clear is not lost.
  if (s.sw.persist && t.pendingClear.flags) ApplyGuestClear(t.pendingClear.flags);
  // Dropped even when persist is off and it was not applied, so an old clear cannot turn up in a
  // later frame.
  t.pendingClear.flags = 0;
  t.guestClearWaiting = false;
  f.open = true;
  f.drawsRecorded = 0;
  f.drawsSkipped = 0;
  return true;
}

// Records the guest's clear with the colour and depth held in pendingClear, which must be filled
// in first. Any of the low four bits clears the whole colour target at once; 0x10 only notes the
// depth clear. Flags of 0x11 therefore do one now and leave the other waiting.
void ApplyGuestClear(uint32_t flags) {
  State& s = state();
  const PendingClear& c = s.target.pendingClear;
  RenderCommandList& l = *s.frame.list;
  if (flags & 0xF) {
    l.clearColor(0, RenderColor{c.color[0], c.color[1], c.color[2], c.color[3]});
    s.target.matchesMirror = false;
    s.target.inMirror = false;
  }
  // The depth target has no stencil: a stencil clear leaves nothing to do.
  if (flags & 0x10) {
    // RecordWaitingDepthClear records it later. A second clear before then just replaces the
    // value, so only the last one reaches the GPU.
    s.target.depthClearWaiting = true;
    s.target.waitingDepth = c.depth;
  }
}

// Swaps the owners of the two images instead of copying pixels. The framebuffers and blit texture
// sets are swapped along with them, so each stays with its own image. If only one of the blit sets
// exists the trade is refused, as the target would end up without its set or the mirror without
// its own.
bool TradeTargetAndMirror() {
  State& s = state();
  FrameTarget& t = s.target;
  BlitPass& b = s.blit;
  if (!s.textures.resolveMirror || !t.mirrorFramebuffer || bool(b.textureSet) != bool(b.mirrorTextureSet)) {
    return false;
  }
  std::swap(t.color, s.textures.resolveMirror);
  std::swap(t.framebuffer, t.mirrorFramebuffer);
  std::swap(b.textureSet, b.mirrorTextureSet);
  // The finished frame now belongs to the mirror and the target holds an older image, so whatever
  // reads the target must first call RestoreTargetFromMirror.
  t.inMirror = true;
  return true;
}

void RestoreTargetFromMirror(RenderCommandList& list) {
  if (state().target.inMirror) CopyMirror(false, list);
}

// Records the depth clear noted by ApplyGuestClear, if one is waiting, into the frame's list;
// without one it does nothing, so it can be called repeatedly.
void RecordWaitingDepthClear() {
  FrameTarget& t = state().target;
  if (!t.depthClearWaiting) return;
  state().frame.list->clearDepthStencil(true, false, t.waitingDepth, 0);
  t.depthClearWaiting = false;
}

// Opens a frame just so that BeginFrame applies a guest clear that came between frames.
void OpenFrameForWaitingClear() {
  State& s = state();
  if (!s.frame.open && s.target.guestClearWaiting) BeginFrame();
}

bool MeshDumpDue() {
  const State& s = state();
  if (!s.sw.meshDump) return false;
  // EndFrame raises the number at the close, so the frame being recorded is one further on.
  const uint32_t f = s.frame.number + 1;
  // The subtraction wraps on purpose. With meshFrames at 3 the test is 2 < dumped, which stops
  // after three frames; with 0 it becomes 4294967295 < dumped, which never holds, so there is no
  // limit.
  if (uint32_t(s.sw.meshFrames) - 1u < s.diag.meshFramesDumped) return false;
  if (f < uint32_t(s.sw.meshFrom)) return false;
  return f % uint32_t(s.sw.meshEvery) == 0;
}

void Step(const char* text) {
  if (!state().diag.firstDrawTrace) return;
  Warn("plume: offscreen step -- {}", text);
  std::fprintf(stderr, "[plume step] %s\n", text);
  // Flushed at once, so the last step reached is still visible if the process dies in the next
  // one.
  std::fflush(stderr);
}

}  // namespace kv_plume
