// Handlers that show the emulated program's counters, gauge, icons and labels with sprite slots.
#include "game/resources/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "hud_internal.h"

namespace game::resources::display_hooks {
namespace {

// Reads values the emulated program holds in registers and work RAM, limits them to the range of a
// digit set or table, and draws them into fixed sprite slots. Mode and scene tests come first in
// many bodies and decide whether slots are drawn, cleared or left alone. HookHudClearBody resets
// the slots that several of the other bodies fill, so a slot added to one of them may need a place
// in its lists too. Only the gauge carries its previous value from call to call, in a hook flag.
// Bodies finish by returning 4, or by calling emu.Return() and returning 0.
constexpr uint32_t kGaugeSlot = 219, kGaugeStepWord = 0x50139C;
constexpr int32_t kGaugeHeld = 22, kGaugeLastDown = 27, kGaugeSettled = 410;
constexpr int32_t kGaugeEndFirst = 431, kGaugeEndSecond = 354;
constexpr uint32_t kGaugeLastStep = 28;

int32_t GaugeWord(Emu& emu, uint32_t table, uint32_t step) { return int32_t(DataWord(emu, table, step)); }

// Works in two stages: a change of step starts a pair from the up or down tables, and once the
// slot reports finished, a follow-up pair leads on from the step reached. Going from 4 to 5 plays
// 366, 432; going from 6 to 5 plays 367, 433; the follow-up for step 5 is 432, 368.
int32_t HookGaugeUpdateBody(Emu& emu, uint32_t) {
  emu.Set(16, 3);
  uint32_t step = emu.Peek32(kGaugeStepWord);
  // A step outside the 29 table entries counts as 0, which keeps the lookups below inside the
  // tables.
  if (step >= hud_data::kGaugeSteps) step = 0;
  // While pair 22 is still running the handler leaves before the last step is stored, so a step
  // change that arrives meanwhile is still noticed on a later call.
  if (!Finished(emu, kGaugeSlot) && PairFirst(emu, kGaugeSlot) == kGaugeHeld) return 4;
  const int32_t current = PairFirst(emu, kGaugeSlot);
  // The last step is compared unsigned: -1 (nothing shown yet) is above every step.
  const uint32_t last = Flag32(emu.base(), hook_flags::kGaugeLastStep);
  if (step != last) {
    if (current != kGaugeHeld) {
      Reset(emu, kGaugeSlot);
      Show(emu, kGaugeSlot);
      // Step 28 reached from anywhere but 27 skips the tables. From 27 it takes the up entry 365,
      // 431. With no step shown yet, any step below 28 is not greater than the last one and so
      // uses the down tables.
      if (step == kGaugeLastStep && last != kGaugeLastStep - 1) {
        Pair(emu, kGaugeSlot, kGaugeEndFirst, kGaugeEndSecond);
      } else if (step > last) {
        Pair(emu, kGaugeSlot, GaugeWord(emu, hud_data::kGaugeUpFirst, step), GaugeWord(emu, hud_data::kGaugeUpSecond, step));
      } else {
        Pair(emu, kGaugeSlot, GaugeWord(emu, hud_data::kGaugeDownFirst, step), GaugeWord(emu, hud_data::kGaugeDownSecond, step));
      }
    }
    // Stored even when a finished pair 22 kept the change from being drawn; in that case the
    // follow-up below draws from the new step.
    SetFlag32(emu.base(), hook_flags::kGaugeLastStep, step);
  }
  // current was read before the change above, so this tests what the slot held on entry, whereas
  // Finished is asked again now.
  if (Finished(emu, kGaugeSlot) && current != kGaugeSettled && current != kGaugeLastDown) {
    Reset(emu, kGaugeSlot);
    Show(emu, kGaugeSlot, kShownB, 7, 0);
    // The follow-up reads entry step + 1, so the last step needs its own branch: step 27 reads
    // entry 28, the final one.
    if (step < kGaugeLastStep) {
      Pair(emu, kGaugeSlot, GaugeWord(emu, hud_data::kGaugeUpSecond, step), GaugeWord(emu, hud_data::kGaugeUpFirst, step + 1));
    } else {
      Pair(emu, kGaugeSlot, kGaugeEndFirst, kGaugeEndSecond);
    }
  }
  return 4;
}

int32_t HookHudClearBody(Emu& emu, uint32_t) {
  emu.Set(3, 0);
  // The byte is asked for only in mode two. When it is not zero, slot 92 receives a word instead
  // of a reset and slots 110 to 113, which include the three-digit counter, are left standing.
  const bool keep = ModeTwo(emu) && (emu.Call(eh::kSpriteBlockByte1) & 0xFF) != 0;
  if (keep) {
    emu.Call(addr::kSpriteSlotSendWord, {92, 1});
  } else {
    Reset(emu, 92);
  }
  Reset(emu, {94, 95, 96, 97, 98, 114, 99, 100, 102, 103, 104, 105, 106, 101, 115, 116, 107, 108, 109});
  if (!keep) Reset(emu, {110, 111, 112, 113});
  Reset(emu, {170, 169, 166, 167, 186, 148, 147, 149, 151, 150, 152, 175, 171, 174, 172, 173, 155, 156, 157, 153, 154});
  for (uint32_t i = 0; i < hud_data::kHudSlotListACount; ++i) Reset(emu, DataWord(emu, hud_data::kHudSlotListA, i));
  Reset(emu, {201, 202, 203, 204, 205, 206, 207});
  return 4;
}

// Both indices are capped at the last entry of their table. Register 4 advances one icon for every
// 32 units: 100 >> 5 is 3, key 0xA0046, while 863 gives 26, the same last icon that 864 and above
// get, since 27 * 32 = 864.
int32_t HookIconShowBody(Emu& emu, uint32_t) {
  const uint32_t i = emu.R(10) >= 3 ? 2 : emu.R(10);
  const uint32_t k = emu.R(4) >= 864 ? hud_data::kIconKeyCount - 1 : emu.R(4) >> 5;
  const uint32_t slot = DataWord(emu, hud_data::kIconSlots, i);
  Show(emu, slot);
  Image(emu, slot, DataWord(emu, hud_data::kIconKeys, k));
  return 4;
}

constexpr uint32_t kInitialsWord = 0x5013A0, kInitialsLength = 0x5013AC;
constexpr uint32_t kReplacedInitials = 0x00585858;  // "XXX" and a terminator

// Compares bytes exactly, so case matters. A terminator found in both at the same place ends the
// comparison as equal, and what follows it is ignored.
bool SameInitials(Emu& emu, const uint8_t chars[3], uint32_t code) {
  for (uint32_t k = 0; k < 3; ++k) {
    const uint8_t c = rex::Load8(emu.base(), code + k);
    if (c != chars[k]) return false;
    if (c == 0) return true;
  }
  return true;
}

int32_t HookInitialsFilterBody(Emu& emu, uint32_t) {
  emu.Set(23, emu.R(23) + 1);
  const uint32_t w = emu.Peek32(kInitialsWord);
  // The first character sits in the lowest byte: the word 0x004F4F50 gives P, O, O. The top byte
  // takes no part in the comparison.
  const uint8_t chars[3] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16)};
  for (uint32_t i = 0; i < hud_data::kBlockedInitialsCount; ++i) {
    if (!SameInitials(emu, chars, DataAddress(hud_data::kBlockedInitials) + i * hud_data::kBlockedInitialsStride)) continue;
    // A match rewrites both the characters and the length, so the two agree on three characters.
    // The search stops there because one replacement is enough.
    emu.BusWrite32(kInitialsWord, kReplacedInitials);
    BusWrite8(emu, kInitialsLength, 3);
    break;
  }
  return 4;
}

constexpr uint32_t kGroupAMark = 0x01000108;

int32_t HookTwoDigitPairShowBody(Emu& emu, uint32_t) {
  if (emu.Call(eh::kModeDispatchQuery, {0}) == 0) {
    const uint32_t r16 = emu.R(16);
    const uint32_t v = r16 > 99 ? 99 : r16;
    // Register 17 picks the slot pair: 42 goes to slots 95 and 94 with this mark, and to 97 and 96
    // with any other value.
    const bool group_a = emu.R(17) == kGroupAMark;
    const uint32_t tens_slot = group_a ? 95 : 97, ones_slot = group_a ? 94 : 96;
    if (r16 < 10) {
      // One digit: the ones go where the tens would stand.
      const uint32_t gone = group_a ? 95 : 96, shown = group_a ? 94 : 97;
      Reset(emu, gone);
      Show(emu, shown);
      DigitImage(emu, shown, hud_data::kDigitKeysA, v % 10);
    } else {
      Show(emu, tens_slot);
      DigitImage(emu, tens_slot, hud_data::kDigitKeysA, v / 10);
      Show(emu, ones_slot);
      DigitImage(emu, ones_slot, hud_data::kDigitKeysA, v % 10);
    }
  }
  emu.Return();
  return 0;
}

constexpr uint32_t kStatusRecord = 0x501220, kStatusRowByte = 111;

int32_t HookNumberTextShowBody(Emu& emu, uint32_t) {
  if (emu.Call(eh::kModeDispatchQuery, {1}) != 0) return 4;
  // The low half of register 22 is a signed row, so 0xFFFF means -1 and sends the lookup to a byte
  // in the status record instead. Either source is capped at 9, which keeps the slot within the
  // first ten of list A: row 3 is slot 120, and row 12 becomes 9, slot 126.
  int32_t i = int16_t(emu.R(22) & 0xFFFF);
  if (i < 0) {
    i = int32_t(emu.Bus8(emu.Peek32(kStatusRecord) + kStatusRowByte));
    if (i >= 10) i = 9;
  }
  if (i >= 10) i = 9;
  BufferText text(emu, 8, DataAddress(hud_data::kNumberFormat), emu.R(16));
  const uint32_t slot = DataWord(emu, hud_data::kHudSlotListA, uint32_t(i));
  Show(emu, slot);
  Text(emu, slot, text.address(), 2, 3);
  return 4;
}

// A two-digit value in a ones slot and a tens slot of digit set B.
void TwoDigits(Emu& emu, int64_t v, uint32_t ones, uint32_t tens) {
  Show(emu, ones);
  Show(emu, tens);
  DigitImage(emu, ones, hud_data::kDigitKeysB, v % 10);
  DigitImage(emu, tens, hud_data::kDigitKeysB, v / 10);
}

int32_t HookTwoDigitShow99Body(Emu& emu, uint32_t) {
  if (Mode(emu) != 3) {
    int32_t v = emu.S(16);
    if (v >= 100) v = 99;
    // A negative value has no digits in range: they show 9.
    TwoDigits(emu, v, 99, 100);
    // Has to follow TwoDigits, which would show the tens slot again. For 7, slot 99 keeps the 7
    // and slot 100 disappears.
    if (v < 10) Reset(emu, 100);
  }
  return 4;
}

constexpr uint32_t kCurrentState = 0x5010A0;
// True in mode 5 while the state byte is 23 or 24; the byte is not read in other modes. The place
// and badge handlers clear their slots when it holds.
bool ModeFiveStage(Emu& emu, uint32_t mode) {
  if (mode != 5) return false;
  const uint32_t s = emu.Peek8(kCurrentState);
  return s == 23 || s == 24;
}

int32_t HookPlaceShowBody(Emu& emu, uint32_t) {
  if (ModeFiveStage(emu, Mode(emu))) {
    Reset(emu, {102, 103, 104});
    return 4;
  }
  int32_t v = emu.S(16);
  // The cap comes before the suffix is chosen, so digits and suffix describe the same number: 112
  // is drawn as 99 and gets the suffix of 99.
  if (v >= 100) v = 99;
  TwoDigits(emu, v, 102, 103);
  if (v < 10) Reset(emu, 103);
  Show(emu, 104);
  Image(emu, 104, PlaceSuffix(emu, v));
  return 4;
}

int32_t HookTwoDigitShow105Body(Emu& emu, uint32_t) {
  if (Mode(emu) != 3) {
    const uint32_t v = emu.R(16) > 99 ? 99 : emu.R(16);
    TwoDigits(emu, v, 105, 106);
    // A single digit moves to the tens slot: 7 is first drawn as 0 and 7, then slot 106 is
    // overwritten with 7 and slot 105 is cleared. Slot 99 and 100 above do it the other way,
    // keeping the ones slot.
    if (v < 10) {
      DigitImage(emu, 106, hud_data::kDigitKeysB, v);
      Reset(emu, 105);
    }
  }
  return 4;
}

// The order of the tests matters. Mode 3 leaves the slots untouched, the mode 5 states clear both
// badges and also digit slots 105 and 106, and scene one only copies register 16 to register 4 and
// returns 4. The badges are drawn when none of these applies.
int32_t HookBadgePairShowBody(Emu& emu, uint32_t) {
  const uint32_t mode = Mode(emu);
  if (mode == 3) {
    emu.Return();
    return 0;
  }
  if (ModeFiveStage(emu, mode)) {
    Reset(emu, {101, 115, 105, 106});
    emu.Return();
    return 0;
  }
  if (SceneOne(emu)) {
    emu.Set(4, emu.R(16));
    return 4;
  }
  Show(emu, 101);
  Image(emu, 101, 0x160286);
  Show(emu, 115);
  Image(emu, 115, 0x160298);
  emu.Return();
  return 0;
}

int32_t HookThreeDigitShowBody(Emu& emu, uint32_t) {
  if (Mode(emu) == 4) {
    emu.Return();
    return 0;
  }
  if (SceneOne(emu)) {
    emu.Set(7, emu.R(18) & 0xF);
    return 4;
  }
  const uint32_t r16 = emu.R(16);
  // v supplies the digits and the uncapped r16 decides which slots appear; both give the same
  // answer, since the cap lies above 100. With 305 the middle slot shows 0, as 305 is at least 10;
  // with 42 slot 109 is cleared.
  const uint32_t v = r16 > 999 ? 999 : r16;
  if (r16 >= 100) {
    Show(emu, 109);
    DigitImage(emu, 109, hud_data::kDigitKeysC, v / 100);
  } else {
    Reset(emu, 109);
  }
  if (r16 >= 10) {
    Show(emu, 108);
    DigitImage(emu, 108, hud_data::kDigitKeysC, v % 100 / 10);
  } else {
    Reset(emu, 108);
  }
  Show(emu, 107);
  DigitImage(emu, 107, hud_data::kDigitKeysC, v % 10);
  emu.Return();
  return 0;
}

constexpr uint32_t kTripletChoice = 0x501464, kTripletDrawFlags = 0x2000000;

// Draws nothing in mode two or mode 4. Elsewhere only the image in slot 150 depends on the choice
// byte; the other two are fixed.
int32_t HookIconTripletShowBody(Emu& emu, uint32_t) {
  if (!ModeTwo(emu) && Mode(emu) != 4) {
    const uint32_t c = emu.Peek8(kTripletChoice);
    Show(emu, 150);
    Image(emu, 150, c == 1 ? 0x160296 : 0x160291, kTripletDrawFlags);
    Show(emu, 151);
    Image(emu, 151, 0x160299, kTripletDrawFlags);
    Show(emu, 152);
    Image(emu, 152, 0x16029C, kTripletDrawFlags);
  }
  emu.Return();
  return 0;
}

int32_t HookStageSetupBody(Emu& emu, uint32_t) {
  emu.Set(4, 1);
  emu.Call(text_draw::addr::kModeSpritesUpdate);
  Reset(emu, 3);
  SetFlag8(emu.base(), hook_flags::kScreenFlag, 1);
  Reset(emu, 0);
  Show(emu, 0);
  Show(emu, 2, kShown, 8, 0);
  // Two independent reasons lead to the stop call: stream 0 is not active in scene one, or the low
  // byte of the started flag is 0. The scene is asked for only when the stream is inactive, the
  // flag each time.
  bool stop = !emu.Is(sound::addr::kSoundStreamIsActive, {0}) && SceneOne(emu);
  if ((emu.Call(addr::kEmuStartedFlagGet) & 0xFF) == 0) stop = true;
  if (stop) emu.Call(sound::addr::kSoundStreamStop, {0});
  // Raised last, after the slots are set and any stop call has been made.
  SetFlag8(emu.base(), hook_flags::kEventRequest, 1);
  return 4;
}

}  // namespace

// The two entries with HUD_ENTRY_NUMBER belong to bodies that finish with emu.Return() on each
// path. The bodies that can return 4 have entries with 4, including the badge and three-digit
// ones, which use both endings.
RESOURCES_HOOK(addr::kHookHudClear, HookHudClear)
RESOURCES_HOOK_ENTRY(addr::kHookHudClearEntry, HookHudClearEntry, addr::kHookHudClear, 4)
RESOURCES_HOOK(addr::kHookGaugeUpdate, HookGaugeUpdate)
RESOURCES_HOOK_ENTRY(addr::kHookGaugeUpdateEntry, HookGaugeUpdateEntry, addr::kHookGaugeUpdate, 4)
RESOURCES_HOOK(addr::kHookIconShow, HookIconShow)
RESOURCES_HOOK_ENTRY(addr::kHookIconShowEntry, HookIconShowEntry, addr::kHookIconShow, 4)
RESOURCES_HOOK(addr::kHookInitialsFilter, HookInitialsFilter)
RESOURCES_HOOK_ENTRY(addr::kHookInitialsFilterEntry, HookInitialsFilterEntry, addr::kHookInitialsFilter, 4)
RESOURCES_HOOK(addr::kHookTwoDigitPairShow, HookTwoDigitPairShow)
RESOURCES_HOOK_ENTRY(addr::kHookTwoDigitPairShowEntry, HookTwoDigitPairShowEntry, addr::kHookTwoDigitPairShow, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookNumberTextShow, HookNumberTextShow)
RESOURCES_HOOK_ENTRY(addr::kHookNumberTextShowEntry, HookNumberTextShowEntry, addr::kHookNumberTextShow, 4)
RESOURCES_HOOK(addr::kHookTwoDigitShow99, HookTwoDigitShow99)
RESOURCES_HOOK_ENTRY(addr::kHookTwoDigitShow99Entry, HookTwoDigitShow99Entry, addr::kHookTwoDigitShow99, 4)
RESOURCES_HOOK(addr::kHookPlaceShow, HookPlaceShow)
RESOURCES_HOOK_ENTRY(addr::kHookPlaceShowEntry, HookPlaceShowEntry, addr::kHookPlaceShow, 4)
RESOURCES_HOOK(addr::kHookTwoDigitShow105, HookTwoDigitShow105)
RESOURCES_HOOK_ENTRY(addr::kHookTwoDigitShow105Entry, HookTwoDigitShow105Entry, addr::kHookTwoDigitShow105, 4)
RESOURCES_HOOK(addr::kHookBadgePairShow, HookBadgePairShow)
RESOURCES_HOOK_ENTRY(addr::kHookBadgePairShowEntry, HookBadgePairShowEntry, addr::kHookBadgePairShow, 4)
RESOURCES_HOOK(addr::kHookThreeDigitShow, HookThreeDigitShow)
RESOURCES_HOOK_ENTRY(addr::kHookThreeDigitShowEntry, HookThreeDigitShowEntry, addr::kHookThreeDigitShow, 4)
RESOURCES_HOOK(addr::kHookIconTripletShow, HookIconTripletShow)
RESOURCES_HOOK_ENTRY(addr::kHookIconTripletShowEntry, HookIconTripletShowEntry, addr::kHookIconTripletShow, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookStageSetup, HookStageSetup)
RESOURCES_HOOK_ENTRY(addr::kHookStageSetupEntry, HookStageSetupEntry, addr::kHookStageSetup, 4)

}  // namespace game::resources::display_hooks
