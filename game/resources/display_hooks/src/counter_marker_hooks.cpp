// Handlers of the hold indicator, the three-choice selector's set-up, the three-digit and the
// positioned two-digit counters, the number text and the marker among 29 positions.
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "guest/numeric.h"
#include "hud_internal.h"

namespace game::resources::display_hooks {
namespace {

// Turns registers and work words of the emulated program into changes to fixed sprite slots: the
// bodies below read their input through emu, bring it into range, then show or reset slots and
// give them a pair, a digit image, a place or a text. Digit sets, places and the number format
// come from the block LayHudData fills. The counters keep no state of their own, while the hold
// handler keeps a bit in work RAM and the marker keeps its last index and group in hook flags. The
// macros at the end tie the bodies to their hook addresses.
constexpr uint32_t kHoldSwitch = 0x50132C, kHoldWord = 0x5FE140, kHoldBit = 0x10;
constexpr uint32_t kHoldAction = 2;

// The bit outlives the call: a press of action 2 sets it, and within this handler it is cleared
// when mode 2 or 5 is seen. The local w is changed together with the stored word because the test
// below must see this call's result. In mode 5 the slot is therefore shown without the 670/669
// pair, and in mode 2 it is not shown at all.
int32_t HookHoldIndicatorBody(Emu& emu, uint32_t) {
  const uint32_t slot = emu.Peek16(kHoldSwitch) != 0 ? 188 : 187;
  uint32_t w = emu.Peek32(kHoldWord);
  const uint32_t m = Mode(emu);
  if (m == 2 || m == 5) {
    w &= ~kHoldBit;
    WorkRamWrite(emu, kHoldWord, w, 4);
  } else if (emu.Is(input::addr::kInputActionPressed, {emu.Call(input::addr::kInputStateGet, {0}), kHoldAction})) {
    w |= kHoldBit;
    WorkRamWrite(emu, kHoldWord, w, 4);
  }
  if (m != 2) Show(emu, slot);
  if (w & kHoldBit) Pair(emu, slot, 670, 669);
  return 4;
}

constexpr uint32_t kChoice = 0x501468, kFigureSelect = 0x5FE600;
// Each row is {ones slot, tens slot} for one of the three choices.
constexpr uint32_t kChoicePairs[3][2] = {{85, 86}, {87, 88}, {89, 90}};

int32_t HookSelectorSetupBody(Emu& emu, uint32_t argument) {
  emu.Set(16, 0xAE215A);
  WorkRamWrite(emu, kChoice, 0, 2);
  const uint32_t t = emu.Peek16(kFigureSelect);
  uint32_t figure = t != 0 ? 69 : 68;
  const uint32_t m = Mode(emu);
  const bool four = m == 4;
  // Mode 4 overrides the figure taken from the selection word, so slot 68 is used there even when
  // that word is not zero.
  if (four) figure = 68;
  if (m == 1) {
    Show(emu, 91);
    Pair(emu, 91, 21, 21);
  } else {
    Reset(emu, 91);
  }
  Show(emu, 70);
  Pair(emu, 70, -1, 21);
  Show(emu, 67);
  Pair(emu, 67, 119, 475);
  Show(emu, figure);
  Pair(emu, figure, 119, 475);
  // The selection word picks a whole row of values: 1 gives 20, 10, 5; 2 gives 80, 40, 20;
  // anything else gives 8, 4, 2. All stay below 100, which the two-slot drawing below relies on.
  const uint32_t values[3] = {t == 1 ? 20u : t == 2 ? 80u : 8u, t == 1 ? 10u : t == 2 ? 40u : 4u,
                              t == 1 ? 5u : t == 2 ? 20u : 2u};
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t ones = kChoicePairs[k][0], tens = kChoicePairs[k][1];
    Show(emu, ones, kShown, 8, 0);
    Show(emu, tens, kShown, 8, 0);
    Pair(emu, ones, 20, 532);
    Pair(emu, tens, 20, 532);
    // In mode 4 the ones slot carries one fixed image in place of a number, and the tens slot
    // keeps just the pair set above.
    if (four) {
      Image(emu, ones, 0xC04B5);
      continue;
    }
    DigitImage(emu, ones, hud_data::kDigitImagesA, values[k] % 10);
    // The tens slot gets a digit only from 10 upward. With 80, slot 86 gets 8 and slot 85 gets 0;
    // with 8, slot 85 gets 8 and slot 86 gets no digit image.
    if (values[k] > 9) DigitImage(emu, tens, hud_data::kDigitImagesA, values[k] / 10);
  }
  return int32_t(2 * argument);
}

int32_t HookThreeDigitCounterBody(Emu& emu, uint32_t) {
  if (!emu.Is(eh::kModeFourParamByte2)) {
    emu.Set(7, emu.R(18) & 0xF);
    // Read as signed, so that a negative count can be raised to 0 below; an unsigned read would
    // turn it into 999.
    int32_t n = emu.S(16);
    if (ModeTwo(emu)) {
      // This call runs in mode two whatever the option says. The low byte of its result decides
      // whether the bias is added after scaling.
      const uint32_t x = emu.Call(eh::kSpriteBlockSetWord8, {emu.R(16)});
      if (emu.Is(game::hud::addr::kOptionsSettingIsTwo)) {
        // Single precision after every step; the conversion saturates as the console's does.
        float f = float(n) * DataFloat(emu, hud_data::kCounterScale);
        if ((x & 0xFF) != 0) f = f + DataFloat(emu, hud_data::kCounterBias);
        n = guest::TruncateToInt32(double(f));
      }
    }
    if (n < 0) {
      n = 0;
      Reset(emu, {112, 111});
    }
    // The cap comes after scaling, since scaling can push the number past three digits. The digits
    // of 407 are then 407 / 100 = 4 in slot 112, 407 % 100 / 10 = 0 in slot 111 and 407 % 10 = 7
    // in slot 110; the zero in the middle stays visible.
    if (uint32_t(n) > 999) n = 999;
    if (n < 10) {
      Reset(emu, {112, 111});
    } else if (n < 100) {
      Reset(emu, 112);
      Show(emu, 111);
      DigitImage(emu, 111, hud_data::kDigitImagesC, n / 10);
    } else {
      Show(emu, 112);
      DigitImage(emu, 112, hud_data::kDigitImagesC, n / 100);
      Show(emu, 111);
      DigitImage(emu, 111, hud_data::kDigitImagesC, n % 100 / 10);
    }
    Show(emu, 110);
    DigitImage(emu, 110, hud_data::kDigitImagesC, n % 10);
  }
  emu.Return();
  return 0;
}

// A place {x, y, 0.0} on the guest stack, from two game floats.
class Place {
 public:
  // frame_ has to be declared before address_, because members are initialised in declaration
  // order and address_ is taken from frame_. The 12 bytes hold three floats. The address belongs
  // to the frame, so the object must live until the call that uses the address has returned.
  Place(Emu& emu, uint32_t x, uint32_t y) : frame_(emu.ctx(), emu.base(), 12), address_(frame_.Local()) {
    rex::StoreF32(emu.base(), address_, DataFloat(emu, x));
    rex::StoreF32(emu.base(), address_ + 4, DataFloat(emu, y));
    rex::StoreF32(emu.base(), address_ + 8, 0.0f);
  }
  uint32_t address() const { return address_; }

 private:
  rex::GuestStackFrame frame_;
  uint32_t address_;
};

// The register is compared unsigned, so a value with its top bit set shows 99. The number 37 puts
// 3 in slot 84 and 7 in slot 83, while 5 clears slot 84 and leaves the ones at their usual x.
int32_t HookTwoDigitPositionedBody(Emu& emu, uint32_t) {
  const uint32_t n = emu.R(5) > 99 ? 99 : emu.R(5);
  if (n < 10) {
    Reset(emu, 84);
  } else {
    Show(emu, 84);
    DigitImage(emu, 84, hud_data::kDigitImagesB, n / 10);
    Place tens(emu, hud_data::kCounterPosTensX, hud_data::kCounterPosY);
    Pos(emu, 84, tens.address());
  }
  Show(emu, 83);
  DigitImage(emu, 83, hud_data::kDigitImagesB, n % 10);
  Place ones(emu, hud_data::kCounterPosOnesX, hud_data::kCounterPosY);
  Pos(emu, 83, ones.address());
  emu.Return();
  return 0;
}

int32_t HookNumberTextBody(Emu& emu, uint32_t) {
  BufferText text(emu, 32, DataAddress(hud_data::kNumberTextFormat), emu.R(3));
  Show(emu, 218);
  Place place(emu, hud_data::kNumberTextPosX, hud_data::kNumberTextPosY);
  Pos(emu, 218, place.address());
  Text(emu, 218, text.address(), 2, 2);
  emu.Return();
  return 0;
}

// hud_hooks.cpp uses these same two addresses for other data: the gauge step at the first and the
// initials length at the second.
constexpr uint32_t kMarkerWord = 0x50139C, kGroupWord = 0x5013AC;
constexpr uint32_t kGroupImageSlots[3] = {249, 250, 251};
constexpr uint32_t kNoImage = 0xFFFFFFFFu;

// No range check here: i must be below kMarkerSlotCount. The marker handler replaces larger
// indices with 0 before it calls this.
uint32_t MarkerSlot(Emu& emu, uint32_t i) { return rex::Load32(emu.base(), addr::kMarkerSlots + 4 * i); }

int32_t HookMarkerBody(Emu& emu, uint32_t) {
  uint8_t* base = emu.base();
  const uint32_t a = emu.Peek32(kMarkerWord), g = emu.Peek32(kGroupWord);
  const uint32_t i = a < kMarkerSlotCount ? a : 0;
  const uint32_t shown = Flag32(base, hook_flags::kMarkerIndex);
  const uint32_t old = shown < kMarkerSlotCount ? shown : 0;
  SetFlag32(base, hook_flags::kMarkerIndex, old);
  if (old != i || Flag32(base, hook_flags::kMarkerGroup) != g) {
    if (g < hud_data::kGroupCount) {
      // The frame must stay open until Pos has run, as the place handed to it lies inside this
      // record.
      rex::GuestStackFrame frame(emu.ctx(), base, assets::layout_point::kSize);
      const uint32_t record = frame.Local();
      emu.Call(assets::addr::kMatrixRecordClear, {record});
      const uint32_t anchor = DataWord(emu, hud_data::kGroupAnchorSlots, g);
      Show(emu, anchor);
      emu.Call(addr::kSpriteSlotQueryState, {anchor, record});
      // The anchor's place follows the matrix: x, y and a third float that stays.
      const uint32_t place = record + assets::layout_point::kPoint;
      const uint32_t code = rex::Load32(base, record + assets::layout_point::kSpace);
      const uint32_t current = rex::Load32(base, emu.Call(graphics::addr::kCoordSpacePrimary));
      // Mapping is needed only when the anchor's space differs from the current one. Source and
      // destination are the same address, so the mapped point replaces the queried one and Pos
      // below reads it in either case.
      if (code != current) emu.Call(graphics::addr::kCoordSpaceMapPoint, {place, current, place, code});
      // The old slot is reset before the new one is shown. When only the group changed, both are
      // the same slot, and the opposite order would leave the marker hidden.
      Reset(emu, MarkerSlot(emu, old));
      Show(emu, MarkerSlot(emu, i), kShownB, 7, 0);
      Pos(emu, MarkerSlot(emu, i), place);
      SetFlag32(base, hook_flags::kMarkerIndex, i);
      SetFlag32(base, hook_flags::kMarkerGroup, g);
    } else {
      for (uint32_t k = 0; k < kMarkerSlotCount; ++k) Reset(emu, MarkerSlot(emu, k));
    }
  }
  // Image key -1 makes the group slots draw their text.
  if (g < hud_data::kGroupCount) {
    // Runs on each call with a valid group, even if nothing moved. It starts at the current group:
    // with g = 1, slots 250 and 251 get the key and slot 249 is left as it is.
    for (uint32_t k = g; k < 3; ++k) Image(emu, kGroupImageSlots[k], kNoImage);
  }
  emu.Return();
  return 0;
}

}  // namespace

// The first argument of an entry row is its own address and the third is the address of the
// handler it belongs to, so both rows of a handler change together. The selector's entry passes 4;
// the other five pass HUD_ENTRY_NUMBER.
RESOURCES_HOOK(addr::kHookHoldIndicator, HookHoldIndicator)
RESOURCES_HOOK_ENTRY(addr::kHookHoldIndicatorEntry, HookHoldIndicatorEntry, addr::kHookHoldIndicator, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookSelectorSetup, HookSelectorSetup)
RESOURCES_HOOK_ENTRY(addr::kHookSelectorSetupEntry, HookSelectorSetupEntry, addr::kHookSelectorSetup, 4)
RESOURCES_HOOK(addr::kHookThreeDigitCounter, HookThreeDigitCounter)
RESOURCES_HOOK_ENTRY(addr::kHookThreeDigitCounterEntry, HookThreeDigitCounterEntry, addr::kHookThreeDigitCounter, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookTwoDigitPositioned, HookTwoDigitPositioned)
RESOURCES_HOOK_ENTRY(addr::kHookTwoDigitPositionedEntry, HookTwoDigitPositionedEntry, addr::kHookTwoDigitPositioned, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookNumberText, HookNumberText)
RESOURCES_HOOK_ENTRY(addr::kHookNumberTextEntry, HookNumberTextEntry, addr::kHookNumberText, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookMarker, HookMarker)
RESOURCES_HOOK_ENTRY(addr::kHookMarkerEntry, HookMarkerEntry, addr::kHookMarker, HUD_ENTRY_NUMBER)

}  // namespace game::resources::display_hooks
