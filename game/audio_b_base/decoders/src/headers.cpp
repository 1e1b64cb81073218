// Headers: the 0x80 0x00 stream header and its entry parsers, the frame sync search with the
// container's end marker, the frame header and the frame parameters with the allocation table choice.
//
// Stream headers and frame headers are outside input: the info record takes one loop entry and two
// channel entries (more are skipped), and frame headers with a reserved layer, bit-rate or rate index
// are refused like non-mono ones, so the search moves on to the next sync.
#include <algorithm>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "mpeg_internal.h"
#include "rex/function_table.h"

namespace game::audio_b_base::mpeg {
namespace {
using namespace internal;

constexpr uint32_t kEndMarker = 0x8001000C;

void HeaderBase(uint8_t* base, uint32_t src, uint32_t info) {
  for (uint32_t i = 0; i < 14; ++i) rex::Store8(base, info + i, rex::Load8(base, src + i));
  rex::Store8(base, info + stream::kVersion, rex::Load8(base, src + 14));
  rex::Store8(base, info + stream::kFlags, rex::Load8(base, src + 15));
}
void LoopEntry(uint8_t* base, uint32_t src, uint32_t dst) {
  for (uint32_t i = 0; i < stream::kLoopEntrySize; ++i) rex::Store8(base, dst + i, rex::Load8(base, src + i));
}
void ChannelEntry(uint8_t* base, uint32_t src, uint32_t dst) {
  const int16_t a = int16_t(rex::Load16(base, src));
  rex::Store16(base, dst, uint16_t(a));
  if (a > 0) rex::Store16(base, dst + 2, rex::Load16(base, src + 2));
  for (uint32_t p = 0; p < 4; ++p) {
    const int8_t first = int8_t(rex::Load8(base, src + 4 + 2 * p));
    rex::Store8(base, dst + 4 + 2 * p, uint8_t(first));
    if (first > 0) rex::Store8(base, dst + 5 + 2 * p, rex::Load8(base, src + 5 + 2 * p));
  }
}

// SndBStreamHeaderParse(data, size, header offset out, info out) -> 0, -1, -2 or -4.
void SndBStreamHeaderParse(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3), size = uint32_t(ctx.r4), offset_out = uint32_t(ctx.r5),
                 info = uint32_t(ctx.r6);
  const auto result = [&](int32_t v) { ctx.r3 = uint64_t(int64_t(v)); };
  if (size < 4) return result(-1);
  if (offset_out != 0) Set(base, offset_out, 0, 0);
  if (rex::Load16(base, data) != stream::kMagic) return result(-4);
  const uint32_t o = rex::Load16(base, data + 2);
  if (offset_out != 0) Set(base, offset_out, 0, o);
  if (info == 0) return result(0);
  if (size < o + 4 || o < stream::kMinHeaderOffset) return result(-2);
  HeaderBase(base, data + 4, info);
  const bool v4 = rex::Load8(base, info + stream::kVersion) == 4;
  uint32_t p = data + (v4 ? 32 : 20);
  int32_t r = int32_t(o) - (v4 ? 34 : 22);
  result(0);
  if (r < 4) return;
  const int16_t loops = int16_t(rex::Load16(base, p + 2));
  rex::Store16(base, info + stream::kLoopCount, uint16_t(loops));
  p += 4, r -= 4;
  if (loops > 0) {
    if (r < 20 * int32_t(loops)) return;
    LoopEntry(base, p, info + stream::kLoopEntry);  // the record keeps the first; the others are skipped
    p += 20 * uint32_t(loops), r -= 20 * int32_t(loops);
  }
  const int8_t channels = int8_t(rex::Load8(base, info + stream::kChannelCount));
  for (int32_t k = 0; k < channels; ++k) {
    if (r < 12) return;
    if (uint32_t(k) < stream::kChannelSlots)
      ChannelEntry(base, p, info + stream::kChannelEntries + stream::kChannelEntrySize * uint32_t(k));
    p += 12, r -= 12;
  }
}
void SndBStreamHeaderBase(PPCContext& ctx, uint8_t* base) { HeaderBase(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void SndBStreamLoopEntry(PPCContext& ctx, uint8_t* base) { LoopEntry(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void SndBStreamChannelEntry(PPCContext& ctx, uint8_t* base) { ChannelEntry(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }

// SndBMpegFindSync(reader) -> 1 sync, 2 end marker, -1 input exhausted.
void SndBMpegFindSync(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  HeldReader held(ctx, base, r);
  const uint32_t consumed = held.state().consumed;
  if (consumed % 8 != 0) held.Read(8 - consumed % 8);
  uint32_t window = held.Read(12);
  const uint32_t source = Get(base, r, reader::kSource);
  for (;;) {
    // The end marker may be the very last bytes of the input: it is looked for before the end test.
    if (window == kEndMarker) {
      ctx.r3 = 2;
      return;
    }
    if (held.state().count == 0 && held.state().left <= 0 &&
        (held.Flush(), Available(ctx, base, source, adapter::kSideRead) == 0)) {
      ctx.r3 = uint64_t(int64_t(-1));
      return;
    }
    if ((window & 0xFFF) == 0xFFF) {
      ctx.r3 = 1;
      return;
    }
    window = (window << 4) | held.Read(4);
  }
}

// SndBMpegReadHeader(reader, header) -> 0 for a mono Layer II frame, else -1 (the fields are stored
// all the same). Only Layer II frames are taken: the decoder has only Layer II's allocation tables, so
// a frame of another layer would be read through a class table that was never set. The check word
// that follows a protected header is read past, so that it is not read as side information.
void SndBMpegReadHeader(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r4);
  using namespace header;
  HeldReader held(ctx, base, uint32_t(ctx.r3));
  const uint32_t id = held.Read(1);
  const uint32_t layer = 4 - held.Read(2);
  const uint32_t crc = held.Read(1) == 0 ? 1 : 0;
  const uint32_t widths[] = {4, 2, 1, 1, 2, 2, 1, 1, 2};
  const uint32_t fields[] = {kBitrateIndex, kSamplingFrequency, kPadding, kPrivate, kMode, kModeExtension,
                             kRights, kFirstGeneration, kEmphasis};
  Set(base, h, kId, id);
  Set(base, h, kLayer, layer);
  Set(base, h, kHasCrc, crc);
  for (uint32_t i = 0; i < 9; ++i) Set(base, h, fields[i], held.Read(widths[i]));
  const bool mono = Get(base, h, kMode) == kSingleChannel && Get(base, h, kModeExtension) == 0;
  const bool layer_two = layer == 2;
  if (mono && layer_two && crc) held.Read(16);
  ctx.r3 = mono && layer_two ? 0 : uint64_t(int64_t(-1));
}

// The allocation table for a frame: the lower-rate extension's for id 0, else by rate and bit rate
// per channel as the standard assigns them.
uint32_t TableFor(uint32_t id, uint32_t rate_index, uint32_t bitrate_index, uint32_t channels) {
  if (id == 0) return qclass::kTableLowRate;
  static constexpr uint32_t kRates[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
  const uint32_t per_channel = kRates[std::min(bitrate_index, 14u)] / std::max(channels, 1u);
  if (bitrate_index != 0 && per_channel <= 48) return rate_index == 2 ? qclass::kTableD : qclass::kTableC;
  if (bitrate_index != 0 && per_channel <= 80) return qclass::kTableA;
  return rate_index == 1 ? qclass::kTableA : qclass::kTableB;
}

// SndBMpegFrameParams(header, info).
void SndBMpegFrameParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3), in = uint32_t(ctx.r4);
  const bool valid = Get(base, in, info::kValid) != 0;
  const uint32_t mode = Get(base, h, header::kMode);
  const uint32_t frame_channels = mode == header::kSingleChannel ? 1 : 2;
  if (!valid) Set(base, in, info::kChannels, frame_channels);
  const uint32_t layer = std::min(Get(base, h, header::kLayer), 4u);
  const uint32_t id = Get(base, h, header::kId) & 1, rate = Get(base, h, header::kSamplingFrequency) & 3;
  uint32_t limit = 32;
  if (layer == 2) {
    const uint32_t t = TableFor(id, rate, Get(base, h, header::kBitrateIndex) & 15, frame_channels);
    limit = Get(base, ba::decoders::kClassTableLimits, 4 * t);
    Set(base, in, info::kClassTable, ba::decoders::kClassTables + t * ba::decoders::kClassTableStride);
  }
  Set(base, in, info::kSubbandLimit, limit);
  const uint32_t ext = Get(base, h, header::kModeExtension) & 3;
  Set(base, in, info::kJointBound,
      mode == header::kJointStereo ? std::min(Get(base, ba::decoders::kJointBoundTable, 4 * (layer * 4 + ext)), limit) : limit);
  if (!valid) Set(base, in, info::kSampleRate, Get(base, ba::decoders::kRateTable, 4 * (id * 4 + rate)));
}

}  // namespace

REX_GUEST_FUNCTION(ba::decoders::kSndBStreamHeaderParse, SndBStreamHeaderParse)
REX_GUEST_FUNCTION(ba::decoders::kSndBStreamHeaderBase, SndBStreamHeaderBase)
REX_GUEST_FUNCTION(ba::decoders::kSndBStreamLoopEntry, SndBStreamLoopEntry)
REX_GUEST_FUNCTION(ba::decoders::kSndBStreamChannelEntry, SndBStreamChannelEntry)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFindSync, SndBMpegFindSync)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegReadHeader, SndBMpegReadHeader)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrameParams, SndBMpegFrameParams)

}  // namespace game::audio_b_base::mpeg
