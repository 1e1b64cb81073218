// The channel filter node: after its parent renders, every written channel runs through its own
// biquad in place, four samples at a time through the first part's block kernel and the rest one by
// one. Either corner at 0.0 passes the block through. While the kernel stands at its address, an
// aligned buffer apart from its filter record goes through the kernel's host form in one call.
#include <algorithm>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/kernels/biquad_host.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

// One sample through the filter record f (host pointer), its history updated.
float Step(uint8_t* f, float x) {
  auto get = [f](uint32_t at) { return std::bit_cast<float>(rex::LoadBE32(f + at)); };
  auto put = [f](uint32_t at, float v) { rex::StoreBE32(f + at, std::bit_cast<uint32_t>(v)); };
  const float x1 = get(channel_filter::kX1), x2 = get(channel_filter::kX2), y1 = get(channel_filter::kY1), y2 = get(channel_filter::kY2);
  const float p = get(channel_filter::kB2) * x2;
  const float s1 = guest::MultiplyAdd(get(channel_filter::kB0), x, p);
  const float s2 = guest::MultiplyAdd(get(channel_filter::kB1), x1, s1);
  const float s3 = guest::MultiplyAdd(-get(channel_filter::kA1), y1, s2);
  const float y = guest::MultiplyAdd(-get(channel_filter::kA2), y2, s3);
  put(channel_filter::kX2, x1);
  put(channel_filter::kX1, x);
  put(channel_filter::kY2, y1);
  put(channel_filter::kY1, y);
  return y * get(channel_filter::kGain);
}

}  // namespace

// SndBFilterNodeRender (r3 node, r4 bus).
void SndBFilterNodeRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  const uint8_t* n = rex::HostPtr(base, node);
  RenderParent(ctx, base, n, bus);
  const auto corner = [n](uint32_t at) { return std::bit_cast<float>(rex::LoadBE32(n + at)); };
  if (corner(filter_node::kCornerLow) == 0.0f || corner(filter_node::kCornerHigh) == 0.0f) return;
  // One filter record per channel: a render reporting more than eight channels filters eight.
  const uint32_t produced = std::min(rex::Load32(base, bus + sound_b_processing::channel_set::kChannelCount), filter_node::kFilterCount);
  const uint32_t samples = rex::Load32(base, bus + sound_b_processing::channel_set::kSampleCount);
  for (uint32_t i = 0; i < produced; ++i) {
    if (Written(base, bus, i) == 0) continue;
    const uint32_t buf = BusChannel(base, bus, i);
    if (buf == 0) continue;
    const uint32_t f = node + filter_node::kFilters + channel_filter::kSize * i;
    const uint32_t m = samples & ~3u;
    // The kernel writes each group at its aligned address and reads its record on every call: the
    // host form, which keeps the section in registers, gives the same samples only for an aligned
    // buffer that leaves the record alone.
    if (m != 0 && (buf & 15) == 0 && rex::HostContiguous(buf, 4 * m) &&
        !GuestRangesOverlap(buf, 4 * m, f, channel_filter::kSize) && rex::OwnFunctionsStand<sound_b_processing::kBlockBiquadRoutine>()) [[likely]] {
      sound_b_processing::BiquadBlocksInPlace(rex::HostPtr(base, f), rex::HostPtr(base, buf), m / 4);
    } else {
      for (uint32_t k = 0; k < m; k += 4) {
        // The register written whole: the kernel reads it as one 16-byte vector, which four separate
        // lane stores would keep waiting.
        const uint8_t* in = rex::HostPtr(base, buf + 4 * k);
        PPCVectorRegister v;
        for (uint32_t lane = 0; lane < 4; ++lane) v.u32[lane] = rex::LoadBE32(in + 4 * lane);
        ctx.v1 = v;
        rex::CallGuest(ctx, base, bp::kSndBBlockBiquad, {buf + 4 * k, f});
      }
    }
    uint8_t* record = rex::HostPtr(base, f);
    for (uint32_t k = m; k < samples; ++k) rex::StoreF32(base, buf + 4 * k, Step(record, rex::LoadF32(base, buf + 4 * k)));
  }
}

namespace {

// SndBFilterNodeDelete (r3 node, r4 flags) -> node: the node's and its eight filters' class tables
// back, the root destructor body, and the memory when bit 0 is set.
void SndBFilterNodeDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  for (uint32_t i = 0; i < filter_node::kFilterCount; ++i) rex::Store32(base, node + filter_node::kFilters + channel_filter::kSize * i, bp::kSndBFilterClass);
  NodeDelete(ctx, base, addr::kSndBFilterNodeClass, filter_node::kSize);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBFilterNodeRender, SndBFilterNodeRender)
REX_GUEST_FUNCTION(addr::kSndBFilterNodeDelete, SndBFilterNodeDelete)

}  // namespace game::sound_b_engine
