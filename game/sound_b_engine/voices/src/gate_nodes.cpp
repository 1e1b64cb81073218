// The start-delay and pause nodes at the tail of a voice's chain: while they hold, nothing before them
// runs, so the source reads nothing and the voice's position stands still.
#include <algorithm>

#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

}  // namespace

// SndBDelayNodeRender (r3 node, r4 bus): while enabled, one silent channel per block until the frames
// counted reach the delay; the block in which they do is still silent.
void SndBDelayNodeRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  const uint8_t* n = rex::HostPtr(base, node);
  if (rex::LoadBE32(n + delay_node::kEnabled) == 0) {
    RenderParent(ctx, base, n, bus);
    return;
  }
  rex::Store32(base, bus + sound_b_processing::channel_set::kChannelCount, 1);
  SetWritten(base, bus, 0, 0);
  const uint32_t elapsed = rex::Load32(base, node + delay_node::kElapsed) + rex::Load32(base, bus + sound_b_processing::channel_set::kSampleCount);
  rex::Store32(base, node + delay_node::kElapsed, elapsed);
  const float seconds = float(elapsed) / rex::LoadF32(base, bus + sound_b_processing::channel_set::kSingle76);
  const float t = seconds * Cell(base, addr::kDelayTimeScale);
  if (!(t < rex::LoadF32(base, node + delay_node::kDelayTime))) rex::Store32(base, node + delay_node::kEnabled, 0);
}

// SndBPauseNodeRender (r3 node, r4 bus): while paused, nothing is produced and the parent is not asked.
void SndBPauseNodeRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  const uint8_t* n = rex::HostPtr(base, node);
  if (rex::LoadBE32(n + pause_node::kPaused) == 0) {
    RenderParent(ctx, base, n, bus);
    return;
  }
  for (uint32_t k = 0; k < std::min(rex::Load32(base, bus + sound_b_processing::channel_set::kBufferCount), sound_b_processing::channel_set::kMaxBuffers); ++k) SetWritten(base, bus, k, 0);
  rex::Store32(base, bus + sound_b_processing::channel_set::kChannelCount, 0);
}

namespace {

void SndBDelayNodeDelete(PPCContext& ctx, uint8_t* base) { NodeDelete(ctx, base, addr::kSndBDelayNodeClass, delay_node::kSize); }
void SndBPauseNodeDelete(PPCContext& ctx, uint8_t* base) { NodeDelete(ctx, base, addr::kSndBPauseNodeClass, pause_node::kSize); }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBDelayNodeRender, SndBDelayNodeRender)
REX_GUEST_FUNCTION(addr::kSndBPauseNodeRender, SndBPauseNodeRender)
REX_GUEST_FUNCTION(addr::kSndBDelayNodeDelete, SndBDelayNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBPauseNodeDelete, SndBPauseNodeDelete)

}  // namespace game::sound_b_engine
