#pragma once
// The runtime: guest memory, the function table and the kernel state of the process.

#include <filesystem>
#include <memory>
#include <string>

#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/kernel.h"
#include "rex/memory.h"

namespace rex {

class Runtime {
 public:
  Runtime();
  ~Runtime();

  // Reserves guest memory, enters the image's functions in the table, commits the image range,
  // lays the registered image data and makes this runtime the process's. False on failure (logged).
  bool Setup(const PPCImageInfo& image);

  // Whether the game data folder is there to run the title on; the message says what was found.
  static bool FindGameData(const std::filesystem::path& game_data_root, std::string* message);

  memory::Memory* memory() const { return memory_.get(); }
  runtime::FunctionDispatcher* dispatcher() const { return dispatcher_.get(); }
  system::KernelState* kernel_state() const { return kernel_state_.get(); }
  uint8_t* base() const { return memory_ ? memory_->virtual_membase() : nullptr; }

 private:
  std::unique_ptr<memory::Memory> memory_;
  std::unique_ptr<runtime::FunctionDispatcher> dispatcher_;
  std::unique_ptr<system::KernelState> kernel_state_;
};

// The entry image every title starts from.
inline constexpr const char* kEntryImagePath = "game:\\default.xex";

}  // namespace rex
