#pragma once
// Record layouts of audio library B's ADPCM streams: byte offsets in guest memory (big-endian fields,
// natural alignment).

#include <cstdint>

namespace game::audio_b_base::adpcm {

// SndBAdpcmInfo, the parsed stream header (104 bytes).
namespace info {
constexpr uint32_t kVersion = 0;        // u8
constexpr uint32_t kFlags = 1;          // u8
constexpr uint32_t kType = 2;           // u8
constexpr uint32_t kBitsPerSample = 3;  // u8
constexpr uint32_t kBlockSize = 4;      // u8
constexpr uint32_t kChannels = 5;       // u8
constexpr uint32_t kSampleRate = 8;
constexpr uint32_t kSampleCount = 12;
constexpr uint32_t kSamplesPerBlock = 16;
constexpr uint32_t kCutoff = 20;         // u16
constexpr uint32_t kFirstHistory = 22;   // 8 × u16
constexpr uint32_t kSecondHistory = 38;  // 8 × u16
constexpr uint32_t kLoopPrefix = 56;     // signed
constexpr uint32_t kLoopFlag = 60;       // u16
constexpr uint32_t kLoopMode = 62;       // u16
constexpr uint32_t kLoopStartValue = 64;
constexpr uint32_t kLoopStartOffset = 68;
constexpr uint32_t kLoopEndValue = 72;
constexpr uint32_t kLoopEndOffset = 76;
constexpr uint32_t kAinfField = 80;  // 16 bytes
constexpr uint32_t kAinfFirst = 96;  // u16
constexpr uint32_t kAinfSecond = 98;
constexpr uint32_t kAinfThird = 100;
constexpr uint32_t kSize = 104;
}  // namespace info

// SndBAdpcmState, the decoder's work record (204 bytes): the six coefficient vectors of the four-sample
// prediction, each channel's last two outputs, the channel count and the scale-scrambling sequence.
namespace state {
constexpr uint32_t kVectors = 0;   // A, B, C, D, E, F: 4 floats each
constexpr uint32_t kHistory = 96;  // per channel: y1, y2
constexpr uint32_t kChannels = 160;  // u8
constexpr uint32_t kKey = 162;         // s16
constexpr uint32_t kKeyMultiplier = 164;
constexpr uint32_t kKeyIncrement = 166;
constexpr uint32_t kSize = 204;
}  // namespace state

// One channel's block of a frame: a scale word and 32 four-bit codes.
constexpr uint32_t kBlockBytes = 18;
constexpr uint32_t kSamplesPerBlock = 32;

constexpr uint32_t kMaxChannels = 8;

}  // namespace game::audio_b_base::adpcm
