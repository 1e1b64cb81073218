#pragma once
// Record layouts of the MPEG audio Layer II decoder: bit reader, frame header, stream information,
// class entries, synthesis state, decoder core and front object. Every field is big-endian.

#include <cstdint>

namespace game::audio_b_base::mpeg {

namespace reader {
constexpr uint32_t kInitialised = 0, kSource = 4, kCache = 8, kBitCount = 12, kBitsConsumed = 16, kCapacity = 20,
                   kLockSize = 24, kRegionStart = 28, kRegionSize = 32, kBytesLeft = 36, kReadPos = 40;
constexpr uint32_t kSize = 44;
constexpr uint32_t kArea = 52;  // what a caller sets aside: the record and its alignment
}  // namespace reader

// The stream adapter's operations the reader and the front use (side 1 reads, side 0 writes).
namespace adapter {
constexpr uint32_t kLock = 6, kReturn = 7, kDeliver = 8, kAvailable = 9;
constexpr uint32_t kSideWrite = 0, kSideRead = 1;
}  // namespace adapter

// SndBMpegHeader: twelve words.
namespace header {
constexpr uint32_t kId = 0, kLayer = 4, kHasCrc = 8, kBitrateIndex = 12, kSamplingFrequency = 16, kPadding = 20,
                   kPrivate = 24, kMode = 28, kModeExtension = 32, kRights = 36, kFirstGeneration = 40,
                   kEmphasis = 44;
constexpr uint32_t kSize = 48;
constexpr uint32_t kSingleChannel = 3, kJointStereo = 1;
}  // namespace header

// SndBMpegStreamInfo: fifteen words.
namespace info {
constexpr uint32_t kValid = 0, kChannels = 4, kSampleRate = 8, kTotalSamples = 12, kSubbandLimit = 16,
                   kJointBound = 20, kClassTable = 24, kHeaderWords = 28, kHeaderWords2 = 40, kScfsiKeys = 52;
constexpr uint32_t kSize = 60;
}  // namespace info

// SndBStreamHeaderInfo: the 64-byte record the stream header parser fills.
namespace stream {
constexpr uint32_t kCodingType = 0, kBlockSize = 1, kBitsPerSample = 2, kChannelCount = 3, kSampleRate = 4,
                   kTotalSamples = 8, kParameter = 12, kLoopCount = 14, kLoopEntry = 16, kChannelEntries = 36,
                   kVersion = 60, kFlags = 61;
constexpr uint32_t kLoopEntrySize = 20, kChannelEntrySize = 12, kLoopEntries = 1, kChannelSlots = 2;
constexpr uint32_t kSize = 64;
constexpr uint32_t kMagic = 0x8000;
constexpr uint32_t kMinHeaderOffset = 22;
}  // namespace stream

// SndBQuantClass: six words per allocation value, 16 values per subband, 32 subbands per table.
namespace qclass {
constexpr uint32_t kLevels = 0, kBits = 4, kCodesPerTriplet = 8, kUnused = 12, kMultiplier = 16, kOffset = 20;
constexpr uint32_t kSize = 24, kPerSubband = 16;
constexpr uint32_t kSubbandStride = kSize * kPerSubband;
constexpr uint32_t kTables = 5;
constexpr uint32_t kTableA = 0, kTableB = 1, kTableC = 2, kTableD = 3, kTableLowRate = 4;
}  // namespace qclass

// SndBMpegSynthState.
namespace synth {
constexpr uint32_t kFlag = 0, kRingOffset = 4, kMatrixTable = 12, kWindowTable = 16, kRing = 20;
constexpr uint32_t kSize = 4116, kArea = 4124, kRingValues = 1024;
constexpr uint32_t kWindowValues = 512, kMatrixRows = 64, kMatrixColumns = 32;
}  // namespace synth

// SndBMpegCore: the sample buffer sits at the first 32-byte boundary at least 4 bytes in, the
// fields after it. The stream header is gathered in the core's own 512-byte buffer, so cores on
// different threads never share one.
namespace core {
constexpr uint32_t kSamples = 0, kScaleFactorTable = 804, kFrameStarted = 808, kOutputBits = 809, kHeaderTaken = 810,
                   kGranule = 812, kReader = 816, kSynthesis = 820, kHeader = 824, kInfo = 872, kAllocation = 932,
                   kScfsi = 1188, kScaleFactorIndex = 1444, kHeaderFill = 2212, kHeaderBuffer = 2216;
constexpr uint32_t kSize = 3020, kArea = kSize + synth::kArea, kMinArea = 7152;
constexpr uint32_t kSampleBytes = 768, kHeaderBufferSize = 512;
constexpr uint32_t kGranules = 12, kGranuleSamples = 96;
}  // namespace core

// SndBMpegFront.
namespace front {
constexpr uint32_t kCore = 0, kReader = 4, kState = 8, kOutputCount = 9, kInputEnded = 10, kInput = 12,
                   kOutputs = 16, kDecodedSamples = 24, kOutputSamples = 28, kEarlierOutput = 32;
constexpr uint32_t kSize = 92, kMinArea = 7304, kMaxOutputs = 2;
constexpr uint32_t kStopped = 0, kHeaderWanted = 1, kDecoding = 2, kEnded = 3;
constexpr uint32_t kDroppedSamples = 480;
}  // namespace front

// SndBMpegDecoder: the decoder base, the front object's work area, the two adapter pointers and the
// areas the adapters are built in.
namespace decoder {
constexpr uint32_t kWork = 84, kInputAdapter = 7388, kOutputAdapter = 7392, kInputArea = 7396, kOutputArea = 7416;
constexpr uint32_t kWorkSize = 7304, kAdapterArea = 20;
constexpr uint32_t kSize = 7440;
static_assert(kWork + kWorkSize == kInputAdapter && kOutputArea + kAdapterArea <= kSize);
// The stream header version this decoder plays, and the front object's steps per wanted sample.
constexpr uint32_t kVersion = 6, kSamplesPerStep = 96;
}  // namespace decoder

}  // namespace game::audio_b_base::mpeg
