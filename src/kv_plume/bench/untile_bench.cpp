// Untile-and-convert throughput of guest textures (tiled 8:8:8:8, DXT1 and DXT5, 1024 x 1024 texels),
// in guest bytes per second, on one thread and on the conversion workers; against a plain memcpy of the
// same number of bytes in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "kv_plume/internal.h"

namespace {

using namespace kv_plume;

struct Source {
  TextureFetch f;
  DecodePlan plan;
  DecodedTexture out;
  std::vector<uint8_t> guest;
  uint32_t extent = 0;
};

Source MakeSource(uint32_t format) {
  Source s;
  s.f.width = s.f.height = 1024;
  s.f.pitch = 1024 / 32;
  s.f.tiled = 1;
  s.f.format = format;
  s.f.endianness = format == kGuestFormat8888 ? 0 : 1;
  uint64_t extent = 0;
  PlanDecode(s.f, s.out, s.plan, extent);
  s.extent = uint32_t(extent);
  s.guest.resize(s.extent);
  std::mt19937 random(7);
  for (auto& b : s.guest) b = uint8_t(random());
  s.out.pixels.assign(size_t(s.out.rowBytes) * s.out.rows, 0);
  return s;
}

void Untile(benchmark::State& state, uint32_t format, bool workers) {
  Source s = MakeSource(format);
  if (workers) EnsureWorkerPool();
  const ParallelJob job = [&](uint32_t first, uint32_t end) {
    DecodeRows(s.f, s.plan, s.guest.data(), s.extent, s.out, first, end);
  };
  for (auto _ : state) {
    if (workers) {
      ParallelFor(job, s.out.rows);
    } else {
      job(0, s.out.rows);
    }
    benchmark::DoNotOptimize(s.out.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.out.pixels.size()));
  state.counters["threads"] = double(workers ? WorkerCount() + 1 : 1);
}

void Memcpy(benchmark::State& state, uint32_t format) {
  Source s = MakeSource(format);
  for (auto _ : state) {
    std::memcpy(s.out.pixels.data(), s.guest.data(), std::min(s.guest.size(), s.out.pixels.size()));
    benchmark::DoNotOptimize(s.out.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.out.pixels.size()));
}

BENCHMARK_CAPTURE(Memcpy, 8888, kGuestFormat8888);
BENCHMARK_CAPTURE(Untile, 8888_one_thread, kGuestFormat8888, false);
BENCHMARK_CAPTURE(Untile, 8888_workers, kGuestFormat8888, true)->UseRealTime();
BENCHMARK_CAPTURE(Memcpy, dxt1, kGuestFormatDxt1);
BENCHMARK_CAPTURE(Untile, dxt1_one_thread, kGuestFormatDxt1, false);
BENCHMARK_CAPTURE(Untile, dxt1_workers, kGuestFormatDxt1, true)->UseRealTime();
BENCHMARK_CAPTURE(Memcpy, dxt5, kGuestFormatDxt45);
BENCHMARK_CAPTURE(Untile, dxt5_one_thread, kGuestFormatDxt45, false);
BENCHMARK_CAPTURE(Untile, dxt5_workers, kGuestFormatDxt45, true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
