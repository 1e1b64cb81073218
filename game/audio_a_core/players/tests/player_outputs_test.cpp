// Player outputs and the sound controls against recording voice operations.
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/player_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_core::testing {
namespace {

// Checks player outputs and the player controls above them with the voice layer replaced by fakes,
// so no sound is rendered. SetUp puts a recorder behind the voice operations; a test runs guest
// code by address, then reads back the recorded calls, the reported error texts and the record
// fields in guest memory. Tests steer the fakes through members such as create_fails_ and
// own_level_, which are read when the fake is called. The global sound lock is held from SetUp to
// TearDown. NewPlayer empties the recorded calls, so counts begin after the player is built.
constexpr uint32_t kVoice = 0x4FF00000u;  // the voice the recording create hands out

class PlayerOutputsTest : public rex::testing::GuestTest {
 protected:
  // Holds the faked address, registers r3 to r6 and f1. The registers are copied whatever the
  // operation takes, so a field beyond its real arguments has no meaning.
  struct VoiceCall {
    uint32_t function, voice, a, b, c;
    float f1;
  };

  void SetUp() override {
    GuestTest::SetUp();
    Run(addr::kSndAGlobalLockAcquire);
    FakeAt(addr::kSndAReportError).Does([this](PPCContext& c, uint8_t* b) {
      errors_.push_back(rex::LoadString(b, uint32_t(c.r3), 256));
    });
    for (uint32_t f : {ap::kSndAVoiceSetSource, ap::kSndAVoiceReset, ap::kSndAVoiceDestroy, ap::kSndAVoiceStart,
                       ap::kSndAVoiceSetLevel, ap::kSndAVoiceSetPitch, ap::kSndAVoiceSetSendLevel,
                       ap::kSndAVoicePause, ap::kSndAVoiceResume, ap::kSndAVoiceService, ap::kSndAVoiceSetEndOfData,
                       ap::kSndAVoiceSetRate, ap::kSndAVoiceSetChannelCount, ap::kSndAOutputCommit}) {
      // The address is captured by value because the loop variable is gone when the fake runs. r3
      // carries both the first argument and the result, so it is recorded before 0 is put in it.
      FakeAt(f).Does([this, f](PPCContext& c, uint8_t*) {
        calls_.push_back({f, uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), float(c.f1)});
        c.r3 = 0;
      });
    }
    FakeAt(ap::kSndAVoiceCreate).Does([this](PPCContext& c, uint8_t* b) {
      // The voice goes out through the address in r3 and the status through r3 itself, so the
      // store must come before the result. A failure gives a null voice and -1.
      rex::Store32(b, uint32_t(c.r3), create_fails_ ? 0 : kVoice);
      c.r3 = create_fails_ ? uint64_t(int64_t(-1)) : 0;
    });
    // The queries from here on are not recorded, so a test can ask for them without changing its
    // call counts. The voice queries answer through the address in r4, the reader queries in r3.
    FakeAt(ap::kSndAVoiceGetState).Does([this](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r4), voice_state_); });
    FakeAt(ap::kSndAVoiceIsPaused).Does([this](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r4), voice_paused_); });
    // The value needs more than 32 bits, so a test can see which half reaches the caller.
    FakeAt(ap::kSndAVoiceGetPosition).Does([](PPCContext& c, uint8_t* b) { rex::Store64(b, uint32_t(c.r4), 0x100000123ull); });
    FakeAt(ap::kSndAVoiceGetRate).Does([](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r4), 44100); });
    FakeAt(addr::kSndAReaderOwnLevel).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(own_level_); });
    FakeAt(addr::kSndAReaderChannels).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(sound_channels_); });
    FakeAt(addr::kSndAReaderChannelPosition).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = uint32_t(own_position_[uint32_t(c.r4) & 1]);
    });
    // With the whole pool zeroed, the first output created takes record 0, which the creation test
    // relies on.
    rex::FillGuest(base(), addr::kPlayerOutputs, 0, player_output::kCount * player_output::kBytes);
  }
  void TearDown() override {
    Run(addr::kSndAGlobalLockRelease);
    GuestTest::TearDown();
  }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  // A player output over two rings, and a player of `channels` channels holding it.
  uint32_t NewPlayer(int8_t channels = 2) {
    // The rings are marker addresses; the faked voice takes the pointer to them and never reads
    // them.
    const uint32_t rings = Alloc(8);
    rex::Store32(base(), rings, 0x11110000);
    rex::Store32(base(), rings + 4, 0x22220000);
    const uint32_t output = Run(addr::kSndAPlayerOutputCreate, {rings, uint32_t(channels)});
    EXPECT_NE(output, 0u);
    // The player record is filled in by hand instead of being created, so it has just the fields
    // the controls under test need.
    const uint32_t player = Alloc(player::kBytes);
    rex::Store8(base(), player + player::kInUse, 1);
    rex::Store8(base(), player + player::kChannelCount, uint8_t(channels));
    rex::Store32(base(), player + player::kOutput, output);
    rex::Store32(base(), player + player::kReader, 0x33330000);
    rex::Store8(base(), player + player::kUseSoundLevels, 1);
    // Drops the calls made while the output was created. Reported errors are kept.
    calls_.clear();
    return player;
  }
  std::vector<VoiceCall> CallsTo(uint32_t function) {
    std::vector<VoiceCall> result;
    for (const VoiceCall& c : calls_) {
      if (c.function == function) result.push_back(c);
    }
    return result;
  }
  // The send levels set on each speaker by the last position (one call per speaker, in order).
  std::vector<float> SendLevels(uint32_t channel) {
    std::vector<float> levels;
    for (const VoiceCall& c : CallsTo(ap::kSndAVoiceSetSendLevel)) {
      if (c.a == channel) levels.push_back(c.f1);
    }
    return levels;
  }
  static float Level(uint32_t distance) {
    // The unit is a tenth of a decibel: distance 0 gives 0 and distance 10 gives 200 * log10(0.5),
    // about -60.2. At 15 the cosine reaches zero and the logarithm has no finite value, so silence
    // is the fixed floor -960.
    return distance >= 15 ? -960.0f : float(200.0 * std::log10(std::cos(distance * std::numbers::pi / 30.0)));
  }
  int32_t S32(uint32_t a) { return int32_t(rex::Load32(base(), a)); }

  std::vector<std::string> errors_;
  std::vector<VoiceCall> calls_;
  bool create_fails_ = false;
  uint32_t voice_state_ = 0, voice_paused_ = 0;
  int32_t own_level_ = 0, sound_channels_ = 2;
  // -128 stands for an automatic position; the other values are added to the position the player
  // asks for.
  int32_t own_position_[2] = {-128, -128};
};

TEST_F(PlayerOutputsTest, CreationTakesTheFirstFreeRecordAndGivesTheVoiceTheRingsAtTheVoicesRingSize) {
  const uint32_t rings = Alloc(8);
  rex::Store32(base(), rings, 0xAAAA0000);
  const uint32_t output = Run(addr::kSndAPlayerOutputCreate, {rings, 1});
  EXPECT_EQ(output, addr::kPlayerOutputs);
  EXPECT_EQ(S32(output + player_output::kInUse), 1);
  EXPECT_EQ(S32(output + player_output::kChannelCount), 1);
  EXPECT_EQ(rex::Load32(base(), output + player_output::kVoice), kVoice);
  EXPECT_EQ(rex::Load32(base(), output + player_output::kChannelRings), 0xAAAA0000u);
  const auto sources = CallsTo(ap::kSndAVoiceSetSource);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].voice, kVoice);
  EXPECT_EQ(sources[0].a, rings);
  EXPECT_EQ(sources[0].b, 1u);
  EXPECT_EQ(sources[0].c, 8224u);

  create_fails_ = true;
  // Nothing is written to the error list here either, as the later check on errors_ shows.
  EXPECT_EQ(Run(addr::kSndAPlayerOutputCreate, {rings, 1}), 0u);
  EXPECT_EQ(S32(output + player_output::kBytes + player_output::kInUse), 0) << "the record stays free";
  create_fails_ = false;
  // Starts at record 1 and expects it on the first try, so the failed creation above cannot have
  // used up a record.
  for (uint32_t i = 1; i < player_output::kCount; ++i) ASSERT_EQ(Run(addr::kSndAPlayerOutputCreate, {rings, 1}), output + i * player_output::kBytes);
  EXPECT_EQ(Run(addr::kSndAPlayerOutputCreate, {rings, 1}), 0u) << "all 32 in use";
  EXPECT_TRUE(errors_.empty());

  Run(addr::kSndAPlayerOutputDestroy, {output});
  // The count covers the whole test, so neither the successful creations nor the failed ones reset
  // a voice.
  EXPECT_EQ(CallsTo(ap::kSndAVoiceReset).size(), 1u);
  EXPECT_EQ(CallsTo(ap::kSndAVoiceDestroy).size(), 1u);
  EXPECT_EQ(S32(output + player_output::kInUse), 0);
  // The search starts again from the first record, so a freed slot is reused at once even when the
  // other records are taken.
  EXPECT_EQ(Run(addr::kSndAPlayerOutputCreate, {rings, 1}), output);
}

TEST_F(PlayerOutputsTest, PitchIsKeptInCentsAndGivenToTheVoiceAsAPowerOfTwo) {
  const uint32_t player = NewPlayer();
  const uint32_t output = rex::Load32(base(), player + player::kOutput);
  const uint32_t semitones = Alloc(4), cents = Alloc(4);
  struct Case {
    int32_t semitones, cents, stored, got_semitones, got_cents;
  };
  // Stored cents are semitones * 100 + cents, and reading back divides by 100 towards zero. So -3
  // and 25 store -275 and come back as -2 and -75: the same pitch, but not the pair that was set.
  // Both parts of a result carry the same sign or are zero.
  for (const Case c : {Case{1, -50, 50, 0, 50}, Case{-1, -50, -150, -1, -50}, Case{12, 0, 1200, 12, 0},
                       Case{-3, 25, -275, -2, -75}}) {
    calls_.clear();
    Run(addr::kSndASetPlayerPitch, {player, uint32_t(c.semitones), uint32_t(c.cents)});
    EXPECT_EQ(S32(output + player_output::kPitch), c.stored);
    Run(addr::kSndAGetPlayerPitch, {player, semitones, cents});
    EXPECT_EQ(S32(semitones), c.got_semitones) << c.stored;
    EXPECT_EQ(S32(cents), c.got_cents) << c.stored;
    const auto pitches = CallsTo(ap::kSndAVoiceSetPitch);
    ASSERT_EQ(pitches.size(), 1u);
    // The ratio is 2 to the power of cents / 1200, so -275 cents gives about 0.853 and 1200 cents
    // gives 2.
    EXPECT_FLOAT_EQ(pitches[0].f1, float(std::pow(2.0, c.semitones / 12.0 + c.cents / 1200.0))) << c.stored;
  }
  Run(addr::kSndAGetPlayerPitch, {player, 0, 0});  // null outs are not written
}

// Each position's distance from the speakers picks the table's gains: a constant-power pan between
// left (-15), centre (0) and right (15); the surround and low-frequency speakers stay silent.
TEST_F(PlayerOutputsTest, APositionSendsEachSpeakerTheGainOfItsDistance) {
  const uint32_t player = NewPlayer();
  const uint32_t output = rex::Load32(base(), player + player::kOutput);
  // Turns table entries back into linear gains and compares them with the cosine. Distance 15 is
  // left out because silence has no cosine to compare with.
  for (uint32_t d = 0; d < 15; ++d) {
    EXPECT_NEAR(std::pow(10.0, rex::LoadF32(base(), addr::kPositionGains + 4 * d) / 200.0), std::cos(d * std::numbers::pi / 30.0),
                1e-6);
  }
  for (int32_t p = -15; p <= 15; ++p) {
    calls_.clear();
    // A negative position travels as its 32-bit pattern and must be read back as signed by the
    // output.
    Run(addr::kSndAOutputSetChannelPosition, {output, 1, uint32_t(p)});
    const std::vector<float> levels = SendLevels(1);
    ASSERT_EQ(levels.size(), 6u);
    // For position 5 the distances are 20, 10 and 5: the left speaker is silent, the right gets
    // about -60.2 and the centre about -12.5. The linear gains 0.5 and 0.866 have squares that add
    // up to 1, which keeps the power constant.
    EXPECT_FLOAT_EQ(levels[0], Level(uint32_t(std::abs(p + 15))));
    EXPECT_FLOAT_EQ(levels[1], Level(std::min<uint32_t>(uint32_t(std::abs(p - 15)), 15)));
    EXPECT_FLOAT_EQ(levels[2], Level(std::min<uint32_t>(uint32_t(std::abs(p)), 15)));
    for (uint32_t s = 3; s < 6; ++s) EXPECT_EQ(levels[s], -960.0f);
    // The output keeps a 32-bit position per channel, so channel 1 is 4 bytes in. It holds the
    // requested value, not a distance.
    EXPECT_EQ(S32(output + player_output::kChannelPosition + 4), p);
  }
}

TEST_F(PlayerOutputsTest, ThePlayersPositionIsClampedAddedToTheSoundsAndAutomaticOnStereoSounds) {
  const uint32_t player = NewPlayer();
  // Automatic on a stereo sound: channel 0 at the left speaker, channel 1 mirrored.
  Run(addr::kSndASetChannelPosition, {player, 0, uint32_t(-128)});
  // Mirrored means position 15: distance 30 from the left speaker and 0 from the right.
  Run(addr::kSndASetChannelPosition, {player, 1, uint32_t(-128)});
  EXPECT_EQ(SendLevels(0), (std::vector<float>{Level(0), Level(15), Level(15), -960, -960, -960}));
  EXPECT_EQ(SendLevels(1), (std::vector<float>{Level(15), Level(0), Level(15), -960, -960, -960}));
  // The player keeps the automatic mark itself, not the position worked out from it, so a later
  // sound with another channel count can be placed afresh.
  EXPECT_EQ(int16_t(rex::Load16(base(), player + player::kChannelPosition)), -128);
  // A mono sound's automatic position is the centre.
  sound_channels_ = 1;
  calls_.clear();
  Run(addr::kSndASetChannelPosition, {player, 0, uint32_t(-128)});
  // Position 0 is at distance 0 from the centre speaker, which therefore gets full level.
  EXPECT_EQ(SendLevels(0)[2], Level(0));
  // The sound's own position 10 with a requested 15 sends 25: distances 15, 10, 15.
  own_position_[1] = 10;
  calls_.clear();
  Run(addr::kSndASetChannelPosition, {player, 1, 15});
  EXPECT_EQ(SendLevels(1), (std::vector<float>{Level(15), Level(10), Level(15), -960, -960, -960}));
  // 40 is stored as 15; a sound level is ignored when the player does not use them.
  rex::Store8(base(), player + player::kUseSoundLevels, 0);
  calls_.clear();
  Run(addr::kSndASetChannelPosition, {player, 1, 40});
  // Positions in the player record are 16 bits wide, so channel 1 is 2 bytes in, unlike the 32-bit
  // ones of the output.
  EXPECT_EQ(int16_t(rex::Load16(base(), player + player::kChannelPosition + 2)), 15);
  // The sound's own 10 is still set in the fake, yet the right speaker is at distance 0, which
  // shows the position sent was 15. A sum of 25 would have left distance 10.
  EXPECT_EQ(SendLevels(1)[1], Level(0));
  EXPECT_TRUE(errors_.empty());
  // Channel 2 is refused; a channel the player does not have is stored and reported.
  calls_.clear();
  Run(addr::kSndASetChannelPosition, {player, 2, 0});
  // The refusal comes before any voice operation.
  EXPECT_TRUE(calls_.empty());
  const uint32_t mono = NewPlayer(1);
  Run(addr::kSndASetChannelPosition, {mono, 1, uint32_t(-7)});
  // Storing happens before the check against the player's channel count, so the field changes
  // although an error is reported.
  EXPECT_EQ(int16_t(rex::Load16(base(), mono + player::kChannelPosition + 2)), -7);
  EXPECT_TRUE(calls_.empty());
  // Reports are compared in order, so the text of each refusal is tied to its cause.
  EXPECT_EQ(errors_, (std::vector<std::string>{"set channel position: channel must be 0 or 1",
                                               "set channel position: the player has no such channel"}));
}

TEST_F(PlayerOutputsTest, TheVolumeAddsTheSoundsOwnLevel) {
  const uint32_t player = NewPlayer();
  const uint32_t output = rex::Load32(base(), player + player::kOutput);
  own_level_ = -40;
  Run(addr::kSndASetPlayerVolume, {player, uint32_t(-100)});
  // The player keeps the requested volume and the output keeps the sum, -100 + -40 = -140. If the
  // sum went back into the player, setting a volume again would add the sound's level twice.
  EXPECT_EQ(int16_t(rex::Load16(base(), player + player::kVolume)), -100);
  EXPECT_EQ(S32(output + player_output::kLevel), -140);
  rex::Store8(base(), player + player::kUseSoundLevels, 0);
  Run(addr::kSndASetPlayerVolume, {player, uint32_t(-100)});
  const auto levels = CallsTo(ap::kSndAVoiceSetLevel);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].f1, -140.0f);
  // The sound's level is still -40 here, but the cleared flag keeps it out of the sum.
  EXPECT_EQ(levels[1].f1, -100.0f);
}

TEST_F(PlayerOutputsTest, OperationsReachTheVoiceOnlyWhenThereIsOne) {
  const uint32_t player = NewPlayer();
  const uint32_t output = rex::Load32(base(), player + player::kOutput);
  voice_state_ = 1;
  EXPECT_EQ(Run(addr::kSndAOutputVoiceState, {output}), 0u) << "a starting voice is not playing";
  voice_state_ = 2;
  EXPECT_EQ(Run(addr::kSndAOutputVoiceState, {output}), 2u);
  voice_paused_ = 7;
  // Any non-zero answer from the voice must come back as exactly 1, hence the odd value 7.
  EXPECT_EQ(Run(addr::kSndAIsPlayerPaused, {player}), 1u);
  const uint32_t position = Alloc(4), rate = Alloc(4);
  Run(addr::kSndAOutputGetPosition, {output, position, rate});
  EXPECT_EQ(rex::Load32(base(), position), 0x123u) << "the low 32 bits";
  EXPECT_EQ(rex::Load32(base(), rate), 44100u);
  EXPECT_EQ(Run(addr::kSndAOutputNoLimit, {output}), 0x7FFFFFFFu);
  Run(addr::kSndASetPlayerPaused, {player, 1});
  Run(addr::kSndASetPlayerPaused, {player, 0});
  Run(addr::kSndAOutputStartOrStop, {output, 1});
  Run(addr::kSndAOutputStartOrStop, {output, 2});
  Run(addr::kSndAOutputResetIf, {output, 0});
  // Five requests give four calls, so at least one of them must stop short of the voice. The count
  // is asserted first because the lines below index into the vector.
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_[0].function, ap::kSndAVoicePause);
  EXPECT_EQ(calls_[1].function, ap::kSndAVoiceResume);
  EXPECT_EQ(calls_[2].function, ap::kSndAVoiceStart);
  EXPECT_EQ(calls_[3].function, ap::kSndAVoiceReset);

  // Without a voice nothing reaches one, but pausing still asks (and the voice reports it).
  rex::Store32(base(), output + player_output::kVoice, 0);
  calls_.clear();
  // A marker value shows whether the position is written at all; zero could not be told from a
  // written zero.
  rex::Store32(base(), position, 0xEEEE);
  Run(addr::kSndAOutputGetPosition, {output, position, rate});
  EXPECT_EQ(rex::Load32(base(), position), 0xEEEEu);
  EXPECT_EQ(Run(addr::kSndAOutputVoiceState, {output}), 0u);
  EXPECT_EQ(Run(addr::kSndAIsPlayerPaused, {player}), 0u);
  Run(addr::kSndAOutputSetLevel, {output, uint32_t(-30)});
  Run(addr::kSndAOutputSetPitch, {output, 2, 0});
  Run(addr::kSndAOutputSetChannelPosition, {output, 0, 3});
  // Level, pitch and position are still stored without a voice, while the single call counted
  // below shows that none of them was sent.
  EXPECT_EQ(S32(output + player_output::kLevel), -30);
  EXPECT_EQ(S32(output + player_output::kPitch), 200);
  EXPECT_EQ(S32(output + player_output::kChannelPosition), 3);
  Run(addr::kSndASetPlayerPaused, {player, 1});
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].function, ap::kSndAVoicePause);
  // The pause went out with voice 0, so the null check is not made on this path by the control.
  EXPECT_EQ(calls_[0].voice, 0u);
}

TEST_F(PlayerOutputsTest, TheServiceStepsEveryVoiceInUseAndCommitsOnce) {
  Run(addr::kSndAOutputServiceAll);
  EXPECT_TRUE(calls_.empty()) << "no output in use: no commit";
  NewPlayer();
  NewPlayer();
  Run(addr::kSndAOutputServiceAll);
  // One commit follows both service calls, so the changes of the two voices are handed over
  // together.
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[0].function, ap::kSndAVoiceService);
  EXPECT_EQ(calls_[1].function, ap::kSndAVoiceService);
  EXPECT_EQ(calls_[2].function, ap::kSndAOutputCommit);
}

TEST_F(PlayerOutputsTest, ANullPlayerIsReportedByEveryControl) {
  const uint32_t out1 = Alloc(4), out2 = Alloc(4);
  Run(addr::kSndASetPlayerVolume, {0, 5});
  Run(addr::kSndASetChannelPosition, {0, 0, 0});
  Run(addr::kSndASetPlayerPitch, {0, 1, 0});
  Run(addr::kSndAGetPlayerPitch, {0, out1, out2});
  Run(addr::kSndASetPlayerPaused, {0, 1});
  EXPECT_EQ(Run(addr::kSndAIsPlayerPaused, {0}), 0u);
  // Six controls are called and six reports are expected in total; the null player also must not
  // lead to a voice call.
  EXPECT_EQ(errors_.size(), 6u);
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
}  // namespace game::audio_a_core::testing
