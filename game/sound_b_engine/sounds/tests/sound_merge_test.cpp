// The merge of a sound's base block into its working block: the worked numbers, fresh and preset
// blocks, the accumulate switch, the reduced merge of groups, and random compositions against exact
// rational arithmetic.
#include <cmath>
#include <random>

#include "sound_test.h"

namespace game::sound_b_engine {
namespace {

// Writes numbers into the base and working blocks of a sound, runs the merge and compares the
// working block with results worked out by hand or by an oracle script. A pair is an offset and a
// scale: the merge gives offset + scale * base offset and scale * base scale, while pair 4 has a
// rule of its own. The merge works in place, so a further call composes on the last result unless
// Defaults() lays the block afresh. Flags in the working block decide which set-once fields are
// still taken.
class SoundMergeTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    sound_ = NewWave();
    w_ = sound_ + sound::kWorking;
    b_ = sound_ + sound::kBase;
    Defaults(base(), w_);
  }
  void Merge() { Call(addr::kSndBWaveSoundMergeBase, {sound_}); }
  uint32_t sound_ = 0, w_ = 0, b_ = 0;
};

TEST_F(SoundMergeTest, WorkedPairs) {
  SetF(w_ + param_roles::kPair3 + 4, 0.5f);
  SetF(b_ + param_roles::kPair3 + 4, 0.25f);
  SetF(w_ + param_roles::kPair4, 0.2f);
  SetF(b_ + param_roles::kPair4, 0.5f);
  SetF(b_ + param_roles::kPair4 + 4, 1.0f);
  Merge();
  EXPECT_EQ(F(w_ + param_roles::kPair3 + 4), 0.125f);
  // 1 - ((1 - 0.2) + 1.0 * (1 - 0.5)) in single steps.
  EXPECT_EQ(F(w_ + param_roles::kPair4), 1.0f - ((1.0f - 0.2f) + 0.5f));
  // 0.8 + 0.5 = 1.3 and 1 - 1.3 = -0.3, so the value is not clamped at 0. The check before follows
  // the rounding of the single steps; this one ties it to the plain number.
  EXPECT_NEAR(F(w_ + param_roles::kPair4), -0.3f, 1e-6f);
}

TEST_F(SoundMergeTest, AccumulateSwitchFeedsTheAccumulatorOnEveryMerge) {
  SetF(w_ + param_roles::kPair2, 0.75f);
  SetF(w_ + param_roles::kPair2 + 4, 2.0f);
  SetF(b_ + param_roles::kPair2, 0.5f);
  SetF(b_ + param_roles::kPair2 + 4, 3.0f);
  rex::Store8(base(), w_ + param_roles::kAccumulateSwitch, 1);
  Merge();
  // With the switch on the offset stays, and the base's 0.5 goes to the accumulator without being
  // multiplied by the scale of 2. The scales still compose: 2 * 3 = 6.
  EXPECT_EQ(F(w_ + param_roles::kPair2), 0.75f);
  EXPECT_EQ(F(w_ + param_roles::kPair2 + 4), 6.0f);
  EXPECT_EQ(F(w_ + param_roles::kAccumulator), 0.5f);
  Merge();  // a second merge without a fresh copy composes again
  EXPECT_EQ(F(w_ + param_roles::kPair2), 0.75f);
  EXPECT_EQ(F(w_ + param_roles::kPair2 + 4), 18.0f);
  EXPECT_EQ(F(w_ + param_roles::kAccumulator), 1.0f);
  // With the switch off the offset composes.
  rex::Store8(base(), w_ + param_roles::kAccumulateSwitch, 0);
  Merge();
  // The offset uses the scale as it stood before this merge, 18, which gives 9.75.
  EXPECT_EQ(F(w_ + param_roles::kPair2), 0.75f + 18.0f * 0.5f);
}

// Lays distinct values into every field the full merge reads from the base block.
void LayBase(SoundMergeTest& t, uint8_t* b, uint32_t bb) {
  (void)t;
  // The groups of words use separate number ranges, such as 0x100 and 0x200, so a wrong value in a
  // failed check shows where it came from.
  for (uint32_t i = 0; i < param_roles::kHeaderSize; i += 4) rex::Store32(b, bb + i, 0x100 + i);
  for (uint32_t i = 0; i < param_roles::kHeaderWordCount; ++i) rex::Store32(b, bb + param_roles::kHeaderWords + 4 * i, 0x200 + i);
  const std::pair<uint32_t, uint32_t> words[] = {
      {param_roles::kOnceWord, 0x301}, {param_roles::kCopiedWord, 0x302}, {param_roles::kAdditiveCount, 5}, {param_roles::kOnceFloat, 0x3F000000},
      {param_roles::kOnceByte, 0x7F000000}, {param_roles::kEndWord, 0x306}, {param_roles::kGateBMode, 1}, {param_roles::kOnceWord1, 0x308},
      {param_roles::kOnceWord2, 0x309}, {param_roles::kOnceWord3, 0x30A}};
  for (const auto& [at, v] : words) rex::Store32(b, bb + at, v);
  for (uint32_t i = 0; i < 8; ++i) rex::Store32(b, bb + param_roles::kSlotWords + 4 * i, 0x400 + i);
  rex::Store8(b, bb + param_roles::kStartChance, 40);
  // Pair 4 is laid separately because it composes differently. Position k gets offset 0.25 * (k +
  // 1) and scale 1.5 + k, and the gap shifts the later pairs: kPair5 is position 4, so 1.25 and
  // 5.5.
  const uint32_t pairs[] = {param_roles::kPair0, param_roles::kPair1, param_roles::kPair2, param_roles::kPair3, param_roles::kPair5, param_roles::kPair6, param_roles::kPair7};
  for (uint32_t k = 0; k < 7; ++k) {
    rex::StoreF32(b, bb + pairs[k], 0.25f * float(k + 1));
    rex::StoreF32(b, bb + pairs[k] + 4, 1.5f + float(k));
  }
  rex::StoreF32(b, bb + param_roles::kPair4, 0.75f);
  rex::StoreF32(b, bb + param_roles::kPair4 + 4, 0.5f);
  for (uint32_t i = 0; i < 8; ++i) {
    rex::StoreF32(b, bb + param_roles::kTableOffsets + 4 * i, float(i));
    rex::StoreF32(b, bb + param_roles::kTableScales + 4 * i, 2.0f);
    rex::StoreF32(b, bb + param_roles::kBankOffsets + 4 * i, float(i) + 0.5f);
    rex::StoreF32(b, bb + param_roles::kBankScales + 4 * i, 4.0f);
  }
}

// Fresh working block (all flags clear) and one whose flags, markers and set bytes are all set: the
// first takes every set-once field from the base, the second keeps its own; both compose the pairs
// and take the always-copied fields.
TEST_F(SoundMergeTest, FreshAndPresetBlocks) {
  struct Case {
    const char* name;
    bool preset;
  };
  for (const Case c : {Case{"fresh", false}, Case{"preset", true}}) {
    SCOPED_TRACE(c.name);
    // Without this the preset round would start from the pairs and flags that the fresh round left
    // behind.
    Defaults(base(), w_);
    LayBase(*this, base(), b_);
    // Own values are this number plus a small offset, far from the base's numbers, so a kept field
    // cannot be mistaken for a taken one.
    const uint32_t own = 0xAAAA0000;
    if (c.preset) {
      for (uint32_t i = 0; i < param_roles::kHeaderSize; i += 4) SetU(w_ + i, own + i);
      for (uint32_t i = 0; i < 4 * param_roles::kHeaderWordCount; i += 4) SetU(w_ + param_roles::kHeaderWords + i, own + param_roles::kHeaderWords + i);
      for (const uint32_t f : {param_roles::kOnceWord, param_roles::kOnceFloat, param_roles::kOnceByte, param_roles::kGateBMode, param_roles::kOnceWord1,
                               param_roles::kOnceWord2, param_roles::kOnceWord3}) {
        SetU(w_ + f, own + f);
      }
      for (uint32_t i = 0; i < 8; ++i) SetU(w_ + param_roles::kSlotWords + 4 * i, own + 0x40 + i);
      // These marks make the merge leave the fields alone; without them the base would overwrite
      // the own values just laid.
      SetU(w_ + param_roles::kFlagsA, 0xE0000000);
      SetU(w_ + param_roles::kOnceMarker, 1);
      SetU(w_ + param_roles::kFlagsB, 0xCE000000);
      for (uint32_t i = 0; i < 8; ++i) rex::Store8(base(), w_ + param_roles::kSetBytes + i, 1);
    }
    // Set in both rounds because this field is added whatever the flags say: 3 + 5 = 8.
    SetU(w_ + param_roles::kAdditiveCount, 3);
    Merge();
    // Continuous pairs from neutral pairs become the base's; pair 4's value too.
    EXPECT_EQ(F(w_ + param_roles::kPair3), 1.0f);
    EXPECT_EQ(F(w_ + param_roles::kPair3 + 4), 4.5f);
    EXPECT_EQ(F(w_ + param_roles::kPair5), 1.25f);
    EXPECT_EQ(F(w_ + param_roles::kPair7 + 4), 7.5f);
    // Pair 4 is neutral at a value of 1, not 0: 1 - ((1 - 1) + 1 * (1 - 0.75)) = 0.75.
    EXPECT_EQ(F(w_ + param_roles::kPair4), 0.75f);
    EXPECT_EQ(F(w_ + param_roles::kPair4 + 4), 0.5f);
    EXPECT_EQ(F(w_ + param_roles::kTableOffsets + 12), 3.0f);
    EXPECT_EQ(F(w_ + param_roles::kBankOffsets + 12), 3.5f);
    EXPECT_EQ(F(w_ + param_roles::kBankScales + 28), 4.0f);
    // Always taken.
    EXPECT_EQ(U(w_ + param_roles::kAdditiveCount), 8u);
    EXPECT_EQ(U(w_ + param_roles::kCopiedWord), 0x302u);
    EXPECT_EQ(U(w_ + param_roles::kEndWord), 0x306u);
    EXPECT_EQ(rex::Load8(base(), w_ + param_roles::kStartChance), 40);
    EXPECT_EQ(U(w_ + param_roles::kOwningSound), sound_);
    EXPECT_EQ(U(w_ + param_roles::kMergedMarker), 1u);
    // Set once.
    const uint32_t header0 = c.preset ? own : 0x100u;
    EXPECT_EQ(U(w_ + 0), header0);
    EXPECT_EQ(U(w_ + param_roles::kHeaderWords + 4), c.preset ? own + param_roles::kHeaderWords + 4 : 0x201u);
    EXPECT_EQ(U(w_ + param_roles::kOnceWord), c.preset ? own + param_roles::kOnceWord : 0x301u);
    EXPECT_EQ(U(w_ + param_roles::kOnceFloat), c.preset ? own + param_roles::kOnceFloat : 0x3F000000u);
    EXPECT_EQ(U(w_ + param_roles::kOnceByte), c.preset ? own + param_roles::kOnceByte : 0x7F000000u);
    EXPECT_EQ(U(w_ + param_roles::kGateBMode), c.preset ? own + param_roles::kGateBMode : 1u);
    EXPECT_EQ(U(w_ + param_roles::kOnceWord3), c.preset ? own + param_roles::kOnceWord3 : 0x30Au);
    EXPECT_EQ(U(w_ + param_roles::kSlotWords + 28), c.preset ? own + 0x47 : 0x407u);
    // Both rounds end with the same marks: the fresh merge sets them itself, which closes the
    // set-once fields to later merges.
    EXPECT_EQ(U(w_ + param_roles::kFlagsA), 0xE0000000u);
    EXPECT_EQ(U(w_ + param_roles::kFlagsB), 0xCE000000u);
    EXPECT_EQ(U(w_ + param_roles::kOnceMarker), 1u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rex::Load8(base(), w_ + param_roles::kSetBytes + i), 1);
  }
}

// A fresh block's set-once fields stay with the first merge that took them.
TEST_F(SoundMergeTest, SetOnceFieldsKeepTheFirstMerge) {
  LayBase(*this, base(), b_);
  Merge();
  SetU(b_ + param_roles::kOnceWord, 0x999);
  SetU(b_ + param_roles::kSlotWords, 0x999);
  SetU(b_ + 0, 0x999);
  SetU(b_ + param_roles::kCopiedWord, 0x998);
  Merge();
  EXPECT_EQ(U(w_ + param_roles::kOnceWord), 0x301u);
  EXPECT_EQ(U(w_ + param_roles::kSlotWords), 0x400u);
  EXPECT_EQ(U(w_ + 0), 0x100u);
  EXPECT_EQ(U(w_ + param_roles::kCopiedWord), 0x998u);
  // The count has no such guard, so the base's 5 is added by both merges.
  EXPECT_EQ(U(w_ + param_roles::kAdditiveCount), 10u);
}

TEST_F(SoundMergeTest, GroupMergeComposesOnlyItsSixPairs) {
  const uint32_t group = NewGroup(0, 0), w = group + sound::kWorking, b = group + sound::kBase;
  Defaults(base(), w);
  // Also fills the fields that the group merge must leave alone, so a stray copy would show up as
  // a changed byte.
  LayBase(*this, base(), b);
  const std::vector<uint8_t> before = Snapshot(base(), w);
  Call(addr::kSndBSoundGroupMergeBase, {group});
  const std::vector<uint8_t> after = Snapshot(base(), w);
  // Pairs 3 and 4 are missing on purpose: the group merge must not touch them. A pair covers 8
  // bytes, two floats.
  const uint32_t pairs[] = {param_roles::kPair0, param_roles::kPair1, param_roles::kPair2, param_roles::kPair6, param_roles::kPair7, param_roles::kPair5};
  for (uint32_t i = 0; i < param_roles::kSize; ++i) {
    bool in_pair = false;
    for (const uint32_t p : pairs) in_pair |= i >= p && i < p + 8;
    if (!in_pair) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(F(w + param_roles::kPair1), 0.5f);
  EXPECT_EQ(F(w + param_roles::kPair6 + 4), 6.5f);
}

TEST_F(SoundMergeTest, RandomCompositionsMatchExactArithmetic) {
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<float> value(-8.0f, 8.0f);
  std::vector<float> in, got;
  for (int i = 0; i < 400; ++i) {
    float v[8];
    for (float& x : v) x = value(rng);
    // Scaled by 2^-100, the product with the base offset lies far below the last bit of a working
    // offset of usual size, which tests the rounding of the sum.
    if (i % 7 == 0) v[1] = std::ldexp(v[1], -100);  // tiny scales
    // The order is working pair 3, base pair 3, working pair 4, base pair 4. The values carry no
    // labels, so this order and that of got must agree with the script's.
    in.insert(in.end(), v, v + 8);
    Defaults(base(), w_);
    SetF(w_ + param_roles::kPair3, v[0]);
    SetF(w_ + param_roles::kPair3 + 4, v[1]);
    SetF(b_ + param_roles::kPair3, v[2]);
    SetF(b_ + param_roles::kPair3 + 4, v[3]);
    SetF(w_ + param_roles::kPair4, v[4]);
    SetF(w_ + param_roles::kPair4 + 4, v[5]);
    SetF(b_ + param_roles::kPair4, v[6]);
    SetF(b_ + param_roles::kPair4 + 4, v[7]);
    Merge();
    for (const uint32_t at : {param_roles::kPair3, param_roles::kPair3 + 4, param_roles::kPair4, param_roles::kPair4 + 4}) got.push_back(F(w_ + at));
  }
  rex::testing::OracleFiles files;
  files.WriteFloats("in.f32", in);
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + SOUND_MERGE_ORACLE + " pairs " +
                                       files.folder().string()));
  const std::vector<float> want = files.ReadFloats("out.f32");
  // Checked before the loop because it indexes want by the size of got: 400 rounds with 4 results
  // make 1600.
  ASSERT_EQ(want.size(), got.size());
  // Comparing bits leaves no tolerance: a difference in the last place fails, and so does a zero
  // of the other sign.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Bits(got[i]), Bits(want[i])) << "value " << i;
}

}  // namespace
}  // namespace game::sound_b_engine
