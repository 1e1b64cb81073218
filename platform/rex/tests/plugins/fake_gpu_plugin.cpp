// A GPU plug-in that records what the runtime asks of it. Built in three forms: a sound one, one
// that reports another interface version, and one without rex_gpu_create.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "rex/graphics_system.h"

namespace {

// Lives at file scope rather than in the graphics system, so the "deleted" entry its destructor
// writes can still be read once the object is gone. There is no lock: calls that write entries
// must not overlap.
std::vector<std::string> g_journal;

class FakeGraphicsSystem : public rex::system::IGraphicsSystem {
 public:
  ~FakeGraphicsSystem() override { g_journal.push_back("deleted"); }
  uint32_t SetupPresentation(rex::ui::WindowedAppContext*) override { return 0; }
  uint32_t SetupGuestGpu(rex::runtime::FunctionDispatcher*, rex::system::KernelState*) override { return 0; }
  uint32_t ReservedSlot3() override { return 0; }
  rex::ui::UiProvider* GetUiProvider() override { return nullptr; }
  rex::ui::Presenter* GetPresenter() override { return nullptr; }
  void SetInterruptCallback(uint32_t cb, uint32_t data) override {
    // Eight hex digits with leading zeros: 0x1234 and 5 give "interrupt 00001234 00000005".
    g_journal.push_back(fmt::format("interrupt {:08X} {:08X}", cb, data));
  }
  void InitializeRingBuffer(uint32_t addr, uint32_t log2) override {
    g_journal.push_back(fmt::format("ring {:08X} {}", addr, log2));
  }
  void EnableReadPointerWriteBack(uint32_t addr, uint32_t block) override {
    g_journal.push_back(fmt::format("writeback {:08X} {}", addr, block));
  }
  void ReservedSlot9() override {}
  void Shutdown() override { g_journal.push_back("shutdown"); }
};

}  // namespace

extern "C" {

// Hands out the live journal, not a copy, so the pointer is good only while the plug-in stays
// loaded.
__attribute__((visibility("default"))) std::vector<std::string>* fake_gpu_journal() { return &g_journal; }

__attribute__((visibility("default"))) uint32_t rex_gpu_abi_version() {
#if FAKE_GPU_ABI2
  return 2;
#else
  return 1;
#endif
}

#if !FAKE_GPU_NOCREATE
__attribute__((visibility("default"))) rex::system::IGraphicsSystem* rex_gpu_create(
    uint32_t version, const rex::system::GpuPluginHostParams* params) {
  // Null params and a null backend name both become "(none)": version 1 with null params is
  // written as "create 1 (none)".
  g_journal.push_back(fmt::format("create {} {}", version,
                                  params && params->backend_name ? params->backend_name : "(none)"));
  // The caller owns the object; deleting it through the interface writes "deleted".
  return new FakeGraphicsSystem();
}
#endif
}
