// The RIFF WAVE header reader: walks the chunk list from the form header on, takes the format
// chunk's fields into the description and reports where the sample data begins.
#include "formats_internal.h"

namespace game::audio_a_platform::formats {

namespace {

using rex::Store16;
using rex::Store32;
using rex::Store8;

constexpr uint32_t kFormTagBytes = 12;  // "RIFF", size, "WAVE"
constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint32_t kFormatFieldBytes = 16;

bool Tag(Bytes b, uint64_t at, const char (&tag)[5]) {
  return b[at] == uint8_t(tag[0]) && b[at + 1] == uint8_t(tag[1]) && b[at + 2] == uint8_t(tag[2]) &&
         b[at + 3] == uint8_t(tag[3]);
}

struct WaveFormat {
  int32_t header_length = 0;  // 0: the header goes on past the given bytes
  uint8_t encoding = 0xFF, bits = 0, block_bytes = 0, channels = 0;
  uint32_t rate = 0, total = 0, samples_per_block = 1;
  bool sample_encoding_set = false;
  int16_t sample_encoding = 0;
};

// 0 with the format (header length 0 when more bytes are needed), or -1 refused.
int32_t Parse(Bytes b, WaveFormat& f) {
  bool have_format = false;
  uint64_t at = kFormTagBytes;
  for (;;) {
    if (at + kChunkHeaderBytes > b.size()) return 0;
    const uint32_t size = LE32(b, uint32_t(at + 4));
    const uint64_t body = at + kChunkHeaderBytes;
    if (Tag(b, at, "fmt ")) {
      if (size < kFormatFieldBytes) return -1;
      if (body + kFormatFieldBytes > b.size()) return 0;
      if (LE16(b, uint32_t(body)) > 1) return -1;
      f.channels = uint8_t(LE16(b, uint32_t(body + 2)));
      f.rate = LE32(b, uint32_t(body + 4));
      f.block_bytes = uint8_t(LE16(b, uint32_t(body + 12)));
      f.bits = uint8_t(LE16(b, uint32_t(body + 14)));
      have_format = true;
    } else if (Tag(b, at, "data")) {
      // Sample data before its format cannot be decoded as a stream.
      if (!have_format) return -1;
      if (body > uint64_t(INT32_MAX)) return 0;
      f.header_length = int32_t(body);
      f.total = f.block_bytes != 0 ? size / f.block_bytes : 0;
      f.samples_per_block = 1;
      if (f.bits == 16) {
        f.sample_encoding = audio_a_core::sound_info::kLinear16;
        f.sample_encoding_set = true;
      } else if (f.bits == 8) {
        f.sample_encoding = audio_a_core::sound_info::kLinear8;
        f.sample_encoding_set = true;
      } else if (f.bits == 4) {
        // Decoded as one 16-bit sample per channel from each 2 x channels bytes, so that is what
        // the length counts.
        f.block_bytes = uint8_t(f.channels * 2);
        f.bits = 16;
        f.sample_encoding = audio_a_core::sound_info::kFourBit;
        f.sample_encoding_set = true;
        f.total = f.channels != 0 ? (size / 2) / f.channels : 0;
      }
      if (f.bits == 0 || f.block_bytes == 0 || (f.channels != 1 && f.channels != 2)) return -1;
      return f.rate == 0 ? -1 : 0;
    }
    at = body + size + (size & 1u);  // chunks are padded to even lengths
  }
}

// SndAWaveParse (r3 = data, r4 = bytes, r5 = out header length, r6 = out encoding, r7 = out bits,
// r8 = out block bytes, r9 = out channels, r10 = out rate, stack: out total, out samples per block,
// out sample encoding) -> 0 or -1; a header length of 0 means more bytes are needed.
void SndAWaveParse(PPCContext& ctx, uint8_t* base) {
  const Bytes b = View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4));
  WaveFormat f;
  const int32_t r = b.size() >= kFormTagBytes ? Parse(b, f) : 0;
  Store32(base, uint32_t(ctx.r5), uint32_t(f.header_length));
  if (r == 0 && f.header_length > 0) {
    Store8(base, uint32_t(ctx.r6), f.encoding);
    Store8(base, uint32_t(ctx.r7), f.bits);
    Store8(base, uint32_t(ctx.r8), f.block_bytes);
    Store8(base, uint32_t(ctx.r9), f.channels);
    Store32(base, uint32_t(ctx.r10), f.rate);
    Store32(base, rex::GuestArgument(ctx, base, 8), f.total);
    Store32(base, rex::GuestArgument(ctx, base, 9), f.samples_per_block);
    if (f.sample_encoding_set) Store16(base, rex::GuestArgument(ctx, base, 10), uint16_t(f.sample_encoding));
  }
  ctx.r3 = uint64_t(int64_t(r));
}

// SndAWaveRead (r3 = info, r4 = data, r5 = bytes)
void SndAWaveReadEntry(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(WaveRead(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), rex::LowS32(ctx.r5))));
}

}  // namespace

int32_t WaveRead(PPCContext&, uint8_t* base, uint32_t info, uint32_t data, int32_t bytes) {
  Store16(base, info + audio_a_core::sound_info::kHeaderRead, 1);
  const Bytes b = View(base, data, bytes);
  WaveFormat f;
  if (b.size() < kFormTagBytes) return 0;
  if (Parse(b, f) != 0) return -1;
  if (f.header_length == 0) return 0;
  StoreShape(base, info, {f.encoding, f.bits, f.block_bytes, f.channels, f.rate, f.total, f.samples_per_block});
  if (f.sample_encoding_set) Store16(base, info + audio_a_core::sound_info::kSampleEncoding, uint16_t(f.sample_encoding));
  Store16(base, info + audio_a_core::sound_info::kCutoff, 0);
  Store32(base, info + audio_a_core::sound_info::kLoopValue, 0);
  Store16(base, info + audio_a_core::sound_info::kLoopFlag, 0);
  Store16(base, info + audio_a_core::sound_info::kLoopWord, 0);
  for (uint32_t field : {audio_a_core::sound_info::kLoopStartSample, audio_a_core::sound_info::kLoopStartByte, audio_a_core::sound_info::kLoopEndSample, audio_a_core::sound_info::kLoopEndByte}) {
    Store32(base, info + field, 0);
  }
  Store32(base, info + audio_a_core::sound_info::kWriteOffset, 0);
  Store32(base, info + audio_a_core::sound_info::kWrittenSamples, 0);
  CopyJobFields(base, info);
  Store16(base, info + audio_a_core::sound_info::kFormatCode, uint16_t(audio_a_core::sound_info::kFormatWave));
  return f.header_length;
}

REX_GUEST_FUNCTION(addr::kSndAWaveParse, SndAWaveParse)
REX_GUEST_FUNCTION(addr::kSndAWaveRead, SndAWaveReadEntry)

}  // namespace game::audio_a_platform::formats
