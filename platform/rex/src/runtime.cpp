#include "rex/runtime.h"

#include <system_error>

#include "rex/filesystem.h"
#include "rex/graphics_system.h"
#include "rex/logging.h"
#include "rex/shutdown_hooks.h"

namespace rex {

Runtime::Runtime() = default;

Runtime::~Runtime() {
  // Threads that still call guest code end first, while the dispatcher and memory stand.
  if (kernel_state_) system::RunShutdownHooks(*kernel_state_);
  // The graphics system's threads and register window use this runtime's memory: it goes first.
  if (system::kernel_state() == kernel_state_.get() && system::GetGraphicsSystem()) {
    system::SetGraphicsSystem(nullptr);
  }
  if (system::kernel_state() == kernel_state_.get()) system::set_kernel_state(nullptr);
  if (runtime::CurrentDispatcher() == dispatcher_.get()) runtime::SetCurrentDispatcher(nullptr);
}

bool Runtime::Setup(const PPCImageInfo& image) {
  memory_ = std::make_unique<memory::Memory>();
  if (!memory_->Initialize()) return false;
  dispatcher_ = std::make_unique<runtime::FunctionDispatcher>(memory_.get(), image.code_base, image.code_size);
  if (image.functions) {
    dispatcher_->Install({image.functions, image.function_count});
  } else {
    dispatcher_->InstallRegistered();
  }
  kernel_state_ = std::make_unique<system::KernelState>(memory_.get(), dispatcher_.get());
  memory::BaseHeap* heap = memory_->LookupHeap(image.image_base);
  if (!heap || !heap->AllocFixed(image.image_base, image.image_size, 0,
                                 memory::kAllocationReserve | memory::kAllocationCommit,
                                 memory::kProtectRead | memory::kProtectWrite)) {
    LogError("core", "cannot commit the image range {:08X}-{:08X}", image.image_base,
             image.image_base + image.image_size);
    return false;
  }
  // Data of the game that no image address places lives in a window of its own, one megabyte per
  // subsystem; it is committed before the image data is laid, so no allocation ever lands there.
  memory::BaseHeap* data_heap = memory_->LookupHeap(memory::kOwnDataWindow);
  if (!data_heap || !data_heap->AllocFixed(memory::kOwnDataWindow, memory::kOwnDataWindowSize, 0,
                                           memory::kAllocationReserve | memory::kAllocationCommit,
                                           memory::kProtectRead | memory::kProtectWrite)) {
    LogError("core", "cannot commit the data window {:08X}-{:08X}", memory::kOwnDataWindow,
             memory::kOwnDataWindow + memory::kOwnDataWindowSize);
    return false;
  }
  runtime::LayRegisteredImageData(memory_->virtual_membase());
  runtime::SetCurrentDispatcher(dispatcher_.get());
  system::set_kernel_state(kernel_state_.get());
  return true;
}

bool Runtime::FindGameData(const std::filesystem::path& game_data_root, std::string* message) {
  std::error_code ec;
  if (!std::filesystem::is_directory(game_data_root, ec)) {
    *message = fmt::format(
        "no game data found: the game data folder \"{}\" does not exist; pass "
        "--game_data_root=<folder with the game's files>",
        game_data_root.string());
    return false;
  }
  *message = fmt::format("game data folder \"{}\"", game_data_root.string());
  return true;
}

}  // namespace rex
