// SceneQuadPass on a full frame (65535 vertices: 16383 quads in two views over all seven layers,
// a quarter of them in the sorted layer, textures changing every eight quads) with a GL-style
// layer that does nothing but hand out the mapping, beside a bare loop that copies the same
// vertex bytes in the same order. Both sides are checked to write the same bytes first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/models/addresses.h"
#include "game/models/scene_layout.h"
#include "game/resources/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

// Integer division gives 16383 quads, which use 65532 vertices, so the last three belong to no
// quad. The largest first vertex is 4 * 16382 = 65528, which still fits the halfword a request
// keeps it in.
constexpr uint32_t kVertices = 65535, kQuads = kVertices / 4;

// Owns the runtime, one guest context and one arena. The uint32_t members are guest addresses
// inside that arena, and nothing is given back before the process ends.
struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, next = 0, end = 0;
  uint32_t scene = 0, source = 0, mapping = 0, reference = 0, display = 0;
  std::vector<uint32_t> order;  // first vertex of each entry in draw order

  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    const uint32_t size = 64u << 20;
    if (!heap->Alloc(size, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    // The first MiB is the guest stack, which grows down from r1. The 0x100 bytes above r1 stay
    // free because a PowerPC callee may store into its caller's frame. Heap blocks start after
    // that MiB, so the two cannot overlap at the start.
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    end = arena + size;
  }
  uint8_t* base() { return runtime.base(); }
  // Bump allocation rounded up to 16 bytes: 12 takes 16, 456 takes 464. Blocks that guest vectors
  // outgrow are not reused, since operator delete does nothing, so the arena has to hold all of
  // them as well as the three vertex blocks of about 2.25 MiB each.
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    next += (n + 15) & ~15u;
    if (next > end) std::abort();
    return a;
  }
};

Guest* g_guest = nullptr;

void OperatorNew(PPCContext& ctx, uint8_t*) { ctx.r3 = g_guest->Bytes(uint32_t(ctx.r3)); }
void Nothing(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }
// Hands out the same block on each pass, so a pass overwrites the previous upload and Check knows
// where to find it.
void Map(PPCContext& ctx, uint8_t*) { ctx.r3 = g_guest->mapping; }
void Display(PPCContext& ctx, uint8_t*) { ctx.r3 = g_guest->display; }

// Builds the frame on the first call and returns the same one afterwards, so both benchmarks work
// on identical data. g_guest is set before any guest call because the replacement functions read
// it.
Guest& G() {
  if (g_guest) return *g_guest;
  g_guest = new Guest();
  Guest& g = *g_guest;
  uint8_t* b = g.base();
  rex::runtime::FunctionDispatcher& d = *g.runtime.dispatcher();
  d.SetFunction(game::top_level::addr::kOperatorNew, &OperatorNew);
  d.SetFunction(game::top_level::addr::kOperatorDelete, &Nothing);
  for (uint32_t a : {game::gfx::kGlMatrixMode, game::gfx::kGlLoadMatrixf, game::gfx::kGlEnable, game::gfx::kGlDisable, game::gfx::kGlDepthMask,
                     game::gfx::kGlDepthFunc, game::gfx::kGlShadeModel, game::gfx::kGlBindBuffer, game::gfx::kGlBufferData, game::gfx::kGlUnmapBuffer,
                     game::gfx::kGlGenBuffers, game::gfx::kGlEnableClientState, game::gfx::kGlDisableClientState, game::gfx::kGlVertexPointer,
                     game::gfx::kGlColorPointer, game::gfx::kGlTexCoordPointer, game::gfx::kGlEnableVertexAttribArray,
                     game::gfx::kGlVertexAttribPointer, game::gfx::kGlClientActiveTexture, game::gfx::kGlActiveTexture, game::gfx::kGlBindTexture,
                     game::gfx::kGlTexEnvf, game::gfx::kGlSelectShaderBank, game::gfx::kGlApplyShaderState, game::gfx::kGlDrawArrays,
                     game::gfx::kGlProgramEnvParameter4fv, game::gfx::kGlViewport, game::gfx::kGlPolygonOffset,
                     game::text_draw::addr::kShaderProgramsUse, game::text_draw::addr::kShaderParamsReset,
                     game::text_draw::addr::kShaderProgramsDisable, game::shared_store::addr::kSceneObjectPassStoreWord,
                     game::emu_hooks::addr::kModeFlagA, game::resources::addr::kResourceHandleInit}) {
    d.SetFunction(a, &Nothing);
  }
  d.SetFunction(game::gfx::kGlMapBuffer, &Map);
  d.SetFunction(game::gfx::kCoordSpacePrimary, &Display);
  g.display = g.Bytes(32);
  rex::Store32(b, g.display + 4, 1280);
  rex::Store32(b, g.display + 8, 720);
  g.mapping = g.Bytes(kVertices * game::models::quad_vertex::kSize);
  g.reference = g.Bytes(kVertices * game::models::quad_vertex::kSize);
  g.source = g.Bytes(kVertices * game::models::quad_vertex::kSize);
  // The multiplier is odd, so the product modulo 2^32 differs for each k. No two words of the
  // source are equal, and a vertex copied from the wrong place shows up in the comparison.
  for (uint32_t k = 0; k < kVertices * game::models::quad_vertex::kSize / 4; ++k) rex::Store32(b, g.source + 4 * k, k * 2654435761u);

  g.scene = g.Bytes(game::models::scene::kSize);
  rex::CallGuest(g.ctx, b, game::md::kSceneObjectInit, {g.scene});
  const uint32_t params = g.Bytes(game::models::view_params::kSize);
  const uint32_t request = g.Bytes(game::models::quad_request::kSize);
  const uint32_t textures[2] = {g.Bytes(32), g.Bytes(32)};
  rex::Store32(b, textures[0], 1);
  rex::Store32(b, textures[1], 2);
  // Flag words and halfwords that reach layers 0-6.
  static constexpr struct { uint32_t word; uint16_t half; } kLayers[7] = {
      {0, 0}, {0x20000000, 0}, {0x1000, 0}, {0x1000, 0x4000}, {0x20001000, 0}, {0x20001000, 0x2000}, {0x4000, 0}};
  // A view is opened before quad 0 and before quad 8191, giving 8191 quads to the first and 8192
  // to the second. SetView has to come before the quads of its view, because a view is known by
  // where its entries start in each layer list.
  for (uint32_t q = 0; q < kQuads; ++q) {
    if (q == 0 || q == kQuads / 2) rex::CallGuest(g.ctx, b, game::md::kSceneSetView, {g.scene, params});
    // Each fourth quad goes to layer 3 and the others follow their run of eight: q = 9 is in run 1
    // and goes to layer 1, while q = 8 goes to layer 3.
    const uint32_t layer = q % 4 == 0 ? 3 : (q / 8) % 7;
    rex::Store32(b, request + game::models::quad_request::kFlagWord, kLayers[layer].word);
    rex::Store16(b, request + game::models::quad_request::kFlagHalf, kLayers[layer].half);
    // 7919 and 16383 share no factor, so this visits each source quad once in scattered order: q =
    // 1 starts at vertex 31676, q = 3 at 29496. The copy therefore cannot read the source straight
    // through.
    rex::Store16(b, request + game::models::quad_request::kFirstVertex, uint16_t(4 * ((q * 7919) % kQuads)));
    // Runs of eight quads cycle through none, second, first, none, first, second texture.
    rex::Store32(b, request + game::models::quad_request::kTexture, (q / 8) % 3 == 0 ? 0 : textures[(q / 8) % 2]);
    rex::CallGuest(g.ctx, b, game::md::kSceneAddQuad, {g.scene, request, (q * 31) & 0xFFFF});
  }
  rex::CallGuest(g.ctx, b, game::md::kSceneSetVertexSource, {g.scene, g.source, kVertices});
  return g;
}

void Pass(Guest& g) { rex::CallGuest(g.ctx, g.base(), game::md::kSceneQuadPass, {g.scene}); }

// Packs the four vertices of each entry (144 bytes) one after the other. It needs the order that
// Check collects; with an empty order it copies nothing. Bytes are moved unswapped, as both blocks
// are in guest byte order.
void Reference(Guest& g) {
  uint8_t* dst = rex::HostPtr(g.base(), g.reference);
  const uint8_t* src = rex::HostPtr(g.base(), g.source);
  for (uint32_t first : g.order) {
    std::memcpy(dst, src + first * game::models::quad_vertex::kSize, 4 * game::models::quad_vertex::kSize);
    dst += 4 * game::models::quad_vertex::kSize;
  }
}

// The draw order as the pass leaves it: views, then layers, then entries (layer 3 sorted).
void Check(Guest& g) {
  // The pass has to run before the lists are read, because it leaves layer 3 sorted and the order
  // is taken from the lists.
  Pass(g);
  uint8_t* b = g.base();
  const uint32_t frame = g.scene + game::models::scene::kFrame;
  const uint32_t views = rex::Load32(b, frame + game::models::scene_frame::kViews), items = rex::Load32(b, frame + game::models::scene_frame::kItems);
  const uint32_t view_count = (rex::Load32(b, frame + game::models::scene_frame::kViews + 4) - views) / game::models::scene_view::kSize;
  // The library may enter a benchmark function several times. Without the clear, entries would
  // pile up and Reference would write beyond its block.
  g.order.clear();
  for (uint32_t v = 0; v < view_count; ++v) {
    for (uint32_t k = 0; k < 7; ++k) {
      const uint32_t list = rex::Load32(b, frame + game::models::scene_frame::Layer(k));
      const uint32_t size = (rex::Load32(b, frame + game::models::scene_frame::Layer(k) + 4) - list) / 4;
      const uint32_t begin = rex::Load32(b, views + v * game::models::scene_view::kSize + 4 * k);
      // A view's entries end where the next view's begin in the same layer; the last view runs to
      // the end of the list. With starts 0 and 120 in a list of 250, the views cover 0-119 and
      // 120-249.
      const uint32_t end = v + 1 < view_count ? rex::Load32(b, views + (v + 1) * game::models::scene_view::kSize + 4 * k) : size;
      for (uint32_t e = begin; e < end; ++e) {
        // Only the low 16 bits of a layer entry are the item index, so the upper half is masked
        // off.
        const uint32_t item = items + (rex::Load32(b, list + 4 * e) & 0xFFFF) * game::models::quad_item::kSize;
        g.order.push_back(rex::Load16(b, item + game::models::quad_item::kFirstVertex));
      }
    }
  }
  Reference(g);
  const size_t bytes = size_t(kQuads) * 4 * game::models::quad_vertex::kSize;
  if (g.order.size() != kQuads || std::memcmp(rex::HostPtr(b, g.mapping), rex::HostPtr(b, g.reference), bytes) != 0) {
    std::fprintf(stderr, "the pass's upload differs from the bare copy (%zu entries)\n", g.order.size());
    std::abort();
  }
}

// Building the frame and checking it happen before the loop, so only the passes are timed. Items
// are quads, which makes the two benchmarks' rates comparable.
void BM_SceneQuadPass(benchmark::State& state) {
  Guest& g = G();
  Check(g);
  for (auto _ : state) {
    Pass(g);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_SceneQuadPass)->Unit(benchmark::kMicrosecond);

void BM_BareVertexCopy(benchmark::State& state) {
  Guest& g = G();
  // Needed here for more than the comparison: it fills the order that Reference walks, even when
  // this benchmark is run alone.
  Check(g);
  for (auto _ : state) {
    Reference(g);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_BareVertexCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The first two strings must match the names of the registered benchmark functions.
  return corvane_bench::RunWithRatios(
      argc, argv, {{"BM_SceneQuadPass", "BM_BareVertexCopy", "quad pass of 65535 vertices vs bare vertex copy"}});
}
