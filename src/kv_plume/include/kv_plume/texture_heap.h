#pragma once
// The texture heap, samplers, resolves and the conversion workers: the state they keep and their
// steps. Everything here runs with the renderer mutex held unless it says otherwise.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kv_plume/textures.h"
#include "plume/plume.h"

namespace kv_plume {

// swizzle << 40 | format << 32 | base
using TextureKey = uint64_t;

struct TextureEntry {
  int32_t slot = -1;
  uint32_t width = 0, height = 0;
  uint32_t format = 0;  // host format
  uint32_t extent = 0;
  uint32_t alias = 0;
  uint64_t contentHash = 0;
  uint32_t probeFrame = 0;  // frame number + 1 of the last probe
  uint32_t resolveStamp = 0;
  uint32_t reuploads = 0;
  uint8_t dirty = 0;
  uint32_t physicalBase = 0;
  uint32_t lastBound = 0;  // frame number + 1 of the last bind
};

struct InvalidationRecord {
  uint32_t address = 0, size = 0, calls = 0, dirtied = 0;
};

inline constexpr uint32_t kMaxInvalidationRanges = 96;
inline constexpr uint32_t kMaxSamplers = 63;

// What a heap slot's descriptor shows: a texture, through a view of it or not.
struct HeapDescriptor {
  const plume::RenderTexture* texture = nullptr;
  const plume::RenderTextureView* view = nullptr;
};

struct TextureHeapState {
  // The heap's descriptor sets and default sampler, made with the frame target; the textures by heap
  // slot, the control checker in slot 0 (in every slot with KV_PLUME_TEXCONTROL).
  std::unique_ptr<plume::RenderDescriptorSet> textureSet, samplerSet;
  std::unique_ptr<plume::RenderSampler> defaultSampler;
  std::vector<std::unique_ptr<plume::RenderTexture>> heapTextures;
  // What each heap slot's descriptor holds, and a count of the writes: the sets draws bind copy from
  // here and copy again when the count moved.
  std::vector<HeapDescriptor> heapDescriptors;
  uint64_t heapWrites = 0;
  bool textureControl = false;
  std::vector<uint32_t> freeSlots;  // a stack
  std::unordered_map<TextureKey, TextureEntry> cache;
  // The GPU-side copy of the frame target that a bind of a resolve destination samples
  // (KV_PLUME_GPULOOP), and its generation: frame ends that refreshed it.
  std::unique_ptr<plume::RenderTexture> resolveMirror;
  uint32_t mirrorRefreshes = 0;
  // Written by resolves, keyed by physical address.
  std::unordered_map<uint32_t, uint32_t> resolveStamps, mirrorGenerations;
  // The heap slots that show a resolve destination from the mirror, one for each of the two images
  // the mirror has in turn (-1: none yet).
  std::unordered_map<TextureKey, std::array<int32_t, 2>> mirrorSlots;
  std::vector<std::unique_ptr<plume::RenderTextureView>> mirrorViews;
  std::unordered_map<uint32_t, uint32_t> samplerSlots;  // sampler key -> slot
  std::vector<std::unique_ptr<plume::RenderSampler>> samplers;  // index i sits in slot i + 1
  uint32_t cachedLow = 0xFFFFFFFFu, cachedHigh = 0;
  std::vector<InvalidationRecord> invalidations;
  uint32_t invalidationOverflow = 0;
  uint64_t invalidationCalls = 0;
  uint32_t invalidationDirtied = 0;
  std::set<std::pair<uint32_t, std::string>> reuploadReported;
  std::unordered_map<uint32_t, uint32_t> firstSwizzle;
  std::unordered_set<uint32_t> formatsReported;
  std::unordered_set<uint32_t> zeroWarned, sizeWarned;
  uint32_t reuploads = 0, evictions = 0, heapFull = 0, uploads = 0;
  uint64_t bytesUploaded = 0;
  double untileMs = 0, stagingMs = 0, submitMs = 0;
};

// Resolves and the resolve-flags table.
struct ResolveFlagsRecord {
  uint32_t flags = 0, calls = 0;
};
inline constexpr uint32_t kMaxResolveFlags = 24;

struct ResolveState {
  uint32_t entries = 0, resolves = 0;
  // Geometry of the last scatter destination and its maps.
  uint32_t pitch = 0, width = 0, height = 0, size = 0;
  bool tiled = false;
  uint32_t mapsBuilt = 0;
  std::vector<int32_t> scatterMap;
  std::vector<uint32_t> columnMap;
  uint8_t channelMap[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  bool complete = false;
  uint8_t* destination = nullptr;  // the guest texture being written, during a conversion job
  std::vector<ResolveFlagsRecord> flags;
  uint32_t flagsOverflow = 0, flagsCalls = 0, flagsApplied = 0;
};

// Stopwatches: a start time in nanoseconds of the monotonic clock and the accumulator (milliseconds) it
// adds to; a profiling stopwatch has none when KV_PLUME_PROF is off.
uint64_t NowNs();
struct Stopwatch {
  double* accumulator = nullptr;
  uint64_t startNs = 0;
};
Stopwatch StartStopwatch(double& accumulator);
double AddElapsedMs(double& accumulator, uint64_t startNs);
Stopwatch StartProfStopwatch(double& accumulator);
void StopProfStopwatch(const Stopwatch& watch);

// Texture heap and samplers.
int32_t EnsureTexture(uint32_t slot, uint8_t* base, TextureFetch& f);
uint32_t EnsureSampler(const TextureFetch& f);
int32_t EnsureMirrorSlot(TextureKey key, const TextureFetch& f);
plume::RenderComponentMapping MirrorComponentMapping(uint32_t swizzle);
uint32_t EvictTextures(uint32_t n);
int32_t AllocTextureSlot();
uint64_t ProbeTextureContents(const TextureFetch& f, uint32_t alias, uint32_t extent, uint8_t* base);
TextureKey MakeTextureKey(const TextureFetch& f);
plume::RenderTextureAddressMode TranslateClampMode(uint32_t code);
bool ProbeDue(const TextureEntry& e);
// Writes a heap slot's texture descriptor (through a view when there is one), in the shader-read layout.
void SetHeapTexture(uint32_t slot, const plume::RenderTexture* texture, const plume::RenderTextureView* view = nullptr);
// Heap slots and samplers in use at most: the configured cap, or what the device granted when less.
uint32_t TextureCapacity();
uint32_t SamplerLimit();
// Releases every object of the texture heap, its descriptor sets and the resolve mirror, and forgets
// its tables (teardown).
void ReleaseTextureHeap();

// Invalidation of cached textures by the guest's InvalidateGpuCache (takes the renderer mutex).
void OnGpuCacheInvalidate(uint32_t address, uint32_t size);

// Resolves.
void OnResolve(uint32_t textureObject, uint8_t* base);
void OnResolveFlags(uint32_t flags, uint32_t r1, float clearDepth, uint8_t* base);
const char* ResolveSourceName(uint32_t flags);
void ScatterRows(uint32_t firstRow, uint32_t endRow);

// The conversion workers: at most min(hardware threads - 2, 6) threads on one job, the caller included.
// EnsureWorkerPool starts them when they are not running; they are stopped at exit.
using ParallelJob = std::function<void(uint32_t first, uint32_t end)>;
void EnsureWorkerPool();
void ParallelFor(const ParallelJob& job, uint32_t count);
uint32_t WorkerCount();
// The pool's life cycle; the hardware thread count can be given for tests (0: the machine's).
void StartWorkerPool(uint32_t hardwareThreads = 0);
void StopWorkerPool();

}  // namespace kv_plume
