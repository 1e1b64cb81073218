// One realistic emulated frame, about 15,000 polygons in 150 model draws of ten cached meshes (half
// of them textured), walked and emitted to a scene object that takes each polygon, beside a bare
// loop that transforms the same corners by the same matrices and stores them as the vertex store
// does. Both sides are checked to give the same vertex positions first.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/graphics/addresses.h"
#include "game/models/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shared_store/frame_layout.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "game/top_level/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

// Builds one guest scene on first use and keeps it for the whole process, so both benchmarks time
// the same meshes, matrices and list. The guest walker reads the list from guest memory, fills the
// shared buffer's vertex store and calls the scene object's slots, which lead back to host
// functions here. The bare loop reads the same meshes but takes its matrices from a host copy and
// writes to its own output. Each benchmark compares the two outputs bit for bit before its timing
// loop starts. The sizes give 150 * 100 * 4 = 60,000 vertices, which must stay within the vertex
// store's 65,535.
constexpr uint32_t kMeshes = 10, kQuadsPerMesh = 100, kDraws = 150;
// First of twelve guest addresses, four apart, that stand for the scene object's slot functions.
constexpr uint32_t kSceneSlots = game::ss::kWindow + 0x1F00;

// The guest machine and the addresses of what is built in it. All guest memory comes from one 96
// MB arena: the first megabyte is the stack and the rest is handed out upwards and never taken
// back.
struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, next = 0, end = 0;
  uint32_t buffer = 0, list = 0, scene = 0;
  uint32_t polygons = 0;
  std::vector<std::array<float, 12>> matrices;  // per draw
  // Holds the address of the ConvertedMesh header, from which the bare loop reads both the polygon
  // and the position data pointers.
  std::vector<uint32_t> draw_mesh;              // per draw: the mesh's positions
  uint32_t reference_out = 0;

  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    const uint32_t size = 96u << 20;
    if (!heap->Alloc(size, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    // The guest stack grows down, so r1 starts near the top of the first megabyte, with 0x100
    // bytes left above it.
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    end = arena + size;
  }
  uint8_t* base() { return runtime.base(); }
  // Rounds each request up to 16 bytes, so 20 takes 32 and blocks stay 16-byte aligned. Running
  // past the arena aborts rather than returning null.
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    next += (n + 15) & ~15u;
    if (next > end) std::abort();
    return a;
  }
};

// The dispatcher's functions receive only the context and the memory base, so they reach the arena
// and the counters through this pointer. It must be set before any guest code runs.
Guest* g_guest = nullptr;

void OperatorNew(PPCContext& ctx, uint8_t*) { ctx.r3 = g_guest->Bytes(uint32_t(ctx.r3)); }
// The size is the second argument here, in r4, where operator new has it in r3.
void HeapAlloc(PPCContext& ctx, uint8_t*) { ctx.r3 = g_guest->Bytes(uint32_t(ctx.r4)); }
// Serves for operator delete, the texture acquire and the scene slots that are not counted. As
// delete frees nothing, guest code that allocated on each walk would in time exhaust the arena and
// abort.
void Nothing(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }
// Writes an 8-byte RefHandle at the address in r3: the scene as its object and a null count block.
void ShareHandle(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, uint32_t(ctx.r3), g_guest->scene);
  rex::Store32(base, uint32_t(ctx.r3) + 4, 0);
}
void Submit(PPCContext&, uint8_t*) { ++g_guest->polygons; }

// Ten meshes of 100 quads each over a 11 x 21 grid of positions, one face vector per quad.
uint32_t MakeMesh(Guest& g, uint32_t m, std::mt19937& rng) {
  using namespace game::shared_store::converted_mesh;
  uint8_t* b = g.base();
  std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
  const uint32_t mesh = g.Bytes(kSize);
  const uint32_t positions = 11 * 21;
  // Lays out a MeshArray at the given field, as count, capacity and data pointer, with capacity
  // equal to count.
  const auto array = [&](uint32_t field, uint32_t count, uint32_t size) {
    const uint32_t data = g.Bytes(count * size);
    rex::Store32(b, mesh + field, count);
    rex::Store32(b, mesh + field + 4, count);
    rex::Store32(b, mesh + field + 8, data);
    return data;
  };
  rex::Store32(b, mesh + kId, m);
  const uint32_t polys = array(kPolygons, kQuadsPerMesh, kPolygonSize);
  const uint32_t pos = array(kPositions, positions, kPositionSize);
  const uint32_t faces = array(kNormals, kQuadsPerMesh, kNormalSize);
  const uint32_t uvs = array(kTexCoords, 4 * kQuadsPerMesh, kTexCoordSize);
  for (uint32_t i = 0; i < positions; ++i) {
    rex::StoreF32(b, pos + 12 * i, float(i % 11) + jitter(rng));
    rex::StoreF32(b, pos + 12 * i + 4, float(i / 11) + jitter(rng));
    rex::StoreF32(b, pos + 12 * i + 8, jitter(rng));
  }
  for (uint32_t q = 0; q < kQuadsPerMesh; ++q) {
    const uint32_t r = polys + kPolygonSize * q, x = q % 10, y = q / 10;
    const bool textured = q % 2 == 1;
    // The shift binds before the ors, so bits 8 to 10 hold q % 8: quad 13 gives 0xC500.
    rex::Store16(b, r + 0, uint16_t(0x8000 | 0x4000 | (q % 8) << 8));
    rex::Store16(b, r + 2, uint16_t((textured ? 0x2000 : 0) | (1 + q % 500)));
    rex::Store16(b, r + 4, 0x4000);
    // Corners are stored row by row, not around the edge. Quad 23 has x = 3 and y = 2, so c0 is 25
    // and the corners are 25, 26, 36 and 37. The hundred quads reach only positions 0 to 120 of
    // the 231.
    const uint16_t c0 = uint16_t(11 * y + x);
    const uint16_t corners[4] = {c0, uint16_t(c0 + 1), uint16_t(c0 + 11), uint16_t(c0 + 12)};
    for (uint32_t k = 0; k < 4; ++k) rex::Store16(b, r + 6 + 2 * k, corners[k]);
    rex::Store16(b, r + 14, uint16_t(q));
    // Index of the first of four texture coordinates that belong to this quad alone.
    rex::Store16(b, r + 16, uint16_t(4 * q));
    // A texture found earlier under set 0.
    rex::Store16(b, r + 26, textured ? 1 : 0);
    rex::Store32(b, r + 28, textured ? 0x1000 + q : 0);
    rex::StoreF32(b, faces + 12 * q, 0.0f);
    rex::StoreF32(b, faces + 12 * q + 4, 0.0f);
    rex::StoreF32(b, faces + 12 * q + 8, -1.0f);
  }
  for (uint32_t k = 0; k < 8 * kQuadsPerMesh; ++k) rex::StoreF32(b, uvs + 4 * k, float(k % 7) * 0.125f);
  return mesh;
}

// Builds the scene on the first call and returns the same one afterwards. The host functions are
// registered before the shared buffer is created, since creation runs guest code that may call
// them.
Guest& G() {
  if (g_guest) return *g_guest;
  g_guest = new Guest();
  Guest& g = *g_guest;
  uint8_t* b = g.base();
  rex::runtime::FunctionDispatcher& d = *g.runtime.dispatcher();
  d.SetFunction(game::top_level::addr::kOperatorNew, &OperatorNew);
  d.SetFunction(game::top_level::addr::kOperatorDelete, &Nothing);
  d.SetFunction(game::top_level::addr::kHeapAlloc, &HeapAlloc);
  d.SetFunction(game::graphics::addr::kTexCacheAcquire, &Nothing);
  d.SetFunction(game::models::addr::kModelSetShareHandle, &ShareHandle);
  g.scene = g.Bytes(64);
  // The object's first word points at its slot table, which follows it in the same block: 4 + 12 *
  // 4 = 52 of the 64 bytes.
  rex::Store32(b, g.scene, g.scene + 4);
  for (uint32_t slot = 0; slot < 12; ++slot) {
    rex::Store32(b, g.scene + 4 + 4 * slot, kSceneSlots + 4 * slot);
    d.SetFunction(kSceneSlots + 4 * slot, slot == game::shared_store::scene_slot::kPolygonSubmit ? &Submit : &Nothing);
  }
  rex::CallGuest(g.ctx, b, game::ss::kSharedBufferCreate);
  g.buffer = rex::Load32(b, game::ss::kSharedBufferAddress);
  if (g.buffer == 0) std::abort();
  // Light records with diffuse, ambient and specular terms, specular on.
  for (uint32_t r = 0; r < 8; ++r) {
    const uint32_t rec = g.buffer + game::shared_store::buffer::kLightingTable + 20 * r;
    rex::StoreF32(b, rec, 60.0f);
    rex::StoreF32(b, rec + 4, 40.0f);
    rex::StoreF32(b, rec + 8, 80.0f);
    rex::Store32(b, rec + 12, r % 5);
  }
  rex::Store32(b, g.buffer + game::shared_store::buffer::kLightingFlag, 1);
  rex::Store32(b, g.buffer + game::shared_store::buffer::kDepthKeyWord, 120u << 23);
  rex::StoreF32(b, g.buffer + game::shared_store::buffer::kLightVector + 8, -1.0f);
  rex::Store32(b, g.buffer + game::shared_store::buffer::kModelDrawEnable, 1);

  // The model cache: ten records, keys ascending.
  std::mt19937 rng(15000);
  const uint32_t records = g.Bytes(game::shared_store::model_record::kSize * kMeshes);
  std::vector<uint32_t> positions_of(kMeshes);
  for (uint32_t m = 0; m < kMeshes; ++m) {
    const uint32_t mesh = MakeMesh(g, m, rng);
    const uint32_t r = records + game::shared_store::model_record::kSize * m;
    // These three words are the cache key, and the list's draw commands must carry the same
    // values. Mesh 3 has the key 0x900304, 0x10, 0x20.
    rex::Store32(b, r, 0x900004 + 0x100 * m);
    rex::Store32(b, r + 4, 0x10);
    rex::Store32(b, r + 8, 0x20);
    rex::Store32(b, r + 12, 0);
    // Copies only the 56-byte header, so the cached record and the original mesh share the same
    // element arrays.
    for (uint32_t k = 0; k < game::shared_store::converted_mesh::kSize; k += 4) rex::Store32(b, r + 16 + k, rex::Load32(b, mesh + k));
    positions_of[m] = mesh;
  }
  rex::Store32(b, g.buffer + game::shared_store::buffer::kModelCache, records);
  // The vector's end pointer, one past the tenth record.
  rex::Store32(b, g.buffer + game::shared_store::buffer::kModelCache + 4, records + game::shared_store::model_record::kSize * kMeshes);

  // The list: per draw a matrix (rotation about z, a translation in front), then the draw.
  g.list = g.Bytes(game::shared_store::display_list::kRamBytes);
  uint32_t i = 0;
  // Appends one word to the list. A draw takes 13 words for its matrix and 5 for its command, so
  // the list uses 150 * 18 + 1 = 2701 of its 0x8000 words.
  const auto put = [&](uint32_t w) { rex::Store32(b, g.list + 4 * i++, w); };
  std::uniform_real_distribution<float> angle(0.0f, 6.28f), shift(-50.0f, 50.0f), depth(20.0f, 400.0f);
  for (uint32_t d = 0; d < kDraws; ++d) {
    const float a = angle(rng), c = std::cos(a), s = std::sin(a);
    // Stored by rows, with the translation as the fourth element of each row.
    const std::array<float, 12> m = {c, -s, 0, shift(rng), s, c, 0, shift(rng), 0, 0, 1, depth(rng)};
    g.matrices.push_back(m);
    put(11u << 23);
    // The list takes the matrix by columns, so the words run c, s, 0, -s, c, 0, 0, 0, 1 and then
    // the translation.
    for (uint32_t col = 0; col < 4; ++col)
      for (uint32_t row = 0; row < 3; ++row) put(std::bit_cast<uint32_t>(m[4 * row + col]));
    const uint32_t mesh = d % kMeshes;
    g.draw_mesh.push_back(positions_of[mesh]);
    put(1u << 23);
    // The key words go in the reverse of their order in the cache record: third, second, first.
    put(0x20);
    put(0x10);
    put(0x900004 + 0x100 * mesh);
    put(kQuadsPerMesh);
  }
  put(15u << 23);
  g.reference_out = g.Bytes(kDraws * kQuadsPerMesh * 4 * game::shared_store::dl_vertex::kSize);
  return g;
}

void Walk(Guest& g) { rex::CallGuest(g.ctx, g.base(), game::ss::kDisplayListWalk, {g.scene, 0, g.list, 0}); }

// The bare loop: each drawn corner through its draw's matrix (the same fused order), stored
// big-endian at the place of its vertex.
void Reference(Guest& g) {
  uint8_t* b = g.base();
  uint32_t out = g.reference_out;
  // Turns the stored row order into a path around the quad: corners 0, 1, 11, 12 come out as 0, 1,
  // 12, 11. It must match the order in which the walker emits vertices, or the comparison fails.
  static constexpr uint32_t kOrder[4] = {0, 1, 3, 2};
  for (uint32_t d = 0; d < kDraws; ++d) {
    const std::array<float, 12>& m = g.matrices[d];
    const uint32_t mesh = g.draw_mesh[d];
    const uint32_t polys = rex::Load32(b, mesh + game::shared_store::converted_mesh::kPolygons + 8);
    const uint32_t pos = rex::Load32(b, mesh + game::shared_store::converted_mesh::kPositions + 8);
    for (uint32_t q = 0; q < kQuadsPerMesh; ++q) {
      for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t c = rex::Load16(b, polys + 32 * q + 6 + 2 * kOrder[k]);
        const float x = rex::LoadF32(b, pos + 12 * c), y = rex::LoadF32(b, pos + 12 * c + 4), z = rex::LoadF32(b, pos + 12 * c + 8);
        for (uint32_t r = 0; r < 3; ++r) {
          // The y product is rounded first, x and z are then fused in, and the translation is
          // added with a rounding of its own. Another order could change the last bit, and the
          // check compares exact bits.
          const float v = std::fmaf(m[4 * r + 2], z, std::fmaf(m[4 * r], x, m[4 * r + 1] * y)) + m[4 * r + 3];
          rex::StoreF32(b, out + 4 * r, v);
        }
        // Steps by a whole vertex although only the 12 position bytes are written, so that the
        // stores fall at the vertex store's stride.
        out += game::shared_store::dl_vertex::kSize;
      }
    }
  }
}

// Runs each side once and aborts unless the walker gave 15,000 polygons, 60,000 vertices and the
// same position words as the bare loop.
void Check(Guest& g) {
  // Timed walks also add to this host count, so it is cleared to cover one walk only.
  g.polygons = 0;
  Walk(g);
  Reference(g);
  const uint32_t count = rex::Load32(g.base(), g.buffer + game::shared_store::buffer::kVertexStoreUsed);
  if (g.polygons != kDraws * kQuadsPerMesh || count != 4 * g.polygons) {
    std::fprintf(stderr, "frame: %u polygons, %u vertices\n", g.polygons, count);
    std::abort();
  }
  const uint32_t data = rex::Load32(g.base(), g.buffer + game::shared_store::buffer::kVertexStore);
  for (uint32_t v = 0; v < count; ++v) {
    for (uint32_t k = 0; k < 3; ++k) {
      // Compares raw words, so even 0.0 against -0.0 counts as a difference.
      if (rex::Load32(g.base(), data + 36 * v + 4 * k) != rex::Load32(g.base(), g.reference_out + 36 * v + 4 * k)) {
        std::fprintf(stderr, "vertex %u differs from the bare loop\n", v);
        std::abort();
      }
    }
  }
}

void BM_FrameWalkAndEmit(benchmark::State& state) {
  Guest& g = G();
  Check(g);
  for (auto _ : state) {
    Walk(g);
    // Makes the compiler treat guest memory as observed, so the stores of each pass cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDraws * kQuadsPerMesh);
}
BENCHMARK(BM_FrameWalkAndEmit)->Unit(benchmark::kMicrosecond);

void BM_FrameBareTransform(benchmark::State& state) {
  Guest& g = G();
  Check(g);
  for (auto _ : state) {
    Reference(g);
    benchmark::ClobberMemory();
  }
  // Both benchmarks count the same 15,000 polygons per pass, so their rates compare directly.
  state.SetItemsProcessed(state.iterations() * kDraws * kQuadsPerMesh);
}
BENCHMARK(BM_FrameBareTransform)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The first two strings are the names under which the benchmarks are registered, so renaming a
  // benchmark function means changing them too.
  return corvane_bench::RunWithRatios(argc, argv,
                                      {{"BM_FrameWalkAndEmit", "BM_FrameBareTransform",
                                        "frame of 15,000 polygons walked and emitted vs bare transform-and-store"}});
}
