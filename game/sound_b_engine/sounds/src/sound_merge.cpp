// The merge of a sound object's base parameter block into its working block: continuous pairs
// compose as affine maps (the caller's after the object's own), the complement pair composes on
// 1 - v, set-once fields are taken while their flags are clear, and the additive count sums.
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "sound_internal.h"

namespace game::sound_b_engine {
namespace {

float F(const uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }
void SetF(uint8_t* base, uint32_t at, float v) { rex::StoreF32(base, at, v); }

// W.o = W.o + W.s * B.o (one fused step, the old scale), then W.s = W.s * B.s.
void ComposePair(uint8_t* base, uint32_t w, uint32_t b) {
  const float ws = F(base, w + param_roles::kScale);
  SetF(base, w, guest::MultiplyAdd(ws, F(base, b), F(base, w)));
  SetF(base, w + param_roles::kScale, ws * F(base, b + param_roles::kScale));
}

// Pair 2: composed, or with the accumulate switch on the base offset goes to the accumulator and the
// working offset stays as it is (computed as W.o + W.s * 0.0).
void ComposePair2(uint8_t* base, uint32_t working, uint32_t bb) {
  const uint32_t w = working + param_roles::kPair2, b = bb + param_roles::kPair2;
  if (rex::Load8(base, working + param_roles::kAccumulateSwitch) == 0) {
    ComposePair(base, w, b);
    return;
  }
  SetF(base, working + param_roles::kAccumulator, F(base, working + param_roles::kAccumulator) + F(base, b));
  const float ws = F(base, w + param_roles::kScale);
  SetF(base, w, guest::MultiplyAdd(ws, 0.0f, F(base, w)));
  SetF(base, w + param_roles::kScale, ws * F(base, b + param_roles::kScale));
}

void ComposeFirstPairs(uint8_t* base, uint32_t w, uint32_t b) {
  ComposePair(base, w + param_roles::kPair0, b + param_roles::kPair0);
  ComposePair(base, w + param_roles::kPair1, b + param_roles::kPair1);
  ComposePair2(base, w, b);
}
void ComposeLastPairs(uint8_t* base, uint32_t w, uint32_t b) {
  ComposePair(base, w + param_roles::kPair6, b + param_roles::kPair6);
  ComposePair(base, w + param_roles::kPair7, b + param_roles::kPair7);
  ComposePair(base, w + param_roles::kPair5, b + param_roles::kPair5);
}

// Takes `bytes` bytes at `field` from the base block when the flag bit is clear, and sets the bit.
void TakeOnce(uint8_t* base, uint32_t w, uint32_t b, uint32_t flags, uint32_t bit, uint32_t field, uint32_t bytes) {
  const uint32_t f = rex::Load32(base, w + flags);
  if ((f & bit) != 0) return;
  for (uint32_t i = 0; i < bytes; i += 4) rex::Store32(base, w + field + i, rex::Load32(base, b + field + i));
  rex::Store32(base, w + flags, f | bit);
}

// SndBWaveSoundMergeBase (r3 sound): the full merge.
void SndBWaveSoundMergeBase(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3), w = Working(sound), b = BaseBlock(sound);
  ComposeFirstPairs(base, w, b);
  TakeOnce(base, w, b, param_roles::kFlagsA, param_roles::kFlagAHeader, 0, param_roles::kHeaderSize);
  TakeOnce(base, w, b, param_roles::kFlagsA, param_roles::kFlagAHeaderWords, param_roles::kHeaderWords, 4 * param_roles::kHeaderWordCount);
  ComposePair(base, w + param_roles::kPair3, b + param_roles::kPair3);
  {
    const uint32_t wp = w + param_roles::kPair4, bp = b + param_roles::kPair4;
    const float ws = F(base, wp + param_roles::kScale);
    const float inner = guest::MultiplyAdd(ws, 1.0f - F(base, bp), 1.0f - F(base, wp));
    SetF(base, wp, 1.0f - inner);
    SetF(base, wp + param_roles::kScale, ws * F(base, bp + param_roles::kScale));
  }
  if (rex::Load32(base, w + param_roles::kOnceMarker) == 0) {
    rex::Store32(base, w + param_roles::kOnceWord, rex::Load32(base, b + param_roles::kOnceWord));
    rex::Store32(base, w + param_roles::kOnceMarker, 1);
  }
  TakeOnce(base, w, b, param_roles::kFlagsB, param_roles::kFlagBOnceFloat, param_roles::kOnceFloat, 4);
  TakeOnce(base, w, b, param_roles::kFlagsB, param_roles::kFlagBOnceByte, param_roles::kOnceByte, 4);
  TakeOnce(base, w, b, param_roles::kFlagsA, param_roles::kFlagAGateBMode, param_roles::kGateBMode, 4);
  rex::CallGuest(ctx, base, bp::kSndBLevelAccumulate8, {w, b + param_roles::kTableOffsets, b + param_roles::kTableScales});
  TakeOnce(base, w, b, param_roles::kFlagsB, param_roles::kFlagBOnceWord1, param_roles::kOnceWord1, 4);
  TakeOnce(base, w, b, param_roles::kFlagsB, param_roles::kFlagBOnceWord2, param_roles::kOnceWord2, 4);
  TakeOnce(base, w, b, param_roles::kFlagsB, param_roles::kFlagBOnceWord3, param_roles::kOnceWord3, 4);
  for (uint32_t i = 0; i < param_roles::kPairCount; ++i) {
    const uint32_t wo = w + param_roles::kBankOffsets + 4 * i, ws = w + param_roles::kBankScales + 4 * i;
    const float scale = F(base, ws);
    SetF(base, wo, guest::MultiplyAdd(scale, F(base, b + param_roles::kBankOffsets + 4 * i), F(base, wo)));
    SetF(base, ws, scale * F(base, b + param_roles::kBankScales + 4 * i));
    if (rex::Load8(base, w + param_roles::kSetBytes + i) == 0) {
      rex::Store32(base, w + param_roles::kSlotWords + 4 * i, rex::Load32(base, b + param_roles::kSlotWords + 4 * i));
      rex::Store8(base, w + param_roles::kSetBytes + i, 1);
    }
  }
  ComposeLastPairs(base, w, b);
  rex::Store32(base, w + param_roles::kAdditiveCount,
               rex::Load32(base, w + param_roles::kAdditiveCount) + rex::Load32(base, b + param_roles::kAdditiveCount));
  rex::Store32(base, w + param_roles::kCopiedWord, rex::Load32(base, b + param_roles::kCopiedWord));
  rex::Store32(base, w + param_roles::kMergedMarker, 1);
  rex::Store8(base, w + param_roles::kStartChance, rex::Load8(base, b + param_roles::kStartChance));
  rex::Store32(base, w + param_roles::kEndWord, rex::Load32(base, b + param_roles::kEndWord));
  rex::Store32(base, w + param_roles::kOwningSound, sound);
}

// SndBSoundGroupMergeBase (r3 group): pairs 0, 1 and 2, then 6, 7 and 5; nothing else.
void SndBSoundGroupMergeBase(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3);
  ComposeFirstPairs(base, Working(group), BaseBlock(group));
  ComposeLastPairs(base, Working(group), BaseBlock(group));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBWaveSoundMergeBase, SndBWaveSoundMergeBase)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupMergeBase, SndBSoundGroupMergeBase)

}  // namespace game::sound_b_engine
