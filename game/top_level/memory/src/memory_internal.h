#pragma once
// Helpers shared by the memory module's files: argument registers, heap names, and the start-up
// failure of a heap that cannot be built.

#include <fmt/format.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "rex/guest_access.h"
#include "rex/logging.h"
#include "rex/ppc_context.h"

namespace game::top_level::memory_detail {

using rex::Arg;

// The text a heap's name pointer refers to ("" for none).
inline std::string HeapNameText(const uint8_t* base, uint32_t name) {
  return name ? rex::LoadString(base, name, 256) : std::string();
}

// A heap the game cannot do without could not be built: the log says why, and start-up stops.
[[noreturn]] inline void FailHeapStartup(const std::string& text) {
  rex::LogError("core", "{}", text);
  throw std::runtime_error(text);
}

}  // namespace game::top_level::memory_detail
