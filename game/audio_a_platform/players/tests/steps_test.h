/*
 * Tests drive a player one step at a time: they change the plain fields that stand for the sound,
 * the output and the queue, run the step, then look at the state byte and the recorded calls. The
 * fakes read those fields when they are called, so a change made after SetUp counts from the next
 * call on. SetUp has to run first, since it makes the guest record, the reader and the two rings
 * that the helpers work on.
 */
#pragma once
// The fixture of the player steps' and loop callbacks' tests: a player record over real channel
// rings whose reader, output, sound controls and source are scripted fakes that record their calls.
#include <cstdint>
#include <map>
#include <vector>

#include "game/audio_a_core/sound_records.h"
#include "players_test.h"

namespace game::audio_a_platform::testing {

class StepsTest : public PlayersTest {
 protected:
  // Guest addresses that go into the player record as its source, output and request queue. This
  // class allocates nothing at them.
  static constexpr uint32_t kSource = 0x4F100000u, kOutput = 0x4F200000u, kQueue = 0x4F300000u;

  // What the faked reader getters answer. The defaults describe a two-channel sound without a
  // loop: 100000 samples at 48000 Hz, a little over two seconds.
  struct Sound {
    int8_t reader_state = audio_a_core::stream_reader::kHeader;
    int32_t channels = 2, rate = 48000, loop = 0, format = 0, samples_per_block = 32, total = 100000;
    int32_t loop_start_sample = 0, loop_start_byte = 0, loop_end_sample = 0, loop_end_byte = 0;
  };

  void SetUp() override {
    PlayersTest::SetUp();
    FakeSource();
    // The answer goes through int64_t, so a negative field is sign-extended over the whole
    // register: -1 comes back as 0xFFFFFFFFFFFFFFFF.
    auto value = [this](uint32_t f, auto get) {
      FakeAt(f).Does([this, get](PPCContext& c, uint8_t*) { c.r3 = uint64_t(int64_t(get(sound_))); });
    };
    value(ac::kSndAReaderChannels, [](const Sound& s) { return s.channels; });
    value(ac::kSndAReaderSampleRate, [](const Sound& s) { return s.rate; });
    value(ac::kSndAReaderLoopEnabled, [](const Sound& s) { return s.loop; });
    value(ac::kSndAReaderFormatCode, [](const Sound& s) { return s.format; });
    value(ac::kSndAReaderSamplesPerBlock, [](const Sound& s) { return s.samples_per_block; });
    value(ac::kSndAReaderTotalSamples, [](const Sound& s) { return s.total; });
    value(ac::kSndAReaderLoopStartSample, [](const Sound& s) { return s.loop_start_sample; });
    value(ac::kSndAReaderLoopStartByte, [](const Sound& s) { return s.loop_start_byte; });
    value(ac::kSndAReaderLoopEndSample, [](const Sound& s) { return s.loop_end_sample; });
    value(ac::kSndAReaderLoopEndByte, [](const Sound& s) { return s.loop_end_byte; });
    // Only the reader made below has a scripted state; for another record the answer is the signed
    // byte at its offset 1. reader_ is compared at call time, so it may be set after this fake is
    // installed.
    FakeAt(ac::kSndAGetStateByte).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = uint64_t(int64_t(uint32_t(c.r3) == reader_ ? sound_.reader_state : int8_t(rex::Load8(base(), uint32_t(c.r3) + 1))));
    });
    FakeAt(ac::kSndAOutputBufferedSamples).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(buffered_); });
    FakeAt(ac::kSndAOutputVoiceState).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(voice_state_); });
    FakeAt(addr::kSndAGetQueueState).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(queue_state_); });
    for (uint32_t f : {ac::kSndAReaderSetStepSize, ac::kSndAReaderSetLimit, ac::kSndAReaderSetMarkBytes,
                       ac::kSndAReaderSetMarkSamples, ac::kSndAReaderSetLimitCallback, ac::kSndAReaderSetPosition,
                       ac::kSndAReaderGetDecoderParams, ac::kSndAReaderSetDecoderParams, ac::kSndAReaderRunHook3,
                       ac::kSndAReaderStop, ac::kSndAReaderReset, ac::kSndAReaderService, ac::kSndAOutputSetRate,
                       ac::kSndAOutputSetChannelCount, ac::kSndAOutputResetIf, ac::kSndAOutputStartOrStop,
                       ac::kSndAOutputSetEndOfData, ac::kSndASetPlayerVolume, ac::kSndASetPlayerPitch,
                       ac::kSndASetChannelPosition, ac::kSndAStopPlayback, ac::kSndAPlayerStartNamedRead,
                       ac::kSndASetPlayerLoop}) {
      // Five argument registers are kept however many the function takes, so the later ones may
      // hold leftovers. r3 is not written, and the caller finds its own first argument there as
      // the result.
      FakeAt(f).Does([this, f](PPCContext& c, uint8_t*) {
        calls_[f].push_back({c.r3, c.r4, c.r5, c.r6, c.r7});
        // Runs inside the service call, once that call is recorded, so a test can change the sound
        // or the buffered count in the middle of a step.
        if (f == ac::kSndAReaderService && after_service_) after_service_();
      });
    }
    // The two pitch values go back through the guest pointers in r4 and r5, not in r3.
    FakeAt(ac::kSndAGetPlayerPitch).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), uint32_t(pitch_[0]));
      rex::Store32(b, uint32_t(c.r5), uint32_t(pitch_[1]));
    });
    reader_ = Alloc(audio_a_core::stream_reader::kBytes);
    player_ = Alloc(audio_a_core::player::kBytes);
    rings_[0] = NewRing(audio_a_core::player::kChannelRingBytes, 0, audio_a_core::player::kChannelOverhangBytes);
    rings_[1] = NewRing(audio_a_core::player::kChannelRingBytes, 0, audio_a_core::player::kChannelOverhangBytes);
    rex::Store8(base(), player_ + audio_a_core::player::kInUse, 1);
    rex::Store8(base(), player_ + audio_a_core::player::kState, uint8_t(audio_a_core::player::kOpening));
    rex::Store8(base(), player_ + audio_a_core::player::kChannelCount, 2);
    rex::Store32(base(), player_ + audio_a_core::player::kReader, reader_);
    rex::Store32(base(), player_ + audio_a_core::player::kSource, kSource);
    rex::Store32(base(), player_ + audio_a_core::player::kOutput, kOutput);
    rex::Store32(base(), player_ + audio_a_core::player::kRequestQueue, kQueue);
    rex::Store32(base(), player_ + audio_a_core::player::kChannelRings, rings_[0]);
    rex::Store32(base(), player_ + audio_a_core::player::kChannelRings + 4, rings_[1]);
    rex::Store32(base(), player_ + audio_a_core::player::kTicksPerSecond, 60);
    rex::Store8(base(), player_ + audio_a_core::player::kStopCheckOff, 1);
    // The largest signed 32-bit number, which no sector held as a signed word can exceed.
    rex::Store32(base(), player_ + audio_a_core::player::kEndSector, 0x7FFFFFFF);
  }

  void Step() { Run(addr::kSndAPlayerStep, {player_}); }
  int8_t State() { return int8_t(U8(player_ + audio_a_core::player::kState)); }
  void SetState(int8_t s) { rex::Store8(base(), player_ + audio_a_core::player::kState, uint8_t(s)); }
  // Asking for a function that was never called adds an empty list, so a test can check the size
  // without looking for the key first. An entry holds r3 to r7 in that order.
  const std::vector<std::vector<uint64_t>>& Calls(uint32_t f) { return calls_[f]; }
  // Puts `bytes` of data into a ring's data side.
  void Fill(uint32_t ring, int32_t bytes) {
    // The same region record serves both calls: the take on side 0 and the commit on side 1. No
    // sample bytes are written here.
    const uint32_t rg = Alloc(8);
    rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kTake, {0, uint32_t(bytes), rg});
    rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kCommit, {1, rg});
  }

  Sound sound_;
  uint32_t player_ = 0, reader_ = 0, rings_[2] = {};
  int32_t buffered_ = 0, voice_state_ = 0, queue_state_ = 0, pitch_[2] = {0, 0};
  std::map<uint32_t, std::vector<std::vector<uint64_t>>> calls_;
  std::function<void()> after_service_;
};

}  // namespace game::audio_a_platform::testing
