/*
 * Loads a GPU plug-in from a shared library, holds the installed graphics system in one
 * process-wide slot, and passes the guest's video calls on to it. LoadGpuPlugin only creates the
 * system; it takes part in guest calls once SetGraphicsSystem has put it in the slot. Calls hold
 * the slot's lock shared and replacement takes it exclusively, so a system is not shut down during
 * a call made through WithGraphicsSystem.
 */
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "rex/filesystem.h"
#include "rex/flags.h"
#include "rex/graphics_system.h"
#include "rex/guest_access.h"
#include "rex/logging.h"
#include "rex/xboxkrnl_video.h"

namespace rex::system {
namespace {

// The library file of a plug-in name. The name comes from settings and the command line, so it may
// only name a file in the plug-in folder, never a path.
bool PluginFileName(std::string_view name, std::string* out) {
  if (name.empty() || name.size() > 64) return false;
  // The parameter is unsigned char because isalnum is undefined for negative values, which a plain
  // char above 127 can have.
  const bool plain = std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
  if (!plain) return false;
  *out = name == "plume" ? "libferrogpu.so" : "lib" + std::string(name) + ".so";
  return true;
}

struct GraphicsSlot {
  std::shared_mutex mutex;
  std::unique_ptr<IGraphicsSystem> system;
};

GraphicsSlot& Slot() {
  static auto* slot = new GraphicsSlot();
  return *slot;
}

// Runs fn on the installed graphics system, holding it for the call.
template <typename Fn>
void WithGraphicsSystem(Fn&& fn) {
  // fn runs under the shared lock, so it must not call SetGraphicsSystem, which would wait for
  // that same lock. With no system installed, fn is skipped.
  GraphicsSlot& slot = Slot();
  std::shared_lock lock(slot.mutex);
  if (slot.system) fn(*slot.system);
}

}  // namespace

std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, const GpuPluginHostParams* params,
                                               const std::filesystem::path& folder) {
  std::string file;
  if (!PluginFileName(name, &file)) {
    LogError("core", "GPU plug-in '{}': not a valid plug-in name (letters, digits, '_' and '-' only)", name);
    return nullptr;
  }
  const std::filesystem::path path = (folder.empty() ? filesystem::GetExecutableFolder() : folder) / file;
  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call;
  // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded afterwards.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = dlerror();
    LogError("core", "GPU plug-in '{}': cannot load {}: {}", name, path.string(), why ? why : "unknown error");
    return nullptr;
  }
  // The library is never unloaded: the object it creates and its threads run its code.
  auto version_fn = reinterpret_cast<RexGpuAbiVersionFn>(dlsym(handle, "rex_gpu_abi_version"));
  auto create_fn = reinterpret_cast<RexGpuCreateFn>(dlsym(handle, "rex_gpu_create"));
  if (!version_fn || !create_fn) {
    LogError("core", "GPU plug-in '{}': {} does not export {}", name, path.string(),
             version_fn ? "rex_gpu_create" : "rex_gpu_abi_version");
    return nullptr;
  }
  const uint32_t version = version_fn();
  // Checked before create_fn runs, since the parameters and the returned object are only
  // understood alike when both sides use the same interface version.
  if (version != kGpuPluginAbiVersion) {
    LogError("core", "GPU plug-in '{}': {} speaks interface version {}, the runtime needs {}", name,
             path.string(), version, kGpuPluginAbiVersion);
    return nullptr;
  }
  const GpuPluginHostParams defaults{};
  // The defaults live in this stack frame, so the pointer to them is good only until this function
  // returns. The created object belongs to the caller from here on.
  std::unique_ptr<IGraphicsSystem> system(create_fn(kGpuPluginAbiVersion, params ? params : &defaults));
  if (!system) {
    LogError("core", "GPU plug-in '{}': {} created no graphics system", name, path.string());
    return nullptr;
  }
  LogInfo("core", "GPU plug-in '{}' loaded from {}", name, path.string());
  return system;
}

// Takes ownership of the new system; null just removes the current one.
void SetGraphicsSystem(std::unique_ptr<IGraphicsSystem> graphics_system) {
  GraphicsSlot& slot = Slot();
  std::unique_ptr<IGraphicsSystem> previous;
  {
    // Waits until the calls running in WithGraphicsSystem have finished.
    std::unique_lock lock(slot.mutex);
    previous = std::exchange(slot.system, std::move(graphics_system));
  }
  // Outside the lock: the old system's threads may still be in a guest call that reaches the slot.
  if (previous) {
    previous->Shutdown();
    previous.reset();
  }
}

IGraphicsSystem* GetGraphicsSystem() {
  GraphicsSlot& slot = Slot();
  std::shared_lock lock(slot.mutex);
  return slot.system.get();
}

}  // namespace rex::system

namespace rex::kernel::xboxkrnl {

void VdQueryVideoMode(X_VIDEO_MODE* mode) {
  if (!mode) return;
  // A negative setting is raised to 0 before the conversion, as -1 would otherwise reach the guest
  // as 4294967295.
  StoreBE32(&mode->display_width, uint32_t(std::max(*FLAGS_video_mode_width, 0)));
  StoreBE32(&mode->display_height, uint32_t(std::max(*FLAGS_video_mode_height, 0)));
}

void VdSetGraphicsInterruptCallback(uint32_t callback, uint32_t user_data) {
  // Without an installed system the callback is dropped and not kept for one installed later; the
  // same holds for the two ring buffer calls below.
  system::WithGraphicsSystem([&](system::IGraphicsSystem& gs) { gs.SetInterruptCallback(callback, user_data); });
}

void VdInitializeRingBuffer(uint32_t physical_address, uint32_t size_log2) {
  system::WithGraphicsSystem([&](system::IGraphicsSystem& gs) { gs.InitializeRingBuffer(physical_address, size_log2); });
}

void VdEnableRingBufferRPtrWriteBack(uint32_t physical_address, uint32_t block_size) {
  system::WithGraphicsSystem(
      [&](system::IGraphicsSystem& gs) { gs.EnableReadPointerWriteBack(physical_address, block_size); });
}

}  // namespace rex::kernel::xboxkrnl
