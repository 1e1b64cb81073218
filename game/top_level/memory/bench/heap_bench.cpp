// Allocations and frees per second through the heap table for the general heap (index 6/7) and the
// physical heap (index 2/3), over the platform's kernel services (the pair's lock included), beside
// glibc replaying the same sequence in the same run. Two sequences: a general mix of 50,000 operations
// (mostly small objects, some buffers, a few large blocks) that both heaps run, and the mix a physical
// heap really serves (a few hundred large, long-lived, page-aligned GPU ranges with some churn).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/heap_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

struct Op {
  bool alloc;
  uint32_t slot;  // index into the live table
  uint32_t size;
  uint32_t alignment;
};

// Turns a stream of sizes into alloc/free operations over a live set that wanders between `low` and
// `high` blocks, and frees what is left at the end (so every pass starts from an empty heap).
template <typename SizeFn>
std::vector<Op> MakeSequence(uint32_t seed, int count, size_t low, size_t high, uint32_t alignment, SizeFn size_mix) {
  std::mt19937 rng(seed);
  std::vector<Op> out;
  std::vector<uint32_t> live, spare;
  uint32_t slots = 0;
  for (int i = 0; i < count; ++i) {
    const bool alloc = live.empty() || (live.size() < high && rng() % 100 < (live.size() < low ? 60 : 40));
    if (alloc) {
      uint32_t slot;
      if (!spare.empty()) {
        slot = spare.back();
        spare.pop_back();
      } else {
        slot = slots++;
      }
      live.push_back(slot);
      out.push_back({true, slot, size_mix(rng), alignment});
    } else {
      const size_t j = rng() % live.size();
      out.push_back({false, live[j], 0, 0});
      spare.push_back(live[j]);
      live[j] = live.back();
      live.pop_back();
    }
  }
  for (uint32_t slot : live) out.push_back({false, slot, 0, 0});
  return out;
}

// A realistic mix: mostly small objects, some buffers, a few large blocks; the live set wanders
// around 1,000 blocks.
const std::vector<Op>& GeneralMix() {
  static const std::vector<Op> ops = MakeSequence(12345, 50000, 1000, 1500, 0, [](std::mt19937& rng) -> uint32_t {
    const uint32_t r = rng() % 1000;
    if (r < 500) return 8 + rng() % 57;
    if (r < 800) return 65 + rng() % 448;
    if (r < 950) return 513 + rng() % 7680;
    if (r < 999) return 8193 + rng() % 57344;
    return 65537 + rng() % 983040;
  });
  return ops;
}

// What the GL-style layer keeps in the physical heap: a few hundred vertex, index and texture ranges
// of 4 KiB to 2 MiB, page-aligned, most of them living long; the churn replaces some now and then.
const std::vector<Op>& GpuRangeMix() {
  static const std::vector<Op> ops = MakeSequence(777, 20000, 300, 400, 4096, [](std::mt19937& rng) -> uint32_t {
    const uint32_t r = rng() % 100;
    if (r < 60) return 4096 + rng() % 61440;
    if (r < 90) return 65536 + rng() % 458752;
    return 524288 + rng() % 1572864;
  });
  return ops;
}

uint32_t SlotCount(const std::vector<Op>& ops) {
  uint32_t n = 0;
  for (const Op& op : ops) n = std::max(n, op.slot + 1);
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
    // Heaps big enough for the sequences' peaks: the physical heap holds the GPU ranges.
    uint8_t* base = runtime.base();
    for (uint32_t i = 0; i < game::top_level::kHeapDescriptorCount; ++i) {
      const uint32_t desc = game::tl::kHeapDescriptors + game::top_level::kHeapDescriptorSize * i;
      const uint32_t index = rex::Load32(base, desc);
      rex::Store32(base, desc + 4, index == 2 ? 192u << 20 : index == 6 ? 96u << 20 : 4u << 20);
    }
    Call(game::tl::kHeapsInit, {});
  }
  uint32_t Call(uint32_t address, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallGuest(ctx, runtime.base(), address, args));
  }
  // One pass of the sequence through the heap table; false when an allocation failed.
  bool Replay(const std::vector<Op>& ops, uint32_t even_index, std::vector<uint32_t>& blocks) {
    bool ok = true;
    for (const Op& op : ops) {
      if (op.alloc) {
        blocks[op.slot] = Call(game::tl::kHeapAlloc, {even_index + (op.slot & 1), op.size, 0, op.alignment});
        ok &= blocks[op.slot] != 0 && (op.alignment == 0 || blocks[op.slot] % op.alignment == 0);
      } else {
        Call(game::tl::kHeapFree, {even_index, blocks[op.slot]});
      }
    }
    return ok;
  }
};

Bench& SharedBench() {
  static Bench* bench = new Bench();
  return *bench;
}

// Both sides must serve every request of the sequence (aligned where asked) before they are timed.
bool GlibcReplay(const std::vector<Op>& ops, std::vector<void*>& blocks, bool fill) {
  bool ok = true;
  std::vector<uint32_t> sizes(blocks.size());
  for (const Op& op : ops) {
    if (op.alloc) {
      blocks[op.slot] = op.alignment ? std::aligned_alloc(op.alignment, (op.size + op.alignment - 1) / op.alignment * op.alignment)
                                     : std::malloc(op.size);
      ok &= blocks[op.slot] != nullptr;
      if (fill && blocks[op.slot]) std::memset(blocks[op.slot], 0xCD, op.size);
      sizes[op.slot] = op.size;
      benchmark::DoNotOptimize(blocks[op.slot]);
    } else {
      if (fill) std::memset(blocks[op.slot], 0xDD, sizes[op.slot]);
      std::free(blocks[op.slot]);
    }
  }
  return ok;
}

void RunHeap(benchmark::State& state, const std::vector<Op>& ops, uint32_t even_index) {
  Bench& b = SharedBench();
  std::vector<uint32_t> blocks(SlotCount(ops));
  if (!b.Replay(ops, even_index, blocks)) {
    state.SkipWithError("the heap did not serve every request of the sequence");
    return;
  }
  for (auto _ : state) b.Replay(ops, even_index, blocks);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
}

void RunGlibc(benchmark::State& state, const std::vector<Op>& ops, bool fill) {
  std::vector<void*> blocks(SlotCount(ops));
  if (!GlibcReplay(ops, blocks, fill)) {
    state.SkipWithError("glibc did not serve every request of the sequence");
    return;
  }
  for (auto _ : state) GlibcReplay(ops, blocks, fill);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
}

void BM_GeneralHeap(benchmark::State& state) { RunHeap(state, GeneralMix(), 6); }
void BM_PhysicalHeap(benchmark::State& state) { RunHeap(state, GeneralMix(), 2); }
void BM_PhysicalHeapGpuRanges(benchmark::State& state) { RunHeap(state, GpuRangeMix(), 2); }
void BM_GlibcMalloc(benchmark::State& state) { RunGlibc(state, GeneralMix(), false); }
// glibc with the general heap's fills of new (0xCD, requested size) and freed (0xDD) blocks: how much
// of the general heap's time its fills alone take.
void BM_GlibcMallocWithFills(benchmark::State& state) { RunGlibc(state, GeneralMix(), true); }
void BM_GlibcGpuRanges(benchmark::State& state) { RunGlibc(state, GpuRangeMix(), false); }

BENCHMARK(BM_GeneralHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicalHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicalHeapGpuRanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlibcMalloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlibcMallocWithFills)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlibcGpuRanges)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(
      argc, argv,
      {{"BM_GeneralHeap", "BM_GlibcMalloc", "general heap vs glibc malloc/free, general mix"},
       {"BM_PhysicalHeap", "BM_GlibcMalloc", "physical heap vs glibc malloc/free, general mix"},
       {"BM_PhysicalHeapGpuRanges", "BM_GlibcGpuRanges", "physical heap vs glibc aligned_alloc/free, GPU ranges"},
       {"BM_GeneralHeap", "BM_GlibcMallocWithFills", "general heap vs glibc malloc/free with the same fills"}});
}
