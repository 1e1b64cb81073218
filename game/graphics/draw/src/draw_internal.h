#pragma once
// Helpers the draw group's files share: call arguments, the active device, the call bracket reached
// through the device group's routines, and the log-once flags of the layer's data.

#include <atomic>
#include <cstdint>
#include <utility>

#include "../../device/src/layer_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/logging.h"
#include "rex/ppc_context.h"

namespace game::graphics::draw {

using rex::Arg;

inline uint32_t ActiveDevice(const uint8_t* base) {
  return rex::Load32(base, addr::kGlDeviceBlock + device_block::kActiveDevice);
}

inline uint32_t SavedDevice(const uint8_t* base) {
  return rex::Load32(base, addr::kGlDeviceBlock + device_block::kSavedDevice);
}

using graphics::Bracketed;

// The record bound to the buffer target in the manager (GlBoundBufferRecord's answer), 0 for none.
uint32_t BoundBufferRecord(const uint8_t* base, uint32_t manager, uint32_t target);

// Logs the message the first time its flag byte of the layer's data is seen clear; a fresh memory
// (a new run, a new test) logs again.
template <typename... Args>
void LogOnce(uint8_t* base, uint32_t flag, spdlog::format_string_t<Args...> format, Args&&... args) {
  rex::AtomicByte noted(base, flag);
  if (noted.Exchange(1, std::memory_order_relaxed) == 0) rex::LogWarn("core", format, std::forward<Args>(args)...);
}

// GL buffer targets and program kinds.
constexpr uint32_t kGlArrayBuffer = 0x8892;
constexpr uint32_t kGlElementArrayBuffer = 0x8893;
constexpr uint32_t kGlPixelPackBuffer = 0x88EB;
constexpr uint32_t kGlPixelUnpackBuffer = 0x88EC;
constexpr uint32_t kGlVertexProgram = 0x8620;
constexpr uint32_t kGlFragmentProgram = 0x8804;

// Lock flags of every buffer lock of the layer.
constexpr uint32_t kLockNoOverwrite = 0x1000;

}  // namespace game::graphics::draw
