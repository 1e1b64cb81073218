#pragma once
// The header pieces as host functions over the given bytes, shared by their guest entries and the
// header readers; and the description's field access.
#include <cstdint>
#include <span>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::audio_a_platform::formats {

using Bytes = std::span<const uint8_t>;

inline uint16_t BE16(Bytes b, uint32_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
inline uint32_t BE32(Bytes b, uint32_t at) { return uint32_t(BE16(b, at)) << 16 | BE16(b, at + 2); }
inline uint16_t LE16(Bytes b, uint32_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline uint32_t LE32(Bytes b, uint32_t at) { return uint32_t(LE16(b, at)) | uint32_t(LE16(b, at + 2)) << 16; }

// The guest bytes [data, data + size) as a host view; empty when size is 0 or less or the range
// cannot be read, so a parser sees no byte it was not given.
inline Bytes View(uint8_t* base, uint32_t data, int32_t size) {
  if (size <= 0) return {};
  const uint8_t* p = rex::GuestRangePointer(base, data, uint32_t(size));
  return p != nullptr ? Bytes(p, size_t(size)) : Bytes();
}

// A signed division toward zero that answers 0 for a zero divisor.
inline int32_t Div(int64_t x, int64_t n) { return n == 0 ? 0 : int32_t(x / n); }

struct BaseHeader {
  uint16_t header_length = 0;
  uint8_t encoding = 0, bits = 0, block_bytes = 0, channels = 0;
  uint32_t rate = 0, samples = 0, samples_per_block = 0;
};
struct LoopBlock {
  int32_t value = 0;
  uint16_t flag = 0, word = 0;
  uint32_t start_sample = 0, start_byte = 0, end_sample = 0, end_byte = 0;
};
struct InfoChunk {
  uint32_t length = 0;
  uint8_t identifier[16] = {};
  uint16_t level = 0;
  uint16_t positions[2] = {};
};

constexpr uint16_t kHeaderMarker = 0x8000;
constexpr uint16_t kEndMarker = 0x8001;

int32_t ParseBase(Bytes b, BaseHeader& out);
int32_t ParseCutoff(Bytes b, uint16_t& cutoff);
int32_t ParseVersion(Bytes b, uint8_t& version, uint8_t& flags);
int32_t ParseDecoderWords(Bytes b, uint16_t pair_a[2], uint16_t pair_b[2]);
// How far ParseLoop got with its outputs: the flag is always set (to 0 first); the value and the flag
// as read once the sizes hold; the rest only for a looping sound.
enum class LoopOutputs { kFlag, kValueAndFlag, kAll };
int32_t ParseLoop(Bytes b, LoopBlock& out, LoopOutputs& written);
// The chunk length is set (to 0) first; the rest only on success.
int32_t ParseInfoChunk(Bytes b, InfoChunk& out);
int32_t EndLength(Bytes b, uint16_t& length);

// The two prediction coefficients of the block decoder from a cutoff and a sample rate.
void PredictorCoefficients(const uint8_t* base, int32_t cutoff, int32_t rate, int16_t& c1, int16_t& c2);

// The block format's decode step (format code 0).
void BlockDecodeStep(PPCContext& ctx, uint8_t* base, uint32_t info);
// The WAVE header reader.
int32_t WaveRead(PPCContext& ctx, uint8_t* base, uint32_t info, uint32_t data, int32_t bytes);
// The block-format header reader.
int32_t HeaderRead(PPCContext& ctx, uint8_t* base, uint32_t info, uint32_t data, int32_t bytes);

// The fields every header reader fills: the stream's shape, then the decode job's copies of it and of
// the output geometry.
struct StreamShape {
  uint8_t encoding = 0, bits = 0, block_bytes = 0, channels = 0;
  uint32_t rate = 0, total = 0, samples_per_block = 0;
};
inline void StoreShape(uint8_t* base, uint32_t info, const StreamShape& s) {
  rex::Store8(base, info + audio_a_core::sound_info::kEncoding, s.encoding);
  rex::Store8(base, info + audio_a_core::sound_info::kBits, s.bits);
  rex::Store8(base, info + audio_a_core::sound_info::kBlockBytes, s.block_bytes);
  rex::Store8(base, info + audio_a_core::sound_info::kChannels, s.channels);
  rex::Store32(base, info + audio_a_core::sound_info::kSampleRate, s.rate);
  rex::Store32(base, info + audio_a_core::sound_info::kTotalSamples, s.total);
  rex::Store32(base, info + audio_a_core::sound_info::kSamplesPerBlock, s.samples_per_block);
}
inline void CopyJobFields(uint8_t* base, uint32_t info) {
  rex::Store32(base, info + audio_a_core::sound_info::kJobChannels, rex::Load8(base, info + audio_a_core::sound_info::kChannels));
  rex::Store32(base, info + audio_a_core::sound_info::kJobBlockBytes, rex::Load8(base, info + audio_a_core::sound_info::kBlockBytes));
  rex::Store32(base, info + audio_a_core::sound_info::kJobSamplesPerBlock, rex::Load32(base, info + audio_a_core::sound_info::kSamplesPerBlock));
  rex::Store32(base, info + audio_a_core::sound_info::kJobOutputBase, rex::Load32(base, info + audio_a_core::sound_info::kOutputBase));
  rex::Store32(base, info + audio_a_core::sound_info::kJobRingSamples, rex::Load32(base, info + audio_a_core::sound_info::kRingSamples));
  rex::Store32(base, info + audio_a_core::sound_info::kJobRingSpanSamples, rex::Load32(base, info + audio_a_core::sound_info::kRingSpanSamples));
}

}  // namespace game::audio_a_platform::formats
