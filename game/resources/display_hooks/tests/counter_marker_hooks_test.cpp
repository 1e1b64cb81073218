// The hold indicator, the selector's set-up, the three-digit and positioned counters, the number
// text and the marker that moves among its positions.
#include <cstdio>

#include "game/assets/id_object_layout.h"
#include "hud_fixture.h"

namespace game::resources {
namespace {

using testing::Calls;
using testing::HookCase;
using testing::Mem;

// Drives the handlers one table row at a time: a row gives registers, emulated memory, neighbour
// answers and flag fields, and Run checks the result, the ordered call log and what is left
// behind. Set-up stacks on the shared fixture and must run after it, because it swaps some of the
// shared fakes for ones that write memory. The marker test depends on two pieces of state, the
// code stored at primary_ and anchor_code_: while they are equal a place is used as reported, and
// once they differ it goes through the doubling conversion first.
class CounterMarkerHooksTest : public testing::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // These floats are exact in binary, so the texts in the expected Pos calls, such as 600.25 and
    // 40.75, come out without rounding digits.
    LayDataFloat(hud_data::kCounterPosTensX, 600.25f);
    LayDataFloat(hud_data::kCounterPosOnesX, 624.5f);
    LayDataFloat(hud_data::kCounterPosY, 40.75f);
    LayDataFloat(hud_data::kNumberTextPosX, 320.5f);
    LayDataFloat(hud_data::kNumberTextPosY, 12.0f);
    // The anchor object reports its place and coordinate code; the conversion doubles a place.
    primary_ = Alloc(4);
    // This replaces the shared fake that logs the call. The handler gets a real address to read a
    // code from, and no Primary() entry shows up in the expected lists.
    FakeAt(graphics::addr::kCoordSpacePrimary).Returns(primary_);
    // The handler passes the slot in r3 and the address of a record to fill in r4. The fake writes
    // x, y and the coordinate code there, so the handler works on from known numbers: 10.5, 20.25
    // and whatever anchor_code_ holds at that moment.
    FakeAt(addr::kSpriteSlotQueryState).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t record = uint32_t(c.r4);
      rex::StoreF32(b, record + assets::layout_point::kPoint, 10.5f);
      rex::StoreF32(b, record + assets::layout_point::kPoint + 4, 20.25f);
      rex::Store32(b, record + assets::layout_point::kSpace, anchor_code_);
      // The log text is built before r3 is overwritten with the answer 1; the other way round,
      // every entry would read QueryState(1).
      calls_.push_back("QueryState(" + std::to_string(uint32_t(c.r3)) + ")");
      c.r3 = 1;
    });
    // r3 is the output address, r5 the input address, and r4 and r6 carry the two codes that are
    // logged. Both input floats are loaded before either is stored, so the fake still works if
    // input and output are the same address.
    FakeAt(graphics::addr::kCoordSpaceMapPoint).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t out = uint32_t(c.r3), in = uint32_t(c.r5);
      const float x = rex::LoadF32(b, in), y = rex::LoadF32(b, in + 4);
      rex::StoreF32(b, out, 2 * x);
      rex::StoreF32(b, out + 4, 2 * y);
      calls_.push_back("MapPoint(" + std::to_string(uint32_t(c.r4)) + "," + std::to_string(uint32_t(c.r6)) + ")");
    });
  }
  // The fakes read anchor_code_ through the captured this, so a test can change it between runs
  // without installing the fake again.
  uint32_t primary_ = 0, anchor_code_ = 13;
};

// Bit 0x10 of the word at 5FE140 is the held state. Modes 2 and 5 clear it (FFFF becomes FFEF, 10
// becomes 0) and do not ask for input. Otherwise a press sets it, 1 becoming 11, and the same call
// already places the slot at 670,669. A bit that was set earlier gives that placement too, without
// another write and even with nothing pressed.
TEST_F(CounterMarkerHooksTest, HoldIndicator) {
  // The halfword at 50132C selects the slot: 2 shows 188, while the rows that leave it out show
  // 187. A neighbour without an answer in its row returns 0, which is why Pressed gets 0 as its
  // first argument there.
  const HookCase cases[] = {
      {"mode 2 clears the bit and shows nothing", addr::kHookHoldIndicator, {}, {{0x50132C, 1, 2}, {0x5FE140, 0xFFFF, 4}},
       {{"GetMode", 2}}, {}, 4, {}, {"GetMode()", "WorkRamWrite32(5FE140,FFEF)"}, {}},
      {"mode 5 clears the bit and shows", addr::kHookHoldIndicator, {}, {{0x5FE140, 0x10, 4}}, {{"GetMode", 5}}, {}, 4,
       {}, {"GetMode()", "WorkRamWrite32(5FE140,0)", S(187)}, {}},
      {"held sets the bit", addr::kHookHoldIndicator, {}, {{0x5FE140, 1, 4}}, {{"Pressed", 1}, {"InputState", 0x4000}}, {},
       4, {}, {"GetMode()", "InputState(0)", "Pressed(16384,2)", "WorkRamWrite32(5FE140,11)", S(187), P(187, 670, 669)}, {}},
      {"set bit kept", addr::kHookHoldIndicator, {}, {{0x50132C, 2, 2}, {0x5FE140, 0x10, 4}}, {}, {}, 4, {},
       {"GetMode()", "InputState(0)", "Pressed(0,2)", S(188), P(188, 670, 669)}, {}},
      {"nothing held", addr::kHookHoldIndicator, {}, {}, {}, {}, 4, {}, {"GetMode()", "InputState(0)", "Pressed(0,2)", S(187)}, {}},
  };
  for (const auto& c : cases) Run(c);
}

// The halfword at 5FE600 picks three numbers: 0 gives 8, 4, 2; 1 gives 20, 10, 5; and 2 gives 80,
// 40, 20. They go to the slot pairs starting at 85, 87 and 89. Mode 4 puts one fixed image in
// those places instead.
TEST_F(CounterMarkerHooksTest, SelectorSetupChoiceNumbers) {
  const uint32_t a = testing::kImagesA;
  // The lower slot of a pair holds the ones and the next one the tens. Both are shown and placed
  // even for a single digit, but the tens image is set only above 9: 80 gives image a + 0 in slot
  // 85 and a + 8 in slot 86, while 5 sets an image in slot 89 alone.
  auto pair = [&](uint32_t ones, uint32_t v) {
    Calls c = {S(ones, 0x20000, 8), S(ones + 1, 0x20000, 8), P(ones, 20, 532), P(ones + 1, 20, 532), I(ones, a + v % 10)};
    if (v > 9) c.push_back(I(ones + 1, a + v / 10));
    return c;
  };
  // In mode 4 the second slot of the pair is still shown and placed but gets no image.
  auto four = [&](uint32_t ones) {
    return Calls{S(ones, 0x20000, 8), S(ones + 1, 0x20000, 8), P(ones, 20, 532), P(ones + 1, 20, 532), I(ones, 0xC04B5)};
  };
  // The part common to all rows: the halfword at 501468 is zeroed before the mode is asked, then
  // slot 91 is dealt with, then 70, 67 and the figure slot. Slot 91 is shown and placed in mode 1
  // and reset in the other rows. The figure is 68 when the choice is 0 or the mode is 4, and 69
  // for choices 1 and 2.
  auto front = [&](uint32_t figure, Calls slot91) {
    return Join({{"WorkRamWrite16(501468,0)", "GetMode()"}, slot91,
                 {S(70), P(70, -1, 21), S(67), P(67, 119, 475), S(figure), P(figure, 119, 475)}});
  };
  const HookCase cases[] = {
      {"t 2", addr::kHookSelectorSetupEntry, {}, {{0x5FE600, 2, 2}, {0x501468, 2, 2}}, {}, {}, 8, {{16, 0xAE215A}},
       Join({front(69, {R(91)}), pair(85, 80), pair(87, 40), pair(89, 20)}), {}},
      {"t 0", addr::kHookSelectorSetupEntry, {}, {}, {}, {}, 8, {{16, 0xAE215A}},
       Join({front(68, {R(91)}), pair(85, 8), pair(87, 4), pair(89, 2)}), {}},
      {"t 1 in mode 1", addr::kHookSelectorSetupEntry, {}, {{0x5FE600, 1, 2}}, {{"GetMode", 1}}, {}, 8, {},
       Join({front(69, {S(91), P(91, 21, 21)}), pair(85, 20), pair(87, 10), pair(89, 5)}), {}},
      {"mode 4 uses 68 whatever t is", addr::kHookSelectorSetupEntry, {}, {{0x5FE600, 1, 2}}, {{"GetMode", 4}}, {}, 8, {},
       Join({front(68, {R(91)}), four(85), four(87), four(89)}), {}},
  };
  for (const auto& c : cases) Run(c);
}

// The counters clamp before splitting into digits: 1234 shows 999, -5 shows 0, and a positioned
// 250 shows 99. Slots above the leading digit are reset, so 40 resets 112 and draws 4 and 0. The
// positioned counter gives a place only to slots it shows.
TEST_F(CounterMarkerHooksTest, CountersAndNumberText) {
  const uint32_t c3 = testing::kImagesC, b = testing::kImagesB;
  // For -5 the resets of 112 and 111 appear twice, once for the negative value and once more
  // because the resulting 0 has a single digit. In mode 2 the raw 305 is handed to StoreValue
  // before anything is drawn, and with SettingIsTwo answering 0 it is drawn unscaled. The mode 4
  // row expects r7 without the 5 that the next row gets from the same r18.
  const HookCase cases[] = {
      {"mode 4 returns only", addr::kHookThreeDigitCounter, {{18, 0x35}}, {}, {{"ParamByte2", 1}}, {}, 0,
       {{7, 0xDEAD0007}}, {"ParamByte2()", "EmuReturn()"}, {}},
      {"-5 shows 0", addr::kHookThreeDigitCounter, {{16, uint32_t(-5)}, {18, 0x35}}, {}, {}, {}, 0, {{7, 5}},
       {"ParamByte2()", "ModeIsTwo()", R(112), R(111), R(112), R(111), S(110), I(110, c3), "EmuReturn()"}, {}},
      {"1234 shows 999", addr::kHookThreeDigitCounter, {{16, 1234}}, {}, {}, {}, 0, {},
       {"ParamByte2()", "ModeIsTwo()", S(112), I(112, c3 + 9), S(111), I(111, c3 + 9), S(110), I(110, c3 + 9), "EmuReturn()"}, {}},
      {"7", addr::kHookThreeDigitCounter, {{16, 7}}, {}, {}, {}, 0, {},
       {"ParamByte2()", "ModeIsTwo()", R(112), R(111), S(110), I(110, c3 + 7), "EmuReturn()"}, {}},
      {"40", addr::kHookThreeDigitCounter, {{16, 40}}, {}, {}, {}, 0, {},
       {"ParamByte2()", "ModeIsTwo()", R(112), S(111), I(111, c3 + 4), S(110), I(110, c3), "EmuReturn()"}, {}},
      {"mode 2 keeps the value, unscaled", addr::kHookThreeDigitCounter, {{16, 305}}, {}, {{"ModeIsTwo", 1}}, {}, 0, {},
       {"ParamByte2()", "ModeIsTwo()", "StoreValue(305)", "SettingIsTwo()", S(112), I(112, c3 + 3), S(111), I(111, c3),
        S(110), I(110, c3 + 5), "EmuReturn()"}, {}},
      {"positioned 5", addr::kHookTwoDigitPositioned, {{5, 5}}, {}, {}, {}, 0, {},
       {R(84), S(83), I(83, b + 5), "Pos(83,624.5,40.75)", "EmuReturn()"}, {}},
      {"positioned 250", addr::kHookTwoDigitPositioned, {{5, 250}}, {}, {}, {}, 0, {},
       {S(84), I(84, b + 9), "Pos(84,600.25,40.75)", S(83), I(83, b + 9), "Pos(83,624.5,40.75)", "EmuReturn()"}, {}},
      {"number text", addr::kHookNumberText, {{3, 123456}}, {}, {}, {}, 0, {},
       {S(218), "Pos(218,320.5,12)", T(218, "123456", 2, 2), "EmuReturn()"}, {}},
  };
  for (const auto& c : cases) Run(c);
  // The 32-byte buffer keeps 31 characters, as glibc's snprintf of the same format does.
  const char* const volatile format = "%033d";
  // This must come after the loop, since the plain number text row there expects 123456 without
  // padding.
  LayString(addr::kHudData + hud_data::kNumberTextFormat, format);
  char expected[32];
  // At width 33, -77 becomes a minus sign, thirty zeros and 77. Keeping 31 characters leaves the
  // minus sign and the zeros, so both sevens are lost.
  std::snprintf(expected, sizeof expected, format, -77);
  Run({"number text cut", addr::kHookNumberText, {{3, uint32_t(-77)}}, {}, {}, {}, 0, {},
       {S(218), "Pos(218,320.5,12)", T(218, expected, 2, 2), "EmuReturn()"}, {}});
}

// The wanted index is read from 50139C and the group from 5013AC, and both are compared with the
// remembered fields. On a change the group's anchor slot (249 plus the group) is shown and
// queried, the old marker is reset, and the new one is shown at the anchor's place. Markers use
// slot 10 plus the index, whatever the group: index 7 in group 2 is slot 17.
TEST_F(CounterMarkerHooksTest, Marker) {
  constexpr uint32_t kIndex = hook_flags::kMarkerIndex, kGroup = hook_flags::kMarkerGroup;
  // The same 13 that anchor_code_ starts with, so the table rows expect no MapPoint call.
  rex::Store32(base(), primary_, 13);
  // Images are redrawn from the group's own anchor slot up to 251: three for group 0, two for
  // group 1, one for group 2.
  const Calls images0 = {I(249, 0xFFFFFFFF), I(250, 0xFFFFFFFF), I(251, 0xFFFFFFFF)};
  const Calls images2 = {I(251, 0xFFFFFFFF)};
  Calls all;
  // Slots 10 to 38 are the 29 markers, which is why a wanted index of 40 falls outside the list
  // and is taken as 0.
  for (uint32_t s = 10; s < 39; ++s) all.push_back(R(s));
  // A remembered index outside the list must not be used to find the old marker: 77 is treated as
  // 0, so slot 10 is reset. Group 3 has no anchor; it hides every marker and leaves the remembered
  // index and group as they were.
  const HookCase cases[] = {
      {"unchanged only redraws the group images", addr::kHookMarker, {}, {{0x50139C, 4, 4}, {0x5013AC, 1, 4}}, {},
       {{kIndex, 4}, {kGroup, 1}}, 0, {}, {I(250, 0xFFFFFFFF), I(251, 0xFFFFFFFF), "EmuReturn()"}, {{kIndex, 4}, {kGroup, 1}}},
      {"position 40 counts as 0", addr::kHookMarker, {}, {{0x50139C, 40, 4}, {0x5013AC, 0, 4}}, {},
       {{kIndex, 5}, {kGroup, 0xFFFFFFFF}}, 0, {},
       Join({{"MatrixClear()", S(249), "QueryState(249)", R(15), S(10, 0x10000), "Pos(10,10.5,20.25)"},
             images0, {"EmuReturn()"}}), {{kIndex, 0}, {kGroup, 0}}},
      {"a remembered index past the list starts from 0", addr::kHookMarker, {}, {{0x50139C, 7, 4}, {0x5013AC, 2, 4}}, {},
       {{kIndex, 77}, {kGroup, 2}}, 0, {},
       Join({{"MatrixClear()", S(251), "QueryState(251)", R(10), S(17, 0x10000), "Pos(17,10.5,20.25)"},
             images2, {"EmuReturn()"}}), {{kIndex, 7}, {kGroup, 2}}},
      {"group 3 resets every marker and keeps the fields", addr::kHookMarker, {}, {{0x50139C, 3, 4}, {0x5013AC, 3, 4}}, {},
       {{kIndex, 2}, {kGroup, 1}}, 0, {}, Join({all, {"EmuReturn()"}}), {{kIndex, 2}, {kGroup, 1}}},
  };
  for (const auto& c : cases) Run(c);
  // From here the anchor's code differs from the 13 stored at primary_, which brings in the
  // conversion.
  anchor_code_ = 4;
  // The anchor reports 10.5, 20.25 and the fake conversion doubles it, so marker 11 must land at
  // 21, 40.5. A handler that skipped the conversion, or used the unconverted point after it, would
  // log the old numbers.
  Run({"another coordinate code converts the place", addr::kHookMarker, {}, {{0x50139C, 1, 4}, {0x5013AC, 1, 4}}, {},
       {{kIndex, 0}, {kGroup, 1}}, 0, {},
       {"MatrixClear()", S(250), "QueryState(250)", "MapPoint(13,4)", R(10), S(11, 0x10000),
        "Pos(11,21,40.5)", I(250, 0xFFFFFFFF), I(251, 0xFFFFFFFF), "EmuReturn()"},
       {{kIndex, 1}, {kGroup, 1}}});
}

}  // namespace
}  // namespace game::resources
