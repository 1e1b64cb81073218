// The control configuration menu: six game functions each bound to one of eleven button codes (a row
// value is the code's position in the table, and the values wrap), and the vibration switch, which
// pulses the pad when switched on. One button asks whether to restore the bindings of preset 0. The
// end writes the bindings and the switch into the player's control block and saves a change (or
// leaves the save to the game scene).
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "options_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

// Cursor A of the menu selects the row and cursor B holds that row's value. The bindings come
// first, from row 0, and the vibration row ends the list.
constexpr uint32_t kBindingRows = options_set::kControlConfigBindingRows, kVibrationRow = options_set::kControlConfigVibrationRow;
// Serves both as the highest value cursor B may take on a binding row and as the bound checked
// before the code table is read; with eleven codes it is 10.
constexpr int32_t kLastBinding = int32_t(addr::kButtonCodeCount) - 1;
constexpr int32_t kTransitionParam = 14, kKind = 25, kCaptionBrowse = 30, kCaptionDialog = 0;
constexpr uint32_t kQuestionText = 720, kRestoreButton = 1;
// Offsets inside the player's control block. The codes are 16 bits wide, so six of them starting
// at byte 36 fill bytes 36 to 47 and end exactly at the block's 48 bytes.
constexpr uint32_t kBlockSize = 48, kVibrationByte = 4, kCodes = 36;
// The pulse that answers switching vibration on: frames, priority, motor, force, level.
constexpr uint32_t kPulseFrames = 10, kPulsePriority = 0, kPulseMotor = uint32_t(-1), kPulseForce = 1;
constexpr double kPulseLevel = 1.0;

uint32_t Transition(uint32_t menu) { return menu + options_set::kControlConfigTransition; }
uint32_t Dialog(uint32_t menu) { return menu + options_set::kControlConfigDialog; }
uint32_t Arrows(uint32_t menu) { return menu + options_set::kControlConfigArrows; }
// Holds a 32-bit table index, not a button code, hence the step of 4; row 2 lies 8 bytes past row
// 0.
uint32_t Binding(uint32_t menu, uint32_t row) { return menu + options_set::kControlConfigBindings + 4 * row; }
uint32_t Vibration(uint32_t menu) { return menu + options_set::kControlConfigVibration; }
// The row is tested signed, so a negative cursor is refused before callers cast it to unsigned for
// Binding.
bool BindingRow(int32_t row) { return row >= 0 && row < int32_t(kBindingRows); }

void SetArrows(PPCContext& ctx, uint8_t* base, uint32_t menu, bool left, bool right) {
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {Arrows(menu), uint32_t(-1), left ? 1u : 0u});
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {Arrows(menu), 1, right ? 1u : 0u});
}
// The switch doesn't wrap, so an arrow shows only where a step is left: value 0 gives the right
// arrow alone, value 1 the left alone.
void SetSwitchArrows(PPCContext& ctx, uint8_t* base, uint32_t menu, int32_t value) {
  SetArrows(ctx, base, menu, value > 0, value < 1);
}

// Each code's first position in the table; a code not in it is 0.
void ButtonCodesToIndices(PPCContext& ctx, uint8_t* base) {
  // Both pointers are guest addresses: r3 receives 32-bit indices and r4 supplies 16-bit codes.
  // Start passes the player's block and Update passes a loaded preset, both at the same code
  // offset.
  const uint32_t out = uint32_t(ctx.r3), codes = uint32_t(ctx.r4);
  for (uint32_t i = 0; i < kBindingRows; ++i) {
    const uint16_t code = rex::Load16(base, codes + 2 * i);
    uint32_t index = 0;
    for (uint32_t k = 0; k < addr::kButtonCodeCount; ++k) {
      if (rex::Load16(base, addr::kButtonCodes + 2 * k) == code) {
        index = k;
        break;
      }
    }
    rex::Store32(base, out + 4 * i, index);
  }
}

void ControlConfigMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  ConstructDialogMenu(ctx, base, menu, addr::kControlConfigMenuVtable,
                      options_set::kControlConfigTransition, options_set::kControlConfigDialog);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {Arrows(menu)});
  // A constructor hands back its object in r3, and the calls above may have changed that register,
  // so the saved address is put back.
  ctx.r3 = menu;
}
void ControlConfigMenuDestruct(PPCContext& ctx, uint8_t* base) {
  // The menu is not an argument here; it travels in ctx as this function received it, so r3 must
  // not be changed before the call.
  DestructDialogMenu(ctx, base, options_set::kControlConfigTransition, options_set::kControlConfigDialog);
}
void ControlConfigMenuDelete(PPCContext& ctx, uint8_t* base) {
  DeleteMenu(ctx, base, addr::kControlConfigMenuDestruct);
}

void ControlConfigMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  OpenMenu(ctx, base, menu, 0, SceneThree(base) ? 0u : 1u);
  // The menu opens on its last row, the vibration switch. The cursor B settings made here
  // therefore have to match what OnVertical sets for that row: last value 1 and no wrapping.
  SetS32(base, menu + shell::ui_menu::kLastA, int32_t(kVibrationRow));
  rex::Store8(base, menu + shell::ui_menu::kWrapA, 1);
  SetS32(base, menu + shell::ui_menu::kLastB, 1);
  SetS32(base, menu + shell::ui_menu::kCursorA, int32_t(kVibrationRow));
  rex::Store8(base, menu + shell::ui_menu::kWrapB, 0);
  const uint32_t block =
      rex::CallGuest(ctx, base, sh::kOptionsControlBlockForPlayer, {rex::Load32(base, menu + options_set::kControlConfigPlayerMode)});
  // From here on the menu edits its own copies of the switch and the bindings. The player's block
  // is not written until End, so Draw and the move handlers must use these fields.
  SetS32(base, Vibration(menu), rex::Load8(base, block + kVibrationByte));
  rex::CallGuest(ctx, base, addr::kButtonCodesToIndices, {Binding(menu, 0), block + kCodes});
  const int32_t value = rex::LoadS32(base, Vibration(menu));
  // Cursor B mirrors the current row's stored value. If it were left stale, the next horizontal
  // move would start from the wrong value and store the result.
  SetS32(base, menu + shell::ui_menu::kCursorB, value);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {Arrows(menu)});
  SetSwitchArrows(ctx, base, menu, value);
  ShowTransition(ctx, base, Transition(menu), kTransitionParam, kKind);
  rex::Store8(base, menu + options_set::kControlConfigDone, 0);
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {Dialog(menu)});
  // With this flag clear, Update goes straight to the menu's input and doesn't ask the dialog for
  // an answer.
  rex::Store8(base, menu + options_set::kControlConfigDialogOpen, 0);
  ctx.r3 = 1;
}

void ControlConfigMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), dialog = Dialog(menu);
  const uint32_t mode = rex::Load32(base, menu + options_set::kControlConfigPlayerMode);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {Transition(menu)});
  // Input is narrowed to this menu's player for the length of the update. Every way out goes
  // through leave, which sets it to 2 again; a plain return would keep the narrowed setting.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {mode});
  // Both captions are cleared on each update and set again below only where they apply, so none
  // outlasts its state.
  SetS32(base, menu + shell::ui_menu::kCaptionA, shell::ui_menu::kNoCaption);
  SetS32(base, menu + shell::ui_menu::kCaptionB, shell::ui_menu::kNoCaption);
  const auto leave = [&](uint32_t result) {
    rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
    ctx.r3 = result;
  };
  // While the question is unanswered the menu takes no input. An answer above 0 changes no binding
  // and falls through, so the menu handles input again in the same update.
  if (rex::Load8(base, menu + options_set::kControlConfigDialogOpen) != 0) {
    SetS32(base, menu + shell::ui_menu::kCaptionB, kCaptionDialog);
    const int32_t answer = rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {dialog});
    if (answer < 0) return leave(0);  // still asking
    rex::Store8(base, menu + options_set::kControlConfigDialogOpen, 0);
    if (answer == 0) {  // restore the bindings of preset 0; vibration keeps its value
      // The scratch area is laid out like a control block, but only its codes are filled and read;
      // its vibration byte is never used.
      rex::GuestStackFrame frame(ctx, base, kBlockSize);
      const uint32_t local = frame.Local();
      rex::CallGuest(ctx, base, in::kControlPresetLoad, {local + kCodes, 0});
      rex::CallGuest(ctx, base, addr::kButtonCodesToIndices, {Binding(menu, 0), local + kCodes});
      // Cursor B still holds the index from before the restore, so it is reloaded on a binding
      // row. On the vibration row it is already right, because the restore doesn't touch the
      // switch.
      const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
      if (BindingRow(row)) SetS32(base, menu + shell::ui_menu::kCursorB, rex::LoadS32(base, Binding(menu, uint32_t(row))));
      return leave(0);
    }
  }
  // Finished needs both the menu's layers gone and the transition idle; the transition is asked
  // only once the layers are gone. It is worked out before input is handled, so this update's
  // input can't alter the result.
  const bool finished =
      rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) == 0 && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {Transition(menu)}) != 0;
  // Once the done flag is set, neither the restore button nor the menu's input is looked at, while
  // the transition above keeps advancing until finished holds.
  if (rex::Load8(base, menu + options_set::kControlConfigDone) == 0) {
    // A result of 0 counts as a press; only a negative one means none. The button is tested first,
    // so the update that opens the dialog passes no input to the menu.
    if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kRestoreButton, 0}) >= 0) {
      rex::CallGuest(ctx, base, in::kUiSoundConfirm);
      rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
      rex::CallGuest(ctx, base, tl::kRegistryAddChild, {dialog, addr::kControlConfigDialogName});
      rex::CallGuest(ctx, base, sh::kResultTaskAskChoice, {dialog, 1});
      rex::Store32(base, dialog + shell::result_task::kPlayerMode, mode);
      rex::Store32(base, dialog + shell::result_task::kMessageText, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kQuestionText}));
      // Raised last, once the task is set up and asking, so the next update takes the dialog
      // branch above.
      rex::Store8(base, menu + options_set::kControlConfigDialogOpen, 1);
    } else {
      rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
      if (rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) != 0) SetS32(base, menu + shell::ui_menu::kCaptionB, kCaptionBrowse);
    }
  }
  leave(finished ? 1 : 0);
}

void ControlConfigMenuOnVertical(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  // Cursor A already names the row moved to. The rest fits cursor B to it: arriving at a binding
  // row that stores index 4 gives range 0 to 10, wrapping, cursor 4 and both arrows lit.
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  if (BindingRow(row)) {
    SetS32(base, menu + shell::ui_menu::kLastB, kLastBinding);
    rex::Store8(base, menu + shell::ui_menu::kWrapB, 1);
    SetS32(base, menu + shell::ui_menu::kCursorB, rex::LoadS32(base, Binding(menu, uint32_t(row))));
    SetArrows(ctx, base, menu, true, true);  // the bindings wrap
  } else if (row == int32_t(kVibrationRow)) {
    rex::Store8(base, menu + shell::ui_menu::kWrapB, 0);
    SetS32(base, menu + shell::ui_menu::kLastB, 1);
    const int32_t value = rex::LoadS32(base, Vibration(menu));
    SetS32(base, menu + shell::ui_menu::kCursorB, value);
    SetSwitchArrows(ctx, base, menu, value);
  } else {
    // A row that is neither a binding nor the switch has nothing to choose, so its range shrinks
    // to the single value 0.
    SetS32(base, menu + shell::ui_menu::kLastB, 0);
    rex::Store8(base, menu + shell::ui_menu::kWrapB, 0);
  }
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

void ControlConfigMenuOnHorizontal(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  // Cursor B has already moved, so its value is stored as it stands. A step right from index 10 on
  // a binding row wraps to 0, and 0 is what gets stored.
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA), value = rex::LoadS32(base, menu + shell::ui_menu::kCursorB);
  if (BindingRow(row)) {
    SetS32(base, Binding(menu, uint32_t(row)), value);
  } else if (row == int32_t(kVibrationRow)) {
    SetS32(base, Vibration(menu), value);
    SetSwitchArrows(ctx, base, menu, value);
    if (value != 0) {  // forced, even while the player's own vibration is off
      // The level is a floating-point argument and goes in f1, outside the integer argument list,
      // so it must be set right before the call.
      ctx.f1 = kPulseLevel;
      rex::CallGuest(ctx, base, in::kPlayerVibrationStart,
                     {rex::Load32(base, menu + options_set::kControlConfigPlayerMode), 1, kPulseFrames, kPulsePriority, kPulseMotor,
                      kPulseForce});
    }
  }
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetValue, {Arrows(menu), direction});
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

void ControlConfigMenuOnConfirm(PPCContext& ctx, uint8_t* base) {
  // Nothing is saved on confirming; the edited values stay in the menu until End writes them.
  ConfirmArrowsMenu(ctx, base, options_set::kControlConfigTransition, options_set::kControlConfigArrows, options_set::kControlConfigDone);
}

// The block is written back even unchanged; only a reported change saves.
void ControlConfigMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), mode = rex::Load32(base, menu + options_set::kControlConfigPlayerMode);
  rex::GuestStackFrame frame(ctx, base, kBlockSize);
  const uint32_t block = frame.Local();
  // The whole block is copied first because applying it hands over all 48 bytes. Fields this menu
  // doesn't edit thus keep the player's current values; only byte 4 and bytes 36 to 47 are
  // replaced below.
  rex::CopyToGuest(base, block, rex::HostPtr(base, rex::CallGuestU32(ctx, base, sh::kOptionsControlBlockForPlayer, {mode})),
                   kBlockSize);
  for (uint32_t i = 0; i < kBindingRows; ++i) {
    const int32_t index = rex::LoadS32(base, Binding(menu, i));
    const uint32_t k = index >= 0 && index <= kLastBinding ? uint32_t(index) : 0;  // no read past the table
    // Turns the index back into a code, reversing ButtonCodesToIndices. With index 3 on row 1, the
    // code at table offset 6 goes to block offset 38.
    rex::Store16(base, block + kCodes + 2 * i, rex::Load16(base, addr::kButtonCodes + 2 * k));
  }
  rex::Store8(base, block + kVibrationByte, rex::LoadS32(base, Vibration(menu)) != 0 ? 1 : 0);
  // The result tells whether anything changed. If so, a nonzero options context only marks a
  // profile save as pending, while a zero one saves at once for the pad of this player.
  if (rex::CallGuestU8(ctx, base, sh::kOptionsApplyControlBlock, {mode, block}) != 0) {
    if (rex::LoadS32(base, addr::kOptionsContext) != 0) {
      rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {1});
    } else {
      rex::CallGuest(ctx, base, sh::kOptionsSave, {1, rex::CallGuestU32(ctx, base, in::kInputPlayerPad, {mode})});
    }
  }
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {Transition(menu)});
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {Arrows(menu)});
  ctx.r3 = 1;
}

}  // namespace

// Binds each function to its guest address. Start and Update reach ButtonCodesToIndices through
// that address too, not by a direct call, so its register arguments must keep their order.
REX_GUEST_FUNCTION(addr::kButtonCodesToIndices, ButtonCodesToIndices)
REX_GUEST_FUNCTION(addr::kControlConfigMenuConstruct, ControlConfigMenuConstruct)
REX_GUEST_FUNCTION(addr::kControlConfigMenuDestruct, ControlConfigMenuDestruct)
REX_GUEST_FUNCTION(addr::kControlConfigMenuDelete, ControlConfigMenuDelete)
REX_GUEST_FUNCTION(addr::kControlConfigMenuStart, ControlConfigMenuStart)
REX_GUEST_FUNCTION(addr::kControlConfigMenuUpdate, ControlConfigMenuUpdate)
REX_GUEST_FUNCTION(addr::kControlConfigMenuOnVertical, ControlConfigMenuOnVertical)
REX_GUEST_FUNCTION(addr::kControlConfigMenuOnHorizontal, ControlConfigMenuOnHorizontal)
REX_GUEST_FUNCTION(addr::kControlConfigMenuOnConfirm, ControlConfigMenuOnConfirm)
REX_GUEST_FUNCTION(addr::kControlConfigMenuEnd, ControlConfigMenuEnd)

}  // namespace game::hud
