#pragma once
// What the players' tests share: players of a scripted voice (the voice unit and the voice's controls
// are fakes that record what reaches them), control and parameter blocks in guest memory, and the
// real base services for heaps, input streams and locks.

#include <cstring>
#include <string>
#include <vector>

#include "game/sound_b_engine/player_layouts.h"
#include "game/sound_b_engine/testing/voice_decoder_test.h"

namespace game::sound_b_engine {

class PlayersTest : public VoiceDecoderTest {
 protected:
  static constexpr uint32_t kUnitDestroy = kTestWindow + 0x40;
  static constexpr uint32_t kHeapBytes = 16384;

  void SetUp() override {
    VoiceDecoderTest::SetUp();
    FakeAt(addr::kSndBPlayerUnitHeapSize).Returns(kHeapBytes);
    FakeAt(addr::kSndBPlayerDataHeapSize).Returns(kHeapBytes);
    unit_class_ = NewClass({{0, kUnitDestroy}});
    FakeAt(kUnitDestroy).Does([this](PPCContext& c, uint8_t*) { destroyed_units_.push_back(uint32_t(c.r3)); });
    unit_create_ = &FakeAt(addr::kSndBVoiceUnitCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t cfg = uint32_t(c.r3);
      last_config_.clear();
      for (uint32_t i = 0; i < voice_unit::kCfgSize / 4; ++i) last_config_.push_back(rex::Load32(b, cfg + 4 * i));
      if (fail_unit_) {
        c.r3 = 0;
        return;
      }
      const uint32_t unit = Alloc(voice_unit::kSize), voice = Alloc(64);
      rex::Store32(b, unit, unit_class_);
      rex::Store32(b, unit + voice_unit::kVoice, voice);
      rex::Store32(b, voice, rex::Load32(b, cfg + voice_unit::kCfgStatusWord));  // where the voice's busy word is
      rex::Store32(b, voice + 4, 0);                                            // not paused
      c.r3 = unit;
    });
    for (uint32_t a : {addr::kSndBVoiceRelease, addr::kSndBVoiceStop, addr::kSndBVoiceSetPitch, addr::kSndBVoiceSetStartDelay,
                       addr::kSndBVoiceSetEnvelope, addr::kSndBVoiceSetFilter, addr::kSndBVoiceSetVolume,
                       addr::kSndBVoiceSetExtraSend, addr::kSndBVoiceSetSegmentCount, addr::kSndBVoiceUnitSetInputEnded}) {
      FakeAt(a).Does([this, a](PPCContext& c, uint8_t*) { Record(a, c); });
    }
    // The voice sets its busy word when it starts; it is paused as it was last told.
    FakeAt(addr::kSndBVoiceStart).Does([this](PPCContext& c, uint8_t* b) {
      Record(addr::kSndBVoiceStart, c);
      rex::Store32(b, rex::Load32(b, uint32_t(c.r3)), 1);
    });
    FakeAt(addr::kSndBVoiceSetPaused).Does([this](PPCContext& c, uint8_t* b) {
      Record(addr::kSndBVoiceSetPaused, c);
      paused_ = uint32_t(c.r4);
      rex::Store32(b, uint32_t(c.r3) + 4, paused_);
    });
    FakeAt(addr::kSndBVoiceIsPaused).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r3) + 4); });
    sends_ = &FakeAt(addr::kSndBVoiceSetSend);
    FakeAt(addr::kSndBVoicePlayedFrames).Returns(1234);
    FakeAt(addr::kSndBVoiceLoopPosition).Returns(77);
  }

  struct VoiceCall {
    uint32_t routine;
    uint32_t r3, r4;
    double f1;
  };
  void Record(uint32_t routine, const PPCContext& c) { voice_calls_.push_back({routine, uint32_t(c.r3), uint32_t(c.r4), c.f1}); }
  size_t CallsTo(uint32_t routine) const {
    size_t n = 0;
    for (const auto& v : voice_calls_) n += v.routine == routine;
    return n;
  }

  // A control block, a parameter block (channels, codec kind 2, the given group key) and the two
  // heap work areas: one player record.
  uint32_t NewRecord(uint32_t channels = 2, uint32_t key = 0) {
    const uint32_t record = Alloc(player2::kPlayerRecordSize);
    const uint32_t control = Alloc(player_control::kSize), params = Alloc(player_params::kSize);
    rex::FillGuest(base(), control, 0, player_control::kSize);
    rex::FillGuest(base(), params, 0, player_params::kSize);
    rex::Store8(base(), params + player_params::kChannels, uint8_t(channels));
    rex::Store32(base(), params + player_params::kCodecKind, 2);
    rex::Store32(base(), params + player_params::kGroupKey, key);
    LayWords(record, {control, params, Alloc(kHeapBytes), Alloc(kHeapBytes)});
    return record;
  }
  // A player made the way the pool makes one, from the kit's allocator.
  uint32_t NewPlayer(uint32_t record, uint32_t pool = 0, uint32_t index = 3) {
    if (pool == 0) pool = FakePool();
    const uint32_t creation = Alloc(player2::kRecSize);
    LayWords(creation, {allocator(), allocator(), 0x5150, pool, index, record});
    return uint32_t(CallR(addr::kSndBPoolPlayerCreate, {creation}));
  }
  // A pool record with only what a player reads of it: the unit context word and no groups.
  uint32_t FakePool() {
    const uint32_t pool = Alloc(player_pool::kSize);
    rex::FillGuest(base(), pool, 0, player_pool::kSize);
    rex::Store32(base(), pool + player_pool::kUnitContext, 0xC0C0);
    return pool;
  }
  uint32_t Control(uint32_t player) { return Word(player + player2::kControl); }
  uint32_t Params(uint32_t player) { return Word(player + player2::kParams); }
  uint32_t State(uint32_t player) { return Word(Control(player) + player_control::kState); }
  uint8_t Pause(uint32_t player) { return rex::Load8(base(), player + player2::kPause); }
  void Command(uint32_t player, uint32_t bits) { rex::Store32(base(), Control(player) + player_control::kCommands, bits); }
  // One pool-style update: the player's update, then its commands cleared.
  void Update(uint32_t player, uint32_t bits = 0) {
    Command(player, bits);
    Call(addr::kSndBPlayerUpdate, {player});
    Command(player, 0);
  }
  // What the voice does with its input: takes `n` bytes from the reading side and hands them back used.
  uint32_t Consume(uint32_t player, uint32_t n) {
    const uint32_t input = Word(player + player2::kInput), region = Alloc(8);
    Call(ba::kSndBStreamLock, {input, 1, n, region});
    const uint32_t got = Word(region + 4);
    if (got != 0) Call(ba::kSndBStreamDeliver, {input, 0, region});
    return got;
  }
  void Submit(uint32_t player, uint32_t slot, uint32_t address, uint32_t size) {
    rex::Store32(base(), Control(player) + player_control::kSubmitAddress + 4 * slot, address);
    rex::Store32(base(), Control(player) + player_control::kSubmitSize + 4 * slot, size);
  }
  std::pair<uint32_t, uint32_t> Completed(uint32_t player, uint32_t slot) {
    return {Word(Control(player) + player_control::kCompletedAddress + 4 * slot), Word(Control(player) + player_control::kCompletedSize + 4 * slot)};
  }

  uint32_t unit_class_ = 0;
  uint32_t paused_ = 0;  // the last pause flag a voice was given
  bool fail_unit_ = false;
  std::vector<uint32_t> last_config_;
  std::vector<uint32_t> destroyed_units_;
  std::vector<VoiceCall> voice_calls_;
  rex::testing::Fake* unit_create_ = nullptr;
  rex::testing::Fake* sends_ = nullptr;
};

}  // namespace game::sound_b_engine
