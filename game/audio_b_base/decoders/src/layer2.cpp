// Layer II side information (allocations, scale-factor selection and indices) and the requantisation
// of one granule's codes into subband samples.
//
// Counts from the stream info are bounded to the record's 2 channels and 32 subbands, allocation
// values to the class table's 16 entries and scale-factor indices to the table's 64.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "game/audio_b_base/addresses.h"
#include "mpeg_internal.h"
#include "rex/function_table.h"
#include "rex/guest_simd.h"

namespace game::audio_b_base::mpeg {
namespace {
using namespace internal;

constexpr uint32_t kSubbands = 32, kChannels = 2, kNoSamples = 63;

struct Counts {
  uint32_t channels, limit, bound, table;
};
inline Counts CountsOf(const uint8_t* base, uint32_t in) {
  Counts c{std::clamp<uint32_t>(Get(base, in, info::kChannels), 1, kChannels),
           std::min(Get(base, in, info::kSubbandLimit), kSubbands), Get(base, in, info::kJointBound),
           Get(base, in, info::kClassTable)};
  c.bound = std::min(c.bound, c.limit);
  return c;
}
// Words of a guest array: through the guest accessors, or (when the array lies wholly below or wholly
// inside the high window) through one host pointer, which reads the same words without the accessor's
// window test on every access.
struct GuestWords {
  uint8_t* base;
  uint32_t at;
  uint32_t operator[](uint32_t i) const { return rex::Load32(base, at + 4 * i); }
  void Put(uint32_t i, uint32_t v) const { rex::Store32(base, at + 4 * i, v); }
};
struct HostWords {
  uint8_t* at;
  uint32_t operator[](uint32_t i) const { return rex::LoadBE32(at + 4 * i); }
  void Put(uint32_t i, uint32_t v) const { rex::StoreBE32(at + 4 * i, v); }
};
// Host words for every array when each is flat, guest words otherwise.
template <typename Body>
void WithWords(uint8_t* base, std::initializer_list<std::pair<uint32_t, uint32_t>> arrays, Body&& body) {
  bool flat = true;
  for (const auto& [at, n] : arrays) flat = flat && rex::HostContiguous(at, n);
  if (flat)
    body([base](uint32_t at) { return HostWords{rex::HostPtr(base, at)}; });
  else
    body([base](uint32_t at) { return GuestWords{base, at}; });
}
uint32_t At(uint32_t c, uint32_t sb) { return c * kSubbands + sb; }
// The bytes of each array the side information and the granule can touch.
constexpr uint32_t kAllocBytes = 4 * kChannels * kSubbands, kIndexBytes = 4 * kChannels * 3 * kSubbands,
                   kTableBytes = kSubbands * qclass::kSubbandStride, kScaleBytes = 4 * 64,
                   kSampleBytes = 4 * kChannels * 3 * kSubbands;

void SndBLayer2ReadAllocation(PPCContext& ctx, uint8_t* base) {
  const uint32_t alloc = uint32_t(ctx.r5);
  const Counts n = CountsOf(base, uint32_t(ctx.r4));
  HeldReader r(ctx, base, uint32_t(ctx.r3));
  WithWords(base, {{alloc, kAllocBytes}, {n.table, kTableBytes}}, [&](auto words) __attribute__((always_inline)) {
    const auto a = words(alloc), table = words(n.table);
    WithReads(r, base, 4 * kChannels * n.limit, [&](auto& reads) __attribute__((always_inline)) {
      for (uint32_t sb = 0; sb < n.limit; ++sb) {
        const uint32_t nbal = std::min(table[(sb * qclass::kSubbandStride + qclass::kBits) / 4], 4u);
        if (sb < n.bound) {
          for (uint32_t c = 0; c < n.channels; ++c) a.Put(At(c, sb), reads.Read(nbal));
        } else {
          const uint32_t v = reads.Read(nbal);
          a.Put(At(0, sb), v);
          a.Put(At(1, sb), v);
        }
      }
    });
    for (uint32_t sb = n.limit; sb < kSubbands; ++sb)
      for (uint32_t c = 0; c < n.channels; ++c) a.Put(At(c, sb), 0);
  });
}

// SndBLayer2ReadScaleFactors(reader, info, allocation, scfsi, indices).
void SndBLayer2ReadScaleFactors(PPCContext& ctx, uint8_t* base) {
  const uint32_t in = uint32_t(ctx.r4), alloc = uint32_t(ctx.r5), scfsi = uint32_t(ctx.r6), idx = uint32_t(ctx.r7);
  const Counts n = CountsOf(base, in);
  HeldReader r(ctx, base, uint32_t(ctx.r3));
  WithWords(base, {{alloc, kAllocBytes}, {scfsi, kAllocBytes}, {idx, kIndexBytes}}, [&](auto words) __attribute__((always_inline)) {
    const auto a = words(alloc), sel = words(scfsi), index = words(idx);
    const auto allocated = [&](uint32_t c, uint32_t sb) { return a[At(c, sb)] != 0; };
    // Selection bits for channel 0, then up to three indices per coded subband and channel.
    WithReads(r, base, 2 * n.limit + 18 * kChannels * n.limit, [&](auto& reads) __attribute__((always_inline)) {
      sel.Put(0, n.limit > 0 && allocated(0, 0) ? reads.Read(2) : 0);
      int16_t key = int16_t(rex::Load16(base, in + info::kScfsiKeys + 2 * (sel[0] & 3)));
      for (uint32_t sb = 1; sb < n.limit; ++sb) {
        if (allocated(0, sb)) sel.Put(At(0, sb), reads.Read(2) ^ (uint32_t(key) & 3));
        key = int16_t(key >> 2);
      }
      for (uint32_t sb = n.limit; sb < kSubbands; ++sb)
        for (uint32_t c = 0; c < n.channels; ++c) sel.Put(At(c, sb), 0);
      for (uint32_t sb = 0; sb < kSubbands; ++sb) {
        for (uint32_t c = 0; c < n.channels; ++c) {
          uint32_t v[3] = {kNoSamples, kNoSamples, kNoSamples};
          if (sb < n.limit && allocated(c, sb)) {
            switch (sel[At(c, sb)] & 3) {
              case 0:
                for (uint32_t& x : v) x = reads.Read(6);
                break;
              case 1:
                v[0] = v[1] = reads.Read(6);
                v[2] = reads.Read(6);
                break;
              case 2:
                v[0] = v[1] = v[2] = reads.Read(6);
                break;
              default:
                v[0] = reads.Read(6);
                v[1] = v[2] = reads.Read(6);
                break;
            }
          }
          for (uint32_t p = 0; p < 3; ++p) index.Put((c * 3 + p) * kSubbands + sb, v[p]);
        }
      }
    });
  });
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

// ---- the planned decode of a mono granule ----
// A frame's allocations and scale-factor indices stay the same over its twelve granules, so the
// first granule builds a host plan from the guest arrays and tables (per coded subband how its codes
// are read, per part the requantisation constants) and later granules use it while the guest words
// it was built from still compare equal. The class and scale-factor tables are shared read-only data:
// their entries are taken when the plan is built (and compared again on every granule in debug
// builds). The granule's codes go to a host array first, then all 96 samples are requantised and
// stored as guest words together.
struct Coded {
  uint32_t sb, bits, levels;
  uint32_t kind;  // kThreeCodes or the grouped kinds below
  float multiplier, offset;
  bool operator==(const Coded&) const = default;
};
constexpr uint32_t kThreeCodes = 0, kGrouped3 = 3, kGrouped5 = 5, kGrouped9 = 9, kGroupedAny = 1;
struct Plan {
  // What the plan was built from: the addresses, the subband limit and the guest words themselves.
  uint32_t alloc = 0, idx = 0, table = 0, sft = 0, limit = ~0u;
  uint32_t alloc_words[kSubbands];
  uint32_t count = 0, first = 0, last = 0;  // coded subbands, the lowest and highest
  uint32_t bits = 0;                        // a granule's code bits
  Coded coded[kSubbands];
  // Per part: built yet, the index words [first, last] it was built from, the constants (0.0 for
  // subbands that are not coded, so they requantise to 0.0).
  bool built[3] = {false, false, false};
  uint32_t idx_words[3][kSubbands];
  alignas(32) float m[3][kSubbands], o[3][kSubbands];
  // A granule's codes by row and subband: those of subbands that are not coded stay 0.
  alignas(32) mutable uint32_t codes[3][kSubbands];
};

uint32_t IndexAt(uint32_t part, uint32_t sb) { return 4 * (part * kSubbands + sb); }

void BuildCoded(const HostArrays& x, uint32_t limit, Plan& p) {
  p.count = 0;
  std::memset(p.codes, 0, sizeof p.codes);
  for (uint32_t sb = 0; sb < limit; ++sb) {
    const uint32_t a = x.Alloc(4 * sb) & 15;
    if (a == 0) continue;
    const uint32_t e = sb * qclass::kSubbandStride + a * qclass::kSize;
    Coded& k = p.coded[p.count++];
    k.sb = sb;
    k.bits = std::min(x.Table(e + qclass::kBits), 16u);
    k.levels = std::max(x.Table(e + qclass::kLevels), 1u);
    k.kind = x.Table(e + qclass::kCodesPerTriplet) == 3                              ? kThreeCodes
             : k.levels == 3 || k.levels == 5 || k.levels == 9 ? k.levels
                                                                                   : kGroupedAny;
    k.multiplier = std::bit_cast<float>(x.Table(e + qclass::kMultiplier));
    k.offset = std::bit_cast<float>(x.Table(e + qclass::kOffset));
  }
  p.bits = 0;
  for (uint32_t i = 0; i < p.count; ++i) p.bits += p.coded[i].kind == kThreeCodes ? 3 * p.coded[i].bits : p.coded[i].bits;
  p.first = p.count != 0 ? p.coded[0].sb : 0;
  p.last = p.count != 0 ? p.coded[p.count - 1].sb : 0;
}
void BuildPart(const HostArrays& x, uint32_t part, Plan& p) {
  for (uint32_t q = 0; q < kSubbands / 4; ++q) {
    _mm_store_ps(p.m[part] + 4 * q, _mm_setzero_ps());
    _mm_store_ps(p.o[part] + 4 * q, _mm_setzero_ps());
  }
  for (uint32_t i = 0; i < p.count; ++i) {
    const Coded& k = p.coded[i];
    const float sf = x.Scale(4 * (x.Index(IndexAt(part, k.sb)) & 63));
    p.m[part][k.sb] = sf * k.multiplier;
    p.o[part][k.sb] = sf * k.offset;
  }
  if (p.count != 0)
    std::memcpy(p.idx_words[part] + p.first, x.idx + IndexAt(part, p.first), 4 * (p.last - p.first + 1));
  p.built[part] = true;
}
// The plan for these arrays, built anew where the guest words differ from those it was built from.
// A few plans per thread, so decoders that take turns on one thread each keep theirs.
const Plan& PlanFor(const HostArrays& x, uint32_t alloc, uint32_t idx, uint32_t table, uint32_t sft, uint32_t limit,
                    uint32_t part) {
  thread_local Plan plans[4];
  Plan& p = plans[(alloc * 0x9E3779B1u) >> 30];
  if (p.alloc != alloc || p.idx != idx || p.table != table || p.sft != sft || p.limit != limit ||
      std::memcmp(p.alloc_words, x.alloc, 4 * limit) != 0) {
    p.alloc = alloc, p.idx = idx, p.table = table, p.sft = sft, p.limit = limit;
    std::memcpy(p.alloc_words, x.alloc, 4 * limit);
    BuildCoded(x, limit, p);
    p.built[0] = p.built[1] = p.built[2] = false;
  }
  if (!p.built[part] || (p.count != 0 && std::memcmp(p.idx_words[part] + p.first, x.idx + IndexAt(part, p.first),
                                                     4 * (p.last - p.first + 1)) != 0))
    BuildPart(x, part, p);
#ifndef NDEBUG
  {
    static thread_local Plan fresh;
    BuildCoded(x, limit, fresh);
    BuildPart(x, part, fresh);
    assert(fresh.count == p.count && std::equal(p.coded, p.coded + p.count, fresh.coded));
    assert(std::memcmp(fresh.m[part], p.m[part], sizeof p.m[part]) == 0 &&
           std::memcmp(fresh.o[part], p.o[part], sizeof p.o[part]) == 0);
  }
#endif
  return p;
}

// The codes of every coded subband in reading order, into codes[row][sb] (the rest stay 0). Three
// short codes are read as one field when the reader holds them all, as three reads would give them.
template <typename Reads>
[[gnu::always_inline]] inline void ReadCodes(const Plan& p, uint32_t (&codes)[3][kSubbands], Reads&& reads) {
  for (uint32_t i = 0; i < p.count; ++i) {
    const Coded& k = p.coded[i];
    uint32_t q[3];
    switch (k.kind) {
      case kThreeCodes:
        if (k.bits - 1 < 8 && reads.Holds(3 * k.bits)) {
          const uint32_t v = reads.Read(3 * k.bits), mask = (1u << k.bits) - 1;
          q[0] = v >> (2 * k.bits), q[1] = (v >> k.bits) & mask, q[2] = v & mask;
        } else {
          for (uint32_t& v : q) v = reads.Read(k.bits);
        }
        break;
      case kGrouped3: Ungroup<3>(reads.Read(k.bits), q); break;
      case kGrouped5: Ungroup<5>(reads.Read(k.bits), q); break;
      case kGrouped9: Ungroup<9>(reads.Read(k.bits), q); break;
      default: Ungroup(reads.Read(k.bits), k.levels, q); break;
    }
    codes[0][k.sb] = q[0], codes[1][k.sb] = q[1], codes[2][k.sb] = q[2];
  }
}
// The granule's codes, in a run inside the held region when they lie there.
[[gnu::always_inline]] inline void ReadCodes(HeldReader& reader, const Plan& p, uint32_t (&codes)[3][kSubbands],
                                             const uint8_t* base) {
  WithReads(reader, base, p.bits, [&](auto& reads) __attribute__((always_inline)) { ReadCodes(p, codes, reads); });
}

__attribute__((target("avx2,fma,bmi2"))) void DecodePlannedByAvx(HeldReader& reader, const Plan& p, uint32_t part,
                                                                 const uint8_t* base, uint8_t* samples) {
  auto& codes = p.codes;
  ReadCodes(reader, p, codes, base);
  const __m256i order = rex::BE32SwapMask();
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t q = 0; q < kSubbands / 8; ++q) {
      const __m256 v = _mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(codes[row]) + q));
      const __m256 s = _mm256_fmadd_ps(_mm256_load_ps(p.m[part] + 8 * q), v, _mm256_load_ps(p.o[part] + 8 * q));
      rex::StoreBEFloat8(samples + 4 * (row * kSubbands + 8 * q), s, order);
    }
}
void DecodePlannedByLibrary(HeldReader& reader, const Plan& p, uint32_t part, const uint8_t* base, uint8_t* samples) {
  auto& codes = p.codes;
  ReadCodes(reader, p, codes, base);
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t sb = 0; sb < kSubbands; ++sb)
      rex::StoreBE32(samples + 4 * (row * kSubbands + sb),
                     std::bit_cast<uint32_t>(std::fma(p.m[part][sb], float(codes[row][sb]), p.o[part][sb])));
}
const bool kAvx2Fma = BeyondSse2() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                      __builtin_cpu_supports("bmi2");

template <bool kFusedInstruction>
[[gnu::always_inline]] inline void DecodeGranuleWith(PPCContext& ctx, uint8_t* base) {
  const uint32_t alloc = uint32_t(ctx.r5), idx = uint32_t(ctx.r6), part = std::min(uint32_t(ctx.r7), 2u),
                 samples = uint32_t(ctx.r8), sft = uint32_t(ctx.r9);
  const Counts n = CountsOf(base, uint32_t(ctx.r4));
  if (rex::HostContiguous(alloc, kAllocBytes) && rex::HostContiguous(idx, kIndexBytes) &&
      rex::HostContiguous(n.table, kTableBytes) && rex::HostContiguous(sft, kScaleBytes) &&
      rex::HostContiguous(samples, kSampleBytes)) {
    const HostArrays x{rex::HostPtr(base, alloc), rex::HostPtr(base, idx), rex::HostPtr(base, n.table),
                       rex::HostPtr(base, sft), rex::HostPtr(base, samples)};
    // One channel, and samples that overwrite none of what the decode reads: the planned form.
    constexpr uint32_t kMonoSampleBytes = 4 * 3 * kSubbands;
    if (n.channels == 1 && !rex::GuestRangesOverlap(samples, kMonoSampleBytes, alloc, kAllocBytes) &&
        !rex::GuestRangesOverlap(samples, kMonoSampleBytes, idx, kIndexBytes) &&
        !rex::GuestRangesOverlap(samples, kMonoSampleBytes, n.table, kTableBytes) &&
        !rex::GuestRangesOverlap(samples, kMonoSampleBytes, sft, kScaleBytes)) {
      const Plan& p = PlanFor(x, alloc, idx, n.table, sft, n.limit, part);
      HeldReader reader(ctx, base, uint32_t(ctx.r3));
      if (kFusedInstruction && kAvx2Fma)
        DecodePlannedByAvx(reader, p, part, base, x.samples);
      else
        DecodePlannedByLibrary(reader, p, part, base, x.samples);
      return;
    }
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

REX_GUEST_FUNCTION(ba::decoders::kSndBLayer2ReadAllocation, SndBLayer2ReadAllocation)
REX_GUEST_FUNCTION(ba::decoders::kSndBLayer2ReadScaleFactors, SndBLayer2ReadScaleFactors)
REX_GUEST_FUNCTION(ba::decoders::kSndBLayer2DecodeGranule, SndBLayer2DecodeGranule)

}  // namespace game::audio_b_base::mpeg
