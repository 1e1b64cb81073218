// The gain kernels (scaled add in blocks of 32, scaled copy in blocks of 8) and the filter record's
// coefficient copy.
#include <bit>
#include <cstring>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/kernel_clones.h"
#include "vector_internal.h"

namespace game::sound_b_processing {
namespace {

// Blocks of 32 floats: dst += src * gain in the vector unit's flush mode; each block is loaded whole
// before it is stored, so overlapping buffers behave as the vector unit's. Built for AVX2 hosts too.
// Vectors of eight lanes stay inside this file's inlined helpers and the clones made from them, so
// their calling convention (which differs with and without AVX) never crosses a call (the build says
// so to the compiler for this file).
#if defined(__clang__)
// clang does not let eight-lane vectors cross even an inlined call in the default clone, so its build
// takes the block as eight vectors of four (the same lane operations).
REX_KERNEL_CLONES("avx2", void, MixBlocks,
                  (uint8_t* base, uint32_t dst, uint32_t src, uint32_t blocks, float gain),
                  (base, dst, src, blocks, gain)) {
  constexpr uint32_t kVectors = 8;
  const F32x4 g = {gain, gain, gain, gain};
  for (uint32_t b = 0; b < blocks; ++b, dst += 128, src += 128) {
    const uint8_t* sp = rex::HostPtr(base, src);
    uint8_t* dp = rex::HostPtr(base, dst);
    U32x4 s[kVectors], d[kVectors];
    for (uint32_t i = 0; i < kVectors; ++i) s[i] = LoadLanes(sp + 16 * i);
    for (uint32_t i = 0; i < kVectors; ++i) d[i] = LoadLanes(dp + 16 * i);
    for (uint32_t i = 0; i < kVectors; ++i) {
      const F32x4 product = AsFloats(FlushLanes(AsBits(AsFloats(FlushLanes(s[i])) * g)));
      d[i] = FlushLanes(AsBits(product + AsFloats(FlushLanes(d[i]))));
    }
    for (uint32_t i = 0; i < kVectors; ++i) StoreLanes(dp + 16 * i, d[i]);
  }
}
#else
using U32x8 = uint32_t __attribute__((vector_size(32)));
using F32x8 = float __attribute__((vector_size(32)));
using U8x32 = uint8_t __attribute__((vector_size(32)));

inline U32x8 Swap8(U32x8 x) {
  const U8x32 bytes = std::bit_cast<U8x32>(x);
  const U8x32 order = {3,  2,  1,  0,  7,  6,  5,  4,  11, 10, 9,  8,  15, 14, 13, 12,
                       19, 18, 17, 16, 23, 22, 21, 20, 27, 26, 25, 24, 31, 30, 29, 28};
  return std::bit_cast<U32x8>(__builtin_shuffle(bytes, order));
}
inline U32x8 Flush8(U32x8 x) {
  const U32x8 normal = reinterpret_cast<U32x8>((x & kExponentBits) != 0);
  return x & (normal | kSignBit);
}

REX_KERNEL_CLONES("avx2", void, MixBlocks,
                  (uint8_t* base, uint32_t dst, uint32_t src, uint32_t blocks, float gain),
                  (base, dst, src, blocks, gain)) {
  constexpr uint32_t kVectors = 4;  // a block of 32 floats as four vectors of eight
  const F32x8 g = {gain, gain, gain, gain, gain, gain, gain, gain};
  for (uint32_t b = 0; b < blocks; ++b, dst += 32 * kVectors, src += 32 * kVectors) {
    const uint8_t* sp = rex::HostPtr(base, src);
    uint8_t* dp = rex::HostPtr(base, dst);
    U32x8 s[kVectors], d[kVectors];
    std::memcpy(s, sp, sizeof s);
    std::memcpy(d, dp, sizeof d);
    for (uint32_t i = 0; i < kVectors; ++i) {
      const F32x8 product = std::bit_cast<F32x8>(Flush8(std::bit_cast<U32x8>(std::bit_cast<F32x8>(Flush8(Swap8(s[i]))) * g)));
      const U32x8 sum = std::bit_cast<U32x8>(product + std::bit_cast<F32x8>(Flush8(Swap8(d[i]))));
      d[i] = Swap8(Flush8(sum));
    }
    std::memcpy(dp, d, sizeof d);
  }
}
#endif

// SndBMixScaledAdd (r3 dst, r4 src, r5 count, f1 gain): dst += src * gain, the count rounded up to
// whole blocks of 32 floats, in the vector unit's flush mode (subnormal inputs and results are zero).
void SndBMixScaledAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = uint32_t(ctx.r5);
  if (count == 0) return;
  MixBlocks(base, VectorAddress(uint32_t(ctx.r3)), VectorAddress(uint32_t(ctx.r4)), ((count - 1) >> 5) + 1,
            guest::FlushSubnormal(guest::RoundToSingle(ctx.f1)));
}

// Blocks of 8 floats, out = in * gain, for buffers that are the same or apart.
REX_KERNEL_CLONES("avx2", void, CopyBlocks,
                  (const uint8_t* in, uint8_t* out, uint32_t blocks, float gain), (in, out, blocks, gain)) {
  const F32x4 g = {gain, gain, gain, gain};
  for (uint32_t i = 0; i < 2 * blocks; ++i) StoreLanes(out + 16 * i, AsBits(AsFloats(LoadLanes(in + 16 * i)) * g));
}

// SndBScaledCopy (r3 dst, r4 src, r5 count, f1 gain): dst = src * gain element by element, the count
// rounded up to whole blocks of 8; each element is read before it is written, so dst may be src.
void SndBScaledCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = uint32_t(ctx.r5);
  if (count == 0) return;
  const float gain = guest::RoundToSingle(ctx.f1);
  const uint32_t dst = uint32_t(ctx.r3);
  const uint32_t src = uint32_t(ctx.r4);
  const uint32_t n = (((count - 1) >> 3) + 1) * 8;
  const uint8_t* in = rex::HostPtr(base, src);
  uint8_t* out = rex::HostPtr(base, dst);
  if (in == out || in + 4 * n <= out || out + 4 * n <= in) {
    CopyBlocks(in, out, n / 8, gain);
    return;
  }
  // Overlapping buffers: element by element, each read just before it is written.
  for (uint32_t i = 0; i < n; ++i) {
    const float v = std::bit_cast<float>(rex::LoadBE32(in + 4 * i)) * gain;
    rex::StoreBE32(out + 4 * i, std::bit_cast<uint32_t>(v));
  }
}

// SndBFilterCopyCoefs (r3 destination filter, r4 source filter): gain, counts and coefficients; the
// class word, the word at +4 and both histories stay.
void SndBFilterCopyCoefs(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  const uint32_t s = uint32_t(ctx.r4);
  rex::Store32(base, d + iir_filter::kGain, rex::Load32(base, s + iir_filter::kGain));
  rex::Store32(base, d + iir_filter::kDenCount, rex::Load32(base, s + iir_filter::kDenCount));
  for (uint32_t i = 0; i < rex::Load32(base, s + iir_filter::kDenCount); ++i) {
    rex::Store32(base, d + iir_filter::kDen + 4 * i, rex::Load32(base, s + iir_filter::kDen + 4 * i));
  }
  rex::Store32(base, d + iir_filter::kNumCount, rex::Load32(base, s + iir_filter::kNumCount));
  for (uint32_t i = 0; i < rex::Load32(base, s + iir_filter::kNumCount); ++i) {
    rex::Store32(base, d + iir_filter::kNum + 4 * i, rex::Load32(base, s + iir_filter::kNum + 4 * i));
  }
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBMixScaledAdd, SndBMixScaledAdd)
REX_GUEST_FUNCTION(addr::kSndBScaledCopy, SndBScaledCopy)
REX_GUEST_FUNCTION(addr::kSndBFilterCopyCoefs, SndBFilterCopyCoefs)
}  // namespace game::sound_b_processing
