// Model instance emission: one converted mesh drawn in the display list's current state. Positions
// and face vectors go through the current matrix; each polygon is culled, given a depth, a lighting
// level, a colour and a texture, written as four vertices into the vertex store and submitted to the
// scene object with its depth key. Everything is single precision, rounded after every step.
//
// The mesh's polygons index its positions, face vectors and coordinates; a polygon whose index lies
// outside its array is skipped rather than read past the array.
#include <bit>
#include <cmath>

#include "frame_internal.h"
#include "game/shared_store/frame_layout.h"
#include "guest/containers.h"
#include "level_colour_internal.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {

// Reads the constants from guest memory on every call. The values are matched to the fields by
// position, so this order must follow the struct's.
LightingConstants LightingConstants::Load(const uint8_t* base) {
  return {rex::LoadF32(base, addr::kLightK1), rex::LoadF32(base, addr::kLightKr), rex::LoadF32(base, addr::kLightK7),
          rex::LoadF32(base, addr::kLightKmax), rex::LoadF32(base, addr::kPaletteK2)};
}

// Packs a depth into 16 bits that grow with its magnitude: four bits of exponent above the bias,
// then the top 12 mantissa bits. With bias 127, depth 1.0 gives 0x1000 and 3.0 gives 0x2800 (d =
// 2, m = 0x800).
uint16_t DepthSortKey(float depth, uint32_t bias, int32_t offset) {
  const uint32_t bits = std::bit_cast<uint32_t>(depth);
  const uint32_t e = (bits >> 23) & 0xFF, m = (bits >> 11) & 0xFFF;
  int64_t key;
  if (e >= bias) {
    const uint32_t d = e - bias + 1;
    // At d = 15 the largest key is already 0xFFFF, so greater exponents saturate there.
    key = d <= 15 ? int64_t(d << 12 | m) : 0xFFFF;
  } else {
    // Below the bias the implicit leading one is shifted down with the mantissa, as in a denormal
    // number, so keys keep falling without a gap. With bias 127, 0.75 gives s = 1 and 0x400 |
    // 0x800 = 0xC00, just under the 0x1000 of 1.0.
    const uint32_t s = bias - e;
    key = s <= 11 ? int64_t(((1u << (12 - s)) & 0xFFE) | (m >> s)) : s == 12 ? 1 : 0;
  }
  // The sign bit decides, so -0.0 takes the lower branch. A positive depth adds its key to the
  // offset, and a sum outside 16 bits on either side becomes 0xFFFF; a negative depth subtracts
  // its key and stops at 0.
  if ((bits >> 31) == 0) {
    const int64_t sum = offset + key;
    return sum > 0xFFFF || sum < 0 ? 0xFFFF : uint16_t(sum);
  }
  return key < offset ? uint16_t(offset - key) : 0;
}

// Sums ambient, diffuse and specular parts from one lighting record, then adds k1, caps at kmax
// and truncates to a byte.
uint8_t PolygonLightLevelOf(const uint8_t* base, uint32_t record, const float n[3], const float l[3],
                            uint32_t mesh_id, uint32_t index, bool specular_on, float view_dot,
                            const LightingConstants& k) {
  using namespace lighting_record;
  const float d = (n[0] * l[0] + n[1] * l[1]) + n[2] * l[2];
  // Diffuse light counts only when d and view_dot do not have opposite signs, that is, when light
  // and view lie on the same side of the face. Record 4 never gets any.
  const float diffuse = d * view_dot >= 0.0f && index != 4 ? rex::LoadF32(base, record + kDiffuse) * std::fabs(d) : 0.0f;
  float level = rex::LoadF32(base, record + kAmbient) + diffuse;
  const uint32_t power = rex::Load32(base, record + kPowerCode);
  if (specular_on && power != 0) {
    // This has the form of the z part of the light vector reflected about the normal, with kr as
    // the factor.
    float s = (k.kr * d) * n[2] - l[2];
    if (!(s >= 0.0f)) s = 0.0f;  // negative or not a number
    // Record 7 on a mesh whose id has its top bit set scales s by k7 and skips the squaring,
    // whatever the power code.
    if (index == 7 && (mesh_id >> 31) != 0) {
      s = k.k7 * s;
    } else if (power >= 2) {
      // Repeated squaring stands in for a power function: code 1 keeps s, 2 and 3 give its square,
      // 4 to 6 the fourth power, 7 and above the eighth.
      s = s * s;
      if (power >= 4) s = s * s;
      if (power >= 7) s = s * s;
    }
    level = level + rex::LoadF32(base, record + kSpecular) * s;
  }
  // A level that is not a number fails the comparison and becomes kmax. The cast keeps only the
  // low eight bits, so the cap works only while kmax is below 256.
  const float capped = level + k.k1 < k.kmax ? level + k.k1 : k.kmax;
  return uint8_t(guest::TruncateToInt32(capped));
}

namespace {

struct Vec3 {
  float x, y, z;
};

Vec3 LoadVec3(const uint8_t* base, uint32_t a) {
  return {rex::LoadF32(base, a), rex::LoadF32(base, a + 4), rex::LoadF32(base, a + 8)};
}

// The pairwise extreme of four depths; each choice by the sign of the difference.
float Largest(float a, float b) { return a - b >= 0.0f ? a : b; }
// Equal depths give b here and a in Largest; a difference that is not a number gives a here and b
// there.
float Smallest(float a, float b) { return a - b >= 0.0f ? b : a; }

// Writes just the fields that textured and untextured vertices share; coordinates and palette are
// left to the caller.
void StoreVertex(uint8_t* base, uint32_t v, const Vec3& p, uint32_t colour, float depth) {
  rex::StoreF32(base, v + dl_vertex::kPosition, p.x);
  rex::StoreF32(base, v + dl_vertex::kPosition + 4, p.y);
  rex::StoreF32(base, v + dl_vertex::kPosition + 8, p.z);
  rex::Store32(base, v + dl_vertex::kColour, colour);
  rex::StoreF32(base, v + dl_vertex::kDepth, depth);
}

// The tag of the texture set current now (its index + 1), kept beside a polygon's cached texture id
// so an id found under one set is not used under another.
uint16_t SetTag(const uint8_t* base, uint32_t buffer) {
  // Turns the set's address into its index in the buffer's array. An address below the array wraps
  // to a huge offset and fails the range test. The third set gives tag 3, and 0 stands for a set
  // that is not in the array.
  const uint32_t set = rex::Load32(base, buffer + buffer::kCurrentSet) - (buffer + buffer::kEntrySets);
  return set % entry_set::kSize == 0 && set / entry_set::kSize < entry_set::kSetCount
             ? uint16_t(set / entry_set::kSize + 1)
             : 0;
}
constexpr uint32_t kSetTagOffset = polygon_record::kTextureWord + 8;  // the record's two spare bytes

// Takes the mesh in r3, the scene in r4, the command word in r5, a polygon limit in r6 and the
// colour block in r7. The scene must be a real object, since every polygon kept is submitted
// through its vtable; DrawModel turns a zero scene away before it gets here.
void ModelInstanceEmit(PPCContext& ctx, uint8_t* base) {
  using namespace converted_mesh;
  const uint32_t mesh = uint32_t(ctx.r3), scene = uint32_t(ctx.r4), command = uint32_t(ctx.r5);
  const uint32_t limit = uint32_t(ctx.r6), colours = uint32_t(ctx.r7);
  const uint32_t b = SharedBuffer(base);
  const uint32_t polygon_count = rex::Load32(base, mesh + kPolygons + mesh_array::kCount);
  const uint32_t n = polygon_count < limit ? polygon_count : limit;
  if (n == 0 || b == 0) return;

  const uint32_t sort_bits = (command >> 29) & 3, flag8 = (command >> 27) & 1;
  rex::GuestStackFrame frame(ctx, base, 64 + draw_record::kSize);
  const uint32_t matrix = frame.Local(), record = frame.Local(64);
  for (uint32_t i = 0; i < 16; ++i) rex::Store32(base, matrix + 4 * i, rex::Load32(base, b + buffer::kCurrentMatrix + 4 * i));
  const Vec3 lv = LoadVec3(base, b + buffer::kLightVector);
  const float light[3] = {lv.x, lv.y, lv.z};
  const uint32_t lighting = rex::Load32(base, b + buffer::kLightingFlag);
  // With bit 1 of the lighting flag set, the mesh's own face vectors are ignored and normals are
  // computed from the corners.
  const bool specular_on = (lighting & 1) != 0, use_faces = (lighting & 2) == 0;
  const uint32_t key_word = rex::Load32(base, b + buffer::kDepthKeyWord);
  // The key word is laid out like a float: bits 23 to 30 are the exponent bias, and the sign bit
  // with bits 8 to 22 forms a signed 16-bit offset. 0x3F800100 gives bias 127 and offset 1.
  const uint32_t bias = (key_word >> 23) & 0xFF;
  const int32_t offset = int16_t(uint16_t((key_word >> 31) << 15 | ((key_word >> 8) & 0x7FFF)));
  // Carried from model to model through the buffer, because a polygon may reuse the depth of the
  // one before it.
  float last_depth = rex::LoadF32(base, b + buffer::kLastDepth);
  const LightingConstants k = LightingConstants::Load(base);

  const uint32_t data = rex::Load32(base, b + buffer::kVertexStore);
  const uint64_t capacity = (rex::Load32(base, b + buffer::kVertexStore + 4) - data) / dl_vertex::kSize;
  // The model is drawn whole or not at all. With 100 vertices used and 10 polygons the store must
  // hold 160, though at most 140 end up used. The test is done in 64 bits so that a large count
  // cannot wrap.
  const uint32_t used = rex::Load32(base, b + buffer::kVertexStoreUsed);
  // Six vertices are reserved per polygon although each writes four.
  if (uint64_t(used) + 6 * uint64_t(n) > capacity) return;
  uint32_t out = data + dl_vertex::kSize * used;

  const uint32_t position_count = rex::Load32(base, mesh + kPositions + mesh_array::kCount);
  guest::GuestVector positions(ctx, base, b + buffer::kTransformedPositions, buffer::kVec3Size);
  // The vector only grows, so past position_count it may still hold points of an earlier, larger
  // mesh. That is why corners are checked against position_count and not against the vector's
  // size.
  if (positions.size() < position_count) positions.Resize(position_count);
  if (positions.size() != 0) {
    rex::CallGuest(ctx, base, addr::kCoreMat4TransformPoints,
                   {matrix, rex::Load32(base, mesh + kPositions + mesh_array::kData), positions.first(), position_count});
  }
  const uint32_t pos = positions.first();

  const uint32_t face_count = rex::Load32(base, mesh + kNormals + mesh_array::kCount);
  guest::GuestVector faces_vector(ctx, base, b + buffer::kTransformedFaces, buffer::kVec3Size);
  if (faces_vector.size() < face_count) faces_vector.Resize(face_count);
  // Zero tells the loop to compute normals itself, either because the flag asks for it or because
  // there are no face vectors.
  uint32_t faces = 0;
  if (use_faces && faces_vector.size() != 0) {
    rex::CallGuest(ctx, base, addr::kCoreMat4TransformVectors,
                   {matrix, rex::Load32(base, mesh + kNormals + mesh_array::kData), faces_vector.first(), face_count});
    faces = faces_vector.first();
  }
  const uint32_t uv_count = rex::Load32(base, mesh + kTexCoords + mesh_array::kCount);
  const uint32_t uvs = uv_count != 0 ? rex::Load32(base, mesh + kTexCoords + mesh_array::kData) : 0;

  const uint32_t polys = rex::Load32(base, mesh + kPolygons + mesh_array::kData);
  const uint32_t mesh_id = rex::Load32(base, mesh + kId);
  const uint32_t set = rex::Load32(base, b + buffer::kCurrentSet);
  const uint16_t set_tag = SetTag(base, b);
  // A polygon that is skipped leaves out where it was, so the vertices of submitted polygons stay
  // contiguous.
  for (uint32_t p = 0; p < n; ++p) {
    using namespace polygon_record;
    const uint32_t r = polys + kPolygonSize * p;
    const uint16_t f0 = rex::Load16(base, r + kFlags0), f1 = rex::Load16(base, r + kFlags1);
    const uint16_t f2 = rex::Load16(base, r + kFlags2);
    const bool triangle = (f1 & 0x8000) != 0, textured = (f1 & 0x2000) != 0;
    uint32_t c[4];
    for (uint32_t i = 0; i < 3; ++i) c[i] = rex::Load16(base, r + kCorners + 2 * i);
    // A triangle repeats its third corner, so everything below can treat each polygon as having
    // four.
    c[3] = triangle ? c[2] : rex::Load16(base, r + kCorners + 6);
    const uint32_t face_index = rex::Load16(base, r + kNormal), uv_index = rex::Load16(base, r + kTexCoord);
    if (c[0] >= position_count || c[1] >= position_count || c[2] >= position_count || c[3] >= position_count) continue;
    if (faces != 0 && face_index >= face_count) continue;
    // Four coordinates are read from uv_index on, for triangles too: with 10 coordinates, 6 is the
    // last index accepted.
    if (textured && (uvs == 0 || uv_index + 4 > uv_count)) continue;

    const Vec3 P[4] = {LoadVec3(base, pos + 12 * c[0]), LoadVec3(base, pos + 12 * c[1]), LoadVec3(base, pos + 12 * c[2]),
                       LoadVec3(base, pos + 12 * c[3])};
    Vec3 N;
    if (faces != 0) {
      N = LoadVec3(base, faces + 12 * face_index);
    } else {
      // The normal is the cross product of the edges from corner 0 to corners 1 and 2, so the
      // corner order decides its direction. A polygon without area keeps a zero vector, which
      // avoids the division and leaves view_dot at 0.
      const Vec3 a{P[1].x - P[0].x, P[1].y - P[0].y, P[1].z - P[0].z};
      const Vec3 e{P[2].x - P[0].x, P[2].y - P[0].y, P[2].z - P[0].z};
      N = {a.y * e.z - a.z * e.y, a.z * e.x - a.x * e.z, a.x * e.y - a.y * e.x};
      const float len = std::sqrt(N.x * N.x + (N.z * N.z + N.y * N.y));
      if (len != 0.0f) {
        const float inv = 1.0f / len;
        N = {N.x * inv, N.y * inv, N.z * inv};
      }
    }
    // The additions are grouped z, x, then y; another grouping could round differently and flip
    // the sign for a polygon seen edge-on. A negative result sets facing, which drops the polygon
    // unless bit 15 of f0 is set.
    const float view_dot = (N.z * P[2].z + N.x * P[2].x) + N.y * P[2].y;
    const bool facing = view_dot < 0.0f;
    if ((f0 & 0x8000) == 0 && facing) continue;

    float depth;
    // Mode 0 reuses the depth of the last polygon that passed the tests, 1 takes the nearest z of
    // the corners, and 2 and 3 take the farthest.
    switch ((f0 >> 13) & 3) {
      case 0: depth = last_depth; break;
      case 1: depth = Smallest(Smallest(P[0].z, P[1].z), Smallest(P[2].z, P[3].z)); break;
      default: depth = Largest(Largest(P[0].z, P[1].z), Largest(P[2].z, P[3].z)); break;
    }
    // Only a polygon with all four corners at negative z is dropped; one that straddles zero
    // stays. The test comes before last_depth is updated, so a dropped polygon never passes its
    // depth on.
    if (P[0].z < 0.0f && P[1].z < 0.0f && P[2].z < 0.0f && P[3].z < 0.0f) continue;
    last_depth = depth;

    const uint32_t light_index = (f0 >> 8) & 31;
    const float normal[3] = {N.x, N.y, N.z};
    const uint8_t level = PolygonLightLevelOf(base, b + buffer::kLightingTable + lighting_record::kSize * light_index,
                                              normal, light, mesh_id, light_index, specular_on, view_dot, k);
    // The colour tables have 64 levels, so the top six bits of the level are used: 200 becomes 50.
    const uint32_t level6 = (level >> 2) & 63;
    // Bits 10 to 15 come from the polygon; below them go facing, the command's bit 27, the six-bit
    // level and the two sort bits. With f2 = 0x4000, facing set, bit 27 clear, level 50 and sort 1
    // the result is 0x42C9.
    const uint16_t flags2 = uint16_t((f2 & 0xFC00 & ~0x200) | uint32_t(facing) << 9 | flag8 << 8 | level6 << 2 | sort_bits);

    const uint32_t ci = f1 & 0x3FF;
    // Index 0 means colour 0 without reading the table.
    const uint32_t colour = ci == 0 ? 0 : rex::Load16(base, colours + 2 * ci);
    // The level table is found at its fixed distance from the colour block, so the address in r7
    // must start a block laid out like the buffer's own.
    const Channels ch = LevelLookup(base, colours + buffer::kLevelTable - buffer::kColourBlock, colour, level6);
    uint32_t red = ch.first, green = ch.second, blue = ch.third, alpha = 0xFF;
    // A colour with bit 15 clear is drawn at half brightness.
    if ((colour & 0x8000) == 0) {
      red >>= 1;
      green >>= 1;
      blue >>= 1;
    }
    if ((f1 & 0x4000) != 0) alpha = 127;
    const uint32_t packed = alpha << 24 | blue << 16 | green << 8 | red;

    // Swaps the last two corners, the order in which a four-vertex strip covers a quad whose
    // corners run round its edge.
    static constexpr uint32_t kOrder[4] = {0, 1, 3, 2};
    uint32_t texture = 0;
    if (textured) {
      texture = rex::Load32(base, r + kTextureIdCache);
      // The id cached in the mesh's polygon record is used only under the set that found it. A
      // failed lookup stores 0, so it is tried again the next time the polygon is drawn.
      if (texture == 0 || rex::Load16(base, r + kSetTagOffset) != set_tag) {
        const uint32_t slot = uint32_t(rex::CallGuest(ctx, base, addr::kEntryStoreLookup,
                                                      {set, r + kTextureWord, f0 & 0xFFu, (f1 >> 12) & 1u}));
        texture = slot != 0 ? rex::Load32(base, slot) : 0;
        rex::Store32(base, r + kTextureIdCache, texture);
        rex::Store16(base, r + kSetTagOffset, set_tag);
      }
      const float pal = (float(ci) + k.k1) * k.k2;
      for (uint32_t j = 0; j < 4; ++j) {
        const uint32_t v = out + dl_vertex::kSize * j, corner = kOrder[j];
        StoreVertex(base, v, P[corner], packed, depth);
        const uint32_t e = uvs + converted_mesh::kTexCoordSize * (uv_index + corner);
        // Coordinates are copied as raw words, which keeps their bits exactly.
        rex::Store32(base, v + dl_vertex::kUv, rex::Load32(base, e));
        rex::Store32(base, v + dl_vertex::kUv + 4, rex::Load32(base, e + 4));
        rex::StoreF32(base, v + dl_vertex::kZero, 0.0f);
        rex::StoreF32(base, v + dl_vertex::kPalette, pal);
      }
    } else {
      for (uint32_t j = 0; j < 4; ++j) StoreVertex(base, out + dl_vertex::kSize * j, P[kOrder[j]], packed, depth);
    }

    // Without bit 14 of f2 the polygon is submitted with key 0, whatever its depth.
    const uint16_t key = (f2 & 0x4000) != 0 ? DepthSortKey(depth, bias, offset) : 0;
    // One record on the guest stack is refilled for each polygon, so its contents hold only during
    // the submit call.
    rex::Store16(base, record + draw_record::kFlags0, f0);
    rex::Store16(base, record + draw_record::kFlags1, f1);
    rex::Store16(base, record + draw_record::kFlags2, flags2);
    // Counted from the start of the store, not from this model's first vertex.
    rex::Store16(base, record + draw_record::kFirstVertex, uint16_t((out - data) / dl_vertex::kSize));
    rex::Store32(base, record + draw_record::kTextureId, texture);
    rex::CallVirtual(ctx, base, scene, scene_slot::kPolygonSubmit, {record, key});
    out += 4 * dl_vertex::kSize;
  }
  // Hands the depth and the vertices really written on to the next model; the early returns above
  // leave both as they were.
  rex::StoreF32(base, b + buffer::kLastDepth, last_depth);
  rex::Store32(base, b + buffer::kVertexStoreUsed, (out - data) / dl_vertex::kSize);
}

// Guest entry to the same calculation: r3, r4 and r5 point to the record, normal and light, r6 and
// r7 carry the mesh id and record index, the low byte of r8 turns specular on, and f1 holds
// view_dot.
void PolygonLightLevel(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), normal = uint32_t(ctx.r4), light = uint32_t(ctx.r5);
  const Vec3 nv = LoadVec3(base, normal), lv = LoadVec3(base, light);
  const float n[3] = {nv.x, nv.y, nv.z}, l[3] = {lv.x, lv.y, lv.z};
  ctx.r3 = PolygonLightLevelOf(base, record, n, l, uint32_t(ctx.r6), uint32_t(ctx.r7), (ctx.r8 & 0xFF) != 0,
                               float(ctx.f1), LightingConstants::Load(base));
}

// The depth arrives in f1 and is narrowed to single precision before its bits are taken apart; r3
// holds the bias and r4 the signed offset.
void DepthSortKeyEntry(PPCContext& ctx, uint8_t*) {
  ctx.r3 = DepthSortKey(float(ctx.f1), uint32_t(ctx.r3), int32_t(ctx.r4));
}

}  // namespace

// The display-list walker draws through the first of these addresses, not by a direct call.
REX_GUEST_FUNCTION(addr::kModelInstanceEmit, ModelInstanceEmit)
REX_GUEST_FUNCTION(addr::kPolygonLightLevel, PolygonLightLevel)
REX_GUEST_FUNCTION(addr::kDepthSortKey, DepthSortKeyEntry)

}  // namespace game::shared_store
