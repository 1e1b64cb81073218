// One frame of the draw queue: 2,000 quads, 500 sprites and 200 glyph batches (ten glyphs each) filed,
// flushed into counting stand-ins of the GL-style layer and cleared, beside a bare loop that makes
// the same GL-style calls with the same arguments through the dispatcher (goal: at most 2x its time).
// Both sides are first checked to make the same calls, and the frame to make the same calls and draw
// the same vertices whether the module calls its own functions directly and runs the core's matrix
// routines as host forms or calls all of them through the dispatcher.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
constexpr uint32_t kQuads = 2000, kSprites = 500, kBatches = 200, kGlyphs = 10;

constexpr uint32_t kGl[] = {game::gfx::kGlEnable,          game::gfx::kGlDisable,           game::gfx::kGlBlendFuncSeparate,
                            game::gfx::kGlActiveTexture,   game::gfx::kGlBindTexture,       game::gfx::kGlTexEnvi,
                            game::gfx::kGlEnableClientState, game::gfx::kGlDisableClientState, game::gfx::kGlClientActiveTexture,
                            game::gfx::kGlVertexPointer,   game::gfx::kGlColorPointer,      game::gfx::kGlTexCoordPointer,
                            game::gfx::kGlTexParameteri,   game::gfx::kGlTexParameterv,     game::gfx::kGlApplyShaderState,
                            game::gfx::kGlDrawArrays,      game::gfx::kGlMatrixMode,        game::gfx::kGlLoadIdentity};
constexpr uint32_t kGlCount = sizeof(kGl) / sizeof(kGl[0]);
// The integer arguments each of them takes (the registers past them are whatever earlier calls left).
constexpr uint32_t kGlArguments[kGlCount] = {1, 1, 4, 1, 2, 3, 1, 1, 1, 4, 4, 4, 3, 3, 0, 3, 1, 0};

struct GlCall {
  uint32_t index, r3, r4, r5, r6;
  uint64_t vertices;  // recorded draws: a digest of the vertex array's bytes
};
uint64_t g_hash = 0, g_calls = 0;
bool g_recording = false;
std::vector<GlCall> g_recorded;
uint32_t g_vertex_pointer = 0, g_vertex_stride = 0;

uint64_t Digest(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211u;
  return h;
}

// A stand-in reads each register it counts on its own, as a GL-style function reads its arguments.
// (Copying the four registers into one array compiles to two wide loads, each over two registers the
// caller has just stored one at a time; such a load waits until those stores have reached the cache,
// a stall of the stand-in's own making that would be charged to whichever side happens to store its
// arguments one at a time.)
template <uint32_t I>
void CountingGl(PPCContext& ctx, uint8_t* base) {
  g_hash = g_hash * 1000003u + I;
  // Heap pointers may differ between frames, so only the call and its small words count.
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t v = rex::Arg(ctx, k);
    g_hash = g_hash * 31u + (v < 0x10000u ? v : 0);
  }
  ++g_calls;
  if (g_recording) {
    const uint32_t a[4] = {rex::Arg(ctx, 0), rex::Arg(ctx, 1), rex::Arg(ctx, 2), rex::Arg(ctx, 3)};
    // The interleaved arrays a draw reads, behind the last vertex pointer (3 floats from it; the
    // colour and texture coordinates lie within each vertex's stride).
    if (kGl[I] == game::gfx::kGlVertexPointer) g_vertex_pointer = a[3], g_vertex_stride = a[2];
    uint64_t vertices = 0;
    if (kGl[I] == game::gfx::kGlDrawArrays && g_vertex_pointer != 0) {
      vertices = Digest(rex::HostPtr(base, g_vertex_pointer), size_t(g_vertex_stride) * a[2]);
    }
    g_recorded.push_back({I, a[0], a[1], a[2], a[3], vertices});
  }
}

template <uint32_t... I>
void Install(rex::runtime::FunctionDispatcher* d, std::integer_sequence<uint32_t, I...>) {
  (d->SetFunction(kGl[I], &CountingGl<I>), ...);
}

void Nothing(PPCContext&, uint8_t*) {}

// Stand-ins that forward to the bodies they replaced: with one at one of the draw module's own
// functions the module sends all of them through the dispatcher, and with one at the core's point
// transform and one at its product the core's routines are called instead of run as host forms (the
// path the check compares with).
constexpr uint32_t kForwardedAt[] = {game::td::kDrawStateSetBlend, game::core::addr::kMat4TransformPoint,
                                     game::core::addr::kMat4Multiply};
constexpr uint32_t kForwardedCount = sizeof(kForwardedAt) / sizeof(kForwardedAt[0]);
rex::runtime::GuestFunction g_forwarded[kForwardedCount] = {};
uint64_t g_forwards[kForwardedCount] = {};
template <uint32_t K>
void Forward(PPCContext& ctx, uint8_t* base) {
  ++g_forwards[K];
  g_forwarded[K](ctx, base);
}
template <uint32_t... K>
void InstallForwards(rex::runtime::FunctionDispatcher* d, std::integer_sequence<uint32_t, K...>) {
  ((g_forwarded[K] = d->SetFunction(kForwardedAt[K], &Forward<K>)), ...);
}
uint32_t g_texture = 0, g_layout = 0;
void GetTexture(PPCContext& ctx, uint8_t*) { ctx.r3 = g_texture; }
void GetNone(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }
void Layout(PPCContext& ctx, uint8_t*) { ctx.r3 = g_layout; }

struct Fixture {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, quad = 0, sprite = 0, batch = 0;

  Fixture() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(4 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    auto* d = runtime.dispatcher();
    Install(d, std::make_integer_sequence<uint32_t, kGlCount>{});
    for (uint32_t a : {game::top_level::addr::kHeapDeferFrees, game::top_level::addr::kHeapFlushFrees}) {
      d->SetFunction(a, &Nothing);
    }
    d->SetFunction(game::td::kAssetSetGetTexture, &GetTexture);
    d->SetFunction(game::td::kAssetSetGetSprite, &GetNone);
    d->SetFunction(game::gfx::kCoordSpacePrimary, &Layout);
    Build();
  }
  uint8_t* base() { return runtime.base(); }
  void F32(uint32_t a, std::initializer_list<float> v) {
    for (float f : v) rex::StoreF32(base(), a, f), a += 4;
  }

  void Build() {
    uint32_t at = arena + (2 << 20);
    auto take = [&](uint32_t n) { return std::exchange(at, at + ((n + 15) & ~15u)); };
    g_layout = take(16);
    rex::Store32(base(), g_layout, 16);
    rex::Store32(base(), g_layout + 4, 1280);
    rex::Store32(base(), g_layout + 8, 720);
    g_texture = take(36);
    rex::Store32(base(), g_texture, 5);
    rex::Store32(base(), g_texture + 12, 256);
    rex::Store32(base(), g_texture + 16, 256);
    rex::Store32(base(), g_texture + 28, 0x9000);
    F32(game::td::kDrawThreshold, {0.001f});
    F32(game::td::kDrawCentreFactor, {0.5f});
    for (uint32_t i = 0; i < game::td::kDrawTableCodes; ++i) rex::Store32(base(), game::td::kDrawWrapTable + 4 * i, 0x2901);
    for (uint32_t i = 0; i < game::td::kDrawTableCodes; ++i) rex::Store32(base(), game::td::kDrawFilterTable + 4 * i, 0x2601);

    quad = take(game::text_draw::quad::kRecordSize);
    F32(quad, {10, 20, 30, 40});
    rex::Store32(base(), quad + game::text_draw::quad::kBlend, 1);
    rex::Store32(base(), quad + game::text_draw::quad::kColour, 0xFF8040C0);
    rex::Store32(base(), quad + game::text_draw::quad::kLayout, 16);

    sprite = take(game::text_draw::sprite_desc::kSize);
    rex::Store32(base(), sprite, 0x10001);
    F32(sprite + game::text_draw::sprite_desc::kSource, {0, 0, 32, 16});
    const uint32_t codes[5] = {0, 1, 1, 0, 0};  // blend, wrap, filter, texEnv, flags
    for (uint32_t k = 0; k < 5; ++k) rex::Store32(base(), sprite + game::text_draw::sprite_desc::kBlend + 4 * k, codes[k]);
    F32(sprite + game::text_draw::sprite_desc::kBase, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    F32(sprite + game::text_draw::sprite_desc::kTranslation, {100, 50, 0, 0, 0, 0.3f, 1, 1, 1, 0, 0, 0});
    rex::Store32(base(), sprite + game::text_draw::sprite_desc::kColour, 0xFFFFFFFF);
    rex::Store32(base(), sprite + game::text_draw::sprite_desc::kLayout, 16);

    batch = take(game::text_draw::batch_desc::kSize);
    rex::Store32(base(), batch, 0x10001);
    guest::GuestVector v(ctx, base(), batch + game::text_draw::batch_desc::kVertices, game::text_draw::batch_vertex::kSize);
    v.Construct();
    for (uint32_t i = 0; i < 4 * kGlyphs; ++i) {
      const uint32_t e = v.PushBack();
      F32(e, {float(i), float(i % 4), 0, float(i), float(i % 4)});
      rex::Store32(base(), e + game::text_draw::batch_vertex::kColour, 0xFFFFFFFF);
    }
    F32(batch + game::text_draw::batch_desc::kTranslation, {5, 6, 0, 0, 0, 0, 1, 1, 1});
    rex::Store32(base(), batch + game::text_draw::batch_desc::kLayout, 16);
  }

  // Out of line, so that a profiler can count one frame or one replay on its own.
  [[gnu::noinline]] void Frame() {
    auto call = [&](uint32_t a, std::initializer_list<uint64_t> args) { rex::CallGuest(ctx, base(), a, args); };
    call(game::td::kDrawQueueClearAll, {});
    for (uint32_t i = 0; i < kQuads; ++i) call(game::td::kDrawQueueAddQuad, {quad, 7 + i % 8, 0, 0});
    for (uint32_t i = 0; i < kSprites; ++i) call(game::td::kDrawQueueAddDesc, {sprite, 15 + i % 4, 0, 0});
    for (uint32_t i = 0; i < kBatches; ++i) call(game::td::kDrawQueueAddQuadBatch, {batch, 20 + i % 4, 0, 0});
    call(game::td::kDrawQueueFlush, {0});
  }

  [[gnu::noinline]] void Replay() {
    for (const GlCall& c : g_recorded) rex::CallGuest(ctx, base(), kGl[c.index], {c.r3, c.r4, c.r5, c.r6});
  }

  // The frame makes the same counted calls with the same small arguments and draws the same vertices
  // whether the module's own functions and the core's routines are called directly (or as host forms)
  // or through the dispatcher, and the bare loop replays exactly those calls.
  void Check() {
    auto* d = runtime.dispatcher();
    InstallForwards(d, std::make_integer_sequence<uint32_t, kForwardedCount>{});
    g_recording = true;
    Frame();
    std::vector<GlCall> dispatched = std::exchange(g_recorded, {});
    for (uint32_t k = 0; k < kForwardedCount; ++k) {
      if (g_forwards[k] == 0) Fail("the frame did not go through the dispatcher");
      d->SetFunction(kForwardedAt[k], g_forwarded[k]);
    }
    Frame();
    g_recording = false;
    // Each call's own arguments count (a heap pointer only as "not small").
    auto small = [](uint32_t v) { return v < 0x10000u ? v : 0; };
    if (dispatched.size() != g_recorded.size()) Fail("the direct and dispatched frames make different numbers of calls");
    for (size_t i = 0; i < dispatched.size(); ++i) {
      const GlCall &a = dispatched[i], &b = g_recorded[i];
      const uint32_t wa[4] = {a.r3, a.r4, a.r5, a.r6}, wb[4] = {b.r3, b.r4, b.r5, b.r6};
      bool same = a.index == b.index && a.vertices == b.vertices;
      for (uint32_t k = 0; same && k < kGlArguments[a.index]; ++k) same = small(wa[k]) == small(wb[k]);
      if (!same) Fail("the direct and dispatched frames differ");
    }
    g_hash = g_calls = 0;
    Frame();
    const uint64_t hash = g_hash, calls = g_calls;
    g_hash = g_calls = 0;
    Replay();
    if (hash != g_hash || calls != g_calls || calls != g_recorded.size()) Fail("the bare loop makes other calls");
  }
  [[noreturn]] static void Fail(const char* why) {
    std::fprintf(stderr, "draw queue bench: %s\n", why);
    std::abort();
  }
};

Fixture& F() {
  static Fixture* f = [] {
    auto* fixture = new Fixture;
    fixture->Check();
    return fixture;
  }();
  return *f;
}

void BM_DrawQueueFrame(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) f.Frame();
  state.counters["gl_calls"] = double(g_recorded.size());
}
BENCHMARK(BM_DrawQueueFrame)->Unit(benchmark::kMillisecond);

void BM_BareGlCalls(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) f.Replay();
}
BENCHMARK(BM_BareGlCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(
      argc, argv, {{"BM_DrawQueueFrame", "BM_BareGlCalls", "draw queue frame vs the bare GL-style calls (goal <= 2x)"}});
}
