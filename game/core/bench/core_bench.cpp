// Formatted output and number parsing per second beside glibc's snprintf and strtod in the same
// run, and matrix multiplies and point transforms per second.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "game/core/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
namespace addr = game::core::addr;

// Times guest routines called through the dispatcher and, for formatting and number parsing, the
// host C library on the same kind of work. The guest benchmarks share one lazily built runtime,
// register context and arena; they lay out their inputs there first, then time only the loop over
// the benchmark state. Arguments go in general registers from r3, and results come back in r3, f1
// or guest memory. Each benchmark reports items rather than iterations, so that a guest rate can
// be set beside its host counterpart.
struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0;
  uint32_t next = 0;
  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(16 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    // The arena's first 1 MB is the stack, which grows down from just under this point; data grows
    // up from it through the remaining 15 MB.
    next = arena + (1 << 20);
    ctx.r1 = arena + (1 << 20) - 0x100;  // the guest stack below the data
  }
  uint8_t* base() { return runtime.base(); }
  // Hands out arena space in steps of 16 bytes: 4 takes 16 and 20 takes 32. Nothing is given back,
  // so each run of a benchmark function takes fresh space.
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    next += (n + 15) & ~15u;
    return a;
  }
  uint32_t Text(const std::string& s) {
    const uint32_t a = Bytes(uint32_t(s.size()) + 1);
    rex::StoreString(base(), a, s);
    return a;
  }
  // Fills r3, r4 and so on in argument order. The context is kept between calls, so registers not
  // set here hold what the last call left, and results must be read before the next call.
  void Call(uint32_t address, std::initializer_list<uint64_t> args) {
    unsigned r = 3;
    for (uint64_t v : args) ctx.gpr(r++) = v;
    rex::CallGuest(ctx, base(), address);
  }
};

// Built on first use and never destroyed, so the runtime's destructor does not run at exit.
Guest& G() {
  static Guest* g = new Guest();
  return *g;
}

// A mix of conversions as the game's text output uses them.
struct FormatCase {
  const char* format;
  double d;
  int i;
};
const FormatCase kFormatMix[] = {
    {"Score %d", 0, 123456}, {"%08X", 0, 0xBEEF}, {"%.2f", 3.14159, 0}, {"%6.1f%%", 87.25, 0},
    {"%e", 6.02214076e23, 0}, {"%g", 0.000123, 0}, {"%-10d|", 0, -42}, {"%f", 1234.5678, 0},
};

void BM_FormatGuest(benchmark::State& state) {
  Guest& g = G();
  const uint32_t buf = g.Bytes(256);
  std::vector<std::pair<uint32_t, uint32_t>> prepared;  // format, argument list
  for (const FormatCase& c : kFormatMix) {
    // Each format has one conversion, so a single eight-byte slot is its whole argument list.
    const uint32_t args = g.Bytes(8);
    const bool is_float = std::string(c.format).find_first_of("feg") != std::string::npos;
    // A double is stored as its bit pattern, an integer widened with its sign: -42 becomes
    // 0xFFFFFFFFFFFFFFD6.
    rex::Store64(g.base(), args, is_float ? std::bit_cast<uint64_t>(c.d) : uint64_t(int64_t(c.i)));
    prepared.emplace_back(g.Text(c.format), args);
  }
  for (auto _ : state) {
    for (auto [format, args] : prepared) {
      g.Call(addr::kFormatStringV, {buf, 256, format, args});
      benchmark::DoNotOptimize(g.ctx.r3);
    }
  }
  // One iteration runs all eight formats, so the rate is per formatted string.
  state.SetItemsProcessed(state.iterations() * int64_t(prepared.size()));
}
BENCHMARK(BM_FormatGuest);

void BM_FormatGlibc(benchmark::State& state) {
  char buf[256];
  for (auto _ : state) {
    for (const FormatCase& c : kFormatMix) {
      const bool is_float = std::string_view(c.format).find_first_of("feg") != std::string_view::npos;
      const int n = is_float ? std::snprintf(buf, sizeof buf, c.format, c.d) : std::snprintf(buf, sizeof buf, c.format, c.i);
      benchmark::DoNotOptimize(n);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(std::size(kFormatMix)));
}
BENCHMARK(BM_FormatGlibc);

// The fixed seed gives the guest and host parsers the same 256 texts.
std::vector<std::string> NumberTexts() {
  std::mt19937_64 rng(1);
  std::vector<std::string> texts;
  char buf[64];
  for (int i = 0; i < 256; ++i) {
    // One to fifteen significant digits of a number below 1,000,000 scaled by 2^-20 to 2^19. Short
    // precisions bring in exponent forms: 123456 at two digits is 1.2e+05.
    std::snprintf(buf, sizeof buf, "%.*g", 1 + int(rng() % 15), std::ldexp(double(rng() % 1000000), int(rng() % 40) - 20));
    texts.emplace_back(buf);
  }
  return texts;
}

void BM_ParseDoubleGuest(benchmark::State& state) {
  Guest& g = G();
  const uint32_t end_ref = g.Bytes(4);
  std::vector<uint32_t> texts;
  for (const std::string& t : NumberTexts()) texts.push_back(g.Text(t));
  for (auto _ : state) {
    for (uint32_t t : texts) {
      // Resets the end reference to just before the text, so no position from an earlier call
      // carries over. The store is inside the timed loop.
      rex::Store32(g.base(), end_ref, t - 1);
      g.Call(addr::kStrToDouble, {t, end_ref});
      benchmark::DoNotOptimize(g.ctx.f1);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(BM_ParseDoubleGuest);

void BM_ParseDoubleGlibc(benchmark::State& state) {
  const std::vector<std::string> texts = NumberTexts();
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(BM_ParseDoubleGlibc);

void BM_ParseIntGuest(benchmark::State& state) {
  Guest& g = G();
  const uint32_t end_ref = g.Bytes(4);
  std::vector<uint32_t> texts;
  std::mt19937_64 rng(2);
  // The low 32 bits of each draw, taken as signed, cover negative and positive values.
  for (int i = 0; i < 256; ++i) texts.push_back(g.Text(std::to_string(int32_t(rng()))));
  for (auto _ : state) {
    for (uint32_t t : texts) {
      rex::Store32(g.base(), end_ref, t - 1);
      g.Call(addr::kStrToInt32, {t, end_ref, 10});
      benchmark::DoNotOptimize(g.ctx.r3);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(BM_ParseIntGuest);

void BM_ParseIntGlibc(benchmark::State& state) {
  std::vector<std::string> texts;
  // The seed and the conversion below must match the guest benchmark's, or the two would parse
  // different texts.
  std::mt19937_64 rng(2);
  for (int i = 0; i < 256; ++i) texts.push_back(std::to_string(int32_t(rng())));
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(std::strtol(t.c_str(), nullptr, 10));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(BM_ParseIntGlibc);

uint32_t RandomMatrix(Guest& g, std::mt19937& rng) {
  const uint32_t m = g.Bytes(64);
  std::uniform_real_distribution<float> d(-2, 2);
  for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(g.base(), m + 4 * k, d(rng));
  return m;
}

void BM_Mat4Multiply(benchmark::State& state) {
  Guest& g = G();
  std::mt19937 rng(3);
  const uint32_t a = RandomMatrix(g, rng), b = RandomMatrix(g, rng), dst = g.Bytes(64);
  for (auto _ : state) {
    g.Call(addr::kMat4Multiply, {dst, a, b});
    // The product is left in guest memory, not in a register, so the compiler is told that memory
    // may be read.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4TransformPoints(benchmark::State& state) {
  Guest& g = G();
  std::mt19937 rng(4);
  const uint32_t m = RandomMatrix(g, rng);
  const uint32_t count = 1024;
  const uint32_t points = g.Bytes(12 * count);
  // Coordinates cycle through 0 to 4 in quarters, all exact in single precision: point 0 is (0,
  // 0.25, 0.5) and point 5 is (3.75, 4, 0).
  for (uint32_t k = 0; k < 3 * count; ++k) rex::StoreF32(g.base(), points + 4 * k, float(k % 17) * 0.25f);
  for (auto _ : state) {
    // Both point arguments name the same block, so whatever one call writes there is the next
    // call's input.
    g.Call(addr::kMat4TransformPoints, {m, points, points, count});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Mat4TransformPoints);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
