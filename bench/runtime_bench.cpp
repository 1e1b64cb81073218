// The cost of a guest call through the dispatcher and of big-endian guest access, each beside the
// plain host equivalent in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "corvane_bench/ratios.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

// Times one small guest function reached by several routes, and 256 KiB passes of 32-bit loads and
// stores, so that the cost of each route shows against plain host code. The call benchmarks run
// the same Leaf, so what differs between them is the way to it. All guest cases share one runtime,
// set up on first use. main pairs benchmarks by their registered names and prints the ratio of
// each pair.
constexpr uint32_t kLeaf = 0x82120100u;
constexpr uint32_t kOutsideCode = 0x40001000u;
constexpr uint32_t kInWindow = 0x8F000100u;  // an entry point no image address fixes

// Not inlined, so that the direct-call benchmarks still make a real call instead of folding the
// addition into their loops.
[[gnu::noinline]] void Leaf(PPCContext& ctx, uint8_t*) { ctx.r3 = ctx.r3 + 1; }
REX_GUEST_FUNCTION(kLeaf, Leaf)
constexpr rex::OwnFunction kOwnLeaf[] = {{kLeaf, &Leaf}};

// Built once, on the first call, and never deleted, so no runtime destructor runs at exit. The
// functions are set only after Setup has succeeded.
rex::Runtime& SharedRuntime() {
  static rex::Runtime* runtime = [] {
    auto* r = new rex::Runtime();
    if (!r->Setup(rex::PPCImageInfo{})) std::abort();
    r->dispatcher()->SetFunction(kOutsideCode, &Leaf);
    r->dispatcher()->SetFunction(kInWindow, &Leaf);
    return r;
  }();
  return *runtime;
}

void BM_GuestCallInCodeRange(benchmark::State& state) {
  rex::Runtime& rt = SharedRuntime();
  PPCContext ctx;
  for (auto _ : state) {
    rex::CallGuest(ctx, rt.base(), kLeaf);
    // Makes the result count as used, so the compiler cannot drop the work of the loop.
    benchmark::DoNotOptimize(ctx.r3);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuestCallInCodeRange);

void BM_GuestCallOutsideCodeRange(benchmark::State& state) {
  rex::Runtime& rt = SharedRuntime();
  PPCContext ctx;
  for (auto _ : state) {
    rex::CallGuest(ctx, rt.base(), kOutsideCode);
    benchmark::DoNotOptimize(ctx.r3);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuestCallOutsideCodeRange);

void BM_GuestCallInWindow(benchmark::State& state) {
  rex::Runtime& rt = SharedRuntime();
  PPCContext ctx;
  for (auto _ : state) {
    rex::CallGuest(ctx, rt.base(), kInWindow);
    benchmark::DoNotOptimize(ctx.r3);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuestCallInWindow);

void BM_PlainIndirectHostCall(benchmark::State& state) {
  rex::Runtime& rt = SharedRuntime();
  PPCContext ctx;
  // A volatile pointer is read again in each iteration, which stops the compiler from seeing that
  // it is Leaf and making the call direct.
  rex::runtime::GuestFunction volatile fn = &Leaf;
  for (auto _ : state) {
    fn(ctx, rt.base());
    benchmark::DoNotOptimize(ctx.r3);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainIndirectHostCall);

// A module's call of its own function: the check that the function still stands, then the direct call.
void BM_OwnCallWhileItStands(benchmark::State& state) {
  rex::Runtime& rt = SharedRuntime();
  PPCContext ctx;
  // Without this check a replaced function would send the loop down the CallGuest branch, and the
  // ratio would describe the wrong path.
  if (!rex::OwnFunctionsStand<kOwnLeaf>()) std::abort();
  for (auto _ : state) {
    // The check stays inside the loop because its cost is part of what is measured.
    if (rex::OwnFunctionsStand<kOwnLeaf>()) [[likely]] {
      Leaf(ctx, rt.base());
    } else {
      rex::CallGuest(ctx, rt.base(), kLeaf);
    }
    benchmark::DoNotOptimize(ctx.r3);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OwnCallWhileItStands);

void BM_PlainDirectHostCall(benchmark::State& state) {
  rex::Runtime& rt = SharedRuntime();
  PPCContext ctx;
  for (auto _ : state) {
    Leaf(ctx, rt.base());
    benchmark::DoNotOptimize(ctx.r3);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainDirectHostCall);

constexpr uint32_t kWords = 64 * 1024;

void BM_GuestLoad32(benchmark::State& state) {
  rex::Runtime& rt = SharedRuntime();
  // 65536 words of 4 bytes, 262144 bytes in all, allocated before the loop so that the allocation
  // is not timed.
  uint32_t a = rt.memory()->SystemHeapAlloc(kWords * 4);
  uint8_t* base = rt.base();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kWords; ++i) sum += rex::Load32(base, a + 4 * i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWords * 4);
  rt.memory()->SystemHeapFree(a);
}
BENCHMARK(BM_GuestLoad32);

void BM_GuestStore32(benchmark::State& state) {
  rex::Runtime& rt = SharedRuntime();
  uint32_t a = rt.memory()->SystemHeapAlloc(kWords * 4);
  uint8_t* base = rt.base();
  for (auto _ : state) {
    for (uint32_t i = 0; i < kWords; ++i) rex::Store32(base, a + 4 * i, i);
    // Makes the compiler treat the stored words as read, so the stores of one pass are not removed
    // as overwritten by the next.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWords * 4);
  rt.memory()->SystemHeapFree(a);
}
BENCHMARK(BM_GuestStore32);

void BM_HostNativeLoad32(benchmark::State& state) {
  std::vector<uint32_t> host(kWords, 1);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kWords; ++i) sum += host[i];
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWords * 4);
}
BENCHMARK(BM_HostNativeLoad32);

}  // namespace

int main(int argc, char** argv) {
  // The names must match the registered ones exactly: a pair with a side that did not run, for
  // instance because of a filter, prints no ratio.
  return corvane_bench::RunWithRatios(
      argc, argv,
      {{"BM_GuestCallInCodeRange", "BM_PlainIndirectHostCall", "guest call (image code range) vs plain indirect host call"},
       {"BM_GuestCallInWindow", "BM_PlainIndirectHostCall", "guest call (entry-point window) vs plain indirect host call"},
       {"BM_GuestCallOutsideCodeRange", "BM_PlainIndirectHostCall", "guest call (elsewhere) vs plain indirect host call"},
       {"BM_OwnCallWhileItStands", "BM_PlainDirectHostCall", "own call (checked, then direct) vs plain direct host call"},
       {"BM_GuestLoad32", "BM_HostNativeLoad32", "big-endian guest loads vs native host loads"}});
}
