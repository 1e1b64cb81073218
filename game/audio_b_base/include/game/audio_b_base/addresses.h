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

}  // namespace game::audio_b_base::addr
