// Vertex welding of a converted mesh: vertices at exactly the same position become one, vertices no
// polygon uses are dropped, and the polygons' corners are renumbered to the compacted vertices.
// Survivors keep their input order, so a surviving vertex's new index is the number of survivors
// before it.
#include <bit>
#include <cstring>

#include "guest/containers.h"
#include "loader_internal.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {

// Compares x, then y, then z of two big-endian positions: (1, 2, 3) is less than (1, 2, 4) by the
// third field alone. The map treats two positions as the same when neither is less, so 0.0 and
// -0.0 weld together.
bool PositionLess(const uint8_t* a, const uint8_t* b) {
  for (uint32_t i = 0; i < 3; ++i) {
    const float x = std::bit_cast<float>(rex::LoadBE32(a + 4 * i));
    const float y = std::bit_cast<float>(rex::LoadBE32(b + 4 * i));
    if (x < y) return true;
    if (y < x) return false;
  }
  return false;
}

namespace {

using namespace weld_builder;

// Builds a view over a vector whose state lives in the builder's guest memory, which is how the
// separate steps share it through the builder's address alone.
guest::GuestVector U32Vector(PPCContext& ctx, uint8_t* base, uint32_t builder, uint32_t field) {
  return guest::GuestVector(ctx, base, builder + field, 4);
}
guest::GuestMap PositionMap(PPCContext& ctx, uint8_t* base, uint32_t builder) {
  return guest::GuestMap(ctx, base, builder + kPositionIndex, kMapNodeSize, converted_mesh::kPositionSize,
                         &PositionLess);
}

// memmove, so the two ranges may overlap.
void Move(uint8_t* base, uint32_t to, uint32_t from, uint32_t n) {
  std::memmove(rex::HostPtr(base, to), rex::HostPtr(base, from), n);
}

uint32_t Count(const uint8_t* base, uint32_t array) { return rex::Load32(base, array + mesh_array::kCount); }
uint32_t Data(const uint8_t* base, uint32_t array) { return rex::Load32(base, array + mesh_array::kData); }

bool IsTriangle(const uint8_t* base, uint32_t polygon) {
  return (rex::Load16(base, polygon + polygon_record::kFlags1) & 0x8000) != 0;
}

// First step of the weld; n is the vertex count and sizes all three index tables, one word per
// input vertex.
void MeshWeldBuilderCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t builder = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  for (const uint32_t field : {kUseCount, kNewIndex, kFirstIndex}) U32Vector(ctx, base, builder, field).Construct();
  guest::GuestVector(ctx, base, builder + kPositions, converted_mesh::kPositionSize).Construct();
  PositionMap(ctx, base, builder).Construct();
  rex::Store32(base, builder + kUniqueCount, 0);
  U32Vector(ctx, base, builder, kUseCount).Resize(n);
  for (const uint32_t field : {kNewIndex, kFirstIndex}) {
    guest::GuestVector v = U32Vector(ctx, base, builder, field);
    v.Resize(n);
    // 0xFFFFFFFF stands for no index. Being above any survivor count, it fails the `< unique`
    // tests in MeshWeldCompact without a check of its own.
    rex::FillGuest(base, v.first(), 0xFF, 4 * n);
  }
}

// Counts how many polygon corners name each vertex, and copies the positions into the builder
// because MeshWeldAssignIndices receives nothing but the builder.
void MeshWeldCountUses(PPCContext& ctx, uint8_t* base) {
  const uint32_t builder = uint32_t(ctx.r3), polygons = uint32_t(ctx.r4), vertices = uint32_t(ctx.r5);
  const uint32_t count = Count(base, vertices);
  guest::GuestVector positions(ctx, base, builder + kPositions, converted_mesh::kPositionSize);
  positions.Resize(count);
  if (count != 0) Move(base, positions.first(), Data(base, vertices), count * converted_mesh::kPositionSize);
  const guest::GuestVector uses = U32Vector(ctx, base, builder, kUseCount);
  const uint32_t n = uses.size(), first = uses.first();
  const uint32_t polygon_data = Data(base, polygons);
  for (uint32_t p = 0, m = Count(base, polygons); p < m; ++p) {
    const uint32_t polygon = polygon_data + p * polygon_record::kSize;
    // A triangle's fourth corner is not a real use; counting it could keep a vertex that no
    // polygon needs.
    const uint32_t corners = IsTriangle(base, polygon) ? 3 : 4;
    for (uint32_t c = 0; c < corners; ++c) {
      const uint32_t v = rex::Load16(base, polygon + polygon_record::kCorners + 2 * c);
      // A mesh converted short may name vertices it never received; they are not counted.
      if (v < n) rex::Store32(base, first + 4 * v, rex::Load32(base, first + 4 * v) + 1);
    }
  }
}

// Numbers the used positions in input order. For vertices A, B, A, C with B unused, the new
// indices are 0, none, 0, 1, the first indices are 0, none, none, 1, and the unique count is 2.
void MeshWeldAssignIndices(PPCContext& ctx, uint8_t* base) {
  const uint32_t builder = uint32_t(ctx.r3);
  rex::Store32(base, builder + kUniqueCount, 0);
  const guest::GuestVector uses = U32Vector(ctx, base, builder, kUseCount);
  const uint32_t new_index = U32Vector(ctx, base, builder, kNewIndex).first();
  const uint32_t first_index = U32Vector(ctx, base, builder, kFirstIndex).first();
  const uint32_t positions = guest::GuestVector(ctx, base, builder + kPositions, converted_mesh::kPositionSize).first();
  guest::GuestMap map = PositionMap(ctx, base, builder);
  const uint32_t use_counts = uses.first();
  uint32_t unique = 0;
  for (uint32_t i = 0, n = uses.size(); i < n; ++i) {
    // An unused vertex keeps 0xFFFFFFFF in both tables, which is what gets it dropped later.
    if (rex::Load32(base, use_counts + 4 * i) == 0) continue;
    const auto [node, inserted] =
        map.InsertUniqueKey(rex::HostPtr(base, positions + i * converted_mesh::kPositionSize));
    if (inserted) {
      rex::Store32(base, map.Payload(node), unique);
      // Set only for the vertex that introduced the position, so the compaction can tell a
      // survivor from its duplicates.
      rex::Store32(base, first_index + 4 * i, unique);
      rex::Store32(base, new_index + 4 * i, unique);
      ++unique;
    } else {
      // A duplicate takes the number that the first vertex at this position left in the map.
      rex::Store32(base, new_index + 4 * i, rex::Load32(base, map.Payload(node)));
    }
  }
  rex::Store32(base, builder + kUniqueCount, unique);
}

// Moves the survivors to the front, cuts off the tail and renumbers the corners. Continuing A, B,
// A, C: A stays in slot 0, C moves from slot 3 to slot 1, slots 2 and 3 are erased, and corners 0,
// 2, 3 become 0, 0, 1.
void MeshWeldCompact(PPCContext& ctx, uint8_t* base) {
  const uint32_t builder = uint32_t(ctx.r3), polygons = uint32_t(ctx.r4), vertices = uint32_t(ctx.r5);
  const uint32_t unique = rex::Load32(base, builder + kUniqueCount);
  const guest::GuestVector new_index = U32Vector(ctx, base, builder, kNewIndex);
  const guest::GuestVector first_index = U32Vector(ctx, base, builder, kFirstIndex);
  const uint32_t n = U32Vector(ctx, base, builder, kUseCount).size();
  // As many survivors as vertices means each one is used and distinct, so every new index equals
  // the old one.
  if (unique == n) return;
  constexpr uint32_t kStride = converted_mesh::kPositionSize;
  const uint32_t data = Data(base, vertices);
  const uint32_t firsts = first_index.first();
  uint32_t w = 0;
  for (uint32_t i = 0, m = first_index.size(); i < m; ++i) {
    if (rex::Load32(base, firsts + 4 * i) >= unique) continue;
    // w never passes i, so a move only overwrites a slot whose vertex has already been moved or
    // dropped.
    if (i != w) Move(base, data + w * kStride, data + i * kStride, kStride);
    ++w;
  }
  rex::CallGuest(ctx, base, addr::kMeshArrayErase, {vertices, data + w * kStride, data + Count(base, vertices) * kStride});
  const uint32_t map_size = new_index.size(), map_first = new_index.first();
  const auto remap = [&](uint16_t v) -> uint16_t {
    // A corner naming a vertex outside the table, or one without a new index, is left as it is.
    if (v >= map_size) return v;
    const uint32_t to = rex::Load32(base, map_first + 4 * v);
    return to < unique ? uint16_t(to) : v;
  };
  const uint32_t polygon_data = Data(base, polygons);
  for (uint32_t p = 0, m = Count(base, polygons); p < m; ++p) {
    const uint32_t corners = polygon_data + p * polygon_record::kSize + polygon_record::kCorners;
    for (uint32_t c = 0; c < 3; ++c) rex::Store16(base, corners + 2 * c, remap(rex::Load16(base, corners + 2 * c)));
    const bool triangle = IsTriangle(base, corners - polygon_record::kCorners);
    // Runs after the loop above, so a triangle's fourth corner repeats the third in its renumbered
    // form.
    rex::Store16(base, corners + 6, triangle ? rex::Load16(base, corners + 4) : remap(rex::Load16(base, corners + 6)));
  }
}

void MeshWeldBuilderDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t builder = uint32_t(ctx.r3);
  guest::GuestVector(ctx, base, builder + kPositions, converted_mesh::kPositionSize).Release();
  PositionMap(ctx, base, builder).Release();
  for (const uint32_t field : {kFirstIndex, kNewIndex, kUseCount}) U32Vector(ctx, base, builder, field).Release();
}

}  // namespace

// Runs the four steps in the one order that works, since each reads what the previous one left in
// the builder. The builder itself lives in a guest stack frame and is gone when this returns.
void WeldMesh(PPCContext& ctx, uint8_t* base, uint32_t mesh) {
  const uint32_t polygons = mesh + converted_mesh::kPolygons, positions = mesh + converted_mesh::kPositions;
  rex::GuestStackFrame frame(ctx, base, kSize);
  const uint32_t builder = frame.Local();
  // Creation can fail partway; zeroing first means the destroy step then finds zeros, not leftover
  // stack contents, in the parts never constructed.
  rex::FillGuest(base, builder, 0, kSize);
  try {
    rex::CallGuest(ctx, base, addr::kMeshWeldBuilderCreate, {builder, Count(base, positions)});
    rex::CallGuest(ctx, base, addr::kMeshWeldCountUses, {builder, polygons, positions});
    rex::CallGuest(ctx, base, addr::kMeshWeldAssignIndices, {builder});
    rex::CallGuest(ctx, base, addr::kMeshWeldCompact, {builder, polygons, positions});
  } catch (...) {
    // What the builder holds goes back to the heap before the failure travels on.
    rex::CallGuest(ctx, base, addr::kMeshWeldBuilderDestroy, {builder});
    throw;
  }
  rex::CallGuest(ctx, base, addr::kMeshWeldBuilderDestroy, {builder});
}

REX_GUEST_FUNCTION(addr::kMeshWeldBuilderCreate, MeshWeldBuilderCreate)
REX_GUEST_FUNCTION(addr::kMeshWeldCountUses, MeshWeldCountUses)
REX_GUEST_FUNCTION(addr::kMeshWeldAssignIndices, MeshWeldAssignIndices)
REX_GUEST_FUNCTION(addr::kMeshWeldCompact, MeshWeldCompact)
REX_GUEST_FUNCTION(addr::kMeshWeldBuilderDestroy, MeshWeldBuilderDestroy)

}  // namespace game::shared_store
