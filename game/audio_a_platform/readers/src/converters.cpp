// The PCM converters: one conversion step turns the description's input frames into planar signed
// 16-bit output (big-endian, one region per channel), within the room the platform layer reports,
// and reports what it did; the chunked, Sun and AIFF decode steps choose one by the sample code.
#include <algorithm>
#include <atomic>
#include <type_traits>

#include "game/sound_b_processing/addresses.h"
#include "readers_internal.h"
#include "rex/logging.h"

namespace game::audio_a_platform::readers {

namespace {

using rex::Load16;
using rex::Load32;
using rex::Load8;
using rex::Store32;

inline void Put(uint8_t* out, int32_t i, int32_t sample) {
  out[2 * i] = uint8_t(uint32_t(sample) >> 8);
  out[2 * i + 1] = uint8_t(sample);
}

// One input sample rule per converter: `Sample(frame, k)` is sample k (0 left, 1 right) of a frame;
// kBytes is the bytes of one sample.
struct Le16 {
  static constexpr int32_t kBytes = 2;
  static int32_t Sample(const uint8_t* f, int32_t k, const uint8_t*) { return f[2 * k] | f[2 * k + 1] << 8; }
};
struct Le16Split {
  static constexpr int32_t kBytes = 2;
  // Two-channel frames hold both low bytes, then both high bytes.
  static int32_t SampleOf(const uint8_t* f, int32_t k, int32_t channels) {
    return channels == 2 ? f[k] | f[k + 2] << 8 : f[0] | f[1] << 8;
  }
};
struct Be16 {
  static constexpr int32_t kBytes = 2;
  static int32_t Sample(const uint8_t* f, int32_t k, const uint8_t*) { return f[2 * k] << 8 | f[2 * k + 1]; }
};
struct U8 {
  static constexpr int32_t kBytes = 1;
  static int32_t Sample(const uint8_t* f, int32_t k, const uint8_t*) { return (f[k] ^ 0x80) << 8; }
};
struct S8 {
  static constexpr int32_t kBytes = 1;
  static int32_t Sample(const uint8_t* f, int32_t k, const uint8_t*) { return f[k] << 8; }
};
struct MuLaw {
  static constexpr int32_t kBytes = 1;
  // The table is the program's data, big-endian.
  static int32_t Sample(const uint8_t* f, int32_t k, const uint8_t* table) {
    return table[2 * f[k]] << 8 | table[2 * f[k] + 1];
  }
};

// Whether the description's block request is busy; a description without one converts.
bool RequestBusy(PPCContext& ctx, uint8_t* base, uint32_t info) {
  const uint32_t request = Load32(base, info + audio_a_core::sound_info::kDecoder);
  return request != 0 && rex::CallGuest(ctx, base, sound_b_processing::addr::kSndBField12, {request}) != 0;
}

template <typename Rule>
void Convert(PPCContext& ctx, uint8_t* base, uint32_t info) {
  if (Load32(base, info + audio_a_core::sound_info::kDecodeState) == uint32_t(audio_a_core::sound_info::kInputReady) && !RequestBusy(ctx, base, info)) {
    const uint32_t query = Load32(base, info + audio_a_core::sound_info::kProvider);
    if (query != 0) {
      rex::CallGuest(ctx, base, query,
                     {Load32(base, info + audio_a_core::sound_info::kProviderUser), info + audio_a_core::sound_info::kJobWriteOffset, info + audio_a_core::sound_info::kJobContiguous,
                      info + audio_a_core::sound_info::kJobRemaining});
    }
    const int32_t pos = rex::LoadS32(base, info + audio_a_core::sound_info::kJobWriteOffset);
    const int32_t capacity = rex::LoadS32(base, info + audio_a_core::sound_info::kJobRingSamples);
    const int32_t stride = rex::LoadS32(base, info + audio_a_core::sound_info::kJobRingSpanSamples);
    const int32_t in_frames = rex::LoadS32(base, info + audio_a_core::sound_info::kJobInputUnits);
    const int32_t channels = Load8(base, info + audio_a_core::sound_info::kChannels);
    const bool two = channels == 2;
    const int32_t frame_bytes = Rule::kBytes * (two ? 2 : 1);
    // Nothing is converted past the input's frames or the end of a region, nor before its start.
    int64_t n = std::min({int64_t(capacity) - pos, int64_t(rex::LoadS32(base, info + audio_a_core::sound_info::kJobContiguous)), int64_t(in_frames)});
    if (pos < 0) n = 0;
    n = std::max<int64_t>(n, 0);
    const uint32_t out_base = Load32(base, info + audio_a_core::sound_info::kJobOutputBase);
    const uint8_t* in = nullptr;
    uint8_t *left = nullptr, *right = nullptr;
    const uint8_t* table = rex::GuestRangePointer(base, addr::kSndAMuLawTable, 512);
    // A count whose bytes do not fit a guest range cannot lie in memory.
    if (n > 0 && uint64_t(n) * uint64_t(frame_bytes) <= 0x7FFFFFFFu) {
      in = rex::GuestRangePointer(base, Load32(base, info + audio_a_core::sound_info::kJobInput), uint32_t(n * frame_bytes));
      left = rex::GuestRangeWritablePointer(base, out_base + 2 * uint32_t(pos), uint32_t(2 * n));
      if (two) right = rex::GuestRangeWritablePointer(base, out_base + 2 * (uint32_t(stride) + uint32_t(pos)), uint32_t(2 * n));
      if (in == nullptr || left == nullptr || (two && right == nullptr) ||
          (std::is_same_v<Rule, MuLaw> && table == nullptr)) {
        in = nullptr;
      }
    }
    if (n > 0 && in == nullptr) {
      rex::LogError("core", "sound library A: conversion of {} frames refused: input or output outside memory", n);
      n = 0;
    }
    for (int32_t i = 0; i < int32_t(n); ++i) {
      const uint8_t* f = in + i * frame_bytes;
      if constexpr (std::is_same_v<Rule, Le16Split>) {
        Put(left, i, Rule::SampleOf(f, 0, channels));
        if (two) Put(right, i, Rule::SampleOf(f, 1, channels));
      } else {
        Put(left, i, Rule::Sample(f, 0, table));
        if (two) Put(right, i, Rule::Sample(f, 1, table));
      }
    }
    Store32(base, info + audio_a_core::sound_info::kBlockSamples, uint32_t(n));
    Store32(base, info + audio_a_core::sound_info::kBlockInputBytes, uint32_t(n * channels * Rule::kBytes));
    Store32(base, info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kDecoding));
  }
  if (Load32(base, info + audio_a_core::sound_info::kDecodeState) == uint32_t(audio_a_core::sound_info::kDecoding)) {
    const uint32_t notify = Load32(base, info + audio_a_core::sound_info::kConsumer);
    if (notify != 0) {
      rex::CallGuest(ctx, base, notify,
                     {Load32(base, info + audio_a_core::sound_info::kConsumerUser), Load32(base, info + audio_a_core::sound_info::kBlockInputBytes),
                      Load32(base, info + audio_a_core::sound_info::kBlockSamples)});
    }
    Store32(base, info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kBlockFinished));
  }
}

void SndAConvertLe16(PPCContext& ctx, uint8_t* base) { Convert<Le16>(ctx, base, uint32_t(ctx.r3)); }
void SndAConvertLe16Split(PPCContext& ctx, uint8_t* base) { Convert<Le16Split>(ctx, base, uint32_t(ctx.r3)); }
void SndAConvertBe16(PPCContext& ctx, uint8_t* base) { Convert<Be16>(ctx, base, uint32_t(ctx.r3)); }
void SndAConvertU8(PPCContext& ctx, uint8_t* base) { Convert<U8>(ctx, base, uint32_t(ctx.r3)); }
void SndAConvertS8(PPCContext& ctx, uint8_t* base) { Convert<S8>(ctx, base, uint32_t(ctx.r3)); }
void SndAConvertMuLaw(PPCContext& ctx, uint8_t* base) { Convert<MuLaw>(ctx, base, uint32_t(ctx.r3)); }

int16_t SampleCode(const uint8_t* base, uint32_t info) { return int16_t(Load16(base, info + audio_a_core::sound_info::kSampleEncoding)); }

// SndAChunkedDecode (r3 = info)
void SndAChunkedDecode(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3);
  const int16_t code = SampleCode(base, info);
  switch (code) {
    case 2: rex::CallGuest(ctx, base, addr::kSndAConvertLe16Split, {info}); break;
    case 1: rex::CallGuest(ctx, base, addr::kSndAConvertU8, {info}); break;
    case 0: rex::CallGuest(ctx, base, addr::kSndAConvertLe16, {info}); break;
    default: {
      // The stream stalls here; say why once for each description and code rather than on every pass.
      static std::atomic<uint64_t> last_noted{0};
      const uint64_t key = uint64_t(info) << 16 | uint16_t(code);
      if (last_noted.exchange(key) != key) {
        rex::LogWarn("core", "sound library A: description {:08X}: chunked sample code {} has no converter", info,
                     code);
      }
      break;
    }
  }
}

// SndASunDecode (r3 = info): 16-bit samples are taken low byte first.
void SndASunDecode(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3);
  const int16_t code = SampleCode(base, info);
  const uint32_t converter = code == 2 ? addr::kSndAConvertMuLaw : code == 1 ? addr::kSndAConvertS8 : addr::kSndAConvertLe16;
  rex::CallGuest(ctx, base, converter, {info});
}

// SndAAiffDecode (r3 = info)
void SndAAiffDecode(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, SampleCode(base, info) == 1 ? addr::kSndAConvertS8 : addr::kSndAConvertBe16, {info});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAConvertLe16, SndAConvertLe16)
REX_GUEST_FUNCTION(addr::kSndAConvertLe16Split, SndAConvertLe16Split)
REX_GUEST_FUNCTION(addr::kSndAConvertBe16, SndAConvertBe16)
REX_GUEST_FUNCTION(addr::kSndAConvertU8, SndAConvertU8)
REX_GUEST_FUNCTION(addr::kSndAConvertS8, SndAConvertS8)
REX_GUEST_FUNCTION(addr::kSndAConvertMuLaw, SndAConvertMuLaw)
REX_GUEST_FUNCTION(addr::kSndAChunkedDecode, SndAChunkedDecode)
REX_GUEST_FUNCTION(addr::kSndASunDecode, SndASunDecode)
REX_GUEST_FUNCTION(addr::kSndAAiffDecode, SndAAiffDecode)

}  // namespace game::audio_a_platform::readers
