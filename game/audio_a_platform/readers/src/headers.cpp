// The header readers of Sun audio, AIFF and the paged format, as host functions over the given bytes.
// Headers are file input: every field is read only from bytes the caller handed over, offsets are
// checked as whole numbers before they are narrowed, and a header the converters cannot play (a
// channel count other than one or two, AIFF samples other than 8 or 16 bits) is refused at open.
#include <algorithm>

#include "readers_internal.h"

namespace game::audio_a_platform::readers {

namespace {

constexpr uint8_t kMark = 0xFF;
constexpr uint32_t kLargestDataOffset = 32767;  // the offset travels as a signed 16-bit value

bool PlayableChannels(uint32_t channels) { return channels == 1 || channels == 2; }

// ---- Sun audio ----
constexpr uint32_t kSunHeaderBytes = 24;  // the six words are read before anything is stored

// ---- AIFF ----
constexpr uint64_t kAiffFormHeader = 12;  // "FORM", size, "AIFF"
constexpr uint64_t kChunkHeader = 8;
constexpr uint64_t kCommonFields = 18;
constexpr uint64_t kSoundDataFields = 4;

// ---- the paged format ----
constexpr uint32_t kPagedHeaderBytes = 44;
constexpr uint32_t kPageBytes = 16;

}  // namespace

bool TagIs(Bytes b, uint64_t at, const char (&tag)[5]) {
  for (uint64_t i = 0; i < 4; ++i) {
    if (b[at + i] != uint8_t(tag[i])) return false;
  }
  return true;
}

std::optional<uint32_t> SunParse(Bytes b, SunFields& f) {
  if (b.size() < kSunHeaderBytes) return std::nullopt;
  if (!TagIs(b, 0, ".snd") && !(b[0] == 0x2E && b[1] == 0x73 && b[2] == 0x64 && b[3] == 0x00)) return std::nullopt;
  // Compared whole: an offset past the bytes held (or one that would read as negative) is refused.
  const uint32_t offset = BE32(b, 4);
  if (offset > b.size()) return std::nullopt;
  const int32_t size = int32_t(BE32(b, 8));
  const uint32_t encoding = BE32(b, 12);
  uint32_t bits = 0, code = 0;
  switch (encoding) {
    case 1: bits = 8, code = 2; break;
    case 2: bits = 8, code = 1; break;
    case 3: bits = 16, code = 0; break;
    default: return std::nullopt;
  }
  // Counted by their low 8 bits, as the description keeps them; 0 (or 256) would divide by zero
  // and more than two cannot be converted.
  const uint32_t channels = BE32(b, 20) & 0xFF;
  if (!PlayableChannels(channels)) return std::nullopt;
  f.sample_code = code;
  f.bits = bits;
  f.rate = BE32(b, 16);
  f.channels = channels;
  const int32_t ch = int32_t(channels);
  f.frames = uint32_t(code == 0 ? (size / 2) / ch : size / ch);
  return offset;
}

int32_t SunRead(Bytes b, Header& h, bool& offset_written) {
  offset_written = false;
  if (b.size() < kSunHeaderBytes) {
    h.data_offset = 0;
    offset_written = true;
    return -1;
  }
  SunFields f;
  const std::optional<uint32_t> offset = SunParse(b, f);
  if (!offset) return -1;
  if (*offset < 1 || *offset > kLargestDataOffset) return -1;
  h.data_offset = int16_t(*offset);
  offset_written = true;
  h.rate = f.rate;
  h.channels = uint8_t(f.channels);
  h.bits = uint8_t(f.bits);
  h.frames = f.frames;
  h.mark = kMark;
  h.bytes_per_frame = uint8_t((h.channels * h.bits) / 8);
  h.unit_frames = 1;
  h.sample_code = int16_t(f.sample_code);
  return 0;
}

std::optional<uint64_t> AiffParse(Bytes b, AiffFields& f, bool& comm) {
  comm = false;
  if (b.size() < kAiffFormHeader || !TagIs(b, 0, "FORM") || !TagIs(b, 8, "AIFF")) return std::nullopt;
  const uint64_t size = b.size();
  // 64-bit positions: no chunk size can wrap the walk back to its start.
  const uint64_t end = 8 + uint64_t(BE32(b, 4));
  uint64_t position = kAiffFormHeader;
  std::optional<uint64_t> result;
  while (position < end && !(comm && result)) {
    if (position + kChunkHeader > size) break;
    const uint32_t chunk = BE32(b, position + 4);
    const uint64_t data = position + kChunkHeader;
    if (TagIs(b, position, "COMM") && !comm) {
      if (int32_t(chunk) < int32_t(kCommonFields)) return std::nullopt;
      if (data + kCommonFields > size) break;
      f.channels = BE16(b, data) & 0xFFu;
      f.frames = BE32(b, data + 2);
      f.bits = BE16(b, data + 6) & 0xFFu;
      // The 80-bit rate: a whole number below 65536 comes out exact, a fraction is dropped, 65536 Hz
      // and above read as 0.
      const uint32_t e = BE16(b, data + 8), m = BE16(b, data + 10);
      const uint32_t n = (16398u - e) & 63u;
      f.rate = n < 32 ? m >> n : 0;
      comm = true;
    } else if (TagIs(b, position, "SSND") && !result) {
      if (data + kSoundDataFields > size) break;
      result = data + 8 + uint64_t(BE32(b, data));
    }
    position = data + chunk + (chunk & 1u);
  }
  return result;
}

int32_t AiffRead(Bytes b, Header& h, bool& offset_written) {
  offset_written = false;
  AiffFields f;
  bool comm = false;
  const std::optional<uint64_t> offset = AiffParse(b, f, comm);
  if (!offset) return -1;
  // Without a common chunk nothing says how to play the samples; the converters take 8 or 16 bits.
  if (!comm || !PlayableChannels(f.channels) || (f.bits != 8 && f.bits != 16)) return -1;
  if (*offset < 1 || *offset > kLargestDataOffset) return -1;
  h.data_offset = int16_t(*offset);
  offset_written = true;
  h.rate = f.rate;
  h.channels = uint8_t(f.channels);
  h.bits = uint8_t(f.bits);
  h.frames = f.frames;
  h.mark = kMark;
  h.bytes_per_frame = uint8_t((h.channels * h.bits) / 8);
  h.unit_frames = 1;
  h.sample_code = h.bits == 8 ? 1 : 0;
  return 0;
}

int32_t PagedRead(Bytes b, Header& h, bool& code_written) {
  code_written = false;
  if (b.size() < kPagedHeaderBytes) return -1;
  const uint32_t channels = (b[9] & 3u) + 1;
  if (!PlayableChannels(channels)) return -1;
  h.data_offset = int16_t(b[7] * kPageBytes);
  h.channels = uint8_t(channels);
  h.rate = BE16(b, 42);
  const uint8_t type = b[8];
  if (type <= 3) {
    h.sample_code = int16_t(std::min<uint8_t>(type, 2));
    code_written = true;
  }
  // The samples are 16-bit whatever the type; a frame holds one per channel.
  h.bytes_per_frame = uint8_t(2 * channels);
  h.unit_frames = 1;
  h.frames = uint32_t(int32_t(BE32(b, 12)) / int32_t(2 * channels));
  h.bits = 16;
  h.mark = kMark;
  return 0;
}

void StoreOpened(uint8_t* base, uint32_t info, const Header& h, int16_t format) {
  using rex::Load32;
  using rex::Load8;
  using rex::Store16;
  using rex::Store32;
  using rex::Store8;
  Store8(base, info + audio_a_core::sound_info::kEncoding, h.mark);
  Store8(base, info + audio_a_core::sound_info::kBits, h.bits);
  Store8(base, info + audio_a_core::sound_info::kChannels, h.channels);
  Store8(base, info + audio_a_core::sound_info::kBlockBytes, h.bytes_per_frame);
  Store32(base, info + audio_a_core::sound_info::kSamplesPerBlock, h.unit_frames);
  Store32(base, info + audio_a_core::sound_info::kSampleRate, h.rate);
  Store32(base, info + audio_a_core::sound_info::kTotalSamples, h.frames);
  // The play counters and the block counters start from zero.
  Store16(base, info + audio_a_core::sound_info::kCutoff, 0);
  Store32(base, info + audio_a_core::sound_info::kLoopValue, 0);
  Store16(base, info + audio_a_core::sound_info::kLoopFlag, 0);
  Store16(base, info + audio_a_core::sound_info::kLoopWord, 0);
  for (uint32_t field : {audio_a_core::sound_info::kLoopStartSample, audio_a_core::sound_info::kLoopStartByte, audio_a_core::sound_info::kLoopEndSample, audio_a_core::sound_info::kLoopEndByte,
                         audio_a_core::sound_info::kWrittenSamples, audio_a_core::sound_info::kWriteOffset}) {
    Store32(base, info + field, 0);
  }
  Store32(base, info + audio_a_core::sound_info::kJobChannels, Load8(base, info + audio_a_core::sound_info::kChannels));
  Store32(base, info + audio_a_core::sound_info::kJobBlockBytes, Load8(base, info + audio_a_core::sound_info::kBlockBytes));
  Store32(base, info + audio_a_core::sound_info::kJobSamplesPerBlock, Load32(base, info + audio_a_core::sound_info::kSamplesPerBlock));
  Store32(base, info + audio_a_core::sound_info::kJobOutputBase, Load32(base, info + audio_a_core::sound_info::kOutputBase));
  Store32(base, info + audio_a_core::sound_info::kJobRingSamples, Load32(base, info + audio_a_core::sound_info::kRingSamples));
  Store32(base, info + audio_a_core::sound_info::kJobRingSpanSamples, Load32(base, info + audio_a_core::sound_info::kRingSpanSamples));
  Store16(base, info + audio_a_core::sound_info::kFormatCode, uint16_t(format));
}

}  // namespace game::audio_a_platform::readers
