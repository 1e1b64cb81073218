// Layer II side information (allocations, scale-factor selection and indices) and the requantisation
// of one granule's codes into subband samples.
//
// Counts from the stream info are bounded to the record's 2 channels and 32 subbands, allocation
// values to the class table's 16 entries and scale-factor indices to the table's 64.
#include <algorithm>
#include <bit>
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
  const uint32_t alloc = uint32_t(ctx.r5);
  const Counts n = CountsOf(base, uint32_t(ctx.r4));
  HeldReader r(ctx, base, uint32_t(ctx.r3));
  for (uint32_t sb = 0; sb < n.limit; ++sb) {
    const uint32_t nbal = std::min(Get(base, Entry(n.table, sb, 0), qclass::kBits), 4u);
    if (sb < n.bound) {
      for (uint32_t c = 0; c < n.channels; ++c) Set(base, At(alloc, c, sb), 0, r.Read(nbal));
    } else {
      const uint32_t v = r.Read(nbal);
      Set(base, At(alloc, 0, sb), 0, v);
      Set(base, At(alloc, 1, sb), 0, v);
    }
  }
  for (uint32_t sb = n.limit; sb < kSubbands; ++sb)
    for (uint32_t c = 0; c < n.channels; ++c) Set(base, At(alloc, c, sb), 0, 0);
}

// SndBLayer2ReadScaleFactors(reader, info, allocation, scfsi, indices).
void SndBLayer2ReadScaleFactors(PPCContext& ctx, uint8_t* base) {
  const uint32_t in = uint32_t(ctx.r4), alloc = uint32_t(ctx.r5), scfsi = uint32_t(ctx.r6), idx = uint32_t(ctx.r7);
  const Counts n = CountsOf(base, in);
  HeldReader r(ctx, base, uint32_t(ctx.r3));
  const auto allocated = [&](uint32_t c, uint32_t sb) { return Get(base, At(alloc, c, sb), 0) != 0; };
  Set(base, At(scfsi, 0, 0), 0, n.limit > 0 && allocated(0, 0) ? r.Read(2) : 0);
  int16_t key = int16_t(rex::Load16(base, in + info::kScfsiKeys + 2 * (Get(base, scfsi, 0) & 3)));
  for (uint32_t sb = 1; sb < n.limit; ++sb) {
    if (allocated(0, sb)) Set(base, At(scfsi, 0, sb), 0, r.Read(2) ^ (uint32_t(key) & 3));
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
            for (uint32_t& x : v) x = r.Read(6);
            break;
          case 1:
            v[0] = v[1] = r.Read(6);
            v[2] = r.Read(6);
            break;
          case 2:
            v[0] = v[1] = v[2] = r.Read(6);
            break;
          default:
            v[0] = r.Read(6);
            v[1] = v[2] = r.Read(6);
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
// Written out for constant divisors, so each becomes a multiplication.
template <uint32_t kLevels>
[[gnu::always_inline]] inline void Ungroup(uint32_t g, uint32_t (&q)[3]) {
  const uint32_t g1 = g / kLevels, g2 = g1 / kLevels;
  q[0] = g - g1 * kLevels, q[1] = g1 - g2 * kLevels, q[2] = g2 % kLevels;
}

// Reads and writes of the granule's arrays: through the guest accessors, or (when each array lies
// wholly below or wholly inside the high window) through one host pointer per array, which reads the
// same words without the accessor's window test on every access.
struct GuestArrays {
  uint8_t* base;
  uint32_t alloc, idx, table, sft, samples;
  uint32_t Alloc(uint32_t off) const { return rex::Load32(base, alloc + off); }
  uint32_t Index(uint32_t off) const { return rex::Load32(base, idx + off); }
  uint32_t Table(uint32_t off) const { return rex::Load32(base, table + off); }
  float Scale(uint32_t off) const { return rex::LoadF32(base, sft + off); }
  void Put(uint32_t off, float v) const { rex::StoreF32(base, samples + off, v); }
};
struct HostArrays {
  const uint8_t *alloc, *idx, *table, *sft;
  uint8_t* samples;
  uint32_t Alloc(uint32_t off) const { return rex::LoadBE32(alloc + off); }
  uint32_t Index(uint32_t off) const { return rex::LoadBE32(idx + off); }
  uint32_t Table(uint32_t off) const { return rex::LoadBE32(table + off); }
  float Scale(uint32_t off) const { return std::bit_cast<float>(rex::LoadBE32(sft + off)); }
  void Put(uint32_t off, float v) const { rex::StoreBE32(samples + off, std::bit_cast<uint32_t>(v)); }
};
bool Flat(uint32_t at, uint32_t n) {
  const uint64_t end = uint64_t(at) + n;
  return end <= (uint64_t(1) << 32) && (end <= rex::kHighWindowBase || at >= rex::kHighWindowBase);
}
// The bytes of each array the granule can touch.
constexpr uint32_t kAllocBytes = 4 * kChannels * kSubbands, kIndexBytes = 4 * kChannels * 3 * kSubbands,
                   kTableBytes = kSubbands * qclass::kSubbandStride, kScaleBytes = 4 * 64,
                   kSampleBytes = 4 * kChannels * 3 * kSubbands;

// One granule's requantisation; m * q + o takes one rounding: the processor's fused instruction in the
// form built for it (one dispatch per granule), the library's otherwise.
template <bool kFusedInstruction, typename Arrays>
[[gnu::always_inline]] inline void DecodeGranuleWith(PPCContext& ctx, uint8_t* base, const Arrays& x, const Counts& n,
                                                     uint32_t part) {
  HeldReader reader(ctx, base, uint32_t(ctx.r3));
  const auto sample = [&](uint32_t c, uint32_t row, uint32_t sb) { return 4 * ((c * 3 + row) * kSubbands + sb); };
  for (uint32_t sb = 0; sb < n.limit; ++sb) {
    const uint32_t channels = sb < n.bound ? n.channels : 1;
    for (uint32_t c = 0; c < channels; ++c) {
      const uint32_t a = x.Alloc(4 * (c * kSubbands + sb)) & 15;
      float out[3] = {0.0f, 0.0f, 0.0f};
      if (a != 0) {
        const uint32_t e = sb * qclass::kSubbandStride + a * qclass::kSize;
        const float sf = x.Scale(4 * (x.Index(4 * ((c * 3 + part) * kSubbands + sb)) & 63));
        const float m = sf * std::bit_cast<float>(x.Table(e + qclass::kMultiplier));
        const float o = sf * std::bit_cast<float>(x.Table(e + qclass::kOffset));
        const uint32_t bits = std::min(x.Table(e + qclass::kBits), 16u);
        uint32_t q[3];
        if (x.Table(e + qclass::kCodesPerTriplet) == 3) {
          for (uint32_t& v : q) v = reader.Read(bits);
        } else {
          const uint32_t levels = std::max(x.Table(e + qclass::kLevels), 1u);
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
      for (uint32_t row = 0; row < 3; ++row) x.Put(sample(c, row, sb), out[row]);
    }
  }
  for (uint32_t sb = n.limit; sb < kSubbands; ++sb)
    for (uint32_t c = 0; c < n.channels; ++c)
      for (uint32_t row = 0; row < 3; ++row) x.Put(sample(c, row, sb), 0.0f);
}

template <bool kFusedInstruction>
[[gnu::always_inline]] inline void DecodeGranuleWith(PPCContext& ctx, uint8_t* base) {
  const uint32_t alloc = uint32_t(ctx.r5), idx = uint32_t(ctx.r6), part = std::min(uint32_t(ctx.r7), 2u),
                 samples = uint32_t(ctx.r8), sft = uint32_t(ctx.r9);
  const Counts n = CountsOf(base, uint32_t(ctx.r4));
  if (Flat(alloc, kAllocBytes) && Flat(idx, kIndexBytes) && Flat(n.table, kTableBytes) && Flat(sft, kScaleBytes) &&
      Flat(samples, kSampleBytes)) {
    const HostArrays x{rex::HostPtr(base, alloc), rex::HostPtr(base, idx), rex::HostPtr(base, n.table),
                       rex::HostPtr(base, sft), rex::HostPtr(base, samples)};
    DecodeGranuleWith<kFusedInstruction>(ctx, base, x, n, part);
  } else {
    DecodeGranuleWith<kFusedInstruction>(ctx, base, GuestArrays{base, alloc, idx, n.table, sft, samples}, n, part);
  }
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
