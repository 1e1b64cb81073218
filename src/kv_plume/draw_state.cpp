// The draw-state shadow and draw capture: what the guest has bound, and every draw filed under a shader
// and render-state combination. Lock-free: the state belongs to the first thread that touches it.

#include <algorithm>
#include <atomic>

#include "kv_plume/internal.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace kv_plume {

namespace {

// Starts at 1 because 0 means "no number yet" for a thread and "no owner yet" for the draw state.
// Atomic, as several threads may take a number at once.
std::atomic<uint32_t> g_nextThreadNumber{1};
thread_local uint32_t t_threadNumber = 0;

// Device offsets of the render-state registers the draw reads.
constexpr uint32_t kDepthControlOffset = 10548;
constexpr uint32_t kBlendControlOffset = 10552;
constexpr uint32_t kColorMaskOffset = 10460;
constexpr uint32_t kColorControlOffset = 10556;
constexpr uint32_t kModeControlOffset = 10568;

// A null pointer, left by ResolveDevice when a register could not be reached, gives the fallback
// instead.
uint32_t ReadRegister(const uint8_t* p, uint32_t fallback) { return p ? rex::LoadBE32(p) : fallback; }

// The container hash of a bound shader object: 0 for none, all ones for an unregistered object.
uint64_t BoundHash(uint32_t object) {
  if (object == 0) return 0;
  const auto& objects = state().shaders.objects;
  auto it = objects.find(object);
  return it == objects.end() ? kUnregisteredShader : it->second;
}

// Caches host pointers to the registers, not their values: each draw reads through them again, so
// this work is repeated only when the device changes. Device 0 leaves them null, and the draw then
// uses its fallbacks.
void ResolveDevice(DrawPath& d, uint32_t device, uint8_t* base) {
  d.resolvedDevice = device;
  auto field = [&](uint32_t offset) -> const uint8_t* {
    return device ? rex::GuestRangePointer(base, device + offset, 4) : nullptr;
  };
  d.depthControlPtr = field(kDepthControlOffset);
  d.blendControlPtr = field(kBlendControlOffset);
  d.colorMaskPtr = field(kColorMaskOffset);
  d.colorControlPtr = field(kColorControlOffset);
  d.modeControlPtr = field(kModeControlOffset);
}

}  // namespace

// Only asks: unlike OnRenderThread it neither numbers the thread nor claims the state, so it may
// be called before any owner exists.
bool IsRenderThread() { return t_threadNumber != 0 && state().draw.owner == t_threadNumber; }

// The first caller becomes the owner. Other threads get false, and the hooks below then drop their
// call, with one warning for the whole run.
bool OnRenderThread() {
  if (t_threadNumber == 0) t_threadNumber = g_nextThreadNumber.fetch_add(1);
  DrawPath& d = state().draw;
  if (d.owner == 0) d.owner = t_threadNumber;
  if (d.owner == t_threadNumber) return true;
  if (!d.secondThreadLogged) {
    d.secondThreadLogged = true;
    Warn("plume: DRAW STATE TOUCHED FROM A SECOND THREAD ({} then {}) -- the lock-free shadow is unsafe; the census "
         "below may be wrong",
         d.owner, t_threadNumber);
  }
  return false;
}

void OnSetVertexShader(uint32_t shader) {
  // The switch is tested first, so while it is off no thread can claim the draw state.
  if (SwitchOn() && OnRenderThread()) state().draw.vertexShader = shader;
}

void OnSetPixelShader(uint32_t shader) {
  if (SwitchOn() && OnRenderThread()) state().draw.pixelShader = shader;
}

void OnSetVertexDeclaration(uint32_t declaration) {
  if (!SwitchOn() || !OnRenderThread()) return;
  DrawPath& d = state().draw;
  // Counts real changes only, while the census below also counts a repeated set of the same
  // declaration.
  if (declaration != d.declaration) {
    ++d.declarationChanges;
    d.declaration = declaration;
  }
  for (uint32_t i = 0; i < d.declCensusCount; ++i) {
    if (d.declCensus[i].declaration == declaration) {
      ++d.declCensus[i].binds;
      return;
    }
  }
  // Eight declarations are kept. Each later bind of any other one adds to the overflow, so that is
  // a count of binds, not of declarations.
  if (d.declCensusCount == 8) {
    ++d.declCensusOverflow;
    return;
  }
  d.declCensus[d.declCensusCount++] = {declaration, 1};
}

void OnSetStreamSource(uint32_t stream, uint32_t buffer, uint32_t offset, uint32_t stride) {
  // The stream number indexes a sixteen-entry shadow, so larger ones are ignored.
  if (!SwitchOn() || !OnRenderThread() || stream > 15) return;
  state().draw.streams[stream] = {buffer, offset, stride};
}

// Snapshots the draw's arguments, shaders and registers, then finds or adds the combination they
// belong to and updates its counts. The shadow must already hold what the guest bound, since
// nothing here reads bindings from the device.
void OnDrawVertices(uint32_t device, uint32_t primitiveType, uint32_t startVertex, uint32_t vertexCount,
                    uint8_t* base) {
  if (!SwitchOn() || !OnRenderThread()) return;
  State& s = state();
  DrawPath& d = s.draw;
  d.device = device;
  ++d.draws;
  const uint64_t vsHash = BoundHash(d.vertexShader), psHash = BoundHash(d.pixelShader);
  d.vsHash = vsHash;
  d.startVertex = startVertex;
  d.vertexCount = vertexCount;
  d.captureValid = true;
  // Such a draw is still filed, under the unregistered marker in place of the hash.
  if (vsHash == kUnregisteredShader || psHash == kUnregisteredShader) ++d.unresolvedDraws;

  if (device != d.resolvedDevice) ResolveDevice(d, device, base);
  const uint32_t depth = ReadRegister(d.depthControlPtr, 0);
  const uint32_t blend = ReadRegister(d.blendControlPtr, kDefaultBlendControl);
  // The register is big-endian, so byte 3 is its lowest, and the write mask is that byte's low
  // four bits. Unreadable means all four channels are written.
  const uint8_t mask = d.colorMaskPtr ? uint8_t(d.colorMaskPtr[3] & 0xF) : uint8_t(15);
  const uint32_t color = ReadRegister(d.colorControlPtr, 0);
  const uint32_t mode = ReadRegister(d.modeControlPtr, 0);
  // Keeps the z enable (bit 1), z write (bit 2) and function (bits 4 to 6), so other bits do not
  // split combinations: 00700736 becomes 36, which is z 1, write 1, function 3. With the switch
  // off, all draws share key 0.
  const uint32_t depthKey = s.sw.depthState ? depth & 0x76 : 0;

  if ((color & 8) && !d.alphaTestWarned) {
    d.alphaTestWarned = true;
    Warn("plume: ALPHA TEST ENABLED by the guest (RB_COLORCONTROL {:08X}, func {}) -- the pipelines use the "
         "ALPHA_TEST-off shader specialisation, so this geometry will render translucent instead of cut out",
         color, color & 7);
  }
  if ((mode & 3) && !d.faceCullingWarned) {
    d.faceCullingWarned = true;
    Warn("plume: FACE CULLING ENABLED by the guest (PA_SU_SC_MODE_CNTL {:08X}, front {} back {} face {}) -- the "
         "pipelines use cullMode NONE, so back faces will show",
         mode, mode & 1, (mode >> 1) & 1, (mode >> 2) & 1);
  }
  if (s.sw.stateCensus) {
    uint32_t i = 0;
    // The census compares whole register values, so it can tell apart states that the masked depth
    // key merges.
    while (i < d.stateCensusCount && !(d.stateCensus[i].depthControl == depth && d.stateCensus[i].colorControl == color &&
                                       d.stateCensus[i].modeControl == mode)) {
      ++i;
    }
    if (i < d.stateCensusCount) {
      ++d.stateCensus[i].draws;
    } else if (d.stateCensusCount == 64) {
      ++d.stateCensusOverflow;
    } else {
      d.stateCensus[d.stateCensusCount] = {depth, color, mode, 0};
      // Logged before the count goes up, so the number shown is the entry's index.
      Warn("plume: state census #{} -- DEPTHCONTROL {:08X} (z {} write {} func {}) COLORCONTROL {:08X} (atest {} func "
           "{}) MODE_CNTL {:08X} (cull_front {} cull_back {} face {}) vs {:016X} ps {:016X}",
           d.stateCensusCount, depth, (depth >> 1) & 1, (depth >> 2) & 1, (depth >> 4) & 7, color, (color >> 3) & 1,
           color & 7, mode, mode & 1, (mode >> 1) & 1, (mode >> 2) & 1, vsHash, psHash);
      d.stateCensus[d.stateCensusCount++].draws = 1;
    }
  }

  uint32_t index = 0;
  for (; index < d.comboCount; ++index) {
    const KvPlumeCombination& c = d.combos[index];
    // These six values are the key. The declaration is left out; a draw that differs in it joins
    // the combination and is counted as a mismatch below.
    if (c.vsHash == vsHash && c.psHash == psHash && c.primitiveType == primitiveType && c.blendControl == blend &&
        c.writeMask == mask && c.depthKey == depthKey) {
      break;
    }
  }
  if (index == d.comboCount) {
    if (d.comboCount == kMaxCombos) {
      ++d.comboOverflow;
      // Without this the draw would be taken for the combination of the draw before it.
      d.currentCombination = kNoCombination;
      return;
    }
    // `index` equals the old count here, so the lookup after this block finds the new entry.
    KvPlumeCombination& c = d.combos[d.comboCount++];
    c.vsHash = vsHash;
    c.psHash = psHash;
    c.primitiveType = primitiveType;
    c.blendControl = blend;
    c.writeMask = mask;
    c.depthKey = depthKey;
    c.declaration = d.declaration;
    d.newCombination = true;
    d.swapBuildDue = true;
    Warn("plume: new combo {} -- blend {:08X} write-mask {:X} depth {:08X} (z {} write {} func {})", index, blend, mask,
         depthKey, (depthKey >> 1) & 1, (depthKey >> 2) & 1, depthKey >> 4);
  }
  KvPlumeCombination& c = d.combos[index];
  ++c.draws;
  c.vertices += vertexCount;
  if (d.declaration != c.declaration) ++c.declarationMismatches;
  c.fewestVertices = std::min(c.fewestVertices, vertexCount);
  c.mostVertices = std::max(c.mostVertices, vertexCount);
  d.currentCombination = index;
  for (uint32_t stream = 0; stream < 16; ++stream) {
    const StreamSource& src = d.streams[stream];
    // A stream with no buffer bound adds nothing. Pairs are told apart by stream and stride alone:
    // stream 0 with strides 24 and 32 makes two, while a new buffer or offset makes none.
    if (src.buffer == 0) continue;
    const bool known = std::any_of(c.streamPairs, c.streamPairs + c.streamPairCount, [&](const StreamPair& p) {
      return p.stream == stream && p.stride == src.stride;
    });
    if (known) continue;
    if (c.streamPairCount == 6) {
      ++c.streamPairOverflow;
    } else {
      c.streamPairs[c.streamPairCount++] = {stream, src.stride};
    }
  }
}

}  // namespace kv_plume
