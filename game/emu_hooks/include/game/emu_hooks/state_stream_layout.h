#pragma once
// Layout of the state stream, which the hooks and the bridges' state blob both fill and read.

#include <cstdint>

namespace game::emu_hooks {

// ---- StateStream, 32 bytes ----
namespace state_stream {
constexpr uint32_t kWriting = 0;     // byte: 1 write mode, 0 read mode
constexpr uint32_t kBuffer = 4;      // GuestVector of bytes (16-byte field)
constexpr uint32_t kReadSize = 20;
constexpr uint32_t kReadBuffer = 24;  // heap-7 copy
constexpr uint32_t kReadPos = 28;
constexpr uint32_t kSize = 32;
}  // namespace state_stream

}  // namespace game::emu_hooks
