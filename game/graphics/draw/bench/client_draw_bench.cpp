// GlDrawArrays of 4 and 64 client vertices (positions and byte colours) per second, beside a bare
// loop that makes the same copies into the transient ring and the same Direct3D 9 calls through the
// dispatcher, in the same run. Both sides first draw once from an empty ring and must leave the same
// ring bytes, fetch constants and ring use, and make the same Direct3D calls with the same arguments;
// the counters give each side's draws per second and the ratio of their times.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/testing/layer_bench.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kBatch = 256;  // draws between two ring resets (64-vertex draws use 1 KiB each)
constexpr uint32_t kGlQuads = 7, kQuadList = 13;

struct Bench : game::graphics::testing::LayerBench {
  uint32_t positions = 0, colours = 0, device = 0;

  Bench() : LayerBench(0x400000) {
    positions = Commit(0x10000);
    colours = positions + 64 * 12;
    for (uint32_t i = 0; i < 64 * 12; i += 4) rex::StoreF32(base(), positions + i, float(i) * 0.25f);
    for (uint32_t i = 0; i < 64; ++i) rex::Store32(base(), colours + 4 * i, 0xFF000000u | i * 0x030201u);
    StartLayer();
    device = Block(game::graphics::device_block::kActiveDevice);
    rex::CallGuest(ctx, base(), game::gfx::kGlEnableClientState, {0x8074});
    rex::CallGuest(ctx, base(), game::gfx::kGlEnableClientState, {0x8076});
    rex::CallGuest(ctx, base(), game::gfx::kGlVertexPointer, {3, 0x1406, 0, positions});
    rex::CallGuest(ctx, base(), game::gfx::kGlColorPointer, {4, 0x1401, 0, colours});
  }
  uint32_t Block(uint32_t offset) { return rex::Load32(base(), game::gfx::kGlDeviceBlock + offset); }
  uint32_t Ring(uint32_t field) { return game::gfx::kGlDeviceBlock + game::graphics::device_block::kVertexRings + field; }  // ring 0
  void ResetRing() {
    rex::Store32(base(), Ring(game::graphics::transient_ring::kCurrent), rex::Load32(base(), Ring(game::graphics::transient_ring::kBase)));
    rex::Store32(base(), Ring(game::graphics::transient_ring::kUsed), 0);
  }
  // What a draw leaves: the ring's used bytes, the bytes themselves, fetch constants 95 and 92.
  std::vector<uint8_t> Outcome() {
    const uint32_t used = rex::Load32(base(), Ring(game::graphics::transient_ring::kUsed));
    std::vector<uint8_t> out(rex::HostPtr(base(), rex::Load32(base(), Ring(game::graphics::transient_ring::kBase))),
                             rex::HostPtr(base(), rex::Load32(base(), Ring(game::graphics::transient_ring::kBase))) + used);
    for (uint32_t fc : {95u, 92u}) {
      const uint8_t* w = rex::HostPtr(base(), device + guest::kD3DVertexFetchOffset + fc * 8);
      out.insert(out.end(), w, w + 8);
    }
    return out;
  }
};

// The Direct3D calls a draw makes, each with its address and arguments, recorded by functions put in
// the table over the stand-ins (which they still run).
using DeviceCall = std::array<uint64_t, 7>;
std::vector<DeviceCall> g_calls;
template <uint32_t Address, unsigned Args>
struct Recorder {
  static inline rex::runtime::GuestFunction standin = nullptr;
  static void Record(PPCContext& ctx, uint8_t* base) {
    DeviceCall call{Address};
    for (unsigned k = 0; k < Args; ++k) call[1 + k] = ctx.gpr(3 + k);
    g_calls.push_back(call);
    standin(ctx, base);
  }
  static void Swap(rex::runtime::FunctionDispatcher& d, bool on) {
    if (on) standin = d.SetFunction(Address, &Record);
    else d.SetFunction(Address, standin);
  }
};
void RecordDrawCalls(Bench& b, bool on) {
  rex::runtime::FunctionDispatcher& d = *b.runtime.dispatcher();
  Recorder<guest::kD3DDevice_InvalidateGpuCache, 4>::Swap(d, on);
  Recorder<guest::kD3DDevice_SetStreamSource, 6>::Swap(d, on);
  Recorder<guest::kD3DDevice_SetVertexDeclaration, 2>::Swap(d, on);
  Recorder<guest::kD3DDevice_DrawVertices, 4>::Swap(d, on);
}

Bench& Shared() {
  static Bench* bench = new Bench();
  return *bench;
}

void LayerDraw(Bench& b, uint32_t count) { rex::CallGuest(b.ctx, b.base(), game::gfx::kGlDrawArrays, {kGlQuads, 0, count}); }

// The same copies and calls without the layer.
void BareDraw(Bench& b, uint32_t count) {
  uint8_t* base = b.base();
  const uint32_t vb = rex::Load32(base, b.Ring(game::graphics::transient_ring::kBuffer));
  uint32_t offsets[2];
  const uint32_t sources[2] = {b.positions, b.colours}, strides[2] = {12, 4};
  for (int k = 0; k < 2; ++k) {
    const uint32_t bytes = strides[k] * count, rounded = (bytes + 15) & ~15u;
    const uint32_t at = rex::Load32(base, b.Ring(game::graphics::transient_ring::kCurrent)), used = rex::Load32(base, b.Ring(game::graphics::transient_ring::kUsed));
    std::memcpy(rex::HostPtr(base, at), rex::HostPtr(base, sources[k]), bytes);
    rex::Store32(base, b.Ring(game::graphics::transient_ring::kCurrent), at + rounded);
    rex::Store32(base, b.Ring(game::graphics::transient_ring::kUsed), used + rounded);
    offsets[k] = used;
    rex::CallGuest(b.ctx, base, guest::kD3DDevice_InvalidateGpuCache, {b.device, at, bytes, 0});
  }
  rex::CallGuest(b.ctx, base, guest::kD3DDevice_SetStreamSource, {b.device, 0, vb, offsets[0], 12, 1});
  rex::CallGuest(b.ctx, base, guest::kD3DDevice_SetStreamSource, {b.device, 3, vb, offsets[1], 4, 2});
  const uint32_t declaration = b.Block(game::graphics::device_block::kDeclarations + 4 * game::graphics::device_block::kDeclarationColumns);  // row 1, column 0
  rex::CallGuest(b.ctx, base, guest::kD3DDevice_SetVertexDeclaration, {b.device, declaration});
  rex::CallGuest(b.ctx, base, guest::kD3DDevice_DrawVertices, {b.device, kQuadList, 0, count});
  rex::CallGuest(b.ctx, base, guest::kD3DDevice_SetVertexDeclaration, {b.device, 0});
}

using game::graphics::testing::Seconds;

void BM_ClientDraw(benchmark::State& state) {
  Bench& b = Shared();
  const uint32_t count = uint32_t(state.range(0));
  RecordDrawCalls(b, true);
  b.ResetRing();
  LayerDraw(b, count);
  const std::vector<uint8_t> layer = b.Outcome();
  const std::vector<DeviceCall> layer_calls = std::move(g_calls);
  g_calls.clear();
  b.ResetRing();
  BareDraw(b, count);
  RecordDrawCalls(b, false);
  if (b.Outcome() != layer) {
    state.SkipWithError("the layer and the bare loop left different rings or fetch constants");
    return;
  }
  if (g_calls != layer_calls || layer_calls.size() != 7) {
    state.SkipWithError("the layer and the bare loop made different Direct3D calls");
    return;
  }
  g_calls.clear();
  double layer_s = 0, bare_s = 0;
  for (auto _ : state) {
    b.ResetRing();
    layer_s += Seconds([&] {
      for (uint32_t i = 0; i < kBatch; ++i) LayerDraw(b, count);
    });
    b.ResetRing();
    bare_s += Seconds([&] {
      for (uint32_t i = 0; i < kBatch; ++i) BareDraw(b, count);
    });
  }
  const double draws = double(state.iterations()) * kBatch;
  state.SetItemsProcessed(int64_t(draws));
  state.counters["layer_draws_per_s"] = draws / layer_s;
  state.counters["bare_draws_per_s"] = draws / bare_s;
  state.counters["layer_time_ratio"] = layer_s / bare_s;
}
BENCHMARK(BM_ClientDraw)->Arg(4)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
