// Layer II side information (allocations, scale-factor selection and indices) and the requantisation
// of one granule's codes into subband samples.
//
// Counts from the stream info are bounded to the record's 2 channels and 32 subbands, allocation
// values to the class table's 16 entries and scale-factor indices to the table's 64.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "mpeg_internal.h"
#include "rex/function_table.h"

namespace game::audio_b_base::mpeg {
namespace {
using namespace internal;
namespace d = addr::decoders;

constexpr uint32_t kSubbands = 32, kChannels = 2, kNoSamples = 63;

struct Counts {
  uint32_t channels, limit, bound, table;
};
Counts CountsOf(const uint8_t* base, uint32_t in) {
  Counts c{std::clamp<uint32_t>(Get(base, in, info::kChannels), 1, kChannels),
           std::min(Get(base, in, info::kSubbandLimit), kSubbands), Get(base, in, info::kJointBound),
           Get(base, in, info::kClassTable)};
  c.bound = std::min(c.bound, c.limit);
  return c;
}
uint32_t Entry(uint32_t table, uint32_t sb, uint32_t a) {
  return table + sb * qclass::kSubbandStride + (a & 15) * qclass::kSize;
}
uint32_t At(uint32_t array, uint32_t c, uint32_t sb) { return array + 4 * (c * kSubbands + sb); }

void SndBLayer2ReadAllocation(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), alloc = uint32_t(ctx.r5);
  const Counts n = CountsOf(base, uint32_t(ctx.r4));
  for (uint32_t sb = 0; sb < n.limit; ++sb) {
    const uint32_t nbal = std::min(Get(base, Entry(n.table, sb, 0), qclass::kBits), 4u);
    if (sb < n.bound) {
      for (uint32_t c = 0; c < n.channels; ++c) Set(base, At(alloc, c, sb), 0, ReadBits(ctx, base, r, nbal));
    } else {
      const uint32_t v = ReadBits(ctx, base, r, nbal);
      Set(base, At(alloc, 0, sb), 0, v);
      Set(base, At(alloc, 1, sb), 0, v);
    }
  }
  for (uint32_t sb = n.limit; sb < kSubbands; ++sb)
    for (uint32_t c = 0; c < n.channels; ++c) Set(base, At(alloc, c, sb), 0, 0);
}

// SndBLayer2ReadScaleFactors(reader, info, allocation, scfsi, indices).
void SndBLayer2ReadScaleFactors(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), in = uint32_t(ctx.r4), alloc = uint32_t(ctx.r5), scfsi = uint32_t(ctx.r6),
                 idx = uint32_t(ctx.r7);
  const Counts n = CountsOf(base, in);
  const auto allocated = [&](uint32_t c, uint32_t sb) { return Get(base, At(alloc, c, sb), 0) != 0; };
  Set(base, At(scfsi, 0, 0), 0, n.limit > 0 && allocated(0, 0) ? ReadBits(ctx, base, r, 2) : 0);
  int16_t key = int16_t(rex::Load16(base, in + info::kScfsiKeys + 2 * (Get(base, scfsi, 0) & 3)));
  for (uint32_t sb = 1; sb < n.limit; ++sb) {
    if (allocated(0, sb)) Set(base, At(scfsi, 0, sb), 0, ReadBits(ctx, base, r, 2) ^ (uint32_t(key) & 3));
    key = int16_t(key >> 2);
  }
  for (uint32_t sb = n.limit; sb < kSubbands; ++sb)
    for (uint32_t c = 0; c < n.channels; ++c) Set(base, At(scfsi, c, sb), 0, 0);
  const auto part = [&](uint32_t c, uint32_t p, uint32_t sb) { return idx + 4 * ((c * 3 + p) * kSubbands + sb); };
  for (uint32_t sb = 0; sb < kSubbands; ++sb) {
    for (uint32_t c = 0; c < n.channels; ++c) {
      uint32_t v[3] = {kNoSamples, kNoSamples, kNoSamples};
      if (sb < n.limit && allocated(c, sb)) {
        switch (Get(base, At(scfsi, c, sb), 0) & 3) {
          case 0:
            for (uint32_t& x : v) x = ReadBits(ctx, base, r, 6);
            break;
          case 1:
            v[0] = v[1] = ReadBits(ctx, base, r, 6);
            v[2] = ReadBits(ctx, base, r, 6);
            break;
          case 2:
            v[0] = v[1] = v[2] = ReadBits(ctx, base, r, 6);
            break;
          default:
            v[0] = ReadBits(ctx, base, r, 6);
            v[1] = v[2] = ReadBits(ctx, base, r, 6);
            break;
        }
      }
      for (uint32_t p = 0; p < 3; ++p) Set(base, part(c, p, sb), 0, v[p]);
    }
  }
}

// A grouped code's three values, lowest first.
inline void Ungroup(uint32_t g, uint32_t levels, uint32_t (&q)[3]) {
  for (uint32_t& x : q) x = g % levels, g /= levels;
}
template <uint32_t kLevels>
void Ungroup(uint32_t g, uint32_t (&q)[3]) {
  Ungroup(g, kLevels, q);
}

// One granule's requantisation; m * q + o takes one rounding: the processor's fused instruction in the
// form built for it (one dispatch per granule), the library's otherwise.
template <bool kFusedInstruction>
[[gnu::always_inline]] inline void DecodeGranuleWith(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), in = uint32_t(ctx.r4), alloc = uint32_t(ctx.r5), idx = uint32_t(ctx.r6),
                 part = std::min(uint32_t(ctx.r7), 2u), samples = uint32_t(ctx.r8), sft = uint32_t(ctx.r9);
  const Counts n = CountsOf(base, in);
  HeldReader reader(ctx, base, r);
  const auto sample = [&](uint32_t c, uint32_t row, uint32_t sb) { return samples + 4 * ((c * 3 + row) * kSubbands + sb); };
  for (uint32_t sb = 0; sb < n.limit; ++sb) {
    const uint32_t channels = sb < n.bound ? n.channels : 1;
    for (uint32_t c = 0; c < channels; ++c) {
      const uint32_t a = Get(base, At(alloc, c, sb), 0) & 15;
      float out[3] = {0.0f, 0.0f, 0.0f};
      if (a != 0) {
        const uint32_t e = Entry(n.table, sb, a);
        const float sf = rex::LoadF32(base, sft + 4 * (Get(base, idx + 4 * ((c * 3 + part) * kSubbands + sb), 0) & 63));
        const float m = sf * rex::LoadF32(base, e + qclass::kMultiplier);
        const float o = sf * rex::LoadF32(base, e + qclass::kOffset);
        const uint32_t bits = std::min(Get(base, e + qclass::kBits, 0), 16u);
        uint32_t q[3];
        if (Get(base, e + qclass::kCodesPerTriplet, 0) == 3) {
          for (uint32_t& x : q) x = reader.Read(bits);
        } else {
          const uint32_t levels = std::max(Get(base, e + qclass::kLevels, 0), 1u);
          const uint32_t g = reader.Read(bits);
          // The usual group sizes divide by constants.
          switch (levels) {
            case 3: Ungroup<3>(g, q); break;
            case 5: Ungroup<5>(g, q); break;
            case 9: Ungroup<9>(g, q); break;
            default: Ungroup(g, levels, q); break;
          }
        }
        for (uint32_t i = 0; i < 3; ++i)
          out[i] = kFusedInstruction ? __builtin_fmaf(m, float(q[i]), o) : std::fma(m, float(q[i]), o);
      }
      for (uint32_t row = 0; row < 3; ++row) rex::StoreF32(base, sample(c, row, sb), out[row]);
    }
  }
  for (uint32_t sb = n.limit; sb < kSubbands; ++sb)
    for (uint32_t c = 0; c < n.channels; ++c)
      for (uint32_t row = 0; row < 3; ++row) rex::StoreF32(base, sample(c, row, sb), 0.0f);
}

__attribute__((target("fma"))) void DecodeGranuleByInstruction(PPCContext& ctx, uint8_t* base) {
  DecodeGranuleWith<true>(ctx, base);
}
void DecodeGranuleByLibrary(PPCContext& ctx, uint8_t* base) { DecodeGranuleWith<false>(ctx, base); }
const bool kFma = BeyondSse2() && __builtin_cpu_supports("fma");

// SndBLayer2DecodeGranule(reader, info, allocation, indices, part, samples, scale-factor table).
void SndBLayer2DecodeGranule(PPCContext& ctx, uint8_t* base) {
  if (kFma)
    DecodeGranuleByInstruction(ctx, base);
  else
    DecodeGranuleByLibrary(ctx, base);
}

}  // namespace

REX_GUEST_FUNCTION(d::kSndBLayer2ReadAllocation, SndBLayer2ReadAllocation)
REX_GUEST_FUNCTION(d::kSndBLayer2ReadScaleFactors, SndBLayer2ReadScaleFactors)
REX_GUEST_FUNCTION(d::kSndBLayer2DecodeGranule, SndBLayer2DecodeGranule)

}  // namespace game::audio_b_base::mpeg
