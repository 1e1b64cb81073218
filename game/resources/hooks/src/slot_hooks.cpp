// Hooks that show, hide and animate fixed sprite slots where the emulated program draws its
// heads-up pieces, and the hooks over the list owner's display lists.
#include <algorithm>
#include <initializer_list>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/resources/hook_context.h"

namespace game::resources::hooks {
namespace {

// Turns points in the emulated program into calls on numbered sprite slots. A typical body writes
// the emulated register it is responsible for, then shows, resets, pairs or gives images to a few
// fixed slots, and returns 4 or 8. Bodies that call emu.Return() return 0 instead. The hooks
// depend on one another through the slots and flags they share: one hook often resets what another
// has shown, so a slot number changed in one place has to be followed through the rest.
bool SceneOne(Emu& emu) { return emu.Is(screens::addr::kScreenManagerSceneIsOne); }

// ---- Slot family ----

int32_t HookShowEventPairBody(Emu& emu, uint32_t) {
  emu.Set(4, 1);
  Show(emu, 1, kShown, 7, 0);
  Show(emu, 2, kShown, 8, 0);
  // The request stays set after this hook; HookStageEndBody writes it back to 0.
  SetFlag8(emu.base(), hook_flags::kEventRequest, 1);
  return 4;
}
int32_t HookStageSlotsBody(Emu& emu, uint32_t) {
  emu.Set(16, 0x1002000);
  // Slots 58 and 59 are shown by HookLevelDigitBody and 64 by HookTimeGaugeBody. This hook swaps
  // them for 1 and 4, and the level digit in turn resets slot 1.
  Show(emu, 1);
  Show(emu, 4);
  Reset(emu, {58, 59, 64});
  return 8;
}
int32_t HookShowSlots6061Body(Emu& emu, uint32_t) {
  Show(emu, 60, kShown, 7, 1);
  Show(emu, 61, kShownB, 7, 0);
  emu.Return();
  return 0;
}
constexpr uint32_t kPanelTaskValue = 5;
int32_t HookResetPanelSlotsBody(Emu& emu, uint32_t) {
  emu.Set(16, 0);
  Reset(emu, {71, 78, 79, 74, 75, 65});
  // The mode word is saved as the event value before the task is given its new value.
  SetFlag32(emu.base(), hook_flags::kEventValue, emu.Call(bridges::addr::kEmuReadMode501460));
  emu.Call(hud::addr::kGlobalTaskSetValue, {kPanelTaskValue});
  return 4;
}
int32_t HookShowSlot65Body(Emu& emu, uint32_t) {
  Show(emu, 65, kShown, 1, 1);
  // The pair follows the show because SpriteSlotSetPair ignores a slot that has no object yet.
  Pair(emu, 65, 20, -1);
  return 4;
}
constexpr uint32_t kModeFour = 4;
int32_t HookShowSlot170Body(Emu& emu, uint32_t) {
  // Modes 2 and 4 leave the slot alone, but the return below happens in every mode.
  if (!emu.Is(eh::kModeIsTwo) && emu.Call(eh::kGetMode) != kModeFour) Show(emu, 170);
  emu.Return();
  return 0;
}
int32_t HookShowSlot116Body(Emu& emu, uint32_t) {
  Show(emu, 116);
  // The image is chosen when the hook runs, so a later change of the option does not alter it
  // until the hook runs again.
  Image(emu, 116, emu.Is(hud::addr::kOptionsSettingIsZero) ? 0x16040F : 0x16029B, kImageFlags);
  return 4;
}
int32_t HookToggleSlots166Body(Emu& emu, uint32_t) {
  // Only the two low bits count, and the masked value goes back to register 3. A 6 becomes 2 and
  // shows slot 167; an 8 becomes 0 and shows slot 166. The other slot of the two is reset.
  const uint32_t r3 = emu.R(3) & 3;
  emu.Set(3, r3);
  if (r3 != 0) {
    Show(emu, 167, kShownB, 7, 0);
    Reset(emu, 166);
  } else {
    Show(emu, 166, kShownB, 7, 0);
    Reset(emu, 167);
  }
  return 4;
}
int32_t HookHideSlots166Body(Emu& emu, uint32_t) {
  emu.Set(4, emu.Bus32(emu.R(29)));
  Reset(emu, {166, 167});
  return 4;
}
constexpr uint32_t kModeTwoSprite = 197, kModeTwoScreenRequest = 8;
int32_t HookModeTwoSlotsBody(Emu& emu, uint32_t) {
  emu.Set(3, 9);
  // Mode 2 uses the one-time sprite 197 in place of slot 186, and forwards its screen request only
  // while flag C is clear. The five resets below apply to both cases.
  if (emu.Is(eh::kModeIsTwo)) {
    emu.Call(eh::kSpriteShowOnce, {kModeTwoSprite});
    if (!emu.Is(eh::kModeFlagC)) emu.Call(eh::kModeForwardToScreen, {kModeTwoScreenRequest});
  } else {
    Show(emu, 186);
  }
  Reset(emu, {175, 171, 174, 172, 173});
  return 4;
}
constexpr uint32_t kScoreWord = 0x501398;
int32_t HookResetScoreSlotsBody(Emu& emu, uint32_t) {
  emu.Set(3, 29);
  // Slot 186, which HookModeTwoSlotsBody can show, is not in this list and stays as it is.
  Reset(emu, {177, 178, 180, 181, 182, 183, 184, 185, 179, 187, 188, 195});
  SetFlag8(emu.base(), hook_flags::kEventFlagC, emu.Bus32(kScoreWord) != 0 ? 1 : 0);
  return 4;
}
constexpr uint32_t kGaugeSlot = 219;
// The reset has to precede the show, because SpriteSlotCreate leaves an occupied slot untouched
// and the old object would stay. The pair comes after the show since it needs the new object. The
// marker slot numbers are read from a guest table of 32-bit words.
void GaugeReset(Emu& emu, uint32_t r3, int32_t a, int32_t b) {
  emu.Set(3, r3);
  Reset(emu, kGaugeSlot);
  Show(emu, kGaugeSlot);
  Pair(emu, kGaugeSlot, a, b);
  for (uint32_t i = 0; i < kMarkerSlotCount; ++i) Reset(emu, rex::Load32(emu.base(), addr::kMarkerSlots + 4 * i));
}
int32_t HookGaugeResetABody(Emu& emu, uint32_t) {
  GaugeReset(emu, 5, 27, 26);
  return 4;
}
int32_t HookGaugeResetBBody(Emu& emu, uint32_t) {
  GaugeReset(emu, 7, 410, 409);
  return 4;
}
int32_t HookStageEndBody(Emu& emu, uint32_t) {
  emu.Set(3, 8);
  // The last slot of this range, 219, is the gauge slot that GaugeReset fills.
  for (uint32_t s = 210; s <= 219; ++s) Reset(emu, s);
  emu.Call(sound::addr::kSoundStreamStop, {0});
  SetFlag8(emu.base(), hook_flags::kEventRequest, 0);
  emu.Call(hud::addr::kRecordsReadBackRanking);
  return 4;
}
int32_t HookShowSlots98Body(Emu& emu, uint32_t) {
  if (emu.Call(eh::kModeDispatchQuery, {0}) == 0) {
    Show(emu, 98);
    Image(emu, 98, 0x160285, kImageFlags);
    Show(emu, 114);
    Image(emu, 114, 0x160295, kImageFlags);
  }
  emu.Return();
  return 0;
}
int32_t HookReturnReset107Body(Emu& emu, uint32_t) {
  // Return() does not leave this function, so the reset still runs after it.
  emu.Return();
  Reset(emu, 107);
  return 0;
}

// ---- Selection family ----

int32_t HookSelectionPairBody(Emu& emu, uint32_t) {
  if (SceneOne(emu)) {
    static constexpr int32_t kPairs[5][2] = {{562, 563}, {564, 565}, {566, 567}, {568, 569}, {562, 569}};
    // The low byte of register 5 picks the row, and values above 4 use the last one: 0x102 gives
    // row 2 with 566 and 567, while 9 gives row 4 with 562 and 569.
    const uint32_t b = std::min<uint32_t>(emu.R(5) & 0xFF, 4);
    Pair(emu, 3, kPairs[b][0], kPairs[b][1]);
  }
  emu.Return();
  return 0;
}
constexpr uint32_t kTimeWord = 0x5010A8;
int32_t HookTimeGaugeBody(Emu& emu, uint32_t) {
  // Below 60 the pair is 27 and 26, from 60 to 299 it is 22 and 21, and from 300 on the slot keeps
  // whatever it had. The value is unsigned, so a word with its top bit set counts as large.
  // Register 3 gets it in all cases.
  const uint32_t v = emu.Peek32(kTimeWord);
  emu.Set(3, v);
  if (v < 60) {
    Show(emu, 64);
    Pair(emu, 64, 27, 26);
  } else if (v < 300) {
    Show(emu, 64);
    Pair(emu, 64, 22, 21);
  }
  return 8;
}
constexpr uint32_t kLevelByte = 0x540001;
int32_t HookLevelDigitBody(Emu& emu, uint32_t) {
  // The digit table is read up to entry 9, so a larger level is held there: 12 shows the image of
  // 9.
  const uint32_t d = std::min<uint32_t>(emu.Peek8(kLevelByte), 9);
  if (SceneOne(emu)) {
    Show(emu, 58);
    Show(emu, 59);
    Image(emu, 59, rex::Load32(emu.base(), addr::kDigitImagesD + 4 * d), kImageFlags);
    Reset(emu, 1);
  }
  emu.Return();
  return 0;
}

// ---- Display-list family ----

int32_t HookListsResetAllBody(Emu& emu, uint32_t) {
  emu.Set(16, 0x1000000);
  emu.Call(text_draw::addr::kSpriteKeyGroupsRemoveBoth);
  // This empties all the slots, not only those shown by the hooks here.
  emu.Call(addr::kSpriteSlotResetAll);
  return 4;
}
// The four callers differ in the address left in register 11 and in the group removed: 0x1000000
// and 0x1002000 go with group 0, 0x1004000 and 0x1006000 with group 1.
int32_t ListCompact(Emu& emu, uint32_t buffer, uint32_t set) {
  emu.Set(11, buffer);
  emu.Call(text_draw::addr::kSpriteKeyGroupRemove, {set});
  return 8;
}
int32_t HookListCompactABody(Emu& emu, uint32_t) { return ListCompact(emu, 0x1000000, 0); }
int32_t HookListCompactBBody(Emu& emu, uint32_t) { return ListCompact(emu, 0x1004000, 1); }
int32_t HookListCompactCBody(Emu& emu, uint32_t) { return ListCompact(emu, 0x1002000, 0); }
int32_t HookListCompactDBody(Emu& emu, uint32_t) { return ListCompact(emu, 0x1006000, 1); }

RESOURCES_HOOK(addr::kHookShowEventPair, HookShowEventPair)
RESOURCES_HOOK(addr::kHookStageSlots, HookStageSlots)
RESOURCES_HOOK(addr::kHookShowSlots6061, HookShowSlots6061)
RESOURCES_HOOK(addr::kHookResetPanelSlots, HookResetPanelSlots)
RESOURCES_HOOK(addr::kHookShowSlot65, HookShowSlot65)
RESOURCES_HOOK(addr::kHookShowSlot170, HookShowSlot170)
RESOURCES_HOOK(addr::kHookShowSlot116, HookShowSlot116)
RESOURCES_HOOK(addr::kHookToggleSlots166, HookToggleSlots166)
RESOURCES_HOOK(addr::kHookHideSlots166, HookHideSlots166)
RESOURCES_HOOK(addr::kHookModeTwoSlots, HookModeTwoSlots)
RESOURCES_HOOK(addr::kHookResetScoreSlots, HookResetScoreSlots)
RESOURCES_HOOK(addr::kHookGaugeResetA, HookGaugeResetA)
RESOURCES_HOOK(addr::kHookGaugeResetB, HookGaugeResetB)
RESOURCES_HOOK(addr::kHookStageEnd, HookStageEnd)
RESOURCES_HOOK(addr::kHookShowSlots98, HookShowSlots98)
RESOURCES_HOOK(addr::kHookReturnReset107, HookReturnReset107)
RESOURCES_HOOK(addr::kHookSelectionPair, HookSelectionPair)
RESOURCES_HOOK(addr::kHookTimeGauge, HookTimeGauge)
RESOURCES_HOOK(addr::kHookLevelDigit, HookLevelDigit)
RESOURCES_HOOK(addr::kHookListsResetAll, HookListsResetAll)
RESOURCES_HOOK(addr::kHookListCompactA, HookListCompactA)
RESOURCES_HOOK(addr::kHookListCompactB, HookListCompactB)
RESOURCES_HOOK(addr::kHookListCompactC, HookListCompactC)
RESOURCES_HOOK(addr::kHookListCompactD, HookListCompactD)

}  // namespace
}  // namespace game::resources::hooks
