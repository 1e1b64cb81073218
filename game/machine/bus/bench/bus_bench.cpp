// Bus reads and writes per second by width on work RAM, through the dispatchers, the region table
// and the work-RAM handlers, beside a plain byte-swapping copy between the same bytes in the same
// run. Both sides first run once on the same addresses and must leave the same bytes; the counters
// give each side's accesses per second and the ratio of their times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

// Accesses in one pass; at 16 bytes each, the widest pass needs a 64 KB buffer.
constexpr uint32_t kAccesses = 4096;
// Both tables are ordered by width to match WidthIndex, so an entry moved in one must move in all
// three.
constexpr uint32_t kReads[6] = {game::mc::kBusRead8,  game::mc::kBusRead16,  game::mc::kBusRead32,
                                game::mc::kBusRead64, game::mc::kBusRead96, game::mc::kBusRead128};
constexpr uint32_t kWrites[6] = {game::mc::kBusWrite8,  game::mc::kBusWrite16,  game::mc::kBusWrite32,
                                 game::mc::kBusWrite64, game::mc::kBusWrite96, game::mc::kBusWrite128};

// Any width not named here falls through to index 5, the 16-byte entry.
constexpr uint32_t WidthIndex(uint32_t w) { return w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : w == 8 ? 3 : w == 12 ? 4 : 5; }

// Owns the runtime, the guest context and the inputs that every benchmark reuses.
struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t buffers = 0;  // kAccesses x 16 bytes of destinations or sources
  std::vector<uint32_t> addresses;

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    auto* heap = runtime.memory()->LookupHeap(0x40000000u);
    uint32_t stack = 0;
    const uint32_t rw = rex::memory::kProtectRead | rex::memory::kProtectWrite;
    const uint32_t commit = rex::memory::kAllocationReserve | rex::memory::kAllocationCommit;
    heap->Alloc(0x40000, 0x10000, commit, rw, true, &stack);
    heap->Alloc(kAccesses * 16, 0x10000, commit, rw, false, &buffers);
    // Guest stacks grow downwards, so r1 starts near the top of the block, with 0x100 bytes left
    // above it.
    ctx.r1 = stack + 0x40000 - 0x100;
    // The fixed seed gives every run the same addresses and contents, which keeps results
    // comparable.
    std::mt19937 rng(7);
    // The largest offset is size - 17, so even a 16-byte access ends inside work RAM. Addresses
    // are not aligned to the width.
    for (uint32_t i = 0; i < kAccesses; ++i) addresses.push_back(game::machine::kWorkRamStart + rng() % (game::machine::kWorkRamSize - 16));
    for (uint32_t i = 0; i < game::machine::kWorkRamSize; i += 4) rex::Store32(runtime.base(), game::mc::kWorkRam + i, rng());
    for (uint32_t i = 0; i < kAccesses * 16; i += 4) rex::Store32(runtime.base(), buffers + i, rng());
  }
  uint8_t* base() { return runtime.base(); }
  uint8_t* WorkRam() { return rex::HostPtr(base(), game::mc::kWorkRam); }
};

// Built on first use and never destroyed. Benchmarks therefore see the buffers and work RAM as
// earlier ones left them, which is why each makes its own comparison before timing.
Bench& Shared() {
  static Bench* bench = new Bench();
  return *bench;
}

// The plain copy: W bytes, a halfword or each word turned round.
template <uint32_t W>
inline void SwapCopy(uint8_t* to, const uint8_t* from) {
  uint8_t t[W];
  std::memcpy(t, from, W);
  if constexpr (W == 2) {
    std::swap(t[0], t[1]);
  } else if constexpr (W >= 4) {
    // Each word is turned round on its own, not the whole value: bytes 0 1 2 3 4 5 6 7 become 3 2
    // 1 0 7 6 5 4. This also covers 12 bytes as three words.
    for (uint32_t k = 0; k < W; k += 4) {
      uint32_t v;
      std::memcpy(&v, t + k, 4);
      v = __builtin_bswap32(v);
      std::memcpy(t + k, &v, 4);
    }
  }
  std::memcpy(to, t, W);
}

// Results are packed W bytes apart, the same layout PlainReads uses, so the two can be compared in
// one memcmp.
template <uint32_t W>
void BusReads(Bench& b, uint32_t dispatcher) {
  for (uint32_t i = 0; i < kAccesses; ++i) rex::CallGuest(b.ctx, b.base(), dispatcher, {b.buffers + W * i, b.addresses[i]});
}
template <uint32_t W>
void PlainReads(Bench& b, uint8_t* out) {
  uint8_t* ram = b.WorkRam();
  for (uint32_t i = 0; i < kAccesses; ++i) SwapCopy<W>(out + W * i, ram + (b.addresses[i] - game::machine::kWorkRamStart));
}
// Writes take the address first and the buffer second, the reverse of reads. Random targets may
// overlap, so both sides must go through i in the same order for the last write to win alike.
template <uint32_t W>
void BusWrites(Bench& b, uint32_t dispatcher) {
  for (uint32_t i = 0; i < kAccesses; ++i) rex::CallGuest(b.ctx, b.base(), dispatcher, {b.addresses[i], b.buffers + W * i});
}
// Takes the RAM to write as a parameter so that the plain side can work on a private copy.
template <uint32_t W>
void PlainWrites(Bench& b, uint8_t* ram) {
  const uint8_t* in = rex::HostPtr(b.base(), b.buffers);
  for (uint32_t i = 0; i < kAccesses; ++i) SwapCopy<W>(ram + (b.addresses[i] - game::machine::kWorkRamStart), in + W * i);
}

template <typename F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The rates divide by each side's own time: 1000 iterations are 4,096,000 accesses, and 0.4 s
// against 0.1 s gives 10.24 and 40.96 million per second and a ratio of 4. The library's own item
// rate covers both sides together.
void Report(benchmark::State& state, double bus, double plain) {
  const double n = double(state.iterations()) * kAccesses;
  state.SetItemsProcessed(int64_t(n));
  state.counters["bus_per_s"] = n / bus;
  state.counters["plain_per_s"] = n / plain;
  state.counters["bus_time_ratio"] = bus / plain;
}

template <uint32_t W>
void BM_Read(benchmark::State& state) {
  Bench& b = Shared();
  const uint32_t dispatcher = kReads[WidthIndex(W)];
  std::vector<uint8_t> plain(kAccesses * W);
  BusReads<W>(b, dispatcher);
  PlainReads<W>(b, plain.data());
  if (std::memcmp(plain.data(), rex::HostPtr(b.base(), b.buffers), plain.size()) != 0) {
    state.SkipWithError("the bus and the plain copy read different bytes");
    // SkipWithError does not leave the function, so the return is needed to keep the timed loop
    // from running.
    return;
  }
  double bus = 0, copy = 0;
  for (auto _ : state) {
    // The two sides alternate within an iteration, so a change in machine load falls on both.
    bus += Seconds([&] { BusReads<W>(b, dispatcher); });
    copy += Seconds([&] { PlainReads<W>(b, plain.data()); });
    // Keeps the compiler from dropping the plain copy as unused work.
    benchmark::DoNotOptimize(plain.data());
  }
  Report(state, bus, copy);
}

template <uint32_t W>
void BM_Write(benchmark::State& state) {
  Bench& b = Shared();
  const uint32_t dispatcher = kWrites[WidthIndex(W)];
  // Copied before the bus writes, so both sides start from equal contents; comparing all of work
  // RAM then also shows a write that landed in the wrong place.
  std::vector<uint8_t> ram(b.WorkRam(), b.WorkRam() + game::machine::kWorkRamSize);
  BusWrites<W>(b, dispatcher);
  PlainWrites<W>(b, ram.data());
  if (std::memcmp(ram.data(), b.WorkRam(), ram.size()) != 0) {
    state.SkipWithError("the bus and the plain copy wrote different bytes");
    return;
  }
  double bus = 0, copy = 0;
  for (auto _ : state) {
    bus += Seconds([&] { BusWrites<W>(b, dispatcher); });
    copy += Seconds([&] { PlainWrites<W>(b, ram.data()); });
    benchmark::DoNotOptimize(ram.data());
  }
  Report(state, bus, copy);
}

BENCHMARK(BM_Read<1>);
BENCHMARK(BM_Read<2>);
BENCHMARK(BM_Read<4>);
BENCHMARK(BM_Read<8>);
BENCHMARK(BM_Read<12>);
BENCHMARK(BM_Read<16>);
BENCHMARK(BM_Write<1>);
BENCHMARK(BM_Write<2>);
BENCHMARK(BM_Write<4>);
BENCHMARK(BM_Write<8>);
BENCHMARK(BM_Write<12>);
BENCHMARK(BM_Write<16>);

}  // namespace

BENCHMARK_MAIN();
