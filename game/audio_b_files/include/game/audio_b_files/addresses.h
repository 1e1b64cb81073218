#pragma once
// Guest addresses of audio library B's file and device layer (subsystem 32) that other subsystems
// call. No image address fixes them: they take the subsystem's window (0x8F200000). Its routines
// are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::audio_b_files::addr {

constexpr uint32_t kWindow = 0x8F200000;

// Devices: the three file-layer modules, reference counted.
constexpr uint32_t kSndBDevicesInit = kWindow + 0x0000;    // (status word address)
constexpr uint32_t kSndBDevicesFinish = kWindow + 0x0004;  // (status word address)
// The file system in a work area of the caller's.
constexpr uint32_t kSndBFsWorkSize = kWindow + 0x4000;     // (configuration or 0, size word address)
constexpr uint32_t kSndBFsInit = kWindow + 0x4004;         // (configuration, work area, size)
constexpr uint32_t kSndBFsFinish = kWindow + 0x4008;

}  // namespace game::audio_b_files::addr
