#pragma once
// The renderer's state, one per process in records by job, and the internal steps of a frame. Functions
// here expect the caller to hold the renderer mutex unless they say otherwise.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kv_plume/draw_internal.h"
#include "kv_plume/kv_plume.h"
#include "kv_plume/overlay.h"
#include "kv_plume/shader_blobs.h"
#include "kv_plume/texture_heap.h"
#include "plume/plume.h"
#include "rex/logging.h"
#include "rex/ui/imgui_drawer.h"

namespace kv_plume {

inline constexpr uint32_t kFrameWidth = 1280;
inline constexpr uint32_t kFrameHeight = 720;
inline constexpr uint32_t kFrameBytes = kFrameWidth * kFrameHeight * 4;
inline constexpr uint32_t kHeapTextures = 4096;
inline constexpr uint32_t kHeapSamplers = 64;
// The guest sampler units a draw binds: the game shaders see each unit's texture and sampler at the
// unit's index of the sets a draw binds (shaders/game_binding.glsl).
inline constexpr uint32_t kSamplerUnits = 8;

// Every renderer message is a warning of the "core" category.
template <typename... Args>
void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  rex::LogWarn("core", fmt, std::forward<Args>(args)...);
}

struct ShaderEntry {
  const ShaderBlobRecord* record = nullptr;
  std::unique_ptr<plume::RenderShader> shader;
  uint32_t guestObject = 0;
  std::vector<uint8_t> guestCode;
  uint32_t liveMicrocodeAddress = 0;
  bool liveMicrocodeFound = false;
  bool layoutKnown = false;
  bool notPatchedDiagnosticsGiven = false;
  bool readWarningGiven = false;
  bool placeholderWarningGiven = false;
  uint32_t vfetchLayoutChanges = 0;
  uint32_t snapshotLogCounter = 0;
  bool snapshotWarningGiven = false;
  VertexLayout layout;
};

// The KV_PLUME_ switches read at bring-up (kv_plume::Init), with their defaults.
struct Switches {
  bool persist = true, texProbe = true;
  int32_t texCap = 4096;
  bool gpuLoop = true, resolveClear = true, prof = false, mtScatter = true, scatter = false, ring = true;
  bool arena = true, swapPresent = true, stateCensus = false, depthState = true, texExtent = true, flatFill = true;
  bool meshDump = false;
  std::string meshDumpFolder;
  int32_t meshEvery = 300, meshFrom = 0, meshFrames = 0, meshVerts = 32, meshMaxN = 0;
  bool meshRectOn = false;
  float meshRect[4] = {};
};

// The pending guest clear: bits 0-3 colour, bit 4 depth, bit 5 stencil.
struct PendingClear {
  uint32_t flags = 0;
  float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float depth = 1.0f;
  uint32_t stencil = 0;
};

// One mapped upload buffer of the per-frame arena.
struct ArenaChunk {
  std::unique_ptr<plume::RenderBuffer> buffer;
  uint8_t* host = nullptr;
  uint64_t size = 0;
};

// Objects a frame made or retired, released once that frame's fence has passed; the arena chunks a
// frame wrote stay for later frames but are not written while the GPU may still read them.
struct FrameLists {
  std::vector<std::unique_ptr<plume::RenderBuffer>> buffers;
  std::vector<std::unique_ptr<plume::RenderTexture>> retiredTextures;
  std::vector<std::unique_ptr<plume::RenderDescriptorSet>> retiredSets;
  std::vector<ArenaChunk> arenaChunks;
};

// Whether the renderer may run and whether it is up.
struct RunState {
  bool disabled = false;
  bool bringUpAttempted = false;
  bool ready = false;
};

// The plume device and the queue everything is submitted on, with the list and fence of uploads that
// are waited for at once.
struct DeviceState {
  std::unique_ptr<plume::RenderInterface> renderInterface;
  std::unique_ptr<plume::RenderDevice> device;
  std::string backend = "none";
  uint32_t shaderFormat = 0;
  std::unique_ptr<plume::RenderCommandQueue> queue;
  std::unique_ptr<plume::RenderCommandList> uploadList;
  std::unique_ptr<plume::RenderCommandFence> uploadFence;
};

// The guest shaders the renderer has made host shaders for, by container hash, and the guest shader
// objects that carry them.
struct ShaderRegistry {
  std::unordered_map<uint64_t, ShaderEntry> entries;
  std::unordered_map<uint32_t, uint64_t> objects;
  std::unordered_map<uint64_t, std::vector<uint8_t>> decodedSpirv;
  uint32_t created = 0, unresolved = 0, failed = 0;
};

// The window presented into: the application's, handed over, or the renderer's own.
struct WindowState {
  void* handle = nullptr;  // an SDL_Window*
  bool appWindow = false;
  bool attempted = false;
};

// The 1280 x 720 target the guest's frame is drawn into and read back from.
struct FrameTarget {
  uint32_t offscreenState = 0;  // 0 not attempted, 1 ready, 2 failed
  std::unique_ptr<plume::RenderTexture> color, depth;
  std::unique_ptr<plume::RenderFramebuffer> framebuffer;
  // The resolve mirror's image with the depth target. A resolve that refreshes the mirror hands it the
  // target's image and gives the target the mirror's (TradeTargetAndMirror), so each image has a
  // framebuffer of its own, traded with it.
  std::unique_ptr<plume::RenderFramebuffer> mirrorFramebuffer;
  // Since that trade the frame is in the mirror's image alone: the target's image holds an older
  // frame until it is cleared or overwritten whole, or the mirror is copied back into it before
  // anything reads it or draws into part of it (RestoreTargetFromMirror).
  bool inMirror = false;
  std::unique_ptr<plume::RenderBuffer> readback;
  bool initialised = false;
  PendingClear pendingClear;
  bool guestClearWaiting = false;  // a guest clear came while no frame was open
  // A guest depth clear not recorded yet: only a draw that tests or writes depth can see it, so it is
  // recorded before the first such draw, and a later clear replaces it.
  bool depthClearWaiting = false;
  float waitingDepth = 1.0f;
  // The target holds what the resolve mirror holds: the mirror copied it and nothing was drawn or
  // cleared into it since, so a draw that puts each mirror texel back on its own pixel changes nothing.
  bool matchesMirror = false;
};

// The frame being recorded and the frames in flight. With KV_PLUME_RING the command list, its fence and
// its lists alternate with a second set, whose completion is waited for one frame later.
struct FrameState {
  std::unique_ptr<plume::RenderCommandList> list, altList;
  std::unique_ptr<plume::RenderCommandFence> fence, altFence;
  bool pending = false, altPending = false;
  FrameLists lists, altLists;
  bool open = false;
  bool listBegun = false;  // the next frame's list was begun when the last frame ended
  uint32_t number = 0;  // frames ended
  uint32_t drawsRecorded = 0, drawsSkipped = 0, drawsDroppedNoPipeline = 0;
  bool resolveClosing = false;
  std::vector<uint8_t> pixels;  // the frame a resolve closed, read back for KV_PLUME_SCATTER
};

// The swap chain of the window and what pairs its acquires with its presents.
struct SwapChainState {
  std::unique_ptr<plume::RenderSwapChain> chain;
  std::unique_ptr<plume::RenderCommandSemaphore> acquireSemaphore, presentSemaphore;
  std::vector<std::unique_ptr<plume::RenderFramebuffer>> framebuffers;
  bool unavailableLogged = false;
  uint32_t retries = 0;
};

// The pass that draws the frame target, letterboxed, into a swap-chain texture.
struct BlitPass {
  std::unique_ptr<plume::RenderShader> vs, ps;
  std::unique_ptr<plume::RenderPipelineLayout> layout;
  std::unique_ptr<plume::RenderDescriptorSet> textureSet, samplerSet;
  // The set that shows the resolve mirror's image: traded with textureSet when the images trade.
  std::unique_ptr<plume::RenderDescriptorSet> mirrorTextureSet;
  std::unique_ptr<plume::RenderSampler> sampler;
  std::unique_ptr<plume::RenderPipeline> pipeline;
};

// The overlay pass and what draws through it: the runtime's ImGui drawer (not owned) and the per-frame
// UI callback; the command list and size of the swap-chain texture while the blit records.
struct OverlayState {
  std::unique_ptr<plume::RenderShader> vs, ps;
  std::unique_ptr<plume::RenderPipelineLayout> layout;
  std::unique_ptr<plume::RenderSampler> linearSampler, nearestSampler;
  std::unique_ptr<plume::RenderDescriptorSet> linearSet, nearestSet;
  std::unique_ptr<plume::RenderPipeline> pipeline;
  rex::ui::ImGuiDrawer* imguiDrawer = nullptr;
  std::function<void()> frameUiCallback;
  plume::RenderCommandList* list = nullptr;
  uint32_t width = 0, height = 0;
  bool textureMade = false;
  bool lineWarned = false;
};

// Frame pacing and presentation, accumulated between the timing reports of every 300th frame.
struct FrameTiming {
  double endFrameMs = 0, gpuWaitMs = 0, presentMs = 0, recordMs = 0, scatterMs = 0;
  uint32_t presents = 0, presentsFromClosedFrame = 0, guestSwaps = 0, scatters = 0;
  uint32_t mirrorBinds = 0, mirrorBindsLate = 0;
  uint64_t lastReportNs = 0;
};

// The steps of draw recording timed with KV_PLUME_PROF, reset with the timing.
struct RecordProfile {
  double vertexMs = 0, vertexBufferMs = 0, textureMs = 0, probeMs = 0, constantMs = 0, commandMs = 0;
  uint32_t probeCalls = 0;
};

// The first-draw trace, the mesh dump's open file and count, and the frame dump switch.
struct Diagnostics {
  bool firstDrawTrace = true;
  std::FILE* meshDumpFile = nullptr;
  bool meshDumpFrame = false;
  uint32_t meshFramesDumped = 0;
  bool dumpSwitchRead = false;
  bool dumpSet = false;
  int32_t dumpFrame = 0;
};

// The renderer, one per process. Each record holds one job's state; the device comes first, so at exit
// it is released after everything made from it.
struct State {
  DeviceState gpu;
  RunState run;
  Switches sw;
  ShaderRegistry shaders;
  WindowState window;
  FrameTarget target;
  FrameState frame;
  SwapChainState swap;
  BlitPass blit;
  OverlayState overlay;
  FrameTiming timing;
  RecordProfile prof;
  Diagnostics diag;
  DrawPath draw;
  TextureHeapState textures;
  ResolveState resolves;
};

State& state();
std::mutex& RendererMutex();
// The switch guard: false when disabled or KV_PLUME is off.
bool SwitchOn();
// Reads the KV_PLUME_ switches of bring-up into sw (unset ones keep their value) and logs their state.
void ReadSwitches(Switches& sw);

// Window, swap chain and frame target.
bool EnsureWindow();
bool TrySwapchain(const char* reason);
bool EnsureSwapchainSized();
void RebuildSwapchainFramebuffers();
bool EnsureOffscreen();
// A descriptor set of one range of one descriptor, of textures or of samplers; with a heap size the
// range is boundless, up to that many.
plume::RenderDescriptorSetDesc DescriptorSetDesc(plume::RenderDescriptorRangeType type, uint32_t heapSize = 0);
// The texture heap's and the sampler heap's set descriptions; the heap sets and every draw pipeline's
// layout are made from these, so they always agree.
plume::RenderDescriptorSetDesc HeapTextureSetDesc();
plume::RenderDescriptorSetDesc HeapSamplerSetDesc();
// The sets a draw binds: one texture or one sampler per sampler unit. Every draw pipeline's layout is
// made from these.
plume::RenderDescriptorSetDesc UnitTextureSetDesc();
plume::RenderDescriptorSetDesc UnitSamplerSetDesc();
// Waits for the frame submissions still in flight (renderer mutex held).
void WaitForSubmittedFramesLocked();
// One of the renderer's own shaders ("main_vs" or "main_ps"): the embedded SPIR-V on a SPIR-V device,
// the DXIL stand-in otherwise.
std::unique_ptr<plume::RenderShader> CreateEmbeddedShader(const uint8_t* spirv, size_t spirvSize, const char* entry);
bool BuildBlit();
// Whether a swap-chain texture shows the frame target unscaled (its size and format): then the present
// copies the frame instead of drawing it.
bool ShowsFrameAsIs(const plume::RenderTexture& texture);
bool RecordBlit(plume::RenderCommandList* list, plume::RenderTexture* texture, uint32_t index,
                plume::RenderTextureLayout colorLayout);
bool BeginFrame();
void ApplyGuestClear(uint32_t flags);
// At a resolve that refreshes the mirror: the target's image, which holds the frame, becomes the
// mirror's, and the mirror's image the target's, each with its framebuffer and blit set. False when
// the mirror cannot take part; the frame is then copied into it.
bool TradeTargetAndMirror();
// Records into the list the copy of the mirror back into the target while the frame is in the mirror
// alone (see FrameTarget::inMirror); nothing otherwise.
void RestoreTargetFromMirror(plume::RenderCommandList& list);
// Records the guest depth clear still waiting, if any, into the open frame.
void RecordWaitingDepthClear();
// Opens the frame when a guest clear is waiting for it (which applies the clear): a resolve copies
// the target as the guest left it, so a clear between frames must be in it first.
void OpenFrameForWaitingClear();
bool MeshDumpDue();
void Step(const char* text);
void PumpWindowMessages();
// Destroys the renderer's own window (not the application's) and forgets the handle.
void ReleaseWindow();

// Frame end and presentation.
void EndFrame(bool present);
void PresentOnly();

// Letterbox placement of the 1280 x 720 frame in a W x H target.
struct Letterbox {
  float x, y, width, height;
};
Letterbox FitFrame(float targetWidth, float targetHeight);

// The embedded blit and overlay shaders (SPIR-V) and their DXIL stand-ins.
extern const uint8_t kBlitVsSpirv[];
extern const size_t kBlitVsSpirv_size;
extern const uint8_t kBlitPsSpirv[];
extern const size_t kBlitPsSpirv_size;
extern const uint8_t kOverlayVsSpirv[];
extern const size_t kOverlayVsSpirv_size;
extern const uint8_t kOverlayPsSpirv[];
extern const size_t kOverlayPsSpirv_size;
// An empty DXIL container: Direct3D 12 does not exist on this platform, so these are never compiled.
extern const uint8_t kDxilPlaceholder[32];

}  // namespace kv_plume
