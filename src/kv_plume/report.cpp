// The renderer's statistics report: back end, shaders, draws, every shader/state combination, the
// guest's resolve flags and cache invalidations, and the vertex declarations bound. It only reads.

#include <algorithm>
#include <string>

#include "kv_plume/internal.h"

namespace kv_plume {

namespace {

// Upper limit on the invalidation ranges printed one by one; the rest are only counted.
inline constexpr size_t kLoudestRanges = 8;

// Keeps two cases apart: hash 0 means no shader, while "(UNKNOWN)" is a nonzero hash that no blob
// record matches.
std::string ShaderColumn(uint64_t hash) {
  if (const ShaderBlobRecord* r = FindShaderBlob(hash)) return r->name;
  return hash == 0 ? "(none)" : "(UNKNOWN)";
}

// Lists streams as number/stride, for example "s0/32 s1/16 ". The loop is bound by the array size
// as well as the count, and "(+more)" marks streams that did not fit.
std::string StreamList(const KvPlumeCombination& c) {
  std::string list;
  for (uint32_t i = 0; i < c.streamPairCount && i < std::size(c.streamPairs); ++i) {
    list += fmt::format("s{}/{} ", c.streamPairs[i].stream, c.streamPairs[i].stride);
  }
  if (c.streamPairOverflow != 0) list += "(+more) ";
  return list.empty() ? "(none bound)" : list;
}

// Prints one row per combination. The depth key is unpacked by bits: bit 1 is z, bit 2 is zw, bits
// 4 to 6 are zfunc. A key of 0x36 prints z=1 zw=1 zfunc=3. A fewest count of 0xFFFFFFFF means that
// no minimum was recorded and prints as 0.
void ReportCombinations(const DrawPath& d) {
  Warn("   --- pipeline combinations (one plume pipeline each) ---");
  for (uint32_t i = 0; i < d.comboCount && i < kMaxCombos; ++i) {
    const KvPlumeCombination& c = d.combos[i];
    Warn("   [{:2}] {:>13} vs={:<20} ps={:<20} draws={:<9} verts {}..{} decl={:08X}{} blend={:08X}/{:X} z={} zw={} "
         "zfunc={} streams: {}",
         i, PrimitiveTypeName(c.primitiveType), ShaderColumn(c.vsHash), ShaderColumn(c.psHash), c.draws,
         c.fewestVertices == 0xFFFFFFFFu ? 0u : c.fewestVertices, c.mostVertices, c.declaration,
         c.declarationMismatches != 0 ? "(VARIES!)" : "", c.blendControl, c.writeMask, (c.depthKey >> 1) & 1,
         (c.depthKey >> 2) & 1, (c.depthKey >> 4) & 7, StreamList(c));
  }
}

// Prints each raw control word next to its decoded fields, so a wrong decoding can be noticed. In
// the colour word bit 3 is atest and bits 0 to 2 are afunc: 0x0C prints atest=1 afunc=4.
void ReportStateCensus(const DrawPath& d) {
  Warn("   --- render-state census: {} distinct (depth, colour, cull) triples{} ---", d.stateCensusCount,
       d.stateCensusOverflow != 0 ? " (TABLE FULL -- incomplete)" : "");
  for (uint32_t i = 0; i < d.stateCensusCount && i < std::size(d.stateCensus); ++i) {
    const DrawPath::StateCensus& e = d.stateCensus[i];
    const uint32_t D = e.depthControl, C = e.colorControl, M = e.modeControl;
    Warn("   [{:2}] DEPTH {:08X} z={} zw={} zfunc={} | COLOR {:08X} atest={} afunc={} | CULL {:08X} f={} b={} face={} | "
         "{} draws",
         i, D, (D >> 1) & 1, (D >> 2) & 1, (D >> 4) & 7, C, (C >> 3) & 1, C & 7, M, M & 1, (M >> 1) & 1, (M >> 2) & 1,
         e.draws);
  }
}

// Prints one row per distinct flags value. The two clear bits are tested separately, so 0x300
// shows both names.
void ReportResolveFlags(const ResolveState& r) {
  Warn("   --- resolve Flags ({} calls, {} distinct{}, {} clears folded into the frame target) ---", r.flagsCalls,
       r.flags.size(), r.flagsOverflow != 0 ? ", TABLE FULL" : "", r.flagsApplied);
  for (const ResolveFlagsRecord& f : r.flags) {
    Warn("   {:#06x}  x{:<8} source {}{}{}", f.flags, f.calls, ResolveSourceName(f.flags),
         (f.flags & 0x100) ? "  CLEARRENDERTARGET" : "", (f.flags & 0x200) ? "  CLEARDEPTHSTENCIL" : "");
  }
}

// Prints totals, then the ranges with the most calls. A cachedLow of 0xFFFFFFFF marks that nothing
// has been cached, and the span then starts at 0.
void ReportInvalidations(const TextureHeapState& t) {
  const bool anyCached = t.cachedLow != 0xFFFFFFFFu;
  Warn("   --- InvalidateGpuCache ({} calls, {} distinct ranges{}, {} cache entries dirtied; cached textures span "
       "{:08X}..{:08X}) ---",
       t.invalidationCalls, t.invalidations.size(), t.invalidationOverflow != 0 ? ", TABLE FULL" : "",
       t.invalidationDirtied, anyCached ? t.cachedLow : 0u, t.cachedHigh);
  // Sorting pointers leaves the records themselves in place, as the state is const here. They stay
  // valid because Dump holds the renderer mutex.
  std::vector<const InvalidationRecord*> loudest;
  for (const InvalidationRecord& r : t.invalidations) loudest.push_back(&r);
  // Capped by the list's length so that the middle iterator below stays in range; an empty list
  // sorts and prints nothing.
  const size_t shown = std::min(loudest.size(), kLoudestRanges);
  std::partial_sort(loudest.begin(), loudest.begin() + shown, loudest.end(),
                    [](const InvalidationRecord* a, const InvalidationRecord* b) { return a->calls > b->calls; });
  for (size_t i = 0; i < shown; ++i) {
    Warn("   {:08X}+{:<#9x} x{:<8} dirtied {}", loudest[i]->address, loudest[i]->size, loudest[i]->calls,
         loudest[i]->dirtied);
  }
  // With 11 ranges, 8 are printed above and this line says +3.
  if (loudest.size() > kLoudestRanges) Warn("   (+{} quieter ranges)", loudest.size() - kLoudestRanges);
}

void ReportDeclarations(const DrawPath& d) {
  Warn("   --- vertex declarations bound ({} distinct) ---", d.declCensusCount);
  for (uint32_t i = 0; i < d.declCensusCount && i < std::size(d.declCensus); ++i) {
    Warn("   decl {:08X}  binds={}", d.declCensus[i].declaration, d.declCensus[i].binds);
  }
  if (d.declCensusOverflow != 0) Warn("   (+{} more distinct declarations)", d.declCensusOverflow);
}

}  // namespace

// Writes the whole report under the renderer mutex, so the figures in it belong to one moment. The
// helpers above take no lock themselves and rely on this one. A null tag prints as empty.
void Dump(const char* tag) {
  if (!SwitchOn()) return;
  std::lock_guard lock(RendererMutex());
  const State& s = state();
  const DrawPath& d = s.draw;
  const uint64_t known = ActiveShaderBlobs().recordCount;
  Warn("===== plume renderer ({}) =====", tag ? tag : "");
  if (s.run.ready) {
    Warn("   backend={} shaderFormat={}", s.gpu.backend, s.gpu.shaderFormat);
  } else {
    Warn("   device NOT initialised");
  }
  Warn("   shaders created {} / {} known    unresolved={} failed={}", s.shaders.created, known, s.shaders.unresolved,
       s.shaders.failed);
  // Asked only when the device is ready, since without it a shortfall of shaders says nothing
  // about the game's progress.
  if (s.run.ready && s.shaders.created != known) {
    Warn("   NOTE: {} of {} not yet created -- expected only if the game has not reached the code that creates them",
         known - s.shaders.created, known);
  }
  Warn("   draws={} unresolved={} decl changes={} combos={} incremental-patches={} vfetch-patches-seen={} "
       "dropped-for-want-of-a-pipeline={} dropped-for-want-of-index-buffers={}",
       d.draws, d.unresolvedDraws, d.declarationChanges, d.comboCount, d.incrementalPatches, d.vfetchPatches,
       s.frame.drawsDroppedNoPipeline, d.droppedNoIndexBuffers);
  // Draws beyond the table are counted here but have no row below, hence the warning before the
  // table.
  if (d.comboOverflow != 0) {
    Warn("   WARNING: {} draws fell outside the {}-combo table -- the census below is INCOMPLETE, raise kMaxCombos",
         d.comboOverflow, kMaxCombos);
  }
  if (d.unresolvedDraws != 0) Warn("   WARNING: {} draws used a shader object we never saw created", d.unresolvedDraws);
  // The state census has a switch of its own; the other sections are printed on every report.
  if (s.sw.stateCensus) ReportStateCensus(d);
  ReportCombinations(d);
  ReportResolveFlags(s.resolves);
  ReportInvalidations(s.textures);
  ReportDeclarations(d);
  Warn("===== end plume renderer =====");
}

}  // namespace kv_plume
