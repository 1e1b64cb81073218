// Packets drained per second by ferrogpu on a dense, realistic command stream (register writes and
// blocks, shader constants, draws it skips, predicated draws, fences, a shadow event, an indirect
// buffer and a swap marker, with about a quarter of the words NOP filler), beside a bare loop that
// only reads the same packet headers, in the same run. Items are the real packets of the ring (filler
// words are not counted; indirect-buffer packets are extra work for the drain); every drained stretch
// is checked to have run to its last block's fence.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "corvane_bench/ratios.h"
#include "ferrogpu/pm4.h"
#include "rex/graphics_system.h"
#include "rex/guest_access.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/runtime.h"

namespace {

using namespace ferrogpu;

constexpr uint32_t kBlockWords = 256;
constexpr uint32_t kFillerWords = 64;             // type-2 NOPs closing each block
constexpr uint32_t kRingSizeLog2 = 17;            // a 1 MiB ring
constexpr uint32_t kRingWords = (1u << (kRingSizeLog2 + 3)) / 4;
constexpr uint32_t kRingBlocks = kRingWords / kBlockWords;
constexpr uint32_t kStretchWords = kRingWords / 2;  // drained per iteration
constexpr uint32_t kDrawOpcode = 0x22;            // not executed: the renderer draws

struct Rig {
  rex::Runtime runtime;
  std::unique_ptr<rex::system::IGraphicsSystem> gpu;
  uint8_t* base = nullptr;
  uint32_t ring = 0, write_back = 0, fences = 0, indirect = 0;
  uint32_t write_pointer = 0;
  uint64_t ring_packets_per_stretch = 0;

  uint32_t Physical(uint32_t size) {
    uint32_t address = 0;
    if (!runtime.memory()->LookupHeap(0xA0000000u)->Alloc(
            size, 0, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
            rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &address)) {
      std::abort();
    }
    return address;
  }

  // Block n of the ring: draw groups until the real packets take 192 words, its fence (the block's
  // number, written last), then NOP filler to kBlockWords, so the ring repeats the mix exactly.
  std::vector<uint32_t> Block(uint32_t n) const {
    std::vector<uint32_t> w;
    auto add = [&](std::initializer_list<uint32_t> words) { w.insert(w.end(), words); };
    add({pm4::Type3(pm4::kIndirectBuffer, 2), indirect & 0x1FFFFFFF, 16});
    add({pm4::Type3(pm4::kEventWriteShadow, 3), 0x80000000, ((fences + 4) & 0x1FFFFFFF) | 2, 0});
    constexpr size_t kGroupWords = 22, kClosingWords = 5;
    for (uint32_t draw = 0; w.size() + kGroupWords + kClosingWords <= kBlockWords - kFillerWords; ++draw) {
      add({pm4::Type0(0x2000 + 8 * (draw % 8), 4), 1, 2, 3, 4});
      add({pm4::Type1(0x2100, 0x2101), 5, 6});
      add({pm4::Type3(draw % 2 ? pm4::kSetConstant : pm4::kLoadRegisterBlock, 9),
           draw % 2 ? 0x0600u + 8 * draw : 0x00040100u});
      for (uint32_t i = 0; i < 8; ++i) w.push_back(i);
      add({pm4::Type3(kDrawOpcode, 3, draw % 4 == 3), 4, 0x24, 0});
    }
    add({pm4::Type3(pm4::kSwapMarker, 1), 0});
    add({pm4::Type3(pm4::kMemWrite, 2), (fences & 0x1FFFFFFF) | 2, n});
    w.resize(kBlockWords - kFillerWords, pm4::kType2);  // the draw groups stop short of it
    w.resize(kBlockWords, pm4::kType2);
    return w;
  }

  Rig() {
    rex::LogConfig quiet;
    quiet.level = "off";
    rex::ConfigureLogging(quiet);
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    base = runtime.base();
    Physical(0x10000);  // physical address 0 would mean "none"
    ring = Physical(kRingWords * 4);
    write_back = Physical(0x1000);
    fences = Physical(0x1000);
    indirect = Physical(0x1000);
    for (uint32_t i = 0; i < 16; i += 4) {
      rex::Store32(base, indirect + 4 * i, pm4::Type0(0x2100 + i, 1));
      rex::Store32(base, indirect + 4 * i + 4, i);
      rex::Store32(base, indirect + 4 * i + 8, pm4::Type3(kDrawOpcode, 1));
      rex::Store32(base, indirect + 4 * i + 12, 4);
    }
    for (uint32_t b = 0; b < kRingBlocks; ++b) {
      const std::vector<uint32_t> block = Block(b);
      for (uint32_t i = 0; i < kBlockWords; ++i) rex::Store32(base, ring + 4 * (b * kBlockWords + i), block[i]);
    }
    const HeaderCounts counts = WalkHeaders(0, kStretchWords);
    ring_packets_per_stretch = counts.packets - counts.filler;

    gpu = rex::system::LoadGpuPlugin("plume");
    if (!gpu || gpu->SetupGuestGpu(runtime.dispatcher(), runtime.kernel_state()) != 0) std::abort();
    gpu->InitializeRingBuffer(ring & 0x1FFFFFFF, kRingSizeLog2);
    gpu->EnableReadPointerWriteBack(write_back & 0x1FFFFFFF, 6);
  }

  // The bare loop: read each header of the stretch and step over its payload.
  struct HeaderCounts {
    uint64_t packets = 0, filler = 0;
  };
  HeaderCounts WalkHeaders(uint32_t from_word, uint32_t words) const {
    rex::memory::RingBuffer reader(rex::HostPtr(base, ring), kRingWords * 4);
    reader.set_read_offset(from_word * 4);
    reader.set_write_offset((from_word + words) * 4);
    HeaderCounts counts;
    while (!reader.empty()) {
      const uint32_t header = reader.ReadAndSwap32();
      ++counts.packets;
      switch (pm4::PacketType(header)) {
        case 0:
        case 3: reader.AdvanceRead(4 * pm4::PacketCount(header)); break;
        case 1: reader.AdvanceRead(8); break;
        default: ++counts.filler; break;
      }
    }
    return counts;
  }

  // Hands one stretch to the GPU and waits until it has been drained. False when the drain did not
  // run the stretch to its end: the last block's fence must hold that block's number.
  bool DrainStretch() {
    write_pointer += kStretchWords;
    if (!runtime.memory()->WriteMmio(0x7FC80000u + 4 * 0x1C5, write_pointer)) std::abort();
    while (true) {
      std::atomic_thread_fence(std::memory_order_acquire);
      if (rex::Load32(base, write_back) == write_pointer) break;
      std::this_thread::yield();
    }
    const uint32_t last_block = ((write_pointer - 1) % kRingWords) / kBlockWords;
    return rex::Load32(base, fences) == last_block;
  }
};

Rig& SharedRig() {
  static Rig* rig = new Rig();
  return *rig;
}

void BM_DrainMixedStream(benchmark::State& state) {
  Rig& rig = SharedRig();
  if (!rig.DrainStretch()) {
    state.SkipWithError("the drain stopped before the stretch's last fence");
    return;
  }
  bool complete = true;
  for (auto _ : state) complete &= rig.DrainStretch();
  if (!complete) state.SkipWithError("the drain stopped before a stretch's last fence");
  state.SetItemsProcessed(int64_t(state.iterations() * rig.ring_packets_per_stretch));
  state.SetLabel("real ring packets; filler and indirect-buffer packets are extra");
}
BENCHMARK(BM_DrainMixedStream)->UseRealTime();

void BM_BareHeaderLoop(benchmark::State& state) {
  Rig& rig = SharedRig();
  uint32_t from = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig.WalkHeaders(from, kStretchWords).packets);
    from = (from + kStretchWords) % kRingWords;
  }
  state.SetItemsProcessed(int64_t(state.iterations() * rig.ring_packets_per_stretch));
}
BENCHMARK(BM_BareHeaderLoop)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Both sides walk the same stretch, so the ratio of times is that of packets per second.
  return corvane_bench::RunWithRatios(argc, argv,
                                      {{"BM_BareHeaderLoop/real_time", "BM_DrainMixedStream/real_time",
                                        "drained packets per second vs a bare header loop", true}});
}
