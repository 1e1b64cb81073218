#pragma once
// Guest addresses of the system services (subsystem 24) that other subsystems call. Its routines are
// not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::services::addr {

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F180000;
constexpr uint32_t kElapsedMicroseconds = kWindow + 0x0;  // () -> microseconds of the performance counter (64-bit)

}  // namespace game::services::addr
