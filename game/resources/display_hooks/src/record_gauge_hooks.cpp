// Handlers of the record table, the two-digit counter, the countdown, the level selector, the state
// sprite, the float gauge, the screen clear and the distance markers.
#include "game/bridges/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "hud_internal.h"

namespace game::resources::display_hooks {
namespace {

// Slots lie list by list with kRecordRows words to a list, so the index is list * kRecordRows +
// row. Nothing is range-checked here: callers keep list below kRecordListCount and row below
// kRecordRows.
uint32_t RecordSlot(Emu& emu, uint32_t list, uint32_t row) {
  return DataWord(emu, hud_data::kRecordTableSlots, list * hud_data::kRecordRows + row);
}
// A value above 9 reaches DigitImage unreduced and shows 9, so a caller that wants a ones digit
// passes the remainder by 10.
void RecordDigit(Emu& emu, uint32_t list, uint32_t row, uint32_t d) {
  const uint32_t slot = RecordSlot(emu, list, row);
  Show(emu, slot);
  DigitImage(emu, slot, hud_data::kRecordDigits, d);
}

// kFirstRowWord holds the address of the first row, not the row itself; with 24 bytes to a row,
// row 2 starts 48 bytes after it.
constexpr uint32_t kModeByte = 0x501460, kFirstRowWord = 0x50138C, kRowSize = 24;
constexpr uint32_t kIcon1Key = 0x140284, kIcon2Key = 0x140283;

// Optional parts of a row (tens of minutes, the two icons) are only ever switched on here. Taking
// them away is left to HookRecordTableHideBody, which resets the whole slot table.
int32_t HookRecordTableShowBody(Emu& emu, uint32_t) {
  const uint32_t m = emu.Peek8(kModeByte);
  // Done before the scene check, so it takes effect even when nothing is drawn.
  emu.Set(16, 0);
  if (!SceneOne(emu)) return 4;
  // Slot 5 stands for 0 as well as for values above 2.
  Show(emu, m == 1 ? 7 : m == 2 ? 6 : 5);
  const uint32_t first = emu.Peek32(kFirstRowWord);
  for (uint32_t r = 0; r < hud_data::kRecordRows; ++r) {
    const uint32_t row = first + kRowSize * r;
    // Within a row, offset 0 is the printed number, 12 the icon bits, 16 the time in 1/64 seconds
    // and 20 three characters packed into one word.
    const uint32_t n = emu.Bus32(row), c = emu.Bus32(row + 20), t = emu.Bus32(row + 16), f = emu.Bus32(row + 12);
    const uint32_t text_slot = RecordSlot(emu, hud_data::kRowText, r);
    Show(emu, text_slot);
    {
      // The text's stack frame ends at the closing brace, so the slot must be given the address
      // inside it. The 8 bytes include the terminator, which leaves seven characters; a longer
      // number is cut.
      BufferText text(emu, 8, DataAddress(hud_data::kNumberFormat), n);
      Text(emu, text_slot, text.address(), 1, 2);
    }
    // The console multiplies in 32 bits: t x 100 wraps before the shift.
    const uint32_t hundredths_total = (t * 100u) >> 6;
    // For t = 5000 (78.125 s) the product 500000 shifted by 6 gives 7812, so s = 78 and h = 12,
    // which splits into 1 minute, 18 seconds and 12 hundredths.
    const uint32_t s = hundredths_total / 100, h = hundredths_total % 100, sec = s % 60, min = s / 60;
    RecordDigit(emu, hud_data::kMinutesOnes, r, min % 10);
    // 100 minutes or more would need a third digit: the tens show 9.
    if (min >= 10) RecordDigit(emu, hud_data::kMinutesTens, r, min / 10);
    // Seconds and hundredths keep their leading zero, unlike the minutes: 5 seconds draws 0 and 5.
    RecordDigit(emu, hud_data::kSecondsOnes, r, sec % 10);
    RecordDigit(emu, hud_data::kSecondsTens, r, sec / 10);
    RecordDigit(emu, hud_data::kHundredthsOnes, r, h % 10);
    RecordDigit(emu, hud_data::kHundredthsTens, r, h / 10);
    const uint32_t chars_slot = RecordSlot(emu, hud_data::kRowCharacters, r);
    Show(emu, chars_slot);
    {
      // The lowest byte is the first character: c = 0x00434241 passes 0x41, 0x42, 0x43. The top
      // byte is ignored.
      BufferText text(emu, 8, DataAddress(hud_data::kCharsFormat), c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      Text(emu, chars_slot, text.address(), 1, 2);
    }
    // The two bits are independent, so f = 3 shows both icons; the other bits of the word have no
    // effect here.
    if (f & 1) {
      const uint32_t slot = RecordSlot(emu, hud_data::kRowIcon1, r);
      Show(emu, slot);
      Image(emu, slot, kIcon1Key);
    }
    if (f & 2) {
      const uint32_t slot = RecordSlot(emu, hud_data::kRowIcon2, r);
      Show(emu, slot);
      Image(emu, slot, kIcon2Key);
    }
  }
  return 4;
}

int32_t HookRecordTableHideBody(Emu& emu, uint32_t) {
  emu.SetRegister(3, 1);
  Show(emu, 3, kShownB, 7, 0);
  // Slots 5 to 7 are the three the show handler picks from by mode. Resetting them all spares this
  // handler from knowing which one was used.
  Reset(emu, {1, 4, 5, 6, 7});
  // Goes through the entire table, whether or not a slot was shown, since the rows' optional slots
  // are not tracked anywhere.
  for (uint32_t list = 0; list < hud_data::kRecordListCount; ++list) {
    for (uint32_t r = 0; r < hud_data::kRecordRows; ++r) Reset(emu, RecordSlot(emu, list, r));
  }
  return 4;
}

// Draws register 16 on slots 62 (ones) and 63 (tens). Outside scene one the slots keep their
// state, but Return() still runs; handlers that call it give back 0 instead of 4 or 8.
int32_t HookTwoDigitCounterBody(Emu& emu, uint32_t) {
  if (SceneOne(emu)) {
    // Capped to what two digits can hold: 250 shows 99.
    const uint32_t v = emu.R(16) >= 100 ? 99 : emu.R(16);
    Show(emu, 62);
    Show(emu, 63);
    // Below 10 the tens slot is reset again, so 7 appears as a lone digit and not as 07.
    if (v >= 10) {
      DigitImage(emu, 63, hud_data::kCounterDigits, v / 10);
    } else {
      Reset(emu, 63);
    }
    DigitImage(emu, 62, hud_data::kCounterDigits, v % 10);
  }
  emu.Return();
  return 0;
}

int32_t HookInfoPanelShowBody(Emu& emu, uint32_t) {
  // The state byte is written from register 3 first, whatever the panel then shows.
  emu.BusWrite8From(hooks::kNextStateByte, emu.LowByte(3));
  Show(emu, 92, kShown, 6, 0);
  Show(emu, 113);
  Image(emu, 113, emu.Is(game::hud::addr::kOptionsSettingIsTwo) ? 0x160288 : 0x160287);
  const uint32_t mode = Mode(emu);
  if (mode == 3) Show(emu, 201, kShown, 6, 0);
  // Only the low byte of the query's result counts. Slot 199 belongs to mode 2 and slot 200 to the
  // other modes.
  if ((emu.Call(eh::kModeFlagC) & 0xFF) != 0) Show(emu, mode == 2 ? 199 : 200, kShownB, 7, 0);
  SetFlag8(emu.base(), hook_flags::kLevelByte, 0);
  return 8;
}

constexpr uint32_t kCountdownSide = 0x501054, kCountdownValue = 0x501850;

int32_t HookCountdownShowBody(Emu& emu, uint32_t) {
  // The side matters only when the value is 0. The later assignments override the earlier ones, so
  // the forced 16 wins over both the memory halfword and the logged flag.
  uint32_t a = emu.Peek16(kCountdownSide);
  if (emu.Is(bridges::addr::kStateFlagsFirstOnly)) a = emu.Call(bridges::addr::kPairLogCurrentFlag);
  if (emu.Is(eh::kModeFourParamByte2)) a = 16;
  const uint32_t v = emu.Peek16(kCountdownValue);
  // Set ahead of the mode-two exit below, so register 4 carries the countdown value on both paths.
  emu.Set(4, v);
  if (ModeTwo(emu) && (emu.Is(eh::kParamExtraNonZero) || emu.Is(eh::kParamExtraZero))) return 8;
  switch (v) {
    // Each step clears the slot that the following step will show, not the one before it: 3 clears
    // 159, then 2 shows it. Slot 158 therefore stays up until the default case resets it.
    case 3:
      Reset(emu, 159);
      Show(emu, 158);
      break;
    case 2:
      Reset(emu, 160);
      Show(emu, 159);
      break;
    case 1:
      Reset(emu, {163, 164});
      Show(emu, 160);
      break;
    case 0:
      // Up to 15 shows slot 164, from 16 on slot 163, and the opposite slot is reset so that only
      // one side is visible. The forced 16 above thus always means 163.
      if (a <= 15) {
        Show(emu, 164, kShownB, 7, 0);
        Reset(emu, 163);
      } else {
        Show(emu, 163, kShownB, 7, 0);
        Reset(emu, 164);
      }
      Show(emu, 162, kShownB, 7, 0);
      break;
    // Value 64 only removes slot 161, which the default case shows for every value other than 0 to
    // 3 and 64.
    case 64:
      Reset(emu, 161);
      break;
    default:
      Reset(emu, {158, 162});
      Show(emu, 161, kShownB, 7, 0);
      break;
  }
  return 8;
}

constexpr uint32_t kSelectorValue = 0x501AC0;
// Counted in calls of HookLevelSelectBody, which takes off one each time it reapplies the selector
// value.
constexpr uint32_t kLevelTimerStart = 50;
constexpr uint32_t kActionUp = 14, kActionDown = 15;

// Works out a level l from register 3, the input and the current selector value x, then shows slot
// 168 while l is 0 to 2 and the countdown is 0. The timer lives in the hook flags, so it carries
// over from one call to the next.
int32_t HookLevelSelectBody(Emu& emu, uint32_t) {
  const uint32_t v = emu.Peek16(kCountdownValue);
  uint32_t l = emu.R(3) & 0xFF;
  const uint32_t x = emu.Bus32(kSelectorValue);
  uint8_t* base = emu.base();
  // Level 3 on either side stops the timer, and a register value of 0 to 2 restarts it. A larger
  // register value, such as 255, leaves a running timer alone.
  if (x == 3 || l == 3) {
    SetFlag32(base, hook_flags::kLevelTimer, 0);
  } else if (l <= 2) {
    SetFlag32(base, hook_flags::kLevelTimer, kLevelTimerStart);
  }
  // When either query is true no input is read: register 3 and l stay as they came in, and the
  // timer is not counted down.
  if (!emu.Is(bridges::addr::kStateFlagsFirstOnly) && !emu.Is(eh::kModeFourParamByte2)) {
    const uint32_t st = emu.Call(input::addr::kInputStateGet, {0});
    // Changes timer, register 3 and l together; l must follow because the visibility test at the
    // end uses it.
    auto take = [&](uint32_t m, uint32_t timer) {
      SetFlag32(base, hook_flags::kLevelTimer, timer);
      emu.Set(3, m);
      l = m;
    };
    // Up is tested first and wins over down. The value stays within 0 to 3: up from 2 gives 3,
    // which hides slot 168, while up at 3 or down at 0 changes nothing and does not count the
    // timer down either.
    if (emu.Is(input::addr::kInputActionPressed, {st, kActionUp})) {
      if (x <= 2) take(x + 1, kLevelTimerStart);
    } else if (emu.Is(input::addr::kInputActionPressed, {st, kActionDown})) {
      if (x != 0) take((x - 1) & 0xFF, kLevelTimerStart);
    } else if (const uint32_t timer = Flag32(base, hook_flags::kLevelTimer); timer != 0) {
      // With no key pressed the current value is reapplied until the timer runs out; a timer of 50
      // becomes 49 in this call.
      take(x & 0xFF, timer - 1);
    }
  }
  if (v == 0 && l <= 2) {
    Show(emu, 168, kShownB, 7, 0);
  } else {
    Reset(emu, 168);
  }
  return 4;
}

constexpr uint32_t kStateSlot = 169;

// The table holds two words per entry, so index 7 reads words 14 and 15. The casts let a word of
// all ones arrive as -1.
void StatePair(Emu& emu, uint32_t table, uint32_t index) {
  const uint32_t a = DataWord(emu, table, 2 * index), b = DataWord(emu, table, 2 * index + 1);
  Pair(emu, kStateSlot, int32_t(a), int32_t(b));
}
// States outside 1 to 3 share entry 0.
uint32_t SteadyIndex(uint32_t state) { return state >= 1 && state <= 3 ? state : 0; }

// Moves slot 169 between steady pairs and transitions, driven by two words of the record in
// register 6: a selects the steady pair, and a and b together the transition.
int32_t HookStateSpriteUpdateBody(Emu& emu, uint32_t) {
  const uint32_t a = emu.Bus32(emu.R(6) + 332), b = emu.Bus32(emu.R(6) + 336);
  if (!emu.Is(eh::kModeFourParamByte2)) {
    // An id of 0 means the slot has nothing in it yet, so it first gets the steady pair that a
    // transition can then replace.
    if (emu.Call(addr::kSpriteSlotGetId, {kStateSlot}) == 0) {
      Show(emu, kStateSlot);
      StatePair(emu, hud_data::kStateSteady, SteadyIndex(a));
    }
    // The transition table has four rows of four, the row chosen by b and the column by a. For b =
    // 2, a = 3 the row is 1 and the index 7; b of 0 or above 3 uses row 3. An a above 3 would run
    // into the next row, hence the check.
    if (a <= 3) {
      const uint32_t target = b >= 1 && b <= 3 ? b - 1 : 3;
      const uint32_t index = target * 4 + a;
      if (DataWord(emu, hud_data::kStateTransitions, 2 * index) != hud_data::kNoPair) StatePair(emu, hud_data::kStateTransitions, index);
    }
    // Comes after the transition step, so a finished animation settles on the steady pair of a.
    if (Finished(emu, kStateSlot)) StatePair(emu, hud_data::kStateSteady, SteadyIndex(a));
  }
  emu.Set(11, b);
  return 4;
}

constexpr uint32_t kStatusRecord = 0x501220, kGaugeValueOffset = 344;

// Feeds the float of slot 92, which HookInfoPanelShowBody shows together with 113; in the excluded
// mode both are reset instead.
int32_t HookGaugeFloatBody(Emu& emu, uint32_t) {
  if (emu.Is(eh::kModeFourParamByte2)) {
    Reset(emu, {92, 113});
  } else {
    const uint32_t v = emu.Bus32(emu.Peek32(kStatusRecord) + kGaugeValueOffset);
    // Single precision after every step, as the console computes it.
    const float scaled = float(v) * DataFloat(emu, hud_data::kGaugeK1);
    // The two factors are applied one after the other. Multiplying them together first could round
    // differently in the last bit.
    float g = scaled * DataFloat(emu, hud_data::kGaugeK2);
    const float bound = DataFloat(emu, hud_data::kGaugeK3);
    // Only the upper end needs a limit check against the bound read from game data.
    if (g > bound) g = bound;
    emu.CallWithFloat(addr::kSpriteSlotSetFloat, {92}, g);
  }
  emu.Return();
  return 0;
}

constexpr uint32_t kIoByte = 0x1C0001E;

int32_t HookScreenClearBody(Emu& emu, uint32_t) {
  emu.Set(3, emu.Bus8(kIoByte));
  Show(emu, 176);
  // HookResultShowBody gives this same slot the pair 25, 26, starting from the value this one ends
  // with.
  Pair(emu, 176, 20, 25);
  Reset(emu, {92, 94, 95, 96, 97, 98, 114, 99, 100, 102, 103, 104, 105, 106, 101, 115, 116, 107, 108, 109, 110,
              111, 112, 113, 170, 169, 166, 167, 186});
  // Empties every list and row of the slot table that HookTimeListEntryBody fills.
  for (uint32_t list = 0; list < hud_data::kTimeListCount; ++list) {
    for (uint32_t row = 0; row < hud_data::kTimeListRows; ++row) {
      Reset(emu, DataWord(emu, hud_data::kTimeListSlots, list * hud_data::kTimeListRows + row));
    }
  }
  return 8;
}

int32_t HookDistanceMarkersBody(Emu& emu, uint32_t) {
  const uint32_t x = emu.Bus32(emu.R(29) + 52), y = emu.Bus32(emu.R(29) + 76);
  struct Step {
    uint32_t distance, gone, shown;
  };
  // Each step names the marker to remove and the one to show; 0 in the first step means there is
  // nothing to remove.
  static constexpr Step kSteps[] = {{64, 0, 189},    {192, 189, 190},  {448, 190, 191},  {704, 191, 192},
                                    {960, 192, 193}, {1216, 193, 194}, {1408, 194, 195}};
  // With y nonzero, x must equal a step exactly: 448 swaps marker 190 for 191, while 450 changes
  // nothing. The distances are distinct, so at most one step applies. With y zero only the last
  // marker is shown, at 1408.
  if (y != 0) {
    for (const Step& s : kSteps) {
      if (s.distance != x) continue;
      if (s.gone != 0) Reset(emu, s.gone);
      Show(emu, s.shown);
    }
  } else if (x == 1408) {
    Show(emu, 195);
  }
  return 4;
}

}  // namespace

// Names are given without the Body suffix. The entry forms pass a fixed 4, except for the handlers
// that end in Return(), which get the hook entry number.
RESOURCES_HOOK(addr::kHookRecordTableShow, HookRecordTableShow)
RESOURCES_HOOK_ENTRY(addr::kHookRecordTableShowEntry, HookRecordTableShowEntry, addr::kHookRecordTableShow, 4)
RESOURCES_HOOK(addr::kHookRecordTableHide, HookRecordTableHide)
RESOURCES_HOOK_ENTRY(addr::kHookRecordTableHideEntry, HookRecordTableHideEntry, addr::kHookRecordTableHide, 4)
RESOURCES_HOOK(addr::kHookTwoDigitCounter, HookTwoDigitCounter)
RESOURCES_HOOK_ENTRY(addr::kHookTwoDigitCounterEntry, HookTwoDigitCounterEntry, addr::kHookTwoDigitCounter, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookInfoPanelShow, HookInfoPanelShow)
RESOURCES_HOOK_ENTRY(addr::kHookInfoPanelShowEntry, HookInfoPanelShowEntry, addr::kHookInfoPanelShow, 4)
RESOURCES_HOOK(addr::kHookCountdownShow, HookCountdownShow)
RESOURCES_HOOK_ENTRY(addr::kHookCountdownShowEntry, HookCountdownShowEntry, addr::kHookCountdownShow, 4)
RESOURCES_HOOK(addr::kHookLevelSelect, HookLevelSelect)
RESOURCES_HOOK_ENTRY(addr::kHookLevelSelectEntry, HookLevelSelectEntry, addr::kHookLevelSelect, 4)
RESOURCES_HOOK(addr::kHookStateSpriteUpdate, HookStateSpriteUpdate)
RESOURCES_HOOK_ENTRY(addr::kHookStateSpriteUpdateEntry, HookStateSpriteUpdateEntry, addr::kHookStateSpriteUpdate, 4)
RESOURCES_HOOK(addr::kHookGaugeFloat, HookGaugeFloat)
RESOURCES_HOOK_ENTRY(addr::kHookGaugeFloatEntry, HookGaugeFloatEntry, addr::kHookGaugeFloat, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookScreenClear, HookScreenClear)
RESOURCES_HOOK_ENTRY(addr::kHookScreenClearEntry, HookScreenClearEntry, addr::kHookScreenClear, 4)
RESOURCES_HOOK(addr::kHookDistanceMarkers, HookDistanceMarkers)
RESOURCES_HOOK_ENTRY(addr::kHookDistanceMarkersEntry, HookDistanceMarkersEntry, addr::kHookDistanceMarkers, 4)

}  // namespace game::resources::display_hooks
