// The envelope node: a piecewise-linear gain (delay, attack, hold, decay to the sustain level, release,
// and a 128-frame quick fade) applied to every written channel of the block its parent renders. Each
// frame's gain is computed from its segment's slope and offset and the frame time, so block and segment
// boundaries give the same gains.
#include <algorithm>

#include "game/sound_b_processing/addresses.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "rex/kernel_clones.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

struct Levels {
  float full, silent;
};
Levels LevelsOf(const uint8_t* base) { return {Cell(base, addr::kEnvelopeFullLevel), Cell(base, addr::kEnvelopeSilentLevel)}; }

void SetSegment(uint8_t* base, uint32_t table, uint32_t i, float slope, float offset, uint32_t start, uint32_t end, uint32_t state) {
  const uint32_t seg = table + envelope::kTableSegments + envelope::kSegmentSize * i;
  rex::StoreF32(base, seg + envelope::kSegSlope, slope);
  rex::StoreF32(base, seg + envelope::kSegOffset, offset);
  rex::Store32(base, seg + envelope::kSegStart, start);
  rex::Store32(base, seg + envelope::kSegEnd, end);
  rex::Store32(base, seg + envelope::kSegState, state);
}
void SetTableTail(uint8_t* base, uint32_t table, uint32_t count, float initial, float final_level, uint32_t final_state) {
  rex::Store32(base, table + envelope::kTableCount, count);
  rex::StoreF32(base, table + envelope::kTableInitialLevel, initial);
  rex::StoreF32(base, table + envelope::kTableFinalLevel, final_level);
  rex::Store32(base, table + envelope::kTableFinalState, final_state);
}
// Plays the table from its start: time 0, segment 0, the table's initial level, its first state.
void Enter(uint8_t* base, uint32_t node, uint32_t table) {
  rex::Store32(base, node + envelope::kTime, 0);
  rex::Store32(base, node + envelope::kSegmentIndex, 0);
  rex::Store32(base, node + envelope::kCurrentTable, table);
  rex::StoreF32(base, node + envelope::kLevel, rex::LoadF32(base, table + envelope::kTableInitialLevel));
  rex::Store32(base, node + envelope::kState, rex::Load32(base, table + envelope::kTableSegments + envelope::kSegState));
}

// SndBEnvelopeNodeSetParams (r3 node, r4 delay, r5 attack, r6 hold, r7 decay, r8 release, f1 sustain).
void SndBEnvelopeNodeSetParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  rex::Store32(base, node + envelope::kDelay, uint32_t(ctx.r4));
  rex::Store32(base, node + envelope::kAttack, uint32_t(ctx.r5));
  rex::Store32(base, node + envelope::kHold, uint32_t(ctx.r6));
  rex::Store32(base, node + envelope::kDecay, uint32_t(ctx.r7));
  rex::Store32(base, node + envelope::kRelease, uint32_t(ctx.r8));
  rex::StoreF32(base, node + envelope::kSustain, float(ctx.f1));
}

// SndBEnvelopeNodeStart (r3 node): from idle only, the start table from delay, attack, hold, decay and
// the sustain level.
void SndBEnvelopeNodeStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  if (rex::Load32(base, node + envelope::kState) != envelope::kIdle) return;
  const auto [full, silent] = LevelsOf(base);
  const uint32_t d = rex::Load32(base, node + envelope::kDelay), a = rex::Load32(base, node + envelope::kAttack);
  const uint32_t h = rex::Load32(base, node + envelope::kHold), dc = rex::Load32(base, node + envelope::kDecay);
  const float sustain = rex::LoadF32(base, node + envelope::kSustain);
  const uint32_t table = node + envelope::kStartTable;
  SetSegment(base, table, 0, silent, silent, 0, d, envelope::kDelaying);
  const float attack_slope = a != 0 ? full / float(a) : full;
  SetSegment(base, table, 1, attack_slope, -(float(d) * attack_slope), d, d + a, envelope::kAttacking);
  SetSegment(base, table, 2, silent, full, d + a, d + a + h, envelope::kHolding);
  const uint32_t decay_start = d + a + h;
  const float drop = full - sustain;
  const float decay_slope = dc != 0 ? -(drop / float(dc)) : -drop;
  SetSegment(base, table, 3, decay_slope, guest::MultiplyAdd(-float(decay_start), decay_slope, full), decay_start,
             decay_start + dc, envelope::kDecaying);
  SetTableTail(base, table, envelope::kMaxSegments, silent, sustain, sustain == silent ? envelope::kFinished : envelope::kSustaining);
  Enter(base, node, table);
}

// SndBEnvelopeNodeRelease (r3 node): in states 1 to 5, a release from the current level.
void SndBEnvelopeNodeRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  const uint32_t state = rex::Load32(base, node + envelope::kState);
  if (state < envelope::kDelaying || state > envelope::kSustaining) return;
  const float level = rex::LoadF32(base, node + envelope::kLevel);
  const uint32_t r = rex::Load32(base, node + envelope::kRelease);
  const uint32_t table = node + envelope::kReleaseTable;
  SetSegment(base, table, 0, r != 0 ? -(level / float(r)) : -level, level, 0, r, envelope::kReleasing);
  SetTableTail(base, table, 1, level, LevelsOf(base).silent, envelope::kFinished);
  Enter(base, node, table);
}

// SndBEnvelopeNodeStop (r3 node): in states 1 to 6, the quick fade from the current level, replacing a
// running release.
void SndBEnvelopeNodeStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  const uint32_t state = rex::Load32(base, node + envelope::kState);
  if (state < envelope::kDelaying || state > envelope::kReleasing) return;
  const float level = rex::LoadF32(base, node + envelope::kLevel);
  const uint32_t table = node + envelope::kReleaseTable;
  SetSegment(base, table, 0, level * Cell(base, addr::kEnvelopeQuickFadeFactor), level, 0, envelope::kQuickFadeFrames,
             envelope::kQuickFade);
  SetTableTail(base, table, 1, level, LevelsOf(base).silent, envelope::kFinished);
  Enter(base, node, table);
}

struct Segment {
  float slope, offset;
  uint32_t end, state;
};

// Scales `n` samples of a channel from frame time t through the table's segments from index i.
REX_KERNEL_CLONES("fma", void, Walk,
                  (uint8_t* buf, uint32_t n, const Segment* seg, uint32_t count, float final_level, uint32_t& i,
                   uint32_t& t), (buf, n, seg, count, final_level, i, t)) {
  uint32_t k = 0;
  while (k < n) {
    while (i < count && t >= seg[i].end) ++i;
    if (i >= count) {
      for (; k < n; ++k, ++t) {
        const float x = std::bit_cast<float>(rex::LoadBE32(buf + 4 * k));
        rex::StoreBE32(buf + 4 * k, std::bit_cast<uint32_t>(x * final_level));
      }
      return;
    }
    const uint32_t m = std::min(n - k, seg[i].end - t);
    const float slope = seg[i].slope, offset = seg[i].offset;
    for (uint32_t e = k + m; k < e; ++k, ++t) {
      const float gain = std::fmaf(slope, float(t), offset);
      const float x = std::bit_cast<float>(rex::LoadBE32(buf + 4 * k));
      rex::StoreBE32(buf + 4 * k, std::bit_cast<uint32_t>(x * gain));
    }
  }
}

// What the render does to the block its parent rendered, unless the envelope rests at full level
// without a table.
[[gnu::noinline]] void Apply(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t bus, uint32_t table) {
  const uint32_t produced = rex::Load32(base, bus + sound_b_processing::channel_set::kChannelCount);
  const uint32_t samples = rex::Load32(base, bus + sound_b_processing::channel_set::kSampleCount);
  // Only sixteen channels have buffers and flags; every channel past them has none.
  const uint32_t flagged = std::min(produced, sound_b_processing::channel_set::kMaxBuffers);
  if (table == 0) {
    const float g = rex::LoadF32(base, node + envelope::kLevel);  // not the full level: the render stopped there
    if (g == LevelsOf(base).silent) {
      for (uint32_t c = 0; c < flagged; ++c) SetWritten(base, bus, c, 0);
      return;
    }
    for (uint32_t c = 0; c < flagged; ++c) {
      const uint32_t buf = BusChannel(base, bus, c);
      if (buf == 0 || Written(base, bus, c) != 1) continue;
      ctx.f1 = g;
      rex::CallGuest(ctx, base, addr::kSndBScaleCopy, {buf, buf, samples});
    }
    return;
  }
  const uint32_t count = std::min(rex::Load32(base, table + envelope::kTableCount), envelope::kMaxSegments);
  Segment seg[envelope::kMaxSegments];
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t s = table + envelope::kTableSegments + envelope::kSegmentSize * i;
    seg[i] = {rex::LoadF32(base, s + envelope::kSegSlope), rex::LoadF32(base, s + envelope::kSegOffset), rex::Load32(base, s + envelope::kSegEnd),
              rex::Load32(base, s + envelope::kSegState)};
  }
  uint32_t index = rex::Load32(base, node + envelope::kSegmentIndex);
  uint32_t time = rex::Load32(base, node + envelope::kTime);
  if (samples != 0 && produced != 0) {
    const float final_level = rex::LoadF32(base, table + envelope::kTableFinalLevel);
    const uint32_t saved_index = index, saved_time = time;
    // Every channel starts from the saved index and time; the last channel's are kept. Channels past
    // the sixteenth all behave as one without samples.
    const uint32_t channels = std::min(produced, sound_b_processing::channel_set::kMaxBuffers + 1);
    for (uint32_t c = 0; c < channels; ++c) {
      uint32_t i = saved_index, t = saved_time;
      const uint32_t n = c < sound_b_processing::channel_set::kMaxBuffers && c < rex::Load32(base, bus + sound_b_processing::channel_set::kBufferCount) ? samples : 0;
      const uint32_t buf = c < sound_b_processing::channel_set::kMaxBuffers ? BusChannel(base, bus, c) : 0;
      if (c < sound_b_processing::channel_set::kMaxBuffers && Written(base, bus, c) == 1 && buf != 0) {
        Walk(rex::HostPtr(base, buf), n, seg, count, final_level, i, t);
      } else {
        t += n;
        while (i < count && seg[i].end <= t) ++i;
      }
      index = i;
      time = t;
    }
    rex::Store32(base, node + envelope::kSegmentIndex, index);
    rex::Store32(base, node + envelope::kTime, time);
  }
  if (index < count) {
    rex::Store32(base, node + envelope::kState, seg[index].state);
    rex::StoreF32(base, node + envelope::kLevel, guest::MultiplyAdd(seg[index].slope, float(time), seg[index].offset));
  } else {
    rex::Store32(base, node + envelope::kState, rex::Load32(base, table + envelope::kTableFinalState));
    rex::StoreF32(base, node + envelope::kLevel, rex::LoadF32(base, table + envelope::kTableFinalLevel));
    rex::Store32(base, node + envelope::kCurrentTable, 0);
  }
}

}  // namespace

// SndBEnvelopeNodeRender (r3 node, r4 bus).
void SndBEnvelopeNodeRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  const uint8_t* n = rex::HostPtr(base, node);
  const uint32_t table = rex::LoadBE32(n + envelope::kCurrentTable);
  RenderParent(ctx, base, n, bus);
  if (table == 0 && std::bit_cast<float>(rex::LoadBE32(n + envelope::kLevel)) == LevelsOf(base).full) return;
  Apply(ctx, base, node, bus, table);
}

namespace {

// SndBScaleCopy (r3 destination, r4 source, r5 count, f1 gain): destination[k] = source[k] * gain; the
// whole groups of 32 through the eight-sample kernel, the rest here. Destination may be the source.
void SndBScaleCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), src = uint32_t(ctx.r4), count = uint32_t(ctx.r5);
  const float gain = float(ctx.f1);
  const uint32_t whole = count - count % 32;
  if (whole != 0) {
    ctx.f1 = gain;
    rex::CallGuest(ctx, base, bp::kSndBScaledCopy, {dst, src, whole});
  }
  for (uint32_t k = whole; k < count; ++k) rex::StoreF32(base, dst + 4 * k, rex::LoadF32(base, src + 4 * k) * gain);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBEnvelopeNodeSetParams, SndBEnvelopeNodeSetParams)
REX_GUEST_FUNCTION(addr::kSndBEnvelopeNodeState, SndBEnvelopeNodeState)
REX_GUEST_FUNCTION(addr::kSndBEnvelopeNodeStart, SndBEnvelopeNodeStart)
REX_GUEST_FUNCTION(addr::kSndBEnvelopeNodeRelease, SndBEnvelopeNodeRelease)
REX_GUEST_FUNCTION(addr::kSndBEnvelopeNodeStop, SndBEnvelopeNodeStop)
REX_GUEST_FUNCTION(addr::kSndBEnvelopeNodeRender, SndBEnvelopeNodeRender)
REX_GUEST_FUNCTION(addr::kSndBScaleCopy, SndBScaleCopy)

}  // namespace game::sound_b_engine
