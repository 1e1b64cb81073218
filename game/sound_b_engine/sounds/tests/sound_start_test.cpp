// The start rules of sound objects over the gates and the start chance, the start class, and what a
// waveform sound does with them: start a voice, update its voices or move them on.
#include <cmath>
#include <limits>

#include "sound_test.h"

namespace game::sound_b_engine {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class SoundStartTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    sound_ = NewWave();
    rex::Store8(base(), sound_ + sound::kBase + param_roles::kStartChance, 100);
  }
  // A caller's block with the gates as given; its gate B mode is kept through the merge.
  uint32_t Block(uint32_t a_mode, float a_level, uint32_t b_mode, float b_level) {
    const uint32_t block = FreshBlock();
    SetU(block + param_roles::kGateAMode, a_mode);
    SetF(block + param_roles::kGateALevel, a_level);
    SetU(block + param_roles::kGateBMode, b_mode);
    SetF(block + param_roles::kGateBLevel, b_level);
    SetU(block + param_roles::kFlagsA, param_roles::kFlagAGateBMode);
    return block;
  }
  uint32_t sound_ = 0;
};

TEST_F(SoundStartTest, DecisionOverGatesAndChance) {
  struct Case {
    uint32_t a_mode;
    float a_level;
    uint32_t b_mode;
    float b_level;
    uint8_t chance;
    int32_t r;
    uint32_t result, state;
    size_t draws;
  };
  const Case cases[] = {
      {0, 0.0f, 0, 0.0f, 100, 0, 1, 1, 0},     // gates off: their levels do not matter
      {1, 0.0f, 0, 0.5f, 100, 0, 0, 0, 0},     // gate A closed
      {1, kNaN, 0, 0.0f, 100, 0, 1, 1, 0},     // a NaN level is not 0.0
      {1, 0.5f, 1, 0.0f, 100, 0, 0, 0, 0},     // gate B closed
      {0, 0.0f, 1, kNaN, 100, 0, 1, 1, 0},
      {1, 0.0f, 0, 0.0f, 100, 0, 0, 0, 0},     // a closed gate wins over a chance that passes
      {0, 0.0f, 0, 0.0f, 0, 0, 0, 2, 1},       // chance 0 always skips
      {0, 0.0f, 0, 0.0f, 0, 99, 0, 2, 1},
      {0, 0.0f, 0, 0.0f, 50, 49, 1, 1, 1},     // below the chance plays
      {0, 0.0f, 0, 0.0f, 50, 50, 0, 2, 1},
      {0, 0.0f, 0, 0.0f, 50, 149, 1, 1, 1},    // r mod 100
      {0, 0.0f, 0, 0.0f, 50, -1, 0, 2, 1},     // -1 rem 100 is -1: low byte 0xFF
      {0, 0.0f, 0, 0.0f, 50, -51, 0, 2, 1},    // -51: low byte 0xCD
      {0, 0.0f, 0, 0.0f, 50, 1000000049, 1, 1, 1},
      {1, 0.0f, 0, 0.0f, 0, 0, 0, 0, 0},       // a closed gate draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "A " << c.a_mode << "/" << c.a_level << " B " << c.b_mode << "/" << c.b_level
                                    << " chance " << int(c.chance) << " r " << c.r);
    ScriptRandom({c.r});
    rex::Store8(base(), sound_ + sound::kBase + param_roles::kStartChance, c.chance);
    const uint32_t block = Block(c.a_mode, c.a_level, c.b_mode, c.b_level);
    Call(addr::kSndBSoundStartDecision, {sound_, block});
    EXPECT_EQ(Result(), c.result);
    EXPECT_EQ(U(sound_ + sound::kStartState), c.state);
    EXPECT_EQ(random_limits().size(), c.draws);
    // The copy went to the inner controller and was merged.
    EXPECT_EQ(uint32_t(taken_->calls().back().r4), sound_ + sound::kWorking);
    EXPECT_EQ(U(sound_ + sound::kWorking + param_roles::kMergedMarker), 1u);
    EXPECT_EQ(U(sound_ + sound::kWorking + param_roles::kOwnerUnit), unit_);
  }
}

TEST_F(SoundStartTest, ClassOverGates) {
  struct Case {
    uint32_t b_mode;
    uint32_t unit_answer;
    float b_level;
    uint32_t a_mode;
    float a_level;
    uint32_t klass;
  };
  const Case cases[] = {
      {0, 0, 0.0f, 1, 0.0f, 0},  // gate B mode not 1: class 0 whatever else holds
      {2, 1, 0.5f, 0, 0.5f, 0},
      {1, 0, 0.5f, 0, 0.5f, 2},  // the unit refuses
      {1, 1, 0.0f, 0, 0.5f, 2},  // gate B silent
      {1, 1, kNaN, 0, 0.0f, 1},  // NaN is not silent; gate A mode 0 is open
      {1, 1, kNaN, 1, 0.0f, 0},  // gate A closed
      {1, 1, 0.5f, 1, kNaN, 1},
      {1, 1, 0.5f, 1, 0.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "B " << c.b_mode << "/" << c.b_level << " unit " << c.unit_answer << " A "
                                    << c.a_mode << "/" << c.a_level);
    unit_test_ = c.unit_answer;
    SetU(sound_ + sound::kStartState, 7);
    Call(addr::kSndBSoundStartClass, {sound_, Block(c.a_mode, c.a_level, c.b_mode, c.b_level)});
    EXPECT_EQ(Result(), c.klass);
    EXPECT_EQ(U(sound_ + sound::kStartState), 7u);
  }
}

TEST_F(SoundStartTest, FindByKeyAnswersOnlyItsOwnKey) {
  const uint32_t key = U(sound_ + sound::kKey);
  Call(addr::kSndBSoundFindByKey, {sound_, key});
  EXPECT_EQ(Result(), sound_);
  for (const uint32_t other : {key + 1, key - 1, 0xFFFFFFFFu}) {
    Call(addr::kSndBSoundFindByKey, {sound_, other});
    EXPECT_EQ(Result(), 0u);
  }
}

TEST_F(SoundStartTest, WaveStartPlaysOnlyWhenTheDecisionSaysSo) {
  auto& trace = FakeAt(addr::kSndNoOp);
  Call(addr::kSndBWaveSoundStart, {sound_, Block(1, 0.0f, 0, 0.0f)});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(voices_start_->count(), 0u);
  Call(addr::kSndBWaveSoundStart, {sound_, Block(0, 0.0f, 0, 0.0f)});
  EXPECT_EQ(Result(), 1u);
  ASSERT_EQ(voices_start_->count(), 1u);
  const rex::testing::FakeCall& v = voices_start_->calls()[0];
  EXPECT_EQ(uint32_t(v.r3), kVoiceSet);
  EXPECT_EQ(uint32_t(v.r4), sound_ + sound::kWorking);
  EXPECT_EQ(uint32_t(v.r5), U(sound_ + sound::kKey));
  ASSERT_EQ(trace.count(), 1u);
  EXPECT_EQ(uint32_t(trace.calls()[0].r3), addr::kMsgWaveStartTrace);
  EXPECT_EQ(uint32_t(trace.calls()[0].r4), 7u);
}

TEST_F(SoundStartTest, WaveStartOrUpdateByClass) {
  auto& update = FakeAt(bp::kSndBInstanceSetReconfigure);
  auto& active = FakeAt(bp::kSndBInstanceSetIsLive).Returns(0);
  auto& three = FakeAt(bp::kSndBInstanceSetHaltByParams);
  const auto counts = [&] {
    return std::vector<size_t>{update.count(), active.count(), voices_start_->count(), three.count()};
  };
  // Class 0 (gate B mode 0): update only, whatever the levels.
  Call(addr::kSndBWaveSoundStartOrUpdate, {sound_, Block(1, 0.0f, 0, 0.0f), 5});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(counts(), (std::vector<size_t>{1, 0, 0, 0}));
  EXPECT_EQ(uint32_t(update.calls()[0].r5), 5u);
  // Class 1 without active voices: the start decision, then a voice.
  Call(addr::kSndBWaveSoundStartOrUpdate, {sound_, Block(0, 0.0f, 1, 0.5f), 5});
  EXPECT_EQ(counts(), (std::vector<size_t>{1, 1, 1, 0}));
  // Class 1 with active voices: update.
  active.Returns(1);
  Call(addr::kSndBWaveSoundStartOrUpdate, {sound_, Block(0, 0.0f, 1, 0.5f), 5});
  EXPECT_EQ(counts(), (std::vector<size_t>{2, 2, 1, 0}));
  // Class 2: update, then state 3.
  Call(addr::kSndBWaveSoundStartOrUpdate, {sound_, Block(0, 0.0f, 1, 0.0f), 5});
  EXPECT_EQ(counts(), (std::vector<size_t>{3, 2, 1, 1}));
  // Apply: state 4 with the caller's block unchanged and uncopied.
  auto& four = FakeAt(bp::kSndBInstanceSetStopByParams);
  const uint32_t block = FreshBlock();
  Call(addr::kSndBWaveSoundVoicesStateFour, {sound_, block});
  ASSERT_EQ(four.count(), 1u);
  EXPECT_EQ(uint32_t(four.calls()[0].r4), block);
  EXPECT_EQ(uint32_t(four.calls()[0].r5), U(sound_ + sound::kKey));
}

}  // namespace
}  // namespace game::sound_b_engine
