// The register, float, memory, state and key-list hooks: registers, work RAM and bus values in;
// registers, count, flag-block fields and the faked neighbours' calls in order out.
#include "game/bridges/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/resources/testing/hooks_fixture.h"

namespace game::resources {
namespace {

// Names the neighbours these hooks call, so that a row can give their answers and expect their
// notes. A neighbour without an answer returns 0, which the hooks take as the flag or latch being
// clear, or the key not being found.
class RegisterMemoryHooksTest : public testing::HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    Note("SettingsCallOptions", machine::addr::kSettingsCallOptions, 0);
    Note("SceneIsOne", screens::addr::kScreenManagerSceneIsOne, 0);
    Note("ModeFlagA", emu_hooks::addr::kModeFlagA, 0);
    Note("ReadMode", bridges::addr::kEmuReadMode501460, 0);
    Note("CopyBlock", bridges::addr::kEmuCopyBlockByMode, 0);
    // The float argument is noted, but the integer result comes from the row's answers; the fake
    // does no rounding itself.
    Note("Round", cpu::addr::kEmuRoundByControl, 0, true);
    Note("StoreHalf", machine::addr::kDisplaySetFrameWord, 1);
    Note("ModeSprites", text_draw::addr::kModeSpritesUpdate, 0);
    Note("ResetFirst65", addr::kSpriteSlotResetFirst65, 0);
    Note("StreamStop", sound::addr::kSoundStreamStop, 1);
    Note("Latch", machine::addr::kMachineRequestLatch, 0);
    Note("SetLatch", machine::addr::kMachineSetRequestLatch, 1);
    Note("FillStep", bridges::addr::kProductTableSetStep, 1);
    Note("FillBase", bridges::addr::kProductTableSetBase, 1);
    Note("FillScale", bridges::addr::kProductTableSetScale, 0, true);
    Note("Fill", bridges::addr::kProductTableFill, 0);
    Note("Lookup31", text_draw::addr::kIdTable31Lookup, 1);
    Note("RemoveKey", text_draw::addr::kSpriteKeyRemove, 1);
  }
};

// Covers hooks that set, copy or combine registers. The count is the byte distance from the hooked
// word to the next instruction to run: 4 goes on to the following one, 8 and 20 skip further, and
// 0 goes with a noted EmuReturn. The R3 and R12 difference wraps, so 3 - 10 gives 0xFFFFFFF9, and
// a difference of 0 is replaced by 1.
TEST_F(RegisterMemoryHooksTest, RegisterFamily) {
  // Values in a row follow HookCase's field order: inputs, memory, answers and flags going in,
  // then the count, registers, calls and flags expected. An empty brace in an input place means
  // the defaults; among the expected registers or flags it means nothing is compared.
  const testing::HookCase cases[] = {
      {"R8 one", addr::kHookSetR8One, {}, {}, {}, {}, 4, {{8, 1}}, {}, {}},
      {"R3 one skip", addr::kHookSetR3OneSkip, {}, {}, {}, {}, 8, {{3, 1}}, {}, {}},
      {"R4 clear skip", addr::kHookClearR4Skip, {}, {}, {}, {}, 8, {{4, 0}}, {}, {}},
      {"R3 1651", addr::kHookSetR3Const1651, {}, {}, {}, {}, 4, {{3, 1651}}, {}, {}},
      {"R3 one", addr::kHookSetR3One, {}, {}, {}, {}, 4, {{3, 1}}, {}, {}},
      {"R7 clear", addr::kHookClearR7, {}, {}, {}, {}, 4, {{7, 0}}, {}, {}},
      {"R4 one", addr::kHookSetR4One, {}, {}, {}, {}, 4, {{4, 1}}, {}, {}},
      {"R16 to R4", addr::kHookCopyR16ToR4, {{16, 0x1234}}, {}, {}, {}, 4, {{4, 0x1234}}, {}, {}},
      {"R16 to R3", addr::kHookCopyR16ToR3, {{16, 0x4321}}, {}, {}, {}, 4, {{3, 0x4321}}, {}, {}},
      {"R16 io", addr::kHookSetR16IoAddress, {}, {}, {}, {}, 8, {{16, 0x01D00106}}, {}, {}},
      {"diff", addr::kHookDiffR3R12, {{3, 10}, {12, 3}}, {}, {}, {}, 4, {{11, 7}}, {}, {}},
      {"diff wraps", addr::kHookDiffR3R12, {{3, 3}, {12, 10}}, {}, {}, {}, 4, {{11, 0xFFFFFFF9}}, {}, {}},
      {"diff zero gives one", addr::kHookDiffR3R12, {{3, 5}, {12, 5}}, {}, {}, {}, 4, {{11, 1}}, {}, {}},
      {"R3 896", addr::kHookSetR3Const896, {}, {}, {}, {}, 4, {{3, 896}}, {}, {}},
      {"skip 8", addr::kHookSkip8, {}, {}, {}, {}, 8, {}, {}, {}},
      {"skip 20", addr::kHookSkip20, {}, {}, {}, {}, 20, {}, {}, {}},
      {"settings", addr::kHookSettingsCall, {}, {}, {}, {}, 4, {{3, 1}}, {"SettingsCallOptions()"}, {}},
      {"return", addr::kHookReturn, {}, {}, {}, {}, 0, {}, {"EmuReturn()"}, {}},
      {"scene copy", addr::kHookSceneCopyR16, {{16, 77}}, {}, {{"SceneIsOne", 1}}, {}, 4, {{10, 77}}, {"SceneIsOne()"}, {}},
      {"scene copy outside", addr::kHookSceneCopyR16, {{16, 77}, {10, 5}}, {}, {}, {}, 0, {{10, 5}},
       {"SceneIsOne()", "EmuReturn()"}, {}},
  };
  // Registers and emulated memory start afresh for each row, while the flag block carries over.
  for (const auto& c : cases) Run(c);
}

// Covers hooks that go through emulated memory. Rows with an empty call list still may read it:
// the byte wait gets its byte by a peek, which is not noted. It returns -8 while the byte equals
// R16, going back two instructions, and 4 once they differ; R3 receives the byte either way.
TEST_F(RegisterMemoryHooksTest, MemoryFamily) {
  // Loaded halves are sign-extended: 0x8001 becomes 0xFFFF8001, and 0xFFF6 is -10, which
  // suppresses the block copy. Zero counts as not negative, so R16 = 0 still copies and returns 52
  // instead of 8. The step-down rows turn on bit 0x10 of the word at 0x5FE5A4: when it is set, R4
  // drops by 64 but not below 64, so 200 gives 136 and 100 gives 64; when it is clear, 200 gives
  // 199. At 64 the word is not read and R4 becomes 63.
  const testing::HookCase cases[] = {
      {"wait loops while equal", addr::kHookWaitByteChange, {{16, 0x42}}, {{0x500000, 0x42, 1}}, {}, {}, -8,
       {{3, 0x42}}, {}, {}},
      {"wait ends on change", addr::kHookWaitByteChange, {{16, 0x42}}, {{0x500000, 0x43, 1}}, {}, {}, 4, {{3, 0x43}}, {}, {}},
      {"touch copy", addr::kHookTouchPortCopyR7, {{12, 0x100}, {7, 9}}, {}, {}, {}, 8, {{5, 9}}, {"BusRead8(4102)"}, {}},
      {"touch invert", addr::kHookTouchPortInvertR3, {{9, 0x200}, {3, 0x0F0F0000}}, {}, {}, {}, 8, {{4, 0xF0F0FFFF}},
       {"BusRead8(4202)"}, {}},
      {"word 501A8C", addr::kHookLoadWord501A8C, {}, {{0x501A8C, 0x11223344, 4}}, {}, {}, 8, {{3, 0x11223344}},
       {"BusRead32(501A8C)"}, {}},
      {"half +56 signed", addr::kHookLoadHalfR29Plus56, {{29, 0x1000}}, {{0x1038, 0x8001, 2}}, {}, {}, 4, {{3, 0xFFFF8001}},
       {"BusRead16(1038)"}, {}},
      {"half copy 10", addr::kHookLoadHalfCopyBlock, {{29, 0x1000}}, {{0x1034, 10, 2}}, {}, {}, 4, {{3, 10}},
       {"BusRead16(1034)", "CopyBlock()"}, {}},
      {"half -10 no copy", addr::kHookLoadHalfCopyBlock, {{29, 0x1000}}, {{0x1034, 0xFFF6, 2}}, {}, {}, 4,
       {{3, 0xFFFFFFF6}}, {"BusRead16(1034)"}, {}},
      {"copy at 0", addr::kHookCopyBlockUnlessNegative, {{16, 0}}, {}, {}, {}, 52, {}, {"CopyBlock()"}, {}},
      {"no copy negative", addr::kHookCopyBlockUnlessNegative, {{16, 0x80000000}}, {}, {}, {}, 8, {}, {}, {}},
      {"table 501520", addr::kHookLoadTable501520, {{3, 2}}, {{0x501528, 0xCAFE, 4}}, {}, {}, 8, {{3, 0xCAFE}},
       {"BusRead32(501528)"}, {}},
      {"step down at 64", addr::kHookStepDownR4, {{4, 64}}, {{0x5FE5A4, 0x10, 4}}, {}, {}, 4, {{4, 63}}, {}, {}},
      {"step down 100 bit", addr::kHookStepDownR4, {{4, 100}}, {{0x5FE5A4, 0x10, 4}}, {}, {}, 4, {{4, 64}},
       {"BusRead32(5FE5A4)"}, {}},
      {"step down 200 bit", addr::kHookStepDownR4, {{4, 200}}, {{0x5FE5A4, 0x10, 4}}, {}, {}, 4, {{4, 136}},
       {"BusRead32(5FE5A4)"}, {}},
      {"step down 200 clear", addr::kHookStepDownR4, {{4, 200}}, {{0x5FE5A4, 0xEF, 4}}, {}, {}, 4, {{4, 199}},
       {"BusRead32(5FE5A4)"}, {}},
      {"check half negative", addr::kHookCheckHalfCopyWord, {{3, 0x2000}}, {{0x540004, 0x55, 4}, {0x2008, 0x8000, 2}}, {}, {},
       8, {{4, 0x55}, {3, 0x55}}, {"BusRead32(540004)", "BusRead16(2008)", "BusWrite32(540008,55)"}, {}},
      {"check half positive", addr::kHookCheckHalfCopyWord, {{3, 0x2000}}, {{0x540004, 0x55, 4}, {0x2008, 1, 2}}, {}, {},
       8, {{4, 0x55}, {3, 0x2000}}, {"BusRead32(540004)", "BusRead16(2008)"}, {}},
      {"sprites mark", addr::kHookModeSpritesMark, {{16, 0x12340001}}, {}, {}, {}, 8, {{16, 0x12348001}},
       {"ModeSprites()", "BusWrite16(50130A,8001)"}, {}},
      {"transfer word", addr::kHookWriteTransferWord, {{3, 0xABCD}}, {}, {}, {{hook_flags::kPatchLatch, 1}, {hook_flags::kSavedAddress, 9}},
       8, {}, {"BusWrite32(5011FC,ABCD)"}, {{hook_flags::kPatchLatch, 0}, {hook_flags::kSavedAddress, 0}}},
      {"next state stop music", addr::kHookSetNextStateStopMusic, {{3, 0x1FF}}, {}, {}, {}, 8, {},
       {"BusWrite8(5010A4,FF)", "ResetFirst65()", "StreamStop(0)"}, {}},
      {"next state flag", addr::kHookSetNextStateFlag, {{3, 0x105}}, {}, {}, {{hook_flags::kScreenFlag, 0}}, 8, {},
       {"BusWrite8(5010A4,5)", "ResetFirst65()"}, {{hook_flags::kScreenFlag, 1}}},
      {"subtract", addr::kHookSubtractR3FromR16, {{16, 10}, {3, 3}}, {{0x5010A0, 27, 1}}, {}, {}, 4, {{16, 7}},
       {"SceneIsOne()"}, {}},
      {"subtract scene 1", addr::kHookSubtractR3FromR16, {{16, 10}, {3, 3}}, {}, {{"SceneIsOne", 1}}, {}, 4,
       {{16, 0xFFFFFFFF}}, {"SceneIsOne()"}, {}},
      {"subtract state 28", addr::kHookSubtractR3FromR16, {{16, 10}, {3, 3}}, {{0x5010A0, 28, 1}}, {}, {}, 4,
       {{16, 0xFFFFFFFF}}, {"SceneIsOne()"}, {}},
      {"state bytes", addr::kHookReadStateBytes, {}, {{0x5010A4, 6, 1}, {0x5010A0, 9, 1}}, {}, {}, 8, {{3, 6}},
       {"EmuSetRegister(3)"}, {{hook_flags::kAuxByte, 9}}},
  };
  // The subtraction depends on scene and state: 10 - 3 gives 7 in state 27, but R16 becomes
  // 0xFFFFFFFF in state 28 or when the scene check answers 1. The sprite mark sets bit 0x8000 in
  // R16 and writes only the low half, 0x8001, to the bus. Next-state writes keep the low byte, so
  // 0x1FF is written as FF. Writing the transfer word also clears the patch latch and its saved
  // address, which lets a later load be latched again.
  for (const auto& c : cases) Run(c);
}

// Covers hooks that exchange state through the flag block and those that look up keys. A signal
// raises its event flag only if a request is pending and then uses the request up; its register
// value, 2 or 8, is set even without a request in the first signal's case.
TEST_F(RegisterMemoryHooksTest, StateAndKeyListFamilies) {
  // With R4 at 16 the screen flag is cleared and the latch is asked, giving 4 if it is set and 12
  // if not. The other values tried, 17 and -1, set the flag without asking. The overlay check
  // clears the shared flag for bytes 0 and 4 and leaves it alone for 2. Taking a set latch clears
  // it and puts 0 in R16; a clear latch gives -1 and a count of 28.
  const testing::HookCase cases[] = {
      {"signal 1 requested", addr::kHookEventSignal1, {}, {}, {}, {{hook_flags::kEventRequest, 1}}, 4, {{3, 2}}, {},
       {{hook_flags::kEventFlagA, 1}, {hook_flags::kEventRequest, 0}}},
      {"signal 1 unrequested", addr::kHookEventSignal1, {}, {}, {}, {{hook_flags::kEventRequest, 0}, {hook_flags::kEventFlagA, 0}}, 4,
       {{3, 2}}, {}, {{hook_flags::kEventFlagA, 0}, {hook_flags::kEventRequest, 0}}},
      {"signal 2", addr::kHookEventSignal2, {}, {}, {}, {{hook_flags::kEventRequest, 1}}, 4, {{3, 8}}, {},
       {{hook_flags::kEventFlagB, 1}, {hook_flags::kEventRequest, 0}}},
      {"flag by R4 16 latch", addr::kHookScreenFlagByR4, {{4, 16}}, {}, {{"Latch", 1}}, {{hook_flags::kScreenFlag, 1}}, 4, {},
       {"Latch()"}, {{hook_flags::kScreenFlag, 0}}},
      {"flag by R4 16 no latch", addr::kHookScreenFlagByR4, {{4, 16}}, {}, {}, {{hook_flags::kScreenFlag, 1}}, 12, {}, {"Latch()"},
       {{hook_flags::kScreenFlag, 0}}},
      {"flag by R4 17", addr::kHookScreenFlagByR4, {{4, 17}}, {}, {}, {{hook_flags::kScreenFlag, 0}}, 4, {}, {},
       {{hook_flags::kScreenFlag, 1}}},
      {"flag by R4 -1", addr::kHookScreenFlagByR4, {{4, 0xFFFFFFFF}}, {}, {}, {{hook_flags::kScreenFlag, 0}}, 4, {}, {},
       {{hook_flags::kScreenFlag, 1}}},
      {"take latch", addr::kHookTakeRequestLatch, {}, {}, {{"Latch", 1}}, {}, 4, {{16, 0}}, {"Latch()", "SetLatch(0)"}, {}},
      {"latch clear", addr::kHookTakeRequestLatch, {}, {}, {}, {}, 28, {{16, 0xFFFFFFFF}}, {"Latch()"}, {}},
      {"overlay check 0", addr::kHookOverlayFlagCheck, {{29, 0x3000}}, {{0x3062, 0, 1}}, {}, {{hook_flags::kSharedFlag, 1}}, 4, {},
       {"BusRead8(3062)"}, {{hook_flags::kSharedFlag, 0}}},
      {"overlay check 2", addr::kHookOverlayFlagCheck, {{29, 0x3000}}, {{0x3062, 2, 1}}, {}, {{hook_flags::kSharedFlag, 1}}, 4, {},
       {"BusRead8(3062)"}, {{hook_flags::kSharedFlag, 1}}},
      {"overlay check 4", addr::kHookOverlayFlagCheck, {{29, 0x3000}}, {{0x3062, 4, 1}}, {}, {{hook_flags::kSharedFlag, 1}}, 4, {},
       {"BusRead8(3062)"}, {{hook_flags::kSharedFlag, 0}}},
      {"overlay set", addr::kHookOverlayFlagSet, {}, {}, {}, {}, 4, {{3, 1}}, {}, {{hook_flags::kSharedFlag, 1}}},
      {"level byte", addr::kHookLevelByte, {{4, 0x1234}}, {}, {}, {}, 4, {{16, 0x1234}}, {}, {{hook_flags::kLevelByte, 0x34}}},
      {"key known", addr::kHookKeyRegisterOrLoad, {{16, 0x0282936E}, {20, 7}}, {}, {{"Lookup31", 1}}, {}, 0, {{20, 7}},
       {"Lookup31(42111854)", "EmuReturn()"}, {}},
      // The value goes to the upper half of R20; the lower half is cleared.
      {"key loads", addr::kHookKeyRegisterOrLoad, {{16, 0x4000}, {20, 0xFFFFFFFF}}, {{0x4000, 0xBEEF, 2}}, {}, {}, 4,
       {{20, 0xBEEF0000}}, {"Lookup31(16384)", "BusRead16(4000)"}, {}},
      {"key removed", addr::kHookKeyRemoveOrAdvance, {{16, 0x4000}}, {}, {{"RemoveKey", 1}}, {}, 0, {{16, 0x4000}},
       {"RemoveKey(16384)", "EmuReturn()"}, {}},
      {"key advances", addr::kHookKeyRemoveOrAdvance, {{16, 0x4000}}, {}, {}, {}, 4, {{16, 0x4004}}, {"RemoveKey(16384)"}, {}},
  };
  // The level hook copies all of R4 to R16 but stores only the low byte, 0x34 of 0x1234. In the
  // key rows, a key that is found ends in EmuReturn with a count of 0 and leaves the register as
  // it was; otherwise the half at the key's address is loaded, or R16 moves on by 4.
  for (const auto& c : cases) Run(c);
  // A value other than 0 or 1 shows that the getter returns the stored byte itself and does not
  // reduce it to true or false.
  SetFlag8(hook_flags::kScreenFlag, 0x5A);
  Call(addr::kHookScreenFlag);
  EXPECT_EQ(Result(), 0x5Au);
}

// Both hooks pass a float constant from the hook float block on to their neighbours, so it must be
// set before the row runs.
TEST_F(RegisterMemoryHooksTest, TableFillAndDeviceLevel) {
  SetHookFloat(hook_floats::kFillLevel, 0.75f);
  // The step, base and scale have to be in place before Fill is called, and the return comes last;
  // the ordered call list holds the hook to that.
  Run(testing::HookCase{"fill", addr::kHookTableFill, {}, {}, {}, {}, 0, {},
       {"FillStep(15)", "FillBase(10)", "FillScale(0.75)", "Fill()", "EmuReturn()"}, {}});
  SetHookFloat(hook_floats::kDeviceScale, 4095.0f);
  // R16 holds the bits of 0.5, and 0.5 * 4095 gives the 2047.5 passed to Round. Of the answer
  // 0x12345 only the low 12 bits are stored, 0x345 or 837. R30 starts at 9 so that its clearing is
  // seen.
  Run(testing::HookCase{"device level", addr::kHookDeviceLevel, {{16, std::bit_cast<uint32_t>(0.5f)}, {30, 9}}, {}, {{"Round", 0x12345}},
       {}, 4, {{30, 0}}, {"Round(2047.5)", "StoreHalf(837)"}, {}});
}

// Runs the same hook with the real display setter, to show that the value reaches the halfword in
// the display's snapshot. Round stays faked, so the expected result is again the low 12 bits of
// 0x12345.
TEST_F(RegisterMemoryHooksTest, DeviceLevelIsTheDisplaysFrameWord) {
  // SetUp faked this neighbour; with the fake gone, no StoreHalf note appears in the expected
  // calls.
  Unfake(machine::addr::kDisplaySetFrameWord);
  const uint32_t word = machine::addr::kDisplaySnapshot + machine::snapshot::kFrameWord;
  // Filled with ones first, so the check for 0x345 also proves that the upper four bits were
  // cleared.
  rex::Store16(base(), word, 0xFFFF);
  SetHookFloat(hook_floats::kDeviceScale, 4095.0f);
  Run(testing::HookCase{"device level", addr::kHookDeviceLevel, {{16, std::bit_cast<uint32_t>(0.5f)}}, {},
                        {{"Round", 0x12345}}, {}, 4, {{30, 0}}, {"Round(2047.5)"}, {}});
  EXPECT_EQ(rex::Load16(base(), word), 0x345);
}

// Float hooks: every step rounded to single precision; numpy's float32 is the reference.
TEST_F(RegisterMemoryHooksTest, FloatFamilyAgainstNumpyFloat32) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3-numpy is needed";
  // Constants such as 0.1 and 1.3 have no exact binary form, so a step carried out at a different
  // precision can end in different bits.
  const float scale = 0.1f, offset_a = 1.3f, offset_b = -7.77f, offset_y = 3.3333333f, depth = 0.001f;
  SetHookFloat(hook_floats::kScale, scale);
  SetHookFloat(hook_floats::kOffsetA, offset_a);
  SetHookFloat(hook_floats::kOffsetB, offset_b);
  SetHookFloat(hook_floats::kOffsetY, offset_y);
  SetHookFloat(hook_floats::kDepth, depth);
  // The literal for w is 2^24 + 1, which a float cannot hold; w is 16777216.
  const float x = 123.456f, y = -0.3f, w = 16777217.0f;
  // The first two results are x with each of the two offsets, in the order of the mode flag, so
  // want[flag] picks the right one below. The third is y with its offset subtracted, and the
  // fourth the scaled table value.
  const auto want = NumpyFloatBits({F(x) + "+" + F(offset_a), F(x) + "+" + F(offset_b), F(y) + "-" + F(offset_y),
                                    F(w) + "*" + F(scale)});
  // An empty result from a failed script must stop the test here, before want is indexed.
  ASSERT_EQ(want.size(), 4u);
  for (uint32_t flag : {0u, 1u}) {
    answers_["ModeFlagA"] = flag;
    SetRegF(3, x);
    SetRegF(4, y);
    EXPECT_EQ(Hook(addr::kHookOffsetPosition), 4);
    // Bits are compared, not floats, so a difference in the last place fails too.
    EXPECT_EQ(Reg(3), want[flag]);
    EXPECT_EQ(Reg(4), want[2]);
    EXPECT_EQ(RegF(5), depth);
  }
  // (R17 + 0xA014D3) * 4 wraps to 0x0280534C + 4 R17.
  SetReg(17, 1);
  // With R17 = 1 the table address is 0x0280534C + 4 = 0x02805350.
  PutEmulated(0x02805350, std::bit_cast<uint32_t>(w), 4);
  // The position hook calls above left their own notes, which would spoil the exact comparison of
  // the table read.
  calls_.clear();
  EXPECT_EQ(Hook(addr::kHookScaledTableR3), 8);
  EXPECT_EQ(Reg(3), want[3]);
  EXPECT_EQ(calls_, (testing::Calls{"BusRead32(2805350)"}));
}

// Covers hooks that load a register from the float block, some choosing the constant by a
// neighbour's answer. The constants differ from one another, so reading the wrong field cannot
// pass by chance.
TEST_F(RegisterMemoryHooksTest, FloatConstantsByModeAndFlag) {
  const float by_mode[3] = {1.5f, 2.5f, 3.5f};
  // The three mode values are consecutive floats, so mode 2 reads kByMode + 8 and gives 3.5.
  for (uint32_t k = 0; k < 3; ++k) SetHookFloat(hook_floats::kByMode + 4 * k, by_mode[k]);
  SetHookFloat(hook_floats::kR3A, 10.0f);
  SetHookFloat(hook_floats::kR3B, 20.0f);
  SetHookFloat(hook_floats::kR4A, 4.0f);
  SetHookFloat(hook_floats::kR4B, 44.0f);
  SetHookFloat(hook_floats::kR6, 6.0f);
  for (uint32_t m = 0; m < 3; ++m) {
    answers_["ReadMode"] = m;
    EXPECT_EQ(Hook(addr::kHookSetR4FloatByMode), 4);
    EXPECT_EQ(RegF(4), by_mode[m]);
  }
  // A set flag selects the second R3 constant, 20, and a clear one the first, 10.
  answers_["ModeFlagA"] = 1;
  EXPECT_EQ(Hook(addr::kHookSetR3FloatByFlag), 8);
  EXPECT_EQ(RegF(3), 20.0f);
  answers_["ModeFlagA"] = 0;
  Hook(addr::kHookSetR3FloatByFlag);
  EXPECT_EQ(RegF(3), 10.0f);
  EXPECT_EQ(Hook(addr::kHookSetR4FloatA), 8);
  EXPECT_EQ(RegF(4), 4.0f);
  EXPECT_EQ(Hook(addr::kHookSetR4FloatB), 8);
  EXPECT_EQ(RegF(4), 44.0f);
  EXPECT_EQ(Hook(addr::kHookSetR6Float), 8);
  EXPECT_EQ(RegF(6), 6.0f);
  // R14 decides only the sign of the float in R3: 0 gives -4.5 and 5 gives 4.5. R4 is loaded from
  // R6 + 4 in both cases.
  for (uint32_t r14 : {0u, 5u}) {
    SetReg(14, r14);
    // R6 is set again in each pass so that the load address is 0x104 whatever the handler did to
    // the register before.
    SetReg(6, 0x100);
    PutEmulated(0x104, 0x99, 4);
    EXPECT_EQ(Hook(addr::kHookLoadR4SignR3), 4);
    EXPECT_EQ(Reg(4), 0x99u);
    EXPECT_EQ(RegF(3), r14 ? 4.5f : -4.5f);
  }
}

}  // namespace
}  // namespace game::resources
