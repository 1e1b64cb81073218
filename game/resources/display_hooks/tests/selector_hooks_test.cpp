// The selector screens: the figures' animations by choice and current animation, the highlighted
// choice pairs, the confirmation and closing animations and the tidying of the screens.
#include "hud_fixture.h"

namespace game::resources {
namespace {

using testing::Calls;
using testing::HookCase;
using testing::Mem;

// The helpers build the expected calls for groups of slots that change together, so the tables
// below need to name only the choice and the animation numbers.
class SelectorHooksTest : public testing::HudTest {
 protected:
  // The figure and its twin take one animation.
  static Calls Anim(uint32_t figure, uint32_t flag, int32_t a, int32_t b) {
    // The twin is always slot 67, whichever figure is used. One slot is finished completely before
    // the other begins.
    return {F(figure, flag), P(figure, a, b), F(67, flag), P(67, a, b)};
  }
  // Unlike the figure and its twin, a pair has the flag set on both slots before either gets its
  // animation.
  static Calls Light(uint32_t choice, uint32_t flag, int32_t a, int32_t b) {
    // Choices 0, 1 and 2 own the slots 85 and 86, 87 and 88, 89 and 90.
    const uint32_t first = 85 + 2 * choice, second = first + 1;
    return {F(first, flag), F(second, flag), P(first, a, b), P(second, a, b)};
  }
  // Dims the two other pairs in the screen's order, then lights the chosen one.
  static Calls Highlight(uint32_t c) {
    // The order matters because the log is compared as a sequence: choice 2 dims pair 1 before
    // pair 0, while the other two dim in rising order.
    const uint32_t others[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    return Join({Light(others[c][0], 0, 539, 539), Light(others[c][1], 0, 539, 539), Light(c, 1, 539, 430)});
  }
};

TEST_F(SelectorHooksTest, AnimateByChoiceAndCurrentAnimation) {
  struct Row {
    const char* name;
    // cur is the animation that PairFirst reports for the figure, with 0xFFFFFFFF for an empty
    // slot, and finished is the answer to IsFinished.
    uint32_t c, cur, finished;
    Calls figure;  // between PairFirst and the highlight
  };
  // A change of choice takes two steps. Going from 475 to choice 1 starts 476, 477; once that has
  // finished, a later call starts the resting animation 477, 478, and from then on nothing
  // changes. IsFinished is asked only while such a moving animation, or 119, is current. From an
  // unknown animation choices 0 and 2 still start a move, but choice 1 leaves the figure as it is.
  const Row rows[] = {
      {"0 from 119 unfinished", 0, 119, 0, {"IsFinished(68)"}},
      {"0 from 482 finished", 0, 482, 1, Join({{"IsFinished(68)"}, Anim(68, 1, 475, 476)})},
      {"0 at 475", 0, 475, 1, {}},
      {"0 from elsewhere", 0, 478, 1, Anim(68, 0, 482, 483)},
      {"1 from 476 unfinished", 1, 476, 0, {"IsFinished(68)"}},
      {"1 from 480 finished", 1, 480, 1, Join({{"IsFinished(68)"}, Anim(68, 1, 477, 478)})},
      {"1 at 477", 1, 477, 1, {}},
      {"1 from 475", 1, 475, 0, Anim(68, 0, 476, 477)},
      {"1 from 479", 1, 479, 0, Anim(68, 0, 480, 481)},
      {"1 from elsewhere", 1, 5, 1, {}},
      {"2 from 478 finished", 2, 478, 1, Join({{"IsFinished(68)"}, Anim(68, 1, 479, 480)})},
      {"2 at 479", 2, 479, 1, {}},
      {"2 from an empty slot", 2, 0xFFFFFFFF, 1, Anim(68, 0, 478, 479)},
  };
  for (const auto& r : rows) {
    // The highlight is expected in every row, even when the figure is left alone or still moving.
    Run({r.name, addr::kHookSelectorAnimate, {}, {{0x501468, r.c, 2}}, {{"PairFirst", r.cur}, {"IsFinished", r.finished}},
         {}, 8, {{3, r.c}}, Join({{"GetMode()", "TaskValue(1)", "PairFirst(68)"}, r.figure, Highlight(r.c)}), {}});
  }
  // The choice is the low byte of the halfword: 0x100 acts as choice 0, yet r3 returns the full
  // 0x100. The halfword 1 at 0x5FE600 selects figure 69 unless the mode is 4. Choice 3 stops
  // before PairFirst, so neither the figure nor the pairs are touched.
  const HookCase cases[] = {
      {"figure 69", addr::kHookSelectorAnimate, {}, {{0x501468, 0x100, 2}, {0x5FE600, 1, 2}}, {{"PairFirst", 475}}, {}, 8,
       {{3, 0x100}}, Join({{"GetMode()", "TaskValue(1)", "PairFirst(69)"}, Highlight(0)}), {}},
      {"mode 4 uses 68", addr::kHookSelectorAnimate, {}, {{0x501468, 0, 2}, {0x5FE600, 1, 2}},
       {{"PairFirst", 475}, {"GetMode", 4}}, {}, 8, {{3, 0}},
       Join({{"GetMode()", "TaskValue(1)", "PairFirst(68)"}, Highlight(0)}), {}},
      {"choice 3 changes nothing", addr::kHookSelectorAnimate, {}, {{0x501468, 3, 2}}, {}, {}, 8, {{3, 3}},
       {"GetMode()", "TaskValue(1)"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(SelectorHooksTest, ConfirmAndFinish) {
  // ReadHalf answering 1 is the linked case. Confirming lights the chosen pair first and dims the
  // others after it, the reverse of the highlight. Linked play uses flag 1 and ends by replacing
  // slot 70 with 72; alone, 70 gets a closing animation. Choice 3 skips the figure and pairs but
  // still closes 70. Finishing always clears 83 to 90; only screen 12, the byte at r29 + 0x62,
  // goes on to clear more slots, including 67 that was just animated, and to animate 78 or 79.
  const HookCase cases[] = {
      {"confirm 1 linked", addr::kHookSelectorConfirm, {}, {{0x501468, 1, 1}, {0x5FE600, 1, 2}}, {{"ReadHalf", 1}}, {}, 4,
       {{3, 2}}, Join({{"TaskValue(2)", R(91), "ReadHalf()"}, Anim(69, 1, 486, 490), Light(1, 1, 539, 430),
                       Light(0, 0, 539, 539), Light(2, 0, 539, 539), {"ReadHalf()", R(70), S(72, 0x10000)}}), {}},
      {"confirm 2 alone", addr::kHookSelectorConfirm, {}, {{0x501468, 2, 1}}, {{"GetMode", 4}}, {}, 4, {{3, 2}},
       Join({{"TaskValue(2)", R(91), "ReadHalf()"}, Anim(68, 0, 488, 489), Light(2, 0, 512, 513),
             Light(1, 0, 539, 539), Light(0, 0, 539, 539), {"ReadHalf()", P(70, 27, 26)}}), {}},
      {"confirm 0 linked", addr::kHookSelectorConfirm, {}, {}, {{"ReadHalf", 1}}, {}, 4, {{3, 2}},
       Join({{"TaskValue(2)", R(91), "ReadHalf()"}, Anim(68, 1, 484, 495), Light(0, 1, 539, 430),
             Light(1, 0, 539, 539), Light(2, 0, 539, 539), {"ReadHalf()", R(70), S(72, 0x10000)}}), {}},
      {"confirm 3", addr::kHookSelectorConfirm, {}, {{0x501468, 3, 1}}, {}, {}, 4, {{3, 2}},
       {"TaskValue(2)", R(91), "ReadHalf()", P(70, 27, 26)}, {}},
      {"finish linked, mode 1, screen 12", addr::kHookSelectorFinish, {{3, 0x1234}, {29, 0x500000}},
       {{0x500062, 12, 1}, {0x501464, 1, 1}}, {{"ReadHalf", 1}, {"ReadMode", 1}}, {}, 8, {},
       Join({{"BusWrite32(5010A8,1234)", R(91), "ReadHalf()", "ReadMode()", F(68, 0), P(68, 490, 487), F(67, 0),
              P(67, 492, 491), R(72)},
             Resets({83, 84, 85, 86, 87, 88, 89, 90}), Resets({67, 77, 76, 73, 80, 81, 82}),
             {"ReadHalf()", "SettingIsTwo()", F(78, 0), P(78, 802, 770)}}), {}},
      {"finish linked, mode 2, second figure 79", addr::kHookSelectorFinish, {{3, 7}, {29, 0x500000}},
       {{0x500062, 12, 1}}, {{"ReadHalf", 1}, {"ReadMode", 2}, {"SettingIsTwo", 1}}, {}, 8, {},
       Join({{"BusWrite32(5010A8,7)", R(91), "ReadHalf()", "ReadMode()", F(68, 0), P(68, 514, 489), F(67, 0),
              P(67, 516, 515), R(72)},
             Resets({83, 84, 85, 86, 87, 88, 89, 90}), Resets({67, 77, 76, 73, 80, 81, 82}),
             {"ReadHalf()", "SettingIsTwo()", F(79, 0), P(79, 775, 768)}}), {}},
      {"finish linked, mode byte 3", addr::kHookSelectorFinish, {{3, 0}, {29, 0x500000}}, {}, {{"ReadHalf", 1}, {"ReadMode", 3}},
       {}, 8, {}, Join({{"BusWrite32(5010A8,0)", R(91), "ReadHalf()", "ReadMode()", R(72)}, Resets({83, 84, 85, 86, 87, 88, 89, 90})}), {}},
      {"finish on screen 11", addr::kHookSelectorFinish, {{3, 0}, {29, 0x500000}}, {{0x500062, 11, 1}}, {}, {}, 8, {},
       Join({{"BusWrite32(5010A8,0)", R(91), "ReadHalf()"}, Resets({83, 84, 85, 86, 87, 88, 89, 90})}), {}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(SelectorHooksTest, OptionScreenAndSubSelector) {
  // Shared by all three setups: nothing up to the ReadByte query depends on an answer.
  const Calls setup = Join({Resets({68, 69, 70, 65}), {S(71), P(71, -1, 21), "ReadByte()"}});
  // ReadByte is taken as a signed byte, so 0xFF is -1 and goes the way of 0 and 1; read as 255 it
  // would show slot 75 like the value 2. Below 2 the mode is asked as well, and mode 1 leaves slot
  // 74 out. Slot 81 needs both a linked game and ReadMode 1; 5 does not show it.
  const HookCase cases[] = {
      {"setup: byte -1 counts as below 2", addr::kHookOptionScreenSetup, {}, {}, {{"ReadByte", 0xFF}}, {}, 4, {{3, 0}},
       Join({setup, {"GetMode()", S(74), P(74, -1, 21), "SettingIsTwo()", S(78), P(78, 119, 762), "ReadHalf()"}}), {}},
      {"setup: two slots, linked mode 1", addr::kHookOptionScreenSetup, {}, {},
       {{"ReadByte", 2}, {"ReadHalf", 1}, {"ReadMode", 1}, {"SettingIsTwo", 1}}, {}, 4, {{3, 0}},
       Join({setup, {S(75), P(75, -1, 21), "SettingIsTwo()", S(79), P(79, 119, 762), "ReadHalf()", "ReadMode()", S(81)}}), {}},
      {"setup: mode 1 without slot 74", addr::kHookOptionScreenSetup, {}, {}, {{"GetMode", 1}, {"ReadHalf", 1}, {"ReadMode", 5}},
       {}, 4, {{3, 0}}, Join({setup, {"GetMode()", "SettingIsTwo()", S(78), P(78, 119, 762), "ReadHalf()", "ReadMode()"}}), {}},
  };
  for (const auto& c : cases) Run(c);

  struct Sub {
    const char* name;
    uint32_t c, cur, finished;
    Calls figure;
  };
  // The two choices form a loop: from 762, choice 1 starts 763 and then rests at 764; from there
  // choice 0 starts 765 and, once that has finished, returns to 762. Choice 2 asks for the current
  // animation but changes nothing.
  const Sub subs[] = {
      {"0 from 119 finished", 0, 119, 1, {"IsFinished(78)", F(78, 1), P(78, 762, 763)}},
      {"0 from 765 unfinished", 0, 765, 0, {"IsFinished(78)"}},
      {"0 at 762", 0, 762, 1, {}},
      {"0 from elsewhere", 0, 5, 0, {F(78, 0), P(78, 765, 766)}},
      {"1 from 763 finished", 1, 763, 1, {"IsFinished(78)", F(78, 1), P(78, 764, 765)}},
      {"1 at 764", 1, 764, 1, {}},
      {"1 from elsewhere", 1, 762, 1, {F(78, 0), P(78, 763, 764)}},
      {"2", 2, 762, 1, {}},
  };
  for (const auto& s : subs) {
    // The choice comes from the byte at 0x501464, while r3 must end with the halfword at 0x501468;
    // 0x202 is used there so that the two cannot be confused.
    Run({s.name, addr::kHookSubSelectorAnimate, {}, {{0x501468, 0x202, 2}, {0x501464, s.c, 1}},
         {{"PairFirst", s.cur}, {"IsFinished", s.finished}, {"ReadByte", 2}}, {}, 8, {{3, 0x202}},
         Join({{"SettingIsTwo()", "PairFirst(78)"}, s.figure, {"ReadByte()", R(76), "TaskValue(3)"}}), {}});
  }
  const Calls sub_front = {"SettingIsTwo()", "PairFirst(78)"};
  // Choice 5 keeps the figure still, so only the extra slot differs. In the names h is the
  // ReadByte answer and w the word at 0x501A80. Below 2 the hook uses slot 77 and asks the mode,
  // where 4 hides it even with w at 1; from 2 up it uses slot 76 and asks no mode. The confirm
  // cases choose 78 or 79 by SettingIsTwo. Linked, they clear 71, 74 and 75 and show 73; alone, 71
  // gets a closing animation, and 74 does too in mode 0 but not in mode 2.
  const HookCase slots[] = {
      {"h 1, mode 0, w 1 shows 77 on layer 8", addr::kHookSubSelectorAnimate, {}, {{0x501464, 5, 1}, {0x501A80, 1, 4}},
       {{"ReadByte", 1}}, {}, 8, {}, Join({sub_front, {"ReadByte()", "GetMode()", S(77, 0x20000, 8), "TaskValue(3)"}}), {}},
      {"h 1 in mode 4", addr::kHookSubSelectorAnimate, {}, {{0x501464, 5, 1}, {0x501A80, 1, 4}},
       {{"ReadByte", 1}, {"GetMode", 4}}, {}, 8, {}, Join({sub_front, {"ReadByte()", "GetMode()", R(77), "TaskValue(3)"}}), {}},
      {"h 0, w 2", addr::kHookSubSelectorAnimate, {}, {{0x501464, 5, 1}, {0x501A80, 2, 4}}, {}, {}, 8, {},
       Join({sub_front, {"ReadByte()", "GetMode()", R(77), "TaskValue(3)"}}), {}},
      {"h 3, w 1 shows 76", addr::kHookSubSelectorAnimate, {}, {{0x501464, 5, 1}, {0x501A80, 1, 4}}, {{"ReadByte", 3}}, {}, 8,
       {}, Join({sub_front, {"ReadByte()", S(76, 0x20000, 8), "TaskValue(3)"}}), {}},
      {"confirm linked, choice 1", addr::kHookSubSelectorConfirm, {}, {{0x501464, 1, 1}}, {{"ReadHalf", 1}}, {}, 4,
       {{3, 10}}, {"ReadHalf()", "SettingIsTwo()", F(78, 1), P(78, 769, 802), "ReadHalf()", R(71), R(74), R(75),
                   S(73, 0x10000), "TaskValue(4)"}, {}},
      {"confirm alone, choice 0, mode 0", addr::kHookSubSelectorConfirm, {}, {}, {{"SettingIsTwo", 1}}, {}, 4, {{3, 10}},
       {"ReadHalf()", "SettingIsTwo()", F(79, 0), P(79, 767, 768), "ReadHalf()", P(71, 27, 26), "GetMode()",
        P(74, 27, 26), "TaskValue(4)"}, {}},
      {"confirm alone, choice 1, mode 2", addr::kHookSubSelectorConfirm, {}, {{0x501464, 1, 1}}, {{"GetMode", 2}}, {}, 4,
       {{3, 10}}, {"ReadHalf()", "SettingIsTwo()", F(78, 0), P(78, 769, 770), "ReadHalf()", P(71, 27, 26), "GetMode()",
                   "TaskValue(4)"}, {}},
  };
  for (const auto& c : slots) Run(c);
}

}  // namespace
}  // namespace game::resources
