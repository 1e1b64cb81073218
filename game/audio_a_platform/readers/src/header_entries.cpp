// The readers' guest entries: the four format detectors, the search for the chunked format's opening
// tag, the header parsers and readers of Sun audio, AIFF and the paged format, and their open steps.
#include <algorithm>

#include "readers_internal.h"

namespace game::audio_a_platform::readers {

using rex::Store16;
using rex::Store32;
using rex::Store8;

bool TagAt(uint8_t* base, uint32_t data, const uint8_t tag[4]) {
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t* p = rex::GuestRangePointer(base, data + i, 1);
    if (p == nullptr || *p != tag[i]) return false;
  }
  return true;
}

namespace {

constexpr uint8_t kForm[4] = {'F', 'O', 'R', 'M'}, kAiff[4] = {'A', 'I', 'F', 'F'};
constexpr uint8_t kSun[4] = {'.', 's', 'n', 'd'}, kSunAlternate[4] = {0x2E, 0x73, 0x64, 0x00};
constexpr uint32_t kTagBytes = 4;
constexpr uint32_t kSecondTagAt = 8;

// A four-character constant of the program's data.
struct ImageTag {
  uint8_t bytes[4];
};
ImageTag ImageTagAt(const uint8_t* base, uint32_t address) {
  ImageTag t;
  for (uint32_t i = 0; i < 4; ++i) t.bytes[i] = rex::Load8(base, address + i);
  return t;
}

// SndAIsPagedHeader (r3 = data) -> 1 or 0
void SndAIsPagedHeader(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = TagAt(base, uint32_t(ctx.r3), ImageTagAt(base, addr::kPagedTag).bytes) ? 1 : 0;
}

// SndAIsChunkedHeader (r3 = data) -> 1 or 0
void SndAIsChunkedHeader(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3);
  ctx.r3 = TagAt(base, data, ImageTagAt(base, addr::kChunkedTagA).bytes) &&
                   TagAt(base, data + kSecondTagAt, ImageTagAt(base, addr::kChunkedTagB).bytes)
               ? 1
               : 0;
}

// SndAIsAiffHeader (r3 = data) -> 1 or 0
void SndAIsAiffHeader(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3);
  ctx.r3 = TagAt(base, data, kForm) && TagAt(base, data + kSecondTagAt, kAiff) ? 1 : 0;
}

// SndAIsSunHeader (r3 = data) -> 1 or 0
void SndAIsSunHeader(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3);
  ctx.r3 = TagAt(base, data, kSun) || TagAt(base, data, kSunAlternate) ? 1 : 0;
}

// SndAFindChunkedTag (r3 = data, r4 = bytes, r5 = out offset u16) -> 0 found, -1 not. Only offsets
// that the 16-bit output can hold are searched, so a stored offset is always the true one.
void SndAFindChunkedTag(PPCContext& ctx, uint8_t* base) {
  const int32_t bytes = rex::LowS32(ctx.r4);
  const uint32_t out = uint32_t(ctx.r5);
  const Bytes b = View(base, uint32_t(ctx.r3), bytes);
  const ImageTag tag = ImageTagAt(base, addr::kChunkedTagA);
  if (b.size() >= kTagBytes) {
    const uint64_t last = std::min<uint64_t>(b.size() - kTagBytes, 0xFFFF);
    for (uint64_t at = 0; at <= last; ++at) {
      if (b[at] == tag.bytes[0] && b[at + 1] == tag.bytes[1] && b[at + 2] == tag.bytes[2] &&
          b[at + 3] == tag.bytes[3]) {
        Store16(base, out, uint16_t(at));
        ctx.r3 = 0;
        return;
      }
    }
  }
  Store16(base, out, 0);
  SetResult(ctx, -1);
}

// The outputs of a header reader entry: (data, bytes, out data offset s16, out mark u8, out bits u8,
// out bytes per frame u8, out channels u8, out rate, then on the stack out frames, out unit frames and,
// where the reader has one, out sample code s16).
void StoreHeader(PPCContext& ctx, uint8_t* base, const Header& h, bool with_code) {
  Store8(base, uint32_t(ctx.r6), h.mark);
  Store8(base, uint32_t(ctx.r7), h.bits);
  Store8(base, uint32_t(ctx.r8), h.bytes_per_frame);
  Store8(base, uint32_t(ctx.r9), h.channels);
  Store32(base, uint32_t(ctx.r10), h.rate);
  Store32(base, rex::GuestArgument(ctx, base, 8), h.frames);
  Store32(base, rex::GuestArgument(ctx, base, 9), h.unit_frames);
  if (with_code) Store16(base, rex::GuestArgument(ctx, base, 10), uint16_t(h.sample_code));
}

// SndASunParseHeader (r3 = data, r4 = bytes, r5 = out rate, r6 = out channels, r7 = out bits,
// r8 = out frames, r9 = out sample code) -> address of the first sample byte, or 0
void SndASunParseHeader(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3);
  SunFields f;
  const std::optional<uint32_t> offset = SunParse(View(base, data, rex::LowS32(ctx.r4)), f);
  if (!offset) {
    ctx.r3 = 0;
    return;
  }
  Store32(base, uint32_t(ctx.r9), f.sample_code);
  Store32(base, uint32_t(ctx.r7), f.bits);
  Store32(base, uint32_t(ctx.r5), f.rate);
  Store32(base, uint32_t(ctx.r6), f.channels);
  Store32(base, uint32_t(ctx.r8), f.frames);
  ctx.r3 = uint32_t(data + *offset);
}

// SndASunReadHeader (the header reader entry, with a sample code) -> 0 or -1
void SndASunReadHeader(PPCContext& ctx, uint8_t* base) {
  Header h;
  bool offset_written = false;
  const int32_t r = SunRead(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), h, offset_written);
  if (offset_written) Store16(base, uint32_t(ctx.r5), uint16_t(h.data_offset));
  if (r == 0) StoreHeader(ctx, base, h, true);
  SetResult(ctx, r);
}

// SndAAiffParseHeader (r3 = data, r4 = bytes, r5 = out rate, r6 = out channels, r7 = out bits,
// r8 = out frames) -> address of the first sample byte, or 0; the outputs only when a common chunk
// was met.
void SndAAiffParseHeader(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3);
  AiffFields f;
  bool comm = false;
  const Bytes b = View(base, data, rex::LowS32(ctx.r4));
  const std::optional<uint64_t> offset = AiffParse(b, f, comm);
  if (comm) {
    Store32(base, uint32_t(ctx.r5), f.rate);
    Store32(base, uint32_t(ctx.r6), f.channels);
    Store32(base, uint32_t(ctx.r7), f.bits);
    Store32(base, uint32_t(ctx.r8), f.frames);
  }
  // An address past the guest's 32 bits cannot be answered: refused.
  ctx.r3 = offset && uint64_t(data) + *offset <= UINT32_MAX ? uint32_t(data + *offset) : 0;
}

// SndAAiffReadHeader (the header reader entry, without a sample code) -> 0 or -1
void SndAAiffReadHeader(PPCContext& ctx, uint8_t* base) {
  Header h;
  bool offset_written = false;
  const int32_t r = AiffRead(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), h, offset_written);
  if (offset_written) Store16(base, uint32_t(ctx.r5), uint16_t(h.data_offset));
  if (r == 0) StoreHeader(ctx, base, h, false);
  SetResult(ctx, r);
}

// SndAPagedParseHeader (the header reader entry, with a sample code written for types 0-3) -> 0 or -1
void SndAPagedParseHeader(PPCContext& ctx, uint8_t* base) {
  Header h;
  bool code_written = false;
  const int32_t r = PagedRead(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), h, code_written);
  if (r == 0) {
    Store16(base, uint32_t(ctx.r5), uint16_t(h.data_offset));
    StoreHeader(ctx, base, h, code_written);
  }
  SetResult(ctx, r);
}

// The open steps (r3 = info, r4 = data, r5 = bytes) -> data offset, or 0 refused.
enum class Format { kPaged, kAiff, kSun };
template <Format kFormat>
void Open(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3);
  Store16(base, info + audio_a_core::sound_info::kHeaderRead, 1);
  const Bytes b = View(base, uint32_t(ctx.r4), rex::LowS32(ctx.r5));
  Header h;
  bool unused = false, write_code = true;
  int32_t r = -1;
  int16_t format = 0;
  switch (kFormat) {
    case Format::kPaged: r = PagedRead(b, h, write_code), format = audio_a_core::sound_info::kFormatPaged; break;
    case Format::kAiff: r = AiffRead(b, h, unused), format = audio_a_core::sound_info::kFormatAiff; break;
    case Format::kSun: r = SunRead(b, h, unused), format = audio_a_core::sound_info::kFormatSun; break;
  }
  if (r != 0) {
    ctx.r3 = 0;
    return;
  }
  StoreOpened(base, info, h, format);
  if (write_code) Store16(base, info + audio_a_core::sound_info::kSampleEncoding, uint16_t(h.sample_code));
  SetResult(ctx, h.data_offset);
}

void SndAPagedOpen(PPCContext& ctx, uint8_t* base) { Open<Format::kPaged>(ctx, base); }
void SndAAiffOpen(PPCContext& ctx, uint8_t* base) { Open<Format::kAiff>(ctx, base); }
void SndASunOpen(PPCContext& ctx, uint8_t* base) { Open<Format::kSun>(ctx, base); }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAIsPagedHeader, SndAIsPagedHeader)
REX_GUEST_FUNCTION(addr::kSndAIsChunkedHeader, SndAIsChunkedHeader)
REX_GUEST_FUNCTION(addr::kSndAIsAiffHeader, SndAIsAiffHeader)
REX_GUEST_FUNCTION(addr::kSndAIsSunHeader, SndAIsSunHeader)
REX_GUEST_FUNCTION(addr::kSndAFindChunkedTag, SndAFindChunkedTag)
REX_GUEST_FUNCTION(addr::kSndASunParseHeader, SndASunParseHeader)
REX_GUEST_FUNCTION(addr::kSndASunReadHeader, SndASunReadHeader)
REX_GUEST_FUNCTION(addr::kSndAAiffParseHeader, SndAAiffParseHeader)
REX_GUEST_FUNCTION(addr::kSndAAiffReadHeader, SndAAiffReadHeader)
REX_GUEST_FUNCTION(addr::kSndAPagedParseHeader, SndAPagedParseHeader)
REX_GUEST_FUNCTION(addr::kSndAPagedOpen, SndAPagedOpen)
REX_GUEST_FUNCTION(addr::kSndAAiffOpen, SndAAiffOpen)
REX_GUEST_FUNCTION(addr::kSndASunOpen, SndASunOpen)

}  // namespace game::audio_a_platform::readers
