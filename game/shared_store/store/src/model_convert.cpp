// Model conversion: the emulated program's polygon list, texture words and texture coordinates of
// one model become a converted mesh of four arrays. The lists come from the emulated program, so
// every read is bounded by the memory the list lies in: a walk stops at the end of its region, and
// reads past the ends of the texture lists give zeros.
#include <atomic>

#include "game/resources/addresses.h"
#include "model_convert_internal.h"
#include "rex/dispatcher.h"
#include "rex/logging.h"

namespace game::shared_store {

// Works on one axis at a time. Coordinates are in eighths: the bits above the low three are the
// whole part, the low three the fraction. They are nudged at the texture's edges unless the axis
// has its keep flag, then scaled to floats. Sizes and flags come from the word as given, so the
// changes made to the adjusted copy do not affect them. n must be at least 1, since c[0] seeds the
// search for the extremes.
TextureWord ComputePolygonUv(const uint8_t* base, const uint16_t coords[8], const TextureWord& word, uint32_t n,
                             float out[8]) {
  TextureWord adjusted = word;
  if ((word.h[0] & 0x1000) == 0) {
    adjusted.h[2] &= 0x1FFF;
    adjusted.h[0] &= uint16_t(~0x0C00);
  }
  const uint16_t h0 = word.h[0];
  const float k = rex::LoadF32(base, addr::kScaleK);
  for (uint32_t axis = 0; axis < 2; ++axis) {
    // U: size code bits 3-5, keep flag bit 7; V: bits 0-2, bit 6.
    const uint32_t code = axis == 0 ? (h0 >> 3) & 7 : h0 & 7;
    const bool keep = axis == 0 ? (h0 & 0x80) != 0 : (h0 & 0x40) != 0;
    // The mask covers one texture length in eighths, so c & mask is the position within one
    // repeat. A size of 8 gives 8 * 8 - 1 = 63.
    const int32_t mask = int32_t((SizeOfCode(base, code) * 8 - 1) & 0xFFFF);
    uint16_t c[4];
    for (uint32_t i = 0; i < n; ++i) c[i] = coords[2 * i + axis];
    // The lowest and highest coordinates are pulled half a unit inside the texture. With mask 63,
    // a lowest value of 64 becomes 68, a highest of 128 becomes 124 and a highest of 127 also
    // becomes 124. Values between the extremes stay as they are. If all are equal, the
    // lowest-value case applies, because it is tested first.
    if (!keep) {
      uint16_t lo_c = c[0], hi_c = c[0];
      for (uint32_t i = 1; i < n; ++i) {
        lo_c = std::min(lo_c, c[i]);
        hi_c = std::max(hi_c, c[i]);
      }
      for (uint32_t i = 0; i < n; ++i) {
        const int32_t m = c[i] & mask;
        uint32_t hi = c[i] >> 3, lo = c[i] & 7;
        if (c[i] == lo_c) {
          if (m < 4) lo = 4;
        } else if (c[i] == hi_c) {
          if (m == 0) {
            hi = (hi - 1) & 0xFFFF;
            lo = 4;
          } else if (m > mask - 4) {
            lo = 4;
          }
        }
        c[i] = uint16_t((hi * 8 + lo) & 0xFFFF);
      }
    }
    const float scale = k * rex::LoadF32(base, addr::kScaleTable + 4 * code);
    for (uint32_t i = 0; i < n; ++i) out[2 * i + axis] = float(double(c[i]) * double(scale));
  }
  // The keep flags have been used by now and are dropped. The upper ten bits of h[3] go too, so a
  // caller that needs them must take them from the word it passed in, as ModelConvert does for
  // flags1.
  adjusted.h[0] &= uint16_t(~0x00C0);
  adjusted.h[3] &= 0x3F;
  return adjusted;
}

namespace {

using namespace converted_mesh;

// A list in guest memory within the memory it lies in; reads outside that memory give zeros.
struct ListRegion {
  uint32_t start = 0;  // 0: the address names no list
  uint32_t memory = 0;
  uint64_t end = 0;

  // The lower bound is the memory block, not the list's start, because a texture cursor may step
  // back before the start. The sum is made in 64 bits so that an address near the top of the range
  // cannot wrap and pass.
  bool Holds(uint32_t address, uint32_t n) const {
    return start != 0 && address >= memory && uint64_t(address) + n <= end;
  }
};

// A list at `address` in a memory block of `size` bytes at `block`; none when the address lies
// outside the block.
ListRegion InBlock(uint32_t block, uint32_t size, uint32_t address) {
  // The subtraction is unsigned: an address below the block wraps to a large value, so this one
  // comparison rejects both sides.
  if (block == 0 || address - block >= size) return {};
  return {address, block, uint64_t(block) + size};
}

// A small p is a word index into the shared buffer's word table; a p in the word memory's range is
// a word index from that range's start into the 16 MB block. Both are scaled by 4 to bytes.
// Anything else names no list.
ListRegion ResolvePolygonList(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t p) {
  if (p < buffer::kWordTableWords) {
    if (buffer == 0) return {};
    return InBlock(buffer + buffer::kWordTable, 4 * buffer::kWordTableWords, buffer + buffer::kWordTable + 4 * p);
  }
  if (p < emu_lists::kWordMemoryStart || p > emu_lists::kWordMemoryLast) return {};
  const uint32_t offset = (p - emu_lists::kWordMemoryStart) * 4;
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base, addr::kMachineEmuBlock16MB, {0}));
  return offset < emu_lists::kWordMemoryBytes && block != 0 ? InBlock(block, emu_lists::kWordMemoryBytes, block + offset)
                                                            : ListRegion{};
}

// Addresses in the halfword table's range use their low 16 bits as a halfword index into the
// shared buffer. Those above the range name no list. Those below it lie in the 8 MB block, where
// the call with 0 gives the block's start for the bounds and the call with x the list itself.
ListRegion ResolveHalfwordList(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t x) {
  if (x >= emu_lists::kHalfwordTableStart && x <= emu_lists::kHalfwordTableLast) {
    if (buffer == 0) return {};
    return InBlock(buffer + buffer::kHalfwordTable, 2 * buffer::kHalfwordTableHalfwords,
                   buffer + buffer::kHalfwordTable + (x & 0xFFFF) * 2);
  }
  if (x >= emu_lists::kHalfwordTableStart) return {};
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base, resources::addr::kEmuBlock8MBAddress, {0}));
  const uint32_t address = uint32_t(rex::CallGuest(ctx, base, resources::addr::kEmuBlock8MBAddress, {x}));
  return InBlock(block, 0x800000, address);
}

// A word that does not fit whole reads as zero. Its 0x4000 bit is then clear, so ModelConvert
// reads no coordinates for that polygon.
TextureWord ReadTextureWord(const uint8_t* base, const ListRegion& list, uint32_t cursor) {
  return list.Holds(cursor, 8) ? TextureWord::Load(base, cursor) : TextureWord{};
}

// Each halfword is checked by itself, so a list that ends within a polygon gives its real values
// first and zeros for the rest.
void ReadCoords(const uint8_t* base, const ListRegion& list, uint32_t cursor, uint32_t n, uint16_t out[8]) {
  for (uint32_t i = 0; i < 2 * n; ++i) out[i] = list.Holds(cursor + 2 * i, 2) ? rex::Load16(base, cursor + 2 * i) : 0;
}

// The converted mesh's four arrays. An append past an array's capacity, or one whose index would
// not fit the 16-bit indices of a polygon, ends the conversion: the polygons kept up to there name
// only entries that were written.
class MeshWriter {
 public:
  MeshWriter(uint8_t* base, uint32_t mesh) : base_(base), mesh_(mesh) {}

  bool ok() const { return ok_; }
  bool refused() const { return refused_; }
  uint32_t Count(uint32_t array) const { return rex::Load32(base_, mesh_ + array + mesh_array::kCount); }

  // Appends `size` bytes copied from guest memory (or from host bytes); the element's index, or -1.
  int64_t Append(uint32_t array, uint32_t size, const void* host, uint32_t guest_source = 0) {
    // The first failure is final: later appends return -1 and change no count, even in an array
    // that still has room. Callers can therefore append several elements and test ok() once.
    if (!ok_) return -1;
    const uint32_t a = mesh_ + array;
    const uint32_t count = rex::Load32(base_, a + mesh_array::kCount);
    if (uint64_t(count) + 1 > rex::Load32(base_, a + mesh_array::kCapacity)) {
      ok_ = false;
      return -1;
    }
    // Index 0xFFFF is the last that fits, so a count of 65,535 still passes and 65,536 is refused.
    // The capacity test comes first, so an array that is also full counts as short, not refused.
    if (count > 0xFFFF) {
      ok_ = false;
      refused_ = true;
      return -1;
    }
    rex::Store32(base_, a + mesh_array::kCount, count + 1);
    const uint32_t data = rex::Load32(base_, a + mesh_array::kData);
    // With no data block the element is counted but not written.
    if (data != 0) {
      const uint32_t at = data + count * size;
      if (host != nullptr) {
        rex::CopyToGuest(base_, at, host, size);
      } else {
        for (uint32_t i = 0; i < size; i += 4) rex::Store32(base_, at + i, rex::Load32(base_, guest_source + i));
      }
    }
    return count;
  }

  // Resets the counts only; the elements' bytes, the capacities and ok_ stay as they were.
  void Clear() {
    for (const uint32_t array : {kPolygons, kPositions, kNormals, kTexCoords}) {
      rex::Store32(base_, mesh_ + array + mesh_array::kCount, 0);
    }
  }

 private:
  uint8_t* base_;
  uint32_t mesh_;
  bool ok_ = true;
  bool refused_ = false;
};

// The exchange returns the previous value, so when several threads convert at once just one of
// them logs each notice.
std::atomic<bool> said_short{false}, said_refused{false};

void NoteShortModel(uint32_t id, bool refused) {
  if (refused) {
    if (!said_refused.exchange(true)) {
      rex::LogWarn("core", "shared store: model {:#x} needs more than 65,535 entries in one array; it is left empty", id);
    }
  } else if (!said_short.exchange(true)) {
    rex::LogWarn("core", "shared store: model {:#x} does not fit its mesh; it is converted short", id);
  }
}

// Bits 12-16 are a signed five-bit step, counted in texture words of 8 bytes: 15 stays 15, 16
// becomes -16 and 31 becomes -1, which moves the cursor back 8 bytes.
int32_t TextureStep(uint32_t header) {
  const int32_t step = int32_t((header >> 12) & 0x1F);
  return step >= 16 ? step - 32 : step;
}

// Walks the polygon records as a strip: each record brings two new positions, and a polygon joins
// them to the two kept from earlier records. Texture words and coordinates have cursors of their
// own. The registers are read first because the calls below use the same context.
void ModelConvert(PPCContext& ctx, uint8_t* base) {
  const uint32_t mesh = uint32_t(ctx.r3), model = uint32_t(ctx.r4), id = uint32_t(ctx.r5);
  const uint32_t buffer = SharedBuffer(base);
  const ListRegion polygons = ResolvePolygonList(ctx, base, buffer, rex::Load32(base, model) - 4);
  const ListRegion words = ResolveHalfwordList(ctx, base, buffer, rex::Load32(base, model + 4));
  const ListRegion coords = ResolveHalfwordList(ctx, base, buffer, rex::Load32(base, model + 8));
  rex::Store32(base, mesh + kId, id);
  rex::Store32(base, mesh + kExtra, rex::Load32(base, model + 12));
  MeshWriter out(base, mesh);
  // The counts are cleared before the early return, so a model without a list leaves an empty mesh
  // that still carries its id and extra word.
  out.Clear();

  uint32_t record = polygons.start;
  if (!polygons.Holds(record, emu_polygon::kSize)) return;  // no list: an empty model
  // The first record's vertices are stored here as the starting pair, positions 0 and 1, and again
  // by the loop as 2 and 3. Record k, counted from 0, thus adds positions 2k+2 and 2k+3.
  int64_t prev0 = out.Append(kPositions, kPositionSize, nullptr, record + emu_polygon::kVertexA);
  int64_t prev1 = out.Append(kPositions, kPositionSize, nullptr, record + emu_polygon::kVertexB);
  bool polygon_seen = false;
  uint32_t word_cursor = words.start, coord_cursor = coords.start;

  while (out.ok() && polygons.Holds(record, emu_polygon::kSize)) {
    const uint32_t header = rex::Load32(base, record + emu_polygon::kHeader);
    const uint32_t kind = header & 3;
    if (kind == 0) break;
    const bool quad = kind == 1;
    const uint32_t n = quad ? 4 : 3;
    const int64_t new_a = out.Append(kPositions, kPositionSize, nullptr, record + emu_polygon::kVertexA);
    // Kind 2 repeats vertex A, so each record adds two positions whatever its kind.
    const int64_t new_b =
        out.Append(kPositions, kPositionSize, nullptr, record + (kind == 2 ? emu_polygon::kVertexA : emu_polygon::kVertexB));
    if (!out.ok()) break;
    // Link 0 draws no polygon and only moves the kept pair on; the other values draw one and also
    // choose which corners the next record builds on.
    const uint32_t link = (header >> 8) & 3;
    if (link != 0) {
      const TextureWord w = ReadTextureWord(base, words, word_cursor);
      uint16_t flags0 = uint16_t((w.h[1] & 0xFF) | ((header >> 18) & 0x1F) << 8 | ((header >> 10) & 3) << 13 |
                                 ((header >> 17) & 1) << 15);
      uint16_t flags1 = uint16_t((w.h[3] >> 6) | ((w.h[0] >> 13) & 1) << 12 | (quad ? 0 : 0x8000));
      uint16_t flags2 = 0;
      TextureWord x = w;
      uint32_t coord_index = 0;
      if (w.h[0] & 0x4000) {
        uint16_t c[8];
        float uv[8] = {};
        ReadCoords(base, coords, coord_cursor, n, c);
        x = ComputePolygonUv(base, c, w, n, uv);
        coord_index = out.Count(kTexCoords);
        // Four pairs are written for triangles too, with the third repeated, so the one index in
        // the polygon record is enough to find them. The list's second pair goes first.
        for (const uint32_t pair : {1u, 0u, 2u, quad ? 3u : 2u}) {
          uint8_t bytes[8];
          rex::StoreBE32(bytes, std::bit_cast<uint32_t>(uv[2 * pair]));
          rex::StoreBE32(bytes + 4, std::bit_cast<uint32_t>(uv[2 * pair + 1]));
          out.Append(kTexCoords, kTexCoordSize, bytes);
        }
      }
      flags1 = uint16_t(flags1 | ((x.h[0] >> 14) & 3) << 13);
      const int64_t normal = out.Append(kNormals, kNormalSize, nullptr, record + emu_polygon::kNormal);
      // These cases compare the adjusted word: with bit 0x1000 of h[0] clear, an h[2] of 0x3812
      // has already become 0x1812. The chain's order matters, as model 800 gets no flags2 bits at
      // all.
      if (id == 800) {
        flags0 = uint16_t((flags0 & ~0x6000) | 0x2000);
      } else if (x.h[2] == 0x1812) {
        flags2 |= 0x2000;
      } else if (int32_t(id) >= 0xA76 && id <= 0xB75) {
        if (x.h[2] == 0x0A28 || x.h[2] == 0x0E10) flags2 |= 0x4000;
        else if (x.h[2] == 0x0F54) flags2 |= 0x8000;
      }
      uint8_t p[polygon_record::kSize] = {};
      rex::StoreBE16(p + polygon_record::kFlags0, flags0);
      rex::StoreBE16(p + polygon_record::kFlags1, flags1);
      rex::StoreBE16(p + polygon_record::kFlags2, flags2);
      const int64_t corners[4] = {prev0, prev1, new_a, new_b};
      for (uint32_t i = 0; i < 4; ++i) rex::StoreBE16(p + polygon_record::kCorners + 2 * i, uint16_t(corners[i]));
      rex::StoreBE16(p + polygon_record::kNormal, uint16_t(normal));
      rex::StoreBE16(p + polygon_record::kTexCoord, uint16_t(coord_index));
      rex::StoreBE64(p + polygon_record::kTextureWord, x.Packed());
      // The polygon goes in last. If a coordinate or the normal found no room, its index is -1 and
      // the record is dropped here before it can name a missing entry.
      if (!out.ok()) break;
      out.Append(kPolygons, kPolygonSize, p);
      polygon_seen = true;
    }
    // Each pair takes 4 bytes, so a quad uses 16 and a triangle 12. Untextured polygons use up
    // their coordinates as well, and so do link 0 records once a polygon has been seen; those
    // before the first polygon use none.
    if (link != 0 || polygon_seen) coord_cursor += quad ? 16 : 12;
    // Picks the pair for the next record. If a quad has corners 2, 3, 4, 5, links 0 and 2 keep 4
    // and 5, link 1 keeps 2 and 4, and link 3 keeps 5 and 3. A triangle uses its A vertex wherever
    // a quad would use B.
    switch (link) {
      case 0:
      case 2:
        prev0 = new_a;
        prev1 = quad ? new_b : new_a;
        break;
      case 1:
        prev1 = new_a;
        break;
      default:
        prev0 = quad ? new_b : new_a;
        break;
    }
    word_cursor += uint32_t(8 * TextureStep(header));
    record += emu_polygon::kSize;
  }
  if (!out.ok()) {
    NoteShortModel(id, out.refused());
    // A short model keeps the polygons it has; a refused one is emptied.
    if (out.refused()) out.Clear();
  }
}

// Any count other than 4 is taken as 3. All input is read before the first store, so the output
// may overlap it, and just 2n floats are written. The adjusted word is returned packed in r3.
void PolygonUvCompute(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), coords = uint32_t(ctx.r4), word = uint32_t(ctx.r5);
  const uint32_t n = uint32_t(ctx.r6) == 4 ? 4 : 3;
  uint16_t c[8] = {};
  for (uint32_t i = 0; i < 2 * n; ++i) c[i] = rex::Load16(base, coords + 2 * i);
  float uv[8];
  const TextureWord adjusted = ComputePolygonUv(base, c, TextureWord::Load(base, word), n, uv);
  for (uint32_t i = 0; i < 2 * n; ++i) rex::StoreF32(base, out + 4 * i, uv[i]);
  ctx.r3 = adjusted.Packed();
}

// Erases the 12-byte elements from first up to last. A span under 12 bytes, or a negative one,
// changes nothing; 36 bytes remove three elements.
void MeshArrayErase(PPCContext& ctx, uint8_t* base) {
  const uint32_t array = uint32_t(ctx.r3), first = uint32_t(ctx.r4), last = uint32_t(ctx.r5);
  const int32_t span = int32_t(last - first);
  if (span < 12) return;
  const int32_t k = span / 12;
  const uint32_t count = rex::Load32(base, array + mesh_array::kCount);
  const uint32_t end = rex::Load32(base, array + mesh_array::kData) + count * 12;
  if (last != end) {
    // The tail moves to lower addresses from its front, so an overlap is never overwritten before
    // it is read.
    for (uint32_t from = last, to = first; from < end; from += 4, to += 4) rex::Store32(base, to, rex::Load32(base, from));
  }
  rex::Store32(base, array + mesh_array::kCount, count > uint32_t(k) ? count - uint32_t(k) : 0);
}

}  // namespace

void ResetModelNoticesForTest() {
  said_short.store(false);
  said_refused.store(false);
}

REX_GUEST_FUNCTION(addr::kModelConvert, ModelConvert)
REX_GUEST_FUNCTION(addr::kPolygonUvCompute, PolygonUvCompute)
REX_GUEST_FUNCTION(addr::kMeshArrayErase, MeshArrayErase)

}  // namespace game::shared_store
