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
  const float ws = F(base, w + pr::kScale);
  SetF(base, w, guest::MultiplyAdd(ws, F(base, b), F(base, w)));
  SetF(base, w + pr::kScale, ws * F(base, b + pr::kScale));
}

// Pair 2: composed, or with the accumulate switch on the base offset goes to the accumulator and the
// working offset stays as it is (computed as W.o + W.s * 0.0).
void ComposePair2(uint8_t* base, uint32_t working, uint32_t bb) {
  const uint32_t w = working + pr::kPair2, b = bb + pr::kPair2;
  if (rex::Load8(base, working + pr::kAccumulateSwitch) == 0) {
    ComposePair(base, w, b);
    return;
  }
  SetF(base, working + pr::kAccumulator, F(base, working + pr::kAccumulator) + F(base, b));
  const float ws = F(base, w + pr::kScale);
  SetF(base, w, guest::MultiplyAdd(ws, 0.0f, F(base, w)));
  SetF(base, w + pr::kScale, ws * F(base, b + pr::kScale));
}

void ComposeFirstPairs(uint8_t* base, uint32_t w, uint32_t b) {
  ComposePair(base, w + pr::kPair0, b + pr::kPair0);
  ComposePair(base, w + pr::kPair1, b + pr::kPair1);
  ComposePair2(base, w, b);
}
void ComposeLastPairs(uint8_t* base, uint32_t w, uint32_t b) {
  ComposePair(base, w + pr::kPair6, b + pr::kPair6);
  ComposePair(base, w + pr::kPair7, b + pr::kPair7);
  ComposePair(base, w + pr::kPair5, b + pr::kPair5);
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
  TakeOnce(base, w, b, pr::kFlagsA, pr::kFlagAHeader, 0, pr::kHeaderSize);
  TakeOnce(base, w, b, pr::kFlagsA, pr::kFlagAHeaderWords, pr::kHeaderWords, 4 * pr::kHeaderWordCount);
  ComposePair(base, w + pr::kPair3, b + pr::kPair3);
  {
    const uint32_t wp = w + pr::kPair4, bp = b + pr::kPair4;
    const float ws = F(base, wp + pr::kScale);
    const float inner = guest::MultiplyAdd(ws, 1.0f - F(base, bp), 1.0f - F(base, wp));
    SetF(base, wp, 1.0f - inner);
    SetF(base, wp + pr::kScale, ws * F(base, bp + pr::kScale));
  }
  if (rex::Load32(base, w + pr::kOnceMarker) == 0) {
    rex::Store32(base, w + pr::kOnceWord, rex::Load32(base, b + pr::kOnceWord));
    rex::Store32(base, w + pr::kOnceMarker, 1);
  }
  TakeOnce(base, w, b, pr::kFlagsB, pr::kFlagBOnceFloat, pr::kOnceFloat, 4);
  TakeOnce(base, w, b, pr::kFlagsB, pr::kFlagBOnceByte, pr::kOnceByte, 4);
  TakeOnce(base, w, b, pr::kFlagsA, pr::kFlagAGateBMode, pr::kGateBMode, 4);
  rex::CallGuest(ctx, base, pa::kSndBLevelAccumulate8, {w, b + pr::kTableOffsets, b + pr::kTableScales});
  TakeOnce(base, w, b, pr::kFlagsB, pr::kFlagBOnceWord1, pr::kOnceWord1, 4);
  TakeOnce(base, w, b, pr::kFlagsB, pr::kFlagBOnceWord2, pr::kOnceWord2, 4);
  TakeOnce(base, w, b, pr::kFlagsB, pr::kFlagBOnceWord3, pr::kOnceWord3, 4);
  for (uint32_t i = 0; i < pr::kPairCount; ++i) {
    const uint32_t wo = w + pr::kBankOffsets + 4 * i, ws = w + pr::kBankScales + 4 * i;
    const float scale = F(base, ws);
    SetF(base, wo, guest::MultiplyAdd(scale, F(base, b + pr::kBankOffsets + 4 * i), F(base, wo)));
    SetF(base, ws, scale * F(base, b + pr::kBankScales + 4 * i));
    if (rex::Load8(base, w + pr::kSetBytes + i) == 0) {
      rex::Store32(base, w + pr::kSlotWords + 4 * i, rex::Load32(base, b + pr::kSlotWords + 4 * i));
      rex::Store8(base, w + pr::kSetBytes + i, 1);
    }
  }
  ComposeLastPairs(base, w, b);
  rex::Store32(base, w + pr::kAdditiveCount,
               rex::Load32(base, w + pr::kAdditiveCount) + rex::Load32(base, b + pr::kAdditiveCount));
  rex::Store32(base, w + pr::kCopiedWord, rex::Load32(base, b + pr::kCopiedWord));
  rex::Store32(base, w + pr::kMergedMarker, 1);
  rex::Store8(base, w + pr::kStartChance, rex::Load8(base, b + pr::kStartChance));
  rex::Store32(base, w + pr::kEndWord, rex::Load32(base, b + pr::kEndWord));
  rex::Store32(base, w + pr::kOwningSound, sound);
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
