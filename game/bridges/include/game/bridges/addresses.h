#pragma once
// Guest addresses of the emulated-memory bridges (subsystem 14) that other subsystems and the
// host's hooks call. Its routines are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::bridges::addr {

// Walks an array of 36-byte records.
constexpr uint32_t kScan36ByteRecords = 0x821B7000;

}  // namespace game::bridges::addr
