// Allocations and frees per second through the heap table for the general heap (index 6/7) and the
// physical heap (index 2/3), over the platform's kernel services, beside glibc malloc/free replaying
// the same sequence in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "game/top_level/addresses.h"
#include "game/top_level/heap_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

namespace addr = game::top_level::addr;

struct Op {
  bool alloc;
  uint32_t slot;  // index into the live table
  uint32_t size;
};

// A realistic mix: mostly small objects, some buffers, a few large blocks; the live set wanders
// around 1,000 blocks.
const std::vector<Op>& Sequence() {
  static const std::vector<Op> ops = [] {
    std::mt19937 rng(12345);
    std::vector<Op> out;
    std::vector<uint32_t> live, spare;
    uint32_t slots = 0;
    auto size_mix = [&]() -> uint32_t {
      const uint32_t r = rng() % 1000;
      if (r < 500) return 8 + rng() % 57;
      if (r < 800) return 65 + rng() % 448;
      if (r < 950) return 513 + rng() % 7680;
      if (r < 999) return 8193 + rng() % 57344;
      return 65537 + rng() % 983040;
    };
    for (int i = 0; i < 50000; ++i) {
      const bool alloc = live.empty() || (live.size() < 1500 && rng() % 100 < (live.size() < 1000 ? 60 : 40));
      if (alloc) {
        uint32_t slot;
        if (!spare.empty()) {
          slot = spare.back();
          spare.pop_back();
        } else {
          slot = slots++;
        }
        live.push_back(slot);
        out.push_back({true, slot, size_mix()});
      } else {
        const size_t j = rng() % live.size();
        out.push_back({false, live[j], 0});
        spare.push_back(live[j]);
        live[j] = live.back();
        live.pop_back();
      }
    }
    for (uint32_t slot : live) out.push_back({false, slot, 0});
    return out;
  }();
  return ops;
}

uint32_t SlotCount() {
  uint32_t n = 0;
  for (const Op& op : Sequence()) n = std::max(n, op.slot + 1);
  return n;
}

struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    uint32_t stack = 0;
    runtime.memory()->LookupHeap(0x40000000u)->Alloc(0x40000, 0x10000,
                                                     rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                                                     rex::memory::kProtectRead | rex::memory::kProtectWrite, true, &stack);
    ctx.r1 = stack + 0x40000 - 0x100;
    // Heaps big enough for the sequence's peak.
    uint8_t* base = runtime.base();
    const uint32_t sizes[4] = {4u << 20, 96u << 20, 4u << 20, 96u << 20};
    for (uint32_t i = 0; i < game::top_level::kHeapDescriptorCount; ++i) {
      rex::Store32(base, addr::kHeapDescriptors + game::top_level::kHeapDescriptorSize * i + 4, sizes[i]);
    }
    Call(addr::kHeapsInit, {});
  }
  uint32_t Call(uint32_t address, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallGuest(ctx, runtime.base(), address, args));
  }
};

Bench& SharedBench() {
  static Bench* bench = new Bench();
  return *bench;
}

void RunHeap(benchmark::State& state, uint32_t even_index) {
  Bench& b = SharedBench();
  const std::vector<Op>& ops = Sequence();
  std::vector<uint32_t> blocks(SlotCount());
  for (auto _ : state) {
    for (const Op& op : ops) {
      if (op.alloc) {
        blocks[op.slot] = b.Call(addr::kHeapAlloc, {even_index + (op.slot & 1), op.size, 0, 0});
        if (!blocks[op.slot]) state.SkipWithError("heap exhausted");
      } else {
        b.Call(addr::kHeapFree, {even_index, blocks[op.slot]});
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
}

void BM_GeneralHeap(benchmark::State& state) { RunHeap(state, 6); }
void BM_PhysicalHeap(benchmark::State& state) { RunHeap(state, 2); }

void BM_GlibcMalloc(benchmark::State& state) {
  const std::vector<Op>& ops = Sequence();
  std::vector<void*> blocks(SlotCount());
  for (auto _ : state) {
    for (const Op& op : ops) {
      if (op.alloc) {
        blocks[op.slot] = std::malloc(op.size);
        benchmark::DoNotOptimize(blocks[op.slot]);
      } else {
        std::free(blocks[op.slot]);
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
}

BENCHMARK(BM_GeneralHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicalHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlibcMalloc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
