// Packets drained per second by ferrogpu for a realistic mix (register writes and blocks, shader
// constants, draws it skips, predicated draws, fences, a shadow event, an indirect buffer and a swap
// marker), beside a bare loop that only reads the same packet headers, in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "ferrogpu/pm4.h"
#include "rex/graphics_system.h"
#include "rex/guest_access.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/runtime.h"

namespace {

using namespace ferrogpu;

constexpr uint32_t kBlockWords = 256;
constexpr uint32_t kRingSizeLog2 = 17;  // a 1 MiB ring
constexpr uint32_t kRingWords = (1u << (kRingSizeLog2 + 3)) / 4;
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

  // One block of the mix, padded with fillers to kBlockWords so the ring repeats it exactly.
  std::vector<uint32_t> Block() const {
    std::vector<uint32_t> w;
    auto add = [&](std::initializer_list<uint32_t> words) { w.insert(w.end(), words); };
    for (uint32_t draw = 0; draw < 4; ++draw) {
      add({pm4::Type0(0x2000 + 8 * draw, 4), 1, 2, 3, 4});
      add({pm4::Type3(pm4::kLoadRegisterBlock, 9), 0x00040100});
      for (uint32_t i = 0; i < 8; ++i) w.push_back(i);
      add({pm4::Type3(pm4::kSetConstant, 9), 0x0600});
      for (uint32_t i = 0; i < 8; ++i) w.push_back(i);
      add({pm4::Type3(kDrawOpcode, 3), 4, 0x24, 0});
      add({pm4::Type3(kDrawOpcode, 3, true), 4, 0x24, 0});
    }
    add({pm4::Type3(pm4::kMemWrite, 2), (fences & 0x1FFFFFFF) | 2, 0x1234});
    add({pm4::Type3(pm4::kEventWriteShadow, 3), 0x80000000, ((fences + 4) & 0x1FFFFFFF) | 2, 0});
    add({pm4::Type3(pm4::kIndirectBuffer, 2), indirect & 0x1FFFFFFF, 32});
    add({pm4::Type3(pm4::kSwapMarker, 1), 0});
    add({pm4::kType2});
    w.resize(kBlockWords, 0);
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
    for (uint32_t i = 0; i < 32; i += 4) {
      rex::Store32(base, indirect + 4 * i, pm4::Type0(0x2100 + i, 1));
      rex::Store32(base, indirect + 4 * i + 4, i);
      rex::Store32(base, indirect + 4 * i + 8, pm4::Type3(kDrawOpcode, 1));
      rex::Store32(base, indirect + 4 * i + 12, 4);
    }
    const std::vector<uint32_t> block = Block();
    for (uint32_t i = 0; i < kRingWords; ++i) rex::Store32(base, ring + 4 * i, block[i % kBlockWords]);
    ring_packets_per_stretch = WalkHeaders(0, kStretchWords);

    gpu = rex::system::LoadGpuPlugin("plume");
    if (!gpu || gpu->SetupGuestGpu(runtime.dispatcher(), runtime.kernel_state()) != 0) std::abort();
    gpu->InitializeRingBuffer(ring & 0x1FFFFFFF, kRingSizeLog2);
    gpu->EnableReadPointerWriteBack(write_back & 0x1FFFFFFF, 6);
  }

  // The bare loop: read each header of the stretch and step over its payload.
  uint64_t WalkHeaders(uint32_t from_word, uint32_t words) const {
    rex::memory::RingBuffer reader(rex::HostPtr(base, ring), kRingWords * 4);
    reader.set_read_offset(from_word * 4);
    reader.set_write_offset((from_word + words) * 4);
    uint64_t packets = 0;
    while (!reader.empty()) {
      const uint32_t header = reader.ReadAndSwap32();
      ++packets;
      if (header == 0) continue;
      switch (pm4::PacketType(header)) {
        case 0:
        case 3: reader.AdvanceRead(4 * pm4::PacketCount(header)); break;
        case 1: reader.AdvanceRead(8); break;
        default: break;
      }
    }
    return packets;
  }

  // Hands one stretch to the GPU and waits until it has been drained.
  void DrainStretch() {
    write_pointer += kStretchWords;
    if (!runtime.memory()->WriteMmio(0x7FC80000u + 4 * 0x1C5, write_pointer)) std::abort();
    while (true) {
      std::atomic_thread_fence(std::memory_order_acquire);
      if (rex::Load32(base, write_back) == write_pointer) break;
      std::this_thread::yield();
    }
  }
};

Rig& SharedRig() {
  static Rig* rig = new Rig();
  return *rig;
}

void BM_DrainMixedStream(benchmark::State& state) {
  Rig& rig = SharedRig();
  for (auto _ : state) rig.DrainStretch();
  state.SetItemsProcessed(int64_t(state.iterations() * rig.ring_packets_per_stretch));
  state.SetLabel("ring packets; indirect-buffer packets are extra");
}
BENCHMARK(BM_DrainMixedStream)->UseRealTime();

void BM_BareHeaderLoop(benchmark::State& state) {
  Rig& rig = SharedRig();
  uint32_t from = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig.WalkHeaders(from, kStretchWords));
    from = (from + kStretchWords) % kRingWords;
  }
  state.SetItemsProcessed(int64_t(state.iterations() * rig.ring_packets_per_stretch));
}
BENCHMARK(BM_BareHeaderLoop)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
