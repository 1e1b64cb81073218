// The GPU plug-in's command processor over PM4 streams the input chooses, loaded through the
// runtime's loader and fed as the guest feeds it: words laid in the ring, the write pointer moved
// through the register window. An indirect buffer of input words lies at a fixed physical address
// (the same for every input), ending directly before a no-access page as the ring does. The drain
// stops exactly at the write pointer and reports it through the register and the write-back; a
// stream that parks in a wait ends that plug-in, and the next input gets a fresh one. Nothing but the
// harness writes guest memory or registers while the drain runs, so a wait that did not hold at its
// first poll never will: the plug-in says when the drain has settled or parked, and no clock is
// watched.

#include <dlfcn.h>

#include <memory>
#include <vector>

#include "ferrogpu/settle.h"
#include "rex/filesystem.h"
#include "rex/fuzzing/harness.h"
#include "rex/graphics_system.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"

namespace {

using rex::fuzzing::Harness;

constexpr uint32_t kRegisterWindow = 0x7FC80000u;
constexpr uint32_t kRegReadPointer = 0x1C4, kRegWritePointer = 0x1C5;
constexpr uint32_t kRingLog2 = 13;  // 64 KiB
constexpr uint32_t kRingWords = 0x4000;
constexpr uint32_t kIndirectWords = 1024;
constexpr uint32_t kCallback = 0x82300000u;

uint32_t Phys(uint32_t address) { return address & 0x1FFFFFFFu; }

struct Gpu {
  explicit Gpu(Harness& h) : harness(h), memory(h.memory(), rex::testing::kGuardedPhysicalHeap) {
    memory.Allocate(0x1000);  // physical address 0 would mean "none"
    ring = memory.Allocate(kRingWords * 4);
    write_back = memory.Allocate(4);
    h.dispatcher().SetFunction(kCallback, [](PPCContext&, uint8_t*) {});
    Start();
    // The loader has the library open already.
    const auto path = rex::filesystem::GetExecutableFolder() / "libferrogpu.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    wait_settled = library ? reinterpret_cast<FerrogpuWaitSettledFn>(dlsym(library, kFerrogpuWaitSettled)) : nullptr;
    if (!wait_settled) rex::fuzzing::Fail(__FILE__, __LINE__, "GPU plug-in settle wait");
  }
  void Start() {
    plugin = rex::system::LoadGpuPlugin("plume");
    if (!plugin || plugin->SetupGuestGpu(&harness.dispatcher(), rex::system::kernel_state()) != 0) {
      rex::fuzzing::Fail(__FILE__, __LINE__, "GPU plug-in set-up");
    }
    rex::Store32(harness.base(), write_back, 0xFFFFFFFFu);
    plugin->InitializeRingBuffer(Phys(ring), kRingLog2);
    plugin->EnableReadPointerWriteBack(Phys(write_back), 6);
    plugin->SetInterruptCallback(kCallback, 0x1234);
    write_pointer = 0;
  }
  void Restart() {
    plugin.reset();
    Start();
  }
  uint32_t Register(uint32_t index) {
    uint32_t v = 0;
    FUZZ_CHECK(harness.memory().ReadMmio(kRegisterWindow + 4 * index, &v));
    return v;
  }

  Harness& harness;
  rex::testing::GuardedMemory memory;
  std::unique_ptr<rex::system::IGraphicsSystem> plugin;
  FerrogpuWaitSettledFn wait_settled = nullptr;
  uint32_t ring = 0, write_back = 0, write_pointer = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = Harness::Get();
  static Gpu* gpu = new Gpu(h);
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);

  // The indirect buffer: the first allocation of every input, so always in the same place; holding
  // 1024 words it starts at physical 0x15000 (the seeds point there).
  const std::vector<uint8_t> indirect = input.ConsumeBytes<uint8_t>(
      4 * input.ConsumeIntegralInRange<size_t>(0, kIndirectWords));
  h.guarded_physical().Place(indirect);

  std::vector<uint8_t> stream = input.ConsumeRemainingBytes<uint8_t>();
  stream.resize(std::min<size_t>(stream.size() / 4, kRingWords - 1) * 4);
  for (size_t i = 0; i < stream.size(); i += 4) {
    rex::CopyToGuest(base, gpu->ring + 4 * (gpu->write_pointer % kRingWords), stream.data() + i, 4);
    ++gpu->write_pointer;
  }
  const uint32_t target = gpu->write_pointer % kRingWords;
  FUZZ_CHECK(h.memory().WriteMmio(kRegisterWindow + 4 * kRegWritePointer, target));

  const bool drained = gpu->wait_settled(gpu->plugin.get(), target) && rex::Load32(base, gpu->write_back) == target;
  // Only a finished drain says where the read pointer is: the stream's own register packets may
  // write the pointer registers as any other (the register file keeps what they write), and a stream
  // parked in a wait leaves there whatever it wrote last.
  if (drained) {
    FUZZ_CHECK(gpu->Register(kRegReadPointer) == target);
  } else {
    gpu->Restart();
  }
  h.EndInput();
  return 0;
}
