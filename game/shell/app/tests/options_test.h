/*
 * Runs the options code against fakes that answer with simple, predictable patterns and keep the
 * arguments of the calls the tests inspect. Set-up lays the fakes first and then runs the options
 * init, so each test starts from default records with no pad bound. A test then calls the code by
 * address, usually after Frame() has bound record 0, and looks at the guest records and at the
 * captured calls. Reads are only noted down: the test fills the destination and calls the
 * completion itself. The patterns are repeated in the expected values of the tests, so the two
 * must change together.
 */
#pragma once
// The options block's fixture: the pad layer, the sound layer and the system services as fakes that
// record what the block hands them; the content job keeps a read until the test delivers it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "shell_test.h"

namespace game::shell::testing {

constexpr uint32_t kRecord0 = addr::kOptionsRecord0Data;
// Record 1 is placed by its distance from record 0's data; the tests add the other profile_options
// offsets to kRecord0 in the same way.
constexpr uint32_t kRecord1 = kRecord0 + profile_options::kRecord1;

class OptionsTest : public ShellTest {
 protected:
  struct PadConfig {
    uint32_t player, preset;
    std::vector<uint16_t> bindings;
  };
  // The fields follow the request's argument registers r3 to r8 in order, because the fake fills
  // them by position.
  struct Read {
    uint32_t pad, destination, size, completion, word1, word2;
  };

  void SetUp() override {
    ShellTest::SetUp();
    // Control defaults: seven floats 0.5, 1.5, ...; a preset's bindings are 10 x preset + i.
    FakeAt(input::addr::kOptionsControlDefaults).Does([](PPCContext& c, uint8_t* b) {
      // The floats start 4 bytes past the pointer; the bytes before them are left as they were.
      for (uint32_t i = 0; i < 7; ++i) rex::StoreF32(b, uint32_t(c.r3) + 4 + 4 * i, 0.5f + float(i));
    });
    FakeAt(input::addr::kControlPresetLoad).Does([](PPCContext& c, uint8_t* b) {
      // Preset 2 gives 20 to 25, so a binding shows which preset and which slot it came from.
      for (uint32_t i = 0; i < 6; ++i) rex::Store16(b, uint32_t(c.r3) + 2 * i, uint16_t(10 * c.r4 + i));
    });
    FakeAt(input::addr::kControlBlockDiffers).Does([](PPCContext& c, uint8_t* b) {
      c.r3 = std::memcmp(rex::HostPtr(b, uint32_t(c.r3)), rex::HostPtr(b, uint32_t(c.r4)), 32) != 0;
    });
    FakeAt(input::addr::kPadApplyControlConfig).Does([this](PPCContext& c, uint8_t* b) {
      PadConfig p{uint32_t(c.r3), uint32_t(c.r4), {}};
      // The bindings are copied during the call, since the guest memory behind the pointer may be
      // reused before the test looks.
      for (uint32_t i = 0; i < 6; ++i) p.bindings.push_back(rex::Load16(b, uint32_t(c.r5) + 2 * i));
      pad_configs_.push_back(p);
    });
    FakeAt(input::addr::kInputCopyPlayerState).Does([](PPCContext& c, uint8_t* b) {
      // Bindings from 900 up cannot come from presets 0 to 2, which makes it plain when the
      // player's current state was used in place of a block.
      rex::Store32(b, uint32_t(c.r4), 2);
      for (uint32_t i = 0; i < 6; ++i) rex::Store16(b, uint32_t(c.r5) + 2 * i, uint16_t(900 + i));
      rex::FillGuest(b, uint32_t(c.r6), 0x77, 32);
    });
    FakeAt(hud::addr::kRecordsCopyDefaults).Does([](PPCContext& c, uint8_t* b) {
      // The byte wraps at 256: index 37 gives 259, stored as 3, matching the & 255 in the Python
      // reference.
      for (uint32_t i = 0; i < options_record::kRecordsTableSize; ++i) rex::Store8(b, uint32_t(c.r3) + i, uint8_t(i * 7));
    });
    FakeAt(emu_hooks::addr::kParamTripleClear).Does([](PPCContext& c, uint8_t* b) {
      rex::FillGuest(b, uint32_t(c.r3), 0, 3);
    });
    FakeAt(emu_hooks::addr::kParamTripleDefault).Does([](PPCContext& c, uint8_t* b) {
      rex::Store8(b, uint32_t(c.r3), 0);
      rex::Store8(b, uint32_t(c.r3) + 1, 2);
      rex::Store8(b, uint32_t(c.r3) + 2, 0);
    });
    FakeAt(sound::addr::kSoundVolumeFloor).Returns(uint64_t(int64_t(-960)));
    effects_ = &FakeAt(sound::addr::kSoundApplyLevel);
    music_ = &FakeAt(sound::addr::kSoundStreamApplyIfReady);
    // The member is read at each call, so a test can change the active user after set-up; the
    // music fake below works the same way with music_muted_.
    FakeAt(services::addr::kActiveUserIndex).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint64_t(int64_t(active_user_)); });
    FakeAt(services::addr::kIsUserReadyOrActive).Returns(1);
    FakeAt(services::addr::kAwardFlush);
    FakeAt(services::addr::kSystemMusicPlaying).Does([this](PPCContext& c, uint8_t*) { c.r3 = music_muted_; });
    awards_ = &FakeAt(services::addr::kSetPendingAwardBit);
    settings_ = &FakeAt(services::addr::kAwardTableAdd);
    FakeAt(services::addr::kAwardTableClear);
    writes_ = &FakeAt(services::addr::kContentWriteRecord);
    FakeAt(services::addr::kContentReadRecord).Does([this](PPCContext& c, uint8_t*) {
      // Nothing is written to the destination here, which lets a test check the live record
      // between the request and its completion.
      reads_.push_back({uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7), uint32_t(c.r8)});
    });
    record_callbacks_ = &FakeAt(services::addr::kContentSetRecordCallback);
    // The init comes last because the defaults it writes are taken from the fakes above.
    Call(addr::kOptionsInit);
  }

  // The active user becomes the pad of record 0, as each frame makes it.
  void Frame() { Call(addr::kOptionsFrameUpdate); }

  std::string Bytes(uint32_t address, uint32_t size) const {
    std::string s(size, '\0');
    rex::CopyFromGuest(base(), address, s.data(), size);
    return s;
  }
  int32_t Int(uint32_t address) const { return int32_t(rex::Load32(base(), address)); }

  int32_t active_user_ = 0;
  uint32_t music_muted_ = 0;
  std::vector<PadConfig> pad_configs_;
  std::vector<Read> reads_;
  rex::testing::Fake* effects_ = nullptr;
  rex::testing::Fake* music_ = nullptr;
  rex::testing::Fake* awards_ = nullptr;
  rex::testing::Fake* settings_ = nullptr;
  rex::testing::Fake* writes_ = nullptr;
  rex::testing::Fake* record_callbacks_ = nullptr;
};

}  // namespace game::shell::testing
