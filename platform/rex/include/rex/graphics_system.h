#pragma once
// The GPU plug-in interface: the graphics-system object a plug-in library creates, the parameters the
// runtime hands it, the loader, and the slot where the runtime keeps the loaded object so the guest's
// video kernel calls reach it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace rex::runtime {
class FunctionDispatcher;
}
namespace rex::ui {
class WindowedAppContext;
class Presenter;
class UiProvider;
}  // namespace rex::ui

namespace rex::system {

class KernelState;

// The interface version a plug-in must report through rex_gpu_abi_version.
inline constexpr uint32_t kGpuPluginAbiVersion = 1;

// What the runtime tells a plug-in at creation. The layout is part of the plug-in interface: a
// plug-in may rely on the second pointer-sized field being the back-end name.
struct GpuPluginHostParams {
  size_t struct_size = sizeof(GpuPluginHostParams);
  const char* backend_name = nullptr;  // graphics back end the host asked for; may be null
};

// The graphics system of a GPU plug-in. The virtual slots are in interface order and must not be
// reordered: plug-ins are built separately from the runtime.
class IGraphicsSystem {
 public:
  // Slot 0. The runtime deletes the object through it.
  virtual ~IGraphicsSystem() = default;
  // Slot 1: host presentation set-up (window, swap chain). Returns a status code.
  virtual uint32_t SetupPresentation(ui::WindowedAppContext* app_context) = 0;
  // Slot 2: guest-side set-up (register window, worker threads). Returns a status code.
  virtual uint32_t SetupGuestGpu(runtime::FunctionDispatcher* dispatcher, KernelState* kernel_state) = 0;
  // Slot 3: reserved by the interface; the runtime makes no use of its answer.
  virtual uint32_t ReservedSlot3() = 0;
  // Slot 4: the plug-in's UI provider, or null.
  virtual ui::UiProvider* GetUiProvider() = 0;
  // Slot 5: the plug-in's presenter, or null (the runtime then sets up no presenter).
  virtual ui::Presenter* GetPresenter() = 0;
  // Slot 6: the guest's interrupt callback and the user data handed to every call of it.
  virtual void SetInterruptCallback(uint32_t callback, uint32_t user_data) = 0;
  // Slot 7: the guest ring buffer: guest physical address and size exponent.
  virtual void InitializeRingBuffer(uint32_t physical_address, uint32_t size_log2) = 0;
  // Slot 8: where the read pointer is written back (guest physical; 0 turns it off).
  virtual void EnableReadPointerWriteBack(uint32_t physical_address, uint32_t block_size) = 0;
  // Slot 9: reserved by the interface.
  virtual void ReservedSlot9() = 0;
  // Slot 10: stops the plug-in's threads; blocks until they have ended.
  virtual void Shutdown() = 0;
};

// Loads the GPU plug-in of the given name from `folder` (the program's folder when empty): "plume"
// names libferrogpu.so, any other name libNAME.so. The plug-in must export
// rex_gpu_abi_version (answering kGpuPluginAbiVersion) and rex_gpu_create. Returns the created
// object, which the caller owns, or null with an error in the log. The library stays loaded for the
// life of the process.
std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, const GpuPluginHostParams* params = nullptr,
                                               const std::filesystem::path& folder = {});

// The process's graphics system, owned by the runtime. Installing one shuts down and deletes the
// previous one; installing null just does that.
void SetGraphicsSystem(std::unique_ptr<IGraphicsSystem> graphics_system);
// The installed graphics system or null. Valid until the next SetGraphicsSystem.
IGraphicsSystem* GetGraphicsSystem();

}  // namespace rex::system

// The signatures of a plug-in's exports.
extern "C" {
using RexGpuAbiVersionFn = uint32_t (*)();
using RexGpuCreateFn = rex::system::IGraphicsSystem* (*)(uint32_t version,
                                                          const rex::system::GpuPluginHostParams* params);
}
