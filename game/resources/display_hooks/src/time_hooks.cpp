// The time text of the emulated program's 1/64-second counts, and the handlers that show times,
// positions and result panels with it.
#include <string>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "hud_internal.h"

namespace game::resources::display_hooks {
namespace {

// Two counts mean that there is no time. They are compared before the conversion, whose
// multiplication would turn them into ordinary numbers.
constexpr uint32_t kNoTimeA = 0xFFFFFFFFu, kNoTimeB = 0x7FFFFFFFu;
constexpr uint32_t kHundredthsCap = 600000;  // 100 minutes
constexpr uint32_t kMarkerDrawFlags = 0x2000000;

// r3 = out string (constructed here), r4 = time in 1/64 s.
void FormatTimeText(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), t = uint32_t(ctx.r4);
  if (t == kNoTimeA || t == kNoTimeB) {
    std::string placeholder;
    // Stops at the terminator or at the fixed length, whichever comes first, so an unterminated
    // placeholder is not overrun.
    for (uint32_t i = 0; i < hud_data::kPlaceholderLength; ++i) {
      const char c = char(rex::Load8(base, DataAddress(hud_data::kTimePlaceholder) + i));
      if (c == 0) break;
      placeholder.push_back(c);
    }
    // The caller passes bare stack memory, so the string is constructed before it is assigned. Its
    // release is the caller's job, done in TimeText's destructor.
    guest::GuestString s(ctx, base, out);
    s.Construct();
    s.Assign(placeholder);
    return;
  }
  // The console multiplies in 32 bits: t x 100 wraps before the shift.
  const uint32_t hundredths_total = (t * 100u) >> 6;
  // For t = 4000 the total is 6250 hundredths: 1 minute, 2 seconds, 50 hundredths.
  uint32_t minutes = hundredths_total / 6000, seconds = hundredths_total / 100 % 60, hundredths = hundredths_total % 100;
  // From 100 minutes on (t = 384000) all three parts are replaced, giving 99, 59 and 99, so the
  // minutes never need a third digit.
  if (hundredths_total >= kHundredthsCap) minutes = 99, seconds = 59, hundredths = 99;
  rex::CallGuest(ctx, base, core::addr::kStringFormat, {out, DataAddress(hud_data::kTimeFormat), minutes, seconds, hundredths});
}

// The two record words hold addresses and need a second read; kShownTime holds the time itself.
constexpr uint32_t kPositionRecord = 0x5013B4, kStatusRecord = 0x501220, kShownTime = 0x5010CC;
constexpr uint32_t kStatusRowByte = 111, kStatusPlaceA = 108, kStatusPlaceB = 109;

int32_t HookPositionTimesShowBody(Emu& emu, uint32_t) {
  Show(emu, 210, kShown, 7, 1);
  for (uint32_t s : {211u, 212u, 213u, 219u}) Show(emu, s);
  Pair(emu, 219, 22, 21);
  // Two steps lead to the data: the word at kPositionRecord is the address of another word, and
  // that one gives q. The position is the halfword at q, its time the word at q + 16.
  const uint32_t q = emu.Bus32(emu.Peek32(kPositionRecord));
  const uint32_t n = emu.Bus16(q);
  const uint32_t captured = emu.Call(eh::kHookCapturedValue);
  const uint32_t t = emu.Bus32(q + 16);
  const uint32_t suffix = PlaceSuffix(emu, n);
  Show(emu, 216);
  Pos(emu, 216, DataAddress(hud_data::kPositionPlaces));
  DigitImage(emu, 216, hud_data::kPositionDigits, n % 10);
  Show(emu, 217);
  // Place entries are 8 bytes each, so this is the second one.
  Pos(emu, 217, DataAddress(hud_data::kPositionPlaces + 8));
  Image(emu, 217, suffix);
  Show(emu, 214);
  TimeInSlot(emu, 214, captured, 1, 3);
  Show(emu, 215);
  TimeInSlot(emu, 215, t, 1, 3);
  // The marker and the gauge redraw at their next call.
  SetFlag32(emu.base(), hook_flags::kMarkerGroup, 0xFFFFFFFFu);
  SetFlag32(emu.base(), hook_flags::kMarkerIndex, 0);
  SetFlag32(emu.base(), hook_flags::kGaugeLastStep, 0xFFFFFFFFu);
  emu.Return();
  return 0;
}

// Row-major lookup without a range check; the caller limits row to 0 to 9.
uint32_t TimeListSlot(Emu& emu, uint32_t list, uint32_t row) {
  return DataWord(emu, hud_data::kTimeListSlots, list * hud_data::kTimeListRows + row);
}

// Writes one time into one of ten rows. A nonzero answer from the dispatch query leaves the list
// as it is.
int32_t HookTimeListEntryBody(Emu& emu, uint32_t) {
  if (emu.Call(eh::kModeDispatchQuery, {1}) != 0) return 4;
  const uint32_t t = emu.R(16);
  // Only the low half of the register counts, as a signed number: 0xFFFF is -1 and selects the row
  // from the status record.
  int32_t i = int16_t(emu.R(22) & 0xFFFF);
  const uint32_t b = emu.Bus8(emu.Peek32(kStatusRecord) + kStatusRowByte);
  const uint32_t captured = emu.Call(eh::kHookCapturedValue);
  if (i < 0) i = b > 9 ? 9 : int32_t(b);
  // Anything past the end lands in the last row, so 12 goes to row 9.
  if (i > 9) i = 9;
  const uint32_t row = uint32_t(i);
  const uint32_t box = TimeListSlot(emu, hud_data::kTimeListBox, row);
  Show(emu, box);
  bool long_text;
  {
    // Formatted once just to measure it. The braces release this string before the slot gets its
    // own copy of the text.
    TimeText text(emu, t);
    long_text = text.size() > 7;
  }
  // The box animation depends on the length, with eight characters or more counting as long.
  Pair(emu, box, long_text ? 118 : 119, long_text ? 120 : 118);
  // Font 5 marks a time equal to the captured one, but not in the status record's row nor in row
  // 9, which stay on font 4.
  uint32_t font = captured == t ? 5 : 4;
  if (b == row || row == 9) font = 4;
  const uint32_t slot = TimeListSlot(emu, hud_data::kTimeListTime, row);
  Show(emu, slot, kShown, 8, 0);
  TimeInSlot(emu, slot, t, 2, font);
  return 4;
}

constexpr uint32_t kVisibleA = 0x5010D4, kVisibleB = 0x5010DC, kVisibleC = 0x5010D8;

int32_t HookCapturedTimeShowBody(Emu& emu, uint32_t) {
  uint32_t a = emu.Peek16(kVisibleA), b = emu.Peek16(kVisibleB), c = emu.Peek16(kVisibleC);
  const uint32_t x = emu.Call(eh::kHookCapturedValue), y = emu.Call(eh::kHookCapturedValueB);
  // Slot 172 is for equal captured values, 173 for different ones.
  const uint32_t marker = x == y ? 172 : 173;
  if (Mode(emu) == 4) a = 0;
  if (a == 0) {
    Reset(emu, {175, 171});
  } else {
    Show(emu, 171, kShownB, 7, 0);
    Show(emu, 175, kShownB, 7, 0);
    // The object is asked for its state; the answer is not used.
    rex::GuestStackFrame frame(emu.ctx(), emu.base(), assets::layout_point::kSize);
    // Both calls get the address of this frame, so it must stay open until the query has returned.
    emu.Call(assets::addr::kMatrixRecordClear, {frame.Local()});
    emu.Call(addr::kSpriteSlotQueryState, {175, frame.Local()});
  }
  // Hides the second group by making the test below fail; the halfwords in emulated memory are not
  // changed.
  if (ModeTwo(emu) && emu.Is(eh::kSpriteBlockFlag)) b = 0, c = 1;
  const uint32_t mode = Mode(emu);
  if (mode == 3 || mode == 4) b = 0, c = 1;
  if (b != 0 && c == 0) {
    Show(emu, marker, kShownB, 7, 0);
    Show(emu, 174, kShownB, 7, 0);
    TimeInSlot(emu, 174, y, 1, 2);
  } else {
    // Either marker may be up from an earlier call, so both are reset.
    Reset(emu, {174, 172, 173});
  }
  // Reads the whole word again, so the local override of a in mode 4 does not reach register 3.
  emu.Set(3, emu.Peek32(kVisibleA));
  return 8;
}

bool ModeTwoOrFour(Emu& emu) { return ModeTwo(emu) || Mode(emu) == 4; }

// The same address that the selector handlers read as the sub-choice.
constexpr uint32_t kMarkerChoice = 0x501464;

int32_t HookThreeTimesShowBody(Emu& emu, uint32_t) {
  if (!ModeTwoOrFour(emu)) {
    const uint32_t w = emu.Peek32(kShownTime);
    // The first time is reached through two addresses, starting from register 9 plus 4; the second
    // is read directly from where register 8 points.
    const uint32_t t1 = emu.Bus32(emu.Bus32(emu.R(9) + 4));
    const uint32_t t2 = emu.Bus32(emu.R(8));
    const uint32_t rows[3][2] = {{147, t1}, {148, t2}, {149, w}};
    for (const auto& [slot, time] : rows) {
      Show(emu, slot);
      TimeInSlot(emu, slot, time, 8, 3);
    }
    const uint32_t c1 = emu.Bus32(emu.R(29) + 80), c2 = emu.Bus32(emu.R(29) + 76);
    // A time that differs from its counterpart in the register 29 record gets a marker image, and
    // its text is taken away while register 13 is 28 or more. This has to follow the loop above,
    // which would otherwise show the slot again.
    if (t1 != c1) {
      Image(emu, 150, emu.Peek8(kMarkerChoice) == 1 ? 0x160297 : 0x160292, kMarkerDrawFlags);
      if (emu.R(13) >= 28) Reset(emu, 147);
    }
    if (t2 != c2) {
      Image(emu, 151, 0x16029A, kMarkerDrawFlags);
      if (emu.R(13) >= 28) Reset(emu, 148);
    }
  }
  emu.Return();
  return 0;
}

constexpr uint32_t kPairSecondTime = 0x501AD8, kPairGate = 0x540058;

int32_t HookTimePairShowBody(Emu& emu, uint32_t) {
  if (!ModeTwoOrFour(emu)) {
    const uint32_t a = emu.Bus32(emu.R(23));
    const uint32_t b = emu.Bus32(kPairSecondTime);
    // The low five bits run from 0 to 31; values 28 to 31 hide the group, as does a zero in
    // register 3.
    const uint32_t c = emu.Bus32(kPairGate) & 0x1F;
    if (emu.R(3) != 0 && c < 28) {
      const uint32_t k2 = a == b ? 0x160294 : 0x160293;
      const uint32_t t = emu.R(20) & 0xF;
      // Image keys go down as t goes up, in two runs: t = 4 gives 0x16028A and t = 7 gives
      // 0x16028C. From 10 to 15 the key is fixed at 0x160289.
      const uint32_t k1 = t <= 5 ? 0x16028E - t : t <= 9 ? 0x16028D - (t - 6) : 0x160289;
      Show(emu, 155);
      Image(emu, 155, k1, kMarkerDrawFlags);
      Show(emu, 156);
      Image(emu, 156, k2, kMarkerDrawFlags);
      Show(emu, 157);
      Image(emu, 157, 0x16029C, kMarkerDrawFlags);
      Show(emu, 153);
      TimeInSlot(emu, 153, a, 8, 3);
      Show(emu, 154);
      TimeInSlot(emu, 154, b, 8, 3);
    } else {
      // All five slots go together, so no part of the group remains without the others.
      Reset(emu, {155, 156, 157, 153, 154});
    }
  }
  emu.Return();
  return 0;
}

constexpr uint32_t kModeTwoSprite = 198;

// b counts from zero, so its last digit picks the suffix directly: 21 is place 22 and takes entry
// 1, whereas 11 is place 12 and takes entry 3.
uint32_t ResultOrdinal(Emu& emu, uint32_t b) {
  const uint32_t last = b % 10;
  const bool listed = (b <= 2 || (b >= 20 && b <= 22) || (b >= 30 && b <= 32));
  return DataWord(emu, hud_data::kResultOrdinalKeys, listed ? last : 3);
}

int32_t HookResultShowBody(Emu& emu, uint32_t) {
  const uint32_t p = emu.Peek32(kStatusRecord);
  // Mode 3 has its own two slots and leaves early, so the closing pairs on 176 and 195 are not
  // applied. Register 9 is set on both ways out.
  if (Mode(emu) == 3) {
    Show(emu, 209);
    Show(emu, 208, kShown, 6, 0);
    Pair(emu, 208, 1120, 1100);
    emu.Set(9, p);
    return 8;
  }
  if (ModeTwo(emu)) {
    if (!emu.Is(eh::kSpriteBlockFlag)) emu.Call(eh::kSpriteShowOnce, {kModeTwoSprite});
  } else {
    const uint32_t w = emu.Peek32(kShownTime);
    // This is an address, not a value: the place byte is at 108 or, when the halfword query is
    // true and the signed byte is not 1, at 109.
    uint32_t place = p + kStatusPlaceA;
    if (emu.Is(bridges::addr::kBridgeReadHalf5FE5A8) &&
        int8_t(emu.Call(bridges::addr::kBridgeReadByte540027) & 0xFF) != 1) {
      place = p + kStatusPlaceB;
    }
    const uint32_t b = emu.Bus8(place);
    const uint32_t captured = emu.Call(eh::kHookCapturedValue);
    Show(emu, 177);
    // The stored place is zero-based, hence the + 1: b = 11 shows 2 here and 1 in the tens slot.
    DigitImage(emu, 177, hud_data::kResultDigits, (b + 1) % 10);
    // b = 9 is place 10, the first with two digits.
    if (b > 8) {
      Show(emu, 178);
      // A position of 99 or more would need a third digit: the tens show 9.
      DigitImage(emu, 178, hud_data::kResultDigits, (b + 1) / 10);
    }
    Show(emu, 179);
    Image(emu, 179, ResultOrdinal(emu, b));
    Show(emu, 180);
    TimeInSlot(emu, 180, w, 1, 2);
    Show(emu, 181);
    TimeInSlot(emu, 181, captured, 1, 2);
    Show(emu, 182);
    // Only a first place in mode 0 is forwarded, and only for m of 0 to 2.
    if (b == 0 && Mode(emu) == 0) {
      const uint32_t m = emu.Call(bridges::addr::kEmuReadMode501460);
      if (m <= 2) emu.Call(eh::kModeForwardToScreen, {m});
    }
  }
  Pair(emu, 176, 25, 26);
  Pair(emu, 195, 25, 26);
  emu.Set(9, p);
  return 8;
}

int32_t HookTwoTimesShowBody(Emu& emu, uint32_t) {
  // Mode 4 draws nothing and mode two uses the single sprite 198 instead of the times.
  if (Mode(emu) != 4) {
    if (ModeTwo(emu)) {
      if (!emu.Is(eh::kSpriteBlockFlag)) emu.Call(eh::kSpriteShowOnce, {kModeTwoSprite});
    } else {
      const uint32_t w = emu.Peek32(kShownTime);
      Show(emu, 183);
      TimeInSlot(emu, 183, w, 1, 2);
      const uint32_t captured = emu.Call(eh::kHookCapturedValue);
      Show(emu, 184);
      TimeInSlot(emu, 184, captured, 1, 2);
      Show(emu, 185);
    }
  }
  // Set in every mode, including those that draw no times.
  emu.Set(17, 0x100011C);
  return 8;
}

}  // namespace

// Registered under the guest address that TimeText calls, so the host handlers and guest callers
// share one formatter.
REX_GUEST_FUNCTION(addr::kFormatTimeText, FormatTimeText)
RESOURCES_HOOK(addr::kHookPositionTimesShow, HookPositionTimesShow)
RESOURCES_HOOK_ENTRY(addr::kHookPositionTimesShowEntry, HookPositionTimesShowEntry, addr::kHookPositionTimesShow, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookTimeListEntry, HookTimeListEntry)
RESOURCES_HOOK_ENTRY(addr::kHookTimeListEntryEntry, HookTimeListEntryEntry, addr::kHookTimeListEntry, 4)
RESOURCES_HOOK(addr::kHookCapturedTimeShow, HookCapturedTimeShow)
RESOURCES_HOOK_ENTRY(addr::kHookCapturedTimeShowEntry, HookCapturedTimeShowEntry, addr::kHookCapturedTimeShow, 4)
RESOURCES_HOOK(addr::kHookThreeTimesShow, HookThreeTimesShow)
RESOURCES_HOOK_ENTRY(addr::kHookThreeTimesShowEntry, HookThreeTimesShowEntry, addr::kHookThreeTimesShow, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookTimePairShow, HookTimePairShow)
RESOURCES_HOOK_ENTRY(addr::kHookTimePairShowEntry, HookTimePairShowEntry, addr::kHookTimePairShow, HUD_ENTRY_NUMBER)
RESOURCES_HOOK(addr::kHookResultShow, HookResultShow)
RESOURCES_HOOK_ENTRY(addr::kHookResultShowEntry, HookResultShowEntry, addr::kHookResultShow, 4)
RESOURCES_HOOK(addr::kHookTwoTimesShow, HookTwoTimesShow)
RESOURCES_HOOK_ENTRY(addr::kHookTwoTimesShowEntry, HookTwoTimesShowEntry, addr::kHookTwoTimesShow, 4)

}  // namespace game::resources::display_hooks
