/*
 * Runs the pad, settings, capture, constant and random hooks one at a time against faked input and
 * settings functions, and checks the returned byte count and the registers. SetUp() installs fakes
 * that answer from held_, second_, pressed_, settings_ and answers_, so a test sets those before
 * it calls Hook(). A result of kRanCount means that the displaced instruction ran, kSkipCount that
 * it was passed over, and other values are jumps in bytes. Where the order of register change and
 * instruction matters, displaced_ acts as the instruction and sets or samples registers.
 */
#include <random>
#include <set>

#include "game/bridges/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "hook_handler_fixture.h"

namespace game::emu_hooks {
namespace {

using ::testing::ElementsAre;
using testing::Names;

constexpr uint32_t kState = 0x40001230;  // player 0's input state, as the input layer answers it

class InputHooksTest : public testing::HookHandlerTest {
 protected:
  void SetUp() override {
    HookHandlerTest::SetUp();
    Record("FirstOnly", bridges::addr::kStateFlagsFirstOnly);
    Record("ModeFourP2", addr::kModeFourParamByte2);
    // The pressed and down fakes below insist on this same pointer, so a handler has to fetch the
    // state first and pass it on.
    FakeAt(in::kInputStateGet).Does([](PPCContext& c, uint8_t*) { c.r3 = kState; });
    FakeAt(in::kInputActionPressed).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), kState);
      // Bit n of held_ stands for action n. The mask has 64 bits, so the tests shift 1ull.
      c.r3 = (held_ >> uint32_t(c.r4) & 1) != 0;
    });
    FakeAt(in::kInputActionDown).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), kState);
      c.r3 = (second_ >> uint32_t(c.r4) & 1) != 0;
    });
    FakeAt(in::kInputPlayerPressing).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r4), 1u);
      // A miss answers -1 and not 0, so a handler that tested for nonzero would take each
      // direction as pressed.
      c.r3 = (uint32_t(c.r3) & pressed_) != 0 ? 1 : uint32_t(-1);
    });
    Record("PressedA", in::kInputPlayerPressedA);
    Record("PadState", in::kPlayerPadState);
    settings_ = Alloc(40);
    FakeAt(shell::addr::kOptionsSettingsWords).Does([this](PPCContext& c, uint8_t*) { c.r3 = settings_; });
    Record("IsZero", hud::addr::kOptionsSettingIsZero);
    Record("IsTwo", hud::addr::kOptionsSettingIsTwo);
    Record("ParamsToMachine", addr::kModeParamsToMachine);
  }
  // Writes word k of the record that the faked settings function returns; its 40 bytes have room
  // for k from 0 to 9.
  void Setting(uint32_t k, uint32_t v) { rex::Store32(base(), settings_ + 4 * k, v); }
  uint64_t held_ = 0, second_ = 0;
  uint32_t pressed_ = 0, settings_ = 0;
};

// Action 14 jumps 60 bytes and action 15 jumps 168, and 14 wins when both are held. A nonzero
// answer from either FirstOnly or ModeFourP2 turns the hook off, and the instruction runs as
// usual.
TEST_F(InputHooksTest, PadSkipJumpsWhileAnActionIsHeld) {
  const struct {
    uint32_t first_only, p2;
    uint64_t held;
    uint32_t result;
  } cases[] = {
      {0, 0, 1ull << 14, 60},        {0, 0, 1ull << 15, 168},       {0, 0, 3ull << 14, 60},
      {0, 0, 0, kRanCount},          {1, 0, 1ull << 14, kRanCount}, {0, 1, 1ull << 15, kRanCount},
  };
  for (const auto& c : cases) {
    answers_["FirstOnly"] = c.first_only;
    answers_["ModeFourP2"] = c.p2;
    held_ = c.held;
    EXPECT_EQ(Hook(addr::kHookPadSkip), c.result) << c.first_only << c.p2 << c.held;
  }
}

// Action 14 steps up and action 15 down, with up winning when both are held. From 2, up gives 3;
// from 3, up would leave the range, so register 3 keeps its marker 0xEE.
TEST_F(InputHooksTest, PadAdjustStepsTheValueWithinZeroToThree) {
  const struct {
    uint32_t v;
    uint64_t held;
    uint32_t first_only, r3;
  } cases[] = {
      {2, 1ull << 14, 0, 3},   {3, 1ull << 14, 0, 0xEE}, {0, 1ull << 15, 0, 0xEE}, {1, 1ull << 15, 0, 0},
      {2, 3ull << 14, 0, 3},   {2, 0, 0, 0xEE},          {1, 1ull << 14, 1, 0xEE},
  };
  for (const auto& c : cases) {
    PutEmulatedWord(0x501AC0, c.v);
    held_ = c.held;
    answers_["FirstOnly"] = c.first_only;
    SetRegister(3, 0xEE);
    uint32_t seen = 0;
    // Sampling register 3 here shows that the handler writes it before the displaced instruction
    // runs.
    displaced_ = [&] { seen = Register(3); };
    EXPECT_EQ(Hook(addr::kHookPadAdjust3), kRanCount);
    EXPECT_EQ(seen, c.r3) << c.v << " " << c.held;
  }
}

TEST_F(InputHooksTest, PressedDirectionAndActionBits) {
  for (const auto& [left, pressed, r3] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
           {0, 0, 1}, {0, uint32_t(-1), 0}, {5, 0, 5}, {0, 1, 1}}) {
    answers_["PressedA"] = pressed;
    // The lambda stays in displaced_ beyond this statement and takes its own copy of left. It runs
    // before the handler decides: a nonzero register 3, such as 5, is kept, while 0 becomes 1
    // unless the pressed answer is -1.
    displaced_ = [&, left = left] { SetRegister(3, left); };
    EXPECT_EQ(Hook(addr::kHookPressedToRegister3), kRanCount);
    EXPECT_EQ(Register(3), r3);
  }
  // Later checks load register 3 by hand, so the last lambda must not go on overwriting it.
  displaced_ = nullptr;
  for (const auto& [mask, r16] : std::vector<std::pair<uint32_t, uint32_t>>{
           {0x08000, 0xFFFFFFFF}, {0x20000, 1}, {0x88000 | 0x22000, 0xFFFFFFFF}, {0, 0}, {0x40, 0}}) {
    // Mask 0x8000 gives -1 and 0x20000 gives 1. With bits of both groups set, -1 wins; a mask
    // outside them, such as 0x40, gives 0.
    pressed_ = mask;
    EXPECT_EQ(Hook(addr::kHookPadDirection16), kSkipCount);
    EXPECT_EQ(Register(16), r16) << mask;
  }
  // Action 2 sets bit 4 and keeps the rest, 0xF0E3 | 0x10 = 0xF0F3; action 3 leaves the register
  // alone.
  for (const auto& [held, r4] : std::vector<std::pair<uint64_t, uint32_t>>{{1ull << 2, 0xF0F3}, {1ull << 3, 0xF0E3}}) {
    held_ = held;
    SetRegister(4, 0xF0E3);
    EXPECT_EQ(Hook(addr::kHookActionBit4), kRanCount);
    EXPECT_EQ(Register(4), r4);
  }
  held_ = 1ull << 2;
  second_ = 0;
  SetRegister(3, 0x100);
  Hook(addr::kHookActionSecondBit3);
  EXPECT_EQ(Register(3), 0x100u) << "the second bit set, not the first";
  second_ = 1ull << 2;
  Hook(addr::kHookActionSecondBit3);
  EXPECT_EQ(Register(3), 0x110u);
}

TEST_F(InputHooksTest, WaitPadReadyRepeatsUntilThePadIsReady) {
  // Being ready means exactly 1: state 2 repeats the wait just as 0 does, with a count of -216.
  for (uint32_t state : {0u, 2u, 2u}) {
    answers_["PadState"] = state;
    EXPECT_EQ(Hook(addr::kHookWaitPadReady), 0xFFFFFF28u);
  }
  answers_["PadState"] = 1;
  EXPECT_EQ(Hook(addr::kHookWaitPadReady), kRanCount);
  EXPECT_THAT(Firsts("PadState"), ElementsAre(0u, 0u, 0u, 0u));
}

TEST_F(InputHooksTest, SettingsWordsIntoRegisters) {
  const struct {
    uint32_t hook, word, reg;
    std::vector<std::pair<uint32_t, uint32_t>> map;
  } cases[] = {
      {addr::kHookSetting5To3, 5, 3, {{0, 0}, {3, 3}, {4, 2}, {0xFFFFFFFF, 2}}},
      {addr::kHookSetting6To16, 6, 16, {{0, 0}, {2, 2}, {3, 1}, {100, 1}}},
      {addr::kHookSetting7To16, 7, 16, {{0, 2}, {1, 1}, {2, 0}, {3, 1}, {9, 1}}},
  };
  // Words past the range fall back to a middle value and are compared unsigned, so 0xFFFFFFFF in
  // word 5 gives 2 just as 4 does. Word 7 is also reversed: 0 becomes 2 and 2 becomes 0.
  for (const auto& c : cases) {
    for (const auto& [w, r] : c.map) {
      Setting(c.word, w);
      EXPECT_EQ(Hook(c.hook), kSkipCount);
      EXPECT_EQ(Register(c.reg), r) << c.hook << " " << w;
    }
  }
  // Without a readable settings record the words count as 0.
  FakeAt(shell::addr::kOptionsSettingsWords).Returns(0);
  Hook(addr::kHookSetting7To16);
  EXPECT_EQ(Register(16), 2u);

  for (const auto& [zero, r4, after] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
           {1, 0x300, 0x301}, {0, 0x2FF, 0x200}, {1, 0xFFFFFF00, 0xFFFFFF01}}) {
    answers_["IsZero"] = zero;
    // The answer replaces the low byte and keeps the upper three: 0x2FF with answer 0 becomes
    // 0x200.
    SetRegister(4, r4);
    EXPECT_EQ(Hook(addr::kHookSettingZeroTo4), kSkipCount);
    EXPECT_EQ(Register(4), after);
  }
  for (const auto& [mode, two, r3] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
           {2, 1, 1}, {0, 1, 0}, {0, 0, 1}, {3, 1, 0}}) {
    // Register 3 becomes 1 in mode 2 whatever the setting; in the other modes tried it is 1 when
    // the setting is not two.
    SetMode(mode);
    answers_["IsTwo"] = two;
    EXPECT_EQ(Hook(addr::kHookSettingTwoTo3), kSkipCount);
    EXPECT_EQ(Register(3), r3);
  }
  EXPECT_FALSE(Ran());
}

// ---- Captures, constants, random ----

TEST_F(InputHooksTest, CaptureWordsMoveBetweenRegistersAndTheGame) {
  SetRegister(3, 0x12345678);
  EXPECT_EQ(Hook(addr::kHookLoadCaptureA3), kSkipCount);
  EXPECT_EQ(Register(3), 0u) << "capture A starts at 0";
  SetRegister(5, 0xFFFFFFFF);
  EXPECT_EQ(Hook(addr::kHookStoreCaptureA5), kSkipCount);
  EXPECT_EQ(Hook(addr::kHookLoadCaptureA16), kSkipCount);
  EXPECT_EQ(Register(16), 0xFFFFFFFFu);
  Call(addr::kHookCapturedValue);
  EXPECT_EQ(Result(), 0xFFFFFFFFu);
  SetRegister(3, 0xAB);
  Hook(addr::kHookStoreCaptureA3);
  Hook(addr::kHookLoadCaptureA4);
  EXPECT_EQ(Register(4), 0xABu);
  rex::Store32(base(), addr::kHookCaptureB, 0xCD);
  Hook(addr::kHookLoadCaptureB16);
  EXPECT_EQ(Register(16), 0xCDu);
  EXPECT_FALSE(Ran());

  Forget();
  EXPECT_EQ(Hook(addr::kHookCaptureClear), kRanCount);
  // The displaced instruction runs before the parameters are handed to the machine.
  EXPECT_THAT(calls_, ElementsAre("Displaced", "ParamsToMachine"));
  EXPECT_EQ(rex::Load32(base(), addr::kHookCaptureA), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kHookCaptureB), 0u);
  rex::Store32(base(), addr::kHookCaptureA, 1);
  rex::Store32(base(), addr::kHookCaptureB, 2);
  // A far slot answers 4, yet both capture words are still cleared.
  EXPECT_EQ(HookAtSlot(addr::kHookCaptureClear, kFarSlot), 4u);
  EXPECT_EQ(rex::Load32(base(), addr::kHookCaptureA), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kHookCaptureB), 0u);
}

TEST_F(InputHooksTest, ConstantsAfterTheInstruction) {
  // The instruction leaves 77 in register 3, so reading 32 afterwards shows that the constant is
  // written last.
  displaced_ = [&] { SetRegister(3, 77); };
  EXPECT_EQ(Hook(addr::kHookSet3To32), kRanCount);
  EXPECT_EQ(Register(3), 32u);
  EXPECT_EQ(Hook(addr::kHookSet3To1), kRanCount);
  EXPECT_EQ(Register(3), 1u);
}

// The position moves by random % 15 + 1, taken modulo 16. From 15 with random 14 the step is 15,
// and 30 % 16 = 14. The random word is unsigned: 0xFFFFFFFF % 15 is 0, which gives a step of 1. A
// step is never 0 or 16, so the position changes with each pick.
TEST_F(InputHooksTest, RandomRingPickStepsOneToFifteen) {
  uint32_t next = 0;
  FakeAt(text_draw::addr::kRandomStreamNext).Does([&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(uint32_t(c.r3), 0u);
    c.r3 = next;
  });
  const struct {
    uint32_t position, random, after, value;
  } cases[] = {{15, 14, 14, 26}, {15, 0, 0, 2}, {0, 0xFFFFFFFF, 1, 25}, {3, 29, 2, 16}};
  for (const auto& c : cases) {
    rex::Store32(base(), addr::kRandomRingPosition, c.position);
    next = c.random;
    Call(addr::kRandomRingPick);
    EXPECT_EQ(Result(), c.value);
    EXPECT_EQ(rex::Load32(base(), addr::kRandomRingPosition), c.after);
  }
  // Through the hook, register 5; and no value twice in a row over a long run of std::mt19937 draws.
  std::mt19937 rng(5);
  uint32_t last = 0xFFFFFFFF;
  std::set<uint32_t> seen;
  for (int i = 0; i < 10000; ++i) {
    next = rng();
    EXPECT_EQ(Hook(addr::kHookRandomPick5), kSkipCount);
    const uint32_t v = Register(5);
    ASSERT_NE(v, last) << i;
    last = v;
    seen.insert(v);
  }
  // Sixteen different values from sixteen positions mean that the table holds no duplicates, which
  // is why a changed position also means a changed value.
  EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
}  // namespace game::emu_hooks
