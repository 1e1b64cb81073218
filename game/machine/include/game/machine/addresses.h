#pragma once
// Guest addresses of the emulated machine's bus, memory and settings (subsystem 9) that other
// subsystems call.

#include <cstdint>

namespace game::machine::addr {

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F090000;
constexpr uint32_t kStatsRecordGet = kWindow + 0x0;  // () -> the statistics record
constexpr uint32_t kStatsBlockAdd = kWindow + 0x4;   // (a block's accumulator = block + 4, value)

// The game's statistics record.
constexpr uint32_t kStatsRecord = 0x82B2BD38;

}  // namespace game::machine::addr
