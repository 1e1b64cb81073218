#pragma once
// The fixture of the player steps' and loop callbacks' tests: a player record over real channel
// rings whose reader, output, sound controls and source are scripted fakes that record their calls.
#include <cstdint>
#include <map>
#include <vector>

#include "game/audio_a_core/sound_records.h"
#include "players_test.h"

namespace game::audio_a_platform::testing {

namespace sr = audio_a_core::stream_reader;

class StepsTest : public PlayersTest {
 protected:
  static constexpr uint32_t kSource = 0x4F100000u, kOutput = 0x4F200000u, kQueue = 0x4F300000u;

  struct Sound {
    int8_t reader_state = sr::kHeader;
    int32_t channels = 2, rate = 48000, loop = 0, format = 0, samples_per_block = 32, total = 100000;
    int32_t loop_start_sample = 0, loop_start_byte = 0, loop_end_sample = 0, loop_end_byte = 0;
  };

  void SetUp() override {
    PlayersTest::SetUp();
    FakeSource();
    auto value = [this](uint32_t f, auto get) {
      FakeAt(f).Does([this, get](PPCContext& c, uint8_t*) { c.r3 = uint64_t(int64_t(get(sound_))); });
    };
    value(core::kSndAReaderChannels, [](const Sound& s) { return s.channels; });
    value(core::kSndAReaderSampleRate, [](const Sound& s) { return s.rate; });
    value(core::kSndAReaderLoopEnabled, [](const Sound& s) { return s.loop; });
    value(core::kSndAReaderFormatCode, [](const Sound& s) { return s.format; });
    value(core::kSndAReaderSamplesPerBlock, [](const Sound& s) { return s.samples_per_block; });
    value(core::kSndAReaderTotalSamples, [](const Sound& s) { return s.total; });
    value(core::kSndAReaderLoopStartSample, [](const Sound& s) { return s.loop_start_sample; });
    value(core::kSndAReaderLoopStartByte, [](const Sound& s) { return s.loop_start_byte; });
    value(core::kSndAReaderLoopEndSample, [](const Sound& s) { return s.loop_end_sample; });
    value(core::kSndAReaderLoopEndByte, [](const Sound& s) { return s.loop_end_byte; });
    FakeAt(core::kSndAGetStateByte).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = uint64_t(int64_t(uint32_t(c.r3) == reader_ ? sound_.reader_state : int8_t(rex::Load8(base(), uint32_t(c.r3) + 1))));
    });
    FakeAt(core::kSndAOutputBufferedSamples).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(buffered_); });
    FakeAt(core::kSndAOutputVoiceState).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(voice_state_); });
    FakeAt(addr::kSndAGetQueueState).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(queue_state_); });
    for (uint32_t f : {core::kSndAReaderSetStepSize, core::kSndAReaderSetLimit, core::kSndAReaderSetMarkBytes,
                       core::kSndAReaderSetMarkSamples, core::kSndAReaderSetLimitCallback, core::kSndAReaderSetPosition,
                       core::kSndAReaderGetDecoderParams, core::kSndAReaderSetDecoderParams, core::kSndAReaderRunHook3,
                       core::kSndAReaderStop, core::kSndAReaderReset, core::kSndAReaderService, core::kSndAOutputSetRate,
                       core::kSndAOutputSetChannelCount, core::kSndAOutputResetIf, core::kSndAOutputStartOrStop,
                       core::kSndAOutputSetEndOfData, core::kSndASetPlayerVolume, core::kSndASetPlayerPitch,
                       core::kSndASetChannelPosition, core::kSndAStopPlayback, core::kSndAPlayerStartNamedRead,
                       core::kSndASetPlayerLoop}) {
      FakeAt(f).Does([this, f](PPCContext& c, uint8_t*) {
        calls_[f].push_back({c.r3, c.r4, c.r5, c.r6, c.r7});
        if (f == core::kSndAReaderService && after_service_) after_service_();
      });
    }
    FakeAt(core::kSndAGetPlayerPitch).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), uint32_t(pitch_[0]));
      rex::Store32(b, uint32_t(c.r5), uint32_t(pitch_[1]));
    });
    reader_ = Alloc(sr::kBytes);
    player_ = Alloc(pl::kBytes);
    rings_[0] = NewRing(pl::kChannelRingBytes, 0, pl::kChannelOverhangBytes);
    rings_[1] = NewRing(pl::kChannelRingBytes, 0, pl::kChannelOverhangBytes);
    rex::Store8(base(), player_ + pl::kInUse, 1);
    rex::Store8(base(), player_ + pl::kState, uint8_t(pl::kOpening));
    rex::Store8(base(), player_ + pl::kChannelCount, 2);
    rex::Store32(base(), player_ + pl::kReader, reader_);
    rex::Store32(base(), player_ + pl::kSource, kSource);
    rex::Store32(base(), player_ + pl::kOutput, kOutput);
    rex::Store32(base(), player_ + pl::kRequestQueue, kQueue);
    rex::Store32(base(), player_ + pl::kChannelRings, rings_[0]);
    rex::Store32(base(), player_ + pl::kChannelRings + 4, rings_[1]);
    rex::Store32(base(), player_ + pl::kTicksPerSecond, 60);
    rex::Store8(base(), player_ + pl::kStopCheckOff, 1);
    rex::Store32(base(), player_ + pl::kEndSector, 0x7FFFFFFF);
  }

  void Step() { Run(addr::kSndAPlayerStep, {player_}); }
  int8_t State() { return int8_t(U8(player_ + pl::kState)); }
  void SetState(int8_t s) { rex::Store8(base(), player_ + pl::kState, uint8_t(s)); }
  const std::vector<std::vector<uint64_t>>& Calls(uint32_t f) { return calls_[f]; }
  // Puts `bytes` of data into a ring's data side.
  void Fill(uint32_t ring, int32_t bytes) {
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
