// The gzip wrappers beside zlib called directly on the same data in the same run: the streaming
// inflater into 16 KB windows as the resource manager drives it, and the one-shot uncompress. Both
// sides are checked to give the same bytes first; the ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/support/addresses.h"
#include "game/support/inflate_stream_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
// Times guest gzip decompression against host zlib in two pairs, streaming and one-shot, over one
// generated 4 MB input. A single Guest object, built on first use, owns the runtime, the data, its
// compressed form and the guest buffers, and both sides of a pair read the same compressed bytes
// and write to the same buffers. main compares the outputs first, then runs the benchmarks through
// a reporter that keeps times by name, and divides those times at the end.
constexpr uint32_t kWindow = 0x4000;
constexpr uint32_t kChunk = 0x8000;  // compressed bytes handed over per feed
constexpr size_t kDataSize = 4 << 20;

// Holds one guest arena: the first megabyte is the guest stack, and buffers are handed out upwards
// from there and never given back.
struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, next = 0;
  std::string data, gz;
  // gz_at is the guest copy of gz, window the streaming output, whole the one-shot output, record
  // the inflater's state and size_ref the one-shot's size word.
  uint32_t gz_at = 0, window = 0, whole = 0, record = 0, size_ref = 0;

  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(32 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    // r1 is the PowerPC stack pointer and the stack grows down, away from the buffers that begin
    // at the megabyte mark. The 0x100 bytes above it leave room for what a callee stores in its
    // caller's frame.
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    // Data that compresses about as the game's resources do: text and tables with some noise.
    std::mt19937 rng(1);
    data.resize(kDataSize);
    // About one byte in seven is random and the rest repeat a 15-character phrase. The fixed seed
    // gives the same data on each run.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(rng() % 7 == 0 ? rng() : "corvane racing "[i % 15]);
    // compressBound allows for the smaller zlib wrapper; the extra bytes cover gzip's header and
    // trailer, so that one deflate call can finish.
    uLongf n = compressBound(uLong(data.size())) + 64;
    gz.resize(n);
    z_stream z{};
    // 31 is 15 + 16: a 32 KB window with the gzip wrapper. The inflateInit2 calls below use the
    // same value.
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(gz.data());
    z.avail_out = uInt(gz.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    // Cut to the bytes written, because gz.size() serves as the compressed length from here on.
    gz.resize(z.total_out);
    deflateEnd(&z);
    gz_at = Bytes(uint32_t(gz.size()));
    rex::CopyToGuest(base(), gz_at, gz.data(), gz.size());
    window = Bytes(kWindow);
    whole = Bytes(uint32_t(data.size()));
    record = Bytes(game::support::inflate_stream::kSize);
    size_ref = Bytes(4);
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    // Rounds sizes up to a multiple of 16, so the 4-byte size word takes 16 bytes and the next
    // address stays aligned.
    next += (n + 15) & ~15u;
    return a;
  }
  int32_t Call(uint32_t address, std::initializer_list<uint64_t> args) {
    return int32_t(rex::CallGuest(ctx, base(), address, args));
  }

  // The resource manager's pump over the whole stream; `sink` sees every window's output.
  template <typename Sink>
  void StreamGuest(Sink sink) {
    Call(game::sup::kInflateStreamInit, {record});
    Call(game::sup::kInflateStreamBegin, {record, window, kWindow});
    for (uint32_t at = 0; at < gz.size(); at += kChunk) {
      const uint32_t n = std::min<uint32_t>(kChunk, uint32_t(gz.size()) - at);
      int32_t r;
      do {
        // The record keeps a running total, so a window's own output is the difference across the
        // feed.
        const uint32_t before = rex::Load32(base(), record + game::support::inflate_stream::kTotalOut);
        Call(game::sup::kInflateStreamSetOutput, {record, window, kWindow});
        // While the window fills up, the same piece is passed again with the same address and
        // length, so the place reached inside it is the inflater's to remember, not this loop's.
        r = Call(game::sup::kInflateStreamFeed, {record, gz_at + at, n});
        sink(rex::HostPtr(base(), window), rex::Load32(base(), record + game::support::inflate_stream::kTotalOut) - before);
      } while (r == game::support::inflate_stream::kOutputFull);
      if (r != 0) break;
    }
  }

  // zlib driven the same way, with its stream on the host and the same guest windows.
  template <typename Sink>
  void StreamDirect(Sink sink) {
    z_stream z{};
    inflateInit2(&z, 31);
    for (uint32_t at = 0; at < gz.size(); at += kChunk) {
      // Set once per piece, outside the inner loop, because zlib advances next_in and avail_in
      // itself.
      z.next_in = rex::HostPtr(base(), gz_at + at);
      z.avail_in = std::min<uint32_t>(kChunk, uint32_t(gz.size()) - at);
      int r;
      do {
        z.next_out = rex::HostPtr(base(), window);
        z.avail_out = kWindow;
        r = inflate(&z, Z_NO_FLUSH);
        sink(rex::HostPtr(base(), window), kWindow - z.avail_out);
      } while (r == Z_OK && z.avail_in > 0);
      // Z_STREAM_END leaves through here as well as errors; the caller tells them apart by
      // comparing the output.
      if (r != Z_OK) break;
    }
    inflateEnd(&z);
  }

  int32_t OneShotGuest() {
    // The word holds the capacity going in and the size produced coming out, so it is set again
    // before each call.
    rex::Store32(base(), size_ref, uint32_t(data.size()));
    return Call(game::sup::kGzipUncompress, {whole, size_ref, gz_at, gz.size()});
  }
  int OneShotDirect() {
    z_stream z{};
    z.next_in = rex::HostPtr(base(), gz_at);
    z.avail_in = uInt(gz.size());
    z.next_out = rex::HostPtr(base(), whole);
    z.avail_out = uInt(data.size());
    inflateInit2(&z, 31);
    // The output buffer holds all the data, so one call with Z_FINISH is enough. Success is
    // Z_STREAM_END here, but 0 on the guest side.
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r;
  }
};

// Never deleted, so no runtime teardown happens at exit. CheckSameOutput makes the first call,
// which keeps the setup out of the timings.
Guest& G() {
  static Guest* g = new Guest();
  return *g;
}

// Both sides give the data back before anything is timed.
void CheckSameOutput() {
  Guest& g = G();
  std::string guest_out, direct_out;
  g.StreamGuest([&](const uint8_t* p, uint32_t n) { guest_out.append(reinterpret_cast<const char*>(p), n); });
  g.StreamDirect([&](const uint8_t* p, uint32_t n) { direct_out.append(reinterpret_cast<const char*>(p), n); });
  if (guest_out != g.data || direct_out != g.data) {
    std::fprintf(stderr, "streaming outputs differ from the data\n");
    std::exit(1);
  }
  const std::string& data = g.data;
  if (g.OneShotGuest() != 0 || rex::Load32(g.base(), g.size_ref) != data.size() ||
      std::string(reinterpret_cast<const char*>(rex::HostPtr(g.base(), g.whole)), data.size()) != data) {
    std::fprintf(stderr, "GzipUncompress differs from the data\n");
    std::exit(1);
  }
  // Both one-shots write to the same buffer; without the wipe, the guest's bytes would let zlib's
  // check pass even if zlib wrote nothing.
  rex::FillGuest(g.base(), g.whole, 0, data.size());
  if (g.OneShotDirect() != Z_STREAM_END ||
      std::string(reinterpret_cast<const char*>(rex::HostPtr(g.base(), g.whole)), data.size()) != data) {
    std::fprintf(stderr, "zlib's one-shot differs from the data\n");
    std::exit(1);
  }
}

void BM_InflateStream(benchmark::State& state) {
  Guest& g = G();
  uint64_t bytes = 0;
  // The sink only adds up sizes, so no copying is timed, and the throughput counts decompressed
  // bytes.
  for (auto _ : state) g.StreamGuest([&](const uint8_t*, uint32_t n) { bytes += n; });
  state.SetBytesProcessed(int64_t(bytes));
}
void BM_ZlibStream(benchmark::State& state) {
  Guest& g = G();
  uint64_t bytes = 0;
  for (auto _ : state) g.StreamDirect([&](const uint8_t*, uint32_t n) { bytes += n; });
  state.SetBytesProcessed(int64_t(bytes));
}
void BM_GzipUncompress(benchmark::State& state) {
  Guest& g = G();
  for (auto _ : state) benchmark::DoNotOptimize(g.OneShotGuest());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.data.size()));
}
void BM_ZlibOneShot(benchmark::State& state) {
  Guest& g = G();
  for (auto _ : state) benchmark::DoNotOptimize(g.OneShotDirect());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.data.size()));
}
BENCHMARK(BM_InflateStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibOneShot)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's processor time per iteration for the ratios (steadier than wall time on a
// machine other work shares).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Skips aggregates such as mean and median. With repetitions, the last run under a name
      // replaces the earlier ones.
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    // Still hands the runs to the base class, which prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CheckSameOutput();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* ours, const char* reference) {
    // A benchmark left out by a command-line filter has no entry, and its pair then prints no
    // ratio.
    auto a = reporter.times.find(ours), b = reporter.times.find(reference);
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0) {
      std::printf("%s / %s: %.3fx (goal <= 1.1x)\n", ours, reference, a->second / b->second);
    }
  };
  // The names must equal the registered ones, and both of a pair use milliseconds, so the unit
  // cancels: 11 ms over 10 ms prints 1.100x. The goal is only printed; a higher ratio doesn't
  // change the exit code.
  ratio("BM_InflateStream", "BM_ZlibStream");
  ratio("BM_GzipUncompress", "BM_ZlibOneShot");
  benchmark::Shutdown();
  return 0;
}
