#pragma once
// The decoder base class every kind of a voice's decoders starts with (all fields big-endian).

#include <cstdint>

namespace game::audio_b_base::decoder_base {

constexpr uint32_t kClass = 0;
constexpr uint32_t kInput = 4;             // the voice's input stream (side 1 reads)
constexpr uint32_t kOutputs = 8;           // eight output streams, one per channel
constexpr uint32_t kSampleRate = 40;       // float
constexpr uint32_t kChannels = 44;         // signed
constexpr uint32_t kTotalSamples = 48;     // frames per channel of the current stream
constexpr uint32_t kRunState = 52;         // kIdle, kRunning, kFinished
constexpr uint32_t kEnable = 56;
constexpr uint32_t kInputEnded = 60;       // byte
constexpr uint32_t kProduced = 64;         // frames per channel since the start
constexpr uint32_t kLengthCallback = 68;   // (context, total samples)
constexpr uint32_t kCallbackContext = 72;
constexpr uint32_t kPhase = 76;
constexpr uint32_t kCore = 80;
constexpr uint32_t kSize = 84;
constexpr uint32_t kMaxOutputs = 8;
static_assert(kOutputs + 4 * kMaxOutputs == kSampleRate);

// Class table slots.
constexpr uint32_t kSlotDestroy = 0, kSlotProcess = 1, kSlotDelete = 2;
// Run states.
constexpr uint32_t kIdle = 0, kRunning = 1, kFinished = 2;
// Phases: a header is awaited, data of a header follows, all frames decoded, a bad stream (final).
constexpr uint32_t kHeaderWanted = 0, kDecoding = 1, kAllDecoded = 2, kError = 3;
// Codec kinds that have a decoder.
constexpr uint32_t kKindAdpcm = 0, kKindMpeg = 1, kKindPcm = 2, kKindBlock = 5;

// The block-audio decoder (codec kind 5): the base fields (the core-object field holds the codec
// handle), then the codec's memory and the allocator both came from.
namespace block_decoder {
constexpr uint32_t kCodecMemory = decoder_base::kSize;
constexpr uint32_t kAllocator = decoder_base::kSize + 4;
constexpr uint32_t kSize = 96;
constexpr uint32_t kMemoryPerChannel = 3584, kMemoryExtra = 1024;
constexpr uint32_t kMaxChannels = 6;
constexpr uint32_t kBlockSamples = 128;  // samples per channel of one output pass
}  // namespace block_decoder

}  // namespace game::audio_b_base::decoder_base
