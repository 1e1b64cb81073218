#pragma once
// Record layouts of audio library B's block-audio decoder: byte offsets and sizes in guest memory (all
// fields big-endian).

#include <cstdint>

namespace game::audio_b_base::block {

// SndBBlockHeader: 19 signed words. The order is the record's own, not the stream header's: highest
// resolution before lowest, and loop start, first loop value, loop end, second loop value.
namespace header {
constexpr uint32_t kHeaderSize = 0;
constexpr uint32_t kSampleRate = 4;
constexpr uint32_t kBlockCount = 8;
constexpr uint32_t kLeading = 12;
constexpr uint32_t kTrailing = 16;
constexpr uint32_t kBlockSize = 20;
constexpr uint32_t kChannels = 24;
constexpr uint32_t kHighestResolution = 28;
constexpr uint32_t kLowestResolution = 32;
constexpr uint32_t kLastCoefficient = 36;
constexpr uint32_t kLastCoefficientRole2 = 40;
constexpr uint32_t kGrouping = 44;
constexpr uint32_t kPairing = 48;
constexpr uint32_t kLoopStart = 52;
constexpr uint32_t kLoopValue1 = 56;
constexpr uint32_t kLoopEnd = 60;
constexpr uint32_t kLoopValue2 = 64;
constexpr uint32_t kCipherType = 68;
constexpr uint32_t kAthType = 72;
constexpr uint32_t kSize = 76;
}  // namespace header

// Results of SndBBlockParseHeader.
constexpr uint32_t kParseDone = 0;
constexpr uint32_t kParseNeedMore = 1;
constexpr uint32_t kParseBad = 2;
constexpr uint32_t kParseVersion = 3;

constexpr uint32_t kMaxChannels = 16;
constexpr uint32_t kCoefficients = 128;
// Channel roles.
constexpr int32_t kRolePlain = 0;
constexpr int32_t kRolePairFirst = 1;
constexpr int32_t kRolePairSecond = 2;

}  // namespace game::audio_b_base::block

namespace game::audio_b_base::block {

// A channel's synthesis area (16-byte aligned): overlap H, the transform's scratch, its output Y.
namespace synthesis {
constexpr uint32_t kOverlap = 0;
constexpr uint32_t kScratch = 512;
constexpr uint32_t kOutput = 1024;
constexpr uint32_t kSize = 1536;
constexpr uint32_t kReserved = 1584;  // what the decoder sets aside per channel, to align the area in
}  // namespace synthesis

}  // namespace game::audio_b_base::block
