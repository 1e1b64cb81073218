// The patch latch and wrap counter, the sound-parameter and music hooks with the native-routine
// forwarders, and the loader's address functions.
#include "game/emu_native/addresses.h"
#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/resources/testing/hooks_fixture.h"

namespace game::resources {
namespace {

using testing::Calls;
using testing::HookCase;

// Covers hooks that share state between calls: the patch latch with its saved address, and the
// wrap flag and count that the countdown, step and adjust functions pass along. Each test sets
// that state itself, calls one function and reads back flags, guest memory and the record of
// emulated bus accesses.
class WrapTest : public testing::HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    Note("SceneIsOne", screens::addr::kScreenManagerSceneIsOne, 0);
    // The wrap functions take the counter by address, so it has to live in guest memory.
    counter_ = Alloc(8);
  }
  uint32_t counter_ = 0;
};

TEST_F(WrapTest, PatchLatchLatchesOnceAndThePatchedLoadReplaysTheCommands) {
  // A case lists, in order: name, hook, input registers, emulated memory, fake answers, flags
  // before, expected result, registers after, calls and flags after. The latch hook reads the code
  // word at r29 + 0xC, so r29 = 0x2000 reads 0x200C. On 0x13444 with the word at 0x5011FC still 0
  // it writes 1 there, saves r29 and returns 8. The patched load swaps r29 for the saved address
  // when that word is exactly 1; with the latch off it does not even read the word.
  const HookCase cases[] = {
      {"other code", addr::kHookPatchLatchEntry, {{29, 0x2000}}, {{0x200C, 0x12345, 4}, {0x5011FC, 0, 4}}, {},
       {{hook_flags::kPatchLatch, 0}}, 4, {{5, 0x12345}}, {"BusRead32(200C)", "BusRead32(5011FC)"}, {{hook_flags::kPatchLatch, 0}}},
      {"latches", addr::kHookPatchLatchEntry, {{29, 0x2000}}, {{0x200C, 0x13444, 4}, {0x5011FC, 0, 4}}, {},
       {{hook_flags::kPatchLatch, 0}}, 8, {{5, 0x13444}}, {"BusRead32(200C)", "BusRead32(5011FC)", "BusWrite32(5011FC,1)"},
       {{hook_flags::kPatchLatch, 1}, {hook_flags::kSavedAddress, 0x2000}}},
      {"already latched", addr::kHookPatchLatchEntry, {{29, 0x3000}}, {{0x300C, 0x134A8, 4}, {0x5011FC, 1, 4}}, {},
       {{hook_flags::kPatchLatch, 1}, {hook_flags::kSavedAddress, 0x2000}}, 4, {{5, 0x134A8}}, {"BusRead32(300C)", "BusRead32(5011FC)"},
       {{hook_flags::kSavedAddress, 0x2000}}},
      {"replays", addr::kHookPatchedLoadEntry, {{29, 0x9000}}, {{0x5011FC, 1, 4}, {0x2000, 0x77, 4}}, {},
       {{hook_flags::kPatchLatch, 1}, {hook_flags::kSavedAddress, 0x2000}}, 4, {{29, 0x2000}, {4, 0x77}},
       {"BusRead32(5011FC)", "BusWrite32(800030,0)", "BusWrite32(804000,FFFF0080)", "BusWrite32(804000,1F00200)",
        "BusWrite32(804000,F8010E)", "BusWrite32(804000,F8013C)", "BusWrite32(804000,1600098)",
        "BusWrite32(804000,F8013C)", "BusRead32(2000)"},
       {}},
      {"word not 1", addr::kHookPatchedLoadEntry, {{29, 0x9000}}, {{0x5011FC, 2, 4}, {0x9000, 0x66, 4}}, {},
       {{hook_flags::kPatchLatch, 1}, {hook_flags::kSavedAddress, 0x2000}}, 4, {{29, 0x9000}, {4, 0x66}},
       {"BusRead32(5011FC)", "BusRead32(9000)"}, {}},
      {"no latch", addr::kHookPatchedLoadEntry, {{29, 0x9000}}, {{0x9000, 0x66, 4}}, {}, {{hook_flags::kPatchLatch, 0}}, 4,
       {{4, 0x66}}, {"BusRead32(9000)"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

// The wrap decision compares in single precision; numpy's float32 comparison is the reference.
TEST_F(WrapTest, CountdownAgainstNumpyFloat32) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3-numpy is needed";
  struct Case {
    int32_t old;
    uint32_t amount;
    int32_t limit;
    float factor;
  };
  // The limit and the factor form the threshold: a counter wraps when it lands strictly above
  // limit times factor. The last two rows sit at 2^24, where single precision can no longer tell
  // odd integers apart, so a comparison in double precision or integers would give a different
  // answer for the first of them.
  const Case cases[] = {
      {5, 3, 10, 2.0f},                 // 2, below the limit: nothing more
      {2, 3, 10, 2.0f},                 // wraps to 0xFFFFFFFF: far past the limit
      {-1, 3, 10, 2.0f},                // negative old value: only subtracts
      {5, 3, -10, 2.0f},                // negative limit: only subtracts
      {100, 50, 10, 4.0f},              // 50 is past 40
      {100, 60, 10, 4.0f},              // 40 is not past 40
      {16777217 + 5, 5, 16777216, 1.0f},  // 16777217 rounds to 16777216: not past
      {16777218 + 5, 5, 16777216, 1.0f},  // 16777218 is past
  };
  std::vector<std::string> expressions;
  for (const auto& c : cases) {
    // Unsigned on purpose: 2 - 3 becomes 0xFFFFFFFF, which the comparison sees as a huge value and
    // not as -1.
    const uint32_t now = uint32_t(c.old) - c.amount;
    expressions.push_back("1 if np.float32(" + std::to_string(now) + ") > np.float32(" + std::to_string(uint32_t(c.limit)) +
                          ")*" + F(c.factor) + " else 0");
  }
  // numpy's answers come back as float bit patterns, so "past" is recognised below by the bits of
  // 1.0f.
  const auto past = NumpyFloatBits(expressions);
  ASSERT_EQ(past.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    SetHookFloat(hook_floats::kWrapFactor, c.factor);
    // The flag outlives a call, so a wrap in one case would otherwise still show in the next.
    SetFlag8(hook_flags::kWrapFlag, 0);
    rex::Store32(base(), counter_, uint32_t(c.old));
    Call(addr::kWrapCountdown, {counter_, c.amount, uint32_t(c.limit)});
    const uint32_t now = uint32_t(c.old) - c.amount;
    // All four conditions must hold, and the limit test is unsigned. With 100 - 50, limit 10 and
    // factor 4, 50 is above 40, so the counter becomes 9 and the flag is set. With 100 - 60 the
    // result equals 40, so 40 is stored and the flag stays 0.
    const bool wraps = c.old >= 0 && c.limit >= 0 && uint32_t(c.limit) <= now && past[i] == std::bit_cast<uint32_t>(1.0f);
    EXPECT_EQ(rex::Load32(base(), counter_), wraps ? uint32_t(c.limit - 1) : now);
    EXPECT_EQ(Flag8(hook_flags::kWrapFlag), wraps ? 1 : 0);
  }
}

TEST_F(WrapTest, StepCountsWrapsStepsValuesAndPublishes) {
  struct Case {
    uint32_t value, wrap_flag, scene, state;
    uint32_t value_out, count_out;
  };
  // The count goes up by one when the wrap flag is set, whatever happens to the value. The value
  // steps from 2 to 3 in the first row and from 3 to 4 in the second; 4, 0 and 1 stay put under
  // the conditions given with them.
  const Case cases[] = {
      {2, 1, 1, 0, 3, 1}, {3, 0, 0, 28, 4, 0}, {4, 1, 1, 28, 4, 1}, {0, 1, 1, 28, 0, 0}, {1, 1, 0, 27, 1, 1},
  };
  for (const auto& c : cases) {
    calls_.clear();
    // Drops emulated memory left by the previous case, so the state byte set below is the only one
    // present.
    memory_.clear();
    rex::Store32(base(), counter_, c.value);
    SetFlag8(hook_flags::kWrapFlag, uint8_t(c.wrap_flag));
    SetFlag32(hook_flags::kWrapCount, 0);
    answers_["SceneIsOne"] = c.scene;
    PutEmulated(0x5010A0, c.state, 1);
    Call(addr::kWrapStep, {0x7000, counter_});
    EXPECT_EQ(rex::Load32(base(), counter_), c.value_out);
    EXPECT_EQ(Flag32(hook_flags::kWrapCount), c.count_out);
    // The value is published as a byte at the first argument plus 0xD0, here 0x70D0. This is the
    // last access and happens even when the value did not change.
    EXPECT_EQ(calls_.back(), "BusWrite8(70D0," + Hex(c.value_out) + ")");
  }
}

TEST_F(WrapTest, AdjustRemovesWrapsInRacingStatesThenShifts) {
  struct Case {
    uint32_t value, wraps, state, status, shift, out;
  };
  // In state 3 the 4 wraps come off before the shift: (100 - 4) >> 1 = 48. In state 4 they do not:
  // 100 >> 1 = 50. A value of 3 with 4 wraps stays 3 and does not drop below zero. The shift uses
  // its low six bits: 0x102 shifts by 2 (96 to 24), 0x45 by 5 (96 to 3), and 32 gives 0 instead of
  // leaving the value alone.
  const Case cases[] = {
      {100, 4, 3, 192, 1, 48},  {100, 4, 4, 0, 1, 50},     {100, 4, 28, 193, 0, 100},
      {3, 4, 5, 0, 0, 3},       {100, 4, 24, 0, 0x102, 24}, {100, 4, 24, 0, 32, 0},
      {100, 4, 24, 0, 0x45, 3},
  };
  for (const auto& c : cases) {
    rex::Store32(base(), counter_, c.value);
    SetFlag32(hook_flags::kWrapCount, c.wraps);
    PutEmulated(0x5010A0, c.state, 1);
    PutEmulated(0x501A8C, c.status, 4);
    Call(addr::kWrapAdjust, {c.shift, counter_});
    EXPECT_EQ(rex::Load32(base(), counter_), c.out) << c.value << " " << c.state << " " << c.shift;
  }
  SetFlag8(hook_flags::kWrapFlag, 1);
  Call(addr::kWrapFlagClear);
  Call(addr::kWrapCountClear);
  EXPECT_EQ(Flag8(hook_flags::kWrapFlag), 0);
  EXPECT_EQ(Flag32(hook_flags::kWrapCount), 0u);
  SetFlag8(hook_flags::kSharedFlag, 1);
  Call(addr::kHookSharedFlagGet);
  EXPECT_EQ(Result(), 1u);
}

// ---- Sound parameters, music, native routines ----

class MusicHooksTest : public testing::HooksTest {
 protected:
  // The sound and music calls are faked, so a hook's decision shows in which calls it makes and in
  // what order. The answers default to 0, meaning nothing is active or playing.
  void SetUp() override {
    HooksTest::SetUp();
    Note("ResetSecond", snd::kSoundParamResetSecond, 1);
    // The extra true makes the record include the float argument, as in "SetFirst(2,0)".
    Note("SetFirst", snd::kSoundParamSetFirst, 1, true);
    Note("SetSecond", snd::kSoundParamSetSecond, 1, true);
    Note("IsActive", snd::kSoundStreamIsActive, 1);
    Note("TrackPlaying", shell::addr::kMusicTrackIsPlaying, 1);
    Note("PlayTrack", online::addr::kMusicPlayTrack, 2);
    FakeAt(snd::kSoundStreamQueryInfo).Does([this](PPCContext& c, uint8_t*) {
      // Records r4 alone, which is enough to tell which stream was asked about.
      calls_.push_back("QueryInfo(" + std::to_string(uint32_t(c.r4)) + ")");
      c.r3 = answers_["QueryInfo"];
    });
  }
};

TEST_F(MusicHooksTest, SoundParametersAgainstNumpyFloat32) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3-numpy is needed";
  const float scale = 1.0f / 127.0f, second_zero = 0.8f, first_one = 0.3f;
  // The hooks load their constants from memory, so the test places them and then works out its
  // expectations from the same values.
  SetHookFloat(hook_floats::kSoundParamScale, scale);
  SetHookFloat(hook_floats::kSoundParamSecondZero, second_zero);
  SetHookFloat(hook_floats::kSoundParamFirstOne, first_one);
  SetHookFloat(hook_floats::kOne, 1.0f);
  // The three inputs mirror the integer step before the multiplication. R5 is taken as unsigned,
  // so 0xFFFFFFFF is 4294967295. A nonzero R4 has 63 added and is then read as signed: 100 gives
  // 163, and 0x80000000 gives -2147483585.
  const auto want = NumpyFloatBits({"np.float32(4294967295)*" + F(scale), "np.float32(163)*" + F(scale),
                                    "np.float32(-2147483585)*" + F(scale)});
  ASSERT_EQ(want.size(), 3u);
  const auto text = [&](size_t i) { return FloatText(std::bit_cast<float>(want[i])); };
  // R4 = 0 takes its own path and resets the second value. 0xFFFFFFC1 is -63, so adding 63 also
  // reaches 0, yet it still sets both values: the zero test looks at R4 before the addition.
  const HookCase cases[] = {
      {"R5 unsigned", addr::kHookSoundParamFromR5, {{5, 0xFFFFFFFF}}, {}, {}, {}, 4, {},
       {"SetFirst(0," + text(0) + ")", "SetSecond(0,0.800000012)"}, {}},
      {"R4 zero", addr::kHookSoundParamFromR4, {{4, 0}}, {}, {}, {}, 4, {}, {"ResetSecond(2)"}, {}},
      {"R4 wraps to 0", addr::kHookSoundParamFromR4, {{4, 0xFFFFFFC1}}, {}, {}, {}, 4, {}, {"SetFirst(2,0)", "SetSecond(2,1)"}, {}},
      {"R4 100", addr::kHookSoundParamFromR4, {{4, 100}}, {}, {}, {}, 4, {}, {"SetFirst(2," + text(1) + ")", "SetSecond(2,1)"}, {}},
      {"R4 signed", addr::kHookSoundParamFromR4, {{4, 0x80000000}}, {}, {}, {}, 4, {},
       {"SetFirst(2," + text(2) + ")", "SetSecond(2,1)"}, {}},
      {"fixed", addr::kHookSoundParamFixed, {}, {}, {}, {}, 8, {}, {"SetFirst(1,0.300000012)", "SetSecond(1,1)"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

// The track starts unless three answers in a row are nonzero: stream active, info readable, track
// 16 playing. The first zero ends the questions and leads to PlayTrack. Equal r3 and r4 skip
// everything and return 4 instead of 128.
TEST_F(MusicHooksTest, TrackSixteenStartsUnlessItPlays) {
  const HookCase cases[] = {
      {"same registers", addr::kHookMusicTrack16Entry, {{3, 5}, {4, 5}}, {}, {}, {}, 4, {}, {}, {}},
      {"idle", addr::kHookMusicTrack16Entry, {{3, 5}, {4, 6}}, {}, {}, {}, 128, {}, {"IsActive(0)", "PlayTrack(16,0)"}, {}},
      {"playing 16", addr::kHookMusicTrack16Entry, {{3, 5}, {4, 6}}, {},
       {{"IsActive", 1}, {"QueryInfo", 1}, {"TrackPlaying", 1}}, {}, 128, {}, {"IsActive(0)", "QueryInfo(0)", "TrackPlaying(16)"}, {}},
      {"playing another", addr::kHookMusicTrack16Entry, {{3, 5}, {4, 6}}, {}, {{"IsActive", 1}, {"QueryInfo", 1}}, {}, 128,
       {}, {"IsActive(0)", "QueryInfo(0)", "TrackPlaying(16)", "PlayTrack(16,0)"}, {}},
      {"info unreadable", addr::kHookMusicTrack16Entry, {{3, 5}, {4, 6}}, {}, {{"IsActive", 1}, {"TrackPlaying", 1}}, {},
       128, {}, {"IsActive(0)", "QueryInfo(0)", "PlayTrack(16,0)"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(MusicHooksTest, NativeRoutineForwardersPassOne) {
  // The order must match kHookNativeProcs, because the loop pairs routine k with hook k.
  const uint32_t routines[9] = {en::kNativeProcA,       en::kNativeProcB,    en::kNativeProcC,
                                en::kNativeProcD,       en::kNativeProcE,    en::kObjectListSendPass,
                                en::kPathFollowStep,    en::kRouteFlagWatch, en::kObjectListClassify};
  for (uint32_t k = 0; k < 9; ++k) {
    auto& fake = FakeAt(routines[k]).Returns(0);
    // The hook is given 55, yet the routine behind it must receive 1 in r3.
    EXPECT_EQ(Hook(addr::kHookNativeProcs[k], 55), 0);
    ASSERT_EQ(fake.count(), 1u);
    EXPECT_EQ(fake.calls()[0].r3, 1u);
  }
}

// ---- Loader address functions ----

TEST_F(MusicHooksTest, LoaderAddresses) {
  const uint32_t block = 0x50000000;
  // The base is the fifth word of the table. The neighbours hold small numbers, so reading the
  // wrong entry gives an address that is plainly off.
  LayWords(machine::addr::kEmuBlockTable, {1, 2, 3, 4, block, 6, 7});
  // The offset is doubled and added to the block base: 0x1234 becomes 0x2468. Addresses from
  // 0x80200000 count from there, so 0x805FFFFF has offset 0x3FFFFF and ends at 0x7FFFFE, the same
  // place as plain 0x3FFFFF.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, block}, {0x3FFFFF, block + 0x7FFFFE}, {0x80200000, block}, {0x805FFFFF, block + 0x7FFFFE}, {0x1234, block + 0x2468}};
  for (const auto& [a, want] : cases) {
    Call(addr::kEmuBlock8MBAddress, {a});
    EXPECT_EQ(uint32_t(Result()), want) << std::hex << a;
  }
  Call(addr::kLoaderTableEntryCount);
  EXPECT_EQ(Result(), 3190u);
  auto& map = FakeAt(machine::addr::kEmuMapAddress).Returns(0);
  Call(addr::kLoaderTablePointer);
  EXPECT_EQ(Result(), 0u) << "an unmapped page gives 0";
  // Once the mapping succeeds, its result is handed back unchanged. The recorded argument then
  // shows which emulated address was looked up.
  map.Returns(0x60001BB4);
  Call(addr::kLoaderTablePointer);
  EXPECT_EQ(Result(), 0x60001BB4u);
  EXPECT_EQ(map.calls()[0].r3, 0x0283FBB4u);
}

}  // namespace
}  // namespace game::resources
