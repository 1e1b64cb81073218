// The texture heap: guest textures decoded, uploaded and cached by base address, format and swizzle;
// eviction of the least recently bound; mirror slots for resolve destinations; the content probe and
// InvalidateGpuCache; samplers by filter and address modes.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "kv_plume/internal.h"
#include "rex/env.h"
#include "rex/guest_range.h"

namespace kv_plume {

using namespace plume;

namespace {

// Drops the top three address bits, so every alias of a page gives one physical address:
// 0xA0100000 and 0xE0100000 both become 0x00100000. Resolve stamps, mirror generations and
// invalidation ranges are compared in this form.
constexpr uint32_t kPhysicalMask = 0x1FFFFFFFu;
// The standard 64-bit FNV-1a offset basis and prime, used by ProbeTextureContents.
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

// Gives 0 for an address with no recorded resolve, so callers can compare stamps without a
// separate lookup.
uint32_t ResolveStampOf(const TextureHeapState& t, uint32_t physical) {
  const auto it = t.resolveStamps.find(physical);
  return it == t.resolveStamps.end() ? 0 : it->second;
}

// Moves the texture in a heap slot onto the frame's retired list: draws recorded earlier in the frame
// may still sample it.
void RetireSlotTexture(State& s, uint32_t slot) {
  // The move leaves a null pointer in the slot while the vector keeps its length, so the other
  // slot indices stay valid. An empty or out-of-range slot is a no-op.
  TextureHeapState& t = s.textures;
  if (slot < t.heapTextures.size() && t.heapTextures[slot]) {
    s.frame.lists.retiredTextures.push_back(std::move(t.heapTextures[slot]));
  }
}

// Decoded rows, staged with rows padded to 256 bytes, copied into the texture and waited for.
bool UploadDecoded(State& s, const TextureFetch& f, const DecodedTexture& d, RenderTexture* texture) {
  TextureHeapState& t = s.textures;
  // Rounds up to the next multiple of 256: a row of 400 bytes takes 512 in staging, and the
  // padding is not written.
  const uint32_t rowPitch = (d.rowBytes + 255) & ~255u;
  uint64_t stagingStart = NowNs();
  std::unique_ptr<RenderBuffer> staging =
      s.gpu.device->createBuffer(RenderBufferDesc::UploadBuffer(uint64_t(rowPitch) * d.rows));
  auto* mapped = staging ? static_cast<uint8_t*>(staging->map()) : nullptr;
  if (!mapped) return false;
  for (uint32_t i = 0; i < d.rows; ++i) {
    std::memcpy(mapped + size_t(i) * rowPitch, d.pixels.data() + size_t(i) * d.rowBytes, d.rowBytes);
  }
  staging->unmap();
  AddElapsedMs(t.stagingMs, stagingStart);

  // Bytes per texel, or per 4x4 block for compressed formats. The footprint wants its row length
  // in texels, so the padded pitch is converted back: a BC1 texture 100 wide has 25 blocks in 200
  // bytes, 8 per block, and a 256-byte pitch becomes 256 / 8 * 4 = 128 texels.
  const uint32_t elementBytes = d.blockSize == 1 ? 4 : d.rowBytes / ((f.width + 3) / 4);
  const uint32_t rowWidth = rowPitch / elementBytes * d.blockSize;
  const uint64_t submitStart = NowNs();
  RenderCommandList& l = *s.gpu.uploadList;
  l.begin();
  l.barriers(RenderBarrierStage::COPY, {texture, RenderTextureLayout::COPY_DEST});
  l.copyTextureRegion(RenderTextureCopyLocation::Subresource(texture),
                      RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat(d.hostFormat), f.width,
                                                                 f.height, 1, rowWidth));
  l.barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::SHADER_READ});
  l.end();
  s.gpu.queue->executeCommandLists(&l, s.gpu.uploadFence.get());
  // The wait has to come before the return: the staging buffer is destroyed with this scope while
  // the copy reads from it, and the single upload list is begun again by the next upload.
  s.gpu.queue->waitForCommandFence(s.gpu.uploadFence.get());
  AddElapsedMs(t.submitMs, submitStart);
  return true;
}

// Writes the decoded pixels when KV_PLUME_TEXDUMP names a folder. Block-compressed textures are
// skipped, as are re-uploads above 1 MiB. The name has no counter, so a re-upload with the same
// base, size, format and swizzle overwrites the earlier file.
void DumpTexture(const TextureFetch& f, const DecodedTexture& d, bool isNew) {
  const std::optional<std::string_view> folder = rex::env::Text("KV_PLUME_TEXDUMP");
  if (!folder || folder->empty() || d.blockSize != 1 || (!isNew && d.pixels.size() > 1048576)) return;
  const std::string path =
      fmt::format("{}/tex_{:08X}_{}x{}_f{}_s{:03X}.raw", *folder, f.base, f.width, f.height, f.format, f.swizzle);
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(d.pixels.data(), 1, d.pixels.size(), file);
    std::fclose(file);
  }
}

}  // namespace

// Uses the steady clock, so a change of wall time cannot make an interval negative.
uint64_t NowNs() {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The watch keeps a pointer to the accumulator, which therefore has to outlive it.
Stopwatch StartStopwatch(double& accumulator) { return {&accumulator, NowNs()}; }

// Adds the interval in milliseconds and returns the new running total, not the interval itself.
double AddElapsedMs(double& accumulator, uint64_t startNs) {
  accumulator += double(NowNs() - startNs) / 1e6;
  return accumulator;
}

// With profiling off the watch is empty, and StopProfStopwatch recognises it by its null
// accumulator, so callers can pair the two calls unconditionally.
Stopwatch StartProfStopwatch(double& accumulator) {
  return state().sw.prof ? StartStopwatch(accumulator) : Stopwatch{};
}

void StopProfStopwatch(const Stopwatch& watch) {
  if (watch.accumulator) AddElapsedMs(*watch.accumulator, watch.startNs);
}

// Base fills bits 0 to 31, format 32 to 39, swizzle 40 to 51: swizzle 0x123, format 0x14 and base
// 0x000A1000 give 0x12314000A1000. Width and height are not in the key, which is why EnsureTexture
// compares them with the entry before it refills a texture in place.
TextureKey MakeTextureKey(const TextureFetch& f) {
  return uint64_t(f.swizzle & 0xFFF) << 40 | uint64_t(f.format & 0xFF) << 32 | f.base;
}

// Fetch constants carry three-bit codes, so values from DecodeFetchWords always land in the table;
// WRAP covers a larger code from elsewhere. Several codes share a mode, such as 2 and 4, which
// both clamp.
RenderTextureAddressMode TranslateClampMode(uint32_t code) {
  using M = RenderTextureAddressMode;
  static constexpr M kModes[8] = {M::WRAP,  M::MIRROR,      M::CLAMP,  M::MIRROR_ONCE,
                                  M::CLAMP, M::MIRROR_ONCE, M::BORDER, M::BORDER};
  return code < 8 ? kModes[code] : M::WRAP;
}

// Probe stamps hold the frame number plus one, the same form EnsureTexture writes. An entry
// stamped in the current frame is not due again until the number advances.
bool ProbeDue(const TextureEntry& e) { return e.probeFrame != state().frame.number + 1; }

void SetHeapTexture(uint32_t slot, const RenderTexture* texture, const RenderTextureView* view) {
  TextureHeapState& t = state().textures;
  // If the set refuses the write, the record below stays as it was, so heapDescriptors keeps
  // describing what the slot really names. EnsureMirrorSlot depends on that to tell which mirror
  // image a slot shows.
  if (!t.textureSet->setTexture(slot, texture, RenderTextureLayout::SHADER_READ, view)) return;
  if (slot >= t.heapDescriptors.size()) t.heapDescriptors.resize(slot + 1);
  t.heapDescriptors[slot] = {texture, view};
  ++t.heapWrites;
}

uint32_t TextureCapacity() {
  const State& s = state();
  // A device that grants fewer descriptors than asked caps the heap too.
  const uint32_t cap = uint32_t(s.sw.texCap);
  const TextureHeapState& t = s.textures;
  // Before the descriptor set exists, the configured cap stands alone.
  return t.textureSet ? std::min(cap, t.textureSet->getCapacity()) : cap;
}

// Counts the slots above the default one, so EnsureSampler may hand out 1 up to this value.
// Without a sampler set the limit is 0, and EnsureSampler then returns the default slot before it
// touches the set.
uint32_t SamplerLimit() {
  const TextureHeapState& t = state().textures;
  // Slot 0 is the default sampler; a device may grant fewer descriptors than the set asks for.
  return t.samplerSet ? std::min(kMaxSamplers, t.samplerSet->getCapacity() - 1) : 0;
}

// Hashes a sample of the guest bytes, at most 512, so the cost does not grow with the texture.
// EnsureTexture stores the result at upload and compares it at later binds, so both calls must use
// the alias and extent found by the decode. A change that falls between the sampled windows goes
// unnoticed. Empty or unreadable ranges give 0.
uint64_t ProbeTextureContents(const TextureFetch& f, uint32_t alias, uint32_t extent, uint8_t* base) {
  State& s = state();
  ++s.prof.probeCalls;
  const Stopwatch watch = StartProfStopwatch(s.prof.probeMs);
  uint64_t h = kFnvOffset;
  const uint8_t* p = extent ? rex::GuestRangePointer(base, f.base | alias, extent) : nullptr;
  if (!p) {
    StopProfStopwatch(watch);
    return 0;
  }
  auto mix = [&h](const uint8_t* bytes, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * kFnvPrime;
  };
  if (extent <= 16) {
    mix(p, extent);
  } else {
    // Spreads 32 windows of 16 bytes so that the first starts at 0 and the last ends exactly at
    // the extent. For 4096 bytes they start at 0, 131, 263 and so on up to 4080. The 64-bit index
    // keeps the product from overflowing, and short extents simply give overlapping windows.
    for (uint64_t i = 0; i < 32; ++i) mix(p + i * (extent - 16) / 31, 16);
  }
  StopProfStopwatch(watch);
  return h;
}

// Builds the view mapping for sampling the mirror in place of guest memory. A channel whose
// selector is repeated further along reads from the last channel that has it, so selectors 2,2,2,3
// give B,B,B,A. Four different selectors from 0 to 3 leave the channels in place: 2,1,0,3 still
// gives R,G,B,A.
RenderComponentMapping MirrorComponentMapping(uint32_t swizzle) {
  const uint32_t sx = SwizzleSelector(swizzle, 0), sy = SwizzleSelector(swizzle, 1);
  const uint32_t sz = SwizzleSelector(swizzle, 2), sw = SwizzleSelector(swizzle, 3);
  using S = RenderSwizzle;
  // Selectors 4 and 5 are the constants zero and one. They write the output directly, and the true
  // result skips the search for a source channel.
  auto constant = [](uint32_t sel, S& out) {
    if (sel == 4) out = S::ZERO;
    if (sel == 5) out = S::ONE;
    return sel == 4 || sel == 5;
  };
  RenderComponentMapping m;
  if (!constant(sx, m.r)) {
    // Selectors 6 and 7 name no component, so the channel falls back to its own index.
    const uint32_t t = sx >= 6 ? 0 : sx;
    m.r = sw == t ? S::A : sz == t ? S::B : sy == t ? S::G : S::R;
  }
  if (!constant(sy, m.g)) {
    const uint32_t t = sy >= 6 ? 1 : sy;
    m.g = sw == t ? S::A : sz == t ? S::B : S::G;
  }
  if (!constant(sz, m.b)) {
    const uint32_t t = sz >= 6 ? 2 : sz;
    m.b = sw == t ? S::A : S::B;
  }
  // Alpha is the last channel, so no later one can share its selector.
  if (!constant(sw, m.a)) m.a = S::A;
  return m;
}

// Drops up to n cache entries, oldest binding first, and returns how many went. Mirror slots are
// not in the cache, so they are not candidates.
uint32_t EvictTextures(uint32_t n) {
  State& s = state();
  TextureHeapState& t = s.textures;
  const uint32_t frame = s.frame.number + 1;
  std::vector<std::pair<uint32_t, TextureKey>> candidates;
  for (const auto& [key, e] : t.cache) {
    // Spares what was bound in this frame or the two before it. With the current stamp at 11, an
    // entry stamped 9 stays and one stamped 8 may go.
    if (frame - e.lastBound >= 3) candidates.emplace_back(e.lastBound, key);
  }
  if (candidates.empty()) return 0;
  if (candidates.size() > n) {
    // Partitions rather than sorts: the n smallest pairs come to the front in no particular order,
    // which is enough here. Pairs compare by lastBound first, then by key.
    std::nth_element(candidates.begin(), candidates.begin() + n, candidates.end());
    candidates.resize(n);
  }
  for (const auto& [lastBound, key] : candidates) {
    const auto it = t.cache.find(key);
    const int32_t slot = it->second.slot;
    if (slot >= 0) {
      RetireSlotTexture(s, uint32_t(slot));
      // Points the freed descriptor at the texture in slot 0, so it stops naming one that is about
      // to be destroyed.
      if (!t.heapTextures.empty() && t.heapTextures[0]) SetHeapTexture(uint32_t(slot), t.heapTextures[0].get());
      t.freeSlots.push_back(uint32_t(slot));
    }
    t.cache.erase(it);
  }
  const uint32_t evicted = uint32_t(candidates.size());
  t.evictions += evicted;
  Warn("plume: texture heap at capacity ({}) -- evicted {} least-recently-bound ({} evictions total, {} entries remain)",
       TextureCapacity(), evicted, t.evictions, t.cache.size());
  return evicted;
}

// Tries a freed slot first, then eviction, then growth, and returns -1 when none of them works.
// Evicting cap / 64 entries at once, 16 for a cap of 1024, spares the next allocations another
// pass over the cache.
int32_t AllocTextureSlot() {
  State& s = state();
  TextureHeapState& t = s.textures;
  auto pop = [&t] {
    const uint32_t slot = t.freeSlots.back();
    t.freeSlots.pop_back();
    return int32_t(slot);
  };
  if (!t.freeSlots.empty()) return pop();
  const uint32_t cap = TextureCapacity();
  if (t.heapTextures.size() >= cap) {
    EvictTextures(std::max(cap / 64, 1u));
    if (!t.freeSlots.empty()) return pop();
  }
  if (t.heapTextures.size() >= cap) return -1;
  // The new element is empty but reserves the index. Mirror slots leave it empty, because
  // resolveMirror owns their image.
  t.heapTextures.emplace_back();
  return int32_t(t.heapTextures.size() - 1);
}

// Finds or makes the heap slot through which this key samples the current mirror image. A key
// holds at most two slots, told apart by the image their descriptors name. On -1 EnsureTexture
// goes on to the ordinary upload path.
int32_t EnsureMirrorSlot(TextureKey key, const TextureFetch& f) {
  State& s = state();
  TextureHeapState& t = s.textures;
  std::array<int32_t, 2>& slots = t.mirrorSlots.try_emplace(key, std::array<int32_t, 2>{-1, -1}).first->second;
  for (const int32_t slot : slots) {
    if (slot >= 0 && size_t(slot) < t.heapDescriptors.size() &&
        t.heapDescriptors[size_t(slot)].texture == t.resolveMirror.get()) {
      return slot;
    }
  }
  // The image the mirror has now has no slot for this destination yet.
  int32_t& place = slots[0] < 0 ? slots[0] : slots[1];
  if (place >= 0) return -1;
  RenderTextureViewDesc desc = RenderTextureViewDesc::Texture2D(RenderFormat::B8G8R8A8_UNORM);
  desc.componentMapping = MirrorComponentMapping(f.swizzle);
  // The view is made before a slot is taken, so a failure here does not use one up.
  std::unique_ptr<RenderTextureView> view = s.gpu.device->createTextureView(t.resolveMirror.get(), desc);
  if (!view) return -1;
  const int32_t slot = AllocTextureSlot();
  if (slot == -1) return -1;
  SetHeapTexture(uint32_t(slot), t.resolveMirror.get(), view.get());
  // The descriptor refers to the view, so it is kept alive until ReleaseTextureHeap.
  t.mirrorViews.push_back(std::move(view));
  place = slot;
  Warn("plume: resolve destination {:08X} {}x{} swizzle {} -> mirror heap slot {} ({}x{} frame target, sampled "
       "instead of re-uploaded)",
       f.base, f.width, f.height, SwizzleText(f.swizzle), slot, kFrameWidth, kFrameHeight);
  return slot;
}

// Returns the heap slot to sample, or -1 when there is none to give; f is filled in on the way.
// The mirror is tried first, then the cache, then decode and upload. A stale entry keeps its slot
// and gets new contents.
int32_t EnsureTexture(uint32_t samplerSlot, uint8_t* base, TextureFetch& f) {
  State& s = state();
  TextureHeapState& t = s.textures;
  DecodeFetchSlot(f, samplerSlot, base);
  if (t.textureControl) return 0;
  if (f.valid != 1 || s.target.offscreenState != 1) return -1;
  const TextureKey key = MakeTextureKey(f);
  const uint32_t p = f.base & kPhysicalMask;
  const uint32_t frame = s.frame.number + 1;

  // A resolve destination refreshed at this mirror generation or the one before samples the mirror.
  if (s.sw.gpuLoop && t.resolveMirror && f.format == kGuestFormat8888) {
    const auto g = t.mirrorGenerations.find(p);
    // With mirrorRefreshes at 7, a destination stamped 7 or 6 qualifies, and the 6 is counted as a
    // late bind.
    if (g != t.mirrorGenerations.end() && t.mirrorRefreshes - g->second <= 1) {
      const int32_t slot = EnsureMirrorSlot(key, f);
      if (slot != -1) {
        ++s.timing.mirrorBinds;
        if (t.mirrorRefreshes != g->second) ++s.timing.mirrorBindsLate;
        return slot;
      }
    }
  }

  int32_t target = -1;
  bool isNew = true;
  TextureEntry* entry = nullptr;
  if (const auto it = t.cache.find(key); it != t.cache.end()) {
    TextureEntry& e = it->second;
    e.lastBound = frame;
    const char* reason = nullptr;
    // The cheap checks come first, and the probe reads guest memory only when both pass. It is
    // stamped before it runs, so further binds in the same frame return the slot straight away.
    if (ResolveStampOf(t, p) != e.resolveStamp) {
      reason = "resolved into";
    } else if (e.dirty) {
      reason = "InvalidateGpuCache";
    } else if (s.sw.texProbe && e.probeFrame != frame) {
      e.probeFrame = frame;
      if (ProbeTextureContents(f, e.alias, e.extent, base) == e.contentHash) return e.slot;
      reason = "contents changed";
    } else {
      return e.slot;
    }
    ++e.reuploads;
    const uint32_t n = ++t.reuploads;
    if (t.reuploadReported.emplace(f.base, reason).second || n % 100 == 0) {
      Warn("plume: texture {:08X} {}x{} {} -- re-uploading (this one {} times, {} re-uploads overall)", f.base,
           f.width, f.height, reason, e.reuploads, n);
    }
    if (e.slot != -1) {
      target = e.slot;
      isNew = false;
      // This pointer stays valid below because the eviction and slot allocation that could erase
      // entries run only when isNew is true.
      entry = &e;
    }
  }

  const uint32_t cap = TextureCapacity();
  // Makes room before the costly decode, and gives up early if nothing is old enough to evict.
  if (isNew && t.freeSlots.empty() && t.heapTextures.size() >= cap && EvictTextures(std::max(cap / 64, 1u)) == 0) {
    if (t.heapFull++ % 600 == 0) {
      Warn("plume: texture heap FULL ({} slots, all bound within two frames) -- new textures will draw wrong until "
           "pressure eases",
           cap);
    }
    return -1;
  }

  if (const auto [first, inserted] = t.firstSwizzle.emplace(f.base, f.swizzle); !inserted && first->second != f.swizzle) {
    Warn("plume: texture {:08X} bound with swizzle {} after {} -- uploading a second copy rather than aliasing", f.base,
         SwizzleText(f.swizzle), SwizzleText(first->second));
  }

  DecodedTexture d;
  const uint64_t untileStart = NowNs();
  const bool decoded = DecodeTexture(f, base, d);
  AddElapsedMs(t.untileMs, untileStart);
  if (!decoded) {
    if (!GuestFormatHandled(f.format) && t.formatsReported.insert(f.format).second) {
      Warn("plume: texture format {} ({}x{}, {}) not handled yet -- not uploaded", f.format, f.width, f.height,
           f.tiled ? "tiled" : "linear");
    }
    return -1;
  }
  // Counted for new textures only, since the log line that prints it is limited to them.
  const size_t nonZero = isNew ? size_t(std::count_if(d.pixels.begin(), d.pixels.end(), [](uint8_t v) { return v; })) : 0;

  std::unique_ptr<RenderTexture> made;
  RenderTexture* texture = nullptr;
  // Same size and host format: the existing texture is refilled and its descriptor stays valid.
  // Otherwise a new texture is made and later swapped into the same slot.
  if (entry && entry->width == f.width && entry->height == f.height && entry->format == d.hostFormat &&
      uint32_t(target) < t.heapTextures.size() && t.heapTextures[target]) {
    texture = t.heapTextures[target].get();
  } else {
    made = s.gpu.device->createTexture(RenderTextureDesc::Texture2D(f.width, f.height, 1, RenderFormat(d.hostFormat)));
    if (!made) return -1;
    texture = made.get();
  }
  // The upload comes before slot allocation and the entry update, so a failure takes no slot and a
  // dirty entry stays dirty for the next bind to retry.
  if (!UploadDecoded(s, f, d, texture)) return -1;

  t.bytesUploaded += d.pixels.size();
  if (++t.uploads % 25 == 0) {
    Warn("plume: texture uploads {} ({:.1f} MB untiled) -- untile {:.0f}ms, staging {:.0f}ms, submit+wait {:.0f}ms  "
         "[cumulative]",
         t.uploads, double(t.bytesUploaded) / 1048576.0, t.untileMs, t.stagingMs, t.submitMs);
  }
  if (isNew) {
    target = AllocTextureSlot();
    if (target == -1) return -1;
  }
  if (made) {
    // The old texture must be retired before the assignment, which would otherwise destroy it at
    // once. A newly allocated slot is empty, so nothing is retired there.
    RetireSlotTexture(s, uint32_t(target));
    t.heapTextures[target] = std::move(made);
    SetHeapTexture(uint32_t(target), texture);
  }

  TextureEntry& e = t.cache[key];
  e.slot = target;
  e.lastBound = frame;
  e.width = f.width;
  e.height = f.height;
  e.format = d.hostFormat;
  e.extent = d.extent;
  e.alias = d.alias;
  e.contentHash = ProbeTextureContents(f, d.alias, d.extent, base);
  // Cleared only after a successful upload, like the resolve stamp taken below.
  e.dirty = 0;
  e.physicalBase = p;
  // These bounds enclose the cached ranges and let OnGpuCacheInvalidate reject most-distant
  // addresses without a scan. Eviction does not narrow them, so they may be wider than needed but
  // not too tight.
  t.cachedLow = std::min(t.cachedLow, p);
  t.cachedHigh = std::max(t.cachedHigh, p + d.extent);
  if (const auto stamp = t.resolveStamps.find(p); stamp != t.resolveStamps.end()) e.resolveStamp = stamp->second;

  if (isNew) {
    Warn("plume: uploaded texture {}x{} guest format {} as plume format {} {} base {:08X} via {:08X} swizzle {} "
         "({:03X}) endian {} sign {}{}{}{} numfmt {} -- {} of {} bytes non-zero -> heap slot {}",
         f.width, f.height, f.format, d.hostFormat, f.tiled ? "tiled" : "linear", f.base, d.alias,
         SwizzleText(f.swizzle), f.swizzle, f.endianness, f.signX, f.signY, f.signZ, f.signW, f.numberFormat, nonZero,
         d.pixels.size(), target);
  }
  DumpTexture(f, d, isNew);
  return target;
}

// Returns the default slot 0 when the limit is reached or creation fails. Samplers are kept until
// ReleaseTextureHeap.
uint32_t EnsureSampler(const TextureFetch& f) {
  State& s = state();
  TextureHeapState& t = s.textures;
  // Bits 0 and 1 mark point filtering for mag and min, bits 2 to 4 hold clampX and bits 5 to 7
  // clampY. Linear mag, point min and clamp code 2 on both axes give 2 + 8 + 64 = 74. Nonzero
  // filter codes all count as linear, here and in the descriptor below.
  const uint32_t key = (f.magFilter == 0 ? 1u : 0u) | (f.minFilter == 0 ? 2u : 0u) | (f.clampX & 7) << 2 |
                       (f.clampY & 7) << 5;
  if (const auto it = t.samplerSlots.find(key); it != t.samplerSlots.end()) return it->second;
  if (t.samplers.size() >= SamplerLimit()) return 0;
  RenderSamplerDesc desc;
  desc.minFilter = f.minFilter != 0 ? RenderFilter::LINEAR : RenderFilter::NEAREST;
  desc.magFilter = f.magFilter != 0 ? RenderFilter::LINEAR : RenderFilter::NEAREST;
  desc.mipmapMode = RenderMipmapMode::NEAREST;
  desc.addressU = TranslateClampMode(f.clampX);
  desc.addressV = TranslateClampMode(f.clampY);
  desc.addressW = desc.addressU;
  std::unique_ptr<RenderSampler> sampler = s.gpu.device->createSampler(desc);
  if (!sampler) return 0;
  const uint32_t slot = uint32_t(t.samplers.size()) + 1;
  t.samplerSet->setSampler(slot, sampler.get());
  t.samplers.push_back(std::move(sampler));
  t.samplerSlots[key] = slot;
  Warn("plume: sampler state mag {} min {} clampU {} clampV {} -> heap slot {}", f.magFilter ? "linear" : "POINT",
       f.minFilter ? "linear" : "POINT", f.clampX, f.clampY, slot);
  return slot;
}

// Records the range, then marks overlapping cache entries dirty. Nothing is uploaded here;
// EnsureTexture does that at the next bind.
void OnGpuCacheInvalidate(uint32_t address, uint32_t size) {
  if (!SwitchOn()) return;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  TextureHeapState& t = s.textures;
  const uint64_t calls = ++t.invalidationCalls;
  InvalidationRecord* current = nullptr;
  const auto found = std::find_if(t.invalidations.begin(), t.invalidations.end(),
                                  [&](const InvalidationRecord& r) { return r.address == address && r.size == size; });
  if (found != t.invalidations.end()) {
    ++found->calls;
    current = &*found;
  } else if (t.invalidations.size() >= kMaxInvalidationRanges) {
    // The record table is full, so current stays null. The cache is still checked below; only the
    // per-range count is lost.
    ++t.invalidationOverflow;
  } else {
    t.invalidations.push_back({address, size, 1, 0});
    current = &t.invalidations.back();
    if (t.invalidations.size() <= 8) {
      Warn("plume: INVALIDATE GPU CACHE {:08X}+{:#x} (new range #{}, call #{}, frame {})", address, size,
           t.invalidations.size(), calls, s.frame.number);
    }
  }
  if (size == 0 || t.cachedLow >= t.cachedHigh) return;
  const uint64_t q = address & kPhysicalMask;
  // Summed in 64 bits, so a large size cannot wrap round to a small end address.
  const uint64_t end = q + size;
  if (end <= t.cachedLow || q >= t.cachedHigh) return;
  for (auto& [key, e] : t.cache) {
    if (e.dirty || e.extent == 0) continue;
    // Ranges are half open: an invalidation of 0x1000+0x1000 leaves a texture at 0x2000 alone.
    if (uint64_t(e.physicalBase) + e.extent <= q || e.physicalBase >= end) continue;
    e.dirty = 1;
    // The sampler units' remembered slots may name it: the next bind looks again.
    ForgetUnitBindings();
    const uint32_t d = ++t.invalidationDirtied;
    if (current) ++current->dirtied;
    if (d <= 8) {
      Warn("plume: INVALIDATE GPU CACHE {:08X}+{:#x} dirties cached texture {:08X}+{:#x} ({}x{}) -- exactly the change "
           "the sampled probe can miss",
           address, size, e.physicalBase, e.extent, e.width, e.height);
    }
  }
}

// Destroys the textures at once instead of retiring them, so no submitted work may still be using
// them. Mirror views go before the image they were made from.
void ReleaseTextureHeap() {
  TextureHeapState& t = state().textures;
  t.cache.clear();
  t.freeSlots.clear();
  t.mirrorSlots.clear();
  t.mirrorViews.clear();
  t.samplerSlots.clear();
  t.samplers.clear();
  t.heapTextures.clear();
  t.heapDescriptors.clear();
  t.resolveMirror.reset();
  t.textureSet.reset();
  t.samplerSet.reset();
  t.defaultSampler.reset();
}

}  // namespace kv_plume
