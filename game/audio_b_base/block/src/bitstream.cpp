// The block bitstream: per block the side information (two level words, each channel's scale factors
// and, for the second channel of a pair, its intensity indices), the resolutions and gains derived from
// them; per subblock the coefficient codes of every channel and the intensity stereo of the pairs.
//
// Blocks are outside input. Bits are read most significant first; bytes past the block read as zeros.
// Resolutions index tables of 16 entries and are bounded to 15; nothing here ever fails.
#include <algorithm>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "block_internal.h"
#include "game/audio_b_base/block_layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base {
namespace {

using namespace block;
using namespace block::internal;

constexpr uint32_t kMaxResolution = 15;
// Number of table entries a level can select: ComputeResolutions looks up dd + 1 for dd from -1 to
// 55, which is index 0 to 56.
constexpr uint32_t kLevelIndices = 57;


// MSB-first bits of a block of `limit` bytes; zeros past it.
struct Bits {
  const uint8_t* base;
  uint32_t data;
  uint32_t limit;
  // The index stays 64 bits wide until it has passed the limit check, so a far position cannot
  // wrap back into the block.
  uint32_t Byte(uint64_t i) const { return i < limit ? rex::Load8(base, data + uint32_t(i)) : 0; }
  uint32_t Read(uint64_t p, uint32_t n) const {
    uint32_t v = 0;
    // Position 13 is bit 5 of byte 1, so reading 3 bits there takes that byte's lowest three: 0x05
    // gives 5.
    for (uint32_t k = 0; k < n; ++k, ++p) v = v << 1 | ((Byte(p >> 3) >> (7 - (p & 7))) & 1);
    return v;
  }
};

// The stand-alone field readers take no block length: they read what their caller's position addresses.
constexpr uint32_t kUnbounded = 0xFFFFFFFFu;

// The second channel of a pair has its own, separate last coefficient; what lies between it and
// the common one is filled in by SndBBlockApplyIntensity.
uint32_t Last(const uint8_t* base, uint32_t d, uint32_t record) {
  const bool second = int32_t(Get(base, record, channel::kRole)) == kRolePairSecond;
  return Get(base, d, second ? decoder::kLastCoefficientRole2 : decoder::kLastCoefficient);
}
uint32_t ChannelAt(const uint8_t* base, uint32_t d, uint32_t c) { return Get(base, d, decoder::kChannelSlots + 4 * c); }
uint32_t Channels(const uint8_t* base, uint32_t d) { return std::min(Get(base, d, decoder::kChannels), kMaxChannels); }
// The last coefficient index bounded to the record's arrays (a set-up decoder never exceeds it).
int32_t Bounded(uint32_t last) { return std::min(int32_t(last), int32_t(kCoefficients) - 1); }

// A 3-bit mode picks the coding: 0 clears the whole array, 6 and 7 store plain 6-bit factors, 1 to
// 5 store differences of that many bits. Except in mode 0, entries past `last` keep their old
// bytes, which does no harm to the resolutions because ComputeResolutions gives those coefficients
// 0.
uint64_t ReadScaleFactors(uint8_t* base, const Bits& in, uint64_t p, int32_t last, uint32_t sf) {
  const uint32_t v = in.Read(p, 3);
  p += 3;
  if (v == 0) {
    for (uint32_t i = 0; i < kCoefficients; ++i) rex::Store8(base, sf + i, 0);
    return p;
  }
  uint32_t prev = in.Read(p, 6);
  p += 6;
  rex::Store8(base, sf, uint8_t(prev));
  if (v >= 6) {
    for (int32_t i = 1; i <= last; ++i, p += 6) rex::Store8(base, sf + uint32_t(i), uint8_t(in.Read(p, 6)));
    return p;
  }
  const uint32_t escape = rex::Load32(base, addr::kBlockDeltaCodes + 4 * v);
  const uint32_t bias = rex::Load32(base, addr::kBlockDeltaCodes + 4 * (v - 1));
  for (int32_t i = 1; i <= last; ++i) {
    const uint32_t x = in.Read(p, v);
    p += v;
    // The escape code is followed by a full 6-bit factor, for jumps a difference cannot express.
    if (x == escape) {
      prev = in.Read(p, 6);
      p += 6;
    } else {
      // Unsigned wrap and the mask keep the factor in a byte. If the bias were 3, code 5 after
      // factor 20 would give 22, and code 0 after factor 1 would give 254.
      prev = (prev + x - bias) & 0xFF;
    }
    rex::Store8(base, sf + uint32_t(i), uint8_t(prev));
  }
  return p;
}

// SndBBlockReadScaleFactors(data, position, last, sf, position out).
void SndBBlockReadScaleFactors(PPCContext& ctx, uint8_t* base) {
  const Bits in{base, uint32_t(ctx.r3), kUnbounded};
  const uint64_t p = ReadScaleFactors(base, in, uint32_t(ctx.r4), Bounded(uint32_t(ctx.r5)), uint32_t(ctx.r6));
  rex::Store32(base, uint32_t(ctx.r7), uint32_t(p));
  ctx.r3 = 0;
}

// Answers the position after the field: p + 32, or p itself when the first value is 15 (looked at only).
uint64_t ReadIntensity(uint8_t* base, const Bits& in, uint64_t p, uint32_t out) {
  const uint32_t first = in.Read(p, 4);
  rex::Store8(base, out, uint8_t(first));
  // The four bits stay unconsumed, so the next field starts on them. Only the first index has been
  // written; the others keep their earlier values.
  if (first >= 15) return p;
  for (uint32_t k = 1; k < kSubblocks; ++k) rex::Store8(base, out + k, uint8_t(in.Read(p + 4 * k, 4)));
  return p + 32;
}

// SndBBlockReadIntensity(data, position, intensity, position out): position out untouched after a 15.
void SndBBlockReadIntensity(PPCContext& ctx, uint8_t* base) {
  const Bits in{base, uint32_t(ctx.r3), kUnbounded};
  const uint64_t p = uint32_t(ctx.r4);
  const uint64_t q = ReadIntensity(base, in, p, uint32_t(ctx.r5));
  // An unchanged position can only mean the 15, as a full field always moves it by 32.
  if (q != p) rex::Store32(base, uint32_t(ctx.r6), uint32_t(q));
  ctx.r3 = 0;
}

void ComputeResolutions(uint8_t* base, uint32_t d) {
  // Subtracting the fine level makes (level + i) >> 8 step up at coefficient number `fine`. With
  // coarse 2 and fine 10 the level is 502: i = 9 gives 511 >> 8 = 1, and i = 10 gives 512 >> 8 =
  // 2.
  const int32_t level = int32_t(Get(base, d, decoder::kLevelCoarse)) * 256 - int32_t(Get(base, d, decoder::kLevelFine));
  for (uint32_t c = 0; c < Channels(base, d); ++c) {
    const uint32_t record = ChannelAt(base, d, c);
    const int32_t last = Bounded(Last(base, d, record));
    for (int32_t i = 0; i < int32_t(kCoefficients); ++i) {
      uint32_t r = 0;
      const uint32_t s = rex::Load8(base, record + channel::kScaleFactors + uint32_t(i));
      if (i <= last && s != 0) {
        // The scale factor counts two and a half times, rounded down, so 3 takes off 7. A large
        // factor therefore lowers dd, and the lowest dd gets the highest resolution.
        const int32_t dd = ((level + i) >> 8) - int32_t(5 * s / 2) +
                           int32_t(rex::Load8(base, d + decoder::kAthTable + uint32_t(i)));
        if (dd <= -2)
          r = kMaxResolution;
        else if (dd >= int32_t(kLevelIndices) - 1)
          r = 1;
        else
          r = rex::Load8(base, addr::kBlockResolutionTable + uint32_t(dd + 1));
      }
      rex::Store8(base, record + channel::kResolutions + uint32_t(i), uint8_t(r));
    }
  }
}

void SndBBlockComputeResolutions(PPCContext& ctx, uint8_t* base) {
  ComputeResolutions(base, uint32_t(ctx.r3));
  ctx.r3 = 0;
}

// The limit is the smaller of block size and buffer capacity, so reads stay inside the stored
// bytes even if the two disagree.
Bits BlockBits(const uint8_t* base, uint32_t d) {
  return {base, Get(base, d, decoder::kBlockBuffer),
          std::min(Get(base, d, decoder::kBlockSize), Get(base, d, decoder::kBlockBufferCapacity))};
}
// A position past the end of the block is dropped and the previous one stays in the record.
void StorePosition(uint8_t* base, uint32_t d, uint64_t q) {
  if (int64_t(q) <= int64_t(int32_t(Get(base, d, decoder::kBlockBits)))) Set(base, d, decoder::kBitPosition, uint32_t(q));
}

void SndBBlockReadSideInfo(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  const Bits in = BlockBits(base, d);
  const uint64_t p = Get(base, d, decoder::kBitPosition);
  // The first 16 bits are the sync word that was checked when the block was stored; the 9 and 7
  // bits of the levels complete the 32-bit head.
  Set(base, d, decoder::kLevelCoarse, in.Read(p + 16, 9));
  Set(base, d, decoder::kLevelFine, in.Read(p + 25, 7));
  uint64_t q = p + 32;
  for (uint32_t c = 0; c < Channels(base, d); ++c) {
    const uint32_t record = ChannelAt(base, d, c);
    q = ReadScaleFactors(base, in, q, Bounded(Last(base, d, record)), record + channel::kScaleFactors);
    if (int32_t(Get(base, record, channel::kRole)) == kRolePairSecond)
      q = ReadIntensity(base, in, q, record + channel::kIntensity);
  }
  ComputeResolutions(base, d);
  // Needs a loop of its own after ComputeResolutions, because the gains are derived from both the
  // scale factors and the resolutions.
  for (uint32_t c = 0; c < Channels(base, d); ++c) {
    const uint32_t record = ChannelAt(base, d, c);
    rex::CallGuest(ctx, base, addr::kSndBBlockDequantize,
                   {record + channel::kScaleFactors, record + channel::kResolutions,
                    uint64_t(int64_t(Bounded(Last(base, d, record)))), record + channel::kGains});
  }
  StorePosition(base, d, q);
  // Moves a stored block from state 1 to 2; each spectrum read then adds one, so the eight
  // subblocks end at 10.
  Set(base, d, decoder::kBlockState, Get(base, d, decoder::kBlockState) + 1);
  ctx.r3 = 0;
}

void SndBBlockReadSpectrum(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  const Bits in = BlockBits(base, d);
  const uint64_t p = Get(base, d, decoder::kBitPosition);
  uint64_t next = p / 8;
  uint32_t window = in.Byte(next) << 8 | in.Byte(next + 1);
  // `avail` counts the unread bits, which are the low ones of the window. At position 13 the
  // window holds bytes 1 and 2 and 11 of its bits are unread.
  uint32_t avail = 16 - uint32_t(p % 8);
  next += 2;
  for (uint32_t c = 0; c < Channels(base, d); ++c) {
    const uint32_t record = ChannelAt(base, d, c);
    const int32_t last = Bounded(Last(base, d, record));
    for (int32_t i = 0; i <= last; ++i) {
      // Topping up here leaves 16 to 31 unread bits, enough for the widest code of 15, and they
      // still fit in 32 bits after the shift.
      if (avail < 16) {
        window = window << 16 | in.Byte(next) << 8 | in.Byte(next + 1);
        avail += 16;
        next += 2;
      }
      const uint32_t r = std::min<uint32_t>(rex::Load8(base, record + channel::kResolutions + uint32_t(i)), kMaxResolution);
      const uint32_t w = uint32_t(std::clamp<int32_t>(int8_t(rex::Load8(base, addr::kBlockCodeWidths + r)), 0, 15));
      // Only looks at the next w bits; how many are used up is known once the code has been
      // decoded.
      const uint32_t x = (window >> (avail - w)) & ((1u << w) - 1);
      float value;
      uint32_t length;
      if (r < 8) {
        const uint32_t entry = r * 16 + (x & 15);
        value = rex::LoadF32(base, addr::kBlockCodeValues + 4 * entry);
        // Table codes may be shorter than the bits looked at. The clamp keeps `avail` from
        // wrapping below zero.
        length = uint32_t(std::clamp<int32_t>(int8_t(rex::Load8(base, addr::kBlockCodeLengths + entry)), 0, int32_t(avail)));
      } else {
        const uint32_t m = x >> 1;
        value = float((x & 1) ? -int32_t(m) : int32_t(m));  // the integer negated: no negative zero
        // The lowest bit is the sign: with w = 5, x = 7 gives magnitude 3, negative, so -3. A zero
        // has no sign bit, so its last bit is left for the next code.
        length = m == 0 && w > 0 ? w - 1 : w;
      }
      avail -= length;
      const float gain = rex::LoadF32(base, record + channel::kGains + 4 * uint32_t(i));
      rex::StoreF32(base, record + channel::kSpectrum + 4 * uint32_t(i), gain * value);
    }
    // Clears leftovers of the previous subblock above the coded range.
    for (uint32_t i = uint32_t(last + 1); i < kCoefficients; ++i)
      rex::StoreF32(base, record + channel::kSpectrum + 4 * i, 0.0f);
  }
  // Turns the read-ahead back into a bit position: at the start from position 13, next is 3 and
  // avail 11, and 24 - 11 is 13 again.
  StorePosition(base, d, 8 * next - avail);
  Set(base, d, decoder::kBlockState, Get(base, d, decoder::kBlockState) + 1);
  ctx.r3 = 0;
}

void SndBBlockApplyIntensity(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  // SndBBlockReadSpectrum has already advanced the state, so the first subblock arrives here with
  // 3 and the last with 10, giving k from 0 to 7. Calling this before the spectrum read would pick
  // the wrong index.
  const uint32_t k = (Get(base, d, decoder::kBlockState) - 3) & (kSubblocks - 1);
  const uint32_t channels = Channels(base, d);
  const int32_t last = Bounded(Get(base, d, decoder::kLastCoefficient));
  const int32_t last2 = Bounded(Get(base, d, decoder::kLastCoefficientRole2));
  const float sum = rex::LoadF32(base, addr::kBlockPairSum);
  for (uint32_t c = 0; c + 1 < channels; ++c) {
    const uint32_t first = ChannelAt(base, d, c), second = ChannelAt(base, d, c + 1);
    if (int32_t(Get(base, first, channel::kRole)) != kRolePairFirst) continue;
    const uint32_t v = rex::Load8(base, second + channel::kIntensity + k) & 15;
    const float ratio = rex::LoadF32(base, addr::kBlockIntensityRatios + 4 * v);
    const float share = sum - ratio;
    // Above last2 only the first channel carries coded values. Each is split in two, the first
    // channel keeping x * ratio and the second getting x * (sum - ratio); x is read before its
    // place is overwritten.
    for (int32_t i = last2 + 1; i <= last; ++i) {
      const uint32_t at = channel::kSpectrum + 4 * uint32_t(i);
      const float x = rex::LoadF32(base, first + at);
      rex::StoreF32(base, first + at, x * ratio);
      rex::StoreF32(base, second + at, x * share);
    }
  }
  ctx.r3 = 0;
}

}  // namespace

// Binds the bodies to their guest addresses, through which the decode steps reach them with
// rex::CallGuest.
REX_GUEST_FUNCTION(addr::kSndBBlockReadSideInfo, SndBBlockReadSideInfo)
REX_GUEST_FUNCTION(addr::kSndBBlockReadScaleFactors, SndBBlockReadScaleFactors)
REX_GUEST_FUNCTION(addr::kSndBBlockReadIntensity, SndBBlockReadIntensity)
REX_GUEST_FUNCTION(addr::kSndBBlockComputeResolutions, SndBBlockComputeResolutions)
REX_GUEST_FUNCTION(addr::kSndBBlockReadSpectrum, SndBBlockReadSpectrum)
REX_GUEST_FUNCTION(addr::kSndBBlockApplyIntensity, SndBBlockApplyIntensity)

}  // namespace game::audio_b_base
