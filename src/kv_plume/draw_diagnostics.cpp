// What the first draws look like, in the log: each vertex shader's first vertex as the game laid it
// out, the converted positions and attributes of a combination's first draws, the texture fetch
// constants and transform constants of the run's first draw, and the textures each combination binds.
// Every step only reads, bounded through the guest-address helpers, and is limited to the first draws.

#include <algorithm>
#include <cstring>
#include <string>

#include "kv_guest_mem/kv_guest_mem.h"
#include "kv_plume/internal.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace kv_plume {

namespace {

// The limit is per ShaderEntry, as the counter it is checked against lives in the entry, so a busy
// shader cannot use up the snapshots of another.
inline constexpr uint32_t kSnapshotsPerShader = 2;
inline constexpr uint32_t kPositionsShown = 8;
inline constexpr uint32_t kAttributeVerticesShown = 6;

// The float at a byte offset of host-order vertex bytes; 0 when its four bytes lie beyond them.
float FloatAt(const uint8_t* bytes, uint64_t size, uint64_t offset) {
  // The sum is 64-bit, so an offset made from a 32-bit index and stride does not wrap. With size
  // 12, offset 8 is the last that reads; offset 12 gives 0.
  if (offset + 4 > size) return 0.0f;
  float v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

const char* RecordName(const ShaderEntry& entry) { return entry.record ? entry.record->name : "?"; }

// Formats listed here are logged as four floats by SnapshotElement; the others are logged as raw
// bytes.
bool IsFloatFormat(uint32_t format) { return format == 36 || format == 37 || format == 38 || format == 57; }

// The stream a fetch constant feeds: 95 - fc, or all ones for a constant outside the vertex range.
uint32_t StreamOf(uint32_t fetchConstant) { return fetchConstant < 96 ? 95 - fetchConstant : 0xFFFFFFFFu; }

// Follows one layout element of vertex `start` from its fetch constant to a physical base, then to
// a readable virtual alias, and logs the bytes in shader order. Any step that fails ends this
// element alone; the caller goes on with the next.
void SnapshotElement(const VertexLayoutElement& e, uint32_t start, uint32_t device, uint8_t* base) {
  const char* usage = DeclUsageName(e.usage);
  const uint32_t I = e.usageIndex, F = e.fetchConstant, stream = StreamOf(F);
  // Each vertex fetch constant takes 8 bytes. The address is kept in 64 bits so the end check
  // below sees a sum past 4 GiB before FA's truncated value is used to read.
  const uint64_t fetchAt = uint64_t(device) + kVertexFetchOffset + uint64_t(F) * 8;
  const uint32_t FA = uint32_t(fetchAt);
  const uint8_t* fetch = fetchAt + 8 <= 0x100000000ull ? rex::GuestRangePointer(base, FA, 8) : nullptr;
  if (!fetch) {
    Warn("   {}{} fetch const {} @{:08X} is not readable guest memory -- device+1152+fc*8 is not where this title "
         "keeps them",
         usage, I, F, FA);
    return;
  }
  // The low two bits of the first word are not part of the address: a word of 1A2B3C43 gives base
  // 1A2B3C40.
  const uint32_t B = rex::LoadBE32(fetch) & ~3u;
  if (B == 0) {
    Warn("   {}{} fetch const {} @{:08X} reads {:08X} {:08X} -- BaseAddress is 0, so device+1152+fc*8 is not where "
         "this title keeps them",
         usage, I, F, FA, rex::LoadBE32(fetch), rex::LoadBE32(fetch + 4));
    return;
  }
  const DrawPath& d = state().draw;
  // A stride the guest set on the stream wins over the layout's own. A constant outside the vertex
  // range gives stream FFFFFFFF, which fails the test, so the streams array is not indexed with
  // it.
  uint32_t T = e.stride;
  if (stream <= 15 && d.streams[stream].stride != 0) T = d.streams[stream].stride;
  uint8_t map[16];
  const uint32_t E = UploadByteOrder(e, map);
  if (E == 0) return;
  // Bytes from the base to the end of this vertex's element, all of which must be readable. With
  // offset 12, 12 element bytes, stride 32 and start 2 that is 12 + 12 + 64 = 88; the element then
  // begins at A + 76.
  const uint64_t span = uint64_t(e.offset) + E + uint64_t(T) * start;
  const uint32_t A = span <= 0xFFFFFFFFull ? kv_guest_mem::PhysicalToVirtual(B, uint32_t(span)) : 0;
  if (A == 0) {
    Warn("   {}{} s{} physical BaseAddress {:08X} (+{} bytes) is not readable through any physical alias -- fetch "
         "constant @{:08X}",
         usage, I, stream, B, span, FA);
    return;
  }
  const uint64_t at = uint64_t(A) + uint64_t(T) * start + e.offset;
  const uint8_t* raw = at + E <= 0x100000000ull ? rex::GuestRangePointer(base, uint32_t(at), E) : nullptr;
  if (!raw) return;
  const uint32_t V = uint32_t(at);
  uint8_t out[16] = {};
  // The map gives, for each output byte, the guest byte it comes from, so `out` holds the element
  // in host order.
  for (uint32_t k = 0; k < E; ++k) out[k] = raw[map[k]];
  if (IsFloatFormat(e.format)) {
    // The size passed is E, not 16, so components the element lacks print as 0.
    Warn("   {}{} s{} @{:08X} stride {} -> {:.4f} {:.4f} {:.4f} {:.4f}", usage, I, stream, V, T, FloatAt(out, E, 0),
         FloatAt(out, E, 4), FloatAt(out, E, 8), FloatAt(out, E, 12));
    return;
  }
  uint8_t guest[4] = {};
  // Elements shorter than four bytes leave zeros in the rest of `guest`.
  std::copy(raw, raw + std::min<uint32_t>(E, 4), guest);
  Warn("   {}{} s{} @{:08X} stride {} -> guest {:02X} {:02X} {:02X} {:02X} = shader RGBA {:02X} {:02X} {:02X} {:02X}",
       usage, I, stream, V, T, guest[0], guest[1], guest[2], guest[3], out[0], out[1], out[2], out[3]);
}

}  // namespace

// Logs the start vertex of a draw, element by element, for the shader's first draws.
void VertexSnapshot(ShaderEntry& entry, uint32_t start, uint32_t count, uint32_t device, uint8_t* base) {
  if (entry.snapshotLogCounter >= kSnapshotsPerShader) return;
  const char* name = RecordName(entry);
  if (count > kMaxExpandedVertices) {
    // An oversized draw is reported once per shader and does not use up one of its snapshots.
    if (!entry.snapshotWarningGiven) {
      entry.snapshotWarningGiven = true;
      Warn("plume: {} draw of {} vertices exceeds the {}-vertex expansion ceiling", name, count, kMaxExpandedVertices);
    }
    return;
  }
  // The count goes up before the device check, so a draw without a device uses up a snapshot too.
  Warn("plume: vertex snapshot {} for {} (start {}, {} verts)", ++entry.snapshotLogCounter, name, start, count);
  if (device == 0) {
    Warn("   (no device pointer latched -- snapshot cannot resolve anything)");
    return;
  }
  for (const VertexLayoutElement& e : entry.layout) SnapshotElement(e, start, device, base);
}

// Expects `bytes` to hold slot 0's vertices already in host order, vertex k at k * stride. Reads
// past the end print as 0 through FloatAt.
void SlotZeroLogs(const KvPlumeCombination& c, uint32_t stride, const std::vector<uint8_t>& bytes, uint32_t count,
                  const ShaderEntry& entry) {
  const uint64_t size = bytes.size();
  std::string positions;
  for (uint32_t k = 0; k < std::min(count, kPositionsShown); ++k) {
    const uint64_t p = uint64_t(k) * stride;
    positions += fmt::format("({:.3f},{:.3f},{:.3f}) ", FloatAt(bytes.data(), size, p),
                             FloatAt(bytes.data(), size, p + 4), FloatAt(bytes.data(), size, p + 8));
  }
  Warn("plume: draw {} slot0 stride {} positions: {}", c.recordedDraws, stride, positions);
  // Positions need only the bytes, but attributes are picked by the slot's fetch constant, so
  // without one the log ends here.
  if (c.slotFetchConstants.empty()) return;
  const uint32_t slotFetch = c.slotFetchConstants[0];
  for (const VertexLayoutElement& e : c.attributes) {
    // An element's offset has meaning only within the bytes of its own slot.
    if (e.fetchConstant != slotFetch) continue;
    std::string values;
    for (uint32_t k = 0; k < std::min(count, kAttributeVerticesShown); ++k) {
      const uint64_t p = e.offset + uint64_t(k) * stride;
      values += fmt::format("({:.4f},{:.4f},{:.4f},{:.4f}) ", FloatAt(bytes.data(), size, p),
                            FloatAt(bytes.data(), size, p + 4), FloatAt(bytes.data(), size, p + 8),
                            FloatAt(bytes.data(), size, p + 12));
    }
    Warn("plume: draw {} ps {} attr usage {}.{} fmt {} off {} raw floats: {}", c.recordedDraws,
         RecordName(entry), e.usage, e.usageIndex, e.format, e.offset, values);
  }
}

void FirstDrawLogs(uint8_t* base) {
  for (uint32_t s = 0; s < 8; ++s) {
    TextureFetch f;
    DecodeFetchSlot(f, s, base);
    if (!f.valid) continue;
    // The pitch field counts units of 32, so a field of 8 is logged as 256.
    Warn("plume: sampler {} -> texture {}x{} format {} {} base {:08X} pitch {} swizzle {}", s, f.width, f.height,
         f.format, f.tiled ? "TILED" : "linear", f.base, f.pitch * 32, SwizzleText(f.swizzle));
  }
  const State& st = state();
  for (uint32_t c = 72; c <= 75; ++c) {
    const float* r = st.draw.vertexConstants[c];
    Warn("plume: captured vertex c{} = {:.4f} {:.4f} {:.4f} {:.4f}", c, r[0], r[1], r[2], r[3]);
  }
}

// Bit u of the mask stands for sampler u: 05 means samplers 0 and 2. Only four slots are printed,
// so a failure in samplers 4 to 7 shows in the mask alone.
void TextureMessage(uint32_t comboIndex, const ShaderEntry& entry, const uint32_t* heapSlots, uint8_t unresolved) {
  Warn("plume: combo {} ({}) textures s0={} s1={} s2={} s3={}{}", comboIndex, RecordName(entry),
       heapSlots[0], heapSlots[1], heapSlots[2], heapSlots[3],
       unresolved != 0
           ? fmt::format(" -- UNRESOLVED sampler mask {:02X}, those read heap slot 0, the control checker", unresolved)
           : std::string());
}

}  // namespace kv_plume
