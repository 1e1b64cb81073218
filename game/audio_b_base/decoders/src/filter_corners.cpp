// The corner update of a voice's filter node: the two corners clamped to what the node's rate allows,
// the coefficients designed once for the first channel and copied to the other seven; (0, 0) turns the
// filter off and clears every channel's history.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/second_part/layouts.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::audio_b_base::decoders {
namespace {

namespace da = addr::decoders;
namespace ma = ::game::audio_b_modules::addr;
namespace pa = ::game::sound_b_processing::addr;
namespace cf = ::game::sound_b_processing::second_part::channel_filter;
namespace fn = ::game::sound_b_processing::second_part::filter_node;

// SndBChannelFilterCopy (r3 destination, r4 source): the coefficient part, then the 144 bytes of
// coefficient vectors; the destination's histories stay.
void SndBChannelFilterCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), src = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, pa::kSndBFilterCopyCoefs, {dst, src});
  for (uint32_t k = 0; k < cf::kVectorBytes; k += 4) rex::Store32(base, dst + cf::kVectors + k, rex::Load32(base, src + cf::kVectors + k));
}

// SndBFilterNodeSetCorners (r3 node, f1 low, f2 high).
void SndBFilterNodeSetCorners(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  float low = float(ctx.f1), high = float(ctx.f2);
  if (low == 0.0f && high == 0.0f) {
    for (uint32_t i = 0; i < fn::kFilterCount; ++i) {
      const uint32_t f = node + fn::kFilters + cf::kSize * i;
      rex::FillGuest(base, f + cf::kOutputHistory, 0, 4 * cf::kHistoryWords);
      rex::FillGuest(base, f + cf::kInputHistory, 0, 4 * cf::kHistoryWords);
    }
    rex::StoreF32(base, node + fn::kCornerLow, 0.0f);
    rex::StoreF32(base, node + fn::kCornerHigh, 0.0f);
    return;
  }
  const float rate = rex::LoadF32(base, node + fn::kRate);
  // Each bound is skipped when either side is not a number.
  const float bound = guest::MultiplySubtract(rate, rex::LoadF32(base, da::kCornerRateFactor), rex::LoadF32(base, da::kCornerRateMargin));
  if (bound < high) high = bound;
  if (const float lowest = rex::LoadF32(base, da::kCornerLowestHigh); high < lowest) high = lowest;
  if (const float most = high - rex::LoadF32(base, da::kCornerGap); most < low) low = most;
  if (low < 1.0f) low = 1.0f;
  if (low == rex::LoadF32(base, node + fn::kCornerLow) && high == rex::LoadF32(base, node + fn::kCornerHigh)) return;
  const uint32_t first = node + fn::kFilters;
  ctx.f1 = rate;
  ctx.f2 = low;
  ctx.f3 = high;
  rex::CallGuest(ctx, base, ma::kSndBChannelFilterDesign, {first});
  for (uint32_t i = 1; i < fn::kFilterCount; ++i) rex::CallGuest(ctx, base, da::kSndBChannelFilterCopy, {first + cf::kSize * i, first});
  rex::StoreF32(base, node + fn::kCornerLow, low);
  rex::StoreF32(base, node + fn::kCornerHigh, high);
}

}  // namespace

REX_GUEST_FUNCTION(da::kSndBChannelFilterCopy, SndBChannelFilterCopy)
REX_GUEST_FUNCTION(da::kSndBFilterNodeSetCorners, SndBFilterNodeSetCorners)

}  // namespace game::audio_b_base::decoders
