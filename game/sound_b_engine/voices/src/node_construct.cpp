// Construction of the envelope, filter and resampler nodes a voice embeds, the deleting destructors of
// the envelope and resampler nodes, and the mapping of a normalised filter setting to a corner
// frequency on a logarithmic scale.
#include <cmath>

#include "game/sound_b_processing/addresses.h"
#include "guest/crt.h"
#include "guest/imports.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

// The root fields every node begins with; the rest of the node is cleared.
void ConstructRoot(uint8_t* base, uint32_t node, uint32_t size, uint32_t node_class, uint32_t allocator, uint32_t name) {
  rex::FillGuest(base, node, 0, size);
  rex::Store32(base, node + node::kClass, node_class);
  rex::Store32(base, node + node::kName, name);
  rex::Store32(base, node + node::kAllocator, allocator);
}

// SndBEnvelopeNodeConstruct (r3 node, r4 allocator, r5 name).
void SndBEnvelopeNodeConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  ConstructRoot(base, node, envelope::kSize, addr::kSndBEnvelopeNodeClass, uint32_t(ctx.r4), uint32_t(ctx.r5));
  rex::StoreF32(base, node + envelope::kLevel, Cell(base, addr::kEnvelopeDefaultLevel));
  rex::StoreF32(base, node + envelope::kSustain, Cell(base, addr::kEnvelopeDefaultSustain));
}

// SndBFilterNodeConstruct (r3 node, r4 allocator, r5 name): eight cleared channel filters, the
// request rate, both corners 0.0 (the filter passes blocks through).
void SndBFilterNodeConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  ConstructRoot(base, node, filter_node::kSize, addr::kSndBFilterNodeClass, uint32_t(ctx.r4), uint32_t(ctx.r5));
  for (uint32_t i = 0; i < filter_node::kFilterCount; ++i) {
    rex::Store32(base, node + filter_node::kFilters + channel_filter::kSize * i + channel_filter::kClass, bp::kSndBFilterClass);
  }
  rex::StoreF32(base, node + filter_node::kRate, Cell(base, addr::kSendRequestParam));
}

// SndBResamplerNodeConstruct (r3 node, r4 allocator, r5 name): step 1.0, every history empty.
void SndBResamplerNodeConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  ConstructRoot(base, node, resampler_node::kSize, addr::kSndBResamplerNodeClass, uint32_t(ctx.r4), uint32_t(ctx.r5));
  rex::StoreF32(base, node + resampler_node::kStep, 1.0f);
  for (uint32_t c = 0; c < resampler_node::kChannels; ++c) rex::Store8(base, node + resampler_node::kHistoryEmpty + c, 1);
}

void SndBEnvelopeNodeDelete(PPCContext& ctx, uint8_t* base) { NodeDelete(ctx, base, addr::kSndBEnvelopeNodeClass, envelope::kSize); }
void SndBResamplerNodeDelete(PPCContext& ctx, uint8_t* base) { NodeDelete(ctx, base, addr::kSndBResamplerNodeClass, resampler_node::kSize); }

// SndBFilterCornerFromLevel (f1 x) -> f1: FL at 0, FH at 1, FL * (FH / FL)^x between, clamped to
// [FL, FH] (a NaN passes through).
void SndBFilterCornerFromLevel(PPCContext& ctx, uint8_t* base) {
  const float x = float(ctx.f1);
  const float lo = Cell(base, addr::kFilterCornerLowest), hi = Cell(base, addr::kFilterCornerHighest);
  const float a = guest::RoundToSingle(guest::CallLog(ctx, base, hi));
  const float b = guest::RoundToSingle(guest::CallLog(ctx, base, lo));
  const float r = a / b;
  const float e = guest::MultiplyAdd(r - 1.0f, x, 1.0f);
  float f = guest::RoundToSingle(guest::CallPow(ctx, base, lo, e));
  if (lo > f) f = lo;
  ctx.f1 = (f > hi) ? hi : f;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBEnvelopeNodeConstruct, SndBEnvelopeNodeConstruct)
REX_GUEST_FUNCTION(addr::kSndBFilterNodeConstruct, SndBFilterNodeConstruct)
REX_GUEST_FUNCTION(addr::kSndBResamplerNodeConstruct, SndBResamplerNodeConstruct)
REX_GUEST_FUNCTION(addr::kSndBEnvelopeNodeDelete, SndBEnvelopeNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBResamplerNodeDelete, SndBResamplerNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBFilterCornerFromLevel, SndBFilterCornerFromLevel)

}  // namespace game::sound_b_engine
