// Glyphs laid per second by TextLayoutLine on lines of 40 characters (font 0, no box, one command
// filed per line), beside a bare loop that writes the same glyph quads into guest memory, in the same
// run. Both sides first lay one line and must leave the same vertex bytes; the counters give each
// side's glyphs per second and the ratio of their times.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/testing/layer_bench.h"
#include "game/graphics/text_layout.h"
#include "game/resources/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace {

// Bench builds the guest state both sides need: replaced functions, character classes, a text
// record bound to font 0 and the line itself. LayerLine runs the guest layout, whose filed command
// lands in KeepVertices, while BareLine reads the same text and writes to an area of its own.
// BM_TextLayoutLine compares the two outputs once, then times them in alternating batches and
// turns the two totals into counters.
constexpr uint32_t kLine = 40, kBatch = 256;

// Start and end addresses of the vertices in the latest filed command. KeepVertices overwrites
// them at each call, so they are read right after the first LayerLine.
uint32_t g_first = 0, g_last = 0;
void KeepVertices(PPCContext& ctx, uint8_t* base) {
  g_first = rex::Load32(base, uint32_t(ctx.r3) + game::graphics::text_command::kVertices);
  g_last = rex::Load32(base, uint32_t(ctx.r3) + game::graphics::text_command::kVertices + 4);
}
void Nothing(PPCContext&, uint8_t*) {}

struct Bench : game::graphics::testing::LayerBench {
  uint32_t record = 0, ref = 0, text = 0, out = 0, bare = 0;

  Bench() : LayerBench(0x100000) {
    UseArenaAt(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete);
    auto* d = runtime.dispatcher();
    d->SetFunction(game::text_draw::addr::kDrawQueueAddText, &KeepVertices);
    // Binding the reference below builds the font set, which calls this function and
    // kRegisterAtExit; the bench needs no work from either.
    d->SetFunction(game::resources::addr::kResourceHandleInit, &Nothing);
    d->SetFunction(guest::kRegisterAtExit, &Nothing);
    const uint32_t data = Commit(0x10000);
    record = data, ref = data + 0x100, text = data + 0x200, out = data + 0x300, bare = data + 0x1000;
    rex::StoreF32(base(), game::gfx::kCentringFactor, 0.5f);
    // Codes 0x20 to 0x7E get class 8 and the rest of the first 128 get 0, so each character of the
    // line has the same class.
    for (uint32_t c = 0; c < 128; ++c) rex::Store16(base(), game::gfx::kCharClassTable + 2 * c, c >= 0x20 && c < 0x7F ? 8 : 0);
    rex::CallGuest(ctx, base(), game::gfx::kTextDrawRecordInit, {record});
    rex::CallGuest(ctx, base(), game::gfx::kFontRefInit, {ref});
    // This must follow the record's init, which stores the address of the default font reference
    // here.
    rex::Store32(base(), record + game::graphics::text_record::kFontRef, ref);
    // Steps of 7 modulo 94 give 40 different codes within 0x21 to 0x7E: 0x21, 0x28, 0x2F, and
    // after 0x7C the sequence wraps to 0x25.
    for (uint32_t i = 0; i < kLine; ++i) rex::Store16(base(), text + 2 * i, uint16_t(0x21 + (i * 7) % 94));
  }
  void LayerLine() { rex::CallGuest(ctx, base(), game::gfx::kTextLayoutLine, {out, record, 0, text, text + 2 * kLine}); }

  // The same quads written directly: font 0's 10 x 16 cells, white, pen moving by 10.
  void BareLine() {
    uint8_t* p = rex::HostPtr(base(), bare);
    float pen = 0.0f;
    for (uint32_t i = 0; i < kLine; ++i) {
      const uint32_t c = rex::Load16(base(), text + 2 * i);
      // The sheet has 16 columns, so 'A' (65) is column 1, row 4, giving u = 10 and v = 64.
      const float u = float(c % 16) * 10.0f, v = float(c / 16) * 16.0f;
      const float q[4][4] = {{pen, 0, u, v}, {pen + 10, 0, u + 10, v}, {pen + 10, 16, u + 10, v + 16}, {pen, 16, u, v + 16}};
      for (const auto& corner : q) {
        // Guest memory is big-endian, so each float goes out as its swapped bit pattern, as the
        // layout's own stores do.
        rex::StoreBE32(p + game::graphics::text_vertex::kX, std::bit_cast<uint32_t>(corner[0]));
        rex::StoreBE32(p + game::graphics::text_vertex::kY, std::bit_cast<uint32_t>(corner[1]));
        rex::StoreBE32(p + game::graphics::text_vertex::kZ, 0);
        rex::StoreBE32(p + game::graphics::text_vertex::kU, std::bit_cast<uint32_t>(corner[2]));
        rex::StoreBE32(p + game::graphics::text_vertex::kV, std::bit_cast<uint32_t>(corner[3]));
        rex::StoreBE32(p + game::graphics::text_vertex::kColour, 0xFFFFFFFFu);
        p += game::graphics::text_vertex::kSize;
      }
      pen += 10.0f;
    }
  }
};

void BM_TextLayoutLine(benchmark::State& state) {
  Bench b;
  b.LayerLine();
  const std::vector<uint8_t> layer(rex::HostPtr(b.base(), g_first), rex::HostPtr(b.base(), g_last));
  b.BareLine();
  const std::vector<uint8_t> bare(rex::HostPtr(b.base(), b.bare), rex::HostPtr(b.base(), b.bare) + kLine * 4 * game::graphics::text_vertex::kSize);
  // Comparing vectors also compares their lengths, so a missing or extra quad stops the run before
  // any timing.
  if (layer != bare) {
    state.SkipWithError("the layout and the bare loop wrote different vertices");
    return;
  }
  double layer_s = 0, bare_s = 0;
  for (auto _ : state) {
    // Both sides run in every iteration, so a change in machine speed during the run falls on both
    // totals.
    layer_s += game::graphics::testing::Seconds([&] {
      for (uint32_t i = 0; i < kBatch; ++i) b.LayerLine();
    });
    bare_s += game::graphics::testing::Seconds([&] {
      for (uint32_t i = 0; i < kBatch; ++i) {
        b.BareLine();
        // Nothing reads the bare vertices here, so this keeps the compiler from dropping the
        // stores.
        benchmark::ClobberMemory();
      }
    });
  }
  const double glyphs = double(state.iterations()) * kBatch * kLine;
  state.SetItemsProcessed(int64_t(glyphs));
  // Each rate divides by its own side's seconds, not by the loop time, which spans both. A ratio
  // above 1 means the layout is slower than the bare loop.
  state.counters["layout_glyphs_per_s"] = glyphs / layer_s;
  state.counters["bare_glyphs_per_s"] = glyphs / bare_s;
  state.counters["layout_time_ratio"] = layer_s / bare_s;
}
BENCHMARK(BM_TextLayoutLine);

}  // namespace

BENCHMARK_MAIN();
