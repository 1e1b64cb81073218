// Renderer core: run switches, guards, bring-up of the plume device and teardown.

#include <cstdlib>
#include <cstring>

#include "kv_plume/internal.h"

namespace kv_plume {

namespace {

// Static construction gives every handle null and every flag its initial value; the state lives to
// process exit and releases its objects in reverse order of declaration.
State g_state;
std::mutex g_mutex;

bool ReadKvPlumeSwitch() {
  const char* v = std::getenv("KV_PLUME");
  return !v || std::atoi(v) != 0;
}

bool KvPlumeValue() {
  static const bool value = ReadKvPlumeSwitch();
  return value;
}

// A switch counted by atoi of its value being non-zero; an unset switch keeps its default.
void ReadFlag(const char* name, bool& value) {
  if (const char* v = std::getenv(name)) value = std::atoi(v) != 0;
}

void ReadInt(const char* name, int32_t& value) {
  if (const char* v = std::getenv(name)) value = std::atoi(v);
}

}  // namespace

void ReadSwitches(Switches& sw) {
  ReadFlag("KV_PLUME_PERSIST", sw.persist);
  ReadFlag("KV_PLUME_TEXPROBE", sw.texProbe);
  if (const char* v = std::getenv("KV_PLUME_TEXCAP")) {
    const int cap = std::atoi(v);
    sw.texCap = cap < 0 || cap >= 4096 ? 4096 : cap < 9 ? 8 : cap;
    Warn("plume: KV_PLUME_TEXCAP -- texture heap capped at {} slots", sw.texCap);
  }
  ReadFlag("KV_PLUME_GPULOOP", sw.gpuLoop);
  ReadFlag("KV_PLUME_RESOLVECLEAR", sw.resolveClear);
  ReadFlag("KV_PLUME_PROF", sw.prof);
  ReadFlag("KV_PLUME_MTSCATTER", sw.mtScatter);
  ReadFlag("KV_PLUME_SCATTER", sw.scatter);
  ReadFlag("KV_PLUME_RING", sw.ring);
  if (sw.scatter && sw.ring) {
    sw.ring = false;
    Warn("plume: KV_PLUME_SCATTER=1 forces KV_PLUME_RING off -- the writeback needs this frame's pixels on the "
         "CPU, so its completion cannot be deferred");
  }
  ReadFlag("KV_PLUME_ARENA", sw.arena);
  ReadFlag("KV_PLUME_SWAPPRESENT", sw.swapPresent);
  ReadFlag("KV_PLUME_STATECENSUS", sw.stateCensus);
  ReadFlag("KV_PLUME_DEPTHSTATE", sw.depthState);
  ReadFlag("KV_PLUME_TEXEXTENT", sw.texExtent);
  Warn("plume: a tiled texture's source extent is {} (KV_PLUME_TEXEXTENT={})",
       sw.texExtent ? "rexglue's GetTiledAddressUpperBound2D -- the address range the tiler actually uses"
                    : "OFF -- pitch*height*bpp, which drops rows 16..31 of every 32-wide 2-byte texture",
       sw.texExtent ? 1 : 0);

  if (const char* dir = std::getenv("KV_PLUME_MESHDUMP")) {
    sw.meshDump = true;
    sw.meshDumpFolder = dir;
    ReadInt("KV_PLUME_MESHEVERY", sw.meshEvery);
    ReadInt("KV_PLUME_MESHFROM", sw.meshFrom);
    ReadInt("KV_PLUME_MESHFRAMES", sw.meshFrames);
    ReadInt("KV_PLUME_MESHVERTS", sw.meshVerts);
    ReadInt("KV_PLUME_MESHMAXN", sw.meshMaxN);
    if (const char* rect = std::getenv("KV_PLUME_MESHRECT")) {
      float r[4];
      if (std::sscanf(rect, "%f,%f,%f,%f", &r[0], &r[1], &r[2], &r[3]) == 4) {
        std::memcpy(sw.meshRect, r, sizeof r);
        sw.meshRectOn = true;
      }
    }
    if (sw.meshEvery == 0) sw.meshEvery = 1;
    Warn("plume: MESHDUMP to {} -- every {} frames, {} frames max, {} verts/draw, detail cap {} verts, rect {}",
         sw.meshDumpFolder, sw.meshEvery, sw.meshFrames, sw.meshVerts, sw.meshMaxN, sw.meshRectOn ? "on" : "off");
  }

  Warn("plume: per-draw depth state is {} (KV_PLUME_DEPTHSTATE={})",
       sw.depthState ? "ON -- RB_DEPTHCONTROL keys the pipeline" : "OFF -- every pipeline draws with the depth test disabled",
       sw.depthState ? 1 : 0);
  Warn("plume: the swapchain is presented {} (KV_PLUME_SWAPPRESENT={})",
       sw.swapPresent ? "at the guest's Swap ONLY -- a mid-frame resolve closes and captures the frame but does not "
                        "put it on the screen"
                      : "at every EndFrame, mid-frame resolves included",
       sw.swapPresent ? 1 : 0);
  Warn("plume: per-draw uploads come from {} (KV_PLUME_ARENA={})",
       sw.arena ? "ONE per-frame arena, bump-allocated" : "a buffer of their own, one createBuffer each",
       sw.arena ? 1 : 0);
  Warn("plume: frame target {} across Swaps (KV_PLUME_PERSIST={})",
       sw.persist ? "PERSISTS -- only the guest clear clears it" : "is cleared every frame", sw.persist ? 1 : 0);
  Warn("plume: the resolve loop closes {} (KV_PLUME_GPULOOP={})",
       sw.gpuLoop ? "ON THE GPU -- a bind of a resolve destination samples the mirror"
                  : "through guest memory -- every bind re-uploads 1080p from the CPU",
       sw.gpuLoop ? 1 : 0);
}

State& state() { return g_state; }
std::mutex& RendererMutex() { return g_mutex; }

bool SwitchOn() { return !g_state.disabled && KvPlumeValue(); }

void Disable() { g_state.disabled = true; }

bool Enabled() { return SwitchOn(); }

bool Init() {
  if (!SwitchOn()) return false;
  std::lock_guard lock(g_mutex);
  State& s = g_state;
  if (s.bringUpAttempted) return s.ready;
  s.bringUpAttempted = true;
  Warn("bringing up the native renderer (KV_PLUME=0 reverts to Xenos emulation)");
  ReadSwitches(s.sw);

  s.renderInterface = plume::CreateD3D12Interface();
  s.backend = "D3D12";
  if (!s.renderInterface) {
    s.renderInterface = plume::CreateVulkanInterface();
    s.backend = "Vulkan";
  }
  if (!s.renderInterface) {
    Warn("plume: no render interface could be created");
    return false;
  }
  s.device = s.renderInterface->createDevice("");
  if (!s.device) {
    Warn("plume: {} interface created but createDevice() failed", s.backend);
    s.renderInterface.reset();
    return false;
  }
  s.shaderFormat = uint32_t(s.renderInterface->getCapabilities().shaderFormat);
  const plume::RenderDeviceDescription& d = s.device->getDescription();
  Warn("plume: {} device ready -- \"{}\" (vendor {}), shaderFormat={}", s.backend, d.name, d.vendorId, s.shaderFormat);
  if (s.shaderFormat == 1 || s.shaderFormat == 2) {
    s.ready = true;
    return true;
  }
  Warn("plume: backend wants shaderFormat={} but kv_shader_blobs only has DXIL+SPIRV", s.shaderFormat);
  s.device.reset();
  s.renderInterface.reset();
  return false;
}

void Shutdown() {
  std::lock_guard lock(g_mutex);
  State& s = g_state;
  // 1. Let the GPU finish what was submitted.
  if (s.queue && s.frameFence) {
    if (s.frameOpen) {
      s.frameList->end();
      s.frameOpen = false;
    }
    WaitForSubmittedFramesLocked();
  }
  // 2, 3. Per-frame lists.
  s.lists = {};
  s.altLists = {};
  // 3, 5. Upload arena, pipelines and expansion index buffers.
  ReleaseDrawResources();
  // 4. Shader registry.
  s.shaders.clear();
  s.decodedSpirv.clear();
  // 6. Texture heap.
  ReleaseTextureHeap();
  s.heapTextures.clear();
  s.resolveMirror.reset();
  s.textureSet.reset();
  s.samplerSet.reset();
  s.defaultSampler.reset();
  // 7. Frame target.
  s.readback.reset();
  s.framebuffer.reset();
  s.colorTarget.reset();
  s.depthTarget.reset();
  // 8. Overlay.
  s.imguiDrawer = nullptr;
  s.frameUiCallback = nullptr;
  ReleaseOverlayTextures();
  s.overlayPipeline.reset();
  s.overlayLinearSet.reset();
  s.overlayNearestSet.reset();
  s.overlayLinearSampler.reset();
  s.overlayNearestSampler.reset();
  s.overlayLayout.reset();
  s.overlayVs.reset();
  s.overlayPs.reset();
  // 9. Blit pass and swap chain.
  s.blitPipeline.reset();
  s.blitLayout.reset();
  s.blitVs.reset();
  s.blitPs.reset();
  s.blitTextureSet.reset();
  s.blitSamplerSet.reset();
  s.blitSampler.reset();
  s.swapFramebuffers.clear();
  s.swapChain.reset();
  s.acquireSemaphore.reset();
  s.presentSemaphore.reset();
  // 10. Command lists, fences, queue.
  s.frameList.reset();
  s.altFrameList.reset();
  s.uploadList.reset();
  s.frameFence.reset();
  s.altFrameFence.reset();
  s.uploadFence.reset();
  s.queue.reset();
  // 11. The renderer's own window.
  ReleaseWindow();
  // 12. Device and interface.
  s.offscreenState = 0;
  s.device.reset();
  s.renderInterface.reset();
  s.ready = false;
}

}  // namespace kv_plume
