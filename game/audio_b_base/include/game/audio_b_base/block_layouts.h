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

namespace game::audio_b_base::block {

// SndBBlockDecoder (304 bytes, 16-aligned in its work area).
namespace decoder {
constexpr uint32_t kCapacity = 0;
constexpr uint32_t kChannels = 4;
constexpr uint32_t kSampleRate = 8;
constexpr uint32_t kBlockCount = 12;
constexpr uint32_t kLeading = 16;
constexpr uint32_t kTrailing = 20;
constexpr uint32_t kLoopStart = 24;
constexpr uint32_t kLoopValue1 = 28;
constexpr uint32_t kLoopEnd = 32;
constexpr uint32_t kLoopValue2 = 36;
constexpr uint32_t kHeaderSize = 40;
constexpr uint32_t kBlockSize = 44;
constexpr uint32_t kBlockBits = 48;
constexpr uint32_t kLastCoefficient = 52;
constexpr uint32_t kLastCoefficientRole2 = 56;
constexpr uint32_t kGrouping = 60;
constexpr uint32_t kPairing = 64;
constexpr uint32_t kAthTable = 68;  // 128 bytes
constexpr uint32_t kChannelSlots = 196;  // 16 pointers
constexpr uint32_t kLevelCoarse = 260;
constexpr uint32_t kLevelFine = 264;
constexpr uint32_t kBlockState = 268;
constexpr uint32_t kBlockBuffer = 272;
constexpr uint32_t kBlockBufferCapacity = 276;
constexpr uint32_t kBitPosition = 280;
constexpr uint32_t kSubstitution = 284;
constexpr uint32_t kSkip = 288;       // signed 64-bit
constexpr uint32_t kRemaining = 296;  // signed 64-bit
constexpr uint32_t kSize = 304;
}  // namespace decoder

// SndBBlockChannel (1296 bytes).
namespace channel {
constexpr uint32_t kSpectrum = 0;        // 128 floats
constexpr uint32_t kGains = 512;         // 128 floats
constexpr uint32_t kScaleFactors = 1024;  // 128 bytes
constexpr uint32_t kResolutions = 1152;  // 128 bytes
constexpr uint32_t kIntensity = 1280;    // 8 bytes
constexpr uint32_t kSynthesis = 1288;
constexpr uint32_t kRole = 1292;
constexpr uint32_t kSize = 1296;
}  // namespace channel

// Results of the decoder.
constexpr uint32_t kDecoderOk = 0;
constexpr uint32_t kDecoderNotStarted = 5;
constexpr uint32_t kDecoderNotSetUp = 6;
constexpr uint32_t kDecoderAreaTooSmall = 7;
constexpr uint32_t kDecoderRecordsDoNotFit = 8;
constexpr uint32_t kDecoderNeedMore = 9;
constexpr uint32_t kDecoderDrop = 10;
constexpr uint32_t kDecoderUnsupported = 11;

constexpr uint32_t kBlockBufferPerChannel = 512;
constexpr uint32_t kBlockBufferExtra = 96;
constexpr uint32_t kSubblocks = 8;
constexpr uint32_t kSamplesPerSubblock = 128;

}  // namespace game::audio_b_base::block
