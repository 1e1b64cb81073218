// Handlers of the two selector screens: the animated figures, the highlighted choice pairs, the
// confirmation animations and the tidying when a screen is left.
#include "game/bridges/addresses.h"
#include "game/hud/addresses.h"
#include "hud_internal.h"

namespace game::resources::display_hooks {
namespace {

// The two values handed to Pair. The first doubles as the animation's identity: PairFirst reads it
// back to tell which one a figure is on.
struct Anim {
  int32_t first, second;
};

// The choice and sub-choice are shared with the emulated program; the handlers here only read
// them.
constexpr uint32_t kChoice = 0x501468, kSubChoice = 0x501464, kFigureSelect = 0x5FE600;
constexpr uint32_t kSecondFigure = 67;
constexpr uint32_t kChoicePairs[3][2] = {{85, 86}, {87, 88}, {89, 90}};
// The pairs not chosen, in the order they are dimmed, for choices 0, 1 and 2.
constexpr uint32_t kOthers[3][2] = {{1, 2}, {0, 2}, {1, 0}};
// Lit and dim start from the same 539 and differ in the second value; dim has 539 in both places.
constexpr Anim kLit{539, 430}, kDim{539, 539}, kPlain{512, 513};

uint32_t Figure(Emu& emu) { return emu.Peek16(kFigureSelect) == 0 ? 68 : 69; }
uint32_t SubFigure(Emu& emu) { return emu.Is(game::hud::addr::kOptionsSettingIsTwo) ? 79 : 78; }
bool Linked(Emu& emu) { return emu.Is(bridges::addr::kBridgeReadHalf5FE5A8); }
// The handlers report progress with this: 1 and 2 for animating and confirming the first selector,
// 3 and 4 for the second.
void TaskValue(Emu& emu, uint32_t v) { emu.Call(game::hud::addr::kGlobalTaskSetValue, {v}); }

// The figure and its twin take the same animation.
void Run(Emu& emu, uint32_t figure, uint32_t flag, Anim a) {
  // The flag byte is set before the pair on each slot, an order kept throughout these handlers.
  FlagByte(emu, figure, flag);
  Pair(emu, figure, a.first, a.second);
  FlagByte(emu, kSecondFigure, flag);
  Pair(emu, kSecondFigure, a.first, a.second);
}
// The choice indexes the slot table unchecked, so callers must have limited it to 0 to 2.
void LightPair(Emu& emu, uint32_t choice, uint32_t flag, Anim a) {
  const uint32_t first = kChoicePairs[choice][0], second = kChoicePairs[choice][1];
  FlagByte(emu, first, flag);
  FlagByte(emu, second, flag);
  Pair(emu, first, a.first, a.second);
  Pair(emu, second, a.first, a.second);
}
void DimOthers(Emu& emu, uint32_t c) {
  for (uint32_t other : kOthers[c]) LightPair(emu, other, 0, kDim);
}

// A small state machine without variables of its own: the first pair value of the figure's slot
// says what is playing, and each call moves on from there towards the animation of the current
// choice. Flag 0 goes with the lead-ins and flag 1 with the animation that follows them.
int32_t HookSelectorAnimateBody(Emu& emu, uint32_t) {
  // Register 3 gets the halfword, whereas the choice below is the single byte at the same address.
  emu.Set(3, emu.Peek16(kChoice));
  const uint32_t c = emu.Peek8(kChoice);
  uint32_t f = Figure(emu);
  if (Mode(emu) == 4) f = 68;
  // Runs before the range check, so the task value is set even for a choice of 3 or more.
  TaskValue(emu, 1);
  if (c >= 3) return 8;
  const int32_t cur = PairFirst(emu, f);
  if (c == 0) {
    // Coming from choice 2 (479), the figure first gets 482, 483; once that has finished, a later
    // call starts 475, 476. At 475 it has arrived and is left alone, so the animation is not
    // restarted on each call.
    if (cur == 119 || cur == 482) {
      if (Finished(emu, f)) Run(emu, f, 1, {475, 476});
    } else if (cur != 475) {
      Run(emu, f, 0, {482, 483});
    }
  } else if (c == 1) {
    // Choice 1 lies between the others and has two lead-ins: 476 when coming from choice 0 and 480
    // when coming from choice 2. Both end in 477.
    if (cur == 476 || cur == 480) {
      if (Finished(emu, f)) Run(emu, f, 1, {477, 478});
    } else if (cur == 119 || cur == 475 || cur == 482) {
      Run(emu, f, 0, {476, 477});
    } else if (cur == 478 || cur == 479) {
      Run(emu, f, 0, {480, 481});
    }
  } else {
    // Any value other than 479 leads in through 478, including the starting value 119.
    if (cur == 478) {
      if (Finished(emu, f)) Run(emu, f, 1, {479, 480});
    } else if (cur != 479) {
      Run(emu, f, 0, {478, 479});
    }
  }
  DimOthers(emu, c);
  LightPair(emu, c, 1, kLit);
  return 8;
}

// Starts the run that follows a confirmed choice. A choice above 2 skips the figure and the pairs,
// but slots 91, 70 and 72 are still handled.
int32_t HookSelectorConfirmBody(Emu& emu, uint32_t) {
  emu.Set(3, 2);
  const uint32_t c = emu.Peek8(kChoice);
  const uint32_t f = Figure(emu);
  TaskValue(emu, 2);
  Reset(emu, 91);
  if (c <= 2) {
    // Used both as the flag byte and to pick the table.
    const uint32_t t = Linked(emu) ? 1 : 0;
    static constexpr Anim kPlainRun[3] = {{484, 485}, {486, 487}, {488, 489}};
    // The linked run stops at a value from which HookSelectorFinishBody goes on: choice 1 runs
    // 486, 490 here and 490, 487 there, ending on the 487 that the plain run reaches directly.
    static constexpr Anim kLinkedRun[3] = {{484, 495}, {486, 490}, {488, 514}};
    Run(emu, f, t, t ? kLinkedRun[c] : kPlainRun[c]);
    LightPair(emu, c, t, t ? kLit : kPlain);
    DimOthers(emu, c);
  }
  // Slot 72 is shown only in the linked case; the finish handler resets it under the same query.
  if (Linked(emu)) {
    Reset(emu, 70);
    Show(emu, 72, kShownB, 7, 0);
  } else {
    Pair(emu, 70, 27, 26);
  }
  return 4;
}

int32_t HookSelectorFinishBody(Emu& emu, uint32_t) {
  emu.BusWrite32From(0x5010A8, emu.Word(3));
  const uint32_t f = Figure(emu);
  Reset(emu, 91);
  if (Linked(emu)) {
    const uint32_t m = emu.Call(bridges::addr::kEmuReadMode501460);
    // Figure and twin need different pairs here, so Run, which gives both the same, cannot be
    // used.
    static constexpr Anim kFigure[3] = {{495, 485}, {490, 487}, {514, 489}};
    static constexpr Anim kTwin[3] = {{497, 496}, {492, 491}, {516, 515}};
    if (m <= 2) {
      FlagByte(emu, f, 0);
      Pair(emu, f, kFigure[m].first, kFigure[m].second);
      FlagByte(emu, kSecondFigure, 0);
      Pair(emu, kSecondFigure, kTwin[m].first, kTwin[m].second);
    }
    Reset(emu, 72);
  }
  // Covers the six choice slots 85 to 90 along with 83 and 84.
  Reset(emu, {83, 84, 85, 86, 87, 88, 89, 90});
  // The value 12 adds the slots of the second selector to the tidying, and the twin figure 67.
  if (emu.Peek8(emu.R(29) + 98) == 12) {
    Reset(emu, {67, 77, 76, 73, 80, 81, 82});
    if (Linked(emu)) {
      const uint32_t x = emu.Peek8(kSubChoice);
      const uint32_t g = SubFigure(emu);
      FlagByte(emu, g, 0);
      // Goes on from the linked branch of HookSubSelectorConfirmBody: a nonzero sub-choice ended
      // there on 802 and now runs to 770, a zero one goes from 775 to 768.
      Pair(emu, g, x ? 802 : 775, x ? 770 : 768);
    }
  }
  return 8;
}

int32_t HookOptionScreenSetupBody(Emu& emu, uint32_t) {
  emu.Set(3, 0);
  Reset(emu, {68, 69, 70, 65});
  Show(emu, 71);
  Pair(emu, 71, -1, 21);
  // The byte is read as signed, so 0x80 and above are negative and take the b <= 1 branch.
  const int8_t b = int8_t(emu.Call(bridges::addr::kBridgeReadByte540027) & 0xFF);
  if (b >= 2) {
    Show(emu, 75);
    Pair(emu, 75, -1, 21);
  }
  if (b <= 1 && Mode(emu) == 0) {
    Show(emu, 74);
    Pair(emu, 74, -1, 21);
  }
  const uint32_t g = SubFigure(emu);
  Show(emu, g);
  // 119 is the starting value that HookSubSelectorAnimateBody waits on before it begins the steady
  // animation.
  Pair(emu, g, 119, 762);
  if (Linked(emu)) {
    const uint32_t m = emu.Call(bridges::addr::kEmuReadMode501460);
    // Shows one of slots 80 to 82, for example 82 for m = 2; the finish handler resets all three.
    if (m <= 2) Show(emu, 80 + m);
  }
  return 4;
}

constexpr uint32_t kSubWord = 0x501A80;

int32_t HookSubSelectorAnimateBody(Emu& emu, uint32_t) {
  emu.Set(3, emu.Peek16(kChoice));
  const uint32_t c = emu.Peek8(kSubChoice);
  const uint32_t g = SubFigure(emu);
  const int32_t cur = PairFirst(emu, g);
  // Unlike Run, this touches one slot only, as the sub figure has no twin.
  auto run = [&](uint32_t flag, int32_t a, int32_t b) {
    FlagByte(emu, g, flag);
    Pair(emu, g, a, b);
  };
  // The same scheme as the first selector with two choices: going to 1 plays 763 and then 764,
  // going back to 0 plays 765 and then 762. Other sub-choices leave the figure as it is.
  if (c == 0) {
    if (cur == 119 || cur == 765) {
      if (Finished(emu, g)) run(1, 762, 763);
    } else if (cur != 762) {
      run(0, 765, 766);
    }
  } else if (c == 1) {
    if (cur == 763) {
      if (Finished(emu, g)) run(1, 764, 765);
    } else if (cur != 764) {
      run(0, 763, 764);
    }
  }
  const uint32_t w = emu.Peek32(kSubWord);
  const int8_t h = int8_t(emu.Call(bridges::addr::kBridgeReadByte540027) & 0xFF);
  // The signed byte decides which slot this call handles, 76 or 77; the other one is not touched.
  // Slot 77 additionally stays hidden in mode 4.
  if (h >= 2) {
    if (w == 1) {
      Show(emu, 76, kShown, 8, 0);
    } else {
      Reset(emu, 76);
    }
  } else if (Mode(emu) == 4 || w != 1) {
    Reset(emu, 77);
  } else {
    Show(emu, 77, kShown, 8, 0);
  }
  TaskValue(emu, 3);
  return 8;
}

int32_t HookSubSelectorConfirmBody(Emu& emu, uint32_t) {
  emu.Set(3, 10);
  const uint32_t x = emu.Peek8(kSubChoice);
  const uint32_t t = Linked(emu) ? 1 : 0;
  const uint32_t g = SubFigure(emu);
  FlagByte(emu, g, t);
  // The linked runs end on 802 or 775, where the finish handler picks them up; the unlinked ones
  // go straight to 770 or 768.
  if (x != 0) {
    Pair(emu, g, 769, t ? 802 : 770);
  } else {
    Pair(emu, g, 767, t ? 775 : 768);
  }
  if (Linked(emu)) {
    Reset(emu, {71, 74, 75});
    Show(emu, 73, kShownB, 7, 0);
  } else {
    Pair(emu, 71, 27, 26);
    // Slot 74 is put up by the setup handler in mode 0 only, so only then does it get a closing
    // pair.
    if (Mode(emu) == 0) Pair(emu, 74, 27, 26);
  }
  TaskValue(emu, 4);
  return 4;
}

}  // namespace

RESOURCES_HOOK(addr::kHookSelectorAnimate, HookSelectorAnimate)
RESOURCES_HOOK_ENTRY(addr::kHookSelectorAnimateEntry, HookSelectorAnimateEntry, addr::kHookSelectorAnimate, 4)
RESOURCES_HOOK(addr::kHookSelectorConfirm, HookSelectorConfirm)
RESOURCES_HOOK_ENTRY(addr::kHookSelectorConfirmEntry, HookSelectorConfirmEntry, addr::kHookSelectorConfirm, 4)
RESOURCES_HOOK(addr::kHookSelectorFinish, HookSelectorFinish)
RESOURCES_HOOK_ENTRY(addr::kHookSelectorFinishEntry, HookSelectorFinishEntry, addr::kHookSelectorFinish, 4)
RESOURCES_HOOK(addr::kHookOptionScreenSetup, HookOptionScreenSetup)
RESOURCES_HOOK_ENTRY(addr::kHookOptionScreenSetupEntry, HookOptionScreenSetupEntry, addr::kHookOptionScreenSetup, 4)
RESOURCES_HOOK(addr::kHookSubSelectorAnimate, HookSubSelectorAnimate)
RESOURCES_HOOK_ENTRY(addr::kHookSubSelectorAnimateEntry, HookSubSelectorAnimateEntry, addr::kHookSubSelectorAnimate, 4)
RESOURCES_HOOK(addr::kHookSubSelectorConfirm, HookSubSelectorConfirm)
RESOURCES_HOOK_ENTRY(addr::kHookSubSelectorConfirmEntry, HookSubSelectorConfirmEntry, addr::kHookSubSelectorConfirm, 4)

}  // namespace game::resources::display_hooks
