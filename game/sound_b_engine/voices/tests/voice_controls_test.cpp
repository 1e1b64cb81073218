// The voice's controls on a created voice: start against the decoder's run state and the start
// delay, ramped gains, pitch, envelope frames, filter switch, loop positions, segment reports, the
// fill hook and the drained test.
#include "voice_test.h"

namespace game::sound_b_engine {
namespace {

class VoiceControlsTest : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    v_ = Create(Config(2, 2));
    ASSERT_NE(v_, 0u);
    d_ = Word(v_ + voice::kDecoder);
  }
  uint32_t v_ = 0, d_ = 0;
};

TEST_F(VoiceControlsTest, StartResetsAnIdleOrFinishedDecoderOnly) {
  for (uint32_t state : {audio_b_base::decoder_base::kIdle, audio_b_base::decoder_base::kRunning, audio_b_base::decoder_base::kFinished}) {
    SCOPED_TRACE(state);
    rex::Store32(base(), d_ + audio_b_base::decoder_base::kRunState, state);
    rex::Store32(base(), d_ + audio_b_base::decoder_base::kEnable, 0);
    rex::Store32(base(), d_ + audio_b_base::decoder_base::kProduced, 77);
    rex::Store8(base(), d_ + audio_b_base::decoder_base::kInputEnded, 1);
    rex::Store32(base(), status_, 0);
    Call(addr::kSndBVoiceStart, {v_});
    const bool reset = state != audio_b_base::decoder_base::kRunning;
    EXPECT_EQ(Word(d_ + audio_b_base::decoder_base::kRunState), reset ? audio_b_base::decoder_base::kRunning : state);
    EXPECT_EQ(Word(d_ + audio_b_base::decoder_base::kEnable), reset ? 1u : 0u);
    EXPECT_EQ(Word(d_ + audio_b_base::decoder_base::kProduced), reset ? 0u : 77u);
    EXPECT_EQ(rex::Load8(base(), d_ + audio_b_base::decoder_base::kInputEnded), reset ? 0 : 1);
    EXPECT_EQ(Word(v_ + voice::kPlaying), 1u);
    EXPECT_EQ(Word(status_), 1u);
    EXPECT_EQ(Word(v_ + voice::kEnvelope + envelope::kState), envelope::kDelaying);  // started: its first segment
  }
  // The start delay runs only for a positive time; release and stop end it.
  for (float delay : {0.0f, -1.0f, 5.0f}) {
    CallF(addr::kSndBVoiceSetStartDelay, {v_}, {delay});
    rex::Store32(base(), v_ + voice::kDelay + delay_node::kElapsed, 999);
    Call(addr::kSndBVoiceStart, {v_});
    EXPECT_EQ(Word(v_ + voice::kDelay + delay_node::kElapsed), 0u);
    EXPECT_EQ(Word(v_ + voice::kDelay + delay_node::kEnabled), delay > 0.0f ? 1u : 0u) << delay;
  }
  Call(addr::kSndBVoiceRelease, {v_});
  EXPECT_EQ(Word(v_ + voice::kDelay + delay_node::kEnabled), 0u);
  EXPECT_EQ(Word(v_ + voice::kEnvelope + envelope::kState), envelope::kReleasing);
  Call(addr::kSndBVoiceStart, {v_});  // the envelope starts only from idle
  EXPECT_EQ(Word(v_ + voice::kEnvelope + envelope::kState), envelope::kReleasing);
  rex::Store32(base(), v_ + voice::kDelay + delay_node::kEnabled, 1);
  Call(addr::kSndBVoiceStop, {v_});
  EXPECT_EQ(Word(v_ + voice::kDelay + delay_node::kEnabled), 0u);
  EXPECT_EQ(Word(v_ + voice::kEnvelope + envelope::kState), envelope::kQuickFade);
}

// Ramped setters by (playing, paused): while audible the applied value keeps the old one.
TEST_F(VoiceControlsTest, GainsRampOnlyWhileAudible) {
  const uint32_t s = v_ + voice::kSend;
  const uint32_t cell = 4 * (3 * send::kRows + 5);
  struct Case { uint32_t playing, paused; bool ramps; };
  for (const Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{1, 1, false}, Case{1, 2, true}, Case{0, 2, false}}) {
    SCOPED_TRACE(::testing::Message() << "playing " << c.playing << " paused " << c.paused);
    rex::Store32(base(), v_ + voice::kPlaying, c.playing);
    Call(addr::kSndBVoiceSetPaused, {v_, c.paused});
    EXPECT_EQ(CallR(addr::kSndBVoiceIsPaused, {v_}), c.paused);
    rex::StoreF32(base(), s + send::kGain, 0.25f);
    rex::StoreF32(base(), s + send::kAppliedGain, 0.125f);
    CallF(addr::kSndBVoiceSetVolume, {v_}, {0.75});
    EXPECT_EQ(F(s + send::kGain), 0.75f);
    EXPECT_EQ(F(s + send::kAppliedGain), c.ramps ? 0.25f : 0.75f);
    rex::StoreF32(base(), s + send::kTarget + cell, 0.5f);
    rex::StoreF32(base(), s + send::kApplied + cell, 0.0f);
    CallF(addr::kSndBVoiceSetSend, {v_, 3, 5}, {2.0});
    EXPECT_EQ(F(s + send::kTarget + cell), 2.0f);
    EXPECT_EQ(F(s + send::kApplied + cell), c.ramps ? 0.5f : 2.0f);
    // The extra sends: negative gains are 0, and a ramp leaves the applied value alone.
    rex::StoreF32(base(), s + send::kTargetExtra + 8, 0.5f);
    rex::StoreF32(base(), s + send::kAppliedExtra + 8, 0.3f);
    CallF(addr::kSndBVoiceSetExtraSend, {v_, 2}, {-0.5});
    EXPECT_EQ(Bits(F(s + send::kTargetExtra + 8)), Bits(0.0f));
    EXPECT_EQ(F(s + send::kAppliedExtra + 8), c.ramps ? 0.3f : 0.0f);
  }
}

TEST_F(VoiceControlsTest, PitchSetsTheRatioAndTheResamplerStep) {
  const float rate_ratio = 32000.0f / 48000.0f;
  struct Case { double pitch; float ratio; };
  for (const Case c : {Case{0, 1.0f}, Case{1200, 2.0f}, Case{-1200, 0.5f}, Case{2400, 4.0f}, Case{9999, 16.0f},
                       Case{-1e9, 1.0f / 16.0f}, Case{700, float(std::pow(2.0, double(700.0f * (1.0f / 1200.0f))))}}) {
    SCOPED_TRACE(c.pitch);
    CallF(addr::kSndBVoiceSetPitch, {v_}, {c.pitch});
    EXPECT_EQ(Bits(F(v_ + voice::kPitchRatio)), Bits(c.ratio));
    EXPECT_EQ(Bits(F(v_ + voice::kResampler + resampler_node::kStep)), Bits(rate_ratio * c.ratio));
  }
  EXPECT_TRUE(notices().empty());
  // A source rate far above the mixer's: the step is limited by the resampler, with its notice.
  const uint32_t fast = Create(Config(2, 1, 48000.0f * 8));
  CallF(addr::kSndBVoiceSetPitch, {fast}, {4800});
  EXPECT_EQ(F(fast + voice::kPitchRatio), 16.0f);
  EXPECT_EQ(F(fast + voice::kResampler + resampler_node::kStep), 64.0f);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgStepTooLarge});
}

TEST_F(VoiceControlsTest, EnvelopeTimesBecomeFramesAtTheSourceRate) {
  CallF(addr::kSndBVoiceSetEnvelope, {v_}, {0.001, 0.5, 0.0, 2.0, 1e12, 0.25});
  const float want_times[] = {0.001f, 0.5f, 0.0f, 2.0f, 1e12f};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Bits(F(v_ + voice::kEnvelopeTime + 4 * i)), Bits(want_times[i]));
  EXPECT_EQ(F(v_ + voice::kEnvelopeLevel), 0.25f);
  // 32000 x t, truncated; 3.2e16 frames keep the low 32 bits of the saturating conversion.
  const uint32_t e = v_ + voice::kEnvelope;
  EXPECT_EQ(Word(e + envelope::kDelay), uint32_t(32000.0f * 0.001f));
  EXPECT_EQ(Word(e + envelope::kAttack), 16000u);
  EXPECT_EQ(Word(e + envelope::kHold), 0u);
  EXPECT_EQ(Word(e + envelope::kDecay), 64000u);
  EXPECT_EQ(Word(e + envelope::kRelease), uint32_t(uint64_t(int64_t(32000.0f * 1e12f))));
  EXPECT_EQ(F(e + envelope::kSustain), 0.25f);
}

TEST_F(VoiceControlsTest, FilterOffOnlyForZeroAndOne) {
  const uint32_t f = v_ + voice::kFilter;
  CallF(addr::kSndBVoiceSetFilter, {v_}, {0.0, 0.99});
  EXPECT_NE(F(f + filter_node::kCornerLow), 0.0f);
  EXPECT_NE(F(f + filter_node::kCornerHigh), 0.0f);
  CallF(addr::kSndBVoiceSetFilter, {v_}, {0.0, 1.0});
  EXPECT_EQ(F(f + filter_node::kCornerLow), 0.0f);
  EXPECT_EQ(F(f + filter_node::kCornerHigh), 0.0f);
}

TEST_F(VoiceControlsTest, LoopPositionFoldsThePlayPosition) {
  const uint32_t source = Word(v_ + voice::kSource);
  struct Case { uint8_t count; uint32_t a, b, pos, want; };
  const Case cases[] = {
      {2, 100, 50, 150, 150}, {2, 100, 50, 151, 101}, {2, 100, 50, 200, 100}, {2, 100, 50, 99, 99},
      {2, 100, 0, 500, 500},  {2, 0xFFFFFFF0u, 0x20, 0x20, 0},  // 32-bit: A + B is 0x10, so 0x20 folds
      {1, 30, 0, 100, 10},    {1, 0, 0, 100, 0},        {0, 100, 50, 151, 0}, {3, 100, 50, 151, 0},
      {2, 100, 50, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.count) << " " << c.a << " " << c.b << " " << c.pos);
    rex::Store8(base(), v_ + voice::kSegmentCount, c.count);
    rex::Store32(base(), v_ + voice::kSegmentLength, c.a);
    rex::Store32(base(), v_ + voice::kSegmentLength + 4, c.b);
    rex::Store32(base(), source + source_node::kFramesRead, c.pos);
    EXPECT_EQ(CallR(addr::kSndBVoiceLoopPosition, {v_}), c.want);
    EXPECT_EQ(CallR(addr::kSndBVoicePlayedFrames, {v_}), c.pos);
  }
}

TEST_F(VoiceControlsTest, SegmentReportsFillTheLengths) {
  // Before the count is known the first report fills the first length and every later one the second.
  Call(addr::kSndBVoiceOnSegmentLength, {v_, 10});
  Call(addr::kSndBVoiceOnSegmentLength, {v_, 20});
  Call(addr::kSndBVoiceOnSegmentLength, {v_, 30});
  EXPECT_EQ(Word(v_ + voice::kSegmentLength), 10u);
  EXPECT_EQ(Word(v_ + voice::kSegmentLength + 4), 30u);
  // A count is set once.
  Call(addr::kSndBVoiceSetSegmentCount, {v_, 1});
  Call(addr::kSndBVoiceSetSegmentCount, {v_, 2});
  EXPECT_EQ(rex::Load8(base(), v_ + voice::kSegmentCount), 1);
  // With one segment, every report overwrites the slot the index names.
  const uint32_t w = Create(Config(2, 1));
  Call(addr::kSndBVoiceSetSegmentCount, {w, 1});
  Call(addr::kSndBVoiceOnSegmentLength, {w, 10});
  Call(addr::kSndBVoiceOnSegmentLength, {w, 20});
  EXPECT_EQ(Word(w + voice::kSegmentLength), 20u);
  EXPECT_EQ(Word(w + voice::kSegmentLength + 4), 0u);
}

TEST_F(VoiceControlsTest, FillCallsTheUserThenTheDecoderAndTheDrainedTestStopsIt) {
  constexpr uint32_t kUserFill = kTestWindow + 0x30;
  auto& user = FakeAt(kUserFill);
  auto& process = FakeAt(addr::kSndBPcmDecoderProcess);
  Call(addr::kSndBVoiceSetFillCallback, {v_, kUserFill, 0x1234});
  const uint32_t bus = NewBus(8, 128);
  Call(addr::kSndBVoiceFillHook, {v_, 0});  // no bus: nothing
  EXPECT_EQ(user.count(), 0u);
  Call(addr::kSndBVoiceFillHook, {v_, bus});
  ASSERT_EQ(user.count(), 1u);
  EXPECT_EQ(uint32_t(user.calls()[0].r3), 0x1234u);
  EXPECT_EQ(uint32_t(user.calls()[0].r4), 8u);
  EXPECT_EQ(uint32_t(user.calls()[0].r5), 128u);
  ASSERT_EQ(process.count(), 1u);
  EXPECT_EQ(uint32_t(process.calls()[0].r3), d_);
  EXPECT_EQ(uint32_t(process.calls()[0].r4), 128u);

  Call(addr::kSndBVoiceStart, {v_});
  // Not drained while input may still come, nor with a whole sample readable in the first output.
  EXPECT_EQ(CallR(addr::kSndBVoiceIsDrained, {v_}), 0u);
  Call(addr::kSndBVoiceEndOfInput, {v_});
  EXPECT_EQ(rex::Load8(base(), d_ + audio_b_base::decoder_base::kInputEnded), 1);
  const uint32_t out0 = Word(v_ + voice::kOutput), region = Scratch();
  auto put = [&](uint32_t stream, uint32_t n) {
    Call(ba::kSndBStreamLockForWrite, {stream, region});
    Call(ba::kSndBStreamCommitWrite, {stream, region, n});
  };
  put(out0, 4);
  EXPECT_EQ(CallR(addr::kSndBVoiceIsDrained, {v_}), 0u);
  Call(addr::kSndBVoiceAfterFill, {v_});
  EXPECT_EQ(Word(v_ + voice::kPlaying), 1u);
  Call(ba::kSndBStreamLockForRead, {out0, region});
  Call(ba::kSndBStreamCommitRead, {out0, region, 1});  // three bytes left: less than a sample
  put(input_, 1);
  EXPECT_EQ(CallR(addr::kSndBVoiceIsDrained, {v_}), 0u);
  Call(ba::kSndBStreamLockForRead, {input_, region});
  Call(ba::kSndBStreamCommitRead, {input_, region, 1});
  EXPECT_EQ(CallR(addr::kSndBVoiceIsDrained, {v_}), 1u);
  Call(addr::kSndBVoiceAfterFill, {v_});
  EXPECT_EQ(Word(v_ + voice::kPlaying), 0u);
  EXPECT_EQ(Word(status_), 0u);
  EXPECT_EQ(Word(d_ + audio_b_base::decoder_base::kEnable), 0u);
  // A voice without channels or status word drains once its input has ended and run empty.
  const uint32_t cfg = Config(2, 0);
  rex::Store32(base(), cfg + voice_config::kStatusWord, 0);
  const uint32_t none = Create(cfg);
  ASSERT_NE(none, 0u);
  Call(addr::kSndBVoiceStart, {none});
  EXPECT_EQ(Word(none + voice::kPlaying), 1u);
  Call(addr::kSndBVoiceEndOfInput, {none});
  Call(addr::kSndBVoiceAfterFill, {none});
  EXPECT_EQ(Word(none + voice::kPlaying), 0u);
  // A finished envelope drains a voice whatever its streams hold.
  const uint32_t w = Create(Config(2, 1));
  Call(addr::kSndBVoiceStart, {w});
  EXPECT_EQ(CallR(addr::kSndBVoiceIsDrained, {w}), 0u);
  rex::Store32(base(), w + voice::kEnvelope + envelope::kState, envelope::kFinished);
  EXPECT_EQ(CallR(addr::kSndBVoiceIsDrained, {w}), 1u);
  // The state is asked at its address: a hook there is reached after a fill and its answer counts.
  const uint32_t x = Create(Config(2, 1));
  Call(addr::kSndBVoiceStart, {x});
  Call(addr::kSndBVoiceAfterFill, {x});
  EXPECT_EQ(Word(x + voice::kPlaying), 1u);
  rex::testing::Fake& state = FakeAt(addr::kSndBEnvelopeNodeState).Returns(envelope::kFinished);
  Call(addr::kSndBVoiceAfterFill, {x});
  ASSERT_EQ(state.count(), 1u);
  EXPECT_EQ(uint32_t(state.calls()[0].r3), x + voice::kEnvelope);
  EXPECT_EQ(Word(x + voice::kPlaying), 0u);
  EXPECT_NE(Word(x + voice::kEnvelope + envelope::kState), envelope::kFinished);  // the hook's answer, not the field
}

}  // namespace
}  // namespace game::sound_b_engine
