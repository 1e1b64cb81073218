// Block input and decode steps: a block of block-size bytes taken from up to two input pieces with its
// sync word checked, and the 128-sample steps that drop the leading samples (skip) and stop after the
// remaining ones, passing over, reading or synthesising subblocks by how far the skip still reaches.
//
// The input is outside data: a block whose sync word is wrong is rejected before anything is copied,
// so a block still being decoded is never overwritten by it; the two sizes are summed in 64 bits.
#include <algorithm>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "block_internal.h"
#include "game/audio_b_base/block_layouts.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base {
namespace {

using namespace block;
using namespace block::internal;

constexpr uint8_t kSyncByte = 0xFF;
constexpr int64_t kStep = kSamplesPerSubblock;
constexpr int64_t kPassOverAbove = 1152;
constexpr int64_t kReadOnlyAbove = 256;
constexpr int32_t kStateStored = 1;
constexpr int32_t kStateSideInfoRead = 2;
constexpr int32_t kStateAllSubblocks = 10;
constexpr int32_t kStateFinished = 11;

int32_t State(const uint8_t* base, uint32_t d) { return int32_t(Get(base, d, decoder::kBlockState)); }
void SetState(uint8_t* base, uint32_t d, int32_t s) { Set(base, d, decoder::kBlockState, uint32_t(s)); }

// Index of the first sync byte among n bytes at data, or n.
uint32_t FirstSync(const uint8_t* base, uint32_t data, uint32_t n) {
  uint32_t i = 0;
  while (i < n && rex::Load8(base, data + i) != kSyncByte) ++i;
  return i;
}

uint32_t PutBlock(PPCContext& ctx, uint8_t* base, uint32_t d, uint32_t data, uint32_t size, uint32_t data2,
                  uint32_t size2, uint32_t consumed) {
  SetOut(base, consumed, 0);
  if (!SetUpDone(base, d)) return kDecoderNotSetUp;
  const uint32_t f = Get(base, d, decoder::kBlockSize);
  if (uint64_t(size) + size2 < f) {
    if (size != 0 && data != 0) {
      SetOut(base, consumed, FirstSync(base, data, size));
      return kDecoderDrop;
    }
    if (size2 != 0 && data2 != 0) {
      SetOut(base, consumed, FirstSync(base, data2, size2));
      return kDecoderDrop;
    }
    return kDecoderNeedMore;
  }
  const uint32_t len1 = std::min(size, f), len2 = f - len1;
  const uint32_t table = Get(base, d, decoder::kSubstitution);
  // Byte i of the block as it would be stored.
  const auto at = [&](uint32_t i) -> uint8_t {
    const uint32_t piece = i < len1 ? data : data2;
    if (piece == 0) return 0;
    const uint8_t b = rex::Load8(base, piece + (i < len1 ? i : i - len1));
    return table != 0 ? rex::Load8(base, table + b) : b;
  };
  if (f < 2 || at(0) != kSyncByte || at(1) != kSyncByte) {
    uint32_t i = 1;
    while (i < f && at(i) != kSyncByte) ++i;
    SetOut(base, consumed, i);  // the next possible sync word, or the whole block
    return kDecoderDrop;
  }
  const uint32_t buffer = Get(base, d, decoder::kBlockBuffer);
  const uint32_t room = Get(base, d, decoder::kBlockBufferCapacity);
  if (table != 0) {
    for (uint32_t i = 0; i < std::min(f, room); ++i) rex::Store8(base, buffer + i, at(i));
  } else {
    if (data != 0) rex::CallGuest(ctx, base, guest::kMemmove, {buffer, data, std::min(len1, room)});
    if (data2 != 0 && len1 < room)
      rex::CallGuest(ctx, base, guest::kMemmove, {buffer + len1, data2, std::min(len2, room - len1)});
  }
  Set(base, d, decoder::kBitPosition, 0);
  SetState(base, d, kStateStored);
  SetOut(base, consumed, f);
  return kDecoderOk;
}

// SndBBlockDecoderPutBlock(decoder, data, size, data2, size2, consumed) -> 0, 6, 9 or 10.
void SndBBlockDecoderPutBlock(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = PutBlock(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6),
                    uint32_t(ctx.r7), uint32_t(ctx.r8));
}

void FinishIfAllSubblocks(uint8_t* base, uint32_t d) {
  if (State(base, d) == kStateAllSubblocks) SetState(base, d, kStateFinished);
}

// SndBBlockDecodeSubblock(decoder, outputs): the next subblock of every channel, synthesised into the
// outputs when there are any.
void SndBBlockDecodeSubblock(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3), outputs = uint32_t(ctx.r4);
  if (State(base, d) == kStateStored) rex::CallGuest(ctx, base, addr::kSndBBlockReadSideInfo, {d});
  rex::CallGuest(ctx, base, addr::kSndBBlockReadSpectrum, {d});
  rex::CallGuest(ctx, base, addr::kSndBBlockApplyIntensity, {d});
  if (outputs != 0) {
    const uint32_t channels = std::min(Get(base, d, decoder::kChannels), kMaxChannels);
    for (uint32_t c = 0; c < channels; ++c) {
      const uint32_t record = Get(base, d, decoder::kChannelSlots + 4 * c);
      const uint32_t area = Get(base, record, channel::kSynthesis);
      if (area == 0) break;
      rex::CallGuest(ctx, base, addr::kSndBBlockSynthesize, {area, record, rex::Load32(base, outputs + 4 * c)});
    }
  }
  FinishIfAllSubblocks(base, d);
  ctx.r3 = 0;
}

uint32_t Step(PPCContext& ctx, uint8_t* base, uint32_t d, uint32_t outputs, uint32_t count) {
  SetOut(base, count, 0);
  if (!SetUpDone(base, d)) return kDecoderNotSetUp;
  const int32_t s = State(base, d);
  if (s < kStateStored || s > kStateAllSubblocks) return kDecoderOk;
  const int64_t a = int64_t(rex::Load64(base, d + decoder::kSkip));
  const int64_t b = int64_t(rex::Load64(base, d + decoder::kRemaining));
  const auto set_skip = [&](int64_t v) { rex::Store64(base, d + decoder::kSkip, uint64_t(v)); };
  const auto set_remaining = [&](int64_t v) { rex::Store64(base, d + decoder::kRemaining, uint64_t(v)); };
  const auto decode = [&] { rex::CallGuest(ctx, base, addr::kSndBBlockDecodeSubblock, {d, outputs}); };
  if (a <= 0 && b >= kStep) {
    decode();
    set_remaining(b - kStep);
    if (b <= kStep) SetState(base, d, kStateFinished);
    SetOut(base, count, uint32_t(kStep));
    return kDecoderOk;
  }
  if (b <= 0) {
    SetState(base, d, kStateFinished);
    return kDecoderOk;
  }
  if (a > kPassOverAbove) {
    SetState(base, d, (s == kStateStored ? kStateSideInfoRead : s) + 1);
    FinishIfAllSubblocks(base, d);
    set_skip(a - kStep);
    return kDecoderOk;
  }
  if (a > kReadOnlyAbove) {
    if (s == kStateStored) rex::CallGuest(ctx, base, addr::kSndBBlockReadSideInfo, {d});
    rex::CallGuest(ctx, base, addr::kSndBBlockReadSpectrum, {d});
    rex::CallGuest(ctx, base, addr::kSndBBlockApplyIntensity, {d});
    FinishIfAllSubblocks(base, d);
    set_skip(a - kStep);
    return kDecoderOk;
  }
  if (a >= kStep) {
    decode();
    set_skip(a - kStep);
    return kDecoderOk;
  }
  decode();
  const int64_t n = std::min<int64_t>(a + b, kStep);
  int64_t k = n;
  if (a > 0) {
    if (outputs != 0) {
      const uint32_t channels = std::min(Get(base, d, decoder::kChannels), kMaxChannels);
      for (uint32_t c = 0; c < channels; ++c) {
        const uint32_t out = rex::Load32(base, outputs + 4 * c);
        for (int64_t i = a; i < n; ++i) rex::Store32(base, out + uint32_t(4 * (i - a)), rex::Load32(base, out + uint32_t(4 * i)));
      }
    }
    k = n - a;
    set_skip(0);
  }
  set_remaining(b - k);
  if (b - k <= 0) SetState(base, d, kStateFinished);
  SetOut(base, count, uint32_t(k));
  return kDecoderOk;
}

// SndBBlockDecoderStep(decoder, outputs, count) -> 0 or 6.
void SndBBlockDecoderStep(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Step(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}

// SndBBlockDecoderDecode(decoder, outputs, capacity, channels, count): capacity and channels are not
// read; a step writes at most 128 samples to each of the decoder's channels.
void SndBBlockDecoderDecode(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3), outputs = uint32_t(ctx.r4), count = uint32_t(ctx.r7);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t word = count != 0 ? count : frame.Local();
  rex::Store32(base, word, 0);
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBBlockDecoderStep, {d, outputs, word});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBBlockDecoderPutBlock, SndBBlockDecoderPutBlock)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderDecode, SndBBlockDecoderDecode)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderStep, SndBBlockDecoderStep)
REX_GUEST_FUNCTION(addr::kSndBBlockDecodeSubblock, SndBBlockDecodeSubblock)

}  // namespace game::audio_b_base
