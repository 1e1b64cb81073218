// The time displays: times reach their slots as texts, with the ordinal images, fonts, box pairs and
// change markers the handlers choose.
#include <algorithm>

#include "hud_fixture.h"

namespace game::resources {
namespace {

using testing::Calls;
using testing::HookCase;
using testing::Mem;
using testing::Regs;

// Times are counts of 1/64 second: 61 s * 64 = 3904, and 3904 * 100 / 64 = 6100 hundredths, which
// is 1 minute, 1 second and 00.
constexpr uint32_t k61s = 3904;           // 1'01"00
// 600 s * 64 = 38400. Its text is one character longer than that of the 61-second time, and the
// time list picks its box pair by that difference.
constexpr uint32_t k10min = 38400;        // 10'00"00, eight characters
// kZero is what a count of 0 gives, and kNone the text for 0xFFFFFFFF. The placeholder is also
// eight characters long, so it counts as a long text.
const std::string kText61s = "1'01\"00", kText10min = "10'00\"00", kZero = "0'00\"00", kNone = "--'--\"--";
// Draw flags expected with the marker images of the three-times and time-pair displays, where the
// digit and ordinal images of the other displays name none.
constexpr uint32_t kMarkerFlags = 0x2000000;

class TimeHooksTest : public testing::HudTest {
 protected:
  // Four different values, so a swapped pair or a wrong offset shows up: the first two must arrive
  // as the position of slot 216, the last two as that of slot 217.
  void SetUp() override {
    HudTest::SetUp();
    LayDataFloat(hud_data::kPositionPlaces, 1.5f);
    LayDataFloat(hud_data::kPositionPlaces + 4, 2.5f);
    LayDataFloat(hud_data::kPositionPlaces + 8, 3.5f);
    LayDataFloat(hud_data::kPositionPlaces + 12, 4.5f);
  }
};

TEST_F(TimeHooksTest, PositionAndItsTimes) {
  // The handler follows two pointers: 0x5013B4 leads to 0x600000, which leads to q. The position
  // is the halfword at q and the second time the word at q + 16. Captured() is left without a
  // value here, so slot 214 expects the zero time. The flags start at 2, 7 and 3 to prove that the
  // handler clears the marker and sets the gauge's last step back to "nothing shown".
  auto row = [](const char* name, uint32_t n, uint32_t suffix) {
    const uint32_t q = 0x610000;
    return HookCase{name, addr::kHookPositionTimesShow, {}, {{0x5013B4, 0x600000, 4}, {0x600000, q, 4}, {q, n, 2},
                    {q + 16, k61s, 4}}, {}, {{hook_flags::kMarkerGroup, 2}, {hook_flags::kMarkerIndex, 7}, {hook_flags::kGaugeLastStep, 3}}, 0, {},
                    {S(210, 0x20000, 7, 1), S(211), S(212), S(213), S(219), P(219, 22, 21), "BusRead32(600000)",
                     "BusRead16(610000)", "Captured()", "BusRead32(610010)", S(216), "Pos(216,1.5,2.5)",
                     I(216, testing::kPositionKeys + n % 10), S(217), "Pos(217,3.5,4.5)", I(217, suffix), S(214),
                     T(214, kZero, 1, 3), S(215), T(215, kText61s, 1, 3), "EmuReturn()"},
                    {{hook_flags::kMarkerGroup, 0xFFFFFFFF}, {hook_flags::kMarkerIndex, 0}, {hook_flags::kGaugeLastStep, 0xFFFFFFFF}}};
  };
  // The suffix can't follow from the last digit alone: 11 and 13 share 0x600A2, while 1 and 3 have
  // keys of their own. The digit image does use only the last digit, so 11 and 1 both draw digit
  // 1.
  const HookCase cases[] = {row("11th", 11, 0x600A2), row("22nd", 22, 0x6009F), row("1st", 1, 0x600A1),
                            row("3rd", 3, 0x600A0), row("13th", 13, 0x600A2)};
  for (const auto& c : cases) Run(c);
}

TEST_F(TimeHooksTest, TimeListRowFontAndBox) {
  // box_row is the row the handler must settle on. It is added to 137 for the box and to 127 for
  // the text, so the cap at 9 matters: text row 10 would be slot 137, the first box.
  auto row = [](const char* name, uint32_t r22, uint32_t b, uint32_t t, uint32_t captured, uint32_t box_row,
                bool long_text, uint32_t font, const std::string& text) {
    // The status byte is read at the pointer held in 0x501220 plus 0x6F. Eight-character texts
    // expect the pair 118, 120 and shorter ones 119, 118.
    Calls calls = {"DispatchQuery(1)", "BusRead8(60006F)", "Captured()", S(137 + box_row),
                   long_text ? P(137 + box_row, 118, 120) : P(137 + box_row, 119, 118), S(127 + box_row, 0x20000, 8),
                   T(127 + box_row, text, 2, font)};
    return HookCase{name, addr::kHookTimeListEntry, {{16, t}, {22, r22}}, {{0x501220, 0x600000, 4}, {0x60006F, b, 1}},
                    {{"Captured", captured}}, {}, 4, {}, calls, {}};
  };
  // Register 22 counts as a signed halfword: 0xFFFF is negative and gives way to the status byte
  // (12 becomes 9, 4 stays 4), while 0x7FFF is a large positive row, cut to 9. Font 5 is expected
  // in one case only, where the time equals the captured one and the row, 3, differs from the
  // status byte, 5.
  const HookCase cases[] = {
      row("negative row takes the status byte, capped at 9", 0xFFFF, 12, k61s, k61s, 9, false, 4, kText61s),
      row("status byte below 10", 0xFFFF, 4, k61s, 0, 4, false, 4, kText61s),
      row("the captured time in its own row", 3, 3, k61s, k61s, 3, false, 4, kText61s),
      row("the captured time in another row", 3, 5, k10min, k10min, 3, true, 5, kText10min),
      row("another time", 3, 5, k10min, 1, 3, true, 4, kText10min),
      row("row above 9", 0x7FFF, 0, 0xFFFFFFFF, 0, 9, true, 4, kNone),
  };
  for (const auto& c : cases) Run(c);
  // A nonzero answer from the first query ends the handler before it reads the status byte or
  // touches a slot.
  Run({"refused", addr::kHookTimeListEntry, {}, {}, {{"DispatchQuery", 1}}, {}, 4, {}, {"DispatchQuery(1)"}, {}});
}

TEST_F(TimeHooksTest, CapturedTime) {
  // Register 3 is expected to hold both leading halfwords, the one at 0x5010D6 on top: 0xAB and a
  // = 1 give 0xAB0001, and a = 0 gives 0xAB0000.
  auto memory = [](uint32_t a, uint32_t b, uint32_t c) {
    return std::vector<Mem>{{0x5010D4, a, 2}, {0x5010D6, 0xAB, 2}, {0x5010DC, b, 2}, {0x5010D8, c, 2}};
  };
  // The calls made when the panel stays visible. They come before the second mode question,
  // because the panel and the time are decided separately.
  const Calls query = {S(171, 0x10000), S(175, 0x10000), "MatrixClear()", "QueryState(175)"};
  const Calls hidden = {R(174), R(172), R(173)};
  // The text is the CapturedB time, and equality with Captured picks slot 172 over 173. A count of
  // 7 reads 0'00"10, since 700 / 64 is cut to 10 hundredths. Mode 3 keeps the panel and hides only
  // the time, while mode 4 hides both.
  const HookCase cases[] = {
      {"shown", addr::kHookCapturedTimeShow, {}, memory(1, 1, 0), {{"Captured", 5}, {"CapturedB", k61s}}, {}, 8,
       {{3, 0xAB0001}}, Join({{"Captured()", "CapturedB()", "GetMode()"}, query,
                              {"ModeIsTwo()", "GetMode()", S(173, 0x10000), S(174, 0x10000), T(174, kText61s, 1, 2)}}), {}},
      {"same values mark 172", addr::kHookCapturedTimeShow, {}, memory(1, 1, 0), {{"Captured", 7}, {"CapturedB", 7}},
       {}, 8, {{3, 0xAB0001}}, Join({{"Captured()", "CapturedB()", "GetMode()"}, query,
                                     {"ModeIsTwo()", "GetMode()", S(172, 0x10000), S(174, 0x10000), T(174, "0'00\"10", 1, 2)}}), {}},
      {"a 0 hides the panel", addr::kHookCapturedTimeShow, {}, memory(0, 0, 0), {}, {}, 8, {{3, 0xAB0000}},
       Join({{"Captured()", "CapturedB()", "GetMode()", R(175), R(171), "ModeIsTwo()", "GetMode()"}, hidden}), {}},
      {"mode 3 always hides the time", addr::kHookCapturedTimeShow, {}, memory(1, 1, 0), {{"GetMode", 3}}, {}, 8,
       {{3, 0xAB0001}}, Join({{"Captured()", "CapturedB()", "GetMode()"}, query, {"ModeIsTwo()", "GetMode()"}, hidden}), {}},
      {"mode 4 hides everything", addr::kHookCapturedTimeShow, {}, memory(1, 1, 0), {{"GetMode", 4}}, {}, 8,
       {{3, 0xAB0001}}, Join({{"Captured()", "CapturedB()", "GetMode()", R(175), R(171), "ModeIsTwo()", "GetMode()"}, hidden}), {}},
      {"mode 2 with the sprite flag", addr::kHookCapturedTimeShow, {}, memory(1, 1, 0),
       {{"ModeIsTwo", 1}, {"BlockFlag", 1}}, {}, 8, {{3, 0xAB0001}},
       Join({{"Captured()", "CapturedB()", "GetMode()"}, query, {"ModeIsTwo()", "BlockFlag()", "GetMode()"}, hidden}), {}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(TimeHooksTest, ThreeTimesAndTheirChangeMarkers) {
  // The words at 0x630050 and 0x63004C say whether the first and the second time changed. Their
  // order here matters, because a variant below edits the last entry by its index.
  const std::vector<Mem> memory = {{0x5010CC, k10min, 4}, {0x600004, 0x610000, 4}, {0x610000, k61s, 4},
                                   {0x620000, 0, 4},      {0x630050, 1, 4},        {0x63004C, 0, 4}};
  // All three texts are set before the change words are read, so a marker can still take a text
  // away afterwards.
  const Calls shown = {"ModeIsTwo()", "GetMode()", "BusRead32(600004)", "BusRead32(610000)", "BusRead32(620000)",
                       S(147), T(147, kText61s, 8, 3), S(148), T(148, kZero, 8, 3), S(149), T(149, kText10min, 8, 3),
                       "BusRead32(630050)", "BusRead32(63004C)"};
  const Regs in = {{9, 0x600000}, {8, 0x620000}, {29, 0x630000}};
  // Works on a copy of the shared registers, so one case's register 13 doesn't leak into the next.
  auto with = [&](Regs extra) {
    Regs r = in;
    r.insert(r.end(), extra.begin(), extra.end());
    return r;
  };
  auto changed2 = memory;
  // Entry 5 is the word at 0x63004C; nonzero, it marks the second time as changed too.
  changed2[5].value = 9;
  // Copied after that edit, so this variant has both changes as well as the choice byte.
  auto choice1 = changed2;
  choice1.push_back({0x501464, 1, 1});
  // Register 13 sets the phase: at 27 the markers appear beside the texts, while at 28 and 30 each
  // changed time also loses its text slot, 147 or 148. An unchanged time gets no marker and keeps
  // its text.
  const HookCase cases[] = {
      {"first changed, late", addr::kHookThreeTimesShow, with({{13, 30}}), memory, {}, {}, 0, {},
       Join({shown, {I(150, 0x160292, kMarkerFlags), R(147), "EmuReturn()"}}), {}},
      {"both changed, early, marker 1", addr::kHookThreeTimesShow, with({{13, 27}}), choice1, {}, {}, 0, {},
       Join({shown, {"Peek", I(150, 0x160297, kMarkerFlags), I(151, 0x16029A, kMarkerFlags), "EmuReturn()"}}), {}},
      {"both changed, late", addr::kHookThreeTimesShow, with({{13, 28}}), changed2, {}, {}, 0, {},
       Join({shown, {I(150, 0x160292, kMarkerFlags), R(147), I(151, 0x16029A, kMarkerFlags), R(148), "EmuReturn()"}}), {}},
      {"mode 2", addr::kHookThreeTimesShow, in, memory, {{"ModeIsTwo", 1}}, {}, 0, {}, {"ModeIsTwo()", "EmuReturn()"}, {}},
      {"mode 4", addr::kHookThreeTimesShow, in, memory, {{"GetMode", 4}}, {}, 0, {},
       {"ModeIsTwo()", "GetMode()", "EmuReturn()"}, {}},
  };
  // Each case is copied because its call list is edited. "Peek" only notes a place in the sequence
  // and is taken out before the run, so no recorded call is demanded there.
  for (auto c : cases) {
    c.calls.erase(std::remove(c.calls.begin(), c.calls.end(), "Peek"), c.calls.end());
    Run(c);
  }
}

TEST_F(TimeHooksTest, TimePairImagesByRegister20) {
  // 5, 10 and 15 share one image. 0x36 expects the image of 6, its low hex digit, which shows that
  // the bits above don't change the choice.
  const std::pair<uint32_t, uint32_t> keys[] = {{0, 0x16028E}, {3, 0x16028B}, {5, 0x160289}, {6, 0x16028D},
                                                {9, 0x16028A}, {10, 0x160289}, {15, 0x160289}, {0x36, 0x16028D}};
  for (const auto& [r20, k1] : keys) {
    // Each register value runs with equal and with different times. Equality changes only the
    // image of slot 156 and the text of slot 154, never the image chosen by register 20.
    for (const bool same : {true, false}) {
      Run({"pair shown", addr::kHookTimePairShow, {{3, 1}, {20, r20}, {23, 0x600000}},
           {{0x600000, k61s, 4}, {0x501AD8, same ? k61s : 0u, 4}, {0x540058, 0xE5, 4}}, {}, {}, 0, {},
           {"ModeIsTwo()", "GetMode()", "BusRead32(600000)", "BusRead32(501AD8)", "BusRead32(540058)", S(155),
            I(155, k1, kMarkerFlags), S(156), I(156, same ? 0x160294 : 0x160293, kMarkerFlags), S(157),
            I(157, 0x16029C, kMarkerFlags), S(153), T(153, kText61s, 8, 3), S(154), T(154, same ? kText61s : kZero, 8, 3),
            "EmuReturn()"}, {}});
    }
  }
  // These reads are expected even when nothing will be shown, so the handler decides after them
  // and not before.
  const Calls reads = {"ModeIsTwo()", "GetMode()", "BusRead32(600000)", "BusRead32(501AD8)", "BusRead32(540058)"};
  // A closed gate or a zero in register 3 clears all five slots. Mode 4 instead returns before the
  // reads and leaves the slots as they are.
  const HookCase cases[] = {
      {"gate at 28", addr::kHookTimePairShow, {{3, 1}, {23, 0x600000}}, {{0x540058, 0x1C, 4}}, {}, {}, 0, {},
       Join({reads, Resets({155, 156, 157, 153, 154}), {"EmuReturn()"}}), {}},
      {"R3 0", addr::kHookTimePairShow, {{3, 0}, {23, 0x600000}}, {}, {}, {}, 0, {},
       Join({reads, Resets({155, 156, 157, 153, 154}), {"EmuReturn()"}}), {}},
      {"mode 4", addr::kHookTimePairShow, {}, {}, {{"GetMode", 4}}, {}, 0, {}, {"ModeIsTwo()", "GetMode()", "EmuReturn()"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(TimeHooksTest, ResultPanel) {
  const uint32_t k = testing::kResultKeys;
  auto memory = [](uint32_t at, uint32_t b) {
    return std::vector<Mem>{{0x501220, 0x600000, 4}, {0x5010CC, k61s, 4}, {at, b, 1}};
  };
  // b counts from 0, so the number drawn is b + 1. The tens slot, 178, is used only from b = 9 on:
  // 9 draws 1 and 0, while 120 makes 121, whose tens value of 12 is held at 9 beside a units digit
  // of 1.
  auto panel = [&](const std::string& read, uint32_t b, uint32_t ordinal) {
    Calls c = {read, "Captured()", S(177), I(177, k + (b + 1) % 10)};
    if (b > 8) c.insert(c.end(), {S(178), I(178, k + ((b + 1) / 10 > 9 ? 9 : (b + 1) / 10))});
    c.insert(c.end(), {S(179), I(179, ordinal), S(180), T(180, kText61s, 1, 2), S(181), T(181, kZero, 1, 2), S(182)});
    return c;
  };
  // These two pairs close every path but mode 3, which draws its own slots 209 and 208 instead.
  const Calls pairs = {P(176, 25, 26), P(195, 25, 26)};
  // ReadHalf at 1 makes the handler ask ReadByte which place to read: 1 takes the byte at 0x6C and
  // 0xFF the one at 0x6D. Unlinked cases read 0x6C. Only a position byte of 0 in mode 0 goes on to
  // ReadMode, whose 2 is forwarded and whose 3 is dropped.
  const HookCase cases[] = {
      {"mode 3", addr::kHookResultShow, {}, memory(0x60006C, 0), {{"GetMode", 3}}, {}, 8, {{9, 0x600000}},
       {"GetMode()", S(209), S(208, 0x20000, 6), P(208, 1120, 1100)}, {}},
      {"mode 2 shows its sprite once", addr::kHookResultShow, {}, memory(0x60006C, 0), {{"ModeIsTwo", 1}}, {}, 8,
       {{9, 0x600000}}, Join({{"GetMode()", "ModeIsTwo()", "BlockFlag()", "ShowOnce(198)"}, pairs}), {}},
      {"position 10", addr::kHookResultShow, {}, memory(0x60006C, 9), {{"GetMode", 1}}, {}, 8, {{9, 0x600000}},
       Join({{"GetMode()", "ModeIsTwo()", "ReadHalf()"}, panel("BusRead8(60006C)", 9, 0x800C5), pairs}), {}},
      {"first in mode 0 is forwarded", addr::kHookResultShow, {}, memory(0x60006C, 0), {{"ReadMode", 2}}, {}, 8,
       {{9, 0x600000}}, Join({{"GetMode()", "ModeIsTwo()", "ReadHalf()"}, panel("BusRead8(60006C)", 0, 0x800C4),
                              {"GetMode()", "ReadMode()", "Forward(2)"}, pairs}), {}},
      {"first, mode byte out of range", addr::kHookResultShow, {}, memory(0x60006C, 0), {{"ReadMode", 3}}, {}, 8, {},
       Join({{"GetMode()", "ModeIsTwo()", "ReadHalf()"}, panel("BusRead8(60006C)", 0, 0x800C4),
             {"GetMode()", "ReadMode()"}, pairs}), {}},
      {"linked second place", addr::kHookResultShow, {}, memory(0x60006D, 21), {{"ReadHalf", 1}, {"ReadByte", 0xFF}},
       {}, 8, {}, Join({{"GetMode()", "ModeIsTwo()", "ReadHalf()", "ReadByte()"}, panel("BusRead8(60006D)", 21, 0x800C2),
                        pairs}), {}},
      {"linked with byte 1 reads the first place", addr::kHookResultShow, {}, memory(0x60006C, 32),
       {{"ReadHalf", 1}, {"ReadByte", 1}}, {}, 8, {},
       Join({{"GetMode()", "ModeIsTwo()", "ReadHalf()", "ReadByte()"}, panel("BusRead8(60006C)", 32, 0x800C3), pairs}), {}},
      {"position past 99 keeps its tens at 9", addr::kHookResultShow, {}, memory(0x60006C, 120), {{"GetMode", 1}}, {},
       8, {}, Join({{"GetMode()", "ModeIsTwo()", "ReadHalf()"}, panel("BusRead8(60006C)", 120, 0x800C5), pairs}), {}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(TimeHooksTest, TwoTimes) {
  // Register 17 must end with the same value in all three cases, so it is set even when the mode
  // stops the handler before any slot is touched.
  const HookCase cases[] = {
      {"shown", addr::kHookTwoTimesShow, {}, {{0x5010CC, k10min, 4}}, {{"Captured", k61s}}, {}, 8, {{17, 0x100011C}},
       {"GetMode()", "ModeIsTwo()", S(183), T(183, kText10min, 1, 2), "Captured()", S(184), T(184, kText61s, 1, 2), S(185)}, {}},
      {"mode 2 with its sprite shown", addr::kHookTwoTimesShow, {}, {}, {{"ModeIsTwo", 1}, {"BlockFlag", 1}}, {}, 8,
       {{17, 0x100011C}}, {"GetMode()", "ModeIsTwo()", "BlockFlag()"}, {}},
      {"mode 4", addr::kHookTwoTimesShow, {}, {}, {{"GetMode", 4}}, {}, 8, {{17, 0x100011C}}, {"GetMode()"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

}  // namespace
}  // namespace game::resources
