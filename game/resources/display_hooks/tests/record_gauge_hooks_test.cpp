// The record-table, counter, countdown, level, state-sprite, gauge, screen-clear and marker-row
// handlers: their slot operations in order, the registers they leave and the level timer.
#include <cstdio>
#include <set>

#include "game/bridges/recording_layout.h"
#include "game/machine/addresses.h"
#include "hud_fixture.h"

namespace game::resources {
namespace {

using testing::Calls;
using testing::Flags;
using testing::HookCase;

// Each test hands a hook its registers, memory and scripted query answers, then compares the whole
// ordered call log, so swapping two slot operations fails even if the final screen would be the
// same.
class RecordGaugeHooksTest : public testing::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // Replaces the input query with one that answers from held_. The action number is taken from
    // r4 and logged before the answer goes into r3, so a test also sees which actions were asked
    // about and in what order.
    FakeAt(input::addr::kInputActionPressed).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("Pressed(" + std::to_string(uint32_t(c.r4)) + ")");
      c.r3 = held_.count(uint32_t(c.r4)) ? 1 : 0;
    });
  }
  // Slots are grouped by column, not by row: five neighbouring slots hold one column for rows 0 to
  // 4. List 0, row 0 is slot 8 and list 9, row 4 is 8 + 45 + 4 = 57, which is why the table hide
  // test clears 8 to 57.
  static uint32_t Slot(uint32_t list, uint32_t row) { return 8 + 5 * list + row; }
  // The calls of one record-table row: number, time digits from the count, characters and icons.
  static Calls Row(uint32_t r, uint32_t address, const std::string& number, uint32_t t, const std::string& chars,
                   uint32_t flags) {
    const uint32_t k = testing::kRecordKeys;
    // The count runs at 64 per second, and the product is cut to 32 bits before the division. 3904
    // gives 390400 / 64 = 6100 hundredths, or 61.00 s; 0x40000000 times 100 is exactly 25 times
    // 2^32, so it leaves 0. Without the modulo the 64-bit arithmetic here would expect a different
    // time for row 4.
    const uint64_t hundredths_total = (uint64_t(t) * 100 % (uint64_t(1) << 32)) / 64;
    const uint64_t s = hundredths_total / 100, h = hundredths_total % 100, sec = s % 60, min = s / 60;
    auto hex = [](uint32_t v) { return HooksTest::Hex(v); };
    // All four reads of the row come before its first slot operation, and in the order 0, 20, 16,
    // 12 rather than by rising offset.
    Calls c = {"BusRead32(" + hex(address) + ")", "BusRead32(" + hex(address + 20) + ")",
               "BusRead32(" + hex(address + 16) + ")", "BusRead32(" + hex(address + 12) + ")",
               S(Slot(0, r)), T(Slot(0, r), number, 1, 2), S(Slot(1, r)), I(Slot(1, r), k + uint32_t(min % 10))};
    // Tens of minutes is the one digit left out when it is zero, so 61 s expects nothing in list
    // 2. Only this digit is limited: 100 minutes gives tens 10, held at 9, while the ones digit
    // stays 0, so the row shows 90.
    if (min >= 10) c.insert(c.end(), {S(Slot(2, r)), I(Slot(2, r), k + uint32_t(min / 10 > 9 ? 9 : min / 10))});
    // Within each pair the ones digit comes before the tens, and a zero tens digit of the seconds
    // or hundredths is still drawn. 383999 gives 599998 hundredths, so 99 minutes, 59 seconds and
    // 98 hundredths.
    c.insert(c.end(), {S(Slot(3, r)), I(Slot(3, r), k + uint32_t(sec % 10)), S(Slot(4, r)), I(Slot(4, r), k + uint32_t(sec / 10)),
                       S(Slot(5, r)), I(Slot(5, r), k + uint32_t(h % 10)), S(Slot(6, r)), I(Slot(6, r), k + uint32_t(h / 10)),
                       S(Slot(7, r)), T(Slot(7, r), chars, 1, 2)});
    // The two low bits of the word at offset 12 are independent, each with its own list; with both
    // set the icon of list 8 would come first.
    if (flags & 1) c.insert(c.end(), {S(Slot(8, r)), I(Slot(8, r), 0x140284)});
    if (flags & 2) c.insert(c.end(), {S(Slot(9, r)), I(Slot(9, r), 0x140283)});
    return c;
  }
  // Keeps its content between runs in one test, so a test that runs several cases must assign it
  // before each one.
  std::set<uint32_t> held_;
};

TEST_F(RecordGaugeHooksTest, RecordTableRows) {
  constexpr uint32_t p = 0x600000;
  // Row 0: 61 s with characters A, B, C (the fourth byte ignored) and icon 1; row 1: 0; row 2:
  // 100 minutes (its tens kept at 9); row 3: icon 2 and a number cut to the 8-byte buffer; row 4: a
  // count whose product wraps to 0.
  const std::vector<testing::Mem> memory = {
      {0x501460, 1, 1},          {0x50138C, p, 4},           {p, 12, 4},           {p + 12, 1, 4},
      {p + 16, 3904, 4},         {p + 20, 0x99434241, 4},    {p + 48, 7, 4},       {p + 48 + 16, 384000, 4},
      {p + 48 + 20, 0x5A, 4},    {p + 72, 0x80000000, 4},    {p + 72 + 12, 2, 4},  {p + 72 + 16, 383999, 4},
      {p + 96 + 16, 0x40000000, 4}};
  char cut[8];  // glibc's snprintf into the same 8 bytes
  const volatile int smallest = int(0x80000000u);
  // The full text is "-2147483648"; eight bytes leave room for seven characters and the
  // terminator, so row 3 expects "-214748".
  std::snprintf(cut, sizeof cut, "%d", smallest);
  // Rows lie 24 bytes apart. Row 1 has no memory entries at all, so it shows that an empty record
  // is still drawn, with number 0, zero digits and empty text.
  const Calls rows = Join({Row(0, p, "12", 3904, "ABC", 1), Row(1, p + 24, "0", 0, "", 0),
                           Row(2, p + 48, "7", 384000, "Z", 0), Row(3, p + 72, cut, 383999, "", 2),
                           Row(4, p + 96, "0", 0x40000000, "", 0)});
  Run({"scene 1, mode byte 1", addr::kHookRecordTableShow, {{16, 9}}, memory, {{"SceneIsOne", 1}}, {}, 4, {{16, 0}},
       Join({{"SceneIsOne()", S(7)}, rows}), {}});
  // r16 ends at 0 here too, although the hook stops after the scene query and reads no row.
  Run({"outside scene 1", addr::kHookRecordTableShow, {{16, 9}}, memory, {}, {}, 4, {{16, 0}}, {"SceneIsOne()"}, {}});
  // The mode byte picks only the header: 1 gives slot 7, 2 gives slot 6, and both 0 and the
  // out-of-range 9 fall to slot 5. The rows stay the same.
  for (const auto& [m, header] : {std::pair<uint32_t, uint32_t>{2, 6}, {0, 5}, {9, 5}}) {
    auto with_mode = memory;
    // Relies on the mode byte being the first entry of memory; keep it there when adding entries.
    with_mode[0].value = m;
    Run({"header", addr::kHookRecordTableShow, {}, with_mode, {{"SceneIsOne", 1}}, {}, 4, {},
         Join({{"SceneIsOne()", S(header)}, rows}), {}});
  }
}

TEST_F(RecordGaugeHooksTest, TableHideCounterPanelAndScreenClear) {
  Calls table;
  for (uint32_t s = 8; s < 58; ++s) table.push_back(R(s));
  // Slots 117 to 146, which the screen clear empties last, after its fixed list.
  Calls time_list;
  for (uint32_t s = 117; s < 147; ++s) time_list.push_back(R(s));
  const uint32_t k = testing::kCounterKeys;
  // The counter limits the whole value to 99, so 250 shows 9 and 9, unlike the minutes of the
  // record table. For 5 it first sets up both slots and then clears 63, the tens. The panel stores
  // only the low byte of r3, 0x1234ABCD giving CD, and zeroes the level byte. The slots of the
  // screen clear are not in numeric order: 114 comes between 98 and 99, and 101 after 106.
  const HookCase cases[] = {
      {"table hide", addr::kHookRecordTableHide, {}, {}, {}, {}, 4, {{3, 1}},
       Join({{"EmuSetRegister(3)", S(3, 0x10000)}, Resets({1, 4, 5, 6, 7}), table}), {}},
      {"counter 5", addr::kHookTwoDigitCounter, {{16, 5}}, {}, {{"SceneIsOne", 1}}, {}, 0, {},
       {"SceneIsOne()", S(62), S(63), R(63), I(62, k + 5), "EmuReturn()"}, {}},
      {"counter 250", addr::kHookTwoDigitCounter, {{16, 250}}, {}, {{"SceneIsOne", 1}}, {}, 0, {},
       {"SceneIsOne()", S(62), S(63), I(63, k + 9), I(62, k + 9), "EmuReturn()"}, {}},
      {"counter outside scene 1", addr::kHookTwoDigitCounter, {{16, 5}}, {}, {}, {}, 0, {}, {"SceneIsOne()", "EmuReturn()"}, {}},
      {"panel", addr::kHookInfoPanelShow, {{3, 0x1234ABCD}}, {}, {}, {{hook_flags::kLevelByte, 5}}, 8, {},
       {"BusWrite8(5010A4,CD)", S(92, 0x20000, 6), S(113), "SettingIsTwo()", I(113, 0x160287), "GetMode()", "ModeFlagC()"},
       {{hook_flags::kLevelByte, 0}}},
      {"panel mode 3 with flag C", addr::kHookInfoPanelShow, {{3, 2}}, {},
       {{"SettingIsTwo", 1}, {"GetMode", 3}, {"ModeFlagC", 1}}, {}, 8, {},
       {"BusWrite8(5010A4,2)", S(92, 0x20000, 6), S(113), "SettingIsTwo()", I(113, 0x160288), "GetMode()",
        S(201, 0x20000, 6), "ModeFlagC()", S(200, 0x10000)}, {}},
      {"panel mode 2 with flag C", addr::kHookInfoPanelShow, {{3, 2}}, {}, {{"GetMode", 2}, {"ModeFlagC", 1}}, {}, 8, {},
       {"BusWrite8(5010A4,2)", S(92, 0x20000, 6), S(113), "SettingIsTwo()", I(113, 0x160287), "GetMode()",
        "ModeFlagC()", S(199, 0x10000)}, {}},
      {"screen clear", addr::kHookScreenClear, {}, {{0x1C0001E, 0x7F, 1}}, {}, {}, 8, {{3, 0x7F}},
       Join({{"BusRead8(1C0001E)", S(176), P(176, 20, 25)},
             Resets({92, 94, 95, 96, 97, 98, 114, 99, 100, 102, 103, 104, 105, 106, 101, 115, 116, 107, 108, 109, 110,
                     111, 112, 113, 170, 169, 166, 167, 186}),
             time_list}), {}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(RecordGaugeHooksTest, Countdown) {
  // These queries are made whatever the count is, before any slot changes; TableByte joins them,
  // right after FirstOnly, when FirstOnly answers 1.
  const Calls queries = {"FirstOnly()", "ParamByte2()", "ModeIsTwo()"};
  // a is the side value at 0x501054 and v the count at 0x501850. The count must be in r4 at the
  // end of every case, including those in mode 2 that touch no slot.
  auto row = [&](const char* name, uint32_t a, uint32_t v, std::map<std::string, uint32_t> answers, Calls tail) {
    return HookCase{name, addr::kHookCountdownShow, {}, {{0x501054, a, 2}, {0x501850, v, 2}}, answers, {}, 8,
                    {{4, v}}, tail, {}};
  };
  // At 0 the side value decides between slots 163 and 164, and the one not chosen is cleared: 16
  // picks 163 and 15 picks 164. With FirstOnly set, the 20 from TableByte replaces the 3 in memory
  // and picks 163; mode 4 picks 163 even with 3. In mode 2 a positive word ends the hook before
  // ExtraZero is asked, a zero word ends it after, and otherwise the count is handled as usual.
  const HookCase cases[] = {
      row("3", 0, 3, {}, Join({queries, {R(159), S(158)}})),
      row("2", 0, 2, {}, Join({queries, {R(160), S(159)}})),
      row("1", 0, 1, {}, Join({queries, {R(163), R(164), S(160)}})),
      row("0 with 16", 16, 0, {}, Join({queries, {S(163, 0x10000), R(164), S(162, 0x10000)}})),
      row("0 with 15", 15, 0, {}, Join({queries, {S(164, 0x10000), R(163), S(162, 0x10000)}})),
      row("0 with the table byte", 3, 0, {{"FirstOnly", 1}, {"TableByte", 20}},
          {"FirstOnly()", "TableByte()", "ParamByte2()", "ModeIsTwo()", S(163, 0x10000), R(164), S(162, 0x10000)}),
      row("0 in mode 4", 3, 0, {{"ParamByte2", 1}}, Join({queries, {S(163, 0x10000), R(164), S(162, 0x10000)}})),
      row("64", 0, 64, {}, Join({queries, {R(161)}})),
      row("other", 0, 7, {}, Join({queries, {R(158), R(162), S(161, 0x10000)}})),
      row("mode 2 with a positive word", 0, 3, {{"ModeIsTwo", 1}, {"ExtraNonZero", 1}}, Join({queries, {"ExtraNonZero()"}})),
      row("mode 2 with a zero word", 0, 3, {{"ModeIsTwo", 1}, {"ExtraZero", 1}},
          Join({queries, {"ExtraNonZero()", "ExtraZero()"}})),
      row("mode 2 otherwise", 0, 3, {{"ModeIsTwo", 1}}, Join({queries, {"ExtraNonZero()", "ExtraZero()", R(159), S(158)}})),
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(RecordGaugeHooksTest, LevelSelect) {
  constexpr uint32_t kTimer = hook_flags::kLevelTimer;
  // Holds only when FirstOnly answers 0; with 1 the hook skips the rest and reads no input.
  const Calls front = {"BusRead32(501AC0)", "FirstOnly()", "ParamByte2()", "InputState(0)"};
  struct Level {
    const char* name;
    // r3 is the incoming level, x the word at 0x501AC0, v the countdown value at 0x501850 and
    // timer_in the level timer before the call.
    uint32_t r3, x, v, timer_in;
    std::set<uint32_t> held;
    std::map<std::string, uint32_t> answers;
    Calls input;
    uint32_t r3_out, timer_out;
    bool shown;
  };
  // Up (14) is asked first, and down (15) only if up is not held. With x at 3 up cannot go
  // further, so the level becomes 1 and the timer 0; other moves set the timer to 50. Without
  // input, a low byte of 1 with the timer at 0 loads 50 and counts it down in the same call,
  // leaving 49. A timer that reaches 0 in this call still shows slot 168, but low byte 4 with the
  // timer already at 0 hides it, as does a nonzero countdown value.
  const Level cases[] = {
      {"X 3 with up held", 1, 3, 0, 9, {14}, {}, {"Pressed(14)"}, 1, 0, true},
      {"X 0 with down held", 1, 0, 0, 9, {15}, {}, {"Pressed(14)", "Pressed(15)"}, 1, 50, true},
      {"up", 0x105, 1, 0, 0, {14}, {}, {"Pressed(14)"}, 2, 50, true},
      {"down", 0x102, 2, 0, 0, {15}, {}, {"Pressed(14)", "Pressed(15)"}, 1, 50, true},
      {"low byte 5 counts down to 0", 5, 2, 0, 1, {}, {}, {"Pressed(14)", "Pressed(15)"}, 2, 0, true},
      {"low byte 1: set to 50, then 49", 1, 2, 0, 0, {}, {}, {"Pressed(14)", "Pressed(15)"}, 2, 49, true},
      {"low byte 4 with the timer at 0", 4, 2, 0, 0, {}, {}, {"Pressed(14)", "Pressed(15)"}, 4, 0, false},
      {"countdown running hides 168", 1, 2, 5, 0, {}, {}, {"Pressed(14)", "Pressed(15)"}, 2, 49, false},
  };
  for (const auto& c : cases) {
    held_ = c.held;
    Run({c.name, addr::kHookLevelSelect, {{3, c.r3}}, {{0x501AC0, c.x, 4}, {0x501850, c.v, 2}}, c.answers,
         {{kTimer, c.timer_in}}, 4, {{3, c.r3_out}}, Join({front, c.input, {c.shown ? S(168, 0x10000) : R(168)}}),
         {{kTimer, c.timer_out}}});
  }
  // Up is held on purpose: the expected log has no input query, so a held button must not matter
  // while FirstOnly answers 1. The timer ends at 50, not 49, as nothing counts it down on this
  // path.
  held_ = {14};
  Run({"no input while the bridge holds it", addr::kHookLevelSelect, {{3, 1}}, {{0x501AC0, 0, 4}}, {{"FirstOnly", 1}},
       {{kTimer, 0}}, 4, {{3, 1}}, {"BusRead32(501AC0)", "FirstOnly()", S(168, 0x10000)}, {{kTimer, 50}}});
}

TEST_F(RecordGaugeHooksTest, StateSpriteGaugeResetAndDistanceMarkers) {
  const std::vector<testing::Mem> none;
  // a is the state at offset 0x14C from r6 and b the one at 0x150; r11 must hold b at the end,
  // even in mode 4 where the sprite is left alone.
  auto state = [](uint32_t a, uint32_t b) {
    return std::vector<testing::Mem>{{0x60014C, a, 4}, {0x600150, b, 4}};
  };
  const Calls reads = {"BusRead32(60014C)", "BusRead32(600150)", "ParamByte2()", "GetId(169)"};
  auto dist = [](uint32_t x, uint32_t y) {
    return std::vector<testing::Mem>{{0x600034, x, 4}, {0x60004C, y, 4}};
  };
  const Calls dreads = {"BusRead32(600034)", "BusRead32(60004C)"};
  // An empty slot is first filled with 252, 251, then gets the transition for leaving state 0. The
  // animation that follows a finished one depends on a, not b: (1, 1) gives 254, 253 but (5, 1)
  // gives 252, 251. For the markers, a nonzero Y lets a step clear the marker before it; with Y at
  // 0, 1408 shows 195 without clearing 194, and 704 does nothing.
  const HookCase cases[] = {
      {"empty slot, 0 to 1", addr::kHookStateSpriteUpdate, {{6, 0x600000}}, state(0, 1), {}, {}, 4, {{11, 1}},
       Join({reads, {S(169), P(169, 252, 251), P(169, 137, 136), "IsFinished(169)"}}), {}},
      {"same state running", addr::kHookStateSpriteUpdate, {{6, 0x600000}}, state(1, 1), {{"GetId", 5}}, {}, 4,
       {{11, 1}}, Join({reads, {"IsFinished(169)"}}), {}},
      {"same state finished", addr::kHookStateSpriteUpdate, {{6, 0x600000}}, state(1, 1),
       {{"GetId", 5}, {"IsFinished", 1}}, {}, 4, {{11, 1}}, Join({reads, {"IsFinished(169)", P(169, 254, 253)}}), {}},
      {"2 to any other", addr::kHookStateSpriteUpdate, {{6, 0x600000}}, state(2, 7), {{"GetId", 5}}, {}, 4, {{11, 7}},
       Join({reads, {P(169, 246, 245), "IsFinished(169)"}}), {}},
      {"3 to 2", addr::kHookStateSpriteUpdate, {{6, 0x600000}}, state(3, 2), {{"GetId", 5}}, {}, 4, {{11, 2}},
       Join({reads, {P(169, 244, 243), "IsFinished(169)"}}), {}},
      {"above 3 has no transition", addr::kHookStateSpriteUpdate, {{6, 0x600000}}, state(5, 1),
       {{"GetId", 5}, {"IsFinished", 1}}, {}, 4, {{11, 1}}, Join({reads, {"IsFinished(169)", P(169, 252, 251)}}), {}},
      {"mode 4 only copies B", addr::kHookStateSpriteUpdate, {{6, 0x600000}}, state(0, 3), {{"ParamByte2", 1}}, {}, 4,
       {{11, 3}}, {"BusRead32(60014C)", "BusRead32(600150)", "ParamByte2()"}, {}},
      {"gauge in mode 4", addr::kHookGaugeFloat, {}, none, {{"ParamByte2", 1}}, {}, 0, {},
       {"ParamByte2()", R(92), R(113), "EmuReturn()"}, {}},
      {"markers 64", addr::kHookDistanceMarkers, {{29, 0x600000}}, dist(64, 1), {}, {}, 4, {}, Join({dreads, {S(189)}}), {}},
      {"markers 192", addr::kHookDistanceMarkers, {{29, 0x600000}}, dist(192, 1), {}, {}, 4, {},
       Join({dreads, {R(189), S(190)}}), {}},
      {"markers 1216", addr::kHookDistanceMarkers, {{29, 0x600000}}, dist(1216, 9), {}, {}, 4, {},
       Join({dreads, {R(193), S(194)}}), {}},
      {"markers 1408", addr::kHookDistanceMarkers, {{29, 0x600000}}, dist(1408, 1), {}, {}, 4, {},
       Join({dreads, {R(194), S(195)}}), {}},
      {"markers other", addr::kHookDistanceMarkers, {{29, 0x600000}}, dist(65, 1), {}, {}, 4, {}, dreads, {}},
      {"markers 1408 without Y", addr::kHookDistanceMarkers, {{29, 0x600000}}, dist(1408, 0), {}, {}, 4, {},
       Join({dreads, {S(195)}}), {}},
      {"markers 704 without Y", addr::kHookDistanceMarkers, {{29, 0x600000}}, dist(704, 0), {}, {}, 4, {}, dreads, {}},
  };
  for (const auto& c : cases) Run(c);
}

// The countdown's side value from the pair log of a recording that plays back, through the bridges'
// own query: the flag of the entry at the cursor while the program's status word has bit 0 set.
TEST_F(RecordGaugeHooksTest, TheCountdownTakesThePairLogsFlagWhileARecordingPlaysBack) {
  // Must come before the runs, so that the real query reads the log laid out below. It then leaves
  // no entry of its own, which is why TableByte is missing from the expected calls even though
  // FirstOnly answers 1.
  Unfake(bridges::addr::kPairLogCurrentFlag);
  LayWords(machine::addr::kWorkRamPointerWord, {machine::addr::kWorkRam});
  rex::Store8(base(), machine::addr::kWorkRam + 0x1854, 1);  // bit 0 of the word at emulated 0x501854
  // Recording is switched off so that the log counts as being played back.
  rex::Store8(base(), bridges::addr::kStateFlags + bridges::state_flags::kRecording, 0);
  rex::Store32(base(), bridges::addr::kPairLog + bridges::pair_log::kCursor, 2);
  const Calls queries = {"FirstOnly()", "ParamByte2()", "ModeIsTwo()"};
  for (const auto& [flag, tail] : std::vector<std::pair<uint8_t, Calls>>{
           {16, {S(163, 0x10000), R(164), S(162, 0x10000)}}, {0, {S(164, 0x10000), R(163), S(162, 0x10000)}}}) {
    // Writes the flag of entry 2, the one the cursor points at. The side value in memory stays 3
    // in both runs, so the change from slot 163 to 164 can come only from this flag.
    rex::Store8(base(), bridges::addr::kPairLog + bridges::pair_log::kEntries + bridges::pair_log::kEntrySize * 2 + bridges::pair_log::kFlag, flag);
    Run(HookCase{"pair-log flag", addr::kHookCountdownShow, {}, {{0x501054, 3, 2}, {0x501850, 0, 2}},
                 {{"FirstOnly", 1}}, {}, 8, {{4, 0}}, Join({queries, tail}), {}});
  }
}

}  // namespace
}  // namespace game::resources
