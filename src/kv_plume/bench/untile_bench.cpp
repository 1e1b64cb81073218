// Untile-and-convert throughput of guest textures (tiled 1024 x 1024 texels: 8:8:8:8 read through a
// swizzle that reverses each texel's bytes, DXT1 and DXT5 with 16-bit byte swaps), against a memcpy of
// the same number of bytes timed in the same iterations: on one thread, and on the conversion workers
// against a memcpy spread over the same workers. Before timing, each decode is checked against the
// element-by-element decode, which is timed too.
//
// Counters, medians over the iterations: untile and memcpy throughput (GB/s) and the untile's share of
// the memcpy's ("of_memcpy%"). --benchmark_repetitions=3 gives medians of runs as well.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "kv_plume/internal.h"

namespace {

using namespace kv_plume;
using Clock = std::chrono::steady_clock;

struct Source {
  TextureFetch f;
  DecodePlan plan;
  DecodedTexture out;
  std::vector<uint8_t> guest;
  std::vector<uint8_t> copy;
  uint32_t extent = 0;
};

Source MakeSource(uint32_t format) {
  Source s;
  s.f.width = s.f.height = 1024;
  s.f.pitch = 1024 / 32;
  s.f.tiled = 1;
  s.f.format = format;
  if (format == kGuestFormat8888) {
    s.f.swizzle = 3 | 2 << 3 | 1 << 6 | 0 << 9;  // w z y x: the bytes of each texel reversed
  } else {
    s.f.endianness = 1;
  }
  uint64_t extent = 0;
  PlanDecode(s.f, s.out, s.plan, extent);
  s.extent = uint32_t(extent);
  s.guest.resize(s.extent);
  std::mt19937 random(7);
  for (auto& b : s.guest) b = uint8_t(random());
  s.out.pixels.assign(size_t(s.out.rowBytes) * s.out.rows, 0);
  s.copy.assign(s.out.pixels.size(), 0);
  return s;
}

// The decode one element at a time, each offset worked out from scratch.
void ElementByElement(const Source& s, DecodedTexture& out, uint32_t first, uint32_t end) {
  const DecodePlan& p = s.plan;
  const uint32_t bytes = 1u << p.b;
  for (uint32_t y = first; y < end; ++y) {
    for (uint32_t x = 0; x < p.W; ++x) {
      const uint64_t o = p.tiled ? TiledOffset2D(x, y, p.P, p.b) : (uint64_t(y) * p.P + x) << p.b;
      if (o + bytes > s.extent) continue;
      const uint8_t* src = s.guest.data() + o;
      if (out.blockSize == 4) {
        uint8_t* dst = &out.pixels[size_t(y) * out.rowBytes + size_t(x) * bytes];
        std::memcpy(dst, src, bytes);
        SwapEndian(dst, bytes, s.f.endianness);
        continue;
      }
      uint8_t channel[4];
      if (p.b == 2) {
        std::memcpy(channel, src, 4);
      } else {
        const bool swap = s.f.endianness == 1;
        channel[0] = src[swap ? 1 : 0];
        channel[1] = channel[2] = channel[3] = src[swap ? 0 : 1];
      }
      uint8_t* dst = &out.pixels[size_t(y) * out.rowBytes + size_t(x) * 4];
      for (uint32_t c = 0; c < 4; ++c) {
        const uint32_t k = SwizzleSelector(s.f.swizzle, c);
        dst[c] = k <= 3 ? channel[k] : k == 4 ? 0 : k == 5 ? 255 : channel[c];
      }
    }
  }
}

double Median(std::vector<double>& v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

enum class Way { kBest, kPortable, kSsse3, kElementByElement };

void Untile(benchmark::State& state, uint32_t format, Way way, bool workers) {
  Source s = MakeSource(format);
  if (way == Way::kSsse3 && BestUntileIsa() < UntileIsa::kSsse3) return state.SkipWithError("no SSSE3 here");
  const UntileIsa isa = way == Way::kPortable ? UntileIsa::kPortable
                        : way == Way::kSsse3  ? UntileIsa::kSsse3
                                              : BestUntileIsa();
  const ParallelJob job = [&](uint32_t first, uint32_t end) {
    if (way == Way::kElementByElement) {
      ElementByElement(s, s.out, first, end);
    } else {
      DecodeRowsWith(isa, s.f, s.plan, s.guest.data(), s.extent, s.out, first, end);
    }
  };
  // The same bytes copied, in the same bands of rows.
  const ParallelJob copyJob = [&](uint32_t first, uint32_t end) {
    const size_t row = s.out.rowBytes;
    std::memcpy(s.copy.data() + first * row, s.guest.data() + first * row, (end - first) * row);
  };
  if (workers) EnsureWorkerPool();
  auto run = [&](const ParallelJob& j) {
    if (workers) {
      ParallelFor(j, s.out.rows);
    } else {
      j(0, s.out.rows);
    }
  };

  DecodedTexture expected = s.out;
  ElementByElement(s, expected, 0, expected.rows);
  run(job);
  run(copyJob);
  if (s.out.pixels != expected.pixels) return state.SkipWithError("the decode differs from the element-by-element one");
  if (std::memcmp(s.copy.data(), s.guest.data(), s.copy.size()) != 0) return state.SkipWithError("memcpy differs");

  // Each iteration times both sides back to back; the medians of the per-iteration figures keep a
  // moment when the machine was busy elsewhere from deciding the result.
  std::vector<double> untileS, copyS, ratio;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    run(job);
    const auto t1 = Clock::now();
    run(copyJob);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(s.out.pixels.data());
    benchmark::DoNotOptimize(s.copy.data());
    untileS.push_back(std::chrono::duration<double>(t1 - t0).count());
    copyS.push_back(std::chrono::duration<double>(t2 - t1).count());
    ratio.push_back(copyS.back() / untileS.back());
  }
  const double bytes = double(s.out.pixels.size());
  state.counters["untile_GB/s"] = bytes / Median(untileS) / 1e9;
  state.counters["memcpy_GB/s"] = bytes / Median(copyS) / 1e9;
  state.counters["of_memcpy%"] = 100.0 * Median(ratio);
  state.counters["threads"] = double(workers ? WorkerCount() + 1 : 1);
}

BENCHMARK_CAPTURE(Untile, 8888_one_thread, kGuestFormat8888, Way::kBest, false)->UseRealTime();
BENCHMARK_CAPTURE(Untile, 8888_workers, kGuestFormat8888, Way::kBest, true)->UseRealTime();
BENCHMARK_CAPTURE(Untile, dxt1_one_thread, kGuestFormatDxt1, Way::kBest, false)->UseRealTime();
BENCHMARK_CAPTURE(Untile, dxt1_workers, kGuestFormatDxt1, Way::kBest, true)->UseRealTime();
BENCHMARK_CAPTURE(Untile, dxt5_one_thread, kGuestFormatDxt45, Way::kBest, false)->UseRealTime();
BENCHMARK_CAPTURE(Untile, dxt5_workers, kGuestFormatDxt45, Way::kBest, true)->UseRealTime();
// The other kernels on one thread, and the element-by-element decode the kernels replaced.
BENCHMARK_CAPTURE(Untile, 8888_ssse3, kGuestFormat8888, Way::kSsse3, false)->UseRealTime();
BENCHMARK_CAPTURE(Untile, 8888_portable, kGuestFormat8888, Way::kPortable, false)->UseRealTime();
BENCHMARK_CAPTURE(Untile, 8888_element_by_element, kGuestFormat8888, Way::kElementByElement, false)->UseRealTime();
BENCHMARK_CAPTURE(Untile, dxt1_portable, kGuestFormatDxt1, Way::kPortable, false)->UseRealTime();
BENCHMARK_CAPTURE(Untile, dxt1_element_by_element, kGuestFormatDxt1, Way::kElementByElement, false)->UseRealTime();
BENCHMARK_CAPTURE(Untile, dxt5_portable, kGuestFormatDxt45, Way::kPortable, false)->UseRealTime();
BENCHMARK_CAPTURE(Untile, dxt5_element_by_element, kGuestFormatDxt45, Way::kElementByElement, false)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
