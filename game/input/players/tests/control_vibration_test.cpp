// Control settings (defaults, comparison, presets, applying a configuration) and vibration requests
// (motor priorities and clamping, a player's requests, a wheel's effect request).

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "players_test.h"

namespace game::input::testing {
namespace {

using ControlSettingsTest = PlayersTest;

// Two default blocks are made and one field of the second is changed. A float counts as different
// when it is off by more than kStep, in either direction; exactly kStep still counts as equal. A
// NaN also counts as equal, because no comparison with it is true.
TEST_F(ControlSettingsTest, BlocksDifferBeyondTheTolerance) {
  const uint32_t a = Alloc(32), b = Alloc(32);
  struct Case {
    const char* name;
    uint32_t offset;  // field of b changed
    bool byte;
    // Added to the field's default value. It plays no part when byte is set, and a NaN is stored
    // as it is.
    float delta;
    uint32_t differs;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"equal", control_block::kDeadZone, false, 0.0f, 0},
      {"dead zone within the tolerance", control_block::kDeadZone, false, kStep * 0.5f, 0},
      {"dead zone at the tolerance", control_block::kDeadZone, false, kStep, 0},
      {"dead zone past the tolerance", control_block::kDeadZone, false, kStep * 2, 1},
      {"last float past it", control_block::kPedalTwoHigh, false, -kStep * 2, 1},
      {"vibration byte", control_block::kVibration, true, 0, 1},
      {"shift byte", control_block::kShiftInverted, true, 0, 1},
      {"unread byte", 2, true, 0, 0},
      {"a NaN difference", control_block::kSaturation, false, nan, 0},
  };
  for (const Case& c : cases) {
    // Both blocks go back to the defaults for each case, so the one field changed below is the
    // only difference between them.
    Call(addr::kOptionsControlDefaults, {a});
    Call(addr::kOptionsControlDefaults, {b});
    if (c.byte) {
      // 5 differs from both byte defaults, 1 for vibration and 0 for the inverted shift.
      rex::Store8(base(), b + c.offset, 5);
    } else {
      rex::StoreF32(base(), b + c.offset, std::isnan(c.delta) ? c.delta : rex::LoadF32(base(), b + c.offset) + c.delta);
    }
    Call(addr::kControlBlockDiffers, {a, b});
    EXPECT_EQ(uint32_t(Result()), c.differs) << c.name;
  }
}

TEST_F(ControlSettingsTest, DefaultsAndPresetCodes) {
  const uint32_t block = Alloc(32);
  Call(addr::kOptionsControlDefaults, {block});
  EXPECT_EQ(rex::Load8(base(), block + control_block::kVibration), 1);
  EXPECT_EQ(rex::Load8(base(), block + control_block::kShiftInverted), 0);
  // The seven floats follow each other from offset 4. The two pedals share the low limit, but each
  // has its own high one.
  const float expected[7] = {kGain, kDeadZone, kSaturation, kPedalLow, kPedalHigh, kPedalLow, kPedalTwoHigh};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(rex::LoadF32(base(), block + 4 + 4 * i), expected[i]) << i;

  const uint32_t codes = Alloc(12);
  // The three preset numbers, one of them far out of range, must all give the same six codes.
  for (uint32_t preset : {0u, 2u, 0xFFFFFFFFu}) {
    // Clearing the buffer keeps the codes of the preset before from passing for this one's.
    rex::FillGuest(base(), codes, 0, 12);
    Call(addr::kControlPresetLoad, {codes, preset});
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(rex::Load16(base(), codes + 2 * i), kPresetRow[i].second) << preset;
  }
}

TEST_F(ControlSettingsTest, ApplyingAConfigurationOnAPadAndAWheel) {
  // The fake stands in for the guest function at this address and records its calls, so the test
  // can see when a level is sent and with which registers.
  auto& level = FakeAt(addr::kPadSetRecordFloat);
  const uint32_t codes = Alloc(12), block = Alloc(32);
  for (uint32_t i = 0; i < 6; ++i) rex::Store16(base(), codes + 2 * i, uint16_t(50 + i));
  Call(addr::kOptionsControlDefaults, {block});
  rex::StoreF32(base(), block + control_block::kOutputLevel, 0.25f);
  rex::Store8(base(), block + control_block::kShiftInverted, 1);
  // Bindings 6-11 of the record differ from the row; the masks stay.
  for (uint32_t i = 0; i < 12; ++i) {
    // A binding takes 8 bytes: a 32-bit mask, then a 16-bit code at offset 4. The 999 marks codes
    // that were not rewritten, and the varied masks show that applying a configuration leaves them
    // alone.
    rex::Store16(base(), Record(1) + 8 * i + 4, 999);
    rex::Store32(base(), Record(1) + 8 * i, 0x10000u << (i % 8));
  }
  rex::Store32(base(), Record(1) + player_record::kPreset, 9);

  SetPad(1, 0, false);
  Call(addr::kPadApplyControlConfig, {1, 1, codes, block});
  for (uint32_t i = 0; i < 12; ++i) {
    // The caller's six codes fill bindings 0 to 5, and the preset row supplies 6 to 11.
    EXPECT_EQ(rex::Load16(base(), Record(1) + 8 * i + 4), i < 6 ? 50 + i : kPresetRow[i].second) << i;
    EXPECT_EQ(rex::Load32(base(), Record(1) + 8 * i), 0x10000u << (i % 8)) << i;
  }
  EXPECT_EQ(Word(Record(1) + player_record::kPreset), 0);
  EXPECT_EQ(rex::Load8(base(), Record(1) + player_record::kControls + control_block::kShiftInverted), 1);
  EXPECT_EQ(level.count(), 0u);  // a gamepad has no output level

  SetPad(1, 0, true);
  rex::Store32(base(), Record(1) + player_record::kPreset, 9);
  rex::Store16(base(), Record(1) + 4, 999);
  // A null codes address applies the settings block by itself. The markers set again above show
  // that the bindings and the preset were not touched.
  Call(addr::kPadApplyControlConfig, {1, 0, 0, block});
  EXPECT_EQ(Word(Record(1) + player_record::kPreset), 9);  // no codes: bindings and preset stay
  EXPECT_EQ(rex::Load16(base(), Record(1) + 4), 999);
  // The wheel gets the block's output level on its own pad. The count must hold before calls()[0]
  // is read, so it is asserted.
  ASSERT_EQ(level.count(), 1u);
  EXPECT_EQ(uint32_t(level.calls()[0].r3), addr::kPadBlock);
  EXPECT_EQ(uint32_t(level.calls()[0].r4), 1u);
  EXPECT_EQ(level.calls()[0].f1, 0.25);

  // With no bound pad there is no device to send a level to, and player 2 does not exist, so the
  // count stays at the wheel's single call.
  rex::Store32(base(), Record(1) + player_record::kPad, uint32_t(-1));
  Call(addr::kPadApplyControlConfig, {1, 0, 0, block});
  Call(addr::kPadApplyControlConfig, {2, 0, codes, block});
  EXPECT_EQ(level.count(), 1u);
}

class VibrationTest : public PlayersTest {
 protected:
  // The same address sum as StartSlot uses, so the tests look at the slots that the requests
  // write.
  uint32_t Slot(uint32_t port, uint32_t motor) { return PadAt(port) + pad_record::kMotors + pad_record::kMotorSize * motor; }
  // Writes the slot straight to memory, past the priority check, so a test can put a weaker
  // request over a stronger one.
  void Hold(uint32_t port, uint32_t motor, float level, int32_t frames, int32_t priority) {
    rex::StoreF32(base(), Slot(port, motor) + pad_record::kMotorLevel, level);
    rex::Store32(base(), Slot(port, motor) + pad_record::kMotorPollsLeft, uint32_t(frames));
    rex::Store32(base(), Slot(port, motor) + pad_record::kMotorPriority, uint32_t(priority));
  }
  struct Motor {
    float level;
    int32_t frames, priority;
    bool operator==(const Motor&) const = default;
  };
  Motor Read(uint32_t port, uint32_t motor) {
    return {rex::LoadF32(base(), Slot(port, motor) + pad_record::kMotorLevel), Word(Slot(port, motor) + pad_record::kMotorPollsLeft),
            Word(Slot(port, motor) + pad_record::kMotorPriority)};
  }
};

TEST_F(VibrationTest, MotorPrioritiesAndClamping) {
  struct Case {
    const char* name;
    bool both;
    uint32_t pad, motor;
    int32_t frames, priority;
    float level;
    // A request wins a slot when its priority is at least the one stored there, and a refused one
    // leaves the level and frames alone too. With both motors at priority 3, slot 0 keeps its 5
    // while slot 1, at 0, is taken.
    Motor slot0, slot1;  // after, from slot 0 at {0.5, 7, 5} and slot 1 at {0.25, 3, 0}
  };
  const Case cases[] = {
      {"weaker is ignored", false, 0, 0, 10, 2, 0.8f, {0.5f, 7, 5}, {0.25f, 3, 0}},
      {"equal replaces", false, 0, 0, 10, 5, 0.8f, {0.8f, 10, 5}, {0.25f, 3, 0}},
      {"clamped high", false, 0, 1, 4, 0, 1.7f, {0.5f, 7, 5}, {1.0f, 4, 0}},
      {"clamped low", false, 0, 1, 4, 1, -0.2f, {0.5f, 7, 5}, {0.0f, 4, 1}},
      {"both, each on its own", true, 0, 0, 9, 3, 0.6f, {0.5f, 7, 5}, {0.6f, 9, 3}},
      {"both, stronger", true, 0, 0, 9, 6, 0.6f, {0.6f, 9, 6}, {0.6f, 9, 6}},
      {"no pad", true, uint32_t(-1), 0, 9, 9, 0.6f, {0.5f, 7, 5}, {0.25f, 3, 0}},
      {"motor 2", false, 0, 2, 9, 9, 0.6f, {0.5f, 7, 5}, {0.25f, 3, 0}},
  };
  for (const Case& c : cases) {
    // Both slots are set again for each case, as an accepted request would otherwise raise the
    // priority the next one has to meet.
    Hold(0, 0, 0.5f, 7, 5);
    Hold(0, 1, 0.25f, 3, 0);
    // The level travels in f1, outside the integer arguments listed in the call.
    ctx.f1 = c.level;
    if (c.both) {
      Call(addr::kPadMotorsStart, {addr::kPadBlock, c.pad, uint32_t(c.frames), uint32_t(c.priority)});
    } else {
      Call(addr::kPadMotorStart, {addr::kPadBlock, c.pad, uint32_t(c.frames), uint32_t(c.priority), c.motor});
    }
    EXPECT_EQ(Read(0, 0), c.slot0) << c.name;
    EXPECT_EQ(Read(0, 1), c.slot1) << c.name;
  }
}

TEST_F(VibrationTest, PlayerRequestsFollowTheBoundPadAndTheSetting) {
  // Player 1 on pad 2 keeps the two numbers apart, so a request that used the player number as the
  // pad would land in the wrong slots.
  rex::Store32(base(), Record(1) + player_record::kPad, 2);
  auto start = [&](uint32_t player, uint32_t motor, uint32_t force, float level, int32_t priority = 0) {
    ctx.f1 = level;
    // The second argument is never read, hence the arbitrary 0xDEAD.
    Call(addr::kPlayerVibrationStart, {player, 0xDEAD, 10, uint32_t(priority), motor, force});
  };
  start(1, 1, 0, 0.75f);
  EXPECT_EQ(Read(2, 1), (Motor{0.75f, 10, 0}));
  EXPECT_EQ(Read(2, 0), (Motor{0.0f, 0, 0}));
  // A motor number above 1 selects both motors. The equal priority of 0 is enough to replace the
  // 0.75 already running in slot 1.
  start(1, 0xFFFFFFFFu, 1, 1.0f);  // both motors, as the restart's caller asks
  EXPECT_EQ(Read(2, 0), (Motor{1.0f, 10, 0}));
  EXPECT_EQ(Read(2, 1), (Motor{1.0f, 10, 0}));

  rex::Store8(base(), Record(1) + player_record::kControls + control_block::kVibration, 0);
  // Slot 0 still runs from the request before, so it is cleared by hand; otherwise a refused start
  // could not be told from an accepted one.
  Hold(2, 0, 0.0f, 0, 0);
  start(1, 0, 0, 0.5f);
  EXPECT_EQ(Read(2, 0), (Motor{0.0f, 0, 0}));  // vibration off
  start(1, 0, 0x100, 0.5f);                    // only the force byte counts
  EXPECT_EQ(Read(2, 0), (Motor{0.0f, 0, 0}));
  // The force flag gets past the vibration setting, but the request still has to win the slot by
  // priority.
  start(1, 0, 1, 0.5f, 4);
  EXPECT_EQ(Read(2, 0), (Motor{0.5f, 10, 4}));

  // Stops always act, whatever the setting and the priority.
  Call(addr::kPlayerVibrationStop, {1, 0});
  EXPECT_EQ(Read(2, 0), (Motor{0.0f, 0, 0}));
  EXPECT_EQ(Read(2, 1), (Motor{1.0f, 10, 0}));
  // As with a start, a motor number above 1 means both, so the motor that was still running stops
  // too.
  Call(addr::kPlayerVibrationStop, {1, 7});
  EXPECT_EQ(Read(2, 1), (Motor{0.0f, 0, 0}));
  // After a stop any priority starts the slot again.
  start(1, 0, 1, 0.3f, 0);
  // The slot was last started with priority 4, which would have refused this 0; the stop put the
  // stored priority back to 0.
  EXPECT_EQ(Read(2, 0), (Motor{0.3f, 10, 0}));

  start(2, 0, 1, 0.9f);  // no third player
  Call(addr::kPlayerVibrationStop, {2, 0});
  EXPECT_EQ(Read(0, 0), (Motor{0.0f, 0, 0}));
  // Pad 2 has the same number as the refused player, so its slot would show a player number
  // wrongly used as a pad.
  EXPECT_EQ(Read(2, 0), (Motor{0.3f, 10, 0}));
}

TEST_F(VibrationTest, AWheelTakesTheEffectRequestAndItsLevel) {
  auto& request = FakeAt(addr::kPadSetEffectRequest);
  auto& level = FakeAt(addr::kPadSetRecordFloat);
  auto& empty = FakeAt(assets::addr::kEmptyDebugMessage);
  // The stored level 0.625 differs from the scale 0.5 passed in, so the checks below can tell
  // which of the two reached each call.
  rex::StoreF32(base(), Record(0) + player_record::kControls + control_block::kOutputLevel, 0.625f);
  SetPad(0, 0, false);
  ctx.f1 = 0.5;
  Call(addr::kPlayerPadSetFloat, {0, 3});
  Call(addr::kPlayerPadHookCall, {0, 1});
  // On a gamepad both functions return before any call. The count of one level call asserted
  // further down covers this pass as well.
  EXPECT_EQ(request.count(), 0u);
  EXPECT_EQ(empty.count(), 0u);

  SetPad(0, 0, true);
  ctx.f1 = 0.5;
  Call(addr::kPlayerPadSetFloat, {0, 3});
  ASSERT_EQ(request.count(), 1u);
  EXPECT_EQ(request.calls()[0].r3, addr::kPadBlock);
  EXPECT_EQ(request.calls()[0].r4, 0u);
  EXPECT_EQ(request.calls()[0].r5, 3u);
  EXPECT_EQ(request.calls()[0].f1, 0.5);
  ASSERT_EQ(level.count(), 1u);
  // f1 is loaded twice: with the caller's scale for the effect request, then with the player's
  // output level for this call.
  EXPECT_EQ(level.calls()[0].f1, 0.625);
  Call(addr::kPlayerPadHookCall, {0, 1});
  EXPECT_EQ(empty.count(), 1u);
  // Player 5 is turned away before its record is read, so the count stays at 1.
  Call(addr::kPlayerPadSetFloat, {5, 3});
  EXPECT_EQ(request.count(), 1u);
}

}  // namespace
}  // namespace game::input::testing
