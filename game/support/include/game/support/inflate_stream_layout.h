#pragma once
// The InflateStream record in guest memory: zlib's stream record in its 32-bit form, then the
// wrapper's last result and state. The resource manager embeds it and reads the output total and
// the state directly.

#include <cstdint>

namespace game::support::inflate_stream {

// zlib's stream record, 32-bit pointers and counts.
constexpr uint32_t kNextIn = 0;
constexpr uint32_t kAvailIn = 4;
constexpr uint32_t kTotalIn = 8;
constexpr uint32_t kNextOut = 12;
constexpr uint32_t kAvailOut = 16;
constexpr uint32_t kTotalOut = 20;
constexpr uint32_t kMsg = 24;
constexpr uint32_t kInternalState = 28;
constexpr uint32_t kZalloc = 32;
constexpr uint32_t kZfree = 36;
constexpr uint32_t kOpaque = 40;
constexpr uint32_t kDataType = 44;
constexpr uint32_t kAdler = 48;
constexpr uint32_t kReserved = 52;
constexpr uint32_t kZStreamSize = 56;
// The wrapper's fields.
constexpr uint32_t kLastResult = 56;  // i32
constexpr uint32_t kState = 60;       // i32
constexpr uint32_t kSize = 64;

// States.
constexpr int32_t kIdle = 0;
constexpr int32_t kActive = 1;
constexpr int32_t kEnded = 2;

// The wrappers' own result of a feed whose output window filled while input remains.
constexpr int32_t kOutputFull = 3;

}  // namespace game::support::inflate_stream
