// The setting menus: rows of values changed by the horizontal cursor, with arrows telling whether a
// value can still go down or up; A starts a run once the menu has gone, B just leaves. The settings
// menu takes its five values from the options settings words and writes them back after a run was
// started; the mode-four menu starts from constant defaults every time.
#include "game/shell/shell_layout.h"
#include "menus_internal.h"
#include "rex/function_table.h"

namespace game::screens::menus {
namespace {

// What differs between the two setting menus.
struct SettingMenu {
  // Number of value rows. It bounds the row loops and the cursor checks, and the last vertical
  // position is one less.
  uint32_t rows;
  // Offsets from the menu's guest address: a 32-bit value per row, a disabled byte per row, the
  // finished byte and the arrow sprites.
  uint32_t row_values, row_disabled, finished, arrows;
  uint32_t title;  // 0: no title panel
  uint32_t list;
  // Handed to kUiTransitionShow when the list appears.
  uint32_t list_kind;
  // Guest address of a table with one word per row, the highest value that row may take.
  uint32_t value_max;
};
// The initialisers follow the field order of SettingMenu. Most fields are plain uint32_t offsets,
// so a swapped pair would still compile and address the wrong part of the menu.
constexpr SettingMenu kSettings = {settings_start_menu::kRows, settings_start_menu::kRowValues, settings_start_menu::kRowDisabled, settings_start_menu::kFinished, settings_start_menu::kValueArrows,
                                   settings_start_menu::kTitleTransition, settings_start_menu::kListTransition, 15, addr::kSettingsStartValueMax};
// The title offset 0 makes the shared functions skip the title panel when they set up, show,
// update, hide and reset.
constexpr SettingMenu kModeFour = {mode_four_menu::kRows, mode_four_menu::kRowValues, mode_four_menu::kRowDisabled, mode_four_menu::kFinished, mode_four_menu::kValueArrows,
                                   0, mode_four_menu::kListTransition, 14, addr::kModeFourValueMax};

// Settings word of each row of the settings menu, and its caption.
constexpr uint32_t kSettingsWordOfRow[settings_start_menu::kRows] = {1, 0, 4, 2, 3};
// Indexed by row, not by settings word. The entry for row 3 is replaced in Update by one chosen
// from the row's current value.
constexpr int32_t kSettingsCaption[settings_start_menu::kRows] = {88, 87, 90, 91, 94};
// Captions of row 3 by horizontal cursor: 0 and 3 share 91, while 1 and 2 have their own.
constexpr int32_t kRowThreeCaptions[4] = {91, 92, 93, 91};
constexpr int32_t kModeFourCaption[mode_four_menu::kRows] = {106, 103, 102};
constexpr uint32_t kDependentRow = 4, kGoverningRow = 3;

// The row is not checked against the menu's row count; callers pass a loop index, a constant or a
// row already checked.
int32_t Value(uint8_t* base, uint32_t menu, const SettingMenu& s, uint32_t row) {
  return rex::LoadS32(base, menu + s.row_values + 4 * row);
}
void SetValue(uint8_t* base, uint32_t menu, const SettingMenu& s, uint32_t row, int32_t v) {
  SetS32(base, menu + s.row_values + 4 * row, v);
}
int32_t Max(uint8_t* base, const SettingMenu& s, uint32_t row) { return TableWord(base, s.value_max, row); }
// Falls back to row 0 for a cursor outside the menu, so the result can index the caption arrays.
// AcceptRow checks the cursor itself instead, because it has to refuse such a row.
uint32_t Row(uint8_t* base, uint32_t menu, const SettingMenu& s) {
  const int32_t r = VerticalCursor(base, menu);
  return r >= 0 && uint32_t(r) < s.rows ? uint32_t(r) : 0;
}

// Row 4 of the settings menu counts only while row 3 is not 0.
void ApplyDependency(uint8_t* base, uint32_t menu) {
  // At 0 the dependent row is both cleared and disabled, so its old choice is lost: raising row 3
  // again opens row 4 with the value 0. Update calls this in the frames in which the cursor is on
  // row 3.
  if (Value(base, menu, kSettings, kGoverningRow) == 0) {
    SetValue(base, menu, kSettings, kDependentRow, 0);
    SetU8(base, menu + settings_start_menu::kRowDisabled + kDependentRow, 1);
  } else {
    SetU8(base, menu + settings_start_menu::kRowDisabled + kDependentRow, 0);
  }
}

// Shared opening of both menus, with the cursor on row 0. The descriptor and the settings flag
// must belong together: the flag alone decides where the values come from, whether rows 3 and 4
// are linked, and which descriptor StartTheRun uses.
void Start(PPCContext& ctx, uint8_t* base, const SettingMenu& s, bool settings) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuOpen, {menu});
  SetS32(base, menu + shell::ui_menu::kCursorA, 0);
  SetU8(base, menu + shell::ui_menu::kWrapB, 0);
  SetS32(base, menu + shell::ui_menu::kLastA, int32_t(s.rows) - 1);
  SetU8(base, menu + shell::ui_menu::kWrapA, 1);
  SetS32(base, menu + shell::ui_menu::kLastB, 3);
  if (settings) {
    // Rows and settings words are in different orders: row 0 reads word 1, row 1 word 0 and row 2
    // word 4. End uses the same table the other way, so a change to it affects loading and saving
    // alike.
    const uint32_t words = rex::CallGuestU32(ctx, base, sh::kOptionsSettingsWords);
    for (uint32_t r = 0; r < s.rows; ++r) SetValue(base, menu, s, r, rex::LoadS32(base, words + 4 * kSettingsWordOfRow[r]));
  } else {
    for (uint32_t r = 0; r < s.rows; ++r) SetValue(base, menu, s, r, TableWord(base, addr::kModeFourValueDefaults, r));
  }
  // Has to follow the loading of the values, since the horizontal cursor is the working copy of
  // the current row's value and the arrows below are drawn from it.
  SetS32(base, menu + shell::ui_menu::kCursorB, Value(base, menu, s, 0));
  for (uint32_t r = 0; r < s.rows; ++r) SetU8(base, menu + s.row_disabled + r, 0);
  // Applied here because Update links the two rows only while the cursor is on row 3. Otherwise a
  // menu opened with row 3 at 0 would let the cursor enter row 4. It comes after the loop above,
  // which clears the disabled flags.
  if (settings && Value(base, menu, s, kGoverningRow) == 0) {
    SetU8(base, menu + s.row_disabled + kDependentRow, 1);
    SetValue(base, menu, s, kDependentRow, 0);
  }
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {menu + s.arrows});
  Arrows(ctx, base, menu + s.arrows, HorizontalCursor(base, menu), Max(base, s, 0));
  // The panels are set up before they are shown; both steps leave out the title when the menu has
  // none.
  if (s.title != 0) TransitionSetUp(ctx, base, menu + s.title, 12);
  TransitionSetUp(ctx, base, menu + s.list, 14);
  if (s.title != 0) rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(menu + s.title), 19});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(menu + s.list), uint32_t(s.list_kind)});
  // Clears what TakeDown left behind at the last closing, so Update handles input again.
  SetU8(base, menu + s.finished, 0);
  if (settings) {
    // Copies the record's progress byte as it stands when the menu opens; the mode-four menu takes
    // no such copy.
    const uint32_t record = uint32_t(rex::CallGuest(ctx, base, sh::kOptionsRecord0));
    SetU8(base, menu + settings_start_menu::kUnlockSnapshot, U8(base, record + shell::options_record::kProgress));
  }
  ctx.r3 = 1;
}

// Turns the row values into the parameters of the run. It reads them from the menu's own memory,
// so it works after the panels have gone but needs the values still in place.
void StartTheRun(PPCContext& ctx, uint8_t* base, uint32_t menu, bool settings) {
  const auto v = [&](uint32_t row) { return Value(base, menu, settings ? kSettings : kModeFour, row); };
  if (settings) {
    // The order is that of the mode's parameters, not of the rows: row 1 goes first, then row 0,
    // then row 3. Rows 2 and 4 are reduced to 0 or 1.
    ModeSet(ctx, base, 0, {uint8_t(v(1)), uint8_t(v(0)), uint8_t(v(3)), uint8_t(v(2) != 0), uint8_t(v(4) != 0)});
  } else {
    // kModeSetFour takes a guest address, so the three bytes are copied into a guest stack frame
    // first. The call stays inside the block because the frame must still exist while they are
    // read.
    rex::GuestStackFrame frame(ctx, base, 16);
    const uint8_t params[3] = {uint8_t(v(0)), uint8_t(v(1)), uint8_t(v(2) != 0)};
    rex::CopyToGuest(base, frame.Local(), params, 3);
    rex::CallGuest(ctx, base, emu_hooks::addr::kModeSetFour, {frame.Local()});
  }
  StartRun(ctx, base, tl::kOverlayPostKind4);
}

// One frame of either menu. Only player zero is enabled while it works and both players are
// enabled again at the end, so a return added in between would leave the input limited.
void Update(PPCContext& ctx, uint8_t* base, const SettingMenu& s, bool settings) {
  const uint32_t menu = uint32_t(ctx.r3);
  if (s.title != 0) rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(menu + s.title)});
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(menu + s.list)});
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kPlayerZeroOnly});
  Captions(ctx, base, menu, kNoText, kNoText);
  // Worked out before the input, so a confirm in this frame starts the run in a later frame, once
  // the panels have gone.
  const bool idle = s.title != 0 ? AllGone(ctx, base, menu, {menu + s.title, menu + s.list})
                                 : AllGone(ctx, base, menu, {menu + s.list});
  // After a cancel the closing flag is clear, and the menu goes without starting anything.
  if (idle && Closing(base, menu)) StartTheRun(ctx, base, menu, settings);
  if (U8(base, menu + s.finished) == 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
    // Read after the input was handled, so caption and row link follow the cursor's new place.
    const uint32_t row = Row(base, menu, s);
    int32_t caption = settings ? kSettingsCaption[row] : kModeFourCaption[row];
    // AcceptValue only stores the number, so the effect of row 3 on row 4 is brought up to date
    // here. It happens after the input of the same frame, which has row 4 disabled before the next
    // frame's input is handled.
    if (settings && row == kGoverningRow) {
      const int32_t h = HorizontalCursor(base, menu);
      // A cursor outside 0 to 3 uses entry 0, so the caption array is not read past its end.
      caption = kRowThreeCaptions[h >= 0 && h < 4 ? h : 0];
      ApplyDependency(base, menu);
    }
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionA, {menu, uint32_t(caption)});
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 3});
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kBothPlayers});
  ctx.r3 = idle ? 1 : 0;
}

void End(PPCContext& ctx, uint8_t* base, const SettingMenu& s, bool settings) {
  const uint32_t menu = uint32_t(ctx.r3);
  // The choices are saved only if the menu closed for a run; a cancel leaves the settings words as
  // they were when the menu opened.
  if (settings && Closing(base, menu)) {
    rex::GuestStackFrame frame(ctx, base, 4 * shell::options_record::kSettingsWordCount);
    const uint32_t words = rex::CallGuestU32(ctx, base, sh::kOptionsSettingsWords), copy = frame.Local();
    // The whole block is copied first because it is handed back whole: words that belong to no row
    // keep their present values.
    for (uint32_t w = 0; w < shell::options_record::kSettingsWordCount; ++w) {
      rex::Store32(base, copy + 4 * w, rex::Load32(base, words + 4 * w));
    }
    // Laid over the copy in word order, so the value of row 0 lands in word 1. With row 3 at 0,
    // row 4 is saved as 0 too.
    for (uint32_t r = 0; r < s.rows; ++r) SetS32(base, copy + 4 * kSettingsWordOfRow[r], Value(base, menu, s, r));
    rex::CallGuest(ctx, base, sh::kOptionsSetSettingsWords, {copy});
  }
  // Common to both menus, whether or not anything was saved.
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  if (s.title != 0) rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(menu + s.title)});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(menu + s.list)});
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {menu + s.arrows});
  ctx.r3 = 1;
}

void AcceptRow(PPCContext& ctx, uint8_t* base, const SettingMenu& s) {
  const uint32_t menu = uint32_t(ctx.r3);
  const int32_t r = VerticalCursor(base, menu);
  // A row outside the menu or a disabled one is refused with 0, and the cursor, range and arrows
  // keep their state.
  if (r < 0 || uint32_t(r) >= s.rows || U8(base, menu + s.row_disabled + uint32_t(r)) != 0) {
    ctx.r3 = 0;
    return;
  }
  // Loads the row's stored value into the horizontal cursor together with its range from 0 up to
  // the table's maximum. Skipping this on a row change would leave the previous row's value in the
  // cursor, and AcceptValue would store it in the new row.
  const int32_t value = Value(base, menu, s, uint32_t(r)), max = Max(base, s, uint32_t(r));
  SetS32(base, menu + shell::ui_menu::kCursorB, value);
  Arrows(ctx, base, menu + s.arrows, value, max);
  SetS32(base, menu + shell::ui_menu::kLastB, max);
  SetU8(base, menu + shell::ui_menu::kWrapB, 0);
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, ctx.r4});
  ctx.r3 = 1;
}

// Runs with the horizontal cursor already moved, and copies it into the current row. The number is
// not bounded again here; the range comes from the last position that AcceptRow set for the row.
void AcceptValue(PPCContext& ctx, uint8_t* base, const SettingMenu& s) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  const uint32_t row = Row(base, menu, s);
  const int32_t value = HorizontalCursor(base, menu);
  SetValue(base, menu, s, row, value);
  Arrows(ctx, base, menu + s.arrows, value, Max(base, s, row));
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetValue, {menu + s.arrows, direction});
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

// Starts the departure: the panels hide over the following frames, the arrows are released at
// once, and the finished flag stops the input handling in Update.
void TakeDown(PPCContext& ctx, uint8_t* base, uint32_t menu, const SettingMenu& s) {
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  if (s.title != 0) rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(menu + s.title)});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(menu + s.list)});
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {menu + s.arrows});
  SetU8(base, menu + s.finished, 1);
}
// Takes the menu down just as Confirm does. The two differ only in the default handler called
// first; the closing flag, read later by Update and End, decides whether a run starts and the
// settings are saved.
void Cancel(PPCContext& ctx, uint8_t* base, const SettingMenu& s) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, ctx.r4});
  TakeDown(ctx, base, menu, s);
}
void Confirm(PPCContext& ctx, uint8_t* base, const SettingMenu& s) {
  const uint32_t menu = uint32_t(ctx.r3);
  // Called before TakeDown, with the player still taken from r4 as it was passed in.
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, ctx.r4});
  TakeDown(ctx, base, menu, s);
}

// SettingsStartMenuStart (menu) -> 1: the values from the settings words, row 4 bound by row 3
void SettingsStartMenuStart(PPCContext& ctx, uint8_t* base) { Start(ctx, base, kSettings, true); }
// SettingsStartMenuUpdate (menu) -> 1 once gone; after A the run in mode 0 has been started
void SettingsStartMenuUpdate(PPCContext& ctx, uint8_t* base) { Update(ctx, base, kSettings, true); }
// SettingsStartMenuEnd (menu) -> 1; after A the values go back to the settings words
void SettingsStartMenuEnd(PPCContext& ctx, uint8_t* base) { End(ctx, base, kSettings, true); }
// SettingsStartMenuAcceptRow (menu, direction) -> 0 for a disabled row
void SettingsStartMenuAcceptRow(PPCContext& ctx, uint8_t* base) { AcceptRow(ctx, base, kSettings); }
// SettingsStartMenuAcceptValue (menu, direction) -> 1
void SettingsStartMenuAcceptValue(PPCContext& ctx, uint8_t* base) { AcceptValue(ctx, base, kSettings); }
// SettingsStartMenuCancel (menu, player)
void SettingsStartMenuCancel(PPCContext& ctx, uint8_t* base) { Cancel(ctx, base, kSettings); }
// SettingsStartMenuConfirm (menu, player)
void SettingsStartMenuConfirm(PPCContext& ctx, uint8_t* base) { Confirm(ctx, base, kSettings); }

// ModeFourSetupMenuStart (menu) -> 1: the values from the defaults
void ModeFourSetupMenuStart(PPCContext& ctx, uint8_t* base) { Start(ctx, base, kModeFour, false); }
// ModeFourSetupMenuUpdate (menu) -> 1 once gone; after A the run in mode 4 has been started
void ModeFourSetupMenuUpdate(PPCContext& ctx, uint8_t* base) { Update(ctx, base, kModeFour, false); }
// ModeFourSetupMenuEnd (menu) -> 1; nothing is kept
void ModeFourSetupMenuEnd(PPCContext& ctx, uint8_t* base) { End(ctx, base, kModeFour, false); }
// ModeFourSetupMenuAcceptRow (menu, direction) -> 0 for a disabled row
void ModeFourSetupMenuAcceptRow(PPCContext& ctx, uint8_t* base) { AcceptRow(ctx, base, kModeFour); }
// ModeFourSetupMenuAcceptValue (menu, direction) -> 1
void ModeFourSetupMenuAcceptValue(PPCContext& ctx, uint8_t* base) { AcceptValue(ctx, base, kModeFour); }
// ModeFourSetupMenuCancel (menu, player)
void ModeFourSetupMenuCancel(PPCContext& ctx, uint8_t* base) { Cancel(ctx, base, kModeFour); }
// ModeFourSetupMenuConfirm (menu, player)
void ModeFourSetupMenuConfirm(PPCContext& ctx, uint8_t* base) { Confirm(ctx, base, kModeFour); }

}  // namespace

// The table takes functions of the form (ctx, base), so the wrappers above fix the descriptor and
// the settings flag for each menu. A behaviour meant for one menu has to be tied to the flag or a
// descriptor field, since both run the same code.
REX_GUEST_FUNCTION(addr::kSettingsStartMenuStart, SettingsStartMenuStart)
REX_GUEST_FUNCTION(addr::kSettingsStartMenuUpdate, SettingsStartMenuUpdate)
REX_GUEST_FUNCTION(addr::kSettingsStartMenuEnd, SettingsStartMenuEnd)
REX_GUEST_FUNCTION(addr::kSettingsStartMenuAcceptRow, SettingsStartMenuAcceptRow)
REX_GUEST_FUNCTION(addr::kSettingsStartMenuAcceptValue, SettingsStartMenuAcceptValue)
REX_GUEST_FUNCTION(addr::kSettingsStartMenuCancel, SettingsStartMenuCancel)
REX_GUEST_FUNCTION(addr::kSettingsStartMenuConfirm, SettingsStartMenuConfirm)
REX_GUEST_FUNCTION(addr::kModeFourSetupMenuStart, ModeFourSetupMenuStart)
REX_GUEST_FUNCTION(addr::kModeFourSetupMenuUpdate, ModeFourSetupMenuUpdate)
REX_GUEST_FUNCTION(addr::kModeFourSetupMenuEnd, ModeFourSetupMenuEnd)
REX_GUEST_FUNCTION(addr::kModeFourSetupMenuAcceptRow, ModeFourSetupMenuAcceptRow)
REX_GUEST_FUNCTION(addr::kModeFourSetupMenuAcceptValue, ModeFourSetupMenuAcceptValue)
REX_GUEST_FUNCTION(addr::kModeFourSetupMenuCancel, ModeFourSetupMenuCancel)
REX_GUEST_FUNCTION(addr::kModeFourSetupMenuConfirm, ModeFourSetupMenuConfirm)

}  // namespace game::screens::menus
