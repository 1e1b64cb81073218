/*
 * Drives the vibration routines (reset, start and frame step) against an emulated player object
 * and small effect tables laid in guest memory. A frame step picks the table by pad kind, advances
 * the running effect and may start another one from the object's fields. Tests poke those fields,
 * step, and then read the effect state in the mode block or the motor commands gathered by a fake.
 * Reset leaves no table chosen, so a step has to come before any direct start.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/mode_layout.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::emu_hooks {
namespace {

using ::testing::ElementsAre;

// Emulated addresses, 0x1000 apart so that the object fields used here, up to 0x281, do not
// overlap.
constexpr uint32_t kPlayer = 0x520000, kNeighbourA = 0x521000, kNeighbourB = 0x522000;

struct Motor {
  int32_t frames, priority, motor;
  float level;
  // Lets ElementsAre compare whole commands; the level is compared exactly, without tolerance.
  bool operator==(const Motor&) const = default;
};

// The defaults have no run time, so such an effect sends no motor command and shows only through
// its number in the state. Index 0 and 1 of the arrays are the two motors.
struct Effect {
  int32_t priority = 1, hold = 0, run[2] = {0, 0};
  float start[2] = {0, 0}, change[2] = {0, 0};
};

class VibrationTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    LayWords(machine::addr::kWorkRamPointerWord, {machine::addr::kWorkRam});
    tables_[0] = Alloc(vibration_effect::kSize * vibration_effect::kCount);
    tables_[1] = Alloc(vibration_effect::kSize * vibration_effect::kCount);
    const uint32_t floats = Alloc(8);
    Header(image_data::kVibrationTables, tables_[0]);
    Header(image_data::kVibrationTables + 1, tables_[1]);
    Header(image_data::kVibrationRefreshThreshold, floats);
    Header(image_data::kVibrationSpeedFactor, floats + 4);
    rex::Store32(base(), floats, std::bit_cast<uint32_t>(0.01f));
    rex::Store32(base(), floats + 4, std::bit_cast<uint32_t>(0.004f));
    // Gives each number of the first table a startable entry, so trigger tests need not define the
    // effects they expect. The second table is not filled here.
    for (uint32_t n = 0; n < vibration_effect::kCount; ++n) SetEffect(n, {});
    // The fakes read these members when called, so a test can change the answer between two steps.
    FakeAt(input::addr::kPlayerPadCapsFlag).Does([this](PPCContext& c, uint8_t*) { c.r3 = kind_; });
    FakeAt(bridges::addr::kRewindIsBrowsing).Does([this](PPCContext& c, uint8_t*) { c.r3 = restore_; });
    FakeAt(bridges::addr::kStateFlagsFirstOnly).Does([this](PPCContext& c, uint8_t*) { c.r3 = first_only_; });
    FakeAt(input::addr::kPlayerVibrationStart).Does([this](PPCContext& c, uint8_t*) {
      // These checks sit inside the fake and so apply to each motor command in all the tests.
      EXPECT_EQ(uint32_t(c.r3), 0u);
      EXPECT_EQ(uint32_t(c.r4), 0u);
      EXPECT_EQ(uint32_t(c.r8), 0u);
      motors_.push_back({int32_t(c.r5), int32_t(c.r6), int32_t(c.r7), float(c.f1)});
    });
    PokeWord(addr::kEmuObjectPointerWord, kPlayer);
    PokeWord(kPlayer + 0x8C, kNeighbourA);
    PokeWord(kPlayer + 0x90, kNeighbourB);
    // The pair state must be a value that starts nothing: a zero here would start effect 11 and
    // hide the other triggers.
    PokeByte(kPlayer + 0x281, 0xFF);
    Call(addr::kVibrationReset);
  }
  void Header(uint32_t word, uint32_t value) { rex::Store32(base(), addr::kImageDataHeader + 4 * word, value); }
  void SetEffect(uint32_t n, const Effect& e, uint32_t table = 0) {
    const uint32_t at = tables_[table] + vibration_effect::kSize * n;
    // The order of these words is the layout of an effect: priority, hold, two run times, two
    // start levels, two changes.
    LayWords(at, {uint32_t(e.priority), uint32_t(e.hold), uint32_t(e.run[0]), uint32_t(e.run[1]),
                  std::bit_cast<uint32_t>(e.start[0]), std::bit_cast<uint32_t>(e.start[1]),
                  std::bit_cast<uint32_t>(e.change[0]), std::bit_cast<uint32_t>(e.change[1])});
  }
  uint32_t WorkRam(uint32_t emulated) { return machine::addr::kWorkRam + (emulated - 0x500000); }
  void PokeByte(uint32_t emulated, uint8_t v) { rex::Store8(base(), WorkRam(emulated), v); }
  // Emulated halves and words are stored low byte first, unlike the guest words written by
  // Store32.
  void PokeHalf(uint32_t emulated, uint16_t v) {
    PokeByte(emulated, uint8_t(v));
    PokeByte(emulated + 1, uint8_t(v >> 8));
  }
  void PokeWord(uint32_t emulated, uint32_t v) {
    for (int i = 0; i < 4; ++i) PokeByte(emulated + i, uint8_t(v >> (8 * i)));
  }
  uint32_t State(uint32_t field) { return addr::kModeBlock + mode_block::kEffectState + field; }
  int32_t Get(uint32_t field) { return int32_t(rex::Load32(base(), State(field))); }
  float GetFloat(uint32_t field) { return std::bit_cast<float>(rex::Load32(base(), State(field))); }
  void Put(uint32_t field, int32_t v) { rex::Store32(base(), State(field), uint32_t(v)); }
  // The scale travels in the float register f1, so it has to be set before the call.
  void Start(uint32_t effect, uint32_t force = 1, double scale = 1.0) {
    ctx.f1 = scale;
    Call(addr::kVibrationStart, {effect, force});
  }
  void Step() { Call(addr::kVibrationFrameStep); }
  // The effect a fresh frame step starts from the object record as laid.
  int32_t Triggered(int32_t running = -1) {
    // Reset drops the priority to -1, so a hold left by an earlier case cannot keep the new effect
    // out. The running number is written by hand afterwards, because reset would clear it.
    Call(addr::kVibrationReset);
    Put(vibration_state::kEffect, running);
    Step();
    return Get(vibration_state::kEffect);
  }

  uint32_t tables_[2] = {};
  uint32_t kind_ = 0, restore_ = 0, first_only_ = 0;
  std::vector<Motor> motors_;
};

TEST_F(VibrationTest, NothingStartsBeforeTheFirstFrameStepOrWhileARunIsRestored) {
  SetEffect(3, {.priority = 5, .hold = 3, .run = {4, 0}, .start = {0.5f, 0}});
  // No step has run since the reset, so no table is chosen yet and the start is ignored.
  Start(3);
  EXPECT_EQ(Get(vibration_state::kEffect), -1);
  Step();
  EXPECT_EQ(Get(vibration_state::kTable), int32_t(tables_[0]));
  restore_ = 1;
  Start(3);
  restore_ = 0;
  first_only_ = 1;
  Start(3);
  EXPECT_EQ(Get(vibration_state::kEffect), -1);
  EXPECT_TRUE(motors_.empty());
  // Pad kinds other than 0 take the second table; a number past the table starts nothing.
  first_only_ = 0;
  kind_ = 2;
  Step();
  EXPECT_EQ(Get(vibration_state::kTable), int32_t(tables_[1]));
  Start(24);
  // Read as signed this is -1, the same number that marks the idle state, so it has to be refused
  // like 24.
  Start(0xFFFFFFFF);
  EXPECT_EQ(Get(vibration_state::kEffect), -1);
}

TEST_F(VibrationTest, PriorityAndHoldDecideWhichEffectRuns) {
  // Effect 1 is the one running; 2 has the same priority, 3 a lower one and 4 a higher one.
  SetEffect(1, {.priority = 5, .hold = 2});
  SetEffect(2, {.priority = 5, .hold = 1});
  SetEffect(3, {.priority = 4, .hold = 1});
  SetEffect(4, {.priority = 6, .hold = 1});
  Step();
  Start(1);
  EXPECT_EQ(Get(vibration_state::kEffect), 1);
  EXPECT_TRUE(motors_.empty());  // no run time: no motor command, yet it holds
  Step();                        // hold 2 -> 1
  EXPECT_EQ(Get(vibration_state::kHold), 1);
  // With hold 1 left, neither an equal nor a lower priority gets in.
  Start(2);
  Start(3);
  EXPECT_EQ(Get(vibration_state::kEffect), 1);
  Put(vibration_state::kHold, 0);  // the next frame's state while the effect still runs
  // A lower priority is still refused at hold 0; the equal one below then takes over.
  Start(3);
  EXPECT_EQ(Get(vibration_state::kEffect), 1);
  Start(2);
  EXPECT_EQ(Get(vibration_state::kEffect), 2);
  // A higher priority does not wait: it replaces effect 2 although that one still has hold 1.
  Start(4);
  EXPECT_EQ(Get(vibration_state::kEffect), 4);
  // An idle effect ends once its hold runs out, and its hold passes below zero.
  Step();
  EXPECT_EQ(Get(vibration_state::kEffect), -1);
  EXPECT_EQ(Get(vibration_state::kPriority), -1);
  EXPECT_EQ(Get(vibration_state::kHold), -1);
  // Priority 4 was refused before and is accepted now, because the idle priority is -1.
  Start(3);
  EXPECT_EQ(Get(vibration_state::kEffect), 3);
}

TEST_F(VibrationTest, MotorsRampClampedAndAreRefreshedWhileTheyRun) {
  SetEffect(5, {.priority = 2, .hold = 10, .run = {4, 2}, .start = {0.8f, 0.3f}, .change = {1.0f, -1.0f}});
  Step();
  Start(5, 1, 0.5);  // scale halves hold and run times
  // Run times 4 and 2 are halved to 2 and 1 frames; the start levels are not scaled.
  EXPECT_THAT(motors_, ElementsAre(Motor{2, 2, 0, 0.8f}, Motor{1, 2, 1, 0.3f}));
  EXPECT_EQ(Get(vibration_state::kHold), 5);
  motors_.clear();
  Step();
  // +1.0/4 and -1.0/2 per frame, clamped to 0..1; motor 1 ran out, motor 0 refreshed.
  EXPECT_EQ(GetFloat(vibration_state::kMotorStrength), 1.0f);
  EXPECT_EQ(GetFloat(vibration_state::kMotorStrength + 4), 0.0f);
  EXPECT_THAT(motors_, ElementsAre(Motor{1, 2, 0, 1.0f}));
  EXPECT_EQ(Get(vibration_state::kHold), 4);
  motors_.clear();
  Step();
  EXPECT_TRUE(motors_.empty());
  // The hold goes on counting after both motors have run out.
  EXPECT_EQ(Get(vibration_state::kHold), 3);
  // A ramp below the threshold is not resent.
  SetEffect(6, {.priority = 3, .hold = 0, .run = {3, 0}, .start = {0.5f, 0}, .change = {0.005f, 0}});
  // Priority 3 beats the 2 of effect 5, whose hold is still running. The level changes by 0.005 /
  // 3, about 0.0017 a frame, below the threshold of 0.01.
  Start(6);
  motors_.clear();
  Step();
  EXPECT_TRUE(motors_.empty());
  // Saturating scale: a huge scale caps at the 32-bit limit, NaN gives the lowest value.
  SetEffect(7, {.priority = 9, .hold = 1000, .run = {0, 0}});
  Start(7, 1, 1e30);
  EXPECT_EQ(Get(vibration_state::kHold), INT32_MAX);
  SetEffect(8, {.priority = 10, .hold = 1000, .run = {0, 0}});
  // Priority 10 is needed to replace effect 7, which holds with priority 9.
  Start(8, 1, std::nan(""));
  EXPECT_EQ(Get(vibration_state::kHold), INT32_MIN);
}

TEST_F(VibrationTest, TriggerCodesAndFlags) {
  struct Case {
    int16_t code;
    uint8_t flag_a, level_b, flag_c;
    int32_t speed, running, effect;
  };
  // The code is tested first: from 256, 168, 102 and 62 up it gives effects 0 to 3, and 61 gives
  // none even with the other fields set. At 0 or below the flag and level count: level 32 is
  // enough for effect 5, 31 is not and also keeps effect 6 out. Effect 6 needs a non-zero speed,
  // and turns into 7 when 6 or 7 is already running.
  const Case cases[] = {
      {256, 1, 40, 1, 5, -1, 0}, {168, 0, 0, 0, 0, -1, 1}, {102, 0, 0, 0, 0, -1, 2}, {62, 0, 0, 0, 0, -1, 3},
      {61, 1, 40, 0, 0, -1, -1}, {0, 1, 40, 0, 0, -1, 4},  {-5, 0, 32, 1, 9, -1, 5}, {0, 0, 31, 1, 9, -1, -1},
      {0, 0, 0, 1, 1, -1, 6},    {0, 0, 0, 1, 1, 6, 7},     {0, 0, 0, 1, 1, 7, 7},   {0, 0, 0, 1, 0, -1, -1},
      {0, 0, 0, 0, 5, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << int(c.flag_a) << " " << int(c.level_b) << " " << c.speed);
    // The code is a signed half, so -5 is stored as 0xFFFB and must not be read as a large
    // positive number.
    PokeHalf(kPlayer + 0x278, uint16_t(c.code));
    PokeByte(kPlayer + 0xD8, c.flag_a);
    PokeByte(kPlayer + 0xF0, c.level_b);
    PokeByte(kPlayer + 0x9D, c.flag_c);
    PokeWord(kPlayer + 0x18, uint32_t(c.speed));
    EXPECT_EQ(Triggered(c.running), c.running != -1 && c.effect == -1 ? c.running : c.effect);
  }
}

TEST_F(VibrationTest, PairStateThresholds) {
  struct Case {
    uint8_t pair;
    int32_t speed, a, b, running, effect;
  };
  // Pair 3 takes the player's speed minus neighbour A's, pair 1 neighbour B's minus the player's.
  // A difference above 40 gives effect 8, above 20 effect 9, otherwise 10: 100 - 59 = 41 gives 8,
  // 100 - 60 = 40 gives 9, 100 - 80 = 20 gives 10. Pairs 0 and 2 give 11, or 12 once 11 or 12 is
  // running.
  const Case cases[] = {
      {3, 100, 59, 0, -1, 8},  {3, 100, 60, 0, -1, 9}, {3, 100, 79, 0, -1, 9},  {3, 100, 80, 0, -1, 10},
      {3, -5, 100, 0, -1, 10}, {1, 100, 0, 141, -1, 8}, {1, 100, 0, 121, -1, 9}, {1, 100, 0, 120, -1, 10},
      {0, 0, 0, 0, -1, 11},    {2, 0, 0, 0, 11, 12},    {2, 0, 0, 0, 12, 12},    {4, 100, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.pair) << " " << c.speed << " " << c.a << " " << c.b);
    PokeByte(kPlayer + 0x281, c.pair);
    PokeWord(kPlayer + 0x18, uint32_t(c.speed));
    PokeWord(kNeighbourA + 0x18, uint32_t(c.a));
    PokeWord(kNeighbourB + 0x18, uint32_t(c.b));
    EXPECT_EQ(Triggered(c.running), c.effect);
  }
}

TEST_F(VibrationTest, WheelsStartByCountScaledBySpeedAndOnTransitions) {
  // A hold of 1000 makes the scale readable in the state.
  for (uint32_t n = 14; n <= 17; ++n) SetEffect(n, {.priority = 1, .hold = 1000});
  SetEffect(13, {.priority = 1, .hold = 7});
  const int32_t speed = 100;
  PokeWord(kPlayer + 0x18, uint32_t(speed));
  // 1 - 100 * 0.004 is 0.6, so a hold of about 600 is expected. It is computed in single
  // precision, like the table values, because the result is cut to an integer.
  const float scale = std::clamp(1.0f - float(speed) * 0.004f, 0.0f, 1.0f);
  const uint16_t words[4] = {0x4, 0x8, 0xC, 0x4};
  for (uint32_t n = 1; n <= 4; ++n) {
    // Bit 0x4 or 0x8 marks a wheel as counted, and one with both counts once. The remaining wheels
    // get 0x1, which must not count.
    for (uint32_t i = 0; i < 4; ++i) PokeHalf(kPlayer + 0x1BE + 2 * i, i < n ? words[i] : 0x1);
    EXPECT_EQ(Triggered(), int32_t(13 + n)) << n;
    EXPECT_EQ(Get(vibration_state::kHold), int32_t(1000.0f * scale)) << n;
  }
  // Speed past 1/K clamps the scale at 0.
  PokeWord(kPlayer + 0x18, 1000);
  // The effect still starts with scale 0: 1 - 1000 * 0.004 is -3, clamped to 0, so only its hold
  // is lost.
  EXPECT_EQ(Triggered(), 17);
  EXPECT_EQ(Get(vibration_state::kHold), 0);
  PokeWord(kPlayer + 0x18, 0);
  // Transitions between bits 0x2 and 0x100 of the same wheel, frame to frame.
  struct Case {
    uint16_t before, now;
    int32_t effect;
  };
  // Either direction between the two bits starts effect 13. An unchanged word does not, nor does a
  // word that gains both bits at once.
  const Case cases[] = {{0x2, 0x100, 13}, {0x100, 0x2, 13}, {0x2, 0x2, -1}, {0x100, 0x100, -1}, {0x0, 0x102, -1}};
  // Only the first and last wheel are tried, 0 and 3.
  for (uint32_t wheel = 0; wheel < 4; wheel += 3) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << wheel << " " << c.before << "->" << c.now);
      Call(addr::kVibrationReset);
      for (uint32_t i = 0; i < 4; ++i) PokeHalf(kPlayer + 0x1BE + 2 * i, 0);
      PokeHalf(kPlayer + 0x1BE + 2 * wheel, c.before);
      Step();
      // The first step only records the word, so a transition can be seen at the second step at
      // the earliest. The state keeps a full 32-bit word per wheel.
      EXPECT_EQ(Get(vibration_state::kPrevWheel + 4 * wheel), c.before);
      PokeHalf(kPlayer + 0x1BE + 2 * wheel, c.now);
      Step();
      EXPECT_EQ(Get(vibration_state::kEffect), c.effect);
    }
  }
}

TEST_F(VibrationTest, StateCodesOnlyWhileNotMoving) {
  // Codes match one by one, not as ranges: 169 starts effect 20 and 170 starts nothing.
  const std::pair<uint32_t, int32_t> codes[] = {{169, 20}, {179, 20}, {189, 21}, {195, 21}, {563, 21}, {569, 21},
                                                {449, 22}, {459, 22}, {469, 22}, {479, 22}, {257, 23}, {267, 23},
                                                {277, 23}, {287, 23}, {531, 19}, {541, 19}, {170, -1}, {0, -1}};
  for (const auto& [code, effect] : codes) {
    PokeWord(addr::kEmuStateCode, code);
    PokeWord(kPlayer + 0x18, 0);
    EXPECT_EQ(Triggered(), effect) << code;
    // A speed of 1 is already enough to suppress the effect.
    PokeWord(kPlayer + 0x18, 1);
    EXPECT_EQ(Triggered(), -1) << code;
  }
}

TEST_F(VibrationTest, ResetClearsAllButTheHold) {
  SetEffect(2, {.priority = 5, .hold = 9, .run = {3, 3}, .start = {0.5f, 0.5f}});
  Step();
  Start(2);
  Call(addr::kVibrationReset);
  // With the table back at 0, starts are ignored until the next frame step.
  EXPECT_EQ(Get(vibration_state::kTable), 0);
  EXPECT_EQ(Get(vibration_state::kEffect), -1);
  EXPECT_EQ(Get(vibration_state::kPriority), -1);
  // The old hold stays behind but blocks nothing, since the priority is back at -1.
  EXPECT_EQ(Get(vibration_state::kHold), 9);
  EXPECT_EQ(Get(vibration_state::kMotorFrames), 0);
  EXPECT_EQ(GetFloat(vibration_state::kMotorStrength + 4), 0.0f);
}

}  // namespace
}  // namespace game::emu_hooks
