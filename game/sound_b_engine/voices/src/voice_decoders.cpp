// The voice's decoders of kinds 0 (ADPCM streams of the 0x80 0x00 family) and 2 (16-bit PCM after a
// RIFF wave header). Both run inside the render on the output worker: they take no lock, never fail
// their caller and only raise notices. A stream they cannot read is reported once, its input is
// consumed as it arrives and the decoder finishes.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "game/audio_b_base/adpcm_layouts.h"
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_base/ring_direct.h"
#include "rex/function_table.h"
#include "rex/kernel_clones.h"
#include "decoders_internal.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

using namespace decoders_detail;

// =============================== kind 2: PCM ===============================

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Reads a RIFF wave header: "RIFF" size "WAVE", then chunks up to the "data" chunk, with a "fmt "
// chunk of plain PCM (format 1, 16 bits, 1 to 8 channels that all have an output stream, frames of
// 2 bytes per channel) before it. Answers the header's length (the bytes before the samples), 0 while
// more bytes are needed, -1 for a header that cannot be played.
int32_t WaveHeaderParse(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t data, uint32_t size) {
  if (size < 12) return 0;
  const uint8_t* p = rex::HostPtr(base, data);
  if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return -1;
  uint32_t pos = 12, channels = 0, rate = 0, frame = 0;
  for (;;) {
    if (pos + 8 > size) return pos + 8 > pcm_decoder::kMaxHeaderBytes ? -1 : 0;
    const uint32_t length = Le32(p + pos + 4), body = pos + 8;
    if (std::memcmp(p + pos, "data", 4) == 0) {
      if (frame == 0) return -1;  // no format before the samples
      rex::StoreF32(base, decoder + audio_b_base::decoder_base::kSampleRate, float(int32_t(rate)));
      SetField(base, decoder, audio_b_base::decoder_base::kChannels, channels);
      SetField(base, decoder, audio_b_base::decoder_base::kTotalSamples, length / frame);
      ReportLength(ctx, base, decoder, length / frame);
      return int32_t(body);
    }
    if (std::memcmp(p + pos, "fmt ", 4) == 0) {
      if (length < 16) return -1;
      if (body + 16 > size) return 0;
      const uint32_t format = Le16(p + body), bits = Le16(p + body + 14);
      channels = Le16(p + body + 2);
      rate = Le32(p + body + 4);
      frame = Le16(p + body + 12);
      if (format != 1 || bits != 16 || channels == 0 || channels > OutputCount(base, decoder) ||
          frame != 2 * channels || int32_t(rate) <= 0) {
        return -1;
      }
    }
    const uint64_t next = uint64_t(body) + length + (length & 1);
    if (next > pcm_decoder::kMaxHeaderBytes) return -1;
    pos = uint32_t(next);
  }
}

// SndBWaveHeaderParse (r3 decoder, r4 data, r5 size) -> header bytes, 0 or -1.
void SndBWaveHeaderParse(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(WaveHeaderParse(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5))));
}

// One channel of little-endian 16-bit samples, `stride` bytes apart, to big-endian floats. A fixed
// stride of one or two channels lets the compiler take whole vectors of samples at a time (the same
// operations per sample); each stride is built for AVX2 hosts too. With one scale for both signs
// (the usual 1/32768) the choice between them drops out: the product is the same.
template <uint32_t kStride, bool kOneScale>
[[gnu::always_inline]] inline void Pcm16ChannelBody(uint8_t* __restrict to, const uint8_t* __restrict s, size_t frames,
                                                    size_t stride, float positive, float negative) {
  if constexpr (kStride != 0) stride = kStride;
  for (size_t j = 0; j < frames; ++j) {
    const uint8_t* at = s + j * stride;
    const int16_t v = int16_t(uint16_t(at[0] | at[1] << 8));
    const float f = float(v) * (kOneScale || v >= 0 ? positive : negative);
    rex::StoreBE32(to + 4 * j, std::bit_cast<uint32_t>(f));
  }
}

template <uint32_t kStride>
[[gnu::always_inline]] inline void Pcm16Channel(uint8_t* __restrict to, const uint8_t* __restrict s, size_t frames,
                                                size_t stride, float positive, float negative) {
  if (std::bit_cast<uint32_t>(positive) == std::bit_cast<uint32_t>(negative)) {
    Pcm16ChannelBody<kStride, true>(to, s, frames, stride, positive, negative);
  } else {
    Pcm16ChannelBody<kStride, false>(to, s, frames, stride, positive, negative);
  }
}

// Mono in whole groups of 16 frames; the last frames past them as the last 16 of all, again (the
// samples are apart from the floats, so the frames met twice get the same value twice).
REX_KERNEL_CLONES("avx2", void, Pcm16Mono,
                  (uint8_t* __restrict to, const uint8_t* __restrict s, size_t frames, float positive, float negative),
                  (to, s, frames, positive, negative)) {
  constexpr size_t kGroup = 16;
  if (frames < kGroup) return Pcm16Channel<2>(to, s, frames, 2, positive, negative);
  const size_t whole = frames & ~(kGroup - 1);
  Pcm16Channel<2>(to, s, whole, 2, positive, negative);
  if (whole != frames) {
    Pcm16Channel<2>(to + 4 * (frames - kGroup), s + 2 * (frames - kGroup), kGroup, 2, positive, negative);
  }
}
REX_KERNEL_CLONES("avx2", void, Pcm16Stereo,
                  (uint8_t* __restrict to, const uint8_t* __restrict s, size_t frames, float positive, float negative),
                  (to, s, frames, positive, negative)) {
  Pcm16Channel<4>(to, s, frames, 4, positive, negative);
}
// Both channels of stereo samples in one pass over them (the same operations per sample).
template <bool kOneScale>
[[gnu::always_inline]] inline void Pcm16PairBody(uint8_t* __restrict left, uint8_t* __restrict right,
                                                 const uint8_t* __restrict s, size_t frames, float positive,
                                                 float negative) {
  for (size_t j = 0; j < frames; ++j) {
    const uint8_t* at = s + 4 * j;
    const int16_t l = int16_t(uint16_t(at[0] | at[1] << 8)), r = int16_t(uint16_t(at[2] | at[3] << 8));
    const float fl = float(l) * (kOneScale || l >= 0 ? positive : negative);
    const float fr = float(r) * (kOneScale || r >= 0 ? positive : negative);
    rex::StoreBE32(left + 4 * j, std::bit_cast<uint32_t>(fl));
    rex::StoreBE32(right + 4 * j, std::bit_cast<uint32_t>(fr));
  }
}
// In whole groups of 16 frames, the last frames as the last 16 of all again (as Pcm16Mono).
template <bool kOneScale>
[[gnu::always_inline]] inline void Pcm16PairGroups(uint8_t* __restrict left, uint8_t* __restrict right,
                                                   const uint8_t* __restrict s, size_t frames, float positive,
                                                   float negative) {
  constexpr size_t kGroup = 16;
  if (frames < kGroup) return Pcm16PairBody<kOneScale>(left, right, s, frames, positive, negative);
  const size_t whole = frames & ~(kGroup - 1);
  Pcm16PairBody<kOneScale>(left, right, s, whole, positive, negative);
  if (whole != frames) {
    const size_t last = frames - kGroup;
    Pcm16PairBody<kOneScale>(left + 4 * last, right + 4 * last, s + 4 * last, kGroup, positive, negative);
  }
}
REX_KERNEL_CLONES("avx2", void, Pcm16Pair,
                  (uint8_t* __restrict left, uint8_t* __restrict right, const uint8_t* __restrict s, size_t frames,
                   float positive, float negative), (left, right, s, frames, positive, negative)) {
  if (std::bit_cast<uint32_t>(positive) == std::bit_cast<uint32_t>(negative)) {
    Pcm16PairGroups<true>(left, right, s, frames, positive, negative);
  } else {
    Pcm16PairGroups<false>(left, right, s, frames, positive, negative);
  }
}
REX_KERNEL_CLONES("avx2", void, Pcm16Strided,
                  (uint8_t* __restrict to, const uint8_t* __restrict s, size_t frames, size_t stride, float positive,
                   float negative), (to, s, frames, stride, positive, negative)) {
  Pcm16Channel<0>(to, s, frames, stride, positive, negative);
}

// `channels` (at most eight) of samples to floats; built for one and two channels, and for any count
// (kChannels 0).
template <uint32_t kChannels>
[[gnu::always_inline]] inline uint32_t Pcm16ToFloatFor(uint8_t* base, uint32_t channels, uint32_t max_frames,
                                                       uint32_t source, uint32_t bytes, uint32_t* consumed,
                                                       const uint32_t* outputs, uint32_t capacity) {
  const uint32_t c = kChannels != 0 ? kChannels : channels;
  // The usual one and two channels divide by a constant (a shift).
  uint32_t frames = c == 0 ? 0 : c == 1 ? bytes / 2 : c == 2 ? bytes / 4 : bytes / (2 * c);
  frames = std::min({frames, capacity, max_frames});
  const float positive = Cell(base, addr::kPcmScalePositive), negative = Cell(base, addr::kPcmScaleNegative);
  const uint8_t* from = rex::HostPtr(base, source);
  if (c == 2) {
    uint8_t* left = rex::HostPtr(base, outputs[0]);
    uint8_t* right = rex::HostPtr(base, outputs[1]);
    // Apart from each other, as the regions of two streams are; else a channel at a time.
    if (left + 4 * size_t(frames) <= right || right + 4 * size_t(frames) <= left) {
      Pcm16Pair(left, right, from, frames, positive, negative);
      *consumed = frames * 4;
      return frames;
    }
  }
  for (uint32_t i = 0; i < c; ++i) {
    uint8_t* to = rex::HostPtr(base, outputs[i]);
    const uint8_t* s = from + 2 * i;
    if (c == 1) {
      Pcm16Mono(to, s, frames, positive, negative);
    } else if (c == 2) {
      Pcm16Stereo(to, s, frames, positive, negative);
    } else {
      Pcm16Strided(to, s, frames, 2 * c, positive, negative);
    }
  }
  *consumed = frames * c * 2;
  return frames;
}
uint32_t Pcm16ToFloat(uint8_t* base, uint32_t decoder, uint32_t max_frames, uint32_t source, uint32_t bytes,
                      uint32_t* consumed, const uint32_t* outputs, uint32_t capacity) {
  const uint32_t c = std::min(Field(base, decoder, audio_b_base::decoder_base::kChannels), audio_b_base::decoder_base::kMaxOutputs);
  return Pcm16ToFloatFor<0>(base, c, max_frames, source, bytes, consumed, outputs, capacity);
}

// SndBPcm16ToFloat (r3 decoder, r4 max frames, r5 source, r6 bytes, r7 consumed out, r8 outputs,
// r9 capacity) -> frames.
void SndBPcm16ToFloat(PPCContext& ctx, uint8_t* base) {
  uint32_t outputs[audio_b_base::decoder_base::kMaxOutputs] = {};
  const uint32_t c = std::min(Field(base, rex::Low32(ctx.r3), audio_b_base::decoder_base::kChannels), audio_b_base::decoder_base::kMaxOutputs);
  for (uint32_t i = 0; i < c; ++i) outputs[i] = rex::Load32(base, rex::Low32(ctx.r8) + 4 * i);
  uint32_t consumed = 0;
  ctx.r3 = Pcm16ToFloat(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), &consumed, outputs, rex::Low32(ctx.r9));
  rex::Store32(base, rex::Low32(ctx.r7), consumed);
}

// True when one of the first `channels` outputs has no room: a pass that would write there locks the
// input and the outputs up to that one only to hand every region back untouched, so it can stop
// before them with the same result. The free amount is what a write lock takes, so it is zero exactly
// when that lock would come back empty.
bool AnyOutputFull(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t channels) {
  for (uint32_t k = 0; k < channels; ++k) {
    if (audio_b_base::ring_direct::Available(ctx, base, Output(base, decoder, k), 0) == 0) return true;
  }
  return false;
}

// A decoder's record through its host address, for the pass that reads and writes its words often.
struct Record {
  uint8_t* p;
  uint32_t Get(uint32_t off) const { return rex::LoadBE32(p + off); }
  void Set(uint32_t off, uint32_t v) { rex::StoreBE32(p + off, v); }
};

// The streams of a decoder's first `kChannels` outputs (a fixed count, so that they stay in
// registers), or of any count up to eight (kChannels 0).
template <uint32_t kChannels>
struct OutputStreams {
  std::array<audio_b_base::ring_direct::Stream, kChannels> streams;
  OutputStreams(PPCContext& ctx, uint8_t* base, Record d, uint32_t, bool stand)
      : OutputStreams(ctx, base, d, stand, std::make_index_sequence<kChannels>{}) {}
  template <size_t... kOutput>
  OutputStreams(PPCContext& ctx, uint8_t* base, Record d, bool stand, std::index_sequence<kOutput...>)
      : streams{audio_b_base::ring_direct::Stream(ctx, base, d.Get(audio_b_base::decoder_base::kOutputs + 4 * kOutput), stand)...} {}
  audio_b_base::ring_direct::Stream& operator[](uint32_t k) { return streams[k]; }
};
template <>
struct OutputStreams<0> {
  union Slot {
    Slot() {}
    audio_b_base::ring_direct::Stream stream;
  } slots[audio_b_base::decoder_base::kMaxOutputs];  // set for the channels only
  OutputStreams(PPCContext& ctx, uint8_t* base, Record d, uint32_t channels, bool stand) {
    for (uint32_t k = 0; k < channels; ++k) new (&slots[k].stream) audio_b_base::ring_direct::Stream(ctx, base, d.Get(audio_b_base::decoder_base::kOutputs + 4 * k), stand);
  }
  audio_b_base::ring_direct::Stream& operator[](uint32_t k) { return slots[k].stream; }
};

// The decoding step with each stream call's own look (through its address when that fails), the
// outputs read as each call is made: for a step whose rings do not all run in place.
[[gnu::noinline]] std::optional<uint32_t> PcmDecodeStepThroughLooks(PPCContext& ctx, uint8_t* base, uint32_t decoder,
                                                                    uint32_t input, uint32_t total, uint32_t regions,
                                                                    uint32_t channels, bool ended) {
  const Region in = LockRead(ctx, base, input, regions);
  uint32_t starts[audio_b_base::decoder_base::kMaxOutputs] = {};
  uint32_t space = 0;
  for (uint32_t k = 0; k < channels; ++k) {
    const Region out = LockWrite(ctx, base, Output(base, decoder, k), regions + audio_b_base::region::kSize * (1 + k));
    if (out.start(base) == 0 || out.size(base) == 0) {
      for (uint32_t j = 0; j < k; ++j) Commit(ctx, base, Output(base, decoder, j), {regions + audio_b_base::region::kSize * (1 + j)}, 0);
      Commit(ctx, base, Output(base, decoder, k), out, 0);
      Consume(ctx, base, input, in, 0);
      return std::nullopt;
    }
    starts[k] = out.start(base);
    space = out.size(base) / 4;
  }
  uint32_t used = 0;
  const uint32_t got = Pcm16ToFloat(base, decoder, total - Field(base, decoder, audio_b_base::decoder_base::kProduced), in.start(base),
                                    in.size(base), &used, starts, space);
  SetField(base, decoder, audio_b_base::decoder_base::kProduced, Field(base, decoder, audio_b_base::decoder_base::kProduced) + got);
  // Part of a frame that can never be completed is dropped.
  if (ended && in.size(base) - used < 2 * channels && Readable(ctx, base, input) == 0) used = in.size(base);
  Consume(ctx, base, input, in, used);
  for (uint32_t k = 0; k < channels; ++k) Commit(ctx, base, Output(base, decoder, k), {regions + audio_b_base::region::kSize * (1 + k)}, 4 * got);
  return got;
}

// Decodes what the input holds into the outputs' free room, once the stream's header is read: the
// input's read lock, each output's write lock, the conversion, the commits. When every ring runs its
// calls in place, each is looked at once for the whole step (rd::Stream); once guest code has run
// (a commit's mirror copy, an amount read through its address) the calls after it take their own
// looks and read their output again, as the step through the looks does.
// Answers the frames produced, or nothing when an output had no room (every region handed back).
// Built for one and two channels (the usual voices) and for any count (kChannels 0).
template <uint32_t kChannels>
std::optional<uint32_t> PcmDecodeStep(PPCContext& ctx, uint8_t* base, uint32_t decoder, Record d, uint32_t input,
                                      uint32_t total, uint32_t regions, uint32_t channel_count, bool ended) {
  const uint32_t channels = kChannels != 0 ? kChannels : channel_count;
  const bool stand = audio_b_base::ring_direct::BufferCallsStand();
  audio_b_base::ring_direct::Stream in(ctx, base, input, stand);
  OutputStreams<kChannels> outs(ctx, base, d, channels, stand);
  auto out = [&outs](uint32_t k) -> audio_b_base::ring_direct::Stream& { return outs[k]; };
  bool one_look = in.InPlace();
  for (uint32_t k = 0; k < channels; ++k) one_look = one_look && out(k).InPlace();
  if (!one_look) [[unlikely]] {
    return PcmDecodeStepThroughLooks(ctx, base, decoder, input, total, regions, channels, ended);
  }
  // The regions through the frame's host address (no frame spans the start of the high window).
  uint8_t* const r = rex::HostPtr(base, regions);
  auto at = [r](uint32_t i) { return r + audio_b_base::region::kSize * i; };
  auto start = [&](uint32_t i) { return rex::LoadBE32(at(i) + audio_b_base::region::kStart); };
  auto size = [&](uint32_t i) { return rex::LoadBE32(at(i) + audio_b_base::region::kLength); };
  auto region = [regions](uint32_t i) { return regions + audio_b_base::region::kSize * i; };
  std::memset(at(0), 0, audio_b_base::region::kSize);
  in.LockForRead(regions, at(0));
  uint32_t starts[audio_b_base::decoder_base::kMaxOutputs] = {};
  uint32_t space = 0;
  for (uint32_t k = 0; k < channels; ++k) {
    std::memset(at(1 + k), 0, audio_b_base::region::kSize);
    out(k).LockForWrite(region(1 + k), at(1 + k));
    if (start(1 + k) == 0 || size(1 + k) == 0) {
      for (uint32_t j = 0; j <= k; ++j) out(j).CommitWrite(region(1 + j), at(1 + j), 0);
      in.CommitRead(regions, at(0), 0);
      return std::nullopt;
    }
    starts[k] = start(1 + k);
    space = size(1 + k) / 4;
  }
  uint32_t used = 0;
  const uint32_t c = std::min(d.Get(audio_b_base::decoder_base::kChannels), audio_b_base::decoder_base::kMaxOutputs);  // as the conversion reads it
  const uint32_t wanted = total - d.Get(audio_b_base::decoder_base::kProduced);
  const uint32_t got = c == kChannels ? Pcm16ToFloatFor<kChannels>(base, c, wanted, start(0), size(0), &used, starts, space)
                                      : Pcm16ToFloatFor<0>(base, c, wanted, start(0), size(0), &used, starts, space);
  d.Set(audio_b_base::decoder_base::kProduced, d.Get(audio_b_base::decoder_base::kProduced) + got);
  const uint32_t in_size = size(0);
  // Part of a frame that can never be completed is dropped.
  bool guest_ran = false;
  if (ended && in_size - used < 2 * channels) {
    if (Readable(ctx, base, input) == 0) used = in_size;
    guest_ran = true;  // that call may have gone through its address
  }
  if (guest_ran) [[unlikely]] {
    Consume(ctx, base, input, {regions}, used);
  } else {
    in.CommitRead(regions, at(0), used);
  }
  for (uint32_t k = 0; k < channels; ++k) {
    if (guest_ran) [[unlikely]] {
      Commit(ctx, base, Output(base, decoder, k), {region(1 + k)}, 4 * got);
    } else {
      out(k).CommitWrite(region(1 + k), at(1 + k), 4 * got);
      guest_ran = out(k).RanGuestCode();
    }
  }
  return got;
}

// One pass of the PCM decoder; answers the frames it produced. `full` is set when the pass stopped at
// an output without room (every later pass of the same call would stop there too: only the render
// that is calling the decoder drains the outputs).
uint32_t PcmPass(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t regions, bool check_room, bool& full) {
  Record d{rex::HostPtr(base, decoder)};
  const uint32_t input = d.Get(audio_b_base::decoder_base::kInput);
  uint32_t produced_in_pass = 0;
  for (;;) {
    if (d.Get(audio_b_base::decoder_base::kEnable) == 0) d.Set(audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kIdle);
    const uint32_t phase = d.Get(audio_b_base::decoder_base::kPhase);
    if (phase == audio_b_base::decoder_base::kError && d.Get(audio_b_base::decoder_base::kRunState) == audio_b_base::decoder_base::kFinished) {
      Drain(ctx, base, decoder, regions);  // what still arrives of a bad stream
    }
    if (d.Get(audio_b_base::decoder_base::kRunState) != audio_b_base::decoder_base::kRunning) return produced_in_pass;
    const bool ended = d.p[audio_b_base::decoder_base::kInputEnded] == 1;
    if (phase == audio_b_base::decoder_base::kError) {
      Drain(ctx, base, decoder, regions);  // reported once already
      return produced_in_pass;
    }
    if (phase == audio_b_base::decoder_base::kHeaderWanted) {
      const Region r = LockRead(ctx, base, input, regions);
      const uint32_t size = r.size(base);
      const int32_t n = size == 0 ? 0 : WaveHeaderParse(ctx, base, decoder, r.start(base), size);
      if (n > 0) {
        d.Set(audio_b_base::decoder_base::kPhase, audio_b_base::decoder_base::kDecoding);
        d.Set(audio_b_base::decoder_base::kProduced, 0);
        Consume(ctx, base, input, r, uint32_t(n));
        continue;
      }
      if (n < 0 || (ended && size >= 12)) {
        Consume(ctx, base, input, r, 0);
        BadStream(ctx, base, decoder, addr::kMsgPcmBadStream, regions);
        return produced_in_pass;
      }
      // Fewer bytes than a header's start once the input has ended: a tail after the last stream.
      Consume(ctx, base, input, r, ended ? size : 0);
    } else {
      const uint32_t total = d.Get(audio_b_base::decoder_base::kTotalSamples);
      if (total - d.Get(audio_b_base::decoder_base::kProduced) == 0) {
        d.Set(audio_b_base::decoder_base::kPhase, audio_b_base::decoder_base::kHeaderWanted);
        continue;
      }
      const uint32_t channels = d.Get(audio_b_base::decoder_base::kChannels);
      if (check_room && AnyOutputFull(ctx, base, decoder, channels)) {
        full = true;
        return produced_in_pass;
      }
      const std::optional<uint32_t> got =
          channels == 1   ? PcmDecodeStep<1>(ctx, base, decoder, d, input, total, regions, channels, ended)
          : channels == 2 ? PcmDecodeStep<2>(ctx, base, decoder, d, input, total, regions, channels, ended)
                          : PcmDecodeStep<0>(ctx, base, decoder, d, input, total, regions, channels, ended);
      if (!got) return produced_in_pass;
      produced_in_pass += *got;
      const int32_t remaining = int32_t(total - d.Get(audio_b_base::decoder_base::kProduced));
      if (remaining == 0) {
        d.Set(audio_b_base::decoder_base::kPhase, audio_b_base::decoder_base::kHeaderWanted);
        continue;
      }
      if (remaining < 0) {
        const Region r = LockRead(ctx, base, input, regions);
        if (r.size(base) <= 44) d.Set(audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kFinished);
        Consume(ctx, base, input, r, 0);
      }
    }
    if (ended && Readable(ctx, base, input) == 0) d.Set(audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kFinished);
    return produced_in_pass;
  }
}

// SndBPcmDecoderCreate (r3 allocator) -> decoder or 0.
void SndBPcmDecoderCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {pcm_decoder::kSize, rex::Low32(ctx.r3), addr::kPcmDecoderTag, 4});
  if (decoder == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPcmDecoderNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::FillGuest(base, decoder, 0, audio_b_base::decoder_base::kLengthCallback);
  SetField(base, decoder, audio_b_base::decoder_base::kPhase, audio_b_base::decoder_base::kHeaderWanted);
  SetField(base, decoder, audio_b_base::decoder_base::kClass, addr::kSndBPcmDecoderClass);
  ctx.r3 = decoder;
}

// SndBPcmDecoderDelete (r3 decoder, r4 flags) -> decoder.
void SndBPcmDecoderDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = rex::Low32(ctx.r3);
  SetField(base, decoder, audio_b_base::decoder_base::kClass, ba::kSndBDecoderClass);
  if ((ctx.r4 & 1) != 0) rex::CallGuest(ctx, base, ba::kSndBDelete, {decoder, pcm_decoder::kSize});
  ctx.r3 = decoder;
}

}  // namespace

// SndBPcmDecoderProcess (r3 decoder, r4 count).
void SndBPcmDecoderProcess(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = rex::Low32(ctx.r3), count = rex::Low32(ctx.r4);
  if (Field(base, decoder, audio_b_base::decoder_base::kInput) == 0) return;
  rex::GuestStackFrame frame(ctx, base, audio_b_base::region::kSize * (1 + audio_b_base::decoder_base::kMaxOutputs));
  const uint32_t regions = frame.Local();
  uint32_t total = 0;
  for (int pass = 0; pass < 4; ++pass) {
    bool full = false;
    // The first pass of a call mostly finds room (the render drained the outputs since the last
    // call), so only later ones look before locking.
    total += PcmPass(ctx, base, decoder, regions, pass > 0, full);
    if (total >= count || full) break;
  }
}

REX_GUEST_FUNCTION(addr::kSndBWaveHeaderParse, SndBWaveHeaderParse)
REX_GUEST_FUNCTION(addr::kSndBPcm16ToFloat, SndBPcm16ToFloat)
REX_GUEST_FUNCTION(addr::kSndBPcmDecoderProcess, SndBPcmDecoderProcess)
REX_GUEST_FUNCTION(addr::kSndBPcmDecoderCreate, SndBPcmDecoderCreate)
REX_GUEST_FUNCTION(addr::kSndBPcmDecoderDelete, SndBPcmDecoderDelete)

}  // namespace game::sound_b_engine
