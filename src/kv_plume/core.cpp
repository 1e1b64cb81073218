// Renderer core: run switches, guards, bring-up of the plume device and teardown.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>

#include "kv_plume/internal.h"
#include "rex/env.h"

namespace kv_plume {

namespace {

// Construction gives every handle null and every flag its initial value; the state lives to process
// exit (or to the next Reset) and releases its objects in reverse order of declaration.
std::optional<State> g_state{std::in_place};
// Guards the renderer state and lives outside it, so Reset can replace the state while holding the
// lock. It is not recursive: a function that locks it must not be called with it held.
std::mutex g_mutex;

// The KV_PLUME value: -1 until it is first needed, then 0 or 1 for the rest of the run (until Reset).
std::atomic<int> g_kvPlume{-1};

bool ReadKvPlumeSwitch() { return rex::env::Flag("KV_PLUME", true); }

bool KvPlumeValue() {
  int value = g_kvPlume.load(std::memory_order_acquire);
  if (value < 0) {
    // Two first readers read the same environment; the first to store wins.
    int unread = -1;
    // A failed exchange means another thread stored first; the reload below then picks up that
    // thread's value, so all callers agree.
    g_kvPlume.compare_exchange_strong(unread, ReadKvPlumeSwitch() ? 1 : 0, std::memory_order_acq_rel);
    value = g_kvPlume.load(std::memory_order_acquire);
  }
  return value != 0;
}

// A switch counted by atoi of its value being non-zero; an unset switch keeps its default.
void ReadFlag(const char* name, bool& value) { value = rex::env::Flag(name, value); }

// The field's present value is passed as the fallback, which makes the initial values in Switches
// the defaults.
void ReadInt(const char* name, int32_t& value) { value = rex::env::Int(name, value); }

}  // namespace

void ReadSwitches(Switches& sw) {
  ReadFlag("KV_PLUME_PERSIST", sw.persist);
  ReadFlag("KV_PLUME_TEXPROBE", sw.texProbe);
  if (rex::env::Present("KV_PLUME_TEXCAP")) {
    const int cap = rex::env::Int("KV_PLUME_TEXCAP", 0);
    // Keeps the cap between 8 and 4096: 5 becomes 8, 100 stays 100, and -1 or 9000 becomes 4096.
    sw.texCap = cap < 0 || cap >= 4096 ? 4096 : cap < 9 ? 8 : cap;
    Warn("plume: KV_PLUME_TEXCAP -- texture heap capped at {} slots", sw.texCap);
  }
  ReadFlag("KV_PLUME_GPULOOP", sw.gpuLoop);
  ReadFlag("KV_PLUME_RESOLVECLEAR", sw.resolveClear);
  ReadFlag("KV_PLUME_PROF", sw.prof);
  ReadFlag("KV_PLUME_MTSCATTER", sw.mtScatter);
  ReadFlag("KV_PLUME_SCATTER", sw.scatter);
  ReadFlag("KV_PLUME_RING", sw.ring);
  // Runs after both switches are read, since scatter overrides ring whatever ring was set to.
  if (sw.scatter && sw.ring) {
    sw.ring = false;
    Warn("plume: KV_PLUME_SCATTER=1 forces KV_PLUME_RING off -- the writeback needs this frame's pixels on the "
         "CPU, so its completion cannot be deferred");
  }
  ReadFlag("KV_PLUME_ARENA", sw.arena);
  ReadFlag("KV_PLUME_SWAPPRESENT", sw.swapPresent);
  ReadFlag("KV_PLUME_STATECENSUS", sw.stateCensus);
  ReadFlag("KV_PLUME_DEPTHSTATE", sw.depthState);
  ReadFlag("KV_PLUME_FLATFILL", sw.flatFill);
  ReadFlag("KV_PLUME_TEXEXTENT", sw.texExtent);
  Warn("plume: a tiled texture's source extent is {} (KV_PLUME_TEXEXTENT={})",
       sw.texExtent ? "rexglue's GetTiledAddressUpperBound2D -- the address range the tiler actually uses"
                    : "OFF -- pitch*height*bpp, which drops rows 16..31 of every 32-wide 2-byte texture",
       sw.texExtent ? 1 : 0);

  // The other mesh switches are looked up only when a dump folder is given.
  if (const std::optional<std::string_view> dir = rex::env::Text("KV_PLUME_MESHDUMP")) {
    sw.meshDump = true;
    sw.meshDumpFolder = std::string(*dir);
    ReadInt("KV_PLUME_MESHEVERY", sw.meshEvery);
    ReadInt("KV_PLUME_MESHFROM", sw.meshFrom);
    ReadInt("KV_PLUME_MESHFRAMES", sw.meshFrames);
    ReadInt("KV_PLUME_MESHVERTS", sw.meshVerts);
    ReadInt("KV_PLUME_MESHMAXN", sw.meshMaxN);
    if (const std::optional<std::string_view> rect = rex::env::Text("KV_PLUME_MESHRECT")) {
      const std::string text(*rect);
      float r[4];
      // Parsed into a temporary, so a rectangle with fewer than four numbers changes nothing and
      // the filter stays off.
      if (std::sscanf(text.c_str(), "%f,%f,%f,%f", &r[0], &r[1], &r[2], &r[3]) == 4) {
        std::memcpy(sw.meshRect, r, sizeof r);
        sw.meshRectOn = true;
      }
    }
    // An interval of zero is taken as one, which means every frame.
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

// Hands out the state without locking; taking the mutex where it is needed is up to the caller.
State& state() { return *g_state; }
std::mutex& RendererMutex() { return g_mutex; }

// The disabled flag is tested first, so once it is set the environment value no longer matters.
bool SwitchOn() { return !g_state->run.disabled && KvPlumeValue(); }

// Only sets the flag and releases nothing. The new state built by Reset starts with the flag at
// its initial value.
void Disable() { g_state->run.disabled = true; }

bool Enabled() { return SwitchOn(); }

bool Init() {
  if (!SwitchOn()) return false;
  std::lock_guard lock(g_mutex);
  State& s = *g_state;
  DeviceState& gpu = s.gpu;
  // Bring-up is tried once and later calls report its outcome. Shutdown does not clear the
  // attempt, so after a failure or a shutdown only Reset allows another try.
  if (s.run.bringUpAttempted) return s.run.ready;
  s.run.bringUpAttempted = true;
  Warn("bringing up the native renderer (KV_PLUME=0 reverts to Xenos emulation)");
  // The switches are read before any device exists, so they are settled by the time ready is set.
  ReadSwitches(s.sw);

  gpu.renderInterface = plume::CreateD3D12Interface();
  gpu.backend = "D3D12";
  if (!gpu.renderInterface) {
    // Vulkan is tried only when no D3D12 interface can be made; if the chosen interface fails to
    // create a device, bring-up ends.
    gpu.renderInterface = plume::CreateVulkanInterface();
    gpu.backend = "Vulkan";
  }
  if (!gpu.renderInterface) {
    Warn("plume: no render interface could be created");
    return false;
  }
  gpu.device = gpu.renderInterface->createDevice("");
  if (!gpu.device) {
    Warn("plume: {} interface created but createDevice() failed", gpu.backend);
    gpu.renderInterface.reset();
    return false;
  }
  gpu.shaderFormat = uint32_t(gpu.renderInterface->getCapabilities().shaderFormat);
  const plume::RenderDeviceDescription& d = gpu.device->getDescription();
  Warn("plume: {} device ready -- \"{}\" (vendor {}), shaderFormat={}", gpu.backend, d.name, d.vendorId,
       gpu.shaderFormat);
  if (gpu.shaderFormat == 1 || gpu.shaderFormat == 2) {
    // Set last, because the other entry points take ready as the sign that the device can be used.
    s.run.ready = true;
    return true;
  }
  Warn("plume: backend wants shaderFormat={} but kv_shader_blobs only has DXIL+SPIRV", gpu.shaderFormat);
  // The device goes before the interface that created it.
  gpu.device.reset();
  gpu.renderInterface.reset();
  return false;
}

// Tears everything down in dependency order: wait for the GPU, release what its commands used,
// then the queue, the device and the interface. Resetting an empty handle does nothing, so it also
// works after a partial bring-up or a second time.
void Shutdown() {
  std::lock_guard lock(g_mutex);
  State& s = *g_state;
  FrameState& frame = s.frame;
  // 1. Let the GPU finish what was submitted.
  if (s.gpu.queue && frame.fence) {
    if (frame.open) {
      // An open list is ended but not submitted, so the frame being recorded is dropped.
      frame.list->end();
      frame.open = false;
    }
    // Must precede every release below, since submitted commands may still read those objects. The
    // mutex is already held here, as this function needs.
    WaitForSubmittedFramesLocked();
  }
  frame.listBegun = false;
  // 2, 3. Per-frame lists.
  frame.lists = {};
  frame.altLists = {};
  // 3, 5. Upload arena, pipelines and expansion index buffers.
  ReleaseDrawResources();
  // 4. Shader registry.
  s.shaders.entries.clear();
  s.shaders.decodedSpirv.clear();
  // 6. Texture heap.
  ReleaseTextureHeap();
  // 7. Frame target.
  s.target.readback.reset();
  // The framebuffers refer to the colour and depth textures, so they are released first.
  s.target.framebuffer.reset();
  s.target.mirrorFramebuffer.reset();
  s.target.inMirror = false;
  s.target.color.reset();
  s.target.depth.reset();
  // 8. Overlay.
  s.overlay.imguiDrawer = nullptr;
  // The drawer above is a borrowed pointer and is just forgotten; clearing the callback also frees
  // whatever it captured.
  s.overlay.frameUiCallback = nullptr;
  ReleaseOverlayTextures();
  s.overlay.pipeline.reset();
  s.overlay.linearSet.reset();
  s.overlay.nearestSet.reset();
  s.overlay.linearSampler.reset();
  s.overlay.nearestSampler.reset();
  s.overlay.layout.reset();
  s.overlay.vs.reset();
  s.overlay.ps.reset();
  // 9. Blit pass and swap chain.
  s.blit.pipeline.reset();
  s.blit.layout.reset();
  s.blit.vs.reset();
  s.blit.ps.reset();
  s.blit.textureSet.reset();
  s.blit.mirrorTextureSet.reset();
  s.blit.samplerSet.reset();
  s.blit.sampler.reset();
  // These framebuffers wrap the swap chain's textures and have to go before the chain.
  s.swap.framebuffers.clear();
  s.swap.chain.reset();
  s.swap.acquireSemaphore.reset();
  s.swap.presentSemaphore.reset();
  // 10. Command lists, fences, queue.
  frame.list.reset();
  frame.altList.reset();
  s.gpu.uploadList.reset();
  frame.fence.reset();
  frame.altFence.reset();
  s.gpu.uploadFence.reset();
  s.gpu.queue.reset();
  // 11. The renderer's own window.
  ReleaseWindow();
  // 12. Device and interface.
  s.target.offscreenState = 0;
  // Everything the device created has been released by now; the interface follows last.
  s.gpu.device.reset();
  s.gpu.renderInterface.reset();
  // Cleared under the lock, so a caller that was waiting for the mutex finds it false in its
  // second check and backs out.
  s.run.ready = false;
}

void Reset() {
  // Shutdown takes the mutex itself, so it has to finish before this function locks it.
  Shutdown();
  StopWorkerPool();
  std::lock_guard lock(g_mutex);
  // The dump file is a raw handle that the state's destructor would not close, so it is closed
  // before the state is replaced.
  if (std::FILE* meshDump = g_state->diag.meshDumpFile) std::fclose(meshDump);
  // Destroys the old state and builds a new one in the same storage: switches, counters and the
  // bring-up attempt all start afresh, and references to objects inside the old state become
  // invalid.
  g_state.emplace();
  // Marks KV_PLUME as unread, so the next query looks at the environment again.
  g_kvPlume.store(-1, std::memory_order_release);
}

}  // namespace kv_plume
