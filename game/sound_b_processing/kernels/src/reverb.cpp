// The reverb's signal path, four samples per call: the block biquad (a second-order section as a
// column matrix), the filtered comb, and the reverb block step (pre-delay, five all-passes in series,
// nine filtered combs in parallel, a left and a right mix).
#include <bit>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/kernels/biquad_host.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/kernel_clones.h"
#include "vector_internal.h"

namespace game::sound_b_processing {
namespace {

// A delay ring's aligned group at sample index i (`r` the record's host bytes).
uint32_t RingGroup(const uint8_t* r, uint32_t index) { return VectorAddress(rex::LoadBE32(r + delay_line::kRing) + 4 * index); }

// The group `delay` samples behind the write index (read before this call's write).
Vec4 ReadDelayed(const uint8_t* base, uint32_t record) {
  const uint8_t* r = rex::HostPtr(base, record);
  const uint32_t w = rex::LoadBE32(r + delay_line::kWriteIndex);
  const uint32_t d = rex::LoadBE32(r + delay_line::kDelay);
  const uint32_t mask = rex::LoadBE32(r + delay_line::kMask);
  return LoadVec(base, RingGroup(r, (w - d) & mask));
}

// Writes the group at the write index and moves the index on by four samples.
void WriteAndAdvance(uint8_t* base, uint32_t record, const Vec4& v) {
  uint8_t* r = rex::HostPtr(base, record);
  const uint32_t w = rex::LoadBE32(r + delay_line::kWriteIndex);
  const uint32_t mask = rex::LoadBE32(r + delay_line::kMask);
  StoreVec(base, RingGroup(r, w), v);
  rex::StoreBE32(r + delay_line::kWriteIndex, (w + 4) & mask);
}

// One second-order section as the block kernel holds it: the eight columns, the gain and the history.
struct Section {
  F32x4 column[8];
  F32x4 gain;
  float xp1, xp2, yp1, yp2;
};

Section LoadSection(const uint8_t* state) {
  auto scalar = [&](uint32_t offset) { return std::bit_cast<float>(rex::LoadBE32(state + offset)); };
  Section s;
  for (uint32_t k = 0; k < 8; ++k) s.column[k] = AsFloats(LoadLanes(state + biquad_block::kColumnIn3 + 16 * k));
  s.gain = AsFloats(LoadLanes(state + biquad_block::kGain));
  s.xp1 = scalar(biquad_block::kXp1);
  s.xp2 = scalar(biquad_block::kXp2);
  s.yp1 = scalar(biquad_block::kYp1);
  s.yp2 = scalar(biquad_block::kYp2);
  return s;
}

void StoreHistory(uint8_t* state, const Section& s) {
  rex::StoreBE32(state + biquad_block::kXp1, std::bit_cast<uint32_t>(s.xp1));
  rex::StoreBE32(state + biquad_block::kXp2, std::bit_cast<uint32_t>(s.xp2));
  rex::StoreBE32(state + biquad_block::kYp1, std::bit_cast<uint32_t>(s.yp1));
  rex::StoreBE32(state + biquad_block::kYp2, std::bit_cast<uint32_t>(s.yp2));
}

// The section on one block: the sum over the eight columns, each times its input, in the order
// in3, in2, in1, in0, xp1, xp2, yp1, yp2; the new history; the sum times the gain returned.
[[gnu::always_inline]] inline F32x4 Step(Section& q, F32x4 in) {
  const float x[8] = {in[3], in[2], in[1], in[0], q.xp1, q.xp2, q.yp1, q.yp2};
  F32x4 s = q.column[0] * x[0];
  for (uint32_t k = 1; k < 8; ++k) s = s + q.column[k] * x[k];
  q.xp1 = x[0];
  q.xp2 = x[1];
  q.yp1 = s[3];
  q.yp2 = s[2];
  return s * q.gain;
}

// Built for AVX2 hosts too.
REX_KERNEL_CLONES("avx2", void, BiquadBlock, (uint8_t* state, uint8_t* out, F32x4 in), (state, out, in)) {
  Section q = LoadSection(state);
  const F32x4 y = Step(q, in);
  StoreHistory(state, q);
  StoreLanes(out, AsBits(y));
}

}  // namespace

REX_KERNEL_CLONES("avx2", void, BiquadBlocksInPlace,
                  (uint8_t* state, uint8_t* samples, uint32_t groups), (state, samples, groups)) {
  Section q = LoadSection(state);
  for (uint32_t g = 0; g < groups; ++g) {
    uint8_t* p = samples + 16 * g;
    StoreLanes(p, AsBits(Step(q, AsFloats(LoadLanes(p)))));
  }
  StoreHistory(state, q);
}

// SndBBlockBiquad (r3 output, r4 state, v1 input block) -> r3 unchanged.
void SndBBlockBiquad(PPCContext& ctx, uint8_t* base) {
  BiquadBlock(rex::HostPtr(base, uint32_t(ctx.r4)), rex::HostPtr(base, VectorAddress(uint32_t(ctx.r3))),
              std::bit_cast<F32x4>(ctx.v1.u32));
}

namespace {

// SndBFilteredCombStep (r3 output, r4 comb, v1 input block) -> r3 the output address: writes the
// delayed block out and feeds the filtered delayed block, times the feedback gain, plus the input
// back into the ring.
void SndBFilteredCombStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  const uint32_t comb = uint32_t(ctx.r4);
  const Vec4 x = FromRegister(ctx.v1);
  const Vec4 d = ReadDelayed(base, comb);
  Vec4 f;
  {
    rex::GuestStackFrame frame(ctx, base, 16);
    const uint32_t filtered = frame.Local();
    ctx.v1 = ToRegister(d);
    rex::CallGuest(ctx, base, addr::kSndBBlockBiquad, {filtered, comb + filtered_comb::kBiquad});
    f = LoadVec(base, filtered);
  }
  StoreVec(base, out, d);
  WriteAndAdvance(base, comb, Add(Mul(f, LoadVec(base, comb + filtered_comb::kFeedback)), x));
  ctx.r3 = out;
}

// SndBReverbBlock (r4 reverb, r5..r8 output channels 0..3, v1 input block).
void SndBReverbBlock(PPCContext& ctx, uint8_t* base) {
  const uint32_t reverb = uint32_t(ctx.r4);
  const uint32_t outputs[4] = {uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7), uint32_t(ctx.r8)};
  const Vec4 x = FromRegister(ctx.v1);

  // Pre-delay.
  const uint32_t pre = reverb + reverb::kPreDelay;
  const Vec4 scale = Mul(LoadVec(base, addr::kReverbInputScale), LoadVec(base, reverb + reverb::kInputGain));
  const Vec4 e = Mul(x, scale);
  Vec4 u = ReadDelayed(base, pre);
  WriteAndAdvance(base, pre, e);

  // All-passes in series.
  const Vec4 z = LoadVec(base, addr::kReverbAllpassAddend);
  for (uint32_t k = 0; k < reverb::kAllpassCount; ++k) {
    const uint32_t stage = reverb + reverb::kAllpasses + allpass_stage::kSize * k;
    const Vec4 d = ReadDelayed(base, stage);
    WriteAndAdvance(base, stage, Add(Mul(d, LoadVec(base, stage + allpass_stage::kFeedback)), u));
    const Vec4 inner = Add(Mul(u, LoadVec(base, stage + allpass_stage::kInputGain)), z);
    u = Add(Mul(d, LoadVec(base, stage + allpass_stage::kDelayedGain)), inner);
  }

  // Combs in parallel, mixed into left and right; comb 3 enters both unweighted.
  constexpr uint32_t kNone = 0;
  constexpr uint32_t kLeft[reverb::kCombCount] = {addr::kReverbMix5580, addr::kReverbMix55E0, kNone,
                                                  addr::kReverbMix55D0, addr::kReverbMix55B0, addr::kReverbMix55A0,
                                                  addr::kReverbMix5590, addr::kReverbMix55C0, addr::kReverbMix5570};
  constexpr uint32_t kRight[reverb::kCombCount] = {addr::kReverbMix55B0, addr::kReverbMix55F0, kNone,
                                                   addr::kReverbMix5600, addr::kReverbMix5580, addr::kReverbMix5590,
                                                   addr::kReverbMix55A0, addr::kReverbMix5570, addr::kReverbMix55C0};
  Vec4 left{}, right{};
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t comb_out = frame.Local();
  for (uint32_t k = 0; k < reverb::kCombCount; ++k) {
    ctx.v1 = ToRegister(u);
    rex::CallGuest(ctx, base, addr::kSndBFilteredCombStep, {comb_out, reverb + reverb::kCombs + filtered_comb::kSize * k});
    const Vec4 c = LoadVec(base, comb_out);
    const Vec4 l = kLeft[k] == kNone ? c : Mul(c, LoadVec(base, kLeft[k]));
    const Vec4 r = kRight[k] == kNone ? c : Mul(c, LoadVec(base, kRight[k]));
    left = k == 0 ? l : Add(left, l);
    right = k == 0 ? r : Add(right, r);
  }
  StoreVec(base, outputs[0], left);
  StoreVec(base, outputs[1], right);
  StoreVec(base, outputs[2], Negate(right));
  StoreVec(base, outputs[3], Negate(left));
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBBlockBiquad, SndBBlockBiquad)
REX_GUEST_FUNCTION(addr::kSndBFilteredCombStep, SndBFilteredCombStep)
REX_GUEST_FUNCTION(addr::kSndBReverbBlock, SndBReverbBlock)
}  // namespace game::sound_b_processing
