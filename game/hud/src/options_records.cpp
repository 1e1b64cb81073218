// The records chooser: three rows, each opening the records view in its own mode. The chooser stays
// with its layers while the view runs and shows its list again when the view has ended.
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
namespace tl = top_level::addr;
namespace in = input::addr;
namespace um = shell::ui_menu;
namespace os = options_set;

// Start opens the menu's layers and list, Update advances them and reads input, and confirm and
// cancel change the state that Update acts on. Two bytes steer it: kChoiceTaken stays set from an
// accepted confirm until Update finds the view gone and shows the list again, and kRecordsDone,
// set by cancel, stops input while everything closes. Update answers 1 once the layers have gone
// and the transition is idle. The view is part of the chooser's own memory, so the destructor
// handles both.
constexpr uint32_t kRows = 3;
constexpr int32_t kCaptions[kRows] = {156, 157, 158};
constexpr int32_t kCaptionBrowse = 3, kTransitionParam = 14, kKind = 13;

uint32_t Transition(uint32_t menu) { return menu + os::kRecordsTransition; }
// The view sits directly behind the chooser's own bytes, so its address is computed and no pointer
// to it is stored.
uint32_t View(uint32_t menu) { return menu + os::kRecordsOwnSize; }
bool SceneThree(uint8_t* base) { return S32(base, screens::addr::kScreenManager + screens::manager::kScene) == 3; }

void RecordsMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // Scene 3 passes 0 to both layer calls and any other scene passes 1; both are made before the
  // menu opens.
  const uint32_t enabled = SceneThree(base) ? 0 : 1;
  Call(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, enabled});
  Call(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, enabled});
  Call(ctx, base, sh::kUiMenuOpen, {menu});
  // The menu stores the last row's index, so three rows give 2.
  SetS32(base, menu + um::kLastA, int32_t(kRows) - 1);
  SetS32(base, menu + um::kCursorA, 0);
  rex::Store8(base, menu + um::kWrapA, 1);
  for (uint32_t row = 0; row < kRows; ++row) rex::Store8(base, menu + os::kRecordsDisabled + row, 0);
  Call(ctx, base, sh::kUiTransitionInit, {Transition(menu)});
  Call(ctx, base, sh::kUiTransitionSetParam48, {Transition(menu), uint32_t(kTransitionParam)});
  Call(ctx, base, sh::kUiTransitionShow, {Transition(menu), uint32_t(kKind)});
  rex::Store8(base, menu + os::kRecordsDone, 0);
  ctx.r3 = 1;
}

void RecordsMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  Call(ctx, base, sh::kUiTransitionUpdate, {Transition(menu)});
  // The chooser's player mode holds just for this update. Mode 2, both players, is put back before
  // returning, so an early return added in between would leave later input queries limited to one
  // player.
  Call(ctx, base, in::kInputEnablePlayers, {rex::Load32(base, menu + os::kRecordsPlayerMode)});
  // Cleared first, so both captions stay empty while the view runs or the chooser closes.
  SetS32(base, menu + um::kCaptionA, um::kNoCaption);
  SetS32(base, menu + um::kCaptionB, um::kNoCaption);
  // Sampled before input is handled, so a cancel made during this update is reported by a later
  // one at the earliest.
  const bool finished =
      !Yes(ctx, base, sh::kUiMenuLayersAlive, {menu}) && Yes(ctx, base, sh::kUiTransitionIsIdle, {Transition(menu)});
  // Nothing happens here while the chooser is closing or the view is alive. With the view gone, a
  // set choice byte spends one update on showing the list, and input resumes on the next.
  if (rex::Load8(base, menu + os::kRecordsDone) == 0 && !Yes(ctx, base, tl::kRegistryIsAlive, {View(menu)})) {
    if (rex::Load8(base, menu + um::kChoiceTaken) != 0) {  // the view has just ended
      Call(ctx, base, sh::kUiTransitionShow, {Transition(menu), uint32_t(kKind)});
      rex::Store8(base, menu + um::kChoiceTaken, 0);
    } else {
      Call(ctx, base, sh::kUiMenuHandleInput, {menu});
      // Read after the input handler, so the caption follows a cursor that has just moved: row 2
      // gives 158, and a row outside 0 to 2 gives none.
      const int32_t row = S32(base, menu + um::kCursorA);
      SetS32(base, menu + um::kCaptionA, row >= 0 && row < int32_t(kRows) ? kCaptions[row] : um::kNoCaption);
      SetS32(base, menu + um::kCaptionB, kCaptionBrowse);
    }
  }
  Call(ctx, base, in::kInputEnablePlayers, {2});
  ctx.r3 = finished ? 1 : 0;
}

// Opens the view in the mode of the cursor's row; a refused view leaves the chooser as it was.
void RecordsMenuOnConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4), view = View(menu);
  Call(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, player});
  // Both modes are written before the view is registered, so they are in place when it starts.
  SetS32(base, view + os::kRecordsViewMode, S32(base, menu + um::kCursorA));
  SetS32(base, view + os::kRecordsViewPlayerMode, S32(base, menu + os::kRecordsPlayerMode));
  if (Yes(ctx, base, tl::kRegistryAddChild, {view, addr::kOptionsMemberNames + 16 * 7})) {
    Call(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  } else {
    // Left set with no view alive, this byte would make the next Update behave as if a view had
    // just ended.
    rex::Store8(base, menu + um::kChoiceTaken, 0);
  }
}

void RecordsMenuOnCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  Call(ctx, base, sh::kUiMenuOnCancelDefault, {menu, player});
  Call(ctx, base, sh::kUiMenuEndLayers, {menu});
  Call(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  // From here Update skips input and the reopening of the list, and just waits for the layers and
  // transition to finish.
  rex::Store8(base, menu + os::kRecordsDone, 1);
}

// The view's transition and base, then the chooser's.
void RecordsMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // The view goes first, while the chooser that contains it is still whole.
  MenuDestruct(ctx, base, View(menu), os::kRecordsViewTransition);
  MenuDestruct(ctx, base, menu, os::kRecordsTransition);
  ctx.r3 = menu;
}
void RecordsMenuDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  Call(ctx, base, addr::kRecordsMenuDestruct, {menu});
  // Bit 0 of the flags asks for the storage to be freed, which includes the view's. Without it the
  // memory stays, as a chooser embedded in a larger object needs.
  if (flags & 1) Call(ctx, base, tl::kOperatorDelete, {menu});
  ctx.r3 = menu;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRecordsMenuStart, RecordsMenuStart)
REX_GUEST_FUNCTION(addr::kRecordsMenuUpdate, RecordsMenuUpdate)
REX_GUEST_FUNCTION(addr::kRecordsMenuOnConfirm, RecordsMenuOnConfirm)
REX_GUEST_FUNCTION(addr::kRecordsMenuOnCancel, RecordsMenuOnCancel)
REX_GUEST_FUNCTION(addr::kRecordsMenuDestruct, RecordsMenuDestruct)
REX_GUEST_FUNCTION(addr::kRecordsMenuDelete, RecordsMenuDelete)

}  // namespace game::hud
