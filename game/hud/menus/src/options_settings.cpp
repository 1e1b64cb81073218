// The settings menu: eight values of options record 0 (the two volume levels, settings words 5-9 and
// the auto-save word), each stepped between 0 and its row's largest value without wrapping. The
// volumes act on the live options while the player moves; the rest is committed at the end, and a
// changed record is saved to the profile, or the save is left to the game scene when the set was
// opened from the in-game menu (which also limits the menu to the two volume rows).
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/top_level/addresses.h"
#include "options_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

// Upper bound for the value, hidden and caption arrays alike. Row numbers are signed in the menu,
// so the loops and tests below cast on one side.
constexpr uint32_t kRows = options_set::kSettingsRows;
// Indexed by row, not by settings word: row 7, the auto-save row, takes the last entry, 142.
constexpr int32_t kCaptions[kRows] = {140, 141, 143, 144, 145, 146, 147, 142};
constexpr int32_t kTransitionParam = 14, kKindFull = 18, kKindVolumesOnly = 12;
// The count of 10 covers words 0-9, so the end step can copy the whole block and write back words
// 0-4 as they were.
constexpr uint32_t kFirstWord = 5, kWordRows = 5, kSettingsWordCount = 10;  // rows 2-6: words 5-9
constexpr uint32_t kAutoSaveRow = 7;

uint32_t Transition(uint32_t menu) { return menu + options_set::kSettingsTransition; }
uint32_t Arrows(uint32_t menu) { return menu + options_set::kSettingsArrows; }
uint32_t Value(uint32_t menu, uint32_t row) { return menu + options_set::kSettingsValues + 4 * row; }
// Reads a signed word from a guest table with one entry per row. The row is not checked here, so a
// cursor must pass ValueRow first.
int32_t Largest(uint8_t* base, uint32_t row) { return rex::LoadS32(base, addr::kOptionsSettingsLargestValues + 4 * row); }
bool ValueRow(int32_t row) { return row >= 0 && row < int32_t(kRows); }

// Side -1 is flagged while the value can still go down, side 1 while it can go up. With a largest
// value of 10, value 0 gives flags 0 and 1, value 4 gives 1 and 1, and value 10 gives 1 and 0.
void SetArrows(PPCContext& ctx, uint8_t* base, uint32_t menu, int32_t value, int32_t largest) {
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {Arrows(menu), uint32_t(-1), value > 0 ? 1u : 0u});
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {Arrows(menu), 1, value < largest ? 1u : 0u});
}

void OptionsSettingsMenuConstruct(PPCContext& ctx, uint8_t* base) {
  // The guest calls below share this context and may overwrite r3, so the menu address is taken
  // first and put back as the result.
  const uint32_t menu = uint32_t(ctx.r3);
  MenuBase(ctx, base, menu, addr::kOptionsSettingsMenuVtable);
  ConstructTransition(ctx, base, Transition(menu));
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {Arrows(menu)});
  ctx.r3 = menu;
}
// The helper takes the transition's offset within the menu, not its address.
void OptionsSettingsMenuDelete(PPCContext& ctx, uint8_t* base) {
  DeleteTransitionMenu(ctx, base, options_set::kSettingsTransition);
}

// Fills the menu's own copy of the settings, which the move handlers edit and the end step
// commits. Cursor A is the row and wraps; cursor B is the current row's value and does not.
void OptionsSettingsMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const uint32_t enabled = SceneThree(base) ? 0 : 1;
  OpenMenu(ctx, base, menu, enabled, enabled);
  SetS32(base, menu + shell::ui_menu::kCursorA, 0);
  rex::Store8(base, menu + shell::ui_menu::kWrapA, 1);
  const bool volumes_only = rex::LoadS32(base, addr::kOptionsContext) == 1;
  // The last row is inclusive: 1 leaves rows 0 and 1, 7 leaves all eight.
  SetS32(base, menu + shell::ui_menu::kLastA, volumes_only ? 1 : int32_t(kRows) - 1);
  const int32_t kind = volumes_only ? kKindVolumesOnly : kKindFull;
  SetS32(base, menu + shell::ui_menu::kLastB, Largest(base, 0));
  rex::Store8(base, menu + shell::ui_menu::kWrapB, 0);

  const uint32_t levels = rex::CallGuestU32(ctx, base, sh::kOptionsVolumeLevels);
  const uint32_t words = rex::CallGuestU32(ctx, base, sh::kOptionsSettingsWords);
  const uint32_t auto_save = rex::CallGuestU32(ctx, base, sh::kOptionsAutoSaveWord);
  const int32_t first = rex::LoadS32(base, levels), second = rex::LoadS32(base, levels + 4);
  // The volume rows are in the opposite order to the record: row 0 holds the second level and row
  // 1 the first. The same swap is needed wherever the levels are written back.
  SetS32(base, Value(menu, 0), second);
  SetS32(base, Value(menu, 1), first);
  // i = 0 puts word 5 in row 2, and i = 4 puts word 9 in row 6.
  for (uint32_t i = 0; i < kWordRows; ++i) SetS32(base, Value(menu, 2 + i), rex::LoadS32(base, words + 4 * (kFirstWord + i)));
  SetS32(base, Value(menu, kAutoSaveRow), rex::LoadS32(base, auto_save));
  const int32_t value = rex::LoadS32(base, Value(menu, 0));
  // Cursor B must start at row 0's value, because a horizontal move stores cursor B into the row
  // under cursor A.
  SetS32(base, menu + shell::ui_menu::kCursorB, value);
  // Moving a volume row overwrites the live levels, so the starting pair is kept for the end step
  // to detect a change.
  SetS32(base, menu + options_set::kSettingsFirstLevelAtStart, first);
  SetS32(base, menu + options_set::kSettingsSecondLevelAtStart, second);
  for (uint32_t row = 0; row < kRows; ++row) rex::Store8(base, menu + options_set::kSettingsHidden + row, 0);

  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {Arrows(menu)});
  SetArrows(ctx, base, menu, value, Largest(base, 0));
  ShowTransition(ctx, base, Transition(menu), kTransitionParam, kind);
  rex::Store8(base, menu + options_set::kSettingsDone, 0);
  ctx.r3 = 1;
}

void OptionsSettingsMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {Transition(menu)});
  // Input is limited to the menu's player mode while it is handled, then set to 2 before
  // returning, on the finished path too.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {rex::Load32(base, menu + options_set::kSettingsPlayerMode)});
  SetS32(base, menu + shell::ui_menu::kCaptionA, shell::ui_menu::kNoCaption);
  SetS32(base, menu + shell::ui_menu::kCaptionB, shell::ui_menu::kNoCaption);
  // Worked out before input is handled, so a confirm in this update cannot alter this update's
  // result. Both conditions must hold: no menu layer alive and the transition idle.
  const bool finished =
      rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) == 0 && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {Transition(menu)}) != 0;
  // Once confirmed, the menu takes no more input and both captions stay at none.
  if (rex::Load8(base, menu + options_set::kSettingsDone) == 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
    // Read after the input step, so the caption matches a row reached in this same update.
    const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
    SetS32(base, menu + shell::ui_menu::kCaptionA, ValueRow(row) ? kCaptions[row] : shell::ui_menu::kNoCaption);
    // Caption B appears under the same condition that lets a confirm through.
    if (rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) != 0) SetS32(base, menu + shell::ui_menu::kCaptionB, 0);
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
  ctx.r3 = finished ? 1 : 0;
}

// (menu, direction) -> 0 for a hidden row, which the input step passes over.
void OptionsSettingsMenuOnVertical(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  // The range test comes first so that a negative or too large row never indexes the hidden bytes.
  if (ValueRow(row) && rex::Load8(base, menu + options_set::kSettingsHidden + uint32_t(row)) != 0) {
    ctx.r3 = 0;
    return;
  }
  if (!ValueRow(row)) {
    SetS32(base, menu + shell::ui_menu::kLastB, 0);
  } else {
    const int32_t value = rex::LoadS32(base, Value(menu, uint32_t(row))), largest = Largest(base, uint32_t(row));
    // Cursor B is shared by all rows, so it and its limit are reloaded for the new row; otherwise
    // the next horizontal move would store the previous row's value here.
    SetS32(base, menu + shell::ui_menu::kCursorB, value);
    SetArrows(ctx, base, menu, value, largest);
    SetS32(base, menu + shell::ui_menu::kLastB, largest);
  }
  rex::Store8(base, menu + shell::ui_menu::kWrapB, 0);
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

void OptionsSettingsMenuOnHorizontal(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  if (!ValueRow(row)) {
    ctx.r3 = 0;
    return;
  }
  // Cursor B already holds the stepped value. It is not clamped here: its limit is the LastB set
  // on the last row change.
  const int32_t value = rex::LoadS32(base, menu + shell::ui_menu::kCursorB);
  SetS32(base, Value(menu, uint32_t(row)), value);
  if (row <= 1) {  // the volumes take effect at once
    rex::GuestStackFrame frame(ctx, base, 8);
    const uint32_t pair = frame.Local();
    rex::CopyToGuest(base, pair, rex::HostPtr(base, rex::CallGuestU32(ctx, base, sh::kOptionsVolumeLevels)), 8);
    // Both levels are sent even if one moved, swapped back to record order: row 1 first, row 0
    // second.
    SetS32(base, pair, rex::LoadS32(base, Value(menu, 1)));
    SetS32(base, pair + 4, rex::LoadS32(base, Value(menu, 0)));
    rex::CallGuest(ctx, base, sh::kOptionsSetVolumeLevels, {pair});
  }
  SetArrows(ctx, base, menu, value, Largest(base, uint32_t(row)));
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetValue, {Arrows(menu), direction});
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

// While the save job runs, the press is dropped with no state changed. Otherwise this only starts
// the closing; the values are committed in the end step.
void OptionsSettingsMenuOnConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  if (rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) == 0) return;  // A waits for the save job
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, player});
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {Arrows(menu)});
  rex::Store8(base, menu + options_set::kSettingsDone, 1);
}

// Commits the rows however the menu ended; the record is written back even unchanged.
void OptionsSettingsMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // One scratch block of 52 bytes: ten words at 0, two levels at 40, the auto-save word at 48.
  rex::GuestStackFrame frame(ctx, base, 4 * kSettingsWordCount + 8 + 4);
  const uint32_t words = frame.Local(), levels = words + 4 * kSettingsWordCount, auto_save = levels + 8;
  rex::CopyToGuest(base, words, rex::HostPtr(base, rex::CallGuestU32(ctx, base, sh::kOptionsSettingsWords)),
                   4 * kSettingsWordCount);
  rex::CopyToGuest(base, levels, rex::HostPtr(base, rex::CallGuestU32(ctx, base, sh::kOptionsVolumeLevels)), 8);
  rex::Store32(base, auto_save, rex::Load32(base, rex::CallGuestU32(ctx, base, sh::kOptionsAutoSaveWord)));

  bool changed = false;
  // Compares a row with the copied record word at a guest address and overwrites the copy only if
  // they differ. The record itself is untouched until the setters run.
  const auto commit = [&](uint32_t row, uint32_t at) {
    const int32_t value = rex::LoadS32(base, Value(menu, row));
    if (value != rex::LoadS32(base, at)) {
      SetS32(base, at, value);
      changed = true;
    }
  };
  commit(0, levels + 4);
  commit(1, levels);
  for (uint32_t i = 0; i < kWordRows; ++i) commit(2 + i, words + 4 * (kFirstWord + i));
  commit(kAutoSaveRow, auto_save);
  // The volumes were applied while moving: compare them with the levels the menu found.
  if (rex::LoadS32(base, Value(menu, 0)) != rex::LoadS32(base, menu + options_set::kSettingsSecondLevelAtStart) ||
      rex::LoadS32(base, Value(menu, 1)) != rex::LoadS32(base, menu + options_set::kSettingsFirstLevelAtStart)) {
    changed = true;
  }
  // The setters run before any save is requested, so the record already holds the new values.
  rex::CallGuest(ctx, base, sh::kOptionsSetSettingsWords, {words});
  rex::CallGuest(ctx, base, sh::kOptionsSetVolumeLevels, {levels});
  rex::CallGuest(ctx, base, sh::kOptionsSetAutoSaveWord, {auto_save});
  if (changed) {
    // Any nonzero context defers the save, though only context 1 limits the rows. With context 0
    // the player mode is turned into a pad and the save starts here.
    if (rex::LoadS32(base, addr::kOptionsContext) != 0) {
      rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {1});
    } else {
      const uint32_t pad = rex::CallGuestU32(ctx, base, in::kInputPlayerPad, {rex::Load32(base, menu + options_set::kSettingsPlayerMode)});
      rex::CallGuest(ctx, base, sh::kOptionsSave, {1, pad});
    }
  }
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {Transition(menu)});
  // The arrows are released here as well as on confirm, since the menu can end without one.
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {Arrows(menu)});
  ctx.r3 = 1;
}

}  // namespace

// The handlers have internal linkage, so these entries are what tie them to their guest addresses.
REX_GUEST_FUNCTION(addr::kOptionsSettingsMenuConstruct, OptionsSettingsMenuConstruct)
REX_GUEST_FUNCTION(addr::kOptionsSettingsMenuDelete, OptionsSettingsMenuDelete)
REX_GUEST_FUNCTION(addr::kOptionsSettingsMenuStart, OptionsSettingsMenuStart)
REX_GUEST_FUNCTION(addr::kOptionsSettingsMenuUpdate, OptionsSettingsMenuUpdate)
REX_GUEST_FUNCTION(addr::kOptionsSettingsMenuOnVertical, OptionsSettingsMenuOnVertical)
REX_GUEST_FUNCTION(addr::kOptionsSettingsMenuOnHorizontal, OptionsSettingsMenuOnHorizontal)
REX_GUEST_FUNCTION(addr::kOptionsSettingsMenuOnConfirm, OptionsSettingsMenuOnConfirm)
REX_GUEST_FUNCTION(addr::kOptionsSettingsMenuEnd, OptionsSettingsMenuEnd)

}  // namespace game::hud
