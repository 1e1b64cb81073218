// The gain kernels (scaled add in blocks of 32, scaled copy in blocks of 8) and the filter record's
// coefficient copy.
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "vector_internal.h"

namespace game::sound_b_processing {
namespace {

namespace iir = iir_filter;

// SndBMixScaledAdd (r3 dst, r4 src, r5 count, f1 gain): dst += src * gain, the count rounded up to
// whole blocks of 32 floats, in the vector unit's flush mode (subnormal inputs and results are zero).
void SndBMixScaledAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = uint32_t(ctx.r5);
  if (count == 0) return;
  const float gain = guest::RoundToSingle(ctx.f1);
  uint32_t dst = VectorAddress(uint32_t(ctx.r3));
  uint32_t src = VectorAddress(uint32_t(ctx.r4));
  const uint32_t blocks = ((count - 1) >> 5) + 1;
  float s[32], d[32];
  for (uint32_t b = 0; b < blocks; ++b, dst += 128, src += 128) {
    const uint8_t* sp = rex::HostPtr(base, src);
    const uint8_t* dp = rex::HostPtr(base, dst);
    for (uint32_t i = 0; i < 32; ++i) {
      s[i] = std::bit_cast<float>(rex::LoadBE32(sp + 4 * i));
      d[i] = std::bit_cast<float>(rex::LoadBE32(dp + 4 * i));
    }
    uint8_t* out = rex::HostPtr(base, dst);
    for (uint32_t i = 0; i < 32; ++i) {
      rex::StoreBE32(out + 4 * i, std::bit_cast<uint32_t>(guest::VectorAdd(guest::VectorMultiply(s[i], gain), d[i])));
    }
  }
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
  for (uint32_t i = 0; i < n; ++i) rex::StoreF32(base, dst + 4 * i, rex::LoadF32(base, src + 4 * i) * gain);
}

// SndBFilterCopyCoefs (r3 destination filter, r4 source filter): gain, counts and coefficients; the
// class word, the word at +4 and both histories stay.
void SndBFilterCopyCoefs(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  const uint32_t s = uint32_t(ctx.r4);
  rex::Store32(base, d + iir::kGain, rex::Load32(base, s + iir::kGain));
  rex::Store32(base, d + iir::kDenCount, rex::Load32(base, s + iir::kDenCount));
  for (uint32_t i = 0; i < rex::Load32(base, s + iir::kDenCount); ++i) {
    rex::Store32(base, d + iir::kDen + 4 * i, rex::Load32(base, s + iir::kDen + 4 * i));
  }
  rex::Store32(base, d + iir::kNumCount, rex::Load32(base, s + iir::kNumCount));
  for (uint32_t i = 0; i < rex::Load32(base, s + iir::kNumCount); ++i) {
    rex::Store32(base, d + iir::kNum + 4 * i, rex::Load32(base, s + iir::kNum + 4 * i));
  }
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBMixScaledAdd, SndBMixScaledAdd)
REX_GUEST_FUNCTION(addr::kSndBScaledCopy, SndBScaledCopy)
REX_GUEST_FUNCTION(addr::kSndBFilterCopyCoefs, SndBFilterCopyCoefs)
}  // namespace game::sound_b_processing
