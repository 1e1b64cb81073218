// The resampler node: the chain before it played at another rate by linear interpolation. Its render
// plans one output block as chunks of at most 128 source and 128 output frames; its chunk operation
// pulls the source frames into private buffers and interpolates, carrying two samples per channel and
// the fractional position from chunk to chunk.
#include <immintrin.h>

#include <algorithm>
#include <bit>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "rex/guest_simd.h"
#include "rex/kernel_clones.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

constexpr uint64_t kNoticeArgument = 128;

// Hosts with AVX2 and FMA blend eight outputs at a time (found once, at start-up).
const bool kWideBlend = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

// A record's words from its host address (no record spans the start of the high window), so that a
// function reading several words of one record translates its address once.
uint8_t* At(uint8_t* base, uint32_t record, uint32_t off) { return rex::HostPtr(base, record) + off; }
float F32At(uint8_t* base, uint32_t record, uint32_t off) { return std::bit_cast<float>(rex::LoadBE32(At(base, record, off))); }
void SetF32At(uint8_t* base, uint32_t record, uint32_t off, float v) {
  rex::StoreBE32(At(base, record, off), std::bit_cast<uint32_t>(v));
}
uint32_t WordAt(uint8_t* base, uint32_t record, uint32_t off) { return rex::LoadBE32(At(base, record, off)); }

// Integer conversions saturate through the doubleword form and keep the low 32 bits.
uint32_t ToWord(float v) { return uint32_t(uint64_t(guest::TruncateToInt64(v))); }

// Keeps the step within [StepMin, StepMax] with a notice; a NaN takes the minimum. True when it was
// clamped.
bool ClampStep(PPCContext& ctx, uint8_t* base, uint32_t node) {
  const float step = F32At(base, node, resampler_node::kStep);
  const float lo = Cell(base, addr::kStepMin), hi = Cell(base, addr::kStepMax);
  if (!(step > lo)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgStepTooSmall, kNoticeArgument});
    SetF32At(base, node, resampler_node::kStep, lo);
    return true;
  }
  if (step > hi) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgStepTooLarge, kNoticeArgument});
    SetF32At(base, node, resampler_node::kStep, hi);
    return true;
  }
  return false;
}

// SndBResamplerNodeSetStep (r3 node, f1 step).
void SndBResamplerNodeSetStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  SetF32At(base, node, resampler_node::kStep, float(ctx.f1));
  ClampStep(ctx, base, node);
}

// The samples an interpolation reads: frames[0] and frames[1] the carried previous and current
// ones, then the input frames not yet used, so that after c frames taken the previous sample is
// frames[c] and the current one frames[c + 1].
//
// y = (1 - p) * previous + current * p for n outputs, the sum one fused step, stored big-endian.
REX_KERNEL_CLONES("fma", void, BlendScalar,
                  (uint8_t* out, const float* ps, const uint32_t* taken, const float* frames, uint32_t from,
                   uint32_t n), (out, ps, taken, frames, from, n)) {
  for (uint32_t k = from; k < n; ++k) {
    const float t = frames[taken[k] + 1] * ps[k];
    const float u = 1.0f - ps[k];
    rex::StoreBE32(out + 4 * k, std::bit_cast<uint32_t>(std::fmaf(u, frames[taken[k]], t)));
  }
}
// How far the counts of eight outputs spread from the first one's.
enum Spread : uint8_t { kWithin8, kWithin16, kWider };
Spread SpreadOf(uint32_t from_first) { return from_first <= 7 ? kWithin8 : from_first <= 15 ? kWithin16 : kWider; }

// Eight outputs whose counts lie `lane` past the first one's, whose previous frame is at f:
// (1 - p) * previous + current * p, lane by lane.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 BlendEight(const float* f, __m256i lane, Spread spread,
                                                                           __m256 p) {
  __m256 previous, current;
  if (spread == kWithin8) {
    // Within eight frames of the first (one take at most per output below a step of 1): two loads
    // and a lane permutation instead of a gather.
    previous = _mm256_permutevar8x32_ps(_mm256_loadu_ps(f), lane);
    current = _mm256_permutevar8x32_ps(_mm256_loadu_ps(f + 1), lane);
  } else if (spread == kWithin16) {
    // Within sixteen (below a step of 2): the same from two loads of eight each, each lane taking
    // its frame from the half its offset falls in.
    const __m256 high = _mm256_castsi256_ps(_mm256_cmpgt_epi32(lane, _mm256_set1_epi32(7)));
    previous = _mm256_blendv_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(f), lane),
                                _mm256_permutevar8x32_ps(_mm256_loadu_ps(f + 8), lane), high);
    current = _mm256_blendv_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(f + 1), lane),
                               _mm256_permutevar8x32_ps(_mm256_loadu_ps(f + 9), lane), high);
  } else {
    previous = _mm256_i32gather_ps(f, lane, 4);
    current = _mm256_i32gather_ps(f + 1, lane, 4);
  }
  return _mm256_fmadd_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), p), previous, _mm256_mul_ps(current, p));
}
// The same eight outputs at a time on hosts with AVX2 and FMA (the same operations lane by lane).
__attribute__((target("avx2,fma"))) uint32_t BlendWide(uint8_t* out, const float* ps, const uint32_t* taken,
                                                       const float* frames, uint32_t n) {
  const __m256i swap = rex::BE32SwapMask();
  uint32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taken + k));
    const __m256i lane = _mm256_sub_epi32(c, _mm256_set1_epi32(int32_t(taken[k])));
    const __m256 y = BlendEight(frames + taken[k], lane, SpreadOf(taken[k + 7] - taken[k]), _mm256_loadu_ps(ps + k));
    rex::StoreBEFloat8(out + 4 * k, y, swap);
  }
  return k;
}
void Blend(uint8_t* out, const float* ps, const uint32_t* taken, const float* frames, uint32_t n) {
  const uint32_t done = kWideBlend ? BlendWide(out, ps, taken, frames, n) : 0;
  if (done < n) BlendScalar(out, ps, taken, frames, done, n);
}

// For rounds of 1 to 8 outputs: output l of eight is the (l mod m)th of round l / m, and eight
// outputs on move the position by 8 mod m and the round by 8 / m.
struct RoundLanes {
  alignas(32) int32_t position[9][8];
  alignas(32) int32_t round[9][8];
  int32_t position_step[9], round_step[9];
};
constexpr RoundLanes MakeRoundLanes() {
  RoundLanes t{};
  for (int32_t m = 1; m <= 8; ++m) {
    for (int32_t l = 0; l < 8; ++l) {
      t.position[m][l] = l % m;
      t.round[m][l] = l / m;
    }
    t.position_step[m] = 8 % m;
    t.round_step[m] = 8 / m;
  }
  return t;
}
constexpr RoundLanes kRoundLanes = MakeRoundLanes();

// The outputs one phase chain covers at most (the arrays it fills hold this many).
constexpr uint32_t kGroup = 128;

// Outputs [from, g) repeat the round [j_ref, j_ref + m) with t more frames taken per round, until
// the first whose count of frames taken would pass `limit`; answers where the copy stopped. Short
// rounds are laid eight outputs at a time from registers holding the round, the last eight reaching
// past g while they stay within the arrays; entries past the stop may be written (the caller computes
// those outputs again, and reads none past g).
__attribute__((target("avx2"))) uint32_t RepeatWide(float* ps, uint32_t* taken, uint32_t j_ref, uint32_t m, uint32_t t,
                                                    uint32_t from, uint32_t g, uint32_t limit) {
  // The round in registers: its first m lanes (the others are never chosen).
  const __m256i in_round = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(m)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256 pattern_ps = _mm256_maskload_ps(ps + j_ref, in_round);
  const __m256i pattern_taken = _mm256_maskload_epi32(reinterpret_cast<const int*>(taken + j_ref), in_round);
  __m256i r = _mm256_load_si256(reinterpret_cast<const __m256i*>(kRoundLanes.position[m]));
  // Output `from` starts round 1.
  const __m256i round_more = _mm256_set1_epi32(int32_t(t));
  __m256i more = _mm256_mullo_epi32(
      _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(kRoundLanes.round[m])), _mm256_set1_epi32(1)),
      round_more);
  const __m256i step_r = _mm256_set1_epi32(kRoundLanes.position_step[m]);
  const __m256i step_more = _mm256_set1_epi32(kRoundLanes.round_step[m] * int32_t(t));
  const __m256i last_r = _mm256_set1_epi32(int32_t(m - 1)), rounds = _mm256_set1_epi32(int32_t(m));
  const __m256i top = _mm256_set1_epi32(int32_t(limit));
  uint32_t j = from;
  for (; j < g && j + 8 <= kGroup; j += 8) {
    const __m256i u = _mm256_add_epi32(_mm256_permutevar8x32_epi32(pattern_taken, r), more);
    _mm256_storeu_ps(ps + j, _mm256_permutevar8x32_ps(pattern_ps, r));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(taken + j), u);
    if (const int past = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(u, top))); past != 0) {
      return std::min(j + uint32_t(std::countr_zero(uint32_t(past))), g);
    }
    r = _mm256_add_epi32(r, step_r);
    more = _mm256_add_epi32(more, step_more);
    const __m256i wrap = _mm256_cmpgt_epi32(r, last_r);
    r = _mm256_sub_epi32(r, _mm256_and_si256(wrap, rounds));
    more = _mm256_add_epi32(more, _mm256_and_si256(wrap, round_more));
  }
  return std::min(j, g);
}
uint32_t Repeat(float* ps, uint32_t* taken, uint32_t j_ref, uint32_t m, uint32_t t, uint32_t from, uint32_t g,
                uint32_t limit) {
  static const bool wide = __builtin_cpu_supports("avx2");
  uint32_t j = wide && m <= 8 ? RepeatWide(ps, taken, j_ref, m, t, from, g, limit) : from;
  for (; j < g; ++j) {
    const uint32_t u = taken[j - m] + t;
    if (u > limit) break;
    ps[j] = ps[j - m];
    taken[j] = u;
  }
  return j;
}

// The phase chain of one chunk of at most 128 outputs: each output's phase and the count of frames
// taken by then, and the phase and count the chunk ends with. It depends on the start phase, the step
// and the frames that can be taken alone, so channels that agree on those share one.
struct PhasePlan {
  float ps[kGroup];
  uint32_t taken[kGroup];
  float p;     // the phase after the chunk
  uint32_t c;  // frames taken in all
  // How the wide blend reads each eight outputs' frames (see LayGroups): the first output's count,
  // each lane's count from it, and how far they spread.
  alignas(32) int32_t lane[kGroup / 8][8];
  uint32_t first[kGroup / 8];
  Spread spread[kGroup / 8];
  bool all_within8;  // every group's spread is kWithin8
};

// The groups of eight outputs of a plan of n <= 128, for the wide blend: the lanes past the chunk's
// end read the first lane's frames (their results are not stored).
void LayGroups(PhasePlan& plan, uint32_t n) {
  plan.all_within8 = true;
  for (uint32_t g = 0; g * 8 < n; ++g) {
    const uint32_t k = 8 * g, lanes = std::min(n - k, 8u);
    const uint32_t first = plan.taken[k];
    for (uint32_t l = 0; l < 8; ++l) plan.lane[g][l] = l < lanes ? int32_t(plan.taken[k + l] - first) : 0;
    plan.first[g] = first;
    plan.spread[g] = SpreadOf(plan.taken[k + lanes - 1] - first);
    plan.all_within8 = plan.all_within8 && plan.spread[g] == kWithin8;
  }
}
// The blend of the first n outputs of a laid plan on hosts with AVX2 and FMA: BlendWide's operations
// lane by lane, the last one to seven outputs stored under a mask.
__attribute__((target("avx2,fma"))) void BlendLaid(uint8_t* out, const PhasePlan& plan, const float* frames, uint32_t n) {
  const __m256i swap = rex::BE32SwapMask();
  uint32_t k = 0, g = 0;
  if (plan.all_within8) {
    // The usual plan below a step of 1: the whole groups without a look at their spread.
    for (; k + 8 <= n; k += 8, ++g) {
      const __m256i lane = _mm256_load_si256(reinterpret_cast<const __m256i*>(plan.lane[g]));
      rex::StoreBEFloat8(out + 4 * k, BlendEight(frames + plan.first[g], lane, kWithin8, _mm256_loadu_ps(plan.ps + k)), swap);
    }
  }
  for (; k < n; k += 8, ++g) {
    const __m256i lane = _mm256_load_si256(reinterpret_cast<const __m256i*>(plan.lane[g]));
    const __m256 y = BlendEight(frames + plan.first[g], lane, plan.spread[g], _mm256_loadu_ps(plan.ps + k));
    if (k + 8 <= n) {
      rex::StoreBEFloat8(out + 4 * k, y, swap);
    } else {
      const __m256i kept = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(n - k)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      _mm256_maskstore_ps(reinterpret_cast<float*>(out + 4 * k), kept,
                          _mm256_castsi256_ps(_mm256_shuffle_epi8(_mm256_castps_si256(y), swap)));
    }
  }
}

// The chain for outputs [k0, k0 + g) from phase p with c frames taken. The phase is a chain of
// single-precision sums, one after another, so it runs alone, keeping each output's phase and the
// count of frames taken by then; the outputs are then computed a vector at a time from those, with
// the same operations per output.
//
// Below a step of 1 the phase alone decides what happens next (while input lasts), so once the
// phase after an output equals the phase an earlier output started from, the chain repeats from
// there: the same phases, the same frames taken per round. Exact steps such as 2/3 or 1/2 come
// back within a few outputs; the repeats are copied instead of summed, up to the first output
// whose take would find no frame.
void PlanGroup(float* ps, uint32_t* taken, float& p_io, uint32_t& c_io, float step, uint32_t limit, uint32_t k0,
               uint32_t g) {
  float p = p_io;
  uint32_t c = c_io;
  // The empty volatile statement on the phase keeps the compiler from splitting the phase loop into
  // one loop per array, each running the serial sums again; it emits nothing.
  auto keep = [](float& v) { asm volatile("" : "+x"(v)); };
  // Below a step of 1 a phase under 1 stays under 2 after the step, so once the first output has
  // brought it under 1 (or run out of input, after which no frame is taken any more) one frame at
  // most is taken per output.
  const bool one_at_most = step < 1.0f;
  uint32_t j = 0;
  if (k0 == 0 || !one_at_most) {
    for (; j < (one_at_most ? 1 : g); ++j) {
      while (!(p < 1.0f) && c < limit) {
        p = p - 1.0f;
        ++c;
      }
      ps[j] = p;
      taken[j] = c;
      p = p + step;
      keep(p);
    }
  }
  // The phase this round starts from, compared bit for bit: the next step depends on the bits
  // alone (a signed zero or a NaN too). `look` ends at the first repeat.
  const uint32_t p_ref = std::bit_cast<uint32_t>(p);
  const uint32_t j_ref = j, c_ref = c;
  bool look = true;
  for (; j < g; ++j) {
    if (!(p < 1.0f) && c < limit) {
      p = p - 1.0f;
      ++c;
    }
    ps[j] = p;
    taken[j] = c;
    p = p + step;
    keep(p);
    // While c < limit no take so far has found the input empty, so the round is the whole story.
    if (std::bit_cast<uint32_t>(p) == p_ref && c < limit && look) {
      look = false;
      // Rounds of m outputs follow, each taking t more frames than the one before, up to the
      // first output whose take would find no frame; the sums go on from the state the last
      // copied output left.
      const uint32_t m = j + 1 - j_ref, t = c - c_ref;
      j = Repeat(ps, taken, j_ref, m, t, j + 1, g, limit);
      p = ps[j - 1] + step;
      keep(p);
      c = taken[j - 1];
      --j;  // the loop's increment comes next
    }
  }
  p_io = p;
  c_io = c;
}

// The frames that can be taken after `used` of the available ones (at most the private buffers' 128).
uint32_t TakeLimit(uint32_t avail, uint32_t used) {
  avail = std::min(avail, resampler_node::kMaxFrames);
  return avail > used ? avail - used : 0;
}

// The plans of the last chunks, whichever node made them. A chunk's plan depends on its start phase
// and step (bit for bit), the frames it may take and its outputs alone; voices at one rate started
// together meet the same ones, and at a step such as 2/3 a voice's chunks come back every few blocks,
// so a plan is looked for here before it is made.
class PlanCache {
 public:
  // The plan of a chunk of g <= 128 outputs from phase p with no frame taken (even g = 0 takes the
  // first output's frames); valid until the next call.
  const PhasePlan& Find(float p, float step, uint32_t limit, uint32_t g) {
    const Key key{std::bit_cast<uint32_t>(p), std::bit_cast<uint32_t>(step), limit, g};
    // First the plan that followed the last one found the time before: the chunks of voices at one
    // rate come in the same order voice after voice.
    if (const uint32_t i = follow_[last_]; keys_[i] == key) {
      last_ = i;
      return plans_[i];
    }
    return Search(key, p, step, limit, g);
  }

 private:
  struct Key {
    uint32_t phase, step, limit, count;
    bool operator==(const Key&) const = default;
  };
  // The other entries, then a new plan in the next one; out of line, off the usual path.
  [[gnu::noinline]] const PhasePlan& Search(const Key& key, float p, float step, uint32_t limit, uint32_t g) {
    for (uint32_t i = 0; i < kEntries; ++i) {
      if (keys_[i] == key) return Found(i);
    }
    const uint32_t i = next_;
    next_ = (next_ + 1) % kEntries;
    PhasePlan& plan = Found(i);
    plan.p = p;
    plan.c = 0;
    PlanGroup(plan.ps, plan.taken, plan.p, plan.c, step, limit, 0, g);
    LayGroups(plan, g);
    keys_[i] = key;
    return plan;
  }
  static constexpr uint32_t kEntries = 8;
  static constexpr Key kEmpty{0, 0, ~0u, 0};  // no chunk may take more than 128 frames
  Key keys_[kEntries] = {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
  PhasePlan& Found(uint32_t i) {
    follow_[last_] = i;
    last_ = i;
    return plans_[i];
  }

  uint32_t next_ = 0, last_ = 0;
  uint32_t follow_[kEntries] = {};  // the entry found after each, the last time it was found
  PhasePlan plans_[kEntries] = {};
};

// The outputs of a chunk without a plan (more than 128 of them), a phase chain of 128 at a time from
// phase p with c frames taken; out of line, off the usual path.
[[gnu::noinline]] void InterpolateInGroups(uint8_t* out, const float* frames, uint32_t limit, float& p, uint32_t& c,
                                           float step, uint32_t out_count, uint32_t writable) {
  float ps[kGroup];
  uint32_t taken[kGroup];
  for (uint32_t k0 = 0; k0 < out_count; k0 += kGroup) {
    const uint32_t g = std::min(out_count - k0, kGroup);
    PlanGroup(ps, taken, p, c, step, limit, k0, g);
    if (k0 < writable) Blend(out + 4 * k0, ps, taken, frames, std::min(g, writable - k0));
  }
}

// One channel's interpolation from phase p over the available input frames; writes `out_count`
// frames at `dest` (when there is one) from frame `offset` and returns the final phase. A chunk of at
// most 128 outputs blends from `plan`, which the caller has made for this channel's start. (Inlined
// into its one caller: passed as a call, its many arguments cost more than its own work.)
[[gnu::always_inline]] inline float Interpolate(const uint8_t* in, uint32_t avail, uint32_t used, float& previous_io,
                                                float& current_io, float p, float step, uint8_t* dest, uint32_t offset,
                                                uint32_t out_count, uint32_t dest_samples, const PhasePlan* plan) {
  const uint32_t limit = TakeLimit(avail, used);
  const bool wide = kWideBlend;
  // Sixteen more than used: the wide blend loads sixteen from any frame's place.
  float frames[resampler_node::kMaxFrames + 2 + 16];
  frames[0] = previous_io;
  frames[1] = current_io;
  if (wide) {
    ToHostWide(frames + 2, in + 4 * used, limit);
  } else {
    ToHost(frames + 2, in + 4 * used, limit);
  }
  std::fill_n(frames + 2 + limit, 16, 0.0f);
  uint32_t c = 0;  // frames taken
  const uint32_t writable = dest == nullptr || offset >= dest_samples ? 0 : std::min(out_count, dest_samples - offset);
  uint8_t* out = dest == nullptr ? nullptr : dest + 4 * offset;
  if (plan != nullptr) {
    if (writable > 0) {
      if (wide) {
        BlendLaid(out, *plan, frames, writable);
      } else {
        Blend(out, plan->ps, plan->taken, frames, writable);
      }
    }
    p = plan->p;
    c = plan->c;
  } else {
    InterpolateInGroups(out, frames, limit, p, c, step, out_count, writable);
  }
  previous_io = frames[c];
  current_io = frames[c + 1];
  return p;
}

// A channel its parent did not write: its history is cleared, its outputs are silence, and the
// phase moves on as the outputs would have moved it. Out of line, off the usual path.
[[gnu::noinline]] float SilentChannel(uint8_t* base, uint32_t node, uint32_t bus, uint32_t c, uint32_t dest,
                                      uint32_t offset, uint32_t out_count, uint32_t dest_samples, float step,
                                      float phase) {
  SetF32At(base, node, resampler_node::kPrevious + 4 * c, 0.0f);
  SetF32At(base, node, resampler_node::kCurrent + 4 * c, 0.0f);
  *At(base, node, resampler_node::kHistoryEmpty + c) = 0;
  if (dest != 0 && Written(base, bus, c) == 1) {
    const uint32_t n = offset < dest_samples ? std::min(out_count, dest_samples - offset) : 0;
    rex::FillGuest(base, dest + 4 * offset, 0, 4 * n);
  }
  const float x = guest::MultiplyAdd(float(int32_t(out_count - 1)), step, phase);
  return (x - float(double(guest::TruncateToInt64(x)))) + step;
}

// SndBResamplerNodeResample (r3 node, r4 bus, r5 unused, r6 pull count, r7 out count, r8 out offset,
// f1 source rate) -> the out count, or 0 when the parent rendered nothing.
void SndBResamplerNodeResample(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  // The private buffers hold 128 frames.
  const uint32_t pull = std::min(uint32_t(ctx.r6), resampler_node::kMaxFrames);
  const uint32_t out_count = uint32_t(ctx.r7), offset = uint32_t(ctx.r8);
  const float rate = float(ctx.f1);
  rex::GuestStackFrame frame(ctx, base, kRequestFrameBytes);
  const uint32_t request = BuildRequest(base, frame.Local(), resampler_node::kChannels, pull, rate);
  // The node, the bus and the request through one host address each, every word read where the
  // chunk reads it.
  uint8_t* n_at = rex::HostPtr(base, node);
  uint8_t* b_at = rex::HostPtr(base, bus);
  const uint8_t* r_at = rex::HostPtr(base, request);
  const auto f32 = [](const uint8_t* p) { return std::bit_cast<float>(rex::LoadBE32(p)); };
  const auto set_f32 = [](uint8_t* p, float v) { rex::StoreBE32(p, std::bit_cast<uint32_t>(v)); };
  RenderParent(ctx, base, n_at, request);
  const uint32_t avail = rex::LoadBE32(r_at + sound_b_processing::channel_set::kSampleCount);
  if (avail > pull) {
    rex::CallGuest(ctx, base, bm::kSndBBusClear, {bus});
    ForgetRequest(base, request);
    ctx.r3 = 0;
    return;
  }
  // One history per channel exists: a parent reporting more than eight channels is taken as eight.
  const uint32_t produced = std::min(rex::LoadBE32(r_at + sound_b_processing::channel_set::kChannelCount), resampler_node::kChannels);
  const float step = f32(n_at + resampler_node::kStep);
  const float phase = f32(n_at + resampler_node::kPhase);
  const uint32_t dest_samples = rex::LoadBE32(b_at + sound_b_processing::channel_set::kSampleCount);
  float final_phase = phase;
  static constinit thread_local PlanCache plans;
  for (uint32_t c = 0; c < produced; ++c) {
    const uint32_t dest = BusChannelAt(b_at, c);
    uint8_t* prev_at = n_at + resampler_node::kPrevious + 4 * c;
    uint8_t* cur_at = n_at + resampler_node::kCurrent + 4 * c;
    uint8_t* empty = n_at + resampler_node::kHistoryEmpty + c;
    if (r_at[sound_b_processing::channel_set::kPresence + c] == 0) {
      final_phase = SilentChannel(base, node, bus, c, dest, offset, out_count, dest_samples, step, phase);
      continue;
    }
    if (offset > 0 && dest != 0 && b_at[sound_b_processing::channel_set::kPresence + c] == 0) {
      rex::FillGuest(base, dest, 0, 4 * std::min(offset, dest_samples));
    }
    const uint8_t* in = rex::HostPtr(base, BusChannelAt(r_at, c));
    float previous, current;
    uint32_t used = 0;
    if (*empty == 1) {
      current = avail > 0 ? f32(in) : 0.0f;
      previous = 0.0f;
      used = 1;
      *empty = 0;
    } else {
      previous = f32(prev_at);
      current = f32(cur_at);
    }
    // Channels with the same history state take the same frames at the same phases: one plan serves
    // them all (and other nodes' chunks like this one).
    const PhasePlan* use = out_count <= kGroup ? &plans.Find(phase, step, TakeLimit(avail, used), out_count) : nullptr;
    final_phase = Interpolate(in, avail, used, previous, current, phase, step, dest != 0 ? rex::HostPtr(base, dest) : nullptr,
                              offset, out_count, dest_samples, use);
    set_f32(prev_at, previous);
    set_f32(cur_at, current);
    if (dest != 0) b_at[sound_b_processing::channel_set::kPresence + c] = 1;
  }
  set_f32(n_at + resampler_node::kPhase, final_phase);
  rex::StoreBE32(b_at + sound_b_processing::channel_set::kChannelCount, produced);
  ForgetRequest(base, request);
  ctx.r3 = produced > 0 ? out_count : 0;
}

// While the chunk operation at its address is this one, the render runs it directly; a hook there
// takes every chunk again.
constexpr rex::OwnFunction kChunkOperation[] = {{addr::kSndBResamplerNodeResample, &SndBResamplerNodeResample}};

}  // namespace

// SndBResamplerNodeRender (r3 node, r4 bus).
void SndBResamplerNodeRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  const float step = F32At(base, node, resampler_node::kStep);
  if (step == 1.0f) {
    RenderParent(ctx, base, rex::HostPtr(base, node), bus);
    return;
  }
  // A step out of range is corrected for the next render; this one produces nothing.
  if (ClampStep(ctx, base, node)) return;
  const float step_max = Cell(base, addr::kStepMax);
  const float rate_in = step * F32At(base, bus, sound_b_processing::channel_set::kSingle76);
  std::fill_n(At(base, bus, sound_b_processing::channel_set::kPresence), std::min(WordAt(base, bus, sound_b_processing::channel_set::kBufferCount), sound_b_processing::channel_set::kMaxBuffers), uint8_t(0));
  const uint32_t n = WordAt(base, bus, sound_b_processing::channel_set::kSampleCount);
  auto history_empty = [&] { return *At(base, node, resampler_node::kHistoryEmpty) == 1; };
  auto phase = [&] { return F32At(base, node, resampler_node::kPhase); };
  float span = phase();
  if (n != 0) span = guest::MultiplyAdd(step, float(n - 1), phase());
  if (history_empty()) span = span + 1.0f;
  uint32_t produced = 0, chunks = 0;
  if (n == 0) return;
  while (produced < n) {
    if (chunks >= resampler_node::kMaxChunks) break;
    ++chunks;
    uint32_t pull_count, out_count;
    if (span > 1.0f) {
      const float c = span > step_max ? step_max : span;
      const float t = history_empty() && c != 0.0f ? c - 1.0f : c;
      const float p = phase();
      const float w = (t - p) / step + 1.0f;
      out_count = ToWord(w);
      if ((1.0f - (w - float(out_count))) * step < 1.0f) out_count += 1;
      // Never more than the block still needs: the rounding up above can ask for one frame past the
      // block's end, which would be written past the bus buffer and lost to the next block.
      out_count = std::min({out_count, resampler_node::kMaxFrames, n - produced});
      float e = out_count != 0 ? guest::MultiplyAdd(step, float(out_count - 1), p) : p;
      if (history_empty()) e = e + 1.0f;
      pull_count = std::min(ToWord(e), resampler_node::kMaxFrames);
    } else {
      pull_count = 0;
      out_count = n - produced;
    }
    ctx.f1 = rate_in;
    rex::detail::SetArgumentRegisters(ctx, 3, {node, bus, 0, pull_count, out_count, produced});
    if (rex::OwnFunctionsStand<kChunkOperation>()) [[likely]] {
      SndBResamplerNodeResample(ctx, base);
    } else {
      rex::CallGuest(ctx, base, addr::kSndBResamplerNodeResample);  // the registers as set above
    }
    produced += uint32_t(ctx.r3);
    span = span - float(pull_count);
    if (span < 0.0f) span = 0.0f;
  }
}


REX_GUEST_FUNCTION(addr::kSndBResamplerNodeSetStep, SndBResamplerNodeSetStep)
REX_GUEST_FUNCTION(addr::kSndBResamplerNodeResample, SndBResamplerNodeResample)
REX_GUEST_FUNCTION(addr::kSndBResamplerNodeRender, SndBResamplerNodeRender)

}  // namespace game::sound_b_engine
