// The corner update of a voice's filter node: the two corners clamped to what the node's rate allows,
// the coefficients designed once for the first channel (the four-sample kernel's vectors built from
// them) and copied to the other seven; (0, 0) turns the filter off and clears every channel's history.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_engine/layouts.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::audio_b_base::decoders {
namespace {

// SndBChannelFilterCopy (r3 destination, r4 source): the coefficient part, then the 144 bytes of
// coefficient vectors; the destination's histories stay.
void SndBChannelFilterCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), src = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, bp::kSndBFilterCopyCoefs, {dst, src});
  for (uint32_t k = 0; k < sound_b_engine::channel_filter::kVectorBytes; k += 4) rex::Store32(base, dst + sound_b_engine::channel_filter::kVectors + k, rex::Load32(base, src + sound_b_engine::channel_filter::kVectors + k));
}

// The four-sample kernel's vectors of a designed filter, from its scalar coefficients: the output
// gain in every lane, then for each of the inputs in3, in2, in1, in0, x1, x2, y1, y2 the section's
// four outputs to a unit in that input alone (worked in double, stored as singles).
void BuildVectors(uint8_t* base, uint32_t filter) {
  auto get = [&](uint32_t at) { return double(rex::LoadF32(base, filter + at)); };
  const double b0 = get(sound_b_engine::channel_filter::kB0), b1 = get(sound_b_engine::channel_filter::kB1), b2 = get(sound_b_engine::channel_filter::kB2), a1 = get(sound_b_engine::channel_filter::kA1), a2 = get(sound_b_engine::channel_filter::kA2);
  const float gain = rex::LoadF32(base, filter + sound_b_engine::channel_filter::kGain);
  for (uint32_t lane = 0; lane < 4; ++lane) rex::StoreF32(base, filter + sound_b_engine::channel_filter::kVectors + 4 * lane, gain);
  for (uint32_t column = 0; column < 8; ++column) {
    double x[6] = {}, y[6] = {};  // x[0] = x2, x[1] = x1, x[2..5] = in0..in3; y[0] = y2, y[1] = y1
    if (column < 4) x[2 + (3 - column)] = 1.0;
    if (column == 4) x[1] = 1.0;
    if (column == 5) x[0] = 1.0;
    if (column == 6) y[1] = 1.0;
    if (column == 7) y[0] = 1.0;
    for (uint32_t n = 0; n < 4; ++n) {
      y[n + 2] = b0 * x[n + 2] + b1 * x[n + 1] + b2 * x[n] - a1 * y[n + 1] - a2 * y[n];
      rex::StoreF32(base, filter + sound_b_engine::channel_filter::kVectors + 16 * (column + 1) + 4 * n, float(y[n + 2]));
    }
  }
}

// SndBFilterNodeSetCorners (r3 node, f1 low, f2 high).
void SndBFilterNodeSetCorners(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  float low = float(ctx.f1), high = float(ctx.f2);
  if (low == 0.0f && high == 0.0f) {
    for (uint32_t i = 0; i < sound_b_engine::filter_node::kFilterCount; ++i) {
      const uint32_t f = node + sound_b_engine::filter_node::kFilters + sound_b_engine::channel_filter::kSize * i;
      rex::FillGuest(base, f + sound_b_engine::channel_filter::kOutputHistory, 0, 4 * sound_b_engine::channel_filter::kHistoryWords);
      rex::FillGuest(base, f + sound_b_engine::channel_filter::kInputHistory, 0, 4 * sound_b_engine::channel_filter::kHistoryWords);
    }
    rex::StoreF32(base, node + sound_b_engine::filter_node::kCornerLow, 0.0f);
    rex::StoreF32(base, node + sound_b_engine::filter_node::kCornerHigh, 0.0f);
    return;
  }
  const float rate = rex::LoadF32(base, node + sound_b_engine::filter_node::kRate);
  // Each bound is skipped when either side is not a number.
  const float bound = guest::MultiplySubtract(rate, rex::LoadF32(base, ba::decoders::kCornerRateFactor), rex::LoadF32(base, ba::decoders::kCornerRateMargin));
  if (bound < high) high = bound;
  if (const float lowest = rex::LoadF32(base, ba::decoders::kCornerLowestHigh); high < lowest) high = lowest;
  if (const float most = high - rex::LoadF32(base, ba::decoders::kCornerGap); most < low) low = most;
  if (low < 1.0f) low = 1.0f;
  if (low == rex::LoadF32(base, node + sound_b_engine::filter_node::kCornerLow) && high == rex::LoadF32(base, node + sound_b_engine::filter_node::kCornerHigh)) return;
  const uint32_t first = node + sound_b_engine::filter_node::kFilters;
  ctx.f1 = rate;
  ctx.f2 = low;
  ctx.f3 = high;
  rex::CallGuest(ctx, base, bm::kSndBChannelFilterDesign, {first});
  // The design gives the scalar coefficients; the vectors follow from them.
  BuildVectors(base, first);
  for (uint32_t i = 1; i < sound_b_engine::filter_node::kFilterCount; ++i) rex::CallGuest(ctx, base, ba::decoders::kSndBChannelFilterCopy, {first + sound_b_engine::channel_filter::kSize * i, first});
  rex::StoreF32(base, node + sound_b_engine::filter_node::kCornerLow, low);
  rex::StoreF32(base, node + sound_b_engine::filter_node::kCornerHigh, high);
}

}  // namespace

REX_GUEST_FUNCTION(ba::decoders::kSndBChannelFilterCopy, SndBChannelFilterCopy)
REX_GUEST_FUNCTION(ba::decoders::kSndBFilterNodeSetCorners, SndBFilterNodeSetCorners)

}  // namespace game::audio_b_base::decoders
