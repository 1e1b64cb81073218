#pragma once
// Guest addresses of audio library B's base services (subsystem 31) that other subsystems and the
// host's hooks call. Its routines are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::audio_b_base::addr {

// (allocator, block): releases the block through the allocator.
constexpr uint32_t kSndBAllocatorFree = 0x824C78D0;
// Reads one typed big-endian value into a value record.
constexpr uint32_t kSndBUtfReadTyped = 0x824C8668;
// Stores the work size of the library's lock in its record.
constexpr uint32_t kSndBLockSizeRecordInit = 0x824CAFF0;

// No image address fixes these: they take the subsystem's window (0x8F1F0000).
constexpr uint32_t kWindow = 0x8F1F0000;
constexpr uint32_t kSndBBaseInit = kWindow + 0x8000;    // the base's start-up, reference counted
constexpr uint32_t kSndBBaseFinish = kWindow + 0x8004;  // drops the base reference

}  // namespace game::audio_b_base::addr
