// The nine built-in models: spheres, a half sphere, a wire sphere, a tube, a circle, line sets, a
// triangle and the six-group model from the game's table block. Each builder generates its vertices
// (and index list) into temporary guest vectors, files one entry in the store and uploads through
// the GL-style layer. WindingMode 2 exchanges the second and third corner of every triangle.
#include <utility>
#include <vector>

#include "game/models/addresses.h"
#include "game/models/model_layout.h"
#include "guest/containers.h"
#include "guest/crt.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "store_internal.h"

namespace game::models {
namespace {

constexpr uint32_t kLines = 1, kLineStrip = 3, kTriangles = 4, kTriangleStrip = 5;
constexpr uint32_t kGlFront = 0x404, kGlBack = 0x405;
constexpr uint32_t kVectorBytes = 16;  // a temporary vector's slot in a builder's frame

// At least 4 slices, hence at least 2 stacks, so `stacks - 2` in the sphere builders cannot wrap
// below zero.
uint32_t Detail(uint32_t detail) { return detail < 4 ? 4 : detail; }
bool Swapped(const uint8_t* base) { return rex::Load32(base, addr::kWindingMode) == 2; }

// Triangles into an index list, corners b and c exchanged when WindingMode is 2.
struct Triangles {
  // Fixed for the whole list: Add(0, 1, 2) stores 0, 1, 2, or 0, 2, 1 when set. Corner a stays
  // first either way, so just the facing changes.
  bool swap;
  std::vector<uint16_t> indices;
  void Add(uint32_t a, uint32_t b, uint32_t c) {
    // Indices are cut to 16 bits here, so callers must check beforehand that the vertex count is
    // below 65536.
    indices.push_back(uint16_t(a));
    indices.push_back(uint16_t(swap ? c : b));
    indices.push_back(uint16_t(swap ? b : c));
  }
};

// Sizes the guest index vector and copies the list in.
void LayIndices(PPCContext& ctx, uint8_t* base, uint32_t vector, const std::vector<uint16_t>& indices) {
  rex::CallGuest(ctx, base, addr::kIndexVecResize, {vector, uint32_t(indices.size())});
  // The first address is read after the resize, because growing the vector can move its storage.
  const uint32_t first = rex::Load32(base, vector);
  for (size_t k = 0; k < indices.size(); ++k) rex::Store16(base, first + 2 * uint32_t(k), indices[k]);
}

void StorePoint(uint8_t* base, uint32_t at, float x, float y, float z) {
  rex::StoreF32(base, at, x);
  rex::StoreF32(base, at + 4, y);
  rex::StoreF32(base, at + 8, z);
}

// The store's entry of the key with one group of one buffer record; 0 when the store gives none.
uint32_t AcquireSingleBuffer(PPCContext& ctx, uint8_t* base, uint32_t store, uint32_t key) {
  // Builders call this after generating their data and skip the upload on 0. The returned address
  // points into the group's buffer vector, so it holds as long as that vector is not resized.
  const uint32_t entry = uint32_t(rex::CallGuest(ctx, base, addr::kModelStoreAcquire, {store, key}));
  if (entry == 0) return 0;
  rex::CallGuest(ctx, base, addr::kMeshGroupVecResize, {entry + model_entry::kGroups, 1});
  const uint32_t group = internal::Groups(ctx, base, entry).At(0);
  rex::CallGuest(ctx, base, addr::kMeshBufferVecResize, {group, 1});
  return internal::Buffers(ctx, base, group).At(0);
}

// The three spheres share their point set: SpherePoints(n, n / 2, 1.0) into `points`.
uint32_t SphereInto(PPCContext& ctx, uint8_t* base, uint32_t points, uint32_t slices, uint32_t stacks) {
  // The radius goes in f1. Callers rely on the order of the points: one pole at index 0, then
  // stacks - 1 rings of `slices` points, then the other pole last. With 8 slices and 4 stacks that
  // is 1 + 3 * 8 + 1 = 26 points.
  ctx.f1 = 1.0;
  rex::CallGuest(ctx, base, addr::kSpherePoints, {points, slices, stacks});
  return guest::GuestVector(ctx, base, points, 12).size();
}

// A NormalVertex array whose positions and normals are the given points of the unit sphere.
void NormalsFromPoints(PPCContext& ctx, uint8_t* base, uint32_t vertices, uint32_t points,
                       const std::vector<uint32_t>& which) {
  guest::GuestVector v(ctx, base, vertices, kNormalVertexSize);
  // The resize comes before any element address is taken. `which` decides both the number and the
  // order of the vertices, so a builder can keep part of the sphere.
  v.Resize(uint32_t(which.size()));
  const uint32_t p = rex::Load32(base, points);
  for (size_t k = 0; k < which.size(); ++k) {
    const uint32_t from = p + 12 * which[k], to = v.At(uint32_t(k));
    rex::CopyToGuest(base, to, rex::HostPtr(base, from), 12);
    // On a unit sphere around the origin the normal equals the position, so the same 12 bytes are
    // copied twice.
    rex::CopyToGuest(base, to + 12, rex::HostPtr(base, from), 12);
  }
}

// Fills buffer 0 from a NormalVertex vector and an index vector (either may be empty).
void FillNormalIndexed(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t vertices, uint32_t indices,
                       uint32_t mode) {
  // The vectors are passed by address and viewed here with their element sizes, as the slots
  // themselves do not record what they hold. An index vector that was left empty passes a count of
  // 0.
  guest::GuestVector v(ctx, base, vertices, kNormalVertexSize), i(ctx, base, indices, 2);
  rex::CallGuest(ctx, base, addr::kMeshBufferFillPosNormalIndexed,
                 {buffer, v.size(), v.first(), mode, i.size(), i.first()});
}

// Runs `build` with `count` temporary vectors on the guest stack and releases them afterwards.
template <typename Build>
void WithVectors(PPCContext& ctx, uint8_t* base, uint32_t count, Build build) {
  // The frame owns the slots and lasts until this function returns, so `build` must not keep their
  // addresses.
  rex::GuestStackFrame frame(ctx, base, count * kVectorBytes);
  std::vector<uint32_t> slots;
  for (uint32_t k = 0; k < count; ++k) {
    slots.push_back(frame.Local(k * kVectorBytes));
    // The element type is not known yet; the builder later views each slot through a GuestVector
    // of the proper element size.
    guest::GuestVector(ctx, base, slots.back(), 1).Construct();
  }
  build(slots);
  // Slots that a builder released early to free memory come through here as well.
  for (uint32_t slot : slots) guest::GuestVector(ctx, base, slot, 1).Release();
}

// (store, key, detail): the closed unit sphere, lit, as indexed triangles.
void ModelBuildSolidSphere(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out at once, since r3 to r5 are volatile and the guest calls below
  // reuse them.
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4), n = Detail(uint32_t(ctx.r5));
  const bool swap = Swapped(base);
  WithVectors(ctx, base, 3, [&](const std::vector<uint32_t>& t) {
    const uint32_t slices = n, stacks = n / 2;
    const uint32_t count = SphereInto(ctx, base, t[0], slices, stacks);
    // The full sphere keeps all points in their own order, so vertex numbers equal point numbers.
    std::vector<uint32_t> all(count);
    for (uint32_t k = 0; k < count; ++k) all[k] = k;
    NormalsFromPoints(ctx, base, t[1], t[0], all);
    // The raw points are no longer needed once copied, so their memory goes back before the index
    // list is allocated.
    guest::GuestVector(ctx, base, t[0], 12).Release();
    // Indices are 16 bits wide. Detail 363 gives 180 * 363 + 2 = 65342 points and still gets an
    // index list; 364 gives 181 * 364 + 2 = 65886 and leaves it empty, though the vertices are
    // still filed.
    if (count != 0 && count < 65536) {
      Triangles tri{swap, {}};
      // A fan around the first pole. The modulo closes it: with 4 slices the last triangle is (0,
      // 4, 1).
      for (uint32_t i = 0; i < slices; ++i) tri.Add(0, 1 + i, 1 + (i + 1) % slices);
      // There are stacks - 1 rings and so stacks - 2 bands between them; with 2 stacks the loop
      // does not run and the two fans meet at the single ring.
      for (uint32_t b = 0; b + 3 <= stacks; ++b) {
        const uint32_t first = 1 + b * slices;
        for (uint32_t i = 0; i < slices; ++i) {
          const uint32_t i0 = first + i, i1 = first + (i + 1) % slices;
          // Each cell between two rings is split along the diagonal from its lower first corner to
          // its upper second one. With 8 slices the first cell gives (1, 9, 2) and (9, 10, 2).
          tri.Add(i0, i0 + slices, i1);
          tri.Add(i0 + slices, i1 + slices, i1);
        }
      }
      // First vertex of the last ring: 1 + 2 * 8 = 17 for 8 slices and 4 stacks, with the pole at
      // 25.
      const uint32_t last = 1 + (stacks - 2) * slices;
      // The pole stands in the middle here, unlike in the first fan, which keeps the winding the
      // same on both ends.
      for (uint32_t i = 0; i < slices; ++i) tri.Add(last + i, count - 1, last + (i + 1) % slices);
      LayIndices(ctx, base, t[2], tri.indices);
    }
    if (const uint32_t buffer = AcquireSingleBuffer(ctx, base, store, key)) {
      FillNormalIndexed(ctx, base, buffer, t[1], t[2], kTriangles);
    }
  });
}

// (store, key, detail): the half of the unit sphere with x >= 0, open on the plane x = 0.
void ModelBuildHalfSphere(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  uint32_t n = Detail(uint32_t(ctx.r5));
  // An even count makes slices exactly 2 * stacks, so a run of stacks + 1 ring points covers half
  // a turn. Detail 5 becomes 6 slices and 3 stacks.
  if (n & 1) ++n;
  const bool swap = Swapped(base);
  WithVectors(ctx, base, 3, [&](const std::vector<uint32_t>& t) {
    // `w` is the number of vertices kept per ring. One more than the cells across, because an open
    // half ring has both its end points.
    const uint32_t slices = n, stacks = n / 2, w = stacks + 1;
    const uint32_t points = SphereInto(ctx, base, t[0], slices, stacks);
    std::vector<uint32_t> which{0};
    for (uint32_t j = 1; j < stacks; ++j) {
      // Takes points 0 to `stacks` of each full ring, both ends included. For 8 slices that is 5
      // of 8 points on 3 rings, or 17 vertices with the two poles.
      for (uint32_t k = 0; k <= stacks; ++k) which.push_back(1 + (j - 1) * slices + k);
    }
    which.push_back(points - 1);
    NormalsFromPoints(ctx, base, t[1], t[0], which);
    guest::GuestVector(ctx, base, t[0], 12).Release();
    // The 16-bit limit applies to the vertices kept, not to the larger point set, so a half sphere
    // can be finer than a full one.
    const uint32_t count = uint32_t(which.size());
    if (count != 0 && count < 65536) {
      Triangles tri{swap, {}};
      // No modulo in this builder: the rings are open, so wrapping would draw a wall across the
      // cut. With 4 stacks the fan ends at (0, 4, 5).
      for (uint32_t k = 0; k < stacks; ++k) tri.Add(0, k + 1, k + 2);
      for (uint32_t b = 0; b + 3 <= stacks; ++b) {
        for (uint32_t k = 0; k < stacks; ++k) {
          // The kept vertices are renumbered, so rings now lie `w` apart and not `slices`.
          const uint32_t i0 = 1 + b * w + k, i1 = i0 + 1;
          tri.Add(i0, i0 + w, i1);
          tri.Add(i0 + w, i1 + w, i1);
        }
      }
      // With 4 stacks this is 1 + 2 * 5 = 11, and the last pole is vertex 16.
      const uint32_t last = 1 + (stacks - 2) * w;
      for (uint32_t k = 0; k < stacks; ++k) tri.Add(last + k, count - 1, last + k + 1);
      LayIndices(ctx, base, t[2], tri.indices);
    }
    if (const uint32_t buffer = AcquireSingleBuffer(ctx, base, store, key)) {
      FillNormalIndexed(ctx, base, buffer, t[1], t[2], kTriangles);
    }
  });
}

// (store, key, detail): the unit sphere as one line strip through every ring and every slice.
void ModelBuildWireSphere(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4), n = Detail(uint32_t(ctx.r5));
  WithVectors(ctx, base, 3, [&](const std::vector<uint32_t>& t) {
    const uint32_t slices = n, stacks = n / 2;
    const uint32_t count = SphereInto(ctx, base, t[0], slices, stacks);
    rex::CallGuest(ctx, base, addr::kColorVertexVecResize, {t[1], count});
    const uint32_t colour = internal::VertexColor(base, 6);
    // Both addresses are taken after the resize of t[1] and stay valid through the copy, as
    // neither vector changes size in the loop.
    const uint32_t p = rex::Load32(base, t[0]), v = rex::Load32(base, t[1]);
    for (uint32_t k = 0; k < count; ++k) {
      rex::CopyToGuest(base, v + kColorVertexSize * k, rex::HostPtr(base, p + 12 * k), 12);
      rex::Store32(base, v + kColorVertexSize * k + 12, colour);
    }
    guest::GuestVector(ctx, base, t[0], 12).Release();
    if (count != 0 && count < 65536) {
      // One unbroken strip, so every step from one index to the next draws a line. For detail 4 it
      // is 0, 1, 2, 3, 4, 1, 5, 2, 0, 3, 5, 4, 0.
      std::vector<uint16_t> strip{0};
      for (uint32_t r = 0; r + 2 <= stacks; ++r) {
        const uint32_t first = r * slices;
        strip.push_back(uint16_t(first + 1));
        // The modulo brings the strip back to the ring's first vertex, which closes the ring and
        // leaves the strip on slice 0 for the step to the next one.
        for (uint32_t s = 1; s <= slices; ++s) strip.push_back(uint16_t(first + 1 + s % slices));
      }
      // The steps between the rings already drew slice 0 from pole to pole, so the loop below
      // begins at slice 1.
      strip.push_back(uint16_t(count - 1));
      for (uint32_t s = 1; s < slices; ++s) {
        for (uint32_t k = 0; k + 2 <= stacks; ++k) {
          // The slices alternate in direction. The strip stands at the last pole when slice 1
          // begins, so odd slices run back toward vertex 0 and even ones run away from it; a fixed
          // direction would draw lines straight through the sphere.
          const uint32_t ring = (s & 1) ? stacks - 2 - k : k;
          strip.push_back(uint16_t(1 + ring * slices + s));
        }
        strip.push_back(uint16_t((s & 1) ? 0 : count - 1));
      }
      LayIndices(ctx, base, t[2], strip);
    }
    if (const uint32_t buffer = AcquireSingleBuffer(ctx, base, store, key)) {
      guest::GuestVector vertices(ctx, base, t[1], kColorVertexSize), indices(ctx, base, t[2], 2);
      // This fill takes vertices alone, so the index list follows as a separate upload to the same
      // buffer.
      rex::CallGuest(ctx, base, addr::kMeshBufferFillPosColor, {buffer, vertices.size(), vertices.first(), kLineStrip});
      rex::CallGuest(ctx, base, addr::kMeshBufferUploadIndices, {buffer, indices.size(), indices.first(), 2});
    }
  });
}

// (store, key, detail): the unit circle in the plane x = 0 as a closed line strip.
void ModelBuildCircle(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4), n = Detail(uint32_t(ctx.r5));
  WithVectors(ctx, base, 2, [&](const std::vector<uint32_t>& t) {
    // The radius travels in f1, set right before the call that reads it.
    ctx.f1 = 1.0;
    rex::CallGuest(ctx, base, addr::kCirclePoints, {t[0], n});
    const uint32_t count = guest::GuestVector(ctx, base, t[0], 8).size();
    // One vertex more than there are points, because a line strip does not close by itself.
    rex::CallGuest(ctx, base, addr::kColorVertexVecResize, {t[1], count + 1});
    const uint32_t colour = internal::VertexColor(base, 6);
    const uint32_t p = rex::Load32(base, t[0]), v = rex::Load32(base, t[1]);
    for (uint32_t i = 0; i <= count; ++i) {
      // The extra vertex repeats point 0, so 4 points give 5 vertices and four sides.
      const uint32_t from = p + 8 * (i == count ? 0 : i), to = v + kColorVertexSize * i;
      StorePoint(base, to, 0.0f, rex::LoadF32(base, from), rex::LoadF32(base, from + 4));
      rex::Store32(base, to + 12, colour);
    }
    guest::GuestVector(ctx, base, t[0], 8).Release();
    if (const uint32_t buffer = AcquireSingleBuffer(ctx, base, store, key)) {
      // `v` was read after the only resize of t[1], so it still points at the finished vertices.
      rex::CallGuest(ctx, base, addr::kMeshBufferFillPosColor, {buffer, count + 1, v, kLineStrip});
    }
  });
}

// (store, key, detail): the open unit cylinder along x from 0 to 1 as one triangle strip.
void ModelBuildTube(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4), n = Detail(uint32_t(ctx.r5));
  const bool swap = Swapped(base);
  // Detail counts half the circle, so the tube has 2 * n sides.
  const uint32_t p_count = 2 * n;
  WithVectors(ctx, base, 3, [&](const std::vector<uint32_t>& t) {
    guest::GuestVector points(ctx, base, t[0], 12);
    points.Resize(p_count);
    const float half = rex::LoadF32(base, addr::kHalfTurnAngle);
    // Computes half the circle and mirrors it: point n + i is point i negated. With n = 4 the
    // angles are 0, 45, 90 and 135 degrees, and opposite points match exactly, without rounding
    // differences.
    for (uint32_t i = 0; i < n; ++i) {
      const float a = (float(i) * half) / float(n);
      const float y = float(guest::CallCos(ctx, base, double(a)));
      const float z = float(guest::CallSin(ctx, base, double(a)));
      StorePoint(base, points.At(i), 0.0f, y, z);
      StorePoint(base, points.At(n + i), 0.0f, -y, -z);
    }
    guest::GuestVector vertices(ctx, base, t[1], kNormalVertexSize);
    vertices.Resize(2 * p_count);
    for (uint32_t k = 0; k < p_count; ++k) {
      const uint32_t from = points.At(k);
      const float y = rex::LoadF32(base, from + 4), z = rex::LoadF32(base, from + 8);
      // Each point yields two neighbouring vertices: the even one at x = 0, the odd one at x = 1.
      // Both carry the same normal, pointing straight out from the axis.
      const uint32_t a = vertices.At(2 * k), b = vertices.At(2 * k + 1);
      StorePoint(base, a, 0.0f, y, z);
      StorePoint(base, a + 12, 0.0f, y, z);
      StorePoint(base, b, 1.0f, y, z);
      StorePoint(base, b + 12, 0.0f, y, z);
    }
    points.Release();
    const uint32_t count = 2 * p_count;
    // There are 4 * n vertices, so a detail of 16383 is the last that gets an index list.
    if (count < 65536) {
      std::vector<uint16_t> strip;
      // Exchanging the two indices of every pair turns all triangles of the strip over, the
      // strip's counterpart of the corner exchange in Triangles.
      auto pair = [&](uint32_t hi, uint32_t lo) {
        strip.push_back(uint16_t(swap ? lo : hi));
        strip.push_back(uint16_t(swap ? hi : lo));
      };
      for (uint32_t k = 0; k < p_count; ++k) pair(2 * k + 1, 2 * k);
      // Repeats the first pair to close the seam. For n = 4 the strip is 1, 0, 3, 2 and so on to
      // 15, 14, 1, 0, which makes 18 indices.
      pair(1, 0);
      LayIndices(ctx, base, t[2], strip);
    }
    if (const uint32_t buffer = AcquireSingleBuffer(ctx, base, store, key)) {
      FillNormalIndexed(ctx, base, buffer, t[1], t[2], kTriangleStrip);
    }
  });
}

// (store, key): two lines from a static array filled once; its vertex 0's position is never written.
void ModelBuildLinePair(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  const uint32_t v = addr::kLinePairVertices;
  // The array and its flag live in guest memory and outlast the call, so later calls upload the
  // same vertices again. Colours are looked up on the first call and then stay as they were.
  if (rex::Load8(base, addr::kLinePairFilled) == 0) {
    StorePoint(base, v + kColorVertexSize * 1, 0.0f, 1.0f, 0.0f);
    StorePoint(base, v + kColorVertexSize * 2, 0.0f, 0.0f, -1.0f);
    StorePoint(base, v + kColorVertexSize * 3, 0.0f, 0.0f, 1.0f);
    const uint32_t colour = internal::VertexColor(base, 6);
    // The colour goes to all four vertices, vertex 0 included.
    for (uint32_t k = 0; k < 4; ++k) rex::Store32(base, v + kColorVertexSize * k + 12, colour);
    // Set once the array is complete.
    rex::Store8(base, addr::kLinePairFilled, 1);
  }
  if (const uint32_t buffer = AcquireSingleBuffer(ctx, base, store, key)) {
    // Line mode takes the vertices in pairs: 0 with 1, and 2 with 3, the latter running along z
    // from -1 to 1.
    rex::CallGuest(ctx, base, addr::kMeshBufferFillPosColor, {buffer, 4, v, kLines});
  }
}

// (store, key): the three unit axes from the origin, x, y and z in their colours; filled once.
void ModelBuildAxisLines(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  const uint32_t v = addr::kAxisLineVertices;
  if (rex::Load8(base, addr::kAxisLinesFilled) == 0) {
    const uint32_t colours[3] = {internal::VertexColor(base, 3), internal::VertexColor(base, 4),
                                 internal::VertexColor(base, 2)};
    for (uint32_t axis = 0; axis < 3; ++axis) {
      // Two vertices per axis: for y, axis 1, the origin is vertex 2 and the tip vertex 3. The
      // origin is repeated because each copy carries its own axis colour.
      const uint32_t origin = v + kColorVertexSize * 2 * axis, tip = origin + kColorVertexSize;
      StorePoint(base, origin, 0.0f, 0.0f, 0.0f);
      StorePoint(base, tip, axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
      rex::Store32(base, origin + 12, colours[axis]);
      rex::Store32(base, tip + 12, colours[axis]);
    }
    rex::Store8(base, addr::kAxisLinesFilled, 1);
  }
  if (const uint32_t buffer = AcquireSingleBuffer(ctx, base, store, key)) {
    rex::CallGuest(ctx, base, addr::kMeshBufferFillPosColor, {buffer, 6, v, kLines});
  }
}

// (store, key): one lit triangle with coloured corners, rebuilt on every call.
void ModelBuildTriangle(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  // The vertices exist on the guest stack until this function returns, so the fill below has to
  // take what it needs during the call.
  rex::GuestStackFrame frame(ctx, base, 3 * kNormalColorVertexSize);
  const uint32_t v = frame.Local();
  struct Corner {
    float x, y;
    uint32_t colour;
  };
  Corner corners[3] = {{0, 0, internal::VertexColor(base, 3)},
                       {1, 0, internal::VertexColor(base, 4)},
                       {0, 1, internal::VertexColor(base, 2)}};
  // Whole corners change places, so each colour stays with its position and the triangle looks the
  // same apart from its facing.
  if (Swapped(base)) std::swap(corners[1], corners[2]);
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t at = v + kNormalColorVertexSize * k;
    StorePoint(base, at, corners[k].x, corners[k].y, 0.0f);
    // The triangle lies in the plane z = 0 and its normal is +z in either winding mode.
    StorePoint(base, at + 12, 0.0f, 0.0f, 1.0f);
    rex::Store32(base, at + 24, corners[k].colour);
  }
  if (const uint32_t buffer = AcquireSingleBuffer(ctx, base, store, key)) {
    rex::CallGuest(ctx, base, addr::kMeshBufferFillPosNormalColor, {buffer, 3, v, kTriangles});
  }
}

// (store, key): six groups read from the table block, three materials differing in diffuse colour;
// groups 3 and 5 toggle their face word.
void ModelBuildFromTables(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  // Acquires the entry directly, because AcquireSingleBuffer would set it up with one group and
  // this model needs materials and several groups.
  const uint32_t entry = uint32_t(rex::CallGuest(ctx, base, addr::kModelStoreAcquire, {store, key}));
  if (entry == 0) return;
  // The material vector gets its final size before anything points into it; the buffers below
  // store addresses of its elements.
  rex::CallGuest(ctx, base, addr::kMaterialVecResize, {entry + model_entry::kMaterials, 3});
  {
    rex::GuestStackFrame frame(ctx, base, 3 * material::kSize);
    const uint32_t diffuse[3] = {3, 4, 2};
    const uint32_t materials = internal::Materials(ctx, base, entry).first();
    for (uint32_t k = 0; k < 3; ++k) {
      // Each material is prepared on the guest stack: the initialiser sets the defaults, the
      // diffuse colour replaces its 16 bytes, and then the whole record is copied into the entry.
      const uint32_t m = frame.Local(k * material::kSize);
      rex::CallGuest(ctx, base, addr::kMaterialInit, {m});
      rex::CopyToGuest(base, m + material::kDiffuse, rex::HostPtr(base, internal::FloatColor(base, diffuse[k])), 16);
      rex::CopyToGuest(base, materials + k * material::kSize, rex::HostPtr(base, m), material::kSize);
    }
  }
  rex::CallGuest(ctx, base, addr::kMeshGroupVecResize, {entry + model_entry::kGroups, model_tables::kGroupCount});
  for (uint32_t g = 0; g < model_tables::kGroupCount; ++g) {
    const model_tables::Group& table = model_tables::kGroups[g];
    // The address is worked out afresh on each pass, and the group vector keeps its size from the
    // resize above.
    const uint32_t group = internal::Groups(ctx, base, entry).At(g);
    rex::CallGuest(ctx, base, addr::kMeshBufferVecResize, {group, 1});
    const uint32_t buffer = internal::Buffers(ctx, base, group).At(0);
    // Vertices and indices are read straight from the table block, so no temporary vectors are
    // needed here.
    rex::CallGuest(ctx, base, addr::kMeshBufferFillPosNormalIndexed,
                   {buffer, table.vertex_count, addr::kModelTableBlock + table.vertex_offset, kTriangleStrip,
                    table.index_count, addr::kModelTableBlock + table.index_offset});
    const uint32_t material = internal::Materials(ctx, base, entry).At(table.material);
    // The buffer stores the guest address of the material, not its number, so the material vector
    // must not be resized after this point.
    rex::Store32(base, buffer + mesh_buffer::kMaterial, material);
    if (g == 3 || g == 5) {
      const uint32_t face = rex::Load32(base, buffer + mesh_buffer::kFaceWord);
      // Back becomes front, and whatever else is found becomes back.
      rex::Store32(base, buffer + mesh_buffer::kFaceWord, face == kGlBack ? kGlFront : kGlBack);
    }
  }
}

}  // namespace

// The builders have internal linkage, so code outside reaches them through these registrations
// under their guest addresses.
REX_GUEST_FUNCTION(addr::kModelBuildSolidSphere, ModelBuildSolidSphere)
REX_GUEST_FUNCTION(addr::kModelBuildHalfSphere, ModelBuildHalfSphere)
REX_GUEST_FUNCTION(addr::kModelBuildWireSphere, ModelBuildWireSphere)
REX_GUEST_FUNCTION(addr::kModelBuildTube, ModelBuildTube)
REX_GUEST_FUNCTION(addr::kModelBuildCircle, ModelBuildCircle)
REX_GUEST_FUNCTION(addr::kModelBuildLinePair, ModelBuildLinePair)
REX_GUEST_FUNCTION(addr::kModelBuildTriangle, ModelBuildTriangle)
REX_GUEST_FUNCTION(addr::kModelBuildAxisLines, ModelBuildAxisLines)
REX_GUEST_FUNCTION(addr::kModelBuildFromTables, ModelBuildFromTables)

}  // namespace game::models
