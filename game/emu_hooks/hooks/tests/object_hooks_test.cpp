/*
 * Checks hooks that read pads and channel words or act on an emulated object, by comparing memory,
 * registers, call order and returned counts. SetUp puts one address both in the current-object
 * word at 0x501220 and in register 29, so hooks that require the two to match act until a test
 * points register 29 elsewhere. Tests fill object fields at fixed offsets, run Hook, and use
 * displaced_ to see the state at the moment the instruction runs. The fakes are steered by
 * first_only_ and pressed_, and pressing_ keeps the pad queries.
 */
#include "game/bridges/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/shell/addresses.h"
#include "hook_handler_fixture.h"

namespace game::emu_hooks {
namespace {

using ::testing::ElementsAre;
using testing::Names;

constexpr uint32_t kObject = 0x520000;   // register 29's object
constexpr uint32_t kCurrent = 0x520000;  // the current object, when it is register 29's
// The objects lie 0x1000 bytes apart, more than the largest field offset used below, 760, so their
// fields never overlap.
constexpr uint32_t kOther = 0x521000;

class ObjectHooksTest : public testing::HookHandlerTest {
 protected:
  void SetUp() override {
    HookHandlerTest::SetUp();
    FakeAt(bridges::addr::kStateFlagsFirstOnly).Does([this](PPCContext& c, uint8_t*) { c.r3 = first_only_; });
    Record("PadState", input::addr::kPlayerPadState);
    FakeAt(input::addr::kInputPlayerPressing).Does([this](PPCContext& c, uint8_t*) {
      pressing_.push_back({uint32_t(c.r3), uint32_t(c.r4)});
      // 0 means pressed and -1 not pressed, the reverse of a boolean. One bit shared by the asked
      // mask and pressed_ is enough.
      c.r3 = (uint32_t(c.r3) & pressed_) != 0 ? 0 : uint32_t(-1);
    });
    Record("HoldFlag", addr::kParamRecordHoldFlag);
    Record("EventCount", addr::kModeEventCount);
    Record("AwardAchievement", shell::addr::kAwardAchievement);
    Record("LatchFlag", shell::addr::kModeThreeLatchFlag);
    // Keeps register 29 beside the procedure address, so a test can tell which object each call
    // ran on.
    Record("CallAndRun", cpu::addr::kEmuCallAndRun).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("CallAndRun");
      args_["CallAndRun"].push_back({uint32_t(c.r3), Register(29)});
    });
    Record("Yield", cpu::addr::kEmuRequestYield);
    Record("ProgramSignal", machine::addr::kMachineSetProgramSignal);
    PutEmulatedWord(0x501220, kCurrent);
    SetRegister(29, kObject);
  }
  uint32_t first_only_ = 0, pressed_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> pressing_;
};

// ---- Channel words ----

TEST_F(ObjectHooksTest, ChannelWordsCentreAndCrossings) {
  // The high byte is centred on 128 and held at -127 or above: 0 would give -128 but ends at -127,
  // the same as 1. The low byte 0x7F has no effect.
  const uint8_t channel0[] = {0, 1, 127, 128, 255};
  const int32_t centred[] = {-127, -127, -1, 0, 127};
  for (size_t i = 0; i < std::size(channel0); ++i) {
    PutHalf(0x5FE5F0, uint16_t(channel0[i] << 8 | 0x7F));
    EXPECT_EQ(Hook(addr::kHookChannelWordsRefresh), kSkipCount);
    EXPECT_EQ(int32_t(EmulatedWord(0x501050)), centred[i]);
  }
  EXPECT_FALSE(Ran());
  // Channel 1 crossing upward only; the previous words follow.
  const struct {
    // A crossing needs a previous value below 128 and a new one of 128 or more. So 127 to 128 sets
    // the flag, 128 to 200 does not, and 255 sets it again after the drop to 100.
    uint8_t value;
    uint32_t crossed;
  } steps[] = {{127, 0}, {128, 1}, {200, 0}, {100, 0}, {255, 1}};
  uint32_t before = EmulatedWord(0x501054);
  for (const auto& s : steps) {
    PutHalf(0x5FE5F2, uint16_t(s.value << 8));
    PutHalf(0x5FE5F4, uint16_t(s.value << 8));
    Hook(addr::kHookChannelWordsRefresh);
    EXPECT_EQ(EmulatedWord(0x501054), s.value);
    EXPECT_EQ(EmulatedWord(0x501060), before);
    EXPECT_EQ(EmulatedWord(0x501068), s.crossed) << int(s.value);
    EXPECT_EQ(EmulatedWord(0x50106C), s.crossed);
    EXPECT_EQ(EmulatedWord(0x501004), s.value);
    EXPECT_EQ(EmulatedWord(0x501024), before);
    before = s.value;
  }
  // Channel 2 suppressed in mode 2 with the hold flag: zeros, previous word kept.
  SetMode(2);
  answers_["HoldFlag"] = 1;
  PutHalf(0x5FE5F4, 0xC000);
  Hook(addr::kHookChannelWordsRefresh);
  EXPECT_EQ(EmulatedWord(0x501058), 0u);
  EXPECT_EQ(EmulatedWord(0x50106C), 0u);
  // The step from 100 to 255 left 100 here; moving the current word down during suppression would
  // have made it 255.
  EXPECT_EQ(EmulatedWord(0x501064), 100u);
  // During a replay of a loaded state nothing changes.
  first_only_ = 1;
  // A refresh would put 16 - 128 = -112 in the word at 0x501050, so equal snapshots show that it
  // was held back.
  PutHalf(0x5FE5F0, 0x1000);
  const auto words = Emulated(0x501000, 0x70);
  EXPECT_EQ(Hook(addr::kHookChannelWordsRefresh), kSkipCount);
  EXPECT_EQ(Emulated(0x501000, 0x70), words);
}

TEST_F(ObjectHooksTest, PadSelectionsMoveTheChoiceIntoRegister4) {
  // The bits of 0x88000 lower the choice and are asked about first, so 0xAA000, which also holds
  // raising bits, takes 1 to 0. The choice stops at both ends: 0 stays 0, and the top is 2 for the
  // hook of three and 1 for the hook of two.
  const struct {
    uint32_t hook;
    uint16_t choice;
    uint32_t pressed;
    uint32_t r4, count, repeat;
  } cases[] = {
      {addr::kHookPadSelectOfThree, 1, 0x08000, 0, 48, 1},  {addr::kHookPadSelectOfThree, 0, 0x80000, 0, 48, 1},
      {addr::kHookPadSelectOfThree, 1, 0x02000, 2, 48, 1},  {addr::kHookPadSelectOfThree, 2, 0x20000, 2, 48, 1},
      {addr::kHookPadSelectOfThree, 1, 0xAA000, 0, 48, 1},  {addr::kHookPadSelectOfThree, 1, 0, 1, 48, 1},
      {addr::kHookPadSelectOfTwo, 0, 0x02000, 1, 40, 0},    {addr::kHookPadSelectOfTwo, 1, 0x02000, 1, 40, 0},
      {addr::kHookPadSelectOfTwo, 1, 0x08000, 0, 40, 0},
  };
  for (const auto& c : cases) {
    PutHalf(0x501468, c.choice);
    pressed_ = c.pressed;
    // Emptied for each case so that front() is that case's first query.
    pressing_.clear();
    EXPECT_EQ(Hook(c.hook), c.count);
    EXPECT_EQ(Register(4), c.r4) << c.choice << " " << c.pressed;
    EXPECT_EQ(Half(0x501468), c.choice) << "the hook does not store the choice";
    ASSERT_FALSE(pressing_.empty());
    EXPECT_EQ(pressing_.front(), (std::pair{0x88000u, c.repeat}));
  }
  answers_["PadState"] = 1;
  SetRegister(4, 9);
  EXPECT_EQ(Hook(addr::kHookPadSelectOfTwo), kRanCount);
  EXPECT_EQ(Register(4), 9u);
}

// ---- The current object ----

TEST_F(ObjectHooksTest, ModeFourPhaseCallsRunTheTwoProceduresOnTheCurrentObject) {
  // Register 29 starts on another object, so the arguments recorded below show that the hook
  // switches it to the current object for the calls, and the last check in the loop shows that it
  // is put back.
  SetRegister(29, kOther);
  for (uint8_t phase : {20, 21, 22}) {
    SCOPED_TRACE(int(phase));
    Forget();
    SetMode(4, {0, 0, 1, 0, 0});
    PutByte(0x5010A0, phase);
    PutHalf(kCurrent + 90, 0xBEEF);
    EXPECT_EQ(Hook(addr::kHookModeFourPhaseCalls), kRanCount);
    // Phase 20 only clears this halfword, phase 21 adds nothing, and phase 22 runs the two
    // procedures in a fixed order before the instruction.
    EXPECT_EQ(Half(kCurrent + 90), phase == 20 ? 0 : 0xBEEF);
    if (phase == 22) {
      EXPECT_THAT(calls_, ElementsAre("CallAndRun", "CallAndRun", "Displaced"));
      EXPECT_THAT(args_["CallAndRun"], ElementsAre(std::pair{0x01277Cu, kCurrent}, std::pair{0x010E80u, kCurrent}));
    } else {
      EXPECT_THAT(calls_, ElementsAre("Displaced"));
    }
    EXPECT_EQ(Register(29), kOther);
  }
  // Without p2, or outside mode 4, nothing but the instruction.
  Forget();
  SetMode(4, {0, 0, 0, 0, 0});
  Hook(addr::kHookModeFourPhaseCalls);
  SetMode(3, {0, 0, 1, 0, 0});
  Hook(addr::kHookModeFourPhaseCalls);
  EXPECT_THAT(calls_, ElementsAre("Displaced", "Displaced"));
}

TEST_F(ObjectHooksTest, CapturesOfTheCurrentObject) {
  SetRegister(3, 0x33);
  SetRegister(5, 0x55);
  EXPECT_EQ(Hook(addr::kHookCaptureObjectR3), kSkipCount);
  EXPECT_EQ(rex::Load32(base(), addr::kHookCaptureB), 0x33u);
  EXPECT_EQ(Hook(addr::kHookCaptureObjectR5), kSkipCount);
  // Both hooks share one capture word, so this reads 0x55 in place of the earlier 0x33.
  Call(addr::kHookCapturedValueB);
  EXPECT_EQ(Result(), 0x55u);
  SetRegister(29, kOther);
  SetRegister(5, 0x77);
  EXPECT_EQ(Hook(addr::kHookCaptureObjectR5), kRanCount);
  EXPECT_EQ(rex::Load32(base(), addr::kHookCaptureB), 0x55u);
}

TEST_F(ObjectHooksTest, CountEventJumpsOrCountsTheObjectsByte) {
  PutByte(kObject + 4, 7);
  const struct {
    // The comparison is signed: register 3 above register 4 gives 276 and no count, otherwise the
    // object's byte, 7, is counted. Compared unsigned, the last two rows would swap results.
    int32_t r3, r4;
    uint32_t result;
  } cases[] = {{5, 4, 276}, {4, 4, kSkipCount}, {-1, 0, kSkipCount}, {1, -1, 276}};
  for (const auto& c : cases) {
    Forget();
    SetRegister(3, uint32_t(c.r3));
    SetRegister(4, uint32_t(c.r4));
    EXPECT_EQ(Hook(addr::kHookCountEvent), c.result);
    EXPECT_EQ(Firsts("EventCount"), c.result == 276 ? std::vector<uint32_t>{} : std::vector<uint32_t>{7});
    EXPECT_EQ(calls_.size(), c.result == 276 ? 0u : 1u);
  }
}

TEST_F(ObjectHooksTest, PhaseNineteenSumIsSavedAndUsed) {
  Record("CountPlusOne", addr::kParamRecordCountPlusOne);
  // The sum wraps at 32 bits: 0xFFFFFFF0 + 0x20 is 0x10.
  SetRegister(10, 0xFFFFFFF0);
  SetRegister(3, 0x20);
  const struct {
    // The first row meets all three conditions, and each later row breaks exactly one: mode,
    // count, then phase.
    uint32_t mode, count;
    uint8_t phase;
    bool acts;
  } cases[] = {{2, 2, 19, true}, {1, 2, 19, false}, {2, 1, 19, false}, {2, 2, 20, false}};
  for (const auto& c : cases) {
    SetMode(c.mode);
    answers_["CountPlusOne"] = c.count;
    PutByte(0x5010A0, c.phase);
    rex::Store32(base(), addr::kHookSavedSum, 0);
    SetRegister(15, 0);
    PutByte(kObject + 4, 0);
    uint8_t seen = 0;
    displaced_ = [&] { seen = Byte(kObject + 4); };
    EXPECT_EQ(Hook(addr::kHookPhase19SaveSum), kRanCount);
    EXPECT_EQ(rex::Load32(base(), addr::kHookSavedSum), c.acts ? 0x10u : 0u);
    EXPECT_EQ(Register(15), c.acts ? 16u : 0u);
    EXPECT_EQ(seen, c.acts ? 16 : 0) << "the marker is written before the instruction";
  }
  displaced_ = nullptr;
  SetMode(2);
  answers_["CountPlusOne"] = 2;
  PutByte(0x5010A0, 19);
  // Stored directly, so the using hook is tested apart from the saving one. A zero marker keeps
  // register 16 at 5, and 1 replaces it with this word.
  rex::Store32(base(), addr::kHookSavedSum, 0xABC);
  for (uint8_t marker : {0, 1}) {
    PutByte(kObject + 4, marker);
    SetRegister(16, 5);
    Hook(addr::kHookPhase19UseSum);
    EXPECT_EQ(Register(16), marker ? 0xABCu : 5u);
  }
}

TEST_F(ObjectHooksTest, AwardOnObjectWordAfterTheInstructionInModeZeroOnly) {
  answers_["AwardAchievement"] = 0;
  PutEmulatedWord(kCurrent + 524, 1);
  for (uint32_t mode : {0u, 1u}) {
    Forget();
    SetMode(mode);
    EXPECT_EQ(Hook(addr::kHookAwardOnObjectWord), kRanCount);
    if (mode == 0) {
      EXPECT_THAT(calls_, ElementsAre("Displaced", "AwardAchievement"));
      EXPECT_THAT(args_["AwardAchievement"], ElementsAre(std::pair{6u, 0xFFFFFFFFu}));
    } else {
      EXPECT_THAT(calls_, ElementsAre("Displaced"));
    }
  }
  SetMode(0);
  PutEmulatedWord(kCurrent + 524, 0);
  Forget();
  EXPECT_EQ(HookAtSlot(addr::kHookAwardOnObjectWord, kFarSlot), 4u);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ObjectHooksTest, ModeThreeClearsAndLatchFlag) {
  for (uint32_t mode : {3u, 2u}) {
    SetMode(mode);
    PutEmulatedWord(kObject + 68, 0x1234);
    EXPECT_EQ(Hook(addr::kHookModeThreeClearWord68), kRanCount);
    EXPECT_EQ(EmulatedWord(kObject + 68), mode == 3 ? 0u : 0x1234u);
  }
  Forget();
  // The loop leaves mode 2 set, so these runs differ only in register 10: the flag is latched when
  // it holds the current object, ahead of the instruction.
  SetRegister(10, kCurrent);
  Hook(addr::kHookModeThreeFlagOnObject);
  SetRegister(10, kOther);
  Hook(addr::kHookModeThreeFlagOnObject);
  EXPECT_THAT(calls_, ElementsAre("LatchFlag", "Displaced", "Displaced"));
}

TEST_F(ObjectHooksTest, CompareGateReadsTheSecondRecordThroughTheBus) {
  PutEmulatedWord(kObject + 56, 0x2100);  // a record in program memory
  PutEmulatedWord(0x2108, 100);
  // The limit, 100, is the word at offset 8 of the record that offset 56 points to. The
  // instruction runs only for a smaller first word, compared unsigned: 99 passes, 100 fails as
  // equal, and 0xFFFFFFFF counts as large, not as -1.
  for (const auto& [a, runs] : std::vector<std::pair<uint32_t, bool>>{{99, true}, {100, false}, {0xFFFFFFFF, false}}) {
    PutEmulatedWord(kObject + 52, a);
    EXPECT_EQ(Hook(addr::kHookObjectCompareGate), runs ? kRanCount : kSkipCount) << a;
  }
}

TEST_F(ObjectHooksTest, Register19GuardKeepsOrMirrorsTheRegister) {
  SetRegister(25, kOther);
  float seen = 0;
  // Notes what the instruction finds in register 19, then changes it, so the hook's work before
  // and after can be told apart.
  displaced_ = [&] {
    seen = RegisterFloat(19);
    SetRegisterFloat(19, 2.5f);
  };
  // Busy: 0.0 for the instruction, the value kept afterwards.
  PutByte(kOther + 760, 1);
  SetRegisterFloat(19, 7.0f);
  EXPECT_EQ(Hook(addr::kHookRegister19Guard), kRanCount);
  EXPECT_EQ(seen, 0.0f);
  // The instruction's own 2.5 is discarded when the kept value is put back.
  EXPECT_EQ(RegisterFloat(19), 7.0f);
  EXPECT_EQ(HookAtSlot(addr::kHookRegister19Guard, kFarSlot), 4u);
  EXPECT_EQ(RegisterFloat(19), 7.0f);
  // Flag A: mirrored around the instruction.
  PutByte(kOther + 760, 0);
  SetModeByte(mode_block::kFlagA, 1);
  EXPECT_EQ(Hook(addr::kHookRegister19Guard), kRanCount);
  // The 7.0 goes in as -7.0, and the 2.5 that the instruction writes comes out as -2.5.
  EXPECT_EQ(seen, -7.0f);
  EXPECT_EQ(RegisterFloat(19), -2.5f);
  EXPECT_EQ(Hook(addr::kHookMirrorRegister19), kRanCount);
  EXPECT_EQ(seen, 2.5f);
  EXPECT_EQ(RegisterFloat(19), -2.5f);
  SetRegisterFloat(19, 0.0f);
  EXPECT_EQ(HookAtSlot(addr::kHookMirrorRegister19, kFarSlot), 4u);
  EXPECT_EQ(Register(19), 0u) << "two mirrors with nothing between";
  // Raw bits are compared because 0.0 and -0.0 are equal as floats; mirroring must flip the sign
  // even of zero.
  uint32_t seen_bits = 0;
  displaced_ = [&] { seen_bits = Register(19); };
  SetRegisterFloat(19, 0.0f);
  Hook(addr::kHookMirrorRegister19);
  EXPECT_EQ(seen_bits, 0x80000000u) << "0.0 mirrored is -0.0";
  EXPECT_EQ(Register(19), 0u);
  displaced_ = nullptr;
  // Neither: as unhooked.
  SetModeByte(mode_block::kFlagA, 0);
  SetRegisterFloat(19, 3.0f);
  Hook(addr::kHookRegister19Guard);
  Hook(addr::kHookMirrorRegister19);
  EXPECT_EQ(RegisterFloat(19), 3.0f);
}

TEST_F(ObjectHooksTest, BusyJumpClampAndObjectByte) {
  SetRegister(25, kOther);
  PutByte(kOther + 760, 2);
  EXPECT_EQ(Hook(addr::kHookJumpIfBusyR25), 176u);
  PutByte(kOther + 760, 0);
  EXPECT_EQ(Hook(addr::kHookJumpIfBusyR25), kRanCount);

  PutHalf(kObject + 204, 1);
  const struct {
    // The limit grows with the size of the input: 352 up to 4096, 576 up to 8192 and 800 beyond,
    // with the sign kept. A value within its limit, such as 300, passes unchanged. INT32_MIN has
    // no positive counterpart in 32 bits and is expected to get the smallest limit, -352.
    int32_t t, after;
  } clamps[] = {{5000, 576},   {-9000, -800}, {300, 300},     {-4096, -352}, {4096, 352},
                {8192, 576},   {8193, 800},   {-8192, -576},  {INT32_MIN, -352}, {INT32_MAX, 800}};
  for (const auto& c : clamps) {
    SetRegister(6, uint32_t(c.t));
    EXPECT_EQ(Hook(addr::kHookClampRegister6), 36u);
    EXPECT_EQ(int32_t(Register(6)), c.after) << c.t;
  }
  // The clamp depends on this halfword: 1 turned it on above, and with 2 the instruction runs and
  // 5000 stays.
  PutHalf(kObject + 204, 2);
  SetRegister(6, 5000);
  EXPECT_EQ(Hook(addr::kHookClampRegister6), kRanCount);
  EXPECT_EQ(Register(6), 5000u);

  PutByte(kObject + 111, 0x9C);
  SetRegister(3, 0x333);
  // Bits 0x4, 0x8, 0x100 and 0x400 each select register 3 over the object's byte. The mask 0xAF3
  // holds the other eight of the low twelve bits and still gives 0x9C.
  for (const auto& [mask, r4] : std::vector<std::pair<uint16_t, uint32_t>>{
           {0, 0x9C}, {0x4, 0x333}, {0x8, 0x333}, {0x100, 0x333}, {0x400, 0x333}, {0xAF3, 0x9C}}) {
    PutHalf(kObject + 444, mask);
    EXPECT_EQ(Hook(addr::kHookObjectByteToRegister4), kSkipCount);
    EXPECT_EQ(Register(4), r4) << mask;
  }
}

// ---- Frame, mode and table ----

TEST_F(ObjectHooksTest, FrameYieldsAskBeforeTheInstruction) {
  EXPECT_EQ(Hook(addr::kHookFrameYield), kRanCount);
  EXPECT_EQ(Hook(addr::kHookFrameYieldStartFlag), kRanCount);
  EXPECT_THAT(calls_, ElementsAre("Yield", "Displaced", "Yield", "ProgramSignal", "Displaced"));
}

TEST_F(ObjectHooksTest, ModeValueGateCopyAndSlotRecord) {
  // Indexed by mode: 1 and 4 store 1, 3 stores 0, and the others store register 4.
  const uint32_t values[] = {0x77, 1, 0x77, 0, 1, 0x77, 0x77};
  for (uint32_t mode = 0; mode <= 6; ++mode) {
    SetMode(mode);
    SetRegister(4, 0x77);
    EXPECT_EQ(Hook(addr::kHookModeValueToWorkRam), kSkipCount);
    EXPECT_EQ(EmulatedWord(0x501A80), values[mode]) << mode;
  }
  // The gate compares unsigned: 7 is the last value let through, and 0xFFFFFFFF lands with 8 and
  // does not act as -1.
  for (const auto& [r15, result] : std::vector<std::pair<uint32_t, uint32_t>>{
           {0, kSkipCount}, {7, kSkipCount}, {8, 96}, {0xFFFFFFFF, 96}}) {
    SetRegister(15, r15);
    EXPECT_EQ(Hook(addr::kHookRegister15Gate), result) << r15;
  }
  EXPECT_FALSE(Ran());
  PutEmulatedWord(0x5010B0, 0xC0FFEE);
  EXPECT_EQ(Hook(addr::kHookCopyWordToLinkArea), 40u);
  EXPECT_EQ(EmulatedWord(0x540058), 0xC0FFEEu);
  PutEmulated(0x540040, {0, 1, 2});
  // Slot values 0 and 2 give addresses 0x60 apart, which puts the records 0x30 bytes apart.
  for (const auto& [r15, record] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x2818EE8}, {2, 0x2818F48}}) {
    SetRegister(15, r15);
    EXPECT_EQ(Hook(addr::kHookSlotRecordAddress), 76u);
    EXPECT_EQ(Register(15), record);
  }
}

TEST_F(ObjectHooksTest, AddConstantToRegister5OnlyUnderAllThreeConditions) {
  SetK(6, 0.375f);
  const struct {
    // The row with 0x103 still adds, so only the low byte of register 3 has to be 3. Each of the
    // last three rows breaks one condition.
    uint8_t state;
    uint32_t r3, r9;
    bool adds;
  } cases[] = {{0, 3, 16, true}, {0, 0x103, 16, true}, {1, 3, 16, false}, {0, 4, 16, false}, {0, 3, 15, false}};
  for (const auto& c : cases) {
    PutByte(0x501460, c.state);
    SetRegister(3, c.r3);
    SetRegister(9, c.r9);
    SetRegisterFloat(5, 1.25f);
    float seen = 0;
    // Read while the instruction runs, so the constant must already be in: 1.25 + 0.375 = 1.625.
    displaced_ = [&] { seen = RegisterFloat(5); };
    EXPECT_EQ(Hook(addr::kHookAddConstantToRegister5), kRanCount);
    EXPECT_EQ(seen, c.adds ? 1.625f : 1.25f);
  }
}

}  // namespace
}  // namespace game::emu_hooks
