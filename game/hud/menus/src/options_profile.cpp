// The profile save and load menu: three rows that write the options record to the user's storage or
// read it back, the read confirmed first by a yes/no dialog. The first row is hidden from the start.
// The menu freezes while a save job runs and closes itself (the dialog first) when the user of the
// player's pad is no longer ready.
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "options_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

// Runs a three-row menu whose confirm either starts a save at once or opens a question dialog held
// inside the menu. Update wraps Step, which works as a series of gates: a busy content task, an
// open dialog, a yes answer waiting to be acted on, and only then browsing. OnConfirm never loads
// anything itself; Step picks up the dialog's answer in a later frame. Leave starts the closing,
// and the done byte it sets keeps input off until the layers and the transition have run out.
constexpr uint32_t kRows = 3;
// Indexed by the cursor row, so row 1 has caption 160.
constexpr int32_t kCaptions[kRows] = {159, 160, 161};
constexpr int32_t kCaptionBrowse = 3, kCaptionDialog = 0, kTransitionParam = 14, kKind = 12;
// The row constants are cursor values; OnConfirm compares the cursor with them.
constexpr uint32_t kSaveRow = 0, kLoadRow = 1, kSaveRawRow = 2, kQuestionText = 629;

uint32_t Transition(uint32_t menu) { return menu + options_set::kProfileSaveLoadTransition; }
uint32_t Dialog(uint32_t menu) { return menu + options_set::kProfileSaveLoadDialog; }
// One byte per row, side by side; nonzero hides the row.
uint32_t Hidden(uint32_t menu, uint32_t row) { return menu + options_set::kProfileSaveLoadHidden + row; }
// Shared by the cancel and by the loss of the user. It only starts the closing; Step reports the
// end later.
void Leave(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  rex::Store8(base, menu + options_set::kProfileSaveLoadDone, 1);
}

void ProfileSaveLoadMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  ConstructDialogMenu(ctx, base, menu, addr::kProfileSaveLoadMenuVtable,
                      options_set::kProfileSaveLoadTransition, options_set::kProfileSaveLoadDialog);
  ctx.r3 = menu;
}
void ProfileSaveLoadMenuDestruct(PPCContext& ctx, uint8_t* base) {
  DestructDialogMenu(ctx, base, options_set::kProfileSaveLoadTransition, options_set::kProfileSaveLoadDialog);
}
void ProfileSaveLoadMenuDelete(PPCContext& ctx, uint8_t* base) {
  DeleteMenu(ctx, base, addr::kProfileSaveLoadMenuDestruct);
}

void ProfileSaveLoadMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // One switch for both layers: 0 in scene 3, otherwise 1.
  const uint32_t enabled = SceneThree(base) ? 0 : 1;
  OpenMenu(ctx, base, menu, enabled, enabled);
  // The highest cursor value, 2 for three rows, with wrapping switched on.
  SetS32(base, menu + shell::ui_menu::kLastA, int32_t(kRows) - 1);
  rex::Store8(base, menu + shell::ui_menu::kWrapA, 1);
  for (uint32_t row = 0; row < kRows; ++row) rex::Store8(base, Hidden(menu, row), row == kSaveRow ? 1 : 0);
  // Row 0 is hidden, so the cursor starts on the first visible row.
  SetS32(base, menu + shell::ui_menu::kCursorA, int32_t(kLoadRow));
  ShowTransition(ctx, base, Transition(menu), kTransitionParam, kKind);
  rex::Store8(base, menu + options_set::kProfileSaveLoadDone, 0);
  // Step takes result 0 as a yes whenever the dialog is not registered, so the dialog has to be
  // initialised before the first update.
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {Dialog(menu)});
  ctx.r3 = 1;
}

// Returns whether the menu has finished; only the browsing step can finish it.
bool Step(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  // This comes before every other test, so the dialog, the user check and the input all wait for
  // the job.
  if (rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) == 0) return false;  // frozen while a save job runs
  const uint32_t pad = rex::CallGuestU32(ctx, base, in::kInputPlayerPad,
                                         {rex::Load32(base, menu + options_set::kProfileSaveLoadPlayerMode)}),
                 dialog = Dialog(menu);
  // An open dialog keeps the menu from taking input. If the user is gone, only the dialog is asked
  // to end here; the menu's own check follows in a later frame, once the dialog has left the
  // registry.
  if (rex::CallGuestU8(ctx, base, tl::kRegistryContains, {dialog}) != 0) {
    SetS32(base, menu + shell::ui_menu::kCaptionB, kCaptionDialog);
    if (rex::CallGuestU8(ctx, base, services::addr::kIsUserReadyOrActive, {pad}) == 0)
      rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {dialog});
    return false;
  }
  if (rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {dialog}) == 0) {  // yes: read the record back
    rex::CallGuest(ctx, base, sh::kOptionsLoad, {0, 0, pad});
    // Initialising the dialog again discards the yes; otherwise the next frame would load the
    // record again.
    rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
    return false;
  }
  SetS32(base, menu + shell::ui_menu::kCaptionA, shell::ui_menu::kNoCaption);
  // Worked out before any Leave below, so a closing begun in this frame is judged from the next
  // one on.
  const bool finished =
      rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) == 0 && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {Transition(menu)}) != 0;
  // While closing, the menu skips the user check and the input, and both captions stay empty.
  if (rex::Load8(base, menu + options_set::kProfileSaveLoadDone) != 0) return finished;
  if (rex::CallGuestU8(ctx, base, services::addr::kIsUserReadyOrActive, {pad}) ==
      0) {  // the user has gone: the menu closes itself
    Leave(ctx, base, menu);
    return finished;
  }
  // A confirm in an earlier frame may have left this set although the menu stays open, so it is
  // cleared before new input is read.
  rex::Store8(base, menu + shell::ui_menu::kChoiceTaken, 0);
  rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
  // Read after the input, so the caption follows a cursor move in the same frame. A row outside 0
  // to 2 gets no caption instead of reading past the table.
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  SetS32(base, menu + shell::ui_menu::kCaptionA, row >= 0 && row < int32_t(kRows) ? kCaptions[row] : shell::ui_menu::kNoCaption);
  SetS32(base, menu + shell::ui_menu::kCaptionB, kCaptionBrowse);
  return finished;
}

void ProfileSaveLoadMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {Transition(menu)});
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {rex::Load32(base, menu + options_set::kProfileSaveLoadPlayerMode)});
  // Step sets this again only for the dialog or while browsing, so the caption is empty during a
  // save job and while closing.
  SetS32(base, menu + shell::ui_menu::kCaptionB, shell::ui_menu::kNoCaption);
  const bool finished = Step(ctx, base, menu);
  // Step's early returns all come back here, so the input mode set above is replaced whichever
  // gate ended the step.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
  ctx.r3 = finished ? 1 : 0;
}

// (menu, direction) -> 0 for a hidden row, which the input step passes over.
void ProfileSaveLoadMenuOnVertical(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  // Judges the row the cursor holds now; the direction is only passed on. The range is tested
  // first, so no byte outside the three flags is read. Row 0 answers 0, rows 1 and 2 answer 1.
  if (row < 0 || row >= int32_t(kRows) || rex::Load8(base, Hidden(menu, uint32_t(row))) != 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

void ProfileSaveLoadMenuOnCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, player});
  Leave(ctx, base, menu);
}

// The menu stays open; the closing byte the confirm sets is cleared by the next update.
void ProfileSaveLoadMenuOnConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4), dialog = Dialog(menu);
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, player});
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  // The player mode is turned into a pad number, which the save calls take to pick the user.
  const uint32_t pad =
      rex::CallGuestU32(ctx, base, in::kInputPlayerPad, {rex::Load32(base, menu + options_set::kProfileSaveLoadPlayerMode)});
  if (row == int32_t(kSaveRow)) {
    rex::CallGuest(ctx, base, sh::kOptionsSave, {0, pad});
  } else if (row == int32_t(kLoadRow)) {
    // Clears any earlier answer before the dialog is registered. From the next update that gets
    // past the content task test, Step sees it in the registry and stops browsing.
    rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
    rex::CallGuest(ctx, base, tl::kRegistryAddChild, {dialog, addr::kProfileDialogName});
    rex::CallGuest(ctx, base, sh::kResultTaskAskChoice, {dialog, 1});
    // The dialog gets the menu's own player mode. This and the question text are written after the
    // two dialog calls, so neither call can overwrite them.
    SetS32(base, dialog + shell::result_task::kPlayerMode, rex::LoadS32(base, menu + options_set::kProfileSaveLoadPlayerMode));
    rex::Store32(base, dialog + shell::result_task::kMessageText, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kQuestionText}));
  } else if (row == int32_t(kSaveRawRow)) {
    rex::CallGuest(ctx, base, sh::kOptionsSaveRaw, {pad});
  }
}

}  // namespace

// ProfileSaveLoadMenuDelete reaches the destructor through its guest address, not by a direct
// call.
REX_GUEST_FUNCTION(addr::kProfileSaveLoadMenuConstruct, ProfileSaveLoadMenuConstruct)
REX_GUEST_FUNCTION(addr::kProfileSaveLoadMenuDestruct, ProfileSaveLoadMenuDestruct)
REX_GUEST_FUNCTION(addr::kProfileSaveLoadMenuDelete, ProfileSaveLoadMenuDelete)
REX_GUEST_FUNCTION(addr::kProfileSaveLoadMenuStart, ProfileSaveLoadMenuStart)
REX_GUEST_FUNCTION(addr::kProfileSaveLoadMenuUpdate, ProfileSaveLoadMenuUpdate)
REX_GUEST_FUNCTION(addr::kProfileSaveLoadMenuOnVertical, ProfileSaveLoadMenuOnVertical)
REX_GUEST_FUNCTION(addr::kProfileSaveLoadMenuOnCancel, ProfileSaveLoadMenuOnCancel)
REX_GUEST_FUNCTION(addr::kProfileSaveLoadMenuOnConfirm, ProfileSaveLoadMenuOnConfirm)

}  // namespace game::hud
