#pragma once
// Record layouts of audio library B's file and device layer (offsets into big-endian guest records).

#include <cstdint>

namespace game::audio_b_files {

// SndBMemHooks: an allocate and a release function with their user words, and the count of
// allocations not yet released.
namespace mem_hooks {
constexpr uint32_t kAlloc = 0;
constexpr uint32_t kAllocUser = 4;
constexpr uint32_t kFree = 8;
constexpr uint32_t kFreeUser = 12;
constexpr uint32_t kOutstanding = 16;
constexpr uint32_t kSize = 20;
}  // namespace mem_hooks

// SndBFixedPool: a header at the 8-aligned start of the caller's work area, the blocks, then one
// flag byte per block (1 while handed out).
namespace fixed_pool {
constexpr uint32_t kStride = 0;
constexpr uint32_t kCount = 4;
constexpr uint32_t kInUse = 8;
constexpr uint32_t kPeak = 12;
constexpr uint32_t kFirstBlock = 16;
constexpr uint32_t kFlags = 20;
constexpr uint32_t kLock = 24;
constexpr uint32_t kLockArea = 28;
constexpr uint32_t kLockAreaSize = 72;
constexpr uint32_t kHeaderSize = 104;
// Largest work size a pool may have; larger requests are refused rather than wrapped.
constexpr uint64_t kMaxWorkSize = 0x7FFFFFFF;
}  // namespace fixed_pool

// Packed blob: payload size (little-endian) at bytes 8-11, the first expanded bytes stored raw at its end.
namespace packed {
constexpr uint32_t kPayloadSizeOffset = 8;
constexpr uint32_t kRawTail = 256;
constexpr uint32_t kScratchSize = 260;
}  // namespace packed

}  // namespace game::audio_b_files
