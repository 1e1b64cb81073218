#pragma once
// Layouts of the sound-data description (SndASoundInfo) and the stream reader (SndAStreamReader) in
// guest memory: big-endian, 32-bit guest pointers. The description is shared with the platform
// layer's header readers and decode steps.

#include <cstdint>

namespace game::audio_a_core {

// SndASoundInfo
namespace sound_info {
constexpr uint32_t kCount = 32;
constexpr uint32_t kInUse = 0, kHeaderRead = 2;  // u16 each
constexpr uint32_t kDecodeState = 4;             // s32
constexpr uint32_t kDecoder = 8;
constexpr uint32_t kEncoding = 12, kBits = 13, kChannels = 14, kBlockBytes = 15;  // u8 each
constexpr uint32_t kSamplesPerBlock = 16, kSampleRate = 20, kTotalSamples = 24;
constexpr uint32_t kCutoff = 28;  // u16
constexpr uint32_t kLoopValue = 32;  // s32
constexpr uint32_t kLoopFlag = 36, kLoopWord = 38;  // u16 each
constexpr uint32_t kLoopStartSample = 40, kLoopStartByte = 44, kLoopEndSample = 48, kLoopEndByte = 52;
constexpr uint32_t kReaderChannels = 56, kOutputBase = 60, kRingSamples = 64, kRingSpanSamples = 68;
constexpr uint32_t kJobInput = 72, kJobInputUnits = 76, kJobChannels = 80, kJobBlockBytes = 84;
constexpr uint32_t kJobSamplesPerBlock = 88, kJobOutputBase = 92, kJobRingSamples = 96, kJobRingSpanSamples = 100;
constexpr uint32_t kJobWriteOffset = 104, kJobContiguous = 108, kJobRemaining = 112;
constexpr uint32_t kProvider = 116, kProviderUser = 120, kConsumer = 124, kConsumerUser = 128;
constexpr uint32_t kWrittenSamples = 132, kWriteOffset = 136, kBlockSamples = 140, kBlockInputBytes = 144;
constexpr uint32_t kFormatCode = 148, kSampleEncoding = 150;  // s16 each
constexpr uint32_t kDescramble = 152;       // s16 x 3
constexpr uint32_t kDecoderParamsC = 158;   // u16 x 3
constexpr uint32_t kDecoderParamsP = 164;   // pair A (u16 x 2), then pair B (u16 x 2)
constexpr uint32_t kPairA = kDecoderParamsP, kPairB = kDecoderParamsP + 4;
constexpr uint32_t kTagLength = 172;
constexpr uint32_t kTagData = 176, kTagDataBytes = 16;
constexpr uint32_t kOwnLevel = 192;         // s16
constexpr uint32_t kChannelPosition = 194;  // s16 x 2
constexpr uint32_t kHeaderVersion = 198, kHeaderFlags = 199;  // u8 each
constexpr uint32_t kBytes = 200;

constexpr int16_t kNoPosition = -128;
// decodeState
constexpr int32_t kIdle = 0, kInputReady = 1, kDecoding = 2, kBlockFinished = 3;
// formatCode
constexpr int16_t kFormatBlock = 0, kFormatWave = 1, kFormatPaged = 2, kFormatAiff = 3, kFormatSun = 4;
// sampleEncoding
constexpr int16_t kLinear16 = 0, kLinear8 = 1, kFourBit = 2;
}  // namespace sound_info

// SndAStreamReader
namespace stream_reader {
constexpr uint32_t kCount = 32;
constexpr uint32_t kInUse = 0, kState = 1, kChannelCount = 2, kEndAtInputEnd = 3;  // u8 each (state s8)
constexpr uint32_t kInfo = 4, kInput = 8, kChannelRings = 12;  // 2 ring pointers
constexpr uint32_t kInputRegion = 20;     // SndARegion
constexpr uint32_t kChannelRegions = 28;  // 2 SndARegion
constexpr uint32_t kDeliveredSamples = 44, kConsumedBytes = 48, kPosition = 52, kMaxStepSamples = 56;
constexpr uint32_t kLimit = 60, kMarkSamples = 64, kMarkBytes = 68, kLimitCallback = 72, kLimitUser = 76;
constexpr uint32_t kHeaderCopy = 80, kHeaderCopyBytes = 64;
constexpr uint32_t kHeaderBytes = 144, kLoop = 148;
constexpr uint32_t kBytes = 152;
constexpr uint32_t kMaxChannels = 2;

// state
constexpr int8_t kStopped = 0, kHeader = 1, kData = 2, kFinished = 3, kHeaderFailed = 4;
// What one header phase looks at, and what the provider offers per channel ring and job.
constexpr int32_t kLookAheadBytes = 51200;
constexpr int32_t kMinimumHeaderBytes = 16;
constexpr int32_t kChannelTakeBytes = 16384;
constexpr int32_t kNoLimitRemaining = 0x1FFFFFFF;
}  // namespace stream_reader

}  // namespace game::audio_a_core
