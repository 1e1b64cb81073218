// The guest's clears mirrored into the frame target, and the mesh dump: a text description of every
// draw of selected frames.

#include <algorithm>
#include <bit>
#include <cstring>

#include "kv_plume/internal.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace kv_plume {

namespace {

// A little-endian float of the converted vertex bytes, 0 when it lies beyond them.
float FloatAt(const std::vector<uint8_t>& bytes, uint64_t offset) {
  if (offset + 4 > bytes.size()) return 0.0f;
  float v;
  // Copied bytewise because an element's offset need not be aligned for a float.
  std::memcpy(&v, &bytes[offset], 4);
  return v;
}

}  // namespace

void OnClear(uint32_t flags, uint32_t rect, uint32_t colour, float depth, uint32_t stencil, uint8_t* base) {
  State& s = state();
  // This check without the lock is only a quick way out; ready is tested again below, since
  // Shutdown can clear it while this call waits for the mutex.
  if (!SwitchOn() || !s.run.ready) return;
  std::lock_guard lock(RendererMutex());
  if (!s.run.ready) return;
  PendingClear& p = s.target.pendingClear;
  // The low four flag bits select the colour target. With a null or unreadable colour address, the
  // colour of an earlier clear stays in place.
  if ((flags & 0xF) && colour != 0) {
    if (const uint8_t* c = rex::GuestRangePointer(base, colour, 16)) {
      for (int i = 0; i < 4; ++i) p.color[i] = std::bit_cast<float>(rex::LoadBE32(c + 4 * i));
    }
  }
  // Depth and stencil are stored whatever the flags say; the flags decide later which of them are
  // used.
  p.depth = depth;
  p.stencil = stencil;
  const uint32_t n = ++s.draw.clearCount;
  if (n <= 8 || n % 600 == 0) {
    Warn("plume: CLEAR #{} flags {:#x}{}{}{} colour ({:.3f},{:.3f},{:.3f},{:.3f}) z={:.3f} stencil={} rect={:08X} "
         "(frame {} {})",
         n, flags, (flags & 0xF) ? " target" : "", (flags & 0x10) ? " z" : "", (flags & 0x20) ? " stencil" : "",
         p.color[0], p.color[1], p.color[2], p.color[3], depth, stencil, rect, s.frame.number,
         s.frame.open ? "open" : "closed");
  }
  // Without persistence the values are remembered, but no clear is applied or queued here.
  if (!s.sw.persist) return;
  if (s.frame.open) {
    ApplyGuestClear(flags);
  } else {
    // Clears arriving between frames merge: flags 0xF followed by 0x30 wait as 0x3F, with the
    // values stored last.
    p.flags |= flags;
    s.target.guestClearWaiting = true;
  }
}

std::string MeshTextureText(uint8_t* base) {
  TextureFetch f;
  DecodeFetchSlot(f, 0, base);
  if (!f.valid) return "tex0=none";
  char text[160];
  std::snprintf(text, sizeof text, "tex0=%08X_%ux%u_f%u_s%03X", f.base, f.width, f.height, f.format, f.swizzle);
  return text;
}

// Opens the file at the first dumped draw and leaves it open in the shared state, so later draws
// append to it. Each draw adds a constants line if needed, a summary line and, if the filters let
// it through, its vertices.
void MeshDumpDraw(const KvPlumeCombination& c, uint32_t comboIndex, const ShaderEntry& entry, uint32_t start,
                  uint32_t count, uint32_t stride, const std::vector<uint8_t>& bytes, uint8_t* base) {
  State& s = state();
  DrawPath& d = s.draw;
  const Switches& sw = s.sw;
  if (!s.diag.meshDumpFile) {
    char name[32];
    std::snprintf(name, sizeof name, "/mesh_%06u.txt", s.frame.number + 1);
    s.diag.meshDumpFile = std::fopen((sw.meshDumpFolder + name).c_str(), "wb");
    if (!s.diag.meshDumpFile) {
      // A folder that cannot be written ends the mesh dump for the run.
      s.sw.meshDump = false;
      s.sw.meshDumpFolder.clear();
      return;
    }
    s.diag.meshDumpFrame = true;
    std::fprintf(s.diag.meshDumpFile, "frame %u\n", s.frame.number + 1);
  }
  std::FILE* f = s.diag.meshDumpFile;

  static constexpr uint32_t kRegisters[5] = {0, 72, 73, 74, 75};
  bool same = d.meshConstantsWritten;
  for (uint32_t k = 0; k < 5 && same; ++k) {
    // An exact comparison with the constants last written, so runs of draws sharing them get one C
    // line. A NaN never equals itself and forces a new line.
    same = std::equal(d.meshConstants[k], d.meshConstants[k] + 4, d.vertexConstants[kRegisters[k]]);
  }
  if (!same) {
    std::fputc('C', f);
    for (uint32_t k = 0; k < 5; ++k) {
      const float* r = d.vertexConstants[kRegisters[k]];
      std::fprintf(f, " c%u=(%.6f,%.6f,%.6f,%.6f)", kRegisters[k], r[0], r[1], r[2], r[3]);
      std::copy(r, r + 4, d.meshConstants[k]);
    }
    std::fputc('\n', f);
    d.meshConstantsWritten = true;
  }

  const VertexLayoutElement *position = nullptr, *depth = nullptr, *uv0 = nullptr, *uv1 = nullptr;
  for (const VertexLayoutElement& e : c.attributes) {
    // The format is checked with the usage because the bytes are read below as plain floats: three
    // for a position, one for depth, two for a coordinate pair. If several elements match, the
    // last one is used.
    if (e.usage == 0 && e.usageIndex == 0 && e.format == 57) position = &e;
    if (e.usage == 12 && e.format == 36) depth = &e;
    if (e.usage == 5 && e.format == 37) (e.usageIndex == 0 ? uv0 : uv1) = &e;
  }
  // The limits start inverted so that any vertex replaces them. A draw without readable positions
  // prints them as they are, and the rectangle filter then rejects it.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  float dLo = 1e30f, dHi = -1e30f;
  for (uint32_t v = 0; v < count; ++v) {
    const uint64_t at = uint64_t(stride) * v;
    // A vertex cut off by the end of the data is left out; counted as zeros, it would stretch the
    // box to the origin.
    if (position && at + position->offset + 12 <= bytes.size()) {
      for (int k = 0; k < 3; ++k) {
        const float x = FloatAt(bytes, at + position->offset + 4 * k);
        lo[k] = std::min(lo[k], x);
        hi[k] = std::max(hi[k], x);
      }
    }
    if (depth && at + depth->offset + 4 <= bytes.size()) {
      const float z = FloatAt(bytes, at + depth->offset);
      dLo = std::min(dLo, z);
      dHi = std::max(dHi, z);
    }
  }
  std::fprintf(f, "D %u combo=%u topo=%s vs=%s n=%u start=%u stride=%u bb=(%.2f,%.2f,%.2f)-(%.2f,%.2f,%.2f) "
               "depth=(%.4f,%.4f) %s\n",
               s.frame.drawsRecorded, comboIndex, PrimitiveTypeName(c.primitiveType),
               entry.record ? entry.record->name : "?",
               count, start, stride, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], dLo, dHi, MeshTextureText(base).c_str());
  // The filters come after the summary line, so a draw they reject still shows up in the file. A
  // limit of 0 means none.
  if (sw.meshMaxN != 0 && count > uint32_t(sw.meshMaxN)) return;
  // The rectangle is min x, min y, max x, max y in the untransformed units of the vertex data, and
  // a box that only touches it passes.
  if (sw.meshRectOn &&
      (hi[0] < sw.meshRect[0] || lo[0] > sw.meshRect[2] || hi[1] < sw.meshRect[1] || lo[1] > sw.meshRect[3])) {
    return;
  }
  // A negative meshVerts turns into a huge unsigned number, so every vertex is listed.
  const uint32_t lines = std::min(count, uint32_t(sw.meshVerts));
  // A position, depth or coordinate pair reads as zeros unless all of its bytes lie within the data.
  auto value = [&](const VertexLayoutElement* e, uint32_t width, uint32_t v, uint32_t k) {
    const uint64_t at = uint64_t(stride) * v + (e ? e->offset : 0);
    return e && at + width <= bytes.size() ? FloatAt(bytes, at + 4 * k) : 0.0f;
  };
  for (uint32_t v = 0; v < lines; ++v) {
    std::fprintf(f, "  v%u %.3f %.3f %.3f d=%.4f uv0=%.4f,%.4f uv1=%.4f,%.4f\n", v, value(position, 12, v, 0),
                 value(position, 12, v, 1), value(position, 12, v, 2), value(depth, 4, v, 0), value(uv0, 8, v, 0),
                 value(uv0, 8, v, 1), value(uv1, 8, v, 0), value(uv1, 8, v, 1));
  }
}

}  // namespace kv_plume
