// The counter, gauge, icon and label handlers: the slot operations and neighbour queries they make,
// in order, with the registers, emulated writes and flag-block fields they leave.
#include <cstdio>

#include "hud_fixture.h"

namespace game::resources {
namespace {

using testing::Calls;
using testing::HookCase;
using testing::Flags;

// Runs the handlers through tables of cases, each a complete picture of one call: registers,
// emulated memory and answers going in, result and ordered log coming out. The order of the
// expected calls is part of the check, so moving a query or a reset inside a handler breaks a case
// even when the screen would look the same. A query missing from a list is also a statement: the
// handler must have decided before asking it. Neighbours with no answer in the row return 0, which
// stands for the ordinary path.
class HudHooksTest : public testing::HudTest {};

// BlockByte1 is asked only after ModeIsTwo has answered yes. When both hold, slot 92 gets
// SendWord(92,1) in place of its reset and 110 to 113 are left out; the remaining resets are the
// same in all three cases.
TEST_F(HudHooksTest, HudClearKeepsTheModeTwoSlotsOnlyWithTheSpriteFlag) {
  Calls list_a;
  // The 30 slots laid for kHudSlotListA, 220 to 249.
  for (uint32_t s = 220; s < 250; ++s) list_a.push_back(R(s));
  // The sequence is not sorted: 101 comes after 106, and 114 between 98 and 99. It mirrors the
  // order of the handler's calls and must not be tidied.
  const Calls first = Resets({94, 95, 96, 97, 98, 114, 99, 100, 102, 103, 104, 105, 106, 101, 115, 116, 107, 108, 109});
  const Calls middle = Resets({170, 169, 166, 167, 186, 148, 147, 149, 151, 150, 152, 175, 171, 174, 172, 173, 155,
                               156, 157, 153, 154});
  const Calls last = Resets({201, 202, 203, 204, 205, 206, 207});
  // Result 4 and r3 = 0 are expected on all three paths. The middle row shows that mode 2 alone is
  // not enough to keep the slots.
  const HookCase cases[] = {
      {"cleared", addr::kHookHudClear, {}, {}, {}, {}, 4, {{3, 0}},
       Join({{"ModeIsTwo()", R(92)}, first, Resets({110, 111, 112, 113}), middle, list_a, last}), {}},
      {"mode 2 without the flag", addr::kHookHudClear, {}, {}, {{"ModeIsTwo", 1}}, {}, 4, {{3, 0}},
       Join({{"ModeIsTwo()", "BlockByte1()", R(92)}, first, Resets({110, 111, 112, 113}), middle, list_a, last}), {}},
      {"mode 2 keeps 92 and 110-113", addr::kHookHudClear, {}, {}, {{"ModeIsTwo", 1}, {"BlockByte1", 1}}, {}, 4,
       {{3, 0}}, Join({{"ModeIsTwo()", "BlockByte1()", "SendWord(92,1)"}, first, middle, list_a, last}), {}},
  };
  for (const auto& c : cases) Run(c);
}

// The icon handler takes the icon from r10, limited to 2 (7 ends at slot 42), and the key from r4
// divided by 32. The initials handler compares a packed code with the blocked names, overwrites a
// match, and adds 1 to r23 whether or not there was one.
TEST_F(HudHooksTest, IconsAndInitials) {
  // Names are placed at entries 5 and 6 of the table, with the stride as entry size, so a match
  // requires the handler to walk past the first entries.
  LayString(addr::kHudData + hud_data::kBlockedInitials + 5 * hud_data::kBlockedInitialsStride, "ABC");
  LayString(addr::kHudData + hud_data::kBlockedInitials + 6 * hud_data::kBlockedInitialsStride, "Q");
  // 64 / 32 is key 2, 863 / 32 is 26 and 864 / 32 is 27, the last. In 0x77434241 the low byte is
  // A, then B, then C, and the top byte 0x77 is ignored. 0x51 is Q followed by zeros, so the short
  // name ends where the code does. A match is replaced by 0x585858, which is XXX. With r23 at
  // 0xFFFFFFFF the count wraps to 0.
  const HookCase cases[] = {
      {"icon 1, key 2", addr::kHookIconShow, {{10, 1}, {4, 64}}, {}, {}, {}, 4, {}, {S(41), I(41, 0xA0044)}, {}},
      {"icon clamped, last key", addr::kHookIconShow, {{10, 7}, {4, 864}}, {}, {}, {}, 4, {}, {S(42), I(42, 0xA0045)}, {}},
      {"key 26 below the clamp", addr::kHookIconShow, {{10, 0}, {4, 863}}, {}, {}, {}, 4, {}, {S(40), I(40, 0xA0045)}, {}},
      {"blocked initials", addr::kHookInitialsFilter, {{23, 5}}, {{0x5013A0, 0x77434241, 4}}, {}, {}, 4, {{23, 6}},
       {"BusWrite32(5013A0,585858)", "BusWrite8(5013AC,3)"}, {}},
      {"a short code matches a short name", addr::kHookInitialsFilter, {{23, 0}}, {{0x5013A0, 0x51, 4}}, {}, {}, 4,
       {{23, 1}}, {"BusWrite32(5013A0,585858)", "BusWrite8(5013AC,3)"}, {}},
      {"others only count", addr::kHookInitialsFilter, {{23, 0xFFFFFFFF}}, {{0x5013A0, 0x444241, 4}}, {}, {}, 4,
       {{23, 0}}, {}, {}},
  };
  for (const auto& c : cases) Run(c);
}

// Three two-digit displays with different habits. All cap at 99, but they differ in which slot a
// single digit uses and in how negative values are taken, so they can't share one expectation.
TEST_F(HudHooksTest, TwoDigitDisplays) {
  const uint32_t a = testing::kKeysA, b = testing::kKeysB;
  // Pair A (r17 = 0x01000108) puts a lone digit in 94, the slot for the ones; pair B puts it in
  // 97, the slot drawn first. Display 99 sets both images and then resets the tens slot. Display
  // 105 instead copies the lone digit into 106 and resets 105. It also compares unsigned, so
  // 0xFFFFFFFF shows 99. For 99 a negative digit turns into 9: -25 gives 9 and 9, and as it is
  // below 10 the tens slot is reset.
  const HookCase cases[] = {
      {"pair A one digit", addr::kHookTwoDigitPairShow, {{16, 7}, {17, 0x01000108}}, {}, {}, {}, 0, {},
       {"DispatchQuery(0)", R(95), S(94), I(94, a + 7), "EmuReturn()"}, {}},
      {"pair B one digit", addr::kHookTwoDigitPairShow, {{16, 7}, {17, 0}}, {}, {}, {}, 0, {},
       {"DispatchQuery(0)", R(96), S(97), I(97, a + 7), "EmuReturn()"}, {}},
      {"pair A two digits", addr::kHookTwoDigitPairShow, {{16, 42}, {17, 0x01000108}}, {}, {}, {}, 0, {},
       {"DispatchQuery(0)", S(95), I(95, a + 4), S(94), I(94, a + 2), "EmuReturn()"}, {}},
      {"pair B capped", addr::kHookTwoDigitPairShow, {{16, 250}, {17, 1}}, {}, {}, {}, 0, {},
       {"DispatchQuery(0)", S(97), I(97, a + 9), S(96), I(96, a + 9), "EmuReturn()"}, {}},
      {"pair refused", addr::kHookTwoDigitPairShow, {{16, 7}}, {}, {{"DispatchQuery", 1}}, {}, 0, {},
       {"DispatchQuery(0)", "EmuReturn()"}, {}},
      {"99: 7", addr::kHookTwoDigitShow99, {{16, 7}}, {}, {}, {}, 4, {},
       {"GetMode()", S(99), S(100), I(99, b + 7), I(100, b), R(100)}, {}},
      {"99: 150 shows 99", addr::kHookTwoDigitShow99, {{16, 150}}, {}, {}, {}, 4, {},
       {"GetMode()", S(99), S(100), I(99, b + 9), I(100, b + 9)}, {}},
      {"99: negative stays in the digit set", addr::kHookTwoDigitShow99, {{16, uint32_t(-3)}}, {}, {}, {}, 4, {},
       {"GetMode()", S(99), S(100), I(99, b + 9), I(100, b), R(100)}, {}},
      {"99: -25", addr::kHookTwoDigitShow99, {{16, uint32_t(-25)}}, {}, {}, {}, 4, {},
       {"GetMode()", S(99), S(100), I(99, b + 9), I(100, b + 9), R(100)}, {}},
      {"99: mode 3", addr::kHookTwoDigitShow99, {{16, 7}}, {}, {{"GetMode", 3}}, {}, 4, {}, {"GetMode()"}, {}},
      {"105: 7", addr::kHookTwoDigitShow105, {{16, 7}}, {}, {}, {}, 4, {},
       {"GetMode()", S(105), S(106), I(105, b + 7), I(106, b), I(106, b + 7), R(105)}, {}},
      {"105: unsigned cap", addr::kHookTwoDigitShow105, {{16, 0xFFFFFFFF}}, {}, {}, {}, 4, {},
       {"GetMode()", S(105), S(106), I(105, b + 9), I(106, b + 9)}, {}},
  };
  for (const auto& c : cases) Run(c);
}

// The suffix follows the last digit, with 1, 2 and 3 having their own images, except that 11, 12
// and 13 take the common one. So 21 uses the image of 1 while 11 uses that of 4.
TEST_F(HudHooksTest, PlaceSuffixes) {
  const uint32_t b = testing::kKeysB;
  const struct {
    int32_t v;
    uint32_t suffix;
  } places[] = {{0, 0x600A2},  {1, 0x600A1},  {2, 0x6009F},  {3, 0x600A0},  {4, 0x600A2}, {11, 0x600A2},
                {12, 0x600A2}, {13, 0x600A2}, {21, 0x600A1}, {22, 0x6009F}, {33, 0x600A0}, {150, 0x600A2},
                {-1, 0x600A2}};
  for (const auto& p : places) {
    // Capped as in the handler: 150 is drawn as 99 and its suffix is the one for a final 9.
    const int32_t v = p.v >= 100 ? 99 : p.v;
    // For -1 the ones remainder is negative and ends as digit 9, while the tens quotient is 0. The
    // fixed pair 9 and 0 holds for -9 to -1 only; a new case below that needs its own tens digit.
    const uint32_t ones = v >= 0 ? uint32_t(v % 10) : 9, tens = v >= 0 ? uint32_t(v / 10) : 0;
    Calls calls = {"GetMode()", S(102), S(103), I(102, b + ones), I(103, b + tens)};
    // The tens slot is first shown and given an image, and only then reset for values under 10,
    // including the negative one.
    if (v < 10) calls.push_back(R(103));
    // The suffix slot comes last, after the reset of the tens.
    calls.insert(calls.end(), {S(104), I(104, p.suffix)});
    Run({"place", addr::kHookPlaceShow, {{16, uint32_t(p.v)}}, {}, {}, {}, 4, {}, calls, {}});
  }
  // In mode 5 with stage byte 23, all three slots are reset and no digit is worked out.
  Run({"mode 5 stage 23", addr::kHookPlaceShow, {{16, 3}}, {{0x5010A0, 23, 1}}, {{"GetMode", 5}}, {}, 4, {},
       {"GetMode()", R(102), R(103), R(104)}, {}});
}

// Covers the early exits as much as the drawing. In this table result 0 goes together with a
// closing EmuReturn(), and result 4 with a log that lacks it, as in the two scene 1 rows.
TEST_F(HudHooksTest, BadgesThreeDigitsAndTriplets) {
  const uint32_t c = testing::kKeysC;
  // The stage byte at 5010A0 decides in mode 5: 24 resets four slots, 22 goes on to show the
  // badges. In scene 1 the badge handler leaves r16 (77) in r4. The digits run from 109 for the
  // hundreds down to 107 for the ones, so 42 resets 109. In the triplet the byte at 501464 changes
  // only the first image, 0x160291 or 0x160296, and the image flags are 0x2000000, not the
  // helper's default.
  const HookCase cases[] = {
      {"badge mode 3", addr::kHookBadgePairShow, {}, {}, {{"GetMode", 3}}, {}, 0, {}, {"GetMode()", "EmuReturn()"}, {}},
      {"badge mode 5 stage 24", addr::kHookBadgePairShow, {}, {{0x5010A0, 24, 1}}, {{"GetMode", 5}}, {}, 0, {},
       {"GetMode()", R(101), R(115), R(105), R(106), "EmuReturn()"}, {}},
      {"badge scene 1", addr::kHookBadgePairShow, {{16, 77}}, {}, {{"SceneIsOne", 1}}, {}, 4, {{4, 77}},
       {"GetMode()", "SceneIsOne()"}, {}},
      {"badge shown", addr::kHookBadgePairShow, {}, {{0x5010A0, 22, 1}}, {{"GetMode", 5}}, {}, 0, {},
       {"GetMode()", "SceneIsOne()", S(101), I(101, 0x160286), S(115), I(115, 0x160298), "EmuReturn()"}, {}},
      {"three digits mode 4", addr::kHookThreeDigitShow, {}, {}, {{"GetMode", 4}}, {}, 0, {}, {"GetMode()", "EmuReturn()"}, {}},
      {"three digits scene 1", addr::kHookThreeDigitShow, {{18, 0x1234}}, {}, {{"SceneIsOne", 1}}, {}, 4, {{7, 4}},
       {"GetMode()", "SceneIsOne()"}, {}},
      {"1500 shows 999", addr::kHookThreeDigitShow, {{16, 1500}}, {}, {}, {}, 0, {},
       {"GetMode()", "SceneIsOne()", S(109), I(109, c + 9), S(108), I(108, c + 9), S(107), I(107, c + 9), "EmuReturn()"}, {}},
      {"42", addr::kHookThreeDigitShow, {{16, 42}}, {}, {}, {}, 0, {},
       {"GetMode()", "SceneIsOne()", R(109), S(108), I(108, c + 4), S(107), I(107, c + 2), "EmuReturn()"}, {}},
      {"5", addr::kHookThreeDigitShow, {{16, 5}}, {}, {}, {}, 0, {},
       {"GetMode()", "SceneIsOne()", R(109), R(108), S(107), I(107, c + 5), "EmuReturn()"}, {}},
      {"triplet choice 1", addr::kHookIconTripletShow, {}, {{0x501464, 1, 1}}, {}, {}, 0, {},
       {"ModeIsTwo()", "GetMode()", S(150), I(150, 0x160296, 0x2000000), S(151), I(151, 0x160299, 0x2000000), S(152),
        I(152, 0x16029C, 0x2000000), "EmuReturn()"}, {}},
      {"triplet choice 0", addr::kHookIconTripletShow, {}, {}, {}, {}, 0, {},
       {"ModeIsTwo()", "GetMode()", S(150), I(150, 0x160291, 0x2000000), S(151), I(151, 0x160299, 0x2000000), S(152),
        I(152, 0x16029C, 0x2000000), "EmuReturn()"}, {}},
      {"triplet mode 2", addr::kHookIconTripletShow, {}, {}, {{"ModeIsTwo", 1}}, {}, 0, {}, {"ModeIsTwo()", "EmuReturn()"}, {}},
      {"triplet mode 4", addr::kHookIconTripletShow, {}, {}, {{"GetMode", 4}}, {}, 0, {},
       {"ModeIsTwo()", "GetMode()", "EmuReturn()"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

// The row picks a slot of list A, 220 plus the row, with rows above 9 taken as 9: 3 gives 223 and
// 20 or more gives 229.
TEST_F(HudHooksTest, NumberTextTruncatesToItsEightByteBuffer) {
  // glibc's snprintf of the laid format into the same 8 bytes.
  char cut[8];
  // Reading the value through a volatile keeps the compiler from treating it as a known constant,
  // so the cut is made by snprintf at run time.
  const volatile int smallest = int(0x80000000u);
  // -2147483648 has eleven characters; eight bytes hold seven and the terminator, so the text
  // becomes -214748.
  std::snprintf(cut, sizeof cut, "%d", smallest);
  // r22 = 0xFFFF means that the row comes from the status record: the pointer at 501220 gives
  // 600000, and the byte 0x6F into it holds 12, which is capped to 9. The refused row shows that a
  // nonzero DispatchQuery stops the handler before any slot is touched.
  const HookCase cases[] = {
      {"row 3", addr::kHookNumberTextShow, {{22, 3}, {16, 1234}}, {}, {}, {}, 4, {},
       {"DispatchQuery(1)", S(223), T(223, "1234", 2, 3)}, {}},
      {"row from the status record, capped", addr::kHookNumberTextShow, {{22, 0xFFFF}, {16, 0x80000000}},
       {{0x501220, 0x600000, 4}, {0x60006F, 12, 1}}, {}, {}, 4, {},
       {"DispatchQuery(1)", "BusRead8(60006F)", S(229), T(229, cut, 2, 3)}, {}},
      {"row above 9", addr::kHookNumberTextShow, {{22, 0x10014}, {16, 5}}, {}, {}, {}, 4, {},
       {"DispatchQuery(1)", S(229), T(229, "5", 2, 3)}, {}},
      {"refused", addr::kHookNumberTextShow, {{22, 3}}, {}, {{"DispatchQuery", 2}}, {}, 4, {}, {"DispatchQuery(1)"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

// The stream is stopped in two situations: it is idle and the scene is one, or the started flag is
// 0. SceneIsOne is asked only for an idle stream, and the started flag is asked in every row.
TEST_F(HudHooksTest, StageSetupStopsTheMusicUnlessItPlaysOrTheMachineStarted) {
  // Slots 3 and 0 are reset before 0 and 2 are shown, and the stream is queried only after that.
  const Calls start = {"SpritesUpdate()", R(3), R(0), S(0), S(2, 0x20000, 8, 0), "StreamActive(0)"};
  const Flags set = {{hook_flags::kScreenFlag, 1}, {hook_flags::kEventRequest, 1}};
  // The rows start from cleared fields, so finding 1 in both afterwards shows that the handler
  // wrote them on every path.
  const Flags clear = {{hook_flags::kScreenFlag, 0}, {hook_flags::kEventRequest, 0}};
  // The first two rows differ only in the scene, and only the first stops the stream although the
  // started flag is set. The last two have a playing stream and differ only in the started flag.
  const HookCase cases[] = {
      {"idle stream in scene 1", addr::kHookStageSetup, {}, {}, {{"SceneIsOne", 1}, {"StartedFlag", 1}}, clear, 4,
       {{4, 1}}, Join({start, {"SceneIsOne()", "StartedFlag()", "StreamStop(0)"}}), set},
      {"idle stream elsewhere", addr::kHookStageSetup, {}, {}, {{"StartedFlag", 1}}, clear, 4, {{4, 1}},
       Join({start, {"SceneIsOne()", "StartedFlag()"}}), set},
      {"playing stream", addr::kHookStageSetup, {}, {}, {{"StreamActive", 1}, {"StartedFlag", 1}}, clear, 4, {{4, 1}},
       Join({start, {"StartedFlag()"}}), set},
      {"not started", addr::kHookStageSetup, {}, {}, {{"StreamActive", 1}}, clear, 4, {{4, 1}},
       Join({start, {"StartedFlag()", "StreamStop(0)"}}), set},
  };
  for (const auto& c : cases) Run(c);
}

// The step at 50139C is compared with the remembered one in kLast, and slot 219 is restarted with
// a pair of numbers for the new step. 28 is the highest step; 29 and above are taken as 0, and
// that 0 is what gets remembered.
TEST_F(HudHooksTest, GaugeSteps) {

  constexpr uint32_t kLast = hook_flags::kGaugeLastStep;
  // The two queries each update opens with. If the slot is unfinished and its pair starts with a
  // number such as 22, the handler stops there and kLast stays at 7 although step 9 was asked for.
  const Calls held = {"IsFinished(219)", "PairFirst(219)"};
  // A remembered -1 makes step 28 start directly with 431,354. After 27 it first runs 365,431, and
  // the finished row then goes on from 431 to 354. A restart of a finished slot uses flags 0x10000
  // where a step change uses the default. A finished slot whose pair starts with 410 is left
  // alone. The closing IsFinished(219) answers 0 in the step rows, so no restart follows in the
  // same call.
  const HookCase cases[] = {
      {"first step after -1 goes down", addr::kHookGaugeUpdate, {}, {{0x50139C, 5, 4}}, {}, {{kLast, 0xFFFFFFFF}}, 4,
       {{16, 3}}, Join({held, {"PairFirst(219)", R(219), S(219), P(219, 367, 433), "IsFinished(219)"}}), {{kLast, 5}}},
      {"step 28 after -1 ends", addr::kHookGaugeUpdate, {}, {{0x50139C, 28, 4}}, {}, {{kLast, 0xFFFFFFFF}}, 4, {},
       Join({held, {"PairFirst(219)", R(219), S(219), P(219, 431, 354), "IsFinished(219)"}}), {{kLast, 28}}},
      {"28 after 27 goes up", addr::kHookGaugeUpdate, {}, {{0x50139C, 28, 4}}, {}, {{kLast, 27}}, 4, {},
       Join({held, {"PairFirst(219)", R(219), S(219), P(219, 365, 431), "IsFinished(219)"}}), {{kLast, 28}}},
      {"29 or more is step 0", addr::kHookGaugeUpdate, {}, {{0x50139C, 40, 4}}, {}, {{kLast, 3}}, 4, {},
       Join({held, {"PairFirst(219)", R(219), S(219), P(219, 352, 417), "IsFinished(219)"}}), {{kLast, 0}}},
      {"held and unfinished changes nothing", addr::kHookGaugeUpdate, {}, {{0x50139C, 9, 4}}, {{"PairFirst", 22}},
       {{kLast, 7}}, 4, {{16, 3}}, held, {{kLast, 7}}},
      {"held and finished: the step is noted, then the slot restarts", addr::kHookGaugeUpdate, {},
       {{0x50139C, 4, 4}}, {{"PairFirst", 22}, {"IsFinished", 1}}, {{kLast, 3}}, 4, {},
       {"IsFinished(219)", "PairFirst(219)", "IsFinished(219)", R(219), S(219, 0x10000), P(219, 428, 366)}, {{kLast, 4}}},
      {"finished at 28", addr::kHookGaugeUpdate, {}, {{0x50139C, 28, 4}}, {{"PairFirst", 5}, {"IsFinished", 1}},
       {{kLast, 28}}, 4, {}, {"IsFinished(219)", "PairFirst(219)", "IsFinished(219)", R(219), S(219, 0x10000), P(219, 431, 354)},
       {{kLast, 28}}},
      {"finished on 410 stays", addr::kHookGaugeUpdate, {}, {{0x50139C, 2, 4}}, {{"PairFirst", 410}, {"IsFinished", 1}},
       {{kLast, 2}}, 4, {}, {"IsFinished(219)", "PairFirst(219)", "IsFinished(219)"}, {{kLast, 2}}},
  };
  for (const auto& c : cases) Run(c);
}

}  // namespace
}  // namespace game::resources
