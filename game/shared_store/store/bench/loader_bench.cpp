// The loader worker over a full-size synthetic model table (3190 entries, every one a model of 16
// quadrilaterals in a strip, so neighbours share corners) beside a bare pass over the same records
// that only filters the entries and copies each model's elements into place; and the weld alone
// over the same meshes beside a host std::map weld of the same positions. The converter is a stand-in
// that copies each model's prepared elements into the work mesh, so the worker's own work is timed.
// Before timing, the guest weld and the host weld must give the same vertices and corners, and the
// bare pass must keep the same records as the worker.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/resources/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

using namespace game::shared_store::converted_mesh;

constexpr uint32_t kEntries = 3190, kQuads = 16, kCorners = 4 * kQuads;
using Position = std::array<float, 3>;

struct Mesh {
  std::vector<Position> positions;             // kCorners, strip neighbours at the same places
  std::vector<std::array<uint16_t, 4>> quads;  // kQuads
};

struct Bench;
Bench* g_bench = nullptr;

struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t buffer = 0, table = 0, heap_next = 0, heap_end = 0;
  std::vector<Mesh> meshes;
  // The meshes as a converter leaves them in guest memory: polygon records and positions.
  uint32_t input_polygons = 0, input_positions = 0;
  uint32_t weld_mesh = 0, weld_polygons = 0, weld_positions = 0;

  uint8_t* base() { return runtime.base(); }

  uint32_t Alloc(uint32_t size) {
    uint32_t a = 0;
    auto* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(size, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &a)) {
      std::abort();
    }
    return a;
  }

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    g_bench = this;
    const uint32_t stack = Alloc(0x40000);
    ctx.r1 = stack + 0x40000 - 0x100;
    // Heap 6: a bump arena reset before each run.
    heap_next = Alloc(96u << 20);
    heap_end = heap_next + (96u << 20);
    auto& d = *runtime.dispatcher();
    d.SetFunction(game::top_level::addr::kHeapAlloc, [](PPCContext& c, uint8_t*) {
      const uint32_t size = (uint32_t(c.r4) + 15) & ~15u;
      c.r3 = g_bench->heap_next + size <= g_bench->heap_end ? g_bench->heap_next : 0;
      if (c.r3) g_bench->heap_next += size;
    });
    d.SetFunction(game::top_level::addr::kHeapFree, [](PPCContext&, uint8_t*) {});
    d.SetFunction(game::resources::addr::kLoaderTablePointer, [](PPCContext& c, uint8_t*) { c.r3 = g_bench->table; });
    d.SetFunction(game::resources::addr::kLoaderTableEntryCount, [](PPCContext& c, uint8_t*) { c.r3 = kEntries; });
    d.SetFunction(game::ss::kModelConvert, [](PPCContext& c, uint8_t* b) { g_bench->Convert(c, b); });

    // The shared buffer's cache vector and work mesh are all it needs here.
    buffer = Alloc(game::shared_store::buffer::kSize);
    rex::Store32(base(), game::ss::kSharedBufferAddress, buffer);

    // The table: every entry a model; keys in reverse table order so the sort has work.
    table = Alloc(kEntries * 20);
    for (uint32_t i = 0; i < kEntries; ++i) {
      const uint32_t words[5] = {0x800000 + 4 * (kEntries - i), 0x100 + i, 0x200 + i, i, 0};
      for (uint32_t k = 0; k < 5; ++k) rex::Store32(base(), table + 20 * i + 4 * k, __builtin_bswap32(words[k]));
    }
    // Model i: a strip of quads p with corners (p, 0), (p + 1, 0), (p + 1, 1), (p, 1), each quad
    // with 4 vertices of its own.
    input_polygons = Alloc(kEntries * kQuads * kPolygonSize);
    input_positions = Alloc(kEntries * kCorners * kPositionSize);
    for (uint32_t i = 0; i < kEntries; ++i) {
      Mesh m;
      for (uint32_t p = 0; p < kQuads; ++p) {
        const float x = float(p), z = float(i % 97);
        for (const auto& [dx, dy] : {std::pair{0.f, 0.f}, std::pair{1.f, 0.f}, std::pair{1.f, 1.f}, std::pair{0.f, 1.f}}) {
          m.positions.push_back({x + dx, dy, z});
        }
        m.quads.push_back({uint16_t(4 * p), uint16_t(4 * p + 1), uint16_t(4 * p + 2), uint16_t(4 * p + 3)});
      }
      for (uint32_t p = 0; p < kQuads; ++p) {
        const uint32_t a = input_polygons + (i * kQuads + p) * kPolygonSize;
        for (uint32_t k = 0; k < 4; ++k) rex::Store16(base(), a + game::shared_store::polygon_record::kCorners + 2 * k, m.quads[p][k]);
      }
      for (uint32_t v = 0; v < kCorners; ++v) {
        for (uint32_t k = 0; k < 3; ++k) {
          rex::StoreF32(base(), input_positions + (i * kCorners + v) * kPositionSize + 4 * k, m.positions[v][k]);
        }
      }
      meshes.push_back(std::move(m));
    }
    weld_mesh = Alloc(kSize);
    weld_polygons = Alloc(kQuads * kPolygonSize);
    weld_positions = Alloc(kCorners * kPositionSize);
  }

  // The converter stand-in: model `id`'s prepared elements into the work mesh.
  void Convert(PPCContext& c, uint8_t* b) {
    const uint32_t mesh = uint32_t(c.r3), model = uint32_t(c.r4), id = uint32_t(c.r5);
    rex::Store32(b, mesh + kId, id);
    rex::Store32(b, mesh + kExtra, rex::Load32(b, model + 12));
    CopyInto(b, mesh, id);
  }

  void CopyInto(uint8_t* b, uint32_t mesh, uint32_t id) {
    const uint32_t counts[4] = {kQuads, kCorners, 0, 0};
    const uint32_t sources[2] = {input_polygons + id * kQuads * kPolygonSize, input_positions + id * kCorners * kPositionSize};
    const uint32_t sizes[2] = {kPolygonSize, kPositionSize};
    for (uint32_t a = 0; a < 4; ++a) {
      const uint32_t array = mesh + kPolygons + 12 * a;
      const uint32_t n = std::min(counts[a], rex::Load32(b, array + 4));
      rex::Store32(b, array, n);
      if (a < 2 && n != 0) std::memcpy(rex::HostPtr(b, rex::Load32(b, array + 8)), rex::HostPtr(b, sources[a]), n * sizes[a]);
    }
  }

  void ResetBuffer() {
    heap_next = heap_end - (96u << 20);
    rex::FillGuest(base(), buffer + game::shared_store::buffer::kModelCache, 0, 12);
    rex::FillGuest(base(), buffer + game::shared_store::buffer::kWorkMesh, 0, kSize + 16);
  }

  void RunWorker() {
    ResetBuffer();
    rex::CallGuest(ctx, base(), game::ss::kLoaderWorkerRun);
    // The cache's records go back so the default allocator does not grow run after run.
    rex::CallGuest(ctx, base(), game::top_level::addr::kOperatorDelete, {rex::Load32(base(), buffer + game::shared_store::buffer::kModelCache)});
  }

  // The bare pass: the same filter and the same element copies, no sort and no weld. Returns the
  // number of records kept.
  uint32_t BarePass() {
    ResetBuffer();
    const uint32_t polys = heap_next, positions = heap_next + kEntries * kQuads * kPolygonSize;
    uint32_t kept = 0;
    uint8_t* b = base();
    for (uint32_t i = 0; i < kEntries; ++i) {
      const uint32_t e = table + 20 * i;
      const uint32_t w0 = __builtin_bswap32(rex::Load32(b, e)), w1 = __builtin_bswap32(rex::Load32(b, e + 4));
      const uint32_t w2 = __builtin_bswap32(rex::Load32(b, e + 8));
      if (w0 < 0x800000 || w0 > 0xFFFFFF || w1 >= 0x800000 || w2 >= 0x800000) continue;
      std::memcpy(rex::HostPtr(b, polys + kept * kQuads * kPolygonSize), rex::HostPtr(b, input_polygons + i * kQuads * kPolygonSize),
                  kQuads * kPolygonSize);
      std::memcpy(rex::HostPtr(b, positions + kept * kCorners * kPositionSize),
                  rex::HostPtr(b, input_positions + i * kCorners * kPositionSize), kCorners * kPositionSize);
      ++kept;
    }
    benchmark::DoNotOptimize(kept);
    return kept;
  }

  // The guest weld of model i's mesh (copied in first); returns its vertices and corners.
  void GuestWeld(uint32_t i) {
    uint8_t* b = base();
    std::memcpy(rex::HostPtr(b, weld_polygons), rex::HostPtr(b, input_polygons + i * kQuads * kPolygonSize), kQuads * kPolygonSize);
    std::memcpy(rex::HostPtr(b, weld_positions), rex::HostPtr(b, input_positions + i * kCorners * kPositionSize),
                kCorners * kPositionSize);
    rex::Store32(b, weld_mesh + kPolygons, kQuads);
    rex::Store32(b, weld_mesh + kPolygons + 4, kQuads);
    rex::Store32(b, weld_mesh + kPolygons + 8, weld_polygons);
    rex::Store32(b, weld_mesh + kPositions, kCorners);
    rex::Store32(b, weld_mesh + kPositions + 4, kCorners);
    rex::Store32(b, weld_mesh + kPositions + 8, weld_positions);
    rex::GuestStackFrame frame(ctx, b, game::shared_store::weld_builder::kSize);
    const uint32_t builder = frame.Local();
    rex::CallGuest(ctx, b, game::ss::kMeshWeldBuilderCreate, {builder, kCorners});
    rex::CallGuest(ctx, b, game::ss::kMeshWeldCountUses, {builder, weld_mesh + kPolygons, weld_mesh + kPositions});
    rex::CallGuest(ctx, b, game::ss::kMeshWeldAssignIndices, {builder});
    rex::CallGuest(ctx, b, game::ss::kMeshWeldCompact, {builder, weld_mesh + kPolygons, weld_mesh + kPositions});
    rex::CallGuest(ctx, b, game::ss::kMeshWeldBuilderDestroy, {builder});
  }
  Mesh GuestResult() {
    Mesh m;
    for (uint32_t v = 0; v < rex::Load32(base(), weld_mesh + kPositions); ++v) {
      m.positions.push_back({rex::LoadF32(base(), weld_positions + 12 * v), rex::LoadF32(base(), weld_positions + 12 * v + 4),
                             rex::LoadF32(base(), weld_positions + 12 * v + 8)});
    }
    for (uint32_t p = 0; p < kQuads; ++p) {
      std::array<uint16_t, 4> q;
      for (uint32_t k = 0; k < 4; ++k) q[k] = rex::Load16(base(), weld_polygons + p * kPolygonSize + game::shared_store::polygon_record::kCorners + 2 * k);
      m.quads.push_back(q);
    }
    return m;
  }
};

// The same weld with host containers: a std::map from position to new index.
struct HostLess {
  bool operator()(const Position& a, const Position& b) const {
    if (a[0] < b[0]) return true;
    if (b[0] < a[0]) return false;
    if (a[1] < b[1]) return true;
    if (b[1] < a[1]) return false;
    return a[2] < b[2];
  }
};

void HostWeld(const Mesh& in, Mesh& out) {
  out = in;
  const size_t n = in.positions.size();
  std::vector<uint32_t> uses(n, 0), new_index(n, 0xFFFFFFFF), first(n, 0xFFFFFFFF);
  for (const auto& q : in.quads) {
    for (uint16_t c : q) ++uses[c];
  }
  std::map<Position, uint32_t, HostLess> index;
  uint32_t unique = 0;
  for (size_t i = 0; i < n; ++i) {
    if (uses[i] == 0) continue;
    const auto [it, inserted] = index.try_emplace(in.positions[i], unique);
    if (inserted) first[i] = unique++;
    new_index[i] = it->second;
  }
  if (unique == n) return;
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    if (first[i] < unique) out.positions[w++] = in.positions[i];
  }
  out.positions.resize(w);
  for (auto& q : out.quads) {
    for (auto& c : q) c = uint16_t(new_index[c]);
  }
}

Bench& TheBench() {
  static Bench* bench = [] {
    auto* b = new Bench();
    // Both welds agree on every mesh, and the bare pass keeps what the worker keeps.
    for (uint32_t i = 0; i < kEntries; ++i) {
      b->GuestWeld(i);
      Mesh host;
      HostWeld(b->meshes[i], host);
      const Mesh guest = b->GuestResult();
      if (guest.positions != host.positions || guest.quads != host.quads) std::abort();
    }
    b->RunWorker();
    b->ResetBuffer();
    b->RunWorker();
    const uint32_t cache = b->buffer + game::shared_store::buffer::kModelCache;
    const uint32_t records = (rex::Load32(b->base(), cache + 4) - rex::Load32(b->base(), cache)) / game::shared_store::model_record::kSize;
    if (records != b->BarePass() || records != kEntries) std::abort();
    return b;
  }();
  return *bench;
}

void BM_LoaderWorkerRun(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) b.RunWorker();
  state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

void BM_BarePass(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) benchmark::DoNotOptimize(b.BarePass());
  state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

void BM_GuestWeld(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    for (uint32_t i = 0; i < kEntries; ++i) b.GuestWeld(i);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

void BM_HostMapWeld(benchmark::State& state) {
  Bench& b = TheBench();
  Mesh out;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kEntries; ++i) {
      HostWeld(b.meshes[i], out);
      benchmark::DoNotOptimize(out.positions.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

BENCHMARK(BM_LoaderWorkerRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuestWeld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostMapWeld)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(argc, argv,
                                      {{"BM_GuestWeld", "BM_HostMapWeld", "guest weld vs host std::map weld (goal <= 5)"},
                                       {"BM_LoaderWorkerRun", "BM_BarePass", "loader worker vs bare pass over the records"}});
}
